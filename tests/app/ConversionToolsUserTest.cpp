// The mesh converter in the real program: a converter on a cylinder mesh in the open model, whose
// "Make new material..." button bakes the region's maps into the file the user chooses and adds a material
// made from them to the model's assets.
#include "MainWindowTestSupport.h"
#include "SaplingViewFixture.h"
#include "assets/Assets.h"
#include "editors/AssetMaterialPane.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "generators/conversion/TopoHelper.h"
#include "generators/stitch/StitchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "platform/QtOpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/BarRowSteps.h"
#include "tests/generators/conversion/ConversionTestSupport.h"
#include "tests/support/TemplateGenerator.h"
#include "widgets/MessageConsole.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QTemporaryDir>

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace
{
class ConversionToolsUserTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        const QString strModel = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        m_pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTreeWindow, nullptr);
    }
    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // A generator of the kind TKind below pParent in the open model.
    template <class TKind> CGenerator* AddGeneratorOf(CGenerator* pParent, const char* szName)
    {
        CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
        return TestSupport::AddTemplateGenerator(rModel, new TKind, pParent, szName);
    }

    // A cylinder mesh generator carrying a converter whose region runs from fBottom to fTop up the
    // cylinder's axis, computed; fnSettings sets the converter generator's rows before the first compute.
    // The converter node, or null when it did not come out.
    CConversionToolsNode* AddConverterOnCylinder(float fBottom, float fTop,
                                                 const std::function<void(CGenerator*)>& fnSettings = {})
    {
        CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
        CGenerator* pMeshes =
            AddGeneratorOf<ConversionTest::CCylinderMeshNode>(rModel.FindTreeGenerator(), "Scanned trunk");
        m_pConverters = AddGeneratorOf<CConversionToolsNode>(pMeshes, "Converter");
        if (fnSettings)
            fnSettings(m_pConverters);
        rModel.MarkAllDirty();
        EXPECT_TRUE(rModel.ComputeModel());
        if (m_pConverters->GetNodes().size() != 1u)
            return nullptr;
        auto* pConverter = static_cast<CConversionToolsNode*>(m_pConverters->GetNodes().front());
        pConverter->SetRegionPointWorld(CConversionToolsNode::ePointBottom, EyeVec3(0.0f, 0.0f, fBottom));
        pConverter->SetRegionPointWorld(CConversionToolsNode::ePointTop, EyeVec3(0.0f, 0.0f, fTop));
        EXPECT_TRUE(rModel.ComputeModel());
        return pConverter;
    }

    // The shown window's tree view, resized to cSize.
    CDisplaySystemWidget* ShowViewOfSize(const QSize& cSize)
    {
        m_pWindow->resize(1000, 800);
        m_pWindow->show();
        QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
        auto* pGroup =
            pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
        if (pGroup == nullptr)
            return nullptr;
        auto* pView = pGroup->GetView();
        pView->resize(cSize);
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        return pView;
    }

    // Presses the property bar's button of szRow of pGenerator as a user does: the window shown, the
    // generator chosen, the button clicked with the mouse.
    void ClickRow(CGenerator* pGenerator, const char* szRow)
    {
        if (!m_pWindow->isVisible())
        {
            m_pWindow->resize(1000, 800);
            m_pWindow->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        }
        m_pTreeWindow->m_cTreeModel.SetAllSelected(false, true);
        pGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        QPushButton* pButton = TestSupport::ShownBarRowWidget<QPushButton>(*m_pWindow, szRow, true);
        ASSERT_NE(pButton, nullptr) << szRow << ": no enabled button shows for the row";
        QTest::mouseClick(pButton, Qt::LeftButton);
    }

    CGenerator* m_pConverters = nullptr;
    QTemporaryDir m_cDir;
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CModalAnswerer m_cAnswerer;
    CTreeWindow* m_pTreeWindow = nullptr;
};
} // namespace

namespace
{
// The OpenGL pack values that decide how far past its first row an image read writes into the
// caller's buffer: the row length and the skipped rows and pixels.
std::array<GLint, 3> PackRowState()
{
    std::array<GLint, 3> a = {};
    const GLenum aeNames[3] = {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS};
    for (size_t i = 0; i < a.size(); ++i)
        glGetIntegerv(aeNames[i], &a[i]);
    return a;
}
} // namespace

