// The base versions of the node operations: what a node does unless its kind says otherwise.

#include "model/graph/Node.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/graph/AffinityLoop.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "platform/CpuTopology.h"

#include <algorithm>
#include <cfloat>
#include <omp.h>

// Supplies the neutral answers of the node hooks (false, zero, null or an empty body), so that a
// walk can put the same question to a node of any kind, and forwards several requests to the
// children. It also holds working code that kinds share. The invalidation methods set the marks
// that CNode::Update later consumes, and the shown-state walk stores m_bShown, which the selection
// tests read from ancestors. The ray queries share m_cRayCast, built on first use and released
// when the node computes again. Bend access works on the optional m_pFreeHand and answers
// neutrally without it.
void CNode::ForEachChildNode(void (CNode::*pfnOperation)())
{
    // The loop runs over a copy, so an operation that inserts into or erases from m_lChildren does
    // not invalidate it. The copy holds pointers only: an operation must not delete a sibling that
    // is still to be visited.
    const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
    for (EyeDisplayObject* pChild : vChildren)
        if (pChild && pChild->IsNode())
            (static_cast<CNode*>(pChild)->*pfnOperation)();
}

// Null for a node without a parent and for one whose parent object is not a node. The IsNode test
// is what makes the downcast valid, and the null is what ends the loops that climb the ancestors.
CNode* CNode::GetParentNode() const
{
    return m_pParent && m_pParent->IsNode() ? static_cast<CNode*>(m_pParent) : nullptr;
}

// The model is reached only through the generator, so a non-null result also tells the caller that
// m_pGenerator is set. DrawNode relies on this when it asks the generator for its level.
CTreeModel* CNode::GetTreeModel() const
{
    return m_pGenerator ? m_pGenerator->GetTreeModel() : nullptr;
}

// ---- Identity, colours and kind markers -----------------------------------------------------------

void CNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 0.5f;
    afColor[1] = 0.5f;
    afColor[2] = 0.5f;
    afColor[3] = 1.0f;
}

bool CNode::IsStitchKind()
{
    return false;
}
bool CNode::IsStartNode()
{
    return false;
}
bool CNode::IsRootOrZoneKind()
{
    return false;
}
bool CNode::IsBranchMeshKind()
{
    return false;
}
bool CNode::ModifiesParentGeometry()
{
    return false;
}
bool CNode::IsConversionOrTargetKind()
{
    return false;
}
bool CNode::IsBranchKind()
{
    return false;
}
bool CNode::PlacesOnParentObject()
{
    return false;
}
bool CNode::IsConversionToolsKind()
{
    return false;
}
bool CNode::ShowsLockOverlay()
{
    return false;
}
bool CNode::ShowsBetaOverlay()
{
    return false;
}

// Hiding wins over selection: a selected node of a hidden generator is not highlighted. Otherwise
// one selection is enough, so selecting a generator highlights its visible nodes without selecting
// them one by one.
bool CNode::IsHighlighted()
{
    if (IsHidden() || (m_pGenerator && m_pGenerator->IsHidden()))
        return false;
    return IsSelected() || (m_pGenerator && m_pGenerator->IsSelected());
}

// ---- Drawing ----------------------------------------------------------------------------------------

void CNode::UploadGeometry(int32_t, int32_t, int32_t, int32_t, bool) {}
void CNode::CollectGeometryBatches(int32_t, std::vector<CSkin*>&) {}
int32_t CNode::GetBoneCount(int32_t)
{
    return 0;
}
int32_t CNode::GetProxyCount(int32_t)
{
    return 0;
}

void CNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // Each of the early returns here ends the walk for the whole subtree, not just for this node,
    // because the children are reached only through the loop at the end.
    if (m_pGenerator && m_pGenerator->m_bSkipNodeUpdates)
        return;
    if (IsHidden() || m_bRejected || m_bDeleted || m_bExcluded)
        return;
    // The limit is exclusive: with m_nHighestDrawnLevel at 3, generators of levels 0 to 2 are
    // drawn and a node on level 3 stops the walk, together with what hangs below it. Without a
    // model no limit applies.
    if (CTreeModel* pModel = GetTreeModel())
        if (m_pGenerator->GetLevel() >= pModel->m_nHighestDrawnLevel)
            return;
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CNode::DrawSelectedPoints(int32_t) {}
void CNode::DrawQuadOverlay(int32_t) {}
void CNode::DrawSelectedChildRange(int32_t) {}
void CNode::DrawEditOverlay(int32_t, bool, float, float, float, float, float, CNode*, uint32_t, bool) {}

// ---- Generator, kind identity and creation ------------------------------------------------------------

void CNode::SetGenerator(CGenerator* pGenerator)
{
    // Stores the pointer only. Entering the node in the generator's own list is a separate step,
    // which child generation does right after this call, or leaves to the collecting update.
    m_pGenerator = pGenerator;
}
CGenerator* CNode::GetGenerator() const
{
    return m_pGenerator;
}

std::string CNode::GetDisplayName() const
{
    // The kinds whose model-file key is not the name a user reads.
    static const std::pair<const char*, const char*> c_aNames[] = {{"Leaf Mesh", "Leaf mesh"},
                                                                   {"BatchedLeaf", "Batched leaf"},
                                                                   {"BranchMesh", "Mesh"},
                                                                   {"Conversion-Tools", "Mesh converter"},
                                                                   {"MeshDetail", "Mesh detail"}};
    // Kept as a std::string so that the comparison below is by content, exact and case-sensitive.
    // A class key of BranchMesh gives Mesh; a key that is not in the table falls through to
    // GetTypeName.
    const std::string strClass = GetClassName();
    for (const auto& [pszClass, pszName] : c_aNames)
        if (strClass == pszClass)
            return pszName;
    return GetTypeName();
}

std::string CNode::GetDetailedTypeName(const TGeneratorProperties*)
{
    return GetClassName();
}

int32_t CNode::GetKindRevision()
{
    // GenerateChildNodes reads this number to choose its seeds. At 7 the placement seed is based
    // on m_uiSeedId, from 8 up on m_iPlacementSeed, and above 8 the link's index is added too.
    // Changing the value therefore changes which random placements the children of such a node
    // get.
    return 7;
}

EyeTexture* GetDefaultNodeIconTexture()
{
    // A 4 x 4 white texture with nearest filtering, made once for every node; it has no file behind
    // it, so there is no texture handle to return and the caller finds it bound.
    static GLuint s_uiTexture = 0;
    // Created on the first call, which therefore needs a current OpenGL context. If no name could
    // be generated, the variable stays 0, nothing is bound below, and the next call tries again.
    if (s_uiTexture == 0)
    {
        const unsigned char aucWhite[4 * 4 * 4] = {
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &s_uiTexture);
        glBindTexture(GL_TEXTURE_2D, s_uiTexture);
        // The default minification filter reads mipmaps. This texture has level 0 only, so without
        // a filter that ignores mipmaps it would be incomplete and would not be sampled as white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucWhite);
    }
    // This binding is the function's real result, since the return value is null on every path. It
    // also replaces whatever texture was bound to the active unit before.
    if (s_uiTexture != 0)
        glBindTexture(GL_TEXTURE_2D, s_uiTexture);
    return nullptr;
}

EyeTexture* CNode::GetIconTexture()
{
    return GetDefaultNodeIconTexture();
}

EyeTexture* CNode::GetIconTexture(CGenerator* /*pGenerator*/)
{
    // Falls back on the overload without a generator, so a kind that replaces only that one
    // answers both calls with the same icon.
    return GetIconTexture();
}

// ---- Property records, random seeds and second values ---------------------------------------------

