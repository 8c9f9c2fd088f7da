#include "support/ShaderTestSupport.h"

#include "assets/Assets.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeGrid.h"
#include "eye/Navigation.h"
#include "eye/ShaderCache.h"
#include "eye/ViewState.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/ModelServices.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"
#include "support/GeneratorTestKinds.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A node kind whose skin is a fixed quad (four corners, colour as given) added to its generator's
// batches of kind 0.
class CQuadNode : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CQuadNode; }
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t, bool) override
    {
        m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), -1, nRow, nBucket, 0, &m_cSkin,
                                         0, 0, 0);
    }
    void SetQuad(const EyeVec3 (&avCorners)[4], const EyeVec3& vNormal, uint32_t uiColor = 0xFF4080C0u)
    {
        std::vector<SSkinVertex> vVertices(4);
        for (int i = 0; i < 4; ++i)
        {
            vVertices[size_t(i)].m_vPosition = avCorners[i];
            vVertices[size_t(i)].m_vNormal = vNormal;
            vVertices[size_t(i)].m_uiColor = uiColor;
        }
        m_cSkin.Reset();
        m_cSkin.AppendVertices(vVertices, {0, 1, 2, 0, 2, 3});
        EyeBounds cBounds;
        m_cSkin.ComputeBounds(cBounds);
        m_cSkin.SetBounds(cBounds);
    }
    // Records the overlay walk: the level of detail and the context each call got.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override
    {
        m_vOverlayCalls.push_back({nLod, pDrawContext});
        CTestStickNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
    }
    CSkin m_cSkin;
    std::vector<std::pair<int32_t, void*>> m_vOverlayCalls;
};

const std::string c_strPrologue = "#define NUM_SHADOW_SAMPLES 1\n#define GX_OPENGL 1\n#define "
                                  "GX_WIND_VURUDIZ 1\n#define GX_WIND_CODE_GPU\n";

class ModelRenderTest : public CGLTest
{
  protected:
    static constexpr int k_nSize = 96;

    void SetUp() override
    {
        CGLTest::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        ClearShaderCache(false);
        m_pApp = std::make_unique<CScopedShaderApp>();
        m_pTree = std::make_unique<STestTree>();
    }

    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (m_uiFramebuffer != 0)
        {
            glDeleteFramebuffers(1, &m_uiFramebuffer);
            glDeleteTextures(1, &m_uiTexture);
            glDeleteRenderbuffers(1, &m_uiDepth);
        }
        UnbindShaderProgram();
        m_pTree.reset();
        ClearShaderCache(false);
        g_cConstantBuffer.ResetToDefaults();
        m_pApp.reset();
    }

    // A generator of quad nodes below the root: two crossing upright quads, 2 wide and 3 high.
    void AddCrossedQuads(uint32_t uiColor = 0xFF4080C0u)
    {
        CQuadNode* pKind = new CQuadNode;
        CTreeModel& rModel = m_pTree->model;
        rModel.AddNodeTemplate(pKind);
        CGenerator* g = new CGenerator(&rModel, pKind);
        rModel.AddGenerator(g);
        rModel.CreateLink(m_pTree->pRootGenerator, g);
        g->SetLevel(1);
        g->EyePropertyContainer::Update();
        const EyeVec3 aavCorners[2][4] = {{{-1, 0, 0}, {1, 0, 0}, {1, 0, 3}, {-1, 0, 3}},
                                          {{0, -1, 0}, {0, 1, 0}, {0, 1, 3}, {0, -1, 3}}};
        for (int i = 0; i < 2; ++i)
        {
            CQuadNode* pNode = static_cast<CQuadNode*>(g->CreateNode(1));
            pNode->SetGenerator(g);
            g->AddNode(pNode);
            pNode->SetQuad(aavCorners[i], i == 0 ? EyeVec3(0, -1, 0) : EyeVec3(-1, 0, 0), uiColor);
        }
        rModel.RebuildGeneratorOrder();
        g->ResizeGeometryBatches(1);
        g->m_bUpdateDone = true;
        g->m_bPassRunning = false;
        g->m_bBatchesDirty = true;
        rModel.m_bNeedsCompute = false;
        rModel.m_bRebuildGeneratorBatches = true;
        rModel.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, 0), EyeVec3(1, 1, 3)));
    }

    void MakeFramebuffer()
    {
        glGenTextures(1, &m_uiTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_nSize, k_nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &m_uiDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uiDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, k_nSize, k_nSize);
        glGenFramebuffers(1, &m_uiFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uiTexture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uiDepth);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }

    // One frame as the tree window runs it: the model's render pass for the active view, then the
    // display system's frame. Answers the pixels, bottom row first.
    std::vector<uint8_t> RenderFrame(C3dDisplaySystem& rSystem)
    {
        m_pTree->model.RenderPass(rSystem.GetActiveViewState());
        rSystem.DrawFrame();
        glFinish();
        std::vector<uint8_t> vPixels(size_t(k_nSize) * k_nSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, k_nSize, k_nSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        return vPixels;
    }

    std::unique_ptr<CScopedShaderApp> m_pApp;
    std::unique_ptr<STestTree> m_pTree;
    GLuint m_uiFramebuffer = 0;
    GLuint m_uiTexture = 0;
    GLuint m_uiDepth = 0;
};
} // namespace

