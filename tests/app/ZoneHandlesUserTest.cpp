// A zone in the real main window, tried as a user does: a zone generator hung on the sapling's trunk
// from the generator menu, with a leaf generator hung under it the same way, puts every leaf inside the
// zone's disc; a click on the zone in node editing
// shows its six handles, and each handle the view shows is grabbed and dragged with the mouse: its value
// follows (an offset handle moves the zone, and the leaves move with it), and Ctrl+Z gives the value back
// in one step.
#include "GenerationEditorTestAccess.h"
#include "SaplingViewFixture.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"

#include "eye/EyeMultiProperty.h"
#include "generators/zone/ZoneNode.h"
#include "model/graph/SplineProperty.h"
#include "render/Projection.h"
#include "support/MenuChooser.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>

#include <set>

namespace
{
class ZoneHandlesUserTest : public CSaplingViewFixture
{
  protected:
    // Generators hung from the menu draw their seeds from the time: the test adds them at a fixed one.
    void SetUp() override
    {
        CSaplingViewFixture::SetUp();
        CGenerator::SetSeedTime(1767225600u);
    }
    void TearDown() override
    {
        CSaplingViewFixture::TearDown();
        CGenerator::SetSeedTime(0);
    }

    // A right click on the generator's icon in the generation editor and the menu path
    // "Add geometry to selected" > "Default generator" > szEntry: answers the new generator under it.
    CGenerator* AddFromTheMenu(CGenerator* pParent, const char* szEntry)
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        CGenerationEditor& rEditor = *m_pWindow->GetGenerationEditor();
        const size_t nGenerators = rModel.m_vGenerators.size();
        menu_flow::CMenuChooser cChooser({"Add geometry to selected", "Default generator", szEntry});
        QOpenGLWidget* pEditorView = rEditor.GetWidget();
        QWindow* pEditorHandle = pEditorView->window()->windowHandle();
        const QPoint c = CGenerationEditorTestAccess::InWindow(
            rEditor, CGenerationEditorTestAccess::IconPoint(rEditor, pParent));
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        QTest::mouseMove(pEditorHandle, c);
        QTest::qWait(50);
        QTest::mousePress(pEditorHandle, Qt::RightButton, Qt::NoModifier, c);
        QTest::mouseRelease(pEditorHandle, Qt::RightButton, Qt::NoModifier, c);
        (void)QTest::qWaitFor([&] { return cChooser.m_bDone; }, 3000);
        EXPECT_TRUE(cChooser.m_bFound) << szEntry;
        EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators + 1) << szEntry;
        std::vector<CGenerator*> vSelected;
        rModel.GetSelectedGenerators(vSelected);
        CGenerator* pAdded = vSelected.size() == 1 ? vSelected.front() : nullptr;
        EXPECT_TRUE(pAdded != nullptr && rModel.GetParent(pAdded) == pParent) << szEntry;
        if (pAdded == nullptr || rModel.GetParent(pAdded) != pParent)
            return nullptr;
        (void)WaitForTree(rModel);
        return pAdded;
    }

    static void SetValue(CGenerator* pGenerator, const char* szName, float fValue)
    {
        EyeProperty* p = pGenerator->FindProperty(szName);
        ASSERT_NE(p, nullptr) << szName;
        if (p->IsSplineProperty())
            static_cast<CSplineProperty*>(p)->SetValue(fValue);
        else
            p->SetReal(fValue);
    }

    // A zone low on the trunk, turned out of the bark, with leaves in it; computed. Answers the zone.
    CZoneNode* GrowLeavesInAZone()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        m_pZones = AddFromTheMenu(m_pTrunkGenerator, "Zone");
        if (m_pZones == nullptr)
            return nullptr;
        EXPECT_EQ(m_pZones->GetTemplateNode()->GetClassName(), "Zone");
        // The zone's values as the property bar sets them.
        SetValue(m_pZones, "Generation:Frequency", 1.0f);
        SetValue(m_pZones, "Generation:First", 0.3f);
        SetValue(m_pZones, "Generation:Last", 0.3f);
        SetValue(m_pZones, "Placement:Angle", 0.5f);
        SetValue(m_pZones, "Placement:Radius", 0.8f);
        SetValue(m_pZones, "Placement:Max distance", 0.5f);
        m_pZones->EyePropertyContainer::Update();
        rModel.MarkAllDirty();
        EXPECT_TRUE(WaitForTree(rModel));
        m_pLeaves = AddFromTheMenu(m_pZones, "Leaf mesh");
        if (m_pLeaves == nullptr)
            return nullptr;
        SetValue(m_pLeaves, "Generation:Frequency", 8.0f);
        m_pLeaves->EyePropertyContainer::Update();
        rModel.MarkAllDirty();
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        return Zone();
    }

    CZoneNode* Zone() const
    {
        return m_pZones != nullptr && m_pZones->GetNodeCount() > 0
                   ? dynamic_cast<CZoneNode*>(m_pZones->GetNodes().front())
                   : nullptr;
    }

    // The leaves placed, and how many of them lie in the zone's disc.
    std::pair<size_t, size_t> LeavesInTheZone() const
    {
        const CZoneNode* pZone = Zone();
        size_t nPlaced = 0, nInside = 0;
        if (pZone == nullptr)
            return {0, 0};
        const EyeVec3 vAxis = pZone->m_matStartFrame.GetRow(2);
        for (const CNode* pLeaf : m_pLeaves->GetNodes())
        {
            if (pLeaf == nullptr || !pLeaf->m_bValidPosition || pLeaf->m_bDeleted)
                continue;
            ++nPlaced;
            const EyeVec3 d = pLeaf->m_vecStart - pZone->m_vCentre;
            if (std::fabs(d.Dot(vAxis)) < 1e-3f && d.Length() <= pZone->m_fRadius + 1e-3f)
                ++nInside;
        }
        return {nPlaced, nInside};
    }

    static double Value(EyeProperty* p)
    {
        return p->IsSplineProperty() ? double(static_cast<CSplineProperty*>(p)->m_fValue) : p->GetReal();
    }

    QPointF ToWidgetF(const EyeVec3& p)
    {
        const SViewState* s = m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, s->m_adModelview, s->m_adProjection, s->m_anViewport, &x, &y, &z);
        const qreal r = m_pView->devicePixelRatioF();
        return QPointF(x / r, m_pView->height() - y / r);
    }

    // The point halfway between the near and the far plane under a widget point: where the view lays
    // the line a handle drags along.
    EyeVec3 MidDepthUnder(const QPointF& c)
    {
        const SViewState* s = m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        const qreal r = m_pView->devicePixelRatioF();
        const double x = c.x() * r, y = (m_pView->height() - c.y()) * r;
        double n[3] = {}, f[3] = {};
        gluUnProject(x, y, 0.0, s->m_adModelview, s->m_adProjection, s->m_anViewport, &n[0], &n[1], &n[2]);
        gluUnProject(x, y, 1.0, s->m_adModelview, s->m_adProjection, s->m_anViewport, &f[0], &f[1], &f[2]);
        return EyeVec3(float(n[0] + f[0]), float(n[1] + f[1]), float(n[2] + f[2])) * 0.5f;
    }
    // Points in the middle of a handle's band quads, from the strip's middle outwards, each with the
    // mouse's way along the band, in widget pixels; none where the view shows it edge-on.
    std::vector<std::pair<QPoint, QPointF>> GrabPoints(const SManipulator& r)
    {
        const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
        const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(
            r, CNodeManipulators::UnitsPerPixel(r.m_vPosition, rView) * 40.0f, vLook);
        std::vector<QPointF> v;
        for (const EyeVec3& p : vStrip)
            v.push_back(ToWidgetF(p));
        std::vector<std::pair<QPoint, QPointF>> vPoints;
        if (v.size() < 4)
            return vPoints;
        const int nMiddle = int(v.size() / 4) * 2;
        // From the middle outwards over the whole band: where dials overlap, one end may be free.
        std::vector<int> vSteps = {0};
        for (int n = 2; n < int(v.size()) / 2; n += 2)
        {
            vSteps.push_back(-n);
            vSteps.push_back(n);
        }
        for (int nStep : vSteps)
        {
            const int k = nMiddle + nStep;
            if (k < 0 || size_t(k) + 3 >= v.size())
                continue;
            const QPointF d1 = v[size_t(k) + 3] - v[size_t(k)], d2 = v[size_t(k) + 2] - v[size_t(k) + 1];
            if (std::fabs(d1.x() * d2.y() - d1.y() * d2.x()) * 0.5 < 4.0)
                continue;
            const QPoint c = ((v[size_t(k)] + v[size_t(k) + 1] + v[size_t(k) + 2]) / 3.0).toPoint();
            if (!m_pView->rect().adjusted(20, 20, -20, -20).contains(c))
                continue;
            QPointF d = v[size_t(k) + 2] - v[size_t(k)];
            if (r.m_uDragAcross != 0)
                d = QPointF(-d.y(), d.x());
            const double fLength = std::hypot(d.x(), d.y());
            if (fLength > 0.1)
                vPoints.emplace_back(c, d / fLength);
        }
        return vPoints;
    }

    CGenerator* m_pZones = nullptr;
    CGenerator* m_pLeaves = nullptr;
};
} // namespace

