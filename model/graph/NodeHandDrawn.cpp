// The hand-drawn stroke of a node: turning hand drawing on, fitting control points to the stroke,
// carrying the stroke along when the node's start moves, and the per-control-point edits.

#include "model/graph/Node.h"

#include "eye/PolylineFit.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

SFreeHandData::SFreeHandData() = default;
SFreeHandData::~SFreeHandData() = default;

namespace
{
// (P - start) x inverse(frame): a model-space point in the stroke's start frame.
EyeVec3 ToLocal(const EyeVec3& vPoint, const SHandDrawnData& rData)
{
    return rData.m_matStartInverse.TransformVector(vPoint - rData.m_vecStartPos);
}

bool IsLevelOne(CGenerator* pGenerator)
{
    return pGenerator && pGenerator->GetLevel() == 1;
}
} // namespace

void CNode::SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame, float fScale,
                         bool /*bKeepPerturbance*/)
{
    if (!bOn)
    {
        ClearHandDrawn();
        return;
    }
    if (m_pHandDrawn)
        return;
    m_pHandDrawn = new SHandDrawnData();
    m_pHandDrawn->m_vecStartPos = vStartPosition;
    // Each row of the combined frame is matFrame's rows weighted by the kind's frame row.
    m_pHandDrawn->m_matStart = matFrame.Multiply(GetHandDrawnFrame());
    m_pHandDrawn->m_matStartInverse = m_pHandDrawn->m_matStart.GetInverse();
    m_pHandDrawn->m_fControlPointScalar = fScale;
    CNode* pParent = GetParentNode();
    m_pHandDrawn->m_fStartSizeScalar = pParent ? pParent->GetSizeScalar() : 1.0f;
}

void CNode::AnnounceNewStart(const EyeVec3& vPosition, float fScale, const EyeVec3& vDirection)
{
    if (!m_pHandDrawn)
        return;
    m_pHandDrawn->m_vecPendingStartPos = vPosition;
    m_pHandDrawn->m_fPendingScale = fScale;
    m_pHandDrawn->m_vReferenceDirection = vDirection;
    m_pHandDrawn->m_bCorrectStartAngle = true;
}

void CNode::FitHandDrawnStroke(const std::vector<EyeVec3>& vPoints, float fScale, int32_t nStyle)
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnData& rData = *m_pHandDrawn;
    const float fSpacing = GetControlPointSpacing();
    rData.m_fControlPointScalar = fSpacing != 0.0f ? fScale / fSpacing : fScale;
    rData.m_vHandDrawnPoints = vPoints;
    std::vector<EyeVec3> vLocal;
    vLocal.reserve(vPoints.size());
    for (const EyeVec3& vPoint : vPoints)
        vLocal.push_back(ToLocal(vPoint, rData));
    rData.m_vTransformedControlPoints.clear();
    if (vLocal.size() >= 2)
        FitCurveToPolyline(rData.m_vTransformedControlPoints, vLocal, rData.m_fControlPointScalar, nStyle,
                           IsLevelOne(m_pGenerator));
    rData.m_vControlPointStyles.assign(rData.m_vTransformedControlPoints.size(), nStyle);
    Invalidate();
}

