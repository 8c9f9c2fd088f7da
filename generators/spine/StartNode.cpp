/*
 * Provides the root node of a tree: the ground disk its first branches stand on and the model-wide
 * settings kept as its property records. A record table shared by the whole kind is filled once,
 * and its positions index the node's derived values. A new value is stored first and then passed
 * on through ReactToValue to the tree model's link, except while a document loads or an undo step
 * is restored. Command-like properties reach the same link through OnGeneratorPropertyChanged. The
 * link and the subdivision node come from registered function pointers, and the node works without
 * either.
 */
#include "generators/spine/StartNode.h"
#include "model/graph/LightmapResolution.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>

namespace
{
// The name of the String row whose text exporters hand to the runtime SDK.
constexpr const char* c_szSdkUserData = "Grovix SDK:User data";

// Both pointers are shared by the whole program and stay null until they are set. The lookup is
// used anew on each request for the model link, but the factory only in the constructor, so a root
// built before the factory is set has no subdivision node.
CStartNode::TModelLinkLookup s_pfnModelLinkLookup = nullptr;
CStartNode::TSubdivisionNodeFactory s_pfnSubdivisionNodeFactory = nullptr;

// Reactions that change other objects wait while a document reads objects in or an undo step is
// restored: the values arrive then as stored state, not as the user's edits.
bool IsDocumentBusy()
{
    return IsLoadingDocument() || IsRestoringUndo();
}

// The dynamic LOD records do not form one block: 47 to 53 are contiguous, while the jumble (58)
// and the seed (59) follow the vertex colour records.
bool IsDynamicLodRecord(int32_t nPosition)
{
    return (nPosition >= CStartNode::eDynamicLodNumber && nPosition <= CStartNode::eDynamicLodDecorations) ||
           nPosition == CStartNode::eDynamicLodJumble || nPosition == CStartNode::eDynamicLodSeed;
}

// Automatic leaf collision that culls: "Cull", "Spread then cull", "Cull then spread".
bool CullsAutomatically(int32_t nMode)
{
    return nMode == 1 || nMode == 3 || nMode == 4;
}

// Automatic leaf collision that spreads: "Spread", "Spread then cull", "Cull then spread".
bool SpreadsAutomatically(int32_t nMode)
{
    return nMode == 2 || nMode == 3 || nMode == 4;
}

// The position of a property in the generator's list, -1 when it is not there.
int32_t PositionInList(const EyeProperty* pProperty, const TGeneratorProperties& vProperties)
{
    if (pProperty == nullptr)
        return -1;
    for (size_t i = 0; i < vProperties.size(); ++i)
        if (vProperties[i] == pProperty)
            return static_cast<int32_t>(i);
    return -1;
}

// Returns null for a position outside the list, so callers can pass a record position even when
// the generator's list is shorter.
EyeProperty* PropertyAt(const TGeneratorProperties& vProperties, int32_t nPosition)
{
    if (nPosition < 0 || static_cast<size_t>(nPosition) >= vProperties.size())
        return nullptr;
    return vProperties[static_cast<size_t>(nPosition)];
}

// Matches the text anywhere in the name and with regard to case, so "Degradation" also finds
// "Interactive Degradation:Enabled".
bool Contains(const std::string& strText, const char* szPart)
{
    return strText.find(szPart) != std::string::npos;
}

// ---- Kind tables ---------------------------------------------------------------------------------

TPropertyRecords& KindRecords()
{
    // A static inside a function is built on first use, so callers do not depend on the
    // initialisation order of globals. The same holds for the seed names and the order below.
    static TPropertyRecords s_vRecords;
    return s_vRecords;
}

std::vector<std::string>& KindSeedNames()
{
    static std::vector<std::string> s_vSeedNames;
    return s_vSeedNames;
}

std::vector<int32_t>& KindOrder()
{
    static std::vector<int32_t> s_vOrder;
    return s_vOrder;
}

// Every record of the kind starts from the record defaults without the Variance column.
SPropertyRecord NewRecord(const char* szName, int32_t eType)
{
    SPropertyRecord record;
    record.m_strName = szName;
    record.m_eType = eType;
    record.m_bShowVariance = false;
    return record;
}

SPropertyRecord RealRecord(const char* szName, float fDefault, float fMin, float fMax)
{
    SPropertyRecord record = NewRecord(szName, EyeProperty::eReal);
    record.SetDefaultFloat(fDefault);
    record.m_fMin = fMin;
    record.m_fMax = fMax;
    return record;
}

// The limits are floats for integer records too, because both types share the m_fMin and m_fMax
// fields.
SPropertyRecord IntegerRecord(const char* szName, int32_t nDefault, float fMin, float fMax)
{
    SPropertyRecord record = NewRecord(szName, EyeProperty::eInteger);
    record.SetDefaultInt(nDefault);
    record.m_fMin = fMin;
    record.m_fMax = fMax;
    return record;
}

// The default is an index into vChoices, and the stored value is that index as well. Reordering
// the names of a choice therefore changes what an existing value selects.
SPropertyRecord ChoiceRecord(const char* szName, int32_t nDefault, std::vector<std::string> vChoices)
{
    SPropertyRecord record = NewRecord(szName, EyeProperty::eInteger);
    record.SetDefaultInt(nDefault);
    record.m_vChoiceNames = std::move(vChoices);
    return record;
}

SPropertyRecord BooleanRecord(const char* szName, bool bDefault, bool bRefreshesStates = false)
{
    SPropertyRecord record = NewRecord(szName, EyeProperty::eBoolean);
    record.SetDefaultInt(bDefault ? 1 : 0);
    record.m_bNotifySelection = bRefreshesStates;
    return record;
}

// The atlas sizes from 4096x4096 down to 128x128, halving the larger side (the width on a tie).
std::vector<std::string> BillboardAtlasSizes()
{
    std::vector<std::string> vSizes;
    int nWidth = 4096;
    int nHeight = 4096;
    // Runs 4096x4096, 2048x4096, 2048x2048, 1024x2048, 1024x1024 and so on. The loop stops when
    // the width reaches 64, right after 128x128, which leaves eleven entries at indices 0 to 10.
    while (nWidth > 64)
    {
        char szSize[32];
        std::snprintf(szSize, sizeof(szSize), "%dx%d", nWidth, nHeight);
        vSizes.emplace_back(szSize);
        if (nWidth >= nHeight)
            nWidth /= 2;
        else
            nHeight /= 2;
    }
    return vSizes;
}

// The order of the push_back calls fixes the record positions, and the enumerators of CStartNode
// must match them. A record inserted in the middle would shift the later ones and break the
// derived values, the switch cases and c_anPropertyOrder, so the position comments need to stay in
// step.
void FillKindRecords(TPropertyRecords& v)
{
    const float fMax = FLT_MAX;
    const std::vector<std::string> vGeometryKinds = {"Triangles", "Quads"};

    v.reserve(CStartNode::eRecordCount);
    // 0-2: the ground disk; a node-level edit recomputes the node.
    for (const char* szName : {"Shape:Radius", "Shape:Sink", "Shape:Roll"})
    {
        // The table is empty only in the first pass, so the radius gets default 10 and minimum 0,
        // while sink and roll get 0 and may be negative. This relies on v being empty on entry,
        // which BuildPropertyRecords checks.
        const bool bRadius = v.empty();
        v.push_back(RealRecord(szName, bRadius ? 10.0f : 0.0f, bRadius ? 0.0f : -fMax, fMax));
        v.back().m_bRecomputeNode = true;
    }
    v.push_back(IntegerRecord("Level of Detail:Count", 3, 1.0f, 10000.0f));
    v.push_back(RealRecord("Level of Detail:Near", 100.0f, 0.0f, fMax));
    v.push_back(RealRecord("Level of Detail:Far", 300.0f, 0.0f, fMax));
    v.push_back(RealRecord("Level of Detail:Billboard start", 400.0f, 0.0f, fMax));
    v.push_back(RealRecord("Level of Detail:Billboard end", 500.0f, 0.0f, fMax));
    v.push_back(
        ChoiceRecord("Level of Detail:Preview style", 0, {"Manual", "Use screen area", "Use distances"}));
    v.push_back(RealRecord("Level of Detail:Transition range", 1.0f, 0.0f, 1.0f));
    v.push_back(BooleanRecord("Level of Detail:Enabled", false, true));
    // 11-18: leaf collision.
    v.push_back(RealRecord("Leaf Collision:Cull tolerance", 0.45f, 0.0f, fMax));
    // Cull, spread out and the two restore records are booleans used as commands:
    // OnGeneratorPropertyChanged acts on the change and does not look at the value.
    v.push_back(BooleanRecord("Leaf Collision:Cull", false));
    v.push_back(BooleanRecord("Leaf Collision:Spread out", false));
    v.push_back(BooleanRecord("Leaf Collision:Restore culled", false));
    v.push_back(RealRecord("Leaf Collision:Spread factor", 1.0f, 0.0f, fMax));
    v.push_back(ChoiceRecord("Leaf Collision:Automatic", 4,
                             {"None", "Cull", "Spread", "Spread then cull", "Cull then spread"}));
    v.push_back(BooleanRecord("Leaf Collision:Restore spread", false));
    v.push_back(BooleanRecord("Leaf Collision:Enabled", false, true));
    // 19-20: interactive degradation.
    v.push_back(BooleanRecord("Interactive Degradation:Enabled", false, true));
    v.push_back(BooleanRecord("Interactive Degradation:Low detail navigation", false));
    // 21-25: file options.
    v.push_back(BooleanRecord("File:Use compression", true));
    v.push_back(BooleanRecord("File:Embed geometry", true, true));
    v.push_back(BooleanRecord("File:Compute AO on load", false));
    v.push_back(BooleanRecord("File:Fix leaf winding", false));
    v.push_back(BooleanRecord("File:Maximize compatibility", false));
    // 26-29: proxy collision.
    v.push_back(BooleanRecord("Proxy Collision:Automatic", false));
    v.push_back(BooleanRecord("Proxy Collision:Cull", false));
    v.push_back(BooleanRecord("Proxy Collision:Restore culled", false));
    v.push_back(RealRecord("Proxy Collision:Scale", 1.0f, 0.0f, fMax));
    // 30-32: geometry kinds.
    v.push_back(ChoiceRecord("Generation:Geometry:Branches/Caps", 0, vGeometryKinds));
    v.push_back(ChoiceRecord("Generation:Geometry:Leaves/Fronds/Meshes", 0, vGeometryKinds));
    v.push_back(ChoiceRecord("Generation:Geometry:Subdivision", 0, vGeometryKinds));
    // Position 33 lies apart from the other leaf collision records at 11 to 18; c_anPropertyOrder
    // brings them together again.
    v.push_back(ChoiceRecord("Leaf Collision:Style", 2, {"Classic", "Accelerated", "Best guess"}));
    // 34-36: compile options.
    v.push_back(BooleanRecord("Compile:Make billboards", true, true));
    v.push_back(BooleanRecord("Compile:Horizontal billboard", true, true));
    // Index 4 of the atlas list is 1024x1024.
    v.push_back(ChoiceRecord("Compile:Billboard atlas size", 4, BillboardAtlasSizes()));
    v.push_back(BooleanRecord("Leaf Collision:View based", false, true));
    v.push_back(ChoiceRecord("Leaf Collision:Collision test", 0, {"Favor speed", "Favor accuracy"}));
    v.push_back(RealRecord("Level of Detail:Screen area scale", 1.0f, 0.0f, 5.0f));
    // 40-42: lightmap.
    v.push_back(ChoiceRecord("Lightmap:Target resolution", 3,
                             {"16", "32", "64", "128", "256", "512", "1024", "2048", "4096"}));
    v.push_back(ChoiceRecord("Lightmap:Display multiplier", 0, {"x1 (Same as target)", "x2", "x4", "x8"}));
    v.push_back(RealRecord("Lightmap:World units scale", 30.48f, 0.0f, fMax));
    // The default 0 stands for no request: ReactToValue randomizes only on a value other than 0.
    v.push_back(IntegerRecord("Global:Randomize with seed", 0, 0.0f, 10000000.0f));
    v.push_back(BooleanRecord("Leaf Collision:Cull siblings", true, true));
    // 45-46: subdivision, drawn from the root's physics seed; node-level edits recompute the node and
    // its geometry.
    v.push_back(RealRecord("Subdivision:Relax", 0.25f, 0.0f, 1.0f));
    v.back().m_bProfileCurve = true;
    v.back().m_nProfilePreset = 4;
    v.push_back(IntegerRecord("Subdivision:Level", 0, 0.0f, 12.0f));
    // Indexes the two records just added, so it has to come after both push_back calls.
    for (size_t i = CStartNode::eSubdivisionRelax; i <= CStartNode::eSubdivisionLevel; ++i)
    {
        v[i].m_bRecomputeNode = true;
        v[i].m_bRecomputeGeometry = true;
        v[i].m_nSeedIndex = 0;
    }
    // 47-53: dynamic LOD; the weight curves show no Value.
    v.push_back(IntegerRecord("Dynamic LOD:Number", 1, 1.0f, 10000.0f));
    for (const char* szName : {"Dynamic LOD:Branches", "Dynamic LOD:Leaves", "Dynamic LOD:Fronds"})
        v.push_back(RealRecord(szName, 1.0f, 0.0f, 1.0f));
    v.push_back(BooleanRecord("Dynamic LOD:Enabled", false, true));
    v.push_back(RealRecord("Dynamic LOD:Leaf Settings:Grow scale", 2.0f, 1.0f, fMax));
    v.back().m_bProfileCurve = true;
    v.back().m_nProfilePreset = 1;
    v.push_back(RealRecord("Dynamic LOD:Decorations", 1.0f, 0.0f, 1.0f));
    // Reaches back to records by position, so it can run only once the decorations record at 53 is
    // in the table.
    for (int32_t nPosition : {CStartNode::eDynamicLodBranches, CStartNode::eDynamicLodLeaves,
                              CStartNode::eDynamicLodFronds, CStartNode::eDynamicLodDecorations})
    {
        SPropertyRecord& record = v[static_cast<size_t>(nPosition)];
        record.m_bProfileCurve = true;
        record.m_nProfilePreset = 9;
        record.m_bCurveOptionB = true;
        record.m_bShowValue = false;
    }
    // 54-57: vertex colour.
    v.push_back(BooleanRecord("Compute Flags:Vertex colors", false, true));
    v.back().m_strLabel = "Vertex Color:Compute";
    for (const char* szName : {"Vertex Color:Red", "Vertex Color:Green", "Vertex Color:Blue"})
    {
        v.push_back(RealRecord(szName, 0.0f, 0.0f, 1.0f));
        v.back().m_nProfilePreset = 1;
        v.back().m_bRecomputeNode = true;
        v.back().m_bRecomputeGeometry = true;
    }
    v.push_back(RealRecord("Dynamic LOD:Leaf Settings:Jumble", 0.1f, 0.0f, fMax));
    v.back().m_nProfilePreset = 1;
    // 59: the only record with a Variance column; the generator lists it with its random seeds.
    v.push_back(IntegerRecord("Dynamic LOD:Leaf Settings:Seed", 15000, 0.0f, 30000.0f));
    v.back().m_uDefaultVariance = 15000u;
    v.back().m_bShowVariance = true;
    v.back().m_bRandomizable = true;
    // The one text record. It has no limits or default here, and GetSdkUserData reads it from the
    // generator's property rather than from the derived values.
    v.push_back(NewRecord(c_szSdkUserData, EyeProperty::eString));
    v.push_back(BooleanRecord("Rules:Edit script...", false, true));
    v.push_back(BooleanRecord("Shape:Unify child orientations", false));
    v.back().m_bRecomputeNode = true;
}

// The sequence of records that GetPropertyOrder returns, with each position from 0 to 62 listed
// once. A new record needs an entry here as well: an initializer list that is too short compiles,
// and the tail would then be filled with 0 and repeat the radius.
const int32_t c_anPropertyOrder[CStartNode::eRecordCount] = {
    61, 30, 31, 32, 0,  1,  2,  62, 46, 45, 10, 8,  3,  4,  5,  6,  7,  9,  39, 51, 47,
    48, 53, 49, 50, 52, 58, 59, 34, 35, 36, 60, 40, 41, 42, 54, 55, 56, 57, 18, 33, 16,
    15, 13, 17, 11, 38, 12, 14, 37, 44, 26, 29, 27, 28, 19, 20, 43, 21, 22, 23, 24, 25};
} // namespace

