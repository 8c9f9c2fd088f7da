// The start dialog and its thumbnail loader.
#include "editors/NewTreeDialog.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFile.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace
{
// Shows two rows of tree tiles, templates and recent models, and loads their thumbnails on a
// worker thread. The constructor builds each tile with AddTile, which also queues a request, and
// starts the thread only when both rows are complete, because the request list has no lock.
// Results come back through a list guarded by a mutex, and a signal makes IconReady put them on
// the tiles in the GUI thread. Closing or destroying the dialog sets a stop flag that the worker
// checks between its steps. The recent-file list in the settings is filled from the samples when
// empty and loses entries whose file is gone.
const char* const c_szRecentKey = "recentFileList";
const char* const c_szShowKey = "ShowNewOnStart";

QString NewTreeApplicationFolder()
{
    // Without an application object, paths are relative to the working directory.
    return g_pSysApp != nullptr ? QString::fromStdString(g_pSysApp->GetApplicationFolder()) : QString(".");
}

// Fills a group box with a horizontally scrolling area. It returns the scroll area, by which
// TreeClicked recognises template tiles, and hands back through rpList the inner widget that gets
// the row of tiles.
QScrollArea* MakeRow(QGroupBox* pBox, const char* szScroll, const char* szContents, const char* szList,
                     QWidget*& rpList)
{
    QVBoxLayout* pLayout = new QVBoxLayout(pBox);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 10, 5, 5);
    QScrollArea* pScroll = new QScrollArea(pBox);
    pScroll->setObjectName(szScroll);
    pScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the row's height the same for few and many tiles.
    pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The tiles are added after this function returns; the contents can grow with them only
    // because the area resizes its widget.
    pScroll->setWidgetResizable(true);
    QWidget* pContents = new QWidget;
    pContents->setObjectName(szContents);
    QHBoxLayout* pContentsLayout = new QHBoxLayout(pContents);
    pContentsLayout->setSpacing(0);
    pContentsLayout->setContentsMargins(0, 0, 0, 0);
    rpList = new QWidget(pContents);
    rpList->setObjectName(szList);
    pContentsLayout->addWidget(rpList);
    // The contents widget is created without a parent; the scroll area takes ownership here.
    pScroll->setWidget(pContents);
    pLayout->addWidget(pScroll);
    return pScroll;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Loader

CLoadTreeIconThread::~CLoadTreeIconThread() = default;

// Tries the thumbnail stored in the model file first, then a picture beside it. A null image means
// that neither was usable or that a stop was asked for. With a null pStop it runs to the end.
QImage CLoadTreeIconThread::ReadThumbnail(const QString& strFile, int nEdge, const std::atomic<bool>* pStop)
{
    auto Stopped = [&] { return pStop != nullptr && pStop->load(); };
    QImage cImage;
    {
        // The inner block releases the loaded document before the image is scaled.
        EyeMasterXMLInterface xml;
        if (xml.Load(strFile.toUtf8().toStdString()))
        {
            if (Stopped())
                return QImage();
            xml.GoToBase();
            std::vector<unsigned char> vData;
            if (ReadStoredThumbnail(xml, vData))
            {
                if (Stopped())
                    return QImage();
                // Data that can't be decoded leaves the image null, so the picture beside the file
                // still gets its turn.
                cImage.loadFromData(vData.data(), static_cast<int>(vData.size()));
            }
        }
    }
    if (Stopped())
        return QImage();
    if (cImage.isNull())
    {
        const QFileInfo cInfo(strFile);
        // Only the last suffix is removed: "oak.v2.gxm" looks for "Thumb_oak.v2.jpg" in the same
        // folder.
        const QString strSide = cInfo.absolutePath() + "/Thumb_" + cInfo.completeBaseName() + ".jpg";
        if (QFileInfo::exists(strSide))
            cImage.load(strSide);
    }
    if (cImage.isNull() || Stopped())
        return QImage();
    // The result is a square whatever the source: 200 by 100 pixels becomes 90 by 90 for an edge
    // of 90, stretched and not cropped.
    return cImage.scaled(nEdge, nEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CLoadTreeIconThread::run()
{
    // The request list is read without a lock, which holds only as long as nothing is queued after
    // the thread has started.
    while (!m_lstRequests.empty() && !m_bStop)
    {
        std::unique_ptr<STreeIconRequest> pRequest = std::move(m_lstRequests.front());
        m_lstRequests.pop_front();
        auto pResult = std::make_unique<STreeIconResult>();
        pResult->m_strFilename = pRequest->m_strFilename;
        // The worker only passes the button pointer on; widgets may be touched in the GUI thread
        // alone.
        pResult->m_pButton = pRequest->m_pButton;
        // A missing file still produces a result, because IconReady uses it to clean up the recent
        // list.
        pResult->m_bExists = QFileInfo::exists(pRequest->m_strFilename);
        QImage cImage;
        if (pResult->m_bExists)
            cImage = ReadThumbnail(pRequest->m_strFilename, m_nIconSize, &m_bStop);
        // On a stop the unfinished result is dropped and no signal is sent.
        if (m_bStop)
            return;
        // The icon is made on the GUI thread from the scaled image: pixmaps belong to that thread.
        pResult->m_cImage = cImage;
        {
            // The lock is released before the signal, as IconReady takes the same mutex.
            QMutexLocker cLock(&m_cMutex);
            m_lstResults.push_back(std::move(pResult));
        }
        emit IconReady();
    }
}

// ---------------------------------------------------------------------------------------------
// Dialog

CNewTreeDialog::CNewTreeDialog(QWidget* pParent, std::function<void(const QString&, bool)> fnOpen,
                               std::function<void()> fnBrowse)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_fnOpen(std::move(fnOpen)),
      m_fnBrowse(std::move(fnBrowse))
{
    setObjectName("CNewTreeDialog");
    setWindowTitle("New Tree");
    resize(767, 600);
    setMinimumSize(600, 400);
    const QString strApp = NewTreeApplicationFolder();
    m_strAppIcon = strApp + "/../app_data/grovix.png";

    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setObjectName("verticalLayout_2");
    pLayout->setSpacing(10);
    pLayout->setContentsMargins(4, 4, 4, 6);
    QGroupBox* pTemplateBox = new QGroupBox("Start new from a template...", this);
    pTemplateBox->setObjectName("m_pTemplateBox");
    QWidget* pTemplateList = nullptr;
    m_pTemplateScroll = MakeRow(pTemplateBox, "m_pTemplateScroll", "scrollAreaWidgetContents",
                                "m_pTemplateList", pTemplateList);
    QGroupBox* pOpenBox = new QGroupBox("Open a recent model...", this);
    pOpenBox->setObjectName("groupBox_3");
    QWidget* pOpenList = nullptr;
    m_pOpenScroll =
        MakeRow(pOpenBox, "m_pOpenScroll", "scrollAreaWidgetContents_2", "m_pOpenList", pOpenList);
    pLayout->addWidget(pTemplateBox, 1);
    pLayout->addWidget(pOpenBox, 1);
    QHBoxLayout* pButtons = new QHBoxLayout;
    pButtons->setObjectName("horizontalLayout");
    m_pStartup = new QCheckBox("Show this dialog on startup", this);
    m_pStartup->setObjectName("m_pStartup");
    m_pOpen = new QPushButton("Open Other...", this);
    m_pOpen->setObjectName("m_pOpen");
    m_pCancel = new QPushButton("Cancel", this);
    m_pCancel->setObjectName("m_pCancel");
    pButtons->addWidget(m_pStartup);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pOpen);
    pButtons->addWidget(m_pCancel);
    pLayout->addLayout(pButtons, 0);

    // The thumbnails are made larger with the line width while the tiles keep an icon size of 90:
    // a factor of 1.5 gives images of 135 pixels.
    const int nIconSize = int(90.0f * (g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f));
    // Created without a parent, because the thread may have to outlive the dialog; the destructor
    // settles who deletes it.
    m_pThread = new CLoadTreeIconThread(nIconSize);
    connect(m_pThread, &CLoadTreeIconThread::IconReady, this, &CNewTreeDialog::IconReady);
    QSettings cSettings;
    // The box is checked when the setting has never been stored.
    m_pStartup->setChecked(cSettings.value(c_szShowKey, true).toBool());
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pOpen, &QPushButton::clicked, this, &CNewTreeDialog::BrowseClicked);

    // Template row: the sub-folders of "tree_templates" (or the folder itself without any).
    QHBoxLayout* pTemplateRow = new QHBoxLayout(pTemplateList);
    const QDir cTemplates(strApp + "/../tree_templates/");
    QStringList vFolders = cTemplates.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                QDir::Name | QDir::IgnoreCase);
    // The empty name resolves to the template folder itself, so the loop below handles both
    // layouts.
    if (vFolders.isEmpty())
        vFolders << QString();
    for (const QString& strFolder : vFolders)
    {
        const QDir cFolder(cTemplates.filePath(strFolder));
        // The folder name goes in front of the label only when there are at least two folders to
        // tell apart.
        const QString strPrefix = vFolders.size() < 2 ? QString() : strFolder + "/";
        for (const QString& strFile :
             cFolder.entryList({"*.gxm"}, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase))
            AddTile(pTemplateRow, cFolder.absoluteFilePath(strFile), strPrefix);
    }
    // The stretch takes the spare width, so a few tiles stay together at the left.
    pTemplateRow->addStretch(1);

    // Recent row: the first 16 entries of the recent-file list. An empty list (a fresh install) becomes
    // the sample models, from every sub-folder of "samples", and is stored as the recent-file list.
    QHBoxLayout* pOpenRow = new QHBoxLayout(pOpenList);
    QStringList vRecent = cSettings.value(c_szRecentKey).toStringList();
    if (vRecent.isEmpty())
    {
        QDirIterator cSamples(strApp + "/../samples", {"*.gxm"}, QDir::Files | QDir::NoSymLinks,
                              QDirIterator::Subdirectories);
        while (cSamples.hasNext())
            vRecent << QDir::cleanPath(QFileInfo(cSamples.next()).absoluteFilePath());
        // Without any samples nothing is stored, and the next start searches again.
        if (!vRecent.isEmpty())
        {
            cSettings.setValue(c_szRecentKey, vRecent);
            // The method is called by name, so the parent must offer it as a slot or invokable
            // method; otherwise the call fails without updating the menu.
            if (parentWidget() != nullptr)
                QMetaObject::invokeMethod(parentWidget(), "UpdateRecentFileMenu");
        }
    }
    for (int i = 0; i < vRecent.size() && i < 16; ++i)
        AddTile(pOpenRow, vRecent[i], QString());
    pOpenRow->addStretch(1);

    // Qt limits this to the minimum size, so the dialog opens at 600 by 400.
    resize(0, 0);
    // Has to stay after the last AddTile, since from here on the worker owns the request list.
    m_pThread->start(QThread::InheritPriority);
}

