// The handles of a knot in the real main window, tried as a user does: a knot generator grows on the
// sapling's trunk, a click on the knot in node editing shows its seven handles, and every handle is
// grabbed where the view shows it broadside and dragged with the mouse: its value follows the way
// of the drag, the knot's shape with it, and Ctrl+Z gives both back in one step.
#include "SaplingViewFixture.h"

#include "generators/knot/KnotNode.h"
#include "model/graph/SplineProperty.h"
#include "render/Projection.h"

#include <QAction>

namespace
{
class KnotHandlesUserTest : public CSaplingViewFixture
{
  protected:
    // A knot generator grown on the trunk with one knot, computed; answers its knot.
    CKnotNode* GrowAKnotOnTheTrunk()
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        CNode* pTemplate = rModel.FindNodeTemplateByClassName("Knot");
        EXPECT_NE(pTemplate, nullptr);
        if (pTemplate == nullptr)
            return nullptr;
        m_pKnots = rModel.CreateGenerator(pTemplate);
        EXPECT_NE(m_pKnots, nullptr);
        if (m_pKnots == nullptr || rModel.CreateLink(m_pTrunkGenerator, m_pKnots) == nullptr)
            return nullptr;
        m_pKnots->SetName("Knots");
        m_pKnots->m_bEverBeenLinked = true;
        if (EyeProperty* pFrequency = m_pKnots->FindProperty("Generation:Frequency");
            pFrequency != nullptr && pFrequency->IsSplineProperty())
            static_cast<CSplineProperty*>(pFrequency)->SetValue(1.0f);
        // Low on the trunk, where it is thick.
        for (const auto& [szName, fValue] :
             {std::pair{"Generation:First", 0.2f}, std::pair{"Generation:Last", 0.3f}})
            if (EyeProperty* p = m_pKnots->FindProperty(szName); p != nullptr && p->IsSplineProperty())
                static_cast<CSplineProperty*>(p)->SetValue(fValue);
        SRandomStream nStream = 11;
        m_pKnots->Randomize(&nStream);
        m_pKnots->EyePropertyContainer::Update();
        rModel.MarkAllDirty();
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        return Knot();
    }

    CKnotNode* Knot() const
    {
        return m_pKnots != nullptr && m_pKnots->GetNodeCount() > 0
                   ? dynamic_cast<CKnotNode*>(m_pKnots->GetNodes().front())
                   : nullptr;
    }

    static double Value(EyeProperty* p)
    {
        return p->IsSplineProperty() ? double(static_cast<CSplineProperty*>(p)->m_fValue) : p->GetReal();
    }