// ---- Construction ----------------------------------------------------------------------------------

CStartNode::CStartNode()
{
    // One slot for the one seed name of this kind; the subdivision records refer to it with seed
    // index 0.
    m_aSeedValues.resize(1);
    // The base works through this pointer and count on an array that belongs to this object, so
    // the destructor has to take them back.
    m_pDerivedValues = m_aDerivedValues;
    m_nNumDerivedValues = eRecordCount;
    // Hands over the positions of the two subdivision records, level first and relax second.
    if (s_pfnSubdivisionNodeFactory != nullptr)
        m_pSubdivisionNode = s_pfnSubdivisionNodeFactory(this, eSubdivisionLevel, eSubdivisionRelax);
}

CStartNode::~CStartNode()
{
    // The root owns its subdivision node. The pointer may be null when no factory was set, which
    // delete accepts.
    delete m_pSubdivisionNode;
    // The derived values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// Creates a root and makes sure the shared tables are filled before the index map is built. Later
// calls find the tables filled and leave them alone. The caller receives the new object.
CStartNode* CStartNode::CreateTemplateNode()
{
    CStartNode* pTemplate = new CStartNode();
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    return pTemplate;
}

void CStartNode::SetModelLinkLookup(TModelLinkLookup pfnLookup)
{
    s_pfnModelLinkLookup = pfnLookup;
}

CStartNode::TModelLinkLookup CStartNode::GetModelLinkLookup()
{
    return s_pfnModelLinkLookup;
}

void CStartNode::SetSubdivisionNodeFactory(TSubdivisionNodeFactory pfnFactory)
{
    s_pfnSubdivisionNodeFactory = pfnFactory;
}

CStartNode::TSubdivisionNodeFactory CStartNode::GetSubdivisionNodeFactory()
{
    return s_pfnSubdivisionNodeFactory;
}

// ---- Framework identity, selection and persistence -------------------------------------------------

EyeGuid CStartNode::GetClassGuid() const
{
    // Differs from the identifier that GetKindGuid returns, so the two cannot be exchanged.
    static const uint8_t s_aBytes[16] = {0x0C, 0xED, 0x80, 0x1D, 0xC0, 0xBD, 0xA7, 0x48,
                                         0x82, 0x8D, 0x1D, 0x6D, 0xF3, 0x25, 0xD6, 0xB2};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CStartNode::GetClassName() const
{
    return "Tree";
}

void CStartNode::SetSelected(bool /*bSelected*/) {}

// Writes the base data first, then the radius, a few level of detail values and the tree
// information. The values are read with this node's edits applied. Load takes back only the radius
// and the tree information from this part; the remaining values are written for other readers of
// the document or come back by other means.
void CStartNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    if (pXml == nullptr)
        return;
    pXml->WriteFloat("m_fRadius", m_fRadius);
    pXml->WriteBool("LOD_enabled", GetValueBool(eLodEnabled));
    pXml->WriteFloat("LOD_near", GetValueFloat(eLodNear));
    pXml->WriteFloat("LOD_far", GetValueFloat(eLodFar));
    pXml->WriteFloat("LOD_BB_start", GetValueFloat(eLodBillboardStart));
    pXml->WriteFloat("LOD_BB_end", GetValueFloat(eLodBillboardEnd));
    pXml->WriteBool("GeometryEmbedded", GetValueBool(eFileEmbedGeometry));
    if (pXml->AppendChild("TreeInfo"))
    {
        for (const auto& [strKey, strValue] : m_mapTreeInfo)
        {
            // Parent() is called only after a successful AppendChild. An unmatched call would
            // climb too far, and the next items would land outside TreeInfo.
            if (!pXml->AppendChild("Item"))
                continue;
            pXml->WriteStringAttribute("Key", strKey);
            pXml->WriteStringAttribute("Value", strValue);
            pXml->Parent();
        }
        pXml->Parent();
    }
}

void CStartNode::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
    {
        m_fRadius = pXml->ReadFloat("m_fRadius", 0.0f);
        // Clears the old entries first, so loading into a used node does not mix two sets of tree
        // information.
        m_mapTreeInfo.clear();
        pXml->ReadListItems("TreeInfo", "Item",
                            [&]()
                            {
                                // An item without a Key attribute is incomplete; one whose key is
                                // empty is the user's (the tree information dialog writes one from a
                                // custom row without a key).
                                static const std::string s_strMissing(1, '\x01');
                                const std::string strKey = pXml->ReadStringAttribute("Key", s_strMissing);
                                const std::string strValue =
                                    pXml->ReadStringAttribute("Value", std::string());
                                // An item with an empty value is dropped although Save writes it,
                                // and a repeated key keeps its last value.
                                if (strKey != s_strMissing && !strValue.empty())
                                    m_mapTreeInfo[strKey] = strValue;
                            });
    }
    CNode::Load(pXml);
}