// Stops the worker and waits for it for at most one second, so that a slow file can't hold up the
// GUI for longer.
CNewTreeDialog::~CNewTreeDialog()
{
    m_pThread->m_bStop = true;
    // No further results may reach a dialog that is being destroyed.
    disconnect(m_pThread, nullptr, this, nullptr);
    if (m_pThread->wait(1000))
    {
        delete m_pThread;
    }
    else
    {
        // Still inside a long read: it deletes itself when it ends.
        connect(m_pThread, &QThread::finished, m_pThread, &QObject::deleteLater);
        // The thread may have ended between the timeout and the connect, in which case its
        // finished signal has already gone by. Asking twice for deleteLater does no harm.
        if (m_pThread->isFinished())
            m_pThread->deleteLater();
    }
    m_pThread = nullptr;
}

// Makes one tile and queues its thumbnail request, so it may only be called before the thread
// starts.
QToolButton* CNewTreeDialog::AddTile(QHBoxLayout* pRow, const QString& strPath, const QString& strPrefix)
{
    QToolButton* pTile = new QToolButton(pRow->parentWidget());
    pTile->setObjectName("NewTemplateButton");
    // With the prefix "Pines/" the file "Scots_Pine.gxm" is labelled "Pines/Scots Pine".
    const QString strLabel = (strPrefix + QFileInfo(strPath).completeBaseName().replace('_', ' ')).trimmed();
    // The text is cut in the middle to fit under the 90 pixel icon; the tooltip has it in full.
    pTile->setText(pTile->fontMetrics().elidedText(strLabel, Qt::ElideMiddle, 85));
    // TreeClicked gets the path from this property, as the label can't be turned back into one.
    pTile->setProperty("filename", strPath);
    pTile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pTile->setToolTip(strLabel + "\n" + QFileInfo(strPath).absoluteFilePath());
    // Stands in until the thumbnail arrives, and stays if there is none.
    pTile->setIcon(QIcon(m_strAppIcon));
    pTile->setIconSize(QSize(90, 90));
    connect(pTile, &QToolButton::clicked, this, &CNewTreeDialog::TreeClicked);
    pRow->addWidget(pTile);
    auto pRequest = std::make_unique<STreeIconRequest>();
    pRequest->m_pButton = pTile;
    pRequest->m_strFilename = strPath;
    m_pThread->m_lstRequests.push_back(std::move(pRequest));
    return pTile;
}

