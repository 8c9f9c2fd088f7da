/*
 * Shows a modal file chooser with bookmarks, recent folders and a folder tree on the left and the
 * directory view on the right. Run builds the dialog, executes it and returns the chosen paths,
 * while layout, bookmarks and recents persist through QSettings. Folder changes end in ChangeDir,
 * which selects the folder in the tree, lists it in the directory view and refreshes the buttons.
 * The tree selection therefore serves as the current folder that GetCurrentPath reads, and a click
 * or a step up pushes the old folder on m_aBack before moving. Paths without a folder among them
 * become m_aResult and accept the dialog.
 */
#include "OpenDialog.h"

#include "DirectoryView.h"
#include "eye/EyeSysApp.h"
#include "widgets/DragSpinBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace
{
// Run cuts the stored list to this length from the end, where the folders used longest ago stand.
constexpr int c_nMaxRecents = 16;

QString OpenDialogApplicationFolder()
{
    // Without the application object the folder of the executable is used, so icons and samples
    // are still looked up relative to the program.
    if (g_pSysApp != nullptr)
        return QString::fromStdString(g_pSysApp->GetApplicationFolder());
    return QCoreApplication::applicationDirPath();
}

QString IconFolder()
{
    // The trailing slash is needed because callers append bare file names such as "back.png".
    return OpenDialogApplicationFolder() + "/../app_data/FileDialog/";
}

QToolButton* MakeToolButton(QWidget* pParent, const char* szName, const QString& strText,
                            const QString& strTip, const QString& strIcon)
{
    QToolButton* pButton = new QToolButton(pParent);
    pButton->setObjectName(szName);
    pButton->setText(strText);
    pButton->setToolTip(strTip);
    pButton->setStatusTip(strTip);
    // A QToolButton without an icon shows its text, which is how the All Files button gets a
    // visible label.
    if (!strIcon.isEmpty())
        pButton->setIcon(QIcon(strIcon));
    return pButton;
}

QVBoxLayout* MakeGroupLayout(QGroupBox* pGroup)
{
    QVBoxLayout* pLayout = new QVBoxLayout(pGroup);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 0, 5, 5);
    return pLayout;
}

QPushButton* MakePushButton(QWidget* pParent, const char* szName, const QString& strText)
{
    QPushButton* pButton = new QPushButton(strText, pParent);
    pButton->setObjectName(szName);
    // Push buttons in a QDialog are auto-default, so Return in the path field would also click one
    // of them. With this off, Return there only emits returnPressed.
    pButton->setAutoDefault(false);
    return pButton;
}
} // namespace

