/*
 * Lets the user edit a list of named assets as plain records and closes with OK or Cancel. The
 * entries in m_vEntries are the data; the list widget is only a view, and RefreshList() rebuilds
 * it after a button or an inline edit has changed them. Each row carries the index of its entry,
 * which is how Duplicate, Remove and ItemChanged get from a row to a record. While the rows are
 * being rebuilt m_bUpdating is set, and the handlers for edits and selection return at once.
 */
#include "assets/AssetAddRemoveDialog.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CAssetAddRemoveDialog::CAssetAddRemoveDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName("AssetAddRemove");
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(490, 336);
    setSizeGripEnabled(true);
    setWindowTitle("Add/Remove Assets");

    auto* pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(5);
    pOuter->setContentsMargins(5, 5, 5, 5);
    auto* pRow = new QHBoxLayout;
    pRow->setSpacing(5);
    auto* pColumn = new QVBoxLayout;
    pColumn->setSpacing(5);
    // Takes the member pointer by reference, so the call both creates the button and stores it.
    // Auto-default is turned off because QDialog gives it to its push buttons, and Enter could
    // then press one of these instead of OK.
    const auto Button = [&](QPushButton*& rpButton, const char* szName, const char* szText, const char* szTip)
    {
        rpButton = new QPushButton(szText, this);
        rpButton->setObjectName(szName);
        rpButton->setToolTip(szTip);
        rpButton->setAutoDefault(false);
        rpButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    };
    Button(m_pwAdd, "m_pwAdd", "Add new", "Add new asset");
    Button(m_pwDuplicate, "m_pwDuplicate", "Duplicate", "Duplicate selected");
    Button(m_pwRename, "m_pwRename", "Rename", "Rename selected");
    Button(m_pwRemove, "m_pwRemove", "Remove", "Remove selected assets");
    // The icons lie in a sibling of the application folder: for "X/bin" the path leads to
    // "X/app_data/Asset Bars/". The null check lets the dialog be built without an application
    // object.
    const QString strIcons =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
        "/../app_data/Asset Bars/";
    const auto Arrow = [&](QToolButton*& rpButton, const char* szName, const char* szTip, const char* szIcon)
    {
        rpButton = new QToolButton(this);
        rpButton->setObjectName(szName);
        rpButton->setToolTip(szTip);
        rpButton->setFixedSize(20, 20);
        rpButton->setIcon(QIcon(strIcons + szIcon));
    };
    Arrow(m_pwMoveUp, "m_pwMoveUp", "Move up", "move_up.png");
    Arrow(m_pwMoveDown, "m_pwMoveDown", "Move down", "move_down.png");
    pColumn->addWidget(m_pwAdd);
    pColumn->addWidget(m_pwDuplicate);
    pColumn->addWidget(m_pwRename);
    auto* pArrows = new QHBoxLayout;
    pArrows->setSpacing(4);
    pArrows->addWidget(m_pwMoveUp);
    pArrows->addWidget(m_pwMoveDown);
    pColumn->addLayout(pArrows);
    // The stretch takes the spare height, which keeps Remove at the bottom, apart from the other
    // buttons.
    pColumn->addStretch(1);
    pColumn->addWidget(m_pwRemove);
    m_pwList = new QListWidget(this);
    m_pwList->setObjectName("m_pwList");
    m_pwList->setFocusPolicy(Qt::WheelFocus);
    m_pwList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pRow->addLayout(pColumn);
    pRow->addWidget(m_pwList);
    pOuter->addLayout(pRow, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->setSpacing(4);
    pButtons->addStretch(1);
    m_pOkButton = new QPushButton("OK", this);
    m_pOkButton->setObjectName("okButton");
    m_pOkButton->setDefault(true);
    auto* pCancel = new QPushButton("Cancel", this);
    pCancel->setObjectName("cancelButton");
    pCancel->setAutoDefault(false);
    pButtons->addWidget(m_pOkButton);
    pButtons->addWidget(pCancel);
    pOuter->addLayout(pButtons);

    connect(m_pOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pwAdd, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Add);
    connect(m_pwRename, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Rename);
    connect(m_pwRemove, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Remove);
    connect(m_pwDuplicate, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Duplicate);
    connect(m_pwMoveUp, &QToolButton::clicked, this, &CAssetAddRemoveDialog::MoveUp);
    connect(m_pwMoveDown, &QToolButton::clicked, this, &CAssetAddRemoveDialog::MoveDown);
    connect(m_pwList, &QListWidget::itemChanged, this, &CAssetAddRemoveDialog::ItemChanged);
    connect(m_pwList, &QListWidget::itemSelectionChanged, this, &CAssetAddRemoveDialog::SelectionChanged);
}

