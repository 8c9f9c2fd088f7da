// The per-pass compute walk of a node: its update, the generation of its children from the placements
// of its child generators, and the small recursive walks over the node tree.

#include "model/graph/Node.h"

#include "eye/EyeSysApp.h"
#include "model/graph/AffinityLoop.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/Placement.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// A hidden generator's nodes compute only when the generator has descendants or collections.
bool GeneratorBlocksCompute(CGenerator* pGenerator)
{
    return pGenerator && pGenerator->IsHidden() && !pGenerator->m_bHasDescendants &&
           !pGenerator->HasCollections();
}

// The nodes no compute step takes: hidden, isolated, rejected by a proxy, or of a generator that
// blocks its nodes' compute.
bool IsLeftOutOfCompute(CNode* pNode)
{
    return pNode->IsHiddenOrIsolated() || pNode->m_bRejected || GeneratorBlocksCompute(pNode->GetGenerator());
}

// One child generator's share of a child generation.
struct SChildWork
{
    CGenerator* m_pGenerator = nullptr;
    std::vector<SPlacement> m_vPlacements;
};

// Seeding a child draws every property of its generator for it: about ten microseconds, for each of
// the dozens of children of a branch. The seeds of one child depend on the child alone, so they are
// shared out (see ParallelForOnIdleWorkers): inside the node update they go to its waiting workers, so
// that the last parents of a level do not hold up the team; outside it (one parent, such as the trunk,
// updates on the calling thread) a team shares them when there are enough of them. A share is worth
// handing out only when it outlasts waking the sleeping worker that takes it (tens of microseconds,
// with the first reads of the generator's properties on that processor): a few children are seeded
// faster where they were placed.
constexpr unsigned c_uiChildrenPerSeedShare = 16;
constexpr unsigned c_uiMinChildrenForSeedTeam = 16;
// A team shares seeding from two shares up: the properties are brought up to date below by then.
static_assert(c_uiMinChildrenForSeedTeam <= 2 * c_uiChildrenPerSeedShare);

void SeedChildren(const std::vector<std::pair<CGenerator*, CNode*>>& vToSeed)
{
    const int nCount = static_cast<int>(vToSeed.size());
    if (nCount >= static_cast<int>(c_uiMinChildrenForSeedTeam) && omp_get_level() == 0)
    {
        // A team reads the child generators' properties at the same time: each is brought up to date
        // first (inside the node update the update has done so before its workers started).
        CGenerator* pLast = nullptr;
        for (const auto& rEntry : vToSeed)
            if (rEntry.first != pLast)
                (pLast = rEntry.first)->RefreshPropertiesForWorkers();
    }
    // Seeding invalidates the child as well.
    ParallelForOnIdleWorkers(nCount, static_cast<unsigned>(nCount), c_uiChildrenPerSeedShare,
                             c_uiMinChildrenForSeedTeam,
                             [&](int i)
                             {
                                 const auto& rEntry = vToSeed[static_cast<size_t>(i)];
                                 rEntry.first->AssignNodeSeeds(rEntry.second, true, true);
                                 rEntry.second->Invalidate();
                             });
}

// A list lent to one child generation from the thread's spare lists of its type and handed back empty
// with its room kept: a parallel update generates the children of thousands of parents per thread
// without growing new lists for each of them (growing lists on every worker meets in the allocator,
// and the lists of a nested child generation are lent in turn).
template <typename T> class CLentList
{
  public:
    CLentList()
    {
        std::vector<std::vector<T>>& rSpare = Spares();
        if (rSpare.empty())
            return;
        m_vList.swap(rSpare.back());
        rSpare.pop_back();
    }
    ~CLentList()
    {
        m_vList.clear();
        if (m_vList.capacity() > 0)
            Spares().push_back(std::move(m_vList));
    }
    CLentList(const CLentList&) = delete;
    CLentList& operator=(const CLentList&) = delete;

    std::vector<T>& operator*() { return m_vList; }

  private:
    static std::vector<std::vector<T>>& Spares()
    {
        thread_local std::vector<std::vector<T>> t_vSpare;
        return t_vSpare;
    }
    std::vector<T> m_vList;
};

