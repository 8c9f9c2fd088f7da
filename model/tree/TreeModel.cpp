/*
 * Builds and tears down the tree model and keeps its object lists, above all the list of control
 * points. The constructor runs fixed steps: services, curve properties, node templates, then the
 * Tree generator and its root node, which need the first template. Generators and templates are
 * appended once each, while control points are inserted by a rank taken from the compute order, so
 * their place depends on that order at the moment of the insert. Grow, shrink and removal work on
 * the control point list, and OnNodeRemoved clears pointers to a node that is going away.
 */
#include "model/tree/TreeModel.h"

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "model/tree/NodeTemplates.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace
{
// The draw-flag bit and draw pass of every geometry kind.
constexpr SBatchKindPrograms c_aShaderSlotDefaults[c_nGeometryKindCount] = {
    {4, 0},  {4, 1},   {4, 0},   {4, 0},  {4, 0},   {4, 0},   {8, 0},   {1, 0},    {2, 0}, {1, 0},    {2, 0},
    {16, 0}, {128, 0}, {256, 0}, {32, 0}, {512, 0}, {512, 0}, {512, 0}, {4096, 0}, {2, 0}, {1024, 1}, {4, 1},
};

// The built-in profile shapes of the model's two curve properties.
constexpr int c_nGrowthCurvePreset = 4; // "Linear growth"
constexpr int c_nWindCurvePreset = 1;   // "Max"

// Where a control point stands in the model's list: by its owner's place in the compute order (the
// generator's, then the node's within it), then by its index in the owner's chain. The list is kept in
// this order, so that it does not depend on the order in which the owners listed their points.
using TControlPointRank = std::tuple<size_t, size_t, int32_t>;

// Computes ranks for one sorting or insertion job and remembers each owner's rank, so that many
// points of one node cost one search. The remembered ranks go stale when the compute order or a
// node list changes, so an instance should not outlive the call that made it.
class CControlPointRanks
{
  public:
    // Only a reference to the order is kept: the vector must outlive this object.
    explicit CControlPointRanks(const std::vector<CGenerator*>& vOrder) : m_vOrder(vOrder) {}
    TControlPointRank Of(const CControlPoint* p)
    {
        // The second OwnerRank call is a map lookup, since the first stored the result. Point 4 of
        // the first node of the third generator gives (2, 0, 4), which sorts before (2, 1, 0) of
        // the next node.
        return {OwnerRank(p->m_pOwnerNode).first, OwnerRank(p->m_pOwnerNode).second, p->m_nIndex};
    }

  private:
    // Finds the owner's generator in the compute order and the owner in that generator's node
    // list; both searches are linear.
    std::pair<size_t, size_t> OwnerRank(CNode* pOwner)
    {
        const auto it = m_mapOwners.find(pOwner);
        if (it != m_mapOwners.end())
            return it->second;
        // An owner that is null, has no generator or whose generator is not in the compute order
        // keeps the largest rank, so its points sort behind all ranked ones.
        constexpr size_t c_nLast = std::numeric_limits<size_t>::max();
        std::pair<size_t, size_t> rank(c_nLast, c_nLast);
        CGenerator* pGenerator = pOwner != nullptr ? pOwner->GetGenerator() : nullptr;
        const auto itGenerator = std::find(m_vOrder.begin(), m_vOrder.end(), pGenerator);
        if (pGenerator != nullptr && itGenerator != m_vOrder.end())
        {
            rank.first = static_cast<size_t>(itGenerator - m_vOrder.begin());
            const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
            // A node not yet in its generator's list gets the list's size as its place: with 5
            // listed nodes it ranks 5, behind nodes 0 to 4.
            rank.second = static_cast<size_t>(std::find(vNodes.begin(), vNodes.end(), pOwner) - vNodes.begin());
        }
        // The fallback rank is stored too, so an owner that was not found is not searched for
        // again.
        m_mapOwners.emplace(pOwner, rank);
        return rank;
    }
    const std::vector<CGenerator*>& m_vOrder;
    std::map<CNode*, std::pair<size_t, size_t>> m_mapOwners;
};
} // namespace

