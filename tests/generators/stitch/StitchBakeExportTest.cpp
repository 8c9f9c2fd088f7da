// A bake stitch's export on the stitch-styles sample (a bake on its tube mesh): its parent patch alone, and
// while the parent's bake gathers its stitches the patch with the tangent bake skin laid over it through
// the bake mask in the child's material. The OBJ and FBX files read back by Assimp hold the triangles the
// batches carry.

#include "tests/generators/stitch/StitchStylesSample.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"

#include <QTemporaryDir>

namespace
{
class StitchBakeExport : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_pBake = StitchTest::OpenStylesSampleBake(m_cApp, m_cDocument);
        ASSERT_NE(m_pBake, nullptr);
        ASSERT_TRUE(m_pBake->m_bValidPosition);
    }
    CTreeModel& Model() { return m_cDocument.m_cTreeModel; }
    // The bake stitch's batches, with its own export flag.
    std::vector<SExportBatch> BakeBatches(bool bExportBakeSkin)
    {
        m_pBake->m_bExportBakeSkin = bExportBakeSkin;
        SExportOptions sOptions;
        CExportContext cContext(&Model(), sOptions);
        Model().CollectExportData(cContext);
        std::vector<SExportBatch> v;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            if (rBatch.m_pNode == m_pBake)
                v.push_back(rBatch);
        return v;
    }
    size_t ExportedFaces(bool bExportBakeSkin, const char* szFile)
    {
        m_pBake->m_bExportBakeSkin = bExportBakeSkin;
        SExportOptions sOptions;
        TAtlasAdjustments mapAdjustments;
        const QString strFile = m_cFolder.filePath(szFile);
        EXPECT_TRUE(CExportManager::Instance()->ExportTree(&Model(), sOptions, strFile, mapAdjustments));
        return StitchTest::AssimpFaces(strFile);
    }

    TestSupport::CSampleReadApp m_cApp;
    CTreeDocument m_cDocument;
    CStitchNode* m_pBake = nullptr;
    QTemporaryDir m_cFolder;
};

size_t BatchTriangles(const SExportBatch& r)
{
    return static_cast<size_t>(std::max(r.m_nEndTriangleIndex - r.m_nFirstTriangleIndex, 0)) / 3u;
}
} // namespace

TEST_F(StitchBakeExport, ThePatchAloneOrWithTheTangentSkinThroughTheBakeMask)
{
    const CSkin& rPatch = m_pBake->GetLodData(0)->m_cParentSkin;
    const CSkin& rTangent = m_pBake->m_aBakeSkins[1];
    ASSERT_GT(rPatch.m_uiNumIndices, 0u);
    ASSERT_GT(rTangent.m_uiNumIndices, 0u);
    const int32_t nMask = m_pBake->GetValueChoice(CStitchNode::eBakeBlendMask);

    const std::vector<SExportBatch> vPlain = BakeBatches(false);
    ASSERT_EQ(vPlain.size(), 1u);
    EXPECT_EQ(vPlain[0].m_pSkin, &rPatch);
    EXPECT_EQ(vPlain[0].m_pBlendSkin, nullptr);
    EXPECT_EQ(vPlain[0].m_bStitchBlend, 0);

    // The tangent skin rides along as a blend copy of its own, in the child's material and the bake mask.
    const std::vector<SExportBatch> vBaking = BakeBatches(true);
    ASSERT_EQ(vBaking.size(), 2u);
    EXPECT_EQ(vBaking[0].m_pSkin, &rPatch);
    EXPECT_EQ(vBaking[0].m_nMaterial, vPlain[0].m_nMaterial);
    EXPECT_EQ(vBaking[1].m_pSkin, &rTangent);
    EXPECT_EQ(vBaking[1].m_bBlendCopy, 1);
    EXPECT_EQ(vBaking[1].m_nMaterial, m_pBake->m_anMaterialIds[CStitchNode::eChildMaterialId]);
    for (const SExportBatch& r : vBaking)
    {
        EXPECT_EQ(r.m_bStitchBlend, 1);
        EXPECT_EQ(r.m_nStitchBlendA, nMask);
        EXPECT_EQ(r.m_nStitchBlendB, nMask);
    }
    EXPECT_GT(BatchTriangles(vBaking[1]), 0u);
    EXPECT_EQ(BatchTriangles(vBaking[0]), BatchTriangles(vPlain[0]));

    // A level without a tangent skin (nothing projected) exports its patch alone.
    CSkin cKept = m_pBake->m_aBakeSkins[1];
    m_pBake->m_aBakeSkins[1].Reset();
    const std::vector<SExportBatch> vEmpty = BakeBatches(true);
    m_pBake->m_aBakeSkins[1] = cKept;
    ASSERT_EQ(vEmpty.size(), 1u);
    EXPECT_EQ(vEmpty[0].m_pSkin, &rPatch);
}