TEST_F(ModelRenderTest, ModelDrawsOffscreenThroughItsPrograms)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    rModel.SetRenderMode("_Standard.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    MakeFramebuffer();

    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_pTreeModel = &rModel;
    cSystem.AddObject(&rModel);
    cSystem.Resize(k_nSize, k_nSize);
    cSystem.InitializeGraphics();
    cSystem.m_nLabelMode = 2;
    // The picture is measured for the tree alone: the height ruler beside it stays out.
    cSystem.m_bShowHeightIndicator = false;
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.ZoomAll();

    const std::vector<uint8_t> vFirst = RenderFrame(cSystem);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Background (0.2, 0.3, 0.4) around the tree, the tree's own colour where it stands.
    auto Pixel = [&](const std::vector<uint8_t>& v, int x, int y)
    { return &v[(size_t(y) * k_nSize + x) * 4]; };
    auto IsBackground = [&](const uint8_t* p)
    { return std::abs(p[0] - 51) <= 1 && std::abs(p[1] - 77) <= 1 && std::abs(p[2] - 102) <= 1; };
    int nTree = 0, nMinX = k_nSize, nMaxX = -1, nMinY = k_nSize, nMaxY = -1;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
            if (!IsBackground(Pixel(vFirst, x, y)))
            {
                ++nTree;
                nMinX = std::min(nMinX, x);
                nMaxX = std::max(nMaxX, x);
                nMinY = std::min(nMinY, y);
                nMaxY = std::max(nMaxY, y);
            }
    EXPECT_GT(nTree, k_nSize * k_nSize / 50) << "the tree covers part of the view";
    EXPECT_LT(nTree, k_nSize * k_nSize / 2) << "and the background shows around it";
    EXPECT_GT(nMinX, 0);
    EXPECT_LT(nMaxX, k_nSize - 1);
    EXPECT_GT(nMinY, 0);
    EXPECT_LT(nMaxY, k_nSize - 1);
    // The framed tree stands in the middle of the view, and its pixels are lit: neither black nor the
    // background.
    const uint8_t* pCentre = Pixel(vFirst, k_nSize / 2, k_nSize / 2);
    EXPECT_FALSE(IsBackground(pCentre));
    EXPECT_GT(int(pCentre[0]) + pCentre[1] + pCentre[2], 30);

    // A second frame draws the same picture.
    const std::vector<uint8_t> vSecond = RenderFrame(cSystem);
    EXPECT_EQ(vSecond, vFirst);

    // Through the depth-only programs nothing of the tree reaches the colour buffer's own colours:
    // the normals render mode gives a different picture of the same silhouette.
    rModel.SetRenderMode("Normals.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    const std::vector<uint8_t> vNormals = RenderFrame(cSystem);
    EXPECT_NE(vNormals, vFirst);
    int nNormalsTree = 0;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
            nNormalsTree += IsBackground(Pixel(vNormals, x, y)) ? 0 : 1;
    EXPECT_EQ(nNormalsTree, nTree);
}

// Painted vertex colours tint the lit surface (bytes R, G, B, A from the lowest: 0xFF4080C0 is red
// over blue); the spine's default colour, black with full alpha, counts as unpainted and shades neutral.
TEST_F(ModelRenderTest, VertexColoursTintWhileTheDefaultBlackShadesNeutral)
{
    const struct
    {
        uint32_t m_uiColor;
        bool m_bTinted;
    } asCases[] = {{0xFF4080C0u, true}, {0xFF000000u, false}, {0x00000000u, false}};
    for (const auto& sCase : asCases)
    {
        m_pTree = std::make_unique<STestTree>();
        AddCrossedQuads(sCase.m_uiColor);
        CTreeModel& rModel = m_pTree->model;
        rModel.SetRenderMode("_Standard.fx");
        ASSERT_TRUE(rModel.BuildRenderModeShaders());
        if (m_uiFramebuffer == 0)
            MakeFramebuffer();
        C3dDisplaySystem cSystem(nullptr);
        cSystem.m_pTreeModel = &rModel;
        cSystem.AddObject(&rModel);
        cSystem.Resize(k_nSize, k_nSize);
        cSystem.InitializeGraphics();
        cSystem.m_nLabelMode = 2;
        for (int v = 0; v < 4; ++v)
            cSystem.GetGrid(v)->SetEnableRendering(false);
        cSystem.ZoomAll();
        const std::vector<uint8_t> vPixels = RenderFrame(cSystem);
        const uint8_t* p = &vPixels[(size_t(k_nSize / 2) * k_nSize + k_nSize / 2) * 4];
        const int r = p[0], g = p[1], b = p[2];
        // Geometry without a material shades with the default material's 80 % grey.
        EXPECT_GT(r + g + b, 60) << std::hex << sCase.m_uiColor << ": lit, not black";
        if (sCase.m_bTinted)
            EXPECT_GT(r, 2 * b + 5) << std::hex << sCase.m_uiColor;
        else
        {
            EXPECT_LE(std::abs(r - g), 8) << std::hex << sCase.m_uiColor;
            EXPECT_LE(std::abs(g - b), 8) << std::hex << sCase.m_uiColor;
        }
    }
}

TEST_F(ModelRenderTest, SelectedGeneratorGetsAYellowOutline)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    rModel.SetRenderMode("Unlit.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    MakeFramebuffer();
    C3dDisplaySystem cSystem(nullptr);
    cSystem.AddObject(&rModel);
    cSystem.Resize(k_nSize, k_nSize);
    cSystem.m_nLabelMode = 2;
    cSystem.SetGridShown(false);
    cSystem.ZoomAll();
    auto CountYellow = [&](const std::vector<uint8_t>& v)
    {
        int n = 0;
        for (size_t i = 0; i < v.size(); i += 4)
            n += (v[i] > 200 && v[i + 1] > 200 && v[i + 2] < 60) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(CountYellow(RenderFrame(cSystem)), 0);
    CGenerator* g = rModel.m_vComputeOrder.back();
    g->SetSelected(true);
    rModel.m_bOutlineDirty = true;
    const std::vector<uint8_t> vSelected = RenderFrame(cSystem);
    EXPECT_GT(CountYellow(vSelected), 20) << "the outline around the selected generator's geometry";
    // With the selection style 2 no outline is drawn.
    const int32_t nStyle = g_nSelectionStyle;
    g_nSelectionStyle = 2;
    EXPECT_EQ(CountYellow(RenderFrame(cSystem)), 0);
    g_nSelectionStyle = nStyle;
}

TEST_F(ModelRenderTest, PrologueDefinesAndProgramTable)
{
    CTreeModel& rModel = m_pTree->model;
    EXPECT_EQ(rModel.BuildShaderPrologue(), c_strPrologue);
    rModel.m_afScreenshotAssist[0] = 1.0f;
    EXPECT_EQ(rModel.BuildShaderPrologue(), c_strPrologue + "#define SCREENSHOT_ASSIST true\n");
    rModel.m_afScreenshotAssist[0] = 0.0f;
    // A legacy wind adds its 29 option flags, in their order.
    rModel.m_sWindState.m_nMode = 2;
    rModel.m_sWindState.m_sLegacy.m_abOptions[eWindOptionBranch1Whip] = true;
    const std::string strLegacy = rModel.BuildShaderPrologue();
    EXPECT_EQ(strLegacy.find(c_strPrologue + "#define GX_WIND_LEGACY_GLOBAL_WIND false\n"), 0u);
    EXPECT_NE(strLegacy.find(
                  "#define GX_WIND_LEGACY_BRANCH_1_TURBULENCE false\n#define GX_WIND_LEGACY_BRANCH_1_WHIP "
                  "true\n#define GX_WIND_LEGACY_BRANCH_1_OSC_COMPLEX false\n"),
              std::string::npos);
    const std::string strLast = "#define GX_WIND_LEGACY_VFX false\n";
    EXPECT_EQ(strLegacy.rfind(strLast), strLegacy.size() - strLast.size());
    rModel.m_sWindState.m_nMode = c_nWindModeVfx;
    EXPECT_EQ(FormatWindModeDefines(6),
              "#define GX_WIND_SHADER_MODE_LEGACY_CUSTOM 0\n#define GX_WIND_SHADER_MODE_LEGACY_BEST 0\n"
              "#define GX_WIND_SHADER_MODE_LEGACY_BETTER 0\n#define GX_WIND_SHADER_MODE_LEGACY_FAST 0\n"
              "#define GX_WIND_SHADER_MODE_LEGACY_FASTEST 0\n#define GX_WIND_SHADER_MODE_LEGACY_PALM 0\n"
              "#define GX_WIND_SHADER_MODE_SDK 1\n#define GX_WIND_SHADER_MODE_VFX 0\n"
              "#define GX_WIND_SHADER_MODE_LUMBERYARD 0\n#define GX_WIND_SHADER_MODE_OFF 0\n");

    rModel.SetRenderMode("Unlit.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    EXPECT_FALSE(rModel.m_bRenderModesDirty);
    // The programs are keyed by the file and the exact define text.
    // The wind mode lines are the model's wind object's: a new one blows visual-effects wind.
    ASSERT_NE(rModel.m_pFan, nullptr);
    const std::string P = c_strPrologue + FormatWindModeDefines(c_nWindModeVfx) + "\n#define TONEMAP_NONE\n";
    const auto& mapCache = GetShaderCacheEntries();
    for (const char* szVariant :
         {"#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
          "#define TREE_GEOM_BRANCH\n#define SHADER_DEPTH\n",
          "#define TREE_GEOM_BRANCH_BLEND\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
          "#define TREE_GEOM_FACINGLEAF2\n#define SHADER_SOLID\n",
          "#define TREE_GEOM_ZONE\n#define SHADER_DEPTH\n",
          "#define TREE_GEOM_STITCH_BLEND\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
          "#define MESH_GEOM\n #define SHADER_RENDER_MODE\n", "#define SHADER_ENVIRONMENT\n"})
        EXPECT_EQ(mapCache.count("Unlit.fx" + P + szVariant), 1u) << szVariant;
    EXPECT_EQ(mapCache.count("Unlit.fx" + c_strPrologue + "#define SHADER_VTF_CHECK\n"), 1u);

    const SModelShaderTable& t = *rModel.m_pShaderTable;
    for (int nKind : {11, 12, 13, 14, 19})
        for (int s = 0; s < eSlotCount; ++s)
            EXPECT_FALSE(t.m_aaKinds[nKind][s].IsValid()) << nKind;
    EXPECT_EQ(t.m_aaKinds[2][0].m_uiProgram, t.m_aaKinds[0][0].m_uiProgram);
    EXPECT_EQ(t.m_aaKinds[18][1].m_uiProgram, t.m_aaKinds[15][1].m_uiProgram);
    EXPECT_EQ(t.m_aaKinds[0][eSlotSolid].m_uiProgram, t.m_aaKinds[0][eSlotSecondSolid].m_uiProgram);
    EXPECT_NE(t.m_aaKinds[16][eSlotRenderMode].m_uiProgram, 0u);

    // The depth flag always binds slot 1; a flat colour binds slot 2; else slot 0; kind 11 binds nothing.
    const struct
    {
        bool bDepth, bFlat1, bFlat2;
        int nSlot;
    } aBinds[] = {{true, true, true, eSlotDepth},
                  {false, true, false, eSlotSolid},
                  {false, false, true, eSlotSolid},
                  {false, false, false, eSlotRenderMode}};
    for (const auto& b : aBinds)
    {
        ASSERT_TRUE(BindModelShader(&rModel, 6, b.bDepth, b.bFlat1, b.bFlat2));
        GLint nCurrent = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &nCurrent);
        EXPECT_EQ(GLuint(nCurrent), t.m_aaKinds[6][b.nSlot].m_uiProgram);
    }
    EXPECT_FALSE(BindModelShader(&rModel, 11, false, false, false));
    UnbindModelShader();
}

TEST_F(ModelRenderTest, BatchBuildFailuresStopAfterTheirRetries)
{
    CTreeModel& rModel = m_pTree->model;
    m_pApp->WriteFile("render_modes/Broken.fx", "vec4 RenderMode(SSurface s) { return nothing; }\n");
    rModel.SetRenderMode("Broken.fx");
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(rModel.BuildRenderModeShaders());
    const std::string strText = cOutput.Text();
    size_t nReports = 0;
    for (size_t at = strText.find("Failed to compile fragment shader"); at != std::string::npos;
         at = strText.find("Failed to compile fragment shader", at + 1))
        ++nReports;
    EXPECT_EQ(nReports, size_t(CTreeModel::c_nBatchShaderRetries));
    EXPECT_FALSE(rModel.m_pShaderTable->m_aaKinds[0][0].IsValid());
}

TEST_F(ModelRenderTest, FrameConstantsLandAtTheirRegisters)
{
    CTreeModel& rModel = m_pTree->model;
    SViewState sView;
    const float afProjection[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
    EyeMatrix4 cView = NavigationRotation(EyeVec3(0, 0, 1), 30.0f);
    cView[12] = 1.0f;
    cView[13] = -2.0f;
    cView[14] = -10.0f;
    std::memcpy(sView.m_afProjectionMatrix, afProjection, 64);
    std::memcpy(sView.m_afViewMatrix, cView.Data(), 64);
    EyeMatrix4 cInverse = cView;
    cInverse.Invert();
    std::memcpy(sView.m_afInverseViewMatrix, cInverse.Data(), 64);
    const float afEye[3] = {4, 5, 6}, afDirection[3] = {0, 1, 0};
    std::copy(afEye, afEye + 3, sView.m_afEye);
    std::copy(afDirection, afDirection + 3, sView.m_afDirection);
    sView.m_fFarPlane = 50.0f;
    rModel.m_fLodBlend = 0.25f;
    rModel.m_fLodPreviewPosition = 0.75f;
    rModel.m_nTransparencyStyle = 0;
    rModel.SetFrameShaderConstants(&sView);
    const float* c = g_cConstantBuffer.m_afValues;
    const EyeMatrix4 cProduct = NavigationMultiply(EyeMatrix4(afProjection), cView);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(c[i], cProduct[i]) << "register 0-3, float " << i;
        EXPECT_FLOAT_EQ(c[16 + i], cInverse[i]) << "register 4-7, float " << i;
    }
    const float afExpect[][2] = {{98, 4},  {99, 5},  {100, 6},     {101, 1},     {102, 0}, {103, 1},
                                 {104, 0}, {105, 0}, {370, 0.25f}, {371, 0.75f}, {382, 0}, {419, 1},
                                 {402, 0}, {405, 1}, {398, 0},     {399, 0},     {400, 0}, {401, 0}};
    for (const auto& e : afExpect)
        EXPECT_FLOAT_EQ(c[int(e[0])], e[1]) << "float " << e[0];

    // An orthographic view moves the camera back by the far distance; the shadow pass takes the light's
    // transform and sets its flag.
    sView.m_bOrthographic = true;
    rModel.m_bShadowPass = true;
    rModel.m_afLightViewProjection[5] = 7.0f;
    rModel.SetFrameShaderConstants(&sView);
    EXPECT_FLOAT_EQ(c[99], 5.0f - 50.0f);
    EXPECT_FLOAT_EQ(c[5], 7.0f);
    EXPECT_FLOAT_EQ(c[382], 1.0f);
    rModel.m_bShadowPass = false;

    // The depth reference of a tree: centre and half depth along the view.
    rModel.SetBoundingBox(EyeBounds(EyeVec3(-1, -2, 0), EyeVec3(3, 2, 8)));
    rModel.SetFrameShaderConstants(&sView);
    EXPECT_FLOAT_EQ(c[398], 1.0f);
    EXPECT_FLOAT_EQ(c[400], 4.0f);
    EXPECT_FLOAT_EQ(c[401], 2.0f);

    // The wind reset writes the time, and with the wind off the reset rows of the wind mode (visual
    // effects for a new model: direction x, inverse height and the four level scales 1) from 144.z on.
    m_pApp->operator->()->m_fTime = 12.5f;
    ASSERT_EQ(rModel.m_sWindState.m_nMode, c_nWindModeVfx);
    rModel.ResetWindSimulation(false);
    EXPECT_FLOAT_EQ(c[378], 12.5f);
    for (int i = 578; i < 578 + 4 * c_nVfxWindShaderRows; ++i)
        EXPECT_EQ(c[i], (i == 578 || i == 582 || (i >= 586 && i < 590)) ? 1.0f : 0.0f) << i;

    // The draw colour goes to the current colour and to its register.
    const float afColour[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    rModel.SetDrawColor(afColour);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[426 + i], afColour[i]);
    float afCurrent[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, afCurrent);
    EXPECT_FLOAT_EQ(afCurrent[1], 0.25f);
}

TEST_F(ModelRenderTest, LevelBatchesAreRebuiltOnlyWhenDue)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    CGenerator* g = rModel.m_vComputeOrder.back();
    rModel.m_bLodEnabled = true;
    rModel.m_nLodCount = 3;
    rModel.m_bPostComputeDue = true;
    rModel.m_fLodPreviewPosition = 0.0f;
    rModel.RebuildLodBatches(false);
    EXPECT_TRUE(rModel.m_bPostComputeDue) << "full detail previewed: nothing to do";
    rModel.RebuildLodBatches(true);
    EXPECT_FALSE(rModel.m_bPostComputeDue);
    EXPECT_EQ(g->m_vGeometryBatches.size(), 3u);
    EXPECT_FALSE(g->m_bBatchesDirty);
    // One level only: nothing, even when forced.
    rModel.m_nLodCount = 1;
    rModel.m_bPostComputeDue = true;
    rModel.RebuildLodBatches(true);
    EXPECT_TRUE(rModel.m_bPostComputeDue);
}

TEST_F(ModelRenderTest, PreviewLevelOfDetailStaysDefined)
{
    CTreeModel& rModel = m_pTree->model;
    SViewState sView;
    // One level: index 0, transition 1 - amount.
    rModel.m_nLodCount = 1;
    rModel.m_nLodPreviewMode = 0;
    rModel.m_fLodManualPosition = 0.3f;
    rModel.UpdatePreviewLod(&sView);
    EXPECT_EQ(rModel.m_nShownLod, 0);
    EXPECT_FLOAT_EQ(rModel.m_fLodBlend, 0.7f);
    // Four levels at amount 0.5: index 1, transition frac(3 x 0.5) = 0.5.
    rModel.m_nLodCount = 4;
    rModel.m_fLodManualPosition = 0.5f;
    rModel.UpdatePreviewLod(&sView);
    EXPECT_EQ(rModel.m_nShownLod, 1);
    EXPECT_FLOAT_EQ(rModel.m_fLodBlend, 0.5f);

    // Screen-area modes with an empty model: amount 0 and finite numbers.
    rModel.SetBoundingBox(EyeBounds());
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -10, 2, 0, 0, 2, 0, 0, 1);
    glGetDoublev(GL_MODELVIEW_MATRIX, sView.m_adModelview);
    glGetDoublev(GL_PROJECTION_MATRIX, sView.m_adProjection);
    glGetIntegerv(GL_VIEWPORT, sView.m_anViewport);
    for (int nMode : {1, 2})
    {
        rModel.m_nLodPreviewMode = nMode;
        rModel.UpdatePreviewLod(&sView);
        EXPECT_EQ(rModel.m_fLodPreviewPosition, 0.0f) << nMode;
        EXPECT_TRUE(std::isfinite(rModel.m_fLodBlend)) << nMode;
    }
    // A tree filling the view gets full detail; a tiny one the least.
    rModel.m_nLodPreviewMode = 1;
    rModel.SetBoundingBox(EyeBounds(EyeVec3(-4, -4, -2), EyeVec3(4, 4, 6)));
    rModel.UpdatePreviewLod(&sView);
    EXPECT_EQ(rModel.m_fLodPreviewPosition, 0.0f);
    rModel.SetBoundingBox(EyeBounds(EyeVec3(-0.01f, -0.01f, 1.99f), EyeVec3(0.01f, 0.01f, 2.01f)));
    rModel.UpdatePreviewLod(&sView);
    EXPECT_EQ(rModel.m_fLodPreviewPosition, 1.0f);
    EXPECT_EQ(rModel.m_nShownLod, 3);
}