// The bar's "Export maps..." button writes the region's maps and adds nothing; "Make new material..."
// bakes the region into the chosen file and adds a material from it, its map slots filled from the maps
// written; the bake
// leaves the context's pack row state as it found it (a pack row length of the bake's width left
// behind made the next read of a small texture write far past its buffer).
TEST_F(ConversionToolsUserTest, MakeNewMaterialBakesTheRegionAndAddsAMaterial)
{
    CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
    CConversionToolsNode* pConverter = AddConverterOnCylinder(2.0f, 6.0f);
    ASSERT_NE(pConverter, nullptr);
    CGenerator* pConverters = m_pConverters;
    ASSERT_GT(pConverter->m_TilingSkin.m_uiNumVertices, 0u);

    const size_t nMaterials = rModel.GetAssets()->GetMaterials().size();
    // "Export maps..." writes the maps and adds nothing.
    m_cAnswerer.m_strFile = m_cDir.filePath("export.png");
    ASSERT_NO_FATAL_FAILURE(ClickRow(pConverters, "Actions:Export maps..."));
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("export.png")));
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("export_VertexDisplacement.png")));
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials);
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("export_Height.png")));

    m_cAnswerer.m_strFile = m_cDir.filePath("bark.png");
    m_pWindow->MakeGLContextCurrent();
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    ASSERT_NO_FATAL_FAILURE(ClickRow(pConverters, "Actions:Make new material..."));
    m_pWindow->MakeGLContextCurrent();
    EXPECT_EQ(PackRowState(), (std::array<GLint, 3>{0, 0, 0}));
    // The press's undo step ends, as the program's idle pass ends it.
    m_pTreeWindow->FlushPendingUndo();

    EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("bark.png")));
    ASSERT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 1);
    const CAssets::SMaterial& rMaterial = rModel.GetAssets()->GetMaterials().back();
    EXPECT_EQ(rMaterial.m_strName, "bark");
    // The bake writes the colour, height and vertex displacement maps: the material takes the colour
    // map and, the height going into the material, the vertex displacement as its height; every other
    // slot stays empty.
    auto ExpectMaps = [this](const CAssets::SMaterial& r, const char* szColour, const char* szHeight)
    {
        for (int m = 0; m < CAssets::eMapCount; ++m)
        {
            const std::string strWanted = m == CAssets::eMapColor    ? m_cDir.filePath(szColour).toStdString()
                                          : m == CAssets::eMapHeight ? m_cDir.filePath(szHeight).toStdString()
                                                                     : std::string();
            EXPECT_EQ(r.m_aMaps[m].m_strTexFilename, strWanted) << r.m_strName << ", map " << m;
        }
    };
    ExpectMaps(rMaterial, "bark.png", "bark_VertexDisplacement.png");
    EXPECT_FALSE(pConverter->m_bBakingMaps);
    // The material pane lists the new material at once, chosen.
    auto* pPane = m_pWindow->findChild<CAssetMaterialPane*>();
    ASSERT_NE(pPane, nullptr);
    auto* pNames = pPane->findChild<QComboBox*>("m_pwNameCombo");
    ASSERT_NE(pNames, nullptr);
    EXPECT_EQ(pNames->currentText(), "bark");
    EXPECT_EQ(pPane->GetCurrentMaterial(), int(rModel.GetAssets()->GetMaterials().size()) - 1);

    // With the height kept apart, the vertex displacement map becomes a displacement asset too.
    const size_t nDisplacements = rModel.GetAssets()->GetDisplacements().size();
    EyeProperty* pHeightMap = pConverters->FindProperty("Actions:Settings:Vertex height map");
    ASSERT_NE(pHeightMap, nullptr);
    pHeightMap->SetInt(1);
    pConverters->EyePropertyContainer::Update();
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    ASSERT_FALSE(pConverter->m_bHeightInMaterial);
    m_cAnswerer.m_strFile = m_cDir.filePath("apart.png");
    ASSERT_NO_FATAL_FAILURE(ClickRow(pConverters, "Actions:Make new material..."));
    m_pTreeWindow->FlushPendingUndo();
    ASSERT_EQ(rModel.GetAssets()->GetDisplacements().size(), nDisplacements + 1);
    const CAssets::SRoughness& rDisplacement = rModel.GetAssets()->GetDisplacements().back();
    EXPECT_EQ(rDisplacement.m_strName, "apart");
    // The vertex displacement went to the asset; the material's height is the height map.
    ExpectMaps(rModel.GetAssets()->GetMaterials().back(), "apart.png", "apart_Height.png");
    EXPECT_EQ(pNames->currentText(), "apart");
    EXPECT_EQ(rDisplacement.m_strFilename, m_cDir.filePath("apart_VertexDisplacement.png").toStdString());
    EXPECT_FALSE(rDisplacement.m_bNormalize);
    EXPECT_GE(rDisplacement.m_nID, 0);
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 2);

    // A cancelled dialog bakes nothing and adds nothing.
    m_cAnswerer.m_strFile.clear();
    ASSERT_NO_FATAL_FAILURE(ClickRow(pConverters, "Actions:Make new material..."));
    EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.size(), 4);
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 2);
    EXPECT_EQ(rModel.GetAssets()->GetDisplacements().size(), nDisplacements + 1);

    // Each press is one undo step: the material and its displacement asset go together.
    m_pWindow->SlotUndo();
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 1);
    EXPECT_EQ(rModel.GetAssets()->GetDisplacements().size(), nDisplacements);
    m_pWindow->SlotUndo();
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials);
}

// The tube of the converter's tiling region shows in the view whether its generator is selected or not
// (the region's overlays show while the generator is not hidden).
TEST_F(ConversionToolsUserTest, SelectedConverterShowsItsRegionTube)
{
    const QSize cSize(240, 320);
    CDisplaySystemWidget* pView = ShowViewOfSize(cSize);
    ASSERT_NE(pView, nullptr);

    CConversionToolsNode* pConverter = AddConverterOnCylinder(0.5f, 6.0f);
    ASSERT_NE(pConverter, nullptr);
    CGenerator* pConverters = m_pConverters;
    ASSERT_TRUE(pConverter->m_bValidPosition);

    // The tube's colour outside the 40-pixel icons of the region points' helpers (of the same colour,
    // shown whether the converter is selected or not).
    auto TubePixels = [&]()
    {
        pView->grabFramebuffer();
        const QImage cImage = pView->grabFramebuffer();
        const SViewState* pState = m_pTreeWindow->Get3dDisplaySystem()->GetActiveViewState();
        std::vector<QPointF> vDots;
        for (int i : {CConversionToolsNode::ePointTop, CConversionToolsNode::ePointBottom})
        {
            const EyeVec3 p = pConverter->m_avPointWorld[static_cast<size_t>(i)];
            double x = 0, y = 0, z = 0;
            gluProject(p.x, p.y, p.z, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &x,
                       &y, &z);
            const double r = pView->devicePixelRatioF();
            vDots.emplace_back(x / r, cImage.height() / r - y / r);
        }
        int nCount = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const QColor c = cImage.pixelColor(x, y);
                const bool bOnADot =
                    std::any_of(vDots.begin(), vDots.end(),
                                [&](const QPointF& d)
                                { return std::max(std::abs(d.x() - x), std::abs(d.y() - y)) < 21.0; });
                if (!bOnADot && c.red() > 220 && std::abs(c.green() - 153) < 25 &&
                    std::abs(c.blue() - 204) < 25)
                    ++nCount;
            }
        return nCount;
    };
    pConverters->SetSelected(false);
    const int nUnselected = TubePixels();
    pConverters->SetSelected(true);
    const int nSelected = TubePixels();
    EXPECT_GT(nUnselected, 100);
    EXPECT_GT(nSelected, 100);
}

