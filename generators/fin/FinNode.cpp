// The fin node's identity, property schema, construction, value access, the mesh override of its
// "Fins:Type" rows, its model-file record and its answers to the property bar and the wizards.

#include "generators/fin/FinNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/common/Manipulator.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Returned by GetClassGuid. GetKindGuid returns the generator identifier below instead, so the two
// arrays must not be swapped.
const uint8_t c_aFinClassGuid[16] = {0xD9, 0xBD, 0x4F, 0xF6, 0x46, 0x82, 0xEB, 0x47,
                                     0x98, 0x06, 0x4A, 0x0F, 0xC4, 0xFC, 0x80, 0xCF};
// {ea637a32-8a07-4146-87e7-d784fde7632a}: the fin's own generator identifier. Older files gave fins
// the frond's value; read there it stands for the frond.
const uint8_t c_aFinGeneratorGuid[16] = {0x32, 0x7A, 0x63, 0xEA, 0x07, 0x8A, 0x46, 0x41,
                                         0x87, 0xE7, 0xD7, 0x84, 0xFD, 0xE7, 0x63, 0x2A};

// Constructed during static initialisation, before main runs. The lambda captures nothing and
// makes each fin on the heap through the default constructor.
const SNodeKindRegistration s_cFinRegistration("Fin", "CFinNode", []() -> CNode* { return new CFinNode; });

// Serves as an open limit in the rows below: a range of 0 to c_fMax bounds a value from below
// only, and -c_fMax to c_fMax leaves it practically unbounded.
constexpr float c_fMax = FLT_MAX;
// Shared by the red, green and blue style rows, whose default of 1 picks "Offset from parent". It
// has to stay above the table: objects in one source file are initialised in the order they are
// defined, so a table placed first would read a vector that does not exist yet.
const std::vector<const char*> c_vColorStyles = {"Set", "Offset from parent"};

