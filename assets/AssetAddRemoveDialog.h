#pragma once
// CAssetAddRemoveDialog: the modal dialog in which the user edits the list of one kind of asset at
// once: adds, duplicates, renames, removes and reorders entries. It works only on the entry list its
// caller fills before showing it and reads back after OK; it never touches the asset library.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class CAssetAddRemoveDialog : public QDialog
{
    Q_OBJECT

  public:
    // One entry: the asset it stands for (id -1 for one made here) and, for a duplicate made here,
    // the id of the existing asset it copies.
    struct SEntry
    {
        std::string m_strName;
        int32_t m_nID = -1;
        int32_t m_nSourceID = -1;
    };

    explicit CAssetAddRemoveDialog(QWidget* pParent);
    ~CAssetAddRemoveDialog() override;

    // The singular kind names new entries; the title is the window's.
    void SetTitle(const std::string& strKind, const std::string& strTitle);

    // The edited list, in display order.
    std::vector<SEntry> m_vEntries;

  public slots:
    void MoveUp();
    void MoveDown();
    void Add();
    void Rename();
    void Duplicate();
    void Remove();
    void ItemChanged(QListWidgetItem* pItem);
    void SelectionChanged();

  protected:
    void showEvent(QShowEvent* pEvent) override;

  private:
    // Rebuilds the list widget from the entries, keeping the first selected row selected.
    void RefreshList();
    // Moves every selected row one place up (-1) or down (1) and selects the moved rows.
    void MoveSelected(int nStep);
    // Selects exactly the rows.
    void SelectRows(const std::vector<int>& vRows);

    std::string m_strKind;
    bool m_bUpdating = false;
    QListWidget* m_pwList = nullptr;
    QPushButton* m_pwAdd = nullptr;
    QPushButton* m_pwDuplicate = nullptr;
    QPushButton* m_pwRename = nullptr;
    QToolButton* m_pwMoveUp = nullptr;
    QToolButton* m_pwMoveDown = nullptr;
    QPushButton* m_pwRemove = nullptr;
    QPushButton* m_pOkButton = nullptr;
};
