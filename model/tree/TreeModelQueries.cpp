// The tree model's questions about its generator graph and its selection: children, parents,
// descendants and ancestors through the links, the generators and nodes an edit applies to, template
// and camera lookups, and the small values other parts of the program read from the model. None of
// these record undo steps.

#include "model/graph/LightmapResolution.h"
#include "model/tree/TreeModel.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Graph queries ---------------------------------------------------------------------------------

void CTreeModel::GetChildren(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    // Entries are appended in link order, one for each matching link, and vOut is not cleared
    // first. Two links between the same pair therefore list the child twice. CollectDescendants
    // depends on the appending: it compares the size before and after the call.
    if (pGenerator == nullptr)
        return;
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetParent() == pGenerator && pLink->GetChild() != nullptr)
            vOut.push_back(pLink->GetChild());
    }
}

// Mirror of GetChildren: appends one entry per link that reaches the generator and skips links
// whose parent end is null. HasParent does not skip those, so it can answer true where this list
// stays empty.
void CTreeModel::GetParents(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    if (pGenerator == nullptr)
        return;
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetChild() == pGenerator && pLink->GetParent() != nullptr)
            vOut.push_back(pLink->GetParent());
    }
}

// Appends every generator below the given one, which itself appears only if a cycle of links leads
// back to it. Although const, the walk also sets m_bHasDescendants on the generators it finds
// children for, and RepairCollapsedGenerators makes use of that.
void CTreeModel::GetDescendants(CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    std::vector<const CGenerator*> vPath;
    CollectDescendants(pGenerator, vOut, vPath);
}

void CTreeModel::CollectDescendants(CGenerator* pGenerator, std::vector<CGenerator*>& vOut,
                                    std::vector<const CGenerator*>& vPath) const
{
    // vOut is both result and work list: this call's children lie in [nFirst, nEnd), and deeper
    // calls append behind them. With links A-B, A-C and B-D, the call for A sees B and C at 0 and
    // 1, the call for B adds D at 2, and the loop for A still stops at 2. The order is thus
    // siblings first, then each branch in turn.
    const size_t nFirst = vOut.size();
    GetChildren(pGenerator, vOut);
    const size_t nEnd = vOut.size();
    // A null generator also leaves here, since GetChildren adds nothing for it, so the flag below
    // is never set through a null pointer. The flag is only raised in this walk, never lowered.
    if (nEnd == nFirst)
        return;
    pGenerator->m_bHasDescendants = true;
    // A damaged file may hold a cycle of links; the walk does not follow a link back into the chain it
    // came down (the generator is still listed, once per link that reaches it).
    vPath.push_back(pGenerator);
    for (size_t i = nFirst; i < nEnd; ++i)
    {
        // Read by index because the recursive call can grow vOut and move its storage, which would
        // invalidate an iterator. The path holds only the chain above, so a generator reached
        // through two separate branches is walked and its descendants are listed twice.
        CGenerator* pChild = vOut[i];
        if (std::find(vPath.begin(), vPath.end(), pChild) == vPath.end())
            CollectDescendants(pChild, vOut, vPath);
    }
    vPath.pop_back();
}

// Climbs level by level, nearest ancestors first, and adds each ancestor once. The start generator
// is never added, even when a cycle leads back to it.
void CTreeModel::GetAncestors(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    // Duplicates are searched for from here on only, so an entry the caller already had in vOut
    // can appear again.
    const size_t nFirst = vOut.size();
    std::vector<const CGenerator*> vLevel = {pGenerator};
    while (!vLevel.empty())
    {
        std::vector<const CGenerator*> vNext;
        for (const CGenerator* pCurrent : vLevel)
        {
            std::vector<CGenerator*> vParents;
            GetParents(pCurrent, vParents);
            for (CGenerator* pParent : vParents)
            {
                // Only newly found parents enter the next level, so the climb ends even when the
                // links form a cycle.
                if (pParent == pGenerator || std::find(vOut.begin() + static_cast<std::ptrdiff_t>(nFirst),
                                                       vOut.end(), pParent) != vOut.end())
                    continue;
                vOut.push_back(pParent);
                vNext.push_back(pParent);
            }
        }
        vLevel.swap(vNext);
    }
}

bool CTreeModel::HasLinksFrom(const CGenerator* pGenerator) const
{
    return pGenerator != nullptr &&
           std::any_of(m_vLinks.begin(), m_vLinks.end(),
                       [pGenerator](const CLink* pLink) { return pLink->GetParent() == pGenerator; });
}

