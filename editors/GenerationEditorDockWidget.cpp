// The "Generation" dock: the editor's view and its ribbon buttons.
#include "editors/GenerationEditorDockWidget.h"

#include "editors/GenerationEditor.h"
#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

// Fills a dock with a generator editor's view and a row of ribbon buttons, and turns button clicks
// and other slot calls into editor, tree model or application calls. SetUp has to run first: until
// then the editor pointer is null and the slots do nothing. The slots keep no state of their own;
// they check the pointers they need and forward the request. Button states are not tracked
// automatically but recomputed whenever UpdateButtons is called, from the application's active
// display system and edit mode and from the editor's selection and legacy generators.
CGenerationEditorDockWidget::CGenerationEditorDockWidget(QWidget* pParent) : QDockWidget(pParent) {}

CGenerationEditorDockWidget::~CGenerationEditorDockWidget() = default;

void CGenerationEditorDockWidget::SetUp(const QSurfaceFormat& cFormat)
{
    // The editor pointer doubles as the "already built" flag, so a repeated call leaves the
    // existing view and buttons alone.
    if (m_pEditor != nullptr)
        return;
    setContentsMargins(0, 0, 0, 4);
    QWidget* pContainer = new QWidget(this);
    QVBoxLayout* pLayout = new QVBoxLayout(pContainer);
    pLayout->setContentsMargins(0, 0, 0, 0);

    // The view owns the editor from now on: it deletes it with itself.
    m_pEditor = new CGenerationEditor();
    // The editor must exist before this widget, which takes it as an argument; the view that the
    // widget then provides is handed back to the editor two lines below.
    m_pGroupWidget = new CDisplaySystemGroupWidget(m_pEditor, this, cFormat);
    m_pGroupWidget->setAcceptDrops(true);
    m_pEditor->SetWidget(m_pGroupWidget->GetView());
    CreateRibbonButtons(m_pGroupWidget->GetRibbon());
    m_pGroupWidget->GetToolBar()->hide();
    // Has to follow CreateRibbonButtons, because UpdateButtons returns at once while the Add
    // button is null.
    UpdateButtons();
    pLayout->addWidget(m_pGroupWidget);
    setWidget(pContainer);
}

void CGenerationEditorDockWidget::CreateRibbonButtons(QWidget* pRibbon)
{
    // Icon paths are built relative to the application folder. Without an application object the
    // folder is ".", which gives for example "./../app_data/Generation ToolBar/options.png".
    const QString strFolder =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string("."));
    // Shared recipe for one ribbon button. The ribbon is the Qt parent and so owns the button; the
    // member pointers only refer to it. If the ribbon has no layout, the button is still created
    // but nothing positions it.
    auto Make = [&](const char* szText, const QString& strIcon, const char* szToolTip, const char* szSlot)
    {
        QPushButton* pButton = new QPushButton(szText, pRibbon);
        pButton->setObjectName("RibbonButton");
        pButton->setFlat(true);
        pButton->setCheckable(false);
        pButton->setIcon(QIcon(strFolder + strIcon));
        pButton->setToolTip(szToolTip);
        if (pRibbon->layout() != nullptr)
            pRibbon->layout()->addWidget(pButton);
        // The slot arrives as a string from SLOT(), so Qt matches it by name at run time. Renaming
        // a slot without changing its string here still compiles, but the button then does
        // nothing.
        connect(pButton, SIGNAL(clicked()), this, szSlot);
        return pButton;
    };
    m_pAddButton =
        Make("Add", "/../app_data/Tree Window ToolBar/edit_add_icon.png",
             "Add geometry to the model based on a set of predefined templates.  Once a template has "
             "been added,\nselect any of the new generators to edit the model.",
             SLOT(slotAdd()));
    m_pActionsButton = Make("Actions", "/../app_data/Generation ToolBar/actions.png",
                            "Click here for a menu of generator operations.", SLOT(SlotGeneratorActions()));
    m_pRandomizeButton =
        Make("Randomize", "/../app_data/Generation ToolBar/randomize.png",
             "Randomize the currently selected generators. The entire model will be randomized "
             "if none are selected.",
             SLOT(slotRandomize()));
    m_pOptionsButton = Make("Options", "/../app_data/Generation ToolBar/options.png",
                            "Click here for a menu of generator operations.", SLOT(SlotOptions()));
    m_pUpgradeButton =
        Make("Upgrade", "/../app_data/Generation ToolBar/Upgrade.png",
             "Replace old generators with their new, upgraded equivalents.", SLOT(SlotUpgrade()));
    // Stays hidden until UpdateButtons finds legacy generators in the model.
    m_pUpgradeButton->hide();
    // The stretch takes up the spare width so the buttons stay packed together. It applies only to
    // a horizontal box layout.
    if (QHBoxLayout* pRow = qobject_cast<QHBoxLayout*>(pRibbon->layout()))
        pRow->addStretch(1);
}

