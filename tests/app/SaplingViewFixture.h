#pragma once
// The sapling opened in a shown main window, with its 3D view and trunk at hand, for user tests that
// work in the viewport with the mouse and keys. With GROVIX_SCREENSHOT_DIR set, Shot saves the view
// as PNG pictures.

#include "MainWindowTestSupport.h"

#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"
#include "scene/NodeManipulators.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"

#include <GL/glu.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

class CSaplingViewFixture : public MainWindowFixture
{
  protected:
    // The size OpenSample gives the main window. The software renderer's time grows with the view's
    // pixels: a suite whose cases do not need a large view asks for a smaller window.
    QSize m_cWindowSize = QSize(1400, 1000);

    void TearDown() override
    {
        if (m_pView != nullptr && m_pWindow != nullptr && m_pWindow->IsSpaceDown())
            QTest::keyRelease(m_pView, Qt::Key_Space);
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Runs the event loop until the tree stays computed and its textures are taken in.
    bool WaitForTree(CTreeModel& rModel) { return WaitForSettledTree(*m_pWindow, rModel); }

    // The 3D view of the current tree window: the largest visible display widget but the dock's.
    CDisplaySystemWidget* TreeView()
    {
        CDisplaySystemWidget* pBest = nullptr;
        for (CDisplaySystemWidget* p : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (p->isVisible() && dynamic_cast<CTreeWindow*>(p->GetDisplaySystem()) != nullptr &&
                (pBest == nullptr || p->width() * p->height() > pBest->width() * pBest->height()))
                pBest = p;
        return pBest;
    }

    // Saves the current tree into the folder, opens a copy of the file as a new document (the saved file
    // itself stays open) and makes it the current tree and view, computed and settled.
    void SaveAndOpenACopy(const QTemporaryDir& rDir, const QString& strName)
    {
        const std::string strSaved = rDir.filePath(strName + ".gxm").toStdString();
        ASSERT_TRUE(m_pTree->Save(strSaved, false, false));
        const QString strCopy = rDir.filePath(strName + " copy.gxm");
        ASSERT_TRUE(QFile::copy(QString::fromStdString(strSaved), strCopy));
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
        }
        CTreeWindow* pSaver = m_pTree;
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_TRUE(m_pTree != nullptr && m_pTree != pSaver);
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        m_pView = TreeView();
        ASSERT_NE(m_pView, nullptr);
    }

    // A world point in the view's widget pixels (top left origin), through the active view.
    QPoint ToWidget(const EyeVec3& p)
    {
        const SViewState* s = m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, s->m_adModelview, s->m_adProjection, s->m_anViewport, &x, &y, &z);
        const qreal r = m_pView->devicePixelRatioF();
        return QPoint(int(std::lround(x / r)), m_pView->height() - int(std::lround(y / r)));
    }

    QPoint InWindow(const QPoint& p) { return m_pView->mapTo(m_pView->window(), p); }

    // A left click at the widget point after a hover there (the pick needs the hover's frame); a loaded
    // machine may draw that frame late, so the click is repeated once when fnDone does not hold.
    bool ClickInView(const QPoint& c, const std::function<bool()>& fnDone)
    {
        for (int nTry = 0; nTry < 2 && !fnDone(); ++nTry)
        {
            QTest::mouseMove(m_pHandle, InWindow(c));
            m_pView->grabFramebuffer();
            QTest::mouseClick(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(c));
            (void)QTest::qWaitFor(
                [&]
                {
                    m_pView->grabFramebuffer();
                    return fnDone();
                },
                3000);
        }
        return fnDone();
    }

