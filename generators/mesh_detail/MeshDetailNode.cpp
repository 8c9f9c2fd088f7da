// The mesh-detail node's identity, property schema, construction, list values and property rows.

#include "generators/mesh_detail/MeshDetailNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"

#include <cfloat>
#include <iterator>

namespace
{
const uint8_t c_aMeshDetailClassGuid[16] = {0x4B, 0xD3, 0xC1, 0x19, 0x74, 0x13, 0xAD, 0x49,
                                            0xAB, 0x35, 0x5C, 0xE7, 0x9B, 0x15, 0x02, 0xB6};
const uint8_t c_aMeshDetailGeneratorGuid[16] = {0xB3, 0x8A, 0xD7, 0x88, 0x22, 0xF9, 0xEF, 0x4C,
                                                0x9B, 0x5C, 0x71, 0xB6, 0xDA, 0x4F, 0xA3, 0x70};

// The constructor of this static object runs during program start-up and registers the kind under
// its name, with a function that returns a new node by raw pointer.
const SNodeKindRegistration s_cMeshDetailRegistration("MeshDetail", "CMeshDetailNode",
                                                      []() -> CNode* { return new CMeshDetailNode; });

// Used as a bound in the rows below, this leaves a value practically unlimited.
constexpr float c_fMax = FLT_MAX;

// Seeds: 0 geometry, 1 LOD. In record order.
const SKindRecordRow c_aMeshDetailRecordRows[] = {
    {0, "Mesh:Use actual size", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", {}},
    {1, "Mesh:Scale:Absolute", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {2, "Mesh:Scale:+ % of parent", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {3, "Mesh:Mesh LOD offset", 'I', 'c', 0, 0, -2.4f, 2.4f, "Max", nullptr, -1, "g", {}},
    {4, "Mesh:Resolution", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Resolution - aggressive", -1, "cZ", {}},
    {5, "Placement:Rotation:X", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {6, "Placement:Rotation:Y", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {7, "Placement:Rotation:Z", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {8,
     "Placement:Attach:Style",
     'I',
     'p',
     1,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "c",
     {"None", "Sink edges until hidden, discard failures", "Sink edges until hidden, keep failures"}},
    {9,
     "Placement:Attach:Edges source",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "c",
     {"Compute", "Vertex color - red", "Vertex color - green", "Vertex color - blue"}},
    {10, "Placement:Attach:Offset", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {11, "Mesh:Material", 'I', 'm', 0, 0, 0, 1, nullptr, nullptr, 0, "cM", {}},
    {12, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 1, "cO", {}},
    {13, "Dynamic LOD:Mesh index", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Linear decay", -1, "LO", {}},
    {14, "Blend:Normals", 'R', 'c', 0.1f, 0, 0, c_fMax, nullptr, "Exp growth", 0, "c", {}},
    {15, "Blend:Vertex:Distance", 'R', 'c', 0, 0, 0, c_fMax, "Max", "Linear decay", 0, "c", {}},
    {16, "Blend:Vertex:Strip shift", 'R', 'c', 0, 0, -1, 1, "Max", nullptr, 0, "c", {}},
    {17, "Blend:Flatten", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "c", {}},
    {18,
     "Blend:Vertex:Style",
     'I',
     'p',
     0,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "c",
     {"None", "Vertex alpha", "Vertex alpha, interior strips"}},
    {19, "Blend:Vertex:Offset", 'R', 'c', 0, 0, -1, 1, "Max", nullptr, 0, "c", {}},
};

// Adding or removing a row without changing the count stops the build here. The property order
// below is sized by the same count.
static_assert(std::size(c_aMeshDetailRecordRows) == CMeshDetailNode::c_nRecordCount);

// Mesh and placement first, then blending, the material list and the LOD curves.
const int32_t c_anMeshDetailPropertyOrder[CMeshDetailNode::c_nRecordCount] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 17, 18, 15, 16, 19, 11, 12, 13};

// The nodes of this kind share one schema object. The accessors below hand out references into it,
// so a change made through one of them is seen by every node.
SKindSchema& MeshDetailSchema()
{
    return KindSchema<CMeshDetailNode>();
}
} // namespace

// Gives access to the shared records without a node. BuildPropertyRecords is what fills them.
const TPropertyRecords& GetMeshDetailPropertyRecords()
{
    return MeshDetailSchema().m_vRecords;
}

CMeshDetailNode::CMeshDetailNode()
{
    // The base works on the values through this pointer and count, while the storage is the array
    // inside this object.
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

// A derived destructor runs before that of its base, so by the time the base cleans up it finds a
// null pointer and a count of zero.
CMeshDetailNode::~CMeshDetailNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CMeshDetailNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aMeshDetailClassGuid);
}

std::string CMeshDetailNode::GetClassName() const
{
    return "MeshDetail";
}

std::string CMeshDetailNode::GetTypeName() const
{
    return "MeshDetail";
}

// This id is a different one from the class id above, so the two cannot be exchanged.
EyeGuid CMeshDetailNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aMeshDetailGeneratorGuid);
}

// The color is fixed and the generator's properties are ignored. Channels are given as fractions,
// so 148 of 255 becomes about 0.58, and alpha is opaque.
void CMeshDetailNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    // The brown of the branch-mesh kind.
    afColor[0] = 148.0f / 255.0f;
    afColor[1] = 84.0f / 255.0f;
    afColor[2] = 31.0f / 255.0f;
    afColor[3] = 1.0f;
}

// The node comes from plain new and both arguments are ignored, so the count hint does not lead to
// more than one node.
CNode* CMeshDetailNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CMeshDetailNode();
}

CNode** CMeshDetailNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CMeshDetailNode>(nCount);
}

// The size has to be that of this class and not of the base, because the value array and the seeds
// are members here.
size_t CMeshDetailNode::GetInstanceSize()
{
    return sizeof(CMeshDetailNode);
}

EyeTexture* CMeshDetailNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_mesh_detail_node.tga");
}

// Nothing can be attached to a mesh detail. The reference parameters are left unwritten, so a
// caller must not read them after the false result.
bool CMeshDetailNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&,
                                  void*, uint32_t, CGenerator*, bool)
{
    return false;
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CMeshDetailNode::GetRandomSeedNames()
{
    return MeshDetailSchema().m_vSeedNames;
}

TPropertyRecords& CMeshDetailNode::GetPropertyRecords()
{
    return MeshDetailSchema().m_vRecords;
}

const std::vector<int32_t>& CMeshDetailNode::GetPropertyOrder()
{
    return MeshDetailSchema().m_vOrder;
}

TPropertyRecordMap& CMeshDetailNode::GetPropertyRecordMap()
{
    return MeshDetailSchema().m_mapRecords;
}

uint32_t* CMeshDetailNode::GetSeedSlot(int32_t nSeedPosition)
{
    // Valid positions run from 0 to c_nSeedCount - 1, and anything else yields null, which the
    // caller has to check. The returned pointer leads straight into the node, so writing through
    // it changes the seed.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

void CMeshDetailNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = MeshDetailSchema();
    // The schema is shared, so the first node to get here fills it and later calls return at once.
    // Without this test the label changes and help texts would be applied again for each node.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Geometry", "Random Seeds:LOD"});
    // The records have to be written before the lines below, which index them by property number
    // to adjust single entries.
    WriteKindRecords(c_aMeshDetailRecordRows, std::size(c_aMeshDetailRecordRows), c_nRecordCount,
                     rSchema.m_vRecords);
    // Only the label is replaced; the row in the table keeps its own wording.
    rSchema.m_vRecords[eEdgesSource].m_strLabel = "Placement:Attach:Edge source";
    // The material list's mesh column is the node's mesh override in slot 0; shown in the Material group.
    rSchema.m_vRecords[eMaterial].m_strLabel = "Material:Material";
    // Record 0 is a valid link here.
    rSchema.m_vRecords[eMaterial].m_nSecondValueRecord = 0;
    // The order changes only the sequence of the rows, not the record numbers: after record 10
    // come 14 and 17, and the material, record 11, follows the blend group.
    rSchema.m_vOrder.assign(std::begin(c_anMeshDetailPropertyOrder), std::end(c_anMeshDetailPropertyOrder));
    AddKindHelpTexts("MeshDetailNode", rSchema.m_vRecords);
    // The check comes last because it is given the finished schema, with its records, seed names
    // and order in place.
    CheckKindSchema(rSchema, c_nRecordCount, "MeshDetailNode", GetName());
}

// ---- List values and the model file ---------------------------------------------------------------------

void CMeshDetailNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    // The by-row pair of methods stores the auxiliary value, while SetSecondValue and
    // GetSecondValue store the mesh override. The two are separate members and setting one does
    // not affect the other. Slots other than 0 are ignored on writing and read as 0.
    if (nSlot == 0)
        m_nAuxiliaryValue = nValue;
}

