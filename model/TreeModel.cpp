/*
 * Keeps the lists of generators, links and node templates, answers graph questions by scanning the
 * link list, and runs the compute pass over the generators. A pass first sorts the generators
 * parents first, then lets edited ones update and all prepare, and finally begins and updates each
 * one in list order, so parents have placed their nodes before a child starts. The pass runs
 * either in one go or in slices that resume from state kept in members. Other methods only mark
 * work as needed by invalidating nodes or raising flags.
 */
#include "model/TreeModel.h"
#include "eye/EyeSysApp.h"
#include "model/Generator.h"
#include "model/Link.h"
#include "model/Node.h"

#include <algorithm>
#include <cstring>

CTreeModel::CTreeModel() = default;

CTreeModel::~CTreeModel()
{
    // Links first (they would touch the generators' nodes when released), then every node, then the
    // generators and the templates.
    for (CLink* pLink : m_vLinks)
        delete pLink;
    m_vLinks.clear();
    // Runs over the whole list before the first delete below, so every generator still exists
    // while any of them destroys its nodes.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->DestroyAllNodes();
    for (CGenerator* pGenerator : m_vGenerators)
        delete pGenerator;
    m_vGenerators.clear();
    for (CNode* pTemplate : m_vNodeTemplates)
        delete pTemplate;
    m_vNodeTemplates.clear();
}

EyeGuid CTreeModel::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0x6B, 0x1E, 0x52, 0x0C, 0x9A, 0x3D, 0x41, 0x47,
                                               0xA2, 0x55, 0x0E, 0x7C, 0x31, 0xB8, 0x94, 0x21};
    EyeGuid guid;
    std::memcpy(guid.Bytes(), s_aBytes, sizeof(s_aBytes));
    return guid;
}

std::string CTreeModel::GetClassName() const
{
    return "TreeModel";
}

// Null and generators already in the list are ignored. The list must hold each pointer once,
// because the destructor deletes every entry.
void CTreeModel::AddGenerator(CGenerator* pGenerator)
{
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

// The link is created and listed even when an end is null; only the level update needs both ends.
// That level follows the latest link alone: a child linked to a parent at level 3 and then to one
// at level 0 stands at 1 until OrderGenerators gives it 4. Generators below the child keep their
// levels until then too.
CLink* CTreeModel::CreateLink(CGenerator* pParent, CGenerator* pChild)
{
    CLink* pLink = new CLink(this);
    pLink->SetParent(pParent);
    pLink->SetChild(pChild);
    m_vLinks.push_back(pLink);
    if (pParent != nullptr && pChild != nullptr)
    {
        pChild->SetLevel(pParent->GetLevel() + 1);
        pChild->m_bEverBeenLinked = true;
    }
    return pLink;
}

CNode* CTreeModel::FindNodeTemplate(const std::string& strTypeName) const
{
    for (CNode* pTemplate : m_vNodeTemplates)
    {
        if (pTemplate->GetTypeName() == strTypeName)
            return pTemplate;
    }
    return nullptr;
}

// Appends to vOut without clearing it. Two links between the same pair list the child twice.
void CTreeModel::GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetParent() == pGenerator && pLink->GetChild() != nullptr)
            vOut.push_back(pLink->GetChild());
    }
}

void CTreeModel::GetParentGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetChild() == pGenerator && pLink->GetParent() != nullptr)
            vOut.push_back(pLink->GetParent());
    }
}

// Returns links with a null parent as well, which GetParentGenerators skips.
void CTreeModel::GetIncomingLinks(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetChild() == pGenerator)
            vOut.push_back(pLink);
    }
}

void CTreeModel::GetOutgoingLinks(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetParent() == pGenerator)
            vOut.push_back(pLink);
    }
}

// vOut doubles as the visited set, so pass it in empty: a generator already in it is neither added
// nor followed. With links A-B, A-C, B-D and C-D, a call for A yields B, C, D. The start generator
// is never added, even when a cycle leads back to it. Although const, the method sets
// m_bHasDescendants on the generators it walks; it never clears the flag.
void CTreeModel::GetDescendantGenerators(CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    // Breadth first; a generator reached twice is listed once, which also ends cycles.
    std::vector<CGenerator*> vLevel = {pGenerator};
    while (!vLevel.empty())
    {
        std::vector<CGenerator*> vNext;
        for (CGenerator* pCurrent : vLevel)
        {
            std::vector<CGenerator*> vChildren;
            GetChildGenerators(pCurrent, vChildren);
            if (!vChildren.empty())
                pCurrent->m_bHasDescendants = true;
            for (CGenerator* pChild : vChildren)
            {
                if (pChild == pGenerator || std::find(vOut.begin(), vOut.end(), pChild) != vOut.end())
                    continue;
                vOut.push_back(pChild);
                vNext.push_back(pChild);
            }
        }
        vLevel.swap(vNext);
    }
}