// Creates widgets and layouts only; the folder model, the saved state and the signal connections
// are added by the COpenDialog constructor. The widgets all end up below pDialog in the Qt parent
// tree, so the dialog deletes them, not the form.
void SOpenDialogForm::SetupUi(QDialog* pDialog, const QString& strIconFolder)
{
    pDialog->setObjectName("COpenDialog");
    pDialog->resize(1000, 750);
    pDialog->setWindowTitle("Open");
    QVBoxLayout* pLayout = new QVBoxLayout(pDialog);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);

    m_pMainSplitter = new QSplitter(Qt::Horizontal, pDialog);
    m_pMainSplitter->setObjectName("m_pMainSplitter");
    m_pMainSplitter->setChildrenCollapsible(false);
    pLayout->addWidget(m_pMainSplitter);

    m_pLeftSplitter = new QSplitter(Qt::Vertical, m_pMainSplitter);
    m_pLeftSplitter->setObjectName("m_pLeftSplitter");
    m_pLeftSplitter->setChildrenCollapsible(false);
    m_pMainSplitter->addWidget(m_pLeftSplitter);

    QGroupBox* pBookmarkGroup = new QGroupBox("Bookmarks", m_pLeftSplitter);
    QVBoxLayout* pBookmarkLayout = MakeGroupLayout(pBookmarkGroup);
    QHBoxLayout* pBookmarkRow = new QHBoxLayout;
    pBookmarkRow->setSpacing(2);
    m_pAddBookmark = MakeToolButton(pBookmarkGroup, "m_pAddBookmark", "+",
                                    "Add new bookmark for the current directory", strIconFolder + "add.png");
    m_pRemoveBookmark = MakeToolButton(pBookmarkGroup, "m_pRemoveBookmark", QString(),
                                       "Remove selected bookmark", strIconFolder + "delete.png");
    pBookmarkRow->addWidget(m_pAddBookmark);
    pBookmarkRow->addStretch(1);
    pBookmarkRow->addWidget(m_pRemoveBookmark);
    pBookmarkLayout->addLayout(pBookmarkRow);
    m_pBookmarks = new QListWidget(pBookmarkGroup);
    m_pBookmarks->setObjectName("m_pBookmarks");
    m_pBookmarks->setDragEnabled(true);
    m_pBookmarks->setDragDropMode(QAbstractItemView::DragDrop);
    // With a move as the default action, a drag inside the list reorders the bookmarks instead of
    // copying one. The dialog's destructor then saves them in the new order.
    m_pBookmarks->setDefaultDropAction(Qt::MoveAction);
    m_pBookmarks->setDropIndicatorShown(false);
    m_pBookmarks->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pBookmarks->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pBookmarkLayout->addWidget(m_pBookmarks);
    m_pLeftSplitter->addWidget(pBookmarkGroup);

    QGroupBox* pRecentGroup = new QGroupBox("Recent", m_pLeftSplitter);
    m_pRecent = new QListWidget(pRecentGroup);
    m_pRecent->setObjectName("m_pRecent");
    m_pRecent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pRecent->setDragEnabled(true);
    m_pRecent->setDragDropMode(QAbstractItemView::DragOnly);
    m_pRecent->setDropIndicatorShown(false);
    m_pRecent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long paths lose their beginning rather than their end, so the folder's own name stays in
    // sight.
    m_pRecent->setTextElideMode(Qt::ElideLeft);
    m_pRecent->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pRecent->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    MakeGroupLayout(pRecentGroup)->addWidget(m_pRecent);
    m_pLeftSplitter->addWidget(pRecentGroup);

    QGroupBox* pCurrentGroup = new QGroupBox("Current", m_pLeftSplitter);
    QVBoxLayout* pCurrentLayout = MakeGroupLayout(pCurrentGroup);
    m_pCustomPath = new QLineEdit(pCurrentGroup);
    m_pCustomPath->setObjectName("m_pCustomPath");
    m_pCurrent = new QTreeView(pCurrentGroup);
    m_pCurrent->setObjectName("m_pCurrent");
    m_pCurrent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pCurrent->setDragEnabled(true);
    // Folders can be dragged from here to the bookmark list, where BookmarkEvent takes them, but
    // nothing can be dropped into the tree.
    m_pCurrent->setDragDropMode(QAbstractItemView::DragOnly);
    m_pCurrent->setDefaultDropAction(Qt::CopyAction);
    m_pCurrent->setDropIndicatorShown(false);
    m_pCurrent->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pCurrent->setAnimated(true);
    m_pCurrent->setAllColumnsShowFocus(true);
    m_pCurrent->setHeaderHidden(true);
    pCurrentLayout->addWidget(m_pCustomPath);
    pCurrentLayout->addWidget(m_pCurrent);
    m_pLeftSplitter->addWidget(pCurrentGroup);

    QGroupBox* pViewGroup = new QGroupBox(m_pMainSplitter);
    QVBoxLayout* pViewLayout = MakeGroupLayout(pViewGroup);
    QHBoxLayout* pToolbar = new QHBoxLayout;
    pToolbar->setSpacing(2);
    m_pBack = MakeToolButton(pViewGroup, "m_pBack", "Back", "Back", strIconFolder + "back.png");
    m_pForward =
        MakeToolButton(pViewGroup, "m_pForward", "Forward", "Forward", strIconFolder + "forward.png");
    m_pUp = MakeToolButton(pViewGroup, "m_pUp", "Up", "Up", strIconFolder + "up.png");
    m_pAllFiles = MakeToolButton(pViewGroup, "m_pAllFiles", "All Files", QString(), QString());
    m_pAllFiles->setCheckable(true);
    m_pViewIcons =
        MakeToolButton(pViewGroup, "m_pViewIcons", "Icons", "View as icons", strIconFolder + "Icons.png");
    m_pViewDetailed = MakeToolButton(pViewGroup, "m_pViewDetailed", "Detailed", "View detailed information",
                                     strIconFolder + "Details.png");
    m_pViewBrowser = MakeToolButton(pViewGroup, "m_pViewBrowser", "Browser", "View as browser",
                                    strIconFolder + "Browser.png");
    // Auto-exclusive siblings uncheck one another, so checking one view type releases the previous
    // one. All Files is checkable but stays outside this group, so it can be combined with each
    // view type.
    for (QToolButton* pButton : {m_pViewIcons, m_pViewDetailed, m_pViewBrowser})
    {
        pButton->setCheckable(true);
        pButton->setAutoExclusive(true);
        pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_pViewBrowser->setChecked(true);
    m_pSort = new QComboBox(pViewGroup);
    m_pSort->setObjectName("m_pSort");
    m_pSort->setToolTip("Sorting");
    m_pSort->setStatusTip("Sorting");
    m_pSort->setMinimumWidth(90);
    m_pwUserFilter = new QLineEdit(pViewGroup);
    m_pwUserFilter->setObjectName("m_pwUserFilter");
    m_pwUserFilter->setMinimumWidth(100);
    m_pSmall = new QLabel("Small", pViewGroup);
    m_pSmall->setObjectName("m_pSmall");
    m_pSmall->setPixmap(QPixmap(strIconFolder + "small.png"));
    m_pIconSize = new CClickSlider(pViewGroup);
    m_pIconSize->setObjectName("m_pIconSize");
    m_pIconSize->setOrientation(Qt::Horizontal);
    m_pIconSize->setToolTip("Adjust icon size");
    m_pIconSize->setStatusTip("Adjust icon size");
    // The upper end equals the longer side of the pictures CIconLoader makes.
    m_pIconSize->setRange(64, 512);
    m_pIconSize->setPageStep(100);
    m_pIconSize->setValue(100);
    m_pIconSize->setMinimumWidth(50);
    m_pLarge = new QLabel("Large", pViewGroup);
    m_pLarge->setObjectName("m_pLarge");
    m_pLarge->setPixmap(QPixmap(strIconFolder + "large.png"));
    pToolbar->addWidget(m_pBack);
    pToolbar->addWidget(m_pForward);
    pToolbar->addWidget(m_pUp);
    pToolbar->addSpacing(10);
    pToolbar->addWidget(m_pAllFiles);
    pToolbar->addSpacing(10);
    pToolbar->addWidget(m_pViewIcons);
    pToolbar->addWidget(m_pViewDetailed);
    pToolbar->addWidget(m_pViewBrowser);
    pToolbar->addWidget(m_pSort);
    pToolbar->addWidget(m_pwUserFilter, 1);
    pToolbar->addSpacing(10);
    pToolbar->addWidget(m_pSmall);
    pToolbar->addWidget(m_pIconSize);
    pToolbar->addWidget(m_pLarge);
    pViewLayout->addLayout(pToolbar);

    m_pViewScroll = new QScrollArea(pViewGroup);
    m_pViewScroll->setObjectName("m_pViewScroll");
    // A bar that is always present keeps the width left for the directory view the same in short
    // and long folders.
    m_pViewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pViewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pViewScroll->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which owns it
    // from then on.
    QWidget* pContent = new QWidget;
    pContent->setGeometry(0, 0, 689, 650);
    QVBoxLayout* pContentLayout = new QVBoxLayout(pContent);
    pContentLayout->setSpacing(0);
    pContentLayout->setContentsMargins(5, 5, 5, 5);
    m_pDirectoryView = new CDirectoryView(pContent);
    m_pDirectoryView->setObjectName("m_pDirectoryView");
    pContentLayout->addWidget(m_pDirectoryView);
    m_pViewScroll->setWidget(pContent);
    pViewLayout->addWidget(m_pViewScroll);
    m_pMainSplitter->addWidget(pViewGroup);

    QHBoxLayout* pBottom = new QHBoxLayout;
    pBottom->setSpacing(5);
    m_pUseNative = MakePushButton(pDialog, "m_pUseNative", "Use Native Dialog");
    m_pOpen = MakePushButton(pDialog, "m_pOpen", "Open");
    m_pCancel = MakePushButton(pDialog, "m_pCancel", "Cancel");
    pBottom->addWidget(m_pUseNative);
    pBottom->addStretch(1);
    pBottom->addWidget(m_pOpen);
    pBottom->addWidget(m_pCancel);
    pLayout->addLayout(pBottom);
}

