// The cut-out editor's view under the mouse, wheel and keys: adding and clamping points, anchors and
// their handles, brushes on the mask, rectangle selection with framing, and the zoom floor.
#include "editors/OptimalMeshWidget.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class OptimalMeshWidgetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pView = std::make_unique<COptimalMeshWidget>(nullptr);
        m_pView->resize(400, 400);
        m_pView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        QObject::connect(m_pView.get(), &COptimalMeshWidget::PivotMoved, [this] { ++m_nPivotMoved; });
        m_pView->SetPoints({});
        m_pView->SetMode(COptimalMeshWidget::eAddPoints);
    }
    void TearDown() override { m_pView.reset(); }

    QPoint At(float u, float v) const { return m_pView->SquareToWidget(EyeVec3(u, v, 0.0f)).toPoint(); }
    void Send(QEvent::Type eType, const QPoint& pt, Qt::MouseButton eButton, Qt::MouseButtons eButtons)
    {
        QMouseEvent cEvent(eType, QPointF(pt), QPointF(m_pView->mapToGlobal(pt)), eButton, eButtons,
                           Qt::NoModifier);
        QApplication::sendEvent(m_pView.get(), &cEvent);
    }
    // A left-button drag from one point to another, moving over the start first (the hover).
    void Drag(const QPoint& ptFrom, const QPoint& ptTo)
    {
        Send(QEvent::MouseMove, ptFrom, Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, ptFrom, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseMove, ptTo, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, ptTo, Qt::LeftButton, Qt::NoButton);
    }
    std::vector<EyeVec3> Points() const
    {
        std::vector<EyeVec3> v;
        m_pView->GetPoints(v);
        return v;
    }

    std::unique_ptr<COptimalMeshWidget> m_pView;
    int m_nPivotMoved = 0;
};
} // namespace

TEST_F(OptimalMeshWidgetTest, PointsAreAddedInsideTheSquareAndClampedToIt)
{
    // A click outside the square adds nothing; inside, one point where the click was.
    Drag(At(1.1f, 0.5f), At(1.1f, 0.5f));
    EXPECT_TRUE(Points().empty());
    Drag(At(0.3f, 0.6f), At(0.3f, 0.6f));
    ASSERT_EQ(Points().size(), 1u);
    EXPECT_NEAR(Points()[0].x, 0.3f, 0.01f);
    EXPECT_NEAR(Points()[0].y, 0.6f, 0.01f);
    // Dragging the point past the border leaves it on the border.
    Drag(At(0.3f, 0.6f), At(1.3f, 0.6f));
    ASSERT_EQ(Points().size(), 1u);
    EXPECT_FLOAT_EQ(Points()[0].x, 1.0f);
    EXPECT_GT(m_nPivotMoved, 0);

    // The remove brush takes outline points and never the pivot.
    m_pView->SetMode(COptimalMeshWidget::eRemovePoints);
    Drag(At(1.0f, 0.6f), At(1.0f, 0.61f));
    EXPECT_TRUE(Points().empty());
    const EyeVec3 vPivot = m_pView->GetPivot();
    Drag(At(vPivot.x, vPivot.y), At(vPivot.x, vPivot.y + 0.01f));
    EXPECT_EQ(m_pView->GetPivot(), vPivot);
}

TEST_F(OptimalMeshWidgetTest, AnchorsComeWithAHandleAndGoOnlyByTheirAnchor)
{
    m_pView->SetMode(COptimalMeshWidget::eAddAnchors);
    Drag(At(0.5f, 0.8f), At(0.5f, 0.8f));
    std::vector<EyeVec3> vAnchors;
    std::vector<int32_t> vIds, vSides;
    m_pView->GetAnchors(vAnchors, vIds, vSides);
    ASSERT_EQ(vAnchors.size(), 2u);
    EXPECT_EQ(vIds, std::vector<int32_t>{1});
    EXPECT_EQ(vSides, std::vector<int32_t>{0});
    // The handle lies 0.05 beyond the anchor, away from the pivot (0.5, 0.25).
    EXPECT_NEAR(vAnchors[1].x, vAnchors[0].x, 1e-4f);
    EXPECT_NEAR(vAnchors[1].y - vAnchors[0].y, 0.05f, 1e-4f);
    // Next to the pivot no anchor is added.
    Drag(At(0.5f, 0.25f), At(0.5f, 0.25f));
    m_pView->GetAnchors(vAnchors, vIds, vSides);
    EXPECT_EQ(vAnchors.size(), 2u);

    // Removing: pointing at a handle far from its anchor removes nothing; pointing at the anchor
    // removes the pair with its id and side.
    m_pView->SetAnchors({EyeVec3(0.5f, 0.5f, 0.0f), EyeVec3(0.5f, 0.95f, 0.0f)}, {2}, {1});
    m_pView->SetMode(COptimalMeshWidget::eRemoveAnchors);
    Drag(At(0.5f, 0.95f), At(0.5f, 0.96f));
    m_pView->GetAnchors(vAnchors, vIds, vSides);
    EXPECT_EQ(vAnchors.size(), 2u);
    Drag(At(0.5f, 0.5f), At(0.5f, 0.51f));
    m_pView->GetAnchors(vAnchors, vIds, vSides);
    EXPECT_TRUE(vAnchors.empty());
    EXPECT_TRUE(vIds.empty());
    EXPECT_TRUE(vSides.empty());
}

