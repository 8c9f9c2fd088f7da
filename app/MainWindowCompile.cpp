// Runs the runtime compiler on the current tree through a project file in a fresh temporary folder.
#include "app/MainWindow.h"

#include "app/CompilerProject.h"
#include "eye/EyeProperty.h"
#include "generators/spine/StartNode.h"
#include "model/graph/Generator.h"
#include "render/TreeWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

// Compiles the current tree with the external compiler and puts the resulting files beside the
// model. The root generator's properties fill a project description, which is written to a
// uniquely named temporary folder; the compiler runs on it to its end, its results are copied, and
// the folder is removed. A missing tree, another kind of root or an unwritable model file returns
// false before anything is created. The result is true only for a normal end with exit code 0.
bool MainWindow::CompileTree()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return false;
    CStartNode* pRoot = dynamic_cast<CStartNode*>(pTreeWindow->m_cTreeModel.m_pRootNode);
    if (pRoot == nullptr)
        return false;
    CGenerator* pGenerator = pRoot->m_pGenerator;
    const auto fFind = [pGenerator](const char* pName)
    { return pGenerator != nullptr ? pGenerator->FindProperty(pName) : nullptr; };
    // A property that is missing counts as switched off.
    const auto fBool = [&fFind](const char* pName)
    {
        EyeProperty* pProperty = fFind(pName);
        return pProperty != nullptr && pProperty->GetBool();
    };
    EyeProperty* pAtlasSize = fFind("Compile:Billboard atlas size");

    // The model file must exist and be writable; the test itself creates nothing.
    const QString strModel = QString::fromStdString(pTreeWindow->m_strFileName);
    const QFileInfo cModel(strModel);
    if (strModel.isEmpty() || !cModel.isFile() || !cModel.isWritable())
        return false;

    SCompilerProject sProject;
    const QString strId = QUuid::createUuid().toString(QUuid::WithBraces);
    QDir(QDir::tempPath()).mkdir(strId);
    // The closing slash lets the lines below append names directly, as in the folder followed by
    // temp.gxc.
    sProject.m_strOutputFolder = QDir::fromNativeSeparators(QDir::tempPath()) + "/" + strId + "/";
    CompilerProjectNames(strModel, sProject.m_strAtlasName, sProject.m_strTreeName, sProject.m_strTreeFile);
    sProject.m_nAtlasSize = pAtlasSize != nullptr ? pAtlasSize->GetInt() : 0;
    // Both switches must be on to get 8 billboards; either one off gives 0.
    sProject.m_nBillboards = fBool("Level of Detail:Enabled") && fBool("Compile:Make billboards") ? 8 : 0;
    sProject.m_bHorizontalBillboard = fBool("Compile:Horizontal billboard");

    const QString strProjectFile = sProject.m_strOutputFolder + "temp.gxc";
    QFile cProject(strProjectFile);
    if (cProject.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        cProject.write(BuildCompilerProject(sProject));
        // Closing flushes the text to disk before the compiler opens the file.
        cProject.close();
    }

    // Started with an argument list: no shell sees the paths.
    const QString strCompiler =
        QDir(QString::fromStdString(GetApplicationFolder()) + "/../win32/Grovix Compiler.com")
            .canonicalPath();
    bool bCompiled = false;
    if (strCompiler.isEmpty())
        EyePrintf(this, "<warning> The Grovix Compiler was not found.\n");
    else
    {
        QProcess cProcess;
        cProcess.start(strCompiler, {"-compile", strProjectFile}, QIODevice::ReadWrite);
        // Waits without a time limit, because the results are read and the folder is deleted
        // further down.
        cProcess.waitForFinished(-1);
        if (cProcess.exitStatus() != QProcess::NormalExit || cProcess.error() == QProcess::FailedToStart)
            EyePrintf(this, "<warning> There may have been a problem with the Grovix Compiler.\n");
        else
            bCompiled = cProcess.exitCode() == 0;
    }

    // The results of the atlas replace same-named files beside the model.
    const QDir cResults(sProject.m_strOutputFolder + sProject.m_strAtlasName);
    for (const QFileInfo& cResult : cResults.entryInfoList({"*.tga", "*.gxr"}, QDir::Files, QDir::Unsorted))
    {
        const QString strTarget = cModel.absolutePath() + "/" + cResult.fileName();
        // QFile::copy does not overwrite, so an old result has to go first.
        QFile::remove(strTarget);
        QFile::copy(cResult.absoluteFilePath(), strTarget);
    }
    RemoveFolderRecursively(sProject.m_strOutputFolder);
    return bCompiled;
}
