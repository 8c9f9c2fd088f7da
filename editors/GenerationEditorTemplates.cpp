// The generation editor's templates: the templates menu built from the template folders on disk
// (sub-folders as sub-menus, ".gxt" files as entries, ".sep" files as separators), the default
// generators, loading a template under the selection, loading any file and saving the selection.
#include "editors/GenerationEditor.h"

#include "assets/TreeImportDialog.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QOpenGLWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

namespace
{
// Connects template files on disk with the active document. The menu stores a file path or a node
// template index in each action's data, and the slot that is triggered reads it back through
// sender(). Loading goes through the document, after which the descendant flags and the layout are
// refreshed in that order and an update is requested. File choices come from the main window's
// dialogs, where an empty string means that nothing was chosen.
const char* const c_szTemplateFilter = "Templates (*.gxt);;All files (*.*)";

// Null when there is no application or when the active display system is not a tree document, so
// callers must test the result.
CTreeDocument* ActiveDocument()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// The main window's remembering file dialogs (the folder of the last answer for this filter).
QString AskForFile(QWidget* pParent, const QString& strCaption, bool bSave)
{
    QObject* pMain = dynamic_cast<QObject*>(g_pSysApp);
    // The application object may not itself be the main window. The search then runs over the
    // top-level widgets by class name, and the last match is used.
    if (pMain == nullptr || !pMain->inherits("MainWindow"))
    {
        pMain = nullptr;
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (pWidget->inherits("MainWindow"))
                pMain = pWidget;
    }
    if (pMain == nullptr)
        return QString();
    QString strFile;
    const QString strFilter = QString(c_szTemplateFilter);
    // The call is matched by name and argument types at run time, so a changed signature still
    // compiles but leaves strFile empty, just like a cancelled dialog. The connection must be
    // direct, because a queued call cannot return a value.
    if (bSave)
        QMetaObject::invokeMethod(pMain, "GetSaveFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strFile), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, QString()), Q_ARG(int, 0), Q_ARG(QString*, nullptr));
    else
        QMetaObject::invokeMethod(pMain, "GetOpenFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strFile), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, QString()), Q_ARG(int, 0));
    return strFile;
}
} // namespace

QString CGenerationEditor::TemplateFileTitle(const QString& strFileName)
{
    // Leading underscores go before the rest become spaces, otherwise the title would start with
    // blanks: "__Broad_Leaf.gxt" becomes "Broad Leaf".
    QString strTitle = strFileName;
    strTitle.remove(QRegularExpression("^_*"));
    strTitle.replace('_', ' ');
    // Only a literal extension goes.
    if (strTitle.endsWith(".gxt", Qt::CaseInsensitive))
        strTitle.chop(4);
    return strTitle;
}

// Underscores are dropped here, not turned into spaces: "_Palm_Trees" becomes "PalmTrees".
QString CGenerationEditor::TemplateFolderTitle(const QString& strFolderName)
{
    QString strTitle = strFolderName;
    strTitle.remove('_');
    return strTitle;
}

// Empty stays empty, so a cancelled dialog is not turned into a file called ".gxt". "oak.GXT" is
// kept, and "oak.v2" becomes "oak.v2.gxt".
QString CGenerationEditor::TemplateSavePath(const QString& strChosen)
{
    if (strChosen.isEmpty() || strChosen.endsWith(".gxt", Qt::CaseInsensitive))
        return strChosen;
    return strChosen + ".gxt";
}

namespace
{
// One console line per template added to the open tree, as for the other file steps.
void ReportTemplateAdded(const std::string& strPath, const QElapsedTimer& cStarted)
{
    EyePrintf(g_pSysApp, "Added template '%s' (%.2f s).\n",
              QDir::toNativeSeparators(QString::fromStdString(strPath)).toUtf8().constData(),
              static_cast<double>(cStarted.elapsed()) / 1000.0);
}
} // namespace

// Calls itself once for each sub-folder, with that folder's sub-menu as pMenu. An empty strFolder
// means the template root.
void CGenerationEditor::BuildTemplateMenu(QMenu* pMenu, QString strFolder)
{
    if (pMenu == nullptr || m_pTreeModel == nullptr)
        return;
    if (strFolder.isEmpty())
        strFolder = m_strTemplateFolder;
    QDir cDir(strFolder);
    // The root may still be empty before InitializeGL has run, and a QDir on an empty path means
    // the working directory, which would then be listed.
    if (!strFolder.isEmpty() && cDir.exists())
    {
        // Folders and files are sorted together by name, so a ".sep" file's name decides where its
        // line falls. Leaving out symbolic links keeps the recursion from running in circles.
        const QStringList vEntries = cDir.entryList(QDir::Dirs | QDir::Files | QDir::NoSymLinks |
                                                        QDir::Readable | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::IgnoreCase);
        for (const QString& strEntry : vEntries)
        {
            if (strEntry == "." || strEntry == "..")
                continue;
            const QString strFull = cDir.absolutePath() + "/" + strEntry;
            const QFileInfo cInfo(strFull);
            if (cInfo.isDir())
            {
                BuildTemplateMenu(pMenu->addMenu(TemplateFolderTitle(strEntry)), cInfo.absoluteFilePath());
                continue;
            }
            const int nDot = strEntry.lastIndexOf('.');
            const QString strExtension = nDot < 0 ? QString() : strEntry.mid(nDot + 1).toUpper();
            if (strExtension == "GXT")
            {
                QAction* pAction = pMenu->addAction(TemplateFileTitle(strEntry));
                pAction->setData(cInfo.absoluteFilePath());
                connect(pAction, SIGNAL(triggered()), this, SLOT(SlotAddTemplate()));
            }
            else if (strExtension == "SEP")
            {
                pMenu->addSeparator();
            }
        }
    }
    // Sub-folder calls stop here, so the fixed entries appear once, at the top level, even if the
    // folder does not exist. The comparison is textual, so a top-level caller must pass the root
    // string itself or an empty one.
    if (strFolder != m_strTemplateFolder)
        return;
    pMenu->addSeparator();
    QMenu* pDefaults = pMenu->addMenu("Default generator");
    QAction* pFromFile = pMenu->addAction("From file...");
    connect(pFromFile, SIGNAL(triggered()), this, SLOT(SlotAddTemplateFromFile()));
    const uint32_t nCount = m_pTreeModel->GetNodeTemplateCount();
    // Index 0 is passed over and 16 is the last one offered: a count of 5 gives entries 1 to 4.
    for (uint32_t i = 1; i < nCount && i < 17; ++i)
    {
        CNode* pTemplate = m_pTreeModel->GetNodeTemplate(i);
        if (pTemplate == nullptr)
            continue;
        QAction* pAction = pDefaults->addAction(QString::fromStdString(pTemplate->GetDisplayName()));
        pAction->setData(int(i));
        connect(pAction, SIGNAL(triggered()), this, SLOT(SlotAddDefault()));
    }
}

void CGenerationEditor::ShowTemplateMenu()
{
    QMenu cMenu;
    BuildTemplateMenu(&cMenu, m_strTemplateFolder);
    RunMenu(&cMenu);
}

void CGenerationEditor::LoadTemplateFile(const std::string& strPath)
{
    CTreeDocument* pDocument = ActiveDocument();
    // The active document must own the very tree this editor shows, or the template would go into
    // another one.
    if (pDocument == nullptr || m_pTreeModel == nullptr || &pDocument->m_cTreeModel != m_pTreeModel)
        return;
    // With nothing selected, the tree generator is selected to receive the template.
    if (CountSelectedGenerators() == 0)
        if (CGenerator* pTree = m_pTreeModel->FindTreeGenerator())
            pTree->SetSelected(true);
    QElapsedTimer cStarted;
    cStarted.start();
    if (pDocument->LoadTemplate(strPath, false, false))
        ReportTemplateAdded(strPath, cStarted);
    // Runs even after a failed load. Layout comes before ZoomAll so that the zoom fits the new
    // positions.
    UpdateHasDescendants();
    LayoutGenerators();
    ZoomAll();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::SlotAddTemplate()
{
    if (QAction* pAction = qobject_cast<QAction*>(sender()))
        LoadTemplateFile(pAction->data().toString().toStdString());
}

void CGenerationEditor::SlotAddTemplateFromFile()
{
    CTreeDocument* pDocument = ActiveDocument();
    if (pDocument == nullptr)
        return;
    const QString strFile = AskForFile(m_pWidget, tr("Open Template"), false);
    if (strFile.isEmpty())
        return;
    // Works on the whole path: "/a.b/oak" yields "b/oak", which is not gxt, so a file without an
    // extension goes to the import branch.
    const int nDot = strFile.lastIndexOf('.');
    const QString strExtension = nDot < 0 ? QString() : strFile.mid(nDot + 1);
    if (strExtension.compare("gxt", Qt::CaseInsensitive) == 0)
    {
        QElapsedTimer cStarted;
        cStarted.start();
        if (pDocument->LoadTemplate(strFile.toStdString(), false, false))
            ReportTemplateAdded(strFile.toStdString(), cStarted);
        UpdateHasDescendants();
        LayoutGenerators();
    }
    else
    {
        // Cancelling the options dialog leaves the tree untouched and requests no update.
        CTreeImportDialog cDialog(m_pWidget);
        if (cDialog.exec() != QDialog::Accepted)
            return;
        STreeImportOptions sOptions;
        cDialog.GetOptions(&sOptions);
        if (pDocument->ImportFile(strFile.toStdString(), sOptions))
        {
            UpdateHasDescendants();
            LayoutGenerators();
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::SlotSaveAsTemplate()
{
    CTreeDocument* pDocument = ActiveDocument();
    if (pDocument == nullptr)
        return;
    // The empty answer of a cancelled dialog passes through TemplateSavePath unchanged, which is
    // what the test below relies on.
    const QString strFile = TemplateSavePath(AskForFile(m_pWidget, tr("Save Template"), true));
    if (!strFile.isEmpty())
        pDocument->SaveAsTemplate(strFile.toStdString());
}
