// The per-pass compute walk of a node: its update, the generation of its children from the placements
// of its child generators, and the small recursive walks over the node tree.

#include "model/graph/Node.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/Placement.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// A hidden generator's nodes compute only when the generator has descendants or collections.
bool GeneratorBlocksCompute(CGenerator* pGenerator)
{
    return pGenerator && pGenerator->IsHidden() && !pGenerator->m_bHasDescendants &&
           !pGenerator->HasCollections();
}

// One child generator's share of a child generation.
struct SChildWork
{
    CGenerator* m_pGenerator = nullptr;
    std::vector<SPlacement> m_vPlacements;
};
} // namespace

bool CNode::Update(int32_t nPass)
{
    const bool bPrepassNode = ComputesBeforeWalk(nPass) || NeedsPrepass();
    if (nPass == -1 && !bPrepassNode)
        return false;
    if (nPass >= 0 && bPrepassNode)
        return false;

    if (!(m_pGenerator && m_pGenerator->m_bForceMarked))
    {
        if (m_bRejected)
        {
            m_bNeedsCompute = false;
            m_bNeedsGeometry = false;
            m_bNeedsChildren = false;
            return false;
        }
        if (IsHiddenOrIsolated() || GeneratorBlocksCompute(m_pGenerator))
            return false;
    }

    CTreeModel* pModel = GetTreeModel();
    const bool bComputeAll = pModel && pModel->m_bComputeAll;
    if ((m_bNeedsCompute || m_bNeedsGeometry) && m_pGenerator)
    {
        m_pGenerator->m_bNodesChanged = true;
        AddMessage(-1);
    }

    bool bComputed = false;
    if (m_bNeedsCompute || (bComputeAll && !NeedsPrepass()))
    {
        m_nComputeMarker = 0;
        ComputeNode();
        m_bNeedsCompute = false;
        if (!m_bNeedsGeometry)
            for (EyeDisplayObject* pChild : m_lChildren)
                if (pChild && pChild->IsNode())
                    static_cast<CNode*>(pChild)->MarkGeometrySubtree();
        m_bHasSkin = false;
        m_bNeedsGeometry = true;
        m_bNeedsChildren = true;
        bComputed = true;
    }
    if (m_bNeedsGeometry || bComputeAll)
    {
        ComputeGeometry();
        m_bNeedsGeometry = false;
        bComputed = true;
    }
    if (bComputed)
    {
        m_cRayCast.Release();
        if (m_pGenerator)
            m_pGenerator->m_bBatchesDirty = true;
        m_bGeometryUploaded = false;
    }
    if (m_bNeedsChildren)
        GenerateChildren();
    m_bVisited = true;
    return bComputed;
}

void CNode::UpdateChildrenOnly()
{
    if (m_bNeedsChildren)
        GenerateChildrenUnlocked();
    m_bVisited = true;
}

void CNode::ComputeIfDirty()
{
    if (IsHiddenOrIsolated() || m_bRejected || GeneratorBlocksCompute(m_pGenerator))
        return;
    CTreeModel* pModel = GetTreeModel();
    if (!m_bNeedsCompute && !(pModel && pModel->m_bComputeAll))
        return;
    AddMessage(-1);
    ComputeNode();
    m_bNeedsCompute = false;
    m_bHasSkin = false;
    m_bNeedsGeometry = true;
    m_bNeedsChildren = true;
}

void CNode::GenerateChildren()
{
    // One section for every node of every generator: children are created, linked and deleted in
    // shared lists, and node construction advances the shared random position.
#pragma omp critical(GrovixGenerateChildren)
    GenerateChildrenUnlocked();
}