bool CStartNode::IsInactive()
{
    return false;
}

// Recomputes the disk from the current values. The radius has to be set before BuildGroundDisk and
// before children are attached, because AttachChild and GetLength read m_fRadius. A radius of 10
// with a size scalar of 2 gives 20. Clearing the upload flag marks the geometry on the graphics
// side as out of date.
void CStartNode::ComputeNode()
{
    m_bValidPosition = true;
    m_nComputeMarker = 0;
    // The ground disk the children start on; the first branches take their radius and length from it.
    m_fRadius = GetValueFloat(eShapeRadius) * GetSizeScalar();
    BuildGroundDisk();
    m_bGeometryUploaded = false;
    // The cage of model-wide subdivision follows the root.
    if (m_pSubdivisionNode != nullptr)
        m_pSubdivisionNode->ComputeNode();
}

void CStartNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                 const std::vector<EyeProperty*>* /*pContext*/)
{
    // Replaces whatever the caller's list held. The second text of a tab is a name prefix, and a
    // bar separates two prefixes that share one tab.
    vTabs.clear();
    vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Shape", "Shape:", "", ""});
    vTabs.push_back({"LOD", "Dynamic LOD:", "", ""});
    vTabs.push_back({"Collision", "Leaf Collision:|Proxy Collision:", "", ""});
}

