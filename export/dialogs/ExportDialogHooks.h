#pragma once
// What the export option dialogs ask of the main window: the remembered file dialogs and the current
// tree document. The main window fills these when it connects its export commands; while one is empty
// (batch runs, tests) the dialogs fall back to Qt's own file dialogs and to "no current document".

#include <QString>
#include <functional>
#include <string>

class CTreeDocument;
class QWidget;

struct SExportDialogHooks
{
    using TFileName =
        std::function<QString(QWidget* pParent, const QString& strCaption, const QString& strFilter)>;
    static TFileName s_fnSaveFileName;
    static TFileName s_fnOpenFileName;
    // The current tree window's document, the last used one allowed; null without one.
    static std::function<CTreeDocument*()> s_fnCurrentDocument;
    // The object that set the hooks; only its end clears them.
    static const void* s_pOwner;

    static QString SaveFileName(QWidget* pParent, const QString& strCaption, const QString& strFilter);
    static QString OpenFileName(QWidget* pParent, const QString& strCaption, const QString& strFilter);
    static CTreeDocument* CurrentDocument();
};

// The lower-cased text after the last "." of a file name; empty when the name has no ".".
QString ExportFileExtension(const QString& strFileName);

class QSettings;
// Loads an option file through a dialog's key-set reader: a missing file is reported (standard output
// in batch mode or without an application, a warning box otherwise) and reads nothing (false); a
// malformed or unreadable one is reported after the keys it held were applied.
bool LoadExportOptionsFileInto(QWidget* pDialog, const std::string& strFileName,
                               const std::function<void(QSettings&)>& fnRead);

// The dialogs' "Save..." button: asks for an option file and writes the dialog's keys into its "Options"
// group (the file is emptied first); nothing happens when the user cancels.
void SaveExportOptionsThroughDialog(QWidget* pDialog, const std::function<void(QSettings&)>& fnWrite);
// The dialogs' "Load..." button: the option file the user picks, empty when cancelled.
QString AskExportOptionsFile(QWidget* pDialog);
