// A Geometry force over a cube mesh in the real main window: made from the generation editor's forces
// menu, its mesh draws lit in the tree's shading once it is part of the model with a material, and the
// Tools menu's ambient-occlusion commands darken and clear its vertices with the tree's.
#include "MainWindowTestSupport.h"
#include "assets/Assets.h"
#include "editors/GenerationEditor.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/GeometryForce.h"
#include "support/ForceMeshFixtures.h"
#include "support/HeadlessApp.h"
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The action of a menu (or of its sub-menus) with the given text.
QAction* FindMenuAction(QMenu* pMenu, const QString& strText)
{
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->text() == strText && pAction->menu() == nullptr)
            return pAction;
        if (pAction->menu() != nullptr)
            if (QAction* pFound = FindMenuAction(pAction->menu(), strText))
                return pFound;
    }
    return nullptr;
}

// Colour statistics of the pixels of a frame that differ from a frame of the same view without the
// cube (above the status line).
struct SCubePixels
{
    int m_nCount = 0;
    double m_afMean[3] = {};
    double m_fLumaDeviation = 0.0;
};

SCubePixels MeasureCube(const QImage& cWith, const QImage& cWithout)
{
    SCubePixels s;
    std::vector<double> vLuma;
    for (int y = 0; y < std::min(cWith.height(), cWithout.height()) - 24; ++y)
        for (int x = 0; x < std::min(cWith.width(), cWithout.width()); ++x)
        {
            const QRgb a = cWith.pixel(x, y);
            const QRgb b = cWithout.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) <
                30)
                continue;
            s.m_afMean[0] += qRed(a);
            s.m_afMean[1] += qGreen(a);
            s.m_afMean[2] += qBlue(a);
            vLuma.push_back(0.299 * qRed(a) + 0.587 * qGreen(a) + 0.114 * qBlue(a));
        }
    s.m_nCount = static_cast<int>(vLuma.size());
    if (s.m_nCount == 0)
        return s;
    for (double& f : s.m_afMean)
        f /= s.m_nCount;
    double fMean = 0.0;
    for (double f : vLuma)
        fMean += f;
    fMean /= s.m_nCount;
    double fSquares = 0.0;
    for (double f : vLuma)
        fSquares += (f - fMean) * (f - fMean);
    s.m_fLumaDeviation = std::sqrt(fSquares / s.m_nCount);
    return s;
}

std::vector<float> CubeOcclusion(CGeometryForce& rForce)
{
    std::vector<float> vValues;
    for (const std::unique_ptr<SForceDisplayMesh>& pMesh : rForce.GetDisplayMeshes())
        for (uint32_t v = 0; v < pMesh->m_pSkin->m_uiNumVertices; ++v)
            vValues.push_back(pMesh->m_pSkin->m_pVertices[v].m_fAmbientOcclusion);
    return vValues;
}
} // namespace

class GeometryForceWindowTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    QImage Settle()
    {
        QImage cFrame;
        for (int i = 0; i < 4; ++i)
            cFrame = m_pView->grabFramebuffer();
        while (m_pView->GetStartFrames() > 0)
            cFrame = m_pView->grabFramebuffer();
        return m_pView->grabFramebuffer();
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(GeometryForceWindowTest, AnIncludedCubeDrawsLitAndTakesAmbientOcclusion)
{
    m_pWindow = MakeMainWindow(true);
    m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"),
                                             false, false));
    }
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    for (CDisplaySystemWidget* pWidget : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pWidget->GetDisplaySystem() == pTree)
            m_pView = pWidget;
    ASSERT_NE(m_pView, nullptr);
    const QSize cSize(320, 320);
    m_pView->resize(cSize);
    m_pView->grabFramebuffer();
    QResizeEvent cResize(cSize, QSize());
    QApplication::sendEvent(m_pView, &cResize);
    CTreeModel& rModel = pTree->m_cTreeModel;
    Settle();
    rModel.ClearAmbientOcclusion();
    const QImage cWithout = Settle();

    // A cube asset standing in the lower crown, a fifth of the tree's height across.
    const EyeBounds cTree = rModel.GetBoundingBox();
    const EyeVec3 vSize = cTree.vMax - cTree.vMin;
    const float h = 0.1f * vSize.z;
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Cube", -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(), h);
    std::vector<std::pair<std::string, int32_t>> vMaterials;
    pAssets->GetMaterialNames(vMaterials);
    ASSERT_FALSE(vMaterials.empty());
    rModel.RefreshMeshChoices(true, false);

    // Forces > Add > Geometry > Cube in the generation editor.
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QMenu cMenu;
    pEditor->BuildForcesMenu(&cMenu);
    QAction* pAdd = FindMenuAction(&cMenu, "Cube");
    ASSERT_NE(pAdd, nullptr);
    pAdd->trigger();
    ASSERT_EQ(rModel.m_vForces.size(), 1u);
    auto* pForce = dynamic_cast<CGeometryForce*>(rModel.m_vForces.front());
    ASSERT_NE(pForce, nullptr);
    EXPECT_EQ(pForce->m_pMeshProperty->GetInt(), rMesh.m_nID);
    pForce->SetTranslation(EyeVec3(0.5f * (cTree.vMin.x + cTree.vMax.x), 0.5f * (cTree.vMin.y + cTree.vMax.y),
                                   cTree.vMin.z + 0.3f * vSize.z));
    pForce->SetSelected(false);
    const QImage cFlat = Settle();
    const SCubePixels sFlat = MeasureCube(cFlat, cWithout);
    ASSERT_GT(sFlat.m_nCount, 200) << "the cube shows in the view";

    // Part of the model with a material: the model's batches of force meshes are rebuilt at the next
    // draw, and the cube is shaded as the tree is.
    pForce->m_pMaterialProperty->SetInt(vMaterials.front().second);
    pForce->m_pIncludeInModelProperty->SetBool(true);
    pForce->Update();
    EXPECT_TRUE(rModel.m_bForceMeshesChanged);
    const QImage cLit = Settle();
    EXPECT_FALSE(rModel.m_bForceMeshesChanged);
    const SCubePixels sLit = MeasureCube(cLit, cWithout);
    const QString strFrames = qEnvironmentVariable("GROVIX_FORCE_FRAMES");
    if (!strFrames.isEmpty())
    {
        cWithout.save(strFrames + "/cube_none.png");
        cFlat.save(strFrames + "/cube_flat.png");
        cLit.save(strFrames + "/cube_lit.png");
    }
    ASSERT_GT(sLit.m_nCount, 200);
    // Lit: its faces differ in brightness, and its colour is the material's, not the display colour.
    EXPECT_GT(sLit.m_fLumaDeviation, 6.0);
    const double fColourChange = std::fabs(sLit.m_afMean[0] - sFlat.m_afMean[0]) +
                                 std::fabs(sLit.m_afMean[1] - sFlat.m_afMean[1]) +
                                 std::fabs(sLit.m_afMean[2] - sFlat.m_afMean[2]);
    EXPECT_GT(fColourChange, 20.0);
    ASSERT_FALSE(pForce->GetDisplayMeshes().empty());
    EXPECT_NE(pForce->GetDisplayMeshes().front()->m_pBatch, nullptr);

    // A move of the included force has the model rebuild its batches at the next draw.
    pForce->SetTranslation(pForce->GetTranslation() + EyeVec3(0.0f, 0.0f, 0.01f * vSize.z));
    EXPECT_TRUE(rModel.m_bForceMeshesChanged);
    Settle();
    EXPECT_FALSE(rModel.m_bForceMeshesChanged);

    // Tools > Render ambient occlusion, then Tools > Clear ambient occlusion.
    const std::vector<float> vBefore = CubeOcclusion(*pForce);
    ASSERT_FALSE(vBefore.empty());
    for (float f : vBefore)
        ASSERT_FLOAT_EQ(f, 1.0f);
    QAction* pCompute = m_pWindow->findChild<QAction*>("actionCompute_ambient_occlusion");
    QAction* pClear = m_pWindow->findChild<QAction*>("actionClear_ambient_occlusion");
    ASSERT_NE(pCompute, nullptr);
    ASSERT_NE(pClear, nullptr);
    m_pWindow->UpdateActions();
    ASSERT_TRUE(pCompute->isEnabled());
    pCompute->trigger();
    const std::vector<float> vComputed = CubeOcclusion(*pForce);
    ASSERT_EQ(vComputed.size(), vBefore.size());
    EXPECT_LT(*std::min_element(vComputed.begin(), vComputed.end()), 0.95f)
        << "the crown around the cube shades it";
    for (float f : vComputed)
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << f;
    Settle();
    pClear->trigger();
    for (float f : CubeOcclusion(*pForce))
        EXPECT_FLOAT_EQ(f, 1.0f);
}