void CGenerationEditorDockWidget::UpdateButtons()
{
    // One check stands for all five buttons, since CreateRibbonButtons makes them together.
    if (m_pAddButton == nullptr)
        return;
    const bool bActive = g_pSysApp != nullptr && g_pSysApp->GetActiveDisplaySystem() != nullptr;
    const int nMode = (bActive && g_pSysApp != nullptr) ? g_pSysApp->GetEditMode() : 0;
    // Add and Randomize need edit mode 0 as well as an active display system. With an active
    // system in mode 1, both are disabled while Options stays enabled and Actions depends on the
    // selection alone.
    m_pAddButton->setEnabled(bActive && nMode == 0);
    m_pRandomizeButton->setEnabled(bActive && nMode == 0);
    m_pOptionsButton->setEnabled(bActive);
    m_pActionsButton->setEnabled(bActive && m_pEditor != nullptr && m_pEditor->HasSelectedGenerators());
    if (m_pEditor == nullptr)
    {
        m_pUpgradeButton->hide();
        return;
    }
    bool bSpine = false, bLeaf = false;
    const bool bLegacy = m_pEditor->FindLegacyGenerators(&bSpine, &bLeaf);
    // Visibility and enabling are decided separately: any legacy find shows the button, but it can
    // be clicked only when the search also set the spine or the leaf flag.
    m_pUpgradeButton->setVisible(bLegacy);
    m_pUpgradeButton->setEnabled(bSpine || bLeaf);
}

void CGenerationEditorDockWidget::slotZoomAll()
{
    if (m_pEditor != nullptr)
        m_pEditor->ZoomAll();
}

void CGenerationEditorDockWidget::slotRename()
{
    // The rename itself goes through the application; the editor pointer only tells whether the
    // dock has been set up.
    if (m_pEditor != nullptr && g_pSysApp != nullptr)
        g_pSysApp->RenameSelected();
}

void CGenerationEditorDockWidget::slotArrange()
{
    // The editor's "Layout generators" command, with its undo step.
    if (m_pEditor != nullptr)
        m_pEditor->SlotArrangeGenerators();
}

void CGenerationEditorDockWidget::slotRandomize()
{
    if (m_pEditor != nullptr)
        m_pEditor->SlotRandomize();
}

void CGenerationEditorDockWidget::slotReset()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->SlotClearNodeEdits();
}

void CGenerationEditorDockWidget::slotTarget()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->GetTreeModel()->ToggleHandDrawnTarget();
}

void CGenerationEditorDockWidget::slotLock()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->GetTreeModel()->ToggleGeneratorLock();
}

void CGenerationEditorDockWidget::slotDelete()
{
    if (m_pEditor != nullptr)
        m_pEditor->DeleteSelected();
}

void CGenerationEditorDockWidget::slotAdd()
{
    if (m_pEditor == nullptr || m_pEditor->GetTreeModel() == nullptr)
        return;
    // Null when the slot is called directly instead of through a signal; the template menu then
    // opens even with Shift held.
    QWidget* pButton = qobject_cast<QWidget*>(sender());
    // The corner is converted to screen coordinates because the signal's receiver places a pop-up
    // with it.
    if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0 && pButton != nullptr)
        emit AddTemplateDialogRequested(pButton->mapToGlobal(pButton->rect().bottomLeft()));
    else
        m_pEditor->ShowTemplateMenu();
}

void CGenerationEditorDockWidget::slotToggleVisibility()
{
    if (m_pEditor != nullptr)
        m_pEditor->ToggleVisibility();
}

void CGenerationEditorDockWidget::SlotWindowLayout()
{
    if (m_pEditor == nullptr)
        return;
    QMenu cMenu;
    QAction* pPortrait = cMenu.addAction("Portrait");
    QAction* pLandscape = cMenu.addAction("Landscape");
    QAction* pAutomatic = cMenu.addAction("Automatic");
    for (QAction* pAction : {pPortrait, pLandscape, pAutomatic})
        pAction->setCheckable(true);
    // Automatic is tested first because it overrides the landscape flag, which may hold either
    // value while automatic is on.
    if (CGenerationEditor::s_bAutoOrient)
        pAutomatic->setChecked(true);
    else if (CGenerationEditor::s_bLandscape)
        pLandscape->setChecked(true);
    else
        pPortrait->setChecked(true);
    QAction* pChosen = cMenu.exec(QCursor::pos());
    // The choice is read from the returned action, not from the check marks, so picking the entry
    // that is already checked works too. Dismissing the menu returns null, which matches no branch
    // and leaves both flags as they were. Automatic leaves the landscape flag untouched.
    if (pChosen == pAutomatic)
        CGenerationEditor::s_bAutoOrient = true;
    else if (pChosen == pPortrait)
        CGenerationEditor::s_bLandscape = CGenerationEditor::s_bAutoOrient = false;
    else if (pChosen == pLandscape)
    {
        CGenerationEditor::s_bLandscape = true;
        CGenerationEditor::s_bAutoOrient = false;
    }
    // A default-constructed QSettings uses the organization and application names set on the
    // application object.
    QSettings cSettings;
    CGenerationEditor::WriteSettings(cSettings, m_pEditor->GetTimesMode());
    // Reached after a dismissed menu as well, so the settings are written and a refit is requested
    // either way.
    m_pEditor->SetFitViewPending();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditorDockWidget::SlotOptions()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->ShowEmptySpaceMenu(true);
}

void CGenerationEditorDockWidget::SlotUpgrade()
{
    if (m_pEditor != nullptr)
        m_pEditor->SlotUpgradeLegacyGenerators();
}

void CGenerationEditorDockWidget::SlotGeneratorActions()
{
    if (m_pEditor != nullptr && m_pEditor->GetTreeModel() != nullptr)
        m_pEditor->ShowGeneratorMenu(true);
}
