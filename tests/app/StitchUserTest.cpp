// A stitch added as a user adds one: the sapling's stem selected, the generation dock's "Add" button,
// "Default generator" > "Stitch". The stitch generator appears under the stem, its stitch sits on the stem
// and fits its ring there, the property bar shows the stitch's rows by style, and one undo removes it.

#include "SaplingViewFixture.h"

#include "support/BarRowSteps.h"

#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "generators/stitch/StitchNode.h"
#include "model/geometry/GpuBatch.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/SplineProperty.h"
#include "render/TreeWindow.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

namespace
{
// Runs in place of the menu: picks "Default generator" > the kind in s_szKind.
int s_nMenusRun = 0;
const char* s_szKind = "Stitch";
void PickStitch(QMenu* pMenu)
{
    ++s_nMenusRun;
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == "Default generator")
            for (QAction* pKind : pAction->menu()->actions())
                if (pKind->text() == s_szKind)
                {
                    pKind->trigger();
                    return;
                }
    ADD_FAILURE() << "no \"Default generator\" > \"" << s_szKind << "\" in the menu";
}

// The generation dock's button of that text.
QPushButton* DockButton(MainWindow& rWindow, const char* szText)
{
    QWidget* pDock = rWindow.findChild<QWidget*>("dockGenerationEditor");
    if (pDock == nullptr)
        return nullptr;
    for (QPushButton* pButton : pDock->findChildren<QPushButton*>("RibbonButton"))
        if (pButton->text() == szText)
            return pButton;
    return nullptr;
}

class StitchUserTest : public CSaplingViewFixture
{
  protected:
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    // Adds a generator of a kind under the selected one through the generation dock's "Add" button.
    void AddUnderSelected(const char* szKind)
    {
        CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
        ASSERT_NE(pEditor, nullptr);
        s_szKind = szKind;
        pEditor->m_pfnRunMenu = &PickStitch;
        QPushButton* pAdd = DockButton(*m_pWindow, "Add");
        ASSERT_NE(pAdd, nullptr);
        ASSERT_TRUE(pAdd->isEnabled());
        QTest::mouseClick(pAdd, Qt::LeftButton);
        pEditor->m_pfnRunMenu = nullptr;
        s_szKind = "Stitch";
        ASSERT_TRUE(WaitForTree(Model()));
    }
    // Picks a choice of a row of the selected generator with the keyboard, as a user steps through a
    // list; one undo step.
    void ChooseInRow(const char* szRow, const char* szChoice)
    {
        QComboBox* pCombo = TestSupport::ShownBarRowWidget<QComboBox>(*m_pWindow, szRow);
        ASSERT_NE(pCombo, nullptr) << szRow;
        pCombo->setFocus();
        const Qt::Key eKey = pCombo->findText(szChoice) < pCombo->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int n = 0; n < pCombo->count() && pCombo->currentText() != szChoice; ++n)
            QTest::keyClick(pCombo, eKey);
        ASSERT_EQ(pCombo->currentText(), QString(szChoice));
        ASSERT_TRUE(WaitForTree(Model()));
    }
    CStitchNode* Stitch()
    {
        CGenerator* pStitches = StitchGenerator();
        return pStitches == nullptr || pStitches->GetNodes().empty()
                   ? nullptr
                   : static_cast<CStitchNode*>(pStitches->GetNodes().front());
    }
    CGenerator* StitchGenerator()
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Stitch")
                return pGenerator;
        return nullptr;
    }
};
} // namespace

