/*
 * Gives the export dialogs their file choosers and current document through static functions that
 * another object may install, with Qt's own choosers and null as the fallback. The option save and
 * load helpers go through the same choosers, so an installed hook serves them too.
 */
#include "export/dialogs/ExportDialogHooks.h"

#include <QFileDialog>
#include <QSettings>

SExportDialogHooks::TFileName SExportDialogHooks::s_fnSaveFileName;
SExportDialogHooks::TFileName SExportDialogHooks::s_fnOpenFileName;
std::function<CTreeDocument*()> SExportDialogHooks::s_fnCurrentDocument;
const void* SExportDialogHooks::s_pOwner = nullptr;

QString SExportDialogHooks::SaveFileName(QWidget* pParent, const QString& strCaption,
                                         const QString& strFilter)
{
    if (s_fnSaveFileName)
        return s_fnSaveFileName(pParent, strCaption, strFilter);
    return QFileDialog::getSaveFileName(pParent, strCaption, QString(), strFilter);
}

QString SExportDialogHooks::OpenFileName(QWidget* pParent, const QString& strCaption,
                                         const QString& strFilter)
{
    if (s_fnOpenFileName)
        return s_fnOpenFileName(pParent, strCaption, strFilter);
    return QFileDialog::getOpenFileName(pParent, strCaption, QString(), strFilter);
}

CTreeDocument* SExportDialogHooks::CurrentDocument()
{
    return s_fnCurrentDocument ? s_fnCurrentDocument() : nullptr;
}

QString ExportFileExtension(const QString& strFileName)
{
    // The last dot counts, so "oak.v2.FBX" gives "fbx", while "oak." has a dot with nothing after
    // it and gives an empty string as well.
    const int nDot = strFileName.lastIndexOf('.');
    return nDot < 0 ? QString() : strFileName.mid(nDot + 1).toLower();
}

void SaveExportOptionsThroughDialog(QWidget* pDialog, const std::function<void(QSettings&)>& fnWrite)
{
    const QString strFile =
        SExportDialogHooks::SaveFileName(pDialog, "Save Options", "Export Options (*.ini)");
    if (strFile.isEmpty())
        return;
    QSettings cSettings(strFile, QSettings::IniFormat);
    // Without this, keys from an earlier save to the same file would remain next to the new ones.
    cSettings.clear();
    cSettings.beginGroup("Options");
    fnWrite(cSettings);
    cSettings.endGroup();
    cSettings.sync();
}

QString AskExportOptionsFile(QWidget* pDialog)
{
    return SExportDialogHooks::OpenFileName(pDialog, "Load Options", "Export Options (*.ini)");
}
