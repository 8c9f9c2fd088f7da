/*
 * Runs the common part of an image asset dock: it builds the shared controls, keeps them in step
 * with the library and carries out the list, file, copy and drag operations through the virtual
 * record hooks. A final pane calls BuildTopBar first, since the other builders and RefreshControls
 * use what it creates; SetModel then binds a library. Editing slots check that a record can be
 * edited, record an undo step, change the record, load its image and then refresh the controls and
 * the model. m_nCurrent names the shown record, and m_bUpdating marks the time when control
 * signals come from a refresh and not from the user.
 */
#include "platform/QtOpenGL.h"

#include "editors/AssetImagePane.h"

#include "assets/AssetAddRemoveDialog.h"
#include "assets/Assets.h"
#include "editors/AssetPaneCommon.h"
#include "editors/OpenGLPreview.h"
#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// The text of the path up to and including its last "/" or "\"; empty without either.
QString FolderOf(const std::string& strPath)
{
    // The separator stays in the result: "C:/maps/bark.png" gives "C:/maps/".
    const size_t nSlash = strPath.find_last_of("/\\");
    return nSlash == std::string::npos ? QString() : QString::fromStdString(strPath.substr(0, nSlash + 1));
}
} // namespace

CAssetImagePane::CAssetImagePane(QWidget* pParent, const SKindTexts& sTexts)
    : QDockWidget(pParent), m_sTexts(sTexts)
{
}

CAssetImagePane::~CAssetImagePane() = default;

// Any handler may be empty: Browse, AddSpecial and RefreshAllPanes test theirs before calling it.
void CAssetImagePane::SetShellHandlers(TOpenFileName fnOpen, TOpenFileNames fnOpenMany,
                                       std::function<void()> fnRefreshPanes)
{
    m_fnOpenFileName = std::move(fnOpen);
    m_fnOpenFileNames = std::move(fnOpenMany);
    m_fnRefreshPanes = std::move(fnRefreshPanes);
}

QVBoxLayout* CAssetImagePane::BuildTopBar(const char* szObjectName, const QSize& cSize)
{
    setObjectName(szObjectName);
    setWindowTitle(m_sTexts.m_szKinds);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    resize(cSize);

    m_pContents = new QWidget(this);
    m_pContents->setObjectName("dockWidgetContents");
    auto* pMain = new QVBoxLayout(m_pContents);
    pMain->setObjectName("verticalLayout");
    pMain->setContentsMargins(4, 2, 4, 4);

    // The add button carries no picture of its own: a plus tells it from the others.
    m_pwAddSpecial = new QPushButton("+", m_pContents);
    m_pwAddSpecial->setObjectName("m_pwAddSpecial");
    m_pwAddSpecial->setFixedSize(25, 23);
    m_pwAddSpecial->setToolTip(m_sTexts.m_szAddSpecialTip);
    // Each number is the action's data, which slotCopyPaste reads, and also its place in
    // m_apCopyPaste. Both must agree with ECopyPaste, so the entries cannot be reordered on their
    // own.
    const SAssetPaneHeader sHeader = BuildAssetPaneHeader(
        m_pContents, pMain, Qt::OpenHandCursor, m_pwAddSpecial,
        {{"Copy", 0}, {"Paste", 1}, {"Paste new", 2}, {"Duplicate", 3}}, this,
        {m_sTexts.m_szDragTip, m_sTexts.m_szComboTip, m_sTexts.m_szAddRemoveTip});
    m_pwDrag = sHeader.m_pwDrag;
    m_pwNameCombo = sHeader.m_pwNameCombo;
    m_pwAddRemove = sHeader.m_pwAddRemove;
    m_pwCopyPaste = sHeader.m_pwCopyPaste;
    for (size_t i = 0; i < sHeader.m_vCopyPaste.size(); ++i)
    {
        m_apCopyPaste[i] = sHeader.m_vCopyPaste[i];
        connect(m_apCopyPaste[i], &QAction::triggered, this, &CAssetImagePane::slotCopyPaste);
    }
    // The drag starts on the press and not on the click, because a click would come only after the
    // mouse button is released.
    connect(m_pwDrag, &QPushButton::pressed, this, &CAssetImagePane::Drag);
    connect(m_pwNameCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetImagePane::NameComboChange);
    connect(m_pwAddRemove, &QPushButton::clicked, this, &CAssetImagePane::AddRemove);
    connect(m_pwAddSpecial, &QPushButton::clicked, this, &CAssetImagePane::AddSpecial);
    setWidget(m_pContents);
    return pMain;
}

