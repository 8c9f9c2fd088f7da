// Placement of the generator icons: the Standard and Compact layouts, the layout bounds, the order
// values, arranging by links with its animation, orientation and framing.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "generators/leaf/LeafNode.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <set>

namespace
{
// Columns are 4 layout units apart, and so are levels.
constexpr float c_fGridStep = 4.0f;

// One node of the Standard layout tree; a null generator is a spacer (or the invisible root).
struct SLayoutNode
{
    CGenerator* m_pGenerator = nullptr;
    int m_nColumn = 0;
    std::vector<std::unique_ptr<SLayoutNode>> m_vChildren;
    // UpdateShiftFlags sets both flags from the row neighbours as they stand at that moment. Any
    // later Shift makes them stale, so they have to be rebuilt before the next ChainCanShift.
    bool m_bCanShiftLeft = false;
    bool m_bCanShiftRight = false;
};

using TRows = std::vector<std::vector<SLayoutNode*>>;

// Moves the whole subtree, so distances inside it stay as they were. Row neighbours are not looked
// at: the caller either checks the room first with ChainCanShift or repairs the rows with
// ResolveOverlaps.
void Shift(SLayoutNode* pNode, int nDelta)
{
    pNode->m_nColumn += nDelta;
    for (auto& pChild : pNode->m_vChildren)
        Shift(pChild.get(), nDelta);
}

// Nodes land in a row in the order they are visited, and that order is the left-to-right order
// which the later passes keep. The rows hold plain pointers; the tree owns the nodes through
// unique_ptr, so their addresses survive growing child vectors.
void AppendToRow(TRows& rRows, int nLevel, SLayoutNode* pNode)
{
    // A negative level shares row 0. The table keeps at least one empty row below the deepest
    // node: level 3 put into an empty table gives five rows.
    const size_t nRow = static_cast<size_t>(std::max(0, nLevel));
    if (rRows.size() < nRow + 2)
        rRows.resize(nRow + 2);
    rRows[nRow].push_back(pNode);
}

bool IsChildOf(CTreeModel* pModel, CGenerator* pChild, CGenerator* pParent)
{
    std::vector<CGenerator*> vParents;
    pModel->GetParents(pChild, vParents);
    return std::find(vParents.begin(), vParents.end(), pParent) != vParents.end();
}

// Depth first, with siblings in the order of the model's generator list. A generator with several
// parents goes under the first one that reaches it, since rPlaced then hides it from the others.
void BuildSubtree(CTreeModel* pModel, SLayoutNode* pNode, int nLevel, TRows& rRows,
                  std::set<CGenerator*>& rPlaced)
{
    CGenerator* pGenerator = pNode->m_pGenerator;
    for (CGenerator* pChild : pModel->m_vGenerators)
    {
        if (pChild == nullptr || pChild->m_bHiddenByCollapse || rPlaced.count(pChild) != 0 ||
            !IsChildOf(pModel, pChild, pGenerator))
            continue;
        const int nChildLevel = pChild->GetLevel();
        // A child that is not deeper than its parent is passed over without being marked as
        // placed, so a shallower parent can still take it.
        if (nChildLevel <= nLevel)
            continue;
        SLayoutNode* pUnder = pNode;
        // Spacers fill skipped levels so that the depth in the tree equals the row. With a parent
        // at level 1 and a child at level 4, spacers go into rows 2 and 3, where they also hold
        // the column free for the link.
        for (int nSpacer = nLevel + 1; nSpacer < nChildLevel; ++nSpacer)
        {
            pUnder->m_vChildren.push_back(std::make_unique<SLayoutNode>());
            pUnder = pUnder->m_vChildren.back().get();
            AppendToRow(rRows, nSpacer, pUnder);
        }
        pUnder->m_vChildren.push_back(std::make_unique<SLayoutNode>());
        SLayoutNode* pChildNode = pUnder->m_vChildren.back().get();
        pChildNode->m_pGenerator = pChild;
        AppendToRow(rRows, nChildLevel, pChildNode);
        // A damaged file may link in a cycle: each generator gets one node.
        rPlaced.insert(pChild);
        BuildSubtree(pModel, pChildNode, nChildLevel, rRows, rPlaced);
    }
}

// Post-order: children packed first, then they move right under the node, or the node over them.
void Pack(SLayoutNode* pNode)
{
    for (auto& pChild : pNode->m_vChildren)
        Pack(pChild.get());
    if (pNode->m_vChildren.empty())
        return;
    const int nFirst = pNode->m_vChildren.front()->m_nColumn;
    // After this step and the max below, the node and its first child share a column. Node at 3
    // with children at 1 and 2: delta 2 moves them to 3 and 4. Node at 3 with its first child at
    // 5: the node goes to 5. Columns grow or stay, they do not shrink.
    if (nFirst < pNode->m_nColumn)
    {
        const int nDelta = pNode->m_nColumn - nFirst;
        for (auto& pChild : pNode->m_vChildren)
            Shift(pChild.get(), nDelta);
    }
    pNode->m_nColumn = std::max(pNode->m_nColumn, pNode->m_vChildren.front()->m_nColumn);
}

// Sweeps each row from left to right and pushes a node to the column after its left neighbour when
// they touch or cross: 2, 2, 3 becomes 2, 3, 4. Rows run from the top down because a push carries
// the subtree along, which can create new overlaps in the rows below.
void ResolveOverlaps(TRows& rRows)
{
    for (std::vector<SLayoutNode*>& rRow : rRows)
        for (size_t i = 1; i < rRow.size(); ++i)
            if (rRow[i]->m_nColumn <= rRow[i - 1]->m_nColumn)
                Shift(rRow[i], rRow[i - 1]->m_nColumn + 1 - rRow[i]->m_nColumn);
}

// Needs at least one child. The outer two children decide and the division drops the fraction:
// children at 1 and 4 give column 2.
int CentreColumn(const SLayoutNode* pNode)
{
    return (pNode->m_vChildren.front()->m_nColumn + pNode->m_vChildren.back()->m_nColumn) / 2;
}

// Children come first, because the centre of a node depends on their final columns. The node moves
// without its subtree, so it can land on a row neighbour; the caller runs ResolveOverlaps
// afterwards.
void CentreOverChildren(SLayoutNode* pNode)
{
    for (auto& pChild : pNode->m_vChildren)
        CentreOverChildren(pChild.get());
    if (!pNode->m_vChildren.empty())
        pNode->m_nColumn = CentreColumn(pNode);
}

// A side is free at the end of a row or when at least one empty column lies before the neighbour.
// In a row with columns 2, 3 and 5, the node at 3 cannot go left but can go right.
void UpdateShiftFlags(TRows& rRows)
{
    for (std::vector<SLayoutNode*>& rRow : rRows)
        for (size_t i = 0; i < rRow.size(); ++i)
        {
            SLayoutNode* pNode = rRow[i];
            pNode->m_bCanShiftLeft = i == 0 || rRow[i - 1]->m_nColumn < pNode->m_nColumn - 1;
            pNode->m_bCanShiftRight = i + 1 == rRow.size() || rRow[i + 1]->m_nColumn > pNode->m_nColumn + 1;
        }
}

// Shifting a subtree moves its outer edge in the rows below as well, so the node, its outermost
// child on that side, that child's outermost child and so on must all have room. One blocked node
// stops the move.
bool ChainCanShift(const SLayoutNode* pNode, bool bRight)
{
    for (const SLayoutNode* p = pNode; p != nullptr;
         p = p->m_vChildren.empty() ? nullptr
                                    : (bRight ? p->m_vChildren.back().get() : p->m_vChildren.front().get()))
        if (!(bRight ? p->m_bCanShiftRight : p->m_bCanShiftLeft))
            return false;
    return true;
}

// Moves one child of pParent (or one node inside a child's subtree) one column toward its ideal
// column; true when something moved.
bool NudgeOnce(SLayoutNode* pParent)
{
    // The ideal places are consecutive columns around the parent. A parent at column 6 with three
    // children wants them at 5, 6 and 7; with four children, at 4, 5, 6 and 7.
    int nIdeal = pParent->m_nColumn - static_cast<int>(pParent->m_vChildren.size()) / 2;
    for (auto& pChildOwner : pParent->m_vChildren)
    {
        SLayoutNode* pChild = pChildOwner.get();
        // Deeper nodes are tried first. The search ends at the first move, because that move
        // outdates the shift flags of the nodes around it.
        if (NudgeOnce(pChild))
            return true;
        if (pChild->m_nColumn < nIdeal && ChainCanShift(pChild, true))
        {
            Shift(pChild, 1);
            return true;
        }
        if (pChild->m_nColumn > nIdeal && ChainCanShift(pChild, false))
        {
            Shift(pChild, -1);
            return true;
        }
        // The ideal column advances even when the child is blocked, so each later sibling keeps
        // its own place.
        ++nIdeal;
    }
    return false;
}

// Turns columns and rows into layout positions: column 3 in row 2 becomes (12, 8). Spacers get no
// position and do not widen the bounds, but their children are still visited.
void AssignTargets(const SLayoutNode* pNode, int nRow, SGridBox& rBounds)
{
    if (pNode->m_pGenerator != nullptr)
    {
        const EyeVec2 vTarget(c_fGridStep * static_cast<float>(pNode->m_nColumn),
                              c_fGridStep * static_cast<float>(nRow));
        pNode->m_pGenerator->SetGraphPosition(vTarget, false);
        rBounds.fMinX = std::min(rBounds.fMinX, vTarget.x);
        rBounds.fMinY = std::min(rBounds.fMinY, vTarget.y);
        rBounds.fMaxX = std::max(rBounds.fMaxX, vTarget.x);
        rBounds.fMaxY = std::max(rBounds.fMaxY, vTarget.y);
    }
    for (const auto& pChild : pNode->m_vChildren)
        AssignTargets(pChild.get(), nRow + 1, rBounds);
}

// A generator without a template does not count as a leaf, so one such descendant clears
// m_bLeafOnlyDescendants of its ancestors.
bool IsLeafKind(CNode* pTemplate)
{
    return pTemplate != nullptr &&
           (pTemplate->IsLeafLike() || dynamic_cast<CLeafNode*>(pTemplate) != nullptr);
}
} // namespace

