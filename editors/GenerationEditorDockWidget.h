#pragma once
#include <QPoint>
// CGenerationEditorDockWidget: the "Generation" dock of the main window. It creates the program's one
// generation editor, shows it in an OpenGL view and puts a row of flat ribbon buttons above it (Add,
// Actions, Randomize, Options and Upgrade, the last shown only while the model holds legacy
// generators).

#include <QDockWidget>

class CDisplaySystemGroupWidget;
class CGenerationEditor;
class QPushButton;
class QSurfaceFormat;

class CGenerationEditorDockWidget : public QDockWidget
{
    Q_OBJECT

  public:
    explicit CGenerationEditorDockWidget(QWidget* pParent);
    ~CGenerationEditorDockWidget() override;

    // Builds the contents: the editor, its view (with the main window's surface format) and the
    // ribbon buttons. Called once by the main window.
    void SetUp(const QSurfaceFormat& cFormat);
    void CreateRibbonButtons(QWidget* pRibbon);
    // Enabled and visible states of the buttons from the active window, edit mode and selection.
    void UpdateButtons();

    CGenerationEditor* GetEditor() const { return m_pEditor; }
    CDisplaySystemGroupWidget* GetGroupWidget() const { return m_pGroupWidget; }

  signals:
    // "Add" clicked with Shift held: the add-geometry pop-up at the button's bottom-left corner.
    void AddTemplateDialogRequested(QPoint cGlobal);

  public slots:
    void slotZoomAll();
    void slotRename();
    void slotArrange();
    void slotRandomize();
    // Clears the node edits of the selected generators.
    void slotReset();
    void slotAdd();
    // Hand-drawn target and lock of the selected generators.
    void slotTarget();
    void slotLock();
    void slotDelete();
    void slotToggleVisibility();
    void SlotWindowLayout();
    void SlotOptions();
    void SlotUpgrade();
    void SlotGeneratorActions();

  private:
    CGenerationEditor* m_pEditor = nullptr;
    CDisplaySystemGroupWidget* m_pGroupWidget = nullptr;
    QPushButton* m_pAddButton = nullptr;
    QPushButton* m_pOptionsButton = nullptr;
    QPushButton* m_pActionsButton = nullptr;
    QPushButton* m_pRandomizeButton = nullptr;
    QPushButton* m_pUpgradeButton = nullptr;
};