// The placement lists of a child generation, taken from the thread's spare lists and handed back
// empty with their room kept (as CLentList does, the lists inside a lent list).
thread_local std::vector<std::vector<SPlacement>> t_vSparePlacements;

struct SChildWorkList
{
    explicit SChildWorkList(size_t nCount) : m_vWork(*m_cWork)
    {
        m_vWork.resize(nCount);
        for (SChildWork& rWork : m_vWork)
        {
            if (t_vSparePlacements.empty())
                continue;
            rWork.m_vPlacements.swap(t_vSparePlacements.back());
            t_vSparePlacements.pop_back();
        }
    }
    ~SChildWorkList()
    {
        for (SChildWork& rWork : m_vWork)
        {
            rWork.m_vPlacements.clear();
            if (rWork.m_vPlacements.capacity() > 0)
                t_vSparePlacements.push_back(std::move(rWork.m_vPlacements));
        }
    }
    SChildWorkList(const SChildWorkList&) = delete;
    SChildWorkList& operator=(const SChildWorkList&) = delete;

    CLentList<SChildWork> m_cWork;
    std::vector<SChildWork>& m_vWork;
};
} // namespace

bool CNode::Update(int32_t nPass)
{
    const bool bPrepassNode = ComputesBeforeWalk(nPass) || NeedsPrepass();
    if (nPass == -1 && !bPrepassNode)
        return false;
    if (nPass >= 0 && bPrepassNode)
        return false;

    if (!UpdateComputesMarks())
    {
        // A rejected node drops its marks: it is not drawn until a proxy takes it back.
        if (m_bRejected)
        {
            m_bNeedsCompute = false;
            m_bNeedsGeometry = false;
            m_bNeedsChildren = false;
        }
        return false;
    }

    CTreeModel* pModel = GetTreeModel();
    const bool bComputeAll = pModel && pModel->m_bComputeAll;
    // The generator-wide flags are written only when they change: every node of a parallel update
    // writing them would pass their cache line from core to core.
    if ((m_bNeedsCompute || m_bNeedsGeometry) && m_pGenerator)
    {
        if (!m_pGenerator->m_bNodesChanged)
            m_pGenerator->m_bNodesChanged = true;
        // After ComputeIfDirty the messages were cleared before the compute: clearing them again
        // would drop what the compute reported.
        if (!m_bComputedBeforeUpdate)
            AddMessage(-1);
    }
    m_bComputedBeforeUpdate = false;

    bool bComputed = false;
    if (m_bNeedsCompute || (bComputeAll && !NeedsPrepass()))
    {
        m_nComputeMarker = 0;
        ComputeNode();
        m_bNeedsCompute = false;
        if (!m_bNeedsGeometry)
            for (EyeDisplayObject* pChild : m_lChildren)
                if (pChild && pChild->IsNode())
                    static_cast<CNode*>(pChild)->MarkGeometrySubtree();
        m_bHasSkin = false;
        m_bNeedsGeometry = true;
        m_bNeedsChildren = true;
        bComputed = true;
    }
    if (m_bNeedsGeometry || bComputeAll)
    {
        ComputeGeometry();
        m_bNeedsGeometry = false;
        bComputed = true;
        // Children placed again in this update are invalidated as they are placed; otherwise the
        // children that read the old skin are brought up to the new one.
        if (!m_bNeedsChildren)
            RefreshChildrenOnRebuiltSkin();
    }
    if (!bComputed && UnweldBeforeChildren())
        bComputed = true;
    if (bComputed)
    {
        m_cRayCast.Release();
        if (m_pGenerator && !m_pGenerator->m_bBatchesDirty)
            m_pGenerator->m_bBatchesDirty = true;
        m_bGeometryUploaded = false;
    }
    if (m_bNeedsChildren)
        GenerateChildren();
    // The node's own bones follow from what it has just computed: they are worked out here, on the
    // thread that computed it while its data is at hand, and the skeleton walk takes them (a degraded
    // pass builds no skeleton).
    if (bComputed && !(pModel && pModel->m_sDegradation.m_bDegradedPass))
        PrepareOwnBones(true);
    m_bVisited = true;
    m_bManipulatorRebuild = true;
    return bComputed;
}

