#include "model/graph/NodeFactory.h"

#include "eye/EyeSysApp.h"

namespace
{
// Built on first use, so that registrations from any translation unit's static initialisation find it.
std::vector<SNodeKindInfo>& NodeKinds()
{
    static std::vector<SNodeKindInfo> s_vKinds;
    return s_vKinds;
}
} // namespace

bool CNodeFactory::RegisterNodeKind(const std::string& strTypeKey, const std::string& strClassName,
                                    TNodeKindCreator pfnCreate)
{
    if (pfnCreate == nullptr || strTypeKey.empty())
    {
        EyePrintf(g_pSysApp, "<error>Node kind [%s] registered without a type key or a creator.\n",
                  strClassName.c_str());
        return false;
    }
    if (FindNodeKind(strTypeKey) != nullptr)
    {
        EyePrintf(g_pSysApp, "<error>Node kind [%s] is registered twice (type key [%s]).\n",
                  strClassName.c_str(), strTypeKey.c_str());
        return false;
    }
    NodeKinds().push_back({strTypeKey, strClassName, pfnCreate});
    return true;
}

const SNodeKindInfo* CNodeFactory::FindNodeKind(const std::string& strTypeKey)
{
    for (const SNodeKindInfo& sKind : NodeKinds())
    {
        if (sKind.m_strTypeKey == strTypeKey)
            return &sKind;
    }
    return nullptr;
}

CNode* CNodeFactory::CreateNode(const std::string& strTypeKey)
{
    const SNodeKindInfo* pKind = FindNodeKind(strTypeKey);
    return pKind != nullptr ? pKind->m_pfnCreate() : nullptr;
}

const std::vector<SNodeKindInfo>& CNodeFactory::GetNodeKinds()
{
    return NodeKinds();
}
