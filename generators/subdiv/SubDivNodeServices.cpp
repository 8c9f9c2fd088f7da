// What the rest of the program asks a subdivision branch: where a child sits on it and how thick it is
// there, its bend profile and nominal length, the wind block at a point, its skins for scenes, bounds
// and exports, its bones' ids, the wind and lightmap resets and the switches to and from hand drawing.
// Everything reads the ring samples, the two skins written by the cage and the node's values.

#include "generators/subdiv/SubDivNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "generators/cage/CageNode.h"
#include "generators/common/KindRecords.h"
#include "generators/common/NodeCollections.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// std::acos yields radians, while the bend profile is handed out in degrees, so each angle is
// multiplied by this on the way out.
constexpr float c_fRadToDeg = 57.2957795f;
// Children sit a little inside the surface.
constexpr float c_fChildRadiusShare = 0.85f;

// A negative record turns into a huge size_t in the cast, so the one comparison catches both ends
// of the range and gives null.
EyeProperty* GeneratorRow(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    return static_cast<size_t>(nRecord) < vProperties.size() ? vProperties[static_cast<size_t>(nRecord)]
                                                             : nullptr;
}

// Gives null both for a missing row and for a row that is not a spline, so callers need one null
// test before using curve members.
CSplineProperty* GeneratorCurve(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    EyeProperty* pProperty = GeneratorRow(vProperties, nRecord);
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Value and variance are compared separately and written only when they differ, so a curve that
// already holds both numbers never goes through its setters.
void SetValueAndVariance(CSplineProperty& rCurve, float fValue, float fVariance)
{
    if (rCurve.m_fValue != fValue)
        rCurve.SetValue(fValue);
    if (rCurve.m_fVariance != fVariance)
        rCurve.SetVariance(fVariance);
}

// The export asks for indices, not vertices: a skin with vertices but no triangles produces no
// batch.
bool HasTriangles(const CSkin& rSkin)
{
    return rSkin.m_uiNumIndices > 0;
}

// The byte count comes from the destination block, so the point's wind array must hold at least as
// many bytes as m_afWords.
SBranchWind BlockOf(const SSpinePoint& rPoint)
{
    SBranchWind sBlock;
    std::memcpy(sBlock.m_afWords, rPoint.m_sBranchWind, sizeof(sBlock.m_afWords));
    return sBlock;
}
} // namespace

// Scans for the first sample at or past the fraction, so the samples must run in ascending
// m_fPercent. With samples at 0, 0.5 and 1, a fraction of 0.6 gives the pair 0.5 and 1 with weight
// 0.2. An empty list, or a fraction past the last sample, returns false and leaves rSpan as it
// was.
bool CSubDivNode::FindRingSamplesAt(float fFraction, SRingSampleSpan& rSpan) const
{
    const std::vector<SSpinePoint>& vSamples = m_sRings.m_vSamples;
    for (size_t i = 0; i < vSamples.size(); ++i)
    {
        // The small tolerance lets a fraction that rounding pushed just above a sample still match
        // it; without it, a child at the very tip could find no span.
        if (vSamples[i].m_fPercent < fFraction - 0.0000001f)
            continue;
        // When the first sample already matches, it stands on both sides of the span. A fraction
        // below the first sample therefore ends up on that sample instead of being extrapolated.
        const size_t nBefore = i > 0 ? i - 1 : 0;
        rSpan.m_pBefore = &vSamples[nBefore];
        rSpan.m_pAfter = &vSamples[i];
        rSpan.m_nBefore = static_cast<int32_t>(nBefore);
        const float fSpan = rSpan.m_pAfter->m_fPercent - rSpan.m_pBefore->m_fPercent;
        // A zero span would divide by zero. Weight 1 selects the later sample, which in the
        // first-sample case is the same one as the earlier.
        rSpan.m_fWeight = fSpan != 0.0f ? (fFraction - rSpan.m_pBefore->m_fPercent) / fSpan : 1.0f;
        return true;
    }
    return false;
}

// ---- Children and tools ---------------------------------------------------------------------------------

