// The main window's curve editor dialog.
#include "app/MainWindow.h"

#include "editors/CurveEditor.h"
#include "editors/CurveEditorDialog.h"

#include <QPoint>

// Opens the curve editor on the given properties through a single dialog, which is created on
// first use as a child of this window and reused afterwards; batch mode opens nothing.
void MainWindow::ShowSplineEditor(const std::vector<EyeProperty*>& vProperties, int nMode,
                                  const QPoint& ptGlobal, float fXMin, float fXMax, int nParentLevel)
{
    if (m_bBatchMode)
        return;
    if (m_pSplineEditorDialog == nullptr)
    {
        m_pSplineEditorDialog = new CSplineEditorDialog(this);
        m_pSplineEditorDialog->GetForm()->m_pwEditor->setFormat(GetSurfaceFormat(this));
    }
    m_pSplineEditorDialog->Edit(vProperties, nMode, ptGlobal, fXMin, fXMax, nParentLevel);
}