bool CNode::AcceptsGeneratorSetting(const std::vector<int32_t>&)
{
    return true;
}
std::string CNode::GetGenerationSeedName(uint32_t)
{
    return std::string();
}
int32_t CNode::GetSeedGroupPosition()
{
    return 0;
}
uint32_t* CNode::GetSeedSlot(int32_t)
{
    return nullptr;
}
void CNode::BuildPropertyRecords() {}

void CNode::EnsureDerivedValues()
{
    // The array is made once and keeps its size. Records added after the first call get no slot,
    // and the setters' range check then ignores their positions.
    if (m_pDerivedValues)
        return;
    const size_t nCount = GetPropertyRecords().size();
    m_pDerivedValues = new SEditableValue[nCount];
    m_nNumDerivedValues = static_cast<int32_t>(nCount);
}

void CNode::SetDerivedInt(int32_t nPosition, int32_t nValue)
{
    EnsureDerivedValues();
    // Positions outside the array are dropped silently. With 5 property records, 0 to 4 are stored
    // while -1 and 5 change nothing. The array is created first, so that the count tested here is
    // the real one.
    if (nPosition >= 0 && nPosition < m_nNumDerivedValues)
        m_pDerivedValues[nPosition].SetInt(nValue);
}

void CNode::SetDerivedFloat(int32_t nPosition, float fValue)
{
    EnsureDerivedValues();
    if (nPosition >= 0 && nPosition < m_nNumDerivedValues)
        m_pDerivedValues[nPosition].SetFloat(fValue);
}

void CNode::ReapplyDerivedValue(int32_t) {}

void CNode::SetSecondValueByRow(int32_t, int32_t) {}
void CNode::SetSecondValue(int32_t, int32_t) {}
bool CNode::IsSecondValueEmpty(int32_t)
{
    return true;
}
int32_t CNode::GetSecondValueByRow(int32_t)
{
    return 0;
}
int32_t CNode::GetSecondValue(int32_t)
{
    return 0;
}
void CNode::DescribeMaterialGroups(EyePropertyContainer*, EyePropertyContainer*, bool) const {}
void CNode::CollectBones(int32_t, std::vector<SBone>&) {}
bool CNode::IsZoneKind()
{
    return false;
}
void CNode::OnGeometryListChanged(const TGeneratorProperties&) {}
void CNode::OnMaterialListChanged(const TGeneratorProperties&) {}

// ---- Placement values, tree walks and child placement -----------------------------------------------

void CNode::SetRelativeStartPercent(float fPercent)
{
    m_fRelativeStartPercent = fPercent;
    // This second copy can part from the first. For a placement on the parent's mesh,
    // GenerateChildNodes writes a barycentric coordinate straight into m_fRelativeStartPercent,
    // and the value kept here stays the percent that was last set through this method.
    m_fRelativeStartPercentForParentCurve = fPercent;
}

float CNode::GetRelativeStartPercent()
{
    return m_fRelativeStartPercent;
}
float CNode::GetRelativeStartPercentForParentCurve()
{
    return m_fRelativeStartPercentForParentCurve;
}
void CNode::SetAbsoluteStartPercent(float fPercent)
{
    m_fAbsoluteStartPercent = fPercent;
}
float CNode::GetAbsoluteStartPercent()
{
    return m_fAbsoluteStartPercent;
}
void CNode::SetAngleStartPercent(float fPercent)
{
    m_fAngleStartPercent = fPercent;
}
float CNode::GetAngleStartPercent()
{
    return m_fAngleStartPercent;
}
void CNode::SetSink(float fSink)
{
    m_fSink = fSink;
}
float CNode::GetSink()
{
    return m_fSink;
}

float CNode::GetEffectiveSink()
{
    // The user's edit is added before scaling, so it grows with the node like the generated sink.
    // A sink of 0.2 with an edit of 0.1 on a node of size scalar 2 gives 0.6.
    return GetSizeScalar() * (GetSink() + GetCommonEditFloat(eEditSink));
}

float CNode::GetChainOffset()
{
    return m_fChainOffset;
}
float CNode::GetOwnChainOffset()
{
    return 0.0f;
}
CNode* CNode::GetSpineOwner()
{
    return this;
}
bool CNode::PassesParentSkinOn()
{
    // True for a node that has a parent but takes its spine from another node. With the base
    // GetSpineOwner, which returns the node itself, the answer is false. MarkGeometrySubtree and
    // RefreshChildrenOnRebuiltSkin use it to reach the children through such a node.
    return GetParentNode() != nullptr && GetSpineOwner() != this;
}

CNode* CNode::FindBranchAncestor()
{
    // The search starts at the parent, so this version never returns the node itself. It climbs by
    // recursion until a kind with its own version answers; when the top is reached without one,
    // the result is null.
    CNode* pParent = GetParentNode();
    return pParent ? pParent->FindBranchAncestor() : nullptr;
}

bool CNode::ProvidesChildPlacements(size_t)
{
    // While this is false, RefreshChildrenOnRebuiltSkin does not take a child's anchor index as a
    // reason to invalidate it after the skin is rebuilt.
    return false;
}
void CNode::GenerateChildPlacements(std::vector<SPlacement>&, CGenerator*, uint32_t, float, float, int32_t) {}
bool CNode::PlacesItselfAtParentEnd()
{
    return false;
}

// ---- Stitch and branch helpers -------------------------------------------------------------------------

bool CNode::IsStitchAttached()
{
    return false;
}
bool CNode::GetStitchRange(float&, float&, float&)
{
    return false;
}
float CNode::MapStitchPosition(float fPosition)
{
    return fPosition;
}
bool CNode::HasSpineGeometry()
{
    return false;
}
void CNode::GetSpineAndSkin(std::vector<SSpinePoint>*&, CSkin*&) {}
bool CNode::IsStitchInFirstModes()
{
    return false;
}
void CNode::SaveSpineState() {}
void CNode::RestoreSpineState() {}

// ---- Measures and size --------------------------------------------------------------------------------

float CNode::GetLength()
{
    return 0.0f;
}
float CNode::GetMeshAttachRadius()
{
    return GetLength();
}
float CNode::GetEndPathValue()
{
    return 0.0f;
}
float CNode::GetSpineSpan()
{
    return GetLength();
}
float CNode::GetBaseRadius()
{
    return 0.0f;
}
float CNode::GetSurfaceArea()
{
    return 0.0f;
}
float CNode::GetNominalLength(CGenerator*)
{
    return 1.0f;
}
float CNode::GetPlacementMultiplier()
{
    return 1.0f;
}

void CNode::ScalePositionEdits(float fFactor, const std::string& strActionName)
{
    auto ScaleGroup = [&](const ECommonEdit aeEdits[3])
    {
        // Looks for an existing edit first, so that nodes without position edits get no undo
        // entry. An index below 0 or past the end of m_vEdits counts as no edit.
        bool bAny = false;
        for (int i = 0; i < 3; ++i)
            if (m_anEditIndex[aeEdits[i]] >= 0 &&
                static_cast<size_t>(m_anEditIndex[aeEdits[i]]) < m_vEdits.size())
                bAny = true;
        if (!bAny)
            return;
        // The undo entry has to be taken before the offsets change, otherwise it would be handed a
        // node that is already scaled. Without an application object the scaling still takes
        // place, only without undo.
        if (g_pSysApp)
            g_pSysApp->AddUndo(this, strActionName, false);
        for (int i = 0; i < 3; ++i)
        {
            const int16_t nIndex = m_anEditIndex[aeEdits[i]];
            if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_vEdits.size())
            {
                SNodeEdit& rEdit = m_vEdits[static_cast<size_t>(nIndex)];
                // Only the offset of the edit is scaled, and existing edits alone are touched. An
                // offset of 2 with a factor of 1.5 becomes 3, and an axis without an edit stays
                // without one.
                rEdit.SetOffsetFloat(rEdit.GetOffsetFloat() * fFactor);
            }
        }
    };
    const ECommonEdit aePosition[3] = {eEditX, eEditY, eEditZ};
    const ECommonEdit aeAnchor[3] = {eEditAnchorX, eEditAnchorY, eEditAnchorZ};
    // The two groups are handled apart, each with its own undo entry, so a node that has both
    // position and anchor edits asks for two entries under the same action name.
    ScaleGroup(aePosition);
    ScaleGroup(aeAnchor);
    const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
    for (EyeDisplayObject* pChild : vChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->ScalePositionEdits(fFactor, strActionName);
}

