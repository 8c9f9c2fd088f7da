#pragma once
// The top bar every asset pane starts with: the drag button beside a row of the name combo, the
// "+/-" list button, the add button and the copy/paste menu button, with a sunken line under the row.

class CNoWheelComboBox;
class QMimeData;
class QPushButton;
class QString;
class QToolButton;
class QVBoxLayout;
class QWidget;

struct SAssetPaneTopBar
{
    QPushButton* m_pwDrag = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QPushButton* m_pwAddSpecial = nullptr;
    QToolButton* m_pwCopyPaste = nullptr;

    // Makes the widgets on pContents, with the tooltips of the drag button, the combo, the list button
    // and the add button, and appends the bar to pMain. The drag and copy/paste buttons take their
    // icons from the data folder.
    void Build(QWidget* pContents, QVBoxLayout* pMain, const char* szDragTip, const char* szComboTip,
               const char* szAddRemoveTip, const char* szAddSpecialTip);
    // The program's data folder (application folder + "/../app_data/").
    static QString DataFolder();
    // The drag payload of an asset (SAssetDrop) under the MIME type; the caller owns it.
    static QMimeData* MakeDragData(const char* szMime, int nKind, int nRow, int nId);
    // Runs a drag of the payload from the source, offering the copy action with the drop cursor.
    static void RunDrag(QWidget* pSource, QMimeData* pData);
};