int32_t CMeshDetailNode::GetSecondValueByRow(int32_t nSlot)
{
    return nSlot == 0 ? m_nAuxiliaryValue : 0;
}

void CMeshDetailNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    // The node has a single material slot, so only slot 0 holds an override.
    if (nSlot == 0)
        m_nMeshOverride = nValue;
}

int32_t CMeshDetailNode::GetSecondValue(int32_t nSlot)
{
    return nSlot == 0 ? m_nMeshOverride : 0;
}

bool CMeshDetailNode::IsSecondValueEmpty(int32_t nSlot)
{
    // An override of 0 means that none is set, so storing 0 through SetSecondValue clears it.
    return nSlot != 0 || m_nMeshOverride == 0;
}

void CMeshDetailNode::Load(EyeMasterXMLInterface* pXml)
{
    // The base reads the values first; invalidating afterwards makes sure that nothing computed
    // from the old values is kept as current.
    CNode::Load(pXml);
    Invalidate();
}

// ---- Property rows, change effects and levels of detail ------------------------------------------------

bool CMeshDetailNode::IsPropertyVisible(EyeProperty* pProperty)
{
    // The name must match exactly, so this hides one row only. A null property counts as hidden.
    return pProperty != nullptr && pProperty->GetName() != "Common:Number of children";
}