QLayout* CAssetImagePane::MakeFileRow(QWidget* pParent, const char* szReloadTip)
{
    auto* pRow = new QHBoxLayout;
    pRow->setSpacing(3);
    m_pwFilename = new QLineEdit(pParent);
    m_pwFilename->setObjectName("m_pwFilename");
    m_pwFilename->setMaximumHeight(21);
    m_pwFilename->setToolTip("Select the filename for the image.");
    pRow->addWidget(m_pwFilename, 1);
    m_pwBrowse = new QPushButton("...", pParent);
    m_pwBrowse->setObjectName("m_pwBrowse");
    m_pwBrowse->setMinimumSize(21, 23);
    m_pwBrowse->setMaximumSize(25, 23);
    m_pwBrowse->setToolTip("Browse to a file.");
    pRow->addWidget(m_pwBrowse);
    // A circling arrow tells the reload button from the others.
    m_pwReload = new QPushButton(QString::fromUtf8("\u21bb"), pParent);
    m_pwReload->setObjectName("m_pwReload");
    m_pwReload->setFixedSize(25, 23);
    if (szReloadTip != nullptr)
        m_pwReload->setToolTip(szReloadTip);
    pRow->addWidget(m_pwReload);
    connect(m_pwFilename, &QLineEdit::editingFinished, this, &CAssetImagePane::Filename);
    connect(m_pwBrowse, &QPushButton::clicked, this, &CAssetImagePane::Browse);
    connect(m_pwReload, &QPushButton::clicked, this, &CAssetImagePane::Reload);
    return pRow;
}

CNoWheelComboBox* CAssetImagePane::MakeChannelCombo(QWidget* pParent)
{
    m_pwChannel = new CNoWheelComboBox(pParent);
    m_pwChannel->setObjectName("m_pwChannel");
    m_pwChannel->setStyleSheet("margin-top: 0;");
    // The item's index is stored in the record as its channel: 0 for Greyscale up to 4 for Alpha.
    // Reordering the items would change the meaning of stored channels.
    m_pwChannel->addItems({"Greyscale", "Red", "Green", "Blue", "Alpha"});
    m_pwChannel->setToolTip("Select which channel of the image to use.");
    connect(m_pwChannel, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAssetImagePane::Channel);
    return m_pwChannel;
}

QAction* CAssetImagePane::GetCopyPasteAction(int nData) const
{
    return nData >= 0 && nData < 4 ? m_apCopyPaste[nData] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Binding and refresh

void CAssetImagePane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // The preview is made once and stays when the model is unbound or replaced. It has to exist
    // before RefreshControls, so that ShowRecord can hand it the current record.
    if (m_pwPreview == nullptr && m_pAssets != nullptr)
    {
        m_pwPreview = new COpenGLPreview(m_pContents);
        m_pwPreview->setObjectName("m_pwPreview");
        m_pwPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        InsertPreview(m_pwPreview);
    }
    RefreshControls();
}

