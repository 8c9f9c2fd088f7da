// The subdivision branch's compute: placement under a cage or on a subdivision parent, the spine, the
// ring samples, the control cage and its handover to the cage ancestor. The geometry itself is built on
// plain values in SubDivGeometry.cpp; this file reads the node's properties into those records.

#include "generators/subdiv/SubDivNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "generators/branch/BranchNode.h"
#include "generators/cage/CageNode.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The profile of a record along the branch: the generator's curve, with the node edit's own profile.
SSubDivProfile Profile(const CSubDivNode& rNode, int32_t nRecord)
{
    SSubDivProfile sProfile;
    if (rNode.m_pGenerator != nullptr)
        sProfile.m_pCurve = rNode.m_pGenerator->GetPropertyCurve(static_cast<uint32_t>(nRecord));
    if (const SNodeEdit* pEdit = rNode.m_aDerivedValues[nRecord].GetEdit(rNode.m_vEdits))
        sProfile.m_pEditCurve = pEdit->m_pProfile;
    // A record without a curve weighs fully everywhere.
    return sProfile;
}

// A seed record's raw value plus the integer offset of its edit.
uint32_t SeedOf(const CSubDivNode& rNode, int32_t nRecord)
{
    const SEditableValue& rValue = rNode.m_aDerivedValues[nRecord];
    const SNodeEdit* pEdit = rValue.GetEdit(rNode.m_vEdits);
    // Both parts are converted before the addition, so a negative offset wraps correctly and no
    // signed overflow can occur: raw 5 with offset -2 gives 3.
    return static_cast<uint32_t>(rValue.GetRawInt()) +
           static_cast<uint32_t>(pEdit != nullptr ? pEdit->GetOffsetInt() : 0);
}

// The float offset of a record's edit, 0 without one.
float EditOffset(const CSubDivNode& rNode, int32_t nRecord)
{
    const SNodeEdit* pEdit = rNode.m_aDerivedValues[nRecord].GetEdit(rNode.m_vEdits);
    return pEdit != nullptr ? pEdit->GetOffsetFloat() : 0.0f;
}

// Modes 0 to 5 count as legacy, both ends included. ComputeGeometry uses the answer twice, for the
// wind inputs of the ring samples and for the faces.
bool IsLegacyWind(const CTreeModel* pModel)
{
    const int nMode = CTreeModel::GetWindMode(pModel);
    return nMode >= 0 && nMode <= 5;
}

// The map sampler of a displacement source: 0.5 where the model has no assets.
std::function<float(float, float)> DisplacementMap(CTreeModel* pModel, int32_t nSource, int32_t nMaterial)
{
    if (pModel == nullptr || pModel->GetAssets() == nullptr)
        return {};
    CAssets* pAssets = pModel->GetAssets();
    // The sampler captures the assets by raw pointer, together with the source and material
    // numbers as they are now. It must not be kept longer than the assets live, and a later change
    // of material needs a new sampler.
    return [pAssets, nSource, nMaterial](float u, float v)
    { return pAssets->SampleDisplacement(nSource, nMaterial, u, v); };
}
} // namespace

// Both radius settings go in along with the parent's radius, and the style flag decides between
// them. The attachment search and the spine input both call this, so the opening cut in the parent
// matches the radius the spine starts with.
float CSubDivNode::ComputeRadius()
{
    return SubDivStartRadius(GetValueChoice(eBranchRadiusStyle) == 1, GetValueFloat(eBranchAbsoluteRadius),
                             GetValueFloat(eBranchRelativeRadius), m_fParentRadius);
}

float CSubDivNode::GetStartAngle()
{
    return SubDivStartAngle(GetValueFloat(eSpineStartAngle));
}