// ---- Invalidation ---------------------------------------------------------------------------------------

void CNode::Invalidate()
{
    // Only this node is marked. Its children follow later: the children mark makes CNode::Update
    // place them again, and that step invalidates or reseeds each child it keeps or makes.
    m_bNeedsCompute = true;
    m_bNeedsGeometry = true;
    m_bNeedsChildren = true;
    m_bGeometryUploaded = false;
    // Written only when they change (many workers invalidate new children at once).
    if (m_pGenerator && m_pGenerator->m_bUpdateDone)
        m_pGenerator->m_bUpdateDone = false;
    if (CTreeModel* pModel = GetTreeModel())
        pModel->SetNeedsCompute();
}

void CNode::InvalidateGeometry()
{
    // A node marked by an earlier call here has already passed the mark down, so repeated calls
    // cost no second walk. One marked by Invalidate also has its children mark set, and its update
    // will bring the children up to date.
    if (m_bNeedsGeometry)
        return;
    m_bNeedsGeometry = true;
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->MarkGeometrySubtree();
    if (CTreeModel* pModel = GetTreeModel())
        pModel->SetNeedsCompute();
}

void CNode::InvalidatePlacement()
{
    // Leaves the node's own compute and geometry marks alone: only the placement of its children
    // is redone. A node that takes part in the pre-pass also has its cage invalidated, when one is
    // found, because the cage is worked out from an ancestor and not from this node.
    m_bNeedsChildren = true;
    if (NeedsPrepass())
        if (CNode* pCage = FindCageAncestor())
            pCage->Invalidate();
    if (CTreeModel* pModel = GetTreeModel())
        pModel->SetNeedsCompute();
}

void CNode::MarkGeometrySubtree()
{
    // There are three cases. A node that follows its parent's geometry is marked and passes the
    // call on; one that only passes the parent's skin on stays unmarked but still asks its
    // children; any other node ends the walk, since nothing below it is reached by the change.
    const bool bFollows = FollowsParentGeometry();
    if (!bFollows && !PassesParentSkinOn())
        return;
    if (bFollows)
        m_bNeedsGeometry = true;
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->MarkGeometrySubtree();
}

CNode* CNode::FindCageAncestor()
{
    // The nearest ancestor that computes before the walk decides. Its GetCageNode answer is
    // returned even when that is null, and no ancestor further up is tried.
    for (CNode* pAncestor = GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
        if (pAncestor->ComputesBeforeWalk(-2))
            return pAncestor->GetCageNode();
    return nullptr;
}

// ---- Stitch and branch-mesh collaboration --------------------------------------------------------------

bool CNode::HasStitchSeams() const
{
    return false;
}
void CNode::CopyStitchData(int32_t, std::vector<SSkinVertex>& rvRing) const
{
    // The ring is emptied, so a caller that reuses one vector for several nodes does not go on
    // with the vertices of the previous one.
    rvRing.clear();
}
float CNode::GetStitchWeight(int32_t, int32_t, float, int32_t) const
{
    return 0.0f;
}
void CNode::BuildRayCastScene() {}
void CNode::ReleaseRayCastScene() {}
CRayCast* CNode::GetRayCastScene()
{
    return nullptr;
}
float CNode::ProjectOntoParent(const EyeVec3&, const EyeVec3&, const EyeVec3&, EyeVec3&) const
{
    return 0.0f;
}
float CNode::GetStitchFalloff(float) const
{
    return 0.0f;
}
bool CNode::HasNoAnchors()
{
    return true;
}
void CNode::SetWeldCutCount(uint32_t) {}
bool CNode::HasStitchResult()
{
    return false;
}
void CNode::SetStitchMode(int32_t) {}

// ---- Compute pipeline ------------------------------------------------------------------------------------

void CNode::ComputePrepass(int32_t) {}

void CNode::GetSpineSummary(float (&afFactors)[4], bool (&abSet)[4])
{
    // The flags tell an unset factor from a factor that is really 0, so both arrays are written
    // for all four entries.
    for (int i = 0; i < 4; ++i)
    {
        afFactors[i] = 0.0f;
        abSet[i] = false;
    }
}

void CNode::ComputeNode() {}
void CNode::ComputeGeometry() {}

void CNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    // A generator that skips its node updates, or has no bones below it, ends the step for the
    // whole subtree. A node without a generator still passes it on.
    if (m_pGenerator && (m_pGenerator->m_bSkipNodeUpdates || !m_pGenerator->m_bBonesBelow))
        return;
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->PropagateGrowthStep(pGrowthContext, fTime, bFlag);
}

bool CNode::AddsBones()
{
    return false;
}

void CNode::PrepareOwnBones(bool /*bAfterCompute*/) {}

bool CNode::HasPreparedBones() const
{
    return false;
}

int32_t CNode::FindSpinePointAt(float /*fPosition*/, uint32_t /*uiSeedId*/)
{
    // A kind without bones hangs from the parent's bone where it sits: its own start with the position
    // edit, not clamped, so that an edit past either end still asks the parent there (the parent decides
    // what lies beyond its ends).
    CNode* pParent = GetParentNode();
    // The caller's position and seed are replaced by this node's own, as the point is now sought
    // on the parent. A start of 0.9 with an edit of 0.2 asks the parent at 1.1, where
    // GetEffectiveStartPercent would have answered 1.
    return pParent != nullptr ? pParent->FindSpinePointAt(
                                    m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), m_uiSeedId)
                              : 0;
}

void CNode::RebuildCage() {}
void CNode::GetBendPoints(std::vector<std::pair<float, float>>&) {}
void CNode::FindBifurcations(float, float, float, float, std::vector<std::pair<float, float>>&, bool) {}
void CNode::GetSpineTip(float&, float&) {}

// ---- Attachment and spine queries -----------------------------------------------------------------------

float CNode::MapChildPercent(float fPercent)
{
    return fPercent;
}
bool CNode::ChildrenInheritStartFrame()
{
    return false;
}
bool CNode::AttachChildInPrepass(float, float, EyeVec3&, EyeMatrix3&, float&, uint32_t, CGenerator*)
{
    return false;
}
void CNode::GetMeshAnchorFrame(int32_t, EyeVec3&, EyeMatrix3&) {}
bool CNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                         SSkinVertexExtra& rExtra, float fAccept, int32_t /*nHintIndex*/,
                         float /*fHintDistance*/)
{
    // The skin tested is that of the node that owns the spine, which can be another node than this
    // one. An owner without a skin, or with a skin without indices, counts as a miss. The hit
    // distance stays in a local variable: callers get the vertex data only.
    CNode* pOwner = GetSpineOwner();
    const CSkin* pSkin = pOwner != nullptr ? pOwner->GetSkin(0, 0) : nullptr;
    float fDistance = 0.0f;
    return pSkin != nullptr && pSkin->m_uiNumIndices > 0 &&
           pSkin->IntersectRayFrom(vOrigin, vDirection, rVertex, rExtra, fDistance, fAccept, 0u,
                                   pSkin->m_bAnchorOffset, true, 2.0f);
}
bool CNode::IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                          SSkinVertexExtra& rsExtra, uint32_t /*uiSeedId*/, float /*fSize*/,
                          void* /*pWeldCache*/)
{
    CNode* pOwner = GetSpineOwner();
    const CSkin* pSkin = pOwner != nullptr ? pOwner->GetSkin(0, 0) : nullptr;
    return pSkin != nullptr && pSkin->IntersectRay(vOrigin, vDirection, rsVertex, rsExtra, false);
}

