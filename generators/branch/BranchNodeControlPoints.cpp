// The control-point objects of a hand-drawn branch: one CControlPoint per control point of the drawn
// Bezier chain, named "cp.<i>", placed in model space where the drawing puts it, linked to its
// neighbours in the chain and listed with the tree model so that the viewport can pick and drag it.
// A drag writes the point's offset into the drawing and the recompute places the objects again.

#include "generators/branch/BranchNode.h"

#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <string>

void CBranchNode::RebuildControlPoints()
{
    if (m_pControlPoints == nullptr)
        return;
    // The record's flag tells whether objects were dropped (set) or there were none to drop (cleared).
    m_pControlPoints->m_bFlag = !m_pControlPoints->m_vObjects.empty();
    m_pControlPoints->m_vObjects.clear();
}

void CBranchNode::ReleaseControlPoints()
{
    if (m_pControlPoints == nullptr)
        return;
    const bool bHeld = !m_pControlPoints->m_vObjects.empty();
    // The model's list must never hold a point that is gone: it forgets this node's points first (and
    // then asks this node to drop them).
    if (bHeld)
        if (CTreeModel* pModel = GetTreeModel())
            pModel->RemoveControlPoints(this, true);
    // Without a model, or when the model listed none of them, the objects are dropped here.
    if (!bHeld || !m_pControlPoints->m_vObjects.empty())
        RebuildControlPoints();
}

void CBranchNode::RefreshControlPoints()
{
    if (m_pControlPoints == nullptr || m_pHandDrawn == nullptr || m_bDeleted)
        return;
    SBranchControlPoints& rRecord = *m_pControlPoints;
    SHandDrawnData& rData = *m_pHandDrawn;
    rRecord.m_bFlag = false;
    // Placement reads the drawing and the model-space points side by side: only as many as both have.
    const size_t n = std::min(rRecord.m_vControlPoints.size(), rData.m_vTransformedControlPoints.size());
    const bool bCreate = rRecord.m_vObjects.size() != n;
    if (bCreate)
    {
        ReleaseControlPoints();
        // A refresh leaves the flag clear, whether or not old objects were dropped on the way.
        rRecord.m_bFlag = false;
        rRecord.m_vObjects.resize(n);
        if (rData.m_vControlPointOffsets.size() != n)
            rData.m_vControlPointOffsets.resize(n);
        rData.m_vControlPointStyles.resize(n, 0);
    }

    // The drawing in model space: roll rotation then start frame, scaled as the node grew since the
    // stroke, from the first spine point. The skin sinks along the second point's growth axis; the
    // points are shown that far back so that they stay on the sunk skin.
    const EyeMatrix3 W = m_matStartFrame.Multiply(GetHandDrawnFrame());
    float fScale = GetSizeScalar();
    if (rData.m_fStartSizeScalar != 0.0f)
        fScale /= rData.m_fStartSizeScalar;
    const EyeVec3 vBase = m_vSpine.empty() ? m_vecStart : m_vSpine.front().m_vPosition;
    const EyeVec3 K = m_vSpine.size() >= 2 ? m_vSpine[1].m_mOrientation.GetRow(2) * GetEffectiveSink() : EyeVec3();
    for (size_t i = 0; i < n; ++i)
    {
        std::unique_ptr<CControlPoint>& rObject = rRecord.m_vObjects[i];
        if (rObject == nullptr)
            rObject = std::make_unique<CControlPoint>();
        CControlPoint& rPoint = *rObject;
        rPoint.m_pOwnerNode = this;
        rPoint.m_nIndex = static_cast<int32_t>(i);
        rPoint.m_strName = "cp." + std::to_string(i);
        rPoint.SetStyle(i < rData.m_vControlPointStyles.size() ? rData.m_vControlPointStyles[i] : 0);
        rPoint.SetBasis(rData.m_matStart, rRecord.m_matStart);
        rPoint.m_vDrawOffset = K * -1.0f;
        const EyeVec3 X = vBase + W.TransformVector(rData.m_vTransformedControlPoints[i]) * fScale;
        rPoint.Place(rData.m_vTransformedControlPoints[i], rRecord.m_vControlPoints[i], X);
    }
    if (!bCreate)
        return;

    // New objects: kinds and chain links (a link past the chain's end stays empty, for a chain that
    // is not 3m + 1), then the model lists them.
    std::vector<CControlPoint*> vChain;
    vChain.reserve(n);
    for (std::unique_ptr<CControlPoint>& rObject : rRecord.m_vObjects)
        vChain.push_back(rObject.get());
    CControlPoint::LinkChain(vChain);
    if (CTreeModel* pModel = GetTreeModel())
        for (CControlPoint* p : vChain)
            pModel->AddControlPoint(p);
}
