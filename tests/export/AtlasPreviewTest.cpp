// The atlas preview panel of the game export dialog on the sapling: when the atlas is computed (half
// a second after the first change of a burst, only while the panel shows, never for choices that
// leave the atlas alone), what an empty atlas shows, the tools and their keys, picking and dragging,
// and which adjustments the export takes.

#include "export/dialogs/AtlasPreview.h"
#include "export/TreeGeometryExporter.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
SAtlasAdjustment MakeAtlasAdjustment(float x, float y, float sx, float sy, float r)
{
    SAtlasAdjustment a;
    a.m_fX = x;
    a.m_fY = y;
    a.m_fScaleX = sx;
    a.m_fScaleY = sy;
    a.m_fRotation = r;
    return a;
}

void SendPreviewMouse(QWidget* pWidget, QEvent::Type eType, const QPoint& cAt, Qt::MouseButton eButton,
                      Qt::MouseButtons eButtons)
{
    QMouseEvent cEvent(eType, cAt, pWidget->mapToGlobal(cAt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cEvent);
}

// A click on a radio button's or check box's indicator, where the user clicks.
void ClickIndicator(QAbstractButton* pButton)
{
    QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, QPoint(8, pButton->height() / 2));
}

// The sample reader, with a Ctrl key the test holds down.
class CControlKeySampleApp : public TestSupport::CSampleReadApp
{
  public:
    bool IsControlDown() override { return m_bControl; }
    bool m_bControl = false;
};

// The sapling, computed, and a game dialog for an OBJ target showing on the screen.
class AtlasPreviewDialog : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_cApp.OpenAndComputeSample(m_cDocument, "Sapling.gxm");
        m_pDialog = std::make_unique<CExportMeshDialogGame>(nullptr);
        m_pDialog->Setup({&m_cDocument.m_cTreeModel}, FindGameExporter("t.obj"), "t.obj", false);
        m_pDialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
    }

    Ui_CExportMeshDialogGame& Ui() { return *m_pDialog->m_pUi; }
    CAtlasPreview& Preview() { return *Ui().m_pAtlasPreview; }
    int Recomputes() const { return m_pDialog->m_nAtlasRecomputes; }
    // Opens the panel and waits for its first atlas.
    void ShowAtlas()
    {
        QTest::mouseClick(Ui().m_pShowAtlas, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this]() { return Recomputes() > 0; }, 5000));
        Preview().grabFramebuffer();
    }

    CControlKeySampleApp m_cApp;
    CTreeDocument m_cDocument;
    std::unique_ptr<CExportMeshDialogGame> m_pDialog;
};
} // namespace

TEST(AtlasPreviewView, AspectAndPanLimits)
{
    const struct
    {
        int w, h;
        float fZoom, fA, fB, fLimitX, fLimitY;
    } asCases[] = {
        {800, 400, 4.0f, 1.0f, 2.0f, 0.25f, 0.75f},
        {800, 400, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f},
        {300, 600, 1.0f, 2.0f, 1.0f, 0.0f, 0.0f},
        {512, 512, 2.0f, 1.0f, 1.0f, 0.5f, 0.5f},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at zoom " << c.fZoom);
        float a = 0.0f, b = 0.0f;
        AtlasViewAspect(c.w, c.h, a, b);
        EXPECT_FLOAT_EQ(a, c.fA);
        EXPECT_FLOAT_EQ(b, c.fB);
        for (float fSign : {1.0f, -1.0f})
        {
            float x = 10.0f * fSign, y = 10.0f * fSign;
            ClampAtlasPan(c.fZoom, a, b, x, y);
            EXPECT_FLOAT_EQ(x, c.fLimitX * fSign);
            EXPECT_FLOAT_EQ(y, c.fLimitY * fSign);
        }
    }
}

