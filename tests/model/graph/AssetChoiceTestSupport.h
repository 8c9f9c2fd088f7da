/*
 * Replaces two globals for the length of a test: the application pointer g_pSysApp and the
 * function table g_sAssetServices. Generator code that asks the application gets its answers from
 * public fields, and its requests are appended to vectors the test reads afterwards; asset queries
 * are answered from lists and maps held by SFakeAssets. SAssetTree then supplies a generator whose
 * nodes have six asset records, and one ERecord index reaches both a record and the generator's
 * derived property for it. The two replacing objects put the old globals back in their
 * destructors, so they must outlive the code that queries them.
 */
#pragma once
// Shared by the asset-choice, force-binding, property-access, geometry-batch and scene-object tests:
// an application object that records what the generator code asks of the application, a small asset
// library registered through the model's asset services, and a node kind with asset records.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace AssetTest
{
// The application of these tests: generator table rows get their curve and UV-patch cells, and the
// state the generator code reads (edit mode, Alt key, document loading) is set by the test.
class CGraphTestApp : public CHeadlessApp
{
  public:
    // Returns null unless the owner is a generator. The dynamic_cast also gives null for a null
    // owner, so that case ends here too.
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        if (dynamic_cast<CGenerator*>(pOwner) == nullptr)
            return nullptr;
        return CreateGeneratorRowProperty(nType, pOwner, strName);
    }
    bool IsAltDown() override { return m_bAltDown; }
    int GetEditMode() override { return m_nEditMode; }
    // Stores the object's address, without owning it, before the hook runs, so a hook that looks
    // at m_vUndo already finds its own entry last.
    void AddUndo(EyeBase* pObject, const std::string& strAction, bool) override
    {
        m_vUndo.emplace_back(pObject, strAction);
        // An undo step keeps the object as it stands when the step is recorded.
        if (m_fnOnUndo)
            m_fnOnUndo(pObject);
    }
    // Optional hook, called synchronously from AddUndo; an empty function is skipped.
    std::function<void(EyeBase*)> m_fnOnUndo;
    bool IsLoadingDocument() override { return m_bLoading; }
    bool IsRestoringUndo() override { return m_bRestoringUndo; }
    // The count is stored before the answer is given, so a test can check that the question was
    // asked as well as what followed. The answer is yes until the test clears m_bConfirmEditLoss.
    bool ConfirmNodeEditLoss(int nCount) override
    {
        m_vEditLossQuestions.push_back(nCount);
        return m_bConfirmEditLoss;
    }
    void SetAllSelected(bool bSelected) override { m_vSetAllSelected.push_back(bSelected); }
    void SelectionChanged(bool) override { ++m_nSelectionChanged; }
    // Keeps the rebuild flag and drops the second one, so a test can count the requests and tell
    // rebuilds from plain refreshes.
    void RequestPropertyBarUpdate(bool bRebuild, bool) override { m_vPropertyBarUpdates.push_back(bRebuild); }
    bool CanUseBufferedRendering() override { return true; }
    void ReportRenderingFailure(const std::string& strReason) override { m_vFailures.push_back(strReason); }
    bool IsBeautyRender() override { return m_bBeauty; }
    bool IsRenderingImage() override { return m_bRenderingImage; }

    bool m_bAltDown = false;
    int m_nEditMode = 0;
    bool m_bLoading = false;
    bool m_bRestoringUndo = false;
    bool m_bBeauty = false;
    bool m_bRenderingImage = false;
    bool m_bConfirmEditLoss = true;
    std::vector<int> m_vEditLossQuestions;
    std::vector<std::pair<EyeBase*, std::string>> m_vUndo;
    std::vector<bool> m_vSetAllSelected;
    int m_nSelectionChanged = 0;
    std::vector<bool> m_vPropertyBarUpdates;
    std::vector<std::string> m_vFailures;
};

// Registers a CGraphTestApp in place of the current application while it lives.
class CScopedGraphApp
{
  public:
    // The old pointer is saved in the initializer list, before the body clears the global.
    CScopedGraphApp() : m_pPrevious(g_pSysApp)
    {
        // The global is null while the new application is constructed, and nothing here assigns it
        // afterwards, so registration is left to the application's constructors.
        g_pSysApp = nullptr;
        m_pApp = std::make_unique<CGraphTestApp>();
    }
    ~CScopedGraphApp()
    {
        // Destroyed explicitly before the old pointer goes back. Left to the member's own
        // destruction, it would go after this body, and whatever it did to g_pSysApp would hit the
        // restored value.
        m_pApp.reset();
        g_pSysApp = m_pPrevious;
    }
    CScopedGraphApp(const CScopedGraphApp&) = delete;
    CScopedGraphApp& operator=(const CScopedGraphApp&) = delete;