bool CSubDivNode::AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                              EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                              float& rfRadius, void* /*pContext*/, uint32_t /*uiSeedId*/,
                              CGenerator* pGenerator, bool /*bFlag*/)
{
    // A parent that refused this node's attachment offers its children no place either.
    if (m_bAttachmentRefused)
        return false;
    SRingSampleSpan sSpan;
    if (!FindRingSamplesAt(fPercent, sSpan))
        return false;
    const SSpinePoint& rA = *sSpan.m_pBefore;
    const SSpinePoint& rB = *sSpan.m_pAfter;
    const float w = sSpan.m_fWeight;
    rvPosition = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * w;
    EyeMatrix3 m;
    // The nine elements are blended one by one, which does not in general leave a rotation matrix,
    // so the frame is orthonormalized before it is turned.
    for (int e = 0; e < 9; ++e)
        m[e] = rA.m_mOrientation[e] + (rB.m_mOrientation[e] - rA.m_mOrientation[e]) * w;
    m.Orthonormalize();
    // The angle arrives in whole turns: 0.25 becomes 90 degrees about the frame's Z axis.
    // FindSpinePositionNear gives its angle back in the same unit.
    m.RotateZ(fAngle * 360.0f);
    rmatStartFrame = m;
    rmatAttachFrame = m;
    // The distance along this branch is added to the node's own path value, so the children's
    // values carry on from where this branch began.
    rfPathValue = rA.m_fDistance + (rB.m_fDistance - rA.m_fDistance) * w + m_fPathValue;
    // With radii 2 and 1 and a weight of 0.5, the blended radius is 1.5 and the child is given
    // 1.275.
    rfRadius = (rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * w) * c_fChildRadiusShare;
    // The sink direction is taken from the second sample, not from the span at the child. Every
    // child of the branch is thus shifted by the same vector, and a branch with fewer than two
    // samples shifts none.
    const float fSink = GetSink();
    if (fSink != 0.0f && m_sRings.m_vSamples.size() >= 2)
        rvPosition -= m_sRings.m_vSamples[1].m_mOrientation.GetRow(2) * fSink;
    // The outputs are filled before the masks are asked, because the masks judge the final
    // position and frame. A null generator skips them, which lets FindSpinePositionNear use this
    // method as a plain lookup.
    return pGenerator == nullptr || PassesChildMasks(pGenerator, rvPosition, rmatStartFrame);
}

// Blends two radii with the same weight and the same inset: the return value from m_fRadius and
// rfSecond from m_fUnscaledRadius. The first agrees with the radius AttachChild gives at the same
// fraction.
float CSubDivNode::GetRadiusAt(float fPercent, uint32_t /*uiSeedId*/, float& rfSecond)
{
    if (m_sRings.m_vSamples.empty())
    {
        rfSecond = 0.0f;
        return 0.0f;
    }
    SRingSampleSpan sSpan;
    if (!FindRingSamplesAt(fPercent, sSpan))
        return 0.0f;
    const SSpinePoint& rA = *sSpan.m_pBefore;
    const SSpinePoint& rB = *sSpan.m_pAfter;
    const float w = sSpan.m_fWeight;
    rfSecond =
        (rA.m_fUnscaledRadius + (rB.m_fUnscaledRadius - rA.m_fUnscaledRadius) * w) * c_fChildRadiusShare;
    return (rA.m_fRadius + (rB.m_fRadius - rA.m_fRadius) * w) * c_fChildRadiusShare;
}