TEST_F(ZoneHandlesUserTest, LeavesStayInTheZoneAndEachHandleDragsWithOneUndo)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CZoneNode* pZone = GrowLeavesInAZone();
    ASSERT_NE(pZone, nullptr);
    ASSERT_TRUE(pZone->m_bValidPosition);
    const auto [nPlaced, nInside] = LeavesInTheZone();
    ASSERT_GE(nPlaced, 3u) << "the leaf generator under the zone places leaves";
    EXPECT_EQ(nInside, nPlaced) << "every leaf lies in the zone";

    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);

    // The side view that looks along the zone's axis, so that the disc faces the user.
    const EyeVec3 vAxis = pZone->m_matStartFrame.GetRow(2);
    m_pTree->Get3dDisplaySystem()->SetProjectionType(
        std::fabs(vAxis.x) > std::fabs(vAxis.y) ? eProjectionYZPlane : eProjectionXZPlane, nullptr, nullptr);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();

    // Node editing, a click on the zone's disc where no leaf lies over it: its handles show.
    m_pTree->SlotNodeEdit();
    QTest::qWait(100);
    m_pView->grabFramebuffer();
    Shot("zone-1");
    auto ZoneHandlesShown = [&]
    { return pHandles->GetRecordCount() > 0 && pHandles->GetRecord(0).m_pOwner == Zone(); };
    bool bSelected = false;
    for (int k = 0; k < 12 && !bSelected; ++k)
    {
        EyeMatrix3 matTurn = pZone->m_matStartFrame;
        matTurn.RotateZ(30.0f * float(k));
        const QPoint c = ToWidget(pZone->m_vCentre + matTurn.GetRow(0) * (0.85f * pZone->m_fRadius));
        bSelected = m_pView->rect().contains(c) && ClickInView(c, ZoneHandlesShown);
    }
    ASSERT_TRUE(bSelected) << "a click on the zone selects it; the edit node is "
                           << (rModel.GetEditNode() != nullptr ? rModel.GetEditNode()->GetClassName()
                                                               : std::string("none"));
    Shot("zone-2-selected");
    ASSERT_EQ(pHandles->GetRecordCount(), size_t(CZoneNode::c_nManipulatorCount));

    // Every handle once: in each view those it shows broadside and were not dragged yet.
    std::set<std::string> setDragged;
    std::string strSkipped;
    bool bMovedTheZone = false;
    // The views: along the zone's axis, the perspective, the side view across the axis and the view from
    // above (for a dial lying flat).
    const int aViews[4] = {-1, eProjectionPerspective,
                           std::fabs(vAxis.x) > std::fabs(vAxis.y) ? eProjectionXZPlane : eProjectionYZPlane,
                           eProjectionXYPlane};
    for (int nView : aViews)
    {
        if (nView >= 0)
        {
            m_pTree->Get3dDisplaySystem()->SetProjectionType(EProjectionKind(nView), nullptr, nullptr);
            ASSERT_TRUE(WaitForTree(rModel));
            m_pView->grabFramebuffer();
            Shot(nView == eProjectionPerspective ? "zone-3-perspective"
                 : nView == eProjectionXYPlane   ? "zone-5-above"
                                                 : "zone-4-across");
            strSkipped.clear();
        }
        for (size_t i = 0; i < size_t(CZoneNode::c_nManipulatorCount); ++i)
        {
            m_pView->grabFramebuffer();
            ASSERT_TRUE(ZoneHandlesShown());
            std::vector<std::pair<QPoint, QPointF>> vGrabs;
            std::string strName, strProperty;
            {
                const SManipulator& r = pHandles->GetRecord(i);
                strName = r.m_strName;
                const EyeProperty* pBound = rTools.GetHandleProperty(&r);
                ASSERT_NE(pBound, nullptr) << strName;
                strProperty = pBound->GetName();
                vGrabs = GrabPoints(r);
            }
            if (setDragged.count(strName) != 0)
                continue;
            SCOPED_TRACE(strName);
            auto Bound = [&]() -> EyeProperty*
            { return Zone() != nullptr ? Zone()->FindProperty(strProperty) : nullptr; };
            EyeProperty* pProperty = Bound();
            ASSERT_NE(pProperty, nullptr);
            const double dBefore = Value(pProperty);
            const EyeVec3 vCentreBefore = Zone()->m_vCentre;
            const QString strUndoBefore = pUndo->text();

            QPoint cGrab;
            QPointF cWay;
            bool bHovered = false;
            for (const auto& [c, d] : vGrabs)
            {
                QTest::mouseMove(m_pHandle, InWindow(c));
                bHovered = QTest::qWaitFor(
                    [&]
                    {
                        m_pView->grabFramebuffer();
                        return rTools.GetHoveredNodeHandle() == int32_t(i);
                    },
                    500);
                if (bHovered)
                {
                    cGrab = c;
                    cWay = d;
                    break;
                }
            }
            if (!bHovered)
            {
                strSkipped += strName + "; ";
                continue;
            }
            QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cGrab));
            EXPECT_TRUE(rTools.IsDragging());
            const QPoint cEnd = cGrab + (cWay * 30.0).toPoint();
            for (int k = 1; k <= 6; ++k)
            {
                QTest::mouseMove(m_pHandle, InWindow(cGrab + (cEnd - cGrab) * k / 6));
                QTest::qWait(20);
            }
            QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
            EXPECT_FALSE(rTools.IsDragging());
            ASSERT_TRUE(WaitForTree(rModel));
            pProperty = Bound();
            ASSERT_NE(pProperty, nullptr);
            EXPECT_NE(Value(pProperty), dBefore) << "the value follows the mouse";
            {
                // The rate and the way of each handle: a dial turns by 1/500 of the pixels dragged
                // along it ("Right rotation" the other way), an offset moves by 1/15 of the way the
                // mouse goes along its line (measured where the view lays that line).
                struct SRate
                {
                    const char* m_szName;
                    double m_dRate;
                    bool m_bPixels;
                };
                const SRate aRates[] = {
                    {"Out rotation", 1.0 / 500.0, true}, {"Right rotation", -1.0 / 500.0, true},
                    {"Up rotation", 1.0 / 500.0, true},  {"X offset", 1.0 / 15.0, false},
                    {"Y offset", 1.0 / 15.0, false},     {"Z offset", 1.0 / 15.0, false}};
                const SRate* pRate = nullptr;
                for (const SRate& rRate : aRates)
                    if (strName == rRate.m_szName)
                        pRate = &rRate;
                ASSERT_NE(pRate, nullptr);
                const QPointF cDragged = QPointF(cEnd - cGrab);
                const double dAlong = QPointF::dotProduct(cDragged, cWay);
                const double dAmount =
                    pRate->m_bPixels
                        ? dAlong * m_pView->devicePixelRatioF()
                        : double((MidDepthUnder(QPointF(cEnd)) - MidDepthUnder(QPointF(cGrab))).Length());
                const double dExpected = pRate->m_dRate * dAmount;
                const double dChange = Value(pProperty) - dBefore;
                EXPECT_GT(dChange / dExpected, 0.5)
                    << "changed by " << dChange << ", expected about " << dExpected;
                EXPECT_LT(dChange / dExpected, 2.0)
                    << "changed by " << dChange << ", expected about " << dExpected;
                if (!pRate->m_bPixels)
                {
                    // The zone goes the way the mouse went.
                    const QPointF cMoved = ToWidgetF(Zone()->m_vCentre) - ToWidgetF(vCentreBefore);
                    EXPECT_GT(QPointF::dotProduct(cMoved, cWay), 0.0);
                }
            }
            EXPECT_EQ(pUndo->text().toStdString(), std::string("Undo node manipulation"));
            ASSERT_NE(Zone(), nullptr);
            if (strName.find("offset") != std::string::npos)
            {
                // The zone moved, and its leaves with it.
                EXPECT_GT((Zone()->m_vCentre - vCentreBefore).Length(), 1e-3f);
                const auto [nMoved, nMovedInside] = LeavesInTheZone();
                EXPECT_GE(nMoved, 3u);
                EXPECT_EQ(nMovedInside, nMoved);
                bMovedTheZone = true;
            }

            QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(WaitForTree(rModel));
            pProperty = Bound();
            ASSERT_NE(pProperty, nullptr);
            EXPECT_EQ(Value(pProperty), dBefore) << "one undo gives the value back";
            EXPECT_EQ(pUndo->text(), strUndoBefore);
            ASSERT_NE(Zone(), nullptr);
            EXPECT_LT((Zone()->m_vCentre - vCentreBefore).Length(), 1e-4f) << "and the zone its place";
            setDragged.insert(strName);
        }
    }
    EXPECT_EQ(setDragged.size(), 6u) << "not grabbed: " << strSkipped;
    EXPECT_TRUE(bMovedTheZone) << "not grabbed: " << strSkipped;
}