// Builds the form, restores the saved state, connects the signals and only then enters the first
// folder. Restoring before connecting keeps setValue and setCurrentIndex from running
// IconSizeChanged and ChangeSort while no folder is set. Calling ChangeDir last means that the
// directoryLoaded signals it causes already have their receivers.
COpenDialog::COpenDialog(const QString& strTitle, const QString& strFilter, const QString& strStartPath,
                         QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint),
      m_pForm(std::make_unique<SOpenDialogForm>())
{
    setWindowModality(Qt::ApplicationModal);
    const QString strIcons = IconFolder();
    SOpenDialogForm& f = *m_pForm;
    f.SetupUi(this, strIcons);
    // Has to follow SetupUi, which sets the title to "Open".
    setWindowTitle(strTitle);
    m_strFilter = strFilter;

    m_pReloadTimer = new QTimer(this);
    m_pReloadTimer->setSingleShot(true);
    m_pReloadTimer->setInterval(500);
    connect(m_pReloadTimer, &QTimer::timeout, this, &COpenDialog::ReloadViewAgainTimer);

    m_pModel = new QFileSystemModel(f.m_pCurrent);
    // The tree lists folders and drives only; files are left to the directory view. The empty root
    // path set next makes the model cover the whole file system instead of one folder.
    m_pModel->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_pModel->setRootPath(QString());
    f.m_pCurrent->setModel(m_pModel);
    // Columns 1 to 3 of a QFileSystemModel hold size, type and date; only the name column stays.
    for (int nColumn = 1; nColumn <= 3; ++nColumn)
        f.m_pCurrent->hideColumn(nColumn);
    f.m_pCurrent->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    f.m_pCurrent->header()->setStretchLastSection(false);

    f.m_pMainSplitter->setSizes({200, 500});
    f.m_pLeftSplitter->setSizes({200, 200, 600});

    // The position in this list is the number given to SetSortOrder and stored in the settings, so
    // reordering the entries would change what saved values mean. Even positions get the down
    // arrow and odd ones the up arrow: 0 is Name with sort_down.png, 3 is Size with sort_up.png.
    for (const char* szSort : {"Name", "Name", "Size", "Size", "Modified", "Modified"})
        f.m_pSort->addItem(szSort);
    const QIcon cDown(strIcons + "sort_down.png");
    const QIcon cUp(strIcons + "sort_up.png");
    for (int i = 0; i < 6; ++i)
        f.m_pSort->setItemIcon(i, i % 2 == 0 ? cDown : cUp);

    QSettings cSettings;
    for (const QString& strRecent : cSettings.value("OpenDialog/Recents").toStringList())
    {
        const QString strFolder = QFileInfo(strRecent).absoluteFilePath() + "/";
        QListWidgetItem* pItem = new QListWidgetItem(strFolder, f.m_pRecent);
        // CurrentClicked takes the path of a recent folder or a bookmark from this role, not from
        // the visible text.
        pItem->setData(Qt::UserRole, strFolder);
        pItem->setToolTip(strFolder);
    }
    for (const QString& strEntry : cSettings.value("OpenDialog/Bookmarks").toStringList())
    {
        // An entry is the name, "@@@" and the path, as the destructor writes it:
        // "Models@@@C:/work/Models" splits into two parts. Entries with another number of parts
        // are dropped. "Samples" is saved like the others but skipped here, because it is made
        // anew below from the present application folder.
        const QStringList aParts = strEntry.split("@@@");
        if (aParts.size() != 2 || aParts[0] == "Samples")
            continue;
        QListWidgetItem* pItem = new QListWidgetItem(aParts[0], f.m_pBookmarks);
        pItem->setData(Qt::UserRole, aParts[1]);
        pItem->setToolTip(aParts[1]);
    }
    const QString strSamples = OpenDialogApplicationFolder() + "/../samples";
    // Made without the list as parent, since that would append it at once; insertItem can then
    // place it first.
    QListWidgetItem* pSamples = new QListWidgetItem("Samples");
    pSamples->setData(Qt::UserRole, strSamples);
    pSamples->setToolTip(strSamples);
    f.m_pBookmarks->insertItem(0, pSamples);

    // The shortcuts live on their widgets and call the dialog.
    const struct
    {
        Qt::Key eKey;
        QWidget* pParent;
        Qt::ShortcutContext eContext;
        void (COpenDialog::*pfnSlot)();
    } asShortcuts[] = {
        {Qt::Key_Delete, f.m_pBookmarks, Qt::WidgetShortcut, &COpenDialog::DeleteSelectedBookmark},
        {Qt::Key_Backspace, f.m_pBookmarks, Qt::WidgetShortcut, &COpenDialog::DeleteSelectedBookmark},
        {Qt::Key_Back, f.m_pBack, Qt::WindowShortcut, &COpenDialog::Back},
        {Qt::Key_Forward, f.m_pForward, Qt::WindowShortcut, &COpenDialog::Forward}};
    // Each shortcut is owned by its widget. Delete and Backspace act only while the bookmark list
    // has the focus, so they keep their usual meaning in the text fields; the Back and Forward
    // keys work anywhere in the dialog window.
    for (const auto& sShortcut : asShortcuts)
    {
        QShortcut* pShortcut = new QShortcut(QKeySequence(sShortcut.eKey), sShortcut.pParent);
        pShortcut->setContext(sShortcut.eContext);
        connect(pShortcut, &QShortcut::activated, this, sShortcut.pfnSlot);
    }
    f.m_pBookmarks->viewport()->installEventFilter(this);
    f.m_pBookmarks->installEventFilter(this);
    f.m_pDirectoryView->installEventFilter(this);

    // The number is what CheckedViewType returned when the dialog last closed. Here 1 means icons,
    // 2 detailed and 0 browser, and the same number goes to SetViewType, so the VIEW_ constants
    // have to keep these values. Without a saved value the dialog starts with icons.
    const int nType = cSettings.value("OpenDialog/Type", 1).toInt();
    f.m_pViewIcons->setChecked(nType == 1);
    f.m_pViewDetailed->setChecked(nType == 2);
    f.m_pViewBrowser->setChecked(nType == 0);
    // Auto-exclusive buttons cannot all be unchecked one by one: the browser button of the form goes too.
    if (nType != 0)
    {
        f.m_pViewBrowser->setAutoExclusive(false);
        f.m_pViewBrowser->setChecked(false);
        f.m_pViewBrowser->setAutoExclusive(true);
    }
    f.m_pDirectoryView->SetViewType(nType);
    const int nSort = cSettings.value("OpenDialog/Sort", 0).toInt();
    f.m_pSort->setCurrentIndex(nSort);
    f.m_pDirectoryView->SetSortOrder(nSort);
    f.m_pIconSize->setValue(cSettings.value("OpenDialog/IconSize", f.m_pIconSize->value()).toInt());

    connect(f.m_pCancel, &QPushButton::clicked, this, &COpenDialog::reject);
    for (QToolButton* pButton : {f.m_pViewBrowser, f.m_pViewIcons, f.m_pViewDetailed, f.m_pAllFiles})
        connect(pButton, &QToolButton::clicked, this, &COpenDialog::ChangeView);
    const auto pfnIndexClicked = qOverload<const QModelIndex&>(&COpenDialog::CurrentClicked);
    connect(f.m_pCurrent, &QTreeView::clicked, this, pfnIndexClicked);
    connect(f.m_pRecent, &QListWidget::clicked, this, pfnIndexClicked);
    connect(f.m_pBookmarks, &QListWidget::clicked, this, pfnIndexClicked);
    connect(f.m_pDirectoryView, &CDirectoryView::SetPath, this,
            qOverload<QString>(&COpenDialog::CurrentClicked));
    connect(f.m_pDirectoryView, &CDirectoryView::SelectionChanged, this, &COpenDialog::UpdateGUI);
    connect(f.m_pIconSize, &QSlider::valueChanged, this, &COpenDialog::IconSizeChanged);
    connect(f.m_pUp, &QToolButton::clicked, this, &COpenDialog::ChangeDirUp);
    connect(f.m_pBookmarks, &QListWidget::itemPressed, this, &COpenDialog::EnsureItemEditable);
    connect(f.m_pRemoveBookmark, &QToolButton::clicked, this, &COpenDialog::DeleteSelectedBookmark);
    connect(f.m_pAddBookmark, &QToolButton::clicked, this, &COpenDialog::AddBookmark);
    connect(f.m_pBack, &QToolButton::clicked, this, &COpenDialog::Back);
    connect(f.m_pForward, &QToolButton::clicked, this, &COpenDialog::Forward);
    connect(f.m_pOpen, &QPushButton::clicked, this, &COpenDialog::Open);
    connect(f.m_pSort, qOverload<int>(&QComboBox::currentIndexChanged), this, &COpenDialog::ChangeSort);
    connect(f.m_pUseNative, &QPushButton::clicked, this, &COpenDialog::Native);
    connect(f.m_pCustomPath, &QLineEdit::returnPressed, this, &COpenDialog::CustomPathChanged);
    connect(m_pModel, &QFileSystemModel::directoryLoaded, this, &COpenDialog::ReloadViewAgain);
    connect(f.m_pwUserFilter, &QLineEdit::textEdited, this, &COpenDialog::UserFilterEditingFinished);

    // The slider got its value before its signal was connected, so the view has to be told the
    // starting size here.
    f.m_pDirectoryView->SetIconSize(f.m_pIconSize->value());
    // A start path naming a file (a proposed name) starts in the file's folder.
    QString strStart = strStartPath.isEmpty() ? QString() : QDir::cleanPath(strStartPath);
    if (QFileInfo(strStart).isFile())
        strStart = QFileInfo(strStart).absolutePath();
    // With an empty start path nothing is selected in the tree, which ChangeDir takes as already
    // being there: it skips the selection and passes the empty path on to the directory view.
    ChangeDir(strStart);
    raise();
}