    CGraphTestApp* operator->() const { return m_pApp.get(); }
    CGraphTestApp& Get() const { return *m_pApp; }

  private:
    EyeSysApp* m_pPrevious;
    std::unique_ptr<CGraphTestApp> m_pApp;
};

// A small asset library answering the model's asset services while it lives.
struct SFakeAssets
{
    // Copies the whole service table first, so the destructor can put back every entry at once and
    // entries not replaced below keep their earlier functions.
    SFakeAssets()
        : m_sPrevious(g_sAssetServices)
    {
        // The lambdas capture nothing and reach the library through this static pointer, so one
        // instance may live at a time: destroying a second one would null the pointer under the
        // first.
        s_pCurrent = this;
        g_sAssetServices.m_pfnGetMaterialSetMembers =
            [](CAssets*, int32_t nId, std::vector<SMaterialSetMember>& v)
        {
            // A registered set wins over a material with the same id and replaces the list.
            // Otherwise one member is appended: with the default lists, id 5 gives {5, 1.0} and
            // the unknown id 99 gives {0, 1.0}.
            auto it = s_pCurrent->m_mapSets.find(nId);
            if (it != s_pCurrent->m_mapSets.end())
                v = it->second;
            else if (s_pCurrent->HasMaterial(nId))
                v.push_back(SMaterialSetMember{nId, 1.0f, nullptr});
            else
                v.push_back(SMaterialSetMember{0, 1.0f, nullptr});
        };
        g_sAssetServices.m_pfnResolveCutoutMesh = [](CAssets*, int32_t nMaterial, int32_t,
                                                     int32_t&) -> int32_t
        {
            // The reference parameter is left as the caller set it; a material without an entry
            // answers -1.
            auto it = s_pCurrent->m_mapPrimaryCutout.find(nMaterial);
            return it != s_pCurrent->m_mapPrimaryCutout.end() ? it->second : -1;
        };
        g_sAssetServices.m_pfnGetMaterialUvAreas =
            [](CAssets*, int32_t nMaterial, std::vector<std::string>& v)
        {
            // Areas are appended after what the caller's list already holds, and an unknown
            // material adds nothing. The cutout list below works the same way, while the name
            // lists further down replace the caller's content.
            auto it = s_pCurrent->m_mapUvAreas.find(nMaterial);
            if (it != s_pCurrent->m_mapUvAreas.end())
                v.insert(v.end(), it->second.begin(), it->second.end());
        };
        g_sAssetServices.m_pfnGetCutoutMeshes = [](CAssets*, int32_t nMaterial, TAssetNameList& v)
        {
            auto it = s_pCurrent->m_mapCutouts.find(nMaterial);
            if (it != s_pCurrent->m_mapCutouts.end())
                v.insert(v.end(), it->second.begin(), it->second.end());
        };
        g_sAssetServices.m_pfnGetMaterialNames = [](CAssets*, TAssetNameList& v)
        { v = s_pCurrent->m_vMaterials; };
        g_sAssetServices.m_pfnGetMeshNames = [](CAssets*, TAssetNameList& v) { v = s_pCurrent->m_vMeshes; };
        g_sAssetServices.m_pfnGetDisplacementNames = [](CAssets*, TAssetNameList& v)
        { v = s_pCurrent->m_vDisplacements; };
        g_sAssetServices.m_pfnGetMaskNames = [](CAssets*, TAssetNameList& v) { v = s_pCurrent->m_vMasks; };
    }
    ~SFakeAssets()
    {
        // The program's own library answers again for the tests that follow.
        g_sAssetServices = m_sPrevious;
        // Cleared after the table is restored, so the global table no longer holds the lambdas
        // when their pointer becomes null.
        s_pCurrent = nullptr;
    }
    SFakeAssets(const SFakeAssets&) = delete;
    SFakeAssets& operator=(const SFakeAssets&) = delete;

    bool HasMaterial(int32_t nId) const
    {
        for (const auto& entry : m_vMaterials)
            if (entry.second == nId)
                return true;
        return false;
    }