void CAssetImagePane::RefreshControls()
{
    // Filling the controls emits the same signals as a user's change; while this is set,
    // NameComboChange and every slot that asks CanEdit return at once. It is a plain flag and not
    // a counter, so a RefreshControls called inside another guarded stretch ends that guard too.
    m_bUpdating = true;
    m_pContents->setEnabled(m_pAssets != nullptr);
    const int nCount = Count();
    if (m_pAssets != nullptr)
    {
        // findChildren also reaches nested widgets, so an empty list disables the whole form. The
        // three buttons enabled after the loop must stay usable, as they are the way to get a
        // first record.
        for (QWidget* pWidget : m_pContents->findChildren<QWidget*>())
            pWidget->setEnabled(nCount > 0);
        m_pwAddRemove->setEnabled(true);
        m_pwAddSpecial->setEnabled(true);
        m_pwCopyPaste->setEnabled(true);
    }
    m_apCopyPaste[eCopy]->setEnabled(nCount > 0);
    m_apCopyPaste[ePaste]->setEnabled(nCount > 0 && m_bHasCopy);
    // Unlike Paste, this needs no current record, so a held copy can be added to an empty library.
    m_apCopyPaste[ePasteNew]->setEnabled(m_pAssets != nullptr && m_bHasCopy);
    m_apCopyPaste[eDuplicate]->setEnabled(nCount > 0);
    if (nCount > 0)
    {
        // The combo's index, not m_nCurrent, decides which record is shown, and it must be read
        // before clear resets it. Code that wants another record shown therefore has to move the
        // combo first. An index outside the list falls back to 0: with three records, 5 becomes 0.
        int nIndex = m_pwNameCombo->currentIndex();
        m_pwNameCombo->clear();
        for (int i = 0; i < nCount; ++i)
            m_pwNameCombo->addItem(QString::fromStdString(NameAt(i)));
        if (nIndex < 0 || nIndex >= nCount)
            nIndex = 0;
        m_pwNameCombo->setCurrentIndex(nIndex);
        m_nCurrent = nIndex;
        m_pwFilename->setText(QString::fromStdString(FilenameAt(nIndex)));
        m_pwChannel->setCurrentIndex(ChannelAt(nIndex));
        ShowRecord(nIndex);
    }
    else
    {
        // Refilled only when it shows something else: a refill lays the docks out again.
        const QString strNone = QString("No %1s").arg(m_sTexts.m_szLower);
        if (m_pwNameCombo->count() != 1 || m_pwNameCombo->itemText(0) != strNone)
        {
            m_pwNameCombo->clear();
            m_pwNameCombo->addItem(strNone);
        }
        m_pwNameCombo->setCurrentIndex(0);
        m_nCurrent = -1;
        ShowRecord(-1);
    }
    m_bUpdating = false;
}

void CAssetImagePane::NameComboChange(int iCurrentIndex)
{
    // The second test ends calls that would show the record already shown, such as when a refresh
    // has just made it current.
    if (m_bUpdating || iCurrentIndex == m_nCurrent)
        return;
    m_nCurrent = iCurrentIndex;
    RefreshControls();
}

// ---------------------------------------------------------------------------------------------
// Conventions of the editing slots

bool CAssetImagePane::CanEdit() const
{
    // The range test matters because the library can shrink while m_nCurrent still holds an old
    // index.
    return !m_bUpdating && m_pAssets != nullptr && m_nCurrent >= 0 && m_nCurrent < Count();
}

// Callers do this before they touch the library, so that the step is recorded ahead of the change.
void CAssetImagePane::RecordUndo(const std::string& strAction)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pAssets, strAction, false);
}

// With "load " and an empty suffix the displacement pane gets "load displacement".
std::string CAssetImagePane::UndoName(const char* szPrefix, const char* szSuffix) const
{
    return std::string(szPrefix) + m_sTexts.m_szLower + szSuffix;
}

void CAssetImagePane::RefreshCurrentUsers()
{
    RefreshModel(m_nCurrent >= 0 && m_nCurrent < Count() ? std::set<int32_t>{IdAt(m_nCurrent)}
                                                         : std::set<int32_t>());
}

void CAssetImagePane::RefreshAllPanes()
{
    if (m_fnRefreshPanes)
        m_fnRefreshPanes();
}

void CAssetImagePane::RequestRedraw()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// The image file

void CAssetImagePane::Filename()
{
    if (!CanEdit())
        return;
    const std::string strText = m_pwFilename->text().toStdString();
    if (strText != FilenameAt(m_nCurrent))
    {
        RecordUndo(UndoName("load ", ""));
        // FilenameAt returns a reference into the record, so this assignment is the edit itself.
        // The image is loaded afterwards, from the new name.
        FilenameAt(m_nCurrent) = strText;
        LoadImageAt(m_nCurrent);
        RefreshCurrentUsers();
        RefreshControls();
    }
    else
    {
        // The same name again reloads the file without a step.
        Reload();
    }
}