TEST_F(StitchUserTest, AStitchAddedUnderTheStemSitsOnItShowsItsRowsAndOneUndoRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_EQ(StitchGenerator(), nullptr);
    g_pSysApp->SetAllSelected(false);
    m_pTrunkGenerator->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->OnIdle();

    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    pEditor->m_pfnRunMenu = &PickStitch;
    QPushButton* pAdd = DockButton(*m_pWindow, "Add");
    ASSERT_NE(pAdd, nullptr);
    ASSERT_TRUE(pAdd->isEnabled());
    ASSERT_TRUE(pAdd->isVisible());
    const size_t nSteps = m_pTree->m_vUndo.size();
    QTest::mouseClick(pAdd, Qt::LeftButton);
    pEditor->m_pfnRunMenu = nullptr;
    ASSERT_EQ(s_nMenusRun, 1);
    ASSERT_TRUE(WaitForTree(Model()));

    CGenerator* pStitches = StitchGenerator();
    ASSERT_NE(pStitches, nullptr);
    EXPECT_EQ(Model().GetParent(pStitches), m_pTrunkGenerator);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    ASSERT_FALSE(pStitches->GetNodes().empty());
    CStitchNode* pStitch = static_cast<CStitchNode*>(pStitches->GetNodes().front());
    // On the stem's axis, three quarters of its length up, with its ring fitted round the stem.
    EXPECT_EQ(pStitch->GetParentNode(), m_pTrunk);
    EXPECT_NEAR(pStitch->m_fGizmoOffset, 0.75f * m_pTrunk->GetLength(), 1e-3f);
    ASSERT_EQ(pStitch->m_vecRing.size(), 32u);
    EXPECT_EQ(pStitch->m_nRingMisses, 0);
    EXPECT_TRUE(pStitch->m_bValidPosition);
    EXPECT_GT(pStitch->m_fStitchRadius, 0.0f);

    // The new generator is selected: the bar shows its rows, the wrap style's but not the band's.
    ASSERT_TRUE(pStitches->IsSelected());
    m_pWindow->SelectionChanged(false);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pWindow->OnIdle();
            return pBar->GetRows().count("Settings:Style") != 0;
        },
        5000));
    // Rows stand under their labels.
    EXPECT_NE(pBar->GetRows().count("Settings:Height"), 0u);
    EXPECT_NE(pBar->GetRows().count("Wrap:Geometry:Seal"), 0u);
    for (const char* szHidden :
         {"Band:Geometry:Segments", "Band:Band Material:Material", "Weld:Enabled", "Dynamic LOD:Weight",
          "Bake:Falloff", "Settings:Tools:Center", "Wrap:Texture Blend:Randomize"})
        EXPECT_EQ(pBar->GetRows().count(szHidden), 0u) << szHidden;

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(StitchGenerator(), nullptr);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}