// The order of the steps matters: the Tree generator is made from the first node template, so the
// templates must exist before it. m_bConstructing stays set until the last line.
CTreeModel::CTreeModel()
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    // A service whose factory is not registered stays null, so users of these pointers must allow
    // for that.
    if (sServices.m_pfnCreateCollisionThread != nullptr)
        m_pCollisionThread = sServices.m_pfnCreateCollisionThread(this);
    if (sServices.m_pfnCreateRuleScript != nullptr)
        m_pRuleScript = sServices.m_pfnCreateRuleScript(this);
    if (sServices.m_pfnCreateOcclusion != nullptr)
        m_pOcclusion = sServices.m_pfnCreateOcclusion(this);
    if (sServices.m_pfnCreateAssets != nullptr)
        m_pAssets = sServices.m_pfnCreateAssets(this);

    SetName("Tree Model");
    // The level-of-detail curves keep everything until the Tree generator's settings arrive.
    for (EyeBezierSpline* pCurve : {&m_cLodBranchesCurve, &m_cLodDecorationsCurve, &m_cLodLeavesCurve,
                                    &m_cLodFrondsCurve, &m_cLodGrowScaleCurve})
        pCurve->SetPreset(1);
    CreateCurveProperties();
    CreateLeafMeshes();
    CreateNodeTemplates();
    CreateTreeGenerator();
    // Without a root node, because the template or the node class was missing, no compute is
    // requested here.
    if (m_pRootNode != nullptr)
        m_bNeedsCompute = true;
    m_uiDrawFlags = c_uiDefaultDrawFlags;
    const SSceneObjectFactories& sScene = GetSceneObjectFactories();
    // The light is created only when it can also be converted to its framework object, because the
    // destructor deletes it through that conversion.
    if (sScene.m_pfnCreateLight != nullptr && sScene.m_pfnLightObject != nullptr)
        m_pLight = sScene.m_pfnCreateLight();
    m_pFan = CreateFan(this);
    InitShaderSlots();
    LoadBlendMaskList();
    m_bConstructing = false;
}