// ---- Kind identity and creation ----------------------------------------------------------------------

bool CStartNode::IsStartNode()
{
    return true;
}

bool CStartNode::IsRootOrZoneKind()
{
    return true;
}

void CStartNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // The subdivision node is not drawn through the base call, so it gets the same arguments here,
    // ahead of the root.
    if (m_pSubdivisionNode != nullptr)
        m_pSubdivisionNode->DrawNode(bChildren, nPass, nLod, pDrawContext);
    CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CStartNode::SetGenerator(CGenerator* pGenerator)
{
    CNode::SetGenerator(pGenerator);
    // Keeps the subdivision node on the same generator as the root. It is created in the
    // constructor, before the root is given a generator by this call.
    if (m_pSubdivisionNode != nullptr)
        m_pSubdivisionNode->SetGenerator(pGenerator);
}

std::string CStartNode::GetTypeName() const
{
    return "Tree";
}

EyeGuid CStartNode::GetKindGuid() const
{
    static const uint8_t s_aBytes[16] = {0xC2, 0x68, 0x1B, 0xC6, 0x75, 0x97, 0x96, 0x46,
                                         0xB7, 0x3B, 0x20, 0x2A, 0xED, 0x75, 0xAB, 0x80};
    return EyeGuid::FromBytes(s_aBytes);
}

// Ignores both arguments and returns a plain node. Unlike CreateTemplateNode it does not build the
// shared tables, so a template has to exist before the records are needed.
CNode* CStartNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CStartNode();
}

CNode** CStartNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CStartNode>(nCount);
}

size_t CStartNode::GetInstanceSize()
{
    return sizeof(CStartNode);
}

EyeTexture* CStartNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_tree.tga");
}

// ---- Property records and seeds ----------------------------------------------------------------------

