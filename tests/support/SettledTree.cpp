#include "support/SettledTree.h"
#include "app/MainWindow.h"
#include "assets/Assets.h"
#include "assets/TextureStreamer.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cstdio>

namespace
{
bool WaitForCompute(MainWindow& rWindow, CTreeModel& rModel, const std::function<bool()>& fnAlsoDone,
                    int nTimeoutMs)
{
    return QTest::qWaitFor(
        [&]
        {
            if (!rWindow.isActiveWindow())
                QApplication::setActiveWindow(&rWindow);
            return !rModel.NeedsCompute() && !rModel.m_bComputing && (!fnAlsoDone || fnAlsoDone());
        },
        nTimeoutMs);
}

bool StreamerIdle(CTreeModel& rModel)
{
    CTextureStreamer* pStreamer = rModel.GetAssets() != nullptr ? rModel.GetAssets()->GetTextureStreamer() : nullptr;
    return pStreamer == nullptr || (!pStreamer->GetProgress(nullptr) && pStreamer->GetQueuedCount() == 0);
}

// Waits for the streamer, then paints the current tree view once: the paint takes in what arrived (and
// asks for what the view misses).
void TakeInTextures(MainWindow& rWindow, CTreeModel& rModel)
{
    (void)QTest::qWaitFor([&] { return StreamerIdle(rModel); }, 20000);
    QMdiSubWindow* pSubWindow = rWindow.GetMdiArea()->currentSubWindow();
    if (auto* pGroup =
            pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr)
        (void)pGroup->GetView()->grabFramebuffer();
}
} // namespace

bool WaitForSettledTree(MainWindow& rWindow, CTreeModel& rModel, const std::function<bool()>& fnAlsoDone,
                        int nTimeoutMs)
{
    for (int nRound = 0; nRound < 4; ++nRound)
    {
        const bool bDone = WaitForCompute(rWindow, rModel, fnAlsoDone, nTimeoutMs);
        // A round that runs out of time is a wait for nothing (or a hang): the test's log says so.
        if (!bDone)
            std::fprintf(stderr, "WaitForSettledTree: the tree did not settle within %d ms (round %d)\n",
                         nTimeoutMs, nRound + 1);
        TakeInTextures(rWindow, rModel);
        QTest::qWait(200);
        if (bDone && !rModel.NeedsCompute() && !rModel.m_bComputing && StreamerIdle(rModel))
            return true;
    }
    return false;
}