float CNode::FindClosestSkinPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, float& rfDistance,
                                  uint32_t& ruiTriangle)
{
    // Needed before the query, because the scene is released whenever the node computes again and
    // is rebuilt only on demand.
    BuildRayCast();
    // A miss returns 0, as a point lying exactly on the skin does. On a miss this method leaves
    // rfDistance as the caller set it, so a caller that must tell the two apart can give it a
    // negative value first.
    if (!m_cRayCast.FindClosestPoint(vPoint, rvClosest, ruiTriangle, FLT_MAX))
        return 0.0f;
    rfDistance = (rvClosest - vPoint).Length();
    return rfDistance;
}

float CNode::GetRadiusAt(float, uint32_t, float& rfSecond)
{
    // Both results are -1, which no real radius can be, so a caller can tell a node that has no
    // radius from one whose radius is 0.
    rfSecond = -1.0f;
    return -1.0f;
}

void CNode::GetForkInfo(int32_t& rnProngs, float& rfForkPosition)
{
    // Describes an unforked node: a single prong, with the fork position at the very end.
    rnProngs = 1;
    rfForkPosition = 1.0f;
}

int32_t CNode::GetExtensionCount()
{
    return 1;
}
bool CNode::GetExtensionCandidate(int32_t, std::vector<SSpinePoint>*&, bool&, bool&)
{
    return false;
}
bool CNode::AcceptsExtensionOf(CNode*)
{
    return true;
}
void CNode::GetTipFrame(float&, float&) {}
bool CNode::FollowsParentGeometry()
{
    return false;
}
bool CNode::ReadsParentSkinAtPlacement()
{
    // The flag is set by GenerateChildNodes for placements that name a triangle of the parent's
    // mesh. Such a child is invalidated when the parent's skin is rebuilt, since the triangle it
    // stood on may have moved.
    return m_bOnParentMesh;
}
int32_t CNode::QueryIntValue(int32_t)
{
    return 0;
}
float CNode::QuerySpineValue(int32_t, float)
{
    return 0.0f;
}
int32_t CNode::GetReferenceRecord()
{
    return 0;
}

// ---- Wind, levels of detail, properties and collections --------------------------------------------------

void CNode::ApplyWindModeToProperties(const TGeneratorProperties&, int32_t) {}

void CNode::ResetWindPropertyEdits()
{
    // ForEachChildNode goes down one level only; the walk reaches the whole subtree because each
    // child runs this same operation again. A kind with edits of its own has to keep passing the
    // call on, or the nodes below it are left out.
    ForEachChildNode(&CNode::ResetWindPropertyEdits);
}

bool CNode::UsesCollections()
{
    return true;
}

void CNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->CollectCollections(vCollections);
}

bool CNode::UpdatesSerially()
{
    return false;
}
bool CNode::ChildrenUpdateSerially()
{
    return false;
}
bool CNode::IsSecondaryGeometry()
{
    return false;
}
EyeVec3 CNode::GetReferencePoint(float /*fPosition*/, int32_t /*nAnchor*/, bool /*bFromExtension*/,
                                 const EyeVec3* /*pPoint*/)
{
    return EyeVec3();
}
float CNode::GetSingleChildPercent()
{
    return 1.0f;
}
bool CNode::UsesAlternateOrientation()
{
    return false;
}
float CNode::GetEndScale()
{
    return 1.0f;
}

void CNode::GetRingRange(SMaterialCandidate& rMaterial, int32_t, int32_t) const
{
    rMaterial = SMaterialCandidate{0, 1.0f, -10};
}

bool CNode::HasCutoutData()
{
    return false;
}
float CNode::GetCutoutScale()
{
    return 1.0f;
}
bool CNode::HasCutouts()
{
    return false;
}
bool CNode::IsCutoutAt(int32_t)
{
    return false;
}
void CNode::ApplyCutout(const EyeVec3&, const EyeVec3&, int32_t) {}
bool CNode::HasGeometryForce()
{
    return false;
}
void CNode::ProjectOntoMesh(const EyeVec3&, const EyeVec3&, EyeVec3&) {}
bool CNode::DependsOnTimeline()
{
    return true;
}
void CNode::CollectSkins(int32_t, std::vector<CSkin*>&, bool) {}
void CNode::SetLodCount(int32_t) {}
void CNode::ComputeLod(int32_t) {}
float CNode::GetLodScale(int32_t)
{
    return 1.0f;
}
int32_t CNode::GetLodStyle()
{
    return 4;
}
bool CNode::IsLodDegenerate(int32_t)
{
    return false;
}
bool CNode::CountsAsPlaced()
{
    return m_bValidPosition;
}
void CNode::CollectBatchedGeometry(std::vector<void*>&) {}
void CNode::ClearKindEdits() {}
bool CNode::IsGeneratorPropertyVisible(EyeProperty*, const TGeneratorProperties&, bool)
{
    return true;
}
bool CNode::IsSeedPropertyVisible(EyeProperty*)
{
    return true;
}
bool CNode::SkipsGeneratorProperty(EyeProperty*)
{
    return false;
}
bool CNode::SharesMaterialChoice(const TGeneratorProperties&)
{
    return false;
}
int32_t CNode::GetListGateRecord()
{
    return -1;
}
void CNode::OnGeneratorPropertyChanged(EyeProperty*, const TGeneratorProperties&) {}
bool CNode::IsStructuralProperty(EyeProperty*)
{
    return false;
}
void CNode::OnGeneratorPropertiesApplied(const TGeneratorProperties&) {}
void CNode::RefreshPropertyLabels() {}
bool CNode::IsNeverPristine()
{
    return false;
}

// ---- Visibility and selection ---------------------------------------------------------------------------

bool CNode::IsSelectable(bool bWithAncestors)
{
    // The node's own m_bShown is not tested here, only its validity, skin and hiding. An unshown
    // node can therefore still pass when its own checks hold.
    if (!m_bHasSkin || !m_bValidPosition || m_bRejected || m_bDeleted || IsHidden())
        return false;
    if (m_pGenerator && m_pGenerator->IsHidden())
        return false;
    // The ancestors answer from m_bShown, which RefreshShown stores, so this part of the result is
    // only as fresh as the last shown-state walk.
    if (bWithAncestors)
        for (CNode* pAncestor = GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
            if (!pAncestor->IsShownAndValid())
                return false;
    return true;
}

bool CNode::IsPresent()
{
    return m_bValidPosition && !m_bRejected && !m_bDeleted;
}

bool CNode::IsShownAndValid()
{
    // Compared with IsPresent this also asks for m_bShown, so a node can be present and yet fail
    // here, for example when one of its ancestors is hidden.
    return m_bValidPosition && m_bShown && !m_bRejected && !m_bDeleted;
}

bool CNode::AncestorsAllowSelection()
{
    // The same climb as in IsSelectable with ancestors, but without the node's own checks. A node
    // without a parent node passes, as there is nothing to object.
    for (CNode* pAncestor = GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
        if (!pAncestor->IsShownAndValid())
            return false;
    return true;
}

// ---- Forces, materials, assets and export ----------------------------------------------------------------

int32_t CNode::GetMaterialSetIndex(int32_t)
{
    return -1;
}
int32_t CNode::GetCardShape()
{
    return -1;
}
int32_t CNode::GetForceAlignMode()
{
    return 1;
}
float CNode::GetForceAlignStrength()
{
    return 1.0f;
}
bool CNode::GetForceAlignMatchParent()
{
    return true;
}

void CNode::GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode)
{
    rvFirst = EyeVec3(0.0f, 0.0f, 1.0f);
    rvSecond = EyeVec3(0.0f, 1.0f, 0.0f);
    rnMode = 2;
}

void CNode::RefreshChildData()
{
    ForEachChildNode(&CNode::RefreshChildData);
}

SNodeSeasonState CNode::GetSeasonState()
{
    return SNodeSeasonState();
}
void CNode::CollectKindAssets(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&)
{
}
void CNode::CollectMaterialUsage(std::vector<std::pair<int32_t, CNode*>>&) {}
void CNode::CollectExportBatches(CExportContext*) {}
void CNode::ConfigureGeneratorProperties(CGenerator*) {}
float CNode::GetTipScale()
{
    return 0.0f;
}
bool CNode::FindNearestSpinePoint(EyeVec3&, float&, int32_t&, EyeVec3&, float)
{
    return false;
}
float CNode::GetLeafFactor()
{
    return 1.0f;
}
float CNode::GetLeafSecondFactor()
{
    return 1.0f;
}
bool CNode::IsLeafLike()
{
    return false;
}
void CNode::ComputeLeafCollision(void*) {}
void CNode::RegisterSkin(CSkin*) {}

void CNode::CollectCollisionSegments(void* pCollisionContext)
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->CollectCollisionSegments(pCollisionContext);
}