// Pairs each interior sample's fraction with the angle between the segments before and after it.
// Three samples forming a right-angled corner give 90 at the middle one, and a straight run gives
// 0. Fewer than three samples have no interior, and vPoints is then left as it came in.
void CSubDivNode::GetBendPoints(std::vector<std::pair<float, float>>& vPoints)
{
    const std::vector<SSpinePoint>& v = m_sRings.m_vSamples;
    if (v.size() < 3)
        return;
    vPoints.assign(v.size(), {0.0f, 0.0f});
    // The ends have only one segment, so their angle stays 0; the last entry is placed at exactly
    // 1 whatever its sample's percent is.
    vPoints.back() = {1.0f, 0.0f};
    for (size_t i = 1; i + 1 < v.size(); ++i)
    {
        const EyeVec3 a = v[i].m_vPosition - v[i - 1].m_vPosition;
        const EyeVec3 b = v[i + 1].m_vPosition - v[i].m_vPosition;
        float fAngle = 0.0f;
        const float fLengths = a.Length() * b.Length();
        // Two samples in the same place give a segment of no length and no direction, so the angle
        // stays 0 instead of dividing by zero.
        if (fLengths > 0.0f)
        {
            const float c = a.Dot(b) / fLengths;
            // Rounding can carry the cosine slightly outside -1 to 1, where std::acos returns NaN,
            // so both limits are answered directly.
            fAngle = c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fRadToDeg;
        }
        vPoints[i] = {v[i].m_fPercent, fAngle};
    }
}

float CSubDivNode::GetNominalLength(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return CNode::GetNominalLength(pGenerator);
    const TGeneratorProperties& vProperties = pGenerator->GetDerivedProperties();
    const CSplineProperty* pLength = KindRecordCurve(pGenerator, eSpineLength);
    EyeProperty* pStyle = GeneratorRow(vProperties, eSpineLengthStyle);
    if (pStyle != nullptr)
        pStyle->Refresh();
    if (pStyle == nullptr || pStyle->GetInt() != 1)
        return pLength != nullptr ? pLength->m_fValue : 0.0f;
    CTreeModel* pModel = pGenerator->GetTreeModel();
    std::vector<CGenerator*> vChildren;
    if (pModel != nullptr)
        pModel->GetChildren(pGenerator, vChildren);
    // A relative length needs exactly one child generator with a template node to measure against;
    // none or several give 0.
    if (vChildren.size() != 1 || vChildren.front()->GetTemplateNode() == nullptr)
        return 0.0f;
    CGenerator* pOther = vChildren.front();
    const CSplineProperty* pPercent = KindRecordCurve(pGenerator, eSpineLengthPercent);
    const float x = (pPercent != nullptr ? pPercent->m_fValue : 0.0f) *
                    pOther->GetTemplateNode()->GetNominalLength(pOther);
    // Written as a test for greater than zero, this turns negative products into 0, and NaN as
    // well, since a comparison with NaN is false.
    return x > 0.0f ? x : 0.0f;
}

