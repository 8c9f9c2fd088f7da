// A whole tree export through the export manager: the model hands every node's batches to the
// context, and the written files agree with those batches.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "eye/EyeSysApp.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"
#include "scene/Fan.h"
#include "support/GeneratorTestKinds.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QTemporaryDir>

#include <array>
#include <set>

namespace
{
// A stick that exports a box at its start, with the material its test gives it.
class CBoxStickNode : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CBoxStickNode; }
    void CollectExportBatches(CExportContext* pContext) override
    {
        MakeBoxSkin(m_cSkin, m_vecStart, m_fHalf);
        SExportBatch b = MakeBatch(&m_cSkin, m_nMaterial);
        b.m_pNode = this;
        b.m_pGenerator = GetGenerator();
        pContext->AddBatch(b);
    }
    CSkin m_cSkin;
    float m_fHalf = 0.5f;
    int32_t m_nMaterial = 1;
};

// Three box sticks below the root of a test tree: two of generator "Trunk", one "Limb" on the first.
struct SBoxTree
{
    SBoxTree()
    {
        tree.model.GetAssets()->AddMaterial("Bark", 1);
        CBoxStickNode* pTemplate = new CBoxStickNode;
        tree.model.AddNodeTemplate(pTemplate);
        pTrunks = new CGenerator(&tree.model, pTemplate);
        tree.model.AddGenerator(pTrunks);
        tree.model.CreateLink(tree.pRootGenerator, pTrunks);
        pTrunks->SetName("Trunk");
        pTrunks->Update();
        CBoxStickNode* pLimbTemplate = new CBoxStickNode;
        tree.model.AddNodeTemplate(pLimbTemplate);
        pLimbs = new CGenerator(&tree.model, pLimbTemplate);
        tree.model.AddGenerator(pLimbs);
        tree.model.CreateLink(pTrunks, pLimbs);
        pLimbs->SetName("Limb");
        pLimbs->Update();
        CNode* pFirst = AddNode(pTrunks, tree.pRoot, EyeVec3(0, 0, 0));
        AddNode(pTrunks, tree.pRoot, EyeVec3(3, 0, 0));
        AddNode(pLimbs, pFirst, EyeVec3(0, 0, 2));
    }
    CNode* AddNode(CGenerator* pGenerator, CNode* pParent, const EyeVec3& vStart)
    {
        CBoxStickNode* pNode = static_cast<CBoxStickNode*>(pGenerator->CreateNode(1));
        pNode->SetGenerator(pGenerator);
        pParent->AddChild(pNode, true);
        pGenerator->AddNode(pNode);
        pNode->m_vecStart = vStart;
        return pNode;
    }
    STestTree tree;
    CGenerator* pTrunks = nullptr;
    CGenerator* pLimbs = nullptr;
};
} // namespace

TEST(ExportTree, FilesAgreeWithTheBatchesOfEveryNode)
{
    QTemporaryDir cFolder;
    SBoxTree s;
    TAtlasAdjustments mapAdjustments;
    const QString strObj = cFolder.filePath("boxes.obj");
    ASSERT_TRUE(
        CExportManager::Instance()->ExportTree(&s.tree.model, SExportOptions(), strObj, mapAdjustments));
    EXPECT_EQ(CExportManager::Instance()->GetContext(), nullptr);

    // Three boxes: 72 vertices and 36 triangles in the batches.
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    unsigned uiVertices = 0;
    unsigned uiTriangles = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        uiVertices += pScene->mMeshes[i]->mNumVertices;
        uiTriangles += pScene->mMeshes[i]->mNumFaces;
    }
    EXPECT_EQ(uiVertices, 72u);
    EXPECT_EQ(uiTriangles, 36u);
    // Grouped to the second hierarchy level: Trunk, Trunk_2, and Limb below the first trunk.
    const std::string strText = ReadTextFile(strObj);
    EXPECT_NE(strText.find("g TrunkSG\n"), std::string::npos);
    EXPECT_NE(strText.find("g Trunk_2SG\n"), std::string::npos);
    EXPECT_NE(strText.find("g LimbSG\n"), std::string::npos);

    const QString strXml = cFolder.filePath("boxes.xml");
    ASSERT_TRUE(
        CExportManager::Instance()->ExportTree(&s.tree.model, SExportOptions(), strXml, mapAdjustments));
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strXml.toUtf8().constData()));
    const pugi::xml_node cObjects = cDocument.child("GrovixRaw").child("Objects");
    std::vector<std::string> vNames;
    for (const pugi::xml_node& c : cObjects.children("Object"))
        vNames.push_back(c.attribute("Name").value());
    EXPECT_EQ(vNames, std::vector<std::string>({"boxes", "Trunk", "Limb", "Trunk_2"}));
    EXPECT_EQ(cObjects.attribute("Count").as_int(), 4);
    EXPECT_EQ(cObjects.find_child_by_attribute("Object", "Name", "Limb").attribute("ParentID").as_int(),
              cObjects.find_child_by_attribute("Object", "Name", "Trunk").attribute("ID").as_int());
    int nQuads = 0;
    for (const pugi::xpath_node& n : cObjects.select_nodes("//Quads"))
        nQuads += n.node().attribute("Count").as_int();
    EXPECT_EQ(nQuads, 18);
}

