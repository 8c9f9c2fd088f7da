// The branch-mesh node's identity, property schema, construction, list values, property rows and the
// reactions to node-level edits.

#include "generators/branch_mesh/BranchMeshNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/common/LegacyRows.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cfloat>
#include <iterator>

namespace
{
// Supplies the fixed side of a mesh-carrying tree node: its property table, the schema shared by
// nodes of this kind, and the node's answers about identity, row visibility, tabs and LOD
// category. A static registration gives the factory a way to construct the node.
// BuildPropertyRecords fills the shared schema from the table once, and the schema getters return
// references into it, so they depend on that call having run. The record number ties everything
// together: it is the ERecord value, the index into the node's own values and the index into the
// generator's property list. Edits stay per node and are combined with the record values when a
// value is read.
const uint8_t c_aBranchMeshClassGuid[16] = {0x60, 0x6C, 0xF4, 0x1B, 0x96, 0xD2, 0x75, 0x42,
                                            0x96, 0xE4, 0xAB, 0x9E, 0xE2, 0x83, 0x06, 0x65};
// GetKindGuid returns this id and GetClassGuid the one above. The two differ and must not be
// swapped.
const uint8_t c_aBranchMeshGeneratorGuid[16] = {0x07, 0xE1, 0xD0, 0xEC, 0x1E, 0xA5, 0xCD, 0x4C,
                                                0xBA, 0x06, 0x58, 0xBE, 0x5D, 0xE9, 0x48, 0x67};

// The constructor of this static object registers the kind during static initialisation, before
// any node exists. The lambda has no captures, so it needs no state from this file.
const SNodeKindRegistration s_cBranchMeshRegistration("BranchMesh", "CBranchMeshNode",
                                                      []() -> CNode* { return new CBranchMeshNode; });

// Stands for "no practical limit" in the table below. A row bounded by 0 and c_fMax rejects only
// negative values, while -c_fMax to c_fMax leaves the value open on both sides.
constexpr float c_fMax = FLT_MAX;

// Seeds: 0 geometry, 1 LOD, 2 vertex colours. In record order.
const SKindRecordRow c_aBranchMeshRecordRows[] = {
    {0, "Mesh:Material", 'I', 'm', 0, 0, 0, 1, nullptr, nullptr, 0, "cM", {}},
    {1, "Mesh:Scale", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {2, "Lightmap:Weight", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", "Droop", 0, "c", {}},
    {3, "Deformation:Start:Absolute", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {4, "Deformation:Start:+ % of parent", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {5, "Mesh:Use actual size", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cR", {}},
    {6, "Mesh:+ % of parent", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {7, "Orientation:Rotate:X", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {8, "Orientation:Rotate:Y", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {9, "Orientation:Rotate:Z", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {10, "Weld:Enabled", 'B', 'p', 0, 0, 0, 1, nullptr, nullptr, -1, "cR", {}},
    {11, "Weld:Start", 'R', 'c', 0.5f, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {12, "Weld:Distance", 'R', 'c', 0.5f, 0, 0, c_fMax, "Max", "Max", 0, "c", {}},
    {13, "Weld:Clearance", 'R', 'c', 0.1f, 0, 0, c_fMax, "Max", "Max", 0, "c", {}},
    {14, "Weld:Geometry:Segments", 'I', 'c', 1, 0, 1, 15, nullptr, "Max", 0, "c", {}},
    {15, "Weld:Geometry:Spread", 'R', 'c', 0.1f, 0, 0, c_fMax, nullptr, "Linear decay", 0, "c", {}},
    {16, "Weld:Geometry:Spacing", 'R', 'c', 0.1f, 0, 0, 1, nullptr, "Linear decay", 0, "c", {}},
    {17, "Weld:Geometry:Stretch", 'R', 'c', 0.1f, 0, 0, 1, nullptr, "Linear decay", 0, "c", {}},
    {18, "Weld:Geometry:Shift", 'R', 'c', 0.1f, 0, 0, 1, nullptr, "Linear decay", 0, "c", {}},
    {19, "Mesh:Adjust size for group", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cR", {}},
    {20, "Mesh:Group size scale", 'R', 'c', 1.0f, 0, -c_fMax, c_fMax, nullptr, "Linear growth", 0, "cnv", {}},
    {21, "Deformation:Radial scale", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {22,
     "Dynamic LOD:Treat as",
     'I',
     'p',
     4,
     0,
     0,
     4,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Branches", "Leaves", "Fronds", "Decorators", "Meshes"}},
    {23, "Dynamic LOD:Weight", 'R', 'c', 1.0f, 0, 0, c_fMax, "Max", nullptr, 1, "cO", {}},
    {24, "Dynamic LOD:Mesh index", 'R', 'c', 1.0f, 0, 0, 1, nullptr, "Linear decay", -1, "LOnv", {}},
    {25, "Mesh:Resolution:Mesh LOD offset", 'I', 'c', 0, 0, -2.4f, 2.4f, "Max", nullptr, -1, "gn", {}},
    {26,
     "Mesh:Resolution:Mesh LOD",
     'R',
     'c',
     1.0f,
     0,
     0,
     1,
     nullptr,
     "Resolution - aggressive",
     -1,
     "cZnv",
     {}},
    {27,
     "Vertex Color:Red:Style",
     'I',
     'p',
     1,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Set", "Offset from parent"}},
    {28, "Vertex Color:Red:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {29,
     "Vertex Color:Green:Style",
     'I',
     'p',
     1,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Set", "Offset from parent"}},
    {30, "Vertex Color:Green:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {31,
     "Vertex Color:Blue:Style",
     'I',
     'p',
     1,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "cR",
     {"Set", "Offset from parent"}},
    {32, "Vertex Color:Blue:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {33, "Vertex Color:Hidden Green:Value", 'R', 'c', 0.5f, 0.5f, 0, 1, "Max", nullptr, 2, "c", {}},
    {34, "Weld:Keep", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cR", {}},
    {35, "Deformation:Lock to parent", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cR", {}},
    {36, "Mesh:Render Material", 'I', 'l', 0, 0, 0, 1, nullptr, nullptr, 0, "cM", {}},
    {37, "Bake Stitch Tools:Export maps only...", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "cRP", {}},
    {38,
     "Bake Stitch Tools:Create and assign new material...",
     'B',
     'p',
     1,
     0,
     0,
     1,
     nullptr,
     nullptr,
     -1,
     "cRP",
     {}},
    {39,
     "Tools:Resolution",
     'I',
     'p',
     0,
     0,
     0,
     3,
     nullptr,
     nullptr,
     -1,
     "c",
     {"Original", "Half", "Quarter", "Eighth"}},
    {40, "Wind:Apply", 'I', 'p', 0, 0, 0, 2, nullptr, nullptr, -1, "c", {"Auto", "Yes", "No"}},
};

// The table, the ERecord values and the m_aNodeValues array all rely on the same count of 41.
// Adding a row without raising c_nRecordCount stops the build here instead of letting an index run
// past the array.
static_assert(std::size(c_aBranchMeshRecordRows) == CBranchMeshNode::c_nRecordCount);

// The sequence of the rows, given as record numbers, so rows can be rearranged without renumbering
// the records. For example, record 36 (render material) follows record 0, and record 2 (lightmap
// weight) comes last. Each number from 0 to 40 must appear exactly once. The array size is
// explicit, so a forgotten entry would compile and become a trailing 0, which repeats
// "Mesh:Material".
const int32_t c_anBranchMeshPropertyOrder[CBranchMeshNode::c_nRecordCount] = {
    0,  36, 5,  1,  6,  19, 20, 26, 25, 7,  8,  9,  35, 3,  4,  21, 10, 34, 11, 12, 13,
    14, 15, 16, 17, 18, 22, 23, 24, 27, 28, 29, 30, 31, 32, 33, 39, 38, 37, 40, 2};

// The schema is chosen by node type and not by instance, so a change made through this reference
// affects all nodes of the kind.
SKindSchema& BranchMeshSchema()
{
    return KindSchema<CBranchMeshNode>();
}

// These rows keep their records, and therefore their numbers and values, and are only left out of
// the property display. The comparison is on the full name, so renaming one of them in the table
// without changing it here would make the row appear.
bool IsNeverShown(const std::string& strName)
{
    return strName == "Weld:Geometry:Spacing" || strName == "Weld:Geometry:Stretch" ||
           strName == "Weld:Geometry:Shift" || strName == "Vertex Color:Hidden Green:Value";
}
} // namespace

// Does not build the schema itself: BuildPropertyRecords has to run on some node first.
const TPropertyRecords& GetBranchMeshPropertyRecords()
{
    return BranchMeshSchema().m_vRecords;
}

// The base reaches the record values through a pointer and a count, which are aimed here at the
// array inside this object. The pointer is tied to this object's address, which is why a plain
// member-wise copy would point into the wrong node.
CBranchMeshNode::CBranchMeshNode()
{
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CBranchMeshNode::~CBranchMeshNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // The count goes to zero with the pointer, so the base sees an empty list. By the time the
    // base destructor runs, m_aNodeValues has already been destroyed.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CBranchMeshNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aBranchMeshClassGuid);
}

std::string CBranchMeshNode::GetClassName() const
{
    return "BranchMesh";
}

std::string CBranchMeshNode::GetTypeName() const
{
    // The type key; users read the kind as "Mesh" (CNode::GetDisplayName).
    return "BranchMesh";
}

EyeGuid CBranchMeshNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aBranchMeshGeneratorGuid);
}

// A brown given as red 148, green 84, blue 31 out of 255, scaled to the 0..1 range (about 0.58,
// 0.33, 0.12) with full opacity. The array must have room for four floats. The generator's
// properties have no influence on it.
void CBranchMeshNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 148.0f / 255.0f;
    afColor[1] = 84.0f / 255.0f;
    afColor[2] = 31.0f / 255.0f;
    afColor[3] = 1.0f;
}

// Both hints are ignored. The node comes from plain new and no reference to it is kept here, so
// the caller holds the only pointer.
CNode* CBranchMeshNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CBranchMeshNode();
}

CNode** CBranchMeshNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CBranchMeshNode>(nCount);
}

// Code that holds only a CNode pointer cannot get this size from sizeof, since that would measure
// the base class.
size_t CBranchMeshNode::GetInstanceSize()
{
    return sizeof(CBranchMeshNode);
}

EyeTexture* CBranchMeshNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_branch_mesh_node.tga");
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CBranchMeshNode::GetRandomSeedNames()
{
    return BranchMeshSchema().m_vSeedNames;
}

TPropertyRecords& CBranchMeshNode::GetPropertyRecords()
{
    return BranchMeshSchema().m_vRecords;
}

const std::vector<int32_t>& CBranchMeshNode::GetPropertyOrder()
{
    return BranchMeshSchema().m_vOrder;
}

TPropertyRecordMap& CBranchMeshNode::GetPropertyRecordMap()
{
    return BranchMeshSchema().m_mapRecords;
}

// Positions follow the order of the seed names: 0 geometry, 1 LOD, 2 vertex colours. The result
// points into the node, so writing through it changes the seed directly. A position outside 0..2,
// such as the -1 that seedless records carry, gives null, which callers must check.
uint32_t* CBranchMeshNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

// Order matters here: WriteKindRecords creates the entries, the following lines adjust single
// records by number, and the consistency check comes last so that it sees the finished schema.
void CBranchMeshNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = BranchMeshSchema();
    // Later nodes of the kind find the records filled and leave at once, so the adjustments and
    // help texts are applied a single time.
    if (!rSchema.m_vRecords.empty())
        return;
    // The names must stay in the order of m_auiSeeds, because GetSeedSlot works by position.
    rSchema.m_vSeedNames.assign({"Random Seeds:Geometry", "Random Seeds:LOD", "Random Seeds:Vertex colors"});
    WriteKindRecords(c_aBranchMeshRecordRows, std::size(c_aBranchMeshRecordRows), c_nRecordCount,
                     rSchema.m_vRecords);
    // The material list's mesh column is the node's mesh override in slot 0; the render-material list has
    // no slot.
    rSchema.m_vRecords[eMaterial].m_nSecondValueRecord = 0;
    rSchema.m_vRecords[eRenderMaterial].m_nSecondValueRecord = -1;
    // Only the label changes. The record's name remains "Tools:Resolution", so lookups by name
    // must use that.
    rSchema.m_vRecords[eBakeResolution].m_strLabel = "Bake Stitch Tools:Resolution";
    // "Dynamic LOD:Treat as" lists "Meshes" first: the choice values are the LOD categories' order.
    rSchema.m_vRecords[eLodTreatAs].m_vChoiceNames = {"Meshes", "Branches", "Leaves", "Fronds", "Decorators"};
    // Names and values pair up by position: "Meshes" at position 0 stores 4 and "Leaves" at
    // position 2 stores 1. The table's default of 4 therefore still means "Meshes". Change both
    // lists together, and GetLodStyle with them, since it switches on the stored values.
    rSchema.m_vRecords[eLodTreatAs].m_vChoiceValues = {4, 0, 1, 2, 3};
    rSchema.m_vOrder.assign(std::begin(c_anBranchMeshPropertyOrder), std::end(c_anBranchMeshPropertyOrder));
    AddKindHelpTexts("BranchMeshNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "BranchMeshNode", GetName());
}

// ---- List values and the model file ---------------------------------------------------------------------

void CBranchMeshNode::SetSecondValueByRow(int32_t nSlot, int32_t nValue)
{
    // The row functions work on m_nAuxiliaryValue, while SetSecondValue and GetSecondValue work on
    // m_nMeshOverride. Writes to a slot other than 0 are dropped, and reads of one give 0.
    if (nSlot == 0)
        m_nAuxiliaryValue = nValue;
}

int32_t CBranchMeshNode::GetSecondValueByRow(int32_t nSlot)
{
    return nSlot == 0 ? m_nAuxiliaryValue : 0;
}

void CBranchMeshNode::SetSecondValue(int32_t nSlot, int32_t nValue)
{
    if (nSlot == 0)
        m_nMeshOverride = nValue;
}

int32_t CBranchMeshNode::GetSecondValue(int32_t nSlot)
{
    return nSlot == 0 ? m_nMeshOverride : 0;
}

// Zero is the "no override" value, so an override of -1, an explicit choice of no mesh, counts as
// filled. Slots other than 0 report empty, in line with GetSecondValue returning 0 for them.
bool CBranchMeshNode::IsSecondValueEmpty(int32_t nSlot)
{
    return nSlot != 0 || m_nMeshOverride == 0;
}

void CBranchMeshNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Comes after the base load so that the node already holds the values from the file when it is
    // invalidated.
    Invalidate();
}

// ---- Property rows and change effects
// ----------------------------------------------------------------------

bool CBranchMeshNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    if (strName == "Common:Number of children" || IsNeverShown(strName))
        return false;
    CTreeModel* pModel = GetTreeModel();
    // Without a model the setting cannot be read, and the vertex colour rows stay visible.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    return true;
}

// Besides answering the question, this changes the row when bDisplay is set: the two scale rows
// are switched on or off by whether this node follows a branch. The flag is written in both cases,
// so a row disabled for one node becomes editable again when shown for a node without a followed
// branch.
bool CBranchMeshNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                                 const TGeneratorProperties& /*vGeneratorProperties*/,
                                                 bool bDisplay)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    // "Forces:" is looked for anywhere in the name, whereas the never-shown rows need an exact
    // match.
    if (IsNeverShown(strName) || strName.find("Forces:") != std::string::npos)
        return false;
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    // The size of a mesh along a followed branch is the branch's: its own scale rows do nothing there.
    if (bDisplay && (strName == "Mesh:Scale" || strName == "Mesh:+ % of parent"))
        pProperty->SetEditable(m_pFollowedBranch == nullptr);
    return true;
}

void CBranchMeshNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                      const std::vector<EyeProperty*>* /*pContext*/)
{
    // The list is rebuilt from nothing on each call, so entries the caller left in it are lost and
    // tabs do not pile up.
    vTabs.clear();
    // Without an application object the edit mode is unknown and the "Gen" tab is left out.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Mesh", "Mesh:|Lightmap:|Deformation:|Orientation:", "", ""});
    vTabs.push_back({"Weld", "Weld:", "", ""});
    vTabs.push_back({"Material", "Mesh:Material:|Mesh:Render Material:|Vertex Color:|Tools:", "", ""});
    vTabs.push_back({"Animation", "Wind:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
}

void CBranchMeshNode::Compute()
{
    ComputeWithRecordEffects();
}

bool CBranchMeshNode::HasRecordChangeEffects() const
{
    return true;
}

// One weight serves all levels, so the level argument is ignored. The node's edits are passed in,
// which lets a single node differ from its generator.
float CBranchMeshNode::GetLodScale(int32_t /*nLod*/)
{
    return m_aNodeValues[eLodWeight].GetFloat(m_vEdits);
}

// Translates the stored choice into the LOD category code, and the two numberings differ: stored 1
// ("Leaves") gives 2, and stored 3 ("Decorators") gives 1. The integer offset is included before
// the switch, so an edit can move the value outside 0..4; it then yields 4, a code that none of
// the five choices produces.
int32_t CBranchMeshNode::GetLodStyle()
{
    switch (m_aNodeValues[eLodTreatAs].GetIntPlusOffset(m_vEdits))
    {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 1;
    case 4:
        return 8;
    default:
        return 4;
    }
}

// ---- Lightmap scalars
// ----------------------------------------------------------------------------------------

void CBranchMeshNode::DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                             bool /*bWithTexCoords*/) const
{
    // Only the "Mesh:Material" rows are carried over; those of "Mesh:Render Material" are not.
    CopyChoiceRows(pSource, pTarget, "Mesh:Material");
}

// The argument is input as well as output, so the caller must set it first. An identity matrix
// comes back as the node's own frame: its start rotation with its start position as translation.
void CBranchMeshNode::GetSourceMeshFrame(EyeMatrix4& rmatFrame)
{
    EyeMatrix4 matNode(m_matStartFrame);
    matNode.SetTranslation(GetStartPosition());
    // A point of the given space is placed in the node's frame first (row vectors: p * node * given).
    rmatFrame = rmatFrame.Multiply(matNode);
}

void CBranchMeshNode::ResetLightmapScalars()
{
    // The undo step is recorded while the edit still exists, so that undoing can bring it back. A
    // node without an active edit adds no step, but the reset still continues into the base.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

void CBranchMeshNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    // The property list is indexed by record number, so a list with fewer than three entries has
    // no lightmap weight and nothing is changed.
    if (static_cast<size_t>(eLightmapWeight) >= vGeneratorProperties.size())
        return;
    EyeProperty* pProperty = vGeneratorProperties[static_cast<size_t>(eLightmapWeight)];
    // The type check has to come before the static_cast below, which performs no check of its own.
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return;
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    // The comparison skips SetValue when the weight is already at its default. 1.0 is exactly
    // representable, so comparing floats directly works here.
    if (pCurve->m_fValue != 1.0f)
        pCurve->SetValue(1.0f);
    // Must run before front() is used, since calling front() on an empty vector is undefined.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
    // The profile curve is optional, and a property without one keeps just the parent curve. "Max"
    // and "Droop" repeat the curve names in the table's "Lightmap:Weight" row, so a change to that
    // row's defaults has to be made here too.
    if (EyeBezierSpline* pProfile = pCurve->m_pProfileCurve.Get())
        pProfile->SetPreset(KindCurvePreset("Droop"));
}