void CNode::GenerateChildrenUnlocked()
{
    CTreeModel* pModel = GetTreeModel();
    if (!pModel)
    {
        EyePrintf(g_pSysApp, "<error>Failed to find generation information.  Compute halted.\n");
        m_bNeedsChildren = false;
        return;
    }

    std::vector<CLink*> vLinks;
    pModel->GetLinksFrom(m_pGenerator, vLinks);
    if (vLinks.empty())
    {
        const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
        for (EyeDisplayObject* pChild : vChildren)
        {
            if (!pChild || !pChild->IsNode())
                continue;
            RemoveChild(pChild, false);
            static_cast<CNode*>(pChild)->DeleteSubtree(true, true);
        }
        return;
    }

    m_bExcluded = false;
    const float fSizeScalar = GetSizeScalar();
    const float fScale = fSizeScalar != 0.0f ? 1.0f / fSizeScalar : 0.0f;
    const int32_t nRevision = GetKindRevision();
    const uint32_t uiSeedBase = nRevision >= 8 ? static_cast<uint32_t>(m_iPlacementSeed) : m_uiSeedId;

    std::vector<SChildWork> vWork(vLinks.size());
    for (size_t i = 0; i < vLinks.size(); ++i)
    {
        vWork[i].m_pGenerator = vLinks[i] ? vLinks[i]->GetChild() : nullptr;
        if (vWork[i].m_pGenerator)
            vWork[i].m_pGenerator->GeneratePlacements(
                uiSeedBase + (nRevision > 8 ? static_cast<uint32_t>(i) : 0u), vWork[i].m_vPlacements,
                GetLength() * fScale, this, false);
    }

    // Extension contest: of two extensions on one spine end, the strictly higher priority stays; on
    // equal priorities the placement of the earlier link loses.
    if (vWork.size() >= 2)
        for (size_t w = 0; w < vWork.size(); ++w)
            for (SPlacement& rExamined : vWork[w].m_vPlacements)
            {
                if (!rExamined.m_bExtension || rExamined.m_bRejected)
                    continue;
                bool bLost = false;
                for (size_t o = 0; o < vWork.size() && !bLost; ++o)
                {
                    if (o == w)
                        continue;
                    for (SPlacement& rOther : vWork[o].m_vPlacements)
                    {
                        if (!rOther.m_bExtension || rOther.m_bRejected ||
                            rOther.m_nExtensionIndex != rExamined.m_nExtensionIndex)
                            continue;
                        if (rExamined.m_fPriority > rOther.m_fPriority)
                            rOther.m_bRejected = 1;
                        else
                        {
                            rExamined.m_bRejected = 1;
                            bLost = true;
                            break;
                        }
                    }
                }
            }

    if (!m_bExcluded)
        for (SChildWork& rWork : vWork)
        {
            CGenerator* pGenerator = rWork.m_pGenerator;
            if (!pGenerator)
                continue;

            // The run of this generator's children and where new children go.
            auto itFirst = std::find_if(m_lChildren.begin(), m_lChildren.end(),
                                        [&](EyeDisplayObject* pObject) {
                                            return pObject && pObject->IsNode() &&
                                                   static_cast<CNode*>(pObject)->m_pGenerator == pGenerator;
                                        });
            size_t nRunStart = static_cast<size_t>(itFirst - m_lChildren.begin());
            size_t nRunEnd = nRunStart;
            while (nRunEnd < m_lChildren.size() && m_lChildren[nRunEnd]->IsNode() &&
                   static_cast<CNode*>(m_lChildren[nRunEnd])->m_pGenerator == pGenerator)
                ++nRunEnd;
            if (itFirst == m_lChildren.end())
                nRunStart = nRunEnd = 0; // new children go in front of the list

            size_t nNext = nRunStart;
            size_t nInsert = nRunEnd;
            for (size_t j = 0; j < rWork.m_vPlacements.size(); ++j)
            {
                const SPlacement& rPlacement = rWork.m_vPlacements[j];
                CNode* pChild = nullptr;
                bool bNew = false;
                if (nNext < nRunEnd)
                    pChild = static_cast<CNode*>(m_lChildren[nNext++]);
                else
                {
                    pChild = pGenerator->CreateNode(static_cast<int32_t>(rWork.m_vPlacements.size()));
                    if (!pChild)
                        continue;
                    bNew = true;
                    m_lChildren.insert(m_lChildren.begin() + static_cast<std::ptrdiff_t>(nInsert), pChild);
                    ++nInsert;
                    ++nRunEnd;
                    ++nNext;
                    pChild->SetGenerator(pGenerator);
                    pGenerator->AddNode(pChild);
                    pChild->LinkTo(this, false);
                }
                pChild->m_uiSeedId = static_cast<uint32_t>(j);
                pChild->m_bParentGeneration = rPlacement.m_bFromParent;
                pChild->SetRejected(rPlacement.m_bRejected);

                const bool bChanged =
                    bNew || pChild->GetRelativeStartPercent() != rPlacement.m_fRelativePercent;
                if (!pGenerator->m_bHandDrawn && !pChild->IsHandDrawn())
                {
                    pChild->SetRelativeStartPercent(rPlacement.m_fRelativePercent);
                    pChild->SetAbsoluteStartPercent(rPlacement.m_fAbsolutePercent);
                    pChild->SetAngleStartPercent(rPlacement.m_fAnglePercent);
                }
                if (bChanged || pChild->GetBaseSizeScalar() != rPlacement.m_fSizeScalar)
                {
                    pChild->SetSizeScalar(rPlacement.m_fSizeScalar);
                    pChild->SetInheritedSizeScalar(GetSizeScalar());
                }
                pChild->SetSink(rPlacement.m_fSinkAmount);
                pChild->m_nFlip = rPlacement.m_nFlip;
                pChild->m_bAtParentEnd = rPlacement.m_bExtension;
                pChild->m_nPlacementCode = static_cast<int16_t>(rPlacement.m_nExtensionIndex);
                pChild->m_bInheritsPrepass = NeedsPrepass() || m_bInheritsPrepass;
                pChild->m_iPlacementSeed = rPlacement.m_iSeed;
                pChild->m_nAnchorIndex = rPlacement.m_nAnchor;
                if (rPlacement.m_bOnMesh)
                {
                    pChild->m_fAbsoluteStartPercent = rPlacement.m_fBaryU;
                    pChild->m_fRelativeStartPercent = rPlacement.m_fBaryV;
                    pChild->m_nAnchorIndex = rPlacement.m_nTriangle;
                    pChild->m_bOnParentMesh = true;
                }
                else
                    pChild->m_bOnParentMesh = false;
                pChild->m_bSiblingExtensions = rPlacement.m_bSiblingExtension;
                if (bChanged)
                    pGenerator->AssignNodeSeeds(pChild, true, true);
                pChild->Invalidate();
            }

            // Children of the generator left over after the last placement.
            std::vector<CNode*> vLeftOver;
            for (size_t k = nNext; k < nRunEnd; ++k)
                vLeftOver.push_back(static_cast<CNode*>(m_lChildren[k]));
            for (CNode* pChild : vLeftOver)
            {
                if (pGenerator->m_bHandDrawn)
                {
                    pChild->Invalidate();
                    continue;
                }
                RemoveChild(pChild, false);
                pChild->DeleteSubtree(true, true);
            }
        }

    OnChildrenChanged();
    m_bNeedsChildren = false;
}