// A band joins the stem and a branch grown from the stitch once the user picks the band style in the
// property bar; the OBJ export holds the stem, the branch and the stitch's three pieces, and picking the
// wrap style again rebuilds the stitch as a patch of the stem.
TEST_F(StitchUserTest, PickingTheBandStyleJoinsStemAndBranchInTheViewAndTheExport)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    ASSERT_TRUE(WaitForTree(Model()));
    g_pSysApp->SetAllSelected(false);
    m_pTrunkGenerator->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->OnIdle();
    ASSERT_NO_FATAL_FAILURE(AddUnderSelected("Stitch"));
    CGenerator* pStitches = StitchGenerator();
    ASSERT_NE(pStitches, nullptr);
    ASSERT_TRUE(pStitches->IsSelected());
    ASSERT_NO_FATAL_FAILURE(AddUnderSelected("Branch"));
    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : Model().m_vGenerators)
        if (Model().GetParent(pGenerator) == pStitches)
            pBranches = pGenerator;
    ASSERT_NE(pBranches, nullptr);
    ASSERT_FALSE(pBranches->GetNodes().empty());
    // A branch that carries on from the stitch along its axis, thinner than the stem there.
    for (const auto& [szName, fValue] :
         std::vector<std::pair<const char*, float>>{{"Spine:Length:Absolute", 2.0f},
                                                    {"Spine:Length:+ % of parent", 0.0f},
                                                    {"Spine:Orientation:Start angle", 0.5f},
                                                    {"Skin:Radius:Absolute", 0.1f},
                                                    {"Skin:Radius:+ % of parent", 0.0f}})
    {
        EyeProperty* pProperty = pBranches->FindProperty(szName);
        ASSERT_TRUE(pProperty != nullptr && pProperty->IsSplineProperty()) << szName;
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    }
    pBranches->EyePropertyContainer::Update();
    // Seeds fixed (new generators draw theirs from the clock), so that every run grows the same branch.
    int32_t nSeed = 5207;
    for (CGenerator* pGenerator : {pStitches, pBranches})
    {
        for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
            rSeed.m_pProperty->SetInt(nSeed++);
        pGenerator->m_pGenerationSeedProperty->SetInt(nSeed++);
        pGenerator->EyePropertyContainer::Update();
    }
    // The band reaches half the stitch's radius up the branch.
    EyeProperty* pHeight = pStitches->FindProperty("Blend Region:Height");
    ASSERT_TRUE(pHeight != nullptr && pHeight->IsSplineProperty());
    static_cast<CSplineProperty*>(pHeight)->SetValue(0.5f);
    pStitches->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));

    g_pSysApp->SetAllSelected(false);
    pStitches->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    const size_t nSteps = m_pTree->m_vUndo.size();
    ASSERT_NO_FATAL_FAILURE(ChooseInRow("Settings:Style", "Band"));
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    CStitchNode* pStitch = Stitch();
    ASSERT_NE(pStitch, nullptr);
    ASSERT_EQ(pStitch->GetStyle(), CStitchNode::eStyleBand);
    ASSERT_TRUE(pStitch->m_bValidPosition);
    const SStitchLodData& rData = *pStitch->GetLodData(0);
    ASSERT_GT(rData.m_cBandSkin.m_uiNumIndices, 0u);
    ASSERT_GT(rData.m_cParentSkin.m_uiNumIndices, 0u);
    ASSERT_GT(rData.m_cChildSkin.m_uiNumIndices, 0u);
    // The view draws the three pieces.
    std::vector<CSkin*> vDrawn;
    pStitch->CollectGeometryBatches(0, vDrawn);
    EXPECT_EQ(vDrawn.size(), 3u);

    // The export writes one batch per piece of the stitch, and Assimp reads back every batch's triangles.
    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("stitched.obj");
    SExportOptions sOptions;
    uint32_t nStitchTriangles = 0;
    {
        CExportContext cContext(&Model(), sOptions);
        Model().CollectExportData(cContext);
        int nPieces = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
            if (rBatch.m_pNode == pStitch)
            {
                ++nPieces;
                nStitchTriangles += rBatch.m_pSkin->GetTriangleCount();
            }
        EXPECT_EQ(nPieces, 3);
    }
    EXPECT_EQ(nStitchTriangles, rData.m_cBandSkin.GetTriangleCount() +
                                    rData.m_cParentSkin.GetTriangleCount() +
                                    rData.m_cChildSkin.GetTriangleCount());
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&Model(), sOptions, strObj, mapAdjustments));
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t nFaces = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        nFaces += pScene->mMeshes[i]->mNumFaces;
    // Without the stitch's pieces the file would hold fewer faces than the stitch alone adds.
    EXPECT_GE(nFaces, static_cast<size_t>(nStitchTriangles));

    ASSERT_NO_FATAL_FAILURE(ChooseInRow("Settings:Style", "Wrap"));
    pStitch = Stitch();
    ASSERT_NE(pStitch, nullptr);
    EXPECT_EQ(pStitch->GetLodData(0)->m_cBandSkin.m_uiNumVertices, 0u);
    EXPECT_GT(pStitch->GetLodData(0)->m_cParentSkin.m_uiNumIndices, 0u);
}

namespace
{
// The "TOTAL:" figure of the view's statistics overlay (-1 without one).
long long OverlayTotal(const CTreeWindow& rWindow)
{
    const std::vector<SOverlayText>& vTexts = rWindow.GetOverlayTexts();
    for (size_t i = 0; i < vTexts.size(); ++i)
        if (vTexts[i].m_strText == "TOTAL:")
            for (size_t j = i + 1; j < vTexts.size(); ++j)
                if (vTexts[j].m_strText != "TOTAL:")
                {
                    std::string strDigits;
                    for (char c : vTexts[j].m_strText)
                        if (c != ',')
                            strDigits += c;
                    return std::atoll(strDigits.c_str());
                }
    return -1;
}

// Triangles in a generator's batches of one row.
long long RowTriangles(const CGenerator* pGenerator, size_t nRow)
{
    long long nTriangles = 0;
    if (nRow >= pGenerator->m_vGeometryBatches.size())
        return -1;
    for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches[nRow])
        for (const auto& rEntry : rBucket)
            if (!rEntry.second->IsEmpty())
                nTriangles += rEntry.second->GetIndexCount() / 3;
    return nTriangles;
}
} // namespace

