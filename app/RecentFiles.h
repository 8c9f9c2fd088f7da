#pragma once
#include <QString>
#include <QStringList>

// What the main window remembers about files between runs: the recent-file list (settings key
// "recentFileList", newest first, paths with "/" separators, no duplicates, at most 16 entries) and
// the last folder of each file-dialog filter (settings key "FilterDirectories/" + filter text).

inline constexpr int c_nMaxRecentFiles = 16;
inline constexpr char c_strRecentFileListKey[] = "recentFileList";
inline constexpr char c_strFilterDirectoriesGroup[] = "FilterDirectories/";

// The list with strPath (separators turned into "/") moved to or inserted at the front, cut to
// c_nMaxRecentFiles entries.
QStringList AddRecentFile(QStringList astrList, QString strPath);

// The list without any entry equal to strPath.
QStringList RemoveRecentFile(QStringList astrList, const QString& strPath);

// The menu text of entry nNumber (from 1): "&1 path" to "&9 path", the digit being the keyboard
// mnemonic, and "   path" (three blanks) from 10 on.
QString RecentFileLabel(int nNumber, const QString& strPath);

// The folder an open dialog starts in: the default path's folder part when it has one; otherwise the
// remembered folder of the filter (the samples folder beside the application folder when none is
// remembered), followed by "/" and the default path when that is not empty.
QString OpenDialogStartFolder(const QString& strDefaultPath, const QString& strRemembered,
                              const QString& strApplicationFolder);

// Where a save dialog starts: the default path itself when it has a folder part; otherwise the
// remembered folder (the documents folder when none is remembered), followed by "/" and the default
// path when that is not empty.
QString SaveDialogStart(const QString& strDefaultPath, const QString& strRemembered,
                        const QString& strDocumentsFolder);