namespace
{
// Counts the force lists the model hands over.
class CForceListenerGenerator : public CGenerator
{
  public:
    using CGenerator::CGenerator;
    void SyncForces(const std::vector<CForceObject*>& vForces) override
    {
        ++m_nSyncs;
        m_pLastList = &vForces;
        CGenerator::SyncForces(vForces);
    }
    int m_nSyncs = 0;
    const std::vector<CForceObject*>* m_pLastList = nullptr;
};
} // namespace

TEST_F(ModelRenderTest, RenderPassHandsAChangedForceListToEveryGenerator)
{
    CTreeModel& rModel = m_pTree->model;
    CQuadNode* pKind = new CQuadNode;
    rModel.AddNodeTemplate(pKind);
    auto* g = new CForceListenerGenerator(&rModel, pKind);
    rModel.AddGenerator(g);
    rModel.CreateLink(m_pTree->pRootGenerator, g);
    rModel.RebuildGeneratorOrder();
    rModel.m_bNeedsCompute = false;
    SViewState sView;

    rModel.RenderPass(&sView);
    EXPECT_EQ(g->m_nSyncs, 0) << "no change, no hand-over";
    rModel.MarkForcesChanged();
    rModel.RenderPass(&sView);
    EXPECT_EQ(g->m_nSyncs, 1);
    EXPECT_EQ(g->m_pLastList, &rModel.m_vForces);
    EXPECT_FALSE(rModel.m_bForcesChanged);
    rModel.RenderPass(&sView);
    EXPECT_EQ(g->m_nSyncs, 1);
}