TEST(AtlasPreviewView, AdjustmentsAreTheEntriesThatAreNoIdentity)
{
    const struct
    {
        float X, Y, ScaleX, ScaleY, Rotation;
        bool bReported;
    } asCases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, false},
        {0.000001f, 0.0f, 1.0f, 1.0f, 0.0f, false},
        {0.000009f, -0.000009f, 1.000009f, 0.999991f, 0.000009f, false},
        {0.00002f, 0.0f, 1.0f, 1.0f, 0.0f, true},
        {0.0f, 0.0f, 1.0f, 1.0f, -1.5f, true},
        {0.0f, 0.0f, 1.0f, 0.5f, 0.0f, true},
    };
    TAtlasEntries mapEntries;
    int i = 0;
    for (const auto& c : asCases)
    {
        SUnwrapGroupKey k;
        k.m_nMaterial = ++i;
        SAtlasEntry& e = mapEntries[k];
        e.X = c.X, e.Y = c.Y, e.ScaleX = c.ScaleX, e.ScaleY = c.ScaleY, e.Rotation = c.Rotation;
    }
    const TAtlasAdjustments mapAdjustments = AtlasEntryAdjustments(mapEntries);
    i = 0;
    for (const auto& c : asCases)
    {
        SUnwrapGroupKey k;
        k.m_nMaterial = ++i;
        const auto it = mapAdjustments.find(k.GetText());
        ASSERT_EQ(it != mapAdjustments.end(), c.bReported) << k.GetText();
        if (c.bReported)
        {
            EXPECT_EQ(it->second.m_fX, c.X);
            EXPECT_EQ(it->second.m_fScaleY, c.ScaleY);
            EXPECT_EQ(it->second.m_fRotation, c.Rotation);
        }
    }
}