// Gathers what the generated and the hand-drawn spine have in common. The start point and start
// frame must already be set. The length is left out, since BuildGeneratedSpine adds it and a drawn
// spine follows its control path instead.
void CSubDivNode::FillSpineInput(SSubDivSpineInput& rIn)
{
    rIn.m_vStart = m_vecStart;
    rIn.m_matStart = m_matStartFrame;
    rIn.m_nAccuracy = GetValueInt(eSegmentsAccuracy);
    // An extension carries on along its parent's tip.
    const bool bExtension = IsExtension();
    rIn.m_fStartAngle = bExtension ? 0.0f : GetStartAngle();
    rIn.m_fStartRadius = ComputeRadius();
    // Style 1 reads the profile of the relative radius, any other style that of the absolute one.
    // ComputeRadius tests the same style, so value and profile have to change together.
    rIn.m_sRadius = Profile(*this, GetValueChoice(eBranchRadiusStyle) == 1 ? eBranchRelativeRadius
                                                                           : eBranchAbsoluteRadius);
    CNode* pParent = GetParentNode();
    // An extension is excluded although its parent is a subdivision branch: it continues from the
    // tip and does not leave the parent's side.
    rIn.m_bOnSubdivisionParent = pParent != nullptr && pParent->NeedsPrepass() && !bExtension;
    rIn.m_fSink = GetSink();
    rIn.m_fRoll = GetValueFloat(eSpineRoll);
    rIn.m_sRoll = Profile(*this, eSpineRoll);
    rIn.m_bPerturbance = GetValueBool(ePerturbanceEnabled);
    rIn.m_fDisturbance = GetValueFloat(ePerturbanceDisturbance);
    rIn.m_sDisturbance = Profile(*this, ePerturbanceDisturbance);
    rIn.m_uiSeed = SeedOf(*this, ePerturbanceSeed);
    rIn.m_fJinkFrequency = GetValueFloat(ePerturbanceJinkFrequency);
    rIn.m_sJinkFrequency = Profile(*this, ePerturbanceJinkFrequency);
    rIn.m_fJinkAmount = GetValueFloat(ePerturbanceJinkAmount);
    rIn.m_sJinkAmount = Profile(*this, ePerturbanceJinkAmount);
    rIn.m_fReturn = GetValueFloat(ePerturbanceReturn);
    rIn.m_sReturn = Profile(*this, ePerturbanceReturn);
    rIn.m_fCollisionRadiusScale = GetValueFloat(eBranchCollisionRadiusScale);
    rIn.m_sCollisionRadiusScale = Profile(*this, eBranchCollisionRadiusScale);

    // The node's active forces, bending the spine and testing its steps.
    std::vector<const SNodeForce*> vForces;
    for (const SNodeForce& rForce : m_vForces)
        if (rForce.m_pForce != nullptr && rForce.IsActive(this, false))
            vForces.push_back(&rForce);
    // The force record is reset before the early return, so a node without active forces passes a
    // zero count and empty callbacks.
    rIn.m_sForces = SSubDivForces();
    if (vForces.empty())
        return;
    rIn.m_sForces.m_nCount = static_cast<int32_t>(vForces.size());
    const EyeVec3 vStart = m_vecStart;
    const EyeMatrix3 matStart = m_matStartFrame;
    std::vector<int32_t> vBehaviors;
    // The behavior is looked up by the position in the full force list, while the callbacks count
    // active forces only. Repeating the same filter keeps both lists in step: with forces 0 and 2
    // active, entry 1 of vForces and of vBehaviors both belong to force 2. Changing one filter
    // means changing the other.
    for (size_t j = 0; j < m_vForces.size(); ++j)
        if (m_vForces[j].m_pForce != nullptr && m_vForces[j].IsActive(this, false))
            vBehaviors.push_back(GetForceBehavior(j));
    // Start point and frame are captured by value, but the forces are pointers into m_vForces and
    // the node itself is captured too. The callback may therefore run only while the node lives
    // and its force list is not resized.
    rIn.m_sForces.m_fnApply = [this, vForces, vStart, matStart](int32_t j, float t, const EyeVec3& p,
                                                                const EyeMatrix3& M, const EyeVec3& vInitial,
                                                                const EyeVec3& vStartZ)
    {
        EyeVec3 vOffset;
        const SNodeForce& rForce = *vForces[static_cast<size_t>(j)];
        rForce.m_pForce->ApplyForce(0, 2, rForce.GetStrength(t, this, -1.0f), vStart, matStart, p, M,
                                    vInitial, vStartZ, vOffset, 0);
        return vOffset;
    };
    rIn.m_sForces.m_fnCollide = [vForces, vBehaviors](int32_t j, const EyeVec3& vPrevious, const EyeVec3& p,
                                                      EyeVec3& rvDirection, float fSegment, float fRadius,
                                                      float fTipRadius, float fDistance)
    {
        bool bHit = false;
        bool bTested = false;
        // Only the return value reaches the spine builder. The two flags are there because the
        // call needs somewhere to write them, and they are dropped afterwards.
        return vForces[static_cast<size_t>(j)]->m_pForce->TestCollision(
            vPrevious, p, rvDirection, fSegment, fRadius, fTipRadius, fDistance,
            vBehaviors[static_cast<size_t>(j)], bHit, bTested);
    };
}

void CSubDivNode::BuildGeneratedSpine()
{
    SSubDivSpineInput sIn;
    FillSpineInput(sIn);
    CNode* pParent = GetParentNode();
    const bool bRelative = GetValueChoice(eSpineLengthStyle) == 1;
    // The node's own size scales the result in both length styles. Without a parent, the parent
    // length and size go in as 0 and the flag tells SubDivSpineLength that there is none.
    sIn.m_fLength =
        GetSizeScalar() * SubDivSpineLength(bRelative, pParent != nullptr, GetValueFloat(eSpineLength),
                                            GetValueFloat(eSpineLengthPercent),
                                            pParent != nullptr ? pParent->GetLength() : 0.0f,
                                            pParent != nullptr ? pParent->GetSizeScalar() : 0.0f);
    // A failed build withdraws the valid position, and ComputeNode then clears the spine. Callers
    // must set the flag to true before this method, not after it, or the failure would be lost.
    if (!BuildSubDivSpine(sIn, m_sSpine))
        m_bValidPosition = false;
    ReportCollisionCodes();
}

