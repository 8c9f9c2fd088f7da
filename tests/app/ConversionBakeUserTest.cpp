// The mesh converter's layers in the real main window: the preview panel of the shipped scanned trunk
// shows the layers "Preview:Options" names as the user picks them in the property bar (one undo step
// each), and a bake writes a colour map in which the blend region lies over the tiling region as far as
// its blend weight and the mask go.
#include "SaplingViewFixture.h"

#include "assets/Assets.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "eye/ConstantBuffer.h"
#include "generators/conversion/TopoHelper.h"
#include "model/tree/ModelShaders.h"
#include "tests/generators/conversion/ConversionTestSupport.h"
#include "tests/support/TemplateGenerator.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>

#include <array>
#include <optional>

namespace
{
class ConversionBakeUserTest : public CSaplingViewFixture
{
  protected:
    void TearDown() override
    {
        ConversionTest::CCylinderMeshNode::s_nMaterial = 0;
        if (m_bMasksSaved)
            CTreeModel::GetBlendMaskList() = m_vSavedMasks;
        CSaplingViewFixture::TearDown();
    }

    CGenerator* Named(const char* szName)
    {
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (pGenerator->GetName() == szName)
                return pGenerator;
        return nullptr;
    }

    void SelectOnly(CGenerator* pGenerator)
    {
        m_pTree->m_cTreeModel.SetAllSelected(false, true);
        pGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        m_pWindow->OnIdle();
    }

    // The property bar's choice box of szRow, shown.
    QComboBox* BarChoice(const char* szRow)
    {
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        QComboBox* pCombo = nullptr;
        (void)QTest::qWaitFor(
            [&]
            {
                m_pWindow->OnIdle();
                auto it = pBar->GetRows().find(szRow);
                if (it == pBar->GetRows().end())
                    return false;
                pBar->GetToolbox()->ScrollToItem(it->second, true);
                pCombo = qobject_cast<QComboBox*>(it->second->GetFocusWidget());
                return pCombo != nullptr && pCombo->isVisible();
            },
            5000);
        return pCombo;
    }

    std::vector<std::string> m_vSavedMasks;
    bool m_bMasksSaved = false;
};

bool IsPreviewBlack(const QColor& c)
{
    return c.red() < 10 && c.green() < 10 && c.blue() < 10;
}
} // namespace