// Selecting the converter's generator draws the preview panel in the lower left corner of the view: a
// black backdrop, the unwrapped region in the mesh's material as one tile (a fifth of the view wide,
// as high as the region's length over its circumference), a pink bar beside it with black markers at
// its ends; with "Preview:Show tiles" the tile repeats up the view.
TEST_F(ConversionToolsUserTest, SelectedConverterShowsItsPreviewPanel)
{
    const QSize cSize(250, 320);
    CDisplaySystemWidget* pView = ShowViewOfSize(cSize);
    ASSERT_NE(pView, nullptr);

    CConversionToolsNode* pConverter = AddConverterOnCylinder(2.0f, 6.0f);
    ASSERT_NE(pConverter, nullptr);
    CGenerator* pConverters = m_pConverters;
    ASSERT_GT(pConverter->m_TilingSkin.m_uiNumVertices, 0u);

    // A fifth of 250 pixels is 50; the region is 4 long round a circumference of 2 pi: tiles 31 high.
    int32_t C = 0, A = 0, F = 0;
    pConverter->GetPreviewLayout(250, 320, C, A, F);
    EXPECT_EQ(C, 50);
    EXPECT_EQ(A, int32_t(4.0f / (6.28318531f * pConverter->m_fTilingRadius) * 50.0f));
    EXPECT_EQ(F, 1);
    auto Frame = [&]()
    {
        pView->grabFramebuffer();
        return pView->grabFramebuffer();
    };
    // A pixel of the view from its lower left corner, as the panel is laid out.
    auto At = [](const QImage& c, int x, int y) { return c.pixelColor(x, c.height() - 1 - y); };
    auto IsBlack = [](const QColor& c) { return c.red() < 8 && c.green() < 8 && c.blue() < 8; };
    auto IsPink = [](const QColor& c)
    { return c.red() > 230 && std::abs(c.green() - 153) < 12 && std::abs(c.blue() - 204) < 12; };

    pConverters->SetSelected(false);
    const QImage cUnselected = Frame();
    pConverters->SetSelected(true);
    const QImage cSelected = Frame();
    const int yMid = 50 + A / 2;
    EXPECT_FALSE(IsBlack(At(cUnselected, 47, yMid)));
    EXPECT_TRUE(IsBlack(At(cSelected, 47, yMid)));
    EXPECT_TRUE(IsBlack(At(cSelected, 50 + C / 2, 47)));
    EXPECT_TRUE(IsPink(At(cSelected, C + 52, yMid)));
    // The tile shows the bark: neither the backdrop nor the bar.
    int nTextured = 0;
    for (int x = 52; x < 48 + C; ++x)
        for (int y = 52; y < 48 + A; ++y)
            nTextured += !IsBlack(At(cSelected, x, y)) && !IsPink(At(cSelected, x, y)) ? 1 : 0;
    EXPECT_GT(nTextured, (C - 4) * (A - 4) * 3 / 4);

    // Tiles up the view: as many as fit 320 - 100 pixels, plus one.
    EyeProperty* pShowTiles = pConverters->FindProperty("Preview:Show tiles");
    ASSERT_NE(pShowTiles, nullptr);
    pShowTiles->SetInt(1);
    pConverters->EyePropertyContainer::Update();
    pConverter->GetPreviewLayout(250, 320, C, A, F);
    EXPECT_EQ(F, std::min(220 / A, 10) + 1);
    const QImage cTiles = Frame();
    EXPECT_TRUE(IsPink(At(cTiles, C + 52, 50 + A + A / 2)));
    EXPECT_TRUE(IsBlack(At(cTiles, 47, 50 + (F - 1) * A + A / 2)));
}

// "Convert to trunk..." bakes the maps and adds a trunk generator from the shipped template, sized by the
// region and wearing the baked material; one undo takes the trunk away again.
TEST_F(ConversionToolsUserTest, ConvertToTrunkAddsATrunkThatOneUndoRemoves)
{
    CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
    CConversionToolsNode* pConverter = AddConverterOnCylinder(2.0f, 6.0f);
    ASSERT_NE(pConverter, nullptr);
    CGenerator* pConverters = m_pConverters;

    auto Trunks = [&rModel]()
    {
        std::vector<CGenerator*> v;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetName() == "Trunk")
                v.push_back(pGenerator);
        return v;
    };
    const size_t nBefore = Trunks().size();
    const size_t nMaterials = rModel.GetAssets()->GetMaterials().size();
    const size_t nDisplacements = rModel.GetAssets()->GetDisplacements().size();
    m_cAnswerer.m_strFile = m_cDir.filePath("trunk_bark.png");
    ASSERT_NO_FATAL_FAILURE(ClickRow(pConverters, "Actions:Convert to trunk..."));
    m_pTreeWindow->FlushPendingUndo();
    const std::vector<CGenerator*> vAfter = Trunks();
    ASSERT_EQ(vAfter.size(), nBefore + 1);
    CGenerator* pTrunk = vAfter.back();
    EXPECT_EQ(pTrunk->GetTemplateNode()->GetClassName(), "Branch");
    auto Value = [pTrunk](const char* szName)
    { return static_cast<CSplineProperty*>(pTrunk->FindProperty(szName))->m_fValue; };
    EXPECT_NEAR(Value("Spine:Length:Absolute"), 4.0f, 1e-3f);
    EXPECT_NEAR(Value("Skin:Radius:Absolute"), pConverter->m_fMidRadius, 1e-5f);
    EXPECT_NEAR(pConverter->m_fMidRadius, 1.0f, 1e-3f);
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("trunk_bark.png")));

    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 1);

    // One undo takes the trunk and the material it wears away.
    m_pWindow->SlotUndo();
    EXPECT_EQ(Trunks().size(), nBefore);
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials);
    EXPECT_EQ(rModel.GetAssets()->GetDisplacements().size(), nDisplacements);
}