void CTreeModel::GetLinksFrom(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    if (pGenerator == nullptr)
        return;
    // Links are listed even when their child end is null, unlike in GetChildren, so the two counts
    // can differ.
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetParent() == pGenerator)
            vOut.push_back(pLink);
    }
}

void CTreeModel::GetLinksInto(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const
{
    if (pGenerator == nullptr)
        return;
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetChild() == pGenerator)
            vOut.push_back(pLink);
    }
}

CGenerator* CTreeModel::GetParent(const CGenerator* pGenerator) const
{
    if (pGenerator == nullptr)
        return nullptr;
    // The first link in list order decides. If that link has no parent set the answer is null,
    // even when a later link would give one.
    for (CLink* pLink : m_vLinks)
    {
        if (pLink->GetChild() == pGenerator)
            return pLink->GetParent();
    }
    return nullptr;
}

bool CTreeModel::HasParent(const CGenerator* pGenerator) const
{
    if (pGenerator == nullptr)
        return false;
    return std::any_of(m_vLinks.begin(), m_vLinks.end(),
                       [pGenerator](CLink* pLink) { return pLink->GetChild() == pGenerator; });
}

bool CTreeModel::HasStitchNeighbour(const CGenerator* pGenerator) const
{
    // Looks one link away only, down and then up. The lambda needs no null check on p because
    // GetChildren and GetParents leave out null ends.
    auto IsStitch = [](CGenerator* p)
    { return p->GetTemplateNode() != nullptr && p->GetTemplateNode()->IsStitchKind(); };
    std::vector<CGenerator*> vNeighbours;
    GetChildren(pGenerator, vNeighbours);
    if (std::any_of(vNeighbours.begin(), vNeighbours.end(), IsStitch))
        return true;
    vNeighbours.clear();
    GetParents(pGenerator, vNeighbours);
    return std::any_of(vNeighbours.begin(), vNeighbours.end(), IsStitch);
}

// Selection and target queries ------------------------------------------------------------------

void CTreeModel::GetSelectedGenerators(std::vector<CGenerator*>& vOut) const
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsSelected())
            vOut.push_back(pGenerator);
    }
}

int32_t CTreeModel::GetSelectedObjectCount() const
{
    // A selected anchor control point is counted twice: as a control point and as an active one.
    const EyeDisplayObject* pLight = GetLightObject();
    // The counts are kept as members and only added up here; the light object has none in this
    // sum, so its own flag supplies the one.
    return m_nSelectedGenerators + m_nSelectedNodes + m_nSelectedLinks + m_nSelectedForces +
           m_nSelectedCollisionObjects + m_nSelectedControlPoints + m_nSelectedActiveControlPoints +
           (pLight != nullptr && pLight->IsSelected() ? 1 : 0);
}

EyeBounds CTreeModel::GetSelectedGeneratorBounds() const
{
    // With nothing selected the box is returned as it was constructed, without any node's bounds.
    EyeBounds cBox;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->IsSelected())
            pGenerator->UnionNodeBounds(cBox);
    }
    return cBox;
}