void CNode::ClearSkinVertexData()
{
    ForEachChildNode(&CNode::ClearSkinVertexData);
}

void CNode::MarkForRefit()
{
    m_bRefitPending = true;
}
bool CNode::NeedsRecompute()
{
    return false;
}
void CNode::PrepareGeneratorPass(CGenerator*, const TGeneratorProperties&) {}
void CNode::ForgetGenerator(const CGenerator*) {}
void* CNode::GetPrepassData()
{
    return nullptr;
}
void CNode::CheckLengthLimit() {}

// ---- Wind data of a point, culling, rejection and kind answers ------------------------------------------

void CNode::GetBranchWind(SBranchWindBlock& rBlock, float /*fPosition*/, int32_t /*nAnchor*/,
                          int32_t& rnLevel)
{
    if (CNode* pParent = GetParentNode())
    {
        // The parent is asked at the place where this node sits on it, so the position and anchor
        // handed in are dropped: they refer to this node, which has no wind of its own. The
        // question climbs until a kind answers it or the top is reached.
        pParent->GetBranchWind(rBlock, GetEffectiveStartPercent(), m_nAnchorIndex, rnLevel);
        return;
    }
    // Only the topmost node gets here. It reports level 0 and fills the block with the defaults
    // for the model's wind mode, so the caller has a complete block even when no ancestor carries
    // wind.
    rnLevel = 0;
    DefaultBranchWind(rBlock, CTreeModel::GetWindMode(GetTreeModel()));
}

int32_t CNode::GetWindLevel()
{
    return -1;
}
int32_t CNode::GetWindChoicePropertyIndex()
{
    return -1;
}

void CNode::AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4], float& rfLeafExtent)
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->AccumulateTreeExtents(afSum, rnCount, afExtents, rfLeafExtent);
}

CNode* CNode::GetWindPoint(int32_t /*nLevel*/, float& rfWeight)
{
    rfWeight = 0.0f;
    return nullptr;
}
float CNode::MapWindPosition(float fPosition)
{
    return fPosition;
}
int32_t CNode::GetActiveLevel()
{
    return 0;
}
int32_t CNode::GetLevelScaleRecord()
{
    return -1;
}
int32_t CNode::GetLevelSwitchRecord()
{
    return -1;
}
bool CNode::AvoidsBreakExtensions()
{
    return false;
}
bool CNode::IsFrondKind()
{
    return false;
}
bool CNode::AcceptsChildGenerators()
{
    return false;
}
bool CNode::MaterialOptional()
{
    return false;
}

void CNode::GetLeafDimensions(float afDimensions[4])
{
    afDimensions[0] = afDimensions[1] = afDimensions[2] = afDimensions[3] = 0.0f;
}

void CNode::SetCulled(bool) {}
bool CNode::IsCulled()
{
    return m_bCulled;
}
void CNode::UpdateDrop(const EyeVec3&) {}
void CNode::ResetDrop() {}
void CNode::SetRejected(bool bRejected)
{
    // Sets the flag and no marks. A rejected node loses its pending marks in CNode::Update unless
    // its generator forces marked nodes, so whoever takes a node back must invalidate it too, as
    // child generation does.
    m_bRejected = bRejected;
}
bool CNode::IsRejected()
{
    return m_bRejected;
}
bool CNode::HasWindWizardChoice()
{
    return false;
}
void CNode::ApplyWindMode(const TGeneratorProperties&, int32_t, bool) {}
void CNode::ApplyFrondWindMode(const TGeneratorProperties&, int32_t) {}
bool CNode::IsOnePerParent()
{
    return false;
}
bool CNode::IsCapKind()
{
    return false;
}

// ---- Manipulators, spines and hand drawing --------------------------------------------------------------

void CNode::PlaceManipulators(std::vector<void*>&) {}
bool CNode::FindSpineFrameAt(float, EyeVec3&, EyeMatrix3&, uint32_t, int32_t&, float&)
{
    return false;
}
float CNode::DistanceToSpine(const EyeVec3&)
{
    return 0.0f;
}
void CNode::SetBranchMeshOption(int32_t, int32_t) {}
bool CNode::SelectsNodesWithGenerator()
{
    return false;
}
void CNode::SetNodeSelected(bool) {}
bool CNode::HasSpine()
{
    return false;
}
bool CNode::CanBeHandDrawn()
{
    return false;
}
bool CNode::SupportsClickPlace(int32_t)
{
    return false;
}
bool CNode::IsMeshBranch()
{
    return false;
}

bool CNode::FindSpinePositionNear(const EyeVec3&, float& rfFraction, float& rfAngle, int32_t& rnPart,
                                  const EyeVec3&, const EyeVec3&, const EyeVec3&)
{
    // The fraction and angle are set to -1 as well, so that a caller who reads them without the
    // return value does not take them for a position at the start of a spine.
    rfFraction = -1.0f;
    rfAngle = -1.0f;
    rnPart = 0;
    return false;
}

EyeMatrix3 CNode::GetHandDrawnFrame()
{
    return EyeMatrix3();
}
void CNode::ApplyHandDrawnProperties(const TGeneratorProperties&, bool) {}

EyeVec3 CNode::GetUpVector(float& rfScalar)
{
    rfScalar = 0.0f;
    return EyeVec3(0.0f, 0.0f, 1.0f);
}

void CNode::CollectSpineControlPoints(std::vector<EyeVec3>&) {}
void CNode::RefreshControlPoints() {}

void CNode::RequestControlPointRefresh()
{
    // Inside any parallel region, and while the model computes (its one-thread updates included, so
    // that the refreshes come in the same order whatever the thread count), the refresh waits for
    // the model.
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && (omp_in_parallel() || pModel->m_bComputing || pModel->m_bGeneratorCompute))
    {
        // The node's flag tells which nodes wait and the model's flag that some do, so both are
        // set. Several workers may store the model's flag at once, hence the atomic. Relaxed order
        // publishes no other writes, so whoever acts on it has to run after the workers have
        // joined.
        m_bControlPointRefreshDue = true;
        pModel->m_bControlPointRefreshesDue.store(true, std::memory_order_relaxed);
        return;
    }
    // Cleared before the refresh and not after it: an older deferred request is settled by this
    // call, while a new one raised during the refresh stays noted.
    m_bControlPointRefreshDue = false;
    RefreshControlPoints();
}
void CNode::RebuildControlPoints() {}
float CNode::GetDefaultStrokeScale()
{
    return 1.0f;
}
float CNode::GetControlPointSpacing()
{
    return 1.0f;
}
int32_t CNode::GetDefaultStrokeStyle()
{
    return 1;
}
int32_t CNode::GetRefitStyle()
{
    return 1;
}
void CNode::GetSpineBase(EyeVec3&, float&, EyeVec3&) {}

