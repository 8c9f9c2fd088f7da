#pragma once
#include <QString>

// File-name rules of opening, saving and autosaving model files.

// The one file-dialog filter of model files; its text also keys the remembered folder.
inline constexpr char c_strModelFileFilter[] = "Grovix Model Files (*.gxm)";
// Settings key of the last autosave copy written.
inline constexpr char c_strLastBackupFileKey[] = "LastBackupFile";

// The file name of a path: the text after its last "/" or "\".
QString FileNameOfPath(const QString& strPath);
// The folder part of a path: the text up to and including its last "/" or "\"; empty without one.
// FolderOfPath(p) + FileNameOfPath(p) == p.
QString FolderOfPath(const QString& strPath);

// The autosave copy of a model file: same folder, "~" + the file name up to its last "." + ".gxb".
// "C:/trees/oak.gxm" -> "C:/trees/~oak.gxb"; "C:/trees/oak" -> "C:/trees/~oak.gxb".
QString BackupCopyPath(const QString& strModelPath);

// The autosave copy of a model file in the user's data folder ("autosave" in the application's
// writable data location), for models whose own folder cannot take it.
QString DataFolderCopyPath(const QString& strModelPath);

// Where the autosave copy of a model file goes: beside the model (BackupCopyPath) when its folder is
// writable and is none of the program's own folders (the executable's folder given, the samples and
// templates beside it); otherwise DataFolderCopyPath.
QString AutosaveCopyPath(const QString& strModelPath, const QString& strProgramFolder);

// Removes the autosave copies of a model file (beside it and in the data folder) when there are any;
// failures are not reported.
void DeleteBackupCopy(const QString& strModelPath);

// A file whose name begins with "~" is an autosave copy.
bool IsBackupCopyName(const QString& strPath);

// The text after the last "." of a path, lower-cased; empty without a ".".
QString LowerCaseExtension(const QString& strPath);

// What the save dialog of "save as" proposes: the path before its last "." (the whole path without
// one); empty when that is empty or names an autosave copy.
QString SaveAsProposal(const QString& strCurrentPath);

// A chosen save path with ".gxm" appended when nothing follows its last ".".
QString WithModelExtension(const QString& strChosenPath);

// The autosave interval in milliseconds for an interval in minutes: single precision, truncated toward
// zero. 0 or less means that autosave is off (an interval too small to be a whole millisecond counts
// as off, so that the timer never runs flat out).
int AutosaveIntervalMs(float fMinutes);

// The save question of a modified tree.
QString ModifiedTreeQuestion(const QString& strPath);