// "Convert to branch..." leaves an unlinked branch generator named "Branch" at level 1, as long as the
// region and as thick as the region's circumference at the bake's aspect gives; with "Height based"
// segments its segment profiles follow the region's height variation.
TEST_F(ConversionToolsUserTest, ConvertToBranchLeavesASizedUnlinkedBranch)
{
    CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
    CConversionToolsNode* pConverter =
        AddConverterOnCylinder(2.0f, 6.0f,
                               [](CGenerator* pGenerator)
                               {
                                   pGenerator->FindProperty("Actions:Settings:Segment style")->SetInt(1);
                                   pGenerator->EyePropertyContainer::Update();
                               });
    ASSERT_NE(pConverter, nullptr);
    CGenerator* pConverters = m_pConverters;

    const size_t nGenerators = rModel.m_vGenerators.size();
    const size_t nMaterials = rModel.GetAssets()->GetMaterials().size();
    m_cAnswerer.m_strFile = m_cDir.filePath("branch_bark.png");
    ASSERT_NO_FATAL_FAILURE(ClickRow(pConverters, "Actions:Convert to branch..."));
    m_pTreeWindow->FlushPendingUndo();
    ASSERT_EQ(rModel.m_vGenerators.size(), nGenerators + 1);
    CGenerator* pBranch = rModel.m_vGenerators.back();
    EXPECT_EQ(pBranch->GetName(), "Branch");
    EXPECT_EQ(pBranch->GetLevel(), 1);
    for (CLink* pLink : rModel.m_vLinks)
        EXPECT_NE(pLink->GetChild(), pBranch);
    auto* pLength = static_cast<CSplineProperty*>(pBranch->FindProperty("Spine:Length:Absolute"));
    auto* pRadius = static_cast<CSplineProperty*>(pBranch->FindProperty("Skin:Radius:Absolute"));
    EXPECT_NEAR(pLength->m_fValue, 4.0f, 1e-3f);
    // L x aspect / 2 pi is the tiling radius.
    EXPECT_NEAR(pRadius->m_fValue, pConverter->m_fTilingRadius, 1e-4f);
    ASSERT_EQ(pConverter->m_afTilingProfile.size(), 10u);
    auto* pSegments = static_cast<CSplineProperty*>(pBranch->FindProperty("Segments:Length:Absolute"));
    ASSERT_NE(pSegments->m_pProfileCurve.Get(), nullptr);
    EXPECT_NEAR(pSegments->EvaluateProfileCurve(1.0f), pConverter->m_afTilingProfile.back(), 0.02f);

    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 1);

    m_pWindow->SlotUndo();
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators);
    EXPECT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials);
}

// With the height kept apart, "Convert to branch..." gives the branch the displacement asset made from the
// bake's vertex displacement map, as far out as the region's radial spread. When the bake leaves no such
// map (its file could not be written), no asset is made, the user is told, and the branch is not
// displaced: the source it keeps is the built-in noise, which is no relief of the region.
TEST_F(ConversionToolsUserTest, ConvertToBranchDisplacesByTheVertexDisplacementMapOnlyWhenTheBakeLeftOne)
{
    // An oval tube: its radii spread.
    struct SOval
    {
        SOval() { ConversionTest::CCylinderMeshNode::s_fSecondAxis = 0.7f; }
        ~SOval() { ConversionTest::CCylinderMeshNode::s_fSecondAxis = 1.0f; }
    } sOval;
    CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
    CConversionToolsNode* pConverter =
        AddConverterOnCylinder(2.0f, 6.0f,
                               [](CGenerator* pGenerator)
                               {
                                   pGenerator->FindProperty("Actions:Settings:Vertex height map")->SetInt(1);
                                   pGenerator->FindProperty("Actions:Settings:Resolution")->SetInt(0);
                                   pGenerator->EyePropertyContainer::Update();
                               });
    ASSERT_NE(pConverter, nullptr);
    ASSERT_FALSE(pConverter->m_bHeightInMaterial);
    ASSERT_GT(pConverter->m_fRadialSpread, 0.2f);

    // The bake as the program runs it; in the second case its vertex displacement map is lost.
    static TConversionBake s_pfnBake = nullptr;
    static bool s_bLoseTheMap = false;
    s_pfnBake = g_pfnBakeConversionTextures;
    struct SBakeBack
    {
        ~SBakeBack() { g_pfnBakeConversionTextures = s_pfnBake; }
    } sBakeBack;
    g_pfnBakeConversionTextures = [](CNode* pNode, int nWidth, int nHeight, const std::string& strPath)
    {
        const std::string strWritten = s_pfnBake(pNode, nWidth, nHeight, strPath);
        if (s_bLoseTheMap && !strWritten.empty())
            QFile::remove(QString::fromStdString(BakedMapCompanion(strWritten, "_VertexDisplacement")));
        return strWritten;
    };
    for (const bool bLost : {false, true})
    {
        SCOPED_TRACE(bLost ? "map lost" : "map kept");
        s_bLoseTheMap = bLost;
        const size_t nDisplacements = rModel.GetAssets()->GetDisplacements().size();
        const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
        m_cAnswerer.m_strFile = m_cDir.filePath(bLost ? "lost.png" : "kept.png");
        m_pConverters->OnPropertyChanged(m_pConverters->FindProperty("Actions:Convert to branch..."));
        m_pTreeWindow->FlushPendingUndo();
        CGenerator* pBranch = rModel.m_vGenerators.back();
        ASSERT_EQ(pBranch->GetName(), "Branch");
        const float fAmount =
            static_cast<CSplineProperty*>(pBranch->FindProperty("Displacement:Amount"))->m_fValue;
        const int32_t nSource = pBranch->FindProperty("Displacement:Source")->GetInt();
        const std::string strSaid = m_pWindow->GetConsole()->GetHtml().substr(nConsole);
        if (!bLost)
        {
            ASSERT_EQ(rModel.GetAssets()->GetDisplacements().size(), nDisplacements + 1);
            EXPECT_EQ(nSource, rModel.GetAssets()->GetDisplacements().back().m_nID);
            EXPECT_NEAR(fAmount, pConverter->m_fRadialSpread, 1e-6f);
            EXPECT_EQ(strSaid.find("no vertex displacement map"), std::string::npos) << strSaid;
        }
        else
        {
            EXPECT_EQ(rModel.GetAssets()->GetDisplacements().size(), nDisplacements);
            EXPECT_EQ(fAmount, 0.0f);
            EXPECT_NE(strSaid.find("no vertex displacement map"), std::string::npos) << strSaid;
        }
    }
}

// ---- Convert in place ----------------------------------------------------------------------------------