    // A press with Space held at a widget point, the mouse moved by cBy in steps, the release: a stroke
    // (or a click without cBy) of the hand-draw and click-place tools.
    void SpaceStrokeInView(const QPoint& cFrom, const QPoint& cBy = QPoint())
    {
        QTest::mouseMove(m_pHandle, InWindow(cFrom));
        m_pView->grabFramebuffer();
        QTest::keyPress(m_pView, Qt::Key_Space);
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
        // The press is picked in the next frame.
        m_pView->grabFramebuffer();
        QTest::qWait(30);
        for (int i = 1; i <= 8 && cBy != QPoint(); ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cFrom + cBy * i / 8));
            QTest::qWait(15);
        }
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom + cBy));
        QTest::keyRelease(m_pView, Qt::Key_Space);
    }

    // The first ring dial that drags along its band (of pOwner's handles when given), grabbed in the
    // middle of the band, with the step along it in widget pixels; -1 without one.
    int32_t FindRingDial(QPoint& rGrab, QPoint& rAlong, const CNode* pOwner = nullptr)
    {
        C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
        CEditTools& rTools = *rSystem.GetEditTools();
        CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
        const SViewState& rView = *rSystem.GetActiveViewState();
        const EyeVec3 vLook(rView.m_afDirection[0], rView.m_afDirection[1], rView.m_afDirection[2]);
        for (size_t i = 0; i < pHandles->GetRecordCount(); ++i)
        {
            const SManipulator& r = pHandles->GetRecord(i);
            if (r.m_nKind != 4 || rTools.GetHandleProperty(&r) == nullptr || r.m_uDragAcross != 0 ||
                (pOwner != nullptr && r.m_pOwner != pOwner))
                continue;
            const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(
                r, CNodeManipulators::UnitsPerPixel(r.m_vPosition, rView) * 40.0f, vLook);
            if (vStrip.size() < 8)
                continue;
            const size_t m = (vStrip.size() / 4) * 2;
            const QPoint a = ToWidget((vStrip[m] + vStrip[m + 1]) * 0.5f);
            const size_t n = std::min(m + 4, vStrip.size() - 2);
            const QPoint b = ToWidget((vStrip[n] + vStrip[n + 1]) * 0.5f);
            if ((b - a).manhattanLength() < 3 || !m_pView->rect().contains(a))
                continue;
            rGrab = a;
            rAlong = b - a;
            return int32_t(i);
        }
        return -1;
    }

    void Shot(const char* szName)
    {
        const QByteArray strFolder = qgetenv("GROVIX_SCREENSHOT_DIR");
        if (!strFolder.isEmpty())
            m_pView->grabFramebuffer().save(QString::fromUtf8(strFolder) + "/" + szName + ".png");
    }

    // Opens the sapling in a shown main window, waits for its tree and finds its view, the view's
    // window handle and its trunk (the one-node branch generator whose node stands tallest).
    // A sample of the samples folder opened in a shown window, computed, with its 3D view at hand.
    void OpenSample(const char* szSample)
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(m_cWindowSize);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        // Other test programs may share the display and hold its focus: the mouse events of the tests
        // go to the window's handle, which needs no focus.
        m_pWindow->activateWindow();
        (void)QTest::qWaitForWindowActive(m_pWindow.get(), 3000);
        {
            CCapturedOutput cQuiet(false);
            // A copy: a long run (under a memory checker) autosaves beside the model it opened.
            const QString strModel = CopySampleInto(m_cModels.path(), szSample);
            ASSERT_FALSE(strModel.isEmpty()) << szSample;
            ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        m_pView = TreeView();
        ASSERT_NE(m_pView, nullptr);
        m_pHandle = m_pView->window()->windowHandle();
        ASSERT_NE(m_pHandle, nullptr);
    }

    // The sapling, and its trunk: the tallest branch generator with one node.
    void OpenTheSapling() { OpenWithItsTrunk("Sapling.gxm"); }

    // A sample and its trunk, found as the sapling's.
    void OpenWithItsTrunk(const char* szSample)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSample(szSample));
        float fTallest = 0.0f;
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
        {
            if (pGenerator->GetTemplateNode() == nullptr ||
                pGenerator->GetTemplateNode()->GetClassName() != "Branch" || pGenerator->GetNodeCount() != 1)
                continue;
            CNode* pNode = pGenerator->GetNodes().front();
            const EyeBounds b = pNode->GetBoundingBox();
            if (b.IsValid() && b.GetSize().z > fTallest)
            {
                fTallest = b.GetSize().z;
                m_pTrunk = pNode;
                m_pTrunkGenerator = pGenerator;
            }
        }
        ASSERT_NE(m_pTrunk, nullptr);
    }

    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
    QWindow* m_pHandle = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
    CNode* m_pTrunk = nullptr;
    CGenerator* m_pTrunkGenerator = nullptr;
};
