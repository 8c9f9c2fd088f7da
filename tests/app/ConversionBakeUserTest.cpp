// The mesh converter's layers in the real main window: the preview panel of the shipped scanned trunk
// shows the layers "Preview:Options" names as the user picks them in the property bar (one undo step
// each), and a bake writes maps in which the blend region lies over the top of the tile from full
// strength at its edge to nothing at its inner end, so that the tile's edges meet.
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

#include <algorithm>
#include <array>
#include <cmath>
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

    // The converter on the cylinder (radius 1, 0 to 8 up Z) from 1 to 5 up, its scan wearing a material
    // of the colour map cBark (and the grey colour value fColourValue), the tiling's top and bottom
    // blend masks both cMask, baked at 512 pixels
    // into maps.png (and its companions) in cFolder.
    void BakeTheCylinder(const QTemporaryDir& cFolder, const QImage& cBark, const QImage& cMask,
                         CConversionToolsNode*& rpConverter, float fColourValue = 1.0f)
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        const QString strBark = cFolder.filePath("bark.png");
        ASSERT_TRUE(cBark.save(strBark, "PNG"));
        CAssets* pAssets = rModel.GetAssets();
        const unsigned nIndex = pAssets->AddMaterial("scanned", -1);
        CAssets::SMaterialMap& rColour = pAssets->GetMaterials()[nIndex].m_aMaps[CAssets::eMapColor];
        rColour.m_strTexFilename = strBark.toStdString();
        rColour.m_vColor = EyeVec3(fColourValue, fColourValue, fColourValue);
        ConversionTest::CCylinderMeshNode::s_nMaterial = pAssets->GetMaterials()[nIndex].m_nID;
        const QString strMask = cFolder.filePath("mask.png");
        ASSERT_TRUE(cMask.save(strMask, "PNG"));
        m_vSavedMasks = CTreeModel::GetBlendMaskList();
        m_bMasksSaved = true;
        CTreeModel::GetBlendMaskList() = {strMask.toStdString()};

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
        rpConverter = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
        rpConverter->SetRegionPointWorld(CConversionToolsNode::ePointBottom, EyeVec3(0.0f, 0.0f, 1.0f));
        rpConverter->SetRegionPointWorld(CConversionToolsNode::ePointTop, EyeVec3(0.0f, 0.0f, 5.0f));
        ASSERT_TRUE(rModel.ComputeModel());
        ASSERT_TRUE(rpConverter->m_bValidPosition);

        float* pc = g_cConstantBuffer.m_afValues;
        pc[c_nBlendLayerFloat] = 0.0f;
        pc[c_nConversionBakeFloat] = 0.0f;
        float fAspect = 0.0f;
        const std::string strPath = cFolder.filePath("maps.png").toStdString();
        m_pWindow->MakeGLContextCurrent();
        ASSERT_EQ(rpConverter->BakeRegionMaps(fAspect, strPath), strPath);
        EXPECT_EQ(pc[c_nConversionBakeFloat], 0.0f);
        EXPECT_EQ(pc[c_nBlendLayerFloat], 0.0f);
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("maps_VertexDisplacement.png")));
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