TEST_F(OptimalMeshWidgetTest, MaskBrushPaintsAndErasesCellsUnderIt)
{
    SCutoutBitGrid cMask;
    m_pView->GetMask(cMask);
    ASSERT_FALSE(cMask.AnyClear());
    m_pView->SetMode(COptimalMeshWidget::eAddMask);
    Drag(At(0.5f, 0.5f), At(0.6f, 0.5f));
    m_pView->GetMask(cMask);
    const int n = cMask.m_nWidth;
    EXPECT_FALSE(cMask.Get(int(0.55f * n), n / 2));
    EXPECT_TRUE(cMask.Get(int(0.1f * n), int(0.1f * n)));
    m_pView->SetMode(COptimalMeshWidget::eRemoveMask);
    Drag(At(0.5f, 0.5f), At(0.6f, 0.5f));
    m_pView->GetMask(cMask);
    EXPECT_FALSE(cMask.AnyClear());
}

TEST_F(OptimalMeshWidgetTest, RectangleSelectionFramesTwoPointsAndTheZoomHasAFloor)
{
    m_pView->SetPoints({EyeVec3(0.4f, 0.5f, 0.0f), EyeVec3(0.6f, 0.5f, 0.0f), EyeVec3(0.9f, 0.9f, 0.0f)});
    m_pView->SetMode(COptimalMeshWidget::eSelectMove);
    Drag(At(0.3f, 0.4f), At(0.7f, 0.6f));
    const std::vector<bool>& vSelected = m_pView->GetPointSelection();
    ASSERT_EQ(vSelected.size(), 4u);
    EXPECT_EQ(vSelected, (std::vector<bool>{false, true, true, false}));
    // Z frames the two: 90% of the view over their 0.2 width.
    QTest::keyClick(m_pView.get(), Qt::Key_Z);
    m_pView->grabFramebuffer();
    EXPECT_NEAR(m_pView->GetZoom(), 0.9f / 0.2f, 0.01f);
    // A to reset, a mode change between 1 and 5 keeps the view, the straighten mode resets it.
    QTest::keyClick(m_pView.get(), Qt::Key_A);
    EXPECT_FLOAT_EQ(m_pView->GetZoom(), 1.0f);

    // One notch forward zooms out by 0.12, and never below 0.5.
    QWheelEvent cWheel(QPointF(200, 200), QPointF(m_pView->mapToGlobal(QPoint(200, 200))), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pView.get(), &cWheel);
    m_pView->grabFramebuffer();
    EXPECT_NEAR(m_pView->GetZoom(), 0.88f, 1e-5f);
    for (int i = 0; i < 5; ++i)
    {
        QApplication::sendEvent(m_pView.get(), &cWheel);
        m_pView->grabFramebuffer();
    }
    EXPECT_FLOAT_EQ(m_pView->GetZoom(), 0.5f);
    m_pView->SetMode(COptimalMeshWidget::eRemoveMask);
    EXPECT_FLOAT_EQ(m_pView->GetZoom(), 0.5f);
    m_pView->SetMode(COptimalMeshWidget::eStraighten);
    EXPECT_FLOAT_EQ(m_pView->GetZoom(), 1.0f);
}

TEST_F(OptimalMeshWidgetTest, BandHandlesDragInTheStraightenModeAndColoursPaintByCellCorner)
{
    int nCenterMoved = 0;
    QObject::connect(m_pView.get(), &COptimalMeshWidget::CenterMoved, [&] { ++nCenterMoved; });
    m_pView->SetMode(COptimalMeshWidget::eStraighten);
    m_pView->UpdateStraighten();
    // The base handle drags the whole band; the band is then no longer the whole texture.
    Drag(At(0.5f, 0.0f), At(0.6f, 0.1f));
    const CStraightenBand& rBand = m_pView->GetBand();
    EXPECT_NEAR(rBand.m_avHandles[CStraightenBand::eBase].x, 0.6f, 0.01f);
    EXPECT_NEAR(rBand.m_avHandles[CStraightenBand::eTop].x, 0.6f, 0.01f);
    EXPECT_NEAR(rBand.m_avHandles[CStraightenBand::eTop].y, 1.1f, 0.01f);
    EXPECT_GT(nCenterMoved, 0);
    m_pView->UpdateStraighten();
    EXPECT_FALSE(rBand.IsIdentity());

    // Colours: a cell is painted when its lower-left corner lies under the brush.
    m_pView->SetMode(COptimalMeshWidget::ePaint);
    m_pView->m_uiPaintColor = 0xFF00FF00u;
    const std::vector<uint32_t> vWhite(16, 0xFFFFFFFFu);
    m_pView->SetColors(vWhite);
    // A 4 x 4 grid: the corner (0.5, 0.5) belongs to cell (2, 2); the brush of 20 pixels at 0.51
    // (four pixels away) reaches it and no other corner.
    Drag(At(0.51f, 0.51f), At(0.51f, 0.51f));
    std::vector<uint32_t> vColors;
    m_pView->GetColors(vColors);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(vColors[size_t(k)], k == 2 * 4 + 2 ? 0xFF00FF00u : 0xFFFFFFFFu) << k;
}

