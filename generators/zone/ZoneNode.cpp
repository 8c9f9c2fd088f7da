// The zone node's identity, property schema, construction, list values, property rows, model-file
// record and its answers to the tree model.

#include "generators/zone/ZoneNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WorldBuilding.h"

#include <cfloat>
#include <cmath>
#include <iterator>

namespace
{
// Reported by GetClassGuid alone, while the array below goes out through GetKindGuid. Since that
// second GUID is shared with other kinds, it cannot single out a zone.
const uint8_t c_aZoneClassGuid[16] = {0xC2, 0xEB, 0xB7, 0x0D, 0x1F, 0x32, 0x0F, 0x4A,
                                      0x9B, 0xF7, 0xB1, 0xD4, 0x97, 0xC1, 0xD1, 0x6F};
// Zone generators report the GUID the cage, proxy and subdivision kinds report too.
const uint8_t c_aZoneGeneratorGuid[16] = {0xE7, 0x2F, 0x61, 0x03, 0x31, 0xAE, 0xAA, 0x43,
                                          0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3};

// A namespace-scope constant, so it is constructed during static initialisation and needs no call
// from elsewhere in this file. The lambda captures nothing and makes a default-constructed node on
// the heap.
const SNodeKindRegistration s_cZoneRegistration("Zone", "CZoneNode",
                                                []() -> CNode* { return new CZoneNode; });

// Stands for "no practical limit" in the table; rows that may go negative use -c_fMax as their
// lower end.
constexpr float c_fMax = FLT_MAX;

// One record: parent and profile curve presets by number (0 none). Seeds: 0 placement, 1 skin, 2 level of
// detail. Options: c recompute, g geometry, R refresh the bar when selected, H change hook, C re-place the
// child generators, h lighting only, K curve option, L profile option, n no variance, v no value.
struct SZoneRecordRow
{
    // The slot the row is written to, which must equal the matching ERecord value in the header.
    // Rows are placed by this number and not by their position in the table.
    int16_t m_nIndex;
    const char* m_szName;
    char m_cType;
    float m_fDefault;
    float m_fVariance;
    float m_fMin;
    float m_fMax;
    // Kept apart from the profile preset: "Placement:Max distance" has parent preset 1 and profile
    // preset 10, while "Meshes:Use actual size" has 0 for both.
    int8_t m_nParentPreset;
    int8_t m_nProfilePreset;
    int8_t m_nSeed;
    // One letter per option, in any order. Case matters: "cC" sets both the recompute and the
    // re-place option, and 'h' and 'H' are unrelated.
    const char* m_szOptions;
};

// Indices 0 to 33 each occur once. A new record needs a row here, an ERecord value, a place in
// c_anZonePropertyOrder and a higher c_nRecordCount. The names are also compared as text in
// IsGeneratorPropertyVisible and matched by the tab filters, so renaming a row means checking
// both.
const SZoneRecordRow c_aZoneRecordRows[] = {
    {0, "Meshes:Size", 'R', 1.0f, 0, 0, c_fMax, 1, 0, 1, "c"},
    {1, "Meshes:Use actual size", 'B', 1, 0, 0, 1, 0, 0, 1, "cR"},
    {2, "Placement:Orientation:Alignment", 'R', 0, 0, 0, 1, 1, 0, 1, "c"},
    {3, "Placement:Orientation:Hang", 'R', 0, 0, 0, 1, 1, 0, 1, "c"},
    {4, "Placement:Orientation:Up rotation", 'R', -0.5f, 0, -c_fMax, c_fMax, 1, 0, 1, "c"},
    {5, "Placement:Orientation:Out rotation", 'R', 0, 0, -c_fMax, c_fMax, 1, 0, 1, "c"},
    {6, "Placement:Orientation:Right rotation", 'R', 0, 0, -c_fMax, c_fMax, 1, 0, 1, "c"},
    {7, "Placement:Max distance", 'R', 0, 0, -c_fMax, c_fMax, 1, 10, 0, "cC"},
    {8, "Placement:Min distance", 'R', 0, 0, -c_fMax, c_fMax, 1, 1, 0, "cC"},
    {9, "Placement:Exponent", 'R', 1.0f, 0, -c_fMax, c_fMax, 1, 0, 0, "c"},
    {10, "Placement:Distance", 'R', 0.5f, 0.5f, 0, 1, 1, 0, 0, "c"},
    {11, "Placement:Angle", 'R', 0, 0, -c_fMax, c_fMax, 1, 0, 0, "c"},
    {12, "Meshes:Enable", 'B', 0, 0, 0, 1, 0, 0, 1, "cRH"},
    {13, "Meshes:Include in model", 'B', 0, 0, 0, 1, 0, 0, 1, "cR"},
    {14, "Meshes:Meshes", 'I', 0, 0, 0, 1, 0, 0, 0, "g"},
    {15, "Ambient Occlusion:Offset", 'R', 0.5f, 0, -c_fMax, c_fMax, 0, 0, -1, "h"},
    {16, "Ambient Occlusion:Contrast", 'R', 1.0f, 0, 0, c_fMax, 0, 0, -1, "h"},
    {17, "Ambient Occlusion:Min", 'R', 0.3f, 0, 0, 1, 0, 0, -1, "h"},
    {18, "Ambient Occlusion:Max", 'R', 1.0f, 0, 0, 1, 0, 0, -1, "h"},
    {19, "Placement:Radius", 'R', 1.0f, 0, 0, c_fMax, 1, 0, 0, "cC"},
    {20, "Meshes:Growth:Influence of forces", 'R', 0.5f, 0, 0, 1, 1, 0, -1, "c"},
    {21, "Meshes:Growth:Iteration scale", 'R', 1.0f, 0, 0, c_fMax, 1, 0, -1, "c"},
    {22, "Meshes:Growth:Adapt to masks", 'B', 0, 0, 0, 1, 0, 0, -1, "cR"},
    {23, "Meshes:Growth:Surface Adhesion", 'R', 0, 0, 0, 1, 0, 0, -1, "c"},
    {24, "Meshes:Growth:Constant sink", 'R', 0, 0, 0, c_fMax, 0, 0, -1, "c"},
    {25, "Meshes:Growth:Slope based sink", 'R', 0, 0, 0, c_fMax, 0, 0, -1, "c"},
    {26, "Meshes:Level of detail", 'R', 1.0f, 0, 0, c_fMax, 0, 5, 1, "gLnv"},
    {27, "Meshes:Apply wind", 'B', 0, 0, 0, 1, 0, 0, 1, "cR"},
    {28, "Meshes:Growth:Area influence", 'B', 0, 0, 0, 1, 0, 0, -1, "c"},
    {29, "Meshes:Place at origin", 'B', 0, 0, 0, 1, 0, 0, 1, "cR"},
    {30, "Lightmap:Weight", 'R', 1.0f, 0, 0, c_fMax, 1, 0, 1, "c"},
    {31, "Placement:Fan out children", 'B', 0, 0, 0, 1, 0, 0, -1, "cR"},
    {32, "Forces:Align:Amount", 'R', 1.0f, 0, 0, 1, 1, 0, 0, "c"},
    {33, "Forces:Align:Style", 'I', 1, 0, 0, 1, 0, 0, 0, "cRK"},
};

// Catches a row added or removed without changing the count. It does not catch two rows with the
// same index, which would leave another record at its defaults.
static_assert(std::size(c_aZoneRecordRows) == CZoneNode::c_nRecordCount);

// A permutation of the record indices that sets the order of the rows without renumbering the
// records. The array has a fixed size, so a forgotten entry still compiles: the tail is filled
// with zeros and record 0 is listed twice.
const int32_t c_anZonePropertyOrder[CZoneNode::c_nRecordCount] = {
    33, 32, 31, 10, 19, 7,  8,  11, 9,  2,  3,  4,  5,  6,  12, 13, 29,
    1,  0,  26, 27, 14, 28, 22, 21, 23, 20, 24, 25, 15, 16, 17, 18, 30};

// One schema serves the whole kind, so a change made through any of the accessors below is seen by
// every zone node.
SKindSchema& ZoneSchema()
{
    return KindSchema<CZoneNode>();
}

// Turns one table row into a full record: the shared helper writes the name, type, numbers, seed
// and presets, then the option letters set the flags. Each flag is assigned either way, so a
// missing letter means false, except for the two display flags at the end.
void WriteZoneRecord(const SZoneRecordRow& rRow, SPropertyRecord& rRecord)
{
    auto Has = [&rRow](char c) { return std::strchr(rRow.m_szOptions, c) != nullptr; };
    WriteKindRecordBase(rRow.m_szName, rRow.m_cType, rRow.m_fDefault, rRow.m_fVariance, rRow.m_fMin,
                        rRow.m_fMax, rRow.m_nSeed, rRow.m_nParentPreset, rRow.m_nProfilePreset, rRecord);
    rRecord.m_bRecomputeNode = Has('c');
    rRecord.m_bRecomputeGeometry = Has('g');
    rRecord.m_bRefreshWhenSelected = Has('R');
    rRecord.m_bNotifySelection = Has('H');
    rRecord.m_bReplaceChildren = Has('C');
    rRecord.m_bPrepassEdit = Has('h');
    rRecord.m_bClampProfile = Has('K');
    rRecord.m_bCurveOptionB = Has('L');
    // These two letters switch something off, so the test is inverted. "gLnv" on "Meshes:Level of
    // detail" hides both value and variance, leaving the profile curve option; a row without the
    // letters shows both.
    rRecord.m_bShowVariance = !Has('n');
    rRecord.m_bShowValue = !Has('v');
}

// Reads a generator switch by record index, giving false when the list is too short or the entry
// is null, so callers need no checks of their own.
bool GeneratorFlag(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    // The cast turns a negative index into a huge one, so this single comparison rejects both ends
    // of the range.
    if (static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return false;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    // Refreshed before the read so that the answer reflects the property's current state.
    pProperty->Refresh();
    return pProperty->GetBool();
}

// The numeric counterpart of GeneratorFlag, with 0 for an absent property. A caller cannot tell
// that 0 from a real one.
float GeneratorValue(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return 0.0f;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    // A spline property's plain value is taken directly from its field; its variance and curves
    // play no part in the result.
    if (pProperty->IsSplineProperty())
        return static_cast<CSplineProperty*>(pProperty)->m_fValue;
    return static_cast<float>(pProperty->GetReal());
}

// Writes a switch if the list has it and otherwise does nothing, under the same index test as the
// readers.
void SetGeneratorFlag(const TGeneratorProperties& vProperties, int32_t nRecord, bool bValue)
{
    if (static_cast<size_t>(nRecord) < vProperties.size() &&
        vProperties[static_cast<size_t>(nRecord)] != nullptr)
        vProperties[static_cast<size_t>(nRecord)]->SetBool(bValue);
}
} // namespace

// Hands out the shared records as they stand. Filling them is the work of BuildPropertyRecords,
// which is not called from here.
const TPropertyRecords& GetZonePropertyRecords()
{
    return ZoneSchema().m_vRecords;
}

// Points the base class at the value array inside this object, so base code can walk the values
// without knowing the kind. A memberwise copy would leave that pointer aimed at the other node's
// array, which the deleted copy operations in the header rule out.
CZoneNode::CZoneNode()
{
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CZoneNode::~CZoneNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Cleared together with the pointer, so the base destructor, which runs after this body, finds
    // an empty list.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CZoneNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aZoneClassGuid);
}

std::string CZoneNode::GetClassName() const
{
    return "Zone";
}

std::string CZoneNode::GetTypeName() const
{
    return "Zone";
}

EyeGuid CZoneNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aZoneGeneratorGuid);
}