CAssetAddRemoveDialog::~CAssetAddRemoveDialog() = default;

// The kind is the base from which Add() makes new names, so set it before the dialog is used.
void CAssetAddRemoveDialog::SetTitle(const std::string& strKind, const std::string& strTitle)
{
    m_strKind = strKind;
    setWindowTitle(QString::fromStdString(strTitle));
}

void CAssetAddRemoveDialog::showEvent(QShowEvent* pEvent)
{
    RefreshList();
    m_pwList->setCurrentItem(nullptr);
    // Called directly because the signals raised during the rebuild were ignored, so the buttons'
    // enabled state still has to be set.
    SelectionChanged();
    QDialog::showEvent(pEvent);
}

// Keeps the first selected row by its position, not by its entry: if row 1 was selected and its
// entry has gone, the entry now at index 1 is selected. Other selected rows are lost, so callers
// that need them call SelectRows() afterwards. All earlier item pointers are invalid after this
// call.
void CAssetAddRemoveDialog::RefreshList()
{
    int nSelected = -1;
    for (int i = 0; i < m_pwList->count() && nSelected == -1; ++i)
        if (m_pwList->item(i)->isSelected())
            nSelected = i;
    // The items below join the list on construction, so setting their flags and data emits
    // itemChanged; without this flag ItemChanged() would start another rebuild in the middle of
    // this one.
    m_bUpdating = true;
    m_pwList->clear();
    for (size_t j = 0; j < m_vEntries.size(); ++j)
    {
        auto* pItem = new QListWidgetItem(QString::fromStdString(m_vEntries[j].m_strName), m_pwList);
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
        pItem->setData(Qt::UserRole, int(j));
        if (int(j) == nSelected)
        {
            pItem->setSelected(true);
            m_pwList->setCurrentItem(pItem);
        }
    }
    m_bUpdating = false;
}

// Replaces the selection; a row outside the list yields no item and is skipped. It runs with
// m_bUpdating clear, so the buttons follow the new selection.
void CAssetAddRemoveDialog::SelectRows(const std::vector<int>& vRows)
{
    m_pwList->clearSelection();
    for (int nRow : vRows)
        if (QListWidgetItem* pItem = m_pwList->item(nRow))
            pItem->setSelected(true);
}

void CAssetAddRemoveDialog::Add()
{
    if (m_bUpdating)
        return;
    SEntry sEntry;
    sEntry.m_strName = CAssets::MakeUniqueName(m_strKind, m_vEntries);
    m_vEntries.push_back(sEntry);
    RefreshList();
    m_pOkButton->setFocus();
}

void CAssetAddRemoveDialog::Duplicate()
{
    const QList<QListWidgetItem*> apSelected = m_pwList->selectedItems();
    if (m_bUpdating || apSelected.isEmpty())
        return;
    const int i = apSelected.first()->data(Qt::UserRole).toInt();
    if (i < 0 || i >= int(m_vEntries.size()))
        return;
    SEntry sEntry;
    sEntry.m_strName = CAssets::MakeUniqueName(m_vEntries[size_t(i)].m_strName + " Copy", m_vEntries);
    // A copy remembers the asset it stems from. Copying an entry with ID 7 stores 7; copying an
    // entry whose ID is -1 passes on that entry's own source, so a chain of copies still leads to
    // 7.
    sEntry.m_nSourceID =
        m_vEntries[size_t(i)].m_nID != -1 ? m_vEntries[size_t(i)].m_nID : m_vEntries[size_t(i)].m_nSourceID;
    m_vEntries.insert(m_vEntries.begin() + i + 1, sEntry);
    m_pwList->clearSelection();
    RefreshList();
    m_pwList->setFocus();
    SelectRows({i + 1});
    m_pwList->setCurrentRow(i + 1);
    // The editor opens on the new row, for i = 2 row 3, and must come after the rebuild, which
    // would delete the item being edited.
    m_pwList->editItem(m_pwList->item(i + 1));
}

