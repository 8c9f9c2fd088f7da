// Decals in the real main window, tried as a user does: the decal sample opens with its ivy lying on the
// bark, a click on a decal in node editing selects it and shows its move handle, and dragging the handle
// up the trunk slides the decal over the bark (every vertex stays on the surface); one Ctrl+Z puts it
// back.
#include "SaplingViewFixture.h"

#include "editors/PropertyBar.h"
#include "generators/decal/DecalNode.h"

#include <QAction>

namespace
{
class DecalUserTest : public CSaplingViewFixture
{
  protected:
    // Whether every vertex of the decal lies its offset above the trunk along the placement's down
    // direction.
    static bool LiesOnTheBark(CDecalNode& rDecal, CNode& rTrunk, std::string& rWhy)
    {
        const CSkin& rSkin = rDecal.m_sLod0.m_cSkin;
        if (rSkin.m_uiNumVertices == 0)
        {
            rWhy = "no vertices";
            return false;
        }
        const float f = rDecal.GetValueFloat(CDecalNode::eOffset) * rDecal.m_fMeshScale * 0.1f;
        const EyeVec3 D = rDecal.m_matPlacement.GetRow(1) * -1.0f;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            SRayHit sHit;
            if (!rTrunk.IntersectRayUnlimited(rSkin.m_pVertices[i].m_vPosition, D, sHit) ||
                std::fabs((sHit.m_vPosition - rSkin.m_pVertices[i].m_vPosition).Length() - f) > 1e-3f)
            {
                rWhy = "vertex " + std::to_string(i) + " is off the bark";
                return false;
            }
        }
        return true;
    }
};
} // namespace

TEST_F(DecalUserTest, DraggingADecalsHandleSlidesItOverTheBarkAndCtrlZPutsItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithItsTrunk("Decals.gxm"));
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    m_pView->grabFramebuffer();
    Shot("decals-1-opened");

    // The ivy on the trunk, each leaf on the bark; the one that faces the view best is tried.
    const SViewState& rView = *m_pTree->Get3dDisplaySystem()->GetActiveViewState();
    const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
    CDecalNode* pDecal = nullptr;
    float fBest = 0.3f;
    size_t nOnTrunk = 0;
    for (EyeDisplayObject* pChild : m_pTrunk->GetChildren())
    {
        auto* p = dynamic_cast<CDecalNode*>(pChild);
        if (p == nullptr || !p->m_bValidPosition)
            continue;
        ++nOnTrunk;
        std::string strWhy;
        EXPECT_TRUE(LiesOnTheBark(*p, *m_pTrunk, strWhy)) << strWhy;
        const float fFacing = -p->m_matPlacement.GetRow(1).Dot(vLook.Normalized());
        if (fFacing > fBest && m_pView->rect().adjusted(60, 60, -60, -60).contains(ToWidget(p->m_vecStart)))
        {
            fBest = fFacing;
            pDecal = p;
        }
    }
    EXPECT_GE(nOnTrunk, 20u);
    ASSERT_NE(pDecal, nullptr) << "no decal faces the view";

    // Node editing, a click on the decal: it becomes the edit node and its move handle shows.
    m_pTree->SlotNodeEdit();
    QTest::qWait(100);
    const QPoint cDecal = ToWidget(pDecal->m_vecStart);
    ASSERT_TRUE(ClickInView(cDecal, [&] { return rModel.GetEditNode() == pDecal; }))
        << "the edit node is "
        << (rModel.GetEditNode() != nullptr ? rModel.GetEditNode()->GetClassName() : std::string("none"));
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    Shot("decals-2-selected");
    // The property bar shows the decal's tabs, without the generator tab in node editing.
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    auto TabNames = [&]
    {
        std::vector<std::string> vNames;
        for (const SPropertyTab& rTab : pBar->GetTabs())
            vNames.push_back(rTab.m_strTabName);
        return vNames;
    };
    const std::vector<std::string> vDecalTabs = {"Mesh", "Decal", "Material", "LOD"};
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            const std::vector<std::string> v = TabNames();
            return v.size() >= vDecalTabs.size() &&
                   std::equal(vDecalTabs.begin(), vDecalTabs.end(), v.begin());
        },
        3000))
        << ::testing::PrintToString(TabNames());
    const QPoint cHandle = ToWidget(pDecal->GetStartPosition());
    QTest::mouseMove(m_pHandle, InWindow(cHandle + QPoint(1, 0)));
    QTest::mouseMove(m_pHandle, InWindow(cHandle));
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return rTools.GetHoveredBendHandle() == CEditTools::eMoveHandle;
        },
        3000))
        << "the move handle is under the mouse";

    // The drag up the trunk: the place moves along the bark and the decal comes along, on the bark.
    const EyeVec3 vBefore = pDecal->m_vecStart;
    const float fPositionBefore = pDecal->GetCommonEditFloat(CNode::eEditPosition);
    const QString strUndoBefore = pUndo->text();
    EyeVec3 vTip;
    ASSERT_TRUE(m_pTrunk->FindSpineAt(1.0f, vTip, 0));
    const QPoint cUp = ToWidget(vTip) - ToWidget(m_pTrunk->GetStartPosition());
    const QPointF vUp = QPointF(cUp) / std::max(1.0, std::hypot(double(cUp.x()), double(cUp.y())));
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cHandle));
    m_pView->grabFramebuffer();
    EXPECT_TRUE(rTools.IsDragging());
    const QPoint cEnd = cHandle + (vUp * 60.0).toPoint();
    for (int k = 1; k <= 8; ++k)
    {
        QTest::mouseMove(m_pHandle, InWindow(cHandle + (cEnd - cHandle) * k / 8));
        QTest::qWait(20);
    }
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cEnd));
    EXPECT_FALSE(rTools.IsDragging());
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    Shot("decals-3-moved");
    EXPECT_GT(pDecal->GetCommonEditFloat(CNode::eEditPosition), fPositionBefore);
    EXPECT_GT((pDecal->m_vecStart - vBefore).Length(), 0.05f) << "the decal moved";
    std::string strWhy;
    EXPECT_TRUE(LiesOnTheBark(*pDecal, *m_pTrunk, strWhy)) << "after the drag: " << strWhy;
    EXPECT_EQ(pUndo->text().toStdString(), "Undo node manipulation");

    // One Ctrl+Z: the decal is back where it was, and the undo list as before the drag.
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_FLOAT_EQ(pDecal->GetCommonEditFloat(CNode::eEditPosition), fPositionBefore);
    EXPECT_LT((pDecal->m_vecStart - vBefore).Length(), 1e-4f);
    EXPECT_TRUE(LiesOnTheBark(*pDecal, *m_pTrunk, strWhy)) << "after the undo: " << strWhy;
    EXPECT_EQ(pUndo->text(), strUndoBefore);
}