// The main window's collection command on the current tree: the selected generator joins a new
// collection mesh that the library marks as such, the mesh pane comes up to show it, and the command is
// one undo step that takes the mesh away again.
TEST_F(GeometryForceWindowTest, ACollectionIsMadeFromTheSelectedGenerators)
{
    m_pWindow = MakeMainWindow(true);
    m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"),
                                             false, false));
    }
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    ASSERT_GT(rModel.m_vGenerators.size(), 1u);
    CGenerator* pChosen = rModel.m_vGenerators[1];
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SetSelected(pGenerator == pChosen);
    CAssets* pAssets = rModel.GetAssets();
    const size_t nMeshesBefore = pAssets->GetMeshes().size();
    pTree->FlushPendingUndo();
    const size_t nUndoSteps = pTree->m_vUndo.size();

    m_pWindow->CreateCollectionFromSelection();
    pTree->FlushPendingUndo();
    ASSERT_EQ(pAssets->GetMeshes().size(), nMeshesBefore + 1);
    const CAssets::SMesh& rMesh = pAssets->GetMeshes().back();
    EXPECT_EQ(rMesh.m_strName, "Collection");
    EXPECT_TRUE(rMesh.m_bCollection);
    std::vector<int32_t> vIds;
    pChosen->GetCollectionIndices(vIds);
    EXPECT_EQ(vIds, std::vector<int32_t>{rMesh.m_nID});
    EXPECT_TRUE(pTree->m_bModified);
    ASSERT_EQ(pTree->m_vUndo.size(), nUndoSteps + 1);
    EXPECT_EQ(pTree->m_vUndo.back().m_strName, "create collection");

    pTree->Undo();
    EXPECT_EQ(pAssets->GetMeshes().size(), nMeshesBefore);
}

// A Geometry force made of the trunk's generator, selected in the window: its property bar offers
// "Select generators (1)"; clicking it selects the trunk generator alone, in place of the force.
TEST_F(GeometryForceWindowTest, TheSelectGeneratorsButtonSelectsTheForcesGenerators)
{
    m_pWindow = MakeMainWindow(true);
    m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"),
                                             false, false));
    }
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    CGenerator* pTrunk = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetLevel() == 1)
            pTrunk = pGenerator;
    ASSERT_NE(pTrunk, nullptr);
    CForceObject* pForce = pTree->CreateForce(eForceGeometry);
    ASSERT_NE(pForce, nullptr);
    pForce->FindProperty("Mesh:Source")->SetInt(1);
    pForce->SetGenerators({pTrunk});
    m_pWindow->SetAllSelected(false);
    pForce->SetSelected(true);
    m_pWindow->SelectionChanged(false);

    // The render passes resolve the set (the label counts it) and the bar shows the force's rows.
    QPushButton* pButton = nullptr;
    for (int nTry = 0; nTry < 50 && pButton == nullptr; ++nTry)
    {
        QTest::qWait(50);
        for (QPushButton* pCandidate : m_pWindow->findChildren<QPushButton*>())
            if (pCandidate->isVisible() && pCandidate->text().contains("Select generators (1)"))
                pButton = pCandidate;
    }
    ASSERT_NE(pButton, nullptr);
    QTest::mouseClick(pButton, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(pTrunk->IsSelected());
    EXPECT_FALSE(pForce->IsSelected());
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator != pTrunk)
            EXPECT_FALSE(pGenerator->IsSelected()) << pGenerator->GetName();
}
