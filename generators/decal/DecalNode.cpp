// The decal node's identity, property schema, construction, list values and property rows.

#include "generators/decal/DecalNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/common/NodeCollections.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"

#include <cfloat>
#include <iterator>

namespace
{
// Defines what the decal kind is to the rest of the application: its registration, its ids, its
// twelve property rows and the values behind them. One schema per class, reached through
// DecalSchema, holds the records, their order, the seed names and the record map;
// BuildPropertyRecords fills it and the getters hand out references into it. Each node keeps its
// own value array, which the constructor lends to the base class and the destructor takes back.
// The remaining methods answer for the single material slot and decide which rows and tabs the
// editor shows.
const uint8_t c_aDecalClassGuid[16] = {0x68, 0xDF, 0x50, 0xA3, 0x63, 0xA8, 0xDB, 0x46,
                                       0x80, 0x25, 0x26, 0x25, 0x98, 0x5F, 0x24, 0x49};
const uint8_t c_aDecalGeneratorGuid[16] = {0x58, 0xEC, 0x99, 0xC6, 0x11, 0xE9, 0xE5, 0x4E,
                                           0xB7, 0x00, 0xA0, 0x0F, 0x0B, 0x34, 0x29, 0xE8};

const SNodeKindRegistration s_cDecalRegistration("Decal", "CDecalNode",
                                                 []() -> CNode* { return new CDecalNode; });

constexpr float c_fMax = FLT_MAX;

// Seeds: 0 geometry, 1 LOD. In record order.
const SKindRecordRow c_aDecalRecordRows[] = {
    {0, "Mesh:Use actual size", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", {}},
    {1, "Mesh:Scale:Absolute", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {2, "Mesh:Scale:+ % of parent", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {3, "Mesh:Mesh LOD offset", 'I', 'c', 0, 0, -2.4f, 2.4f, "Max", nullptr, -1, "gn", {}},
    {4, "Mesh:Resolution", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Resolution - aggressive", -1, "cZnv", {}},
    {5, "Decal:Orientation", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {6, "Decal:Offset", 'R', 'c', 0.1f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {7, "Decal:Height:Amount", 'R', 'c', 0, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {8, "Decal:Height:Zero", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "c", {}},
    {9, "Mesh:Material", 'I', 'm', 0, 0, 0, 1, nullptr, nullptr, 0, "cM", {}},
    {10, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 1, "cO", {}},
    {11, "Dynamic LOD:Mesh index", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Linear decay", -1, "LOnv", {}},
};

// ERecord indexes this table, the schema records and m_aNodeValues alike, so their sizes must
// agree. The check catches a missing row but not two swapped ones: a row's first column must still
// equal its position, as with eMaterial = 9 and "Mesh:Material" in row 9.
static_assert(std::size(c_aDecalRecordRows) == CDecalNode::c_nRecordCount);

SKindSchema& DecalSchema()
{
    return KindSchema<CDecalNode>();
}
} // namespace

// Returns the records as they stand and does not build them, so the list is empty until
// BuildPropertyRecords has run once.
const TPropertyRecords& GetDecalPropertyRecords()
{
    return DecalSchema().m_vRecords;
}

CDecalNode::CDecalNode()
{
    // The base gets a pointer into this very object. That is one reason copying is deleted: a
    // copied pointer would still address the other node's array.
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CDecalNode::~CDecalNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Cleared along with the pointer, so the base destructor never sees a count of 12 with no
    // array behind it.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CDecalNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aDecalClassGuid);
}

std::string CDecalNode::GetClassName() const
{
    return "Decal";
}

std::string CDecalNode::GetTypeName() const
{
    return "Decal";
}

EyeGuid CDecalNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aDecalGeneratorGuid);
}

void CDecalNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 171.0f / 255.0f;
    afColor[1] = 136.0f / 255.0f;
    afColor[2] = 13.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CDecalNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CDecalNode();
}

CNode** CDecalNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CDecalNode>(nCount);
}

size_t CDecalNode::GetInstanceSize()
{
    return sizeof(CDecalNode);
}

EyeTexture* CDecalNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_decal_node.tga");
}

// Refuses every request and leaves the reference arguments untouched, so a caller must not read a
// position or frame from them after false.
bool CDecalNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&, void*,
                             uint32_t, CGenerator*, bool)
{
    return false;
}

void CDecalNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    AppendGeneratorCollections(m_pGenerator, vCollections);
    CNode::CollectCollections(vCollections);
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CDecalNode::GetRandomSeedNames()
{
    return DecalSchema().m_vSeedNames;
}

TPropertyRecords& CDecalNode::GetPropertyRecords()
{
    return DecalSchema().m_vRecords;
}

const std::vector<int32_t>& CDecalNode::GetPropertyOrder()
{
    return DecalSchema().m_vOrder;
}

TPropertyRecordMap& CDecalNode::GetPropertyRecordMap()
{
    return DecalSchema().m_mapRecords;
}

// Hands out a pointer into the node, so writing through it changes the seed itself. Positions
// follow GetRandomSeedNames: 0 is geometry, 1 is LOD, and anything else gives null.
uint32_t* CDecalNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

void CDecalNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = DecalSchema();
    // The schema is shared by all decals, so the first call fills it and later ones leave it
    // alone, which also keeps references already handed out intact.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Geometry", "Random Seeds:LOD"});
    WriteKindRecords(c_aDecalRecordRows, std::size(c_aDecalRecordRows), c_nRecordCount, rSchema.m_vRecords);
    // Records can be indexed only after WriteKindRecords has filled the vector. The table row
    // keeps the name "Decal:Orientation"; just the label differs.
    rSchema.m_vRecords[eOrientation].m_strLabel = "Decal:Rotation";
    // The material list's mesh column is the node's mesh override in slot 0; shown in the Material group.
    rSchema.m_vRecords[eMaterial].m_strLabel = "Material:Material";
    rSchema.m_vRecords[eMaterial].m_nSecondValueRecord = 0;
    rSchema.m_vOrder.clear();
    for (int32_t i = 0; i < c_nRecordCount; ++i)
        rSchema.m_vOrder.push_back(i);
    // The order is simply 0 to 11. Help texts and the check come last because both work on the
    // finished records.
    AddKindHelpTexts("DecalNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "DecalNode", GetName());
}

// ---- List values and the model file ---------------------------------------------------------------------

void CDecalNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    // The ByRow pair works on m_nAuxiliaryValue, while SetSecondValue and GetSecondValue work on
    // m_nMeshOverride; despite the similar names they share no state. Writes to other slots are
    // dropped.
    if (nSlot == 0)
        m_nAuxiliaryValue = nValue;
}

int32_t CDecalNode::GetSecondValueByRow(int32_t nSlot)
{
    return nSlot == 0 ? m_nAuxiliaryValue : 0;
}

void CDecalNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    if (nSlot == 0)
        m_nMeshOverride = nValue;
}