// Saves the settings however the dialog was closed, accepted or cancelled. The widgets can still
// be read here because Qt deletes child widgets in the base class destructor, which runs after
// this body.
COpenDialog::~COpenDialog()
{
    QSettings cSettings;
    QStringList aBookmarks;
    for (int i = 0; i < m_pForm->m_pBookmarks->count(); ++i)
    {
        const QListWidgetItem* pItem = m_pForm->m_pBookmarks->item(i);
        aBookmarks << pItem->text() + "@@@" + pItem->data(Qt::UserRole).toString();
    }
    cSettings.setValue("OpenDialog/Bookmarks", aBookmarks);
    cSettings.setValue("OpenDialog/Type", CheckedViewType());
    cSettings.setValue("OpenDialog/Sort", m_pForm->m_pSort->currentIndex());
    cSettings.setValue("OpenDialog/IconSize", m_pForm->m_pIconSize->value());
}

// Shared body of the two static entry points. Saved geometry and splitter sizes replace the
// constructor's defaults before exec and are written back after it, also on cancel, while the
// recent folders change only when something was chosen. The inner block ends the dialog's life
// before the return, so its destructor has stored the bookmarks and view settings by the time the
// caller gets the result.
QStringList COpenDialog::Run(QWidget* pParent, const QString& strTitle, const QString& strFilter,
                             const QString& strStartPath, bool bMultiple)
{
    QStringList aResult;
    QSettings cSettings;
    {
        COpenDialog cDialog(strTitle, strFilter, strStartPath, pParent);
        if (bMultiple)
            cDialog.SetMultiple(true);
        const QByteArray aGeometry = cSettings.value("OpenDialog/Geometry").toByteArray();
        if (!aGeometry.isEmpty())
            cDialog.restoreGeometry(aGeometry);
        SOpenDialogForm& f = *cDialog.m_pForm;
        f.m_pMainSplitter->setSizes({cSettings.value("OpenDialog/MainSplitter1", 200).toInt(),
                                     cSettings.value("OpenDialog/MainSplitter2", 500).toInt()});
        f.m_pLeftSplitter->setSizes({cSettings.value("OpenDialog/LeftSplitter1", 200).toInt(),
                                     cSettings.value("OpenDialog/LeftSplitter2", 200).toInt(),
                                     cSettings.value("OpenDialog/LeftSplitter3", 600).toInt()});
        if (cDialog.exec() == QDialog::Accepted && !cDialog.m_aResult.isEmpty())
        {
            aResult = bMultiple ? cDialog.m_aResult : QStringList{cDialog.m_aResult.first()};
            const QString strFolder = QFileInfo(cDialog.m_aResult.first()).absolutePath();
            QStringList aRecents = cSettings.value("OpenDialog/Recents").toStringList();
            // Removing before prepending moves a known folder to the front without a duplicate: A,
            // B, C with B chosen becomes B, A, C. A new folder on a full list of 16 makes 17, and
            // the loop drops the last one.
            aRecents.removeAll(strFolder);
            aRecents.prepend(strFolder);
            while (aRecents.size() > c_nMaxRecents)
                aRecents.removeLast();
            cSettings.setValue("OpenDialog/Recents", aRecents);
        }
        cSettings.setValue("OpenDialog/Geometry", cDialog.saveGeometry());
        const QList<int> aMain = f.m_pMainSplitter->sizes();
        const QList<int> aLeft = f.m_pLeftSplitter->sizes();
        cSettings.setValue("OpenDialog/MainSplitter1", aMain.value(0));
        cSettings.setValue("OpenDialog/MainSplitter2", aMain.value(1));
        cSettings.setValue("OpenDialog/LeftSplitter1", aLeft.value(0));
        cSettings.setValue("OpenDialog/LeftSplitter2", aLeft.value(1));
        cSettings.setValue("OpenDialog/LeftSplitter3", aLeft.value(2));
    }
    return aResult;
}

