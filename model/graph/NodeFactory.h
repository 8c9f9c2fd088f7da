#pragma once
// The node factory: every node kind registers itself under its type key (the class name the kind
// reports and the "Type" its nodes carry in model files) during static initialisation, so that the
// tree model and the model-file reader create nodes of kinds they cannot see.

#include <string>
#include <vector>

class CNode;

// A new default-constructed node of the kind.
using TNodeKindCreator = CNode* (*)();

struct SNodeKindInfo
{
    // "Branch", "Leaf Mesh" ...
    std::string m_strTypeKey;
    // The kind's class as written in code ("CBranchNode"): templates are named after it.
    std::string m_strClassName;
    TNodeKindCreator m_pfnCreate = nullptr;
};

class CNodeFactory
{
  public:
    // Adds a kind; a second kind with the same type key is refused with an error message.
    static bool RegisterNodeKind(const std::string& strTypeKey, const std::string& strClassName,
                                 TNodeKindCreator pfnCreate);
    // The kind registered under the type key (exact, case-sensitive), null when there is none.
    static const SNodeKindInfo* FindNodeKind(const std::string& strTypeKey);
    // A new node of the kind, null when no kind has that type key.
    static CNode* CreateNode(const std::string& strTypeKey);
    // Every registered kind, in registration order.
    static const std::vector<SNodeKindInfo>& GetNodeKinds();
};

// A node kind's registration, a static object in the kind's source file.
struct SNodeKindRegistration
{
    SNodeKindRegistration(const char* szTypeKey, const char* szClassName, TNodeKindCreator pfnCreate)
    {
        CNodeFactory::RegisterNodeKind(szTypeKey, szClassName, pfnCreate);
    }
};
