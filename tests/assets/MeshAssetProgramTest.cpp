// A user's OBJ or FBX leaf added as a mesh asset in the real program: a leaf-mesh generator grows leaves of
// its shape, the model saves with the asset, and the command line reopens it, loads the file again and
// exports the leaves, which an independent reader (Assimp) finds.

#include "assets/Assets.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "platform/fbx/FbxScene.h"
#include "support/ProgramRun.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fstream>
#include <vector>

namespace
{
class MeshAssetProgramTest : public CTreeDocumentTestBase
{
  protected:
    CAssets& Library() { return *Model().GetAssets(); }
    void GrowAndExportPentagonLeaves(const std::string& strLeaf);
};

// While it lives, generator table rows get their cells as the program's own application gives them;
// everything else goes to the application it stands in for.
class CMeshRowCellsApp : public EyeSysApp
{
  public:
    CMeshRowCellsApp() : EyeSysApp(Detach(this)) {}
    ~CMeshRowCellsApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};
} // namespace

// The leaf mesh file as a mesh asset of the model: a leaf-mesh generator grows leaves of its shape
// (five corners in one face: three triangles once read), the model saves with the asset and the
// command line reopens it, loads the file again and exports the leaves, which Assimp finds.
void MeshAssetProgramTest::GrowAndExportPentagonLeaves(const std::string& strLeaf)
{
    CAssets& rAssets = *Model().GetAssets();
    const unsigned nMeshIndex = rAssets.AddMesh("Oak leaf", -1);
    CAssets::SMesh& rMesh = rAssets.GetMeshes()[nMeshIndex];
    rMesh.m_vLods[0].m_strFilename = strLeaf;
    ASSERT_TRUE(rAssets.LoadMeshFile(rMesh, -1));
    const int32_t nMesh = rMesh.m_nID;
    const SMeshData& rLevel = rMesh.m_vLods[0];
    ASSERT_EQ(rLevel.m_vIndices.size(), 9u);
    // Every vertex has a unit normal on the front of the flat leaf, whether the file gave normals or not.
    const EyeVec3& p0 = rLevel.m_vVertices[rLevel.m_vIndices[0]].m_vPosition;
    const EyeVec3 vFront = (rLevel.m_vVertices[rLevel.m_vIndices[1]].m_vPosition - p0)
                               .Cross(rLevel.m_vVertices[rLevel.m_vIndices[2]].m_vPosition - p0)
                               .Normalized();
    for (const SMeshVertex& rVertex : rLevel.m_vVertices)
        EXPECT_GT(rVertex.m_vNormal.Dot(vFront), 0.999f)
            << rVertex.m_vNormal.x << " " << rVertex.m_vNormal.y << " " << rVertex.m_vNormal.z;
    // Leaves take their mesh through their material: the leaf material's cut-out mesh is the OBJ leaf.
    const int32_t nMaterial = rAssets.GetMaterials()[rAssets.AddMaterial("Leaf", -1)].m_nID;
    rAssets.SetMaterialCutoutMesh(nMaterial, nMesh, false);
    rAssets.RefreshModelChoices();

    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    CGenerator* pLeaves = AddGenerator("Leaf Mesh", pTrunk, "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    static_cast<CSplineProperty*>(pLeaves->FindProperty("Generation:Frequency"))->SetValue(6.0f);
    EyeMultiProperty* pType = GetMaterialListProperty(pLeaves, CLeafMeshNode::eType);
    ASSERT_NE(pType, nullptr);
    if (pType->GetRowCount() == 0)
    {
        CMeshRowCellsApp cApp;
        ASSERT_NE(pType->AddRow(), nullptr);
    }
    // The new row's cells offer the library's materials and meshes.
    rAssets.RefreshModelChoices();
    ASSERT_GE(pType->GetColumnCount(), 3u);
    pType->GetChild(0, 0)->SetInt(nMaterial);
    ASSERT_EQ(pType->GetChild(0, 0)->GetInt(), nMaterial);
    // "Any" of the material's cut-out meshes.
    pType->GetChild(0, 1)->SetInt(-10);
    pLeaves->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());

    // Every leaf is the mesh: its three triangles.
    size_t nLeaves = 0;
    for (CNode* pNode : pLeaves->GetNodes())
    {
        CLeafMeshNode* pLeaf = static_cast<CLeafMeshNode*>(pNode);
        if (!pLeaf->m_bValidPosition)
            continue;
        ++nLeaves;
        EXPECT_EQ(pLeaf->m_nMeshAsset, nMesh);
        EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumIndices, 9u);
        EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 5u);
    }
    ASSERT_GE(nLeaves, 3u);

    // Saved with its asset; the program opens it (reading the OBJ again) and exports it.
    const std::string strModel = Path("oak.gxm");
    ASSERT_TRUE(m_pDocument->Save(strModel, false, false));
    const std::string strText = ReadDocumentText(strModel);
    EXPECT_NE(
        strText.find(QFileInfo(QString::fromStdString(strLeaf)).fileName().toStdString() + "</Filename>"),
        std::string::npos);
    const QString strExport = QString::fromStdString(Path("oak.obj"));
    const SProgramRun sRun = RunProgramOffscreen({QString::fromStdString(strModel), "-export", strExport},
                                                 QString::fromStdString(Path("")));
    const std::string& strOutput = sRun.strOutput;
    ASSERT_EQ(sRun.nExitCode, 0) << strOutput;
    EXPECT_EQ(strOutput.find("failed to load"), std::string::npos) << strOutput;

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strExport.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t nLeafFaces = 0;
    size_t nLeafVertices = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        const aiMesh* pMesh = pScene->mMeshes[i];
        aiString strName;
        pScene->mMaterials[pMesh->mMaterialIndex]->Get(AI_MATKEY_NAME, strName);
        if (std::string(strName.C_Str()).find("Leaf") == std::string::npos)
            continue;
        nLeafFaces += pMesh->mNumFaces;
        nLeafVertices += pMesh->mNumVertices;
    }
    EXPECT_EQ(nLeafFaces, 3 * nLeaves);
    EXPECT_GE(nLeafVertices, 5 * nLeaves);
}