TEST(ExportTree, GrowthFramesRecollectTheTreeAndMoveTheTimeline)
{
    SBoxTree s;
    CTreeModel& rModel = s.tree.model;
    rModel.m_sTimelineData.m_uiEndFrame = 3;
    rModel.SetTimelineTime(1);
    SExportOptions o;
    o.m_bAnimationGrowth = true;
    CExportContext cContext(&rModel, o);
    rModel.CollectExportData(cContext);
    cContext.CollectMaterials(nullptr);
    cContext.BuildObjectHierarchy();
    cContext.FinishObject(cContext.m_sRoot, EyeVec3());

    std::function<size_t(const SExportHierarchy&)> fnCount = [&](const SExportHierarchy& rObject)
    {
        size_t uiPolygons = rObject.CountPolygons();
        for (const SExportHierarchy* pChild : rObject.m_vChildren)
            uiPolygons += fnCount(*pChild);
        return uiPolygons;
    };
    // Frames 1 -> 2 -> 3, then the end; every frame holds the recomputed tree once (nothing piles up
    // from the frames before).
    const std::vector<bool> vExpected = {true, true, false};
    std::vector<size_t> vPolygons;
    for (size_t i = 0; i < vExpected.size(); ++i)
    {
        EXPECT_EQ(cContext.AdvanceAnimationFrame(), vExpected[i]) << i;
        EXPECT_EQ(cContext.m_nFrame, i + 1);
        vPolygons.push_back(fnCount(cContext.m_sRoot));
    }
    CExportContext cFresh(&rModel, o);
    rModel.CollectExportData(cFresh);
    cFresh.CollectMaterials(nullptr);
    cFresh.BuildObjectHierarchy();
    cFresh.FinishObject(cFresh.m_sRoot, EyeVec3());
    const size_t uiFresh = fnCount(cFresh.m_sRoot);
    EXPECT_GT(uiFresh, 0u);
    EXPECT_EQ(vPolygons, std::vector<size_t>(3, uiFresh));
    EXPECT_EQ(rModel.m_sTimelineData.m_uiCurrentFrame, 3u);

    // Without a growth animation nothing is recollected and no frame follows.
    SExportOptions oStill;
    CExportContext cStill(&rModel, oStill);
    EXPECT_FALSE(cStill.AdvanceAnimationFrame());
    EXPECT_EQ(rModel.m_sTimelineData.m_uiCurrentFrame, 3u);
}

