// The world-building export command: the form's settings, the target file and the model's export.

#include "app/GxfExportDialog.h"
#include "app/MainWindow.h"
#include "render/TreeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>

// Exports the current tree's model for world building through two dialogs, the first for the
// settings and the second for the target file. The settings start from those last accepted, and
// cancelling the first dialog ends the command with nothing exported or stored.
void MainWindow::SlotExportGxf()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;

    GxfExportDialog cDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    cDialog.setWindowIcon(QApplication::windowIcon());
    Ui_GxfExportDialog& rForm = cDialog.m_sForm;
    QSettings cSettings;
    // A key not stored yet leaves the form's own initial value. Combo box choices are kept by
    // index, so reordering their entries changes what a stored value selects.
    if (cSettings.contains("WorldExport_NameSource"))
        rForm.m_pwObjectNameSource->setCurrentIndex(cSettings.value("WorldExport_NameSource").toInt());
    if (cSettings.contains("WorldExport_Tile"))
        rForm.m_pwTile->setValue(cSettings.value("WorldExport_Tile").toInt());
    if (cSettings.contains("WorldExport_Format"))
        rForm.m_pwFormat->setCurrentIndex(cSettings.value("WorldExport_Format").toInt());
    if (cDialog.exec() != QDialog::Accepted)
        return;

    const int nNameSource = rForm.m_pwObjectNameSource->currentIndex();
    const int nTile = rForm.m_pwTile->value();
    const int nFormat = rForm.m_pwFormat->currentIndex();
    // Index 1 offers *.gxf and every other index *.gwa, so this test depends on the order of the
    // format entries.
    const QString strFilter = nFormat == 1 ? "Grovix Forest Files (*.gxf);;All Files (*.*);;"
                                           : "Grovix World Building Files - ASCII (*.gwa);;All Files (*.*);;";
    const QString strPath =
        GetSaveFileNameRemembered(nullptr, "Export World Building Data", strFilter, QString());
    if (!strPath.isEmpty())
        pTreeWindow->m_cTreeModel.ExportWorldBuilding(strPath.toUtf8().toStdString(), nNameSource, nTile,
                                                      nFormat);

    // Reached with an empty path too: cancelling the file dialog skips the export but keeps the
    // accepted settings.
    cSettings.setValue("WorldExport_NameSource", nNameSource);
    cSettings.setValue("WorldExport_Tile", nTile);
    cSettings.setValue("WorldExport_Format", nFormat);
}
