// The handles of a knot in the real main window, tried as a user does: a knot generator grows on the
// sapling's trunk, a click on the knot in node editing shows its seven handles, and each handle the
// view shows broadside is grabbed and dragged with the mouse: its value follows, and Ctrl+Z gives the
// value back in one step.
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

    // Where a handle may be grabbed: points in the middle of its band quads from the strip's middle
    // outwards, each with the mouse's way that raises its value there (along the band, or across it
    // for a handle that drags across), in widget pixels. None where the view shows it edge-on.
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
        for (int nStep : {0, -4, 4, -8, 8, -12, 12})
        {
            const int k = nMiddle + nStep;
            if (k < 0 || size_t(k) + 3 >= v.size())
                continue;
            // The quad's area on the screen: near nothing edge-on.
            const QPointF d1 = v[size_t(k) + 3] - v[size_t(k)], d2 = v[size_t(k) + 2] - v[size_t(k) + 1];
            if (std::fabs(d1.x() * d2.y() - d1.y() * d2.x()) * 0.5 < 4.0)
                continue;
            const QPoint c = ((v[size_t(k)] + v[size_t(k) + 1] + v[size_t(k) + 2]) / 3.0).toPoint();
            if (!m_pView->rect().adjusted(20, 20, -20, -20).contains(c))
                continue;
            QPointF d = v[size_t(k) + 2] - v[size_t(k)];
            if (r.m_uDragAcross != 0)
                // The view's way across in window pixels (y up), turned to widget pixels (y down).
                d = QPointF(-d.y(), d.x());
            const double fLength = std::hypot(d.x(), d.y());
            if (fLength > 0.1)
                vPoints.emplace_back(c, d / fLength);
        }
        return vPoints;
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

    // The side view that looks at the knot from the front (the view menu's "YZ plane").
    m_pTree->Get3dDisplaySystem()->SetProjectionType(eProjectionYZPlane, nullptr, nullptr);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();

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
    m_pTree->Get3dDisplaySystem()->SetProjectionType(eProjectionPerspective, nullptr, nullptr);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    Shot("knot-2-selected");
    ASSERT_TRUE(KnotHandlesShown()) << "the knot stays selected";

    // Every handle once, in node editing (the knot's own rows) or generator editing (its generator's
    // values); answers how many were grabbed and names those that were not.
    QAction* pUndoAction = pUndo;
    auto DragEach = [&](bool bGenerator, std::string& rSkipped)
    {
        int nDragged = 0;
        for (size_t i = 0; i < size_t(CKnotNode::c_nManipulatorCount); ++i)
        {
            m_pView->grabFramebuffer();
            EXPECT_TRUE(KnotHandlesShown());
            if (!KnotHandlesShown())
                return nDragged;
            std::vector<std::pair<QPoint, QPointF>> vGrabs;
            std::string strName;
            std::string strProperty;
            {
                // The records are made anew with every frame: what the test needs is copied now.
                const SManipulator& r = pHandles->GetRecord(i);
                strName = r.m_strName;
                const EyeProperty* pBound = rTools.GetHandleProperty(&r);
                if (pBound == nullptr)
                {
                    // Only a handle of the knot's own placement has no generator value.
                    EXPECT_TRUE(bGenerator) << strName;
                    EXPECT_TRUE(strName == "Position" || strName == "Rotation") << strName;
                    continue;
                }
                strProperty = pBound->GetName();
                vGrabs = GrabPoints(r);
            }
            SCOPED_TRACE(strName);
            auto Bound = [&]() -> EyeProperty*
            {
                if (bGenerator)
                    return m_pKnots->FindProperty(strProperty);
                return Knot() != nullptr ? Knot()->FindProperty(strProperty) : nullptr;
            };
            EyeProperty* pProperty = Bound();
            EXPECT_NE(pProperty, nullptr);
            if (pProperty == nullptr)
                return nDragged;
            const double dBefore = Value(pProperty);
            const QString strUndoBefore = pUndoAction->text();

            // The first grab point where the pointer finds this handle (others may lie over it).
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
                rSkipped += strName + "; ";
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
            EXPECT_TRUE(WaitForTree(rModel));
            pProperty = Bound();
            EXPECT_NE(pProperty, nullptr);
            if (pProperty == nullptr)
                return nDragged;
            EXPECT_NE(Value(pProperty), dBefore) << "the value follows the mouse";
            EXPECT_EQ(pUndoAction->text().toStdString(),
                      bGenerator ? "Undo Edit '" + strName + "'" : std::string("Undo node manipulation"));

            QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(WaitForTree(rModel));
            pProperty = Bound();
            EXPECT_NE(pProperty, nullptr);
            if (pProperty == nullptr)
                return nDragged;
            EXPECT_EQ(Value(pProperty), dBefore) << "one undo gives the value back";
            EXPECT_EQ(pUndoAction->text(), strUndoBefore);
            ++nDragged;
        }
        return nDragged;
    };
    std::string strSkipped;
    EXPECT_GE(DragEach(false, strSkipped), 3) << "not grabbed: " << strSkipped;

    // Generator editing: the knot's handles stand for its generator's values.
    m_pTree->SlotGeneratorEdit();
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    ASSERT_EQ(rTools.GetEditMode(), 0);
    strSkipped.clear();
    EXPECT_GE(DragEach(true, strSkipped), 2) << "not grabbed: " << strSkipped;
}