bool CNode::UnweldBeforeChildren()
{
    // An extension welds its first ring into this node's end ring (the joint's normals become the mean
    // of both). Before the children are placed again that ring goes back to this node's own, so that an
    // extension placed anew, or one that is gone, leaves the skin a fresh compute gives; the extensions
    // that stay weld again.
    if (!m_bNeedsChildren || !HasExtensionChild())
        return false;
    ComputeGeometry();
    InvalidateExtensions();
    m_cRayCast.Release();
    if (m_pGenerator && !m_pGenerator->m_bBatchesDirty)
        m_pGenerator->m_bBatchesDirty = true;
    m_bGeometryUploaded = false;
    return true;
}

void CNode::InvalidateExtensions()
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode() && static_cast<CNode*>(pChild)->m_bAtParentEnd)
            static_cast<CNode*>(pChild)->Invalidate();
}

void CNode::RefreshChildrenOnRebuiltSkin()
{
    // A mask that tested the old skin may pass other children on the new one.
    if (ChildMasksReadSkin())
    {
        m_bNeedsChildren = true;
        return;
    }
    // The extensions start from the rebuilt end ring (its turn and frames) and had welded into the old
    // one; children set on the skin's triangles, or welded to it in their compute, stood on the old one.
    // A node that provides its children's placements sets them on anchors of its built mesh, which the
    // children read in their compute.
    const bool bAnchorsOnSkin = ProvidesChildPlacements(0);
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
        {
            CNode* pNode = static_cast<CNode*>(pChild);
            if (pNode->m_bAtParentEnd || pNode->ReadsParentSkinAtPlacement() ||
                (bAnchorsOnSkin && pNode->m_nAnchorIndex >= 0))
                pNode->Invalidate();
            else if (pNode->PassesParentSkinOn())
                pNode->RefreshChildrenOnRebuiltSkin();
            // A node on the parent object takes its radius from the box the rebuilt skin spans.
            if (pNode->PlacesOnParentObject())
            {
                pNode->m_fParentRadius = ParentObjectRadius(*this);
                pNode->m_fParentRadius2 = pNode->m_fParentRadius;
            }
        }
}

bool CNode::HasExtensionChild()
{
    return std::any_of(m_lChildren.begin(), m_lChildren.end(),
                       [](EyeDisplayObject* pChild)
                       { return pChild && pChild->IsNode() && static_cast<CNode*>(pChild)->m_bAtParentEnd; });
}

void CNode::UpdateChildrenOnly()
{
    UnweldBeforeChildren();
    if (m_bNeedsChildren)
        GenerateChildrenUnlocked();
    m_bVisited = true;
}

bool CNode::UpdateComputesMarks()
{
    return (m_pGenerator && m_pGenerator->m_bForceMarked) || !IsLeftOutOfCompute(this);
}

bool CNode::ComputeIfDirty()
{
    if (IsLeftOutOfCompute(this))
        return false;
    CTreeModel* pModel = GetTreeModel();
    if (!m_bNeedsCompute && !(pModel && pModel->m_bComputeAll))
        return false;
    AddMessage(-1);
    ComputeNode();
    m_bComputedBeforeUpdate = true;
    m_bNeedsCompute = false;
    m_bHasSkin = false;
    m_bNeedsGeometry = true;
    m_bNeedsChildren = true;
    return true;
}

void CNode::GenerateChildren()
{
    GenerateChildNodes(true);
}

void CNode::GenerateChildrenUnlocked()
{
    GenerateChildNodes(false);
}

