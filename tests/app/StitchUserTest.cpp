// A stitch added as a user adds one: the sapling's stem selected, the generation dock's "Add" button,
// "Default generator" > "Stitch". The stitch generator appears under the stem, its stitch sits on the stem
// and fits its ring there, the property bar shows the stitch's rows by style, and one undo removes it.

#include "SaplingViewFixture.h"

#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "generators/stitch/StitchNode.h"
#include "model/graph/SplineProperty.h"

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
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pWindow->OnIdle();
                return pBar->GetRows().count(szRow) != 0;
            },
            5000));
        auto it = pBar->GetRows().find(szRow);
        pBar->GetToolbox()->ScrollToItem(it->second, true);
        QComboBox* pCombo = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                pCombo = qobject_cast<QComboBox*>(it->second->GetFocusWidget());
                return pCombo != nullptr && pCombo->isVisible();
            },
            3000));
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