    // A world point in the view's widget pixels, unrounded.
    QPointF ToWidgetF(const EyeVec3& p)
    {
        const SViewState* s = m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, s->m_adModelview, s->m_adProjection, s->m_anViewport, &x, &y, &z);
        const qreal r = m_pView->devicePixelRatioF();
        return QPointF(x / r, m_pView->height() - y / r);
    }

    // Where a handle may be grabbed: points of its band, from the strip's middle outwards, each with
    // the mouse's way that raises its value there by the handle's scale (along the band, or across it
    // for a handle that drags across), in widget pixels. None where the view shows it edge-on, and none
    // on the dot of the move handle where the knot sits on the trunk, which lies over the handles.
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
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        const QPointF cMove = ToWidgetF(rTools.GetMoveHandlePosition());
        const bool bMove = rTools.IsMoveHandleVisible();
        const int nMiddle = int(v.size() / 4) * 2;
        for (int nStep = 0; nStep < int(v.size()) && vPoints.size() < 6; nStep += 2)
            for (const int k : {nMiddle + nStep, nMiddle - nStep - 2})
            {
                if (k < 0 || size_t(k) + 3 >= v.size())
                    continue;
                // The quad's edges across and along the band on the screen: near parallel edge-on.
                const QPointF d1 = v[size_t(k) + 1] - v[size_t(k)], d2 = v[size_t(k) + 3] - v[size_t(k) + 1];
                if (std::fabs(d1.x() * d2.y() - d1.y() * d2.x()) <
                    0.25 * std::hypot(d1.x(), d1.y()) * std::hypot(d2.x(), d2.y()))
                    continue;
                // Within the quad, towards the outer edge of the band.
                const QPointF c0 =
                    (v[size_t(k)] + v[size_t(k) + 2]) * 0.1 + (v[size_t(k) + 1] + v[size_t(k) + 3]) * 0.4;
                const QPoint c = c0.toPoint();
                if (!m_pView->rect().adjusted(20, 20, -20, -20).contains(c) ||
                    (bMove && std::hypot(c0.x() - cMove.x(), c0.y() - cMove.y()) < 15.0))
                    continue;
                QPointF d = d2;
                if (r.m_uDragAcross != 0)
                    // The view's way across in window pixels (y up), turned to widget pixels (y down).
                    d = QPointF(-d.y(), d.x());
                const double fLength = std::hypot(d.x(), d.y());
                if (fLength > 0.1)
                    vPoints.emplace_back(c, d / fLength);
            }
        return vPoints;
    }

    // Points spread over a handle's band (a quarter, half and three quarters across it, at every
    // fourth step along it) that the view shows: inside the view, not edge-on, and off the move
    // handle's dot as it is drawn (16 pixels wide, with a pixel's margin).
    std::vector<QPoint> VisiblePointsOfBand(const SManipulator& r)
    {
        const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
        const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(
            r, CNodeManipulators::UnitsPerPixel(r.m_vPosition, rView) * 40.0f, vLook);
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        const QPointF cMove = ToWidgetF(rTools.GetMoveHandlePosition());
        const bool bMove = rTools.IsMoveHandleVisible();
        std::vector<QPoint> vPoints;
        for (size_t k = 0; k + 3 < vStrip.size(); k += 8)
            for (const double f : {0.25, 0.5, 0.75})
            {
                // Not where the view shows the band edge-on (as in GrabPoints) or narrower than six
                // pixels across.
                const QPointF d1 = ToWidgetF(vStrip[k + 1]) - ToWidgetF(vStrip[k]),
                              d2 = ToWidgetF(vStrip[k + 3]) - ToWidgetF(vStrip[k + 1]);
                if (std::hypot(d1.x(), d1.y()) < 6.0 ||
                    std::fabs(d1.x() * d2.y() - d1.y() * d2.x()) <
                        0.25 * std::hypot(d1.x(), d1.y()) * std::hypot(d2.x(), d2.y()))
                    continue;
                const QPointF c0 = (ToWidgetF(vStrip[k]) + ToWidgetF(vStrip[k + 2])) * (0.5 * (1.0 - f)) +
                                   (ToWidgetF(vStrip[k + 1]) + ToWidgetF(vStrip[k + 3])) * (0.5 * f);
                if (!m_pView->rect().adjusted(20, 20, -20, -20).contains(c0.toPoint()) ||
                    (bMove && std::hypot(c0.x() - cMove.x(), c0.y() - cMove.y()) < 9.0))
                    continue;
                vPoints.push_back(c0.toPoint());
            }
        return vPoints;
    }

    // The knot's box (its shape) or an empty box without a knot.
    EyeBounds KnotBox() const { return Knot() != nullptr ? Knot()->GetBoundingBox() : EyeBounds(); }
    static double BoxDifference(const EyeBounds& a, const EyeBounds& b)
    {
        return std::max(double((a.vMin - b.vMin).Length()), double((a.vMax - b.vMax).Length()));
    }

    CGenerator* m_pKnots = nullptr;
};
} // namespace