    SAssetServices m_sPrevious;
    // The ids of the four default lists do not overlap (5 to 7, 3 and 4, 11 and 12, 21 and 22), so
    // an id found in a result tells which list it came from.
    TAssetNameList m_vMaterials = {{"Bark", 5}, {"Leaf", 6}, {"Needle", 7}};
    TAssetNameList m_vMeshes = {{"Twig", 3}, {"Cone", 4}};
    TAssetNameList m_vDisplacements = {{"Rough", 11}, {"Smooth", 12}};
    TAssetNameList m_vMasks = {{"Top", 21}, {"Side", 22}};
    // These maps start empty: until a test fills them there are no sets, UV areas or cutouts, and
    // the primary cutout is -1.
    std::map<int32_t, std::vector<SMaterialSetMember>> m_mapSets;
    std::map<int32_t, std::vector<std::string>> m_mapUvAreas;
    std::map<int32_t, TAssetNameList> m_mapCutouts;
    std::map<int32_t, int32_t> m_mapPrimaryCutout;

    static inline SFakeAssets* s_pCurrent = nullptr;
};

// A leaf-like kind whose records cover the asset properties: three material lists (plain, with mesh
// and UV-patch columns, with a geometry column), a single material, a displacement source and a
// single geometry choice. Its answers about materials and seasons are set per kind.
class CAssetNode : public CTestStickNode
{
  public:
    // The values index Records(), the derived values and the generator's derived properties.
    // GetPropertyOrder spells out 0 to 5 by hand and has to change together with this list.
    enum ERecord
    {
        eRecordMaterials,
        eRecordMeshes,
        eRecordGeometry,
        eRecordBark,
        eRecordDisplacement,
        eRecordShape,
        eRecordCount
    };

    CAssetNode()
    {
        // The base constructor has already run, so its array is released and replaced by one with
        // a slot per record; the count must match the new size.
        delete[] m_pDerivedValues;
        m_nNumDerivedValues = eRecordCount;
        m_pDerivedValues = new SEditableValue[eRecordCount];
    }

    std::string GetClassName() const override { return "TestLeaves"; }
    std::string GetTypeName() const override { return "TestLeaves"; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E57AA01;
        return guid;
    }
    // Copies the per-kind answers from the template at creation time. Set them on the template
    // before adding nodes, since a later change does not reach existing ones. The seed and the
    // second values start fresh.
    CNode* CreateInstance(int32_t, CGenerator*) override
    {
        CAssetNode* pNode = new CAssetNode;
        pNode->m_bOptional = m_bOptional;
        pNode->m_bShares = m_bShares;
        pNode->m_sSeason = m_sSeason;
        return pNode;
    }
    const std::vector<std::string>& GetRandomSeedNames() override
    {
        static const std::vector<std::string> s_vNames = {"Random Seeds:Leaves"};
        return s_vNames;
    }
    TPropertyRecords& GetPropertyRecords() override { return Records(); }
    const std::vector<int32_t>& GetPropertyOrder() override
    {
        static const std::vector<int32_t> s_vOrder = {0, 1, 2, 3, 4, 5};
        return s_vOrder;
    }
    TPropertyRecordMap& GetPropertyRecordMap() override
    {
        // Built from Records() on the first call and shared by all nodes of this kind; it is not
        // rebuilt if a record changes later.
        static TPropertyRecordMap s_map = []()
        {
            TPropertyRecordMap map;
            ::BuildRecordIndexMap(Records(), map);
            return map;
        }();
        return s_map;
    }
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override
    {
        // Position 0 matches the single name in GetRandomSeedNames; other positions have no slot
        // and give null.
        return nSeedPosition == 0 ? &m_uiLeafSeed : nullptr;
    }
    bool MaterialOptional() override { return m_bOptional; }
    bool SharesMaterialChoice(const TGeneratorProperties&) override { return m_bShares; }
    SNodeSeasonState GetSeasonState() override { return m_sSeason; }
    bool IsLeafLike() override { return true; }
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override { m_mapSecondValues[nRow] = nValue; }