// The collision thread goes first, since it was created with a pointer to this model and must not
// run while the objects are deleted. Pointers are cleared after each deletion, so that later steps
// do not meet a stale one.
CTreeModel::~CTreeModel()
{
    StopCollisionThread();
    delete m_pCollisionThread;
    m_pCollisionThread = nullptr;
    delete GetLightObject();
    m_pLight = nullptr;

    delete GetFanObject(m_pFan);
    m_pFan = nullptr;

    DeleteAllObjects(true, true);
    // DeleteAllObjects leaves the scene cameras alone, so they need their own call.
    DeleteSceneCameras();

    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    delete m_pGrowthCurve;
    m_pGrowthCurve = nullptr;
    delete m_pWindCurve;
    m_pWindCurve = nullptr;
    // The timeline record holds plain copies of the two curve pointers. They are cleared because
    // the record is destroyed after this body and must not refer to deleted curves.
    m_sTimelineData.m_pGrowthCurve = nullptr;
    m_sTimelineData.m_pWindCurve = nullptr;

    delete m_pRuleScript;
    m_pRuleScript = nullptr;
    delete m_pOcclusion;
    m_pOcclusion = nullptr;
    // The asset library is deleted through the registered function; without one the pointer is
    // only cleared.
    if (m_pAssets != nullptr && GetModelServiceFactories().m_pfnDeleteAssets != nullptr)
        GetModelServiceFactories().m_pfnDeleteAssets(m_pAssets);
    m_pAssets = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction steps

void CTreeModel::CreateCurveProperties()
{
    // Makes one curve property that uses its own profile curve instead of parent curves.
    // EnsureProfileCurve must come before GetProfileSpline, whose spline then takes the preset.
    auto Create = [this](const char* szName, int nPreset)
    {
        CSplineProperty* pCurve = new CSplineProperty(szName, this);
        pCurve->m_bUseParentCurves = 0;
        pCurve->m_bUseProfileCurve = 1;
        pCurve->NotifyChanged();
        pCurve->EnsureProfileCurve();
        pCurve->GetProfileSpline().SetPreset(nPreset);
        return pCurve;
    };
    m_pGrowthCurve = Create("Growth", c_nGrowthCurvePreset);
    // The record shares the curve with the model, which stays the owner.
    m_sTimelineData.m_pGrowthCurve = m_pGrowthCurve;
    m_pWindCurve = Create("Wind Strength", c_nWindCurvePreset);
    m_sTimelineData.m_pWindCurve = m_pWindCurve;
}

// Makes the level 0 generator and its single node "Tree". If no template exists, neither is made;
// if the node cannot be created, the generator stays listed and m_pRootNode stays null.
void CTreeModel::CreateTreeGenerator()
{
    // The first template is taken as the one of the first entry in g_aNodeTemplateKinds, so the
    // template list must keep that order.
    CNode* pTemplate = m_vNodeTemplates.empty() ? nullptr : m_vNodeTemplates.front();
    if (pTemplate == nullptr)
    {
        EyePrintf(g_pSysApp,
                  "<error>The tree model has no template of the node kind [%s]; it has no Tree generator.\n",
                  g_aNodeTemplateKinds[0].m_szTypeKey);
        return;
    }
    CGenerator* pTreeGenerator = new CGenerator(this, pTemplate);
    AddGenerator(pTreeGenerator);
    pTreeGenerator->SetLevel(0);

    CNode* pRoot = CNodeFactory::CreateNode(g_aNodeTemplateKinds[0].m_szTypeKey);
    if (pRoot == nullptr)
        return;
    pRoot->SetName("Tree");
    AddChild(pRoot, true);
    // The node is tied to its generator in both directions, before the seeds are assigned and
    // before it becomes the model's root.
    pRoot->SetGenerator(pTreeGenerator);
    pTreeGenerator->AddNode(pRoot);
    pTreeGenerator->AssignNodeSeeds(pRoot, false, true);
    m_pRootNode = pRoot;
    pRoot->Invalidate();
}

void CTreeModel::InitShaderSlots()
{
    // Both arrays have c_nGeometryKindCount entries, indexed by geometry kind. A kind's bit is
    // tested against the draw flags: the default word 7711 lacks 32, 128 and 256, so kinds 12, 13
    // and 14 start switched off.
    std::copy(std::begin(c_aShaderSlotDefaults), std::end(c_aShaderSlotDefaults), std::begin(m_aShaderSlots));
}

EyeDisplayObject* CTreeModel::GetLightObject() const
{
    // The conversion goes through the registered function, as EyeLight is only forward declared
    // here.
    const SSceneObjectFactories& sScene = GetSceneObjectFactories();
    return m_pLight != nullptr && sScene.m_pfnLightObject != nullptr ? sScene.m_pfnLightObject(m_pLight)
                                                                     : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Framework overrides

EyeGuid CTreeModel::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0xE6, 0x89, 0x9E, 0x84, 0x35, 0xEE, 0x14, 0x49,
                                               0xA5, 0x55, 0x90, 0x2D, 0xE4, 0x48, 0x39, 0x91};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CTreeModel::GetClassName() const
{
    return "TreeModel";
}

bool CTreeModel::IsAnimating()
{
    return m_bComputedSinceDraw;
}

bool CTreeModel::Supports3DRendering()
{
    return true;
}

void CTreeModel::DrawBoundingBox(SViewState*, bool) {}

bool CTreeModel::SkipsChildTraversal()
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Object lists

void CTreeModel::AddGenerator(CGenerator* pGenerator)
{
    // Null and already listed generators are ignored, so that no generator is owned twice.
    if (pGenerator != nullptr &&
        std::find(m_vGenerators.begin(), m_vGenerators.end(), pGenerator) == m_vGenerators.end())
        m_vGenerators.push_back(pGenerator);
}

void CTreeModel::AddNodeTemplate(CNode* pTemplate)
{
    if (pTemplate != nullptr &&
        std::find(m_vNodeTemplates.begin(), m_vNodeTemplates.end(), pTemplate) == m_vNodeTemplates.end())
        m_vNodeTemplates.push_back(pTemplate);
}

CGenerator* CTreeModel::FindTreeGenerator() const
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsRootGenerator())
            return pGenerator;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Small services