void CSubDivNode::BuildHandDrawnSpine()
{
    SHandDrawnData* pDrawn = m_pHandDrawn;
    // A path needs at least two points. With fewer, nothing is changed here.
    if (pDrawn == nullptr || pDrawn->m_vTransformedControlPoints.size() < 2)
        return;
    SSubDivSpineInput sIn;
    FillSpineInput(sIn);
    // The frame the stroke was stored in when drawn (CNode::SetHandDrawn takes the same turn).
    const EyeMatrix3 S = m_matStartFrame.Multiply(GetHandDrawnFrame());
    // The frame the parent places a child with starts the transport.
    SSubDivDrawnInput sDrawn;
    if (CNode* pParent = GetParentNode())
    {
        EyeVec3 vPosition;
        EyeMatrix3 matB;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        // Only the placement frame is used from this call. Position, second frame, path and radius
        // are required outputs that are ignored, since the spine starts at m_vecStart.
        pParent->AttachChild(m_fAbsoluteStartPercent, m_fAngleStartPercent, m_nAnchorIndex, vPosition,
                             sDrawn.m_matPlacement, matB, fPath, fRadius, nullptr, 0, m_pGenerator, true);
    }
    // The stroke grows with the node's size relative to the size it was drawn at: drawn at 2 and
    // now at 3 gives 1.5. A stored size of 0 would divide by zero, so the current size is used
    // alone.
    const float fScale =
        pDrawn->m_fStartSizeScalar != 0.0f ? GetSizeScalar() / pDrawn->m_fStartSizeScalar : GetSizeScalar();
    const std::vector<EyeVec3>& vPoints = pDrawn->m_vTransformedControlPoints;
    // The offsets count only when there is one for each control point. With any other number they
    // are all ignored, which also keeps the indexing below in range.
    const bool bOffsets = pDrawn->m_vControlPointOffsets.size() == vPoints.size();
    sDrawn.m_vControlPath.resize(vPoints.size());
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        const EyeVec3 q = vPoints[i] + (bOffsets ? pDrawn->m_vControlPointOffsets[i] : EyeVec3());
        // The stored point is a set of coordinates along the rows of S, so turning it into tree
        // space is a weighted sum of the rows. A point (1, 0, 0) lands at the start plus row 0
        // times the scale.
        sDrawn.m_vControlPath[i] =
            m_vecStart + (S.GetRow(0) * q.x + S.GetRow(1) * q.y + S.GetRow(2) * q.z) * fScale;
    }
    // The path and its frame are stored before the build, so they hold the current control points
    // even when the build returns false.
    m_sDrawnPath.m_vControlPath = sDrawn.m_vControlPath;
    m_sDrawnPath.m_matStart = S;
    if (!BuildSubDivDrawnSpine(sIn, sDrawn, m_sSpine, m_sDrawnPath))
        return;
    ReportCollisionCodes();
    pDrawn->m_fStartAngle = 0.0f;
    // Reached only after a successful build. A failed one returns earlier and leaves this flag and
    // the start angle as they were.
    pDrawn->m_bComputed = true;
    // The control points follow the new path (from a compute worker the model refreshes them after).
    RequestControlPointRefresh();
}

// Prints one message per spine however many invalid codes were counted, since a bad force could
// return one at every step.
void CSubDivNode::ReportCollisionCodes()
{
    if (m_sSpine.m_nInvalidCollisionCodes > 0)
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid collision type.\n", GetName().c_str());
}

void CSubDivNode::ClearSpine()
{
    CSubDivNode* pParent = dynamic_cast<CSubDivNode*>(GetParentNode());
    // The claimed faces belong to the parent's cage, so they are given back before the list is
    // emptied. In the other order the parent would keep a hole with no child in it.
    if (pParent != nullptr && !m_sAttachment.m_vClaimedFaces.empty())
        ReleaseSubDivFaces(pParent->m_sCage, m_sAttachment);
    m_sAttachment.m_vClaimedFaces.clear();
    m_sSpine.Clear();
    m_sRings.m_vSamples.clear();
    EyeBounds cEmpty;
    SetBoundingBox(cEmpty);
    m_bValidPosition = false;
}

void CSubDivNode::FinishAttachment(int32_t nResult)
{
    // The flag is set before the spine is built because BuildGeneratedSpine may still withdraw it.
    // A result other than 0 marks the attachment as refused and does not make the position valid.
    if (nResult == 0)
        m_bValidPosition = true;
    else
        m_bAttachmentRefused = true;
    if (IsHandDrawn())
        BuildHandDrawnSpine();
    else
        BuildGeneratedSpine();
}

