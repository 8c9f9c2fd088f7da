// A frond in the growth playback (rebuilt along its growing parent through its growth transitions), in
// the skeleton pass (the games grass wind's scaling of its wind words), its vertex edits, and the
// defaults the wind and growth wizards write into its generator's rows.

#include "generators/frond/FrondNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// Writes frond curve rows for the wizards, replays stored vertex edits, and carries a frond
// through growth playback and the skeleton pass. ComputePrepass decides whether the frond shows,
// then builds its spine and from it the level 0 surface. PropagateGrowthStep later divides two
// wind words of that surface and remembers the divisor in m_fWindScale, which BuildFrondLevel sets
// back to 1 when it rebuilds level 0. The wizard functions reach curves through CurveRow, which
// answers null for a record that is out of range, empty or not a curve, and SetCurve and
// SetProfile pass over null.
CSplineProperty* CurveRow(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Value and Variance written only where they differ, then reported as an edit would be.
void SetCurve(CSplineProperty* pCurve, float fValue, float fVariance, const char* szProfile)
{
    if (pCurve == nullptr)
        return;
    bool bChanged = false;
    if (pCurve->m_fValue != fValue)
    {
        pCurve->SetValue(fValue);
        bChanged = true;
    }
    // A negative variance means leave it as it is, while 0 is a real value and is written.
    if (fVariance >= 0.0f && pCurve->m_fVariance != fVariance)
    {
        pCurve->SetVariance(fVariance);
        bChanged = true;
    }
    // A profile is not compared with the present one, so passing a name counts as a change and
    // notifies even when both numbers already match.
    if (szProfile != nullptr)
    {
        pCurve->GetProfileSpline().SetPreset(KindCurvePreset(szProfile));
        bChanged = true;
    }
    if (bChanged)
        pCurve->NotifyChanged();
}

// Replaces the profile alone: Value and Variance stay, and the notification goes out whether or
// not the preset was already in place.
void SetProfile(CSplineProperty* pCurve, const char* szProfile)
{
    if (pCurve == nullptr)
        return;
    pCurve->GetProfileSpline().SetPreset(KindCurvePreset(szProfile));
    pCurve->NotifyChanged();
}
} // namespace

// ---- Growth playback ---------------------------------------------------------------------------------

SFrondGrowthTerms CFrondNode::ComputeFrondGrowthTerms() const
{
    SFrondGrowthTerms sTerms;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return sTerms;
    // The parent's fraction tp goes through the speed curve once to give f, the frond's own
    // fraction; the curves below are read at f, not at tp.
    const float tp = pParent->GetOrientationDefaults().m_sGrowth.m_fFraction;
    const float f = GetCurveValue(eGrowthSpeed, tp);
    // The slope of the speed curve at f.
    constexpr float e = 0.001f;
    // A backward difference, or a forward one near zero so that the curve is not sampled below 0:
    // f = 0.5 uses 0.499 and 0.5, f = 0.0005 uses 0.0005 and 0.0015. Outside the open range 0 to 1
    // the slope stays 0.
    float s = 0.0f;
    if (f > 0.0f && f < 1.0f)
        s = f > e ? (GetCurveValue(eGrowthSpeed, f) - GetCurveValue(eGrowthSpeed, f - e)) / e
                  : (GetCurveValue(eGrowthSpeed, f + e) - GetCurveValue(eGrowthSpeed, f)) / e;
    CTreeModel* pModel = GetTreeModel();
    const float fBranchRate = pModel != nullptr ? pModel->m_sTimelineData.m_fBranchRate : 1.0f;
    // The amount vanishes wherever the slope does, so a frond at f = 0 or f = 1 adds nothing. With
    // rate 1, slope 1, f = 0.5 and a speed value of 2 it is 1.
    sTerms.m_fAmount = fBranchRate * s * f * GetValueFloat(eGrowthSpeed);
    sTerms.m_fGravity = GetValueFloat(eGrowthGravity) * GetCurveValue(eGrowthGravity, f);
    sTerms.m_fCurl = GetValueFloat(eGrowthCurl) * GetCurveValue(eGrowthCurl, f);
    sTerms.m_fFold = GetValueFloat(eGrowthFold) * GetCurveValue(eGrowthFold, f);
    sTerms.m_fRoll = GetValueFloat(eGrowthRoll) * GetCurveValue(eGrowthRoll, f);
    return sTerms;
}