void CNode::GenerateChildNodes(bool bLock)
{
    CTreeModel* pModel = GetTreeModel();
    if (!pModel)
    {
        EyePrintf(g_pSysApp, "<error>Failed to find generation information.  Compute halted.\n");
        m_bNeedsChildren = false;
        return;
    }

    // Creating, linking and deleting nodes changes lists shared by every node of a generator (and node
    // construction advances the shared random position): those steps, and only those, run in one
    // section for all threads. Placing, seeding and framing the children touch only this node and its
    // own children and run outside it.
    // Under a parallel update that collects the shared-list changes (SDeferredChildScope), this node
    // makes and links its new children itself and leaves entering them in their generators' lists,
    // their random tags and the deletions to the caller, which applies them in parent order.
    SDeferredChildChanges* pDeferred = bLock ? s_pDeferredChildChanges : nullptr;
    auto Shared = [bLock, pDeferred](auto&& fnWork)
    {
        if (bLock && !pDeferred)
        {
#pragma omp critical(GrovixGenerateChildren)
            fnWork();
        }
        else
            fnWork();
    };

    CLentList<CLink*> cLinks;
    std::vector<CLink*>& vLinks = *cLinks;
    pModel->GetLinksFrom(m_pGenerator, vLinks);
    if (vLinks.empty())
    {
        if (HasChildNodes())
            Shared(
                [this, pDeferred]
                {
                    const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
                    for (EyeDisplayObject* pChild : vChildren)
                    {
                        if (!pChild || !pChild->IsNode())
                            continue;
                        RemoveChild(pChild, false);
                        if (pDeferred)
                            pDeferred->m_vRemoved.push_back(static_cast<CNode*>(pChild));
                        else
                            static_cast<CNode*>(pChild)->DeleteSubtree(true, true);
                    }
                });
        return;
    }

    m_bExcluded = false;
    const float fSizeScalar = GetSizeScalar();
    const float fScale = fSizeScalar != 0.0f ? 1.0f / fSizeScalar : 0.0f;
    const int32_t nRevision = GetKindRevision();
    const uint32_t uiSeedBase = nRevision >= 8 ? static_cast<uint32_t>(m_iPlacementSeed) : m_uiSeedId;

    SChildWorkList cWork(vLinks.size());
    std::vector<SChildWork>& vWork = cWork.m_vWork;
    for (size_t i = 0; i < vLinks.size(); ++i)
    {
        vWork[i].m_pGenerator = vLinks[i] ? vLinks[i]->GetChild() : nullptr;
        if (!vWork[i].m_pGenerator)
            continue;
        // Under a collecting update the generator's answer whether this node placed the children
        // itself is stored afterwards, that of the last parent in list order: parents on other
        // workers answer at the same time.
        int nParentProvides = -1;
        vWork[i].m_pGenerator->GeneratePlacements(
            uiSeedBase + (nRevision > 8 ? static_cast<uint32_t>(i) : 0u), vWork[i].m_vPlacements,
            GetLength() * fScale, this, false, pDeferred ? &nParentProvides : nullptr);
        if (pDeferred && nParentProvides >= 0)
            pDeferred->AddPlacementAnswer(vWork[i].m_pGenerator, nParentProvides != 0);
    }

    // Extension contest: of two extensions on one spine end, the strictly higher priority stays; on
    // equal priorities the placement of the earlier link loses.
    if (vWork.size() >= 2)
        for (size_t w = 0; w < vWork.size(); ++w)
            for (SPlacement& rExamined : vWork[w].m_vPlacements)
            {
                if (!rExamined.m_bExtension || rExamined.m_bRejected)
                    continue;
                bool bLost = false;
                for (size_t o = 0; o < vWork.size() && !bLost; ++o)
                {
                    if (o == w)
                        continue;
                    for (SPlacement& rOther : vWork[o].m_vPlacements)
                    {
                        if (!rOther.m_bExtension || rOther.m_bRejected ||
                            rOther.m_nExtensionIndex != rExamined.m_nExtensionIndex)
                            continue;
                        if (rExamined.m_fPriority > rOther.m_fPriority)
                            rOther.m_bRejected = 1;
                        else
                        {
                            rExamined.m_bRejected = 1;
                            bLost = true;
                            break;
                        }
                    }
                }
            }

    if (!m_bExcluded)
    {
        // The run of a generator's children in the child list, and where its new children go.
        auto FindRun = [this](CGenerator* pGenerator, size_t& rnStart, size_t& rnEnd)
        {
            auto itFirst = std::find_if(m_lChildren.begin(), m_lChildren.end(),
                                        [&](EyeDisplayObject* pObject) {
                                            return pObject && pObject->IsNode() &&
                                                   static_cast<CNode*>(pObject)->m_pGenerator == pGenerator;
                                        });
            rnStart = static_cast<size_t>(itFirst - m_lChildren.begin());
            rnEnd = rnStart;
            while (rnEnd < m_lChildren.size() && m_lChildren[rnEnd]->IsNode() &&
                   static_cast<CNode*>(m_lChildren[rnEnd])->m_pGenerator == pGenerator)
                ++rnEnd;
            if (itFirst == m_lChildren.end())
                rnStart = rnEnd = 0; // new children go in front of the list
        };

        // Nodes are made or deleted only where a run is shorter than its placements, or longer on a
        // generator that is not hand drawn; a recompute of the same counts takes no lock.
        bool bChangesLists = false;
        for (const SChildWork& rWork : vWork)
        {
            if (!rWork.m_pGenerator)
                continue;
            size_t nRunStart = 0, nRunEnd = 0;
            FindRun(rWork.m_pGenerator, nRunStart, nRunEnd);
            const size_t nRun = nRunEnd - nRunStart;
            if (nRun < rWork.m_vPlacements.size() ||
                (nRun > rWork.m_vPlacements.size() && !rWork.m_pGenerator->m_bHandDrawn))
                bChangesLists = true;
        }

        // The child of each placement (null where a node could not be made) and new children marked,
        // in one list for all child generators (those of vWork[w] from vFirst[w] on), and hand-drawn
        // children left over.
        CLentList<size_t> cFirst;
        CLentList<CNode*> cChildren;
        CLentList<uint8_t> cNew;
        std::vector<size_t>& vFirst = *cFirst;
        std::vector<CNode*>& vChildren = *cChildren;
        std::vector<uint8_t>& vNew = *cNew;
        vFirst.resize(vWork.size() + 1);
        size_t nAllPlacements = 0;
        for (size_t w = 0; w < vWork.size(); ++w)
        {
            vFirst[w] = nAllPlacements;
            if (vWork[w].m_pGenerator)
                nAllPlacements += vWork[w].m_vPlacements.size();
        }
        vFirst[vWork.size()] = nAllPlacements;
        vChildren.assign(nAllPlacements, nullptr);
        vNew.assign(nAllPlacements, 0);
        std::vector<CNode*> vKeptLeftOver;
        auto MatchChildren = [&]()
        {
            for (size_t w = 0; w < vWork.size(); ++w)
            {
                const SChildWork& rWork = vWork[w];
                CGenerator* pGenerator = rWork.m_pGenerator;
                if (!pGenerator)
                    continue;
                size_t nRunStart = 0, nRunEnd = 0;
                FindRun(pGenerator, nRunStart, nRunEnd);
                size_t nNext = nRunStart;
                size_t nInsert = nRunEnd;
                const size_t nPlacements = rWork.m_vPlacements.size();
                CNode** apChildren = vChildren.data() + vFirst[w];
                uint8_t* abNew = vNew.data() + vFirst[w];
                if (nPlacements > nRunEnd - nRunStart)
                {
                    const size_t nMore = nPlacements - (nRunEnd - nRunStart);
                    m_lChildren.reserve(m_lChildren.size() + nMore);
                    if (pDeferred)
                        pDeferred->m_vCreated.reserve(pDeferred->m_vCreated.size() + nMore);
                }
                for (size_t j = 0; j < nPlacements; ++j)
                {
                    if (nNext < nRunEnd)
                    {
                        apChildren[j] = static_cast<CNode*>(m_lChildren[nNext++]);
                        continue;
                    }
                    s_bDeferNodeTag = pDeferred != nullptr;
                    CNode* pChild = pGenerator->CreateNode(static_cast<int32_t>(nPlacements));
                    s_bDeferNodeTag = false;
                    if (!pChild)
                        continue;
                    m_lChildren.insert(m_lChildren.begin() + static_cast<std::ptrdiff_t>(nInsert), pChild);
                    ++nInsert;
                    ++nRunEnd;
                    ++nNext;
                    pChild->SetGenerator(pGenerator);
                    if (pDeferred)
                    {
                        pGenerator->BindForcesToNode(pChild);
                        pDeferred->AddCreated(pChild, pGenerator);
                    }
                    else
                        pGenerator->AddNode(pChild);
                    pChild->LinkTo(this, false);
                    apChildren[j] = pChild;
                    abNew[j] = 1;
                }

                // Children of the generator left over after the last placement.
                std::vector<CNode*> vLeftOver;
                for (size_t k = nNext; k < nRunEnd; ++k)
                    vLeftOver.push_back(static_cast<CNode*>(m_lChildren[k]));
                for (CNode* pChild : vLeftOver)
                {
                    if (pGenerator->m_bHandDrawn)
                    {
                        vKeptLeftOver.push_back(pChild);
                        continue;
                    }
                    RemoveChild(pChild, false);
                    if (pDeferred)
                        pDeferred->m_vRemoved.push_back(pChild);
                    else
                        pChild->DeleteSubtree(true, true);
                }
            }
        };
        if (bChangesLists)
            Shared(MatchChildren);
        else
            MatchChildren();

        // Children that are new or moved, each with the generator that seeds it.
        CLentList<std::pair<CGenerator*, CNode*>> cToSeed;
        std::vector<std::pair<CGenerator*, CNode*>>& vToSeed = *cToSeed;
        for (size_t w = 0; w < vWork.size(); ++w)
        {
            CGenerator* pGenerator = vWork[w].m_pGenerator;
            if (!pGenerator)
                continue;
            for (size_t j = 0; j < vFirst[w + 1] - vFirst[w]; ++j)
            {
                CNode* pChild = vChildren[vFirst[w] + j];
                if (!pChild)
                    continue;
                const SPlacement& rPlacement = vWork[w].m_vPlacements[j];
                const bool bNew = vNew[vFirst[w] + j] != 0;
                pChild->m_uiSeedId = static_cast<uint32_t>(j);
                pChild->m_bParentGeneration = rPlacement.m_bFromParent;
                pChild->SetRejected(rPlacement.m_bRejected);

                const bool bChanged =
                    bNew || pChild->GetRelativeStartPercent() != rPlacement.m_fRelativePercent;
                if (!pGenerator->m_bHandDrawn && !pChild->IsHandDrawn())
                {
                    pChild->SetRelativeStartPercent(rPlacement.m_fRelativePercent);
                    pChild->SetAbsoluteStartPercent(rPlacement.m_fAbsolutePercent);
                    pChild->SetAngleStartPercent(rPlacement.m_fAnglePercent);
                }
                if (bChanged || pChild->GetBaseSizeScalar() != rPlacement.m_fSizeScalar)
                {
                    pChild->SetSizeScalar(rPlacement.m_fSizeScalar);
                    pChild->SetInheritedSizeScalar(GetSizeScalar());
                }
                pChild->SetSink(rPlacement.m_fSinkAmount);
                pChild->m_nFlip = rPlacement.m_nFlip;
                pChild->m_bAtParentEnd = rPlacement.m_bExtension;
                pChild->m_nPlacementCode = static_cast<int16_t>(rPlacement.m_nExtensionIndex);
                pChild->m_bInheritsPrepass = NeedsPrepass() || m_bInheritsPrepass;
                pChild->m_iPlacementSeed = rPlacement.m_iSeed;
                pChild->m_nAnchorIndex = rPlacement.m_nAnchor;
                if (rPlacement.m_bOnMesh)
                {
                    pChild->m_fAbsoluteStartPercent = rPlacement.m_fBaryU;
                    pChild->m_fRelativeStartPercent = rPlacement.m_fBaryV;
                    pChild->m_nAnchorIndex = rPlacement.m_nTriangle;
                    pChild->m_bOnParentMesh = true;
                }
                else
                    pChild->m_bOnParentMesh = false;
                pChild->m_bSiblingExtensions = rPlacement.m_bSiblingExtension;
                if (bChanged)
                    vToSeed.emplace_back(pGenerator, pChild);
                else
                    pChild->Invalidate();
            }
        }
        SeedChildren(vToSeed);
        for (CNode* pChild : vKeptLeftOver)
            pChild->Invalidate();
    }

    OnChildrenChanged();
    m_bNeedsChildren = false;
}

