// Moving or widening the selection along the tree's structure: to parents, siblings, children or whole
// subtrees, over the generator graph in generator editing and over the node tree in node editing.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <algorithm>

namespace
{
// The child nodes of a node in stored order.
std::vector<CNode*> ChildNodesOf(const EyeDisplayObject* pParent)
{
    // A null parent gives an empty list, which callers rely on: the siblings of a node without a
    // parent are asked for without a check of their own.
    std::vector<CNode*> vNodes;
    if (pParent == nullptr)
        return vNodes;
    // IsNode has to come before the static_cast, which does no check itself. Children that are
    // null or of another kind are skipped, so positions in the result can differ from those in
    // GetChildren.
    for (EyeDisplayObject* pChild : pParent->GetChildren())
        if (pChild != nullptr && pChild->IsNode())
            vNodes.push_back(static_cast<CNode*>(pChild));
    return vNodes;
}

// The sibling after (bNext) or before the item in its list, wrapping around; null when it is not listed.
template <typename T> T* Neighbour(const std::vector<T*>& vList, const T* pItem, bool bNext)
{
    const auto it = std::find(vList.begin(), vList.end(), pItem);
    // This return also covers the empty list, so the modulo below never divides by zero.
    if (it == vList.end())
        return nullptr;
    const size_t n = static_cast<size_t>(it - vList.begin());
    if (bNext)
        return vList[(n + 1) % vList.size()];
    // The size is added before 1 is taken off because size_t has no negative values. In a list of
    // three, the item before index 0 is (0 + 3 - 1) % 3 = 2. A lone item is its own neighbour in
    // both directions.
    return vList[(n + vList.size() - 1) % vList.size()];
}

// The node passed in must not be null and is selected without a visibility test. A child that is
// not visible ends the descent there, so nothing below it is selected either.
void SelectVisibleSubtree(CNode* pNode)
{
    pNode->SetSelected(true);
    for (CNode* pChild : ChildNodesOf(pNode))
        if (pChild->IsVisibleInTree(false))
            SelectVisibleSubtree(pChild);
}
} // namespace

void CTreeModel::DeselectEverything()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    SetAllSelected(false, true);
}