TEST(AtlasPreviewView, EntryPlacesFollowTheAdjustment)
{
    SAtlasEntry e;
    e.x = 0.5f, e.y = 0.25f, e.width = 0.25f, e.height = 0.5f;
    e.umin = 0.0f, e.vmin = 0.0f, e.umax = 2.0f, e.vmax = 1.0f;
    // Unadjusted, the bounds fill the place.
    EXPECT_FLOAT_EQ(AtlasEntryPlace(e, EyeVec2(0.0f, 0.0f)).x, 0.5f);
    EXPECT_FLOAT_EQ(AtlasEntryPlace(e, EyeVec2(2.0f, 1.0f)).x, 0.75f);
    EXPECT_FLOAT_EQ(AtlasEntryPlace(e, EyeVec2(2.0f, 1.0f)).y, 0.75f);
    // Moved, scaled about the centre, turned a quarter about it.
    e.X = 0.1f;
    e.ScaleX = e.ScaleY = 2.0f;
    e.Rotation = 1.5707964f;
    const EyeVec2 p = AtlasEntryPlace(e, EyeVec2(2.0f, 0.5f));
    const EyeVec2 c = AtlasEntryCentre(e);
    EXPECT_FLOAT_EQ(c.x, 0.725f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    // The right edge's middle, 0.125 right of the centre, is 0.25 right when doubled, then above it.
    EXPECT_NEAR(p.x, c.x, 1e-5f);
    EXPECT_NEAR(p.y, c.y + 0.25f, 1e-5f);
}

TEST_F(AtlasPreviewDialog, BurstOfChangesGivesOneComputationHalfASecondAfterTheFirst)
{
    // The dialog's delay runs on the test's clock; the timer wakes the dialog when the test says so, as
    // the event loop would once its interval ran out. Waking up early computes nothing.
    int64_t nNow = 1000;
    m_pDialog->m_fnRecomputeClock = [&nNow] { return nNow; };
    const auto WakeUp = [this]
    {
        QTimer* pTimer = m_pDialog->m_pRecomputeTimer;
        if (pTimer == nullptr || !pTimer->isActive())
            return false;
        QTimerEvent cEvent(pTimer->timerId());
        QCoreApplication::sendEvent(pTimer, &cEvent);
        return true;
    };

    EXPECT_FALSE(Ui().m_pAtlas->isVisible());
    // Closed, the atlas is never computed.
    ClickIndicator(Ui().m_pLodHighest);
    EXPECT_FALSE(WakeUp());
    EXPECT_EQ(Recomputes(), 0);

    QTest::mouseClick(Ui().m_pShowAtlas, Qt::LeftButton);
    EXPECT_TRUE(Ui().m_pAtlas->isVisible());
    // Three more changes within the half second do not put the computation off.
    for (QRadioButton* pLod : {Ui().m_pLodAll, Ui().m_pLodAllBillboard, Ui().m_pLodAll})
    {
        nNow += 150;
        ClickIndicator(pLod);
        EXPECT_TRUE(WakeUp());
        EXPECT_EQ(Recomputes(), 0);
    }
    nNow = 1499;
    EXPECT_TRUE(WakeUp());
    EXPECT_EQ(Recomputes(), 0) << "computed before half a second had passed";
    nNow = 1500;
    ASSERT_TRUE(WakeUp());
    EXPECT_EQ(Recomputes(), 1);
    // Nothing else is due, however long the test waits.
    nNow = 10000;
    EXPECT_FALSE(WakeUp());
    QTest::qWait(50);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_FALSE(Preview().GetEntries().empty());
    EXPECT_EQ(Ui().m_pAtlasChoice->count(), 1);
    EXPECT_EQ(Ui().m_pAtlasChoice->currentText(), "Default");

    // Texture choices that leave the atlas alone do not compute it again.
    Ui().m_pTextureMaxSize->setCurrentIndex((Ui().m_pTextureMaxSize->currentIndex() + 1) %
                                            Ui().m_pTextureMaxSize->count());
    ClickIndicator(Ui().m_pIgnoreSmoothLOD);
    nNow = 20000;
    EXPECT_FALSE(WakeUp());
    EXPECT_EQ(Recomputes(), 1);

    // The next change after a computation starts a new half second.
    ClickIndicator(Ui().m_pLodHighest);
    nNow = 20499;
    EXPECT_TRUE(WakeUp());
    EXPECT_EQ(Recomputes(), 1);
    nNow = 20500;
    EXPECT_TRUE(WakeUp());
    EXPECT_EQ(Recomputes(), 2);

    // Closing the panel shrinks the dialog back; the next change computes nothing.
    const int nOpenWidth = m_pDialog->width();
    QTest::mouseClick(Ui().m_pShowAtlas, Qt::LeftButton);
    EXPECT_FALSE(Ui().m_pAtlas->isVisible());
    EXPECT_LT(m_pDialog->width(), nOpenWidth);
    ClickIndicator(Ui().m_pAtlasEverything);
    nNow = 30000;
    EXPECT_FALSE(WakeUp());
    EXPECT_EQ(Recomputes(), 2);
}

TEST_F(AtlasPreviewDialog, BillboardOnlyShowsAnEmptyAtlasAndDropsPendingAdjustments)
{
    m_pDialog->OfferStoredAdjustments({{"7_0_0_0_0", MakeAtlasAdjustment(0.1f, 0.0f, 1.0f, 1.0f, 0.0f)}});
    // Not yet computed: the export takes what was offered.
    EXPECT_EQ(m_pDialog->GetAtlasAdjustments().size(), 1u);
    ClickIndicator(Ui().m_pLodBillboard);
    ShowAtlas();
    EXPECT_TRUE(Preview().GetEntries().empty());
    EXPECT_EQ(Ui().m_pAtlasChoice->count(), 1);
    EXPECT_TRUE(m_pDialog->GetAtlasAdjustments().empty());
    ASSERT_NE(m_pDialog->m_pPreviewContext, nullptr);
    EXPECT_TRUE(m_pDialog->m_pPreviewContext->m_vBatches.empty());

    // With the atlas "None" likewise.
    ClickIndicator(Ui().m_pLodAll);
    ClickIndicator(Ui().m_pAtlasNone);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return Recomputes() > 1; }, 5000));
    EXPECT_TRUE(Preview().GetEntries().empty());
}

