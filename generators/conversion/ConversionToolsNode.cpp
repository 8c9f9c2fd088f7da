// The mesh converter's identity, construction, list values, the model file and the node operations that
// need no geometry.

#include "generators/conversion/ConversionToolsNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/conversion/TopoHelper.h"
#include "generators/stitch/StitchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"

#include <cmath>
#include <utility>

namespace
{
const uint8_t c_aClassGuid[16] = {0xBF, 0x04, 0xF9, 0x8A, 0x88, 0x24, 0x4C, 0x4A,
                                  0x98, 0x1C, 0x16, 0x11, 0x3B, 0x08, 0xFC, 0x9B};
const uint8_t c_aGeneratorGuid[16] = {0x1C, 0xC2, 0x1B, 0xF2, 0x63, 0x86, 0x61, 0x43,
                                      0xA7, 0xC0, 0xDC, 0x43, 0xE5, 0x26, 0x8E, 0xB3};

const SNodeKindRegistration s_cRegistration("Conversion-Tools", "CConversionToolsNode",
                                            []() -> CNode* { return new CConversionToolsNode; });

// The nine point keys of the model file: T, B, the custom point.
const char* const c_aszPointKeys[9] = {"REGION_top_x",    "REGION_top_y",    "REGION_top_z",
                                       "REGION_bottom_x", "REGION_bottom_y", "REGION_bottom_z",
                                       "CUSTOM_X",        "CUSTOM_Y",        "CUSTOM_Z"};
// The direction the custom point's helper is turned to (its blend fits run along it), kept beside the
// point; a file without it leaves the direction up.
const char* const c_aszCustomAxisKeys[3] = {"CUSTOM_AXIS_X", "CUSTOM_AXIS_Y", "CUSTOM_AXIS_Z"};
} // namespace

CConversionToolsNode::CConversionToolsNode()
{
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CConversionToolsNode::~CConversionToolsNode()
{
    for (CTopoHelper*& pHelper : m_apHelpers)
        if (CTopoHelper* p = std::exchange(pHelper, nullptr))
        {
            p->Detach();
            delete p;
        }
    // A placement this converter left and no stitch took goes with it (and with its model).
    if (g_sPendingStitchPlacement.m_pSource == this)
        g_sPendingStitchPlacement = SPendingStitchPlacement();
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation ----------------------------------------------------------------------------

EyeGuid CConversionToolsNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aClassGuid);
}

std::string CConversionToolsNode::GetClassName() const
{
    return "Conversion-Tools";
}

std::string CConversionToolsNode::GetTypeName() const
{
    return "Mesh converter";
}

EyeGuid CConversionToolsNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aGeneratorGuid);
}

void CConversionToolsNode::GetKindColor(float afColor[4],
                                        const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 0.0f;
    afColor[1] = 0.0f;
    afColor[2] = 0.0f;
    afColor[3] = 1.0f;
}

CNode* CConversionToolsNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CConversionToolsNode();
}

CNode** CConversionToolsNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CConversionToolsNode>(nCount);
}

size_t CConversionToolsNode::GetInstanceSize()
{
    return sizeof(CConversionToolsNode);
}

EyeTexture* CConversionToolsNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_conversion-tools.tga");
}

// ---- List values ---------------------------------------------------------------------------------------

void CConversionToolsNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    if (nSlot == 0)
        m_anListValues[0] = nValue;
}

int32_t CConversionToolsNode::GetSecondValueByRow(int32_t nSlot)
{
    return nSlot == 0 ? m_anListValues[0] : 0;
}

void CConversionToolsNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    if (nSlot == 0)
        m_anListValues[1] = nValue;
}

int32_t CConversionToolsNode::GetSecondValue(int32_t nSlot)
{
    return nSlot == 0 ? m_anListValues[1] : 0;
}

bool CConversionToolsNode::IsSecondValueEmpty(int32_t nSlot)
{
    return nSlot != 0 || m_anListValues[1] == 0;
}

// ---- The model file ------------------------------------------------------------------------------------

void CConversionToolsNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    if (pXml == nullptr)
        return;
    const float afValues[9] = {m_vRegionTop.x,    m_vRegionTop.y,    m_vRegionTop.z,
                               m_vRegionBottom.x, m_vRegionBottom.y, m_vRegionBottom.z,
                               m_vCustomPoint.x,  m_vCustomPoint.y,  m_vCustomPoint.z};
    for (int i = 0; i < 9; ++i)
        pXml->WriteFloat(c_aszPointKeys[i], afValues[i]);
    const float afAxis[3] = {m_vCustomAxis.x, m_vCustomAxis.y, m_vCustomAxis.z};
    for (int i = 0; i < 3; ++i)
        pXml->WriteFloat(c_aszCustomAxisKeys[i], afAxis[i]);
}

void CConversionToolsNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    if (pXml != nullptr)
    {
        EyeVec3* apPoints[3] = {&m_vRegionTop, &m_vRegionBottom, &m_vCustomPoint};
        for (int i = 0; i < 3; ++i)
        {
            EyeVec3& rPoint = *apPoints[i];
            float afValues[3] = {rPoint.x, rPoint.y, rPoint.z};
            pXml->ReadFloats(&c_aszPointKeys[3 * i], afValues, 3);
            // A damaged coordinate (not a number, beyond any model) leaves the point as it was.
            bool bUsable = true;
            for (float f : afValues)
                bUsable = bUsable && std::isfinite(f) && std::fabs(f) <= c_fMostCommonEditOffset;
            if (bUsable)
                rPoint = EyeVec3(afValues[0], afValues[1], afValues[2]);
        }
        // The custom direction: a unit vector, or the one the node had (up) when the file has none or
        // holds no usable one.
        float afAxis[3] = {m_vCustomAxis.x, m_vCustomAxis.y, m_vCustomAxis.z};
        pXml->ReadFloats(c_aszCustomAxisKeys, afAxis, 3);
        EyeVec3 vAxis(afAxis[0], afAxis[1], afAxis[2]);
        const float fLength = vAxis.Length();
        if (std::isfinite(fLength) && fLength > 1.0e-6f)
            m_vCustomAxis = vAxis * (1.0f / fLength);
    }
    Invalidate();
}

// ---- Property changes ----------------------------------------------------------------------------------

void CConversionToolsNode::OnPropertyChanged(EyeProperty* pProperty)
{
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    CNode::OnPropertyChanged(pProperty);
}

// ---- Placement and tree answers ----------------------------------------------------------------------

bool CConversionToolsNode::IsConversionOrTargetKind()
{
    return true;
}

bool CConversionToolsNode::PlacesOnParentObject()
{
    return true;
}

bool CConversionToolsNode::IsConversionToolsKind()
{
    return true;
}

bool CConversionToolsNode::IsOnePerParent()
{
    return true;
}

CNode* CConversionToolsNode::GetSpineOwner()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
}

float CConversionToolsNode::GetLength()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetLength() : 0.0f;
}

bool CConversionToolsNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&,
                                       float&, void*, uint32_t, CGenerator*, bool)
{
    return false;
}

void CConversionToolsNode::CollectExportBatches(CExportContext* pContext)
{
    if (!m_bBakingMaps || pContext == nullptr)
        return;
    SExportBatch sBatch;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    CNode* pParent = GetParentNode();
    CNode* pMesh = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    sBatch.m_nMaterial = pMesh != nullptr ? pMesh->QueryIntValue(pMesh->GetReferenceRecord()) : -10;
    sBatch.m_pSkin = &m_TilingSkin;
    if (m_BlendSkin.m_uiNumVertices > 0)
    {
        sBatch.m_nBlendMaterial = sBatch.m_nMaterial;
        sBatch.m_pBlendSkin = &m_BlendSkin;
        // The bottom mask breaks up the layer where its weight is low (the lower mask unit), the top
        // mask where it is high, as the preview binds them.
        sBatch.m_nStitchBlendB = GetValueChoice(eBottomMask);
        sBatch.m_nStitchBlendA = GetValueChoice(eTopMask);
        sBatch.m_bStitchBlend = 1;
    }
    pContext->AddBatch(sBatch);
}

// ---- Values -----------------------------------------------------------------------------------------------

float CConversionToolsNode::GetValueFloat(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetFloat(m_vEdits);
}

int32_t CConversionToolsNode::GetValueInt(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CConversionToolsNode::GetValueBool(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetBool(m_vEdits);
}

int32_t CConversionToolsNode::GetValueChoice(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetChoice(m_vEdits, false);
}

float CConversionToolsNode::GetCurveValue(int32_t nRecord, float t) const
{
    return const_cast<CConversionToolsNode*>(this)->EvaluateEditedCurve(t, nRecord);
}

float CConversionToolsNode::GetTilingLength() const
{
    return m_aTilingSlices.empty() ? 0.0f : m_aTilingSlices.back().m_fLength;
}
