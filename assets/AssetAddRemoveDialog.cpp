#include "assets/AssetAddRemoveDialog.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_AssetAddRemove::setupUi(QDialog* pDialog)
{
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName("AssetAddRemove");
    pDialog->setWindowModality(Qt::ApplicationModal);
    pDialog->setModal(true);
    pDialog->resize(490, 336);
    pDialog->setFocusPolicy(Qt::NoFocus);
    pDialog->setContextMenuPolicy(Qt::NoContextMenu);
    pDialog->setSizeGripEnabled(true);

    auto* pOuter = new QVBoxLayout(pDialog);
    pOuter->setObjectName("verticalLayout_2");
    pOuter->setSpacing(5);
    pOuter->setContentsMargins(5, 5, 5, 5);
    auto* pRow = new QHBoxLayout();
    pRow->setObjectName("horizontalLayout_2");
    pRow->setSpacing(5);
    auto* pColumn = new QVBoxLayout();
    pColumn->setObjectName("verticalLayout");
    pColumn->setSpacing(5);

    auto MakeButton = [pDialog](const char* szName, bool bFixedHeight)
    {
        auto* pButton = new QPushButton(pDialog);
        pButton->setObjectName(szName);
        if (bFixedHeight)
            pButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return pButton;
    };
    m_pwAdd = MakeButton("m_pwAdd", true);
    m_pwDuplicate = MakeButton("m_pwDuplicate", false);
    m_pwRename = MakeButton("m_pwRename", true);
    pColumn->addWidget(m_pwAdd);
    pColumn->addWidget(m_pwDuplicate);
    pColumn->addWidget(m_pwRename);
    auto* pMoves = new QHBoxLayout();
    pMoves->setObjectName("horizontalLayout");
    pMoves->setSpacing(4);
    auto MakeToolButton = [pDialog](const char* szName)
    {
        auto* pButton = new QToolButton(pDialog);
        pButton->setObjectName(szName);
        pButton->setMinimumSize(20, 20);
        pButton->setMaximumSize(20, 20);
        return pButton;
    };
    m_pwMoveUp = MakeToolButton("m_pwMoveUp");
    m_pwMoveDown = MakeToolButton("m_pwMoveDown");
    pMoves->addWidget(m_pwMoveUp);
    pMoves->addWidget(m_pwMoveDown);
    pColumn->addLayout(pMoves);
    pColumn->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pwRemove = MakeButton("m_pwRemove", true);
    pColumn->addWidget(m_pwRemove);
    pRow->addLayout(pColumn);

    m_pwList = new QListWidget(pDialog);
    m_pwList->setObjectName("m_pwList");
    m_pwList->setFocusPolicy(Qt::WheelFocus);
    m_pwList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pRow->addWidget(m_pwList);
    pOuter->addLayout(pRow, 1);

    auto* pButtons = new QHBoxLayout();
    pButtons->setObjectName("buttons");
    pButtons->setSpacing(4);
    pButtons->setContentsMargins(0, 0, 0, 0);
    pButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(pDialog);
    okButton->setObjectName("okButton");
    okButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    okButton->setDefault(true);
    cancelButton = new QPushButton(pDialog);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    pButtons->addWidget(okButton);
    pButtons->addWidget(cancelButton);
    pOuter->addLayout(pButtons);

    QObject::connect(okButton, &QPushButton::clicked, pDialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, pDialog, &QDialog::reject);
}

void Ui_AssetAddRemove::retranslateUi(QDialog* pDialog)
{
    auto Text = [](const char* szText) { return QCoreApplication::translate("AssetAddRemove", szText); };
    pDialog->setWindowTitle(Text("Add/Remove Assets"));
    m_pwAdd->setText(Text("Add new"));
    m_pwAdd->setToolTip(Text("Add new asset"));
    m_pwDuplicate->setText(Text("Duplicate"));
    m_pwDuplicate->setToolTip(Text("Duplicate selected"));
    m_pwRename->setText(Text("Rename"));
    m_pwRename->setToolTip(Text("Rename selected"));
    m_pwMoveUp->setToolTip(Text("Move up"));
    m_pwMoveDown->setToolTip(Text("Move down"));
    m_pwRemove->setText(Text("Remove"));
    m_pwRemove->setToolTip(Text("Remove selected assets"));
    okButton->setText(Text("OK"));
    cancelButton->setText(Text("Cancel"));
}