// A cylinder in a material red over the texture's upper seven eighths and blue below (the cylinder's
// foot, up to 1), a region from 1 to 5 on it (all red) with the blue part below it as its blend region, and a
// mask white over the left half of the texture and black over the right. The blend layer is what makes the
// tile's top edge meet its foot: in the baked colour map it lies over the top of the tile in full at the edge
// (whatever the mask says) and fades to nothing at its inner end, the black half of the mask fading it
// sooner. The bake leaves the scene's switches as they were.
TEST_F(ConversionBakeUserTest, TheBakedColourMapCarriesTheBlendLayerThroughTheMask)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    // The material and the mask.
    QImage cBark(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            cBark.setPixel(x, y, y < 56 ? qRgba(220, 30, 30, 255) : qRgba(30, 30, 220, 255));
    QImage cMask(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            cMask.setPixel(x, y, x < 32 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    CConversionToolsNode* pConverter = nullptr;
    ASSERT_NO_FATAL_FAILURE(BakeTheCylinder(cFolder, cBark, cMask, pConverter));
    const CSkin& rBlend = pConverter->m_BlendSkin;
    ASSERT_GT(rBlend.m_uiNumIndices, 0u);
    QImage cColour(cFolder.filePath("maps.png"));
    ASSERT_FALSE(cColour.isNull());

    // Blend triangles wholly over one half of the mask, read at their centres (the image's top row is the
    // top of the tile): the layer's share of the colour there, from the blue over red the bake wrote
    // (sRGB-encoded, mixed in linear), by the distance from the tile's top edge in units of the blend
    // region's length.
    const auto Linear = [](int c) { return 255.0f * SrgbToLinear(static_cast<float>(c) / 255.0f); };
    const float fHigh = Linear(220), fLow = Linear(30);
    const float fRange = pConverter->m_aBlendRegions[0].m_fRelativeLength;
    ASSERT_GT(fRange, 0.05f);
    struct SSample
    {
        float m_fFromEdge;
        float m_fShare;
    };
    std::array<std::vector<SSample>, 2> avSamples; // white half, black half
    // Points spread over each blend triangle wholly over one half of the mask.
    for (uint32_t t = 0; t + 2 < rBlend.m_uiNumIndices; t += 3)
    {
        std::array<EyeVec2, 3> avPlace, avTexture;
        float fLowU = 1.0f, fHighU = 0.0f;
        for (uint32_t k = 0; k < 3; ++k)
        {
            const uint32_t i = rBlend.m_pIndices[t + k];
            avPlace[k] = rBlend.m_pVertexExtras[i].m_vTexCoords2;
            avTexture[k] = rBlend.m_pVertices[i].m_vTexCoords;
            fLowU = std::min(fLowU, rBlend.m_pVertices[i].m_vTexCoords.x);
            fHighU = std::max(fHighU, rBlend.m_pVertices[i].m_vTexCoords.x);
        }
        const bool bWhite = fLowU > 0.06f && fHighU<0.44f, bBlack = fLowU> 0.56f && fHighU < 0.94f;
        if (!(bWhite || bBlack))
            continue;
        constexpr int c_nSteps = 8;
        for (int a = 1; a < c_nSteps; ++a)
            for (int b = 1; a + b < c_nSteps; ++b)
            {
                const float fA = static_cast<float>(a) / c_nSteps, fB = static_cast<float>(b) / c_nSteps;
                const EyeVec2 vPlace = avPlace[0] * fA + avPlace[1] * fB + avPlace[2] * (1.0f - fA - fB);
                // Only where the layer is sure to be blue (the texture's lowest eighth, filtered).
                const float fTextureV =
                    avTexture[0].y * fA + avTexture[1].y * fB + avTexture[2].y * (1.0f - fA - fB);
                if (vPlace.x < 0.02f || vPlace.x > 0.98f || vPlace.y > 0.995f || fTextureV > 0.115f)
                    continue;
                const int x = static_cast<int>(vPlace.x * static_cast<float>(cColour.width()));
                const int y = static_cast<int>((1.0f - vPlace.y) * static_cast<float>(cColour.height()));
                if (y < 0 || y >= cColour.height())
                    continue;
                const QColor cSeen = cColour.pixelColor(x, y);
                const float fShare = (Linear(cSeen.blue()) - fLow) / (fHigh - fLow);
                avSamples[bWhite ? 0 : 1].push_back({(1.0f - vPlace.y) / fRange, fShare});
            }
    }
    for (size_t h = 0; h < 2; ++h)
    {
        SCOPED_TRACE(h == 0 ? "white mask" : "black mask");
        std::vector<SSample>& v = avSamples[h];
        ASSERT_GT(v.size(), 6u);
        std::sort(v.begin(), v.end(),
                  [](const SSample& a, const SSample& b) { return a.m_fFromEdge < b.m_fFromEdge; });
        int nEdge = 0, nEnd = 0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << v[i].m_fFromEdge << " of the range from the edge");
            // Full at the edge the tile's foot continues, nothing past the inner end.
            if (v[i].m_fFromEdge < 0.15f)
            {
                EXPECT_GT(v[i].m_fShare, 0.8f);
                ++nEdge;
            }
            if (v[i].m_fFromEdge > 0.92f)
            {
                EXPECT_LT(v[i].m_fShare, 0.2f);
                ++nEnd;
            }
        }
        // Fading on the way: each fifth of the range no stronger on average than the one nearer the edge.
        std::array<float, 5> afSum = {}, afCount = {};
        for (const SSample& c : v)
            if (c.m_fFromEdge >= 0.0f && c.m_fFromEdge < 1.0f)
            {
                const size_t k = static_cast<size_t>(c.m_fFromEdge * 5.0f);
                afSum[k] += c.m_fShare;
                afCount[k] += 1.0f;
            }
        float fNearer = 1.0f;
        for (size_t k = 0; k < afSum.size(); ++k)
        {
            if (afCount[k] == 0.0f)
                continue;
            const float fMean = afSum[k] / afCount[k];
            EXPECT_LE(fMean, fNearer + 0.05f) << "fifth " << k;
            fNearer = fMean;
        }
        EXPECT_GT(nEdge, 0);
        EXPECT_GT(nEnd, 0);
    }
    // Half way in, the black half of the mask has faded the layer further than the white half.
    auto ShareNear = [](const std::vector<SSample>& v, float fFromEdge)
    {
        float fSum = 0.0f;
        int n = 0;
        for (const SSample& s : v)
            if (std::fabs(s.m_fFromEdge - fFromEdge) < 0.15f)
            {
                fSum += s.m_fShare;
                ++n;
            }
        return n > 0 ? fSum / static_cast<float>(n) : -1.0f;
    };
    const float fWhiteMid = ShareNear(avSamples[0], 0.5f), fBlackMid = ShareNear(avSamples[1], 0.5f);
    ASSERT_GE(fWhiteMid, 0.0f);
    ASSERT_GE(fBlackMid, 0.0f);
    EXPECT_GT(fWhiteMid, fBlackMid + 0.1f);
}

