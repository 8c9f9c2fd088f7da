// Click placement and hand drawing: the generators a click or a stroke in the viewport creates from
// the small templates shipped in "templates/Hand Drawn/", the drawn node's start on its parent and
// the end of a stroke.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"

#include <algorithm>

namespace
{
void RecordUndoStep(EyeBase* pObject, const char* szAction, bool bCreated = false)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, szAction, bCreated);
}

bool IsKind(const CGenerator* pGenerator, const char* szClass)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->GetClassName() == szClass;
}

// A node whose geometry comes from subdivision: a subdivision node, or a branch or cap built as one.
bool IsSubdivisionBased(CNode* pNode)
{
    if (pNode == nullptr)
        return false;
    const std::string strClass = pNode->GetClassName();
    if (strClass == "SubDiv")
        return true;
    return (strClass == "Branch" || strClass == "Cap") && pNode->GetPrepassSpine() != nullptr;
}

// The next value of the seed stream, wrapping after 9999, scaled to a node seed.
uint32_t NextStrokeSeed(SRandomStream& rStream)
{
    return static_cast<uint32_t>(NextRandom(rStream) * 2147483648.0f);
}
} // namespace

std::string CTreeModel::GetHandDrawnTemplateFolder()
{
    return (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
           "/../templates/Hand Drawn/";
}

std::vector<CGenerator*> CTreeModel::LoadHandDrawnTemplate(const std::string& strFile)
{
    std::vector<CGenerator*> vAdded;
    CTreeDocument* pDocument =
        g_pSysApp != nullptr ? dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
    if (pDocument == nullptr || &pDocument->m_cTreeModel != this)
        return vAdded;
    const size_t nBefore = m_vGenerators.size();
    if (!pDocument->LoadTemplate(GetHandDrawnTemplateFolder() + strFile, true, true))
        return vAdded;
    vAdded.assign(m_vGenerators.begin() + std::ptrdiff_t(std::min(nBefore, m_vGenerators.size())),
                  m_vGenerators.end());
    return vAdded;
}

CGenerator* CTreeModel::DuplicateHandDrawnTarget(CGenerator* pTarget)
{
    CTreeDocument* pDocument =
        g_pSysApp != nullptr ? dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
    if (pTarget == nullptr || pDocument == nullptr || &pDocument->m_cTreeModel != this)
        return nullptr;
    std::vector<CGenerator*> vParents;
    GetParents(pTarget, vParents);
    // The document copies what is selected: the receiver alone.
    SetAllSelected(false, true);
    pTarget->SetSelected(true);
    const size_t nBefore = m_vGenerators.size();
    pDocument->Duplicate();
    pTarget->SetSelected(false);
    CGenerator* pCopy = nullptr;
    for (size_t i = nBefore; i < m_vGenerators.size(); ++i)
        if (m_vGenerators[i]->GetTemplateNode() != nullptr &&
            m_vGenerators[i]->GetTemplateNode()->GetClassName() == pTarget->GetTemplateNode()->GetClassName())
            pCopy = m_vGenerators[i];
    if (pCopy == nullptr)
        return nullptr;
    pCopy->SetSelected(false);
    // The stroke draws the copy's only node.
    if (pCopy->GetNodeCount() > 0)
    {
        std::vector<EyeBase*> vNodes(pCopy->GetNodes().begin(), pCopy->GetNodes().end());
        DeleteObjects(vNodes, false, true);
    }
    pCopy->SetLevel(pTarget->GetLevel());
    pCopy->SetHandDrawn(true);
    pCopy->m_bHandDrawnTarget = true;
    if (!vParents.empty())
        if (CLink* pLink = CreateLink(vParents.front(), pCopy))
            RecordUndoStep(pLink, "link creation", true);
    pCopy->m_bEverBeenLinked = true;
    RebuildGeneratorOrder();
    return pCopy;
}

void CTreeModel::ClickPlace(CGenerator* pParent, int32_t nSurface)
{
    if (pParent == nullptr)
        return;
    // The graph and the node lists change below; a running leaf-collision pass walks them.
    StopCollisionThread();
    std::vector<CGenerator*> vChildren;
    GetChildren(pParent, vChildren);
    CGenerator* pCandidate = nullptr;
    for (CGenerator* pChild : vChildren)
    {
        CNode* pKind = pChild->GetTemplateNode();
        if (pKind == nullptr || !pKind->SupportsClickPlace(nSurface))
            continue;
        EyeProperty* pValue = pChild->FindProperty("Generation:Shared:Click place");
        const int32_t nValue = pValue != nullptr ? int32_t(pValue->GetInt()) : -2;
        if (nValue == nSurface || nValue == -1)
            return;
        if (nValue == -3 && pCandidate == nullptr)
            pCandidate = pChild;
    }
    if (pCandidate != nullptr)
    {
        AssignClickList(pCandidate, nSurface);
        pCandidate->InvalidateAllNodes();
        SetNeedsCompute();
        return;
    }
    const std::vector<CGenerator*> vAdded = LoadHandDrawnTemplate("click_place.gxt");
    if (vAdded.empty())
        return;
    // The quiet template read records nothing: the click's step takes the generators it brought and
    // the links among them along as made, so an undo takes them away again.
    for (CGenerator* pGenerator : vAdded)
        RecordUndoStep(pGenerator, "Click place", true);
    for (CLink* pLink : m_vLinks)
        if (std::find(vAdded.begin(), vAdded.end(), pLink->GetChild()) != vAdded.end())
            RecordUndoStep(pLink, "Click place", true);
    int32_t nLowest = vAdded.front()->GetLevel();
    for (CGenerator* pGenerator : vAdded)
        nLowest = std::min(nLowest, pGenerator->GetLevel());
    CGenerator* pPlacer = nullptr;
    for (CGenerator* pGenerator : vAdded)
        if (pGenerator->GetLevel() == nLowest)
            pPlacer = pGenerator;
    pPlacer->SetClickPlace(nSurface);
    pPlacer->SetLevel(pParent->GetLevel() + 1);
    if (CLink* pLink = CreateLink(pParent, pPlacer))
        RecordUndoStep(pLink, "link creation", true);
    pPlacer->m_bEverBeenLinked = true;
    RebuildGeneratorOrder();
    if (g_pSysApp != nullptr)
        g_pSysApp->LayoutGenerationEditor();
}

void CTreeModel::AssignClickList(CGenerator* pGenerator, int32_t nList)
{
    if (pGenerator == nullptr || pGenerator->m_pClickPlaceProperty->GetInt() == nList)
        return;
    RecordUndoStep(pGenerator, "Click place");
    pGenerator->SetClickPlace(nList);
}

bool CTreeModel::CreateHandDrawnGenerator(CNode* pParentNode, float fStart, float fSecond,
                                          const EyeVec3& vStartPoint, const EyeVec3& vDirection,
                                          EyeVec3& rvOut)
{
    m_pStrokeParentNode = pParentNode;
    if (pParentNode == nullptr || pParentNode->GetGenerator() == nullptr)
    {
        m_pStrokeParentNode = nullptr;
        return false;
    }
    // The stroke adds generators, reorders the compute list and attaches a node: a running
    // leaf-collision pass walks all three.
    StopCollisionThread();
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    CGenerator* pParentGenerator = pParentNode->GetGenerator();
    const bool bSubdivision = IsSubdivisionBased(pParentNode);
    RemoveControlPoints(nullptr, true);
    if (m_pHoverObject != nullptr)
    {
        m_pHoverObject = nullptr;
        m_bHoverChanged = true;
    }

    // The receiving generator: a hand-drawn target among the parent generator's children, or among the
    // children of a cage or Tree generator below it.
    auto FindTarget = [this](CGenerator* pGenerator) -> CGenerator*
    {
        std::vector<CGenerator*> vChildren;
        GetChildren(pGenerator, vChildren);
        for (CGenerator* pChild : vChildren)
            if (pChild->m_bHandDrawn && pChild->m_bHandDrawnTarget)
                return pChild;
        return nullptr;
    };
    CGenerator* pTarget = FindTarget(pParentGenerator);
    if (pTarget != nullptr && IsKind(pTarget, "Stitch") && pTarget->GetNodeCount() == 1)
        if (CGenerator* pCopy = DuplicateHandDrawnTarget(pTarget))
            pTarget = pCopy;
    bool bThroughContainer = false;
    if (pTarget == nullptr)
    {
        std::vector<CGenerator*> vChildren;
        GetChildren(pParentGenerator, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            if (!IsKind(pChild, "Cage") && !pChild->IsRootGenerator())
                continue;
            pParentGenerator = pChild;
            bThroughContainer = true;
            pTarget = FindTarget(pChild);
            if (pTarget != nullptr)
                break;
        }
    }

    CLink* pNewLink = nullptr;
    const bool bCreated = pTarget == nullptr;
    if (bCreated)
    {
        const int32_t nLevel = pParentGenerator->GetLevel() + 1;
        const char* szFile = pParentGenerator->GetLevel() == 0 ? "hand_drawn_trunk.gxt"
                             : bSubdivision                    ? "hand_drawn_subd_branch.gxt"
                             : pParentNode->IsMeshBranch()     ? "hand_drawn_target.gxt"
                                                               : "hand_drawn_branch.gxt";
        const bool bDocument = g_pSysApp != nullptr &&
                               dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()) != nullptr;
        const std::vector<CGenerator*> vAdded = LoadHandDrawnTemplate(szFile);
        if (bDocument && vAdded.empty())
        {
            m_pStrokeParentNode = nullptr;
            m_pDrawnNode = nullptr;
            return false;
        }
        if (!vAdded.empty())
        {
            int32_t nLowest = vAdded.front()->GetLevel();
            for (CGenerator* pGenerator : vAdded)
                nLowest = std::min(nLowest, pGenerator->GetLevel());
            for (CGenerator* pGenerator : vAdded)
            {
                if (pGenerator->GetLevel() == nLowest)
                    pTarget = pGenerator;
                pGenerator->SetLevel(nLevel + pGenerator->GetLevel() - nLowest);
            }
            // A receiver of the parent's own kind takes the parent generator's kind setting along.
            pTarget->CopyTemplateSetting(pParentNode->GetGenerator());
        }
        else if (CNode* pBranchKind = GetNodeTemplate(1))
            pTarget = CreateGenerator(pBranchKind);
        if (pTarget == nullptr)
        {
            m_pStrokeParentNode = nullptr;
            return false;
        }
        pTarget->SetLevel(nLevel);
        pTarget->SetHandDrawn(true);
        pTarget->m_bHandDrawnTarget = true;
        if (!bSubdivision && !bThroughContainer)
            pTarget->SetName(nLevel == 1 ? "Trunk" : "Branches");
        pNewLink = CreateLink(pParentGenerator, pTarget);
        pTarget->m_bEverBeenLinked = true;
        RebuildGeneratorOrder();
    }
    else
        RecordUndoStep(pTarget, "hand drawn node");
    if (g_pSysApp != nullptr)
        g_pSysApp->LayoutGenerationEditor();

    // The stroke's seeds follow from the model's own seeds: the parent's place in the tree, the
    // receiver's generation seed and how many nodes it holds already. The same stroke on the same
    // model gives the same branch.
    SRandomStream uiStream = 0;
    ReduceSeed(uiStream, pParentNode->GetHierarchySeed() +
                             static_cast<uint32_t>(ReadPropertyInt(pTarget->m_pGenerationSeedProperty)) +
                             static_cast<uint32_t>(pTarget->GetNodeCount()));
    m_fStrokeStartParameter = fStart;
    CNode* pDrawn = pTarget->CreateNode(1);
    if (pDrawn == nullptr)
    {
        m_pStrokeParentNode = nullptr;
        return false;
    }
    // Only a stroke that goes ahead records the parent, so a failed start leaves no undo step.
    RecordUndoStep(pParentNode, "hand drawn node");
    m_pDrawnNode = pDrawn;
    pDrawn->SetGenerator(pTarget);
    StartHandDrawnNode(pDrawn, pParentNode, fStart, fSecond, NextStrokeSeed(uiStream), vStartPoint,
                       vDirection, rvOut);

    // A hand-drawn child generator below the receiver gets its first node on the drawn node.
    std::vector<CGenerator*> vChildren;
    GetChildren(pTarget, vChildren);
    if (!vChildren.empty())
    {
        pTarget->m_bHasDescendants = true;
        std::vector<CGenerator*> vAll = vChildren;
        for (CGenerator* pChild : vChildren)
            GetDescendants(pChild, vAll);
        CGenerator* pFirst = vChildren.front();
        if (pFirst->m_bHandDrawn)
            if (CNode* pChildNode = pFirst->CreateNode(1))
            {
                pChildNode->SetGenerator(pFirst);
                EyeVec3 vChildOut;
                StartHandDrawnNode(pChildNode, pDrawn, 0.0f, 0.0f, NextStrokeSeed(uiStream), vStartPoint,
                                   EyeVec3(-rvOut.x, -rvOut.y, -rvOut.z), vChildOut);
            }
    }

    SetNeedsCompute();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
    RecordUndoStep(pDrawn, "hand drawn node", true);
    if (bCreated)
    {
        RecordUndoStep(pTarget, "hand drawn node", true);
        if (pNewLink != nullptr)
            RecordUndoStep(pNewLink, "hand drawn node", true);
    }
    return true;
}

