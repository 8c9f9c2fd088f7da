// The subdivision branch's identity, construction and destruction, its small answers and value access.

#include "generators/subdiv/SubDivNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

namespace
{
// {A63CC6A5-A286-48AE-9EFD-0B12E2B8B30F}
const uint8_t c_aSubDivClassGuid[16] = {0xA5, 0xC6, 0x3C, 0xA6, 0x86, 0xA2, 0xAE, 0x48,
                                        0x9E, 0xFD, 0x0B, 0x12, 0xE2, 0xB8, 0xB3, 0x0F};
// {03612FE7-AE31-43AA-B887-5636B717EBC3}: the cage kind's generators report the same value.
const uint8_t c_aSubDivGeneratorGuid[16] = {0xE7, 0x2F, 0x61, 0x03, 0x31, 0xAE, 0xAA, 0x43,
                                            0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3};

const SNodeKindRegistration s_cSubDivRegistration("SubDiv", "CSubDivNode",
                                                  []() -> CNode* { return new CSubDivNode; });
} // namespace

CSubDivNode::CSubDivNode()
{
    for (SEditableValue& rValue : m_aDerivedValues)
        rValue.Reset();
    m_vSeeds.assign(c_nSeedCount, 0u);
    DefaultBranchWind(m_sWindBlock, 0);
    m_pDerivedValues = m_aDerivedValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CSubDivNode::~CSubDivNode()
{
    ReleaseControlPoints();
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CSubDivNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aSubDivClassGuid);
}

std::string CSubDivNode::GetClassName() const
{
    return "SubDiv";
}

std::string CSubDivNode::GetTypeName() const
{
    return "SubDiv";
}

EyeGuid CSubDivNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aSubDivGeneratorGuid);
}

CNode* CSubDivNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CSubDivNode();
}

CNode** CSubDivNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CSubDivNode>(nCount);
}

size_t CSubDivNode::GetInstanceSize()
{
    return sizeof(CSubDivNode);
}

EyeTexture* CSubDivNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_subdiv.tga");
}

// ---- Small answers ------------------------------------------------------------------------------------

bool CSubDivNode::UsesCollections()
{
    // The generator hides its "Generation:Collections:" rows.
    return false;
}

bool CSubDivNode::IsSelectable(bool bWithAncestors)
{
    // A placed node is selectable before the cage has written its skins.
    if (!m_bValidPosition || m_bRejected || m_bDeleted || IsHiddenOrIsolated())
        return false;
    if (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated())
        return false;
    if (bWithAncestors)
        for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
            if (!pAncestor->IsSelectable(false))
                return false;
    return true;
}

void CSubDivNode::AddManipulators(std::vector<void*>& /*vManipulators*/)
{
    // The node has no manipulators of its own.
}

bool CSubDivNode::CanBeHandDrawn()
{
    return true;
}

bool CSubDivNode::HasSpine()
{
    return true;
}

void CSubDivNode::OnPropertyChanged(EyeProperty* pProperty)
{
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    if (pProperty != nullptr && m_bHasNodeProperties &&
        pProperty == FindProperty(GetPropertyRecords()[eHandDrawnToggle].m_strName))
    {
        if (CTreeModel* pModel = GetTreeModel())
            pModel->SetHandDrawn(this, false, false, false);
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->RequestRedraw();
            g_pSysApp->RequestPropertyBarUpdate(true, true);
        }
    }
    CNode::OnPropertyChanged(pProperty);
}

float CSubDivNode::GetLength()
{
    return m_sSpine.m_fLength;
}

// ---- Values -------------------------------------------------------------------------------------------

float CSubDivNode::GetValueFloat(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetFloat(m_vEdits);
}

int32_t CSubDivNode::GetValueInt(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CSubDivNode::GetValueBool(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetBool(m_vEdits);
}

int32_t CSubDivNode::GetValueChoice(int32_t nRecord) const
{
    // A node-level choice row stores "Generated" as 0 and choice k as k + 1.
    return m_aDerivedValues[nRecord].GetChoice(m_vEdits, false);
}

void CSubDivNode::ReleaseControlPoints()
{
    // The tree model lists the control points: it lets go of them before they are deleted.
    if (m_pControlPoints == nullptr)
        return;
    if (CTreeModel* pModel = GetTreeModel())
        pModel->RemoveControlPoints(this, true);
    m_pControlPoints.reset();
}
