// The card node's identity, property schema, construction, value access, list values and its record
// in the model file.

#include "generators/card/CardNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/LegacyRows.h"
#include "generators/common/NodeCollections.h"

#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Identifies the node class through GetClassGuid; the generator has a different identifier, below,
// returned by GetKindGuid. The two are not interchangeable.
const uint8_t c_aCardClassGuid[16] = {0x86, 0xD0, 0x94, 0xA0, 0x8E, 0xEF, 0x16, 0x49,
                                      0x93, 0x03, 0x28, 0xD2, 0x39, 0x13, 0xA5, 0x49};
const uint8_t c_aCardGeneratorGuid[16] = {0xDA, 0x8F, 0x22, 0x53, 0xEF, 0x22, 0x31, 0x49,
                                          0x84, 0xFC, 0x6F, 0x2D, 0xF1, 0x7A, 0x15, 0xBA};

// Constructed during static initialisation, so the factory lambda must not depend on file-scope
// objects of other source files being ready.
const SNodeKindRegistration s_cCardRegistration("Card", "CCardNode",
                                                []() -> CNode* { return new CCardNode; });

// Stands for an open end of a range: rows use it as the maximum, and negated as the minimum where
// negative values are allowed.
constexpr float c_fMax = FLT_MAX;

// Group by group: Leaves, Final Adjustments, Deformation, Lighting, Wind, Season, Lightmap, Collision,
// Dynamic LOD, Vertex Color.
const SKindRecordRow c_aCardRecordRows[] = {
    {0, "Leaves:Size", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {1, "Leaves:Flip", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "c", {}},
    {2, "Leaves:Weld", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cR", {}},
    {3, "Leaves:Type", 'I', 'l', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "gM", {}},
    {42, "Leaves:Fix winding", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "c", {}},
    {22,
     "Leaves:Resolution:Mesh LOD offset",
     'I',
     'c',
     0.0f,
     0.0f,
     -2.4f,
     2.4f,
     "Max",
     nullptr,
     -1,
     "gn",
     {}},
    {23,
     "Leaves:Resolution:Mesh LOD",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     "Resolution - aggressive",
     -1,
     "cnvL",
     {}},
    {27,
     "Leaves:Resolution:Size increase %",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     "Min",
     -1,
     "cnvL",
     {}},
    {4, "Final Adjustments:Up", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {5, "Final Adjustments:Right", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {6, "Final Adjustments:Out", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {7, "Deformation:Scale:X", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {8, "Deformation:Scale:Y", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {9, "Deformation:Scale:Z", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {10,
     "Deformation:Vertex:Amount",
     'R',
     'c',
     0.0f,
     0.0f,
     -c_fMax,
     c_fMax,
     "Max",
     "Linear growth",
     0,
     "c",
     {}},
    {11, "Deformation:Vertex:Noise", 'R', 'c', 0.25f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {12,
     "Deformation:Vertex:Seed",
     'I',
     'c',
     15000.0f,
     15000.0f,
     0.0f,
     30000.0f,
     "Max",
     nullptr,
     0,
     "cS",
     {}},
    {13, "Lighting:Parent Puffiness:Amount", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "c", {}},
    {43,
     "Lighting:Parent Puffiness:Anchor",
     'I',
     'p',
     2.0f,
     0.0f,
     0.0f,
     4.0f,
     nullptr,
     nullptr,
     0,
     "c",
     {"Global", "Deep", "Intermediate", "Local", "None"}},
    {14, "Lighting:Puffiness", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "c", {}},
    {39, "Lighting:Adjustments:Up", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {41, "Lighting:Adjustments:Right", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {40, "Lighting:Adjustments:Out", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {15, "Wind:Scalar", 'R', 'c', 1.0f, 0.0f, -10.0f, 10.0f, "Max", "Max", 0, "g", {}},
    {16, "Wind:Group", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "cH", {"1", "2"}},
    {21, "Wind:Seed", 'I', 'c', 15000.0f, 15000.0f, 0.0f, 30000.0f, "Max", nullptr, 0, "cS", {}},
    {17, "Season:Start offset", 'R', 'c', 0.0f, 0.05f, -0.25f, 0.25f, "Max", nullptr, 0, "g", {}},
    {18, "Season:Time scale", 'R', 'c', 1.0f, 0.05f, 0.0f, 2.0f, "Max", nullptr, 0, "g", {}},
    {19, "Season:Drop time", 'R', 'c', 0.75f, 0.2f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {20, "Lightmap:Weight", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {24,
     "Collision:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     3.0f,
     nullptr,
     nullptr,
     -1,
     "c",
     {"Everything", "Ignore siblings", "Knock out others only", "Nothing"}},
    {25, "Collision:Take parent", 'B', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, -1, "c", {}},
    {26, "Collision:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "", {}},
    {38, "Collision:Sphere threshold", 'R', 'c', 0.75f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "", {}},
    {28, "Dynamic LOD:Mesh index", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "Linear decay", -1, "nvZ", {}},
    {29, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 1, "c", {}},
    {30, "Dynamic LOD:Scale factor", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 1, "c", {}},
    {31,
     "Vertex Color:Red:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cH",
     {"Set", "Offset from parent"}},
    {32, "Vertex Color:Red:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {33,
     "Vertex Color:Green:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cH",
     {"Set", "Offset from parent"}},
    {34, "Vertex Color:Green:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {35,
     "Vertex Color:Blue:Style",
     'I',
     'p',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cH",
     {"Set", "Offset from parent"}},
    {36, "Vertex Color:Blue:Value", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {37, "Vertex Color:Mesh Asset:Contribution", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", "Max", 0, "c", {}},
    {44,
     "Vertex Color:Mesh Asset:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     -1,
     "cH",
     {"Interpolate", "Add"}},
};

// Adding or removing a row without changing c_nRecordCount stops the build here. Only the number
// of rows is checked, not whether their record numbers are unique.
static_assert(sizeof(c_aCardRecordRows) / sizeof(c_aCardRecordRows[0]) == CCardNode::c_nRecordCount);

// Entries are record numbers, not positions in the table above: 42 comes fourth, right after 2.
// Each number from 0 to 44 appears once. A list that is too long fails to compile, but a short one
// would be padded with zeros and silently repeat record 0.
const int32_t c_anCardPropertyOrder[CCardNode::c_nRecordCount] = {
    0,  1,  2,  42, 3,  27, 23, 22, 4,  5,  6,  10, 11, 12, 7,  8,  9,  13, 43, 14, 39, 41, 40,
    15, 16, 21, 17, 18, 19, 29, 30, 28, 31, 32, 33, 34, 35, 36, 44, 37, 24, 25, 26, 38, 20};

// One schema serves the whole kind, not one per node, so a change made through this reference is
// seen by every card.
SKindSchema& CardSchema()
{
    return KindSchema<CCardNode>();
}
} // namespace

// Returns the shared records as they are and does not build them; they are filled by
// BuildPropertyRecords.
const TPropertyRecords& GetCardPropertyRecords()
{
    return CardSchema().m_vRecords;
}

CCardNode::CCardNode()
{
    // The base gets a pointer into this object's own array, indexed by record number. The array
    // must therefore never be reallocated or handed over to another owner.
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
    // The seeds are random-stream positions: seeded from 0 until the generator hands out its seeds.
    for (uint32_t& ruiSeed : m_auiSeeds)
        ReduceSeed(ruiSeed, 0u);
}

CCardNode::~CCardNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Cleared together with the pointer, so the base destructor, which runs after this one, does
    // not find a count of 45 beside a null array.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CCardNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aCardClassGuid);
}

std::string CCardNode::GetClassName() const
{
    return "Card";
}

std::string CCardNode::GetTypeName() const
{
    return "Card";
}

EyeGuid CCardNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aCardGeneratorGuid);
}

void CCardNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    // Colour channels are 8-bit values scaled to 0..1, so 194 becomes about 0.76; alpha is fully
    // opaque.
    afColor[0] = 194.0f / 255.0f;
    afColor[1] = 204.0f / 255.0f;
    afColor[2] = 85.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CCardNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CCardNode();
}

CNode** CCardNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CCardNode>(nCount);
}

size_t CCardNode::GetInstanceSize()
{
    // Names CCardNode itself, not the dynamic type, so a class derived from it with extra members
    // would need its own override, as it would for the two creation methods above.
    return sizeof(CCardNode);
}

EyeTexture* CCardNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_leaf_card.tga");
}

bool CCardNode::IsLeafLike()
{
    return true;
}

float CCardNode::GetLength()
{
    return m_fCardSize;
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CCardNode::GetRandomSeedNames()
{
    return CardSchema().m_vSeedNames;
}

TPropertyRecords& CCardNode::GetPropertyRecords()
{
    // The reference is writable and leads to the schema shared by all cards, so an edit here is
    // not local to this node.
    return CardSchema().m_vRecords;
}

const std::vector<int32_t>& CCardNode::GetPropertyOrder()
{
    return CardSchema().m_vOrder;
}

TPropertyRecordMap& CCardNode::GetPropertyRecordMap()
{
    return CardSchema().m_mapRecords;
}

uint32_t* CCardNode::GetSeedSlot(int32_t nSeedPosition)
{
    // Rejecting negative and too large positions lets a caller probe for a slot; null means there
    // is none. A returned pointer leads into this node and is valid only as long as the node
    // lives.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

void CCardNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = CardSchema();
    // Filled records mark the schema as built, so later calls from other cards return here and the
    // seed names and order are not written again.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"});
    // The records have to exist before the help texts are attached to them, and the check comes
    // last because it looks at the finished schema.
    WriteKindRecords(c_aCardRecordRows, std::size(c_aCardRecordRows), c_nRecordCount, rSchema.m_vRecords);
    rSchema.m_vOrder.assign(std::begin(c_anCardPropertyOrder), std::end(c_anCardPropertyOrder));
    AddKindHelpTexts("CardNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "CardNode", GetName());
}

bool CCardNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                           const TGeneratorProperties& vGeneratorProperties,
                                           bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    // These three rows are recognised by comparing pointers with the generator's own property at
    // that record number, so renaming them has no effect. The size test keeps a short list from
    // being read past its end.
    for (int32_t nRecord : {eFixWinding, eSizeIncrease, eMeshLod})
        if (static_cast<size_t>(nRecord) < vGeneratorProperties.size() &&
            vGeneratorProperties[static_cast<size_t>(nRecord)] == pProperty)
            return false;
    CTreeModel* pModel = GetTreeModel();
    // Vertex colour rows disappear only when a model exists and has the computation switched off;
    // without a model they stay visible. The text is searched for anywhere in the name, so all
    // rows of the group match, such as "Vertex Color:Red:Value".
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        pProperty->GetName().find("Vertex Color:") != std::string::npos)
        return false;
    return true;
}

// ---- List values and the model file ---------------------------------------------------------------------

void CCardNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    // The by-row pair works on m_nLeafType, while the by-position pair below works on
    // m_nAltOffset. Both accept index 0 only, and a write to another index is ignored, so the two
    // pairs must not be mixed up.
    if (nRow == 0)
        m_nLeafType = nValue;
}

int32_t CCardNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow == 0 ? m_nLeafType : 0;
}

void CCardNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nAltOffset = nValue;
}

int32_t CCardNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nAltOffset : 0;
}

bool CCardNode::IsSecondValueEmpty(int32_t nPosition)
{
    // Zero is the empty state of the offset, and positions other than 0 count as empty, in line
    // with GetSecondValue returning 0 for them.
    return nPosition != 0 || m_nAltOffset == 0;
}

void CCardNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    // Kept for hidden cards and in autosave copies as well: the value is the user's edit. The document's
    // flag byte and the active tree window's option hold it back.
    if (pXml == nullptr || m_nAltOffset == 0 || pXml->GetFlagByte() != 0)
        return;
    if (g_pSysApp != nullptr && g_pSysApp->GetActiveTreeWindowOption())
        return;
    // Written only when nonzero; a file without the entry loads as 0, so leaving it out loses
    // nothing.
    pXml->WriteInt("AltOffset", m_nAltOffset);
}

void CCardNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Assigned in every case, so an offset held before the load does not survive when the entry or
    // the interface is absent.
    m_nAltOffset = pXml != nullptr ? pXml->ReadInt("AltOffset", 0) : 0;
    // Comes last, once both the base's data and the offset have their loaded values.
    Invalidate();
}

// ---- Values ----------------------------------------------------------------------------------------------

float CCardNode::GetValueFloat(int32_t nRecord) const
{
    // The record number indexes the array without a range check, here and in the accessors below,
    // so callers must pass 0 to 44. The node's edits are handed in on each call, so the result
    // follows the current edit list and nothing is cached here.
    return m_aNodeValues[nRecord].GetFloat(m_vEdits);
}

int32_t CCardNode::GetValueInt(int32_t nRecord) const
{
    // Integer records have two readers: this one applies an edit as an offset to the value, while
    // GetValueChoice lets it replace the value. For a list choice such as the collision style,
    // adding would select an unrelated entry.
    return m_aNodeValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CCardNode::GetValueBool(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetBool(m_vEdits);
}

int32_t CCardNode::GetValueChoice(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetIntReplace(m_vEdits);
}

const EyeBezierSpline* CCardNode::GetProfileCurve(int32_t nRecord) const
{
    // Looks up the curve on the generator, so cards of one generator share it; a curve edited on
    // this node comes from GetEditProfile instead. Null means the record has no curve there.
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    return pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
}

const EyeBezierSpline* CCardNode::GetEditProfile(int32_t nRecord) const
{
    const SNodeEdit* pEdit = m_aNodeValues[nRecord].GetEdit(m_vEdits);
    // Null has two meanings here: the record has no edit, or its edit carries no profile. The
    // pointer is borrowed from the edit and must not be freed or kept beyond it.
    return pEdit != nullptr ? pEdit->m_pProfile : nullptr;
}

float CCardNode::GetCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pCurve = GetProfileCurve(nRecord);
    // Without a generator curve the result is 1, which leaves a value multiplied by it unchanged.
    // The node's edits are not consulted in that case, because the return comes before
    // EvaluateCurve.
    if (pCurve == nullptr)
        return 1.0f;
    // Positions outside the curve are pinned to its ends: 1.3 is read as 1 and -0.2 as 0.
    return m_aNodeValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve, m_vEdits);
}

// ---- Materials, collections and the attachment value -----------------------------------------------------

int32_t CCardNode::GetMaterialSetIndex(int32_t /*nList*/)
{
    // Combines the raw type value with this card's m_nAltOffset. The edit list plays no part here,
    // unlike in CollectMaterialUsage below, which reads the type through its edit.
    return ResolveIntOverride(m_aNodeValues[eType].GetRawInt(), m_nAltOffset);
}

void CCardNode::CollectMaterialUsage(std::vector<std::pair<int32_t, CNode*>>& vUsage)
{
    // The edit's code: 0 keeps the generator's choice, -1 picks material 0, any other the material.
    const SNodeEdit* pEdit = m_aNodeValues[eType].GetEdit(m_vEdits);
    const int32_t nCode = pEdit != nullptr ? pEdit->GetOffsetInt() : 0;
    // The -1 stored here means that the generator's choice applies and must not be confused with
    // the edit code -1. Code 0, or no edit at all, stores -1; code -1 stores material 0. One entry
    // is appended per card, so the same material can occur repeatedly in the list.
    vUsage.emplace_back(nCode == 0 ? -1 : m_aNodeValues[eType].GetIntOverride(m_vEdits), this);
}

void CCardNode::DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                       bool /*bWithTexCoords*/) const
{
    CopyLeafTypeRows(pSource, pTarget);
}

void CCardNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    // The generator's collections are added ahead of whatever the base contributes, and the list
    // is not cleared first, so a caller can gather several nodes into one vector.
    AppendGeneratorCollections(m_pGenerator, vCollections);
    CNode::CollectCollections(vCollections);
}

float CCardNode::GetRadiusAt(float /*fPercent*/, uint32_t /*uiSeedId*/, float& rfSecond)
{
    // The position and seed are ignored: a card reports the two parent radii stored on it, the
    // same along its whole length. The second one is written on every call, so the caller need not
    // initialise it.
    rfSecond = m_fParentRadius2;
    return m_fParentRadius;
}