void CNode::CreateHandDrawnFromPoints(const EyeVec3& vAimPoint, float fScale, const EyeVec3& vTargetPoint)
{
    CNode* pParent = GetParentNode();
    if (!pParent)
        return;
    delete m_pHandDrawn;
    m_pHandDrawn = new SHandDrawnData();
    SHandDrawnData& rData = *m_pHandDrawn;

    EyeVec3 S;
    EyeMatrix3 F, matAttach;
    float fPathValue = 0.0f, fRadius = 0.0f;
    if (!pParent->AttachChild(m_fAbsoluteStartPercent, m_fAngleStartPercent, -1, S, F, matAttach, fPathValue,
                              fRadius, nullptr, m_uiSeedId, m_pGenerator, true) ||
        fRadius <= 0.0f)
        fRadius = 1.0f;
    rData.m_vecStartPos = S;
    // The stroke is kept in the frame the node reads it back in: the attachment frame turned by the
    // kind's own hand-drawn frame, as SetHandDrawn stores it.
    rData.m_matStart = F.Multiply(GetHandDrawnFrame());
    rData.m_matStartInverse = rData.m_matStart.GetInverse();
    rData.m_fStartSizeScalar = pParent->GetSizeScalar();
    const float fSpacing = GetControlPointSpacing();
    rData.m_fControlPointScalar = fSpacing != 0.0f ? fScale / fSpacing : fScale;

    float fUpScalar = 0.0f;
    const EyeVec3 vUp = GetUpVector(fUpScalar);
    EyeVec3 vDirection;
    if (pParent->m_pGenerator && pParent->m_pGenerator->GetLevel() > 0)
    {
        const EyeVec3 V = F.TransformVector(vUp);
        EyeVec3 N = (S - vAimPoint).Cross(V);
        N.Normalize();
        const EyeVec3 vProjected = vTargetPoint - N * (vTargetPoint - vAimPoint).Dot(N);
        vDirection = vProjected - S;
        vDirection.Normalize();
        vDirection *= std::max(5.0f * fRadius, 0.05f * pParent->GetLength() + 2.0f * fRadius);
    }
    else
        vDirection = vUp * (3.0f * rData.m_fStartSizeScalar);

    const EyeVec3 vFrom = pParent->NeedsPrepass() ? vAimPoint : S;
    std::vector<EyeVec3> vStroke;
    for (int i = 0; i < 20; ++i)
        vStroke.push_back(vFrom + vDirection * (static_cast<float>(i) / 19.0f));
    FitHandDrawnStroke(vStroke, GetDefaultStrokeScale(), GetDefaultStrokeStyle());
}

void CNode::UpdateHandDrawnStart()
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnData& rData = *m_pHandDrawn;
    CNode* pParent = GetParentNode();
    if (m_bParentGeneration)
    {
        m_fAbsoluteStartPercent = m_fRelativeStartPercent = m_fRelativeStartPercentForParentCurve = 0.0f;
        m_fAngleStartPercent = 0.0f;
        if (pParent)
        {
            rData.m_vecStartPos = pParent->GetStartPosition();
            rData.m_matStart = pParent->m_matStartFrame;
        }
    }
    else
    {
        float p = m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition);
        p = std::max(std::min(p, 1.0f), 0.0f);
        m_fAbsoluteStartPercent = m_fRelativeStartPercent = m_fRelativeStartPercentForParentCurve = p;
        float fAngle = m_fAngleStartPercent + GetCommonEditFloat(eEditRotation);
        // Into [0, 1] by whole turns; a whole turn itself stays a whole turn.
        if (fAngle > 1.0f || fAngle < 0.0f)
        {
            fAngle -= std::floor(fAngle);
            if (fAngle == 0.0f && m_fAngleStartPercent + GetCommonEditFloat(eEditRotation) > 0.0f)
                fAngle = 1.0f;
        }
        m_fAngleStartPercent = fAngle;
        if (pParent)
        {
            EyeMatrix3 matAttach;
            float fPathValue = 0.0f, fRadius = 0.0f;
            pParent->AttachChild(p, fAngle, -1, rData.m_vecStartPos, rData.m_matStart, matAttach, fPathValue,
                                 fRadius, nullptr, m_uiSeedId, m_pGenerator, true);
        }
    }
    rData.m_matStartInverse = rData.m_matStart.GetInverse();
    rData.m_vHandDrawnPoints.clear();
    rData.m_vTransformedControlPoints.clear();
}

void CNode::CopyHandDrawnPoints(std::vector<EyeVec3>& vPoints)
{
    if (!m_pHandDrawn || &vPoints == &m_pHandDrawn->m_vHandDrawnPoints)
        return;
    vPoints = m_pHandDrawn->m_vHandDrawnPoints;
}

void CNode::GetHandDrawnPointsAtStart(std::vector<EyeVec3>& vPoints)
{
    if (!m_pHandDrawn)
        return;
    CNode* pParent = GetParentNode();
    if (!pParent)
        return;
    EyeVec3 S;
    EyeMatrix3 F, matAttach;
    float fPathValue = 0.0f, fRadius = 0.0f;
    pParent->AttachChild(m_fAbsoluteStartPercent, m_fAngleStartPercent, -1, S, F, matAttach, fPathValue,
                         fRadius, nullptr, m_uiSeedId, m_pGenerator, true);
    std::vector<EyeVec3> vOut;
    vOut.reserve(m_pHandDrawn->m_vHandDrawnPoints.size());
    for (const EyeVec3& vPoint : m_pHandDrawn->m_vHandDrawnPoints)
        vOut.push_back(S + F.TransformVector(ToLocal(vPoint, *m_pHandDrawn)));
    vPoints = std::move(vOut);
}

