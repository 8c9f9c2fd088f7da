// The leaf-mesh node's identity, construction, value access and small queries.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "generators/common/LegacyRows.h"
#include "generators/common/NodeCollections.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace
{
// Makes the leaf mesh available to the node factory and answers the base class's questions about
// it. The constructor lends the base the node's own value array, and the destructor takes it back.
// The value getters combine a record of that array with the node's edits in m_vEdits, and curve
// lookups also need the generator, which owns the property list. Many of the small answers further
// down are thin calls on these getters, while others return state kept in members such as the leaf
// size and position.
const uint8_t c_aLeafMeshClassGuid[16] = {0x86, 0xD0, 0x94, 0xA0, 0x8E, 0xEF, 0x16, 0x49,
                                          0x93, 0x03, 0x28, 0xD2, 0x39, 0x13, 0xA5, 0x49};
const uint8_t c_aLeafMeshGeneratorGuid[16] = {0x37, 0x25, 0x2D, 0x67, 0x01, 0xF7, 0xD4, 0x48,
                                              0xA6, 0x08, 0x4F, 0xDC, 0xC7, 0x9F, 0xCF, 0x9F};

// Registers the kind when its static constructor runs, before any node can be made by name. The
// first string equals what GetClassName returns, so the two must change together.
const SNodeKindRegistration s_cLeafMeshRegistration("Leaf Mesh", "CLeafMeshNode",
                                                    []() -> CNode* { return new CLeafMeshNode; });
} // namespace

void SLeafMeshLod::Reset()
{
    m_cFront.Reset();
    m_cBack.Reset();
    m_bRemoved = false;
    m_nMeshLevel = 0;
}

CLeafMeshNode::CLeafMeshNode()
{
    // The base reaches the values through this pointer and count, so the count has to match the
    // length of m_aNodeValues.
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CLeafMeshNode::~CLeafMeshNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Members are destroyed before the base destructor runs, so a count left at 112 would describe
    // an array that is already gone.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation ----------------------------------------------------------------------------

EyeGuid CLeafMeshNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aLeafMeshClassGuid);
}

std::string CLeafMeshNode::GetClassName() const
{
    return "Leaf Mesh";
}

std::string CLeafMeshNode::GetTypeName() const
{
    // Differs from the GetClassName key in the case of one letter, so a case-sensitive lookup must
    // not swap the two.
    return "Leaf mesh";
}

std::string CLeafMeshNode::GetVertexEditSkinName(int32_t nSkin)
{
    return nSkin == 0 ? "Front" : nSkin == 1 ? "Back" : "Error";
}

void CLeafMeshNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 140.0f / 255.0f;
    afColor[1] = 170.0f / 255.0f;
    afColor[2] = 107.0f / 255.0f;
    afColor[3] = 1.0f;
}

EyeGuid CLeafMeshNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aLeafMeshGeneratorGuid);
}

CNode* CLeafMeshNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CLeafMeshNode();
}

CNode** CLeafMeshNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CLeafMeshNode>(nCount);
}

size_t CLeafMeshNode::GetInstanceSize()
{
    // Covers the object with its embedded value array, but not heap memory held by its vectors and
    // unique pointers.
    return sizeof(CLeafMeshNode);
}

EyeTexture* CLeafMeshNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_leaf_mesh.tga");
}

void CLeafMeshNode::Compute()
{
    ComputeWithRecordEffects();
}

bool CLeafMeshNode::IsLeafLike()
{
    return true;
}

void CLeafMeshNode::ClearSkinVertexData()
{
    // Only the level-0 skins collapse here; the levels in m_vExtraLods are not touched.
    m_sLod.m_cFront.CollapseIndexedVertices();
    m_sLod.m_cBack.CollapseIndexedVertices();
    // The base call is the part that reaches the children, so it depends on the record. Calling it
    // unconditionally would strip children that the setting keeps.
    if (GetValueBool(eCollisionAlsoRemoveDescendants))
        CNode::ClearSkinVertexData();
}

// ---- Values ----------------------------------------------------------------------------------------------

float CLeafMeshNode::GetValueFloat(int32_t nRecord) const
{
    // The record is not range-checked in this or the next three getters: callers must pass 0 to
    // 111.
    return m_aNodeValues[nRecord].GetFloat(m_vEdits);
}

