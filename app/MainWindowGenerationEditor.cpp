// The main window's side of the generation editor: which model it shows, its idle steps and the
// relayout requests of the document.
#include "app/MainWindow.h"
#include "app/ScriptPane.h"

#include "app/AppPreferences.h"
#include "app/MainWindowForm.h"
#include "editors/AddTemplateDialog.h"
#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "editors/GrowthWizardDialog.h"
#include "editors/NewTreeDialog.h"
#include "editors/TimelineDock.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSettings>

CGenerationEditor* MainWindow::GetGenerationEditor() const
{
    if (m_pForm == nullptr || m_pForm->dockGenerationEditor == nullptr)
        return nullptr;
    return m_pForm->dockGenerationEditor->GetEditor();
}

void MainWindow::WindowActivated()
{
    if (m_pScriptPane != nullptr && !m_bClosing)
        m_pScriptPane->ShowActiveScript();
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr || m_bClosing)
        return;
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    CTreeModel* pModel = pTreeWindow != nullptr ? &pTreeWindow->m_cTreeModel : nullptr;
    if (pModel != pEditor->GetTreeModel())
    {
        pEditor->SetTreeModel(pModel);
        pEditor->SetFitViewPending();
        if (pModel != nullptr)
            pEditor->UpdateHasDescendants();
        if (QOpenGLWidget* pView = pEditor->GetWidget())
            pView->update();
    }
    m_pForm->dockGenerationEditor->UpdateButtons();
}

void MainWindow::LayoutGenerationEditor()
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr)
        return;
    pEditor->LayoutGenerators();
    RequestUpdate(0);
}

void MainWindow::GenerationEditorIdleStep(bool bRedraw)
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr)
        return;
    // The model shown follows the active sub-window, also when it changes without an activation
    // signal (a sub-window closed or opened while the program was busy).
    WindowActivated();
    const bool bAnimates = pEditor->Animate();
    if ((bRedraw || bAnimates) && pEditor->GetWidget() != nullptr)
        pEditor->GetWidget()->update();
    if (bAnimates)
        ScheduleIdle(16);
}

void MainWindow::SetUpGenerationEditorActions()
{
    if (m_pForm == nullptr || m_pForm->menuTools == nullptr)
        return;
    QAction* pGrowth = new QAction("Growth wizard...", this);
    pGrowth->setObjectName("actionGrowth_wizard");
    // Beside the wind wizard in the Tools menu.
    m_pForm->menuTools->insertAction(m_pForm->actionReset_lightmap_scalars, pGrowth);
    connect(pGrowth, &QAction::triggered, this, &MainWindow::SlotGrowthWizard);

    QAction* pNew = new QAction("&New", this);
    pNew->setObjectName("actionNew");
    pNew->setShortcut(QKeySequence("Ctrl+N"));
    pNew->setToolTip("Start a new tree from a template or open a recent one");
    m_pForm->menuFile->insertAction(m_pForm->actionOpen, pNew);
    connect(pNew, &QAction::triggered, this, &MainWindow::fileNew);

    QAction* pSketch = new QAction("New from s&ketch...", this);
    pSketch->setObjectName("actionNew_from_sketch");
    pSketch->setToolTip("Draw a tree as strokes and start a new tree from it");
    m_pForm->menuFile->insertAction(m_pForm->actionOpen, pSketch);
    connect(pSketch, &QAction::triggered, this, &MainWindow::SlotNewFromSketch);

    connect(m_pForm->dockGenerationEditor, &CGenerationEditorDockWidget::AddTemplateDialogRequested, this,
            &MainWindow::ShowAddTemplateDialog);
}

void MainWindow::ShowAddTemplateDialog(QPoint cGlobal)
{
    if (IsBatchMode())
        return;
    if (m_pAddTemplateDialog == nullptr)
        m_pAddTemplateDialog = new CAddTemplateDialog(this, GetGenerationEditor());
    m_pAddTemplateDialog->ShowAt(cGlobal);
}

void MainWindow::RefreshMessageDialog()
{
    // The active window's message bar and dialog follow the messages of the last compute.
    if (CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false))
        pTreeWindow->RefreshMessages();
}

void MainWindow::fileNew()
{
    if (IsBatchMode())
        return;
    CNewTreeDialog cDialog(
        this,
        [this](const QString& strPath, bool bTemplate)
        {
            if (OpenModelFile(strPath, bTemplate, false) && bTemplate)
                MarkCurrentTreeUntitled();
        },
        [this] { fileOpen(); });
    cDialog.exec();
    QSettings().setValue("ShowNewOnStart", cDialog.GetShowOnStartup());
}

void MainWindow::ShowStartDialogIfWanted(bool bStartUp)
{
    // Without a model on the command line, the shader programs are prepared while the user chooses
    // what to open: the first model's first frame then has none left to build.
    if (bStartUp && m_bShowStartDialog && !IsBatchMode() && !m_bClosing)
        QTimer::singleShot(0, this, [this] { WarmUpTreePrograms(); });
    if (IsBatchMode() || m_bClosing || (bStartUp && !m_bShowStartDialog) ||
        qEnvironmentVariableIsSet("GROVIX_NO_START_DIALOG") || !QSettings().value("ShowNewOnStart", true).toBool())
        return;
    fileNew();
}

void MainWindow::SlotGrowthWizard()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pTreeWindow == nullptr || pEditor == nullptr || IsBatchMode())
        return;
    CGrowthWizardDialog cDialog(nullptr);
    if (cDialog.exec() != QDialog::Accepted)
        return;
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    if (pEditor->GetTreeModel() != &rModel)
        pEditor->SetTreeModel(&rModel);
    pEditor->ConvertBatchedLeafGenerators();
    // The style changes every generator's growth settings: all of them go into the same undo step.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        AddUndo(pGenerator, "growth wizard", false);
    // The growth switch travels in the window's record.
    AddUndo(pTreeWindow, "growth wizard", false);
    if (m_pTimelineDock != nullptr)
        m_pTimelineDock->EnableGrowth();
    else
    {
        STimelineData sTimeline = rModel.m_sTimelineData;
        sTimeline.m_bGrowth = true;
        rModel.SetTimelineData(sTimeline);
    }
    rModel.ApplyGrowthWizard(cDialog.IsReveal());
    rModel.MarkAllDirty();
    ReportAnalyticsEvent("wizard", "growth", "");
    RequestPropertyBarUpdate(true, false);
    RequestUpdate(1);
    RequestRedraw();
}