// Works in two stages. The point is first projected on the sample polyline to get the fraction;
// then the view ray is cut with a plane through the spine there, and the hit is read as an angle
// in the frame a child would get.
bool CSubDivNode::FindSpinePositionNear(const EyeVec3& vPoint, float& rfFraction, float& rfAngle,
                                        int32_t& rnPart, const EyeVec3& vFirstPlane,
                                        const EyeVec3& vSecondPlane, const EyeVec3& vRayDirection)
{
    rnPart = 0;
    const std::vector<SSpinePoint>& v = m_sRings.m_vSamples;
    if (v.empty())
        return false;
    // The closest point of the ring-sample polyline and its fraction.
    float fBest = -1.0f;
    float fFraction = 0.0f;
    // Comparing i + 1 with the size avoids the wrap that size() - 1 would give on an empty vector.
    // A lone sample gets one pass as a segment of no length, then the break ends the loop.
    for (size_t i = 0; i + 1 < v.size() || (v.size() == 1 && i == 0); ++i)
    {
        const SSpinePoint& rA = v[i];
        const SSpinePoint& rB = v.size() == 1 ? v[0] : v[i + 1];
        const EyeVec3 d = rB.m_vPosition - rA.m_vPosition;
        const float fLength2 = d.Dot(d);
        // t is the projection of the point along the segment, and the clamp keeps it between the
        // two samples. A segment of no length uses its start.
        float t = fLength2 > 0.0f ? (vPoint - rA.m_vPosition).Dot(d) / fLength2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const EyeVec3 p = rA.m_vPosition + d * t;
        const float fDistance = (vPoint - p).Length();
        // A negative best distance marks that nothing has been measured yet. The strict comparison
        // keeps the earlier segment on a tie, such as a point nearest to a shared sample.
        if (fBest < 0.0f || fDistance < fBest)
        {
            fBest = fDistance;
            fFraction = rA.m_fPercent + (rB.m_fPercent - rA.m_fPercent) * t;
        }
        if (v.size() == 1)
            break;
    }
    EyeVec3 vPosition;
    EyeMatrix3 matFrame;
    EyeMatrix3 matAttach;
    float fPath = 0.0f;
    float fRadius = 0.0f;
    // Angle 0 and no generator give the unturned child frame with no mask test, so the angle found
    // below is relative to the one AttachChild starts from. The position includes the sink.
    if (!AttachChild(fFraction, 0.0f, -1, vPosition, matFrame, matAttach, fPath, fRadius, nullptr, 0, nullptr,
                     false))
        return false;
    rfFraction = fFraction;
    // The two vectors span the plane and their cross product is its normal. Parallel vectors leave
    // it at zero length; the facing value is then 0 and the method returns false below.
    EyeVec3 n = vSecondPlane.Cross(vFirstPlane);
    if (n.Length() > 0.0f)
        n = n.Normalized();
    // The ray starts 100 of its direction lengths behind the point, so that a plane slightly in
    // front of the point is still hit at a positive t.
    const EyeVec3 vStart = vPoint - vRayDirection * 100.0f;
    const float fFacing = vRayDirection.Dot(n);
    // Only a plane whose normal points against the ray is accepted; this also keeps zero out of
    // the division that follows.
    if (fFacing >= 0.0f)
        return false;
    const float t = -(vStart - vPosition).Dot(n) / fFacing;
    if (t < 0.0f)
        return false;
    const EyeVec3 r = vStart + vRayDirection * t - vPosition;
    EyeMatrix3 matInverse = matFrame;
    matInverse.Invert();
    const EyeVec3 vColumn0(matInverse(0, 0), matInverse(1, 0), matInverse(2, 0));
    const EyeVec3 vColumn1(matInverse(0, 1), matInverse(1, 1), matInverse(2, 1));
    // The arctangent is divided by minus two pi, giving turns from -0.5 to 0.5. An offset lying
    // wholly along the first column gives pi / 2 and so -0.25.
    rfAngle = std::atan2(vColumn0.Dot(r), vColumn1.Dot(r)) / (-2.0f * 3.14159265f);
    return true;
}

// ---- Wind -----------------------------------------------------------------------------------------------

void CSubDivNode::GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t /*nAnchor*/,
                                int32_t& rnLevel)
{
    // The result is copied out byte by byte at the end, so the two block types must keep the same
    // size.
    static_assert(sizeof(SBranchWindBlock) == sizeof(SBranchWind));
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    SBranchWind sResult;
    DefaultBranchWind(sResult, nMode);
    const std::vector<SSpinePoint>& vSamples = m_sRings.m_vSamples;
    SRingSampleSpan sSpan;
    const bool bFound = FindRingSamplesAt(fPosition, sSpan);
    // These two modes blend the block through LerpBranchWind. Past the last sample, a position of
    // 1 or more takes that sample's block unchanged; with no samples the defaults remain.
    if (nMode == 6 || nMode == 7)
    {
        if (bFound)
            LerpBranchWind(sResult, BlockOf(*sSpan.m_pBefore), BlockOf(*sSpan.m_pAfter), sSpan.m_fWeight,
                           nMode);
        else if (!vSamples.empty() && fPosition >= 1.0f)
            sResult = BlockOf(vSamples.back());
        else if (!vSamples.empty() && fPosition <= 0.0f)
            sResult = BlockOf(vSamples.front());
    }
    else
    {
        // The first four words only: 1 and 3 blend linearly; 0 and 2 carry a weight in thousandths in
        // their whole part, which blends on its own, and the direction of the sample before in their
        // fraction.
        for (int w = 0; w < 4; ++w)
            sResult.m_afWords[w] = 0.0f;
        // Without a span the four words stay 0, while the words after them keep the mode's
        // defaults in either case.
        if (bFound)
            for (int w = 0; w < 4; ++w)
            {
                const float a = sSpan.m_pBefore->m_sBranchWind[w];
                const float b = sSpan.m_pAfter->m_sBranchWind[w];
                if (w == 1 || w == 3)
                {
                    sResult.m_afWords[w] = a + (b - a) * sSpan.m_fWeight;
                    continue;
                }
                const float fWholeA = std::trunc(a);
                const float fWholeB = std::trunc(b);
                const float fWeight =
                    (fWholeB / 1000.0f - fWholeA / 1000.0f) * sSpan.m_fWeight + fWholeA / 1000.0f;
                // With 250.3 and 751.6 at weight 0.5, the weights blend to 0.5005, which is cut to
                // 500, and the 0.3 of the earlier sample is added: 500.3. Blending the packed
                // numbers directly would give 500.95 and mix weight into the direction.
                sResult.m_afWords[w] = std::trunc(fWeight * 1000.0f) + (a - fWholeA);
            }
    }
    std::memcpy(rBlock.m_afValues, sResult.m_afWords, sizeof(rBlock.m_afValues));
    rnLevel = m_sRings.m_nWindLevel;
}