// Fills all four floats with one opaque colour, about 0.49, 0.36, 0.36. The properties are
// ignored, so the colour is the same with and without meshes.
void CZoneNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 126.0f / 255.0f;
    afColor[1] = 91.0f / 255.0f;
    afColor[2] = 91.0f / 255.0f;
    afColor[3] = 1.0f;
}

// Neither argument is used: the new node is not tied to the generator here, and the caller
// receives a plain heap pointer.
CNode* CZoneNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CZoneNode();
}

CNode** CZoneNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CZoneNode>(nCount);
}

// The size of the object alone, including its value array but not the heap memory held by its
// vectors and maps.
size_t CZoneNode::GetInstanceSize()
{
    return sizeof(CZoneNode);
}

EyeTexture* CZoneNode::GetIconTexture()
{
    return GetIconTexture(m_pGenerator);
}

// Follows the generator's switch and not the node's m_bMeshMode, so it also works for a generator
// without nodes. A null generator gets the plain zone icon.
EyeTexture* CZoneNode::GetIconTexture(CGenerator* pGenerator)
{
    const bool bMeshes =
        pGenerator != nullptr && GeneratorFlag(pGenerator->GetDerivedProperties(), eMeshEnable);
    return BindKindIcon(bMeshes ? "/../app_data/generator_zone_mesh.tga" : "/../app_data/generator_zone.tga");
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CZoneNode::GetRandomSeedNames()
{
    return ZoneSchema().m_vSeedNames;
}

TPropertyRecords& CZoneNode::GetPropertyRecords()
{
    return ZoneSchema().m_vRecords;
}

const std::vector<int32_t>& CZoneNode::GetPropertyOrder()
{
    return ZoneSchema().m_vOrder;
}

TPropertyRecordMap& CZoneNode::GetPropertyRecordMap()
{
    return ZoneSchema().m_mapRecords;
}

// Positions 0 to 2 follow the order of the seed names. The pointer leads into this node, so
// writing through it changes the seed directly, and it must not outlive the node.
uint32_t* CZoneNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

// Fills the shared schema in dependent steps: records are created, then written from the table,
// then given their extra settings, and only then used for the index map, the help texts and the
// final check.
void CZoneNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = ZoneSchema();
    // The schema belongs to the kind, so the first node to get here builds it and later calls
    // return at once, leaving references to the records valid.
    if (!rSchema.m_vRecords.empty())
        return;
    // The order must match the seed numbers in the table and the slots of m_auiSeeds: a row with
    // seed 1 uses "Skin".
    rSchema.m_vSeedNames.assign(
        {"Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail"});
    // All slots exist before the loop, since rows are stored by index and not appended.
    rSchema.m_vRecords.assign(c_nRecordCount, SPropertyRecord());
    for (const SZoneRecordRow& rRow : c_aZoneRecordRows)
        WriteZoneRecord(rRow, rSchema.m_vRecords[static_cast<size_t>(rRow.m_nIndex)]);
    // The mesh list: rows of mesh, material and weight; the drawn row's mesh is kept in slot 0.
    SPropertyRecord& rMeshes = rSchema.m_vRecords[eMeshes];
    rMeshes.m_bAssetChoice = true;
    rMeshes.m_bMaterialList = true;
    rMeshes.m_bGeometryColumn = true;
    // Slot 0 is the one slot that the second-value methods below answer for; another number here
    // would have its writes dropped.
    rMeshes.m_nSecondValueRecord = 0;
    // The stored integer picks the name by position, so the default of 1 in the table means
    // "Individual". Reordering the names would change the meaning of stored values.
    rSchema.m_vRecords[eAlignStyle].m_vChoiceNames = {"None", "Individual", "Group"};
    rSchema.m_vOrder.assign(std::begin(c_anZonePropertyOrder), std::end(c_anZonePropertyOrder));
    CNode::BuildRecordIndexMap(rSchema.m_vRecords, rSchema.m_mapRecords);
    AddKindHelpTexts("ZoneNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "ZoneNode", GetName());
}

// ---- List values ---------------------------------------------------------------------------------------

void CZoneNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    // Any other slot is ignored without an error, matching the getter, which reports 0 for it.
    if (nSlot == 0)
        m_nGeneratedMesh = nValue;
}

