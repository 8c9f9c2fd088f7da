#pragma once
// CAssetAddRemoveDialog: edits the list of one kind of asset at once (add, duplicate, rename, remove,
// reorder). It works only on the entry list its caller fills before showing it and reads back after
// the user confirmed; the library itself is never touched here.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

// The widgets of the dialog's form, built in code.
class Ui_AssetAddRemove
{
  public:
    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);

    QPushButton* m_pwAdd = nullptr;
    QPushButton* m_pwDuplicate = nullptr;
    QPushButton* m_pwRename = nullptr;
    QToolButton* m_pwMoveUp = nullptr;
    QToolButton* m_pwMoveDown = nullptr;
    QPushButton* m_pwRemove = nullptr;
    QListWidget* m_pwList = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

class CAssetAddRemoveDialog : public QDialog
{
    Q_OBJECT

  public:
    // One entry of the list: the asset name, the id of the existing asset it stands for (-1 for one
    // made here) and, for a duplicate, the id of the existing asset it copies (-1 otherwise).
    struct SEntry
    {
        std::string m_strName;
        int32_t m_nID = -1;
        int32_t m_nSourceID = -1;
    };

    explicit CAssetAddRemoveDialog(QWidget* pParent);
    ~CAssetAddRemoveDialog() override;

    // The singular kind names new entries ("Mask", "Mesh" ...); the title is the window's.
    void SetTitle(const std::string& strKind, const std::string& strTitle);

    Ui_AssetAddRemove* GetForm() const { return m_pForm; }

    // The edited list in display order; the caller fills it before exec and reads it after Accepted.
    std::vector<SEntry> m_vEntries;

  public slots:
    // Swaps every selected row but the first with the row above and selects where they went.
    void MoveUp();
    // Swaps every selected row but the last with the row below and selects where they went.
    void MoveDown();
    // Appends a new entry named after the kind, made unique.
    void Add();
    // Opens the in-place editor on the first selected item.
    void Rename();
    // Inserts a copy of the first selected entry after it, named "<name> Copy" made unique, and opens
    // its editor; the copy remembers which existing asset it copies.
    void Duplicate();
    // Erases the entries of every selected row.
    void Remove();
    // Takes an edited item's text as its entry's name, as typed.
    void ItemChanged(QListWidgetItem* pItem);
    // Enables the buttons that need a selection exactly while there is one.
    void SelectionChanged();

  protected:
    void showEvent(QShowEvent* pEvent) override;

  private:
    // Rebuilds the list widget from the entries, keeping the first selected row selected.
    void RefreshList();
    // After a move: rebuilds the list and selects exactly the rows the moved entries went to.
    void SelectMovedRows(const std::vector<int>& vRows);
    // The name made unique among the entries' names.
    std::string MakeUniqueName(const std::string& strName) const;
    // The entry index an item carries.
    static int EntryOf(const QListWidgetItem* pItem);

    Ui_AssetAddRemove* m_pForm = nullptr;
    std::string m_strKind;
    bool m_bUpdating = false;
};