// Collecting a tree for export first brings a wind update that is due up to date (the wind inputs
// follow the tree as it is now), and prepares the levels of detail of a game export only when the
// model has more than one.
TEST(ExportTree, CollectingUpdatesDueWindAndPreparesSeveralLevelsOnly)
{
    SBoxTree s;
    CTreeModel& rModel = s.tree.model;
    rModel.m_sWindState.SetMode(c_nWindModeSdk);
    // The tree changed since the wind inputs were gathered, and the update is due.
    rModel.SetBoundingBox(EyeBounds(EyeVec3(-1, -2, 0), EyeVec3(1, 2, 6)));
    rModel.m_bWindUpdateDue = true;
    {
        CExportContext cContext(&rModel, SExportOptions());
        rModel.CollectExportData(cContext);
    }
    EXPECT_FALSE(rModel.m_bWindUpdateDue);
    SSdkWindParams& rSdk = rModel.m_sWindState.GetSdkParams();
    EXPECT_EQ(rSdk.m_afTreeBoundsMin[1], -2.0f);
    EXPECT_EQ(rSdk.m_afTreeBoundsMax[2], 6.0f);

    struct SCase
    {
        int nLodCount;
        bool bPrepared;
    };
    for (const SCase& c : {SCase{1, false}, SCase{3, true}})
    {
        SCOPED_TRACE(c.nLodCount);
        rModel.m_bLodEnabled = true;
        rModel.m_nLodCount = c.nLodCount;
        rModel.m_bPostComputeDue = true;
        SExportOptions o;
        o.m_bGame = true;
        o.m_eLodMode = 1;
        CExportContext cContext(&rModel, o);
        rModel.CollectExportData(cContext);
        // Preparing the levels takes the post-compute work over; with one level there is none to do.
        EXPECT_EQ(rModel.m_bPostComputeDue, !c.bPrepared);
        std::set<int32_t> setLods;
        for (const SExportBatch& b : cContext.m_vBatches)
            setLods.insert(b.m_nLod);
        EXPECT_EQ(static_cast<int>(setLods.size()), c.nLodCount);
        EXPECT_EQ(cContext.m_vBatches.size(), static_cast<size_t>(3 * c.nLodCount));
    }
}

TEST(ExportTree, BendDetailReadsTheWindObject)
{
    SBoxTree s;
    CFan* pModelFan = s.tree.model.m_pFan;
    s.tree.model.m_pFan = nullptr;
    CExportContext cContext(&s.tree.model, SExportOptions());
    float afValues[3] = {-1.0f, -1.0f, -1.0f};
    cContext.GetBendDetail(&afValues[0], &afValues[1], &afValues[2]);
    EXPECT_EQ(afValues[0], 0.0f);
    EXPECT_EQ(afValues[2], 0.0f);

    std::unique_ptr<CFan> pFan = std::make_unique<CFan>(nullptr);
    pFan->FindProperty("Lumberyard:Detail frequency")->SetReal(7.0);
    pFan->FindProperty("Lumberyard:Branch amplitude")->SetReal(-0.5);
    pFan->FindProperty("Lumberyard:Edges amplitude")->SetReal(0.25);
    s.tree.model.m_pFan = pFan.get();
    cContext.GetBendDetail(&afValues[0], &afValues[1], &afValues[2]);
    EXPECT_FLOAT_EQ(afValues[0], 7.0f);
    EXPECT_FLOAT_EQ(afValues[1], -0.5f);
    EXPECT_FLOAT_EQ(afValues[2], 0.25f);
    cContext.GetBendDetail(nullptr, &afValues[1], nullptr);
    s.tree.model.m_pFan = pModelFan;
}

TEST(ExportTree, CombinedGameExportSharesOneMaterialNumbering)
{
    // Two trees whose bark materials are equal but numbered apart, plus a leaf material only the
    // second tree has: the files name the shared material once and the leaf material apart.
    QTemporaryDir cFolder;
    SBoxTree a;
    SBoxTree b;
    b.tree.model.GetAssets()->AddMaterial("Leaf", 2);
    b.tree.model.GetAssets()->GetMaterial(2)->m_bTwoSided = true;
    for (CNode* pNode : b.pLimbs->GetNodes())
        static_cast<CBoxStickNode*>(pNode)->m_nMaterial = 2;
    SExportOptions o;
    o.m_bGame = true;
    o.m_nGroupHierarchyLevel = 0;
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(CExportManager::Instance()->ExportGame({&a.tree.model, &b.tree.model}, {"first", "second"}, o,
                                                       cFolder.path(), ".xml", "atlas", mapAdjustments));
    EXPECT_EQ(CExportManager::Instance()->GetContext(), nullptr);
    std::vector<std::vector<std::string>> vMaterialNames;
    for (const char* szName : {"first.xml", "second.xml"})
    {
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(cFolder.filePath(szName).toUtf8().constData())) << szName;
        std::vector<std::string> vNames;
        for (const pugi::xml_node& c : cDocument.child("GrovixRaw").child("Materials").children("Material"))
            vNames.push_back(std::string(c.attribute("ID").value()) + ":" + c.attribute("Name").value());
        vMaterialNames.push_back(vNames);
    }
    EXPECT_EQ(vMaterialNames[0], std::vector<std::string>({"1:Bark_Mat"}));
    EXPECT_EQ(vMaterialNames[1], std::vector<std::string>({"1:Bark_Mat", "2:Leaf_Mat"}));
}