void CTreeModel::ExtendSelection(int32_t nMode)
{
    // Without an application object the model behaves as in generator editing.
    const bool bGeneratorEditing = g_pSysApp == nullptr || g_pSysApp->GetEditMode() == 0;
    std::vector<CGenerator*> vNewGenerators;
    std::vector<CNode*> vNewNodes;
    if (bGeneratorEditing)
    {
        std::vector<CGenerator*> vSelected;
        GetSelectedGenerators(vSelected);
        for (CGenerator* pGenerator : vSelected)
        {
            CGenerator* pParent = GetParent(pGenerator);
            std::vector<CGenerator*> vSiblings;
            // A generator without a parent keeps an empty sibling list, so modes 1 to 3 add
            // nothing for it.
            if (pParent != nullptr)
                GetChildren(pParent, vSiblings);
            std::vector<CGenerator*> vChildren;
            GetChildren(pGenerator, vChildren);
            switch (nMode)
            {
            case 0:
                GetParents(pGenerator, vNewGenerators);
                break;
            case 1:
            case 2:
                if (CGenerator* pSibling = Neighbour(vSiblings, pGenerator, nMode == 1))
                    vNewGenerators.push_back(pSibling);
                break;
            case 3:
                vNewGenerators.insert(vNewGenerators.end(), vSiblings.begin(), vSiblings.end());
                break;
            case 4:
                if (!vChildren.empty())
                    vNewGenerators.push_back(vChildren.front());
                break;
            case 5:
                vNewGenerators.insert(vNewGenerators.end(), vChildren.begin(), vChildren.end());
                break;
            case 6:
            {
                std::vector<CGenerator*> vDescendants;
                GetDescendants(pGenerator, vDescendants);
                // Descendants are selected at once and vNewGenerators stays empty. The clearing
                // after the loop is therefore skipped and the generators the step started from
                // stay selected.
                for (CGenerator* pDescendant : vDescendants)
                    pDescendant->SetSelected(true);
                break;
            }
            default:
                break;
            }
        }
    }
    else
    {
        // The selected objects must be collected before DeselectEverything, which clears the very
        // flags the search goes by.
        std::vector<EyeDisplayObject*> vSelected;
        if (m_pRootNode != nullptr)
            CollectSelectedObjects(m_pRootNode, vSelected);
        DeselectEverything();
        for (EyeDisplayObject* pObject : vSelected)
        {
            if (pObject == nullptr || !pObject->IsNode())
                continue;
            CNode* pNode = static_cast<CNode*>(pObject);
            CNode* pParent = pNode->GetParentNode();
            const std::vector<CNode*> vSiblings = ChildNodesOf(pParent);
            const std::vector<CNode*> vChildren = ChildNodesOf(pNode);
            switch (nMode)
            {
            case 0:
                // The root node is never offered as a parent to select.
                if (pParent != nullptr && pParent != m_pRootNode)
                    vNewNodes.push_back(pParent);
                break;
            case 1:
            case 2:
                if (CNode* pSibling = Neighbour(vSiblings, pNode, nMode == 1))
                    vNewNodes.push_back(pSibling);
                break;
            case 3:
                vNewNodes.insert(vNewNodes.end(), vSiblings.begin(), vSiblings.end());
                break;
            case 4:
            {
                // The children the user last selected in the first child's generator, else the first child.
                EyeDisplayObject* pFirst =
                    pNode->GetChildren().empty() ? nullptr : pNode->GetChildren().front();
                CNode* pFirstNode =
                    pFirst != nullptr && pFirst->IsNode() ? static_cast<CNode*>(pFirst) : nullptr;
                std::vector<CNode*> vRemembered;
                if (pFirstNode != nullptr && pFirstNode->GetGenerator() != nullptr)
                    pFirstNode->GetGenerator()->GetNodesByStoredIndices(vRemembered);
                bool bAny = false;
                // Only remembered nodes that are children of this node count, and they are added
                // in child order. With children 0, 1 and 2 and only child 2 remembered, child 2 is
                // selected; with none of them remembered, the first child is.
                for (CNode* pChild : vChildren)
                    if (std::find(vRemembered.begin(), vRemembered.end(), pChild) != vRemembered.end())
                    {
                        vNewNodes.push_back(pChild);
                        bAny = true;
                    }
                if (!bAny && pFirstNode != nullptr)
                    vNewNodes.push_back(pFirstNode);
                break;
            }
            case 5:
                vNewNodes.insert(vNewNodes.end(), vChildren.begin(), vChildren.end());
                break;
            case 6:
                // This selects directly, which works because the old selection is already cleared
                // and both lists stay empty in this mode, so no later clearing undoes it.
                SelectVisibleSubtree(pNode);
                break;
            default:
                break;
            }
        }
    }

    // The edit tools' bends and the ray-cast target belonged to the former selection.
    m_pRayCastTarget = nullptr;
    // In generator editing the old selection is still in place here, so a step that finds no
    // target, such as the next sibling of a generator without a parent, leaves it as it was.
    if (!vNewGenerators.empty() || !vNewNodes.empty())
        DeselectEverything();
    for (CGenerator* pGenerator : vNewGenerators)
        pGenerator->SetSelected(true);
    for (CNode* pNode : vNewNodes)
        pNode->SetSelected(true);
    // As the target was set to null above, SetRayCastTarget sees a change even when the first new
    // node is the former target, and builds its scene again.
    SetRayCastTarget(vNewNodes.empty() ? nullptr : vNewNodes.front());
    // Set here as well because SetRayCastTarget returns early, without touching this flag, when
    // there is no new node.
    m_bOutlineDirty = true;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestManipulatorUpdate();
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestRedraw();
    }
}
