// The bake of a mesh takes in its bake stitch: while the mesh's "Export maps only" button bakes, an export
// of the model (OBJ, read back by Assimp) holds the stitch's patch with the child's surface projected onto
// it; before and after, the patch alone. The stitch-styles sample holds a bake stitch on its tube mesh.

#include "tests/generators/branch/BranchTestSupport.h"

#include "export/ExportManager.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "generators/stitch/StitchNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/NodeTextureBakes.h"
#include "support/SampleReadApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace
{
// Faces of every mesh in the file, read back by Assimp; -1 when it cannot be read.
long FacesInFile(const QString& strFile)
{
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strFile.toStdString(), aiProcess_Triangulate);
    if (pScene == nullptr)
        return -1;
    long n = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        n += static_cast<long>(pScene->mMeshes[i]->mNumFaces);
    return n;
}

long ExportedFaces(CTreeModel* pModel, const QString& strFile)
{
    SExportOptions sOptions;
    TAtlasAdjustments mapAdjustments;
    if (!CExportManager::Instance()->ExportTree(pModel, sOptions, strFile, mapAdjustments))
        return -1;
    return FacesInFile(strFile);
}

// What the bake saw: the model exported while it ran.
struct SBakeExport
{
    CTreeModel* m_pModel = nullptr;
    QString m_strFile;
    long m_nFaces = -2;
    std::vector<CNode*> m_vNodes;
};

SBakeExport& BakeExport()
{
    static SBakeExport s;
    return s;
}

std::string ExportDuringTheBake(const std::vector<CNode*>& vNodes, int, int)
{
    BakeExport().m_vNodes = vNodes;
    BakeExport().m_nFaces = ExportedFaces(BakeExport().m_pModel, BakeExport().m_strFile);
    return std::string();
}
} // namespace

TEST(StitchDrawBakeExport, TheMeshsBakeExportsTheStitchsProjectedSurfaceAndOnlyWhileItBakes)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    ASSERT_TRUE(cDocument.Open(
        (QCoreApplication::applicationDirPath() + "/../samples/StitchStyles.gxm").toStdString(), false));
    cApp.m_pDocument = nullptr;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    CStitchNode* pBake = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (auto* pStitch = dynamic_cast<CStitchNode*>(pNode);
                pStitch != nullptr && pStitch->GetStyle() == CStitchNode::eStyleBake)
                pBake = pStitch;
    ASSERT_NE(pBake, nullptr);
    ASSERT_TRUE(pBake->m_bValidPosition);
    auto* pMesh = dynamic_cast<CBranchMeshNode*>(pBake->GetParentNode());
    ASSERT_NE(pMesh, nullptr);
    // Triangles of the projected surface, less those with a repeated corner (no faces in a file).
    const CSkin& rTangent = pBake->m_aBakeSkins[1];
    long nTangent = 0;
    for (uint32_t i = 0; i + 2 < rTangent.m_uiNumIndices; i += 3)
    {
        const uint32_t a = rTangent.m_pIndices[i], b = rTangent.m_pIndices[i + 1],
                       c = rTangent.m_pIndices[i + 2];
        nTangent += (a == b || b == c || a == c) ? 0 : 1;
    }
    ASSERT_GT(nTangent, 0);

    QTemporaryDir cFolder;
    const long nBefore = ExportedFaces(&rModel, cFolder.filePath("before.obj"));
    ASSERT_GT(nBefore, 0);
    const TBakeBranchMeshTextures pfnBefore = BranchMeshTextureBake();
    BranchMeshTextureBake() = &ExportDuringTheBake;
    BakeExport() = SBakeExport();
    BakeExport().m_pModel = &rModel;
    BakeExport().m_strFile = cFolder.filePath("baking.obj");
    const std::vector<EyeProperty*>& vGenerator = pMesh->GetGenerator()->GetDerivedProperties();
    pMesh->OnGeneratorPropertyChanged(vGenerator.at(CBranchMeshNode::eBakeMapsOnly), vGenerator);
    BranchMeshTextureBake() = pfnBefore;

    ASSERT_NE(std::find(BakeExport().m_vNodes.begin(), BakeExport().m_vNodes.end(), pBake),
              BakeExport().m_vNodes.end());
    EXPECT_EQ(BakeExport().m_nFaces, nBefore + nTangent);
    EXPECT_EQ(ExportedFaces(&rModel, cFolder.filePath("after.obj")), nBefore);
}