TEST_F(ModelRenderTest, LightmapViewRunsTheStepsAfterItsComputeItself)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    SViewState sView;
    for (bool bLightmap : {false, true})
    {
        SCOPED_TRACE(bLightmap);
        rModel.m_bLightmapRenderMode = bLightmap;
        rModel.m_bProxyCullPending = true;
        rModel.m_bNeedsCompute = true;
        rModel.RenderPass(&sView);
        ASSERT_FALSE(rModel.m_bNeedsCompute);
        // The ordinary view leaves the proxy culling to the idle step that follows the compute.
        EXPECT_EQ(rModel.m_bProxyCullPending, !bLightmap);
    }
}

TEST_F(ModelRenderTest, OverlayPassWalksTheNodesAtTheShownLevel)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    rModel.SetRenderMode("Unlit.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    MakeFramebuffer();
    C3dDisplaySystem cSystem(nullptr);
    cSystem.AddObject(&rModel);
    cSystem.Resize(k_nSize, k_nSize);
    cSystem.SetGridShown(false);
    cSystem.ZoomAll();
    CGenerator* g = rModel.m_vComputeOrder.back();
    std::vector<CQuadNode*> vNodes;
    for (CNode* pNode : g->GetNodes())
        vNodes.push_back(static_cast<CQuadNode*>(pNode));
    ASSERT_EQ(vNodes.size(), 2u);
    // The quads hang from the root node, as computed nodes do.
    ASSERT_NE(rModel.m_pRootNode, nullptr);
    for (CQuadNode* pNode : vNodes)
        rModel.m_pRootNode->AddChild(pNode, true);

    RenderFrame(cSystem);
    for (CQuadNode* pNode : vNodes)
    {
        ASSERT_EQ(pNode->m_vOverlayCalls.size(), 1u) << "one overlay walk per frame";
        EXPECT_EQ(pNode->m_vOverlayCalls[0].first, rModel.m_nShownLod);
        EXPECT_NE(pNode->m_vOverlayCalls[0].second, nullptr);
        pNode->m_vOverlayCalls.clear();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The overlay pass on its own: a hidden root ends the walk; the shadow pass draws no overlays.
    SViewState sView;
    sView.m_nObjectPass = 1;
    auto Calls = [&vNodes]()
    {
        size_t n = 0;
        for (CQuadNode* pNode : vNodes)
            n += pNode->m_vOverlayCalls.size();
        for (CQuadNode* pNode : vNodes)
            pNode->m_vOverlayCalls.clear();
        return n;
    };
    rModel.Draw(&sView, false);
    EXPECT_EQ(Calls(), 2u);
    rModel.m_pRootNode->SetHidden(true);
    rModel.Draw(&sView, false);
    EXPECT_EQ(Calls(), 0u);
    rModel.m_pRootNode->SetHidden(false);
    rModel.m_bShadowPass = true;
    rModel.Draw(&sView, false);
    rModel.m_bShadowPass = false;
    EXPECT_EQ(Calls(), 0u);
}

namespace
{
// The ambient occlusion of every vertex of the crossed quads' batches, keyed by the vertex normal's
// dominant axis: 0 for the quad facing -y, 1 for the quad facing -x.
std::vector<std::pair<int, float>> VertexOcclusion(CGenerator* g)
{
    std::vector<std::pair<int, float>> vValues;
    for (TGeometryBatchBucket& rBucket : g->m_vGeometryBatches.front())
        for (auto& entry : rBucket)
        {
            CGpuBatch& rBatch = *entry.second;
            for (uint32_t v = 0; v < rBatch.GetVertexCount(); ++v)
            {
                SSkinVertex s;
                std::memcpy(&s, rBatch.m_aVertices.data() + size_t(v) * sizeof(SSkinVertex), sizeof(s));
                vValues.emplace_back(std::fabs(s.m_vNormal.y) > 0.5f ? 0 : 1, s.m_fAmbientOcclusion);
            }
        }
    return vValues;
}
} // namespace

TEST_F(ModelRenderTest, VertexOcclusionSamplesTheVolumeOffTheSurface)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    rModel.RebuildGeneratorBatches(0, false);
    CGenerator* g = rModel.m_vComputeOrder.back();
    ASSERT_EQ(VertexOcclusion(g).size(), 8u);

    // Before any volume exists nothing changes; clearing makes every vertex open.
    rModel.ClearAmbientOcclusion();
    rModel.ComputeVertexAmbientOcclusion();
    for (const auto& [nQuad, fValue] : VertexOcclusion(g))
        EXPECT_FLOAT_EQ(fValue, 1.0f) << nQuad;

    // A uniform volume: every cell with the same openness and open direction. The quad facing -y
    // looks along (0, -1, 0); the one facing -x is side-on to a direction in y.
    struct SCase
    {
        const char* m_szName;
        float m_fOpenness;
        EyeVec3 m_vDirection;
        bool m_bOneSided;
        float m_afExpected[2];
    };
    const SCase aCases[] = {
        {"open everywhere: the direction is not used", 1.0f, EyeVec3(0, -1, 0), true, {1.0f, 1.0f}},
        {"normal against the open direction keeps its openness", 0.5f, EyeVec3(0, 1, 0), true, {0.5f, 0.25f}},
        {"normal along it: nothing for a one-sided material", 0.5f, EyeVec3(0, -1, 0), true, {0.0f, 0.25f}},
        {"normal along it: all of it for a two-sided one", 0.5f, EyeVec3(0, -1, 0), false, {0.5f, 0.25f}},
        {"closed cells", 0.0f, EyeVec3(0, 1, 0), false, {0.0f, 0.0f}},
    };
    const SAssetServices sKept = g_sAssetServices;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        static bool s_bOneSided = false;
        s_bOneSided = c.m_bOneSided;
        g_sAssetServices.m_pfnGetMaterialTwoSided = [](CAssets*, int32_t, bool& rbTwoSided)
        {
            rbTwoSided = !s_bOneSided;
            return true;
        };
        rModel.m_nOcclusionGridSize = 4;
        rModel.m_vOcclusionVolume.assign(64, SOcclusionCell{c.m_vDirection, c.m_fOpenness});
        rModel.ComputeVertexAmbientOcclusion();
        for (const auto& [nQuad, fValue] : VertexOcclusion(g))
            EXPECT_NEAR(fValue, c.m_afExpected[nQuad], 1e-5f) << "quad " << nQuad;
    }
    g_sAssetServices = sKept;

    // A volume of the wrong size is no volume: the last values stay.
    rModel.m_vOcclusionVolume.resize(10);
    rModel.ComputeVertexAmbientOcclusion();
    for (const auto& [nQuad, fValue] : VertexOcclusion(g))
        EXPECT_FLOAT_EQ(fValue, 0.0f) << nQuad;
    rModel.ClearAmbientOcclusion();
    for (const auto& [nQuad, fValue] : VertexOcclusion(g))
        EXPECT_FLOAT_EQ(fValue, 1.0f) << nQuad;
}