int32_t CSubDivNode::GetWindLevel()
{
    return m_sRings.m_nWindLevel;
}

void CSubDivNode::GetPrepassWind(SBranchWindBlock& rBlock)
{
    rBlock = m_sWindBlock;
}

bool CSubDivNode::IsWindWizardOptionOn()
{
    if (m_pGenerator == nullptr)
        return false;
    EyeProperty* pApply = GeneratorRow(m_pGenerator->GetDerivedProperties(), eWindApply);
    if (pApply == nullptr)
        return false;
    pApply->Refresh();
    return pApply->GetBool();
}

// The flag is written to the generator's property, not to this node, and IsWindWizardOptionOn
// reads it back from the same row.
void CSubDivNode::SetWindWizardOption(bool bOn)
{
    if (m_pGenerator == nullptr)
        return;
    if (EyeProperty* pApply = GeneratorRow(m_pGenerator->GetDerivedProperties(), eWindApply))
    {
        pApply->SetBool(bOn);
        pApply->Refresh();
    }
}

int32_t CSubDivNode::GetWindWizardCurveRecord()
{
    return eWindWeight;
}

void CSubDivNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                            int32_t /*nWindMode*/)
{
    if (CSplineProperty* pWeight = GeneratorCurve(vGeneratorProperties, eWindWeight))
    {
        SetValueAndVariance(*pWeight, 1.0f, 0.0f);
        // The Ensure calls come first because front() on an empty vector and a null profile
        // pointer cannot be used.
        pWeight->EnsureParentCurve();
        pWeight->m_vParentCurves.front().SetPreset(1);
        pWeight->EnsureProfileCurve();
        EyeBezierSpline& rProfile = *pWeight->m_pProfileCurve;
        rProfile.Clear();
        rProfile.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.5f);
        rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(0.5f, 0.75f), 0.45f);
        pWeight->NotifyChanged();
        if (CSplineProperty* pLength = GeneratorCurve(vGeneratorProperties, eSpineLength))
        {
            pLength->EnsureParentCurve();
            // When there is a length curve, its first parent curve replaces the preset set above,
            // so the wind weight follows the parent in the same way as the length does.
            pWeight->m_vParentCurves.front() = pLength->m_vParentCurves.front();
        }
    }
    if (CSplineProperty* pRotation = GeneratorCurve(vGeneratorProperties, eWindRotation))
    {
        SetValueAndVariance(*pRotation, 0.0f, 1.0f);
        pRotation->EnsureParentCurve();
        pRotation->m_vParentCurves.front().SetPreset(1);
        pRotation->NotifyChanged();
    }
}

void CSubDivNode::ResetWindPropertyEdits()
{
    ResetDerivedEdit(eWindWeight);
    ResetDerivedEdit(eWindRotation);
    CNode::ResetWindPropertyEdits();
}

