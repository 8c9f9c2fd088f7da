// The stitch node's identity, construction, list values and the node operations that need no geometry.

#include "generators/stitch/StitchNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/tree/TreeModel.h"

#include <cmath>

namespace
{
// GetClassGuid answers with these bytes and GetKindGuid with the ones below, so the two identities
// of a stitch differ.
const uint8_t c_aStitchClassGuid[16] = {0xA2, 0x13, 0x30, 0xA5, 0x84, 0xE5, 0x84, 0x4C,
                                        0x90, 0x43, 0x7D, 0xD6, 0xCB, 0x2F, 0x9F, 0x1C};
// The generator GUID the branch-mesh kind reports too.
const uint8_t c_aStitchGeneratorGuid[16] = {0x07, 0xE1, 0xD0, 0xEC, 0x1E, 0xA5, 0xCD, 0x4C,
                                            0xBA, 0x06, 0x58, 0xBE, 0x5D, 0xE9, 0x48, 0x67};

// Registers both names with a factory that captures nothing and returns a newly allocated node as
// a raw pointer.
const SNodeKindRegistration s_cStitchRegistration("Stitch", "CStitchNode",
                                                  []() -> CNode* { return new CStitchNode; });
} // namespace

// Empties the skins, cut points, loops and loop angles of one level. m_uFlags is left as it is, so
// IsLodDegenerate answers the same before and after.
void SStitchLodData::Reset()
{
    m_cParentSkin.Reset();
    m_cBandSkin.Reset();
    m_cChildSkin.Reset();
    m_vParentCutPoints.clear();
    m_vSecondCutPoints.clear();
    m_vParentLoop.clear();
    m_vSecondLoop.clear();
    m_vStitchLoop.clear();
    m_vLoopAngles.clear();
}

CStitchNode::CStitchNode()
{
    // The base reaches the values through this pointer and count, which refer to an array inside
    // the object. The count must match that array.
    m_pDerivedValues = m_aValues;
    m_nNumDerivedValues = c_nRecordCount;
    for (SPlane& rPlane : m_aPlanes)
        rPlane = SPlane();
}

CStitchNode::~CStitchNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // The members are destroyed after this body but before the base destructor runs, which then
    // finds a null pointer and a count of 0.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation ----------------------------------------------------------------------------

EyeGuid CStitchNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aStitchClassGuid);
}

std::string CStitchNode::GetClassName() const
{
    return "Stitch";
}

std::string CStitchNode::GetTypeName() const
{
    return "Stitch";
}

EyeGuid CStitchNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aStitchGeneratorGuid);
}

void CStitchNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 62.0f / 255.0f;
    afColor[1] = 76.0f / 255.0f;
    afColor[2] = 123.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CStitchNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CStitchNode();
}

CNode** CStitchNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CStitchNode>(nCount);
}

size_t CStitchNode::GetInstanceSize()
{
    return sizeof(CStitchNode);
}

EyeTexture* CStitchNode::GetIconTexture()
{
    return GetIconTexture(m_pGenerator);
}

// Chooses the icon by the generator's in-place property. A null generator, a property list too
// short to hold that index, or a null entry all give the ordinary icon.
EyeTexture* CStitchNode::GetIconTexture(CGenerator* pGenerator)
{
    bool bInPlace = false;
    if (pGenerator != nullptr)
    {
        const std::vector<EyeProperty*>& vProperties = pGenerator->GetDerivedProperties();
        if (static_cast<size_t>(eInPlace) < vProperties.size() && vProperties[eInPlace] != nullptr)
            bInPlace = vProperties[eInPlace]->GetInt() != 0;
    }
    return BindKindIcon(bInPlace ? "/../app_data/generator_stitch_node_in_place.tga"
                                 : "/../app_data/generator_stitch_node.tga");
}

// ---- The band material list ---------------------------------------------------------------------------

void CStitchNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    // The list has one slot, 0. The ByRow pair works on element 0 of m_anListValues and the other
    // pair on element 1; writes to another slot are dropped and reads from it give 0.
    if (nSlot == 0)
        m_anListValues[0] = nValue;
}

int32_t CStitchNode::GetSecondValueByRow(int32_t nSlot)
{
    return nSlot == 0 ? m_anListValues[0] : 0;
}

void CStitchNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    if (nSlot == 0)
        m_anListValues[1] = nValue;
}

int32_t CStitchNode::GetSecondValue(int32_t nSlot)
{
    return nSlot == 0 ? m_anListValues[1] : 0;
}

bool CStitchNode::IsSecondValueEmpty(int32_t nSlot)
{
    // A stored 0 counts as no value, and slots other than 0 are always empty.
    return nSlot != 0 || m_anListValues[1] == 0;
}

// ---- The model file ------------------------------------------------------------------------------------

void CStitchNode::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
        pXml->WriteFloat("m_fGizmoOffset", m_fGizmoOffset);
    CNode::Save(pXml);
}

void CStitchNode::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
    {
        // The current offset is passed as the default, so a file without this entry leaves it
        // unchanged.
        const float fOffset = pXml->ReadFloat("m_fGizmoOffset", m_fGizmoOffset);
        // A value far beyond any model is not taken: the stitch keeps the offset it has.
        if (std::isfinite(fOffset) && std::fabs(fOffset) <= c_fMostCommonEditOffset)
            m_fGizmoOffset = fOffset;
    }
    m_bPlacementApplied = true;
    CNode::Load(pXml);
    Invalidate();
}

// ---- Values -----------------------------------------------------------------------------------------------

float CStitchNode::GetValueFloat(int32_t nRecord) const
{
    // The stored value is combined with the node's edits on each call. nRecord is used as an index
    // unchecked, here and in the getters below, so it must be a valid record number.
    return m_aValues[nRecord].GetFloat(m_vEdits);
}

int32_t CStitchNode::GetValueInt(int32_t nRecord) const
{
    return m_aValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CStitchNode::GetValueBool(int32_t nRecord) const
{
    return m_aValues[nRecord].GetBool(m_vEdits);
}

int32_t CStitchNode::GetValueChoice(int32_t nRecord) const
{
    // A choice of 0 from the edits means "none" and falls back to the raw value: 2 over a raw 1
    // gives 2, while 0 over a raw 1 gives 1.
    const int32_t nEdit = m_aValues[nRecord].GetChoice(m_vEdits, false);
    return nEdit != 0 ? nEdit : m_aValues[nRecord].GetRawInt();
}

float CStitchNode::GetCurveValue(int32_t nRecord, float t) const
{
    // The cast is needed because EvaluateEditedCurve is not const. It takes the curve position
    // first and the record second, the reverse of this method.
    return const_cast<CStitchNode*>(this)->EvaluateEditedCurve(t, nRecord);
}

int32_t CStitchNode::GetStyle() const
{
    // Reads the style from the values each time, whereas AttachChild and GetSurfaceArea test the
    // separate member m_nStyle.
    return GetValueChoice(eStyle);
}

// ---- Placement and tree answers
// ----------------------------------------------------------------------------

bool CStitchNode::IsStitchKind()
{
    return true;
}

bool CStitchNode::PlacesOnParentObject()
{
    return true;
}

EyeVec3 CStitchNode::GetParentObjectOffset()
{
    return EyeVec3(0.0f, 0.0f, m_fGizmoOffset);
}

void CStitchNode::LinkTo(EyeDisplayObject* pParent, bool bLink)
{
    // The base links first, so that the parent asked for below is the one after the change.
    CNode::LinkTo(pParent, bLink);
    // Loading and undo bring their own offset, which the default below would overwrite.
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    // A fresh link puts the stitch three quarters along the parent: a length of 8 gives an offset
    // of 6. Without a parent node the offset stays.
    if (CNode* pNode = GetParentNode())
        m_fGizmoOffset = 0.75f * pNode->GetLength();
}

float CStitchNode::GetLength()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetLength() : 0.0f;
}

