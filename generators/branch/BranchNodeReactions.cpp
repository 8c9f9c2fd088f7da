// How a branch node reacts to edits of its own rows and to its buttons, and how a SubD branch attaches
// to its SubD parent's cage during its compute.

#include "generators/branch/BranchNode.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <cmath>

namespace
{
// Generation messages of a failed cage attachment (conflict, no place, no quad under the start).
constexpr int32_t c_nMessageCageConflict = 13;
constexpr int32_t c_nMessageCageNoPlace = 14;
constexpr int32_t c_nMessageCageNoQuad = 15;
} // namespace

// ---- Property reactions ----------------------------------------------------------------------------------

void CBranchNode::Compute()
{
    if (m_bRefreshingProperties)
        return;

    // What the changed rows ask for, read before the base turns them into edits.
    bool bAnyChange = false;
    bool bNeedsCompute = false;
    bool bRefit = false;
    bool bAdapt = false;
    bool bRebuildBar = false;
    if (m_apNodeProperties != nullptr)
        for (int32_t nProperty = 0; nProperty < eCommonPropertyCount; ++nProperty)
            if (nProperty != ePropClearNodeEdits && m_apNodeProperties[nProperty] != nullptr &&
                m_apNodeProperties[nProperty]->IsModified())
                bAnyChange = bNeedsCompute = true;
    for (const SNodeForce& rBinding : m_vForces)
        if (rBinding.m_pProperty != nullptr && rBinding.m_pProperty->IsModified())
            bAnyChange = bNeedsCompute = true;
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size() && static_cast<int32_t>(r) < m_nNumDerivedValues; ++r)
    {
        const SPropertyRecord& rRecord = vRecords[r];
        if (!m_bHasNodeProperties || rRecord.m_nNodePropertyIndex < 0 ||
            static_cast<size_t>(rRecord.m_nNodePropertyIndex) >= GetPropertyCount())
            continue;
        EyeProperty* pProperty = GetProperty(static_cast<size_t>(rRecord.m_nNodePropertyIndex));
        if (pProperty == nullptr)
            continue;
        if (rRecord.m_bMaterialList)
        {
            // A changed material cell changes what the compute picks.
            if (pProperty->IsMultiProperty())
            {
                const EyeMultiProperty* pTable = static_cast<const EyeMultiProperty*>(pProperty);
                for (size_t nColumn = 0; pTable->GetRowCount() > 0 && nColumn < pTable->GetColumnCount();
                     ++nColumn)
                    if (EyeProperty* pCell = pTable->GetChild(0, static_cast<int>(nColumn));
                        pCell != nullptr && pCell->IsModified())
                        bAnyChange = bNeedsCompute = true;
            }
            continue;
        }
        if (!pProperty->IsModified())
            continue;
        bAnyChange = true;
        if (rRecord.m_bRecomputeNode || !rRecord.m_bRecomputeGeometry)
            bNeedsCompute = true;
        bRefit = bRefit || rRecord.m_bRefitOnChange;
        bAdapt = bAdapt || rRecord.m_bNotifySelection;
        bRebuildBar = bRebuildBar || rRecord.m_bRefreshWhenSelected;
    }

    const bool bHadCompute = m_bNeedsCompute;
    const bool bHadChildren = m_bNeedsChildren;
    const bool bHadGeometry = m_bNeedsGeometry;
    CNode::Compute();
    if (!bAnyChange)
        return;

    // The weld rings of a welded branch are cast in its compute and turn with the skin's roll: a welded
    // branch computes again whatever the row.
    if (!bNeedsCompute && (m_uFlagsA & 1u) == 0)
    {
        // Rows that only rebuild the skin: the walk and the children's places stay, the geometry of the
        // node and of the children that follow it is rebuilt.
        m_bNeedsCompute = bHadCompute;
        m_bNeedsChildren = bHadChildren;
        m_bNeedsGeometry = bHadGeometry;
        m_bGeometryUploaded = false;
        InvalidateGeometry();
    }
    if (bRefit && !IsLoadingDocument())
    {
        if (CTreeModel* pModel = GetTreeModel())
            pModel->RemoveControlPoints(this, true);
        RefitHandDrawn();
    }
    if (bAdapt)
        RefreshPropertyLabels();
    if (bRebuildBar && IsSelected() && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CBranchNode::OnPropertyChanged(EyeProperty* pProperty)
{
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    if (m_apNodeProperties != nullptr && pProperty != nullptr)
    {
        const std::string& strName = pProperty->GetName();
        // Selecting the wind object reports the selection change itself.
        if (strName == "Wind:Edit global wind")
            SelectWindObject(GetTreeModel());
        else if (strName == "Hand Drawn:Convert to hand drawn")
        {
            if (CTreeModel* pModel = GetTreeModel())
                pModel->SetHandDrawn(this, false, false, false);
            RequestRedraw();
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(true, true);
        }
        else if (strName == "Hand Drawn:Fit to mesh")
            FitToMesh();
    }
    CNode::OnPropertyChanged(pProperty);
}

// ---- SubD cage attachment ---------------------------------------------------------------------------------

void CBranchNode::AttachToParentCage()
{
    if (m_pSubD == nullptr)
        m_pSubD = std::make_unique<SBranchSubDData>();
    SBranchSubDData& rRecord = *m_pSubD;
    rRecord.m_vAttachments.clear();
    rRecord.m_vAttachmentV.clear();
    rRecord.m_vAttachmentSums.clear();
    CNode* pParent = GetParentNode();
    rRecord.m_vStart = m_vecStart;
    // A SubD branch offers its cage to SubD children; other kinds that compute in the pre-pass with
    // the cages answer for themselves (by default: no place to attach).
    const bool bSubdParent =
        pParent != nullptr && (pParent->IsBranchKind()
                                   ? (static_cast<CBranchNode*>(pParent)->m_uFlagsA & 8u) != 0
                                   : pParent->NeedsPrepass());
    if (pParent == nullptr || !bSubdParent || IsExtensionNode())
    {
        m_bValidPosition = true;
        return;
    }

    // Steep starts spread the patch further on the side the branch leans toward.
    const float a = ComputeStartAngle();
    float fUpper = GetValueFloat(eSubdivisionUpperSpread) * 0.5f;
    float fLower = GetValueFloat(eSubdivisionLowerSpread) * 0.5f;
    const float fWiden = std::fabs(a - 90.0f) / 90.0f * 4.0f + 1.0f;
    if (a < 90.0f)
        fLower *= fWiden;
    else if (a > 90.0f)
        fUpper *= fWiden;
    const bool bRectangular = GetValueChoice(eSkinType) == 1;

    // The density is the parent's; this branch's attachment V uses its own.
    float fDensity = 1.0f;
    const int32_t nResult =
        pParent->FindCageAttachment(rRecord.m_vStart, rRecord.m_fAttachAngle, fDensity, m_matStartFrame,
                                    m_fStartRadius, fUpper, fLower, rRecord.m_vAttachments,
                                    rRecord.m_vAttachQuads, bRectangular);
    switch (nResult)
    {
    case 0:
        rRecord.m_uParentCageBuild =
            pParent->IsBranchKind() && static_cast<CBranchNode*>(pParent)->m_pSubD != nullptr
                ? static_cast<CBranchNode*>(pParent)->m_pSubD->m_uCageBuild
                : 0u;
        rRecord.m_bAttached = true;
        m_bValidPosition = true;
        // The parent's cage leaves out the quads this branch's faces replace.
        {
            std::vector<int32_t> vUsed = rRecord.m_vAttachQuads;
            pParent->MarkSubDCageQuadsUsed(vUsed);
        }
        break;
    case 1:
    case 2:
    case 3:
        rRecord.m_vAttachments.clear();
        rRecord.m_bAttachmentFailed = true;
        rRecord.m_bCageMarked = false;
        rRecord.m_bAttached = false;
        AddMessage(nResult == 1   ? c_nMessageCageConflict
                   : nResult == 2 ? c_nMessageCageNoPlace
                                  : c_nMessageCageNoQuad);
        break;
    default:
        // The parent is under no cage (or its own attachment failed): the branch stays unattached and
        // without a place.
        rRecord.m_vAttachments.clear();
        break;
    }
}

void CBranchNode::ReleaseParentCageAttachment()
{
    if (m_pSubD == nullptr || m_pSubD->m_vAttachQuads.empty())
        return;
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && pParent->IsBranchKind())
    {
        // Only the cage the quads were taken from gets them back.
        CBranchNode* pBranch = static_cast<CBranchNode*>(pParent);
        if (pBranch->m_pSubD != nullptr && pBranch->m_pSubD->m_uCageBuild == m_pSubD->m_uParentCageBuild)
            pBranch->ReleaseCageAttachment(m_pSubD->m_vAttachQuads);
    }
    m_pSubD->m_vAttachQuads.clear();
    m_pSubD->m_bAttached = false;
}

void CBranchNode::ReattachCageChildren()
{
    if (m_pSubD == nullptr)
        return;
    const uint32_t uBuild = m_pSubD->m_uCageBuild;
    for (EyeDisplayObject* pObject : m_lChildren)
    {
        CBranchNode* pChild = dynamic_cast<CBranchNode*>(pObject);
        if (pChild == nullptr || pChild->m_pSubD == nullptr || (pChild->m_uFlagsA & 8u) == 0)
            continue;
        const SBranchSubDData& rChild = *pChild->m_pSubD;
        // Every quad of the new cage is free: a child holding quads of an older build computes again and
        // takes its patch anew, so that no attachment outlives the cage it was taken from.
        if ((rChild.m_bAttached || !rChild.m_vAttachQuads.empty()) && rChild.m_uParentCageBuild != uBuild)
            pChild->Invalidate();
    }
}

bool CBranchNode::ChildrenUpdateSerially()
{
    return (m_uFlagsA & 8u) != 0 && m_pSubD != nullptr;
}

bool CBranchNode::HasPrepassResult()
{
    return (m_uFlagsA & 8u) != 0 && m_pSubD != nullptr && m_pSubD->m_bAttachmentFailed;
}
