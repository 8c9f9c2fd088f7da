// The mesh converter's preview tile drawn offscreen through the model's programs: the tiling region and
// the blend region made known squares in one material (red where the tiling square samples it, blue where
// the blend square does), the blend square at half weight. The tile shows the material's flat colours as
// the bake writes them (no light on them), the blend layer over the background as far as its weight goes,
// the layers "Preview:Options" picks, and the constant block comes back as the scene had it.

#include "tests/generators/conversion/ConversionTestSupport.h"

#include "assets/Assets.h"
#include "eye/ConstantBuffer.h"
#include "eye/ShaderCache.h"
#include "model/tree/ModelShaders.h"
#include "support/GLFramebufferTest.h"
#include "support/ShaderTestSupport.h"

#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace
{
constexpr int c_nTileView = 250;

class ConversionPreview : public TGLFramebufferTest<c_nTileView>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nTileView>::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        ClearShaderCache(false);
        ASSERT_TRUE(m_cFolder.isValid());
        m_pApp = std::make_unique<CScopedShaderApp>();
        m_pTree = std::make_unique<ConversionTest::SConverterModel>();
        ASSERT_TRUE(m_pTree->model.BuildRenderModeShaders());
        // The material: red over the left half of the texture, blue over the right.
        QImage cImage(16, 16, QImage::Format_ARGB32);
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                cImage.setPixel(x, y, x < 8 ? qRgba(220, 40, 30, 255) : qRgba(30, 60, 210, 255));
        const QString strPath = m_cFolder.filePath("halves.png");
        ASSERT_TRUE(cImage.save(strPath, "PNG"));
        CAssets* pAssets = m_pTree->model.GetAssets();
        ASSERT_NE(pAssets, nullptr);
        const unsigned nIndex = pAssets->AddMaterial("halves", -1);
        pAssets->GetMaterials()[nIndex].m_aMaps[CAssets::eMapColor].m_strTexFilename = strPath.toStdString();
        ConversionTest::CCylinderMeshNode::s_nMaterial = pAssets->GetMaterials()[nIndex].m_nID;
    }
    void TearDown() override
    {
        ConversionTest::CCylinderMeshNode::s_nMaterial = 0;
        UnbindShaderProgram();
        m_pTree.reset();
        ClearShaderCache(false);
        g_cConstantBuffer.ResetToDefaults();
        m_pApp.reset();
        TGLFramebufferTest<c_nTileView>::TearDown();
    }

    // A square over the unwrapped square (0, 0)-(1, 1) that samples the material at texture coordinate
    // (u, 0.5) everywhere; fWeight is the converter's blend weight and fAlong the place along the blend
    // region (its LOD data says 1, as its copies of the mesh do).
    static void MakeSquare(CSkin& rSkin, float u, float fWeight, float fAlong = 0.0f)
    {
        std::vector<SSkinVertex> vVertices(4);
        const EyeVec2 avCorners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (int i = 0; i < 4; ++i)
        {
            SSkinVertex& v = vVertices[size_t(i)];
            v.m_vPosition = EyeVec3(avCorners[i].x, 0.0f, avCorners[i].y);
            v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vTexCoords = EyeVec2(u, 0.5f);
            v.m_fLodDataW = 1.0f;
            v.m_sBranchWind.m_afWords[0] = avCorners[i].x;
            v.m_sBranchWind.m_afWords[1] = fWeight;
            v.m_sBranchWind.m_afWords[3] = fAlong;
        }
        rSkin.Reset();
        rSkin.AppendVertices(vVertices, {0, 1, 2, 0, 2, 3});
        for (int i = 0; i < 4; ++i)
        {
            rSkin.m_pVertexExtras[i].m_vTexCoords2 = avCorners[i];
            rSkin.m_pVertexExtras[i].m_afGeneratorData0[0] = 0.5f;
        }
    }

    QTemporaryDir m_cFolder;
    std::unique_ptr<CScopedShaderApp> m_pApp;
    std::unique_ptr<ConversionTest::SConverterModel> m_pTree;
};

void ExpectTileColor(const std::array<int, 3>& anSeen, const std::array<int, 3>& anWanted)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(anSeen[i], anWanted[i], 6) << "channel " << i;
}
} // namespace

TEST_F(ConversionPreview, TheTileShowsTheChosenLayersInFlatColours)
{
    const std::array<int, 3> anRed = {220, 40, 30};
    const struct
    {
        int32_t nMode;
        std::array<int, 3> anTile;
    } asCases[] = {
        {0, {125, 50, 120}},
        {1, {15, 30, 105}},
        {2, anRed},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode);
        ConversionTest::SConverterModel::SetInt(m_pTree->pConverters, "Preview:Options", c.nMode);
        ASSERT_TRUE(m_pTree->ComputeWithPoints(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 5.0f)));
        CConversionToolsNode* p = m_pTree->Converter();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->m_bValidPosition);
        MakeSquare(p->m_TilingSkin, 0.25f, 1.0f);
        // Three quarters along the blend region at weight 0.5: half strength, (1 - 0.75) / (1 - 0.5).
        MakeSquare(p->m_BlendSkin, 0.75f, 0.5f, 0.75f);
        int32_t C = 0, A = 0, F = 0;
        p->GetPreviewLayout(c_nTileView, c_nTileView, C, A, F);
        ASSERT_GT(C, 10);
        ASSERT_GT(A, 10);
        // The scene's block: its own first matrix, the scene's light and fog.
        float* pc = g_cConstantBuffer.m_afValues;
        pc[0] = 0.25f;
        g_cConstantBuffer.Set4(446, 0.0f, 1.0f, 1.0f, 0.0f);
        const float fShadow = pc[4 * 94 + 1];
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        p->DrawTexturePreview();
        ExpectTileColor(FramebufferPixel(50 + C / 2, 50 + A / 2), c.anTile);
        EXPECT_EQ(pc[c_nConversionBakeFloat], 0.0f);
        EXPECT_EQ(pc[c_nBlendLayerFloat], 0.0f);
        EXPECT_EQ(pc[0], 0.25f);
        EXPECT_EQ(pc[4 * 94 + 1], fShadow);
        GLint nProgram = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
        EXPECT_EQ(nProgram, 0);
        g_cConstantBuffer.ResetToDefaults();
    }
}
