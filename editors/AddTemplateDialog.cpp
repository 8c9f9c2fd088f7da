// The add-geometry pop-up: the template catalogue read once from the templates folder, one wrapping
// row of tiles per folder.
#include "editors/AddTemplateDialog.h"

#include "editors/GenerationEditor.h"
#include "eye/EyeSysApp.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// Read once per run: templates added later appear after a restart.
std::vector<STemplateCategory> g_vTemplateCategories;

QString ApplicationFolder()
{
    return g_pSysApp != nullptr ? QString::fromStdString(g_pSysApp->GetApplicationFolder()) : QString(".");
}
} // namespace

std::vector<STemplateCategory> CAddTemplateDialog::ScanTemplates(const QString& strRoot,
                                                                 const QString& strAppIcon)
{
    std::vector<STemplateCategory> vCategories(1);
    const QDir cRoot(strRoot);
    if (cRoot.exists())
        for (const QString& strFolder : cRoot.entryList(
                 QDir::Dirs | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort))
            vCategories.push_back({strFolder, {}});
    for (STemplateCategory& rCategory : vCategories)
    {
        const QDir cFolder(rCategory.m_strName.isEmpty() ? strRoot : strRoot + "/" + rCategory.m_strName);
        if (!cFolder.exists())
            continue;
        for (const QString& strFile :
             cFolder.entryList({"*.gxt"}, QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::NoSort))
        {
            STemplateEntry sEntry;
            sEntry.m_strFilename = cFolder.absolutePath() + "/" + strFile;
            sEntry.m_strTitle = CGenerationEditor::TemplateFileTitle(strFile);
            const QString strStem = sEntry.m_strFilename.left(sEntry.m_strFilename.lastIndexOf('.'));
            QFile cText(strStem + ".txt");
            if (cText.open(QIODevice::ReadOnly | QIODevice::Text))
                sEntry.m_strDescription = QTextStream(&cText).readAll();
            sEntry.m_cIcon = QIcon(QFileInfo::exists(strStem + ".png") ? strStem + ".png" : strAppIcon);
            rCategory.m_vTemplates.push_back(sEntry);
        }
    }
    return vCategories;
}

CAddTemplateDialog::CAddTemplateDialog(QWidget* pParent, CGenerationEditor* pEditor)
    : CClickAwayDialog(pParent), m_pEditor(pEditor)
{
    setWindowFlags(windowFlags() | Qt::Tool);
    setObjectName("CAddTemplateDialog");
    setWindowTitle("Add Geometry");
    setFocusPolicy(Qt::StrongFocus);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 4, 0, 0);
    pLayout->setSpacing(0);
    QScrollArea* pScroll = new QScrollArea(this);
    pScroll->setWidgetResizable(true);
    pScroll->setContentsMargins(0, 0, 0, 0);
    QWidget* pContents = new QWidget;
    pContents->setContentsMargins(0, 0, 0, 0);
    m_pListLayout = new QVBoxLayout(pContents);
    m_pListLayout->setContentsMargins(0, 0, 0, 0);
    m_pListLayout->setSpacing(4);
    pScroll->setWidget(pContents);
    pLayout->addWidget(pScroll);
    setMinimumSize(600, 600);
    if (g_vTemplateCategories.empty())
        g_vTemplateCategories = ScanTemplates(ApplicationFolder() + "/../templates",
                                              ApplicationFolder() + "/../app_data/grovix.png");
    BuildTiles(g_vTemplateCategories);
}

void CAddTemplateDialog::BuildTiles(const std::vector<STemplateCategory>& vCategories)
{
    for (const STemplateCategory& rCategory : vCategories)
    {
        if (!rCategory.m_strName.isEmpty())
            m_pListLayout->addWidget(new QLabel(rCategory.m_strName));
        // The tiles of a group run in rows that wrap at the pop-up's width.
        QListWidget* pTiles = new QListWidget;
        pTiles->setObjectName("m_pTemplateList");
        pTiles->setViewMode(QListView::IconMode);
        pTiles->setFlow(QListView::LeftToRight);
        pTiles->setWrapping(true);
        pTiles->setResizeMode(QListView::Adjust);
        pTiles->setMovement(QListView::Static);
        pTiles->setWordWrap(true);
        pTiles->setIconSize(QSize(64, 64));
        pTiles->setGridSize(QSize(110, 110));
        for (const STemplateEntry& rEntry : rCategory.m_vTemplates)
        {
            QListWidgetItem* pItem = new QListWidgetItem(rEntry.m_cIcon, rEntry.m_strTitle, pTiles);
            pItem->setData(Qt::UserRole, rEntry.m_strFilename);
            pItem->setToolTip(rEntry.m_strDescription);
        }
        // As high as its rows need at the current width.
        pTiles->setMinimumHeight(rCategory.m_vTemplates.empty() ? 0 : 120);
        connect(pTiles, &QListWidget::itemClicked, this, &CAddTemplateDialog::AddTemplate);
        m_pListLayout->addWidget(pTiles);
    }
    m_pListLayout->addStretch(1);
}

void CAddTemplateDialog::AddTemplate(QListWidgetItem* pItem)
{
    if (pItem == nullptr || m_pEditor == nullptr)
        return;
    m_pEditor->LoadTemplateFile(pItem->data(Qt::UserRole).toString().toStdString());
}

void CAddTemplateDialog::ShowAt(const QPoint& cGlobal)
{
    QRect cRect(cGlobal, size());
    if (QScreen* pScreen = QGuiApplication::screenAt(cGlobal))
    {
        const QRect cArea = pScreen->availableGeometry().adjusted(20, 20, -20, -20);
        cRect.moveLeft(std::max(cArea.left(), std::min(cRect.left(), cArea.right() - cRect.width())));
        cRect.moveTop(std::max(cArea.top(), std::min(cRect.top(), cArea.bottom() - cRect.height())));
    }
    move(cRect.topLeft());
    showNormal();
    raise();
    activateWindow();
    setFocus();
}