void CNode::ComputeSubtreeNow()
{
    for (EyeDisplayObject* pObject : m_lChildren)
    {
        if (!pObject || !pObject->IsNode())
            continue;
        CNode* pChild = static_cast<CNode*>(pObject);
        pChild->ComputeNode();
        pChild->ComputeGeometry();
        pChild->ComputeSubtreeNow();
    }
    m_bNeedsChildren = false;
}

bool CNode::UpdatePristine()
{
    bool bChildrenPristine = true;
    for (EyeDisplayObject* pObject : m_lChildren)
        if (pObject && pObject->IsNode() && !static_cast<CNode*>(pObject)->UpdatePristine())
            bChildrenPristine = false;
    bool bPristine = false;
    if (bChildrenPristine)
        bPristine = m_vEdits.empty() && !m_pFreeHand && !m_bDeleted && m_pGenerator &&
                    m_pGenerator->GetLevel() != 0 && !IsHandDrawn() && !IsNeverPristine();
    m_bPristine = bPristine;
    return bPristine;
}

bool CNode::FindAncestorByDepthFraction(int32_t nKind, EyeVec3& rvPoint, float t, float fScale)
{
    if (nKind == 4)
        return false;
    int32_t nDepth = 0;
    for (CNode* pAncestor = GetParentNode(); pAncestor; pAncestor = pAncestor->GetParentNode())
        ++nDepth;

    int32_t nClimb;
    switch (nKind)
    {
    case 1:
        nClimb = static_cast<int32_t>(std::trunc((nDepth - 2) * 0.8f + 0.5f));
        break;
    case 2:
        nClimb = static_cast<int32_t>(std::trunc((nDepth - 2) * 0.4f + 0.4f));
        break;
    case 3:
        nClimb = static_cast<int32_t>(std::trunc((nDepth - 2) * 0.15f + 0.5f));
        break;
    case 5:
        nClimb = nDepth;
        break;
    default:
        nClimb = nDepth - 2;
        break;
    }

    CNode* pParent = GetParentNode();
    if (!pParent)
    {
        rvPoint = m_vecStart;
        return true;
    }

    // Climb from the parent, remembering the last ancestor on generator level 1.
    CNode* pA = pParent;
    CNode* pLevelOne = nullptr;
    auto Remember = [&](CNode* pNode)
    {
        if (pNode && pNode->m_pGenerator && pNode->m_pGenerator->GetLevel() == 1)
            pLevelOne = pNode;
    };
    Remember(pA);
    for (int32_t i = 0; i < nClimb && pA; ++i)
    {
        pA = pA->GetParentNode();
        Remember(pA);
    }

    if (nKind == 5)
    {
        if (pLevelOne)
            rvPoint =
                pLevelOne->GetStartPosition() + EyeVec3(0.0f, 0.0f, pLevelOne->GetLength() * t * fScale);
        else
            rvPoint = EyeVec3(0.0f, 0.0f, 10.0f * t * fScale);
        return true;
    }
    if (!pA)
        return false;

    if (fScale != 0.0f)
        if (CNode* pB = pA->GetParentNode())
        {
            float c = 0.0f;
            if (pB->m_pGenerator && pB->m_pGenerator->IsRootGenerator())
                pB = pLevelOne;
            else
                c = pA->GetEffectiveStartPercent();
            if (pB)
            {
                const float x = std::clamp(c + (t - c) * fScale, 0.0f, 1.0f);
                EyeMatrix3 matStart, matAttach;
                float fPathValue = 0.0f, fRadius = 0.0f;
                if (pB->AttachChild(x, 0.0f, -1, rvPoint, matStart, matAttach, fPathValue, fRadius, nullptr,
                                    pA->m_uiSeedId, pA->m_pGenerator, true))
                    return true;
            }
        }
    rvPoint = pA->GetStartPosition();
    return true;
}