void CTreeModel::CollectTargetGenerators(CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const
{
    if (pGenerator == nullptr)
        return;
    // An edit on a selected generator applies to the whole selection; an edit on an unselected one
    // applies to that generator alone and leaves the selection out. The single generator goes to
    // the front of vOut, the selection to its end.
    if (pGenerator->IsSelected())
        GetSelectedGenerators(vOut);
    else
        vOut.insert(vOut.begin(), pGenerator);
}

void CTreeModel::CollectTargetNodes(CNode* pNode, std::vector<CNode*>& vOut)
{
    if (pNode == nullptr)
        return;
    if (!pNode->IsSelected())
    {
        vOut.push_back(pNode);
        return;
    }
    // The selection is gathered by walking the display tree from the root node, which may also
    // yield objects that are not nodes; the cast drops them. The walk raises the selection flags
    // described at CollectSelectedObjects, which is why this method is not const.
    std::vector<EyeDisplayObject*> vSelected;
    CollectSelectedObjects(m_pRootNode, vSelected);
    for (EyeDisplayObject* pObject : vSelected)
    {
        if (CNode* pSelectedNode = dynamic_cast<CNode*>(pObject))
            vOut.push_back(pSelectedNode);
    }
}

void CTreeModel::CollectTargetForces(CForceObject* pForce, std::vector<CForceObject*>& vOut) const
{
    if (pForce == nullptr)
        return;
    if (!pForce->IsSelected())
    {
        vOut.push_back(pForce);
        return;
    }
    for (CForceObject* pOther : m_vForces)
    {
        if (pOther->IsSelected())
            vOut.push_back(pOther);
    }
}

// Appends the selected objects of a subtree, parents before their children, and goes on below
// unselected objects too. On the way it raises members that describe the selection. They are never
// reset here, so a caller that needs them to match the present selection must clear them before
// the walk.
void CTreeModel::CollectSelectedObjects(EyeDisplayObject* pStart, std::vector<EyeDisplayObject*>& vOut)
{
    if (pStart == nullptr)
        return;
    if (pStart->IsSelected())
    {
        if (CNode* pNode = dynamic_cast<CNode*>(pStart))
        {
            if (pNode->NeedsPrepass())
                m_bSelectionHasSubdivision = true;
            if (pNode->ComputesBeforeWalk(-1))
            {
                m_bSelectionHasCageOrRoot = true;
                m_bPrepassSelected = true;
            }
            // Forces bound to the node through an active binding (knock-out forces aside) show as
            // bound to the selection.
            pNode->MarkUsedForces();
        }
        vOut.push_back(pStart);
    }
    // The child list is read by position: a child's selection may not change it, but the vector's
    // storage is not ours.
    for (int32_t i = 0; i < pStart->GetChildCount(); ++i)
        CollectSelectedObjects(pStart->GetChild(i), vOut);
}

// Lookups and identity --------------------------------------------------------------------------

CNode* CTreeModel::GetNodeTemplate(unsigned int uIndex) const
{
    // A negative number passed by a caller turns into a very large unsigned one and fails this
    // test; the cast in the message prints it as negative again. An index within range can still
    // return null, for a kind with an empty place in the list.
    if (uIndex >= m_vNodeTemplates.size())
    {
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL ERROR - CTreeModel::GetNodeTemplate( )]Node template index out of range "
                  "(%d not "
                  "int [0, %d))",
                  static_cast<int>(uIndex), static_cast<int>(m_vNodeTemplates.size()));
        return nullptr;
    }
    return m_vNodeTemplates[uIndex];
}

uint32_t CTreeModel::GetNodeTemplateCount() const
{
    return static_cast<uint32_t>(m_vNodeTemplates.size());
}

CNode* CTreeModel::FindNodeTemplateByClassName(const std::string& strClassName) const
{
    for (CNode* pTemplate : m_vNodeTemplates)
    {
        // A kind that no node factory registered leaves an empty place in the list.
        if (pTemplate != nullptr && pTemplate->GetClassName() == strClassName)
            return pTemplate;
    }
    return nullptr;
}

CSceneCamera* CTreeModel::GetSceneCamera(int32_t nIndex) const
{
    // The sign is tested before the cast, since -1 as size_t would be a huge number. An index out
    // of range gives null without a message.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vSceneCameras.size())
        return nullptr;
    return m_vSceneCameras[static_cast<size_t>(nIndex)];
}

int32_t CTreeModel::GetSceneCameraIndex(const CSceneCamera* pCamera) const
{
    auto it = std::find(m_vSceneCameras.begin(), m_vSceneCameras.end(), pCamera);
    return it == m_vSceneCameras.end() ? -1 : static_cast<int32_t>(it - m_vSceneCameras.begin());
}

// Edit-mode helpers -----------------------------------------------------------------------------

CGenerator* CTreeModel::GetEditGenerator() const
{
    // The ray cast target takes precedence over the selection. Without one, the first generator in
    // compute order that has a selected node is chosen.
    if (m_pRayCastTarget != nullptr)
        return m_pRayCastTarget->GetGenerator();
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (pGenerator->m_nSelectedNodeCount > 0)
            return pGenerator;
    }
    return nullptr;
}

CNode* CTreeModel::GetEditNode() const
{
    if (m_pRayCastTarget != nullptr)
        return m_pRayCastTarget;
    // This fallback asks whether the generator itself is selected, where GetEditGenerator asks for
    // selected nodes. If A has a selected node and B is a selected generator with nodes, that
    // method returns A while this one returns the first node of B.
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (pGenerator->IsSelected() && pGenerator->GetNodeCount() > 0)
            return pGenerator->GetNodes().front();
    }
    return nullptr;
}

// Values read by other subsystems ---------------------------------------------------------------

int32_t CTreeModel::GetCollisionCulledLeafFaces() const
{
    // The stored count is reported only while level 0 is shown or levels of detail are not in
    // play. With three levels enabled and level 1 shown the answer is 0.
    if (m_bLodEnabled && m_nLodCount > 1 && m_nShownLod > 0)
        return 0;
    return m_nCollisionRemovedLeafFaces;
}