TEST_F(KnotHandlesUserTest, EachHandleDragsItsValueAndOneUndoGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CKnotNode* pKnot = GrowAKnotOnTheTrunk();
    ASSERT_NE(pKnot, nullptr);
    ASSERT_TRUE(pKnot->m_bPlaced);
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    auto SetView = [&](EProjectionKind eKind)
    {
        m_pTree->Get3dDisplaySystem()->SetProjectionType(eKind, nullptr, nullptr);
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
    };

    // The side view that looks at the knot from the front (the view menu's "YZ plane").
    SetView(eProjectionYZPlane);

    // Node editing, a click on the knot: its handles show.
    m_pTree->SlotNodeEdit();
    QTest::qWait(100);
    const QPoint cKnot = ToWidget(pKnot->m_vAnchor);
    Shot("knot-1-front");
    ASSERT_TRUE(m_pView->rect().contains(cKnot));
    auto KnotHandlesShown = [&]
    { return pHandles->GetRecordCount() > 0 && pHandles->GetRecord(0).m_pOwner == Knot(); };
    ASSERT_TRUE(ClickInView(cKnot, KnotHandlesShown))
        << "a click on the knot selects it; the edit node is "
        << (rModel.GetEditNode() != nullptr ? rModel.GetEditNode()->GetClassName() : std::string("none"));
    ASSERT_EQ(pHandles->GetRecordCount(), size_t(CKnotNode::c_nManipulatorCount));

    // The arcs stand out of the bark, edge-on from the front: they are dragged in the perspective
    // view, which sees the knot from its side.
    SetView(eProjectionPerspective);
    Shot("knot-2-selected");
    ASSERT_TRUE(KnotHandlesShown()) << "the knot stays selected";

    // One drag of handle i by nPixels along the way that raises its value (negative: the other way),
    // in the view that shows it; answers the value before and after, and whether the handle was
    // grabbed. The records are made anew with every frame: what is needed is read at once.
    struct SDrag
    {
        bool bGrabbed = false;
        double dBefore = 0.0, dAfter = 0.0;
        float fScale = 0.0f;
    };
    auto Drag = [&](size_t i, bool bGenerator, double fPixels, EyeProperty*& rpProperty) -> SDrag
    {
        SDrag d;
        std::vector<std::pair<QPoint, QPointF>> vGrabs;
        std::string strProperty;
        {
            const SManipulator& r = pHandles->GetRecord(i);
            const EyeProperty* pBound = rTools.GetHandleProperty(&r);
            if (pBound == nullptr)
                return d;
            strProperty = pBound->GetName();
            vGrabs = GrabPoints(r);
            d.fScale = r.m_afDragScale[r.m_uDragAcross != 0 ? 1 : 0];
        }
        auto Bound = [&]() -> EyeProperty*
        {
            if (bGenerator)
                return m_pKnots->FindProperty(strProperty);
            return Knot() != nullptr ? Knot()->FindProperty(strProperty) : nullptr;
        };
        rpProperty = Bound();
        if (rpProperty == nullptr)
            return d;
        d.dBefore = Value(rpProperty);
        // The first grab point where the pointer finds this handle.
        for (const auto& [c, w] : vGrabs)
        {
            QTest::mouseMove(m_pHandle, InWindow(c));
            if (!QTest::qWaitFor(
                    [&]
                    {
                        m_pView->grabFramebuffer();
                        return rTools.GetHoveredNodeHandle() == int32_t(i);
                    },
                    1000))
                continue;
            QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(c));
            EXPECT_TRUE(rTools.IsDragging());
            const QPoint cEnd = c + (w * fPixels).toPoint();
            for (int k = 1; k <= 6; ++k)
            {
                QTest::mouseMove(m_pHandle, InWindow(c + (cEnd - c) * k / 6));
                QTest::qWait(15);
            }
            QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
            EXPECT_FALSE(rTools.IsDragging());
            EXPECT_TRUE(WaitForTree(rModel));
            d.bGrabbed = true;
            break;
        }
        rpProperty = Bound();
        if (rpProperty != nullptr)
            d.dAfter = Value(rpProperty);
        return d;
    };

    // Every handle once, in node editing (the knot's own rows) or generator editing (its generator's
    // values, which the knot's placement handles have none of).
    auto DragEach = [&](bool bGenerator)
    {
        for (size_t i = 0; i < size_t(CKnotNode::c_nManipulatorCount); ++i)
        {
            m_pView->grabFramebuffer();
            ASSERT_TRUE(KnotHandlesShown());
            const std::string strName = pHandles->GetRecord(i).m_strName;
            SCOPED_TRACE(strName);
            const bool bPlacement = strName == "Position" || strName == "Rotation";
            if (bGenerator && bPlacement)
            {
                EXPECT_EQ(rTools.GetHandleProperty(&pHandles->GetRecord(i)), nullptr);
                continue;
            }
            const EyeBounds cBox = KnotBox();
            const QString strUndoBefore = pUndo->text();
            EyeProperty* pProperty = nullptr;
            // Every handle is pressed where the view the user works in shows it, clear of the move
            // handle's dot.
            const SDrag d = Drag(i, bGenerator, 30.0, pProperty);
            ASSERT_NE(pProperty, nullptr);
            EXPECT_TRUE(d.bGrabbed) << "the handle is reachable with the mouse";
            if (!d.bGrabbed)
                continue;
            // The way of the drag raises the value, or lowers it for a handle whose scale is negative.
            EXPECT_GT((d.dAfter - d.dBefore) * double(d.fScale), 0.0)
                << d.dBefore << " -> " << d.dAfter << " scale " << d.fScale;
            if (!bPlacement)
                EXPECT_GT(BoxDifference(KnotBox(), cBox), 1e-4) << "the knot's shape follows";
            EXPECT_EQ(pUndo->text().toStdString(),
                      bGenerator ? "Undo Edit '" + strName + "'" : std::string("Undo node manipulation"));

            // The undo makes the knot's rows anew.
            const std::string strProperty = pProperty->GetName();
            QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(WaitForTree(rModel));
            pProperty = bGenerator ? m_pKnots->FindProperty(strProperty)
                                   : (Knot() != nullptr ? Knot()->FindProperty(strProperty) : nullptr);
            ASSERT_NE(pProperty, nullptr);
            EXPECT_EQ(Value(pProperty), d.dBefore) << "one undo gives the value back";
            EXPECT_LT(BoxDifference(KnotBox(), cBox), 1e-5) << "and the knot's shape";
            EXPECT_EQ(pUndo->text(), strUndoBefore);
        }
    };
    // The turn about the surface normal is the last handle drawn, over the others: wherever the view
    // shows it, the pointer finds it, not the move handle beside it.
    {
        const size_t nTurn = size_t(CKnotNode::c_nManipulatorCount) - 1;
        m_pView->grabFramebuffer();
        ASSERT_TRUE(KnotHandlesShown());
        ASSERT_EQ(pHandles->GetRecord(nTurn).m_strName, "Rotation");
        const std::vector<QPoint> vPoints = VisiblePointsOfBand(pHandles->GetRecord(nTurn));
        EXPECT_GE(vPoints.size(), 3u) << "the handle shows in the view";
        for (const QPoint& c : vPoints)
        {
            QTest::mouseMove(m_pHandle, InWindow(c));
            EXPECT_TRUE(QTest::qWaitFor(
                [&]
                {
                    m_pView->grabFramebuffer();
                    return rTools.GetHoveredNodeHandle() == int32_t(nTurn);
                },
                500))
                << "at " << c.x() << ", " << c.y();
        }
    }
    {
        SCOPED_TRACE("node editing");
        DragEach(false);
    }

    // A long drag inwards never takes the outer size below its least value; one undo gives it back.
    {
        EyeProperty* pSize = nullptr;
        const SDrag d = Drag(0, false, -400.0, pSize);
        ASSERT_TRUE(d.bGrabbed);
        ASSERT_NE(pSize, nullptr);
        ASSERT_NE(Knot(), nullptr);
        EXPECT_NEAR(d.dAfter, d.dBefore - 400.0 / 250.0, 0.1) << "the row keeps the offset dragged";
        EXPECT_EQ(Knot()->GetValueFloat(CKnotNode::eOuterSize), 0.01f) << "the knot takes the least size";
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitForTree(rModel));
        ASSERT_NE(Knot(), nullptr);
        EXPECT_EQ(Value(Knot()->FindProperty("Outer:Size")), d.dBefore);
    }

    // Generator editing: the knot's handles stand for its generator's values.
    m_pTree->SlotGeneratorEdit();
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    ASSERT_EQ(rTools.GetEditMode(), 0);
    {
        SCOPED_TRACE("generator editing");
        DragEach(true);
    }
}