int32_t CZoneNode::GetSecondValueByRow(int32_t nSlot)
{
    return nSlot == 0 ? m_nGeneratedMesh : 0;
}

// Stores the user's override next to the generated mesh and does not replace it, so setting 0
// brings the generated one back.
void CZoneNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    if (nSlot == 0)
        m_nAltOffset = nValue;
}

int32_t CZoneNode::GetSecondValue(int32_t nSlot)
{
    return nSlot == 0 ? m_nAltOffset : 0;
}

// An override of 0 counts as none, and so does any slot the node does not have.
bool CZoneNode::IsSecondValueEmpty(int32_t nSlot)
{
    return nSlot != 0 || m_nAltOffset == 0;
}

// The one place where the drawn mesh and the override are combined; use it in preference to
// reading either field alone.
int32_t CZoneNode::GetMeshId() const
{
    return ResolveIntOverride(m_nGeneratedMesh, m_nAltOffset);
}

// The answer is a mesh id, whichever list is asked for.
int32_t CZoneNode::GetMaterialSetIndex(int32_t /*nList*/)
{
    return GetMeshId();
}

// ---- Kind answers ----------------------------------------------------------------------------------------

void CZoneNode::OnGeometryListChanged(const TGeneratorProperties& vGeneratorProperties)
{
    // This only ever switches on. Nothing here switches meshes off again when the list is emptied.
    SetGeneratorFlag(vGeneratorProperties, eMeshEnable, true);
}

