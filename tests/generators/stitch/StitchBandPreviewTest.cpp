// The band stitch's blend picture along the foot of the view, drawn offscreen: the child's surface in the
// child's material, the parent's blend skin laid over it in the parent's material through the band mask
// (a mask white on its left half, black on its right), the layers the "Show" row picks, and when the
// stitch draws the picture or asks the view to say how to see it.

#include "tests/generators/stitch/StitchTestModel.h"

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
constexpr int c_nPreviewSide = 200;

// The flat picture's colours: red for the child, blue for the parent, the backdrop black.
const std::array<int, 3> c_anChildColor = {220, 40, 30};
const std::array<int, 3> c_anParentColor = {30, 60, 210};

class StitchBandPreview : public TGLFramebufferTest<c_nPreviewSide>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nPreviewSide>::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        ClearShaderCache(false);
        ASSERT_TRUE(m_cFolder.isValid());
        m_pApp = std::make_unique<CScopedShaderApp>();
        m_pTree = std::make_unique<SStitchedChildModel>();
        m_pTree->model.SetRenderMode("Unlit.fx");
        ASSERT_TRUE(m_pTree->model.BuildRenderModeShaders());
        m_nChild = AddSolidMaterial("child", c_anChildColor);
        m_nParent = AddSolidMaterial("parent", c_anParentColor);
        // The band mask: white on the left half of the texture, black on the right.
        QImage cMask(64, 8, QImage::Format_RGB32);
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 8; ++y)
                cMask.setPixel(x, y, x < 32 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString strMask = m_cFolder.filePath("half_mask.png");
        ASSERT_TRUE(cMask.save(strMask, "PNG"));
        m_vSavedMasks = CTreeModel::GetBlendMaskList();
        CTreeModel::GetBlendMaskList() = {strMask.toStdString()};
    }
    void TearDown() override
    {
        CTreeModel::GetBlendMaskList() = m_vSavedMasks;
        UnbindShaderProgram();
        m_pTree.reset();
        ClearShaderCache(false);
        g_cConstantBuffer.ResetToDefaults();
        m_pApp.reset();
        TGLFramebufferTest<c_nPreviewSide>::TearDown();
    }

    int32_t AddSolidMaterial(const char* szName, const std::array<int, 3>& anColor)
    {
        CAssets* pAssets = m_pTree->model.GetAssets();
        EXPECT_NE(pAssets, nullptr);
        if (pAssets == nullptr)
            return 0;
        QImage cImage(16, 16, QImage::Format_ARGB32);
        cImage.fill(qRgba(anColor[0], anColor[1], anColor[2], 255));
        const QString strPath = m_cFolder.filePath(QString(szName) + ".png");
        EXPECT_TRUE(cImage.save(strPath, "PNG"));
        const unsigned nIndex = pAssets->AddMaterial(szName, -1);
        pAssets->GetMaterials()[nIndex].m_aMaps[CAssets::eMapColor].m_strTexFilename = strPath.toStdString();
        return pAssets->GetMaterials()[nIndex].m_nID;
    }

    // A flat square of two triangles over the unwrapped square (0, 0)-(1, 1), its place kept in the first
    // two values of its side records as both band skins keep it; its texture coordinates run the same way,
    // so the mask's left half lies over the picture's left half.
    static void MakeSquare(CSkin& rSkin, float fWeight)
    {
        std::vector<SSkinVertex> vVertices(4);
        const EyeVec2 avCorners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (int i = 0; i < 4; ++i)
        {
            SSkinVertex& v = vVertices[size_t(i)];
            v.m_vPosition = EyeVec3(avCorners[i].x, 0.0f, avCorners[i].y);
            v.m_vNormal = EyeVec3(0.0f, -1.0f, 0.0f);
            v.m_vTexCoords = avCorners[i];
            v.m_fLodDataW = fWeight;
        }
        rSkin.Reset();
        rSkin.AppendVertices(vVertices, {0, 1, 2, 0, 2, 3});
        for (int i = 0; i < 4; ++i)
            rSkin.m_pVertexExtras[i].m_vTexCoords2 = avCorners[i];
    }

    // The computed stitch with "Show" at nShow, made a known band: the child bake skin and the parent
    // blend skin both the unwrapped square (the parent's blend weight as given), the two solid
    // materials, and a band half as high as its mean circumference (the picture 100 x 50 pixels at
    // (50, 50) in the 200-pixel view).
    CStitchNode& PrepareStitch(int32_t nShow, float fWeight)
    {
        SStitchedChildModel& rTree = *m_pTree;
        SStitchedChildModel::SetInt(rTree.pStitches, "Band Region:Texture Blend:Show", nShow);
        EXPECT_TRUE(rTree.Compute());
        CStitchNode& r = *rTree.Stitch();
        MakeSquare(r.m_aBandSkins[0], 1.0f);
        MakeSquare(r.m_aBandSkins[3], fWeight);
        r.m_anMaterialIds[CStitchNode::eChildMaterialId] = m_nChild;
        r.m_anMaterialIds[CStitchNode::eParentMaterialId] = m_nParent;
        r.m_anMaterialIds[CStitchNode::eBandMaterialId] = -1;
        const float afRange[6] = {0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
        std::copy(afRange, afRange + 6, r.m_afChildTexRange);
        r.m_fStitchRadius = 1.0f;
        r.m_fMinRadius = 1.0f;
        r.m_vP0 = EyeVec3(0.0f, 0.0f, 0.0f);
        r.m_vP1 = EyeVec3(0.0f, 0.0f, 3.14159265f);
        r.m_bValidPosition = true;
        return r;
    }

    static void Clear()
    {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    QTemporaryDir m_cFolder;
    std::unique_ptr<CScopedShaderApp> m_pApp;
    std::unique_ptr<SStitchedChildModel> m_pTree;
    std::vector<std::string> m_vSavedMasks;
    int32_t m_nChild = 0;
    int32_t m_nParent = 0;
};

std::array<int, 3> MixColors(const std::array<int, 3>& a, const std::array<int, 3>& b, float t)
{
    std::array<int, 3> an{};
    for (size_t i = 0; i < 3; ++i)
        an[i] = int(std::lround(float(a[i]) * (1.0f - t) + float(b[i]) * t));
    return an;
}

void ExpectColor(const std::array<int, 3>& anSeen, const std::array<int, 3>& anWanted, const char* szWhere)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(anSeen[i], anWanted[i], 6) << szWhere << " channel " << i;
}
} // namespace