void CFrondNode::ComputePrepass(int32_t nPass)
{
    // Other passes leave the frond exactly as it was, the hidden mark included.
    if (nPass != c_nGrowthPlaybackPass)
        return;
    CNode* pParent = GetParentNode();
    const CFrondNode* pParentFrond = dynamic_cast<const CFrondNode*>(pParent);
    // The mark passes down from frond to frond and is read as the parent last left it, so a parent
    // has to be handled before its children. A parent of another kind passes on no mark.
    m_bGrowthHidden = pParentFrond != nullptr && pParentFrond->m_bGrowthHidden;
    const SGrowthInfo sParent =
        pParent != nullptr ? pParent->GetOrientationDefaults().m_sGrowth : SGrowthInfo();
    // The comparisons are negated so that a NaN also hides the frond. A missing parent is caught
    // here too, which is what lets the code below use pParent without another test.
    if (pParent == nullptr || !(GetCurveValue(eGrowthSpeed, sParent.m_fFraction) > 0.0f) ||
        (sParent.m_bGrowing && !(sParent.m_fFraction > 0.0f)))
        m_bGrowthHidden = true;
    // A frond without a skin is marked hidden as well, so child fronds that read the mark
    // disappear with it.
    if (m_bGrowthHidden || !m_bHasSkin)
    {
        m_bGrowthHidden = true;
        ClearFrondGeometry();
        return;
    }
    m_bBuilding = true;
    m_vSpinePoints.clear();
    // The start is taken from the parent again because the parent may have been rebuilt shorter or
    // bent since the last playback step.
    m_vecStart = pParent->GetStartPosition();
    m_matStartFrame = pParent->m_matStartFrame;
    // Just level 0 is rebuilt for playback; m_vLowerLevels is not touched. The spine has to come
    // first, since the surface is laid along its points.
    const bool bBuilt = BuildFrondSpine(pParent, 0);
    if (bBuilt)
        BuildFrondLevel(m_sLevel0, 0, 0.0f);
    else
        ClearFrondGeometry();
    // ComputeLod reads this flag and empties a level instead of building it when the spine failed.
    m_bValidPosition = bBuilt;
    m_bBuilding = false;
}

// ---- Skeleton pass ----------------------------------------------------------------------------------

void CFrondNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    // Returning here also skips the base class call at the end, so a hidden generator stops the
    // step at this node.
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    // A zero fTime must not get in, as it is the divisor below.
    if (bFlag && fTime != 0.0f && IsVisibleInTree(false))
    {
        // The words are scaled from the built values: a pass run again without a rebuild (or with
        // another height) takes back the last pass's division first.
        const float fFactor = m_fWindScale / fTime;
        // A built word of 8 becomes 2 in a first pass with fTime 4 (factor 1/4), then 4 in a pass
        // with fTime 2 (factor 4/2), the same as 8/2. Just the front skin of level 0 is scaled.
        CSkin& rSkin = m_sLevel0.m_cFront;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            rSkin.m_pVertices[i].m_sBranchWind.m_afWords[0] *= fFactor;
            rSkin.m_pVertices[i].m_sBranchWind.m_afWords[1] *= fFactor;
        }
        m_fWindScale = fTime;
        // UploadGeometry returns early while this flag is set, so without clearing it the scaled
        // words would not be added to a batch again.
        m_bGeometryUploaded = false;
    }
    CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
}

// ---- Vertex edits -------------------------------------------------------------------------------------

std::string CFrondNode::GetVertexEditSkinName(int32_t nSkin)
{
    return nSkin == 0 ? "Front" : nSkin == 1 ? "Back" : "Error";
}