// Every child gets the same place, whatever percentage, angle or anchor is asked for. Position and
// frames are written even when the answer is false, so callers must check it; the path value and
// radius are left untouched.
bool CStitchNode::AttachChild(float /*fPercent*/, float /*fAngle*/, int32_t /*nAnchorIndex*/,
                              EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame,
                              float& /*rfPathValue*/, float& /*rfRadius*/, void* /*pContext*/,
                              uint32_t /*uiSeedId*/, CGenerator* /*pGenerator*/, bool /*bFlag*/)
{
    // These two styles attach the child at the end of the stitch spine. With an empty spine they
    // use the centre and frame, as the other styles do.
    if ((m_nStyle == eStyleSnapToLoop || m_nStyle == eStyleBake) && !m_vecStitchSpine.empty())
    {
        rvPosition = m_vecStitchSpine.back().m_vPosition;
        rmatStartFrame = m_vecStitchSpine.back().m_mOrientation;
    }
    else
    {
        rvPosition = m_vCenter;
        rmatStartFrame = m_mFrame;
    }
    rmatAttachFrame = rmatStartFrame;
    return m_bValidPosition;
}

void CStitchNode::Invalidate()
{
    // A locked stitch stops here, so neither its parent's geometry nor its own is marked for
    // rebuilding.
    if (GetValueBool(eLocked))
        return;
    // During a model computation the parent is left alone and only this node is invalidated; a
    // node outside a model still passes the change on.
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || !pModel->m_bComputing)
        if (CNode* pParent = GetParentGeometry())
            pParent->InvalidateGeometry();
    CNode::Invalidate();
}

// Sums the skins of the finest level only: parent and band for a wrap, the child's as well for a
// band, and 0 for other styles.
float CStitchNode::GetSurfaceArea()
{
    if (m_nStyle == eStyleWrap)
        return m_LodData.m_cParentSkin.ComputeSurfaceArea() + m_LodData.m_cBandSkin.ComputeSurfaceArea();
    if (m_nStyle == eStyleBand)
        return m_LodData.m_cParentSkin.ComputeSurfaceArea() + m_LodData.m_cBandSkin.ComputeSurfaceArea() +
               m_LodData.m_cChildSkin.ComputeSurfaceArea();
    return 0.0f;
}

// nCount includes level 0, which lives in m_LodData: 4 makes three lower levels, 1 or less makes
// none. The old lower levels are freed, so pointers obtained from GetLodData for them must not be
// kept across this call.
void CStitchNode::SetLodCount(int32_t nCount)
{
    m_vLowerLods.clear();
    for (int32_t n = 1; n < nCount; ++n)
        m_vLowerLods.push_back(std::make_unique<SStitchLodData>());
    m_LodData.m_uFlags = 0;
}

float CStitchNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eLodWeight);
}

// Bit 0 of the level's flags marks it degenerate; a level that does not exist answers false.
bool CStitchNode::IsLodDegenerate(int32_t nLod)
{
    const SStitchLodData* pData = GetLodData(nLod);
    return pData != nullptr && (pData->m_uFlags & 1u) != 0;
}

void CStitchNode::ScalePositionEdits(float fFactor, const std::string& strActionName)
{
    CNode::ScalePositionEdits(fFactor, strActionName);
    // The offset is a distance along the parent, so it must scale with the position edits: a
    // factor of 2 turns 6 into 12.
    m_fGizmoOffset *= fFactor;
}

SStitchLodData* CStitchNode::GetLodData(int32_t nLod)
{
    if (nLod == 0)
        return &m_LodData;
    // Lower level n is stored at index n - 1. With three of them, 1 to 3 are valid and 4 gives
    // null. The node keeps ownership of what is returned.
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vLowerLods.size())
        return nullptr;
    return m_vLowerLods[static_cast<size_t>(nLod - 1)].get();
}
