// A tree of branches exported to OBJ through the export manager: the file read back with Assimp has the
// vertices and triangles of the skins of the branches the run exports.

#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QTemporaryDir>

using namespace BranchTest;

namespace
{
struct SCounts
{
    size_t uiVertices = 0;
    size_t uiTriangles = 0;
};

void AddSkin(SCounts& rCounts, const CBranchNode* pNode)
{
    rCounts.uiVertices += pNode->m_sLod0.m_cSkin0.m_uiNumVertices;
    rCounts.uiTriangles += pNode->m_sLod0.m_cSkin0.m_uiNumIndices / 3u;
}

struct SExportCase
{
    const char* szName;
    bool bSelectedOnly;
    bool bSelectLimbs;
    bool bLimbsSpineOnly;
    bool bQuads;
    bool bTrunkExported;
    bool bLimbsExported;
};

class BranchExport : public ::testing::TestWithParam<SExportCase>
{
};

TEST_P(BranchExport, ObjHasTheSkinsOfTheExportedBranches)
{
    const SExportCase& c = GetParam();
    SBranchModel tree;
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    if (c.bLimbsSpineOnly)
        SBranchModel::SetInt(pLimbs, "Skin:Type", 3);
    if (c.bQuads)
        tree.model.m_bUseQuadsForBranches = true;
    ASSERT_TRUE(tree.Compute());
    if (c.bSelectLimbs)
        pLimbs->ToggleSelected();

    SCounts sExpected;
    if (c.bTrunkExported)
        AddSkin(sExpected, tree.Trunk());
    ASSERT_EQ(SBranchModel::Nodes(pLimbs).size(), 3u);
    if (c.bLimbsExported)
        for (const CBranchNode* pNode : SBranchModel::Nodes(pLimbs))
            AddSkin(sExpected, pNode);
    ASSERT_GT(sExpected.uiTriangles, 0u);

    // The root counts as placed once computed, so the branches below it are visible in the tree.
    EXPECT_TRUE(tree.Trunk()->IsVisibleInTree(false));
    {
        // One batch per exported branch.
        SExportOptions sOptions;
        sOptions.m_bSelectedOnly = c.bSelectedOnly;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        EXPECT_EQ(cContext.m_vBatches.size(), (c.bTrunkExported ? 1u : 0u) + (c.bLimbsExported ? 3u : 0u));
    }
    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("branches.obj");
    SExportOptions sOptions;
    sOptions.m_bSelectedOnly = c.bSelectedOnly;
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&tree.model, sOptions, strObj, mapAdjustments));

    // Assimp makes one vertex per face corner until identical ones are joined again; the seams keep
    // theirs apart by their texture coordinates, so the joined count is the skins' vertex count.
    Assimp::Importer cImporter;
    const aiScene* pScene =
        cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t uiVertices = 0;
    size_t uiTriangles = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        uiVertices += pScene->mMeshes[i]->mNumVertices;
        uiTriangles += pScene->mMeshes[i]->mNumFaces;
    }
    EXPECT_EQ(uiVertices, sExpected.uiVertices);
    EXPECT_EQ(uiTriangles, sExpected.uiTriangles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BranchExport,
    ::testing::Values(SExportCase{"All", false, false, false, false, true, true},
                      SExportCase{"AllQuads", false, false, false, true, true, true},
                      SExportCase{"SelectedLimbsOnly", true, true, false, false, false, true},
                      SExportCase{"SpineOnlyLimbs", false, false, true, false, true, false}),
    [](const ::testing::TestParamInfo<SExportCase>& rInfo) { return std::string(rInfo.param.szName); });
} // namespace

namespace
{
// The weld blend skin shows what the parent's surface shows for the parent's materials record: the
// trunk's material, or, on a "Spine only" trunk, what the tree's root answers (no material).
TEST(BranchExportBlend, BlendMaterialIsTheOneTheParentsSurfaceShows)
{
    struct SCase
    {
        int32_t m_nTrunkSkinType;
        int32_t m_nExpected;
    };
    for (const SCase& c : {SCase{0, 5}, SCase{3, 0}})
    {
        SCOPED_TRACE(c.m_nTrunkSkinType);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", c.m_nTrunkSkinType);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        pTrunk->m_nMaterialId = 5;
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            pLimb->m_nMaterialId = 9;
            EXPECT_EQ(pLimb->GetBlendMaterial(), c.m_nExpected);
        }
    }
}
} // namespace
