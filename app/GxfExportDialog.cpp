/*
 * Builds the form in two steps: setupUi creates the widgets, lays them out and adds blank list
 * items, then calls retranslateUi, which fills in the texts by position. retranslateUi can run
 * again for another language, but not before setupUi, since the pointers are null until then. The
 * widgets belong to the dialog through Qt's parent ownership, and this class only keeps plain
 * pointers to them. OK and Cancel end the dialog through accept and reject.
 */
#include "app/GxfExportDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

void Ui_GxfExportDialog::setupUi(QDialog* pDialog)
{
    // A name the caller has already set stays.
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName("GxfExportDialog");
    pDialog->resize(275, 125);
    // Limits the height only; the dialog can still grow in width.
    pDialog->setMaximumSize(QWIDGETSIZE_MAX, 125);

    // Passing the dialog makes this its top-level layout. The two inner layouts are created
    // without a parent and get one from addLayout.
    vboxLayout = new QVBoxLayout(pDialog);
    vboxLayout->setObjectName("vboxLayout");
    formLayout = new QFormLayout();
    formLayout->setObjectName("formLayout");
    formLayout->setVerticalSpacing(3);

    auto fnLabel = [pDialog](const char* pName)
    {
        QLabel* pLabel = new QLabel(pDialog);
        pLabel->setObjectName(pName);
        pLabel->setMinimumSize(113, 0);
        pLabel->setLayoutDirection(Qt::RightToLeft);
        pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return pLabel;
    };
    label = fnLabel("label");
    m_pwObjectNameSource = new QComboBox(pDialog);
    m_pwObjectNameSource->setObjectName("m_pwObjectNameSource");
    // The items carry no data, so an item is known only by its index. This count and the indices
    // in retranslateUi must change together: setItemText ignores an index that does not exist.
    for (int i = 0; i < 4; ++i)
        m_pwObjectNameSource->addItem(QString());
    formLayout->addRow(label, m_pwObjectNameSource);

    label_2 = fnLabel("label_2");
    m_pwTile = new QSpinBox(pDialog);
    m_pwTile->setObjectName("m_pwTile");
    // Also raises the spin box's initial 0 to the minimum, so the field starts at 1.
    m_pwTile->setRange(1, 100000);
    formLayout->addRow(label_2, m_pwTile);

    label_3 = fnLabel("label_3");
    m_pwFormat = new QComboBox(pDialog);
    m_pwFormat->setObjectName("m_pwFormat");
    for (int i = 0; i < 2; ++i)
        m_pwFormat->addItem(QString());
    formLayout->addRow(label_3, m_pwFormat);
    vboxLayout->addLayout(formLayout);

    hboxLayout = new QHBoxLayout();
    hboxLayout->setObjectName("hboxLayout");
    hboxLayout->setSpacing(6);
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    // Takes up the spare width, which keeps the buttons together at the end of the row.
    hboxLayout->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(pDialog);
    okButton->setObjectName("okButton");
    hboxLayout->addWidget(okButton);
    cancelButton = new QPushButton(pDialog);
    cancelButton->setObjectName("cancelButton");
    hboxLayout->addWidget(cancelButton);
    vboxLayout->addLayout(hboxLayout);

    retranslateUi(pDialog);
    QObject::connect(okButton, &QPushButton::clicked, pDialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, pDialog, &QDialog::reject);
}

void Ui_GxfExportDialog::retranslateUi(QDialog* pDialog)
{
    // translate returns the source text when it finds no translation, so the English texts here
    // double as the fallback.
    auto tr = [](const char* pText) { return QCoreApplication::translate("GxfExportDialog", pText); };
    pDialog->setWindowTitle(tr("World Building Export"));
    label->setText(tr("Object name source"));
    m_pwObjectNameSource->setItemText(0, tr("Mesh asset filename"));
    m_pwObjectNameSource->setItemText(1, tr("Mesh asset name"));
    m_pwObjectNameSource->setItemText(2, tr("Material name"));
    m_pwObjectNameSource->setItemText(3, tr("Generator name"));
    label_2->setText(tr("Tile"));
    label_3->setText(tr("Format"));
    m_pwFormat->setItemText(0, tr("GWA (ascii v6.0)"));
    m_pwFormat->setItemText(1, tr("GXF (ascii v5.2)"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
}