TEST_F(AtlasPreviewDialog, StoredAdjustmentsReachThePreviewByName)
{
    ShowAtlas();
    ASSERT_FALSE(Preview().GetEntries().empty());
    const std::string strName = Preview().GetEntries().begin()->first.GetText();
    m_pDialog->OfferStoredAdjustments({{strName, MakeAtlasAdjustment(0.125f, -0.25f, 1.5f, 1.5f, 0.5f)},
                                       {"no_such_entry", MakeAtlasAdjustment(0.5f, 0.0f, 1.0f, 1.0f, 0.0f)}});
    // A new computation applies them to the entry of that name; a name without entry is dropped.
    ClickIndicator(Ui().m_pLodHighest);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return Recomputes() > 1; }, 5000));
    const SAtlasEntry& e = Preview().GetEntries().begin()->second;
    EXPECT_FLOAT_EQ(e.X, 0.125f);
    EXPECT_FLOAT_EQ(e.Y, -0.25f);
    EXPECT_FLOAT_EQ(e.ScaleX, 1.5f);
    EXPECT_FLOAT_EQ(e.Rotation, 0.5f);
    const TAtlasAdjustments mapTaken = m_pDialog->GetAtlasAdjustments();
    ASSERT_EQ(mapTaken.size(), 1u);
    EXPECT_EQ(mapTaken.begin()->first, strName);

    // The reset button returns every entry to the identity: the export takes no adjustment.
    QTest::mouseClick(Ui().m_pReset, Qt::LeftButton);
    for (const auto& [sKey, r] : Preview().GetEntries())
    {
        EXPECT_EQ(r.X, 0.0f);
        EXPECT_EQ(r.ScaleY, 1.0f);
        EXPECT_EQ(r.Rotation, 0.0f);
    }
    EXPECT_TRUE(m_pDialog->GetAtlasAdjustments().empty());
}

TEST_F(AtlasPreviewDialog, ToolKeysAndButtonsAgree)
{
    ShowAtlas();
    EXPECT_TRUE(Ui().m_pTranslate->isChecked());
    Preview().setFocus();
    const struct
    {
        Qt::Key eKey;
        int nTool;
        QToolButton* pButton;
    } asKeys[] = {
        {Qt::Key_R, 2, Ui().m_pScaleUniform}, {Qt::Key_R, 3, Ui().m_pScale},
        {Qt::Key_R, 2, Ui().m_pScaleUniform}, {Qt::Key_E, 1, Ui().m_pRotate},
        {Qt::Key_W, 0, Ui().m_pTranslate},
    };
    for (const auto& c : asKeys)
    {
        QTest::keyClick(&Preview(), c.eKey);
        EXPECT_EQ(Preview().GetTool(), c.nTool);
        EXPECT_TRUE(c.pButton->isChecked()) << c.nTool;
        for (QToolButton* pOther : {Ui().m_pTranslate, Ui().m_pRotate, Ui().m_pScaleUniform, Ui().m_pScale})
        {
            if (pOther != c.pButton)
            {
                EXPECT_FALSE(pOther->isChecked()) << c.nTool;
            }
        }
    }
    // The buttons set the preview's tool.
    QTest::mouseClick(Ui().m_pScale, Qt::LeftButton);
    EXPECT_EQ(Preview().GetTool(), 3);
    QTest::mouseClick(Ui().m_pRotate, Qt::LeftButton);
    EXPECT_EQ(Preview().GetTool(), 1);
}