// Resets the node's state, returns its old claims and then takes one of three routes: directly
// under a cage, on the tip of a subdivision parent, or on such a parent's side. Both routes on a
// subdivision parent also need a cage further up. A node that fits none of them, or whose start
// frame fails, keeps an invalid position and is cleared at the end.
void CSubDivNode::ComputeNode()
{
    AddMessage(c_nMessageNoLongerSupported);
    m_bValidPosition = false;
    m_bHasSkin = false;
    m_bMarkedByCage = false;
    m_bAttachmentRefused = false;
    CNode* pParent = GetParentNode();
    CSubDivNode* pSubDivParent = dynamic_cast<CSubDivNode*>(pParent);
    // This node's claims of the last pass go back first: a recompute of this node alone would otherwise
    // find its own hole taken.
    if (pSubDivParent != nullptr && !m_sAttachment.m_vClaimedFaces.empty())
        ReleaseSubDivFaces(pSubDivParent->m_sCage, m_sAttachment);
    m_sAttachment.m_vClaimedFaces.clear();
    m_sAttachment.m_vOpening.clear();
    if (dynamic_cast<CCageNode*>(pParent) != nullptr)
    {
        // A direct child of the cage has no parent surface to open, so it claims no faces and
        // skips FinishAttachment.
        if (ComputeStartFrame(nullptr))
        {
            m_bValidPosition = true;
            if (IsHandDrawn())
                BuildHandDrawnSpine();
            else
                BuildGeneratedSpine();
        }
    }
    else if (pSubDivParent != nullptr && IsExtension())
    {
        // On the parent's tip: the parent's end cap gives way to this node's first ring.
        if (FindCageAncestor() != nullptr && ComputeStartFrame(nullptr) && !m_bDeleted)
        {
            FinishAttachment(
                ExtendSubDivParent(pSubDivParent->m_sCage, pSubDivParent->m_sRings, m_sAttachment));
        }
    }
    else if (pSubDivParent != nullptr && FindCageAncestor() != nullptr && ComputeStartFrame(nullptr) &&
             !m_bDeleted)
    {
        const float fRadius = ComputeRadius();
        const float fAngle = GetStartAngle();
        float fUpper = GetValueFloat(eIntersectionUpperSpread);
        float fLower = GetValueFloat(eIntersectionLowerSpread);
        // The more the branch leans away from a right angle, the wider the opening is spread on
        // one side. The factor is 1 at 90 degrees, 0.5 * 4 + 1 = 3 at 45 and 5 at 0 or 180. Below
        // 90 it widens the lower spread, above 90 the upper one, and at exactly 90 neither
        // changes.
        const float k = std::fabs(fAngle - 90.0f) / 90.0f * 4.0f + 1.0f;
        if (fAngle < 90.0f)
            fLower *= k;
        else if (fAngle > 90.0f)
            fUpper *= k;
        std::vector<SCageLoopVertex> vOpening;
        std::vector<int32_t> vClaimed;
        // The call goes to the parent, which searches its own cage and returns the loop and the
        // claimed face numbers. The start point and the two texture values are passed by
        // reference, so the search can change them before the spine is built from them.
        const int32_t nResult = pParent->FindCageAttachment(
            m_vecStart, m_sAttachment.m_fOpeningAngle, m_sAttachment.m_fParentBaseUTiles, m_matStartFrame,
            fRadius, fUpper, fLower, vOpening, vClaimed, false);
        m_sAttachment.m_vOpening = std::move(vOpening);
        m_sAttachment.m_vClaimedFaces = std::move(vClaimed);
        // The face numbers mean something only in the cage they were taken from, so the parent's
        // build number is stored beside them.
        m_sAttachment.m_uParentBuild = pSubDivParent->m_sCage.m_uBuild;
        FinishAttachment(nResult);
    }
    // The one cleanup point for all routes, including a spine build that failed after the
    // attachment had succeeded. ClearSpine also returns faces claimed during this pass.
    if (!m_bValidPosition)
        ClearSpine();
}

// Runs on the parent when a child looks for a place on its side. The result code comes from
// AttachSubDivChild, and the child treats 0 as success. The caller's loop and face list are
// replaced whatever the code is.
int32_t CSubDivNode::FindCageAttachment(EyeVec3& rvPoint, float& rfAngle, float& rfDensity,
                                        const EyeMatrix3& matFrame, float fRadius, float fUpper, float fLower,
                                        std::vector<SCageLoopVertex>& vLoop, std::vector<int32_t>& vQuads,
                                        bool /*bRectangular*/)
{
    SSubDivAttachment sOut;
    const int32_t nResult = AttachSubDivChild(m_sCage, FindCageAncestor() != nullptr, m_bAttachmentRefused,
                                              rvPoint, matFrame, fRadius, fUpper, fLower, sOut);
    // Code 4 leaves the caller's density untouched, while the angle is written for every code.
    if (nResult != 4)
        rfDensity = sOut.m_fParentBaseUTiles;
    rfAngle = sOut.m_fOpeningAngle;
    vLoop = std::move(sOut.m_vOpening);
    vQuads = std::move(sOut.m_vClaimedFaces);
    return nResult;
}

void CSubDivNode::MarkSubDCageQuadsUsed(std::vector<int32_t>& vQuads)
{
    // One number addresses both face lists, so it has to be in range for both. Negative or too
    // large numbers are skipped, the two flags of the others are switched off, and the caller's
    // list is emptied at the end.
    for (int32_t f : vQuads)
        if (f >= 0 && static_cast<size_t>(f) < m_sCage.m_vFaces.size() &&
            static_cast<size_t>(f) < m_sCage.m_vSubdFaces.size())
        {
            m_sCage.m_vFaces[static_cast<size_t>(f)].m_bUsed = false;
            m_sCage.m_vSubdFaces[static_cast<size_t>(f)].m_bEnabled = false;
        }
    vQuads.clear();
}

