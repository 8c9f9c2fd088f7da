// A whole tree export through the export manager: the model hands every node's batches to the
// context, and the written files agree with those batches.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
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