int32_t CDecalNode::GetSecondValue(int32_t nSlot)
{
    return nSlot == 0 ? m_nMeshOverride : 0;
}

bool CDecalNode::IsSecondValueEmpty(int32_t nSlot)
{
    // Only 0 means no override. An override of -1 (no mesh) is a real choice, so slot 0 then
    // counts as filled.
    return nSlot != 0 || m_nMeshOverride == 0;
}

void CDecalNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    Invalidate();
}

// ---- Property rows, change effects and levels of detail ------------------------------------------------

bool CDecalNode::IsPropertyVisible(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->GetName() != "Common:Number of children";
}

bool CDecalNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                            const TGeneratorProperties& /*vGeneratorProperties*/,
                                            bool /*bDisplay*/)
{
    // Matches "Forces:" anywhere in the name, not just at its start, unlike the exact comparison
    // in IsPropertyVisible. A null property is hidden in both.
    return pProperty != nullptr && pProperty->GetName().find("Forces:") == std::string::npos;
}

void CDecalNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                 const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // Without an application object the "Gen" tab is added as well, as in edit mode 0.
    if (g_pSysApp == nullptr || g_pSysApp->GetEditMode() == 0)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    // The filter joins two prefixes with a bar, so "Decal:" is named by this tab and by the next
    // one.
    vTabs.push_back({"Mesh", "Mesh:|Decal:", "", ""});
    vTabs.push_back({"Decal", "Decal:", "", ""});
    vTabs.push_back({"Material", "Material:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
}

void CDecalNode::Compute()
{
    ComputeWithRecordEffects();
}

// Belongs with Compute, which runs the pass that applies effects per record; change the two
// together.
bool CDecalNode::HasRecordChangeEffects() const
{
    return true;
}

// The level is ignored, so all levels share one weight, 1.0 by default in the record table.
float CDecalNode::GetLodScale(int32_t /*nLod*/)
{
    return m_aNodeValues[eLodWeight].GetFloat(m_vEdits);
}

int32_t CDecalNode::GetLodStyle()
{
    return 1;
}