bool CNewTreeDialog::GetShowOnStartup() const
{
    return m_pStartup->isChecked();
}

// Takes everything that is waiting, so one call can serve several signals and a later one may find
// the list empty.
void CNewTreeDialog::IconReady()
{
    QMutexLocker cLock(&m_pThread->m_cMutex);
    for (const std::unique_ptr<STreeIconResult>& pResult : m_pThread->m_lstResults)
    {
        if (!pResult->m_bExists)
        {
            QSettings cSettings;
            QStringList vRecent = cSettings.value(c_szRecentKey).toStringList();
            // Matches the exact string that was queued, which for a recent tile is the stored
            // entry itself. A missing template normally matches nothing. The tile stays in the row
            // with its default icon.
            vRecent.removeAll(pResult->m_strFilename);
            cSettings.setValue(c_szRecentKey, vRecent);
            if (parentWidget() != nullptr)
                QMetaObject::invokeMethod(parentWidget(), "UpdateRecentFileMenu");
        }
        else if (!pResult->m_cImage.isNull())
        {
            pResult->m_cIcon = QIcon(QPixmap::fromImage(pResult->m_cImage));
            pResult->m_pButton->setIcon(pResult->m_cIcon);
        }
    }
    m_pThread->m_lstResults.clear();
}

void CNewTreeDialog::TreeClicked()
{
    QToolButton* pTile = qobject_cast<QToolButton*>(sender());
    if (pTile == nullptr)
        return;
    bool bTemplate = false;
    // The tile's parents are walked up to the window; meeting the template scroll area on the way
    // marks it as a template.
    for (QWidget* p = pTile->parentWidget(); p != nullptr; p = p->parentWidget())
        bTemplate |= p == m_pTemplateScroll;
    const QString strPath = pTile->property("filename").toString();
    // Closing comes before the callback, so the worker has been told to stop when the model starts
    // to open.
    close();
    if (m_fnOpen)
        m_fnOpen(strPath, bTemplate);
}

void CNewTreeDialog::BrowseClicked()
{
    // The order is the reverse of TreeClicked: the dialog stays open while the callback runs.
    if (m_fnBrowse)
        m_fnBrowse();
    close();
}

void CNewTreeDialog::closeEvent(QCloseEvent* pEvent)
{
    // Only asks the worker to stop; waiting for it is left to the destructor, so closing is
    // immediate.
    m_pThread->m_bStop = true;
    QDialog::closeEvent(pEvent);
}