void CZoneNode::OnMaterialListChanged(const TGeneratorProperties& vGeneratorProperties)
{
    SetGeneratorFlag(vGeneratorProperties, eIncludeInModel, true);
}

// Gives the side of a square of equal area, so an area of 9 yields 3. The clamp keeps a negative
// area from producing NaN.
float CZoneNode::GetLength()
{
    return std::sqrt(std::max(m_fArea, 0.0f));
}

// Estimates the size of a typical node of the generator: measured from real nodes in mesh mode,
// computed from the radius setting otherwise. Without a generator it returns a neutral 1.
float CZoneNode::GetNominalLength(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return 1.0f;
    const TGeneratorProperties& vProperties = pGenerator->GetDerivedProperties();
    if (GeneratorFlag(vProperties, eMeshEnable))
    {
        const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
        if (vNodes.empty())
            return 0.0f;
        double dSum = 0.0;
        // Null entries add 0 but still count in the divisor, so lengths 4 and 2 plus one null give
        // a mean of 2. The sum is kept in double to limit rounding over many nodes.
        for (CNode* pNode : vNodes)
            dSum += pNode != nullptr ? pNode->GetLength() : 0.0f;
        return static_cast<float>(dSum / static_cast<double>(vNodes.size()));
    }
    // A radius of 2 gives the square root of about 25.13, roughly 5.01. The radius is squared, so
    // its sign has no effect.
    const float r = GeneratorValue(vProperties, eRadius);
    return std::sqrt(6.2831855f * r * r);
}