void CNode::GetStartAndDirection(EyeVec3& rvStart, EyeVec3& rvDirection)
{
    rvStart = GetStartPosition();
    rvDirection = EyeVec3(0.0f, 0.0f, 1.0f);
}

void CNode::CopyForceMode(CNode*) {}
void CNode::ApplyHandDrawnPath(const std::vector<EyeVec3>&) {}
bool CNode::ListsNodesForSelection()
{
    return false;
}

float CNode::GetEffectiveStartPercent()
{
    // Keeps the result on the parent however far the edit goes: 0.9 with an edit of 0.2 gives 1,
    // and 0.1 with an edit of -0.3 gives 0.
    return std::clamp(m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), 0.0f, 1.0f);
}

float CNode::GetEffectiveAnglePercent()
{
    // Unlike the start percent, the angle is neither clamped nor wrapped here, so 0.9 with an edit
    // of 0.3 gives 1.2.
    return m_fAngleStartPercent + GetCommonEditFloat(eEditRotation);
}

void CNode::GatherSpineData(std::vector<EyeVec3>& vPoints)
{
    const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
    for (EyeDisplayObject* pChild : vChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->GatherSpineData(vPoints);
}

void CNode::ResetSpineData()
{
    ForEachChildNode(&CNode::ResetSpineData);
}

void CNode::CollectProxyGeometry(std::vector<CSkin*>& vSkins)
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->CollectProxyGeometry(vSkins);
}

bool CNode::HasProxyGeometry()
{
    return false;
}
float CNode::GetProxyFirstValue()
{
    return 0.0f;
}
float CNode::GetProxySecondValue()
{
    return 0.0f;
}
EyeVec3 CNode::GetStartPosition()
{
    return m_vecStart;
}
bool CNode::HasValidPosition()
{
    return m_bValidPosition;
}
void CNode::GetSourceMeshFrame(EyeMatrix4&) {}
bool CNode::HasWindWizardOption()
{
    return false;
}
bool CNode::IsWindWizardOptionOn()
{
    return false;
}
void CNode::SetWindWizardOption(bool) {}
void CNode::SetFrondOption(int32_t, bool) {}
int32_t CNode::GetWindWizardCurveRecord()
{
    return -1;
}
void CNode::GetSpineEndpoints(EyeMatrix3&, EyeVec3&) {}
void CNode::ApplyGeneratorDefaults(const TGeneratorProperties&, bool, int32_t) {}
SNodeOrientationDefaults CNode::GetOrientationDefaults()
{
    return SNodeOrientationDefaults();
}
float CNode::GetCapRadius(float)
{
    return -1.0f;
}
bool CNode::PlaceAlongPath(float, EyeVec3&, EyeMatrix3&, EyeVec3& rvMotion)
{
    rvMotion = EyeVec3();
    return false;
}

// ---- Pre-pass and cage support ----------------------------------------------------------------------------

bool CNode::NeedsPrepass()
{
    // With this and ComputesBeforeWalk both false, CNode::Update leaves the node out at pass -1
    // and handles it in the passes from 0 up. If either is true it is the other way round, so a
    // node is not computed in both.
    return false;
}
bool CNode::AsksNodesForPrepass()
{
    return false;
}
bool CNode::UsesForceMode()
{
    return false;
}
bool CNode::ComputesBeforeWalk(int32_t)
{
    return false;
}
CNode* CNode::GetCageNode()
{
    return nullptr;
}
bool CNode::HasPrepassResult()
{
    return false;
}
bool CNode::HasPrepassChildPlacement()
{
    return false;
}
float CNode::GetCageSize()
{
    return 0.0f;
}
void CNode::MarkSubdivisionDirty() {}
bool CNode::IsSubdivisionDirty()
{
    return false;
}

void CNode::GetPrepassWind(SBranchWindBlock& rBlock)
{
    DefaultBranchWind(rBlock, CTreeModel::GetWindMode(GetTreeModel()));
}

void* CNode::GetPrepassSpine()
{
    return nullptr;
}

int32_t CNode::FindCageAttachment(EyeVec3& /*rvPoint*/, float& /*rfAngle*/, float& /*rfDensity*/,
                                  const EyeMatrix3& /*matFrame*/, float /*fRadius*/, float /*fUpper*/,
                                  float /*fLower*/, std::vector<SCageLoopVertex>& vLoop,
                                  std::vector<int32_t>& vQuads, bool /*bRectangular*/)
{
    // Both lists are emptied so that no loop or quads of an earlier call pass for a result. The
    // point, angle and density stay as the caller set them.
    vLoop.clear();
    vQuads.clear();
    return 2;
}
void* CNode::GetPrepassRecord()
{
    return nullptr;
}
int32_t CNode::BuildPrepassSpine()
{
    return 2;
}
void CNode::CollectPrepassGeometry(std::vector<CSkin*>&) {}

void CNode::ResetLightmapScalars()
{
    ForEachChildNode(&CNode::ResetLightmapScalars);
}

void CNode::ApplyLightmapDefaults(const TGeneratorProperties&) {}

void CNode::ForwardLightmapRequest()
{
    ForEachChildNode(&CNode::ForwardLightmapRequest);
}

// ---- Batched-leaf driving
// ------------------------------------------------------------------------------------

bool CNode::IsBatched()
{
    return false;
}
void CNode::ComputeBatched() {}
void CNode::ComputeBatchedLeaves() {}
std::string CNode::DescribeBatchedLeaves()
{
    return std::string();
}
void CNode::CollectBatchedLeafGeometry(void*) {}
bool CNode::DrawBatchedLeaves(int32_t, int32_t&)
{
    return false;
}
void CNode::ApplyBatchedLeafSetting(const TGeneratorProperties&, int32_t, int32_t) {}
void CNode::ApplyBatchedLeafSecondSetting(const TGeneratorProperties&, int32_t, int32_t) {}
bool CNode::FindBatchedLeaf(int32_t, int32_t&, int32_t&)
{
    return false;
}
void CNode::ReleaseBatchedLeaves() {}
int32_t CNode::CountBatchedLeaves()
{
    return 0;
}
void CNode::ExtendBatchedLeafRadius(float&) {}

// ---- Branch, bend, graph-mark, vertex-edit and conversion hooks ------------------------------------------

void CNode::GetWindSettings(SBranchUvSettings&) {}
void CNode::GetSpineStyle(SUvLayerSettings&) {}
int32_t CNode::GetShaderKind()
{
    return 3;
}
bool CNode::CarriesGraphMark()
{
    return false;
}
bool CNode::IsExtension()
{
    return false;
}
int32_t CNode::GetBranchSpecificValue(int32_t)
{
    return 0;
}

void CNode::GetGraphMarkRule(const TGeneratorProperties&, bool bFlag, bool& rbStart, bool& rbStop)
{
    rbStart = false;
    rbStop = !bFlag;
}