void CAssetAddRemoveDialog::Rename()
{
    const QList<QListWidgetItem*> apSelected = m_pwList->selectedItems();
    if (m_bUpdating || apSelected.isEmpty())
        return;
    m_pwList->editItem(apSelected.first());
}

void CAssetAddRemoveDialog::ItemChanged(QListWidgetItem* pItem)
{
    if (m_bUpdating || pItem == nullptr)
        return;
    const int j = pItem->data(Qt::UserRole).toInt();
    if (j < 0 || j >= int(m_vEntries.size()))
        return;
    // Taken as typed: the user may give two entries one name.
    m_vEntries[size_t(j)].m_strName = pItem->text().toStdString();
    // The text was stored first because this deletes pItem.
    RefreshList();
    m_pwList->setFocus();
}

void CAssetAddRemoveDialog::Remove()
{
    if (m_bUpdating)
        return;
    // Goes from the bottom up so that the stored indices stay valid: with rows 1 and 3 selected,
    // erasing entry 3 first leaves entry 1 in place. The widget itself is not touched until the
    // refresh.
    for (int r = m_pwList->count() - 1; r >= 0; --r)
        if (m_pwList->item(r)->isSelected())
        {
            const int j = m_pwList->item(r)->data(Qt::UserRole).toInt();
            if (j >= 0 && j < int(m_vEntries.size()))
                m_vEntries.erase(m_vEntries.begin() + j);
        }
    RefreshList();
    m_pOkButton->setFocus();
}

void CAssetAddRemoveDialog::MoveUp()
{
    MoveSelected(-1);
}

void CAssetAddRemoveDialog::MoveDown()
{
    MoveSelected(1);
}

// A step of -1 moves towards the top, 1 towards the bottom. With A B C D, B and C selected and a
// step of -1, B swaps with A, then C with A, giving B C A D and the noted rows 0 and 1.
void CAssetAddRemoveDialog::MoveSelected(int nStep)
{
    if (m_bUpdating)
        return;
    const int nRows = std::min(m_pwList->count(), int(m_vEntries.size()));
    std::vector<bool> vSelected;
    for (int r = 0; r < nRows; ++r)
        vSelected.push_back(m_pwList->item(r)->isSelected());
    // Rows are visited from the end they move towards, so that a run of selected rows moves as one;
    // a selected row at that end stays.
    std::vector<int> vNoted;
    for (int k = 0; k < nRows; ++k)
    {
        const int r = nStep < 0 ? k : nRows - 1 - k;
        const int nTo = r + nStep;
        if (!vSelected[size_t(r)] || nTo < 0 || nTo >= nRows)
            continue;
        std::swap(m_vEntries[size_t(nTo)], m_vEntries[size_t(r)]);
        vNoted.push_back(nTo);
    }
    RefreshList();
    // Must follow the refresh, which restores one row at most.
    SelectRows(vNoted);
    m_pOkButton->setFocus();
}

void CAssetAddRemoveDialog::SelectionChanged()
{
    if (m_bUpdating)
        return;
    const bool bSelection = !m_pwList->selectedItems().isEmpty();
    // The list type is spelled out because the buttons are of two classes. Duplicate is not
    // included; its handler checks for an empty selection itself.
    for (QWidget* pButton : std::initializer_list<QWidget*>{m_pwRemove, m_pwRename, m_pwMoveUp, m_pwMoveDown})
        pButton->setEnabled(bSelection);
    // Qt keeps the current item apart from the selection, so it is cleared separately.
    if (!bSelection)
        m_pwList->setCurrentItem(nullptr);
}