namespace
{
// The scanned trunk sample in a shown window: its converter picked in the generation editor, the
// property bar's "Convert in place..." button clicked with the mouse.
class ConversionInPlaceUserTest : public CSaplingViewFixture
{
  protected:
    void TearDown() override
    {
        g_sPendingStitchPlacement = SPendingStitchPlacement();
        g_sConversionTemplates = SConversionTemplates();
        CSaplingViewFixture::TearDown();
    }
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    CGenerator* Named(const char* szName)
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetName() == szName)
                return pGenerator;
        return nullptr;
    }
    CGenerator* OfKind(const char* szKind)
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == szKind)
                return pGenerator;
        return nullptr;
    }
    CGenerator* ParentOf(CGenerator* pChild)
    {
        for (CLink* pLink : Model().m_vLinks)
            if (pLink->GetChild() == pChild)
                return pLink->GetParent();
        return nullptr;
    }
    // Clicks the bar's button of a row once it shows.
    void ClickRow(const char* szRow)
    {
        QPushButton* pButton = TestSupport::ShownBarRowWidget<QPushButton>(*m_pWindow, szRow, true);
        ASSERT_NE(pButton, nullptr) << szRow << ": no enabled button shows for the row";
        QTest::mouseClick(pButton, Qt::LeftButton);
    }
    QTemporaryDir m_cMaps;
    CModalAnswerer m_cAnswerer;
};
} // namespace