    // One mutable table for the whole process: a test that edits a record changes it for later
    // tests as well.
    static TPropertyRecords& Records()
    {
        static TPropertyRecords s_vRecords = []()
        {
            // Sized up front so the references taken below stay valid; growing the vector while
            // filling it could move the elements.
            TPropertyRecords v(eRecordCount);
            SPropertyRecord& materials = v[eRecordMaterials];
            materials.m_strName = "Leaves:Materials";
            materials.m_eType = 3;
            materials.m_bAssetChoice = true;
            materials.m_bMaterialList = true;
            materials.m_nSeedIndex = 0;

            SPropertyRecord& meshes = v[eRecordMeshes];
            meshes.m_strName = "Leaves:Meshes";
            meshes.m_eType = 3;
            meshes.m_bAssetChoice = true;
            meshes.m_bMaterialList = true;
            meshes.m_bMeshColumn = true;
            meshes.m_bUvPatchColumn = true;
            meshes.m_nSeedIndex = 0;

            SPropertyRecord& geometry = v[eRecordGeometry];
            geometry.m_strName = "Leaves:Geometry";
            geometry.m_eType = 3;
            geometry.m_bAssetChoice = true;
            geometry.m_bMaterialList = true;
            geometry.m_bGeometryColumn = true;
            geometry.m_bCardsChoice = true;
            geometry.m_bSimpleLeafChoice = true;
            geometry.m_bInheritChoice = true;
            geometry.m_nSeedIndex = 0;
            // The number 1 equals eRecordMeshes, so check it when the enumeration is reordered.
            geometry.m_nSecondValueRecord = 1;

            SPropertyRecord& bark = v[eRecordBark];
            bark.m_strName = "Leaves:Bark";
            bark.m_eType = 3;
            bark.m_bAssetChoice = true;

            SPropertyRecord& displacement = v[eRecordDisplacement];
            displacement.m_strName = "Leaves:Displacement";
            displacement.m_eType = 3;
            // This is the one record here without m_bAssetChoice.
            displacement.m_bDisplacementSource = true;

            SPropertyRecord& shape = v[eRecordShape];
            shape.m_strName = "Leaves:Shape";
            shape.m_eType = 3;
            shape.m_bAssetChoice = true;
            shape.m_bGeometryColumn = true;
            return v;
        }();
        return s_vRecords;
    }

    uint32_t m_uiLeafSeed = 0;
    bool m_bOptional = false;
    bool m_bShares = false;
    SNodeSeasonState m_sSeason;
    // Second values the generator gave the node, by record.
    std::map<int32_t, int32_t> m_mapSecondValues;
};

// A tree whose second generator makes CAssetNode nodes; nodes are added by hand.
struct SAssetTree
{
    SAssetTree()
    {
        pLeaves = new CGenerator(&tree.model, pTemplate);
        tree.model.AddNodeTemplate(pTemplate);
        tree.model.AddGenerator(pLeaves);
        tree.model.CreateLink(tree.pRootGenerator, pLeaves);
        // The qualified name calls the EyePropertyContainer version directly, bypassing any
        // override in CGenerator. It comes last, when the generator is already linked into the
        // model.
        pLeaves->EyePropertyContainer::Update();
    }

    // A node of the leaf generator standing alone (no parent), with seed id nSeedId.
    CAssetNode* AddNode(uint32_t nSeedId = 0)
    {
        // The cast relies on pLeaves having been built with a CAssetNode template.
        CAssetNode* pNode = static_cast<CAssetNode*>(pLeaves->CreateNode(1));
        pNode->SetGenerator(pLeaves);
        // Generator and seed id are set before AddNode, so the node is complete when the generator
        // takes it.
        pNode->m_uiSeedId = nSeedId;
        pLeaves->AddNode(pNode);
        return pNode;
    }

    // Meant for the material-list records 0 to 2. Neither the index nor the cast is checked;
    // Single suits the other records.
    EyeMultiProperty* List(int32_t nRecord) const
    {
        return static_cast<EyeMultiProperty*>(pLeaves->GetDerivedProperties()[static_cast<size_t>(nRecord)]);
    }
    EyeProperty* Single(int32_t nRecord) const
    {
        return pLeaves->GetDerivedProperties()[static_cast<size_t>(nRecord)];
    }

    STestTree tree;
    CAssetNode* pTemplate = new CAssetNode;
    CGenerator* pLeaves = nullptr;
};

// The random-table position a material pick uses for a seed and a node: (seed x hierarchy seed)
// mod 9999 + 1.
inline uint32_t PickPosition(int32_t nSeed, const CNode& rNode)
{
    // For a hierarchy seed of 3 and a seed of 4 the formula gives 12 mod 9999 + 1 = 13. The added
    // 1 means entry 0 of the table is not read.
    return RestartSeedStream(rNode.GetHierarchySeed(), static_cast<uint32_t>(nSeed)) + 1u;
}

// A seed whose pick reads a table value in [fLow, fHigh] for the node.
inline int32_t SeedForTableValue(const CNode& rNode, float fLow, float fHigh)
{
    // Returns the lowest matching seed, with both bounds inclusive, or -1 when none below 100000
    // fits, which callers should check. Seed 0 is left out because its product is 0 for any node.
    for (int32_t nSeed = 1; nSeed < 100000; ++nSeed)
    {
        const float t = g_afRandomTable[PickPosition(nSeed, rNode)];
        if (t >= fLow && t <= fHigh)
            return nSeed;
    }
    return -1;
}
} // namespace AssetTest
