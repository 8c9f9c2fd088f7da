// Extending or moving the selection along the generator graph and along the node tree.

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
template <typename T> void AppendUnique(std::vector<T*>& vList, T* pItem)
{
    if (pItem != nullptr && std::find(vList.begin(), vList.end(), pItem) == vList.end())
        vList.push_back(pItem);
}

template <typename T> T* Neighbour(const std::vector<T*>& vSiblings, T* pItem, bool bNext)
{
    const auto it = std::find(vSiblings.begin(), vSiblings.end(), pItem);
    if (it == vSiblings.end() || vSiblings.empty())
        return nullptr;
    const size_t n = vSiblings.size();
    const size_t i = static_cast<size_t>(it - vSiblings.begin());
    return vSiblings[bNext ? (i + 1) % n : (i + n - 1) % n];
}

std::vector<CNode*> ChildNodes(const CNode* pNode)
{
    std::vector<CNode*> vChildren;
    for (EyeDisplayObject* pChild : pNode->GetChildren())
        if (CNode* pChildNode = dynamic_cast<CNode*>(pChild))
            vChildren.push_back(pChildNode);
    return vChildren;
}

void AppendDescendantNodes(const CNode* pNode, std::vector<CNode*>& vOut)
{
    for (CNode* pChild : ChildNodes(pNode))
    {
        AppendUnique(vOut, pChild);
        AppendDescendantNodes(pChild, vOut);
    }
}
} // namespace

void CTreeModel::ExtendSelection(int32_t nMode)
{
    const int nEditMode = g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
    std::vector<CGenerator*> vGenerators;
    std::vector<CNode*> vNodes;
    if (nEditMode == 0)
    {
        std::vector<CGenerator*> vSelected;
        GetSelectedGenerators(vSelected);
        for (CGenerator* pGenerator : vSelected)
        {
            std::vector<CGenerator*> vParents, vChildren, vSiblings;
            GetParents(pGenerator, vParents);
            GetChildren(pGenerator, vChildren);
            if (!vParents.empty())
                GetChildren(vParents.front(), vSiblings);
            switch (nMode)
            {
            case 0:
                for (CGenerator* p : vParents)
                    AppendUnique(vGenerators, p);
                break;
            case 1:
            case 2:
                AppendUnique(vGenerators, Neighbour(vSiblings, pGenerator, nMode == 1));
                break;
            case 3:
                for (CGenerator* p : vSiblings)
                    AppendUnique(vGenerators, p);
                break;
            case 4:
                if (!vChildren.empty())
                    AppendUnique(vGenerators, vChildren.front());
                break;
            case 5:
                for (CGenerator* p : vChildren)
                    AppendUnique(vGenerators, p);
                break;
            case 6:
            {
                std::vector<CGenerator*> vDescendants;
                GetDescendants(pGenerator, vDescendants);
                for (CGenerator* p : vDescendants)
                    AppendUnique(vGenerators, p);
                break;
            }
            default:
                break;
            }
        }
    }
    else
    {
        std::vector<CNode*> vSelected;
        for (CGenerator* pGenerator : m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode != nullptr && pNode->IsSelected())
                    vSelected.push_back(pNode);
        SetAllSelected(false, true);
        for (CNode* pNode : vSelected)
        {
            CNode* pParent = pNode->GetParentNode();
            const std::vector<CNode*> vSiblings =
                pParent != nullptr ? ChildNodes(pParent) : std::vector<CNode*>();
            const std::vector<CNode*> vChildren = ChildNodes(pNode);
            switch (nMode)
            {
            case 0:
                if (pParent != nullptr && pParent != m_pRootNode)
                    AppendUnique(vNodes, pParent);
                break;
            case 1:
            case 2:
                AppendUnique(vNodes, Neighbour(vSiblings, pNode, nMode == 1));
                break;
            case 3:
                for (CNode* p : vSiblings)
                    AppendUnique(vNodes, p);
                break;
            case 4:
                if (!vChildren.empty())
                    AppendUnique(vNodes, vChildren.front());
                break;
            case 5:
                for (CNode* p : vChildren)
                    AppendUnique(vNodes, p);
                break;
            case 6:
                AppendDescendantNodes(pNode, vNodes);
                break;
            default:
                break;
            }
        }
    }
    // The bend gizmos and the edit node belong to the selection that goes.
    SetRayCastTarget(nullptr);
    if (!vGenerators.empty() || !vNodes.empty())
    {
        SetAllSelected(false, true);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->SetSelected(true);
        for (CNode* pNode : vNodes)
            pNode->SetSelected(true);
        SetRayCastTarget(vNodes.empty() ? nullptr : vNodes.front());
    }
    m_bOutlineDirty = true;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestRedraw();
    }
}