TEST_F(AtlasPreviewDialog, ClickSelectsAndUniformScaleDragGrowsTheSelection)
{
    // Every material in the atlas: the leaves and the stem.
    ClickIndicator(Ui().m_pAtlasEverything);
    ShowAtlas();
    CAtlasPreview& p = Preview();
    ASSERT_GE(p.GetEntries().size(), 2u);
    // The largest entry that is no full-height strip is clicked: it alone is selected.
    auto itPicked = p.GetEntries().end();
    for (auto it = p.GetEntries().begin(); it != p.GetEntries().end(); ++it)
        if (!it->second.fullHeight &&
            (itPicked == p.GetEntries().end() ||
             it->second.width * it->second.height > itPicked->second.width * itPicked->second.height))
            itPicked = it;
    ASSERT_NE(itPicked, p.GetEntries().end());
    const SUnwrapGroupKey sPicked = itPicked->first;
    const QPoint cCentre = p.WidgetPosition(AtlasEntryCentre(itPicked->second));
    QTest::mouseClick(&p, Qt::LeftButton, Qt::NoModifier, cCentre);
    for (const auto& [sKey, e] : p.GetEntries())
        EXPECT_EQ(e.selected, sKey == sPicked) << sKey.GetText();

    // A drag with the uniform scale tool a quarter of the view to the right adds 0.0625 to both scales.
    QTest::mouseClick(Ui().m_pScaleUniform, Qt::LeftButton);
    p.grabFramebuffer();
    const int s = std::min(p.width(), p.height());
    SendPreviewMouse(&p, QEvent::MouseButtonPress, cCentre, Qt::LeftButton, Qt::LeftButton);
    // The first move picks (and moves nothing); the next ones drag a quarter of the side.
    SendPreviewMouse(&p, QEvent::MouseMove, cCentre, Qt::NoButton, Qt::LeftButton);
    SendPreviewMouse(&p, QEvent::MouseMove, cCentre + QPoint(s / 8, 0), Qt::NoButton, Qt::LeftButton);
    SendPreviewMouse(&p, QEvent::MouseMove, cCentre + QPoint(s / 4, 0), Qt::NoButton, Qt::LeftButton);
    SendPreviewMouse(&p, QEvent::MouseButtonRelease, cCentre + QPoint(s / 4, 0), Qt::LeftButton,
                     Qt::NoButton);
    const SAtlasEntry& rScaled = p.GetEntries().at(sPicked);
    const float fExpected = 1.0f + 0.25f * float(s / 4) / float(s);
    EXPECT_NEAR(rScaled.ScaleX, fExpected, 1e-5f);
    EXPECT_NEAR(rScaled.ScaleY, fExpected, 1e-5f);
    for (const auto& [sKey, e] : p.GetEntries())
    {
        if (!(sKey == sPicked))
        {
            EXPECT_EQ(e.ScaleX, 1.0f) << sKey.GetText();
        }
    }
    TAtlasAdjustments mapAdjustments = m_pDialog->GetAtlasAdjustments();
    ASSERT_EQ(mapAdjustments.size(), 1u);
    EXPECT_EQ(mapAdjustments.begin()->first, sPicked.GetText());

    // The edit survives a change that computes the atlas anew.
    ClickIndicator(Ui().m_pLodHighest);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return Recomputes() > 1; }, 5000));
    ASSERT_EQ(p.GetEntries().count(sPicked), 1u);
    EXPECT_NEAR(p.GetEntries().at(sPicked).ScaleX, fExpected, 1e-5f);
    EXPECT_EQ(m_pDialog->GetAtlasAdjustments().size(), 1u);
    p.grabFramebuffer();

    // A click outside the atlas square picks nothing and clears the selection.
    if (p.width() > p.height() + 8)
    {
        p.grabFramebuffer();
        QTest::mouseClick(&p, Qt::LeftButton, Qt::NoModifier, QPoint(2, p.height() / 2));
        for (const auto& [sKey, e] : p.GetEntries())
            EXPECT_FALSE(e.selected) << sKey.GetText();
    }
    // Double click returns to zoom 1; the wheel never zooms below 1.
    QWheelEvent cWheel(QPointF(cCentre), QPointF(p.mapToGlobal(cCentre)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&p, &cWheel);
    EXPECT_EQ(p.GetZoom(), 1.0f);
    QWheelEvent cWheelIn(QPointF(cCentre), QPointF(p.mapToGlobal(cCentre)), QPoint(), QPoint(0, -1000),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&p, &cWheelIn);
    EXPECT_FLOAT_EQ(p.GetZoom(), 2.0f);
}

TEST_F(AtlasPreviewDialog, ClosingBeforeTheComputationKeepsThePendingAdjustments)
{
    const TAtlasAdjustments mapStored = {{"1_0_0_0_0", MakeAtlasAdjustment(0.0f, 0.5f, 1.0f, 1.0f, 0.0f)}};
    m_pDialog->OfferStoredAdjustments(mapStored);
    QTest::mouseClick(Ui().m_pShowAtlas, Qt::LeftButton);
    m_pDialog->reject();
    EXPECT_EQ(Recomputes(), 0);
    const TAtlasAdjustments mapTaken = m_pDialog->GetAtlasAdjustments();
    ASSERT_EQ(mapTaken.size(), 1u);
    EXPECT_FLOAT_EQ(mapTaken.at("1_0_0_0_0").m_fY, 0.5f);
}