TEST_F(StitchBakeExport, ObjAndFbxFilesHoldTheTangentSkinsTriangles)
{
    const size_t nTangent = BatchTriangles(BakeBatches(true).at(1));
    ASSERT_GT(nTangent, 0u);
    // Triangles with a repeated corner (the projection's placeholders) are no faces in a file.
    const CSkin& rTangent = m_pBake->m_aBakeSkins[1];
    const size_t nPlaceholders =
        rTangent.m_uiNumIndices / 3u - StitchTest::TrianglesWithThreeCorners(rTangent);
    const size_t nObjPlain = ExportedFaces(false, "plain.obj");
    const size_t nObjBaking = ExportedFaces(true, "baking.obj");
    EXPECT_EQ(nObjBaking, nObjPlain + nTangent - nPlaceholders);
    EXPECT_EQ(ExportedFaces(true, "baking.fbx"), nObjBaking);
    EXPECT_EQ(ExportedFaces(false, "plain.fbx"), nObjPlain);
}

namespace
{
constexpr int c_nBakePreviewSize = 32;

// Lit pixels of the bake stitch's overlay pass, the patch seen from the side filling the picture.
class StitchBakePreview : public TGLFramebufferTest<c_nBakePreviewSize>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nBakePreviewSize>::SetUp();
        m_pBake = StitchTest::OpenStylesSampleBake(m_cApp, m_cDocument);
        ASSERT_NE(m_pBake, nullptr);
    }
    int LitPixels()
    {
        const EyeVec3 C = m_pBake->m_vCenter;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Looking along +Y at the tube's side: x across, z up.
        glOrtho(C.x - 1.5, C.x + 1.5, C.z - 1.5, C.z + 1.5, -100.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDisable(GL_CULL_FACE);
        m_pBake->DrawNode(false, 0, 0, nullptr);
        std::vector<unsigned char> v(4 * c_nBakePreviewSize * c_nBakePreviewSize);
        glReadPixels(0, 0, c_nBakePreviewSize, c_nBakePreviewSize, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
        int n = 0;
        for (size_t i = 0; i < v.size(); i += 4)
            n += v[i] + v[i + 1] + v[i + 2] > 60 ? 1 : 0;
        return n;
    }

    TestSupport::CSampleReadApp m_cApp;
    CTreeDocument m_cDocument;
    CStitchNode* m_pBake = nullptr;
};
} // namespace

// Not selected and in generator editing, a bake stitch draws its preview only (its mesh parent has not had
// its stitches baked in): while something was projected; other styles draw none.
TEST_F(StitchBakePreview, DrawnWhileTheParentStillNeedsItsBakeAndSomethingWasProjected)
{
    ASSERT_GT(m_pBake->m_aBakeSkins[0].m_uiNumIndices, 0u);
    CNode* pParent = m_pBake->GetParentNode();
    ASSERT_NE(pParent, nullptr);
    ASSERT_TRUE(pParent->HasNoAnchors());
    EXPECT_GT(LitPixels(), c_nBakePreviewSize * c_nBakePreviewSize / 8);

    // Another style shows no bake preview, though the projection is still there.
    m_pBake->m_nStyle = CStitchNode::eStyleWrap;
    EXPECT_EQ(LitPixels(), 0);
    m_pBake->m_nStyle = CStitchNode::eStyleBake;

    // Nothing projected: nothing drawn.
    m_pBake->m_aBakeSkins[0].Reset();
    EXPECT_EQ(LitPixels(), 0);
}