// Builds in a fixed order: ring samples from the spine, cage vertices from the rings, then faces
// and cap. Each step reads what the one before it stored in m_sRings or m_sCage. The old results
// are emptied first, so an early failure cannot leave faces of the last build behind.
void CSubDivNode::ComputeGeometry()
{
    m_bHasSkin = false;
    m_sRings.m_vSamples.clear();
    m_cBranchSkin.Reset();
    m_cCapSkin.Reset();
    m_sCage.m_vFaces.clear();
    m_sCage.m_vBandFlags.clear();
    m_sCage.m_vSubdFaces.clear();
    CNode* pCage = FindCageAncestor();
    if (!m_sSpine.m_vPoints.empty() && m_bValidPosition && pCage != nullptr)
    {
        CTreeModel* pModel = GetTreeModel();
        CNode* pParent = GetParentNode();
        CSubDivNode* pSubDivParent = dynamic_cast<CSubDivNode*>(pParent);
        const bool bLegacyWind = IsLegacyWind(pModel);

        // Materials: the node's own choice, else the one its parent answers for the same record.
        m_nBranchMaterial = m_aDerivedValues[eMaterialsBranch].GetIntOverride(m_vEdits);
        // A material of 0 means the node has no choice of its own. This must be settled before
        // FillCageInput, which binds the branch material into the displacement sampler.
        if (m_nBranchMaterial == 0 && pParent != nullptr)
            m_nBranchMaterial = pParent->QueryIntValue(eMaterialsBranch);
        m_nCapMaterial = m_aDerivedValues[eMaterialsCap].GetIntOverride(m_vEdits);
        if (m_nCapMaterial == 0 && pParent != nullptr)
            m_nCapMaterial = pParent->QueryIntValue(eMaterialsCap);

        // Ring samples.
        const float fSizeScalar = GetSizeScalar();
        SSubDivRingInput sRingIn;
        const bool bAbsolute = GetValueChoice(eSegmentsLengthStyle) == 1;
        const int32_t nDensityRecord = bAbsolute ? eSegmentsAbsoluteLength : eSegmentsRelativeLength;
        const int32_t nCount =
            SubDivRingCount(bAbsolute, static_cast<float>(GetValueInt(eSegmentsAbsoluteLength)),
                            GetValueFloat(eSegmentsRelativeLength), m_sSpine.m_fLength, fSizeScalar);
        const EyeBezierSpline* pDensity =
            m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(static_cast<uint32_t>(nDensityRecord))
                                    : nullptr;
        // The curve spreads the rings unevenly along the branch. If it yields fewer than two
        // fractions, the even table below takes over, because a segment needs two ends.
        if (pDensity != nullptr)
            m_aDerivedValues[nDensityRecord].SampleCurve(static_cast<unsigned int>(nCount),
                                                         sRingIn.m_vFractions, pDensity, m_vEdits, false);
        // Without a curve the segments are even (the table has one more entry than segments).
        if (sRingIn.m_vFractions.size() < 2)
        {
            sRingIn.m_vFractions.resize(static_cast<size_t>(nCount) + 1);
            // Four segments give 0, 0.25, 0.5, 0.75 and 1. The division needs a segment count
            // above zero.
            for (int32_t i = 0; i <= nCount; ++i)
                sRingIn.m_vFractions[static_cast<size_t>(i)] =
                    static_cast<float>(i) / static_cast<float>(nCount);
        }
        const bool bExtension = pSubDivParent != nullptr && IsExtension();
        sRingIn.m_bOnSubdivisionParent = pSubDivParent != nullptr && !bExtension;
        sRingIn.m_fParentRadius = m_fParentRadius;
        sRingIn.m_fIntersectionSmooth = GetValueFloat(eIntersectionSmooth);
        sRingIn.m_bLegacyWind = bLegacyWind;
        if (bLegacyWind)
        {
            sRingIn.m_bWindApply = GetValueBool(eWindApply);
            sRingIn.m_fWindRotation = GetValueFloat(eWindRotation);
            sRingIn.m_fWindWeight = GetValueFloat(eWindWeight);
            sRingIn.m_sWindWeight = Profile(*this, eWindWeight);
            SBranchWindBlock sBlock;
            int32_t nLevel = 0;
            // The parent's wind is asked for at the place where this node sits, including the
            // position edit, so the values carry on from there. A node without a parent starts
            // from the defaults of the wind mode.
            if (pParent != nullptr)
                pParent->GetBranchWind(sBlock, m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition),
                                       m_nAnchorIndex, nLevel);
            else
                DefaultBranchWind(sBlock, CTreeModel::GetWindMode(pModel));
            std::copy(std::begin(sBlock.m_afValues), std::end(sBlock.m_afValues), sRingIn.m_afParentWind);
            sRingIn.m_nParentWindLevel = nLevel;
        }
        BuildSubDivRingSamples(m_sSpine, sRingIn, m_sRings);

        // Cage vertices.
        SSubDivCageInput sCageIn;
        FillCageInput(sCageIn, pModel);
        // The extension takes the number of points of the parent's last ring in place of its own
        // radial setting, so the two rings can be joined point to point. With 8 points on that
        // ring, a setting of 12 still gives 8.
        if (bExtension && !pSubDivParent->m_sRings.m_vSamples.empty())
            sCageIn.m_nRadial = pSubDivParent->m_sRings.m_vSamples.back().m_nRingCount;
        BuildSubDivCageRings(sCageIn, m_sRings, m_sCage);
        // An extension that cannot take up the parent's last ring (no rings of its own) hands the
        // parent's end cap back and stays out of the cage.
        if (bExtension && !m_bAttachmentRefused &&
            !ContinueSubDivParentRing(pSubDivParent->m_sCage, pSubDivParent->m_sRings, m_sRings, m_sCage))
        {
            ReleaseSubDivFaces(pSubDivParent->m_sCage, m_sAttachment);
            m_bAttachmentRefused = true;
        }

        // Faces, attachment band and end cap.
        SSubDivFaceInput sFaceIn;
        sFaceIn.m_bLegacyWind = bLegacyWind;
        // Read after the extension check above, which can still set the refusal. Moved before it,
        // the faces would be built as attached to a parent that has taken its cap back.
        sFaceIn.m_bDetached = m_bAttachmentRefused;
        SSubDivCapInput& rCap = sFaceIn.m_sCap;
        rCap.m_fBorder = GetValueFloat(eCapBorder);
        rCap.m_fOffset = GetValueFloat(eCapOffset);
        rCap.m_fLip = GetValueFloat(eCapLip);
        rCap.m_fLipSharpness = GetValueFloat(eCapLipSharpness);
        rCap.m_fAngle = GetValueFloat(eCapAngle);
        rCap.m_fSlope = GetValueFloat(eCapSlope);
        rCap.m_fCoverage = GetValueFloat(eUvCapCoverage);
        rCap.m_fTexAngle = GetValueFloat(eUvCapAngle);
        rCap.m_nCapRings = GetValueInt(eSegmentsCapRings);
        rCap.m_fDisplacementAmount = GetValueFloat(eDisplacementCapAmount);
        rCap.m_sDisplacementAmount = Profile(*this, eDisplacementCapAmount);
        rCap.m_fDisplacementAngle = GetValueFloat(eDisplacementCapAngle);
        rCap.m_fDisplacementTile = GetValueFloat(eDisplacementCapUvTile);
        rCap.m_fDisplacementUOffset = GetValueFloat(eDisplacementCapUOffset);
        rCap.m_fDisplacementVOffset = GetValueFloat(eDisplacementCapVOffset);
        rCap.m_fnDisplacementMap = DisplacementMap(
            pModel, m_aDerivedValues[eDisplacementCapSource].GetIntReplace(m_vEdits), m_nCapMaterial);
        rCap.m_fRelaxScale = GetValueFloat(eIntersectionRelaxScale);
        rCap.m_sRelaxScale = Profile(*this, eIntersectionRelaxScale);
        BuildSubDivCageFaces(sFaceIn, sCageIn, m_sRings, m_sCage, this);
        m_bHasSkin = true;
        // Only a node with faces and an accepted attachment registers as a source of the cage. A
        // refused one has still built its own cage and skin flag, but adds nothing to the shared
        // surface.
        if (!m_sCage.m_vFaces.empty() && !m_bAttachmentRefused)
            if (CCageNode* pCageKind = dynamic_cast<CCageNode*>(pCage))
                pCageKind->AddCageSource(this);
    }
    else
        // Nothing built: no cage vertices and an empty box, not the last build's.
        m_sCage.Clear();
    SetBoundingBox(m_sCage.m_cBounds);
}