// Landscape is a quarter turn of the layout, with levels running along x. (4, 8) becomes (8, -4),
// and ViewToLayout turns that back into (4, 8). The two functions must stay exact inverses.
EyeVec2 CGenerationEditor::LayoutToView(const EyeVec2& v)
{
    return s_bLandscape ? EyeVec2(v.y, -v.x) : v;
}

EyeVec2 CGenerationEditor::ViewToLayout(const EyeVec2& v)
{
    return s_bLandscape ? EyeVec2(-v.y, v.x) : v;
}

// The order matters: the targets and bounds come first, then the margins, then the animation step,
// and the order values last because they are sorted by position.
void CGenerationEditor::LayoutGenerators()
{
    if (m_pTreeModel == nullptr)
        return;
    m_cLayoutBounds = SGridBox();
    if (m_pTreeModel->m_vGenerators.empty())
        m_cLayoutBounds = SGridBox(-10.0f, 0.0f, 10.0f, 2.5f);
    else if (s_bCompact)
        LayoutCompact();
    else
        LayoutStandard();

    SGridBox& b = m_cLayoutBounds;
    // A box whose minimum does not exceed its maximum on both axes is kept even if IsValid refuses
    // it, as with a single icon, whose box has no extent.
    if (!b.IsValid() && !(b.fMinX <= b.fMaxX && b.fMinY <= b.fMaxY))
        b = SGridBox(0.0f, 0.0f, 0.0f, 0.0f);
    // Adds room around the icon centres and keeps a smallest box, so that few icons are not zoomed
    // to an extreme size. One icon at (0, 0) gives -3.23 to 3.23 on both axes; icons from x 0 to 4
    // end at 5.5.
    b.fMinX = std::min(b.fMinX - 1.5f, -3.23f);
    b.fMaxX = std::max(b.fMaxX + 1.5f, 3.23f);
    b.fMinY = std::min(b.fMinY - 2.15f, -3.23f);
    b.fMaxY = std::max(b.fMaxY + 2.15f, 3.23f);

    std::vector<CGenerator*> vParents;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        vParents.clear();
        m_pTreeModel->GetParents(pGenerator, vParents);
        if (vParents.empty())
            pGenerator->UpdateCollapseAnimation(m_fAnimFraction);
    }
    UpdateOrderValues();

    std::vector<CGenerator*> vDescendants;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        vDescendants.clear();
        m_pTreeModel->GetDescendants(pGenerator, vDescendants);
        // With no descendants std::all_of answers true, so a generator at the end of a branch has
        // the flag set.
        pGenerator->m_bLeafOnlyDescendants =
            std::all_of(vDescendants.begin(), vDescendants.end(),
                        [](CGenerator* p) { return IsLeafKind(p->GetTemplateNode()); });
    }
}