CAssetAddRemoveDialog::CAssetAddRemoveDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    m_pForm = new Ui_AssetAddRemove;
    m_pForm->setupUi(this);
    m_pForm->retranslateUi(this);
    const std::string strIcons = (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
                                 "/../app_data/Asset Bars/";
    // Without the icon files the buttons show the style's arrows.
    auto SetIcon = [this, &strIcons](QToolButton* pButton, const char* szFile, QStyle::StandardPixmap eArrow)
    {
        const QString strPath = QString::fromStdString(strIcons + szFile);
        pButton->setIcon(QFileInfo::exists(strPath) ? QIcon(strPath) : style()->standardIcon(eArrow));
    };
    SetIcon(m_pForm->m_pwMoveUp, "move_up.png", QStyle::SP_ArrowUp);
    SetIcon(m_pForm->m_pwMoveDown, "move_down.png", QStyle::SP_ArrowDown);
    connect(m_pForm->m_pwAdd, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Add);
    connect(m_pForm->m_pwRename, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Rename);
    connect(m_pForm->m_pwRemove, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Remove);
    connect(m_pForm->m_pwDuplicate, &QPushButton::clicked, this, &CAssetAddRemoveDialog::Duplicate);
    connect(m_pForm->m_pwMoveUp, &QToolButton::clicked, this, &CAssetAddRemoveDialog::MoveUp);
    connect(m_pForm->m_pwMoveDown, &QToolButton::clicked, this, &CAssetAddRemoveDialog::MoveDown);
    connect(m_pForm->m_pwList, &QListWidget::itemChanged, this, &CAssetAddRemoveDialog::ItemChanged);
    connect(m_pForm->m_pwList, &QListWidget::itemSelectionChanged, this,
            &CAssetAddRemoveDialog::SelectionChanged);
}

CAssetAddRemoveDialog::~CAssetAddRemoveDialog()
{
    delete m_pForm;
}

void CAssetAddRemoveDialog::SetTitle(const std::string& strKind, const std::string& strTitle)
{
    m_strKind = strKind;
    setWindowTitle(QString::fromStdString(strTitle));
}

int CAssetAddRemoveDialog::EntryOf(const QListWidgetItem* pItem)
{
    return pItem->data(Qt::UserRole).toInt();
}

std::string CAssetAddRemoveDialog::MakeUniqueName(const std::string& strName) const
{
    return CAssets::MakeUniqueName(strName, m_vEntries);
}

void CAssetAddRemoveDialog::RefreshList()
{
    QListWidget* pList = m_pForm->m_pwList;
    int nSelected = -1;
    for (int r = 0; r < pList->count() && nSelected < 0; ++r)
        if (pList->item(r)->isSelected())
            nSelected = r;
    m_bUpdating = true;
    pList->clear();
    for (size_t j = 0; j < m_vEntries.size(); ++j)
    {
        auto* pItem = new QListWidgetItem(QString::fromStdString(m_vEntries[j].m_strName), pList);
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
        pItem->setData(Qt::UserRole, static_cast<int>(j));
        if (static_cast<int>(j) == nSelected)
        {
            pItem->setSelected(true);
            pList->setCurrentItem(pItem);
        }
    }
    m_bUpdating = false;
}

void CAssetAddRemoveDialog::Add()
{
    if (m_bUpdating)
        return;
    SEntry sEntry;
    sEntry.m_strName = MakeUniqueName(m_strKind);
    m_vEntries.push_back(sEntry);
    RefreshList();
    m_pForm->okButton->setFocus();
}

