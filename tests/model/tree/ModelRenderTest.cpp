#include "support/ShaderTestSupport.h"

#include "assets/Assets.h"
#include "assets/TextureStreamer.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeGrid.h"
#include "eye/EyeProperty.h"
#include "eye/Navigation.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "eye/ViewState.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/tree/ModelServices.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"
#include "scene/EyeLight.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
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
        m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), -1, nRow, nBucket,
                                         m_uiMaterial, &m_cSkin, 0, 0, 0);
    }
    // Its skin's range in the batch makes up the node's selection and control-point lists.
    void CollectGeometryBatches(int32_t, std::vector<CSkin*>& vSkins) override { vSkins.push_back(&m_cSkin); }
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
    // The material id its batch draws with (0: no material).
    uint32_t m_uiMaterial = 0;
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
    void AddCrossedQuads(uint32_t uiColor = 0xFF4080C0u, uint32_t uiMaterial = 0)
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
            pNode->m_uiMaterial = uiMaterial;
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
    rModel.SetRenderMode("_____Standard.fx");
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
        rModel.SetRenderMode("_____Standard.fx");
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

// The outline of a selection hugs its silhouette from outside: the silhouette is filled into the
// stencil and the wide yellow lines show only beyond it. Style 1 adds half-black lines over the
// selected geometry; the shadow pass draws no outline; the control points of the node under edit are
// round yellow points with a rim in the shader outline colour (black).
TEST_F(ModelRenderTest, SelectionOutlineLiesJustOutsideTheSilhouette)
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
    cSystem.m_bShowHeightIndicator = false;
    cSystem.SetGridShown(false);
    cSystem.ZoomAll();
    const int32_t nStyle = g_nSelectionStyle;
    g_nSelectionStyle = 0;

    auto At = [](const std::vector<uint8_t>& v, int x, int y) { return &v[(size_t(y) * k_nSize + x) * 4]; };
    auto IsBackground = [](const uint8_t* p)
    { return std::abs(p[0] - 51) <= 1 && std::abs(p[1] - 77) <= 1 && std::abs(p[2] - 102) <= 1; };
    auto IsYellow = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; };
    auto IsBlack = [](const uint8_t* p) { return p[0] < 30 && p[1] < 30 && p[2] < 30; };

    const std::vector<uint8_t> vPlain = RenderFrame(cSystem);
    std::vector<bool> vSilhouette(size_t(k_nSize) * k_nSize);
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
            vSilhouette[size_t(y) * k_nSize + x] = !IsBackground(At(vPlain, x, y));
    // Distance in pixels (the larger axis) from a pixel to the silhouette, up to 4.
    auto DistanceToSilhouette = [&](int x, int y)
    {
        for (int d = 0; d <= 4; ++d)
            for (int j = std::max(0, y - d); j <= std::min(k_nSize - 1, y + d); ++j)
                for (int i = std::max(0, x - d); i <= std::min(k_nSize - 1, x + d); ++i)
                    if (vSilhouette[size_t(j) * k_nSize + i])
                        return d;
        return 5;
    };

    CGenerator* g = rModel.m_vComputeOrder.back();
    g->SetSelected(true);
    rModel.m_bOutlineDirty = true;
    const std::vector<uint8_t> vSelected = RenderFrame(cSystem);
    int nYellow = 0, nInside = 0, nFar = 0;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
        {
            if (!IsYellow(At(vSelected, x, y)))
                continue;
            ++nYellow;
            const int d = DistanceToSilhouette(x, y);
            nInside += d == 0 ? 1 : 0;
            nFar += d > 3 ? 1 : 0;
        }
    EXPECT_GT(nYellow, 20);
    EXPECT_EQ(nInside, 0) << "no outline pixel covers the selected geometry";
    EXPECT_EQ(nFar, 0) << "the outline is at most three pixels wide";
    // Inside the silhouette the picture is the plain one.
    int nChangedInside = 0;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
            if (vSilhouette[size_t(y) * k_nSize + x] &&
                std::memcmp(At(vSelected, x, y), At(vPlain, x, y), 3) != 0)
                ++nChangedInside;
    EXPECT_EQ(nChangedInside, 0);

    // Style 1: the selected geometry's edges in half black over the surface, the outline still outside.
    g_nSelectionStyle = 1;
    rModel.m_bOutlineDirty = true;
    const std::vector<uint8_t> vStyle1 = RenderFrame(cSystem);
    int nDarkened = 0;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
        {
            const uint8_t* p = At(vStyle1, x, y);
            const uint8_t* q = At(vPlain, x, y);
            if (vSilhouette[size_t(y) * k_nSize + x] &&
                int(p[0]) + p[1] + p[2] + 30 < int(q[0]) + q[1] + q[2])
                ++nDarkened;
            if (IsYellow(p))
            {
                EXPECT_GT(DistanceToSilhouette(x, y), 0) << x << ", " << y;
            }
        }
    EXPECT_GT(nDarkened, 5);
    g_nSelectionStyle = 0;

    // The overlay pass alone, on a cleared target: an outline normally, none in the shadow pass.
    SViewState* pView = cSystem.GetActiveViewState();
    auto OverlayPass = [&](bool bShadowPass)
    {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        rModel.m_bShadowPass = bShadowPass;
        rModel.m_bOutlineDirty = true;
        const int32_t nPass = pView->m_nObjectPass;
        pView->m_nObjectPass = 1;
        rModel.Draw(pView, false);
        pView->m_nObjectPass = nPass;
        rModel.m_bShadowPass = false;
        std::vector<uint8_t> v(size_t(k_nSize) * k_nSize * 4);
        glReadPixels(0, 0, k_nSize, k_nSize, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
        int n = 0;
        for (int y = 0; y < k_nSize; ++y)
            for (int x = 0; x < k_nSize; ++x)
                n += IsYellow(At(v, x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(OverlayPass(false), 20);
    EXPECT_EQ(OverlayPass(true), 0);

    // A node under edit: its corners become round yellow points with a black rim, outside the
    // silhouette like the outline. Without it nothing is black.
    auto CountBlack = [&](const std::vector<uint8_t>& v)
    {
        int n = 0;
        for (int y = 0; y < k_nSize; ++y)
            for (int x = 0; x < k_nSize; ++x)
                n += IsBlack(At(v, x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(CountBlack(vSelected), 0);
    CNode* pTarget = g->GetNodes().front();
    pTarget->m_bValidPosition = true;
    ASSERT_TRUE(pTarget->IsVisibleInTree(false));
    rModel.m_pRayCastTarget = pTarget;
    rModel.m_bOutlineDirty = true;
    const std::vector<uint8_t> vTarget = RenderFrame(cSystem);
    EXPECT_GT(CountBlack(vTarget), 8) << "the rims of the control points";
    // Their yellow centres add to the outline's yellow.
    auto CountYellow = [&](const std::vector<uint8_t>& v)
    {
        int n = 0;
        for (int y = 0; y < k_nSize; ++y)
            for (int x = 0; x < k_nSize; ++x)
                n += IsYellow(At(v, x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(CountYellow(vTarget), CountYellow(vSelected) + 8);
    int nBlackInside = 0;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
            nBlackInside += IsBlack(At(vTarget, x, y)) && vSilhouette[size_t(y) * k_nSize + x] ? 1 : 0;
    EXPECT_EQ(nBlackInside, 0);
    rModel.m_pRayCastTarget = nullptr;
    // The outline colour is left black for the next pass.
    EXPECT_EQ(GetShaderOutlineColor()[0], 0.0f);
    EXPECT_EQ(GetShaderOutlineColor()[3], 1.0f);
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
    // The tone mapper is the model's light's: "ACES (luminance)" unless changed.
    ASSERT_NE(rModel.m_pLight, nullptr);
    const std::string P =
        c_strPrologue + FormatWindModeDefines(c_nWindModeVfx) + "\n#define TONEMAP_ACES_LUMINANCE\n";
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
    // The render pass leaves the wind to the frame (billboard and other offscreen pictures set theirs
    // themselves).
    m_pApp->operator->()->m_fTime = 20.0f;
    g_cConstantBuffer.m_afValues[378] = -1.0f;
    g_cConstantBuffer.m_afValues[578] = -1.0f;
    rModel.RenderPass(&sView);
    EXPECT_EQ(c[378], -1.0f);
    EXPECT_EQ(c[578], -1.0f);

    // The draw colour goes to the current colour and to its register.
    const float afColour[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    rModel.SetDrawColor(afColour);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[426 + i], afColour[i]);
    float afCurrent[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, afCurrent);
    EXPECT_FLOAT_EQ(afCurrent[1], 0.25f);
}

// Besides the view's values the frame constants carry the model's second user constant, put the
// shadow map the window rendered back on the shadow unit (a preview may have used the unit since) and
// end with the light's environment: its flag and three scales at floats 135-138, its texture on
// unit 8.
TEST_F(ModelRenderTest, FrameConstantsCarryTheSecondUserConstantTheShadowMapAndTheEnvironment)
{
    CTreeModel& rModel = m_pTree->model;
    ASSERT_NE(rModel.m_pLight, nullptr);
    EyeLight& rLight = *rModel.m_pLight;
    SViewState sView;
    sView.m_afDirection[1] = 1.0f;
    const float* c = g_cConstantBuffer.m_afValues;
    auto BoundOnUnit = [](int nUnit)
    {
        glActiveTexture(GL_TEXTURE0 + GLenum(nUnit));
        GLint nName = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nName);
        glActiveTexture(GL_TEXTURE0);
        return GLuint(nName);
    };
    GLuint auiTextures[3] = {};
    glGenTextures(3, auiTextures);
    for (GLuint uiTexture : auiTextures)
    {
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLuint uiShadow = auiTextures[0], uiOther = auiTextures[1], uiEnvironment = auiTextures[2];

    // The second user constant is the model's: every frame writes it, whatever the block held.
    const float afUser2[4] = {0.5f, -1.0f, 2.0f, 8.0f};
    std::copy(afUser2, afUser2 + 4, rModel.m_afUserShaderConstant2);
    g_cConstantBuffer.Set4(474, 9.0f, 9.0f, 9.0f, 9.0f);
    rModel.SetFrameShaderConstants(&sView);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[474 + i], afUser2[i]) << "float " << 474 + i;

    // The shadow map returns to unit 6 after something else took the unit; not in the shadow pass,
    // where it is the target being drawn, and not before the window rendered one.
    const struct
    {
        GLuint m_uiModelShadow;
        bool m_bShadowPass;
        GLuint m_uiExpected;
    } asShadowCases[] = {{uiShadow, false, uiShadow}, {uiShadow, true, uiOther}, {0, false, uiOther}};
    for (const auto& sCase : asShadowCases)
    {
        g_cConstantBuffer.SetTexture(uiOther, 6, false, false);
        rModel.m_uiShadowTexture = sCase.m_uiModelShadow;
        rModel.m_bShadowPass = sCase.m_bShadowPass;
        rModel.SetFrameShaderConstants(&sView);
        EXPECT_EQ(BoundOnUnit(6), sCase.m_uiExpected)
            << "shadow texture " << sCase.m_uiModelShadow << ", shadow pass " << sCase.m_bShadowPass;
    }
    rModel.m_bShadowPass = false;
    rModel.m_uiShadowTexture = 0;

    // The environment: the HDRI texture only with the ambient type HDRI and a texture; the scales as
    // the light's properties say.
    rLight.FindProperty("Environment:Ambient:Directional tint")->SetReal(0.75);
    rLight.FindProperty("Environment:Ambient:Specular scale")->SetReal(1.5);
    rLight.FindProperty("Environment:Ambient:Subsurface scale")->SetReal(3.0);
    const struct
    {
        int32_t m_nType;
        GLuint m_uiTexture;
        float m_fFlag;
    } asEnvironmentCases[] = {{1, uiEnvironment, 1.0f}, {0, uiEnvironment, 0.0f}, {1, 0, 0.0f}};
    for (const auto& sCase : asEnvironmentCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << sCase.m_nType << ", texture " << sCase.m_uiTexture);
        rLight.FindProperty("Environment:Ambient:Type")->SetInt(sCase.m_nType);
        rLight.m_uiEnvironmentTexture = sCase.m_uiTexture;
        g_cConstantBuffer.Set4(135, -1.0f, -1.0f, -1.0f, -1.0f);
        g_cConstantBuffer.SetTexture(uiOther, 8, false, false);
        rModel.SetFrameShaderConstants(&sView);
        EXPECT_EQ(c[135], sCase.m_fFlag);
        EXPECT_FLOAT_EQ(c[136], 0.75f);
        EXPECT_FLOAT_EQ(c[137], 1.5f);
        EXPECT_FLOAT_EQ(c[138], 3.0f);
        // Without the HDRI texture the unit gets the default environment, never the texture that was
        // there before.
        const GLuint uiBound = BoundOnUnit(8);
        if (sCase.m_fFlag > 0.0f)
            EXPECT_EQ(uiBound, uiEnvironment);
        else
        {
            EXPECT_NE(uiBound, uiEnvironment);
            EXPECT_NE(uiBound, uiOther);
        }
        GLint nActive = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &nActive);
        EXPECT_EQ(nActive, GL_TEXTURE0);
    }
    // The HDRI texture wraps around along S and stops at the poles along T.
    GLint nWrapS = 0, nWrapT = 0;
    glBindTexture(GL_TEXTURE_2D, uiEnvironment);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &nWrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &nWrapT);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(nWrapS, GL_REPEAT);
    EXPECT_EQ(nWrapT, GL_CLAMP_TO_EDGE);
    rLight.m_uiEnvironmentTexture = 0;
    for (int nUnit : {6, 8})
        g_cConstantBuffer.SetTexture(0, unsigned(nUnit), false, false);
    glDeleteTextures(3, auiTextures);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The facing matrix follows the view, or the light in the shadow pass (not while picking); the global
// copy for immediate-mode leaves is the matrix itself from the light and its transpose otherwise.
TEST_F(ModelRenderTest, FacingMatrixAndItsGlobalCopy)
{
    CTreeModel& rModel = m_pTree->model;
    SViewState sView;
    const float afView[3] = {0.6f, 0.0f, -0.8f};
    std::copy(afView, afView + 3, sView.m_afDirection);
    g_cConstantBuffer.Set4(106, 0.0f, -0.6f, 0.8f, 1.0f);
    auto Facing = [&](bool bShadowPass, bool bPicking)
    {
        rModel.m_bShadowPass = bShadowPass;
        sView.m_bPickRender = bPicking;
        rModel.UpdateFacingMatrix(&sView);
        rModel.m_bShadowPass = false;
        return std::vector<float>(rModel.m_afFacingMatrix, rModel.m_afFacingMatrix + 16);
    };
    auto Transposed = [](const std::vector<float>& v)
    {
        std::vector<float> t(16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t[size_t(4 * r + c)] = v[size_t(4 * c + r)];
        return t;
    };
    const std::vector<float> vFromView = Facing(false, false);
    EXPECT_EQ(std::vector<float>(g_afFacingMatrix, g_afFacingMatrix + 16), Transposed(vFromView));
    const std::vector<float> vFromLight = Facing(true, false);
    EXPECT_NE(vFromLight, vFromView);
    EXPECT_EQ(std::vector<float>(g_afFacingMatrix, g_afFacingMatrix + 16), vFromLight);
    // Picking during the shadow pass faces the view again.
    EXPECT_EQ(Facing(true, true), vFromView);
    EXPECT_EQ(std::vector<float>(g_afFacingMatrix, g_afFacingMatrix + 16), Transposed(vFromView));
    // A rotation: its columns stay unit length.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(vFromView[size_t(4 * c)] * vFromView[size_t(4 * c)] +
                        vFromView[size_t(4 * c + 1)] * vFromView[size_t(4 * c + 1)] +
                        vFromView[size_t(4 * c + 2)] * vFromView[size_t(4 * c + 2)],
                    1.0f, 1e-5f);
}

// Without a render mode the programs are built from the first file of the render-mode folder by name;
// a sub-folder listed before it is passed over.
TEST_F(ModelRenderTest, WithoutARenderModeTheFirstFileOfTheFolderIsUsed)
{
    CTreeModel& rModel = m_pTree->model;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(GetRenderModeFolder() + "0_Folder")));
    rModel.SetRenderMode("");
    EXPECT_TRUE(rModel.BuildRenderModeShaders());
    EXPECT_EQ(rModel.m_strRenderMode, "_____Standard.fx");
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
    // A tree whose centre lies in the camera's plane (here at the eye) has no picture position: it
    // surrounds the camera and gets full detail.
    for (const EyeVec3& vCentre : {EyeVec3(0, -10, 2), EyeVec3(3, -10, 2.5f)})
    {
        rModel.SetBoundingBox(EyeBounds(vCentre - EyeVec3(1, 1, 1), vCentre + EyeVec3(1, 1, 1)));
        rModel.m_fLodPreviewPosition = 0.5f;
        rModel.UpdatePreviewLod(&sView);
        EXPECT_EQ(rModel.m_fLodPreviewPosition, 0.0f) << vCentre.x;
        EXPECT_EQ(rModel.m_nShownLod, 0) << vCentre.x;
    }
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
    CExportProgressDialog* pProgress = CExportManager::Instance()->GetProgressDialog();
    ASSERT_NE(pProgress, nullptr);
    for (bool bExporting : {false, true})
        for (bool bLightmap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "lightmap " << bLightmap << ", export progress " << bExporting);
            pProgress->setVisible(bExporting);
            ASSERT_EQ(CExportManager::Instance()->IsProgressVisible(), bExporting);
            rModel.m_bLightmapRenderMode = bLightmap;
            rModel.m_bProxyCullPending = true;
            rModel.m_bNeedsCompute = true;
            rModel.RenderPass(&sView);
            ASSERT_FALSE(rModel.m_bNeedsCompute);
            // The ordinary view leaves the proxy culling to the idle step that follows the compute;
            // the lightmap view culls even while an export's progress shows (only the collision pass
            // waits for the export).
            EXPECT_EQ(rModel.m_bProxyCullPending, !bLightmap);
        }
    pProgress->hide();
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

namespace
{
// An occlusion volume builder that records the qualities it was asked for and makes every cell closed.
class CQualityRecordingVolume : public CModelOcclusion
{
  public:
    explicit CQualityRecordingVolume(CTreeModel* pModel) : m_pModel(pModel) {}
    void BuildOcclusionVolume(int nQuality) override
    {
        m_vQualities.push_back(nQuality);
        m_pModel->m_nOcclusionGridSize = 2;
        m_pModel->m_vOcclusionVolume.assign(8, SOcclusionCell{EyeVec3(0, 1, 0), 0.0f});
    }
    void ComputeOcclusionStatistics(SOcclusionStatistics&, const std::vector<CSkin*>&) override {}
    CTreeModel* m_pModel;
    std::vector<int> m_vQualities;
};
} // namespace

// The batch export computes the tree's ambient occlusion: the volume is built once with the light's
// quality and sampled into the rebuilt batches.
TEST_F(ModelRenderTest, BatchExportPreparationBakesTheAmbientOcclusion)
{
    AddCrossedQuads();
    CTreeModel& rModel = m_pTree->model;
    CQualityRecordingVolume* pBuilder = new CQualityRecordingVolume(&rModel);
    delete rModel.m_pOcclusion;
    rModel.m_pOcclusion = pBuilder;
    ASSERT_TRUE(rModel.PrepareBatchExport(nullptr));
    const int nQuality = rModel.m_pLight != nullptr ? rModel.m_pLight->GetAmbientOcclusionQuality() : 1;
    EXPECT_EQ(pBuilder->m_vQualities, std::vector<int>({nQuality}));
    const std::vector<std::pair<int, float>> vValues = VertexOcclusion(rModel.m_vComputeOrder.back());
    ASSERT_EQ(vValues.size(), 8u);
    for (const auto& [nQuad, fValue] : vValues)
        EXPECT_FLOAT_EQ(fValue, 0.0f) << nQuad;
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
            vPoints[size_t(i)]->EyeDisplayObject::SetSelected(c.m_szBefore[i] == 'x');
        rModel.m_bGrowControlPointSelection = c.m_bGrow;
        rModel.m_bShrinkControlPointSelection = c.m_bShrink;
        rModel.RenderPass(&sView);
        std::string strAfter;
        for (int i = 0; i < 7; ++i)
            strAfter += vPoints[size_t(i)]->IsSelected() ? 'x' : '.';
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
    rModel.SetRenderMode("_____Standard.fx");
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

// The render states of the transparency styles, the shadow pass and the render modes that draw
// accumulated layers. Every case runs from two opposite starting states, so that a state the style
// must leave alone shows as left alone and a state it must set shows as set.
TEST_F(ModelRenderTest, TransparencyStylesSetTheirRenderStates)
{
    CTreeModel& rModel = m_pTree->model;
    const bool bMultisample = GLEW_ARB_multisample != 0;
    constexpr int K = -1; // kept as it was
    struct SCase
    {
        int m_nStyle;
        bool m_bShadow, m_bOcclusion;
        const char* m_szMode;
        int m_nMultisample, m_nCoverage, m_nBlend, m_nAlphaTest, m_nDepth;
        GLenum m_eEquation; // 0: kept
        bool m_bLayerBlendFunc, m_bShadowAlphaFunc;
        int m_nErrorLines;
    };
    const SCase asCases[] = {
        {0, false, false, "_____Standard.fx", 1, 1, 0, 1, K, 0, false, false, 0},
        {1, false, false, "_____Standard.fx", K, 0, 0, 1, K, 0, false, false, 0},
        {2, false, false, "_____Standard.fx", K, 0, 1, 0, K, 0, false, false, 0},
        {3, false, false, "_____Standard.fx", K, 0, 1, 1, K, 0, false, false, 0},
        {4, false, false, "_____Standard.fx", K, 0, 0, 0, K, 0, false, false, 0},
        {7, false, false, "_____Standard.fx", K, K, K, K, K, 0, false, false, 1},
        // The shadow pass wins over every style, the occlusion render and the render mode.
        {0, true, false, "Overdraw.fx", 0, 0, 0, 0, K, 0, false, true, 0},
        {7, true, true, "Opacity.fx", 0, 0, 0, 0, K, 0, false, true, 0},
        // The occlusion volume's render changes nothing.
        {0, false, true, "Overdraw.fx", K, K, K, K, K, 0, false, false, 0},
        {-1, false, true, "_____Standard.fx", K, K, K, K, K, 0, false, false, 0},
        // The render modes after the style: opacity blends over the style's states without depth.
        {1, false, false, "Other/Opacity.fx", K, 0, 0, 1, 0, GL_FUNC_ADD, true, false, 0},
        {0, false, false, "Overdraw.fx", 1, 0, 1, 0, 0, GL_FUNC_ADD, true, false, 0},
        {4, false, false, "Other/Billboard_Subsurface_Amount.fx", K, 0, 1, 0, 0, GL_MAX, true, false, 0},
        // Both names: the subsurface test comes last and leaves MAX.
        {4, false, false, "Overdraw.Billboard_Subsurface_Amount.fx", K, 0, 1, 0, 0, GL_MAX, true, false, 0},
        // An invalid style still applies the render mode's states.
        {9, false, false, "Overdraw.fx", K, 0, 1, 0, 0, GL_FUNC_ADD, true, false, 1},
    };
    for (const SCase& c : asCases)
        for (bool bStartOn : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << "style " << c.m_nStyle << " shadow " << c.m_bShadow << " occlusion "
                         << c.m_bOcclusion << " " << c.m_szMode << " start " << bStartOn);
            const GLenum aeCaps[] = {GL_MULTISAMPLE, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_BLEND, GL_ALPHA_TEST,
                                     GL_DEPTH_TEST};
            for (GLenum e : aeCaps)
                bStartOn ? glEnable(e) : glDisable(e);
            const GLenum eStartEquation = bStartOn ? GL_FUNC_SUBTRACT : GL_MIN;
            glBlendEquation(eStartEquation);
            glBlendFunc(GL_ONE, GL_ZERO);
            glAlphaFunc(GL_LESS, 0.5f);
            rModel.m_nTransparencyStyle = c.m_nStyle;
            rModel.m_bShadowPass = c.m_bShadow;
            rModel.m_bOcclusionRender = c.m_bOcclusion;
            rModel.m_strRenderMode = c.m_szMode;
            CCapturedOutput cOutput(false);
            rModel.ApplyTransparencyStyle();
            const std::string strText = cOutput.Text();

            const int anExpected[] = {c.m_nMultisample, c.m_nCoverage, c.m_nBlend, c.m_nAlphaTest,
                                      c.m_nDepth};
            for (size_t i = 0; i < std::size(aeCaps); ++i)
            {
                // Without multisampling the two multisample states are never touched.
                const bool bMultisampleState = i < 2;
                const int nWanted = (anExpected[i] == K || (bMultisampleState && !bMultisample))
                                        ? (bStartOn ? 1 : 0)
                                        : anExpected[i];
                EXPECT_EQ(glIsEnabled(aeCaps[i]) == GL_TRUE ? 1 : 0, nWanted) << "state " << i;
            }
            GLint nEquation = 0, nSource = 0, nDest = 0, nSourceAlpha = 0, nDestAlpha = 0, nAlphaFunc = 0;
            glGetIntegerv(GL_BLEND_EQUATION_RGB, &nEquation);
            glGetIntegerv(GL_BLEND_SRC_RGB, &nSource);
            glGetIntegerv(GL_BLEND_DST_RGB, &nDest);
            glGetIntegerv(GL_BLEND_SRC_ALPHA, &nSourceAlpha);
            glGetIntegerv(GL_BLEND_DST_ALPHA, &nDestAlpha);
            glGetIntegerv(GL_ALPHA_TEST_FUNC, &nAlphaFunc);
            GLfloat fAlphaRef = 0.0f;
            glGetFloatv(GL_ALPHA_TEST_REF, &fAlphaRef);
            EXPECT_EQ(GLenum(nEquation), c.m_eEquation != 0 ? c.m_eEquation : eStartEquation);
            if (c.m_bLayerBlendFunc)
            {
                EXPECT_EQ(nSource, GL_SRC_ALPHA);
                EXPECT_EQ(nDest, GL_ONE_MINUS_SRC_ALPHA);
                EXPECT_EQ(nSourceAlpha, GL_ONE);
                EXPECT_EQ(nDestAlpha, GL_ONE);
            }
            else
            {
                EXPECT_EQ(nSource, GL_ONE);
                EXPECT_EQ(nDest, GL_ZERO);
            }
            EXPECT_EQ(nAlphaFunc, c.m_bShadowAlphaFunc ? GL_GREATER : GL_LESS);
            EXPECT_FLOAT_EQ(fAlphaRef, c.m_bShadowAlphaFunc ? 0.1f : 0.5f);
            const std::string strLine =
                "<error>[INTERNAL ERROR] Invalid transparency style [" + std::to_string(c.m_nStyle) + "].\n";
            size_t nLines = 0;
            for (size_t at = strText.find(strLine); at != std::string::npos;
                 at = strText.find(strLine, at + 1))
                ++nLines;
            EXPECT_EQ(nLines, size_t(c.m_nErrorLines)) << strText;
        }
    rModel.m_bShadowPass = false;
    rModel.m_bOcclusionRender = false;
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
}

// The light's tone mapper reaches every program as the prologue's last define, a changed tone mapper
// makes the programs stale, and each of the seven maps the lit tree to its own colour.
TEST_F(ModelRenderTest, LightsToneMapperIsCompiledIntoThePrograms)
{
    AddCrossedQuads(0xFF2050E0u);
    CTreeModel& rModel = m_pTree->model;
    ASSERT_NE(rModel.m_pLight, nullptr);
    EyeProperty* pTonemapper = rModel.m_pLight->FindProperty("Rendering:Tonemapper");
    ASSERT_NE(pTonemapper, nullptr);
    rModel.SetRenderMode("_____Standard.fx");
    MakeFramebuffer();
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_pTreeModel = &rModel;
    cSystem.AddObject(&rModel);
    cSystem.Resize(k_nSize, k_nSize);
    cSystem.InitializeGraphics();
    cSystem.m_nLabelMode = 2;
    cSystem.m_bShowHeightIndicator = false;
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.ZoomAll();

    const char* const aszDefines[] = {
        "TONEMAP_ACES",     "TONEMAP_ACES_LUMINANCE",     "TONEMAP_UNREAL", "TONEMAP_UNCHARTED",
        "TONEMAP_REINHARD", "TONEMAP_REINHARD_LUMINANCE", "TONEMAP_NONE"};
    const std::string strVariant = "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n";
    std::vector<std::array<int, 3>> vColours;
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(aszDefines[i]);
        pTonemapper->SetInt(i);
        EXPECT_EQ(rModel.m_pLight->GetTonemapperDefine(), aszDefines[i]);
        if (i > 0)
        {
            // Built with the previous tone mapper: the render pass finds them stale.
            ASSERT_FALSE(rModel.m_bRenderModesDirty);
            rModel.RenderPass(cSystem.GetActiveViewState());
            EXPECT_TRUE(rModel.m_bRenderModesDirty);
        }
        ASSERT_TRUE(rModel.BuildRenderModeShaders());
        EXPECT_FALSE(rModel.m_bRenderModesDirty);
        const std::string strKey = "_____Standard.fx" + c_strPrologue +
                                   FormatWindModeDefines(c_nWindModeVfx) + "\n#define " + aszDefines[i] +
                                   "\n" + strVariant;
        EXPECT_EQ(GetShaderCacheEntries().count(strKey), 1u) << strKey;
        const std::vector<uint8_t> vPixels = RenderFrame(cSystem);
        const uint8_t* p = &vPixels[(size_t(k_nSize / 2) * k_nSize + k_nSize / 2) * 4];
        vColours.push_back({p[0], p[1], p[2]});
    }
    // Every tone mapper gives the lit tree its own colour.
    for (size_t a = 0; a < vColours.size(); ++a)
        for (size_t b = a + 1; b < vColours.size(); ++b)
        {
            const int nDifference = std::abs(vColours[a][0] - vColours[b][0]) +
                                    std::abs(vColours[a][1] - vColours[b][1]) +
                                    std::abs(vColours[a][2] - vColours[b][2]);
            EXPECT_GT(nDifference, 2) << aszDefines[a] << " and " << aszDefines[b];
        }
    // A light that keeps its tone mapper leaves the programs as they are.
    rModel.RenderPass(cSystem.GetActiveViewState());
    EXPECT_FALSE(rModel.m_bRenderModesDirty);
}

// The hovered generator's outline: white, and yellow while the active window's navigation pick is
// pending (state 2).
TEST_F(ModelRenderTest, HoverOutlineTurnsYellowWhileANavigationPickIsPending)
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
    auto Count = [&](const std::vector<uint8_t>& v, bool bYellow)
    {
        int n = 0;
        for (size_t i = 0; i < v.size(); i += 4)
            n += (v[i] > 230 && v[i + 1] > 230 && (bYellow ? v[i + 2] < 40 : v[i + 2] > 230)) ? 1 : 0;
        return n;
    };
    rModel.m_pHoverObject = rModel.m_vComputeOrder.back();
    const struct
    {
        int32_t m_nState;
        bool m_bYellow;
    } asCases[] = {{0, false}, {2, true}, {1, false}};
    const int32_t nBefore = g_nNavigationPickState;
    for (const auto& c : asCases)
    {
        g_nNavigationPickState = c.m_nState;
        rModel.m_bHoverChanged = true;
        const std::vector<uint8_t> vPixels = RenderFrame(cSystem);
        EXPECT_GT(Count(vPixels, c.m_bYellow), 20) << c.m_nState;
        EXPECT_EQ(Count(vPixels, !c.m_bYellow), 0) << c.m_nState;
    }
    g_nNavigationPickState = nBefore;
    rModel.m_pHoverObject = nullptr;
}

namespace
{
// One branch vertex drawn as a point through the solid program of a wind mode, seen from above: the
// clip transform maps x and y in [-2, 2] onto the target. Answers where the point lands (x, y).
struct SWindProbe
{
    std::array<float, 4> m_afPosition = {0, 0, 0, 1};
    std::array<float, 12> m_afWords = {};
};

// Draws the probe through the program of a render-mode file and define text; answers where the point
// lands (x, y) and its red value (NAN when nothing was drawn).
std::array<float, 3> DrawProbe(const std::string& strFile, const std::string& strDefines,
                               const SWindProbe& rProbe, int nSize)
{
    SShaderProgram sProgram;
    EXPECT_EQ(LoadRenderModeShader(sProgram, strFile, strDefines, true), 0) << strDefines;
    const float R = 2.0f;
    const float afClip[16] = {1 / R, 0, 0, 0, 0, 1 / R, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1};
    g_cConstantBuffer.SetMatrix(0, afClip);
    g_cConstantBuffer.Set4(426, 1.0f, 1.0f, 1.0f, 1.0f);
    if (!BindShaderProgram(sProgram))
        return {NAN, NAN, NAN};
    glViewport(0, 0, nSize, nSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPointSize(1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint i = 1; i < 12; ++i)
    {
        glDisableVertexAttribArray(i);
        glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    glVertexAttrib4fv(6, rProbe.m_afWords.data());
    glVertexAttrib4fv(7, rProbe.m_afWords.data() + 4);
    glVertexAttrib4fv(8, rProbe.m_afWords.data() + 8);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, rProbe.m_afPosition.data());
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_POINTS, 0, 1);
    glDisableVertexAttribArray(0);
    UnbindShaderProgram();
    std::vector<uint8_t> vPixels(size_t(nSize) * nSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, nSize, nSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
    // The point is the one pixel whose alpha the draw wrote.
    double x = 0, y = 0, r = 0;
    int n = 0;
    for (int j = 0; j < nSize; ++j)
        for (int i = 0; i < nSize; ++i)
            if (vPixels[(size_t(j) * nSize + i) * 4 + 3] > 128)
            {
                x += i + 0.5;
                y += j + 0.5;
                r += vPixels[(size_t(j) * nSize + i) * 4];
                ++n;
            }
    if (n == 0)
        return {NAN, NAN, NAN};
    return {float((x / n / nSize * 2.0 - 1.0) * R), float((y / n / nSize * 2.0 - 1.0) * R), float(r / n)};
}

// The wind probe: the solid program of a wind mode.
std::array<float, 3> DrawWindProbe(int nMode, const SWindProbe& rProbe, int nSize)
{
    return DrawProbe("Unlit.fx",
                     c_strPrologue + FormatWindModeDefines(nMode) + "\n#define TONEMAP_NONE\n" +
                         "#define TREE_GEOM_BRANCH\n#define SHADER_SOLID\n",
                     rProbe, nSize);
}
} // namespace

// The vertex program reads the wind rows (from 144.z) as each wind mode lays them out, with the
// vertex's branch-wind words where the mode gives them; with the mode off the tree stands still
// whatever the rows still hold.
TEST_F(ModelRenderTest, VertexWindFollowsEachModesRowLayout)
{
    MakeFramebuffer();
    float* c = g_cConstantBuffer.m_afValues;
    const float afDirection[3] = {0.6f, 0.8f, 0.0f};
    struct SRow
    {
        int m_nRow;
        std::array<float, 4> m_afValues;
    };
    struct SCase
    {
        const char* m_szName;
        int m_nMode;
        float m_fStrength;
        std::vector<SRow> m_vRows;
        SWindProbe m_sProbe;
        float m_fExpected; // displacement along the wind direction
    };
    auto Probe = [](float z, std::array<float, 12> afWords = {})
    {
        SWindProbe s;
        s.m_afPosition = {0.0f, 0.0f, z, 1.0f};
        s.m_afWords = afWords;
        return s;
    };
    const std::array<float, 12> afLegacyWords = {250.25f, 50.5099f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::array<float, 12> afSdkWords = {0, 0, 0, 0, 0, 0.5f, 0, 0, 50.5099f, 50.5099f, 0, 0};
    const std::array<float, 12> afVfxWords = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0};
    // Rows of one mode that another mode must not read as its own.
    const std::vector<SRow> vBendingRows = {{1, {0.0f, 1.0f, 0.0f, 0.0f}}, {2, {0.0f, 0.5f, 2.0f, 1.0f}}};
    const SCase asCases[] = {
        // Legacy: row 2 (phase, distance, height, exponent): at the reference height the distance.
        {"legacy global",
         2,
         1.0f,
         {{1, {3.0f, 4.0f, 5.0f, 6.0f}}, {2, {0.0f, 0.5f, 2.0f, 1.0f}}},
         Probe(2.0f),
         0.5f},
        {"legacy at rest",
         0,
         1.0f,
         {{1, {3.0f, 4.0f, 5.0f, 6.0f}}, {2, {0.0f, 0.0f, 1.0f, 1.0f}}},
         Probe(2.0f),
         0.0f},
        {"legacy half height, exponent 2", 5, 1.0f, {{2, {0.0f, 0.8f, 2.0f, 2.0f}}}, Probe(1.0f), 0.2f},
        // Branch level 1: weight 0.25, phase a quarter turn (sin = 1), row 4 distance 2: 0.25 * 2 * 1.5.
        {"legacy branch level 1",
         1,
         1.0f,
         {{2, {0.0f, 0.0f, 1.0f, 1.0f}}, {4, {0.0f, 2.0f, 0.0f, 0.0f}}},
         Probe(0.0f, afLegacyWords),
         0.75f},
        // SDK: bounds from z 0 to 2, shared bend 0.25 of the span at the top.
        {"sdk global",
         6,
         1.0f,
         {{1, {-1.0f, -1.0f, 0.0f, 0.0f}}, {2, {1.0f, 1.0f, 2.0f, 0.0f}}, {4, {0.25f, 0.0f, 0.0f, 0.0f}}},
         Probe(2.0f),
         0.5f},
        {"sdk below the start height",
         6,
         1.0f,
         {{1, {-1.0f, -1.0f, 1.0f, 1.0f}}, {2, {1.0f, 1.0f, 3.0f, 0.0f}}, {4, {0.25f, 0.0f, 0.0f, 0.0f}}},
         Probe(0.5f),
         0.0f},
        // SDK branch level 2: weight word 5 (0.5) times row 8's bend 1.
        {"sdk branch level 2",
         6,
         1.0f,
         {{1, {-1.0f, -1.0f, 0.0f, 0.0f}}, {2, {1.0f, 1.0f, 2.0f, 0.0f}}, {8, {1.0f, 0.0f, 0.0f, 0.0f}}},
         Probe(0.0f, afSdkWords),
         0.5f},
        // Visual effects: inverse height 0.5, shared bend 0.5 at the top of the tree.
        {"vfx global",
         7,
         1.0f,
         {{1, {0.5f, 0.0f, 0.0f, 0.0f}}, {4, {0.5f, 0.0f, 0.0f, 0.0f}}},
         Probe(2.0f),
         1.0f},
        // Level 3: weight word 8 (0.5) x the level's scale (row 2.z 0.5) x row 10's bend 2.
        {"vfx level 3",
         7,
         1.0f,
         {{1, {0.5f, 0.0f, 0.0f, 0.0f}}, {2, {1.0f, 1.0f, 0.5f, 1.0f}}, {10, {2.0f, 0.0f, 0.0f, 0.0f}}},
         Probe(0.0f, afVfxWords),
         0.5f},
        // Lumberyard: strength 0.5 x bend 1 x the square of the relative height (1 at z 2).
        {"lumberyard",
         8,
         0.5f,
         {{1, {0.0f, 1.0f, 0.0f, 0.0f}}, {2, {0.0f, 0.5f, 0.0f, 0.0f}}},
         Probe(2.0f),
         0.5f},
        // Off: the rows a mode before left behind move nothing.
        {"off", c_nWindModeOff, 1.0f, vBendingRows, Probe(2.0f, afLegacyWords), 0.0f},
    };
    const float fPixel = 4.0f / float(k_nSize);
    const std::array<float, 3> afRest = DrawWindProbe(c_nWindModeOff, Probe(2.0f), k_nSize);
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        for (int i = 0; i < 4 * 21; ++i)
            c[578 + i] = 0.0f;
        for (int i = 0; i < 3; ++i)
            c[578 + i] = afDirection[i];
        c[581] = rCase.m_fStrength;
        for (const SRow& rRow : rCase.m_vRows)
            for (int i = 0; i < 4; ++i)
                c[578 + 4 * rRow.m_nRow + i] = rRow.m_afValues[size_t(i)];
        const std::array<float, 3> afAt = DrawWindProbe(rCase.m_nMode, rCase.m_sProbe, k_nSize);
        ASSERT_FALSE(std::isnan(afAt[0])) << "the point is drawn";
        EXPECT_NEAR(afAt[0] - afRest[0], afDirection[0] * rCase.m_fExpected, 1.5f * fPixel);
        EXPECT_NEAR(afAt[1] - afRest[1], afDirection[1] * rCase.m_fExpected, 1.5f * fPixel);
    }
    for (int i = 0; i < 4 * 21; ++i)
        c[578 + i] = 0.0f;
}

namespace
{
// Answers the document questions while a sample model is read, with generator list rows as in the
// program.
class CSampleLoadApp : public CHeadlessApp
{
  public:
    explicit CSampleLoadApp(CTreeDocument* pDocument) : m_pDocument(pDocument) {}
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    bool IsLoadingDocument() override { return m_pDocument->IsLoading(); }
    bool IsReadingModelFile() override { return m_pDocument->IsLoadingFile(); }

  private:
    CTreeDocument* m_pDocument;
};
} // namespace

// A sample tree of the real node kinds (Tree, branches with their spines, leaves) computed and drawn
// offscreen through its render-mode programs: the background around it, the tree's pixels where it
// stands, the same picture twice.
TEST_F(ModelRenderTest, SampleTreeDrawsOffscreenThroughTheRealPrograms)
{
    CTreeDocument cDocument;
    {
        EyeSysApp* pShaderApp = g_pSysApp;
        g_pSysApp = nullptr;
        {
            CSampleLoadApp cLoadApp(&cDocument);
            const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm";
            ASSERT_TRUE(cDocument.Open(strPath, false)) << strPath;
        }
        g_pSysApp = pShaderApp;
    }
    CTreeModel& rModel = cDocument.m_cTreeModel;
    // The wind's clock stands still: two frames see the same wind.
    (*m_pApp)->m_fTime = 2.0f;
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    ASSERT_GE(rModel.m_vGenerators.size(), 3u);
    const EyeBounds cBox = rModel.GetBoundingBox();
    ASSERT_TRUE(cBox.IsValid());
    ASSERT_GT(cBox.GetSize().z, 0.0f);

    rModel.SetRenderMode("_____Standard.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    MakeFramebuffer();
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_pTreeModel = &rModel;
    cSystem.AddObject(&rModel);
    cSystem.Resize(k_nSize, k_nSize);
    cSystem.InitializeGraphics();
    cSystem.m_nLabelMode = 2;
    cSystem.m_bShowHeightIndicator = false;
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.ZoomAll();
    auto Render = [&]()
    {
        // The render pass computes what is due and rebuilds the batches; the frame draws them.
        for (int i = 0; i < 3; ++i)
            rModel.RenderPass(cSystem.GetActiveViewState());
        cSystem.DrawFrame();
        glFinish();
        std::vector<uint8_t> vPixels(size_t(k_nSize) * k_nSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, k_nSize, k_nSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        return vPixels;
    };
    // The sample's textures stream in the background: the first frames show their placeholders, the
    // pass after the streamer finished uploads them.
    Render();
    if (CTextureStreamer* pStreamer =
            rModel.GetAssets() != nullptr ? rModel.GetAssets()->GetTextureStreamer() : nullptr)
    {
        QElapsedTimer cTimer;
        cTimer.start();
        while ((pStreamer->GetProgress(nullptr) || pStreamer->GetQueuedCount() > 0) &&
               cTimer.elapsed() < 20000)
            QThread::msleep(5);
    }
    const std::vector<uint8_t> vFirst = Render();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    auto IsBackground = [&](int x, int y)
    {
        const uint8_t* p = &vFirst[(size_t(y) * k_nSize + x) * 4];
        return std::abs(p[0] - 51) <= 1 && std::abs(p[1] - 77) <= 1 && std::abs(p[2] - 102) <= 1;
    };
    int nTree = 0;
    for (int y = 0; y < k_nSize; ++y)
        for (int x = 0; x < k_nSize; ++x)
            nTree += IsBackground(x, y) ? 0 : 1;
    EXPECT_GT(nTree, k_nSize * k_nSize / 100) << "the tree shows";
    // The framed tree leaves the view's corners and borders to the background.
    for (int i = 0; i < k_nSize; ++i)
    {
        EXPECT_TRUE(IsBackground(i, 0) && IsBackground(i, k_nSize - 1)) << i;
        EXPECT_TRUE(IsBackground(0, i) && IsBackground(k_nSize - 1, i)) << i;
    }
    EXPECT_EQ(Render(), vFirst) << "a second frame draws the same picture";
}

// The vertex's ambient occlusion (position w) reaches the surface as it is: 0 is fully occluded, not
// open. A render mode that shows it as grey, as the billboard's occlusion map does.
TEST_F(ModelRenderTest, VertexAmbientOcclusionReachesTheSurfaceUnchanged)
{
    MakeFramebuffer();
    m_pApp->WriteFile(
        "render_modes/Occlusion.fx",
        "vec4 RenderMode(SSurface s) { return vec4(vec3(s.fAmbientOcclusion), s.vBaseColor.a); }\n");
    g_cConstantBuffer.Set4(578, 0.0f, 0.0f, 1.0f, 0.0f);
    const std::string strDefines =
        c_strPrologue + FormatWindModeDefines(c_nWindModeOff) +
        "\n#define TONEMAP_NONE\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n";
    for (float fOcclusion : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        SWindProbe sProbe;
        sProbe.m_afPosition = {0.0f, 0.0f, 0.0f, fOcclusion};
        // Opaque white vertex colour, so that the alpha of the surface is 1.
        const std::array<float, 3> afAt = DrawProbe("Occlusion.fx", strDefines, sProbe, k_nSize);
        ASSERT_FALSE(std::isnan(afAt[2])) << fOcclusion;
        EXPECT_NEAR(afAt[2], 255.0f * fOcclusion, 2.0f) << fOcclusion;
    }
}

// The light's environment lights the tree only while it is in use (ambient type HDRI with a texture):
// then the map, its directional tint, specular scale and subsurface scale each change the picture;
// with the three-colour ambient the picture stays what it is whatever those values and unit 8 hold.
TEST_F(ModelRenderTest, LightEnvironmentLightsTheTreeOnlyWhileInUse)
{
    CTreeModel& rModel = m_pTree->model;
    ASSERT_NE(rModel.GetAssets(), nullptr);
    ASSERT_NE(rModel.m_pLight, nullptr);
    EyeLight& rLight = *rModel.m_pLight;
    // A glossy leaf material that lets green light through.
    CAssets& rAssets = *rModel.GetAssets();
    rAssets.AddMaterial("Leaf", 7);
    CAssets::SMaterial* pLeaf = rAssets.GetMaterial(7);
    ASSERT_NE(pLeaf, nullptr);
    pLeaf->m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(0.5f, 0.5f, 0.5f);
    pLeaf->m_aMaps[CAssets::eMapGloss].m_vColor = EyeVec3(0.8f, 0.0f, 0.0f);
    pLeaf->m_aMaps[CAssets::eMapSubsurfaceColor].m_vColor = EyeVec3(0.2f, 1.0f, 0.2f);
    pLeaf->m_aMaps[CAssets::eMapSubsurfaceAmount].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    AddCrossedQuads(0xFF000000u, 7);
    rModel.SetRenderMode("_____Standard.fx");
    ASSERT_TRUE(rModel.BuildRenderModeShaders());
    MakeFramebuffer();
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_pTreeModel = &rModel;
    cSystem.AddObject(&rModel);
    cSystem.Resize(k_nSize, k_nSize);
    cSystem.InitializeGraphics();
    cSystem.m_nLabelMode = 2;
    cSystem.m_bShowHeightIndicator = false;
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.ZoomAll();

    // An environment of two halves, blue sky over brown ground, the same in every roughness block.
    std::vector<float> vEnvironment(size_t(128) * 1024 * 3);
    auto FillEnvironment = [&](const float(&afSky)[3], const float(&afGround)[3])
    {
        for (int nRow = 0; nRow < 1024; ++nRow)
            for (int nColumn = 0; nColumn < 128; ++nColumn)
                for (int k = 0; k < 3; ++k)
                    vEnvironment[(size_t(nRow) * 128 + nColumn) * 3 + k] =
                        nRow % 128 >= 64 ? afSky[k] : afGround[k];
    };
    GLuint uiEnvironment = 0;
    glGenTextures(1, &uiEnvironment);
    auto UploadEnvironment = [&]
    {
        glBindTexture(GL_TEXTURE_2D, uiEnvironment);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, 128, 1024, 0, GL_RGB, GL_FLOAT, vEnvironment.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    FillEnvironment({0.2f, 0.5f, 1.5f}, {0.6f, 0.3f, 0.1f});
    UploadEnvironment();

    // The light's colour as the tree window writes it: orange, so that the tint shows.
    const float afLightColor[4] = {1.0f, 0.5f, 0.1f, 1.0f};
    struct SEnvironment
    {
        int32_t m_nType;
        bool m_bTexture;
        float m_fTint, m_fSpecular, m_fSubsurface;
    };
    auto Render = [&](const SEnvironment& e)
    {
        rLight.FindProperty("Environment:Ambient:Type")->SetInt(e.m_nType);
        rLight.FindProperty("Environment:Ambient:Directional tint")->SetReal(e.m_fTint);
        rLight.FindProperty("Environment:Ambient:Specular scale")->SetReal(e.m_fSpecular);
        rLight.FindProperty("Environment:Ambient:Subsurface scale")->SetReal(e.m_fSubsurface);
        rLight.m_uiEnvironmentTexture = e.m_bTexture ? uiEnvironment : 0;
        g_cConstantBuffer.Set4(131, afLightColor);
        // What unit 8 holds beforehand never shows: the light binds its own texture there.
        g_cConstantBuffer.SetTexture(uiEnvironment, 8, false, false);
        return RenderFrame(cSystem);
    };
    auto TreePixels = [&](const std::vector<uint8_t>& v)
    {
        int n = 0;
        for (size_t i = 0; i < v.size(); i += 4)
            n += (std::abs(v[i] - 51) > 1 || std::abs(v[i + 1] - 77) > 1 || std::abs(v[i + 2] - 102) > 1) ? 1
                                                                                                          : 0;
        return n;
    };

    const SEnvironment sDefaults = {0, true, 0.25f, 1.0f, 1.0f};
    const std::vector<uint8_t> vThreeColour = Render(sDefaults);
    ASSERT_GT(TreePixels(vThreeColour), k_nSize * k_nSize / 50);
    EXPECT_EQ(Render({0, true, 1.0f, 4.0f, 4.0f}), vThreeColour) << "three-colour ambient, other values";
    EXPECT_EQ(Render({1, false, 1.0f, 4.0f, 4.0f}), vThreeColour) << "HDRI chosen, but no texture built";

    const std::vector<uint8_t> vEnvironmentLit = Render({1, true, 0.25f, 1.0f, 1.0f});
    EXPECT_NE(vEnvironmentLit, vThreeColour);
    EXPECT_EQ(TreePixels(vEnvironmentLit), TreePixels(vThreeColour)) << "the same silhouette, lit otherwise";
    EXPECT_EQ(Render({1, true, 0.25f, 1.0f, 1.0f}), vEnvironmentLit) << "two frames alike";
    const struct
    {
        SEnvironment m_sEnvironment;
        const char* m_szChange;
    } asChanges[] = {
        {{1, true, 1.0f, 1.0f, 1.0f}, "directional tint"},
        {{1, true, 0.25f, 4.0f, 1.0f}, "specular scale"},
        {{1, true, 0.25f, 1.0f, 4.0f}, "subsurface scale"},
        {{1, true, 0.25f, 0.0f, 0.0f}, "no reflection, nothing through"},
    };
    for (const auto& c : asChanges)
        EXPECT_NE(Render(c.m_sEnvironment), vEnvironmentLit) << c.m_szChange;

    // The tree's pixels follow the map itself: a red sky over a green ground gives another picture,
    // the sky's colour a redder tree than the blue sky did.
    auto SumRedMinusBlue = [](const std::vector<uint8_t>& v)
    {
        long n = 0;
        for (size_t i = 0; i < v.size(); i += 4)
            n += long(v[i]) - long(v[i + 2]);
        return n;
    };
    FillEnvironment({1.5f, 0.2f, 0.1f}, {0.1f, 0.5f, 0.1f});
    UploadEnvironment();
    const std::vector<uint8_t> vRedSky = Render({1, true, 0.25f, 1.0f, 1.0f});
    EXPECT_NE(vRedSky, vEnvironmentLit);
    EXPECT_GT(SumRedMinusBlue(vRedSky), SumRedMinusBlue(vEnvironmentLit));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    rLight.m_uiEnvironmentTexture = 0;
    g_cConstantBuffer.SetTexture(0, 8, false, false);
    glDeleteTextures(1, &uiEnvironment);
}