int32_t CTreeModel::GetCollisionCulledFrondFaces() const
{
    if (m_bLodEnabled && m_nLodCount > 1 && m_nShownLod > 0)
        return 0;
    return m_nCollisionRemovedFrondFaces;
}

int32_t CTreeModel::GetTextureResolution() const
{
    return LightmapResolutionFromChoice(ReadRootNodeInt("Lightmap:Target resolution", 3));
}

int32_t CTreeModel::GetLightmapDisplayMultiplier() const
{
    const int32_t nChoice = ReadRootNodeInt("Lightmap:Display multiplier", 0);
    // Choices 0 to 3 give 1, 2, 4 and 8. Any other value gives 1, which also keeps the shift
    // within its valid range.
    return nChoice >= 0 && nChoice <= 3 ? 1 << nChoice : 1;
}

bool CTreeModel::IsGeometryEmbedded() const
{
    return ReadRootNodeBool("File:Embed geometry", true);
}

void CTreeModel::CallNodeLoadHooks()
{
    // Objects read from a file or the clipboard are given a chance to settle; no object kind needs it.
}

int32_t CTreeModel::FindRootRecord(const std::string& strRecord) const
{
    if (m_pRootNode == nullptr)
        return -1;
    const TPropertyRecordMap& mapRecords = m_pRootNode->GetPropertyRecordMap();
    // The map turns a record name into a position. The same position indexes the root node's
    // derived values and the derived properties of its generator, so both lookups below start
    // here; -1 means no root node or no such record.
    auto it = mapRecords.find(strRecord);
    return it != mapRecords.end() ? it->second : -1;
}

EyeProperty* CTreeModel::FindRootRecordProperty(const std::string& strRecord) const
{
    const int32_t nPosition = FindRootRecord(strRecord);
    CGenerator* pTree = m_pRootNode != nullptr ? m_pRootNode->GetGenerator() : nullptr;
    // The position comes from the node's map, so it is checked against the generator's own list
    // before it is used as an index there.
    if (nPosition < 0 || pTree == nullptr ||
        static_cast<size_t>(nPosition) >= pTree->GetDerivedProperties().size())
        return nullptr;
    return pTree->GetPropertyByIndex(static_cast<uint32_t>(nPosition));
}

namespace
{
// The root node's value at a record position, null when it keeps none there.
const SEditableValue* FindNodeValue(const CNode* pNode, int32_t nPosition)
{
    // The returned pointer leads into the node's own array and is valid only as long as that array
    // is.
    if (pNode == nullptr || pNode->m_pDerivedValues == nullptr || nPosition < 0 ||
        nPosition >= pNode->m_nNumDerivedValues)
        return nullptr;
    return &pNode->m_pDerivedValues[nPosition];
}
} // namespace

int32_t CTreeModel::ReadRootNodeInt(const std::string& strRecord, int32_t nDefault) const
{
    // The root node's own value, read together with its edits, comes first, then the generator's
    // property, and the default only when neither exists. A null root node yields no value here,
    // so m_pRootNode is not dereferenced in that case.
    if (const SEditableValue* pValue = FindNodeValue(m_pRootNode, FindRootRecord(strRecord)))
        return pValue->GetIntReplace(m_pRootNode->m_vEdits);
    EyeProperty* pProperty = FindRootRecordProperty(strRecord);
    return pProperty != nullptr ? pProperty->GetInt() : nDefault;
}

bool CTreeModel::ReadRootNodeBool(const std::string& strRecord, bool bDefault) const
{
    if (const SEditableValue* pValue = FindNodeValue(m_pRootNode, FindRootRecord(strRecord)))
        return pValue->GetBool(m_pRootNode->m_vEdits);
    EyeProperty* pProperty = FindRootRecordProperty(strRecord);
    return pProperty != nullptr ? pProperty->GetBool() : bDefault;
}

// Repairs after reading a model file --------------------------------------------------------------