void CTreeModel::AddHandDrawnInsert(CNode* pNode, int nSegment)
{
    m_mapHandDrawnInserts[pNode] = nSegment;
}

void CTreeModel::AddDebugArrow(const SDebugArrow& sArrow)
{
    // The lock also covers MoveFollowingDebugArrows; code that touches m_vDebugArrows while
    // generators compute needs the same mutex.
    std::lock_guard<std::mutex> cLock(m_cDebugArrowMutex);
    m_vDebugArrows.push_back(sArrow);
}

void CTreeModel::MoveFollowingDebugArrows(const EyeVec3& vPoint)
{
    std::lock_guard<std::mutex> cLock(m_cDebugArrowMutex);
    for (SDebugArrow& rArrow : m_vDebugArrows)
        if (rArrow.m_bFlag)
            rArrow.m_vStart = vPoint;
}

bool CTreeModel::AnySelected() const
{
    return std::any_of(m_vGenerators.begin(), m_vGenerators.end(),
                       [](CGenerator* pGenerator) { return pGenerator->IsSelected(); });
}

void CTreeModel::AppendNodesForDisplay(std::vector<CNode*>& vNodes) const
{
    // Walks the compute order, not m_vGenerators, so a generator that is not in that order
    // contributes nothing.
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate != nullptr && pTemplate->ListsNodesForSelection())
            vNodes.insert(vNodes.end(), pGenerator->GetNodes().begin(), pGenerator->GetNodes().end());
    }
}

void CTreeModel::OnNodeRemoved(CNode* pNode)
{
    if (pNode == nullptr)
        return;
    // Nothing the model keeps may point at a node that is gone.
    ForgetObject(pNode);
    if (m_pDropNode == pNode)
        m_pDropNode = nullptr;
    m_mapLodStates.erase(pNode);
    if (m_pNodeGuidIndex != nullptr)
    {
        // The entry is erased only when it holds this very node: another node may be indexed under
        // the same GUID and must stay findable.
        const auto it = m_pNodeGuidIndex->find(pNode->m_guid);
        if (it != m_pNodeGuidIndex->end() && it->second == pNode)
            m_pNodeGuidIndex->erase(it);
    }
}

// Inserts the point at its rank; null and already listed points are ignored. The ranks are worked
// out afresh for each call, as the compute order may have changed since the last one.
void CTreeModel::AddControlPoint(CControlPoint* pPoint)
{
    if (pPoint == nullptr ||
        std::find(m_vControlPoints.begin(), m_vControlPoints.end(), pPoint) != m_vControlPoints.end())
        return;
    pPoint->m_bRegistered = true;
    // After every point that ranks before it or with it: the points of one owner stay in chain order.
    CControlPointRanks cRanks(m_vComputeOrder);
    const TControlPointRank rank = cRanks.Of(pPoint);
    auto itPlace = m_vControlPoints.end();
    // Searches from the back, which ends at once when points arrive in order. With ranks (0,0,0),
    // (0,0,1), (1,0,0) listed, a point of rank (0,0,2) moves in front of the last one. The strict
    // comparison puts equal ranks in order of arrival, and a null entry ends the search.
    while (itPlace != m_vControlPoints.begin() && *(itPlace - 1) != nullptr && rank < cRanks.Of(*(itPlace - 1)))
        --itPlace;
    m_vControlPoints.insert(itPlace, pPoint);
    // The active window lists the point among its scene objects, so that its frame draws and picks
    // it like any other; the point leaves that list again when it is deleted. Only a display system
    // with a scene (a root object list) takes it: a bare document keeps no objects.
    EyeDisplaySystem* pDisplay = g_pSysApp != nullptr ? g_pSysApp->GetActiveDisplaySystem() : nullptr;
    // A point that already belongs to a display system is not added again.
    if (pDisplay != nullptr && pDisplay->GetRootObjectList() != nullptr &&
        pPoint->m_pDisplaySystem == nullptr)
    {
        pPoint->m_pDisplaySystem = pDisplay;
        pDisplay->AddDisplayObject(pPoint);
    }
}