// Works on the generator's settings and not on this node's own distances. A maximum of 10 and a
// minimum of 4 give 7.
float CZoneNode::GetPlacementMultiplier()
{
    if (m_pGenerator == nullptr)
        return 1.0f;
    const TGeneratorProperties& vProperties = m_pGenerator->GetDerivedProperties();
    const float fMax = GeneratorValue(vProperties, eMaxDistance);
    const float fMin = GeneratorValue(vProperties, eMinDistance);
    // The clamp keeps the result at 1 or above even when the two distances are entered the wrong
    // way round.
    return 1.0f + std::max(fMax - fMin, 0.0f);
}

// Includes the user's edit of this node. The numbers follow the choice names set in
// BuildPropertyRecords: 0 none, 1 individual, 2 group.
int32_t CZoneNode::GetForceAlignMode()
{
    return m_aNodeValues[eAlignStyle].GetIntPlusOffset(m_vEdits);
}

float CZoneNode::GetForceAlignStrength()
{
    return GetValueFloat(eAlignAmount);
}

bool CZoneNode::IsSelectable(bool bWithAncestors)
{
    // The node's own state comes first: it must have a valid position and be neither deleted,
    // rejected nor hidden.
    if (!m_bValidPosition || m_bDeleted || m_bRejected || IsHidden())
        return false;
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return false;
    // Walks up to the root on request and stops at the first ancestor that is unplaced, deleted or
    // not shown, since one such ancestor rules out everything below it.
    if (bWithAncestors)
        for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
            if (!pAncestor->m_bValidPosition || pAncestor->m_bDeleted || !pAncestor->m_bShown)
                return false;
    return true;
}

// Adds the generator's collections to the caller's list without repeating any: a list of 3 and own
// indices 3 and 5 end as 3, 5. Entries already present keep their order.
void CZoneNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    if (m_pGenerator != nullptr)
    {
        std::vector<int32_t> vOwn;
        m_pGenerator->GetCollectionIndices(vOwn);
        for (int32_t n : vOwn)
            if (std::find(vCollections.begin(), vCollections.end(), n) == vCollections.end())
                vCollections.push_back(n);
    }
    CNode::CollectCollections(vCollections);
}

// A zone adds no point of its own, so the question travels up to the parent. A node without a
// parent answers with a default vector.
EyeVec3 CZoneNode::GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                                     const EyeVec3* pPoint)
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetReferencePoint(fPosition, nAnchor, bFromExtension, pPoint)
                              : EyeVec3();
}