// The region turns into a band stitch on the scanned mesh, placed where the region starts and turned
// along it, with a branch as long and thick as the region growing from it; the converter hides. One
// Ctrl+Z gives back the model as it was.
TEST_F(ConversionInPlaceUserTest, ConvertInPlacePutsAStitchedBranchOnTheRegionAndOneUndoTakesItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("ScannedTrunk.gxm"));
    CGenerator* pConverters = Named("Converter");
    CGenerator* pMesh = Named("Scanned trunk");
    ASSERT_NE(pConverters, nullptr);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    auto* pConverter = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
    ASSERT_TRUE(pConverter->m_bValidPosition);
    ASSERT_FALSE(pConverter->m_aTilingSlices.empty());
    ASSERT_EQ(OfKind("Stitch"), nullptr);
    Shot("convert_in_place_before");
    // The smallest maps keep the bake short.
    pConverters->FindProperty("Actions:Settings:Resolution")->SetInt(0);
    pConverters->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));
    const SRegionSlice sStart = pConverter->m_aTilingSlices.front();
    const float L = pConverter->m_aTilingSlices.back().m_fLength;
    const float fMidRadius = pConverter->m_fMidRadius;
    const size_t nGenerators = Model().m_vGenerators.size();
    const size_t nLinks = Model().m_vLinks.size();
    const size_t nMaterials = Model().GetAssets()->GetMaterials().size();
    // The scanned mesh's triangles wholly below the region's start or wholly past its end (a tenth of
    // its length away), which the branch does not replace.
    ASSERT_EQ(pMesh->GetNodes().size(), 1u);
    CNode* pMeshNode = pMesh->GetNodes().front();
    const SRegionSlice sEnd = pConverter->m_aTilingSlices.back();
    auto IsLive = [](const CSkin& r, uint32_t t)
    {
        const uint32_t* i = r.m_pIndices + t;
        return i[0] != i[1] || i[1] != i[2];
    };
    auto OutsideTheRegion = [&](const CSkin& r)
    {
        std::vector<uint32_t> v;
        for (uint32_t t = 0; t + 2 < r.m_uiNumIndices; t += 3)
        {
            bool bBelow = true, bAbove = true;
            for (uint32_t k = 0; k < 3; ++k)
            {
                const EyeVec3& p = r.m_pVertices[r.m_pIndices[t + k]].m_vPosition;
                bBelow = bBelow && (p - sStart.m_vPosition).Dot(sStart.m_mFrame.GetRow(2)) < -0.1f * L;
                bAbove = bAbove && (p - sEnd.m_vPosition).Dot(sEnd.m_mFrame.GetRow(2)) > 0.1f * L;
            }
            if ((bBelow || bAbove) && IsLive(r, t))
                v.push_back(t);
        }
        return v;
    };
    auto LiveTriangles = [&]()
    {
        size_t n = 0;
        for (int32_t nSkin : {0, 1})
            if (const CSkin* p = pMeshNode->GetSkin(0, nSkin))
                for (uint32_t t = 0; t + 2 < p->m_uiNumIndices; t += 3)
                    n += IsLive(*p, t) ? 1 : 0;
        return n;
    };
    // The triangles of the mesh's skins that the view's batches draw other than the skins hold them now
    // (each skin's range of the full-detail batch it sits in, taken index by index), or -1 when a skin
    // sits in none of them.
    auto StaleDrawnTriangles = [&]() -> int64_t
    {
        int64_t nStale = 0;
        for (int32_t nSkin : {0, 1})
        {
            const CSkin* pSkin = pMeshNode->GetSkin(0, nSkin);
            if (pSkin == nullptr || pSkin->m_uiNumIndices == 0)
                continue;
            int64_t nBest = -1;
            if (!pMesh->m_vGeometryBatches.empty())
                for (const TGeometryBatchBucket& rBucket : pMesh->m_vGeometryBatches[0])
                    for (const auto& [sKey, pBatch] : rBucket)
                    {
                        const uint32_t uiStart = pSkin->m_uiBatchIndexStart;
                        if (pSkin->m_uiBatchIndexEnd - uiStart != pSkin->m_uiNumIndices ||
                            pSkin->m_uiBatchIndexEnd > pBatch->m_aIndices.size())
                            continue;
                        int64_t nDiffer = 0;
                        for (uint32_t t = 0; t + 2 < pSkin->m_uiNumIndices; t += 3)
                        {
                            bool bSame = true;
                            for (uint32_t k = 0; k < 3; ++k)
                                bSame = bSame && pBatch->m_aIndices[uiStart + t + k] ==
                                                     pSkin->m_pIndices[t + k] + pSkin->m_uiBatchVertexStart;
                            nDiffer += bSame ? 0 : 1;
                        }
                        if (nBest < 0 || nDiffer < nBest)
                            nBest = nDiffer;
                    }
            if (nBest < 0)
                return -1;
            nStale += nBest;
        }
        return nStale;
    };
    ASSERT_NE(pMeshNode->GetSkin(0, 0), nullptr);
    const std::vector<uint32_t> vOutside = OutsideTheRegion(*pMeshNode->GetSkin(0, 0));
    ASSERT_GT(vOutside.size(), 100u);

    Model().SetAllSelected(false, true);
    pConverters->SetSelected(true);
    m_pWindow->SelectionChanged(false);

    // Refused, cancelled or failed, the button changes nothing: a blend source other than "From below"
    // stops it before the bake; a cancelled file dialog stops it after; a template that does not load
    // stops it after the bake, before the model or the assets change.
    struct SRefusal
    {
        const char* szName;
        int32_t nBlendSource;
        int nFileDialogs;
        const char* szFile;
        const char* szTemplate;
    };
    const SRefusal aRefusals[] = {
        {"blend from above", CConversionToolsNode::eFromAbove, 0, "", "convert_in_place.gxt"},
        {"file dialog cancelled", CConversionToolsNode::eFromBelow, 1, "", "convert_in_place.gxt"},
        {"template missing", CConversionToolsNode::eFromBelow, 1, "missing.png", "no_such_template.gxt"}};
    EyeProperty* pBlendSource = pConverters->FindProperty("Region:Tiling:Blend source");
    ASSERT_NE(pBlendSource, nullptr);
    for (const SRefusal& c : aRefusals)
    {
        SCOPED_TRACE(c.szName);
        pBlendSource->SetInt(c.nBlendSource);
        pConverters->EyePropertyContainer::Update();
        ASSERT_TRUE(WaitForTree(Model()));
        m_pTree->FlushPendingUndo();
        const size_t nBefore = m_pTree->m_vUndo.size();
        m_cAnswerer.m_strFile = *c.szFile != 0 ? m_cMaps.filePath(c.szFile) : QString();
        m_cAnswerer.m_astrFileDialogs.clear();
        g_sConversionTemplates.m_strInPlace = c.szTemplate;
        ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Convert in place..."));
        ASSERT_TRUE(WaitForTree(Model()));
        g_sConversionTemplates = SConversionTemplates();
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.size(), c.nFileDialogs);
        EXPECT_EQ(OfKind("Stitch"), nullptr);
        EXPECT_EQ(Model().m_vGenerators.size(), nGenerators);
        EXPECT_EQ(Model().m_vLinks.size(), nLinks);
        EXPECT_EQ(Model().GetAssets()->GetMaterials().size(), nMaterials);
        EXPECT_FALSE(pConverters->IsHidden());
        EXPECT_FALSE(g_sPendingStitchPlacement.m_bPending);
        EXPECT_EQ(m_pTree->m_vUndo.size(), nBefore);
    }
    m_pTree->FlushPendingUndo();
    const size_t nStepsBefore = m_pTree->m_vUndo.size();

    m_cAnswerer.m_strFile = m_cMaps.filePath("scan.png");
    ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Convert in place..."));
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_TRUE(WaitForTree(Model()));
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nStepsBefore + 1);
    EXPECT_TRUE(QFileInfo::exists(m_cMaps.filePath("scan.png")));

    // The stitch on the scanned mesh, one level below it, in place on existing maps with the new material.
    CGenerator* pStitches = OfKind("Stitch");
    ASSERT_NE(pStitches, nullptr);
    EXPECT_EQ(ParentOf(pStitches), pMesh);
    EXPECT_EQ(pStitches->GetLevel(), pMesh->GetLevel() + 1);
    EXPECT_TRUE(pStitches->FindProperty("Settings:In place")->GetBool());
    ASSERT_EQ(Model().GetAssets()->GetMaterials().size(), nMaterials + 1);
    const int32_t nMade = Model().GetAssets()->GetMaterials().back().m_nID;
    ASSERT_EQ(pStitches->GetNodes().size(), 1u);
    auto* pStitch = static_cast<CStitchNode*>(pStitches->GetNodes().front());
    EXPECT_TRUE(pStitch->m_bPlacementApplied);
    EXPECT_LT((pStitch->GetStartPosition() - sStart.m_vPosition).Length(), 0.01f);
    EXPECT_GT(pStitch->m_matStartFrame.GetRow(2).Dot(sStart.m_mFrame.GetRow(2)), 0.999f);
    EXPECT_TRUE(pStitch->m_bValidPosition);
    EXPECT_EQ(pStitch->m_nRingMisses, 0);

    // The branch grows from the stitch up the region, as long and as thick, in the baked material.
    CGenerator* pBranches = nullptr;
    for (CLink* pLink : Model().m_vLinks)
        if (pLink->GetParent() == pStitches)
            pBranches = pLink->GetChild();
    ASSERT_NE(pBranches, nullptr);
    EXPECT_EQ(pBranches->GetLevel(), pMesh->GetLevel() + 2);
    auto Value = [pBranches](const char* szName)
    { return static_cast<CSplineProperty*>(pBranches->FindProperty(szName))->m_fValue; };
    EXPECT_NEAR(Value("Spine:Length:Absolute"), L, 1e-4f);
    EXPECT_NEAR(Value("Skin:Radius:Absolute"), fMidRadius, 1e-4f);
    ASSERT_EQ(pBranches->GetNodes().size(), 1u);
    CNode* pBranch = pBranches->GetNodes().front();
    EXPECT_LT((pBranch->GetStartPosition() - sStart.m_vPosition).Length(), 0.1f * L);
    const EyeBounds cBox = pBranch->GetBoundingBox();
    ASSERT_TRUE(cBox.IsValid());
    const EyeVec3 vEnd = pConverter->m_aTilingSlices.back().m_vPosition;
    EXPECT_LT((cBox.GetCenter() - (sStart.m_vPosition + vEnd) * 0.5f).Length(), 0.15f * L);
    // The first row of its material list holds the baked material.
    auto* pList = dynamic_cast<EyeMultiProperty*>(pBranches->FindProperty("Materials:Branch"));
    ASSERT_NE(pList, nullptr);
    ASSERT_GT(pList->GetRowCount(), 0u);
    int32_t nWorn = -1;
    for (EyeProperty* pCell : pList->GetRow(0))
        if (pCell != nullptr && QString::fromStdString(pCell->GetName()).endsWith(":Material"))
            nWorn = pCell->GetInt();
    EXPECT_EQ(nWorn, nMade);
    EXPECT_TRUE(pConverters->IsHidden());
    // The scanned mesh outside the region is all there, and the next frame draws every triangle of it
    // that lives (the refused presses before made no difference).
    ASSERT_EQ(pMesh->GetNodes().size(), 1u);
    ASSERT_EQ(pMesh->GetNodes().front(), pMeshNode);
    const CSkin* pScan = pMeshNode->GetSkin(0, 0);
    ASSERT_NE(pScan, nullptr);
    size_t nKept = 0;
    for (uint32_t t : vOutside)
        nKept += t + 2 < pScan->m_uiNumIndices && IsLive(*pScan, t) ? 1 : 0;
    EXPECT_EQ(nKept, vOutside.size());
    m_pView->grabFramebuffer();
    EXPECT_EQ(static_cast<size_t>(pMesh->m_nPrimitiveTotal), LiveTriangles());
    EXPECT_GE(LiveTriangles(), vOutside.size());
    Shot("convert_in_place_after");
    EXPECT_EQ(StaleDrawnTriangles(), 0);

    // The stitch edited as a node: its placement copied with its bar button, moved a part of the region up
    // its axis (as an anchor drag leaves it), the copied placement pasted back with the bar button, then
    // Ctrl+Z and Ctrl+Shift+Z. Each time the stitch alone computes again and cuts the mesh anew, and the
    // next frame draws the mesh's triangles as they are cut now.
    Model().SetAllSelected(false, true);
    pStitches->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    QTest::keyClick(m_pView, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(m_pTree->GetEditMode(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pWindow->OnIdle();
            return m_pWindow->GetPropertyBar()->GetRows().count("Settings:Tools:Paste placement") != 0;
        },
        10000));
    // Which of the mesh's triangles the stitch cuts away.
    auto CutTriangles = [&]()
    {
        std::vector<uint32_t> v;
        const CSkin& r = *pMeshNode->GetSkin(0, 0);
        for (uint32_t t = 0; t + 2 < r.m_uiNumIndices; t += 3)
            if (!IsLive(r, t))
                v.push_back(t);
        return v;
    };
    const EyeVec3 vPlaced = pStitch->GetStartPosition();
    const std::vector<uint32_t> vCutPlaced = CutTriangles();
    ASSERT_NO_FATAL_FAILURE(ClickRow("Settings:Tools:Copy placement"));
    ASSERT_TRUE(CStitchNode::HasCopiedPlacement());
    pStitch->MoveAnchorTo(vPlaced + pStitch->m_matStartFrame.GetRow(2) * (0.2f * L),
                          pStitch->GetAnchorBaseFrame());
    pStitch->FinishPlacementEdit(true);
    ASSERT_TRUE(WaitForTree(Model()));
    const EyeVec3 vMoved = pStitch->GetStartPosition();
    ASSERT_GT((vMoved - vPlaced).Length(), 0.1f * L);
    const std::vector<uint32_t> vCutMoved = CutTriangles();
    ASSERT_NE(vCutMoved, vCutPlaced) << "the moved stitch cuts other triangles";
    m_pTree->FlushPendingUndo();
    const size_t nStepsMoved = m_pTree->m_vUndo.size();
    ASSERT_NO_FATAL_FAILURE(ClickRow("Settings:Tools:Paste placement"));
    ASSERT_TRUE(WaitForTree(Model()));
    CStitchNode::ForgetCopiedPlacement();
    m_pTree->FlushPendingUndo();
    ASSERT_EQ(m_pTree->m_vUndo.size(), nStepsMoved + 1);
    EXPECT_LT((pStitch->GetStartPosition() - vPlaced).Length(), 1e-3f);
    EXPECT_EQ(CutTriangles(), vCutPlaced);
    struct SStep
    {
        const char* szName;
        Qt::KeyboardModifiers eModifiers;
        const EyeVec3* pvAt;
        const std::vector<uint32_t>* pvCut;
    };
    const SStep aSteps[] = {
        {"undo of the paste", Qt::ControlModifier, &vMoved, &vCutMoved},
        {"redo of the paste", Qt::ControlModifier | Qt::ShiftModifier, &vPlaced, &vCutPlaced},
        {"undo again", Qt::ControlModifier, &vMoved, &vCutMoved}};
    for (const SStep& c : aSteps)
    {
        SCOPED_TRACE(c.szName);
        QTest::keyClick(m_pView, Qt::Key_Z, c.eModifiers);
        ASSERT_TRUE(WaitForTree(Model()));
        ASSERT_EQ(pStitches->GetNodes().size(), 1u);
        pStitch = static_cast<CStitchNode*>(pStitches->GetNodes().front());
        EXPECT_LT((pStitch->GetStartPosition() - *c.pvAt).Length(), 1e-3f);
        EXPECT_EQ(CutTriangles(), *c.pvCut);
        m_pView->grabFramebuffer();
        EXPECT_EQ(StaleDrawnTriangles(), 0);
        EXPECT_EQ(static_cast<size_t>(pMesh->m_nPrimitiveTotal), LiveTriangles());
    }
    // Back where the conversion put it.
    pStitch->MoveAnchorTo(vPlaced, pStitch->GetAnchorBaseFrame());
    pStitch->FinishPlacementEdit(true);
    ASSERT_TRUE(WaitForTree(Model()));
    // Tab goes on through the editing modes back to generator editing.
    for (int i = 0; i < 3 && m_pTree->GetEditMode() != 0; ++i)
    {
        QTest::keyClick(m_pView, Qt::Key_Tab);
        QApplication::processEvents();
    }
    ASSERT_EQ(m_pTree->GetEditMode(), 0);
    m_pTree->FlushPendingUndo();
    ASSERT_EQ(m_pTree->m_vUndo.size(), nStepsMoved);

    // One Ctrl+Z: no stitch, no branch, no new material, the converter shown again.
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(OfKind("Stitch"), nullptr);
    EXPECT_EQ(Model().m_vGenerators.size(), nGenerators);
    EXPECT_EQ(Model().m_vLinks.size(), nLinks);
    EXPECT_EQ(Model().GetAssets()->GetMaterials().size(), nMaterials);
    CGenerator* pRestored = Named("Converter");
    ASSERT_NE(pRestored, nullptr);
    EXPECT_FALSE(pRestored->IsHidden());

    // Ctrl+Shift+Z: the stitch back at the region's start and turned along it, the converter hidden, the
    // baked material once, and the mesh drawn as it is cut.
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    pStitches = OfKind("Stitch");
    ASSERT_NE(pStitches, nullptr);
    ASSERT_EQ(pStitches->GetNodes().size(), 1u);
    pStitch = static_cast<CStitchNode*>(pStitches->GetNodes().front());
    EXPECT_TRUE(pStitch->m_bValidPosition);
    EXPECT_LT((pStitch->GetStartPosition() - sStart.m_vPosition).Length(), 0.01f);
    EXPECT_GT(pStitch->m_matStartFrame.GetRow(2).Dot(sStart.m_mFrame.GetRow(2)), 0.999f);
    EXPECT_EQ(Model().GetAssets()->GetMaterials().size(), nMaterials + 1);
    CGenerator* pHidden = Named("Converter");
    ASSERT_NE(pHidden, nullptr);
    EXPECT_TRUE(pHidden->IsHidden());
    ASSERT_EQ(pMesh->GetNodes().size(), 1u);
    pMeshNode = pMesh->GetNodes().front();
    m_pView->grabFramebuffer();
    EXPECT_EQ(StaleDrawnTriangles(), 0);
}