bool CMeshDetailNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                                 const TGeneratorProperties& /*vGeneratorProperties*/,
                                                 bool /*bDisplay*/)
{
    // Unlike the test above, this looks for the text anywhere in the name, so every property of
    // the forces group is hidden.
    return pProperty != nullptr && pProperty->GetName().find("Forces:") == std::string::npos;
}

void CMeshDetailNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                      const std::vector<EyeProperty*>* /*pContext*/)
{
    // The caller's list is emptied first, so repeated calls do not pile up tabs.
    vTabs.clear();
    // The generation tab appears only in edit mode 0. Without an application object it is left out
    // and the other tabs are still added.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() == 0)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    // The bar separates several groups in one filter. This tab covers placement and blending as
    // well, which also have tabs of their own below.
    vTabs.push_back({"Mesh", "Mesh:|Placement:|Blend:", "", ""});
    vTabs.push_back({"Orientation", "Placement:", "", ""});
    vTabs.push_back({"Blend", "Blend:", "", ""});
    // BuildPropertyRecords relabels the material record from the mesh group to this one, which is
    // what makes its label start with this prefix.
    vTabs.push_back({"Material", "Material:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
}

void CMeshDetailNode::Compute()
{
    ComputeWithRecordEffects();
}

bool CMeshDetailNode::HasRecordChangeEffects() const
{
    return true;
}

float CMeshDetailNode::GetLodScale(int32_t /*nLod*/)
{
    // The level argument is ignored: the weight comes from the node's own property with its edits
    // applied, so each level gets the same scale.
    return m_aNodeValues[eLodWeight].GetFloat(m_vEdits);
}

int32_t CMeshDetailNode::GetLodStyle()
{
    return 1;
}