// The stitched sample with three levels of detail: the user drags the level gauge's thumb down the view to
// each level in turn, and each shows the stitch's own parent piece, band and child piece of that level;
// back at full detail, the FBX export read back by Assimp holds as many triangles as the view counts.
TEST_F(StitchUserTest, TheLevelGaugeShowsEveryLevelWithItsStitchAndTheFbxHoldsWhatTheViewCounts)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithItsTrunk("Stitched.gxm"));
    CTreeModel& rModel = Model();
    CGenerator* pTree = rModel.m_pRootNode->GetGenerator();
    ASSERT_NE(pTree->FindProperty("Dynamic LOD:Enabled"), nullptr);
    pTree->FindProperty("Dynamic LOD:Enabled")->SetBool(true);
    pTree->FindProperty("Dynamic LOD:Number")->SetInt(3);
    // Every branch kept at every level (the levels coarsen the branches instead).
    EyeProperty* pBranches = pTree->FindProperty("Dynamic LOD:Branches");
    ASSERT_TRUE(pBranches != nullptr && pBranches->IsSplineProperty());
    static_cast<CSplineProperty*>(pBranches)->GetProfileSpline().SetPreset(1);
    static_cast<CSplineProperty*>(pBranches)->NotifyChanged();
    pTree->EyePropertyContainer::Update();
    rModel.UpdateDynamicLodSettings();
    rModel.MarkAllDirty();
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_EQ(rModel.m_nLodCount, 3);
    CGenerator* pStitches = StitchGenerator();
    ASSERT_NE(pStitches, nullptr);
    CStitchNode* pStitch = Stitch();
    ASSERT_NE(pStitch, nullptr);
    ASSERT_TRUE(pStitch->m_bValidPosition);

    const int H = m_pView->height();
    auto InWindow = [&](const QPoint& p) { return m_pView->mapTo(m_pView->window(), p); };
    auto Drag = [&](QPoint cFrom, QPoint cTo)
    {
        QTest::mouseMove(m_pHandle, InWindow(cFrom));
        QTest::qWait(20);
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
        for (int i = 1; i <= 4; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cFrom + (cTo - cFrom) * i / 4));
            QTest::qWait(20);
        }
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cTo));
        QApplication::processEvents();
    };
    // From full detail down to the lowest level and back up.
    for (int32_t nLevel : {0, 1, 2, 0})
    {
        SCOPED_TRACE(nLevel);
        ASSERT_TRUE(WaitForTree(rModel));
        const SOverlayRect r = m_pTree->m_rLodThumb;
        ASSERT_FALSE(r.IsEmpty());
        const float fBottom = m_pTree->m_fLodGaugeBottom, fTop = m_pTree->m_fLodGaugeTop;
        ASSERT_GT(fTop - fBottom, 40.0f);
        const QPoint cThumb(int((r.m_fLeft + r.m_fRight) / 2), H - int((r.m_fBottom + r.m_fTop) / 2));
        // The level's place on the gauge: full detail at the top, the lowest level at the bottom, a
        // little inside each level's band.
        const float fAt =
            nLevel == 0 ? fTop + 3.0f : (nLevel == 2 ? fBottom - 3.0f : 0.5f * (fBottom + fTop) - 5.0f);
        Drag(cThumb, QPoint(cThumb.x(), H - int(fAt)));
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->update();
        ASSERT_TRUE(WaitForTree(rModel));
        EXPECT_EQ(rModel.m_nShownLod, nLevel);
        pStitch = Stitch();
        ASSERT_NE(pStitch, nullptr);
        const SStitchLodData* pData = pStitch->GetLodData(nLevel);
        ASSERT_NE(pData, nullptr);
        EXPECT_FALSE(pStitch->IsLodDegenerate(nLevel));
        const long long nPieces = static_cast<long long>(pData->m_cParentSkin.GetTriangleCount()) +
                                  pData->m_cBandSkin.GetTriangleCount() +
                                  pData->m_cChildSkin.GetTriangleCount();
        EXPECT_GT(pData->m_cBandSkin.GetTriangleCount(), 0u);
        EXPECT_GT(pData->m_cParentSkin.GetTriangleCount(), 0u);
        EXPECT_GT(pData->m_cChildSkin.GetTriangleCount(), 0u);
        // The stitch generator's batches of the level hold exactly the level's three pieces.
        EXPECT_EQ(RowTriangles(pStitches, static_cast<size_t>(nLevel)), nPieces);
    }

    // Full detail: the view's count and the FBX file's.
    ASSERT_EQ(rModel.m_nShownLod, 0);
    const long long nCounted = OverlayTotal(*m_pTree);
    ASSERT_GT(nCounted, 0);
    QTemporaryDir cFolder;
    const QString strFbx = cFolder.filePath("stitched.fbx");
    SExportOptions sOptions;
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(CExportManager::Instance()->ExportTree(&rModel, sOptions, strFbx, mapAdjustments));
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strFbx.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    long long nFaces = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        nFaces += pScene->mMeshes[i]->mNumFaces;
    EXPECT_EQ(nFaces, nCounted);
}
