// The root node's tree-information record and SDK user data, for the exporters and the tree-info
// clipboard. The model answers through the root, which is the only node kind holding the record.

#include "generators/spine/StartNode.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <array>

namespace
{
// The keys the tree-info dialog shows in its fixed rows, in row order.
constexpr std::array<const char*, 9> s_aKnownTreeInfoKeys = {
    "Names", "ScientificNames", "SpeciesCategories", "ModelCategories", "Biome", "Height",
    "Tags",  "Author",          "Description"};

bool IsKnownTreeInfoKey(const std::string& strKey)
{
    return std::any_of(s_aKnownTreeInfoKeys.begin(), s_aKnownTreeInfoKeys.end(),
                       [&](const char* pKey) { return strKey == pKey; });
}
} // namespace

std::string CStartNode::FormatTreeInfo(const std::map<std::string, std::string>& mapInfo)
{
    std::string strText;
    for (const char* pKey : s_aKnownTreeInfoKeys)
    {
        auto it = mapInfo.find(pKey);
        if (it != mapInfo.end())
            strText += it->first + ":" + it->second + "\n";
    }
    for (const auto& rEntry : mapInfo)
        if (!IsKnownTreeInfoKey(rEntry.first))
            strText += rEntry.first + ":" + rEntry.second + "\n";
    return strText;
}

std::string CTreeModel::GetTreeInfoText() const
{
    const std::map<std::string, std::string>* pInfo = GetTreeInfo();
    return pInfo != nullptr ? CStartNode::FormatTreeInfo(*pInfo) : std::string();
}

const std::map<std::string, std::string>* CTreeModel::GetTreeInfo() const
{
    const CStartNode* pRoot = dynamic_cast<const CStartNode*>(m_pRootNode);
    return pRoot != nullptr ? &pRoot->m_mapTreeInfo : nullptr;
}

std::string CTreeModel::GetSdkUserData() const
{
    CStartNode* pRoot = dynamic_cast<CStartNode*>(m_pRootNode);
    return pRoot != nullptr ? pRoot->GetSdkUserData() : std::string();
}
