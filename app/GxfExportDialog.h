#pragma once
// The form of the world-building export command: the object name source, the tile count and the text
// format, shown in an InputDialog.

#include "widgets/InputDialog.h"

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The widgets of the form, built in code.
class Ui_GxfExportDialog
{
  public:
    void setupUi(QDialog* pDialog);
    // Sets the visible texts (translation context "GxfExportDialog").
    void retranslateUi(QDialog* pDialog);

    QVBoxLayout* vboxLayout = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    QComboBox* m_pwObjectNameSource = nullptr;
    QLabel* label_2 = nullptr;
    QSpinBox* m_pwTile = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* m_pwFormat = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

using GxfExportDialog = InputDialog<Ui_GxfExportDialog>;