const std::vector<std::string>& CStartNode::GetRandomSeedNames()
{
    return KindSeedNames();
}

TPropertyRecords& CStartNode::GetPropertyRecords()
{
    return KindRecords();
}

const std::vector<int32_t>& CStartNode::GetPropertyOrder()
{
    return KindOrder();
}

TPropertyRecordMap& CStartNode::GetPropertyRecordMap()
{
    static TPropertyRecordMap s_mapRecords;
    return s_mapRecords;
}

// Returns a pointer into m_aSeedValues, which holds until that vector is resized. After
// construction it has one entry, so position 0 is valid and position 1 gives null.
uint32_t* CStartNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || static_cast<size_t>(nSeedPosition) >= m_aSeedValues.size())
        return nullptr;
    return &m_aSeedValues[static_cast<size_t>(nSeedPosition)];
}

// The check on the records guards the other steps too, so the help texts, the seed name and the
// order are set up in the same single pass. The help texts need the finished records to attach to.
// The seed name at index 0 is the one that m_nSeedIndex = 0 refers to.
void CStartNode::BuildPropertyRecords()
{
    TPropertyRecords& vRecords = KindRecords();
    if (!vRecords.empty())
        return;
    FillKindRecords(vRecords);
    AddKindHelpTexts("StartNode", vRecords);
    KindSeedNames().assign({"Random Seeds:Physics"});
    KindOrder().assign(std::begin(c_anPropertyOrder), std::end(c_anPropertyOrder));
}

// ---- Value reactions -----------------------------------------------------------------------------------

void CStartNode::SetDerivedInt(int32_t nPosition, int32_t nValue)
{
    // The value is stored before the reaction, because ReactToValue reads records back, as it does
    // for the two degradation switches. A value that arrives while the document is busy is still
    // stored, but causes no reaction.
    CNode::SetDerivedInt(nPosition, nValue);
    if (nPosition < 0 || nPosition >= eRecordCount || IsDocumentBusy())
        return;
    ReactToValue(nPosition, static_cast<uint32_t>(nValue), true);
}

// Stores the value like SetDerivedInt, but passes on only the dynamic LOD records. Another record
// set through this call changes the node and leaves the model link untouched.
void CStartNode::SetDerivedFloat(int32_t nPosition, float fValue)
{
    CNode::SetDerivedFloat(nPosition, fValue);
    if (nPosition < 0 || nPosition >= eRecordCount || IsDocumentBusy())
        return;
    ReactToDynamicLod(nPosition);
}

void CStartNode::ReactToDynamicLod(int32_t nPosition)
{
    if (!IsDynamicLodRecord(nPosition))
        return;
    if (CRootModelLink* pModel = GetModelLink())
        pModel->UpdateDynamicLodSettings();
}

// Sends a stored value to the model link again without treating it as an edit, so idle steps,
// collision restarts and randomizing stay out. It passes the raw value without this node's edits.
// The dynamic LOD records and the vertex colour switch are left out.
void CStartNode::ReapplyDerivedValue(int32_t nPosition)
{
    if (nPosition < 0 || nPosition >= eRecordCount || IsDynamicLodRecord(nPosition) ||
        nPosition == eVertexColorsCompute)
        return;
    ReactToValue(nPosition, m_aDerivedValues[nPosition].m_uValue, false);
}

// Turns one record's value into calls on the model link. The same 32 bits are read as a float, an
// integer or a boolean, depending on the record at nPosition. With bEdit false the settings are
// passed on, but the actions that belong to a user's edit are held back.
void CStartNode::ReactToValue(int32_t nPosition, uint32_t uValue, bool bEdit)
{
    // Real records arrive as their 32 bits.
    const float fValue = std::bit_cast<float>(uValue);
    const int32_t nValue = static_cast<int32_t>(uValue);

    // The root's own reactions first: they need no tree model.
    if (nPosition == eLightmapTargetResolution || nPosition == eLightmapDisplayMultiplier)
    {
        // The lightmap choices need a redraw and nothing from the model, so they return before the
        // link is looked up.
        if (bEdit)
            Invalidate();
        return;
    }

    CRootModelLink* pModel = GetModelLink();
    if (pModel == nullptr)
        return;
    // The current automatic modes decide whether a changed tolerance, factor or scale calls for an
    // immediate step.
    const int32_t nLeafAutomatic = GetValueChoice(eLeafAutomatic);
    const bool bProxyAutomatic = GetValueBool(eProxyAutomatic);

    switch (nPosition)
    {
    case eLeafCullTolerance:
        pModel->SetLeafCullTolerance(fValue);
        // A new tolerance matters at once only if the automatic mode culls. With mode 4, "Cull
        // then spread", an edit runs a step; with mode 2, "Spread", it is just stored.
        if (bEdit && CullsAutomatically(nLeafAutomatic))
            pModel->IdleStep(true);
        break;
    case eLeafSpreadFactor:
        pModel->SetLeafSpreadFactor(fValue);
        if (bEdit && SpreadsAutomatically(nLeafAutomatic))
            pModel->IdleStep(true);
        break;
    case eLeafAutomatic:
        pModel->SetAutomaticLeafCollision(nValue);
        break;
    case eLeafCollisionEnabled:
        // A boolean record counts by its low byte alone, here and in the other switches below.
        pModel->SetLeafCollisionEnabled((uValue & 0xFFu) != 0);
        break;
    case eDegradationEnabled:
    case eLowDetailNavigation:
    {
        // Both switches travel in one settings block, so a change to either sends the stored state
        // of both.
        if (!bEdit)
            break;
        SDegradationSettings sSettings;
        sSettings.m_bEnabled = GetValueBool(eDegradationEnabled);
        sSettings.m_bLowDetailNavigation = GetValueBool(eLowDetailNavigation);
        pModel->ResetDegradationState(sSettings, false);
        break;
    }
    case eProxyAutomatic:
        pModel->SetAutomaticProxyCollision((uValue & 0xFFu) != 0);
        break;
    case eProxyScale:
        // The second argument is true only for an edit made without the automatic mode. With the
        // automatic mode on, the idle step below takes over the edit.
        pModel->SetProxyCollisionScale(fValue, bEdit && !bProxyAutomatic);
        if (bEdit && bProxyAutomatic)
            pModel->IdleStep(true);
        break;
    case eGeometryBranches:
        // Choice 0 is "Triangles" and choice 1 is "Quads", as in the next two cases.
        pModel->SetQuadsForBranches(nValue == 1);
        break;
    case eGeometryLeaves:
        pModel->SetQuadsForMeshes(nValue == 1);
        break;
    case eGeometrySubdivision:
        pModel->SetQuadsForSubdivision(nValue == 1);
        break;
    case eLeafCollisionStyle:
        pModel->SetLeafCollisionStyle(nValue);
        break;
    case eLeafViewBased:
    case eLeafCollisionTest:
    case eLeafCullSiblings:
        // A changed collision setting restarts the pass.
        if (bEdit && GetValueBool(eLeafCollisionEnabled))
        {
            pModel->SetLeafCollisionEnabled(false);
            pModel->SetLeafCollisionEnabled(true);
        }
        break;
    case eRandomizeWithSeed:
        // Seed 0 is the resting value of the record and leaves the tree as it is.
        if (bEdit && nValue != 0)
            pModel->RandomizeWithSeed(uValue);
        break;
    case eVertexColorsCompute:
        pModel->SetComputeVertexColors((uValue & 0xFFu) != 0);
        break;
    default:
        // Integer and boolean dynamic LOD records arrive here through SetDerivedInt; the real ones
        // take the shorter way through ReactToDynamicLod.
        if (IsDynamicLodRecord(nPosition))
            pModel->UpdateDynamicLodSettings();
        break;
    }
}

