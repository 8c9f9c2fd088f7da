// A whole tree export through the export manager: the model hands every node's batches to the
// context, and the written files agree with those batches.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "scene/Fan.h"
#include "support/GeneratorTestKinds.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QTemporaryDir>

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
