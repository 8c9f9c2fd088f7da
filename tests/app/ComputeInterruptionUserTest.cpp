// The user acts in the running program while the largest sample computes in time slices: types a
// value, undoes, redoes, deletes the generator being computed, adds one, saves, exports, opens another
// model, closes the document, changes the thread count. Once the tree has settled it is the tree a
// clean compute of the same document makes, and the undo stack holds exactly the user's steps.
#include "SaplingViewFixture.h"

#include "app/AppPreferences.h"
#include "app/ImageRenderThumbnail.h"
#include "assets/TextureFiltering.h"
#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "model/file/ModelFile.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "render/DisplaySystemGroupWidget.h"
#include "support/ModelWords.h"
#include "widgets/DragSpinBox.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>

#include <chrono>
#include <functional>

namespace
{
// The number of lines of the text file that begin with the prefix.
size_t CountLines(const QString& strFile, const char* szPrefix)
{
    QFile cFile(strFile);
    if (!cFile.open(QIODevice::ReadOnly))
        return 0;
    size_t nCount = 0;
    while (!cFile.atEnd())
        nCount += cFile.readLine().startsWith(szPrefix) ? 1 : 0;
    return nCount;
}

// What a settled tree is compared by: the placement of every node, generator by generator, the
// model's bounds, and what leaf collision culled.
struct STreeState
{
    std::vector<uint32_t> m_vWords;
    EyeBounds m_cBounds;
    size_t m_nCulledNodes = 0;
    int m_nCulledLeafFaces = 0;
};

STreeState ReadTreeState(CTreeModel& rModel)
{
    STreeState s{TestSupport::PlacementWords(rModel), rModel.GetBoundingBox()};
    for (CGenerator* pGenerator : rModel.m_vComputeOrder)
        for (CNode* pNode : pGenerator->GetNodes())
            s.m_nCulledNodes += pNode->m_bCulled ? 1 : 0;
    s.m_nCulledLeafFaces = rModel.m_nCollisionRemovedLeafFaces;
    return s;
}

void ExpectSameTree(const STreeState& sActual, const STreeState& sClean)
{
    EXPECT_EQ(sActual.m_vWords.size(), sClean.m_vWords.size());
    EXPECT_TRUE(sActual.m_vWords == sClean.m_vWords);
    EXPECT_EQ(sActual.m_nCulledNodes, sClean.m_nCulledNodes);
    EXPECT_EQ(sActual.m_nCulledLeafFaces, sClean.m_nCulledLeafFaces);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(sActual.m_cBounds.vMin[i], sClean.m_cBounds.vMin[i]);
        EXPECT_FLOAT_EQ(sActual.m_cBounds.vMax[i], sClean.m_cBounds.vMax[i]);
    }
}
} // namespace

class ComputeInterruptionUserTest;

struct SInterruption
{
    const char* m_szName;
    // Done before the compute starts (an edit the undo takes back, for example).
    std::function<void(ComputeInterruptionUserTest&)> m_fnBefore;
    // What the user does while the tree computes.
    std::function<void(ComputeInterruptionUserTest&)> m_fnDuring;
    // The undo steps the user's acts add (negative: take away) and the redo steps left after them.
    int m_nUndoChange;
    size_t m_nRedoSteps;
};

void PrintTo(const SInterruption& rCase, std::ostream* pStream)
{
    *pStream << rCase.m_szName;
}