QString COpenDialog::GetOpenFileName(QWidget* pParent, const QString& strTitle, const QString& strFilter,
                                     const QString& strStartPath)
{
    // A cancelled dialog gives an empty list, which value(0) turns into an empty string instead of
    // failing.
    return Run(pParent, strTitle, strFilter, strStartPath, false).value(0);
}

QStringList COpenDialog::GetOpenFileNames(QWidget* pParent, const QString& strTitle, const QString& strFilter,
                                          const QString& strStartPath)
{
    return Run(pParent, strTitle, strFilter, strStartPath, true);
}

// Returns the folder selected in the tree, or a null string when there is no selection. That is
// also the result after ChangeDir was given a path the model does not find, because selecting the
// invalid index just clears the old selection.
QString COpenDialog::GetCurrentPath() const
{
    const QModelIndexList aRows = m_pForm->m_pCurrent->selectionModel()->selectedRows();
    if (aRows.isEmpty())
        return QString();
    return m_pModel->filePath(aRows.first());
}

// Tests the buttons in turn, with icons as the fallback, so there is a result even if none is
// checked.
int COpenDialog::CheckedViewType() const
{
    if (m_pForm->m_pViewBrowser->isChecked())
        return CDirectoryView::VIEW_BROWSER;
    if (m_pForm->m_pViewDetailed->isChecked())
        return CDirectoryView::VIEW_DETAILED;
    return CDirectoryView::VIEW_ICONS;
}