// Being at the parent's end is not enough: the parent must also be a subdivision branch. A node at
// the end of another kind of parent takes the ordinary route.
bool CSubDivNode::IsExtension()
{
    return m_bAtParentEnd && dynamic_cast<CSubDivNode*>(GetParentNode()) != nullptr;
}

bool CSubDivNode::GetExtensionCandidate(int32_t nIndex, std::vector<SSpinePoint>*& rpSpine, bool& rbThin,
                                        bool& rbBroken)
{
    rpSpine = nullptr;
    rbThin = false;
    rbBroken = false;
    // One end to extend, the tip, while the node has rings and is part of its cage.
    if (nIndex != 0 || m_sRings.m_vSamples.empty() || m_bAttachmentRefused || m_sCage.m_vFaces.empty())
        return false;
    // The caller gets a pointer to the node's own samples, not a copy. The next ComputeGeometry
    // empties and refills that list, so the pointer should be used before then.
    rpSpine = &m_sRings.m_vSamples;
    return true;
}

bool CSubDivNode::AcceptsExtensionOf(CNode* pTemplate)
{
    return dynamic_cast<CSubDivNode*>(pTemplate) != nullptr;
}

// Fills the base texture settings. FillCageInput uses them for this node's own cage, so a change
// here moves the texture on the branch itself as well.
void CSubDivNode::GetWindSettings(SBranchUvSettings& rSettings)
{
    // Style 0 relative, 1 U relative, 2 V relative, 3 absolute.
    const int32_t nStyle = GetValueChoice(eUvBaseStyle);
    const float s = GetSizeScalar();
    rSettings.m_fUTileCount = GetValueFloat(eUvBaseUTile);
    rSettings.m_fURelative = rSettings.m_fUTileCount;
    rSettings.m_bURelativeIsAbsolute = nStyle == 2 || nStyle == 3;
    rSettings.m_fUOffset = GetValueFloat(eUvBaseUOffset);
    // True for styles 0 and 2, the two whose V scale is divided by the node size below: 6 at size
    // 2 becomes 3, and size 0 gives 0. FillCageInput reads the flag negated.
    rSettings.m_bVAbsolute = !(nStyle == 1 || nStyle == 3);
    rSettings.m_fVScale = GetValueFloat(eUvBaseVTile);
    if (rSettings.m_bVAbsolute)
        rSettings.m_fVScale = s != 0.0f ? rSettings.m_fVScale / s : 0.0f;
    rSettings.m_fVOffset = -GetValueFloat(eUvBaseVOffset);
    rSettings.m_fTwist = GetValueFloat(eUvBaseTwist);
    // Nodes with an even seed number turn the other way when flipping is on, so the direction
    // varies between nodes but stays the same for a given node.
    if (GetValueBool(eUvBaseFlipTwist) && (m_uiSeedId & 1u) == 0)
        rSettings.m_fTwist = -rSettings.m_fTwist;
}