// "Background only" fills the tile with the scanned bark and draws no blend layer; "Blends only" leaves
// the tile black but for the blend layer of the region above the tile; both together differ from the
// background alone just where the blend layer lies. Each choice is one undo step, and the preview leaves
// the scene's shading switches as it found them.
TEST_F(ConversionBakeUserTest, ThePreviewShowsTheLayersChosenInTheBar)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("ScannedTrunk.gxm"));
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CGenerator* pConverters = Named("Converter");
    ASSERT_NE(pConverters, nullptr);
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    auto* pConverter = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
    ASSERT_TRUE(pConverter->m_bValidPosition);
    ASSERT_GT(pConverter->m_BlendSkin.m_uiNumIndices, 0u) << "the sample's region has no blend layer";
    SelectOnly(pConverters);
    QComboBox* pOptions = BarChoice("Preview:Options");
    ASSERT_NE(pOptions, nullptr);
    ASSERT_EQ(pOptions->currentIndex(), 0);

    // The tile's pixels, from the panel's layout in the view (lower left origin).
    const QImage cFirst = m_pView->grabFramebuffer();
    int32_t C = 0, A = 0, F = 0;
    pConverter->GetPreviewLayout(cFirst.width(), cFirst.height(), C, A, F);
    ASSERT_GT(C, 20);
    ASSERT_GT(A, 20);
    auto Tile = [&]()
    {
        m_pView->grabFramebuffer();
        const QImage c = m_pView->grabFramebuffer();
        std::vector<QColor> v;
        for (int y = 52; y < 48 + A; ++y)
            for (int x = 52; x < 48 + C; ++x)
                v.push_back(c.pixelColor(x, c.height() - 1 - y));
        return v;
    };
    auto Lit = [](const std::vector<QColor>& v)
    { return std::count_if(v.begin(), v.end(), [](const QColor& c) { return !IsPreviewBlack(c); }); };
    const float* pc = g_cConstantBuffer.m_afValues;
    const std::vector<QColor> vBoth = Tile();
    EXPECT_EQ(pc[c_nConversionBakeFloat], 0.0f);
    EXPECT_EQ(pc[c_nBlendLayerFloat], 0.0f);

    // One key each in the choice box: the last entry, then one up, then one up again.
    const struct
    {
        Qt::Key eKey;
        int32_t nMode;
    } asSteps[] = {{Qt::Key_End, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0}};
    std::array<std::vector<QColor>, 3> avTiles;
    avTiles[0] = vBoth;
    for (const auto& s : asSteps)
    {
        SCOPED_TRACE(testing::Message() << "mode " << s.nMode);
        m_pTree->FlushPendingUndo();
        const size_t nSteps = m_pTree->m_vUndo.size();
        pOptions = BarChoice("Preview:Options");
        ASSERT_NE(pOptions, nullptr);
        pOptions->setFocus();
        QTest::keyClick(pOptions, s.eKey);
        ASSERT_TRUE(WaitForTree(rModel));
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
        EXPECT_EQ(pConverter->GetValueChoice(CConversionToolsNode::ePreviewOptions), s.nMode);
        avTiles[static_cast<size_t>(s.nMode)] = Tile();
    }
    Shot("ConverterPreview");
    const size_t nPixels = static_cast<size_t>((C - 4) * (A - 4));
    const std::vector<QColor>& vBackground = avTiles[2];
    const std::vector<QColor>& vBlends = avTiles[1];
    ASSERT_EQ(vBackground.size(), nPixels);
    ASSERT_EQ(vBlends.size(), nPixels);
    // The bark fills the tile; the blend layer alone covers part of it and leaves the rest black.
    EXPECT_GT(Lit(vBackground), static_cast<long>(nPixels * 9 / 10));
    EXPECT_GT(Lit(vBlends), static_cast<long>(nPixels / 50));
    EXPECT_LT(Lit(vBlends), Lit(vBackground));
    // The blend region (the mesh below the tile) lies along the tile's top edge, where the tile meets the
    // foot of the next one; the lower half of the tile shows none of it.
    const size_t nRow = static_cast<size_t>(C - 4);
    size_t nLowerLit = 0;
    for (size_t i = 0; i < nPixels / 2 / nRow * nRow; ++i)
        nLowerLit += IsPreviewBlack(vBlends[i]) ? 0 : 1;
    EXPECT_LT(nLowerLit, nPixels / 100);
    // The two layers together: the background alone wherever no blend layer lies.
    size_t nChangedWithoutBlend = 0;
    for (size_t i = 0; i < nPixels; ++i)
    {
        const QColor &a = avTiles[0][i], &b = vBackground[i];
        const bool bChanged =
            std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >
            12;
        nChangedWithoutBlend += bChanged && IsPreviewBlack(vBlends[i]) ? 1 : 0;
    }
    EXPECT_LT(nChangedWithoutBlend, nPixels / 100);

    // Three Ctrl+Z: the choice as it was.
    for (int i = 0; i < 3; ++i)
        m_pWindow->SlotUndo();
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    EXPECT_EQ(static_cast<CConversionToolsNode*>(pConverters->GetNodes().front())
                  ->GetValueChoice(CConversionToolsNode::ePreviewOptions),
              0);
}