// Two open trees combined into one atlas: the preview fills one context per tree and lays their
// batches out together; without the combine check box it shows the first tree alone.
TEST_F(AtlasPreviewDialog, CombinedTreesShareOneAtlas)
{
    CTreeDocument cSecond;
    m_cApp.OpenAndComputeSample(cSecond, "Sapling.gxm");
    m_pDialog = std::make_unique<CExportMeshDialogGame>(nullptr);
    m_pDialog->Setup({&m_cDocument.m_cTreeModel, &cSecond.m_cTreeModel}, FindGameExporter("t.obj"), "t.obj",
                     false);
    m_pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
    EXPECT_TRUE(Ui().m_pVariationsGroup->isVisible());
    const auto LaidOutBatches = [this]()
    {
        size_t uiBatches = 0;
        for (const auto& [sKey, g] : m_pDialog->m_pPreviewContext->m_mapUnwrapGroups)
            uiBatches += g.m_vBatches.size();
        return uiBatches;
    };
    ShowAtlas();
    EXPECT_TRUE(m_pDialog->m_vPreviewContexts.empty());
    ASSERT_FALSE(Preview().GetEntries().empty());
    const size_t uiAlone = LaidOutBatches();
    ASSERT_GT(uiAlone, 0u);

    ClickIndicator(Ui().m_pCombinedTrees);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return Recomputes() > 1; }, 5000));
    ASSERT_EQ(m_pDialog->m_vPreviewContexts.size(), 2u);
    EXPECT_EQ(m_pDialog->m_vPreviewContexts[0]->m_pModel, &m_cDocument.m_cTreeModel);
    EXPECT_EQ(m_pDialog->m_vPreviewContexts[1]->m_pModel, &cSecond.m_cTreeModel);
    // The second tree's batches join the first one's in the shared layout.
    EXPECT_EQ(LaidOutBatches(), 2 * uiAlone);
    EXPECT_FALSE(Preview().GetEntries().empty());
    // The dialog goes before the second tree does.
    m_pDialog.reset();
}

// The stem's strip spans the whole atlas height: it moves only sideways, never turns, ignores the
// uniform scale and scales only its width.
TEST_F(AtlasPreviewDialog, FullHeightStripFollowsOnlyTheHorizontalTools)
{
    ClickIndicator(Ui().m_pAtlasEverything);
    ShowAtlas();
    CAtlasPreview& p = Preview();
    auto itStrip = p.GetEntries().end();
    for (auto it = p.GetEntries().begin(); it != p.GetEntries().end(); ++it)
        if (it->second.fullHeight)
            itStrip = it;
    ASSERT_NE(itStrip, p.GetEntries().end());
    const SUnwrapGroupKey sStrip = itStrip->first;
    const int s = std::min(p.width(), p.height());
    const struct
    {
        QToolButton* pTool;
        float X, ScaleX, ScaleY, Rotation;
    } asCases[] = {
        // A drag of a quarter of the side right and up.
        {Ui().m_pTranslate, 0.25f, 1.0f, 1.0f, 0.0f},
        {Ui().m_pRotate, 0.0f, 1.0f, 1.0f, 0.0f},
        {Ui().m_pScaleUniform, 0.0f, 1.0f, 1.0f, 0.0f},
        {Ui().m_pScale, 0.0f, 1.0625f, 1.0f, 0.0f},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.pTool->objectName().toStdString());
        QTest::mouseClick(Ui().m_pReset, Qt::LeftButton);
        QTest::mouseClick(c.pTool, Qt::LeftButton);
        p.grabFramebuffer();
        const QPoint cStart = p.WidgetPosition(AtlasEntryCentre(p.GetEntries().at(sStrip)));
        SendPreviewMouse(&p, QEvent::MouseButtonPress, cStart, Qt::LeftButton, Qt::LeftButton);
        SendPreviewMouse(&p, QEvent::MouseMove, cStart, Qt::NoButton, Qt::LeftButton);
        SendPreviewMouse(&p, QEvent::MouseMove, cStart + QPoint(s / 4, -s / 4), Qt::NoButton, Qt::LeftButton);
        SendPreviewMouse(&p, QEvent::MouseButtonRelease, cStart + QPoint(s / 4, -s / 4), Qt::LeftButton,
                         Qt::NoButton);
        const SAtlasEntry& e = p.GetEntries().at(sStrip);
        EXPECT_TRUE(e.selected);
        const float fQuarter = float(s / 4) / float(s);
        EXPECT_NEAR(e.X, c.X * fQuarter / 0.25f, 1e-5f);
        EXPECT_EQ(e.Y, 0.0f);
        EXPECT_NEAR(e.ScaleX, 1.0f + (c.ScaleX - 1.0f) * fQuarter / 0.25f, 1e-5f);
        EXPECT_EQ(e.ScaleY, c.ScaleY);
        EXPECT_EQ(e.Rotation, c.Rotation);
    }
}