// ---- Measures, placement and kind answers ---------------------------------------------------------------

float CStartNode::GetLength()
{
    // The small addition keeps the length above zero for a disk of radius 0. The hierarchical wind
    // of a spine divides by its parent's length and would otherwise fall back to a ratio of 1.
    return m_fRadius + 0.001f;
}

float CStartNode::GetBaseRadius()
{
    return 0.5f;
}

// Takes the generator's first property, "Shape:Radius", without the size scalar or a node's edits.
// This depends on the radius staying at record position 0. An empty list or a missing generator
// leaves the answer to the base.
float CStartNode::GetNominalLength(CGenerator* pGenerator)
{
    if (pGenerator != nullptr)
    {
        const std::vector<EyeProperty*>& vProperties = pGenerator->GetDerivedProperties();
        if (!vProperties.empty() && vProperties.front() != nullptr)
            return static_cast<float>(vProperties.front()->GetReal());
    }
    return CNode::GetNominalLength(pGenerator);
}

// Resizes the root by changing generator properties instead of the node's own values. A factor of
// 2 turns a size scalar of 1 into 2 and the default distances 100, 300, 400 and 500 into 200, 600,
// 800 and 1000. Properties the generator does not have are skipped, and the base continues with
// its own edits.
void CStartNode::ScalePositionEdits(float fFactor, const std::string& strActionName)
{
    // The size scalar scales the disk, so "Shape:Radius" stays.
    EyeProperty* pSize = FindGeneratorProperty("Generation:Size scalar");
    // The type check has to come before the static_cast, which does no check of its own.
    if (pSize != nullptr && pSize->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pSize);
        pCurve->SetValue(pCurve->m_fValue * fFactor);
    }
    for (const char* szName : {"Shape:Sink", "Level of Detail:Near", "Level of Detail:Far",
                               "Level of Detail:Billboard start", "Level of Detail:Billboard end"})
    {
        if (EyeProperty* pProperty = FindGeneratorProperty(szName))
            pProperty->SetReal(pProperty->GetReal() * fFactor);
    }
    CNode::ScalePositionEdits(fFactor, strActionName);
}