bool CZoneNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                             SSkinVertexExtra& rExtra, float fAccept, int32_t /*nHintIndex*/,
                             float /*fHintDistance*/)
{
    // An outline zone is never hit by this test, and a mesh zone needs at least one skin before
    // front() may be called.
    if (!m_bMeshMode || m_vMeshSkins.empty())
        return false;
    const CSkin& rSkin = m_vMeshSkins.front();
    float fDistance = 0.0f;
    // The search itself has no distance limit; the cut-off is applied to the result afterwards.
    if (!rSkin.IntersectRayFrom(vOrigin, vDirection, rVertex, rExtra, fDistance, FLT_MAX, 0,
                                rSkin.m_bAnchorOffset, false, 1.0f))
        return false;
    // With fAccept at 0.5 a hit up to and including 10 units away counts. The vertex outputs may
    // already be filled when this returns false, so callers should use them only on true.
    return !(fDistance > 20.0f * fAccept);
}

void CZoneNode::RefreshChildData()
{
    // Cleared before the base call so that nothing done there for the children can pick up
    // triangle lists built from the old masks.
    m_mapMaskedTriangles.clear();
    CNode::RefreshChildData();
}

void CZoneNode::CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                                     const std::string& strFolder)
{
    // Bounds that were never set must stay out, or they would distort the collected box.
    if (IsCollectedForWorldBuilding(*this) && m_cBounds.IsValid())
        rData.m_cBox.Include(m_cBounds);
    // Runs even when this zone's own box was left out, so the base handling does not depend on the
    // test above.
    CNode::CollectWorldBuilding(rData, nNameSource, strFolder);
}

// ---- Property rows
// -----------------------------------------------------------------------------------------

bool CZoneNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                           const TGeneratorProperties& vGeneratorProperties,
                                           bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    // This row is never shown, whatever the switches say.
    if (strName == "Placement:Distance")
        return false;
    const bool bMeshes = GeneratorFlag(vGeneratorProperties, eMeshEnable);
    const bool bInclude = GeneratorFlag(vGeneratorProperties, eIncludeInModel);
    const bool bAo = strName.rfind("Ambient Occlusion:", 0) == 0;
    // Every mesh row but the switch itself: with meshes off it must stay there to turn them on.
    const bool bMeshRow = (strName.rfind("Meshes:", 0) == 0 && strName != "Meshes:Enable") ||
                          strName.find("Meshes:Meshes") != std::string::npos;
    if (!bMeshes && (bMeshRow || bAo))
        return false;
    // Ambient occlusion rows need both switches: meshes on, tested above, and the mesh included in
    // the model.
    if (bAo && !bInclude)
        return false;
    // Besides answering, the method updates whether the row can be edited. "Meshes:Size" is locked
    // while the actual size is used, and the iteration scale is open only with "Adapt to masks"
    // on. Rows hidden by an earlier return keep their previous state.
    if (strName == "Meshes:Size")
        pProperty->SetEditable(!GeneratorFlag(vGeneratorProperties, eUseActualSize));
    else if (strName == "Meshes:Growth:Iteration scale")
        pProperty->SetEditable(GeneratorFlag(vGeneratorProperties, eAdaptToMasks));
    else if (strName == "Meshes:Apply wind" || strName.find("Material") != std::string::npos)
        pProperty->SetEditable(bInclude);
    return true;
}

// Each entry pairs a tab's label with the text that selects its rows, with alternatives separated
// by a bar. The order of the calls is the order of the tabs.
void CZoneNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() == 0)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Placement", "Placement:|Forces:", "", ""});
    vTabs.push_back({"Skin", "Meshes:", "", ""});
    vTabs.push_back({"Lighting", "Normal|Ambient|Lighting", "", ""});
    vTabs.push_back({"LOD", "Level of detail", "", ""});
    vTabs.push_back({"Wind", "wind", "", ""});
}

void CZoneNode::ResetLightmapScalars()
{
    // The undo step is recorded before the value changes, and only when there is an active edit to
    // lose, so a reset without effect leaves no entry.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

// Puts the generator's lightmap weight back to the values its table row starts with: 1.0 and
// parent curve preset 1. A missing property is skipped.
void CZoneNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    if (static_cast<size_t>(eLightmapWeight) >= vGeneratorProperties.size())
        return;
    EyeProperty* pProperty = vGeneratorProperties[eLightmapWeight];
    // The type test has to come before the static_cast, which checks nothing itself.
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    pCurve->SetValue(1.0f);
    // Guarantees the first parent curve, which front() on the next line relies on.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
}

void CZoneNode::Compute()
{
    ComputeWithRecordEffects();
}

// ---- Model file
// ---------------------------------------------------------------------------------------------

void CZoneNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    // The base has already written its record at this point; a null interface or a node not
    // visible in the tree adds nothing more.
    if (pXml == nullptr || !IsVisibleInTree(false))
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsAutosaving() || g_pSysApp->IsRestoringUndo()))
        return;
    // Zero is left out of the file because Load falls back to 0 when the entry is absent.
    if (m_nAltOffset != 0)
        pXml->WriteInt("AltOffset", m_nAltOffset);
    CTreeModel* pModel = GetTreeModel();
    // A node without a tree model is treated as not embedding its geometry.
    const bool bWhole = pModel != nullptr && pModel->IsGeometryEmbedded();
    if (m_bMeshMode)
    {
        // The prefix depends on the wind switch, which is why Load hands both names to ReadXml.
        const std::string strPrefix = GetValueBool(eApplyWind) ? "Branch" : "ZoneMesh";
        const int nMaterial = m_aNodeValues[eMeshes].GetIntOverride(m_vEdits);
        for (size_t i = 0; i < m_vMeshSkins.size(); ++i)
        {
            if (i == 0)
            {
                // Level 0 is written directly under the node, outside the LODs element, so a zone
                // with one skin produces no LODs element at all.
                m_vMeshSkins[0].WriteXml(bWhole, *pXml, strPrefix, nMaterial, true);
                continue;
            }
            if (i == 1)
            {
                // Opened once, at the first lower level, and left open until the last one is
                // written. Three skins give a Count of 2 and LOD entries with levels 1 and 2.
                pXml->AppendChild("LODs");
                pXml->WriteIntAttribute("Count", static_cast<int>(m_vMeshSkins.size()) - 1);
            }
            pXml->AppendChild("LOD");
            pXml->WriteIntAttribute("Level", static_cast<int>(i));
            m_vMeshSkins[i].WriteXml(bWhole, *pXml, strPrefix, nMaterial, false);
            pXml->Parent();
            // Closes the LODs element after the last level; the call before it closed only the LOD
            // entry.
            if (i + 1 == m_vMeshSkins.size())
                pXml->Parent();
        }
    }
    if (bWhole)
    {
        // Written whenever geometry is embedded, in mesh mode or not. Load below does not read
        // this element.
        pXml->AppendChild("AmbientOcclusion");
        pXml->WriteFloat("Offset", GetValueFloat(eAoOffset));
        pXml->WriteFloat("Contrast", GetValueFloat(eAoContrast));
        pXml->WriteFloat("Min", GetValueFloat(eAoMin));
        pXml->WriteFloat("Max", GetValueFloat(eAoMax));
        pXml->Parent();
    }
}

void CZoneNode::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
    {
        // The level count is read in a first pass so that the skins can be sized before any is
        // filled. A Count of 2 gives three skins, and a file without LODs gives one.
        int nCount = 1;
        if (pXml->EnterChild("LODs"))
        {
            // A damaged count below zero still keeps level 0.
            nCount = std::max(pXml->ReadIntAttribute("Count", 0) + 1, 1);
            pXml->Parent();
        }
        m_nAltOffset = pXml->ReadInt("AltOffset", 0);
        // Emptying before resizing gives fresh skins; resizing alone would keep data from an
        // earlier load in the surviving entries.
        m_vMeshSkins.clear();
        m_vMeshSkins.resize(static_cast<size_t>(nCount));
        m_vMeshSkins[0].ReadXml(*pXml, "ZoneMesh", "Branch", true);
        if (pXml->EnterChild("LODs"))
        {
            if (pXml->FirstChild())
            {
                do
                {
                    // In a do-while loop continue jumps to the condition, so an element with
                    // another name is skipped and the walk still moves on to the next sibling.
                    if (pXml->GetName() != "LOD")
                        continue;
                    const int nLevel = pXml->ReadIntAttribute("Level", 0);
                    // Level 0 was read above and is refused here, as is any level beyond the
                    // announced count, so a bad number cannot index outside the vector.
                    if (nLevel > 0 && nLevel < nCount)
                        m_vMeshSkins[static_cast<size_t>(nLevel)].ReadXml(*pXml, "ZoneMesh", "Branch", true);
                } while (pXml->NextSibling());
                // Undoes the step into the first child and so belongs inside this branch; the call
                // after it leaves LODs. Both are needed for the base load to start from the node's
                // own element.
                pXml->Parent();
            }
            pXml->Parent();
        }
    }
    // Also reached with a null interface, in which case the zone's own fields keep their values.
    CNode::Load(pXml);
    Invalidate();
}