// Fills the texture settings of the detail layer. V tiling is divided by the node size for styles
// 0 and 2, as in the base layer, but here the V flag is true for styles 1 and 3, so the two flags
// cannot be swapped for each other.
void CSubDivNode::GetSpineStyle(SUvLayerSettings& rSettings)
{
    // Style 0 relative, 1 U relative, 2 V relative, 3 absolute; clamp 0 both, 1 U, 2 V, 3 neither.
    const int32_t nStyle = GetValueChoice(eUvDetailStyle);
    const int32_t nClamp = GetValueChoice(eUvDetailClampStyle);
    const float s = GetSizeScalar();
    rSettings.m_fUTile = GetValueFloat(eUvDetailUTile);
    rSettings.m_bUAbsolute = nStyle == 2 || nStyle == 3;
    rSettings.m_fUOffset = GetValueFloat(eUvDetailUOffset);
    rSettings.m_bClampU = nClamp == 0 || nClamp == 1;
    rSettings.m_fClampLeft = GetValueFloat(eUvDetailClampLeft);
    rSettings.m_fClampRight = GetValueFloat(eUvDetailClampRight);
    rSettings.m_bVAbsolute = nStyle == 1 || nStyle == 3;
    rSettings.m_fVTile = GetValueFloat(eUvDetailVTile);
    if (!rSettings.m_bVAbsolute)
        rSettings.m_fVTile = s != 0.0f ? rSettings.m_fVTile / s : 0.0f;
    rSettings.m_fVOffset = -GetValueFloat(eUvDetailVOffset);
    rSettings.m_bClampV = nClamp == 0 || nClamp == 2;
    rSettings.m_fClampBottom = GetValueFloat(eUvDetailClampBottom);
    rSettings.m_fClampTop = GetValueFloat(eUvDetailClampTop);
    rSettings.m_fTwist = GetValueFloat(eUvDetailTwist);
}

// Collects everything the cage builder needs as plain values. It relies on the spine's start
// radius, the branch material and the attachment result, so it can run only after those are
// settled.
void CSubDivNode::FillCageInput(SSubDivCageInput& rIn, CTreeModel* pModel)
{
    const float s = GetSizeScalar();
    rIn.m_nRadial = GetValueInt(eSegmentsRadial);
    rIn.m_fSizeScalar = s;
    rIn.m_fStartRadius = m_sSpine.m_fStartRadius;
    rIn.m_sRadius = Profile(*this, GetValueChoice(eBranchRadiusStyle) == 1 ? eBranchRelativeRadius
                                                                           : eBranchAbsoluteRadius);
    rIn.m_bHandDrawn = IsHandDrawn();
    rIn.m_vStartY = m_matStartFrame.GetRow(1);
    // Base texture coordinates: the node's own answer to a child that continues them.
    SBranchUvSettings sUv;
    GetWindSettings(sUv);
    SSubDivTexCoords& rTex = rIn.m_sTexCoords;
    rTex.m_fUTiles = sUv.m_fUTileCount;
    rTex.m_bUFixed = sUv.m_bURelativeIsAbsolute;
    rTex.m_fUOffset = sUv.m_fUOffset;
    rTex.m_bVRelative = !sUv.m_bVAbsolute;
    rTex.m_fVTiles = sUv.m_fVScale;
    rTex.m_fMinusVOffset = sUv.m_fVOffset;
    rTex.m_fTwist = sUv.m_fTwist;
    rIn.m_sVTile = Profile(*this, eUvBaseVTile);
    rIn.m_fSqueeze = GetValueFloat(eSqueezeAmount);
    rIn.m_sSqueeze = Profile(*this, eSqueezeAmount);
    rIn.m_fSqueezeDampening = GetValueFloat(eSqueezeVerticalDampening);
    rIn.m_sSqueezeDampening = Profile(*this, eSqueezeVerticalDampening);
    rIn.m_fnDisplacementMap = DisplacementMap(
        pModel, m_aDerivedValues[eDisplacementBranchSource].GetIntReplace(m_vEdits), m_nBranchMaterial);
    rIn.m_bDisplacementOverride = GetValueChoice(eDisplacementBranchMapping) == 1;
    rIn.m_nDisplacementUTile = GetValueInt(eDisplacementBranchUTile);
    rIn.m_fDisplacementUOffset = GetValueFloat(eDisplacementBranchUOffset);
    rIn.m_fDisplacementVTile = GetValueFloat(eDisplacementBranchVTile);
    rIn.m_fDisplacementVOffset = GetValueFloat(eDisplacementBranchVOffset);
    rIn.m_fDisplacementDirectionOffset = GetValueFloat(eDisplacementBranchDirectionOffset);
    rIn.m_sDisplacementDirectionOffset = Profile(*this, eDisplacementBranchDirectionOffset);
    rIn.m_fDisplacementAmount = GetValueFloat(eDisplacementBranchAmount);
    rIn.m_sDisplacementAmount = Profile(*this, eDisplacementBranchAmount);
    rIn.m_fDisplacementOffset = GetValueFloat(eDisplacementBranchOffset);
    // Flares: the generator's value and variance of each dimension, the node's edit offsets on top.
    SSubDivFlareInput& rFlares = rIn.m_sFlares;
    rFlares.m_nNumber = GetValueInt(eFlaresNumber);
    rFlares.m_uiSeed = SeedOf(*this, eFlaresSeed);
    rFlares.m_bInternal = GetValueChoice(eFlaresStyle) == 1;
    rFlares.m_fBalance = GetValueFloat(eFlaresBalance);
    rFlares.m_fTwist = GetValueFloat(eFlaresTwist);
    rFlares.m_fPinch = GetValueFloat(eFlaresPinch);
    rFlares.m_sLength = Profile(*this, eFlaresLength);
    rFlares.m_sHeight = Profile(*this, eFlaresHeight);
    rFlares.m_sContribution = Profile(*this, eFlaresContribution);
    if (rFlares.m_nNumber > 0)
    {
        CSplineProperty* apDimensions[3] = {};
        // The order length, width, height fixes the meaning of indices 0, 1 and 2 in the
        // assignments below. Reordering this list would swap the dimensions without any error.
        const int32_t anRecords[3] = {eFlaresLength, eFlaresWidth, eFlaresHeight};
        bool bCurves = m_pGenerator != nullptr;
        // The loop stops at the first dimension that is missing or is not a spline property. One
        // gap is enough to drop all flares, since the builder needs value and variance of all
        // three.
        for (int i = 0; i < 3 && bCurves; ++i)
        {
            const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
            const size_t r = static_cast<size_t>(anRecords[i]);
            apDimensions[i] =
                r < vProperties.size() ? dynamic_cast<CSplineProperty*>(vProperties[r]) : nullptr;
            bCurves = apDimensions[i] != nullptr;
        }
        if (!bCurves)
        {
            EyePrintf(g_pSysApp,
                      "<error>[INTERNAL ERROR - '%s']Failed to retrieve flare dimension properties from "
                      "generator.\n",
                      GetName().c_str());
            rFlares.m_nNumber = 0;
        }
        else
        {
            rFlares.m_fLength = apDimensions[0]->m_fValue;
            rFlares.m_fLengthVariance = apDimensions[0]->m_fVariance;
            rFlares.m_fNodeLength = EditOffset(*this, eFlaresLength);
            rFlares.m_fWidth = apDimensions[1]->m_fValue;
            rFlares.m_fWidthVariance = apDimensions[1]->m_fVariance;
            rFlares.m_fWidthOffset = EditOffset(*this, eFlaresWidth);
            rFlares.m_fHeight = apDimensions[2]->m_fValue;
            rFlares.m_fHeightVariance = apDimensions[2]->m_fVariance;
            rFlares.m_fNodeHeight = EditOffset(*this, eFlaresHeight);
        }
    }
    rIn.m_fRelaxScale = GetValueFloat(eIntersectionRelaxScale);
    rIn.m_sRelaxScale = Profile(*this, eIntersectionRelaxScale);
    rIn.m_fTextureDensity = GetValueFloat(eIntersectionTextureDensity);
    // A node refused during ComputeNode gets an empty loop, so its first ring is not tied to an
    // opening in the parent. A refusal found later in ComputeGeometry comes after this copy and is
    // handled through the detached flag.
    rIn.m_vOpening = m_bAttachmentRefused ? std::vector<SCageLoopVertex>() : m_sAttachment.m_vOpening;
}