// ---- Lightmap -------------------------------------------------------------------------------------------

void CSubDivNode::ResetLightmapScalars()
{
    // The undo entry has to be recorded before the edit is reset, or it would hold the state after
    // it. A node whose value is not active records none.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

void CSubDivNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    CSplineProperty* pCurve = GeneratorCurve(vGeneratorProperties, eLightmapWeight);
    if (pCurve == nullptr)
        return;
    if (pCurve->m_fValue != 1.0f)
    {
        // The field is written directly here, so the change notice has to be sent by hand.
        pCurve->m_fValue = 1.0f;
        pCurve->NotifyChanged();
    }
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    pCurve->EnsureProfileCurve();
    pCurve->m_pProfileCurve->SetPreset(9);
}

// ---- Scenes, bounds and collections ------------------------------------------------------------------

void CSubDivNode::CollectSkins(int32_t /*nLod*/, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    // bIncludeHidden lifts only the hidden and isolated tests below; a culled, deleted or rejected
    // node gives no skins in either case.
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    if (!bIncludeHidden &&
        (IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated())))
        return;
    // The bounds are set before the draw flag is checked, so the branch skin receives them even
    // when the flag keeps both skins out of the list.
    m_cBranchSkin.SetBounds(m_cBounds);
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && (pModel->m_uiDrawFlags & c_uiDrawFlagNoSubDivScenes) != 0)
        return;
    // The list receives pointers to this node's own members, valid only as long as the node is.
    // Either skin may be empty. The order matches the indices of GetSkin: branch 0, cap 1.
    vSkins.push_back(&m_cBranchSkin);
    vSkins.push_back(&m_cCapSkin);
}

CSkin* CSubDivNode::GetSkin(int32_t /*nLod*/, int32_t nSkin)
{
    return nSkin == 0 ? &m_cBranchSkin : nSkin == 1 ? &m_cCapSkin : nullptr;
}

void CSubDivNode::ExtendBounds(EyeBounds& rBox)
{
    // The base adds its share before the visibility test, so a hidden node still contributes that
    // part but not its skins.
    CNode::ExtendBounds(rBox);
    if (!IsVisibleInTree(false))
        return;
    for (const CSkin* pSkin : {&m_cBranchSkin, &m_cCapSkin})
    {
        if (pSkin->m_uiNumVertices == 0)
            continue;
        EyeBounds cBox;
        pSkin->ComputeBounds(cBox);
        rBox.Include(cBox);
    }
}

void CSubDivNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    if (CNode* pCage = FindCageAncestor())
        AppendGeneratorCollections(pCage->GetGenerator(), vCollections);
    CNode::CollectCollections(vCollections);
}

// ---- Bones and export -----------------------------------------------------------------------------------

int32_t CSubDivNode::LastBoneStartingBy(float fFraction) const
{
    // The loop does not stop at the first match, so the highest matching index wins. Starts of 0,
    // 0.3 and 0.7 with a fraction of 0.5 give bone 1; a fraction before every start gives -1. The
    // shorter of the two vectors sets the limit.
    int32_t nFound = -1;
    for (size_t b = 0; b < m_vBones.size() && b < m_vBoneStarts.size(); ++b)
        if (m_vBoneStarts[b] <= fFraction)
            nFound = static_cast<int32_t>(b);
    return nFound;
}

// Asks the parent for the bone at the place where this branch sits on it, the start percent plus
// the position edit. A node without a parent gets 0, the id that FindSpinePointAt treats as no
// bone.
int32_t CSubDivNode::ParentBoneId()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->FindSpinePointAt(
                                    m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), m_uiSeedId)
                              : 0;
}

// The result is a bone id. A position at or below 0, a branch without bones, or a bone with id 0
// passes the question on to the parent, so a boneless branch hangs its children on the nearest
// bone further down the tree.
int32_t CSubDivNode::FindSpinePointAt(float fPosition, uint32_t /*uiSeedId*/)
{
    if (fPosition > 0.0f && !m_vBones.empty())
    {
        const int32_t nBone = LastBoneStartingBy(fPosition);
        const int32_t nId = nBone >= 0 ? m_vBones[static_cast<size_t>(nBone)].m_nId : 0;
        if (nId != 0)
            return nId;
    }
    return ParentBoneId();
}