// With Ctrl held a click toggles one entry and leaves the others; a Ctrl drag from an unselected entry
// adds it and moves every selected entry (the strip only sideways).
TEST_F(AtlasPreviewDialog, ControlClickTogglesAndControlDragMovesTheWholeSelection)
{
    ClickIndicator(Ui().m_pAtlasEverything);
    ShowAtlas();
    CAtlasPreview& p = Preview();
    auto itStrip = p.GetEntries().end(), itPiece = p.GetEntries().end();
    for (auto it = p.GetEntries().begin(); it != p.GetEntries().end(); ++it)
        (it->second.fullHeight ? itStrip : itPiece) = it;
    ASSERT_NE(itStrip, p.GetEntries().end());
    ASSERT_NE(itPiece, p.GetEntries().end());
    const SUnwrapGroupKey sStrip = itStrip->first, sPiece = itPiece->first;
    const QPoint cStrip = p.WidgetPosition(AtlasEntryCentre(itStrip->second));
    const QPoint cPiece = p.WidgetPosition(AtlasEntryCentre(itPiece->second));
    const auto Selected = [&p](const SUnwrapGroupKey& k) { return p.GetEntries().at(k).selected; };

    QTest::mouseClick(&p, Qt::LeftButton, Qt::NoModifier, cPiece);
    EXPECT_TRUE(Selected(sPiece));
    m_cApp.m_bControl = true;
    // Ctrl-click on the selected piece deselects it, again selects it; the strip keeps its state.
    QTest::mouseClick(&p, Qt::LeftButton, Qt::ControlModifier, cPiece);
    EXPECT_FALSE(Selected(sPiece));
    EXPECT_FALSE(Selected(sStrip));
    QTest::mouseClick(&p, Qt::LeftButton, Qt::ControlModifier, cPiece);
    EXPECT_TRUE(Selected(sPiece));

    // Ctrl-drag from the unselected strip.
    const int s = std::min(p.width(), p.height());
    SendPreviewMouse(&p, QEvent::MouseButtonPress, cStrip, Qt::LeftButton, Qt::LeftButton);
    SendPreviewMouse(&p, QEvent::MouseMove, cStrip, Qt::NoButton, Qt::LeftButton);
    SendPreviewMouse(&p, QEvent::MouseMove, cStrip + QPoint(s / 8, -s / 8), Qt::NoButton, Qt::LeftButton);
    SendPreviewMouse(&p, QEvent::MouseButtonRelease, cStrip + QPoint(s / 8, -s / 8), Qt::LeftButton,
                     Qt::NoButton);
    m_cApp.m_bControl = false;
    EXPECT_TRUE(Selected(sStrip));
    EXPECT_TRUE(Selected(sPiece));
    const float fEighth = float(s / 8) / float(s);
    EXPECT_NEAR(p.GetEntries().at(sPiece).X, fEighth, 1e-5f);
    EXPECT_NEAR(p.GetEntries().at(sPiece).Y, fEighth, 1e-5f);
    EXPECT_NEAR(p.GetEntries().at(sStrip).X, fEighth, 1e-5f);
    EXPECT_EQ(p.GetEntries().at(sStrip).Y, 0.0f);
    EXPECT_EQ(m_pDialog->GetAtlasAdjustments().size(), 2u);
}