TEST_F(ModelRenderTest, LevelRebuildSamplesOcclusionAndTheLightmapViewLaysOutAgain)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    CGenerator* g = rModel.m_vComputeOrder.back();
    rModel.m_nOcclusionGridSize = 2;
    rModel.m_vOcclusionVolume.assign(8, SOcclusionCell{EyeVec3(0, 1, 0), 0.5f});
    rModel.m_bLodEnabled = true;
    rModel.m_nLodCount = 2;
    rModel.m_bPostComputeDue = true;
    rModel.RebuildLodBatches(true);
    EXPECT_EQ(g->m_vGeometryBatches.size(), 2u);
    EXPECT_TRUE(rModel.m_bUnwrapStale);
    for (const auto& [nQuad, fValue] : VertexOcclusion(g))
        EXPECT_NEAR(fValue, nQuad == 0 ? 0.5f : 0.25f, 1e-5f) << nQuad;

    // The lightmap view brings the layout numbers up to date once they are stale; other views and
    // the occlusion capture leave them.
    SModelServiceFactories& rFactories = GetModelServiceFactories();
    const auto pfnKept = rFactories.m_pfnLayoutUnwrap;
    rFactories.m_pfnLayoutUnwrap = [](CTreeModel*, int32_t nRequested, int32_t& rnLayout, int32_t& rnDisplay)
    {
        rnLayout = 2 * nRequested;
        rnDisplay = 3 * nRequested;
    };
    SViewState sView;
    struct SCase
    {
        bool m_bLightmap, m_bOcclusionRender, m_bLaidOut;
    };
    for (const SCase& c : {SCase{false, false, false}, SCase{true, true, false}, SCase{true, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.m_bLightmap << c.m_bOcclusionRender);
        rModel.m_bUnwrapStale = true;
        rModel.m_nUnwrapLayoutSize = -1;
        rModel.m_bLightmapRenderMode = c.m_bLightmap;
        rModel.m_bOcclusionRender = c.m_bOcclusionRender;
        rModel.RenderPass(&sView);
        EXPECT_EQ(rModel.m_bUnwrapStale, !c.m_bLaidOut);
        if (c.m_bLaidOut)
        {
            const int32_t nRequested = rModel.GetTextureResolution();
            EXPECT_EQ(rModel.m_nUnwrapRequestedSize, nRequested);
            EXPECT_EQ(rModel.m_nUnwrapLayoutSize, 2 * nRequested);
            EXPECT_EQ(rModel.m_nUnwrapDisplaySize, 3 * nRequested);
        }
        else
            EXPECT_EQ(rModel.m_nUnwrapLayoutSize, -1);
    }
    rModel.m_bOcclusionRender = false;
    rFactories.m_pfnLayoutUnwrap = pfnKept;
}