// ---- The cage's side ------------------------------------------------------------------------------

CNode* CSubDivNode::FindCageAncestor()
{
    // The walk starts at the parent and returns the nearest cage, at any depth. Null means the
    // branch stands outside a cage, and then no geometry is built for it.
    for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
        if (CCageNode* pCage = dynamic_cast<CCageNode*>(pAncestor))
            return pCage;
    return nullptr;
}

// Children ask this of their parent in FillSpineInput to learn whether they sit on a subdivision
// surface, so it is true only below a cage.
bool CSubDivNode::NeedsPrepass()
{
    return FindCageAncestor() != nullptr;
}

bool CSubDivNode::AsksNodesForPrepass()
{
    return true;
}

void* CSubDivNode::GetPrepassSpine()
{
    // The address is that of the face list in m_sCage and loses its type on the way out, so the
    // receiver has to cast it back to exactly that vector type.
    return &m_sCage.m_vFaces;
}

void CSubDivNode::CollectPrepassGeometry(std::vector<CSkin*>& vSkins)
{
    // Replaces whatever the list held, with the branch skin first and the cap skin second. The
    // skins stay owned by this node.
    vSkins.assign({&m_cBranchSkin, &m_cCapSkin});
}

// The mark stays until the next ComputeNode, which clears it at its start.
void CSubDivNode::MarkSubdivisionDirty()
{
    m_bMarkedByCage = true;
}

bool CSubDivNode::IsSubdivisionDirty()
{
    return m_bMarkedByCage;
}

bool CSubDivNode::HasPrepassResult()
{
    // True means that the attachment was refused, not that a usable result is there.
    return m_bAttachmentRefused;
}

void CSubDivNode::Invalidate()
{
    CNode::Invalidate();
    // This branch's faces are part of the cage's surface, so a change here makes the cage out of
    // date too. InvalidateGeometry does the same for geometry changes.
    InvalidateCageOutsidePass();
}

void CSubDivNode::InvalidateGeometry()
{
    CNode::InvalidateGeometry();
    InvalidateCageOutsidePass();
}

void CSubDivNode::InvalidateCageOutsidePass()
{
    // Inside a pass the nodes a cage made are invalidated as they are made; the cage already builds.
    CTreeModel* pModel = GetTreeModel();
    // During a compute this returns before the cage is touched. A node without a model has no pass
    // to wait for and goes on to look for its cage.
    if (pModel != nullptr && pModel->m_bComputing)
        return;
    if (CNode* pCage = FindCageAncestor())
        pCage->Invalidate();
}