int32_t CLeafMeshNode::GetValueInt(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CLeafMeshNode::GetValueBool(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetBool(m_vEdits);
}

int32_t CLeafMeshNode::GetValueChoice(int32_t nRecord) const
{
    // A choice goes through GetIntReplace rather than the GetIntPlusOffset of GetValueInt: it
    // names an option, and adding to it would land on an unrelated one.
    return m_aNodeValues[nRecord].GetIntReplace(m_vEdits);
}

const EyeBezierSpline* CLeafMeshNode::GetProfileCurve(int32_t nRecord) const
{
    if (m_pGenerator == nullptr)
        return nullptr;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    // The list belongs to the generator and its length is not tied to c_nRecordCount, so the
    // position is checked here. Callers have to handle null.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return nullptr;
    return static_cast<CSplineProperty*>(pProperty)->m_pProfileCurve;
}

const EyeBezierSpline* CLeafMeshNode::GetEditProfile(int32_t nRecord) const
{
    const SNodeEdit* pEdit = m_aNodeValues[nRecord].GetEdit(m_vEdits);
    return pEdit != nullptr ? pEdit->m_pProfile : nullptr;
}

float CLeafMeshNode::GetCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pCurve = GetProfileCurve(nRecord);
    // Without a curve the result is a neutral factor of 1, and the node's own edit is not
    // consulted. This return also catches a negative record before it could index m_aNodeValues.
    if (pCurve == nullptr)
        return 1.0f;
    // Positions outside the curve take its end values: t = 1.3 is evaluated at 1.
    return m_aNodeValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve, m_vEdits);
}

// ---- Small answers ---------------------------------------------------------------------------------------

float CLeafMeshNode::GetLength()
{
    return m_fLeafSize;
}

float CLeafMeshNode::GetSurfaceArea()
{
    // The leaf size is treated as a diameter: size 2 gives r = 1 and an area of about 3.14.
    const float r = m_fLeafSize / 2.0f;
    return 3.1415927f * r * r;
}

float CLeafMeshNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eDynamicLodWeight);
}

int32_t CLeafMeshNode::GetForceAlignMode()
{
    return GetValueChoice(eForceAlignStyle);
}

float CLeafMeshNode::GetForceAlignStrength()
{
    return GetValueFloat(eForceAlignAmount);
}

bool CLeafMeshNode::GetForceAlignMatchParent()
{
    return GetValueBool(eForceAlignMatchParent);
}

void CLeafMeshNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    AppendGeneratorCollections(m_pGenerator, vCollections);
    CNode::CollectCollections(vCollections);
}

float CLeafMeshNode::GetRadiusAt(float /*fPercent*/, uint32_t /*uiSeedId*/, float& rfSecond)
{
    // The position argument is ignored, so the same two radii come back all along the leaf.
    rfSecond = m_fParentRadius2;
    return m_fParentRadius;
}

void CLeafMeshNode::DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                           bool /*bWithTexCoords*/) const
{
    CopyLeafTypeRows(pSource, pTarget);
}

int32_t CLeafMeshNode::GetMaterialSetIndex(int32_t /*nList*/)
{
    // This is the asset id itself, not a position in a list. It starts at -1, and FindMesh takes
    // -3 as the built-in quad.
    return m_nMeshAsset;
}

void CLeafMeshNode::GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode)
{
    rvFirst = EyeVec3(0.0f, 1.0f, 0.0f);
    rvSecond = EyeVec3(0.0f, 0.0f, 1.0f);
    rnMode = 1;
}

void CLeafMeshNode::GetLeafDimensions(float afDimensions[4])
{
    afDimensions[0] = m_vLeafPosition.x;
    afDimensions[1] = m_vLeafPosition.y;
    afDimensions[2] = m_vLeafPosition.z;
    // The radius is a third of the size, not the half used by GetSurfaceArea: size 1.5 gives 0.5.
    afDimensions[3] = m_fLeafSize / 3.0f;
}

int32_t CLeafMeshNode::GetCardShape()
{
    // Returns the record's position, 4, not the value stored there; the node's chosen type has to
    // be read separately.
    return eType;
}

int32_t CLeafMeshNode::GetWindWizardCurveRecord()
{
    // Also a record position, 24, rather than the scalar's current value.
    return eWindScalar;
}