TEST_F(ModelRenderTest, RenderPassServesControlPointGrowAndShrinkRequests)
{
    CTreeModel& rModel = m_pTree->model;
    rModel.m_bNeedsCompute = false;
    // One curve of seven points linked in a row.
    std::vector<std::unique_ptr<CControlPoint>> vPoints;
    for (int i = 0; i < 7; ++i)
        vPoints.push_back(std::make_unique<CControlPoint>());
    for (int i = 0; i < 7; ++i)
    {
        vPoints[size_t(i)]->m_pPrevPoint = i > 0 ? vPoints[size_t(i - 1)].get() : nullptr;
        vPoints[size_t(i)]->m_pNextPoint = i < 6 ? vPoints[size_t(i + 1)].get() : nullptr;
        rModel.AddControlPoint(vPoints[size_t(i)].get());
    }
    struct SCase
    {
        const char* m_szName;
        bool m_bGrow, m_bShrink;
        const char* m_szBefore;
        const char* m_szAfter;
    };
    const SCase aCases[] = {
        {"grow: one point each way", true, false, "...x...", "..xxx.."},
        {"grow at the ends of the curve", true, false, "x.....x", "xx...xx"},
        {"grow two runs", true, false, ".x...x.", "xxx.xxx"},
        {"shrink a run of five to its middle three", false, true, ".xxxxx.", "..xxx.."},
        {"shrink removes runs of one and two", false, true, "xx..x..", "......."},
        {"grow, then shrink, in that order", true, true, "..xx...", "..xx..."},
        {"no request: nothing", false, false, ".x.x...", ".x.x..."},
    };
    SViewState sView;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        for (int i = 0; i < 7; ++i)
            vPoints[size_t(i)]->m_bSelected = c.m_szBefore[i] == 'x';
        rModel.m_bGrowControlPointSelection = c.m_bGrow;
        rModel.m_bShrinkControlPointSelection = c.m_bShrink;
        rModel.RenderPass(&sView);
        std::string strAfter;
        for (int i = 0; i < 7; ++i)
            strAfter += vPoints[size_t(i)]->m_bSelected ? 'x' : '.';
        EXPECT_EQ(strAfter, c.m_szAfter);
        EXPECT_FALSE(rModel.m_bGrowControlPointSelection);
        EXPECT_FALSE(rModel.m_bShrinkControlPointSelection);
    }
    rModel.m_vControlPoints.clear();
}