TEST(ExportTree, CombinedGameExportKeepsEveryTreesOwnWindMode)
{
    // The application shows no wind (the headless application's mode); each tree's own mode decides
    // its file's wind block.
    QTemporaryDir cFolder;
    SBoxTree a;
    SBoxTree b;
    a.tree.model.m_sWindState.SetMode(c_nWindModeSdk);
    b.tree.model.m_sWindState.SetMode(c_nWindModeLumberyard);
    ASSERT_NE(g_pSysApp->GetWindMode(), c_nWindModeSdk);
    ASSERT_NE(g_pSysApp->GetWindMode(), c_nWindModeLumberyard);
    SExportOptions o;
    o.m_bGame = true;
    o.m_bIncludeLightmapUVs = false;
    o.m_nGroupHierarchyLevel = 0;
    TAtlasAdjustments mapAdjustments;
    testing::internal::CaptureStdout();
    const bool bWritten = CExportManager::Instance()->ExportGame(
        {&a.tree.model, &b.tree.model}, {"sdk", "ly"}, o, cFolder.path(), ".xml", "atlas", mapAdjustments);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    pugi::xml_document cSdk;
    ASSERT_TRUE(cSdk.load_file(cFolder.filePath("sdk.xml").toUtf8().constData()));
    const pugi::xml_node cSdkWind = cSdk.child("GrovixRaw").child("Wind");
    EXPECT_STREQ(cSdkWind.attribute("Version").value(), "9");
    EXPECT_TRUE(cSdkWind.child("Shared"));
    EXPECT_FALSE(cSdkWind.attribute("Bend"));
    pugi::xml_document cLy;
    ASSERT_TRUE(cLy.load_file(cFolder.filePath("ly.xml").toUtf8().constData()));
    const pugi::xml_node cLyWind = cLy.child("GrovixRaw").child("Wind");
    EXPECT_FLOAT_EQ(cLyWind.attribute("Bend").as_float(),
                    b.tree.model.m_sWindState.GetLumberyardParams().m_fBend);
    EXPECT_FALSE(cLyWind.first_child());

    // A context of each model takes that model's mode, and so does its running wind state.
    for (CTreeModel* pModel : {&a.tree.model, &b.tree.model})
    {
        CExportContext cContext(pModel, o);
        EXPECT_EQ(cContext.GetWindMode(), pModel->m_sWindState.m_nMode);
        EXPECT_EQ(cContext.m_sWindRunning.m_nMode, pModel->m_sWindState.m_nMode);
    }
}

