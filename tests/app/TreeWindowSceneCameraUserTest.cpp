// A scene camera's image commands in the running program: while their dialog runs, the view looks
// through the camera (so that the picture is the camera's), and afterwards the window is back to the
// layout and view the user had.
#include "SaplingViewFixture.h"

#include "eye/EyeProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/CameraProjections.h"
#include "render/Projection.h"
#include "scene/SceneCamera.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

class TreeWindowSceneCameraUserTest : public CSaplingViewFixture
{
};

TEST_F(TreeWindowSceneCameraUserTest, ImageCommandsLookThroughTheCameraWhileTheirDialogRuns)
{
    OpenTheSapling();
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    C3dDisplaySystem* pSystem = m_pTree->Get3dDisplaySystem();
    // The user works in the four-view layout, in its second view.
    m_pTree->GetWindowProperty(CTreeWindow::ePropLayout)->SetInt(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->update();
            return pSystem->m_nLayout == 1;
        },
        5000));
    pSystem->m_nActiveView = 1;
    CProjection* pUsersView = m_pTree->GetActiveProjection();
    const int32_t nUsersKind = pUsersView->GetKind();

    struct SCase
    {
        bool bOrthographic;
        const char* szCommand;
    };
    const SCase aCases[] = {
        {false, "Render:Export image..."},
        {false, "Render:Render photo..."},
        {true, "Export:Export material..."},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szCommand);
        CSceneCamera* pCamera = rModel.CreateSceneCamera(c.bOrthographic);
        ASSERT_NE(pCamera, nullptr);
        EyeProperty* pCommand = pCamera->FindProperty(c.szCommand);
        ASSERT_NE(pCommand, nullptr);
        // What the view shows while the dialog is up; then the user closes the dialog.
        bool bDialogSeen = false, bThroughCamera = false;
        int32_t nLayoutDuring = -1;
        QTimer cWatch;
        QObject::connect(&cWatch, &QTimer::timeout,
                         [&]
                         {
                             QPointer<QDialog> pDialog =
                                 qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             if (pDialog == nullptr || bDialogSeen)
                                 return;
                             bDialogSeen = true;
                             nLayoutDuring = pSystem->m_nLayout;
                             auto* pThrough =
                                 dynamic_cast<CSceneCameraProjection*>(m_pTree->GetActiveProjection());
                             bThroughCamera = pThrough != nullptr && pThrough->GetSceneCamera() == pCamera;
                             pDialog->reject();
                         });
        cWatch.start(50);
        pCamera->OnPropertyChanged(pCommand);
        cWatch.stop();
        EXPECT_TRUE(bDialogSeen);
        EXPECT_TRUE(bThroughCamera) << "the dialog renders what the camera sees";
        EXPECT_EQ(nLayoutDuring, 0);
        // Back to the user's own view, in the layout it was in.
        EXPECT_EQ(pSystem->m_nLayout, 1);
        EXPECT_EQ(pSystem->m_nActiveView, 1);
        EXPECT_EQ(m_pTree->GetActiveProjection(), pUsersView);
        EXPECT_EQ(m_pTree->GetActiveProjection()->GetKind(), nUsersKind);
    }
}