// The upstream twin of GetDescendantGenerators, with the same use of vOut as visited set, but it
// marks nothing on the generators.
void CTreeModel::GetAncestors(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    std::vector<const CGenerator*> vLevel = {pGenerator};
    while (!vLevel.empty())
    {
        std::vector<const CGenerator*> vNext;
        for (const CGenerator* pCurrent : vLevel)
        {
            std::vector<CGenerator*> vParents;
            GetParentGenerators(pCurrent, vParents);
            for (CGenerator* pParent : vParents)
            {
                if (pParent == pGenerator || std::find(vOut.begin(), vOut.end(), pParent) != vOut.end())
                    continue;
                vOut.push_back(pParent);
                vNext.push_back(pParent);
            }
        }
        vLevel.swap(vNext);
    }
}

bool CTreeModel::HasParentGenerator(const CGenerator* pGenerator) const
{
    return std::any_of(m_vLinks.begin(), m_vLinks.end(),
                       [pGenerator](CLink* pLink) { return pLink->GetChild() == pGenerator; });
}

// Looks one link away in both directions; the generator's own template plays no part in the
// answer.
bool CTreeModel::IsNextToStitch(const CGenerator* pGenerator) const
{
    std::vector<CGenerator*> vNeighbours;
    GetChildGenerators(pGenerator, vNeighbours);
    GetParentGenerators(pGenerator, vNeighbours);
    return std::any_of(vNeighbours.begin(), vNeighbours.end(),
                       [](CGenerator* p) {
                           return p->GetTemplateNode() != nullptr &&
                                  p->GetTemplateNode()->ModifiesParentGeometry();
                       });
}

void CTreeModel::OnPropertyEdited()
{
    if (!m_bDeferredCompute)
        return;
    // Dropping the flag makes this work once: further edits return early until the flag is set
    // again, so a run of edits asks for a single redraw.
    m_bDeferredCompute = false;
    m_bNeedsCompute = true;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Computes nothing itself. The request stays up until ComputeAll or the last slice of
// ComputeProgressive clears it.
void CTreeModel::MarkAllDirty()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        pGenerator->MarkFullUpdate();
        pGenerator->InvalidateAllNodes();
    }
    m_bNeedsCompute = true;
}

void CTreeModel::ApplyHighlightPreference()
{
    if (g_pSysApp != nullptr && g_pSysApp->GetHighlightSelectedGeneratorsNodes())
        m_pHighlighted = nullptr;
}

void CTreeModel::InvalidatePrepassAncestors(CGenerator* pGenerator)
{
    auto ComputesBeforeWalk = [](CGenerator* p)
    { return p->GetTemplateNode() != nullptr && p->GetTemplateNode()->ComputesBeforeWalk(-1); };
    if (pGenerator == nullptr)
    {
        for (CGenerator* p : m_vGenerators)
        {
            if (ComputesBeforeWalk(p))
                p->InvalidateAllNodes();
        }
        return;
    }
    // A generator outside the pre-pass leaves its ancestors as they are. For one inside it,
    // GetAncestors never lists the generator itself, so its own nodes are not invalidated here.
    if (!pGenerator->IsPrepassGenerator())
        return;
    std::vector<CGenerator*> vAncestors;
    GetAncestors(pGenerator, vAncestors);
    for (CGenerator* p : vAncestors)
    {
        if (ComputesBeforeWalk(p))
            p->InvalidateAllNodes();
    }
}

float CTreeModel::GetSliceBudget() const
{
    if (g_pSysApp != nullptr &&
        (g_pSysApp->IsNavigating(0) || g_pSysApp->IsNavigating(1) || g_pSysApp->IsNavigating(2)))
        return 20.0f;
    return 300.0f;
}

void CTreeModel::OnNodeRemoved(CNode* pNode)
{
    // Has to run while the node still exists, since the ray-cast release is called on it. Clearing
    // the pointer keeps the model from holding a destroyed node.
    if (pNode != nullptr && pNode == m_pTrackedNode)
    {
        pNode->ReleaseRayCast();
        m_pTrackedNode = nullptr;
    }
}

void CTreeModel::RemoveControlPoints(CNode*, bool) {}

void CTreeModel::AddDeselectedHandDrawnNode(CNode* pNode)
{
    m_vDeselectedHandDrawnNodes.push_back(pNode);
}