// Left half: under the white of the mask the parent's layer covers the child as far as its blend weight
// goes; right half: the black of the mask leaves the child. "Blends only" leaves the backdrop where the
// mask holds the layer back; "Background only" draws no layer.
TEST_F(StitchBandPreview, ParentLayerCoversTheChildThroughTheBandMask)
{
    const std::array<int, 3> c_anBlack = {0, 0, 0};
    const struct
    {
        int32_t nShow;
        float fWeight;
        std::array<int, 3> anLeft;
        std::array<int, 3> anRight;
    } asCases[] = {
        {0, 1.0f, c_anParentColor, c_anChildColor},
        {0, 0.5f, MixColors(c_anChildColor, c_anParentColor, 0.5f), c_anChildColor},
        {1, 1.0f, c_anParentColor, c_anBlack},
        {2, 1.0f, c_anChildColor, c_anChildColor},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message() << "show " << c.nShow << ", weight " << c.fWeight);
        CStitchNode& r = PrepareStitch(c.nShow, c.fWeight);
        // The scene's fog is on and its eye lies 1000 units off: the flat picture takes neither.
        float* pc = g_cConstantBuffer.m_afValues;
        pc[43] = -1000.0f;
        g_cConstantBuffer.Set4(446, 0.0f, 1.0f, 1.0f, 0.0f);
        g_cConstantBuffer.Set4(450, 0.0f, 1.0f, 0.0f, 1.0f);
        const float fBlendLayer = g_cConstantBuffer.m_afValues[c_nBlendLayerFloat];
        const float fFirst = g_cConstantBuffer.m_afValues[0];
        Clear();
        r.DrawBandTexturePreview();
        ExpectColor(FramebufferPixel(75, 75), c.anLeft, "left half");
        ExpectColor(FramebufferPixel(125, 75), c.anRight, "right half");
        // The black backdrop's rim, and the view beyond it untouched.
        ExpectColor(FramebufferPixel(47, 47), c_anBlack, "backdrop");
        ExpectColor(FramebufferPixel(75, 120), {128, 128, 128}, "above the picture");
        // The block's matrices and blend-layer switch are the scene's again.
        EXPECT_EQ(pc[c_nBlendLayerFloat], fBlendLayer);
        EXPECT_EQ(pc[0], fFirst);
        EXPECT_EQ(pc[43], -1000.0f);
        g_cConstantBuffer.ResetToDefaults();
    }
}

// The picture is drawn by a band stitch without a band material while it is selected; unselected in node
// editing it asks the view for the hint instead (in generator editing an unselected stitch shows only its
// icon). With a band material of its own, or "Show" at "Nothing", the view shows the band as it is: no
// picture and no hint.
TEST_F(StitchBandPreview, DrawsOnlyWhileSelectedAndWithoutABandMaterial)
{
    const struct
    {
        int32_t nShow;
        int32_t nBandMaterial;
        int nEditMode;
        bool bSelected;
        bool bPicture;
        bool bHint;
    } asCases[] = {
        {0, -1, 0, true, true, false},   {0, -1, 1, true, true, false},   {0, -1, 1, false, false, true},
        {0, -1, 0, false, false, false}, {0, 5, 1, true, false, false},   {0, 5, 1, false, false, false},
        {3, -1, 1, true, false, false},  {3, -1, 1, false, false, false},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "show " << c.nShow << ", band material " << c.nBandMaterial << ", edit mode "
                     << c.nEditMode << (c.bSelected ? ", selected" : ", not selected"));
        CStitchNode& r = PrepareStitch(c.nShow, 1.0f);
        r.m_anMaterialIds[CStitchNode::eBandMaterialId] = c.nBandMaterial;
        r.SetSelected(c.bSelected);
        g_pSysApp->SetEditMode(c.nEditMode);
        m_pTree->model.m_bStitchPreviewHint = false;
        Clear();
        r.DrawNode(false, 0, 0, nullptr);
        UnbindShaderProgram();
        const std::array<int, 3> anLeft = FramebufferPixel(75, 75);
        if (c.bPicture)
            ExpectColor(anLeft, c_anParentColor, "picture");
        else
            ExpectColor(anLeft, {128, 128, 128}, "no picture");
        EXPECT_EQ(m_pTree->model.m_bStitchPreviewHint, c.bHint);
        g_pSysApp->SetEditMode(0);
        r.SetSelected(false);
        m_pTree->pStitches->SetSelected(false);
    }
}