TEST(ExportTree, LightmapResolutionOfGameExports)
{
    SBoxTree s;
    CRecordingExporter cMesh("lmrec", false);
    CRecordingExporter cGame("lmrec", true);
    const int nModel = s.tree.model.GetTextureResolution();
    ASSERT_NE(nModel, 16);
    ASSERT_NE(nModel, 0);
    struct SCase
    {
        bool bGame;
        bool bLightmapUVs;
        int nLodMode;
        int nExpected; // -1: the model's
        bool bLaidOut;
    };
    const SCase aCases[] = {
        {true, true, 0, -1, true},  {true, true, 1, -1, true},  {true, true, 3, 16, false},
        {true, false, 0, 0, false}, {false, true, 0, 0, false},
    };
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_bGame = c.bGame;
        o.m_bIncludeLightmapUVs = c.bLightmapUVs;
        o.m_eLodMode = c.nLodMode;
        TAtlasAdjustments mapAdjustments;
        CRecordingExporter& rExporter = c.bGame ? cGame : cMesh;
        rExporter.m_nLightmapResolution = -1;
        s.tree.model.m_vLightmapTriangles.clear();
        s.tree.model.m_vLightmapTriangleOwners.clear();
        testing::internal::CaptureStdout();
        CExportManager::Instance()->ExportTree(&s.tree.model, o, "/nonexistent/tree.lmrec", mapAdjustments);
        const std::string strOutput = testing::internal::GetCapturedStdout();
        const std::string strCase =
            std::to_string(c.bGame) + std::to_string(c.bLightmapUVs) + std::to_string(c.nLodMode);
        EXPECT_EQ(rExporter.m_nLightmapResolution, c.nExpected < 0 ? nModel : c.nExpected) << strCase;
        EXPECT_EQ(strOutput.find("Lightmap UVs are not laid out"), std::string::npos) << strOutput;
        // A laid-out run gives each of the three boxes a region of its own: the model's lists hold one
        // coordinate per triangle corner and one owner (the box's node) per triangle.
        const std::vector<float>& vUv = s.tree.model.m_vLightmapTriangles;
        const std::vector<EyeSandboxIcon*>& vOwners = s.tree.model.m_vLightmapTriangleOwners;
        if (!c.bLaidOut)
        {
            EXPECT_TRUE(vUv.empty()) << strCase;
            continue;
        }
        ASSERT_EQ(vUv.size(), 3u * 36u * 2u) << strCase;
        ASSERT_EQ(vOwners.size(), 3u * 12u) << strCase;
        std::set<EyeSandboxIcon*> setOwners(vOwners.begin(), vOwners.end());
        EXPECT_EQ(setOwners.size(), 3u) << strCase;
        for (size_t t = 0; t < vOwners.size(); ++t)
            EXPECT_EQ(vOwners[t], vOwners[t / 12 * 12]) << strCase << " triangle " << t;
        std::vector<std::array<float, 4>> vBoxes(3, {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX});
        for (size_t k = 0; k < vUv.size(); k += 2)
        {
            std::array<float, 4>& b = vBoxes[k / 72];
            b = {std::min(b[0], vUv[k]), std::min(b[1], vUv[k + 1]), std::max(b[2], vUv[k]),
                 std::max(b[3], vUv[k + 1])};
        }
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(vBoxes[i][0] > 0.0f && vBoxes[i][3] < 1.0f && vBoxes[i][2] > vBoxes[i][0]) << strCase;
            for (size_t j = i + 1; j < 3; ++j)
                EXPECT_TRUE(vBoxes[i][2] < vBoxes[j][0] || vBoxes[j][2] < vBoxes[i][0] ||
                            vBoxes[i][3] < vBoxes[j][1] || vBoxes[j][3] < vBoxes[i][1])
                    << strCase << ": boxes " << i << " and " << j << " share lightmap texels";
        }
    }

    // A combined export lays every tree out at its own model's resolution.
    SBoxTree t;
    SExportOptions o;
    o.m_bGame = true;
    TAtlasAdjustments mapAdjustments;
    testing::internal::CaptureStdout();
    CExportManager::Instance()->ExportGame({&s.tree.model, &t.tree.model}, {"a", "b"}, o, "/nonexistent",
                                           ".lmrec", "atlas", mapAdjustments);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cGame.m_nLightmapResolution, t.tree.model.GetTextureResolution());
    EXPECT_EQ(t.tree.model.m_vLightmapTriangles.size(), 3u * 36u * 2u);
    EXPECT_EQ(strOutput.find("Lightmap UVs are not laid out"), std::string::npos) << strOutput;
}

TEST(ExportTree, LightmapDisplayLaysTheModelOutOnAContextOfItsOwn)
{
    SBoxTree s;
    s.tree.model.UpdateUnwrapLayout();
    const int nModel = s.tree.model.GetTextureResolution();
    EXPECT_EQ(s.tree.model.m_nUnwrapRequestedSize, nModel);
    EXPECT_EQ(s.tree.model.m_nUnwrapLayoutSize, nModel);
    EXPECT_EQ(s.tree.model.m_nUnwrapDisplaySize, nModel * s.tree.model.GetLightmapDisplayMultiplier());
    EXPECT_EQ(s.tree.model.m_vLightmapTriangles.size(), 3u * 36u * 2u);
    EXPECT_EQ(s.tree.model.m_vLightmapTriangleOwners.size(), 3u * 12u);
    for (float f : s.tree.model.m_vLightmapTriangles)
        EXPECT_TRUE(f > 0.0f && f < 1.0f) << f;
}

namespace
{
// Keeps how often the box sticks of a generator had been computed, and whether a leaf-collision pass
// was still due, when the export's writer was reached.
class CComputeCountingExporter : public CRecordingExporter
{
  public:
    CComputeCountingExporter(const std::string& strKey, CGenerator* pGenerator)
        : CRecordingExporter(strKey, false), m_pGenerator(pGenerator)
    {
    }
    bool Export(CExportContext* pContext, const std::string& strPath) override
    {
        m_nComputes = CountComputes(m_pGenerator);
        m_bCollisionDue = pContext->m_pModel->m_bCollisionPassDue;
        return CRecordingExporter::Export(pContext, strPath);
    }
    static int CountComputes(CGenerator* pGenerator)
    {
        int n = 0;
        for (CNode* pNode : pGenerator->GetNodes())
            n += static_cast<CBoxStickNode*>(pNode)->m_nComputeCount;
        return n;
    }
    CGenerator* m_pGenerator;
    int m_nComputes = 0;
    bool m_bCollisionDue = true;
};
} // namespace