// Works in rounds: each round takes the generators whose parents were all placed in earlier
// rounds. With links A-C, C-D and B-D, the first round holds A and B at level 0, the next C at 1,
// and D waits for C and gets max(1 + 1, 0 + 1) = 2. Within a round the previous list order is
// kept.
void CTreeModel::OrderGenerators()
{
    std::vector<CGenerator*> vOrdered;
    std::vector<CGenerator*> vLevel;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!HasParentGenerator(pGenerator))
        {
            pGenerator->SetLevel(0);
            vLevel.push_back(pGenerator);
        }
    }
    // A generator comes after all of its parents; its level is one below its deepest parent.
    while (!vLevel.empty())
    {
        vOrdered.insert(vOrdered.end(), vLevel.begin(), vLevel.end());
        std::vector<CGenerator*> vNext;
        for (CGenerator* pGenerator : m_vGenerators)
        {
            if (std::find(vOrdered.begin(), vOrdered.end(), pGenerator) != vOrdered.end())
                continue;
            std::vector<CGenerator*> vParents;
            GetParentGenerators(pGenerator, vParents);
            const bool bReady =
                std::all_of(vParents.begin(), vParents.end(),
                            [&vOrdered](CGenerator* p)
                            { return std::find(vOrdered.begin(), vOrdered.end(), p) != vOrdered.end(); });
            if (!bReady)
                continue;
            int32_t nLevel = 0;
            for (CGenerator* pParent : vParents)
                nLevel = std::max(nLevel, pParent->GetLevel() + 1);
            pGenerator->SetLevel(nLevel);
            vNext.push_back(pGenerator);
        }
        vLevel.swap(vNext);
    }
    // Generators on a cycle keep their place after the others.
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // Generators below a cycle land here too, because a parent on the cycle is never placed.
        // Their levels stay as they were.
        if (std::find(vOrdered.begin(), vOrdered.end(), pGenerator) == vOrdered.end())
            vOrdered.push_back(pGenerator);
    }
    m_vGenerators.swap(vOrdered);
}

namespace
{
// Before any node computes, edited generators react to their properties (so that what they invalidate
// upstream, their parents' placements, is computed in the same pass) and every generator prepares
// its pass.
void PrepareGenerators(const std::vector<CGenerator*>& vGenerators)
{
    for (CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator->IsDirty())
            pGenerator->Update();
    }
    // A separate loop, because an update late in the list may still invalidate a parent that
    // stands earlier in it.
    for (CGenerator* pGenerator : vGenerators)
    {
        pGenerator->m_nDepthBelow = pGenerator->GetDepthBelow(true, false) - 1;
        pGenerator->UpdateActiveState();
        pGenerator->PrepareCompute();
    }
}

// A generator's own start of the pass, when its turn comes (its parents have placed its nodes).
void BeginGeneratorPass(CGenerator* pGenerator)
{
    // Catches a generator that became dirty after PrepareGenerators had run.
    if (pGenerator->IsDirty())
        pGenerator->Update();
    pGenerator->CollectVisibleNodes();
    pGenerator->BeginPass(false);
}
} // namespace

bool CTreeModel::ComputeAll()
{
    m_bGeneratorCompute = true;
    OrderGenerators();
    bool bAnyChanged = false;
    m_cPassBounds = EyeBounds();
    PrepareGenerators(m_vGenerators);
    // Both kinds of pass hand this empty list to the generators, so m_vForces is not used.
    const std::vector<CForceObject*> vNoForces;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        BeginGeneratorPass(pGenerator);
        pGenerator->UpdateNodes(m_cPassBounds, vNoForces, bAnyChanged);
    }
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->m_cMessages.Collect();
    m_bGeneratorCompute = false;
    m_bNeedsCompute = false;
    return bAnyChanged;
}

// The first call sets up the pass; later calls skip that and go on at m_nProgressiveGenerator. If
// the first slice finishes generator 0 and runs out in generator 1, the next call resumes 1
// without beginning it again. The position is an index, so the generator list must keep its order
// between slices. rbAnyChanged is not reset here; the caller initialises it before the pass.
bool CTreeModel::ComputeProgressive(bool bProgressive, bool& rbAnyChanged)
{
    m_bGeneratorCompute = true;
    if (!m_bProgressivePass)
    {
        OrderGenerators();
        m_cPassBounds = EyeBounds();
        m_cComputeTimer.Start();
        m_nProgressiveGenerator = 0;
        m_bProgressivePass = true;
        m_bCurrentGeneratorPrepared = false;
        PrepareGenerators(m_vGenerators);
    }
    // Restarted by every call, while m_cComputeTimer starts once and spans the whole pass.
    m_cSliceTimer.Start();
    const std::vector<CForceObject*> vNoForces;
    while (m_nProgressiveGenerator < m_vGenerators.size())
    {
        if (!m_bCurrentGeneratorPrepared)
        {
            BeginGeneratorPass(m_vGenerators[m_nProgressiveGenerator]);
            m_bCurrentGeneratorPrepared = true;
        }
        bool bDone = false;
        m_vGenerators[m_nProgressiveGenerator]->UpdateNodesProgressive(
            m_cPassBounds, vNoForces, rbAnyChanged, m_cSliceTimer, bDone, m_cComputeTimer, bProgressive);
        if (!bDone)
        {
            // Lowered between slices so that the flag is up only while generators are really
            // computing; the next call raises it again. m_bNeedsCompute is left alone, as the pass
            // is unfinished.
            m_bGeneratorCompute = false;
            return false;
        }
        ++m_nProgressiveGenerator;
        m_bCurrentGeneratorPrepared = false;
    }
    // Messages are collected only once every generator is done, so an interrupted slice never gets
    // here.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->m_cMessages.Collect();
    m_bProgressivePass = false;
    m_bGeneratorCompute = false;
    m_bNeedsCompute = false;
    return true;
}