// A cylinder in a material red below 70% of its height and blue above, a region from 1 to 5 on it (all
// red) with the part above it as its blend region, and a mask white over the left half of the texture
// and black over the right. The baked colour map, read back, is blue over red in proportion to the blend
// weight where the mask is white, and red where it is black. The bake leaves the scene's switches as
// they were.
TEST_F(ConversionBakeUserTest, TheBakedColourMapCarriesTheBlendLayerThroughTheMask)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    // The material and the mask.
    QImage cBark(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            cBark.setPixel(x, y, y < 57 ? qRgba(220, 30, 30, 255) : qRgba(30, 30, 220, 255));
    const QString strBark = cFolder.filePath("bark.png");
    ASSERT_TRUE(cBark.save(strBark, "PNG"));
    CAssets* pAssets = rModel.GetAssets();
    const unsigned nIndex = pAssets->AddMaterial("two tone", -1);
    pAssets->GetMaterials()[nIndex].m_aMaps[CAssets::eMapColor].m_strTexFilename = strBark.toStdString();
    ConversionTest::CCylinderMeshNode::s_nMaterial = pAssets->GetMaterials()[nIndex].m_nID;
    QImage cMask(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            cMask.setPixel(x, y, x < 32 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QString strMask = cFolder.filePath("left_half.png");
    ASSERT_TRUE(cMask.save(strMask, "PNG"));
    m_vSavedMasks = CTreeModel::GetBlendMaskList();
    m_bMasksSaved = true;
    CTreeModel::GetBlendMaskList() = {strMask.toStdString()};

    // The converter on the cylinder (radius 1, 0 to 8 up Z), at 512 pixels.
    auto Add = [&rModel](CNode* pTemplate, CGenerator* pParent, const char* szName)
    { return TestSupport::AddTemplateGenerator(rModel, pTemplate, pParent, szName); };
    CGenerator* pMeshes = Add(new ConversionTest::CCylinderMeshNode, rModel.FindTreeGenerator(), "Scan");
    CGenerator* pConverters = Add(new CConversionToolsNode, pMeshes, "Converter");
    for (const char* szRow :
         {"Actions:Settings:Resolution", "Region:Tiling:Top:Mask", "Region:Tiling:Bottom:Mask"})
    {
        EyeProperty* pRow = pConverters->FindProperty(szRow);
        ASSERT_NE(pRow, nullptr) << szRow;
        pRow->SetInt(0);
    }
    pConverters->EyePropertyContainer::Update();
    rModel.MarkAllDirty();
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    auto* pConverter = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
    pConverter->SetRegionPointWorld(CConversionToolsNode::ePointBottom, EyeVec3(0.0f, 0.0f, 1.0f));
    pConverter->SetRegionPointWorld(CConversionToolsNode::ePointTop, EyeVec3(0.0f, 0.0f, 5.0f));
    ASSERT_TRUE(rModel.ComputeModel());
    ASSERT_TRUE(pConverter->m_bValidPosition);
    const CSkin& rBlend = pConverter->m_BlendSkin;
    ASSERT_GT(rBlend.m_uiNumIndices, 0u);

    float* pc = g_cConstantBuffer.m_afValues;
    pc[c_nBlendLayerFloat] = 0.0f;
    pc[c_nConversionBakeFloat] = 0.0f;
    float fAspect = 0.0f;
    const std::string strPath = cFolder.filePath("maps.png").toStdString();
    m_pWindow->MakeGLContextCurrent();
    ASSERT_EQ(pConverter->BakeRegionMaps(fAspect, strPath), strPath);
    EXPECT_EQ(pc[c_nConversionBakeFloat], 0.0f);
    EXPECT_EQ(pc[c_nBlendLayerFloat], 0.0f);
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("maps_VertexDisplacement.png")));
    QImage cColour(QString::fromStdString(strPath));
    ASSERT_FALSE(cColour.isNull());

    // Blend triangles wholly in the blue part of the mesh and wholly over one half of the mask, read at
    // their centres (the image's top row is the top of the tile).
    // The bake writes the maps' colours linear.
    const auto Linear = [](int c)
    {
        const float f = static_cast<float>(c) / 255.0f;
        return 255.0f * (f <= 0.04045f ? f / 12.92f : std::pow((f + 0.055f) / 1.055f, 2.4f));
    };
    const float fHigh = Linear(220), fLow = Linear(30);
    int nWhite = 0, nBlack = 0;
    for (uint32_t t = 0; t + 2 < rBlend.m_uiNumIndices; t += 3)
    {
        EyeVec2 vPlace(0.0f, 0.0f), vTexture(0.0f, 0.0f);
        float fWeight = 0.0f, fHighV = 0.0f, fLowU = 1.0f, fHighU = 0.0f;
        for (uint32_t k = 0; k < 3; ++k)
        {
            const uint32_t i = rBlend.m_pIndices[t + k];
            const SSkinVertex& v = rBlend.m_pVertices[i];
            vPlace = vPlace + rBlend.m_pVertexExtras[i].m_vTexCoords2 * (1.0f / 3.0f);
            vTexture = vTexture + v.m_vTexCoords * (1.0f / 3.0f);
            fWeight += v.m_sBranchWind.m_afWords[1] / 3.0f;
            fHighV = std::max(fHighV, v.m_vTexCoords.y);
            fLowU = std::min(fLowU, v.m_vTexCoords.x);
            fHighU = std::max(fHighU, v.m_vTexCoords.x);
        }
        const bool bWhite = fLowU > 0.06f && fHighU<0.44f, bBlack = fLowU> 0.56f && fHighU < 0.94f;
        if (fHighV > 0.09f || !(bWhite || bBlack) || vPlace.x < 0.03f || vPlace.x > 0.97f ||
            vPlace.y < 0.03f || vPlace.y > 0.97f)
            continue;
        const int x = static_cast<int>(vPlace.x * static_cast<float>(cColour.width()));
        const int y = static_cast<int>((1.0f - vPlace.y) * static_cast<float>(cColour.height()));
        const QColor cSeen = cColour.pixelColor(x, y);
        const float a = bWhite ? fWeight : 0.0f;
        const int nRed = static_cast<int>(std::lround(fHigh * (1.0f - a) + fLow * a));
        const int nBlue = static_cast<int>(std::lround(fLow * (1.0f - a) + fHigh * a));
        SCOPED_TRACE(testing::Message() << "at (" << vPlace.x << ", " << vPlace.y << "), weight " << fWeight
                                        << (bWhite ? ", white mask" : ", black mask"));
        EXPECT_NEAR(cSeen.red(), nRed, 16);
        EXPECT_NEAR(cSeen.blue(), nBlue, 16);
        (bWhite ? nWhite : nBlack) += 1;
    }
    EXPECT_GT(nWhite, 3);
    EXPECT_GT(nBlack, 3);
}
