// What a stitch hands the exporters by its style (a band stitch its band, its parent side and its child side;
// a wrap or cut stitch the patch of its parent; a disabled one nothing), and an FBX file of the stitched
// trunk read back by Assimp holds the same triangles as the OBJ file.

#include "tests/generators/stitch/StitchStylesSample.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"

#include <QTemporaryDir>

namespace
{
std::vector<const CSkin*> StitchBatchSkins(SStitchedChildModel& rTree)
{
    SExportOptions sOptions;
    CExportContext cContext(&rTree.model, sOptions);
    rTree.model.CollectExportData(cContext);
    std::vector<const CSkin*> v;
    for (const SExportBatch& rBatch : cContext.m_vBatches)
        if (rBatch.m_pNode == rTree.Stitch())
            v.push_back(rBatch.m_pSkin);
    return v;
}
} // namespace

TEST(StitchDrawExport, EachStyleHandsTheExportersItsOwnPieces)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    const struct
    {
        CStitchNode::EStyle eStyle;
        const char* szName;
    } asCases[] = {{CStitchNode::eStyleBand, "band"},
                   {CStitchNode::eStyleWrap, "wrap"},
                   {CStitchNode::eStyleCut, "cut"},
                   {CStitchNode::eStyleDisabled, "disabled"}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.szName);
        tree.SetInt(tree.pStitches, "Settings:Style", c.eStyle);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        ASSERT_TRUE(r.m_bValidPosition);
        const SStitchLodData& rData = *r.GetLodData(0);
        std::vector<const CSkin*> vExpected;
        if (c.eStyle == CStitchNode::eStyleBand)
            vExpected = {&rData.m_cBandSkin, &rData.m_cParentSkin, &rData.m_cChildSkin};
        else if (c.eStyle != CStitchNode::eStyleDisabled)
            vExpected = {&rData.m_cParentSkin};
        EXPECT_EQ(StitchBatchSkins(tree), vExpected);
        for (const CSkin* pSkin : vExpected)
            EXPECT_GT(pSkin->m_uiNumIndices, 0u);
        // A disabled stitch keeps the parent whole.
        if (c.eStyle == CStitchNode::eStyleDisabled)
            EXPECT_EQ(rData.m_cParentSkin.m_uiNumIndices, 0u);
    }
}

TEST(StitchDrawExport, TheFbxFileHoldsTheSameTrianglesAsTheObjFile)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(StitchBatchSkins(tree).size(), 3u);
    QTemporaryDir cFolder;
    SExportOptions sOptions;
    TAtlasAdjustments mapAdjustments;
    const QString strObj = cFolder.filePath("stitched.obj");
    const QString strFbx = cFolder.filePath("stitched.fbx");
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&tree.model, sOptions, strObj, mapAdjustments));
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&tree.model, sOptions, strFbx, mapAdjustments));
    const size_t nObj = StitchTest::AssimpFaces(strObj);
    const SStitchLodData& rData = *tree.Stitch()->GetLodData(0);
    // The stitch's own geometry is in it: more than the trunk and the child keep.
    EXPECT_GT(nObj, static_cast<size_t>(tree.Trunk()->GetSkin(0, 0)->GetTriangleCount() +
                                        tree.Child()->GetSkin(0, 0)->GetTriangleCount() -
                                        tree.Stitch()->TakenTriangles(0, 0).m_vTriangles.size() -
                                        tree.Stitch()->TakenTriangles(0, 1).m_vTriangles.size()));
    EXPECT_GT(rData.m_cBandSkin.GetTriangleCount(), 0u);
    EXPECT_EQ(StitchTest::AssimpFaces(strFbx), nObj);
}
