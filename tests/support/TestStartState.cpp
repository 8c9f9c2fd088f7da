/*
 * Gives each test a known start by emptying the program's process-wide clipboards and making the
 * shared OpenGL context current.
 */
#include "support/TestStartState.h"
#include "editors/CurveThumbnailButton.h"
#include "model/file/TreeDocument.h"
#include "model/graph/PropertySnapshot.h"
#include "platform/GLContext.h"
#include "support/TestEnvironment.h"
#include "widgets/TreeInfoDialog.h"

void ClearProgramClipboards()
{
    g_vecPropertyClipboard.clear();
    g_strClipboardSource.clear();
    g_CurveClipboard.Clear();
    g_ParentCurvesClipboard.clear();
    g_cClipboard.Clear();
    g_bClipboardHasOneGenerator = false;
    g_mapTreeInfoClipboard.clear();
}

void CTestStartState::OnTestStart(const ::testing::TestInfo&)
{
    ClearProgramClipboards();
    // Null when the environment could not create a context; the step is then skipped.
    if (COffscreenGLContext* pContext = CTestEnvironment::GetGLContext())
        pContext->MakeCurrent();
}