// An empty filter stands for All Files. m_strFilter itself is left alone, so releasing the button
// brings the caller's filter back.
QString COpenDialog::ViewFilter() const
{
    return m_pForm->m_pAllFiles->isChecked() ? QString() : m_strFilter;
}

void COpenDialog::SetMultiple(bool bAllow)
{
    // Kept here as well because Native has to choose between asking for one file and for several.
    m_bMultiple = bAllow;
    m_pForm->m_pDirectoryView->SetMultipleSelection(bAllow);
}

// Also runs for the All Files button, for edits of the user filter and after the reload timer. The
// path passed on is the tree's own selection, so ChangeDir leaves the tree as it is, lists the
// folder again and returns the view to the top.
void COpenDialog::ChangeView()
{
    m_pForm->m_pDirectoryView->SetViewType(CheckedViewType());
    ChangeDir(GetCurrentPath());
}

// Serves the tree, the recent list and the bookmarks. sender() tells them apart, because tree
// indexes belong to the file system model while list items carry their path in Qt::UserRole; the
// method therefore has to be reached through a signal. A path that no longer exists, or that is
// already shown, changes neither the folder nor the history.
void COpenDialog::CurrentClicked(const QModelIndex& cIndex)
{
    const QString strPath =
        sender() == m_pForm->m_pCurrent ? m_pModel->filePath(cIndex) : cIndex.data(Qt::UserRole).toString();
    CDirectoryView* pView = m_pForm->m_pDirectoryView;
    if (!QFileInfo::exists(strPath) || strPath == pView->m_strPath)
        return;
    // clear() does not emit textEdited, so UserFilterEditingFinished will not run and the view's
    // copy of the filter has to be emptied separately. Both happen before ChangeDir lists the new
    // folder.
    m_pForm->m_pwUserFilter->clear();
    pView->m_strUserFilter.clear();
    m_aBack << pView->m_strPath;
    ChangeDir(strPath);
}

void COpenDialog::CurrentClicked(QString strPaths)
{
    CurrentClicked(QStringList{strPaths});
}

// The first folder in the list wins: the dialog enters it and ignores the other paths, so "a.obj"
// together with the folder "sub" opens "sub" and stays open. Without a folder the whole list
// becomes the result and the dialog closes. An empty list would close it with an empty result, so
// callers pass at least one path.
void COpenDialog::CurrentClicked(QStringList aPaths)
{
    for (const QString& strPath : aPaths)
    {
        if (QFileInfo(strPath).isDir())
        {
            m_aBack << m_pForm->m_pDirectoryView->m_strPath;
            ChangeDir(strPath);
            return;
        }
    }
    m_aResult = aPaths;
    accept();
}

// Moves the tree, the path field and the directory view to one folder. It records no history
// itself, which lets Back and Forward use it while they manage the two stacks on their own.
void COpenDialog::ChangeDir(QString strPath)
{
    SOpenDialogForm& f = *m_pForm;
    // Skipped when the tree already stands on the folder, as in a reload, so its scroll position
    // is kept.
    if (GetCurrentPath() != strPath)
    {
        const QModelIndex cIndex = m_pModel->index(strPath);
        // QFileSystemModel reads folders in the background, and rows that arrive after the
        // scrollTo below can push the entry away. ScrollToCurrent scrolls once more when a load is
        // reported; the unique connection keeps several quick folder changes from stacking up
        // calls.
        connect(m_pModel, &QFileSystemModel::directoryLoaded, this, &COpenDialog::ScrollToCurrent,
                Qt::UniqueConnection);
        f.m_pCurrent->selectionModel()->select(cIndex, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        f.m_pCurrent->scrollTo(cIndex, QAbstractItemView::PositionAtTop);
    }
    f.m_pCustomPath->setText(strPath);
    f.m_pDirectoryView->SetDirectory(strPath, ViewFilter());

    QScrollBar* pBar = f.m_pViewScroll->verticalScrollBar();
    const int nViewHeight = f.m_pDirectoryView->height();
    const int nPerRow = f.m_pDirectoryView->m_nViewType == CDirectoryView::VIEW_DETAILED ? 1 : 10;
    pBar->setValue(0);
    pBar->setMaximum(nViewHeight);
    pBar->setPageStep(std::max(f.m_pViewScroll->height() - 10, 10));
    // The step is the view height divided by half the rows in detailed view, or by five times the
    // rows otherwise. With 100 detailed rows in 2000 pixels that is 2000 / 50 = 40, or two rows;
    // with 20 icon rows in 4000 pixels it is 4000 / 100 = 40, or a fifth of a row. The inner
    // maximum prevents a division by zero for an empty folder, the outer one a step of zero.
    pBar->setSingleStep(
        std::max(nViewHeight / std::max(1, f.m_pDirectoryView->m_nRowCount * nPerRow / 2), 1));
    UpdateGUI();
}

void COpenDialog::ChangeDirUp()
{
    QDir cDir(GetCurrentPath());
    // At the root there is no parent, and leaving here keeps the history unchanged.
    if (!cDir.cdUp())
        return;
    m_aBack << m_pForm->m_pDirectoryView->m_strPath;
    ChangeDir(cDir.absolutePath());
}

void COpenDialog::IconSizeChanged(int)
{
    // Reads the slider instead of the argument, so that resizeEvent can call this without a new
    // value to give the view its size again.
    m_pForm->m_pDirectoryView->SetIconSize(m_pForm->m_pIconSize->value());
}

void COpenDialog::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    IconSizeChanged();
}