void CTreeModel::RepairCollapsedGenerators()
{
    // Works in two passes: first each generator is judged against its ancestors and the dropped
    // ones are removed with their links, then the collapse flags of the remaining ones are brought
    // in line with the links that are left. Nothing is removed while judging, so each verdict sees
    // the complete graph.
    std::vector<CGenerator*> vDropped;
    std::vector<CGenerator*> vKept;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        std::vector<CGenerator*> vAncestors;
        GetParents(pGenerator, vAncestors);
        // The count is taken before the loop because GetAncestors appends to the same vector. With
        // two parents only entries 0 and 1 are climbed from, and the ancestors added behind them
        // are not climbed again. An ancestor may be listed twice, which does not matter to the
        // any_of below.
        const size_t nParents = vAncestors.size();
        for (size_t i = 0; i < nParents; ++i)
            GetAncestors(vAncestors[i], vAncestors);
        const bool bCollapsedAbove =
            std::any_of(vAncestors.begin(), vAncestors.end(), [](CGenerator* p) { return p->m_bCollapsed; });

        bool bDrop = false;
        // Two cases are dropped: a generator with fade policy 2 that was never linked and has
        // neither ancestors nor descendants, and one marked as hidden by a collapse although no
        // ancestor is collapsed. The opposite mismatch, a collapsed ancestor without the mark, is
        // repaired by setting the mark.
        if (pGenerator->m_eFadePolicy == 2 && !pGenerator->m_bEverBeenLinked && vAncestors.empty() &&
            !pGenerator->m_bHasDescendants)
            bDrop = true;
        else if (!pGenerator->m_bHiddenByCollapse)
        {
            if (bCollapsedAbove)
                pGenerator->m_bHiddenByCollapse = true;
        }
        else if (!bCollapsedAbove)
            bDrop = true;

        (bDrop ? vDropped : vKept).push_back(pGenerator);
    }
    if (!vDropped.empty())
    {
        auto IsDropped = [&vDropped](CGenerator* p)
        { return p != nullptr && std::find(vDropped.begin(), vDropped.end(), p) != vDropped.end(); };
        // The links of dropped generators leave the list; a kept child keeps its nodes (the link is
        // deleted without being released).
        std::vector<CLink*> vKeptLinks;
        for (CLink* pLink : m_vLinks)
        {
            if (!IsDropped(pLink->GetParent()) && !IsDropped(pLink->GetChild()))
            {
                vKeptLinks.push_back(pLink);
                continue;
            }
            ForgetObject(pLink);
            pLink->SetParent(nullptr);
            pLink->SetChild(nullptr);
            delete pLink;
        }
        // Both lists are swapped before any generator is destroyed, so neither still refers to a
        // dropped one when DestroyGenerator runs. The links had to be sorted earlier, while their
        // ends could still be compared with vDropped.
        m_vLinks.swap(vKeptLinks);
        m_vGenerators.swap(vKept);
        for (CGenerator* pGenerator : vDropped)
            DestroyGenerator(pGenerator);
    }
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (!pGenerator->m_bCollapsed)
            continue;
        std::vector<CGenerator*> vChildren;
        GetChildren(pGenerator, vChildren);
        // A collapsed generator without children, perhaps because they were just dropped, has
        // nothing left to hide and is opened again.
        if (vChildren.empty())
        {
            pGenerator->m_bHasDescendants = false;
            pGenerator->m_bCollapsed = false;
            continue;
        }
        pGenerator->m_bHasDescendants = true;
        // The collected list is not read afterwards. The calls matter because GetDescendants sets
        // m_bHasDescendants on each generator below that has children.
        std::vector<CGenerator*> vDescendants;
        for (CGenerator* pChild : vChildren)
            GetDescendants(pChild, vDescendants);
    }
}

void CTreeModel::UpgradeFrondCollisionStyle(const std::string& strVersion)
{
    // Version text "major.minor[...]": only 8.0 and 8.1 files stored the old frond collision style.
    const size_t nDot = strVersion.find('.');
    if (nDot == std::string::npos)
        return;
    const int nMajor = std::atoi(strVersion.substr(0, nDot).c_str());
    // atoi stops at the first character that is not a digit, so "8.1.3" gives 8 and 1 and is
    // upgraded, while "8.10" gives minor 10 and is left alone. Text without a dot has already
    // returned.
    const int nMinor = std::atoi(strVersion.substr(nDot + 1).c_str());
    if (nMajor != 8 || nMinor >= 2)
        return;
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->GetTemplateNode() == nullptr ||
            pGenerator->GetTemplateNode()->GetClassName() != "Frond")
            continue;
        if (EyeProperty* pStyle = pGenerator->FindProperty("Collision:Style"))
        {
            // Whatever style the file held is replaced by 3, but only where the property is an
            // integer; one of another type keeps its value.
            if (pStyle->GetType() == EyeProperty::eInteger)
                pStyle->SetInt(3);
        }
    }
}