namespace
{
GLuint CurrentProgram()
{
    GLint nProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    return GLuint(nProgram);
}
} // namespace

TEST_F(ModelRenderTest, PreviewAndObjectConstantsLandAtTheirRegisters)
{
    CTreeModel& rModel = m_pTree->model;
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    rModel.SetRenderMode("_Standard.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    QImage cImage(512, 256, QImage::Format_ARGB32);
    cImage.fill(qRgba(90, 120, 30, 255));
    const std::string strImage = cFolder.filePath("wide.png").toStdString();
    ASSERT_TRUE(cImage.save(QString::fromStdString(strImage), "PNG"));
    const unsigned nIndex = pAssets->AddMaterial("Wide", -1);
    pAssets->GetMaterials()[nIndex].m_aMaps[CAssets::eMapColor].m_strTexFilename = strImage;
    const int32_t nMaterial = pAssets->GetMaterials()[nIndex].m_nID;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float* c = g_cConstantBuffer.m_afValues;

    // The preview: camera at the eye looking at the origin, the fixed light, the texture's aspect.
    struct SCase
    {
        bool m_bSingleMap;
        float m_fAcross, m_fUp;
    };
    for (const SCase& s : {SCase{false, 2.0f, 1.0f}, SCase{true, 12.0f, 0.5f}})
    {
        SCOPED_TRACE(s.m_bSingleMap);
        const float afEye[3] = {3.0f, 4.0f, 0.0f};
        rModel.SetMaterialPreviewConstants(nMaterial, s.m_bSingleMap, false, afEye);
        const float afExpected[] = {3.0f, 4.0f, 0.0f, 1.0f, -0.6f, -0.8f, 0.0f, 1.0f};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(c[98 + i], afExpected[i], 1e-6f) << i;
        EXPECT_NEAR(c[106], 2.0f / std::sqrt(12.0f), 1e-6f);
        EXPECT_NEAR(c[107], -2.0f / std::sqrt(12.0f), 1e-6f);
        EXPECT_FLOAT_EQ(c[370], 1.0f);
        EXPECT_FLOAT_EQ(c[174], s.m_fAcross);
        EXPECT_FLOAT_EQ(c[173], s.m_fUp);
        EXPECT_NE(CurrentProgram(), 0u);
    }

    // An object: its matrix at registers 8-11 and, under an identity view, also as camera-to-world
    // without it; the given colour at 106.z with the solid program.
    EyeMatrix4 cObject;
    cObject.SetIdentity();
    cObject.SetTranslation(EyeVec3(1.0f, 2.0f, 3.0f));
    const float afColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    rModel.SetObjectShaderConstants(nMaterial, nullptr, cObject.Data(), true, afColor);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(c[32 + i], cObject.Data()[i]) << i;
        EXPECT_NEAR(c[16 + i], cObject.Data()[i], 1e-6f) << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(c[426 + i], afColor[i]);
    const GLuint uiSolid = CurrentProgram();
    rModel.SetObjectShaderConstants(nMaterial, nullptr, cObject.Data(), false, afColor);
    EXPECT_FLOAT_EQ(c[426], 1.0f);
    EXPECT_NE(CurrentProgram(), uiSolid);
}