// Ignores the links: the visible generators of a level form one row in list order, centred on x =
// 0. Three generators are 8 units wide and stand at -4, 0 and 4.
void CGenerationEditor::LayoutCompact()
{
    std::vector<std::vector<CGenerator*>> vRows;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (pGenerator->m_bHiddenByCollapse)
            continue;
        const size_t nRow = static_cast<size_t>(std::max(0, pGenerator->GetLevel()));
        if (vRows.size() < nRow + 1)
            vRows.resize(nRow + 1);
        vRows[nRow].push_back(pGenerator);
    }
    const size_t nRootCount = vRows.empty() ? 0 : vRows[0].size();
    // The message is all that happens; the layout goes on with any number of start nodes.
    if (nRootCount != 1)
        EyePrintf(g_pSysApp, "<error>Failure to find exactly one start node (found %d).\n",
                  static_cast<int>(nRootCount));
    float fWidest = 0.0f;
    for (size_t i = 0; i < vRows.size(); ++i)
    {
        const std::vector<CGenerator*>& rRow = vRows[i];
        if (rRow.empty())
            continue;
        // The check for an empty row above must stay before this line, since size() - 1 would wrap
        // around for an unsigned zero.
        const float fWidth = static_cast<float>(rRow.size() - 1) * c_fGridStep;
        fWidest = std::max(fWidest, fWidth);
        for (size_t j = 0; j < rRow.size(); ++j)
            rRow[j]->SetGraphPosition(EyeVec2(c_fGridStep * static_cast<float>(j) - fWidth / 2.0f,
                                              c_fGridStep * static_cast<float>(i)),
                                      false);
    }
    const float fRows = static_cast<float>(vRows.empty() ? 1 : vRows.size());
    m_cLayoutBounds =
        SGridBox(-fWidest / 2.0f - 1.5f, -2.0f, fWidest / 2.0f + 1.5f, c_fGridStep * (fRows - 1.0f) + 2.15f);
}