// The leaf files: the same pentagon as an OBJ without "vn" lines, and as the one mesh node of an FBX
// file with a normal layer and without one (the loader then gives zero normals).
namespace
{
struct SLeafFileCase
{
    const char* m_szName;
    const char* m_szFile;
    bool m_bNormals;
};

void WriteLeafFile(const SLeafFileCase& c, const std::string& strLeaf)
{
    if (QFileInfo(QString::fromStdString(strLeaf)).suffix() == "obj")
    {
        std::ofstream(strLeaf)
            << "v 0 0 0\nv 0.4 0.3 0\nv 0.3 1 0\nv -0.3 1 0\nv -0.4 0.3 0\n"
               "vt 0.5 0\nvt 0.9 0.3\nvt 0.8 1\nvt 0.2 1\nvt 0.1 0.3\nf 1/1 2/2 3/3 4/4 5/5\n";
        return;
    }
    FbxManager* pManager = FbxManager::Create();
    FbxScene* pScene = pManager->CreateScene("");
    FbxNode* pNode = pManager->Make<FbxNode>("Leaf");
    pScene->GetRootNode()->AddChild(pNode);
    FbxMesh* pMesh = pManager->Make<FbxMesh>("Leaf");
    pMesh->m_vControlPoints = {
        {0, 0, 0, 1}, {0.4, 0.3, 0, 1}, {0.3, 1, 0, 1}, {-0.3, 1, 0, 1}, {-0.4, 0.3, 0, 1}};
    FbxLayerElement* pUV = pMesh->CreateElement(FbxLayerElement::eUV, "map1");
    pUV->m_vDirect = {0.5, 0, 0.9, 0.3, 0.8, 1, 0.2, 1, 0.1, 0.3};
    pMesh->GetLayer(0)->m_pDiffuseUV = pUV;
    if (c.m_bNormals)
    {
        FbxLayerElement* pNormals = pMesh->CreateElement(FbxLayerElement::eNormal, "");
        pNormals->m_vDirect = {0, 0, 1, 1};
        pNormals->m_vIndex = {0, 0, 0, 0, 0};
        pMesh->GetLayer(0)->m_pNormals = pNormals;
    }
    pNode->SetNodeAttribute(pMesh);
    pMesh->BeginPolygon(-1, -1, -1, false);
    for (int k = 0; k < 5; ++k)
        pMesh->AddPolygon(k, k);
    pMesh->EndPolygon();
    FbxExporter cExporter;
    const bool bWritten = cExporter.Initialize(strLeaf) && cExporter.Export(pScene);
    pManager->Destroy();
    ASSERT_TRUE(bWritten) << cExporter.GetLastError();
}

class LeafMeshFileTest : public MeshAssetProgramTest, public ::testing::WithParamInterface<SLeafFileCase>
{
};
} // namespace

// With or without normals in the file, the leaf grows, and it exports after the model is reopened.
TEST_P(LeafMeshFileTest, GrowsAsLeavesAndIsExported)
{
    const SLeafFileCase& c = GetParam();
    const std::string strLeaf = Path(c.m_szFile);
    WriteLeafFile(c, strLeaf);
    if (HasFatalFailure())
        return;
    GrowAndExportPentagonLeaves(strLeaf);
}

