// The bake of a mesh takes in its bake stitch: while the mesh's "Export maps only" button bakes, an export
// of the model (OBJ, read back by Assimp) holds the stitch's patch with the child's surface projected onto
// it; before and after, the patch alone. The stitch-styles sample holds a bake stitch on its tube mesh.

#include "tests/generators/stitch/StitchStylesSample.h"

#include "export/ExportManager.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "model/graph/NodeTextureBakes.h"

#include <QTemporaryDir>

#include <algorithm>

namespace
{
long ExportedFaces(CTreeModel* pModel, const QString& strFile)
{
    SExportOptions sOptions;
    TAtlasAdjustments mapAdjustments;
    if (!CExportManager::Instance()->ExportTree(pModel, sOptions, strFile, mapAdjustments))
        return -1;
    return static_cast<long>(StitchTest::AssimpFaces(strFile));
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
    CStitchNode* pBake = StitchTest::OpenStylesSampleBake(cApp, cDocument);
    CTreeModel& rModel = cDocument.m_cTreeModel;
    ASSERT_NE(pBake, nullptr);
    ASSERT_TRUE(pBake->m_bValidPosition);
    auto* pMesh = dynamic_cast<CBranchMeshNode*>(pBake->GetParentNode());
    ASSERT_NE(pMesh, nullptr);
    // Triangles of the projected surface that make faces in a file.
    const long nTangent = static_cast<long>(StitchTest::TrianglesWithThreeCorners(pBake->m_aBakeSkins[1]));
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
