// The viewport's own menus in the running program, opened with the mouse as a user opens them: a right
// click on the tree brings up the viewport menu, and what its commands add lands where the user
// clicked; a left click on the view's name label brings up the projection entries of that view only.
#include "SaplingViewFixture.h"
#include "TreeWindowMenuClicker.h"


#include "assets/Assets.h"
#include "model/graph/ForceObject.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/SceneObjectFactory.h"
#include "scene/SceneCamera.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace
{
double PixelDistance(const QPoint& a, const QPoint& b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}
} // namespace

class TreeWindowViewportMenuUserTest : public CSaplingViewFixture
{
  protected:
    // The sapling in its window, which takes only the mouse events the test sends (the fixture keeps
    // the display's own pointer and focus away): the pointer and focus of other programs on the display
    // cannot move the open menu's current entry, close it or take the press.
    void OpenTheSaplingAlone()
    {
        ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
        QApplication::setActiveWindow(m_pWindow.get());
    }

    // Clicks the view with the button at the widget point and chooses through the menu that opens;
    // the problem the clicker met, or an empty text.
    QString ClickAndChoose(Qt::MouseButton eButton, const QPoint& cAt, const QStringList& vPath,
                           QStringList* pFirstMenu = nullptr)
    {
        CMenuClicker cClicker(vPath);
        QTest::mouseMove(m_pHandle, InWindow(cAt));
        QTest::mouseClick(m_pHandle, eButton, Qt::NoModifier, InWindow(cAt));
        // A loaded machine can take seconds to open a menu.
        const bool bFinished = QTest::qWaitFor([&] { return cClicker.Done(); }, 20000);
        QApplication::processEvents();
        if (pFirstMenu != nullptr)
            *pFirstMenu = cClicker.m_vFirstMenu;
        return bFinished ? cClicker.m_strProblem : QString("no menu opened");
    }
};

// A force and a scene camera added from the right-click menu stand on the ray under the click: they
// show exactly where the user clicked, not at the model's origin.
TEST_F(TreeWindowViewportMenuUserTest, RightClickMenuAddsObjectsWhereTheUserClicked)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSaplingAlone());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const EyeBounds cTrunk = m_pTrunk->GetBoundingBox();
    // Halfway up the trunk, and to its side: well away from where the origin shows.
    const QPoint cClick = ToWidget(cTrunk.GetCenter()) + QPoint(40, 0);
    ASSERT_GT(PixelDistance(cClick, ToWidget(EyeVec3(0, 0, 0))), 30.0);

    struct SCase
    {
        QStringList vPath;
        std::function<size_t()> fnCount;
        std::function<EyeTransform*()> fnLast;
    };
    const SCase aCases[] = {
        {{"Add force", "Magnet"},
         [&] { return rModel.m_vForces.size(); },
         [&]() -> EyeTransform* { return rModel.m_vForces.back(); }},
        {{"Add scene camera", "Perspective"},
         [&] { return rModel.m_vSceneCameras.size(); },
         [&]() -> EyeTransform* { return GetSceneCameraObject(rModel.m_vSceneCameras.back()); }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.vPath.join(" > ").toStdString());
        const size_t nBefore = c.fnCount();
        EXPECT_EQ(ClickAndChoose(Qt::RightButton, cClick, c.vPath), "");
        ASSERT_EQ(c.fnCount(), nBefore + 1);
        EyeTransform* pObject = c.fnLast();
        ASSERT_NE(pObject, nullptr);
        EXPECT_LT(PixelDistance(ToWidget(pObject->GetTranslation()), cClick), 3.0);
    }
    Shot("viewport-menu-added");
    // The force is one undo step.
    const size_t nForces = rModel.m_vForces.size();
    m_pWindow->SlotUndo();
    EXPECT_EQ(rModel.m_vForces.size(), nForces - 1);
}

// The name label in the view's corner opens the projection entries of that view, straight in the first
// menu; choosing one changes the view.
TEST_F(TreeWindowViewportMenuUserTest, LeftClickOnTheViewLabelOffersTheViewsProjections)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSaplingAlone());
    C3dDisplaySystem* pSystem = m_pTree->Get3dDisplaySystem();
    ASSERT_EQ(pSystem->GetActiveProjectionKind(), 0);
    QStringList vFirst;
    EXPECT_EQ(ClickAndChoose(Qt::LeftButton, QPoint(6, 6), {"XY Plane"}, &vFirst), "");
    ASSERT_FALSE(vFirst.isEmpty());
    EXPECT_EQ(vFirst.front(), "Perspective");
    EXPECT_FALSE(vFirst.contains("Add force"));
    EXPECT_FALSE(vFirst.contains("Window"));
    EXPECT_EQ(pSystem->GetActiveProjectionKind(), 1);
}

// A mesh asset dropped on empty space of the view becomes a geometry force standing where it was
// dropped.
TEST_F(TreeWindowViewportMenuUserTest, MeshDroppedOnEmptySpaceBecomesAForceAtTheDropPoint)
{
    OpenTheSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    const unsigned nIndex = pAssets->AddMesh("Cube", -1);
    rModel.RefreshMeshChoices(true, false);
    std::vector<std::pair<std::string, int32_t>> vMeshes;
    pAssets->GetMeshNames(vMeshes);
    int32_t nRow = -1;
    for (size_t i = 0; i < vMeshes.size(); ++i)
        if (vMeshes[i].second == pAssets->GetMeshes()[nIndex].m_nID)
            nRow = int32_t(i);
    ASSERT_GE(nRow, 0);
    // Beside the tree, a third of the way down the view: nothing of the model is there.
    const QPoint cDrop(m_pView->width() / 6, m_pView->height() / 3);
    ASSERT_GT(PixelDistance(cDrop, ToWidget(EyeVec3(0, 0, 0))), 30.0);
    SAssetDrop sDrop;
    sDrop.m_nKind = SAssetDrop::eMesh;
    sDrop.m_nRow = nRow;
    sDrop.m_nId = pAssets->GetMeshes()[nIndex].m_nID;
    char aBytes[SAssetDrop::c_nSize];
    sDrop.Write(aBytes);
    QMimeData cData;
    cData.setData("GX_Mesh", QByteArray(aBytes, sizeof(aBytes)));
    const size_t nBefore = rModel.m_vForces.size();
    // The drag enters the view, then drops there.
    QDragEnterEvent cEnter(cDrop, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pView, &cEnter);
    ASSERT_TRUE(cEnter.isAccepted());
    {
        // The user agrees to the force the drop offers.
        const auto fnChooseBefore = CTreeWindow::s_fnChooseDropMenuEntry;
        CTreeWindow::s_fnChooseDropMenuEntry = [](QMenu& rMenu) { return rMenu.actions().value(0); };
        QDropEvent cEvent(cDrop, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pView, &cEvent);
        CTreeWindow::s_fnChooseDropMenuEntry = fnChooseBefore;
    }

    ASSERT_EQ(rModel.m_vForces.size(), nBefore + 1);
    CForceObject* pForce = rModel.m_vForces.back();
    EXPECT_EQ(pForce->GetName(), "Cube");
    EXPECT_LT(PixelDistance(ToWidget(pForce->GetTranslation()), cDrop), 3.0);
}
