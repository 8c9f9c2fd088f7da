// The knot node's identity, property schema, construction, list values and value access.

#include "generators/knot/KnotNode.h"

#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"

#include <algorithm>
#include <cfloat>
#include <iterator>

namespace
{
// Knot generators report the class GUID: the kind has no generator GUID of its own.
const uint8_t c_aKnotClassGuid[16] = {0xDA, 0x97, 0x71, 0x02, 0x77, 0x9B, 0x71, 0x4D,
                                      0xBD, 0x30, 0x4E, 0xEF, 0xE1, 0xDB, 0x11, 0x3F};

// The constructor of this static object runs at program start and hands over the kind's names with
// a function that makes a default node.
const SNodeKindRegistration s_cKnotRegistration("Knot", "CKnotNode",
                                                []() -> CNode* { return new CKnotNode; });

// Serves as "no limit" for the open ranges in the table below.
constexpr float c_fMax = FLT_MAX;
// This is 2 to the power 31, which a float holds exactly; 2147483647 would be rounded to the same
// number.
constexpr float c_fSeedMax = 2147483648.0f;

// Seeds: 0 geometry, 1 LOD. In record order.
const SKindRecordRow c_aKnotRecordRows[] = {
    {0, "Material:Inner", 'I', 'l', 0, 0, 0, 1, nullptr, nullptr, 0, "cMU", {}},
    {1, "Material:Core", 'I', 'l', 0, 0, 0, 1, nullptr, nullptr, 0, "cMU", {}},
    {2, "Outer:Size", 'R', 'c', 0.25f, 0, 0.01f, c_fMax, "Max", nullptr, 0, "g", {}},
    {3, "Outer:Offset", 'R', 'c', 0.5f, 0, 0, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {4, "Outer:Scale", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 0, "g", {}},
    {5, "Outer:Lip", 'R', 'c', 0.1f, 0, 0, 1, "Max", "Exp growth", 0, "g", {}},
    {6, "Outer:Rotation", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {7, "Outer:Noise:Shape:Amount", 'R', 'c', 0.25f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {8, "Outer:Noise:Shape:Scale", 'R', 'c', 1.5f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {9, "Outer:Noise:Offset:Amount", 'R', 'c', 0.25f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {10, "Outer:Noise:Offset:Scale", 'R', 'c', 5.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {11, "Outer:Noise:Seed", 'I', 'c', 15000, 15000, 0, c_fSeedMax, "Max", nullptr, 0, "cS", {}},
    {12, "Inner:Size %", 'R', 'c', 0.75f, 0, 0, 1, "Max", nullptr, 0, "g", {}},
    {13, "Inner:Scale", 'R', 'c', 1.0f, 0, 0, 1, "Max", nullptr, 0, "g", {}},
    {14, "Inner:Curvature", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 0, "g", {}},
    {15, "Inner:Overlap", 'R', 'c', 0.5f, 0, 0, 1, "Max", nullptr, 0, "g", {}},
    {16, "Inner:UV:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", {"Match trunk", "Ring"}},
    {17, "Inner:UV:Scale", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {18, "Inner:UV:U offset", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {19, "Inner:UV:V offset", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {20, "Inner:Noise:Shape:Amount", 'R', 'c', 0.1f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {21, "Inner:Noise:Shape:Scale", 'R', 'c', 5.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {22, "Core:Size %", 'R', 'c', 0.9f, 0, 0, 1, "Max", nullptr, 0, "g", {}},
    {23, "Core:Offset", 'R', 'c', -0.25f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {24, "Core:UV:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", {"Match trunk", "Ring"}},
    {25, "Core:UV:Scale", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {26, "Core:UV:U offset", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {27, "Core:UV:V offset", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {28, "Core:Noise:Shape:Amount", 'R', 'c', 0.1f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {29, "Core:Noise:Shape:Scale", 'R', 'c', 5.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {30, "Core:Noise:Offset:Amount", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {31, "Core:Noise:Offset:Scale", 'R', 'c', 1.5f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {32, "Segments:Rings:Outer", 'I', 'c', 3, 0, 1, c_fMax, "Max", nullptr, -1, "gn", {}},
    {33, "Segments:Rings:Inner", 'I', 'c', 3, 0, 1, c_fMax, "Max", nullptr, -1, "gn", {}},
    {34, "Segments:Rings:Core", 'I', 'c', 3, 0, 1, c_fMax, "Max", nullptr, -1, "gn", {}},
    {35, "Segments:Slices", 'I', 'c', 18, 0, 1, c_fMax, "Max", nullptr, -1, "gn", {}},
    {36, "Segments:Resolution", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Resolution - standard", 0, "cnZ", {}},
    {37, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 1, "cO", {}},
    {38, "Dynamic LOD:Slice segments", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Linear decay", -1, "nLO", {}},
    {39, "Dynamic LOD:Ring segments", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Linear decay", -1, "nLO", {}},
    {40, "Lightmap:Outer weight", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {41, "Lightmap:Inner weight", 'R', 'c', 0, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {42, "Lightmap:Core weight", 'R', 'c', 0.25f, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
};

// A row added or removed without changing c_nRecordCount stops the build here. It checks the
// number of rows only, not that their ids follow the enum.
static_assert(std::size(c_aKnotRecordRows) == CKnotNode::c_nRecordCount);

// Outer size, offset, rotation, scale and lip first; the LOD ring profile before the slice profile.
const int32_t c_anKnotPropertyOrder[CKnotNode::c_nRecordCount] = {
    2,  3,  6,  4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 0,  1,  32, 33, 34, 35, 36, 37, 39, 38, 40, 41, 42};

// One schema serves all knot nodes. The accessors below return references into it, so a change
// made through one of them shows in every knot, and its records are empty until
// BuildPropertyRecords has run.
SKindSchema& KnotSchema()
{
    return KindSchema<CKnotNode>();
}

// Guards the second-value methods, so that a slot outside the material lists never indexes their
// arrays.
bool IsMaterialSlot(int32_t nSlot)
{
    return nSlot >= 0 && nSlot < CKnotNode::c_nMaterialSlotCount;
}
} // namespace

// Gives the records without needing a node, and lets the const GetValueFloat read them where the
// non-const member accessor can't be called.
const TPropertyRecords& GetKnotPropertyRecords()
{
    return KnotSchema().m_vRecords;
}

// Points the base class at the value array inside this object, so pointer and count must describe
// the same array.
CKnotNode::CKnotNode()
{
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

// This body runs before the base destructor, which is why clearing the pointer and the count here
// is still in time.
CKnotNode::~CKnotNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CKnotNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aKnotClassGuid);
}

std::string CKnotNode::GetClassName() const
{
    return "Knot";
}

std::string CKnotNode::GetTypeName() const
{
    return "Knot";
}

EyeGuid CKnotNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aKnotClassGuid);
}

// The colour is fixed for the kind, about (0.67, 0.53, 0.05) and opaque; the generator's
// properties have no say in it.
void CKnotNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 171.0f / 255.0f;
    afColor[1] = 136.0f / 255.0f;
    afColor[2] = 13.0f / 255.0f;
    afColor[3] = 1.0f;
}

// Both arguments are ignored. The node comes from plain new and nothing here keeps it, so it is
// the caller's to release.
CNode* CKnotNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CKnotNode();
}

CNode** CKnotNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CKnotNode>(nCount);
}

// Includes the values, seeds and second values, which are held inside the object.
size_t CKnotNode::GetInstanceSize()
{
    return sizeof(CKnotNode);
}

EyeTexture* CKnotNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_knot.tga");
}

// A knot takes no children: it refuses whatever the arguments are and leaves all the output
// references untouched.
bool CKnotNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&, void*,
                            uint32_t, CGenerator*, bool)
{
    return false;
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CKnotNode::GetRandomSeedNames()
{
    return KnotSchema().m_vSeedNames;
}

TPropertyRecords& CKnotNode::GetPropertyRecords()
{
    return KnotSchema().m_vRecords;
}

const std::vector<int32_t>& CKnotNode::GetPropertyOrder()
{
    return KnotSchema().m_vOrder;
}

TPropertyRecordMap& CKnotNode::GetPropertyRecordMap()
{
    return KnotSchema().m_mapRecords;
}

// Position 0 is the geometry seed and 1 the LOD seed, in the order of the seed names. The pointer
// leads into this node, so writing through it changes the seed directly; a position out of range
// gives null, which callers must check.
uint32_t* CKnotNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

// Fills the shared schema on the first call. Later calls, from whichever knot, find records
// present and return at once, so edits made to the schema meanwhile survive.
void CKnotNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = KnotSchema();
    if (!rSchema.m_vRecords.empty())
        return;
    // The order must match the seed numbers in the record table and the positions GetSeedSlot
    // accepts.
    rSchema.m_vSeedNames.assign({"Random Seeds:Geometry", "Random Seeds:LOD"});
    // Has to come before the lines that index or extend the records, as the vector is still empty
    // at this point.
    WriteKindRecords(c_aKnotRecordRows, std::size(c_aKnotRecordRows), c_nRecordCount, rSchema.m_vRecords);
    // Each material list keeps the UV patch of its drawn row in its own slot.
    rSchema.m_vRecords[eMaterialCore].m_nSecondValueRecord = 1;
    rSchema.m_vOrder.assign(std::begin(c_anKnotPropertyOrder), std::end(c_anKnotPropertyOrder));
    AddKindHelpTexts("KnotNode", rSchema.m_vRecords);
    // Runs last so that it sees the records, order and help texts complete.
    CheckKindSchema(rSchema, c_nRecordCount, "KnotNode", GetName());
}

// ---- List values and the model file ---------------------------------------------------------------------

void CKnotNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    // A slot without a material list is ignored silently. This value and the one set by
    // SetSecondValue live in separate arrays, so writing one never alters the other.
    if (IsMaterialSlot(nSlot))
        m_anRecordExtras[nSlot] = nValue;
}

// Returns 0 for a slot out of range as well, so 0 alone doesn't tell whether the slot exists.
int32_t CKnotNode::GetSecondValueByRow(int32_t nSlot)
{
    return IsMaterialSlot(nSlot) ? m_anRecordExtras[nSlot] : 0;
}

// Writing 0 clears the entry, since IsSecondValueEmpty treats 0 as not set.
void CKnotNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    if (IsMaterialSlot(nSlot))
        m_anRecordExtraOverrides[nSlot] = nValue;
}

int32_t CKnotNode::GetSecondValue(int32_t nSlot)
{
    return IsMaterialSlot(nSlot) ? m_anRecordExtraOverrides[nSlot] : 0;
}

// A slot outside the material lists counts as empty, in line with the 0 that GetSecondValue
// returns for it.
bool CKnotNode::IsSecondValueEmpty(int32_t nSlot)
{
    return !IsMaterialSlot(nSlot) || m_anRecordExtraOverrides[nSlot] == 0;
}

void CKnotNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Follows the base load so that it acts once the new values are in place.
    Invalidate();
}

// ---- Values ----------------------------------------------------------------------------------------------

float CKnotNode::GetValueFloat(int32_t nRecord) const
{
    // The index isn't checked, so nRecord must lie within 0 and c_nRecordCount - 1. Node edits are
    // already part of this value. For the outer size the records must have been built, because the
    // limit is read from them: with the table's minimum of 0.01, an edited size of -0.15 comes
    // back as 0.01, while 0.25 passes unchanged.
    const float fValue = m_aNodeValues[nRecord].GetFloat(m_vEdits);
    // A node edit (an offset dragged in the viewport) never takes the outer size below its least
    // value: the knot would turn inside out.
    if (nRecord == eOuterSize)
        return std::max(fValue, GetKnotPropertyRecords()[eOuterSize].m_fMin);
    // No other record is limited here, so an edit may carry its value outside the range given in
    // the table.
    return fValue;
}