// Seeds: 0 Fins, 1 LOD, 2 Vertex colors. The rows stand in display order.
const SKindRecordRow c_aFinRecordRows[] = {
    {0, "Fins:Size", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {1, "Fins:Blend", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "c", {}},
    {2, "Fins:Flip", 'B', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "g", {}},
    {3, "Fins:Type", 'I', 'm', 0, 0, 0, 1, nullptr, nullptr, 0, "g", {}},
    {4,
     "Orientation:Style",
     'I',
     'p',
     0,
     0,
     0,
     3,
     nullptr,
     nullptr,
     0,
     "c",
     {"Protrusion", "Peeling bark (all up)", "Peeling bark (all down)", "Peeling bark (up and down)"}},
    {5, "Orientation:Start angle", 'R', 'c', 0, 0, -0.5f, 0.5f, "Max", nullptr, 0, "c", {}},
    {6, "Orientation:Roll", 'R', 'c', 0, 0, -1, 1, "Max", nullptr, 0, "c", {}},
    {7, "Deformation:Fold", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 0, "c", {}},
    {8, "Deformation:Curl", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", nullptr, 0, "c", {}},
    {12, "Deformation:Vertex:Amount", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Linear growth", 0, "c", {}},
    {13, "Deformation:Vertex:Noise", 'R', 'c', 0.25f, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {14, "Deformation:Vertex:Seed", 'I', 'p', 15000, 0, 0, 30000, nullptr, nullptr, 0, "cS", {}},
    {9, "Deformation:Scale:X", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {10, "Deformation:Scale:Y", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {11, "Deformation:Scale:Z", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {15, "Lighting:Puffiness", 'R', 'c', 0, 0, 0, 1, "Max", nullptr, 0, "c", {}},
    {36, "Lighting:Match surface", 'R', 'c', 0, 0, 0, 1, "Max", "Max", 0, "c", {}},
    {16, "Wind:Ripple scale", 'R', 'c', 0, 0, -10, 10, "Max", "Exp growth", 0, "g", {}},
    {17, "Growth:Speed scale", 'R', 'c', 1, 0, 0, c_fMax, "Max", "Linear growth", 0, "c", {}},
    {25, "Growth:Transitions:Size", 'R', 'c', 1, 0, 0, 1, nullptr, "S-Curve", 0, "cv", {}},
    {18,
     "Growth:Transitions:Orientation style",
     'I',
     'p',
     0,
     0,
     0,
     3,
     nullptr,
     nullptr,
     0,
     "c",
     {"Local + Sensitivity + Final", "Sensitivity + Final", "Final", "Fold out"}},
    {19, "Growth:Transitions:Orientation", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "S-Curve", 0, "c", {}},
    {20, "Growth:Transitions:Curl", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "S-Curve", 0, "c", {}},
    {21, "Growth:Transitions:Fold", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "S-Curve", 0, "c", {}},
    {23,
     "Growth:Timing:Style",
     'I',
     'p',
     0,
     0,
     0,
     2,
     nullptr,
     nullptr,
     0,
     "c",
     {"In place", "Parent", "Parent's start and end"}},
    {22, "Growth:Timing:Start %", 'R', 'c', 1, 0, 0, 1, "Max", nullptr, 0, "c", {}},
    {24, "Growth:Timing:Offset", 'I', 'c', 0, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
    {26, "Season:Start offset", 'R', 'c', 0, 0.05f, -0.25f, 0.25f, "Max", nullptr, 0, "g", {}},
    {27, "Season:Time scale", 'R', 'c', 1, 0.05f, 0, 2, "Max", nullptr, 0, "g", {}},
    {28, "Season:Curl", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {29, "Season:Fold", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Linear growth", 0, "g", {}},
    {32, "Fins:Resolution:Mesh LOD", 'R', 'c', 1, 0, 0, 1, nullptr, "Resolution - aggressive", -1, "cL", {}},
    {31, "Fins:Resolution:Mesh LOD offset", 'I', 'c', 0, 0, 0, 2.9f, "Max", nullptr, -1, "g", {}},
    {37, "Dynamic LOD:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 1, "cZ", {}},
    {38, "Dynamic LOD:Mesh index", 'R', 'c', 1, 0, 0, 1, nullptr, "Linear decay", -1, "nZ", {}},
    {39, "Vertex Color:Red:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", c_vColorStyles},
    {40, "Vertex Color:Red:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {41, "Vertex Color:Green:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", c_vColorStyles},
    {42, "Vertex Color:Green:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {43, "Vertex Color:Blue:Style", 'I', 'p', 1, 0, 0, 1, nullptr, nullptr, -1, "c", c_vColorStyles},
    {44, "Vertex Color:Blue:Value", 'R', 'c', 0, 0, -c_fMax, c_fMax, "Max", "Max", 2, "c", {}},
    {45, "Vertex Color:Mesh contribution", 'R', 'c', 0, 0, 0, 1, "Max", "Max", 2, "c", {}},
    {33,
     "Collision:Style",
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
     {"Everything", "Ignore siblings", "Knock out others only", "Nothing"}},
    {34, "Collision:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "", {}},
    {35, "Collision:Pivot threshold", 'R', 'p', 0.2f, 0, 0, 1, nullptr, nullptr, 0, "n", {}},
    {30, "Lightmap:Weight", 'R', 'c', 1, 0, 0, c_fMax, "Max", nullptr, 0, "c", {}},
};

// Ties the number of rows to c_nRecordCount, which also sizes m_aDerived. A new property needs its
// row, its ERecord value and a higher count together. Only rows are counted here, so two rows with
// the same index would still pass this check.
static_assert(sizeof(c_aFinRecordRows) / sizeof(c_aFinRecordRows[0]) == CFinNode::c_nRecordCount);

// The schema belongs to the kind, not to a node: the fins share one set of records, display order,
// record map and seed names.
SKindSchema& FinSchema()
{
    return KindSchema<CFinNode>();
}

// The type is asked before the cast, so a plain property gives null just as a null pointer does.
// Callers that use the result directly have to test it.
CSplineProperty* CurveRow(EyeProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Whether the generator's property at record nRecord is pProperty.
int32_t RecordOf(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties)
{
    // Compares pointers, not names, and returns the position, or -1 when the property is not in
    // the list. The generator's list is indexed by record number, so the result can be compared
    // with ERecord values directly.
    const auto it = std::find(vGeneratorProperties.begin(), vGeneratorProperties.end(), pProperty);
    return it == vGeneratorProperties.end() ? -1 : static_cast<int32_t>(it - vGeneratorProperties.begin());
}

// Matches the text anywhere in the name, not just at its start. Both the generator-level and the
// node-level visibility checks end up here, so a name added to this test disappears from both.
bool IsAlwaysHiddenName(const std::string& strName)
{
    return strName.find("Fins:Blend") != std::string::npos || strName.find("Forces:") != std::string::npos;
}
} // namespace

// Does not build the records itself: the list has no content until BuildPropertyRecords has run.
const TPropertyRecords& GetFinPropertyRecords()
{
    return FinSchema().m_vRecords;
}

CFinNode::CFinNode()
{
    // Points the base class at this object's own array, so base code that walks the derived values
    // works on m_aDerived. Pointer and count have to be set together.
    m_pDerivedValues = m_aDerived;
    m_nNumDerivedValues = c_nRecordCount;
    for (uint32_t& rSeed : m_auiSeeds)
    {
        // The stream restarts at 0 for each seed, so the three seeds begin from the same input.
        // They can differ only after something writes to them, for instance through GetSeedSlot.
        SRandomStream uiStream = 0;
        ReduceSeed(uiStream, 0);
        rSeed = static_cast<uint32_t>(uiStream);
    }
}

CFinNode::~CFinNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Reset along with the pointer, because the base destructor runs after m_aDerived has been
    // destroyed and must find neither an address nor a count to work with.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation --------------------------------------------------------------------------

EyeGuid CFinNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aFinClassGuid);
}

std::string CFinNode::GetClassName() const
{
    return "Fin";
}

std::string CFinNode::GetTypeName() const
{
    return "Fin";
}

EyeGuid CFinNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aFinGeneratorGuid);
}

void CFinNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 50.0f / 255.0f;
    afColor[1] = 87.0f / 255.0f;
    afColor[2] = 82.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CFinNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    // Neither the count hint nor the generator is used, so the new fin holds just what its
    // constructor sets.
    return new CFinNode();
}

CNode** CFinNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CFinNode>(nCount);
}

size_t CFinNode::GetInstanceSize()
{
    // Covers the object alone. Lower levels, the start frame and the growth state are held through
    // pointers and are not part of this size.
    return sizeof(CFinNode);
}

EyeTexture* CFinNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_fin.tga");
}

bool CFinNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                           EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                           float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                           bool bFlag)
{
    CNode* pParent = GetParentNode();
    // Without a parent the call stops at the null test: the result is false and the reference
    // arguments keep what the caller put in them. With a parent the arguments pass through
    // unchanged, and the parent fills them in.
    return pParent != nullptr &&
           pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition, rmatStartFrame, rmatAttachFrame,
                                rfPathValue, rfRadius, pContext, uiSeedId, pGenerator, bFlag);
}

std::string CFinNode::GetVertexEditSkinName(int32_t nSkin)
{
    // Skin 0 is the one skin a fin offers for vertex edits, in step with GetVertexEditSkinCount
    // returning 1.
    return nSkin == 0 ? "Fin" : "Error";
}

// ---- Schema ------------------------------------------------------------------------------------------

const std::vector<std::string>& CFinNode::GetRandomSeedNames()
{
    return FinSchema().m_vSeedNames;
}

// Hands out a writable reference to the shared schema, so a change made through it affects the
// other fins too.
TPropertyRecords& CFinNode::GetPropertyRecords()
{
    return FinSchema().m_vRecords;
}

const std::vector<int32_t>& CFinNode::GetPropertyOrder()
{
    return FinSchema().m_vOrder;
}

TPropertyRecordMap& CFinNode::GetPropertyRecordMap()
{
    return FinSchema().m_mapRecords;
}

uint32_t* CFinNode::GetSeedSlot(int32_t nSeedPosition)
{
    // Valid positions are 0 to 2, in the order of the seed names: fins, LOD, vertex colors. The
    // pointer leads into this node and is good only while the node lives.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedCount)
        return nullptr;
    return &m_auiSeeds[nSeedPosition];
}

void CFinNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = FinSchema();
    // A filled record list marks the schema as built. The first fin to get here does the work and
    // later ones return at once, which also keeps the order list from being built again.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Fins", "Random Seeds:LOD", "Random Seeds:Vertex colors"});
    WriteKindRecords(c_aFinRecordRows, std::size(c_aFinRecordRows), c_nRecordCount, rSchema.m_vRecords);
    // The table stands in display order while a row's m_nIndex is its record number, and the two
    // differ. "Deformation:Vertex:Amount" is the tenth row but record 12, so the order list runs 0
    // to 8, then 12, 13, 14, then 9.
    rSchema.m_vOrder.clear();
    for (const SKindRecordRow& rRow : c_aFinRecordRows)
        rSchema.m_vOrder.push_back(rRow.m_nIndex);
    // Has to follow WriteKindRecords, since the help texts are attached to records that already
    // exist.
    AddKindHelpTexts("FinNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, c_nRecordCount, "FinNode", GetName());
}

// ---- The mesh override and the model file ---------------------------------------------------------------

void CFinNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    // Other positions are ignored silently. The value is only stored; nothing here marks the node
    // for a rebuild.
    if (nPosition == 0)
        m_nAltOffset = nValue;
}

int32_t CFinNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nAltOffset : 0;
}

bool CFinNode::IsSecondValueEmpty(int32_t nPosition)
{
    // Position -1 asks about m_nSecondaryValue, the generator's choice, rather than the override.
    if (nPosition == -1)
        return m_nSecondaryValue == 0;
    // Positions other than 0 and -1 hold nothing and so count as empty.
    return nPosition != 0 || m_nAltOffset == 0;
}

int32_t CFinNode::GetMaterialSetIndex(int32_t /*nList*/)
{
    // Zero means "no override", so an override to mesh 0 has to be written as -1. With a generator
    // choice of 4, an offset of 0 gives 4, -1 gives 0, 7 gives 7, and -2 comes back as -2.
    if (m_nAltOffset == 0)
        return m_nSecondaryValue;
    if (m_nAltOffset == -1)
        return 0;
    return m_nAltOffset;
}

void CFinNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    // The base record is written before this test, so an early return drops only the override.
    // Leaving out a zero loses nothing, because Load takes 0 when the entry is absent.
    if (pXml == nullptr || m_nAltOffset == 0 || pXml->GetFlagByte() != 0)
        return;
    if (g_pSysApp != nullptr && g_pSysApp->GetActiveTreeWindowOption())
        return;
    pXml->WriteInt("AltOffset", m_nAltOffset);
}

void CFinNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    // Assigned in every case, so loading into a node that already had an override clears it when
    // the record has none.
    m_nAltOffset = pXml != nullptr ? pXml->ReadInt("AltOffset", 0) : 0;
    // The override decides which mesh is used, so geometry built before the load may no longer
    // match.
    Invalidate();
}

// ---- Values ----------------------------------------------------------------------------------------------

float CFinNode::GetValueFloat(int32_t nRecord) const
{
    // The record number is not checked: it must be 0 to 45. The node's own edits in m_vEdits are
    // passed in so that they take part in the result. The same holds for the integer and bool
    // versions below.
    return m_aDerived[nRecord].GetFloat(m_vEdits);
}

int32_t CFinNode::GetValueInt(int32_t nRecord) const
{
    return m_aDerived[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CFinNode::GetValueBool(int32_t nRecord) const
{
    return m_aDerived[nRecord].GetBool(m_vEdits);
}

float CFinNode::GetCurveValue(int32_t nRecord, float t) const
{
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    // A missing curve gives 1, which leaves a value unchanged when the result is used as a factor.
    if (pCurve == nullptr || pCurve->m_pProfileCurve.Get() == nullptr)
        return 1.0f;
    // Positions outside the curve are pulled to its ends, so 1.3 reads the value at 1 and -0.2 the
    // value at 0.
    return m_aDerived[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve->m_pProfileCurve.Get(),
                                             m_vEdits);
}

EyeProperty* CFinNode::GetNodeRow(int32_t nRecord)
{
    return FindNodeRecordRow(this, GetPropertyRecords(), nRecord);
}

// ---- Property bar ----------------------------------------------------------------------------------------

bool CFinNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                          const TGeneratorProperties& vGeneratorProperties, bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    CTreeModel* pModel = GetTreeModel();
    // Without a tree model the vertex color rows are not hidden by this test.
    if (pModel != nullptr && !pModel->m_bComputeVertexColors &&
        strName.find("Vertex Color:") != std::string::npos)
        return false;
    const int32_t nRecord = RecordOf(pProperty, vGeneratorProperties);
    // A property missing from the list has record -1, which matches neither value, so it is judged
    // by its name alone.
    if (nRecord == eGrowthOrientationStyle || nRecord == eMeshLod)
        return false;
    return !IsAlwaysHiddenName(strName);
}

bool CFinNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // The node-level property array can be null, so it is tested before it is indexed.
    if (m_apNodeProperties != nullptr && pProperty == m_apNodeProperties[ePropNumChildren])
        return false;
    if (IsAlwaysHiddenName(pProperty->GetName()))
        return false;
    // GetNodeRow can return null, but pProperty is known to be non-null here, so a missing row
    // never hides anything.
    return pProperty != GetNodeRow(eGrowthOrientationStyle) && pProperty != GetNodeRow(eMeshLod);
}

void CFinNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                               const std::vector<EyeProperty*>* /*pContext*/)
{
    // Callers may reuse their vector; without this, tabs would pile up from call to call.
    vTabs.clear();
    // "Gen" comes first when there is no application object or the edit mode is below 1; otherwise
    // the list starts with "Geometry".
    if (g_pSysApp == nullptr || g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Geometry", "Fins:|Orientation:|Lighting:|Deformation:", "", ""});
    vTabs.push_back({"LOD", "Level of Detail:|Dynamic LOD:", "", ""});
    vTabs.push_back({"Animation", "Wind|Growth", "", ""});
    // "Lightmap" (no colon) brings the lightmap weight onto the material tab, as on fronds.
    vTabs.push_back({"Material", "Season:|Vertex Color:|Type:|Lightmap", "", ""});
    vTabs.push_back({"Collision", "Collision:", "", ""});
}

void CFinNode::ResetLightmapScalars()
{
    // The undo step is recorded before the reset so that it can hold the old value, and only when
    // the weight is active, which avoids a step that would undo nothing of the fin's.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

void CFinNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    // The weight is record 30, so the list needs at least 31 entries.
    if (static_cast<size_t>(eLightmapWeight) >= vGeneratorProperties.size())
        return;
    CSplineProperty* pCurve = CurveRow(vGeneratorProperties[static_cast<size_t>(eLightmapWeight)]);
    if (pCurve == nullptr)
        return;
    // Listeners are notified only if the value really changes; a weight already at 1 goes straight
    // on to the parent curve.
    if (pCurve->m_fValue != 1.0f)
    {
        pCurve->SetValue(1.0f);
        pCurve->NotifyChanged();
    }
    // Calling front() on an empty vector is undefined, so a parent curve has to exist first.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(KindCurvePreset("Max"));
}

void CFinNode::ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                      int32_t /*nLevel*/)
{
    // The lambda and the timing style below index the list without a check, so a list shorter than
    // all 46 records is turned away before anything is changed.
    if (static_cast<size_t>(c_nRecordCount) > vGeneratorProperties.size())
        return;
    auto Curve = [&vGeneratorProperties](int32_t nRecord) { return CurveRow(vGeneratorProperties[nRecord]); };
    // Curl and fold ease out as the fin grows.
    EyeBezierSpline cEase;
    // Removes any points a new spline may start with, so that only the two added here shape it: it
    // falls from 1 to 0, with level tangents at both ends.
    cEase.Clear();
    cEase.AddControlPoint(EyeVec2(0.0f, 1.0f), EyeVec2(1.0f, 0.0f), 0.45f);
    cEase.AddControlPoint(EyeVec2(1.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.45f);

    for (int32_t nRecord : {eGrowthSpeed, eGrowthSize, eGrowthOrientation, eGrowthCurl, eGrowthFold,
                            eGrowthStart, eGrowthOffset})
        if (CSplineProperty* pCurve = Curve(nRecord))
        {
            // Drops the existing parent curves, however many there are, and then creates exactly
            // one, so a second run gives the same result as the first and front() has an element
            // to return.
            pCurve->m_vParentCurves.clear();
            pCurve->EnsureParentCurveCount(1);
            pCurve->m_vParentCurves.front().SetPreset(1);
        }
    constexpr int c_nSCurve = 12;
    SetCurvePreset(Curve(eGrowthSpeed), 0.25f, 0.05f, c_nSCurve);
    // The numbers are positions in the style names of the "Growth:Timing:Style" row: 0 is "In
    // place", 1 is "Parent". The third style is not chosen here.
    if (EyeProperty* pStyle = vGeneratorProperties[eGrowthTimingStyle])
        pStyle->SetInt(bInPlace ? 0 : 1);
    SetCurvePreset(Curve(eGrowthStart), 0.1f, 0.05f, 0);
    if (CSplineProperty* pSize = Curve(eGrowthSize))
    {
        // Only the profile is replaced; the size transition keeps the value it had.
        pSize->GetProfileSpline().SetPreset(c_nSCurve);
        pSize->NotifyChanged();
    }
    SetCurvePreset(Curve(eGrowthOrientation), 1.0f, -1.0f, c_nSCurve);
    // Curl and fold share the cEase profile and differ only in value, -0.5 against -0.25.
    for (const auto& [nRecord, fValue] :
         {std::pair<int32_t, float>{eGrowthCurl, -0.5f}, {eGrowthFold, -0.25f}})
        if (CSplineProperty* pCurve = Curve(nRecord))
        {
            pCurve->SetValue(fValue);
            pCurve->GetProfileSpline() = cEase;
            // Sent after both the value and the profile are in place, so that listeners do not see
            // one without the other.
            pCurve->NotifyChanged();
        }
    SetCurvePreset(Curve(eGrowthOffset), 10.0f, 10.0f, 0);
}