// Builds a tree under an invisible root, spreads it in whole columns until rows no longer overlap,
// centres parents, nudges children toward their parents and then writes the positions. Generators
// in a cycle that no parentless generator leads to get no node here.
void CGenerationEditor::LayoutStandard()
{
    SLayoutNode cRoot;
    TRows vRows;
    std::set<CGenerator*> setPlaced;
    std::vector<CGenerator*> vParents;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        vParents.clear();
        m_pTreeModel->GetParents(pGenerator, vParents);
        if (!vParents.empty() || setPlaced.count(pGenerator) != 0)
            continue;
        cRoot.m_vChildren.push_back(std::make_unique<SLayoutNode>());
        SLayoutNode* pNode = cRoot.m_vChildren.back().get();
        pNode->m_pGenerator = pGenerator;
        AppendToRow(vRows, pGenerator->GetLevel(), pNode);
        setPlaced.insert(pGenerator);
        BuildSubtree(m_pTreeModel, pNode, pGenerator->GetLevel(), vRows, setPlaced);
    }
    // Starting from the index within the row gives every node of a row its own column in the right
    // order.
    for (std::vector<SLayoutNode*>& rRow : vRows)
        for (size_t i = 0; i < rRow.size(); ++i)
            rRow[i]->m_nColumn = static_cast<int>(i);

    // Pack can create overlaps and ResolveOverlaps can pull a node away from its first child, so
    // the two alternate. The number of rounds is fixed by the row count; nothing tests whether the
    // columns have settled.
    const size_t nRounds = 2 * vRows.size();
    for (size_t nRound = 0; nRound < nRounds; ++nRound)
    {
        for (auto& pChild : cRoot.m_vChildren)
            Pack(pChild.get());
        if (!cRoot.m_vChildren.empty())
        {
            // The invisible root is in no row, so it is packed by hand with the same rule as in
            // Pack.
            const int nFirst = cRoot.m_vChildren.front()->m_nColumn;
            if (nFirst < cRoot.m_nColumn)
                for (auto& pChild : cRoot.m_vChildren)
                    Shift(pChild.get(), cRoot.m_nColumn - nFirst);
            cRoot.m_nColumn = std::max(cRoot.m_nColumn, cRoot.m_vChildren.front()->m_nColumn);
        }
        ResolveOverlaps(vRows);
    }

    CentreOverChildren(&cRoot);
    ResolveOverlaps(vRows);

    // Every move brings a node one column closer to its ideal column; the bound only guards against
    // a graph the rules were not made for.
    for (int nMoves = 0; nMoves < 100000; ++nMoves)
    {
        // The flags are rebuilt before each single move, because NudgeOnce relies on the gaps as
        // they are now.
        UpdateShiftFlags(vRows);
        if (!NudgeOnce(&cRoot))
            break;
    }

    // The nudging moved children under their parents, so the top generators are centred again.
    // Their own column changes while their subtrees stay, and the overlap pass then separates
    // neighbours.
    for (auto& pChild : cRoot.m_vChildren)
        if (!pChild->m_vChildren.empty())
            pChild->m_nColumn = CentreColumn(pChild.get());
    if (!cRoot.m_vChildren.empty())
        cRoot.m_nColumn = CentreColumn(&cRoot);
    ResolveOverlaps(vRows);

    // Puts the leftmost node of the top row at column 0. The whole tree moves by the same amount,
    // so no gap changes.
    if (!vRows.empty() && !vRows[0].empty())
        Shift(&cRoot, -vRows[0].front()->m_nColumn);

    SGridBox cBounds;
    for (const auto& pChild : cRoot.m_vChildren)
        AssignTargets(pChild.get(), std::max(0, pChild->m_pGenerator->GetLevel()), cBounds);
    m_cLayoutBounds = cBounds;
}