class ComputeInterruptionUserTest : public CSaplingViewFixture,
                                    public ::testing::WithParamInterface<SInterruption>
{
  public:
    ComputeInterruptionUserTest() { m_cWindowSize = QSize(1100, 800); }

    // For the table of cases.
    using CSaplingViewFixture::m_pTree;
    using CSaplingViewFixture::m_pTrunkGenerator;
    using CSaplingViewFixture::m_pView;
    using CSaplingViewFixture::WaitForTree;

    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    MainWindow& Window() { return *m_pWindow; }

    // The largest sample in a shown window, computed on one thread (so that a whole compute takes
    // several slices), with the trunk selected and its "Segments:Accuracy" field in the property bar.
    void OpenTheLargestSample()
    {
        ASSERT_NO_FATAL_FAILURE(OpenSample("Broadleaf.gxm"));
        m_pWindow->GetPreferences().m_bMultithreading = false;
        m_pWindow->SetMultithreading(true);
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetName() == "Trunk")
                m_pTrunkGenerator = pGenerator;
        ASSERT_NE(m_pTrunkGenerator, nullptr);
        g_pSysApp->SetAllSelected(false);
        m_pTrunkGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().size() == 1; }, 5000));
        auto it = pBar->GetRows().find("Segments:Accuracy");
        ASSERT_NE(it, pBar->GetRows().end());
        pBar->GetToolbox()->ScrollToItem(it->second, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pAccuracy = qobject_cast<CDoubleSpinBox*>(it->second->GetFocusWidget());
                return m_pAccuracy != nullptr && m_pAccuracy->isVisible();
            },
            3000));
        // More limbs, twigs and leaves: the tree takes several slices to compute.
        for (CGenerator* pGenerator : Model().m_vGenerators)
        {
            const std::string& strName = pGenerator->GetName();
            const float fScale = strName == "Limbs" || strName == "Twigs" ? 4.0f
                                 : strName == "Leaves"                    ? 0.5f
                                                                          : 1.0f;
            CGenerationAlgorithm* pMode = pGenerator->GetAlgorithm(pGenerator->GetMode());
            EyeProperty* pCount = pMode != nullptr ? pMode->GetCountProperty() : nullptr;
            if (pCount == nullptr || fScale == 1.0f)
                continue;
            if (pCount->IsSplineProperty())
                static_cast<CSplineProperty*>(pCount)->SetValue(
                    static_cast<CSplineProperty*>(pCount)->m_fValue * fScale);
            else
                pCount->SetInt(int(pCount->GetInt() * fScale));
        }
        Model().MarkAllDirty();
        m_pAccuracyProperty = m_pTrunkGenerator->FindProperty("Segments:Accuracy");
        ASSERT_NE(m_pAccuracyProperty, nullptr);
        ASSERT_TRUE(WaitForTree(Model()));
    }

    // Types a new value into the trunk's accuracy field and takes it with Enter.
    void TypeAccuracy()
    {
        m_pAccuracy->setFocus();
        m_pAccuracy->selectAll();
        QTest::keyClicks(m_pAccuracy, QString::number(m_pAccuracyProperty->GetInt() + 2));
        QTest::keyClick(m_pAccuracy, Qt::Key_Return);
    }

    // The time-sliced style, as the tree window's compute-style command sets it, and one paint while
    // the middle button is held on the view (a pan that does not move; the case acts before it is let
    // go): the whole tree starts computing and the first slice, short while the view navigates, leaves
    // most of it for later paints.
    void StartTimeSlicedCompute()
    {
        if (Model().m_eComputeStyle == 0)
            m_pTree->SlotComputeStyle();
        else
            Model().MarkAllDirty();
        ASSERT_EQ(Model().m_eComputeStyle, 1);
        const QPoint cCentre = InWindow(QPoint(m_pView->width() / 2, m_pView->height() / 2));
        QTest::mousePress(m_pHandle, Qt::MiddleButton, Qt::NoModifier, cCentre);
        ASSERT_TRUE(m_pWindow->IsNavigating(1));
        m_pView->grabFramebuffer();
        ASSERT_TRUE(Model().m_bDeferredCompute) << "the compute did not span slices";
    }

    // Lets go of the middle button.
    void ReleaseTheView()
    {
        const QPoint cCentre = InWindow(QPoint(m_pView->width() / 2, m_pView->height() / 2));
        QTest::mouseRelease(m_pHandle, Qt::MiddleButton, Qt::NoModifier, cCentre);
    }

    void TriggerAction(const char* szName)
    {
        QAction* pAction = m_pWindow->findChild<QAction*>(szName);
        ASSERT_NE(pAction, nullptr) << szName;
        ASSERT_TRUE(pAction->isEnabled()) << szName;
        pAction->trigger();
    }

    // Opens a copy of the sample as a second document, which becomes the current one.
    void OpenAnother(const char* szSample)
    {
        CCapturedOutput cQuiet(false);
        const QString strModel = CopySampleInto(m_cModels.path(), szSample);
        ASSERT_FALSE(strModel.isEmpty());
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
    }

    // Makes the sub-window of the tree window current and takes its view.
    void Activate(CTreeWindow* pTree)
    {
        for (QMdiSubWindow* pSub : m_pWindow->GetMdiArea()->subWindowList())
            if (auto* pGroup = dynamic_cast<CDisplaySystemGroupWidget*>(pSub->widget());
                pGroup != nullptr && pGroup->GetView()->GetDisplaySystem() == pTree)
                m_pWindow->GetMdiArea()->setActiveSubWindow(pSub);
        TakeCurrentTree();
    }

    // The current tree window becomes the one the checks look at.
    void TakeCurrentTree()
    {
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        m_pView = TreeView();
        ASSERT_NE(m_pView, nullptr);
    }

    // Leaf collision at low quality, picked from the tree window's collision menu; the tree computes
    // and its leaves collide.
    void TurnOnLeafCollision()
    {
        QMenu cMenu;
        m_pTree->BuildCollisionMenu(&cMenu);
        QAction* pLow = nullptr;
        for (QAction* pAction : cMenu.actions())
            if (pAction->text() == "Low quality")
                pLow = pAction;
        ASSERT_NE(pLow, nullptr);
        m_pTree->ApplyCollisionMenuChoice(pLow);
        ASSERT_TRUE(WaitForTree(Model()));
        ASSERT_TRUE(WaitForCollision());
        ASSERT_GT(Model().m_nCollisionRemovedLeafFaces, 0) << "no leaf collided";
    }

    // Paints until the leaf-collision pass that follows the compute has run (at once with collision off).
    bool WaitForCollision()
    {
        CTreeModel& m = Model();
        return QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return !m.NeedsCompute() && !m.m_bComputing &&
                       (m.m_eCollisionQuality == 0 ||
                        (!m.m_bCollisionPassDue &&
                         (m.m_pCollisionThread == nullptr || !m.m_pCollisionThread->IsRunning())));
            },
            180000);
    }

    // The settled tree of the window, then the tree of a compute from scratch of the same document in
    // one go (and its leaf collision), which is what the first must be.
    void ExpectTheTreeOfACleanCompute()
    {
        ASSERT_TRUE(WaitForTree(Model()));
        ASSERT_TRUE(WaitForCollision());
        EXPECT_FALSE(Model().m_bDeferredCompute);
        const STreeState sSettled = ReadTreeState(Model());
        SAppPreferences& rPreferences = m_pWindow->GetPreferences();
        const bool bBackground = rPreferences.m_bUseBackgroundComputing;
        rPreferences.m_bUseBackgroundComputing = false;
        Model().MarkAllDirty();
        EXPECT_TRUE(Model().ComputeModel());
        if (Model().m_eCollisionQuality != 0)
            Model().RunLeafCollisionNow();
        rPreferences.m_bUseBackgroundComputing = bBackground;
        ExpectSameTree(sSettled, ReadTreeState(Model()));
    }

    size_t UndoSteps()
    {
        m_pTree->FlushPendingUndo();
        return m_pTree->m_vUndo.size();
    }

    QTemporaryDir m_cOut;
    CDoubleSpinBox* m_pAccuracy = nullptr;
    EyeProperty* m_pAccuracyProperty = nullptr;
    // The tree window the compute ran in, when the case moves to another one.
    CTreeWindow* m_pComputing = nullptr;
};