bool CStartNode::AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                             EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                             float& rfRadius, void* /*pContext*/, uint32_t /*uiSeedId*/,
                             CGenerator* /*pGenerator*/, bool /*bFlag*/)
{
    // A child sits on the ground disk at radial fraction fPercent and angle fraction fAngle, in the
    // root's own coordinates, its frame turned about +Z to face along the circle.
    const float fRoll = GetValueFloat(eShapeRoll);
    const float fSink = GetValueFloat(eShapeSink);
    // An angle of 1 is a full turn, while a roll of 1 is half a turn.
    const double dTheta =
        static_cast<double>(fAngle) * 2.0 * std::numbers::pi + static_cast<double>(fRoll) * std::numbers::pi;
    const float fDistance = fPercent * m_fRadius;
    // With radius 10, fraction 0.5, angle 0.25, no roll and sink 1 the child lands at (0, 5, -1).
    // A positive sink therefore lowers the children below the origin.
    rvPosition = EyeVec3(static_cast<float>(std::cos(dTheta)) * fDistance,
                         static_cast<float>(std::sin(dTheta)) * fDistance, -fSink);
    // The heading runs 90 degrees ahead of the position angle. For the child at (0, 5) it is 180
    // degrees, so the first vector of the frame is (-1, 0, 0), the tangent of the circle there.
    const double dPhi = (static_cast<double>(fAngle) * 360.0 + 90.0 + static_cast<double>(fRoll) * 180.0) *
                        std::numbers::pi / 180.0;
    const float fCos = static_cast<float>(std::cos(dPhi));
    const float fSin = static_cast<float>(std::sin(dPhi));
    rmatStartFrame =
        EyeMatrix3(EyeVec3(fCos, fSin, 0.0f), EyeVec3(-fSin, fCos, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
    rmatAttachFrame = rmatStartFrame;
    rfPathValue = 0.0f;
    // The disk offers no branch radius at the attachment point; the negative value cannot be
    // mistaken for a measured one.
    rfRadius = -1.0f;
    return true;
}

bool CStartNode::ChildrenInheritStartFrame()
{
    return GetValueBool(eUnifyChildOrientations);
}

bool CStartNode::UsesCollections()
{
    return false;
}

bool CStartNode::DependsOnTimeline()
{
    return false;
}

// Hides records by position and by parts of their names. A property outside the list gets position
// -1, which matches none of the position tests, so the name tests alone decide about it.
bool CStartNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                            const TGeneratorProperties& vGeneratorProperties,
                                            bool /*bDisplay*/)
{
    if (pProperty == nullptr)
        return false;
    const int32_t nPosition = PositionInList(pProperty, vGeneratorProperties);
    const std::string strName = pProperty->GetName();
    if (nPosition == eLightmapWorldUnitsScale)
        return false;
    // Hides the whole group by name. "Dynamic LOD:" does not contain this text, so those records
    // stay visible.
    if (Contains(strName, "Level of Detail:"))
        return false;
    if (nPosition == eFileComputeAoOnLoad || nPosition == eLodTransitionRange ||
        nPosition == eCompileMakeBillboards || nPosition == eCompileHorizontalBillboard ||
        nPosition == eCompileBillboardAtlasSize || nPosition == eRulesEditScript)
        return false;
    // The fragments cover whole groups, so a new record with one of these prefixes is hidden
    // without a change here.
    for (const char* szPart : {"Masks", "Degradation", "Leaf Collision:", "File:", "Compile:"})
        if (Contains(strName, szPart))
            return false;
    if (nPosition == eRandomizeWithSeed)
        return false;
    if (Contains(strName, "APEX"))
        return false;
    return true;
}

// The root's seed is not offered for display, though the subdivision records still draw from it.
bool CStartNode::IsSeedPropertyVisible(EyeProperty* /*pProperty*/)
{
    return false;
}

// Carries out the command records when the user changes them. Culling and spreading run as an idle
// step, and only if the automatic mode includes that half: with mode 1, "Cull", a change to
// "Spread out" does nothing here. The restore commands and the proxy commands do not depend on the
// leaf mode.
void CStartNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                            const TGeneratorProperties& vGeneratorProperties)
{
    // A stored command value that returns with a document or an undo step must not run the command
    // again.
    if (pProperty == nullptr || IsDocumentBusy())
        return;
    int32_t nPosition = PositionInList(pProperty, vGeneratorProperties);
    if (nPosition < 0)
        return;
    CRootModelLink* pModel = GetModelLink();
    if (pModel == nullptr)
        return;
    const int32_t nLeafAutomatic = GetValueChoice(eLeafAutomatic);
    switch (nPosition)
    {
    case eLeafSpreadOut:
        if (SpreadsAutomatically(nLeafAutomatic))
            pModel->IdleStep(true);
        break;
    case eLeafCull:
        if (CullsAutomatically(nLeafAutomatic))
            pModel->IdleStep(true);
        break;
    case eLeafRestoreCulled:
        pModel->RestoreCulledLeaves();
        break;
    case eLeafRestoreSpread:
        pModel->RestoreLeafPositions();
        break;
    case eProxyCull:
        pModel->CullProxies();
        break;
    case eProxyRestoreCulled:
        pModel->RestoreProxies();
        break;
    default:
        break;
    }
}

bool CStartNode::IsStructuralProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    int32_t nPosition = -1;
    if (m_pGenerator != nullptr)
        nPosition = PositionInList(pProperty, m_pGenerator->GetDerivedProperties());
    // Also reached when there is a generator but its list does not contain the property. The
    // search stops at the first record of that name.
    if (nPosition < 0)
    {
        // A template without a generator knows the generator's rows by their record names.
        const TPropertyRecords& vRecords = KindRecords();
        const std::string strName = pProperty->GetName();
        for (size_t i = 0; i < vRecords.size() && nPosition < 0; ++i)
            if (vRecords[i].m_strName == strName)
                nPosition = static_cast<int32_t>(i);
    }
    return nPosition == eLeafSpreadOut || nPosition == eLeafRestoreSpread || nPosition == eLeafCull ||
           nPosition == eLeafRestoreCulled || nPosition == eProxyCull || nPosition == eRulesEditScript;
}

// Sets which properties can be edited, based on the state of the switches they depend on. It works
// by position on the list it is given, so the list must follow the record order. Positions past
// its end are skipped.
void CStartNode::OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties)
{
    auto Switch = [&vGeneratorProperties](int32_t nPosition)
    {
        EyeProperty* pProperty = PropertyAt(vGeneratorProperties, nPosition);
        // A switch that is missing from the list counts as off, which locks the properties that
        // depend on it.
        return pProperty != nullptr && pProperty->GetBool();
    };
    auto SetEditable = [&vGeneratorProperties](std::initializer_list<int32_t> list, bool bEditable)
    {
        for (int32_t nPosition : list)
            if (EyeProperty* pProperty = PropertyAt(vGeneratorProperties, nPosition))
                pProperty->SetEditable(bEditable);
    };

    const bool bLod = Switch(eLodEnabled);
    SetEditable({eLodPreviewStyle, eLodCount, eLodNear, eLodFar, eLodTransitionRange, eLodBillboardStart,
                 eLodBillboardEnd, eLodScreenAreaScale, eCompileMakeBillboards},
                bLod);
    // These two need both switches: with level of detail off they stay locked even if billboards
    // are switched on.
    SetEditable({eCompileHorizontalBillboard, eCompileBillboardAtlasSize},
                bLod && Switch(eCompileMakeBillboards));
    SetEditable({eLowDetailNavigation}, true);
    SetEditable({eLeafCullTolerance, eLeafCull, eLeafSpreadOut, eLeafRestoreCulled, eLeafSpreadFactor,
                 eLeafAutomatic, eLeafRestoreSpread, eLeafCollisionStyle, eLeafCollisionTest, eLeafViewBased},
                Switch(eLeafCollisionEnabled));
    // The only inverted dependency: the choice opens when the geometry is not embedded.
    SetEditable({eFileComputeAoOnLoad}, !Switch(eFileEmbedGeometry));
}

bool CStartNode::IsSelectable(bool /*bWithAncestors*/)
{
    return true;
}