// A new zone generator shows its outline rows: the "Meshes:Enable" switch stays on the "Skin" tab
// while meshes are off, and a click on it turns meshes on and brings their rows in.
TEST_F(ZoneHandlesUserTest, MeshSwitchInThePropertyBarTurnsMeshesOn)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    m_pZones = AddFromTheMenu(m_pTrunkGenerator, "Zone");
    ASSERT_NE(m_pZones, nullptr);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    auto Settled = [&]
    {
        return QTest::qWaitFor(
            [&]
            {
                m_pWindow->OnIdle();
                return pBar->GetObjects().size() == 1 && pBar->GetObjects().front() == m_pZones &&
                       !pBar->GetToolbox()->m_bRebuildPending;
            },
            5000);
    };
    ASSERT_TRUE(Settled());
    QButtonGroup* pTabs = pBar->findChild<QButtonGroup*>();
    ASSERT_NE(pTabs, nullptr);
    QAbstractButton* pSkin = nullptr;
    for (QAbstractButton* pButton : pTabs->buttons())
        if (pButton->text() == "Skin")
            pSkin = pButton;
    ASSERT_NE(pSkin, nullptr);
    pSkin->click();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(pBar->GetCurrentTabName(), "Skin");
    auto Row = [&](const char* szName) -> CScrollableToolboxItem*
    {
        const auto it = pBar->GetRows().find(szName);
        return it != pBar->GetRows().end() && it->second->GetProperty() != nullptr ? it->second : nullptr;
    };
    EXPECT_EQ(Row("Meshes:Place at origin"), nullptr) << "mesh rows stay hidden while meshes are off";
    CGxiCheckbox* pRow = dynamic_cast<CGxiCheckbox*>(Row("Meshes:Enable"));
    ASSERT_NE(pRow, nullptr) << "the switch that turns meshes on is shown";
    pBar->GetToolbox()->ScrollToItem(pRow, true);
    QCheckBox* pBox = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pBox = qobject_cast<QCheckBox*>(pRow->GetFocusWidget());
            return pBox != nullptr && pBox->isVisible();
        },
        3000));
    ASSERT_TRUE(pBox->isEnabled());
    m_pWindow->activateWindow();
    QApplication::setActiveWindow(m_pWindow.get());
    QTest::mouseClick(pBox, Qt::LeftButton, Qt::NoModifier, QPoint(6, pBox->height() / 2));
    EXPECT_TRUE(m_pZones->FindProperty("Meshes:Enable")->GetBool());
    ASSERT_TRUE(Settled());
    EXPECT_NE(Row("Meshes:Enable"), nullptr);
    EXPECT_NE(Row("Meshes:Place at origin"), nullptr) << "the mesh rows show once meshes are on";
}
