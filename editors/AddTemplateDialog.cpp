// The add-geometry pop-up: the template catalogue read once from the templates folder, one wrapping
// row of tiles per folder.
#include "editors/AddTemplateDialog.h"

#include "editors/GenerationEditor.h"
#include "eye/EyeSysApp.h"
#include "widgets/FlowLayout.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// Read once per run: templates added later appear after a restart.
std::vector<STemplateCategory> g_vTemplateCategories;

// Without an application object the folder is ".", which makes the paths built from it relative to
// the working directory.
QString ApplicationFolder()
{
    return g_pSysApp != nullptr ? QString::fromStdString(g_pSysApp->GetApplicationFolder()) : QString(".");
}
} // namespace

// Works in two passes: first one category per folder, then the files of each. Only direct
// sub-folders are read, symbolic links are left out, and both listings are unsorted, so the order
// is whatever the file system gives.
std::vector<STemplateCategory> CAddTemplateDialog::ScanTemplates(const QString& strRoot,
                                                                 const QString& strAppIcon)
{
    // The unnamed first entry stands for the root and is there even if the root does not exist.
    // The result is therefore never empty, which the constructor's cache test depends on.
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
            // The path without its extension finds the companions of a template: "trees/oak.gxt"
            // gives the stem "trees/oak", then "oak.txt" for the description and "oak.png" for the
            // picture. The name filter guarantees a dot in the file name.
            const QString strStem = sEntry.m_strFilename.left(sEntry.m_strFilename.lastIndexOf('.'));
            // The text file is optional: if it cannot be opened, the description stays empty.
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
    // The scroll area takes ownership of pContents, which was created without a parent. Its layout
    // is already set at this point, as QScrollArea requires for the contents to become visible.
    pScroll->setWidget(pContents);
    pLayout->addWidget(pScroll);
    setMinimumSize(600, 600);
    // Empty means not scanned yet. A scan returns at least the root's entry, so later dialogs
    // reuse the list even when no template was found.
    if (g_vTemplateCategories.empty())
        g_vTemplateCategories = ScanTemplates(ApplicationFolder() + "/../templates",
                                              ApplicationFolder() + "/../app_data/grovix.png");
    BuildTiles(g_vTemplateCategories);
}

// Replaces whatever the list holds, so it can be called again with another catalogue.
void CAddTemplateDialog::BuildTiles(const std::vector<STemplateCategory>& vCategories)
{
    // takeAt shifts the remaining items down and returns null at the end. A layout does not own
    // its widgets, so widget and item are deleted separately; for the spacer widget() is null and
    // that delete does nothing.
    while (QLayoutItem* pItem = m_pListLayout->takeAt(0))
    {
        delete pItem->widget();
        delete pItem;
    }
    for (const STemplateCategory& rCategory : vCategories)
    {
        if (!rCategory.m_strName.isEmpty())
            m_pListLayout->addWidget(new QLabel(rCategory.m_strName));
        // The tiles of a group run in rows that wrap at the pop-up's width.
        QWidget* pTiles = new QWidget;
        pTiles->setObjectName("m_pTemplateList");
        pTiles->setContentsMargins(4, 4, 4, 4);
        CFlowLayout* pFlow = new CFlowLayout(pTiles, 0, -1, -1);
        for (const STemplateEntry& rEntry : rCategory.m_vTemplates)
        {
            CTemplateButton* pTile = new CTemplateButton(rEntry, pTiles);
            connect(pTile->GetButton(), &QToolButton::clicked, this, &CAddTemplateDialog::AddTemplate);
            pFlow->addWidget(pTile);
        }
        m_pListLayout->addWidget(pTiles);
    }
    // The expanding spacer takes the spare height, which keeps the groups packed at the top when
    // they do not fill the pop-up.
    m_pListLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));
}

// Depends on sender(), so it acts only when run by a button's signal; a direct call finds no
// button and returns.
void CAddTemplateDialog::AddTemplate()
{
    QToolButton* pButton = qobject_cast<QToolButton*>(sender());
    if (pButton == nullptr || m_pEditor == nullptr)
        return;
    // The path comes from the "filename" property that CTemplateButton put on its button, so the
    // slot needs no lookup in the catalogue.
    m_pEditor->LoadTemplateFile(pButton->property("filename").toString().toStdString());
}

CTemplateButton::CTemplateButton(const STemplateEntry& rEntry, QWidget* pParent) : QWidget(pParent)
{
    setObjectName("NewTemplateButton");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pButton = new QToolButton(this);
    m_pButton->setProperty("filename", rEntry.m_strFilename);
    m_pButton->setToolTip(rEntry.m_strDescription);
    m_pButton->setIcon(rEntry.m_cIcon);
    m_pButton->setIconSize(QSize(64, 64));
    m_pLabel = new QLabel(rEntry.m_strTitle, this);
    m_pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pLabel->setWordWrap(true);
    // Stretch 0 for the button and 1 for the label: extra height goes to the title and not to the
    // picture.
    pLayout->addWidget(m_pButton, 0);
    pLayout->addWidget(m_pLabel, 1);
}

void CTemplateButton::resizeEvent(QResizeEvent* pEvent)
{
    // A title that wraps onto several lines keeps the height it needs at the tile's width.
    const int nLabelHeight = m_pLabel->heightForWidth(width());
    // The margins and spacing are 0, so the label is as wide as the tile and the two heights
    // simply add up: a 30 pixel title under a 72 pixel button needs 102. The height depends only
    // on the width, so a resize caused by these minimums computes the same values again.
    m_pLabel->setMinimumHeight(nLabelHeight);
    setMinimumHeight(nLabelHeight + m_pButton->height());
    updateGeometry();
    QWidget::resizeEvent(pEvent);
}

void CAddTemplateDialog::ShowAt(const QPoint& cGlobal)
{
    QRect cRect(cGlobal, size());
    // A point on no screen skips the clamping, and the pop-up goes exactly there.
    if (QScreen* pScreen = QGuiApplication::screenAt(cGlobal))
    {
        const QRect cArea = pScreen->availableGeometry().adjusted(20, 20, -20, -20);
        // The outer max makes the left edge win if the pop-up is wider than the area. For a screen
        // area 1920 wide starting at 0, cArea runs from 20 to 1899; a pop-up 600 wide asked for at
        // 1800 is moved to 1299.
        cRect.moveLeft(std::max(cArea.left(), std::min(cRect.left(), cArea.right() - cRect.width())));
        cRect.moveTop(std::max(cArea.top(), std::min(cRect.top(), cArea.bottom() - cRect.height())));
    }
    move(cRect.topLeft());
    showNormal();
    raise();
    // The pop-up must become the active window here, since losing the activation is what hides it.
    activateWindow();
    setFocus();
}