void COpenDialog::EnsureItemEditable(QListWidgetItem* pItem)
{
    // List items are not editable by default. The flag is added on the press, before a double
    // click asks for the editor, so bookmarks can be renamed in place; the new text is what the
    // destructor saves.
    if (pItem != nullptr)
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
}

void COpenDialog::AddBookmarkFor(const QString& strPath)
{
    const QFileInfo cInfo(strPath);
    // Passing the list to the constructor appends the item. The base name is only the first label,
    // for example "Models" for "C:/work/Models"; navigation uses the path stored below, so a later
    // rename does not affect it.
    QListWidgetItem* pItem = new QListWidgetItem(cInfo.completeBaseName(), m_pForm->m_pBookmarks);
    pItem->setData(Qt::UserRole, cInfo.absoluteFilePath());
    pItem->setToolTip(cInfo.absoluteFilePath());
}

void COpenDialog::AddBookmark()
{
    AddBookmarkFor(GetCurrentPath());
}

void COpenDialog::DeleteSelectedBookmark()
{
    // The destructor of a QListWidgetItem takes the item out of its list, so no separate removal
    // is needed. Without a selection nothing happens.
    qDeleteAll(m_pForm->m_pBookmarks->selectedItems());
}

void COpenDialog::Back()
{
    if (m_aBack.isEmpty())
        return;
    // Has to be read before ChangeDir moves the tree selection. With A and B in m_aBack and C
    // shown, C goes to m_aForward, B is shown and A remains for the next step back.
    m_aForward << GetCurrentPath();
    ChangeDir(m_aBack.takeLast());
    m_pForm->m_pBack->setEnabled(!m_aBack.isEmpty());
    m_pForm->m_pForward->setEnabled(!m_aForward.isEmpty());
}

void COpenDialog::Forward()
{
    if (m_aForward.isEmpty())
        return;
    // Mirrors Back: the folder being left goes on the other stack, so the two calls undo each
    // other.
    m_aBack << GetCurrentPath();
    ChangeDir(m_aForward.takeLast());
    m_pForm->m_pBack->setEnabled(!m_aBack.isEmpty());
    m_pForm->m_pForward->setEnabled(!m_aForward.isEmpty());
}

void COpenDialog::Open()
{
    const QStringList aFiles = m_pForm->m_pDirectoryView->GetSelectedFiles();
    // CurrentClicked would accept the dialog with an empty list, so nothing is passed on without a
    // selection.
    if (!aFiles.isEmpty())
        CurrentClicked(aFiles);
}

// Derives the enabled state of the buttons from the selection, the two history stacks and the
// shown folder. It runs at the end of ChangeDir and whenever the view reports a new selection.
void COpenDialog::UpdateGUI()
{
    SOpenDialogForm& f = *m_pForm;
    f.m_pOpen->setEnabled(!f.m_pDirectoryView->GetSelectedFiles().isEmpty());
    f.m_pBack->setEnabled(!m_aBack.isEmpty());
    f.m_pForward->setEnabled(!m_aForward.isEmpty());
    QDir cDir(f.m_pDirectoryView->m_strPath);
    // cdUp moves only the local cDir and is used for its return value, which tells whether there
    // is a parent. The empty path is tested first because QDir would take it as the working
    // directory.
    f.m_pUp->setEnabled(!f.m_pDirectoryView->m_strPath.isEmpty() && cDir.cdUp());
}

// Goes to SetDirectory directly instead of through ChangeDir, since the folder stays the same and
// the tree, the path field and the history need no update.
void COpenDialog::ChangeSort(int)
{
    m_pForm->m_pDirectoryView->SetSortOrder(m_pForm->m_pSort->currentIndex());
    m_pForm->m_pDirectoryView->SetDirectory(GetCurrentPath(), ViewFilter());
}