TEST(ExportTree, GrowthExportRunsTheBreadthFirstPassOnce)
{
    // The growth step computes the tree at its last frame. Without leaf collision that compute ends
    // with the breadth-first pass itself; with collision the pass waits for the collision pass, which
    // the step runs before it. Either way every node is computed as often, and nothing is left due.
    int anComputes[2] = {-1, -1};
    for (const int nQuality : {0, 1})
    {
        SBoxTree s;
        s.tree.model.m_eCollisionQuality = nQuality;
        s.tree.model.m_sTimelineData.m_bGrowth = true;
        s.tree.model.m_sTimelineData.m_uiEndFrame = 2;
        CComputeCountingExporter cExporter("growthrec", s.pTrunks);
        SExportOptions o;
        o.m_bAnimationGrowth = true;
        TAtlasAdjustments mapAdjustments;
        const int nBefore = CComputeCountingExporter::CountComputes(s.pTrunks);
        testing::internal::CaptureStdout();
        CExportManager::Instance()->ExportTree(&s.tree.model, o, "/nonexistent/tree.growthrec",
                                               mapAdjustments);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(cExporter.m_nCalls, 1) << nQuality;
        EXPECT_FALSE(cExporter.m_bCollisionDue) << nQuality;
        anComputes[nQuality] = cExporter.m_nComputes - nBefore;
    }
    EXPECT_GT(anComputes[0], 0);
    EXPECT_EQ(anComputes[0], anComputes[1]);
}

namespace
{
// An occlusion volume of seven cells per axis whose three lowest layers are closed (openness 0, open
// upwards) and whose other layers are open.
class CClosedGroundVolume : public CModelOcclusion
{
  public:
    explicit CClosedGroundVolume(CTreeModel* pModel) : m_pModel(pModel) {}
    void BuildOcclusionVolume(int) override
    {
        const int N = 7;
        m_pModel->m_nOcclusionGridSize = N;
        m_pModel->m_vOcclusionVolume.assign(size_t(N * N * N), SOcclusionCell{EyeVec3(0, 0, 1), 1.0f});
        for (int i = 0; i < 3 * N * N; ++i)
            m_pModel->m_vOcclusionVolume[size_t(i)].m_fOpenness = 0.0f;
    }
    void ComputeOcclusionStatistics(SOcclusionStatistics&, const std::vector<CSkin*>&) override {}
    CTreeModel* m_pModel;
};

// The AO list of the raw XML object with the given name.
std::vector<float> ObjectOcclusion(const pugi::xml_document& cDocument, const char* szName)
{
    const pugi::xml_node cObject =
        cDocument.child("GrovixRaw").child("Objects").find_child_by_attribute("Object", "Name", szName);
    std::vector<float> vValues;
    std::istringstream cList(cObject.select_node(".//AO").node().text().as_string());
    for (float f = 0.0f; cList >> f;)
        vValues.push_back(f);
    return vValues;
}
} // namespace