// The custom blend point's helper turned as the gizmo's ring turns it aims the blend fits along its new
// direction; the direction is kept in the model file (a copy opened as a new document fits the same
// blend regions and shows the helper turned so), and Ctrl+Z after a further turn gives it back.
TEST_F(ConversionInPlaceUserTest, ATurnedCustomPointKeepsItsBlendDirectionThroughSaveOpenAndUndo)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("ScannedTrunk.gxm"));
    auto Converter = [this]() -> CConversionToolsNode*
    {
        CGenerator* pConverters = Named("Converter");
        return pConverters != nullptr && pConverters->GetNodes().size() == 1u
                   ? static_cast<CConversionToolsNode*>(pConverters->GetNodes().front())
                   : nullptr;
    };
    CGenerator* pConverters = Named("Converter");
    ASSERT_NE(pConverters, nullptr);
    pConverters->FindProperty("Region:Tiling:Blend source")->SetInt(CConversionToolsNode::eCustomPoint);
    pConverters->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));
    CConversionToolsNode* pConverter = Converter();
    ASSERT_NE(pConverter, nullptr);
    ASSERT_EQ(pConverter->m_nBlendSource, CConversionToolsNode::eCustomPoint);
    auto Slices = [](const CConversionToolsNode& r)
    {
        std::vector<EyeVec3> v;
        for (const SConversionBlendRegion& rRegion : r.m_aBlendRegions)
            for (const SRegionSlice& s : rRegion.m_vSlices)
                v.push_back(s.m_vPosition);
        return v;
    };
    auto HelperAxis = [](CTopoHelper& r)
    {
        EyeMatrix4 m;
        r.GetMatrix(m);
        EyeVec3 v(m(2, 0), m(2, 1), m(2, 2));
        v.Normalize();
        return v;
    };
    // Turns the custom point's helper by fDegrees about vAbout, one undo step as a drag of the gizmo.
    auto Turn = [&](CConversionToolsNode& r, const EyeVec3& vAbout, float fDegrees)
    {
        CTopoHelper* pHelper = r.m_apHelpers[CConversionToolsNode::ePointCustom];
        ASSERT_NE(pHelper, nullptr);
        m_pTree->FlushPendingUndo();
        const size_t nSteps = m_pTree->m_vUndo.size();
        pHelper->OnManipulationBegin();
        pHelper->SetRotation(vAbout, fDegrees);
        ASSERT_TRUE(WaitForTree(Model()));
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    };
    const std::vector<EyeVec3> vUpright = Slices(*pConverter);
    ASSERT_FALSE(vUpright.empty());
    ASSERT_NO_FATAL_FAILURE(Turn(*pConverter, EyeVec3(1.0f, 0.0f, 0.0f), 35.0f));
    pConverter = Converter();
    ASSERT_NE(pConverter, nullptr);
    const EyeVec3 vTurned = pConverter->m_vCustomAxis;
    EXPECT_LT(vTurned.Dot(EyeVec3(0.0f, 0.0f, 1.0f)), 0.9f);
    const std::vector<EyeVec3> vFitted = Slices(*pConverter);
    ASSERT_FALSE(vFitted.empty());
    auto Same = [](const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i] - b[i]).Length() > 1e-3f)
                return false;
        return true;
    };
    EXPECT_FALSE(Same(vFitted, vUpright)) << "the turn did not move the blend fits";

    // Saved, and a copy opened as a new document.
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenACopy(cDir, "turned"));
    CConversionToolsNode* pOpened = Converter();
    ASSERT_NE(pOpened, nullptr);
    EXPECT_LT((pOpened->m_vCustomAxis - vTurned).Length(), 1e-5f);
    EXPECT_TRUE(Same(Slices(*pOpened), vFitted));
    CTopoHelper* pHelper = pOpened->m_apHelpers[CConversionToolsNode::ePointCustom];
    ASSERT_NE(pHelper, nullptr);
    EXPECT_LT((HelperAxis(*pHelper) - vTurned).Length(), 1e-4f);

    // Turned further, then Ctrl+Z: the direction, its helper and its fits as they were opened.
    ASSERT_NO_FATAL_FAILURE(Turn(*pOpened, EyeVec3(0.0f, 1.0f, 0.0f), 50.0f));
    pOpened = Converter();
    ASSERT_NE(pOpened, nullptr);
    EXPECT_GT((pOpened->m_vCustomAxis - vTurned).Length(), 0.1f);
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    pOpened = Converter();
    ASSERT_NE(pOpened, nullptr);
    EXPECT_LT((pOpened->m_vCustomAxis - vTurned).Length(), 1e-5f);
    EXPECT_TRUE(Same(Slices(*pOpened), vFitted));
    pHelper = pOpened->m_apHelpers[CConversionToolsNode::ePointCustom];
    ASSERT_NE(pHelper, nullptr);
    EXPECT_LT((HelperAxis(*pHelper) - vTurned).Length(), 1e-4f);
}