TEST_P(ComputeInterruptionUserTest, TheTreeSettlesAsACleanComputeMakesIt)
{
    const SInterruption& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenTheLargestSample());
    if (c.m_fnBefore)
    {
        ASSERT_NO_FATAL_FAILURE(c.m_fnBefore(*this));
        ASSERT_TRUE(WaitForTree(Model()));
    }
    const size_t nUndoBefore = UndoSteps();
    m_pComputing = m_pTree;
    ASSERT_NO_FATAL_FAILURE(StartTimeSlicedCompute());
    c.m_fnDuring(*this);
    ReleaseTheView();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(ExpectTheTreeOfACleanCompute());
    if (m_pTree != m_pComputing && m_pComputing != nullptr)
    {
        // The tree left computing in the other window goes on once its window is current again.
        ASSERT_NO_FATAL_FAILURE(Activate(m_pComputing));
        ASSERT_NO_FATAL_FAILURE(ExpectTheTreeOfACleanCompute());
    }
    if (m_pTree == m_pComputing)
    {
        EXPECT_EQ(static_cast<int>(UndoSteps()) - static_cast<int>(nUndoBefore), c.m_nUndoChange);
        EXPECT_EQ(m_pTree->m_vRedo.size(), c.m_nRedoSteps);
    }
}