// Numbers run through the levels from the lowest up and, inside a level, by x. One generator at
// level 0 gets 0; two at level 1 with x 4 and 0 get 2 and 1. Equal x keeps the list order because
// the sort is stable. Collapsed generators are numbered too.
void CGenerationEditor::UpdateOrderValues()
{
    if (m_pTreeModel == nullptr || m_pTreeModel->m_vGenerators.empty())
        return;
    std::map<int32_t, std::vector<CGenerator*>> mapLevels;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        mapLevels[pGenerator->GetLevel()].push_back(pGenerator);
    const size_t nRoots = mapLevels.count(0) != 0 ? mapLevels[0].size() : 0;
    if (nRoots != 1)
        EyePrintf(g_pSysApp, "<error>Failure to find exactly one start node (found %d).\n",
                  static_cast<int>(nRoots));
    // The numbers are the saved left-to-right order of the icons. The compute follows the links, not
    // these numbers, so a new numbering recomputes nothing: a row drop or a relink invalidates what
    // it changed itself.
    int32_t nOrder = 0;
    for (auto& rLevel : mapLevels)
    {
        std::vector<CGenerator*>& rList = rLevel.second;
        std::stable_sort(rList.begin(), rList.end(),
                         [](CGenerator* a, CGenerator* b)
                         { return a->m_vecGraphPosition.x < b->m_vecGraphPosition.x; });
        for (CGenerator* pGenerator : rList)
            pGenerator->m_nOrderValue = nOrder++;
    }
}

// Moves the generators of one level to the front of the model's list, grouped by the list position
// of their parent; the rest follow in their old order. Both layouts read sibling order from this
// list, so the new order shows at once.
void CGenerationEditor::SortLevelByParent(int nLevel)
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*>& rList = m_pTreeModel->m_vGenerators;
    std::vector<std::pair<int, CGenerator*>> vKeyed;
    std::vector<CGenerator*> vParents;
    for (CGenerator* pGenerator : rList)
    {
        if (pGenerator->GetLevel() != nLevel)
            continue;
        vParents.clear();
        m_pTreeModel->GetParents(pGenerator, vParents);
        // Generators without a parent, or with more than one, keep -1 and sort before the others.
        // The keys are positions in the old list, so all of them must be taken before the swap.
        int nKey = -1;
        if (vParents.size() == 1)
        {
            const auto it = std::find(rList.begin(), rList.end(), vParents.front());
            if (it != rList.end())
                nKey = static_cast<int>(it - rList.begin());
        }
        vKeyed.emplace_back(nKey, pGenerator);
    }
    std::stable_sort(vKeyed.begin(), vKeyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CGenerator*> vNew;
    vNew.reserve(rList.size());
    for (const auto& rKeyed : vKeyed)
        vNew.push_back(rKeyed.second);
    for (CGenerator* pGenerator : rList)
        if (pGenerator->GetLevel() != nLevel)
            vNew.push_back(pGenerator);
    rList.swap(vNew);
    LayoutGenerators();
}