void CFrondNode::ApplyFrondVertexEdits(SFrondLodLevel& rLevel, int32_t nLod)
{
    // The order gives the skin index used for the stored edits, and agrees with
    // GetVertexEditSkinName and GetSkin: 0 is the front, 1 the back.
    CSkin* apSkins[2] = {&rLevel.m_cFront, &rLevel.m_cBack};
    for (uint32_t uiSkin = 0; uiSkin < 2; ++uiSkin)
    {
        SVertexEdits* pEdits = GetMeshEdits(static_cast<int32_t>(uiSkin), nLod, true);
        if (pEdits == nullptr)
            continue;
        // Edits are bound to the freshly built skin before they are applied. A true answer raises
        // the message but does not stop the moves and rotations.
        if (pEdits->BindToMesh(this, apSkins[uiSkin], uiSkin, static_cast<uint32_t>(nLod)))
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
}

// ---- Wizards ------------------------------------------------------------------------------------------

void CFrondNode::ApplyFrondWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nFlags)
{
    // The flags are independent bits: 3 means a skinned parent and wide fronds together.
    const bool bParentSkinned = (nFlags & 1) != 0;
    const bool bWideFronds = (nFlags & 2) != 0;
    // The wizard asks the kind's template, which belongs to no generator: the rows' generator tells the
    // model and its wind mode.
    CTreeModel* pModel = GetTreeModel();
    // The first row whose generator has a model settles it; the remaining rows are then passed
    // over by the null test on pModel.
    for (EyeProperty* pProperty : vGeneratorProperties)
        if (pModel == nullptr && pProperty != nullptr)
            if (CGenerator* pOwner = dynamic_cast<CGenerator*>(pProperty->GetContainer()))
                pModel = pOwner->GetTreeModel();
    const int nMode = CTreeModel::GetWindMode(pModel);
    // The active mode's rows: weight, cross, boost and, in the Games and Visual Effects modes, the ribs.
    int32_t nWeight = eLegacyWeight;
    int32_t nCross = eLegacyCross;
    int32_t nBoost = eLegacyBoost;
    // A record of -1 marks a mode without ribs rows, and the block at the end is then skipped.
    // Modes other than 6, 7 and 8 keep these legacy records.
    int32_t nRibsApply = -1;
    int32_t nRibsWeight = -1;
    if (nMode == 6)
    {
        nWeight = eGamesWeight;
        nCross = eGamesCross;
        nBoost = eGamesBoost;
        nRibsApply = eGamesRibsApply;
        nRibsWeight = eGamesRibsWeight;
    }
    else if (nMode == 7)
    {
        nWeight = eVfxWeight;
        nCross = eVfxCross;
        nBoost = eVfxBoost;
        nRibsApply = eVfxRibsApply;
        nRibsWeight = eVfxRibsWeight;
    }
    else if (nMode == 8)
    {
        // The Lumberyard set has no boost and no ribs of its own: the mode-less ones stand in.
        nWeight = eLumberyardWeight;
        nCross = eLumberyardCross;
        nBoost = eWindBoost;
        nRibsApply = eRibsApplyWind;
        nRibsWeight = eRibsAmount;
    }
    SetCurve(CurveRow(vGeneratorProperties, nWeight), 1.0f, -1.0f, "Linear growth");
    SetProfile(CurveRow(vGeneratorProperties, nCross), "Exp growth");
    SetProfile(CurveRow(vGeneratorProperties, nBoost), bParentSkinned ? "Min" : "Exp growth");
    // Both ribs rows must exist before either is written, so the switch is not turned on without
    // its weight curve. The size test has to precede the indexing.
    if (nRibsApply >= 0 && static_cast<size_t>(nRibsApply) < vGeneratorProperties.size() &&
        vGeneratorProperties[static_cast<size_t>(nRibsApply)] != nullptr &&
        CurveRow(vGeneratorProperties, nRibsWeight) != nullptr)
    {
        EyeProperty* pApply = vGeneratorProperties[static_cast<size_t>(nRibsApply)];
        pApply->SetBool(bWideFronds);
        SetCurve(CurveRow(vGeneratorProperties, nRibsWeight), nMode == 7 ? 0.5f : 1.0f, -1.0f, "Exp growth");
    }
}

void CFrondNode::SetFrondOption(int32_t nOption, bool bOn)
{
    // Option 0 is the one option known here; other numbers are ignored.
    if (nOption != 0 || m_pGenerator == nullptr)
        return;
    const TGeneratorProperties& vProperties = m_pGenerator->GetDerivedProperties();
    if (static_cast<size_t>(eRibsAmount) >= vProperties.size() || vProperties[eRibsApplyWind] == nullptr)
        return;
    vProperties[eRibsApplyWind]->SetBool(bOn);
    // Turning the option off leaves the amount curve alone, so its numbers survive until the
    // option is turned on again.
    if (bOn)
        SetCurve(CurveRow(vProperties, eRibsAmount), 1.0f, -1.0f, "Linear growth");
}

void CFrondNode::ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool /*bInPlace*/,
                                        int32_t /*nLevel*/)
{
    for (int32_t nRecord : {eGrowthSpeed, eGrowthGravity, eGrowthRoll, eGrowthCurl, eGrowthFold})
        if (CSplineProperty* pCurve = CurveRow(vGeneratorProperties, nRecord))
        {
            // Clearing first makes the single parent curve a new one, so nothing of an earlier
            // setup remains under the preset.
            pCurve->m_vParentCurves.clear();
            pCurve->EnsureParentCurveCount(1);
            pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
        }
    SetCurve(CurveRow(vGeneratorProperties, eGrowthSpeed), 1.0f, 0.25f, "S-Curve");
    // With a value of 0 these terms come out as 0 in ComputeFrondGrowthTerms whatever the profile;
    // the decay shape takes hold once a user raises the value.
    for (int32_t nRecord : {eGrowthGravity, eGrowthFold, eGrowthRoll})
        SetCurve(CurveRow(vGeneratorProperties, nRecord), 0.0f, 0.0f, "Exp decay");
    SetCurve(CurveRow(vGeneratorProperties, eGrowthCurl), -0.8f, 0.2f, "Exp decay");
}