void CAssetImagePane::Browse()
{
    if (!CanEdit() || !m_fnOpenFileName)
        return;
    m_pwBrowse->setDown(false);
    const QString strFile =
        m_fnOpenFileName(this, QString("Open %1").arg(m_sTexts.m_szKind),
                         QString::fromStdString(EyeImage::GetFileFilter()), FolderOf(FilenameAt(m_nCurrent)));
    if (strFile.isEmpty())
        return;
    // setText does not emit editingFinished, so Filename is called directly. Choosing the file
    // already in use ends up in Reload and records no step.
    m_pwFilename->setText(strFile);
    Filename();
}

void CAssetImagePane::Reload()
{
    if (!CanEdit())
        return;
    // No undo step is recorded, because the settings stay as they are and only the image is read
    // again.
    LoadImageAt(m_nCurrent);
    RefreshControls();
    RefreshCurrentUsers();
}

void CAssetImagePane::Channel(int nChannel)
{
    if (!CanEdit())
        return;
    RecordUndo("channel change");
    ChannelAt(m_nCurrent) = nChannel;
    LoadImageAt(m_nCurrent);
    RefreshControls();
    RefreshCurrentUsers();
    RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Adding assets from image files

std::string CAssetImagePane::NameFromPath(const std::string& strPath)
{
    // Without a dot rfind gives npos, and the minimum keeps the whole path. For
    // "C:/maps/bark.01.png" only the last extension goes, leaving "C:/maps/bark.01", and cutting
    // the folders gives "bark.01".
    std::string strName = strPath.substr(0, std::min(strPath.size(), strPath.rfind('.')));
    const size_t nSlash = strName.find_last_of("/\\");
    return nSlash == std::string::npos ? strName : strName.substr(nSlash + 1);
}

bool CAssetImagePane::AddFiles(const QStringList& astrPaths, bool bStepEach)
{
    // Holds the index of the last record added, and -1 until there is one. The -1 also tells the
    // loop that no step was recorded yet, so without bStepEach the first usable path records the
    // single step for all of them. The callers make sure that a library is bound.
    int nAdded = -1;
    for (const QString& strPath : astrPaths)
    {
        if (strPath.isEmpty())
            continue;
        if (bStepEach || nAdded == -1)
            RecordUndo(UndoName("add ", ""));
        const std::string strFile = strPath.toStdString();
        nAdded = AddCopy(NameFromPath(strFile), -1);
        FilenameAt(nAdded) = strFile;
        PrepareFromFile(nAdded);
        LoadImageAt(nAdded);
    }
    if (nAdded == -1)
        return false;
    m_pAssets->RebuildIndexMaps();
    // The combo must list the new records before one of them can be selected, hence a refresh on
    // either side of the selection.
    RefreshControls();
    m_pwNameCombo->setCurrentIndex(nAdded);
    RefreshControls();
    // No existing record changed, so no ids are passed and only the choice lists need to follow.
    RefreshModel({});
    RefreshAllPanes();
    return true;
}

void CAssetImagePane::AddSpecial()
{
    if (m_pAssets == nullptr || !m_fnOpenFileNames)
        return;
    m_pwAddSpecial->setDown(false);
    AddFiles(m_fnOpenFileNames(this, QString("Open %1").arg(m_sTexts.m_szKind),
                               QString::fromStdString(EyeImage::GetFileFilter())),
             true);
}

bool CAssetImagePane::AcceptsImageUrls(const QMimeData* pData)
{
    if (pData == nullptr || !pData->hasUrls())
        return false;
    const QString strFilter = QString::fromStdString(EyeImage::GetFileFilter());
    for (const QUrl& cUrl : pData->urls())
    {
        const QString strFile = cUrl.toLocalFile();
        const int nDot = strFile.lastIndexOf('.');
        const QString strExtension = nDot < 0 ? QString() : strFile.mid(nDot + 1);
        // One file whose pattern is not in the filter refuses the whole drag. The extension is
        // lower-cased first, so "BARK.PNG" is looked up as "*.png".
        if (!strFilter.contains("*." + strExtension.toLower()))
            return false;
    }
    return true;
}

void CAssetImagePane::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (m_pAssets != nullptr && AcceptsImageUrls(pEvent->mimeData()))
        pEvent->acceptProposedAction();
}

