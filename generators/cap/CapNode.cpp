// The cap node's identity, property schema, construction, value access and small queries.

#include "generators/cap/CapNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cfloat>

// Describes the cap kind to the node system and answers its simple queries from two stores. One
// store is the schema shared by the kind: BuildPropertyRecords fills it from the constant tables
// below, and the schema getters return references into it. The other belongs to each node: its
// values, seeds and list numbers are members, and the value readers combine the values with the
// node's edits. Profile curves come from neither, but are looked up through the node's generator.
// BuildPropertyRecords has to run before the schema getters have its records, order and seed names
// to show.
TCageSourceIntake g_pfnAddCageSource = nullptr;

namespace
{
const uint8_t c_aCapClassGuid[16] = {0x24, 0x1B, 0x67, 0x67, 0x09, 0x38, 0x5E, 0x48,
                                     0x96, 0x15, 0x36, 0xC8, 0x23, 0xC1, 0x15, 0x2B};

// This object has static storage, so the kind is registered during static initialization, with no
// call from elsewhere in this code. The lambda captures nothing and makes a fresh default node on
// each call.
const SNodeKindRegistration s_cCapRegistration("Cap", "CCapNode", []() -> CNode* { return new CCapNode; });

// Stands for an open end in the range columns: Angle runs from -FLT_MAX to FLT_MAX, so any finite
// float fits, while Scale is held to 0 to 1.
constexpr float c_fMax = FLT_MAX;

// Declared in three groups: cap, segments and lightmap; displacement; dynamic LOD.
const SKindRecordRow c_aCapRecordRows[] = {
    {0, "Cap:Material", 'I', 'l', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cMU", {}},
    {1, "Cap:Angle", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {2, "Cap:Scale", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {3, "Cap:Offset", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {4, "Cap:Slope", 'R', 'c', 0.5f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 0, "g", {}},
    {5, "Cap:Spread", 'R', 'c', 0.0f, 0.0f, -1.0f, 1.0f, "Max", "Exp growth", 0, "g", {}},
    {6, "Cap:Lip:Thickness", 'R', 'c', 0.0f, 0.0f, 0.0f, 1.0f, "Max", nullptr, 0, "g", {}},
    {7, "Cap:Lip:Height", 'R', 'c', 0.0f, 0.0f, 0.0f, 3.0f, "Max", "Round", 0, "g", {}},
    {8, "Segments:Rings", 'I', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, -1, "gn", {}},
    {9, "Segments:Lip", 'I', 'c', 1.0f, 0.0f, 1.0f, c_fMax, "Max", nullptr, -1, "gn", {}},
    {19, "Lightmap:Branch weight", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {20, "Lightmap:Cap weight", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 0, "c", {}},
    {21, "Segments:Rings resolution", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "Max", -1, "cnvL", {}},
    {22, "Segments:Lip resolution", 'R', 'c', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, "Max", -1, "cnvL", {}},
    {10, "Displacement:Source", 'I', 'p', 0.0f, 0.0f, -c_fMax, c_fMax, nullptr, nullptr, -1, "gX", {}},
    {11, "Displacement:Amount", 'R', 'c', 0.25f, 0.0f, -c_fMax, c_fMax, "Max", "Max", 1, "g", {}},
    {12, "Displacement:U offset", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 1, "g", {}},
    {13, "Displacement:V offset", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 1, "g", {}},
    {14, "Displacement:UV tile", 'R', 'c', 1.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 1, "g", {}},
    {15, "Displacement:Angle", 'R', 'c', 0.0f, 0.0f, -c_fMax, c_fMax, "Max", nullptr, 1, "g", {}},
    {16, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fMax, "Max", nullptr, 2, "cZ", {}},
    {17,
     "Dynamic LOD:Ring segments",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     "Linear decay",
     -1,
     "nvZ",
     {}},
    {18,
     "Dynamic LOD:Lip segments",
     'R',
     'c',
     1.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     "Linear decay",
     -1,
     "nvZ",
     {}},
};

// Catches a row added or dropped without changing c_nRecordCount. It compares the count only: the
// number at the start of each row must still match ERecord, and the rows are not in numeric order
// (19 to 22 stand before 10).
static_assert(sizeof(c_aCapRecordRows) / sizeof(c_aCapRecordRows[0]) == CCapNode::c_nRecordCount);

// Holds each record number from 0 to 22 once, with a resolution curve straight after its segment
// count (8 then 21, 9 then 22). A list that is too short still compiles: the missing entries
// become 0, which would list the material again.
const int32_t c_anCapPropertyOrder[CCapNode::c_nRecordCount] = {1,  2,  3,  4,  5,  6,  7,  0,  8,  21, 9, 22,
                                                                10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

SKindSchema& CapSchema()
{
    return KindSchema<CCapNode>();
}
} // namespace

// Starts no build itself; the records are the ones BuildPropertyRecords writes.
const TPropertyRecords& GetCapPropertyRecords()
{
    return CapSchema().m_vRecords;
}

// The base reaches the values through a pointer into this same object. A member-wise copy would
// point at the source's array, which is why the class deletes copying.
CCapNode::CCapNode()
{
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CCapNode::~CCapNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Cleared along with the pointer, so the base destructor, which runs after this body and after
    // the members are gone, sees an empty set.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CCapNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aCapClassGuid);
}

std::string CCapNode::GetClassName() const
{
    return "Cap";
}

std::string CCapNode::GetTypeName() const
{
    return "Cap";
}

EyeGuid CCapNode::GetKindGuid() const
{
    // Cap generators report the class GUID: the kind has no generator GUID of its own.
    return EyeGuid::FromBytes(c_aCapClassGuid);
}

// Writes four floats, red, green, blue and alpha, each scaled from 0..255 to 0..1 (165 becomes
// about 0.647). The generator's properties have no influence.
void CCapNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 165.0f / 255.0f;
    afColor[1] = 106.0f / 255.0f;
    afColor[2] = 5.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CCapNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CCapNode();
}

CNode** CCapNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CCapNode>(nCount);
}

size_t CCapNode::GetInstanceSize()
{
    return sizeof(CCapNode);
}

EyeTexture* CCapNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_cap.tga");
}

bool CCapNode::IsOnePerParent()
{
    return true;
}

bool CCapNode::IsCapKind()
{
    return true;
}

// Refuses every request and leaves the reference arguments untouched, so a caller must not read a
// position or frame from them after false.
bool CCapNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&, void*,
                           uint32_t, CGenerator*, bool)
{
    return false;
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CCapNode::GetRandomSeedNames()
{
    return CapSchema().m_vSeedNames;
}

TPropertyRecords& CCapNode::GetPropertyRecords()
{
    return CapSchema().m_vRecords;
}

const std::vector<int32_t>& CCapNode::GetPropertyOrder()
{
    return CapSchema().m_vOrder;
}

TPropertyRecordMap& CCapNode::GetPropertyRecordMap()
{
    return CapSchema().m_mapRecords;
}

// Positions follow the seed names: 0 geometry, 1 displacement, 2 LOD. The pointer leads into this
// node and is valid only while the node lives; any other position gives null.
uint32_t* CCapNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

void CCapNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = CapSchema();
    // Filled records mean that an earlier node has already built the shared schema, so the work is
    // done once for the kind.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Geometry", "Random Seeds:Displacement", "Random Seeds:LOD"});
    WriteKindRecords(c_aCapRecordRows, std::size(c_aCapRecordRows), c_nRecordCount, rSchema.m_vRecords);
    // The material list names the displacement source record its materials' height maps feed.
    rSchema.m_vRecords[eMaterial].m_nDisplacementRecord = eDisplacementSource;
    rSchema.m_vOrder.assign(std::begin(c_anCapPropertyOrder), std::end(c_anCapPropertyOrder));
    AddKindHelpTexts("CapNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "CapNode", GetName());
}

bool CCapNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                          const TGeneratorProperties& vGeneratorProperties, bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    // Matches the text anywhere in the name, not only at its start.
    if (pProperty->GetName().find("Forces:") != std::string::npos)
        return false;
    // Compares by identity with the generator's own property at that record number, not by name.
    // The size test keeps a list shorter than 23 entries from being read past its end.
    for (int32_t nRecord : {eRingsResolution, eLipResolution})
        if (static_cast<size_t>(nRecord) < vGeneratorProperties.size() &&
            vGeneratorProperties[static_cast<size_t>(nRecord)] == pProperty)
            return false;
    return true;
}

// ---- List values and the model file ---------------------------------------------------------------------

void CCapNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    // Only row 0 has a patch; writes to other rows are dropped and reads of them give 0. This
    // number is separate from the one SetSecondValue keeps.
    if (nRow == 0)
        m_nUvPatch = nValue;
}

int32_t CCapNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow == 0 ? m_nUvPatch : 0;
}

void CCapNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nListSecond = nValue;
}

int32_t CCapNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nListSecond : 0;
}

bool CCapNode::IsSecondValueEmpty(int32_t nPosition)
{
    // Zero doubles as the empty mark, so a stored 0 cannot be told from a value never set.
    return nPosition != 0 || m_nListSecond == 0;
}

void CCapNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Comes after the base has read the node, so that what is invalidated already holds the loaded
    // state.
    Invalidate();
}

// ---- Values ----------------------------------------------------------------------------------------------

float CCapNode::GetValueFloat(int32_t nRecord) const
{
    // The index is not checked: nRecord must be an ERecord number, 0 to 22.
    return m_aNodeValues[nRecord].GetFloat(m_vEdits);
}

int32_t CCapNode::GetValueInt(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetIntPlusOffset(m_vEdits);
}

const EyeBezierSpline* CCapNode::GetProfileCurve(int32_t nRecord) const
{
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    // Null is a normal answer here, and GetCurveValue handles it.
    return pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
}

float CCapNode::GetCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pCurve = GetProfileCurve(nRecord);
    // Without a curve the result is a neutral factor, and the node's own edits are not consulted.
    if (pCurve == nullptr)
        return 1.0f;
    // Positions outside the curve take its end values: t = 1.25 is evaluated at 1 and t = -0.2 at
    // 0.
    return m_aNodeValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve, m_vEdits);
}
