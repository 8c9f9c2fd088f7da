// A band stitch's geometry in the exports: its band, parent piece and child piece each go out as a batch
// of their own, and an OBJ file read back by Assimp holds exactly the triangles the trunk, the child and
// the stitch's three pieces have (the trunk and the child without the triangles the stitch took).

#include "tests/generators/stitch/StitchStylesSample.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "generators/common/KindRecords.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QTemporaryDir>

namespace
{
// The triangles of a skin an export writes: not degenerate, and not so thin that the cross product of
// their unit edge vectors has a squared length of 1e-9 or less (the exporter leaves those out).
uint32_t WrittenTriangles(const CSkin& rSkin)
{
    auto Unit = [](const EyeVec3& v) { return v.LengthSquared() > 0.0f ? v * (1.0f / v.Length()) : v; };
    uint32_t n = 0;
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
    {
        const uint32_t* p = rSkin.m_pIndices + i;
        const EyeVec3 a = rSkin.m_pVertices[p[0]].m_vPosition;
        const EyeVec3 b = rSkin.m_pVertices[p[1]].m_vPosition;
        const EyeVec3 c = rSkin.m_pVertices[p[2]].m_vPosition;
        if (Unit(a - b).Cross(Unit(a - c)).LengthSquared() > 1e-9f)
            ++n;
    }
    return n;
}

TEST(StitchExport, BandParentPieceAndChildPieceReachTheObjFile)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    const SStitchLodData& rData = *r.GetLodData(0);

    SExportOptions sOptions;
    {
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        std::vector<const CSkin*> vStitchSkins;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            if (rBatch.m_pNode == &r)
                vStitchSkins.push_back(rBatch.m_pSkin);
        const std::vector<const CSkin*> vExpected = {&rData.m_cBandSkin, &rData.m_cParentSkin,
                                                     &rData.m_cChildSkin};
        EXPECT_EQ(vStitchSkins, vExpected);
    }

    const uint32_t nStitch = WrittenTriangles(rData.m_cBandSkin) + WrittenTriangles(rData.m_cParentSkin) +
                             WrittenTriangles(rData.m_cChildSkin);
    const uint32_t nTree =
        WrittenTriangles(*tree.Trunk()->GetSkin(0, 0)) + WrittenTriangles(*tree.Child()->GetSkin(0, 0));
    // Nearly all of the stitch's triangles are written.
    ASSERT_GT(static_cast<float>(nStitch), 0.95f * static_cast<float>(rData.m_cBandSkin.GetTriangleCount() +
                                                                      rData.m_cParentSkin.GetTriangleCount() +
                                                                      rData.m_cChildSkin.GetTriangleCount()));

    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("stitched.obj");
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&tree.model, sOptions, strObj, mapAdjustments));
    EXPECT_EQ(StitchTest::AssimpFaces(strObj), static_cast<size_t>(nStitch + nTree));
}
} // namespace

namespace
{
// A game export of every level of detail collects, for each level, the stitch's band, parent piece and
// child piece of that level.
TEST(StitchExport, AGameExportOfEveryLevelTakesEachLevelsPieces)
{
    SStitchedChildModel tree;
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    SExportOptions sOptions;
    sOptions.m_bGame = true;
    sOptions.m_eLodMode = 1;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    for (int32_t nLod = 0; nLod < 3; ++nLod)
    {
        SCOPED_TRACE(nLod);
        const SStitchLodData* pData = r.GetLodData(nLod);
        ASSERT_NE(pData, nullptr);
        ASSERT_GT(pData->m_cBandSkin.m_uiNumIndices, 0u);
        std::vector<const CSkin*> vStitchSkins;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            if (rBatch.m_pNode == &r && rBatch.m_nLod == nLod)
                vStitchSkins.push_back(rBatch.m_pSkin);
        const std::vector<const CSkin*> vExpected = {&pData->m_cBandSkin, &pData->m_cParentSkin,
                                                     &pData->m_cChildSkin};
        EXPECT_EQ(vStitchSkins, vExpected);
    }
}
} // namespace

namespace
{
// The triangles of the meshes of a node and of every node below it.
size_t FacesBelow(const aiScene* pScene, const aiNode* pNode)
{
    size_t n = 0;
    for (unsigned i = 0; i < pNode->mNumMeshes; ++i)
        n += pScene->mMeshes[pNode->mMeshes[i]]->mNumFaces;
    for (unsigned i = 0; i < pNode->mNumChildren; ++i)
        n += FacesBelow(pScene, pNode->mChildren[i]);
    return n;
}

const aiNode* FindNode(const aiNode* pNode, const char* szName)
{
    if (std::strcmp(pNode->mName.C_Str(), szName) == 0)
        return pNode;
    for (unsigned i = 0; i < pNode->mNumChildren; ++i)
        if (const aiNode* pFound = FindNode(pNode->mChildren[i], szName))
            return pFound;
    return nullptr;
}

// A game FBX of every level read back by Assimp: each level's group holds that level's trunk, child and
// the stitch's three pieces, as many triangles as the model has at that level; a level where the trunk,
// and with it the stitch and its child, is dropped is not written.
TEST(StitchExport, AGameFbxOfEveryLevelHoldsEachLevelsTriangles)
{
    constexpr int32_t c_nLevels = 3;
    const struct
    {
        const char* szCurve;
        int32_t nLevelsWritten;
    } aCases[] = {{"Max", 3}, {"Droop", 2}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szCurve);
        SStitchedChildModel tree;
        tree.model.m_cLodBranchesCurve.SetPreset(KindCurvePreset(c.szCurve));
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = c_nLevels;
        ASSERT_TRUE(tree.Compute());
        SExportOptions sOptions;
        sOptions.m_bGame = true;
        sOptions.m_eLodMode = 1;
        QTemporaryDir cFolder;
        const QString strFbx = cFolder.filePath("stitched.fbx");
        TAtlasAdjustments mapAdjustments;
        ASSERT_TRUE(CExportManager::Instance()->ExportTree(&tree.model, sOptions, strFbx, mapAdjustments));
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strFbx.toStdString(), aiProcess_Triangulate);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        CStitchNode& r = *tree.Stitch();
        for (int32_t nLod = 0; nLod < c_nLevels; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const SStitchLodData& rData = *r.GetLodData(nLod);
            const uint32_t nStitch = WrittenTriangles(rData.m_cBandSkin) +
                                     WrittenTriangles(rData.m_cParentSkin) +
                                     WrittenTriangles(rData.m_cChildSkin);
            const uint32_t nTree = WrittenTriangles(*tree.Trunk()->GetSkin(nLod, 0)) +
                                   WrittenTriangles(*tree.Child()->GetSkin(nLod, 0));
            const aiNode* pLevel = FindNode(pScene->mRootNode, ("LOD" + std::to_string(nLod)).c_str());
            if (nLod >= c.nLevelsWritten)
            {
                EXPECT_EQ(pLevel, nullptr);
                EXPECT_EQ(nStitch + nTree, 0u);
                continue;
            }
            ASSERT_NE(pLevel, nullptr);
            // The band and both pieces are there, the trunk and the child without what the stitch took.
            EXPECT_GT(WrittenTriangles(rData.m_cBandSkin), 0u);
            EXPECT_GT(DegenerateTriangles(*tree.Trunk()->GetSkin(nLod, 0)), 0u);
            EXPECT_EQ(FacesBelow(pScene, pLevel), static_cast<size_t>(nStitch + nTree));
        }
    }
}
} // namespace