void CSubDivNode::CollectBones(int32_t /*nLod*/, std::vector<SBone>& vBones)
{
    if (!IsVisibleInTree(false))
        return;
    vBones.insert(vBones.end(), m_vBones.begin(), m_vBones.end());
}

// Uses the same visibility test as CollectBones, so the count agrees with the number of bones that
// method appends.
int32_t CSubDivNode::GetBoneCount(int32_t /*nRow*/)
{
    return IsVisibleInTree(false) ? static_cast<int32_t>(m_vBones.size()) : 0;
}

void CSubDivNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    // One batch record serves both skins: the fields set here are common, and the type, material,
    // skin and part number are overwritten before each AddBatch.
    SExportBatch sBatch;
    sBatch.m_nLod = pContext->m_sOptions.m_nCurrentLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aDerivedValues[eLightmapWeight];
    sBatch.m_pLightmapScalarCurve =
        m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(eLightmapWeight) : nullptr;

    // The parent's bone is the fallback for whatever no bone of this branch covers. The ids are
    // written into the node's own skins, which must happen before the batches are added.
    const int32_t b = ParentBoneId();
    if (m_vBones.empty())
    {
        m_cBranchSkin.SetBoneIds(static_cast<uint32_t>(b));
        m_cCapSkin.SetBoneIds(static_cast<uint32_t>(b));
    }
    else
    {
        // The cage carries each corner's spine fraction into the vertex's bone parameter.
        for (uint32_t v = 0; v < m_cBranchSkin.m_uiNumVertices; ++v)
        {
            SSkinVertexExtra& rExtra = m_cBranchSkin.m_pVertexExtras[v];
            const float fFraction = rExtra.m_fBoneParameter;
            // With bones starting at 0 and 0.5, a vertex at 0.6 goes to the second bone. A vertex
            // at fraction 0 goes to the parent's bone, which ties the base of the branch to what
            // it grows from.
            const int32_t nBone = fFraction > 0.0f ? LastBoneStartingBy(fFraction) : -1;
            rExtra.m_uiBoneId =
                static_cast<uint32_t>(nBone >= 0 ? m_vBones[static_cast<size_t>(nBone)].m_nId : b);
        }
        m_cCapSkin.SetBoneIds(static_cast<uint32_t>(m_vBones.back().m_nId));
    }
    if (HasTriangles(m_cBranchSkin))
    {
        sBatch.m_eGeometryType = eExportSubDivBranches;
        sBatch.m_nMaterial = m_nBranchMaterial;
        sBatch.m_pSkin = &m_cBranchSkin;
        // The exporters read the batch's spine as a vector of spine points: the ring samples.
        sBatch.m_pLodGeometry = &m_sRings.m_vSamples;
        sBatch.m_nPart = 0;
        pContext->AddBatch(sBatch);
    }
    if (HasTriangles(m_cCapSkin))
    {
        sBatch.m_eGeometryType = eExportCaps;
        sBatch.m_nMaterial = m_nCapMaterial;
        sBatch.m_pSkin = &m_cCapSkin;
        sBatch.m_nPart = 1;
        pContext->AddBatch(sBatch);
    }
    // Bones are added even when neither skin had triangles, since bones of child branches may
    // refer to them.
    for (const SBone& rBone : m_vBones)
        pContext->AddBone(rBone, this);
}

// ---- Hand drawing ---------------------------------------------------------------------------------------