void CNode::ComputeSubtreeNow()
{
    for (EyeDisplayObject* pObject : m_lChildren)
    {
        if (!pObject || !pObject->IsNode())
            continue;
        CNode* pChild = static_cast<CNode*>(pObject);
        pChild->ComputeNode();
        pChild->ComputeGeometry();
        pChild->ComputeSubtreeNow();
    }
    m_bNeedsChildren = false;
}

bool CNode::UpdatePristine()
{
    bool bChildrenPristine = true;
    for (EyeDisplayObject* pObject : m_lChildren)
        if (pObject && pObject->IsNode() && !static_cast<CNode*>(pObject)->UpdatePristine())
            bChildrenPristine = false;
    bool bPristine = false;
    if (bChildrenPristine)
        bPristine = m_vEdits.empty() && !m_pFreeHand && !m_bDeleted && m_pGenerator &&
                    m_pGenerator->GetLevel() != 0 && !IsHandDrawn() && !IsNeverPristine();
    m_bPristine = bPristine;
    return bPristine;
}

bool CNode::FindAncestorByDepthFraction(int32_t nKind, EyeVec3& rvPoint, float t, float fScale)
{
    if (nKind == 4)
        return false;
    int32_t nDepth = 0;
    for (CNode* pAncestor = GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
        ++nDepth;

    int32_t nClimb;
    switch (nKind)
    {
    case 1:
        nClimb = static_cast<int32_t>(std::trunc((nDepth - 2) * 0.8f + 0.5f));
        break;
    case 2:
        nClimb = static_cast<int32_t>(std::trunc((nDepth - 2) * 0.4f + 0.4f));
        break;
    case 3:
        nClimb = static_cast<int32_t>(std::trunc((nDepth - 2) * 0.15f + 0.5f));
        break;
    case 5:
        nClimb = nDepth;
        break;
    default:
        nClimb = nDepth - 2;
        break;
    }

    CNode* pParent = GetParentNode();
    if (!pParent)
    {
        rvPoint = m_vecStart;
        return true;
    }

    // Climb from the parent, remembering the last ancestor on generator level 1.
    CNode* pA = pParent;
    CNode* pLevelOne = nullptr;
    auto Remember = [&](CNode* pNode)
    {
        if (pNode && pNode->m_pGenerator && pNode->m_pGenerator->GetLevel() == 1)
            pLevelOne = pNode;
    };
    Remember(pA);
    for (int32_t i = 0; i < nClimb && pA; ++i)
    {
        pA = pA->GetParentNode();
        Remember(pA);
    }

    if (nKind == 5)
    {
        if (pLevelOne)
            rvPoint =
                pLevelOne->GetStartPosition() + EyeVec3(0.0f, 0.0f, pLevelOne->GetLength() * t * fScale);
        else
            rvPoint = EyeVec3(0.0f, 0.0f, 10.0f * t * fScale);
        return true;
    }
    if (!pA)
        return false;

    if (fScale != 0.0f)
        if (CNode* pB = pA->GetParentNode())
        {
            float c = 0.0f;
            if (pB->m_pGenerator && pB->m_pGenerator->IsRootGenerator())
                pB = pLevelOne;
            else
                c = pA->GetEffectiveStartPercent();
            if (pB)
            {
                const float x = std::clamp(c + (t - c) * fScale, 0.0f, 1.0f);
                EyeMatrix3 matStart, matAttach;
                float fPathValue = 0.0f, fRadius = 0.0f;
                if (pB->AttachChild(x, 0.0f, -1, rvPoint, matStart, matAttach, fPathValue, fRadius, nullptr,
                                    pA->m_uiSeedId, pA->m_pGenerator, true))
                    return true;
            }
        }
    rvPoint = pA->GetStartPosition();
    return true;
}