bool CNode::IsMagnetMode(const TGeneratorProperties&)
{
    return false;
}
void CNode::DescribeDirection(std::vector<std::string>&) {}
bool CNode::IsOptionEnabled(int32_t)
{
    return false;
}
bool CNode::UsesAnchorHandles()
{
    return false;
}
EyeVec3 CNode::GetParentObjectOffset()
{
    return EyeVec3();
}
bool CNode::IsSimpleSpine()
{
    return false;
}
bool CNode::FindSpineAt(float, EyeVec3&, int32_t)
{
    return false;
}
float CNode::GetDistanceToSpine(const EyeVec3&, const EyeVec3&)
{
    return -1.0f;
}
void CNode::ApplyBendAt(float, float, const EyeVec3&, const EyeVec3&, bool, float, bool) {}
void CNode::ApplyBendSpan(float, float, float, bool, float) {}
void CNode::SmoothSpineRange(float, float, float, float, float, bool) {}
void CNode::CollectSpineRange(float, float, std::vector<EyeVec3>&) {}

void CNode::SetCurrentBend(int32_t nIndex)
{
    if (!m_pFreeHand)
        return;
    // Bend indices count from 1, and 0 means that no bend is current, so the count itself is a
    // valid index. With 3 bends, 7 becomes 3 and -1 becomes 0.
    const int32_t nCount = static_cast<int32_t>(m_pFreeHand->m_vBends.size());
    m_pFreeHand->m_nCurrentBendIndex = std::clamp(nIndex, 0, nCount);
    Invalidate();
}

int32_t CNode::GetCurrentBendIndex()
{
    return m_pFreeHand ? m_pFreeHand->m_nCurrentBendIndex : 0;
}
int32_t CNode::GetBendCount()
{
    return m_pFreeHand ? static_cast<int32_t>(m_pFreeHand->m_vBends.size()) : 0;
}

SBend* CNode::GetCurrentBend()
{
    if (!m_pFreeHand)
        return nullptr;
    const int32_t nIndex = m_pFreeHand->m_nCurrentBendIndex;
    // The stored index is checked again because the list of bends can have become shorter since it
    // was set. Index 0 ends here too, as no bend is current then.
    if (nIndex < 1 || nIndex > static_cast<int32_t>(m_pFreeHand->m_vBends.size()))
        return nullptr;
    // Index 1 is element 0 of the vector. The pointer leads into the vector itself, so it must not
    // be kept across a change that adds or removes bends.
    return &m_pFreeHand->m_vBends[static_cast<size_t>(nIndex - 1)];
}

bool CNode::SupportsBends()
{
    return false;
}
CSkin* CNode::GetPaintSurface()
{
    return nullptr;
}
bool CNode::MapHitToLayer(const void*, float, float, float&, float&, float&)
{
    return false;
}
float CNode::GetBendDistance(float, const EyeVec3&, EyeVec3&)
{
    return 0.0f;
}

void CNode::GetLayerWrap(bool& rbWrapU, bool& rbWrapV)
{
    rbWrapU = false;
    rbWrapV = false;
}

bool CNode::SupportsVertexEdits()
{
    return false;
}
int32_t CNode::GetVertexEditSkinCount()
{
    return 0;
}
std::string CNode::GetVertexEditSkinName(int32_t)
{
    return std::string();
}
CSkin* CNode::GetSkin(int32_t, int32_t)
{
    return nullptr;
}
EyeMatrix3 CNode::GetEndFrame()
{
    // The base node has no course of its own, so its end is turned exactly as its start is.
    return m_matStartFrame;
}
bool CNode::AcceptsConversion()
{
    return false;
}
void CNode::ApplyConversionPoint(const EyeVec3&) {}
void CNode::UpdateConversionObject() {}
void CNode::ClearConversionObject() {}
bool CNode::IsHelperVisible(int32_t)
{
    return false;
}
void CNode::OnHelperMoved(int32_t, const EyeVec3&) {}
bool CNode::FollowsGeneratorSelection()
{
    return false;
}
void CNode::OnGeneratorSelected(bool) {}
void CNode::OrientHelper(int32_t) {}
void CNode::OnHelperDeleted(int32_t) {}
int32_t CNode::FindSpineIndexNear(const EyeVec3&)
{
    return 0;
}
int32_t CNode::MapLegacyPropertyIndex(int32_t nIndex)
{
    return nIndex;
}
void CNode::GetMeshPointFrame(int32_t, EyeVec3&, EyeMatrix3&) {}

// ---- Ray casting over the node's skin
// ------------------------------------------------------------------------

void CNode::BuildRayCast()
{
    // A built scene is kept as it is, even if the skin changes afterwards. Code that changes the
    // skin outside CNode::Update must call ReleaseRayCast, or later queries go on meeting the old
    // triangles.
    if (m_cRayCast.IsBuilt())
        return;
    // Without a skin nothing is built, and as the scene stays unbuilt the next query asks again. A
    // skin made in the meantime is thus picked up.
    if (CSkin* pSkin = GetSkin(0, 0))
        m_cRayCast.Build(pSkin);
}

bool CNode::IntersectRayUnlimited(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& rHit)
{
    BuildRayCast();
    return m_cRayCast.Intersect(vOrigin, vDirection, rHit, FLT_MAX);
}

void CNode::ReleaseRayCast()
{
    m_cRayCast.Release();
}

// ---- Tree queries
// ------------------------------------------------------------------------------------------------

EyeDisplayObject* CNode::FindObjectByGuid(const EyeGuid& guid)
{
    // The node itself is tested before its children and each subtree is finished before the next
    // sibling, so the first match in tree order is returned. A child that is not a node is
    // compared by its identifier only and not searched any deeper.
    if (m_guid == guid)
        return this;
    for (EyeDisplayObject* pChild : m_lChildren)
    {
        if (!pChild)
            continue;
        if (pChild->IsNode())
        {
            if (EyeDisplayObject* pFound = static_cast<CNode*>(pChild)->FindObjectByGuid(guid))
                return pFound;
        }
        else if (pChild->m_guid == guid)
            return pChild;
    }
    return nullptr;
}

void CNode::InvalidateRequested(bool bCheck)
{
    // The walk goes on below a node that was invalidated, because Invalidate marks that node alone
    // and a descendant may have a request of its own.
    if (bCheck && NeedsRecompute())
        Invalidate();
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->InvalidateRequested(bCheck);
}

void CNode::FindRecomputeRequest(bool bCheckSelf, bool& rbFound)
{
    // Once checking is switched on it stays on for the whole subtree: the value is handed to the
    // children as their bCheckSelf.
    bool bPassOn = bCheckSelf;
    if (bCheckSelf)
    {
        if (NeedsRecompute())
        {
            rbFound = true;
            return;
        }
    }
    else if (IsSelectable(true) && (m_bNeedsCompute || m_bNeedsGeometry))
    {
        // A selectable node with compute or geometry pending is where checking begins when the
        // caller has not asked for it. Its descendants are then checked whatever their own marks
        // say, since its update can reach them.
        bPassOn = true;
        if (NeedsRecompute())
        {
            rbFound = true;
            return;
        }
    }
    for (EyeDisplayObject* pChild : m_lChildren)
    {
        // The result is shared by the whole recursion, so one found request ends the loops on
        // every level. The caller must pass it in as false, or no child is looked at.
        if (rbFound)
            return;
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->FindRecomputeRequest(bPassOn, rbFound);
    }
}