INSTANTIATE_TEST_SUITE_P(MeshAssetProgramTest, LeafMeshFileTest,
                         ::testing::Values(SLeafFileCase{"Obj", "oak leaf.obj", false},
                                           SLeafFileCase{"FbxWithNormals", "oak leaf.fbx", true},
                                           SLeafFileCase{"FbxWithoutNormals", "oak leaf.fbx", false}),
                         [](const ::testing::TestParamInfo<SLeafFileCase>& i) { return i.param.m_szName; });

// Embedded geometry whose triangles or quads name vertices it does not hold makes the model file be
// refused; held in memory (an undo snapshot, a library copy) it is not used.
TEST_F(MeshAssetProgramTest, EmbeddedIndicesPastTheirVerticesAreRefused)
{
    const struct
    {
        const char* m_szCase;
        std::vector<uint32_t> m_vTriangles;
        std::vector<uint32_t> m_vQuads;
    } c_aCases[] = {
        {"triangle corner past the vertices", {0, 1, 7}, {0, 1, 2, 2}},
        {"quad corner past the vertices", {0, 1, 2}, {0, 1, 2, 9}},
        {"quad list cut short", {0, 1, 2}, {0, 1, 2}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        CTreeDocument& rSource = NewDocument();
        CAssets& rAssets = *rSource.m_cTreeModel.GetAssets();
        CAssets::SMesh& rMesh = rAssets.GetMeshes()[rAssets.AddMesh("Stored leaf", 12)];
        rMesh.m_bEmbedded = true;
        SMeshData& rLevel = rMesh.m_vLods[0];
        rLevel.m_vVertices.resize(4);
        for (int i = 0; i < 4; ++i)
            rLevel.m_vVertices[static_cast<size_t>(i)].m_vPosition =
                EyeVec3(static_cast<float>(i & 1), static_cast<float>(i / 2), 0.0f);
        rLevel.m_vIndices = c.m_vTriangles;
        rLevel.m_vQuadIndices = c.m_vQuads;
        const std::string strPath = Path("stored.gxm");
        ASSERT_TRUE(rSource.Save(strPath, false, false));

        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(strPath, false));
        EXPECT_NE(cOutput.Text().find("is invalid or corrupt"), std::string::npos) << cOutput.Text();
        EXPECT_TRUE(Library().GetMeshes().empty());

        EXPECT_FALSE(rAssets.LoadMeshFile(rMesh, 0));
        EXPECT_TRUE(rLevel.m_vVertices.empty());
        EXPECT_TRUE(rLevel.m_vIndices.empty());
        EXPECT_TRUE(rLevel.m_vQuadIndices.empty());
    }
}

// A mesh asset whose FBX file trips one of the FBX reader's own consistency checks (a skin weight on a
// vertex the mesh does not have) aborted the program; the command line now opens the model, says which
// mesh failed and why, and exports the rest of the tree.
TEST_F(MeshAssetProgramTest, AnFbxFileTheReaderFindsInconsistentFailsAloneWithAMessage)
{
    const std::string strDamaged = Path("damaged.fbx");
    ASSERT_TRUE(QFile::copy(QString(GROVIX_TEST_DATA_DIR) + "/fbx/skin_weight_outside.fbx",
                            QString::fromStdString(strDamaged)));
    CAssets& rAssets = Library();
    CAssets::SMesh& rMesh = rAssets.GetMeshes()[rAssets.AddMesh("Damaged", -1)];
    rMesh.m_vLods[0].m_strFilename = strDamaged;
    ASSERT_NE(AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk"), nullptr);
    const std::string strModel = Path("damaged mesh.gxm");
    ASSERT_TRUE(m_pDocument->Save(strModel, false, false));

    const QString strExport = QString::fromStdString(Path("damaged mesh.obj"));
    SProgramRunOptions sOptions;
    sOptions.nTimeoutMs = 60000;
    sOptions.bMergeErrors = true;
    const SProgramRun sRun = RunProgramOffscreen({QString::fromStdString(strModel), "-export", strExport},
                                                 QString::fromStdString(Path("")), sOptions);
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    EXPECT_NE(sRun.strOutput.find("<warning>Mesh [" + strDamaged +
                                  "] failed to load (the FBX reader found the file inconsistent"),
              std::string::npos)
        << sRun.strOutput;
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strExport.toStdString(), 0);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    unsigned uiVertices = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        uiVertices += pScene->mMeshes[i]->mNumVertices;
    EXPECT_GT(uiVertices, 100u) << "the trunk is exported";
}
