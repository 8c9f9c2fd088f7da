/*
 * Joins two generators in the graph, takes its name from whichever ends are set, and on release
 * clears the nodes that depended on the connection.
 */
#include "model/graph/Link.h"
#include "model/graph/Generator.h"

CLink::CLink(CTreeModel* pOwner) : m_pOwner(pOwner) {}

CLink::~CLink() = default;

void CLink::Release()
{
    // The child's nodes grow on the parent's, so they go first; the parent's nodes are then
    // computed again without them. Both need the end pointers, hence the base release comes last.
    if (m_pChildGenerator != nullptr)
        m_pChildGenerator->DeleteAllNodes();
    if (m_pParentGenerator != nullptr)
        m_pParentGenerator->InvalidateAllNodes();
    EyeInput::Release();
}

EyeGuid CLink::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0xDE, 0x91, 0xF5, 0x91, 0x54, 0x01, 0x57, 0x4C,
                                               0x87, 0x38, 0xC8, 0x59, 0x91, 0x19, 0x90, 0x4F};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CLink::GetClassName() const
{
    return "Link";
}

void CLink::SetParent(CGenerator* pParent)
{
    m_pParentGenerator = pParent;
    Rename();
}

void CLink::SetChild(CGenerator* pChild)
{
    m_pChildGenerator = pChild;
    Rename();
}

CGenerator* CLink::GetParent() const
{
    return m_pParentGenerator;
}

CGenerator* CLink::GetChild() const
{
    return m_pChildGenerator;
}

void CLink::Rename()
{
    // With one end unset the name is partial: "Trunk->" without a child, "Leaf" without a parent.
    std::string strName;
    if (m_pParentGenerator != nullptr)
        strName = m_pParentGenerator->GetName() + "->";
    if (m_pChildGenerator != nullptr)
        strName += m_pChildGenerator->GetName();
    SetName(strName);
}