void CAssetAddRemoveDialog::Duplicate()
{
    if (m_bUpdating)
        return;
    const QList<QListWidgetItem*> vSelected = m_pForm->m_pwList->selectedItems();
    if (vSelected.isEmpty())
        return;
    const int i = EntryOf(vSelected.front());
    if (i < 0 || i >= static_cast<int>(m_vEntries.size()))
        return;
    const SEntry& rSource = m_vEntries[static_cast<size_t>(i)];
    SEntry sCopy;
    sCopy.m_strName = MakeUniqueName(rSource.m_strName + " Copy");
    sCopy.m_nSourceID = rSource.m_nID != -1 ? rSource.m_nID : rSource.m_nSourceID;
    m_vEntries.insert(m_vEntries.begin() + i + 1, sCopy);
    m_bUpdating = true;
    m_pForm->m_pwList->clear();
    m_bUpdating = false;
    RefreshList();
    QListWidget* pList = m_pForm->m_pwList;
    pList->setFocus();
    QListWidgetItem* pItem = pList->item(i + 1);
    pItem->setSelected(true);
    pList->setCurrentItem(pItem);
    pList->editItem(pItem);
}

void CAssetAddRemoveDialog::Rename()
{
    if (m_bUpdating)
        return;
    const QList<QListWidgetItem*> vSelected = m_pForm->m_pwList->selectedItems();
    if (!vSelected.isEmpty())
        m_pForm->m_pwList->editItem(vSelected.front());
}

void CAssetAddRemoveDialog::ItemChanged(QListWidgetItem* pItem)
{
    if (m_bUpdating || pItem == nullptr)
        return;
    const int j = EntryOf(pItem);
    if (j < 0 || j >= static_cast<int>(m_vEntries.size()))
        return;
    m_vEntries[static_cast<size_t>(j)].m_strName = pItem->text().toStdString();
    RefreshList();
    m_pForm->m_pwList->setFocus();
}

void CAssetAddRemoveDialog::Remove()
{
    if (m_bUpdating)
        return;
    QListWidget* pList = m_pForm->m_pwList;
    for (int r = pList->count() - 1; r >= 0; --r)
    {
        const int j = EntryOf(pList->item(r));
        if (pList->item(r)->isSelected() && j >= 0 && j < static_cast<int>(m_vEntries.size()))
            m_vEntries.erase(m_vEntries.begin() + j);
    }
    RefreshList();
    m_pForm->okButton->setFocus();
}

void CAssetAddRemoveDialog::SelectMovedRows(const std::vector<int>& vRows)
{
    RefreshList();
    QListWidget* pList = m_pForm->m_pwList;
    pList->clearSelection();
    for (int r : vRows)
        pList->item(r)->setSelected(true);
    m_pForm->okButton->setFocus();
}

void CAssetAddRemoveDialog::MoveUp()
{
    if (m_bUpdating)
        return;
    QListWidget* pList = m_pForm->m_pwList;
    const int n = std::min(pList->count(), static_cast<int>(m_vEntries.size()));
    std::vector<int> vNoted;
    for (int r = 1; r < n; ++r)
    {
        if (!pList->item(r)->isSelected())
            continue;
        std::swap(m_vEntries[static_cast<size_t>(r - 1)], m_vEntries[static_cast<size_t>(r)]);
        vNoted.push_back(r - 1);
    }
    SelectMovedRows(vNoted);
}

void CAssetAddRemoveDialog::MoveDown()
{
    if (m_bUpdating)
        return;
    QListWidget* pList = m_pForm->m_pwList;
    const int n = std::min(pList->count(), static_cast<int>(m_vEntries.size()));
    std::vector<int> vNoted;
    for (int r = n - 2; r >= 0; --r)
    {
        if (!pList->item(r)->isSelected())
            continue;
        std::swap(m_vEntries[static_cast<size_t>(r)], m_vEntries[static_cast<size_t>(r + 1)]);
        vNoted.push_back(r + 1);
    }
    SelectMovedRows(vNoted);
}

void CAssetAddRemoveDialog::SelectionChanged()
{
    if (m_bUpdating)
        return;
    const bool bAny = !m_pForm->m_pwList->selectedItems().isEmpty();
    if (!bAny)
        m_pForm->m_pwList->setCurrentItem(nullptr);
    for (QWidget* pButton : std::initializer_list<QWidget*>{m_pForm->m_pwRemove, m_pForm->m_pwRename,
                                                            m_pForm->m_pwMoveUp, m_pForm->m_pwMoveDown})
        pButton->setEnabled(bAny);
}

void CAssetAddRemoveDialog::showEvent(QShowEvent* pEvent)
{
    RefreshList();
    m_pForm->m_pwList->setCurrentItem(nullptr);
    SelectionChanged();
    QDialog::showEvent(pEvent);
}