TEST_F(OptimalMeshWidgetTest, AnchorMenuSetsTheIdAndSideOfThePair)
{
    m_pView->SetAnchors({EyeVec3(0.3f, 0.5f, 0.0f), EyeVec3(0.3f, 0.8f, 0.0f)}, {1}, {0});
    m_pView->SetMode(COptimalMeshWidget::eAddAnchors);
    // Chooses the entry of the submenu in the menu that opens; nothing when szEntry is null.
    const auto Choose = [&](const char* szMenu, const char* szEntry)
    {
        QTimer::singleShot(50,
                           [=]
                           {
                               auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                               ASSERT_NE(pMenu, nullptr);
                               QAction* pChosen = nullptr;
                               for (QAction* pSub : pMenu->actions())
                                   if (pSub->text() == szMenu && pSub->menu() != nullptr)
                                       for (QAction* p : pSub->menu()->actions())
                                           if (szEntry != nullptr && p->text() == szEntry)
                                               pChosen = p;
                               if (pChosen != nullptr)
                                   pChosen->trigger();
                               pMenu->close();
                           });
        // A right click over the handle edits its own pair.
        const QPoint pt = At(0.3f, 0.8f);
        Send(QEvent::MouseMove, pt, Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, pt, Qt::RightButton, Qt::RightButton);
        Send(QEvent::MouseButtonRelease, pt, Qt::RightButton, Qt::NoButton);
    };
    std::vector<EyeVec3> vAnchors;
    std::vector<int32_t> vIds, vSides;
    Choose("ID", "4");
    Choose("Side", "Right");
    m_pView->GetAnchors(vAnchors, vIds, vSides);
    EXPECT_EQ(vIds, std::vector<int32_t>{4});
    EXPECT_EQ(vSides, std::vector<int32_t>{2});
    // Choosing nothing changes nothing and reports nothing.
    const int nBefore = m_nPivotMoved;
    Choose("ID", nullptr);
    EXPECT_EQ(m_nPivotMoved, nBefore);
}

TEST_F(OptimalMeshWidgetTest, FlaggedTrianglesShowTheTextureTintedUnderTheirFill)
{
    // A white texture and one triangle that "Always" flags: inside it, the yellow-tinted texture
    // takes blue away beyond what the yellow fill alone does; with no texture only the fill shows.
    QImage cWhite(8, 8, QImage::Format_ARGB32);
    cWhite.fill(Qt::white);
    const std::vector<EyeVec3> vTriangle = {EyeVec3(0.1f, 0.1f, 0.0f), EyeVec3(0.9f, 0.1f, 0.0f),
                                            EyeVec3(0.5f, 0.9f, 0.0f)};
    m_pView->SetTriangulatedMesh(vTriangle, {0, 1, 2});
    const QPoint ptInside = At(0.5f, 0.3f);
    struct SCase
    {
        int m_nLevel;
        bool m_bTexture;
        int m_nMinBlue, m_nMaxBlue;
    };
    // White under the fill of 0.2 alone keeps 0.8 of its blue (204); the tinted texture at 0.3 first
    // leaves 0.7 of it (about 143).
    const SCase asCases[] = {{3, true, 120, 165}, {0, true, 250, 255}, {3, false, -1, -1}};
    for (const SCase& c : asCases)
    {
        m_pView->m_nUVWarningLevel = c.m_nLevel;
        m_pView->SetTexture(c.m_bTexture ? cWhite : QImage(), c.m_bTexture ? cWhite : QImage(), 1.0f);
        const QImage cShot = m_pView->grabFramebuffer();
        const QRgb rgb = cShot.pixel(ptInside);
        if (c.m_nMinBlue >= 0)
        {
            EXPECT_GE(qBlue(rgb), c.m_nMinBlue) << c.m_nLevel;
            EXPECT_LE(qBlue(rgb), c.m_nMaxBlue) << c.m_nLevel;
        }
        else
            // Without a texture: the grey background under the fill, its red above its blue.
            EXPECT_GT(qRed(rgb), qBlue(rgb));
    }
}