// Ends the chain of wind requests that spine nodes pass to their parents. The root answers with
// the default block of the wind mode and level 0, whatever the position or anchor, so a first
// branch with wind applied becomes level 1.
void CStartNode::GetBranchWind(SBranchWindBlock& rBlock, float /*fPosition*/, int32_t /*nAnchor*/,
                               int32_t& rnLevel)
{
    // The block is copied as raw bytes between two separate types, so a change to the size of one
    // of them has to stop the build.
    static_assert(sizeof(SBranchWindBlock) == sizeof(SBranchWind));
    SBranchWind sDefault;
    DefaultBranchWind(sDefault, CTreeModel::GetWindMode(GetTreeModel()));
    std::memcpy(rBlock.m_afValues, sDefault.m_afWords, sizeof(rBlock.m_afValues));
    rnLevel = 0;
}

bool CStartNode::AcceptsChildGenerators()
{
    return true;
}

bool CStartNode::CanBeHandDrawn()
{
    return true;
}

// Up is +Z for the flat disk; the sink comes back through rfScalar.
EyeVec3 CStartNode::GetUpVector(float& rfScalar)
{
    rfScalar = GetValueFloat(eShapeSink);
    return EyeVec3(0.0f, 0.0f, 1.0f);
}

void CStartNode::ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool /*bInPlace*/,
                                        int32_t /*nLevel*/)
{
    // Tries the position first and falls back to the name for a list that is too short. Either way
    // a generator that gets its defaults starts with leaf collision off.
    EyeProperty* pProperty = PropertyAt(vGeneratorProperties, eLeafCollisionEnabled);
    if (pProperty == nullptr)
        pProperty = FindGeneratorProperty("Leaf Collision:Enabled");
    if (pProperty != nullptr)
        pProperty->SetBool(false);
}

bool CStartNode::ComputesBeforeWalk(int32_t /*nPass*/)
{
    return true;
}

// Null when no factory was set at construction; the node remains owned by the root.
CNode* CStartNode::GetCageNode()
{
    return m_pSubdivisionNode;
}

float CStartNode::GetCageSize()
{
    return m_pSubdivisionNode != nullptr ? m_pSubdivisionNode->GetCageSize() : 0.0f;
}

int32_t CStartNode::GetShaderKind()
{
    return 0;
}

// ---- Services -------------------------------------------------------------------------------------------

int CStartNode::GetLightmapResolution()
{
    return LightmapResolutionFromChoice(GetValueChoice(eLightmapTargetResolution));
}

int CStartNode::GetLightmapMultiplier()
{
    // The choice is an exponent: index 0 gives 1 and index 2 gives 4, in line with the labels x1,
    // x2, x4 and x8. The mask keeps the shift count below 32.
    return 1 << (GetValueChoice(eLightmapDisplayMultiplier) & 31);
}

// Fills both output values even when the result is false. The atlas choice is an index into the
// list from BillboardAtlasSizes, not a size in pixels. The result is true only when level of
// detail and billboards are both on.
bool CStartNode::GetCompileBillboardSettings(bool& rbHorizontal, unsigned& ruiAtlasChoice)
{
    rbHorizontal = GetValueBool(eCompileHorizontalBillboard);
    ruiAtlasChoice =
        static_cast<unsigned>(m_aDerivedValues[eCompileBillboardAtlasSize].GetIntPlusOffset(m_vEdits));
    return GetValueBool(eLodEnabled) && GetValueBool(eCompileMakeBillboards);
}

std::string CStartNode::GetSdkUserData()
{
    EyeProperty* pProperty = FindGeneratorProperty(c_szSdkUserData);
    if (pProperty == nullptr)
        return std::string();
    // Returns an empty text above when there is no generator or it lacks the property, so a caller
    // cannot tell that from an empty entry.
    return pProperty->GetString();
}

void CStartNode::SetDegradationEnabled(bool bEnabled)
{
    SetGeneratorSwitch("Interactive Degradation:Enabled", bEnabled);
}

void CStartNode::SetLowDetailNavigation(bool bEnabled)
{
    SetGeneratorSwitch("Interactive Degradation:Low detail navigation", bEnabled);
}

void CStartNode::ToggleDegradation()
{
    ToggleGeneratorSwitch("Interactive Degradation:Enabled");
}

void CStartNode::ToggleDynamicLod()
{
    ToggleGeneratorSwitch("Dynamic LOD:Enabled");
}

void CStartNode::ToggleLowDetailNavigation()
{
    ToggleGeneratorSwitch("Interactive Degradation:Low detail navigation");
}

// ---- Helpers ----------------------------------------------------------------------------------------------

float CStartNode::GetValueFloat(int32_t nRecord) const
{
    // The index is not checked here or in the two methods below, so nRecord must lie between 0 and
    // eRecordCount - 1. Passing m_vEdits puts this node's own edits on top of the generator's
    // value.
    return m_aDerivedValues[nRecord].GetFloat(m_vEdits);
}

bool CStartNode::GetValueBool(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetBool(m_vEdits);
}

int32_t CStartNode::GetValueChoice(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetChoice(m_vEdits, false);
}

CRootModelLink* CStartNode::GetModelLink() const
{
    // Without a registered lookup there is no link, and the reactions that need the model are
    // skipped.
    if (s_pfnModelLinkLookup == nullptr)
        return nullptr;
    return s_pfnModelLinkLookup(GetTreeModel());
}

EyeProperty* CStartNode::FindGeneratorProperty(const std::string& strName) const
{
    if (m_pGenerator == nullptr)
        return nullptr;
    return m_pGenerator->FindProperty(strName);
}

// Changes the generator's property, not this node's derived value. An unknown name or a missing
// generator has no effect.
void CStartNode::SetGeneratorSwitch(const std::string& strName, bool bValue)
{
    EyeProperty* pProperty = FindGeneratorProperty(strName);
    if (pProperty == nullptr)
        return;
    pProperty->SetBool(bValue);
    // A property was found, so m_pGenerator is not null here. The qualified name calls the
    // container's own Update, even if the generator overrides it.
    m_pGenerator->EyePropertyContainer::Update();
}

void CStartNode::ToggleGeneratorSwitch(const std::string& strName)
{
    EyeProperty* pProperty = FindGeneratorProperty(strName);
    if (pProperty == nullptr)
        return;
    // The refresh has to come before GetBool, so that the switch flips from the refreshed value.
    pProperty->Refresh();
    pProperty->SetBool(!pProperty->GetBool());
    m_pGenerator->EyePropertyContainer::Update();
}