TEST(ExportTree, ExportedVerticesCarryTheTreesAmbientOcclusion)
{
    QTemporaryDir cFolder;
    SBoxTree s;
    CTreeModel& rModel = s.tree.model;
    // The trunks' boxes sit in the closed ground layer of the volume, the limb's box above it.
    rModel.SetBoundingBox(EyeBounds{EyeVec3(-0.5f, -0.5f, -0.5f), EyeVec3(3.5f, 0.5f, 2.5f)});
    delete rModel.m_pOcclusion;
    rModel.m_pOcclusion = new CClosedGroundVolume(&rModel);
    TAtlasAdjustments mapAdjustments;
    const QString strXml = cFolder.filePath("shaded.xml");

    // Without a volume the export has no occlusion to carry.
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&rModel, SExportOptions(), strXml, mapAdjustments));
    pugi::xml_document cOpen;
    ASSERT_TRUE(cOpen.load_file(strXml.toUtf8().constData()));

    rModel.m_pOcclusion->BuildOcclusionVolume(1);
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&rModel, SExportOptions(), strXml, mapAdjustments));
    pugi::xml_document cShaded;
    ASSERT_TRUE(cShaded.load_file(strXml.toUtf8().constData()));
    for (const char* szTrunk : {"Trunk", "Trunk_2"})
    {
        const std::vector<float> vOpen = ObjectOcclusion(cOpen, szTrunk);
        const std::vector<float> vShaded = ObjectOcclusion(cShaded, szTrunk);
        ASSERT_EQ(vOpen.size(), 24u) << szTrunk;
        ASSERT_EQ(vShaded.size(), vOpen.size()) << szTrunk;
        for (size_t i = 0; i < vOpen.size(); ++i)
            EXPECT_LT(vShaded[i], vOpen[i] - 0.1f) << szTrunk << " vertex " << i;
    }
    // Above the closed layers the limb stays as open as without a volume.
    const std::vector<float> vOpenLimb = ObjectOcclusion(cOpen, "Limb");
    EXPECT_EQ(vOpenLimb.size(), 24u);
    EXPECT_EQ(ObjectOcclusion(cShaded, "Limb"), vOpenLimb);
    // The skins keep the sampled values in their side records, from which later batches take them.
    CBoxStickNode* pTrunk = static_cast<CBoxStickNode*>(s.pTrunks->GetNodes().front());
    EXPECT_LT(pTrunk->m_cSkin.m_pVertexExtras[0].m_vAmbientOcclusion[3], 0.9f);
}

// Unwrapped textures (a mesh export) and the atlas (a game export) are laid out and rendered: no run
// says any more that they are not available, whatever it asks for.
TEST(ExportTree, UnwrappedTexturesAndAtlasesAreNoLongerReportedUnavailable)
{
    SBoxTree s;
    CRecordingExporter cMesh("unwraprec", false);
    CRecordingExporter cGame("unwraprec", true);
    const std::string strUnwrap =
        "<warning> Unwrapped textures are not rendered: unwrapping is not available yet";
    const std::string strAtlas = "<warning> The texture atlas is not made: unwrapping is not available yet";
    struct SCase
    {
        bool bGame;
        bool bUnwrap;
        int nLodMode;
    };
    const SCase aCases[] = {
        {false, true, 0}, {false, false, 0}, {true, true, 0}, {true, true, 1}, {true, true, 3}, {true, false, 0},
    };
    auto Count = [](const std::string& strText, const std::string& strWhat)
    {
        size_t n = 0;
        for (size_t i = strText.find(strWhat); i != std::string::npos; i = strText.find(strWhat, i + 1))
            ++n;
        return n;
    };
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_bGame = c.bGame;
        o.m_bTextureUnwrapUVs = c.bUnwrap;
        o.m_eLodMode = c.nLodMode;
        TAtlasAdjustments mapAdjustments;
        testing::internal::CaptureStdout();
        CExportManager::Instance()->ExportTree(&s.tree.model, o, "/nonexistent/tree.unwraprec",
                                               mapAdjustments);
        const std::string strOutput = testing::internal::GetCapturedStdout();
        const std::string strCase = std::to_string(c.bGame) + std::to_string(c.bUnwrap) +
                                    std::to_string(c.nLodMode) + "\n" + strOutput;
        EXPECT_EQ(Count(strOutput, strUnwrap), 0u) << strCase;
        EXPECT_EQ(Count(strOutput, strAtlas), 0u) << strCase;
        EXPECT_EQ(Count(strOutput, "Unwrapped textures are not rendered"), 0u) << strCase;
        EXPECT_EQ(Count(strOutput, "atlas is not made"), 0u) << strCase;
        // The cases that asked for unwrapping reached the exporter with it still asked for.
        EXPECT_EQ((c.bGame ? cGame : cMesh).m_sOptions.m_bTextureUnwrapUVs, c.bUnwrap) << strCase;
    }

    // Nor a combined export into one atlas.
    SBoxTree t;
    SExportOptions o;
    o.m_bGame = true;
    o.m_bTextureUnwrapUVs = true;
    TAtlasAdjustments mapAdjustments;
    testing::internal::CaptureStdout();
    CExportManager::Instance()->ExportGame({&s.tree.model, &t.tree.model}, {"a", "b"}, o, "/nonexistent",
                                           ".unwraprec", "atlas", mapAdjustments);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(strOutput, "atlas is not made"), 0u) << strOutput;
    EXPECT_EQ(Count(strOutput, strUnwrap), 0u) << strOutput;
}
