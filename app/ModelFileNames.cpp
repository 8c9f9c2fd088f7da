#include "app/ModelFileNames.h"
#include <QFile>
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

void DeleteBackupCopy(const QString& strModelPath)
{
    if (strModelPath.isEmpty())
        return;
    const QString strCopy = BackupCopyPath(strModelPath);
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
    const QString strFirst = strPath.isEmpty() ? QString("This tree has been modified.")
                                               : QString("The tree [%1] has been modified.").arg(FileNameOfPath(strPath));
    return strFirst + "\n\nDo you wish to save your changes?\n";
}
