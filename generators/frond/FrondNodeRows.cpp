// The frond's answers to the property bar (which rows the active wind mode shows, the tabs), to the
// season choice of its material, to the leaf-collision pass and to the lightmap commands.

#include "generators/frond/FrondNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/common/KindRecords.h"
#include "generators/common/Manipulator.h"
#include "generators/common/SeasonLight.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace
{
// The wind records: the mode-less set and one set per wind mode.
bool IsWindRecord(int32_t nRecord)
{
    // The mode records are tested as one number range, so a record added between eRibsApplyWind
    // and eLumberyardCross counts as a wind record, and one added outside it does not.
    return nRecord == CFrondNode::eWindAmount || nRecord == CFrondNode::eWindCross ||
           (nRecord >= CFrondNode::eRibsApplyWind && nRecord <= CFrondNode::eLumberyardCross);
}

// A wind record is shown when the wind mode's geometry reads it: its weight, cross and boost, and in the
// Games and Visual Effects modes their rib records. Every other wind record is hidden, so that the bar
// never offers a row that changes nothing.
bool IsHiddenWindRecord(int32_t nRecord, int nMode)
{
    if (!IsWindRecord(nRecord))
        return false;
    int32_t nWeight = 0;
    int32_t nCross = 0;
    int32_t nBoost = 0;
    CFrondNode::GetWindRecords(nMode, nWeight, nCross, nBoost);
    if (nRecord == nWeight || nRecord == nCross || nRecord == nBoost)
        return false;
    // From here on the record belongs to the wind set but is none of the mode's three main rows.
    // Mode 6 keeps its two rib rows and mode 7 its own two, so eVfxRibsWeight is hidden in mode 6
    // and shown in mode 7. Every other mode hides all that is left.
    if (nMode == 6)
        return nRecord != CFrondNode::eGamesRibsApply && nRecord != CFrondNode::eGamesRibsWeight;
    if (nMode == 7)
        return nRecord != CFrondNode::eVfxRibsApply && nRecord != CFrondNode::eVfxRibsWeight;
    return true;
}
} // namespace

// Decides for the generator's bar. A null row is hidden, while a row that is not in
// vGeneratorProperties stays visible, because the record rules can only judge rows whose record
// number is known.
bool CFrondNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                            const TGeneratorProperties& vGeneratorProperties,
                                            bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    CTreeModel* pModel = GetTreeModel();
    // Matched by name and ahead of the list lookup, so it also hides vertex colour rows that are
    // not in the list. With no model the test is skipped.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        pProperty->GetName().find("Vertex Color:") != std::string::npos)
        return false;
    const auto it = std::find(vGeneratorProperties.begin(), vGeneratorProperties.end(), pProperty);
    if (it == vGeneratorProperties.end())
        return true;
    // A row's place in the list is taken as its record number, so the list must be in the order of
    // the record enum.
    const int32_t nRecord = static_cast<int32_t>(it - vGeneratorProperties.begin());
    if (nRecord == eMeshResolution)
        return false;
    return !IsHiddenWindRecord(nRecord, CTreeModel::GetWindMode(pModel));
}

// The node's bar passes no list to index, so this works the other way round: for each record the
// wind mode hides, it finds this node's row and compares pointers. The loop starts at eWindAmount,
// so a wind record numbered below it would stay visible.
bool CFrondNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (m_apNodeProperties != nullptr && pProperty == m_apNodeProperties[ePropNumChildren])
        return false;
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    for (int32_t nRecord = eWindAmount; nRecord < c_nRecordCount; ++nRecord)
        if (IsHiddenWindRecord(nRecord, nMode) &&
            pProperty == FindNodeRecordRow(this, GetPropertyRecords(), nRecord))
            return false;
    return true;
}

void CFrondNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                 const std::vector<EyeProperty*>* /*pContext*/)
{
    // Emptied first, so that repeated calls do not pile up tabs. A group may stand under several
    // tabs, as "Segments:" and "Lighting:" do.
    vTabs.clear();
    vTabs.push_back({"Geometry", "Shape:|Segments:|Material:|Lighting:", "", ""});
    vTabs.push_back({"Forces", "Forces:", "", ""});
    vTabs.push_back({"Segments", "Segments:", "", ""});
    vTabs.push_back({"Lighting", "Lighting:", "", ""});
    vTabs.push_back({"Material", "Season:|Vertex Color:|Material:|Lightmap", "", ""});
    vTabs.push_back({"Collision", "Collision:", "", ""});
    vTabs.push_back({"Animation", "Wind:|Growth:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
}

// ---- Season -----------------------------------------------------------------------------------------

SNodeSeasonState CFrondNode::GetSeasonState()
{
    CTreeModel* pModel = GetTreeModel();
    const float m = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    // The start offset, the offset inherited at placement and the push of season lights.
    const float a = GetValueFloat(eSeasonStart) + GetChainOffset() +
                    ComputeSeasonLightShift(this, m_fAbsoluteStartPercent, true);
    SNodeSeasonState sState;
    // The scale stretches the model's season and the offsets shift it. With scale 0.5, season 0.6
    // and offsets adding up to 0.1 the position is 0.5 * 0.6 + 0.1 = 0.4. Sums outside 0 to 1 stop
    // at the nearer end.
    sState.m_fSeasonPosition = std::clamp(GetValueFloat(eSeasonScale) * m + a, 0.0f, 1.0f);
    return sState;
}

// ---- Leaf collision ---------------------------------------------------------------------------------

void CFrondNode::ComputeLeafCollision(void* pCollisionContext)
{
    // The context arrives untyped, so the caller must really pass an SLeafCollisionContext. The
    // frond only files one item for its whole surface here; it does not decide who wins.
    SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
    if (pContext == nullptr)
        return;
    const int32_t nStyle = m_aDerived[eCollisionStyle].GetChoice(m_vEdits, false);
    CSkin& rSkin = m_sLevel0.m_cFront;
    // Style 3 keeps the frond out of the pass. A stale level or a skin without vertices is left
    // out too, since the bounds below are read straight from the vertex array.
    if (IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated()) ||
        m_bCulled || m_bRejected || m_bDeleted || nStyle == 3 || m_sLevel0.IsStale() ||
        rSkin.m_pVertices == nullptr)
        return;
    // Runs before the bounds are measured, so that they come from the vertices as this call leaves
    // them.
    if (pContext->m_bRestore)
        rSkin.ParallelCopyVertices();

    SLeafCollisionItem sItem;
    sItem.m_sBounds.SetEmpty();
    // Going through the indices leaves out vertices that no triangle uses. With no indices the box
    // stays empty and the radius below is not computed.
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        sItem.m_sBounds.Include(rSkin.m_pVertices[rSkin.m_pIndices[i]].m_vPosition);
    // The seed comes from place and angle alone, so an unmoved frond draws the same weight on
    // every pass. Start (1.25, 0.5, 3.0) with angle 0.5 gives 300 + 250 + 50 + 125 = 725; each
    // term is cut to a whole number before adding.
    const EyeVec3 s = m_vecStart;
    const int32_t nSeed = static_cast<int32_t>(100.0f * s.z) +
                          static_cast<int32_t>(500.0f * m_fAngleStartPercent) +
                          static_cast<int32_t>(100.0f * s.y) + static_cast<int32_t>(100.0f * s.x);
    SRandomStream uiStream = 0;
    ReduceSeed(uiStream, static_cast<uint32_t>(nSeed));
    sItem.m_fWeight = GetValueFloat(eCollisionWeight) * NextRandom(uiStream);
    if (sItem.m_sBounds.IsValid())
    {
        // The longest edge of the box counts: size (4, 10, 1) with pivot 0.5 gives radius 5.
        const EyeVec3 e = sItem.m_sBounds.GetSize();
        sItem.m_fRadius = GetValueFloat(eCollisionPivot) * std::max({e.x, e.y, e.z});
    }
    sItem.m_bKnockOutOthersOnly = nStyle == 2 ? 1 : 0;
    // The pass clears the owner of a frond item that loses: the frond names itself, so that a frond
    // knocked out takes its own surface away and leaves the branch it grows on.
    sItem.m_pOwner = this;
    sItem.m_pNode = this;
    sItem.m_nIndexCount = static_cast<int32_t>(rSkin.m_uiNumIndices);
    sItem.m_bFrond = 1;
    // The item points at the skin's own arrays, so the skin must not free or move them while the
    // pass still uses the item.
    sItem.m_pVertices = rSkin.m_pVertices;
    sItem.m_pIndices = rSkin.m_pIndices;
    // Grouped with everything else that grows on the branch its parent grows on, as leaves are.
    CNode* pParent = GetParentNode();
    CNode* pBranch = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    // Groups are keyed by the branch's start position, not by the node itself. Fronds without a
    // grandparent all share the group of the default key.
    const EyeVec3 vKey = pBranch != nullptr ? pBranch->GetStartPosition() : EyeVec3();
    pContext->m_mapGroups[vKey].m_vItems.push_back(sItem);
}

// Only the change from culled to not culled invalidates the node; culling it, or repeating the
// same state, leaves the geometry alone. The old state must be read before it is overwritten.
void CFrondNode::SetCulled(bool bCulled)
{
    const bool bWasCulled = m_bCulled;
    m_bCulled = bCulled;
    if (bWasCulled && !bCulled)
        Invalidate();
}

void CFrondNode::ClearSkinVertexData()
{
    // The frond's own front surface collapses in every case; the base class step runs only when
    // eRemoveDescendants is on.
    m_sLevel0.m_cFront.CollapseIndexedVertices();
    if (GetValueBool(eRemoveDescendants))
        CNode::ClearSkinVertexData();
}

// ---- Lightmap -----------------------------------------------------------------------------------------

void CFrondNode::ConfigureGeneratorProperties(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return;
    static const char* const s_aszModes[] = {"VFX", "Games", "Legacy UE4/Tessary", "Lumberyard"};
    for (const char* szRow : {"Weight", "Cross"})
    {
        // The source row is called "Amount" while its targets are called "Weight", hence the
        // special case: "Wind:Amount" fills "Wind:Games:Weight", and "Wind:Cross" fills
        // "Wind:Games:Cross". Rows that are missing or are not splines are passed over silently.
        const std::string strSource = std::string("Wind:") + (szRow[0] == 'W' ? "Amount" : "Cross");
        auto* pSource = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(strSource));
        if (pSource == nullptr)
            continue;
        for (const char* szMode : s_aszModes)
            if (auto* pTarget = dynamic_cast<CSplineProperty*>(
                    pGenerator->FindProperty(std::string("Wind:") + szMode + ":" + szRow)))
                pTarget->Assign(*pSource);
    }
}

void CFrondNode::ResetLightmapScalars()
{
    // The undo step is recorded before the reset, while the edited value still exists, and only
    // when there is an active value to lose.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

void CFrondNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    if (static_cast<size_t>(eLightmapWeight) >= vGeneratorProperties.size())
        return;
    EyeProperty* pProperty = vGeneratorProperties[static_cast<size_t>(eLightmapWeight)];
    // This check is what allows the unchecked cast below.
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    // A value already at 1 is not written again, which spares listeners a change notice.
    if (pCurve->m_fValue != 1.0f)
    {
        pCurve->SetValue(1.0f);
        pCurve->NotifyChanged();
    }
    // Must come before front(), which needs at least one parent curve to exist. The preset is
    // applied whether or not the value changed.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
}
