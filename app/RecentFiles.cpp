/*
 * Pure functions on strings and lists that keep the recent-file list in order, label its menu
 * entries and pick the starting place of file dialogs; they work on copies and touch no settings.
 */
#include "app/RecentFiles.h"
#include "app/ModelFileNames.h"

namespace
{
QString AppendDefaultPath(QString strStart, const QString& strDefaultPath)
{
    if (!strDefaultPath.isEmpty())
        strStart += "/" + strDefaultPath;
    return strStart;
}
} // namespace

QStringList AddRecentFile(QStringList astrList, QString strPath)
{
    strPath.replace('\\', '/');
    // Taking out the equal entry before the insertion keeps the list free of duplicates: adding b
    // to a, b, c gives b, a, c.
    astrList.removeAll(strPath);
    astrList.prepend(strPath);
    while (astrList.size() > c_nMaxRecentFiles)
        astrList.removeLast();
    return astrList;
}

QStringList RemoveRecentFile(QStringList astrList, const QString& strPath)
{
    // No separators are converted here, so strPath must already have the "/" form that
    // AddRecentFile stores; otherwise nothing matches and the list comes back unchanged.
    astrList.removeAll(strPath);
    return astrList;
}

QString RecentFileLabel(int nNumber, const QString& strPath)
{
    if (nNumber < 10)
        return QString("&%1 %2").arg(nNumber).arg(strPath);
    return "   " + strPath;
}

QString OpenDialogStartFolder(const QString& strDefaultPath, const QString& strRemembered,
                              const QString& strApplicationFolder)
{
    const QString strFolder = FolderOfPath(strDefaultPath);
    if (!strFolder.isEmpty())
        return strFolder;
    const QString strStart = strRemembered.isEmpty() ? strApplicationFolder + "/../samples/" : strRemembered;
    return AppendDefaultPath(strStart, strDefaultPath);
}

QString SaveDialogStart(const QString& strDefaultPath, const QString& strRemembered,
                        const QString& strDocumentsFolder)
{
    if (!FolderOfPath(strDefaultPath).isEmpty())
        return strDefaultPath;
    const QString strStart = strRemembered.isEmpty() ? strDocumentsFolder : strRemembered;
    return AppendDefaultPath(strStart, strDefaultPath);
}