void CTreeModel::StartHandDrawnNode(CNode* pNode, CNode* pParent, float fStart, float fAngle, uint32_t uiSeed,
                                    const EyeVec3& vStartPoint, const EyeVec3& vDirection, EyeVec3& rvOut)
{
    pNode->SetAbsoluteStartPercent(fStart);
    pNode->SetRelativeStartPercent(fStart);
    // The start direction is the parent's surface normal where a ray along the direction meets it,
    // cast from just outside the start point (a hundredth of the parent's length back).
    const float fBackOff = pParent->GetLength() * 0.01f;
    EyeVec3 vResult = vDirection;
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    if (pParent->IntersectSkin(vStartPoint - vDirection * fBackOff, vDirection, sVertex, sExtra, 0, 1.0f,
                               nullptr))
        vResult = sVertex.m_vNormal;
    rvOut = vResult;
    pNode->SetAngleStartPercent(fAngle);
    CGenerator* pGenerator = pNode->GetGenerator();
    pNode->SetName(pGenerator->GetName() + "." + std::to_string(pGenerator->GetNodeCount()));
    pGenerator->AddNode(pNode);
    pParent->AddChild(pNode, true);
    pNode->m_uiSeedId = uiSeed;
    pNode->SetInheritedSizeScalar(pParent->GetSizeScalar());
    pGenerator->AssignNodeSeeds(pNode, false, true);
    pNode->CreateHandDrawnFromPoints(vStartPoint, pNode->GetControlPointSpacing(), vStartPoint + vResult);
    pNode->Invalidate();
}

void CTreeModel::EndHandDrawnStroke()
{
    if (CNode* pDrawn = m_pDrawnNode)
    {
        pDrawn->CheckLengthLimit();
        pDrawn->RebuildControlPoints();
        SetNeedsCompute();
    }
    m_fStrokeStartParameter = -1.0f;
    m_pDrawnNode = nullptr;
    m_pStrokeParentNode = nullptr;
}
