#include "app/ModelFileNames.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <limits>

QString FileNameOfPath(const QString& strPath)
{
    return strPath.mid(std::max(strPath.lastIndexOf('/'), strPath.lastIndexOf('\\')) + 1);
}

QString FolderOfPath(const QString& strPath)
{
    return strPath.left(std::max(strPath.lastIndexOf('/'), strPath.lastIndexOf('\\')) + 1);
}

QString BackupCopyPath(const QString& strModelPath)
{
    const QString strName = FileNameOfPath(strModelPath);
    const int nDot = strName.lastIndexOf('.');
    const QString strStem = nDot < 0 ? strName : strName.left(nDot);
    return FolderOfPath(strModelPath) + "~" + strStem + ".gxb";
}

QString DataFolderCopyPath(const QString& strModelPath)
{
    // The folder's hash keeps same-named models of different folders apart.
    const QByteArray strFolder = QFileInfo(strModelPath).absolutePath().toUtf8();
    const QString strHash =
        QString::fromLatin1(QCryptographicHash::hash(strFolder, QCryptographicHash::Sha1).toHex().left(8));
    const QString strCopy = BackupCopyPath(FileNameOfPath(strModelPath));
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/autosave/" +
           strCopy.left(strCopy.size() - 4) + "-" + strHash + ".gxb";
}

namespace
{
// Whether strFolder is strOwn or lies inside it (both canonical, "/" separators).
bool IsInside(const QString& strFolder, const QString& strOwn)
{
    return !strOwn.isEmpty() && (strFolder == strOwn || strFolder.startsWith(strOwn + "/"));
}
} // namespace

QString AutosaveCopyPath(const QString& strModelPath, const QString& strProgramFolder)
{
    const QFileInfo cFolder(QFileInfo(strModelPath).absolutePath());
    bool bBeside = cFolder.isDir() && cFolder.isWritable();
    const QString strFolder = cFolder.canonicalFilePath();
    if (bBeside && !strProgramFolder.isEmpty())
    {
        // The program's own folders (its executable's, the samples and templates it ships) are not
        // the user's: copies go to the data folder instead.
        const QDir cProgram(strProgramFolder);
        for (const char* pOwn : {".", "../samples", "../templates", "../tree_templates", "../app_data"})
            if (IsInside(strFolder, QFileInfo(cProgram.filePath(pOwn)).canonicalFilePath()))
                bBeside = false;
    }
    return bBeside ? BackupCopyPath(strModelPath) : DataFolderCopyPath(strModelPath);
}

void DeleteBackupCopy(const QString& strModelPath)
{
    if (strModelPath.isEmpty())
        return;
    for (const QString& strCopy : {BackupCopyPath(strModelPath), DataFolderCopyPath(strModelPath)})
        if (QFile::exists(strCopy))
            QFile::remove(strCopy);
}

bool IsBackupCopyName(const QString& strPath)
{
    return FileNameOfPath(strPath).startsWith('~');
}

namespace
{
// The position of the last "." of the path's file name; -1 when the file name holds none (a "." in a
// folder name is no extension).
int ExtensionDot(const QString& strPath)
{
    const int nSeparator = std::max(strPath.lastIndexOf('/'), strPath.lastIndexOf('\\'));
    const int nDot = strPath.lastIndexOf('.');
    return nDot > nSeparator ? nDot : -1;
}
} // namespace

QString LowerCaseExtension(const QString& strPath)
{
    const int nDot = ExtensionDot(strPath);
    return nDot < 0 ? QString() : strPath.mid(nDot + 1).toLower();
}

QString SaveAsProposal(const QString& strCurrentPath)
{
    const int nDot = ExtensionDot(strCurrentPath);
    const QString strBase = nDot < 0 ? strCurrentPath : strCurrentPath.left(nDot);
    if (strBase.isEmpty() || IsBackupCopyName(strBase))
        return QString();
    return strBase;
}

QString WithModelExtension(const QString& strChosenPath)
{
    const int nDot = ExtensionDot(strChosenPath);
    if (nDot < 0)
        return strChosenPath + ".gxm";
    if (nDot == strChosenPath.size() - 1)
        return strChosenPath + "gxm";
    return strChosenPath;
}

int AutosaveIntervalMs(float fMinutes)
{
    const float fMs = fMinutes * 1000.0f * 60.0f;
    // NaN and intervals beyond the timer's range are treated as off as well.
    if (!(fMs >= 1.0f) || fMs >= static_cast<float>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(fMs);
}

QString ModifiedTreeQuestion(const QString& strPath)
{
    const QString strFirst = strPath.isEmpty()
                                 ? QString("This tree has been modified.")
                                 : QString("The tree [%1] has been modified.").arg(FileNameOfPath(strPath));
    return strFirst + "\n\nDo you wish to save your changes?\n";
}