namespace
{
using CCase = ComputeInterruptionUserTest;

// The generator the running pass computes now (never the root's).
CGenerator* ComputingGenerator(CTreeModel& rModel)
{
    if (size_t(rModel.m_nResumeIndex) >= rModel.m_vWaveQueue.size())
        return nullptr;
    CGenerator* pGenerator = rModel.m_vWaveQueue[size_t(rModel.m_nResumeIndex)];
    return pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->IsStartNode()
               ? nullptr
               : pGenerator;
}

int TemplateIndex(CTreeModel& rModel, const std::string& strKind)
{
    for (uint32_t i = 0; i < rModel.GetNodeTemplateCount(); ++i)
        if (CNode* pTemplate = rModel.GetNodeTemplate(i);
            pTemplate != nullptr && pTemplate->GetClassName() == strKind)
            return int(i);
    return -1;
}

// A branch generator below the trunk, from the generation editor.
void AddBranches(CCase& t)
{
    const int nTemplate = TemplateIndex(t.Model(), "Branch");
    ASSERT_GE(nTemplate, 0);
    g_pSysApp->SetAllSelected(false);
    t.m_pTrunkGenerator->SetSelected(true);
    t.Window().GetGenerationEditor()->AddDefaultGenerator(nTemplate);
}

// The generator the pass computes now, deleted from the generation editor.
void DeleteTheGeneratorBeingComputed(CCase& t)
{
    CGenerator* pComputing = ComputingGenerator(t.Model());
    ASSERT_NE(pComputing, nullptr);
    g_pSysApp->SetAllSelected(false);
    pComputing->SetSelected(true);
    EXPECT_TRUE(t.Window().GetGenerationEditor()->DeleteSelected());
}

const SInterruption c_aInterruptions[] = {
    {"TypesAValue", nullptr, [](CCase& t) { t.TypeAccuracy(); }, 1, 0},
    {"TypesAValueWithLeafCollisionOn", [](CCase& t) { t.TurnOnLeafCollision(); },
     [](CCase& t) { t.TypeAccuracy(); }, 1, 0},
    {"DeletesTheGeneratorBeingComputedWithLeafCollisionOn", [](CCase& t) { t.TurnOnLeafCollision(); },
     DeleteTheGeneratorBeingComputed, 1, 0},
    {"Undoes", [](CCase& t) { t.TypeAccuracy(); }, [](CCase& t) { t.TriggerAction("actionUndo"); }, -1, 1},
    {"Redoes",
     [](CCase& t)
     {
         t.TypeAccuracy();
         ASSERT_TRUE(t.WaitForTree(t.Model()));
         t.TriggerAction("actionUndo");
     },
     [](CCase& t) { t.TriggerAction("actionRedo"); }, 1, 0},
    {"DeletesTheGeneratorBeingComputed", nullptr, DeleteTheGeneratorBeingComputed, 1, 0},
    {"AddsAGeneratorBelowTheTrunk", nullptr, [](CCase& t) { AddBranches(t); }, 1, 0},
    {"LetsATreeWithAddedBranchesCompute", [](CCase& t) { AddBranches(t); }, [](CCase&) {}, 0, 0},
    {"Saves", nullptr, [](CCase& t) { EXPECT_TRUE(t.Window().Save()); }, 0, 0},
    {"ExportsAMesh", nullptr,
     [](CCase& t)
     {
         QSettings().setValue("ExportMeshDialog/Filter", "Wavefront OBJ (*.obj)");
         CModalAnswerer cAnswerer;
         // The second export replaces the first one's textures beside it.
         cAnswerer.m_strButton = "&Yes";
         cAnswerer.m_strFile = t.m_cOut.filePath("during.obj");
         t.TriggerAction("actionExport");
         ASSERT_TRUE(QFile::exists(cAnswerer.m_strFile));
         // The mesh written while the tree computed is the tree's whole mesh.
         ASSERT_TRUE(t.WaitForTree(t.Model()));
         cAnswerer.m_strFile = t.m_cOut.filePath("after.obj");
         t.TriggerAction("actionExport");
         const size_t nAfter = CountLines(t.m_cOut.filePath("after.obj"), "v ");
         EXPECT_GT(nAfter, 1000u);
         EXPECT_EQ(CountLines(t.m_cOut.filePath("during.obj"), "v "), nAfter);
     },
     0, 0},
    {"ChangesTheThreadCount", nullptr,
     [](CCase& t)
     {
         t.Window().GetPreferences().m_bMultithreading = true;
         t.Window().SetMultithreading(true);
     },
     0, 0},
    {"OpensAnotherModel", nullptr,
     [](CCase& t)
     {
         ASSERT_NO_FATAL_FAILURE(t.OpenAnother("Sapling.gxm"));
         t.TakeCurrentTree();
     },
     0, 0},
    {"ClosesTheDocument",
     [](CCase& t)
     {
         // A second document to fall back to, then the sample's window current again.
         CTreeWindow* pSample = t.m_pTree;
         ASSERT_NO_FATAL_FAILURE(t.OpenAnother("Sapling.gxm"));
         t.Activate(pSample);
     },
     [](CCase& t)
     {
         CModalAnswerer cAnswerer;
         cAnswerer.m_strButton = "&No";
         t.Window().SlotClose();
         t.m_pComputing = nullptr;
         ASSERT_NO_FATAL_FAILURE(t.TakeCurrentTree());
     },
     0, 0},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(WhileComputing, ComputeInterruptionUserTest, ::testing::ValuesIn(c_aInterruptions),
                         [](const ::testing::TestParamInfo<SInterruption>& rInfo)
                         { return std::string(rInfo.param.m_szName); });

// The thumbnail a save renders of the settled tree: a multisampled picture whose bark is filtered
// anisotropically. A few blocks of pixels on slivers seen edge-on once made the software rasterizer
// read billions of texels (minutes per save); the picture now takes a few seconds (bench_window_output
// measures it). The tests' windows filter plainly, so this one asks for the window's own x16 first.
TEST_F(ComputeInterruptionUserTest, TheThumbnailOfTheSettledTreeIsAPictureOfTheFilteredTree)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheLargestSample());
    ASSERT_TRUE(WaitForTree(Model()));
    EyeProperty* pFiltering = m_pTree->FindProperty("General Rendering:Anisotropic filtering");
    ASSERT_NE(pFiltering, nullptr);
    pFiltering->SetInt(4);
    m_pTree->Compute();
    ASSERT_EQ(GetTextureAnisotropyLevel(Model().GetAssets()), 4) << "the bark is filtered anisotropically";
    // The render itself is its own hang guard: the suite's time limit.
    const QImage cImage = QImage::fromData(RenderModelThumbnail(m_pTree), "JPG");
    ASSERT_FALSE(cImage.isNull());
    EXPECT_EQ(cImage.size(), QSize(512, 512));
    // The tree is in the picture: its pixels are not all the background's colour.
    const QRgb uiCorner = cImage.pixel(0, 0);
    int nOther = 0;
    for (int y = 0; y < cImage.height(); y += 4)
        for (int x = 0; x < cImage.width(); x += 4)
            nOther += std::abs(qGray(cImage.pixel(x, y)) - qGray(uiCorner)) > 24 ? 1 : 0;
    EXPECT_GT(nOther, 200) << "the thumbnail shows the tree";
}
