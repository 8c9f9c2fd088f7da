// The frond node's identity, property schema, construction, value access, the mesh override of its
// material list and its model-file record.

#include "generators/frond/FrondNode.h"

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

#include <algorithm>
#include <cfloat>

namespace
{
// The class identifier, returned by GetClassGuid. The generator identifier below is a separate
// one, returned by GetKindGuid, and the two must not be swapped.
const uint8_t c_aFrondClassGuid[16] = {0x60, 0x18, 0x5C, 0xC8, 0xFB, 0x49, 0xEA, 0x4E,
                                       0xA0, 0x11, 0xFD, 0x97, 0xE5, 0x22, 0x84, 0xC7};
// {35e2dcf1-972b-4374-a446-d7bfcb04964a}: the frond's generator identifier. Older files name fin
// generators by it too; read there it stands for the frond.
const uint8_t c_aFrondGeneratorGuid[16] = {0xF1, 0xDC, 0xE2, 0x35, 0x2B, 0x97, 0x74, 0x43,
                                           0xA4, 0x46, 0xD7, 0xBF, 0xCB, 0x04, 0x96, 0x4A};

// Constructed during static initialization, which hands over the name and a function that creates
// a frond. That function returns a plain new object, so whoever calls it owns the node.
const SNodeKindRegistration s_cFrondRegistration("Frond", "CFrondNode",
                                                 []() -> CNode* { return new CFrondNode; });

// The open end of a range. Ranges open downwards use -c_fMax, because FLT_MIN is the smallest
// positive normal value and not the most negative one.
constexpr float c_fMax = FLT_MAX;

// The record table below reads this list while it is itself being initialized. Objects in one file
// are initialized in the order they are written, so both choice lists must stay above the table.
const std::vector<const char*> c_vAncestorChoices = {"Global", "Deep", "Intermediate",
                                                     "Local",  "None", "Origin"};
// Shared by the style rows of red, green and blue, so a change here reaches all three. The mesh
// asset style has its own choices in its row.
const std::vector<const char*> c_vColorStyles = {"Set", "Offset from parent"};

// Seeds: 0 Leaves, 1 LOD, 2 Vertex colors.
const SKindRecordRow c_aFrondRecordRows[] = {
    {49, "Forces:Align:Amount", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "cg", {}},
    {2, "Material:Frond", 'I', 'm', 0, 0, 0, 1, nullptr, nullptr, 0, "cg", {}},
    {0, "Material:Flip", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {1, "Material:Two sided", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {18, "Material:Mesh:Index", 'I', 'c', 0, 0, 0, 2.9f, "Max", nullptr, -1, "gn", {}},
    {19,
     "Material:Mesh:Resolution",
     'R',
     'c',
     1,
     0,
     0,
     1,
     nullptr,
     "Resolution - aggressive",
     -1,
     "cgnvL",
     {}},
    {37, "Shape:Unification", 'I', 'p', 0, 0, 0, 1, nullptr, nullptr, 0, "cg", c_vAncestorChoices},
    {50, "Shape:Gravity", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Linear growth", 0, "cg", {}},
    {7, "Shape:Fold", 'R', 'c', 0, 0, -1, 1, "Max", nullptr, 0, "cg", {}},
    {8, "Shape:Curl", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Linear growth", 0, "cg", {}},
    {51, "Shape:Roll", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Linear growth", 0, "cg", {}},
    {3, "Shape:Boundary:Start", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "cg", {}},
    {4, "Shape:Boundary:End", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "cg", {}},
    {9, "Shape:Left-Right Variance:Amount", 'R', 'c', 0, 0, 0, c_fMax, "Max", nullptr, 0, "cg", {}},
    {10, "Shape:Left-Right Variance:SEED", 'I', 'p', 15000, 0, 0, 30000, nullptr, nullptr, 0, "cgS", {}},
    {5, "Shape:Scale:Width", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {6, "Shape:Scale:Height", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {13, "Segments:Accuracy", 'I', 'p', 50, 0, 0, 100000, nullptr, nullptr, -1, "cg", {}},
    {14, "Segments:Width:Absolute", 'I', 'c', 4, 0, 0, 100000, "Max", nullptr, -1, "cgn", {}},
    {15, "Segments:Width: + Relative", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, -1, "cgn", {}},
    {11, "Lighting:Alignment", 'R', 'c', 0, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {12, "Lighting:Spread", 'R', 'c', 0, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {45, "Lighting:Smooth", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "cg", {}},
    {47, "Lighting:Parent Puffiness:Anchor", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, 0, "cg",
     c_vAncestorChoices},
    {46, "Lighting:Parent Puffiness:Amount", 'R', 'c', 0, 0, 0, 1, "Max", "Max", 0, "cg", {}},
    {70, "Lighting:Adjustments:Up", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {71, "Lighting:Adjustments:Right", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {72, "Lighting:Adjustments:Out", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "cg", {}},
    {23, "Wind:Amount", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {24, "Wind:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Linear growth", 0, "n", {}},
    {54, "Wind:Boost", 'R', 'c', 1, 0, 0, 1, nullptr, "Min", 0, "n", {}},
    {52, "Wind:Ribs:Apply branch wind", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cg", {}},
    {53, "Wind:Ribs:Amount", 'R', 'c', 1, 0, 0, 1, "Max", "Linear growth", 0, "", {}},
    {55, "Wind:VFX:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {56, "Wind:VFX:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Linear growth", 0, "n", {}},
    {59, "Wind:VFX:Boost", 'R', 'c', 1, 0, 0, 1, nullptr, "Min", 0, "n", {}},
    {57, "Wind:VFX:Ribs:Apply branch wind", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cg", {}},
    {58, "Wind:VFX:Ribs:Weight", 'R', 'c', 1, 0, 0, 1, "Max", "Linear growth", 0, "", {}},
    {60, "Wind:Games:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {61, "Wind:Games:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Linear growth", 0, "n", {}},
    {64, "Wind:Games:Boost", 'R', 'c', 1, 0, 0, 1, nullptr, "Min", 0, "n", {}},
    {62, "Wind:Games:Ribs:Apply branch wind", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cg", {}},
    {63, "Wind:Games:Ribs:Weight", 'R', 'c', 1, 0, 0, 1, "Max", "Linear growth", 0, "", {}},
    {65, "Wind:Legacy UE4/Tessary:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Max", 0, "cg", {}},
    {66, "Wind:Legacy UE4/Tessary:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Linear growth", 0, "n", {}},
    {67, "Wind:Legacy UE4/Tessary:Boost", 'R', 'c', 1, 0, 0, 1, nullptr, "Min", 0, "n", {}},
    {68, "Wind:Lumberyard:Weight", 'R', 'c', 1, 0, 0, 1, "Max", "Max", 0, "cg", {}},
    {69, "Wind:Lumberyard:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Linear growth", 0, "n", {}},
    {40, "Growth:Speed scale", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Linear growth", 0, "cgK", {}},
    {41, "Growth:Transitions:Gravity", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Exp decay", 0, "cg", {}},
    {43, "Growth:Transitions:Curl", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Exp decay", 0, "cg", {}},
    {44, "Growth:Transitions:Fold", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Exp decay", 0, "cg", {}},
    {42, "Growth:Transitions:Roll", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Exp decay", 0, "cg", {}},
    {16, "Season:Start offset", 'R', 'c', 0, 0.05f, -0.25f, 0.25f, "Max", nullptr, 0, "g", {}},
    {17, "Season:Time scale", 'R', 'c', 1, 0.05f, 0, 2, "Max", nullptr, 0, "g", {}},
    {38, "Lightmap:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Droop", 0, "cg", {}},
    {20,
     "Collision:Style",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "cg",
     {"Everything", "Ignore siblings", "Knock out others only", "Nothing"}},
    {21, "Collision:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "", {}},
    {22, "Collision:Pivot threshold", 'R', 'p', 0.2f, 0, 0, 1, nullptr, nullptr, 0, "", {}},
    {48, "Collision:Also remove descendants", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cg", {}},
    {25, "Dynamic LOD:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 1, "cZ", {}},
    {26, "Dynamic LOD:Mesh", 'R', 'c', 1, 0, 0, 1, nullptr, "Max", -1, "gnvZ", {}},
    {27, "Vertex Color:Red:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cgH", c_vColorStyles},
    {28, "Vertex Color:Red:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "cg", {}},
    {29, "Vertex Color:Red:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Max", 2, "cgn", {}},
    {30, "Vertex Color:Green:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cgH", c_vColorStyles},
    {31, "Vertex Color:Green:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "cg", {}},
    {32, "Vertex Color:Green:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Max", 2, "cgn", {}},
    {33, "Vertex Color:Blue:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cgH", c_vColorStyles},
    {34, "Vertex Color:Blue:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "cg", {}},
    {35, "Vertex Color:Blue:Cross", 'R', 'c', 1, 0, 0, 1, nullptr, "Max", 2, "cgn", {}},
    {39,
     "Vertex Color:Mesh Asset:Style",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "cgH",
     {"Interpolate", "Add"}},
    {36, "Vertex Color:Mesh Asset:Contribution", 'R', 'c', 0, 0, 0, 1, "Max", "Max", 2, "cg", {}},
};

// Adding or removing a row means changing c_nRecordCount with it, since the same constant is the
// number of values the node reports to its base. This compares counts only: two rows with the same
// record number would still pass.
static_assert(sizeof(c_aFrondRecordRows) / sizeof(c_aFrondRecordRows[0]) == CFrondNode::c_nRecordCount);

// The schema belongs to the class and not to a node: the accessors below all return parts of this
// one object, so a change made through them shows up for all fronds.
SKindSchema& FrondSchema()
{
    return KindSchema<CFrondNode>();
}
} // namespace

// Does not build the schema. Until BuildPropertyRecords has run, the list returned here is empty.
const TPropertyRecords& GetFrondPropertyRecords()
{
    return FrondSchema().m_vRecords;
}

// The base class reaches the values through this pointer and count. They are indexed by record
// number and not by row in the table: Shape:Fold is record 7, so its value is m_aDerived[7]
// although its row stands elsewhere.
CFrondNode::CFrondNode()
{
    m_pDerivedValues = m_aDerived;
    m_nNumDerivedValues = c_nRecordCount;
}

CFrondNode::~CFrondNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // The base destructor runs after m_aDerived is gone, so the count is cleared together with the
    // pointer and no value looks reachable.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CFrondNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aFrondClassGuid);
}

std::string CFrondNode::GetClassName() const
{
    return "Frond";
}

std::string CFrondNode::GetTypeName() const
{
    return "Frond";
}

EyeGuid CFrondNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aFrondGeneratorGuid);
}

// Writes four floats from 0 to 1, about 0.02, 0.51 and 0.45 with full alpha, so the caller's array
// must have room for four. The generator's properties play no part in the colour.
void CFrondNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 5.0f / 255.0f;
    afColor[1] = 131.0f / 255.0f;
    afColor[2] = 115.0f / 255.0f;
    afColor[3] = 1.0f;
}

// Both arguments are ignored: each call makes one frond, whatever the count hint, and the caller
// takes ownership of it.
CNode* CFrondNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CFrondNode();
}

CNode** CFrondNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CFrondNode>(nCount);
}

// The size is fixed to this class. A class derived from it with further members has to override
// this together with the two creation methods above.
size_t CFrondNode::GetInstanceSize()
{
    return sizeof(CFrondNode);
}

EyeTexture* CFrondNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_new_frond.tga");
}

bool CFrondNode::IsOnePerParent()
{
    return true;
}

float CFrondNode::GetSingleChildPercent()
{
    return 0.0f;
}

bool CFrondNode::IsFrondKind()
{
    return true;
}

bool CFrondNode::MaterialOptional()
{
    return true;
}

bool CFrondNode::AcceptsChildGenerators()
{
    return true;
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CFrondNode::GetRandomSeedNames()
{
    return FrondSchema().m_vSeedNames;
}

// This seed is apart from the three in GetRandomSeedNames. Just slot 0 has a name; any other gives
// an empty string.
std::string CFrondNode::GetGenerationSeedName(uint32_t uSeed)
{
    return uSeed == 0 ? "Random Seeds:Fronds" : std::string();
}

TPropertyRecords& CFrondNode::GetPropertyRecords()
{
    return FrondSchema().m_vRecords;
}

const std::vector<int32_t>& CFrondNode::GetPropertyOrder()
{
    return FrondSchema().m_vOrder;
}

TPropertyRecordMap& CFrondNode::GetPropertyRecordMap()
{
    return FrondSchema().m_mapRecords;
}

// Returns a pointer into the node, so the caller can change the seed in place, and null for a
// position out of range. The positions follow the seed names: 0 leaves, 1 LOD, 2 vertex colors.
uint32_t* CFrondNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

// Fills the shared schema once. The record table holds lists that are set up during static
// initialization, so this must not be called from another file's static initializers.
void CFrondNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = FrondSchema();
    // A filled record list marks the schema as done, so later calls return here and neither double
    // the order list nor rewrite the records.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"});
    WriteKindRecords(c_aFrondRecordRows, std::size(c_aFrondRecordRows), c_nRecordCount, rSchema.m_vRecords);
    // The display order is the order of the rows.
    rSchema.m_vOrder.clear();
    // The order list holds record numbers, not row positions, and starts 49, 2, 0, 1. Moving a row
    // in the table therefore moves the property on display, while its record number keeps the
    // values attached to it.
    for (const SKindRecordRow& rRow : c_aFrondRecordRows)
        rSchema.m_vOrder.push_back(rRow.m_nIndex);
    // The help texts are added to records that must already exist, and the check comes last so
    // that it sees the finished schema.
    AddKindHelpTexts("FrondNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "FrondNode", GetName());
}

// ---- The mesh override and the model file ---------------------------------------------------------------

void CFrondNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nAltOffset = nValue;
}

int32_t CFrondNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nAltOffset : 0;
}

bool CFrondNode::IsSecondValueEmpty(int32_t nPosition)
{
    return nPosition != 0 || m_nAltOffset == 0;
}

void CFrondNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    // The user's mesh choice for this node; held back like every kind's list override where the
    // document's flag byte or the active tree window's option asks.
    if (pXml == nullptr || m_nAltOffset == 0 || pXml->GetFlagByte() != 0)
        return;
    // Without an application object there is no option to ask, and the override is written. When
    // it is held back, nothing marks that in the file, and the node loads again without an
    // override.
    if (g_pSysApp != nullptr && g_pSysApp->GetActiveTreeWindowOption())
        return;
    pXml->WriteInt("AltOffset", m_nAltOffset);
}

// The base class reads its part first, as it writes first in Save.
void CFrondNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Save leaves the entry out when the value is 0, so a missing entry must read as 0. This also
    // clears an override the node had before loading.
    m_nAltOffset = pXml != nullptr ? pXml->ReadInt("AltOffset", 0) : 0;
    // The loaded mesh choice can differ from the one the node was built with, so what was built
    // before no longer counts.
    Invalidate();
}

// ---- Values ----------------------------------------------------------------------------------------------

float CFrondNode::GetValueFloat(int32_t nRecord) const
{
    return m_aDerived[nRecord].GetFloat(m_vEdits);
}

int32_t CFrondNode::GetValueInt(int32_t nRecord) const
{
    return m_aDerived[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CFrondNode::GetValueBool(int32_t nRecord) const
{
    return m_aDerived[nRecord].GetBool(m_vEdits);
}

// The curve comes from the generator, while the value and edits it is evaluated with are the
// node's own. A missing curve gives 1, which leaves a value multiplied by it unchanged.
float CFrondNode::GetCurveValue(int32_t nRecord, float t) const
{
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    if (pCurve == nullptr || pCurve->m_pProfileCurve.Get() == nullptr)
        return 1.0f;
    // The clamp comes first, so a position of 1.2 reads the curve at its end, as 1 does.
    return m_aDerived[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve->m_pProfileCurve.Get(),
                                             m_vEdits);
}

// Works like GetCurveValue with the same fallback of 1, but evaluates the curve directly, without
// the node's value or edits. If the record has several parent curves, the first is used.
float CFrondNode::GetParentCurveValue(int32_t nRecord, float t) const
{
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    if (pCurve == nullptr || pCurve->m_vParentCurves.empty())
        return 1.0f;
    return EvaluateCurve(&pCurve->m_vParentCurves.front(), std::clamp(t, 0.0f, 1.0f));
}