// Walks breadth first from the parentless generators and gives each reached child the level of its
// first parent plus one. Roots keep their level. The walk order becomes the list order.
void CGenerationEditor::ArrangeGenerators()
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*>& rList = m_pTreeModel->m_vGenerators;
    std::vector<CGenerator*> vOrder;
    std::set<CGenerator*> setVisited;
    std::vector<CGenerator*> vParents;
    for (CGenerator* pGenerator : rList)
    {
        vParents.clear();
        m_pTreeModel->GetParents(pGenerator, vParents);
        if (vParents.empty() && setVisited.insert(pGenerator).second)
            vOrder.push_back(pGenerator);
    }
    std::vector<CGenerator*> vChildren;
    bool bLevelsChanged = false;
    // The vector grows while it is read, so the loop goes by index and asks for the size anew each
    // time; an iterator would be invalidated by push_back.
    for (size_t i = 0; i < vOrder.size(); ++i)
    {
        vChildren.clear();
        m_pTreeModel->GetChildren(vOrder[i], vChildren);
        for (CGenerator* pChild : vChildren)
        {
            if (!setVisited.insert(pChild).second)
                continue;
            const int32_t nLevel = vOrder[i]->GetLevel() + 1;
            if (pChild->GetLevel() != nLevel)
            {
                pChild->SetLevel(nLevel);
                // Some kinds shape their nodes by the level: the generators that change level
                // recompute, the others keep their geometry.
                pChild->InvalidateAllNodes();
                bLevelsChanged = true;
            }
            vOrder.push_back(pChild);
        }
    }
    if (bLevelsChanged)
        m_pTreeModel->SetNeedsCompute();
    // Generators no root reaches (only a damaged file links in a cycle) keep their place at the end.
    for (CGenerator* pGenerator : rList)
        if (setVisited.insert(pGenerator).second)
            vOrder.push_back(pGenerator);
    rList.swap(vOrder);

    // Without an application the start time is 0 and Animate takes the end time as now, so the
    // animation ends on its first call.
    const double dNow = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0;
    m_dAnimStart = dNow;
    m_dAnimEnd = dNow + 0.2;
    // Must be zero before SortLevelByParent, which runs a layout that hands this fraction to the
    // generators.
    m_fAnimFraction = 0.0f;
    SortLevelByParent(1);
    if (CGenerator* pTree = m_pTreeModel->FindTreeGenerator())
        pTree->UpdateCollapseAnimation(m_fAnimFraction);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

bool CGenerationEditor::Animate()
{
    const double dNow = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : m_dAnimEnd;
    const double dSpan = m_dAnimEnd - m_dAnimStart;
    if (dNow < m_dAnimEnd && dSpan > 0.0)
    {
        const float t = std::clamp(static_cast<float>((dNow - m_dAnimStart) / dSpan), 0.0f, 1.0f);
        m_fAnimFraction = 1.0f - (1.0f - t) * (1.0f - t);
        return true;
    }
    // The first call after the end still finds a fraction below 1 and asks for one more update, so
    // the final state is drawn; later calls ask for nothing.
    if (m_fAnimFraction != 1.0f && g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
    m_fAnimFraction = 1.0f;
    return false;
}

// Portrait is kept when window and layout are both wide or both tall, otherwise the layout is
// turned. A 1600 x 900 window with a layout 10 wide and 30 high has aspects 1.78 and 0.33, which
// gives landscape. The setting for automatic orientation is not tested here, so that is up to the
// caller.
void CGenerationEditor::UpdateAutoOrientation()
{
    int32_t nWidth = 0, nHeight = 0;
    GetSize(&nWidth, &nHeight, false);
    const SGridBox& b = m_cLayoutBounds;
    const float fLayoutHeight = b.fMaxY - b.fMinY;
    // Both heights are divisors below. Written as a negation, the test also stops on a height that
    // is not a number.
    if (nHeight == 0 || !(fLayoutHeight > 0.0f))
        return;
    const float fWindowAspect = static_cast<float>(nWidth) / static_cast<float>(nHeight);
    const float fLayoutAspect = (b.fMaxX - b.fMinX) / fLayoutHeight;
    const bool bPortrait = fWindowAspect >= 1.0f ? fLayoutAspect >= 1.0f : fLayoutAspect < 1.0f;
    if (s_bLandscape != !bPortrait)
    {
        s_bLandscape = !bPortrait;
        ZoomAll();
    }
}

void CGenerationEditor::ZoomAll()
{
    const SGridBox& b = m_cLayoutBounds;
    // The box takes the same quarter turn as LayoutToView. Because x changes its sign, the old
    // maximum x becomes the new minimum y.
    if (b.IsValid())
        m_cGrid.ZoomToBoxWithMargin(s_bLandscape ? SGridBox(b.fMinY, -b.fMaxX, b.fMaxY, -b.fMinX) : b);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}