void CNode::RefitHandDrawn()
{
    if (!m_pHandDrawn || m_pHandDrawn->m_vHandDrawnPoints.empty() || !m_pHandDrawn->m_bRefitEnabled)
        return;
    SHandDrawnData& rData = *m_pHandDrawn;
    if (CTreeModel* pModel = GetTreeModel())
        pModel->RemoveControlPoints(this, true);

    if (rData.m_bReanchorPending)
    {
        if (rData.m_vTransformedControlPoints.size() < 2)
            return;
        const EyeMatrix3 matFrame = m_matStartFrame.Multiply(GetHandDrawnFrame());
        EyeVec3 S;
        EyeMatrix3 F, matAttach;
        float fPathValue = 0.0f, fRadius = 0.0f;
        if (CNode* pParent = GetParentNode())
            pParent->AttachChild(m_fAbsoluteStartPercent, m_fAngleStartPercent, m_nAnchorIndex, S, F,
                                 matAttach, fPathValue, fRadius, nullptr, m_uiSeedId, m_pGenerator, true);
        const bool bOffsets = rData.m_vControlPointOffsets.size() == rData.m_vTransformedControlPoints.size();
        std::vector<EyeVec3> vModel;
        for (size_t i = 0; i < rData.m_vTransformedControlPoints.size(); ++i)
        {
            EyeVec3 vLocal = rData.m_vTransformedControlPoints[i];
            if (bOffsets)
                vLocal += rData.m_vControlPointOffsets[i];
            vModel.push_back(S + matFrame.TransformVector(vLocal));
        }
        rData.m_vControlPointOffsets.clear();
        std::vector<EyeVec3> vStroke;
        ResamplePolyline(vModel, vStroke, static_cast<int>(rData.m_vHandDrawnPoints.size()));
        rData.m_vHandDrawnPoints = vStroke;
        rData.m_vecStartPos = S;
        rData.m_matStart = matFrame;
        rData.m_matStartInverse = matFrame.GetInverse();
        rData.m_bReanchorPending = 0;
    }

    std::vector<EyeVec3> vLocal;
    for (const EyeVec3& vPoint : rData.m_vHandDrawnPoints)
        vLocal.push_back(ToLocal(vPoint, rData));
    rData.m_vTransformedControlPoints.clear();
    if (vLocal.size() >= 2)
        FitCurveToPolyline(rData.m_vTransformedControlPoints, vLocal,
                           GetControlPointSpacing() * rData.m_fControlPointScalar, GetRefitStyle(),
                           IsLevelOne(m_pGenerator));
    rData.m_vControlPointStyles.assign(rData.m_vTransformedControlPoints.size(), GetRefitStyle());
    Invalidate();
}

void CNode::SetControlPointOffset(int32_t nIndex, const EyeVec3& vOffset)
{
    if (!m_pHandDrawn || nIndex < 0)
        return;
    SHandDrawnData& rData = *m_pHandDrawn;
    const float fRatio =
        rData.m_fStartSizeScalar != 0.0f ? GetSizeScalar() / rData.m_fStartSizeScalar : GetSizeScalar();
    if (static_cast<size_t>(nIndex) >= rData.m_vControlPointOffsets.size())
        rData.m_vControlPointOffsets.resize(static_cast<size_t>(nIndex) + 1);
    rData.m_vControlPointOffsets[static_cast<size_t>(nIndex)] = fRatio != 0.0f ? vOffset / fRatio : EyeVec3();
}

void CNode::SetControlPointStyle(int32_t nIndex, int32_t nStyle)
{
    if (!m_pHandDrawn || nIndex < 0)
        return;
    if (static_cast<size_t>(nIndex) >= m_pHandDrawn->m_vControlPointStyles.size())
        m_pHandDrawn->m_vControlPointStyles.resize(static_cast<size_t>(nIndex) + 1, 0);
    m_pHandDrawn->m_vControlPointStyles[static_cast<size_t>(nIndex)] = nStyle;
}

void CNode::MarkHandDrawnForRefit()
{
    if (m_pHandDrawn)
        m_pHandDrawn->m_bReanchorPending = 1;
}

int32_t CNode::GetLastControlPointIndex() const
{
    if (!m_pHandDrawn)
        return -1;
    return static_cast<int32_t>(m_pHandDrawn->m_vTransformedControlPoints.size()) - 1;
}