// Asks the platform's file dialog instead, starting in the shown folder and always with the
// caller's filter, even if All Files is checked. Its answer ends this dialog too: files accept it,
// and cancelling there rejects it rather than returning to it.
void COpenDialog::Native()
{
    const QString strStart = m_pForm->m_pDirectoryView->m_strPath;
    if (m_bMultiple)
    {
        m_aResult = QFileDialog::getOpenFileNames(this, windowTitle(), strStart, m_strFilter);
    }
    else
    {
        const QString strFile = QFileDialog::getOpenFileName(this, windowTitle(), strStart, m_strFilter);
        if (!strFile.isEmpty())
            m_aResult << strFile;
    }
    if (m_aResult.isEmpty())
        reject();
    else
        accept();
}

void COpenDialog::ScrollToCurrent(QString)
{
    QCoreApplication::processEvents();
    // Makes this a one-time call. Later loads, for example when the user expands another branch,
    // must not pull the tree back to the current folder; ChangeDir connects it again when needed.
    disconnect(m_pModel, &QFileSystemModel::directoryLoaded, this, &COpenDialog::ScrollToCurrent);
    m_pForm->m_pCurrent->scrollTo(m_pModel->index(GetCurrentPath()), QAbstractItemView::PositionAtTop);
}

void COpenDialog::CustomPathChanged()
{
    const QFileInfo cInfo(m_pForm->m_pCustomPath->text());
    // A path that does not exist is ignored and the typed text stays for correction. An existing
    // folder is entered, while an existing file is taken as the result and closes the dialog.
    if (cInfo.exists())
        CurrentClicked(QStringList{cInfo.absoluteFilePath()});
}

// Connected to textEdited, so it runs for each change the user types. The text has to be stored in
// the view before ChangeView lists the folder again.
void COpenDialog::UserFilterEditingFinished(QString)
{
    m_pForm->m_pDirectoryView->m_strUserFilter = m_pForm->m_pwUserFilter->text();
    ChangeView();
}

// Gathers bursts of loaded folders into one reload. The running timer is not restarted: signals at
// 0, 100 and 300 ms give a single reload at 500 ms, and a steady stream cannot postpone it
// forever.
void COpenDialog::ReloadViewAgain(QString)
{
    if (!m_pReloadTimer->isActive())
        m_pReloadTimer->start();
}

void COpenDialog::ReloadViewAgainTimer()
{
    ChangeView();
}

// Returns true for events it has consumed, which the list then never sees. Folder drags from the
// tree are handled here; for a drag from another source the enter, move and drop events return
// false, so the list's own reordering still works.
bool COpenDialog::BookmarkEvent(QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    {
        // The enter and move events derive from QDropEvent, so one cast covers both. Accepting
        // them is needed, as Qt delivers no drop to a target that refused the drag.
        QDropEvent* pDrag = static_cast<QDropEvent*>(pEvent);
        if (pDrag->source() != m_pForm->m_pCurrent)
            return false;
        pDrag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop:
    {
        QDropEvent* pDrop = static_cast<QDropEvent*>(pEvent);
        if (pDrop->source() != m_pForm->m_pCurrent)
            return false;
        pDrop->acceptProposedAction();
        const QList<QUrl> aUrls = pDrop->mimeData()->urls();
        // Only the first dragged folder becomes a bookmark. A drop without URLs adds none but
        // still counts as handled.
        if (!aUrls.isEmpty())
            AddBookmarkFor(aUrls.first().toString().remove("file:///"));
        return true;
    }
    case QEvent::DragLeave:
        DeleteSelectedBookmark();
        pEvent->accept();
        return true;
    default:
        return false;
    }
}

// Turns navigation keys and the wheel over the directory view into movements of the surrounding
// scroll area's bar. Other keys and events return false and reach the view as usual. The bar
// limits values to its range, so paging past either end simply stops there.
bool COpenDialog::DirectoryViewEvent(QEvent* pEvent)
{
    QScrollBar* pBar = m_pForm->m_pViewScroll->verticalScrollBar();
    if (pEvent->type() == QEvent::KeyPress)
    {
        switch (static_cast<QKeyEvent*>(pEvent)->key())
        {
        case Qt::Key_Home:
            pBar->setValue(0);
            return true;
        case Qt::Key_End:
            pBar->setValue(pBar->maximum());
            return true;
        case Qt::Key_PageUp:
            pBar->setValue(pBar->value() - pBar->pageStep());
            return true;
        case Qt::Key_PageDown:
            pBar->setValue(pBar->value() + pBar->pageStep());
            return true;
        default:
            return false;
        }
    }
    if (pEvent->type() == QEvent::Wheel)
    {
        const int nDelta = static_cast<QWheelEvent*>(pEvent)->angleDelta().y();
        // angleDelta is 120 for one notch of a common wheel and positive away from the user, hence
        // the subtraction. With a single step of 40, one notch down gives -120 and adds 40; a
        // finer delta of 30 moves the bar by 10. Multiplying before dividing keeps such partial
        // notches from becoming zero.
        pBar->setValue(pBar->value() - nDelta * pBar->singleStep() / 120);
        return true;
    }
    return false;
}

bool COpenDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The drags of an item view arrive at its viewport: both are watched.
    if (pWatched == m_pForm->m_pBookmarks || pWatched == m_pForm->m_pBookmarks->viewport())
    {
        if (BookmarkEvent(pEvent))
            return true;
    }
    else if (pWatched == m_pForm->m_pDirectoryView && DirectoryViewEvent(pEvent))
    {
        return true;
    }
    // Events that neither helper consumed keep their normal handling through the base class.
    return QDialog::eventFilter(pWatched, pEvent);
}