bool CNode::IsVisibleInTree(bool bIgnoreGeneratorHidden)
{
    if (!IsVisibleItself(bIgnoreGeneratorHidden))
        return false;
    for (CNode* pAncestor = GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
    {
        // Ancestors are held to fewer checks than the node itself: neither m_bCulled nor a hidden
        // generator of an ancestor makes the nodes below invisible.
        if (!pAncestor->CountsAsPlaced() || pAncestor->m_bRejected || pAncestor->m_bDeleted ||
            pAncestor->IsHiddenOrIsolated())
            return false;
        // An exclusion passes down to the descendants except through an ancestor that sits at its
        // own parent's end as an extension.
        if (pAncestor->m_bExcluded && !pAncestor->m_bAtParentEnd)
            return false;
    }
    return true;
}

bool CNode::IsVisibleItself(bool bIgnoreGeneratorHidden)
{
    if (!CountsAsPlaced() || m_bExcluded || m_bCulled || m_bRejected || m_bDeleted || IsHiddenOrIsolated())
        return false;
    return bIgnoreGeneratorHidden || !m_pGenerator || !m_pGenerator->IsHidden();
}

bool CNode::RefreshShown(bool bParentShown, bool& rbShown, bool bParentSettled)
{
    // False tells the caller to end the walk here. Neither rbShown nor the stored m_bShown is
    // touched, so the subtree keeps the state of an earlier walk.
    if (m_pGenerator && m_pGenerator->m_bSkipNodeUpdates)
        return false;
    bool bShown;
    if (m_bRejected || m_bDeleted || !(bParentShown && CountsAsPlaced()))
        bShown = false;
    else if (bParentSettled)
        // The parent was found shown in this walk: it is visible itself and passes every check of an
        // ancestor, and so do all of its ancestors. Only the node's own checks are left.
        bShown = IsVisibleItself(true);
    else
        bShown = IsVisibleInTree(true);
    // A change of state means that the generator's batches no longer match its visible nodes. The
    // flag is written only when it is still clear, since workers of the parallel walk can share
    // one generator and needless writes would pass its cache line between them.
    if (bShown != m_bShown && m_pGenerator && !m_pGenerator->m_bBatchesDirty)
        m_pGenerator->m_bBatchesDirty = true;
    m_bShown = bShown;
    rbShown = bShown;
    return true;
}

void CNode::CollectShownSubtrees(bool bParentShown, std::vector<SShownSubtrees>& vSubtrees,
                                 bool bParentSettled)
{
    bool bShown = false;
    if (!RefreshShown(bParentShown, bShown, bParentSettled))
        return;
    const size_t nChildren = m_lChildren.size();
    if (nChildren >= 21)
    {
        // Runs of a few children: a whole run goes to one thread, so that thousands of small
        // subtrees do not each pass through the loop's counter.
        constexpr size_t c_nRun = 4;
        // The runs are half-open index ranges: 22 children give 0 to 4, 4 to 8 and so on up to 20
        // to 22, six in all. They store positions and not nodes, so the child list must not change
        // until they have been worked through.
        for (size_t i = 0; i < nChildren; i += c_nRun)
            vSubtrees.push_back({this, static_cast<uint32_t>(i),
                                 static_cast<uint32_t>(std::min(nChildren, i + c_nRun)), bShown});
        return;
    }
    // A short list is walked at once on this thread. The last argument grants the shortcut in
    // RefreshShown only where IsParentOf confirms the link, because the full test climbs parent
    // links and not the child lists.
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->CollectShownSubtrees(bShown, vSubtrees, IsParentOf(pChild));
}

void CNode::UpdateShownState(bool bParentShown, bool bSequential)
{
    // The walk may start in the middle of a tree, where nothing is known about the ancestors.
    // Passing false makes the first node climb them; the nodes below can then rely on their
    // parent.
    UpdateShownStateBelow(bParentShown, bSequential, false);
}

void CNode::UpdateShownStateBelow(bool bParentShown, bool bSequential, bool bParentSettled)
{
    if (bSequential)
    {
        bool bShown = false;
        if (!RefreshShown(bParentShown, bShown, bParentSettled))
            return;
        for (EyeDisplayObject* pChild : m_lChildren)
            if (pChild && pChild->IsNode())
                static_cast<CNode*>(pChild)->UpdateShownStateBelow(bShown, true, IsParentOf(pChild));
        return;
    }
    // The children of a node with 21 children or more are shared among the threads, each child's
    // subtree on one thread. A node's state depends only on its ancestors, so the walk first settles
    // every node above those children and then updates all the shared subtrees of the whole tree in
    // one parallel loop (one per such node would start a thread team for every few nodes).
    std::vector<SShownSubtrees> vSubtrees;
    // When this returns, every node above the collected runs has its state stored, so the runs
    // depend on nothing that another run still has to work out.
    CollectShownSubtrees(bParentShown, vSubtrees, bParentSettled);
    const int nCount = static_cast<int>(vSubtrees.size());
    // A node's state is settled in a fraction of a microsecond: a thread team is started only for a
    // tree of thousands of nodes, and it has the node update's size, so that the pool of threads
    // keeps its size between the two (a team of another size ends or starts threads).
    size_t nNodes = 0;
    // The smallest list that is split has 21 children and gives 6 runs, so a count below 6 can
    // only be 0: collecting has then settled the whole tree, and counting nodes would be wasted.
    if (nCount >= 6)
        if (CTreeModel* pModel = GetTreeModel())
            for (CGenerator* pGenerator : pModel->m_vGenerators)
                nNodes += pGenerator->GetNodes().size();
    constexpr size_t c_nMinParallelShownNodes = 4096;
    auto UpdateRun = [&vSubtrees](int i, int)
    {
        const SShownSubtrees& rRun = vSubtrees[static_cast<size_t>(i)];
        for (uint32_t c = rRun.m_nFirst; c < rRun.m_nEnd; ++c)
        {
            // The child is read by its index in the parent's list. The runs do not overlap, so
            // each child's subtree is handled by one run. Its walk is started as sequential, so
            // that no further team is opened inside the loop.
            EyeDisplayObject* pChild = rRun.m_pParent->m_lChildren[c];
            if (pChild && pChild->IsNode())
                static_cast<CNode*>(pChild)->UpdateShownStateBelow(rRun.m_bParentShown, true,
                                                                   rRun.m_pParent->IsParentOf(pChild));
        }
    };
    // The count covers all nodes of the model and not just those below the starting node. A tree
    // of 4095 nodes stays on this thread, one of 4096 goes to the team.
    if (nNodes < c_nMinParallelShownNodes)
    {
        for (int i = 0; i < nCount; ++i)
            UpdateRun(i, 0);
        return;
    }
    // The runs come in tree order: each worker goes through neighbouring subtrees.
    const int nThreads = NodeUpdateWorkers();
    ParallelForWithAffinity(nCount, nThreads, UpdateRun);
}

void CNode::AddMessage(int32_t nMessage)
{
    // Messages are kept by the generator with the node as their reporter, so a node without a
    // generator reports nothing. CNode::Update and ComputeIfDirty pass -1 to clear the node's
    // earlier messages before it computes anew.
    if (m_pGenerator)
        m_pGenerator->m_cMessages.Add(nMessage, static_cast<SMessageReporterObject*>(this));
}

bool CNode::NeedsAnchorHandles()
{
    if (UsesAnchorHandles())
        return true;
    CNode* pParent = GetParentNode();
    // A node that needs no handles for itself still gets them from its place in the tree, when it
    // hangs directly on a start node or on a parent that changes its own parent's geometry.
    return pParent && (pParent->IsStartNode() || pParent->ModifiesParentGeometry());
}

bool* CNode::GetModelPassFlag()
{
    CTreeModel* pModel = GetTreeModel();
    // The address leads into the model itself: a write through it changes the model's own flag,
    // and it must not be used after the model is gone. Null means that the node has no model.
    return pModel ? &pModel->m_bGeneratorCompute : nullptr;
}

// The leading colons in the body select the free function of the same name. Without them the name
// would resolve to this member, which takes no arguments, and the call would not compile.
void CNode::BuildRecordIndexMap()
{
    ::BuildRecordIndexMap(GetPropertyRecords(), GetPropertyRecordMap());
}