void CSubDivNode::SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame,
                               float fScale, bool bKeepPerturbance)
{
    if (bOn)
    {
        // A drawn spine follows its stroke: no perturbance, no forces, no roll, no moved start.
        if (!bKeepPerturbance)
        {
            SetRecordValue(2, ePerturbanceEnabled);
            DisableForcesProperty();
        }
        ResetDerivedEdit(eSpineRoll);
        for (int32_t nEdit : {eEditRotation, eEditPosition})
        {
            // A negative index means the node has no such edit. Clearing the offset leaves the
            // entry in place, so the stored indices of the other edits stay valid.
            const int32_t nIndex = m_anEditIndex[nEdit];
            if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_vEdits.size())
                m_vEdits[static_cast<size_t>(nIndex)].m_uOffset = 0;
        }
    }
    else
        ReleaseControlPoints();
    CNode::SetHandDrawn(bOn, vStartPosition, matFrame, fScale, bKeepPerturbance);
}

EyeMatrix3 CSubDivNode::GetHandDrawnFrame()
{
    EyeMatrix3 R;
    R.RotateX(-GetStartAngle());
    return R;
}

void CSubDivNode::UpdateHandDrawnStart()
{
    CNode::UpdateHandDrawnStart();
    if (m_pHandDrawn == nullptr || m_bParentGeneration)
        return;
    // The placement already holds the position and rotation edits the base folded into the percents.
    m_pHandDrawn->m_vecStartPos = m_vecStart;
    // The hand-drawn start is the placement frame turned by the negative start angle. The inverse
    // is stored beside it and has to be renewed whenever the matrix changes.
    m_pHandDrawn->m_matStart = m_matStartFrame.Multiply(GetHandDrawnFrame());
    m_pHandDrawn->m_matStartInverse = m_pHandDrawn->m_matStart.GetInverse();
}

bool CSubDivNode::ClearHandDrawn()
{
    CNode::ClearHandDrawn();
    ReleaseControlPoints();
    // During a load or an undo the record values are being restored from elsewhere, and writing
    // them here would overwrite them.
    if (!IsLoadingDocument() && !IsRestoringUndo())
    {
        SetRecordValue(0, ePerturbanceEnabled);
        SyncForceFlagsFromGenerator();
    }
    return true;
}

void CSubDivNode::ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool /*bOn*/)
{
    if (EyeProperty* pPerturbance = GeneratorRow(vGeneratorProperties, ePerturbanceEnabled))
    {
        pPerturbance->SetBool(false);
        pPerturbance->Refresh();
    }
}

// Reads the spine's own points, not the ring samples used by most of this class, and appends
// without clearing the vector.
void CSubDivNode::CollectSpineControlPoints(std::vector<EyeVec3>& vPoints)
{
    for (const SSpinePoint& rPoint : m_sSpine.m_vPoints)
        vPoints.push_back(rPoint.m_vPosition);
}

void CSubDivNode::GetSpineBase(EyeVec3& rvPosition, float& rfValue, EyeVec3& rvDirection)
{
    // Until the cage has filled the branch skin and there are ring samples, the three outputs keep
    // the caller's values.
    if (m_cBranchSkin.m_uiNumVertices == 0 || m_cBranchSkin.m_pVertices == nullptr ||
        m_sRings.m_vSamples.empty())
        return;
    rvPosition = m_cBranchSkin.m_pVertices[0].m_vPosition;
    rfValue = m_cBranchSkin.m_pVertices[0].m_vTexCoords.x;
    rvDirection = m_sRings.m_vSamples.front().m_mOrientation.GetRow(0);
}

float CSubDivNode::GetDefaultStrokeScale()
{
    return GetValueFloat(eHandDrawnNewCurveFit);
}

int32_t CSubDivNode::GetDefaultStrokeStyle()
{
    return GetValueChoice(eHandDrawnNewControlPointStyle);
}

float CSubDivNode::GetControlPointSpacing()
{
    // A negative property value is raised to 0, so callers never receive a negative spacing.
    return std::max(0.0f, GetValueFloat(eHandDrawnResampleCurveFit));
}

int32_t CSubDivNode::GetRefitStyle()
{
    return GetValueChoice(eHandDrawnResampleControlPointStyle);
}

int32_t CSubDivNode::QueryIntValue(int32_t nWhich)
{
    if (nWhich == eMaterialsBranch)
        return m_nBranchMaterial;
    if (nWhich == eMaterialsCap)
        return m_nCapMaterial;
    return 0;
}