// A region of one flat colour: the colour map holds the colour the scan's file holds (sRGB, as the
// material made from the maps reads it), in every channel and every texel, within two levels; with a
// grey colour value on the scan's colour map the texels are darkened as the view's linear shading
// darkens them. The data maps are not encoded: "Height" holds the material's plain 0.5; "Gloss"
// (0.25) and "Specular" (0.75 in sRGB) are their neutral values and left out.
TEST_F(ConversionBakeUserTest, AFlatColouredRegionBakesToTheSameSrgbColour)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    const auto Decode = [](int c) { return SrgbToLinear(static_cast<float>(c) / 255.0f); };
    const auto Encode = [](float f)
    { return 255.0f * (f <= 0.0031308f ? 12.92f * f : 1.055f * std::pow(f, 1.0f / 2.4f) - 0.055f); };
    struct SCase
    {
        float m_fColourValue;
        std::array<int, 3> m_anTexel;
    };
    for (const SCase& t : {SCase{1.0f, {200, 150, 100}}, SCase{0.6f, {230, 180, 160}}})
    {
        SCOPED_TRACE(testing::Message() << "colour value " << t.m_fColourValue);
        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        QImage cBark(16, 16, QImage::Format_ARGB32);
        cBark.fill(qRgba(t.m_anTexel[0], t.m_anTexel[1], t.m_anTexel[2], 255));
        QImage cMask(16, 4, QImage::Format_RGB32);
        cMask.fill(qRgb(255, 255, 255));
        CConversionToolsNode* pConverter = nullptr;
        ASSERT_NO_FATAL_FAILURE(BakeTheCylinder(cFolder, cBark, cMask, pConverter, t.m_fColourValue));
        std::array<int, 3> anExpected;
        for (size_t i = 0; i < 3; ++i)
            anExpected[i] =
                static_cast<int>(Encode(Decode(t.m_anTexel[i]) * SrgbToLinear(t.m_fColourValue)) + 0.5f);
        const QImage cMap(cFolder.filePath("maps.png"));
        ASSERT_FALSE(cMap.isNull());
        int nWorst = 0;
        QPoint cWorst;
        for (int y = 0; y < cMap.height(); ++y)
            for (int x = 0; x < cMap.width(); ++x)
            {
                const QRgb c = cMap.pixel(x, y);
                const int nOff =
                    std::max({std::abs(qRed(c) - anExpected[0]), std::abs(qGreen(c) - anExpected[1]),
                              std::abs(qBlue(c) - anExpected[2])});
                if (nOff > nWorst)
                    nWorst = nOff, cWorst = QPoint(x, y);
            }
        const QRgb c = cMap.pixel(cWorst);
        EXPECT_LE(nWorst, 2) << "at (" << cWorst.x() << ", " << cWorst.y() << "): (" << qRed(c) << ", "
                             << qGreen(c) << ", " << qBlue(c) << ") for (" << anExpected[0] << ", "
                             << anExpected[1] << ", " << anExpected[2] << ")";
        for (const char* szLeftOut : {"maps_Gloss.png", "maps_Specular.png"})
            EXPECT_FALSE(QFileInfo::exists(cFolder.filePath(szLeftOut))) << szLeftOut;
        const QImage cHeight(cFolder.filePath("maps_Height.png"));
        ASSERT_FALSE(cHeight.isNull());
        EXPECT_LE(std::abs(qGreen(cHeight.pixel(cHeight.width() / 2, cHeight.height() / 2)) - 128), 2);
    }
}