void CAssetImagePane::dropEvent(QDropEvent* pEvent)
{
    if (m_pAssets != nullptr && pEvent->mimeData() != nullptr)
    {
        QStringList astrPaths;
        // A URL that is not a local file gives an empty path, which AddFiles skips. All files of
        // one drop share a single undo step.
        for (const QUrl& cUrl : pEvent->mimeData()->urls())
            astrPaths << cUrl.toLocalFile();
        AddFiles(astrPaths, false);
    }
    pEvent->acceptProposedAction();
    RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// The list as a whole

void CAssetImagePane::AddRemove()
{
    if (m_pAssets == nullptr)
        return;
    m_pwAddRemove->setDown(false);
    CAssetAddRemoveDialog cDialog(parentWidget());
    cDialog.SetTitle(m_sTexts.m_szKind, m_sTexts.m_szKinds);
    for (int i = 0; i < Count(); ++i)
        cDialog.m_vEntries.push_back({NameAt(i), IdAt(i), -1});
    // The current asset is remembered by id, since the additions, removals and swaps below can
    // change its index.
    const int32_t nCurrentId = m_nCurrent >= 0 && m_nCurrent < Count() ? IdAt(m_nCurrent) : -1;
    if (cDialog.exec() != QDialog::Accepted)
        return;
    // Recorded only once the dialog is accepted, so cancelling leaves no step, and before the
    // first change to the library.
    RecordUndo(std::string(m_sTexts.m_szLower) + "s change");
    const auto IndexOf = [&](int32_t nId)
    {
        for (int i = 0; i < Count(); ++i)
            if (IdAt(i) == nId)
                return i;
        return -1;
    };
    int32_t nFirstNew = -1;
    std::set<int32_t> setKept;
    for (CAssetAddRemoveDialog::SEntry& rEntry : cDialog.m_vEntries)
    {
        // An id of -1 marks an entry made in the dialog. These are added before anything is
        // removed, so a duplicate can still take the settings of a source that is itself about to
        // go.
        if (rEntry.m_nID == -1)
        {
            // A duplicate takes its source's settings and reads an image of its own.
            const int nSource = rEntry.m_nSourceID != -1 ? IndexOf(rEntry.m_nSourceID) : -1;
            const int nIndex = AddCopy(rEntry.m_strName, nSource);
            // AddCopy may have altered the name to make it unique; this puts back the one given in
            // the dialog.
            RenameAt(nIndex, rEntry.m_strName);
            // Writing the new id into the entry lets the removal pass keep the record and the
            // ordering pass find it.
            rEntry.m_nID = IdAt(nIndex);
            if (nFirstNew == -1)
                nFirstNew = rEntry.m_nID;
            if (nSource != -1)
                LoadImageAt(nIndex);
        }
        setKept.insert(rEntry.m_nID);
    }
    std::set<int32_t> setRemoved;
    // The index advances only when a record stays, because after a removal the next record takes
    // the same position.
    for (int i = 0; i < Count();)
    {
        if (setKept.count(IdAt(i)) == 0)
        {
            setRemoved.insert(IdAt(i));
            RemoveAt(i);
        }
        else
            ++i;
    }
    const int nEntries = int(cDialog.m_vEntries.size());
    // Puts the records in the dialog's order, one position at a time. With ids 5, 7, 9 and entries
    // 9, 5, 7, the first swap gives 9, 7, 5 and the second 9, 5, 7. Positions before i are already
    // final, so only a match further on is swapped; j > i also rules out the -1 of an id that is
    // not found.
    for (int i = 0; i < nEntries && i < Count(); ++i)
    {
        const CAssetAddRemoveDialog::SEntry& rEntry = cDialog.m_vEntries[size_t(i)];
        if (IdAt(i) != rEntry.m_nID)
            if (const int j = IndexOf(rEntry.m_nID); j > i)
                SwapAt(i, j);
        RenameAt(i, rEntry.m_strName);
    }
    RefreshControls();
    // Needed after the swaps and removals, which change the index that belongs to an id.
    m_pAssets->RebuildIndexMaps();
    // The first new asset is shown if there is one, otherwise the asset that was current before.
    // If that one was removed, the choice made by the refresh above stands.
    if (const int nShow = IndexOf(nFirstNew != -1 ? nFirstNew : nCurrentId); nShow != -1)
        m_nCurrent = nShow;
    m_bUpdating = true;
    // RefreshControls takes the record to show from the combo, so setting m_nCurrent alone would
    // be lost in the refresh that follows.
    m_pwNameCombo->setCurrentIndex(m_nCurrent);
    m_bUpdating = false;
    RefreshControls();
    RefreshAllPanes();
    // The users of a removed asset compute without it.
    RefreshModel(setRemoved);
}

// ---------------------------------------------------------------------------------------------
// Copy and paste

void CAssetImagePane::ShowNewLast()
{
    // Counts on the new record being the last in the list. The first refresh brings it into the
    // combo, which must happen before it can be selected.
    m_pAssets->RebuildIndexMaps();
    RefreshControls();
    m_pwNameCombo->setCurrentIndex(m_pwNameCombo->count() - 1);
    // Pending events run here and can enter this pane's own slots, so the refresh after it reads
    // the combo and the library afresh.
    QCoreApplication::processEvents();
    RefreshControls();
    RefreshModel({});
    RefreshAllPanes();
}

void CAssetImagePane::slotCopyPaste(bool)
{
    // The action is known only through sender, so a direct call that does not come from an
    // action's signal does nothing.
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_bUpdating || m_pAssets == nullptr)
        return;
    const int nData = pAction->data().toInt();
    // Handled before the CanEdit test because it needs no current record. The held copy has
    // settings but no image, so the new record's image is loaded from its file.
    if (nData == ePasteNew)
    {
        if (!m_bHasCopy)
            return;
        RecordUndo(UndoName("paste ", ""));
        LoadImageAt(PasteNew());
        ShowNewLast();
        return;
    }
    if (!CanEdit())
        return;
    if (nData == eCopy)
    {
        // Copying leaves the library alone and records no step; the refresh enables the two paste
        // actions.
        CopyAt(m_nCurrent);
        m_bHasCopy = true;
        RefreshControls();
    }
    else if (nData == ePaste && m_bHasCopy)
    {
        RecordUndo(UndoName("paste ", ""));
        // The target loses its image here but keeps its name and id, so its users stay attached.
        // The image has to be loaded before they compute again.
        PasteAt(m_nCurrent);
        LoadImageAt(m_nCurrent);
        RefreshCurrentUsers();
        RefreshControls();
        RefreshAllPanes();
    }
    else if (nData == eDuplicate)
    {
        RecordUndo(UndoName("duplicate ", ""));
        // NameAt returns a copy of the name, which stays valid if adding the record moves the
        // list.
        const int nIndex = AddCopy(NameAt(m_nCurrent), m_nCurrent);
        LoadImageAt(nIndex);
        ShowNewLast();
    }
    RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Dragging onto the model

QMimeData* CAssetImagePane::MakeDragData()
{
    if (m_pAssets == nullptr || m_nCurrent < 0 || m_nCurrent >= Count())
        return nullptr;
    // The payload carries both the position in the list and the id of the asset.
    return MakeAssetDragData(m_sTexts.m_szMime, m_sTexts.m_nDropKind, m_nCurrent, IdAt(m_nCurrent));
}

void CAssetImagePane::Drag()
{
    if (m_bUpdating || m_pAssets == nullptr)
        return;
    // The drag takes over the mouse, so the button may not see the release that would raise it
    // again.
    m_pwDrag->setDown(false);
    StartAssetDrag(this, MakeDragData());
}