void CTreeModel::CollectGeneratorPickables(std::vector<EyeDisplayObject*>& vObjects)
{
    for (CControlPoint* p : m_vControlPoints)
        if (p != nullptr && !p->IsHiddenOrIsolated())
            vObjects.push_back(p);
}

void CTreeModel::RemoveControlPoints(CNode* pNode, bool bForce)
{
    if (m_vControlPoints.empty())
        return;
    if (pNode != nullptr)
    {
        auto Owned = [pNode](const CControlPoint* p) { return p != nullptr && p->m_pOwnerNode == pNode; };
        // One selected point keeps all points of the node, so that the user does not lose a point
        // being edited.
        if (!bForce && std::any_of(m_vControlPoints.begin(), m_vControlPoints.end(),
                                   [&](const CControlPoint* p) { return Owned(p) && p->IsSelected(); }))
            return;
        // The points leave the list before the owner rebuilds, because the rebuild may release the
        // objects the list points to.
        m_vControlPoints.erase(std::remove_if(m_vControlPoints.begin(), m_vControlPoints.end(), Owned),
                               m_vControlPoints.end());
        pNode->RebuildControlPoints();
        return;
    }
    // The owners are collected before the list is emptied, as they can only be reached through its
    // points. The set holds each owner once, so a node with many points rebuilds once.
    std::set<CNode*> setOwners;
    for (CControlPoint* p : m_vControlPoints)
        if (p != nullptr && p->m_pOwnerNode != nullptr)
            setOwners.insert(p->m_pOwnerNode);
    m_vControlPoints.clear();
    for (CNode* pOwner : setOwners)
        pOwner->RebuildControlPoints();
}

void CTreeModel::GrowControlPointSelection()
{
    // The neighbours are gathered first, so that one call grows each selected run by one point at
    // either end.
    std::vector<CControlPoint*> vGrown;
    for (CControlPoint* p : m_vControlPoints)
    {
        if (p == nullptr || !p->IsSelected())
            continue;
        // With points 2 and 3 of a chain selected, 1 and 4 are gathered. The search in vGrown
        // keeps a point that lies between two selected ones from being added twice.
        for (CControlPoint* pNeighbour : {p->m_pPrevPoint, p->m_pNextPoint})
            if (pNeighbour != nullptr && !pNeighbour->IsSelected() &&
                std::find(vGrown.begin(), vGrown.end(), pNeighbour) == vGrown.end())
                vGrown.push_back(pNeighbour);
    }
    for (CControlPoint* p : vGrown)
        p->EyeDisplayObject::SetSelected(true);
    m_bGrowControlPointSelection = false;
}

void CTreeModel::ShrinkControlPointSelection()
{
    // A selected point stays only inside a run: both neighbours exist and are selected. The test ends
    // for all points before any is deselected, so each run loses exactly its two end points.
    std::vector<CControlPoint*> vEnds;
    // With points 2 to 5 selected, 2 and 5 are gathered and 3 and 4 stay. A run of one or two
    // points vanishes entirely, and the first and last point of a chain never count as inside.
    for (CControlPoint* p : m_vControlPoints)
        if (p != nullptr && p->IsSelected() &&
            !(p->m_pPrevPoint != nullptr && p->m_pNextPoint != nullptr && p->m_pPrevPoint->IsSelected() &&
              p->m_pNextPoint->IsSelected()))
            vEnds.push_back(p);
    for (CControlPoint* p : vEnds)
        p->EyeDisplayObject::SetSelected(false);
    m_bShrinkControlPointSelection = false;
}

void CTreeModel::QueueControlPointRemoval(CNode* pNode)
{
    // Nothing is checked here: a node queued twice is listed twice.
    m_vControlPointRemovals.push_back(pNode);
}