// The shipped scanned trunk's region baked: the displacement map runs smoothly down the tile, the
// blend layer at its top included (it faded in a row to nothing where its range ended before).
TEST_F(ConversionBakeUserTest, TheScannedTrunksDisplacementMapHasNoStepDownTheTile)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("ScannedTrunk.gxm"));
    CGenerator* pConverters = Named("Converter");
    ASSERT_NE(pConverters, nullptr);
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    auto* pConverter = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
    ASSERT_TRUE(pConverter->m_bValidPosition);
    ASSERT_GT(pConverter->m_BlendSkin.m_uiNumIndices, 0u);
    EyeProperty* pResolution = pConverters->FindProperty("Actions:Settings:Resolution");
    ASSERT_NE(pResolution, nullptr);
    pResolution->SetInt(0);
    pConverters->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strPath = cFolder.filePath("scan.png").toStdString();
    float fAspect = 0.0f;
    m_pWindow->MakeGLContextCurrent();
    ASSERT_EQ(pConverter->BakeRegionMaps(fAspect, strPath), strPath);
    const QImage cHeight =
        QImage(cFolder.filePath("scan_VertexDisplacement.png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(cHeight.isNull());
    ASSERT_GT(cHeight.height(), 100);
    std::vector<double> vRows;
    for (int y = 0; y < cHeight.height(); ++y)
    {
        double fSum = 0.0;
        for (int x = 0; x < cHeight.width(); ++x)
            fSum += qGray(cHeight.pixel(x, y));
        vRows.push_back(fSum / cHeight.width());
    }
    double fLargest = 0.0;
    int nAt = 0;
    for (size_t y = 1; y < vRows.size(); ++y)
        if (std::fabs(vRows[y] - vRows[y - 1]) > fLargest)
        {
            fLargest = std::fabs(vRows[y] - vRows[y - 1]);
            nAt = static_cast<int>(y);
        }
    EXPECT_LT(fLargest, 2.0) << "between rows " << nAt - 1 << " and " << nAt << " of " << vRows.size();
}
