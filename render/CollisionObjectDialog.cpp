/*
 * Builds the widgets of the collision generation dialog in code and copies their values to and
 * from a settings struct. setupUi has to run first, because it creates the widgets that
 * retranslateUi, LoadSettings and StoreSettings use through member pointers. The OK and Cancel
 * buttons only close the dialog with a result; no settings are written until StoreSettings is
 * called. Qt's parent ownership deletes the widgets together with the dialog, after which the
 * pointers must not be used.
 */
#include "render/CollisionObjectDialog.h"

#include "model/tree/ModelFileSettings.h"
#include "widgets/DragSpinBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace
{
// Constructing the layout with the group box as its parent installs it there, so the caller need
// not call setLayout. Widgets placed in it should be children of the same box.
QFormLayout* MakeFormLayout(QGroupBox* pBox, const char* szName)
{
    QFormLayout* pForm = new QFormLayout(pBox);
    pForm->setObjectName(szName);
    pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setHorizontalSpacing(6);
    pForm->setVerticalSpacing(4);
    pForm->setContentsMargins(6, 0, 6, 6);
    return pForm;
}

QLabel* MakeLabel(QGroupBox* pBox, const char* szName, bool bRightToLeft)
{
    QLabel* pLabel = new QLabel(pBox);
    pLabel->setObjectName(szName);
    if (bRightToLeft)
        pLabel->setLayoutDirection(Qt::RightToLeft);
    return pLabel;
}

// A negative nDecimals or a dStep of zero keeps the widget's own default. The percentage boxes use
// the first and the count boxes the second. No minimum is set here either.
CDoubleSpinBox* MakeSpinBox(QGroupBox* pBox, const char* szName, int nDecimals, double dMaximum, double dStep,
                            double dValue)
{
    CDoubleSpinBox* pSpin = new CDoubleSpinBox(pBox);
    pSpin->setObjectName(szName);
    if (nDecimals >= 0)
        pSpin->setDecimals(nDecimals);
    pSpin->setMaximum(dMaximum);
    if (dStep > 0.0)
        pSpin->setSingleStep(dStep);
    // Set last, because a spin box rounds and clamps a value to the precision and range it has at
    // that moment. Raising the maximum afterwards would not bring back a value already cut down.
    pSpin->setValue(dValue);
    return pSpin;
}

QCheckBox* MakeCheckBox(QWidget* pParent, const char* szName)
{
    QCheckBox* pCheck = new QCheckBox(pParent);
    pCheck->setObjectName(szName);
    return pCheck;
}
} // namespace

void Ui_CollisionObjectDialog::setupUi(QDialog* pDialog)
{
    // A name the caller already gave the dialog is kept, so style sheets or lookups that use it go
    // on working.
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName("CollisionObjectDialog");
    pDialog->resize(317, 314);
    pDialog->setMinimumSize(QSize(0, 0));
    pDialog->setMaximumSize(QSize(65555, 65555));
    verticalLayout = new QVBoxLayout(pDialog);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(6, 6, 6, 6);

    // Created without a parent; addLayout below hands it to verticalLayout. The expanding spacers
    // on both sides share the spare width equally and so keep the check box centred.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pwClear = MakeCheckBox(pDialog, "m_pwClear");
    horizontalLayout->addWidget(m_pwClear);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    m_pwCapsules = new QGroupBox(pDialog);
    m_pwCapsules->setObjectName("m_pwCapsules");
    // In Qt, unticking a checkable group box disables its children but keeps their values. The
    // box's own tick thus switches capsule generation, while the numbers inside stay available to
    // StoreSettings.
    m_pwCapsules->setCheckable(true);
    formLayout = MakeFormLayout(m_pwCapsules, "formLayout");
    label_3 = MakeLabel(m_pwCapsules, "label_3", true);
    m_pwNumCapsules = MakeSpinBox(m_pwCapsules, "m_pwNumCapsules", 0, 10000.0, 0.0, 3.0);
    formLayout->setWidget(0, QFormLayout::LabelRole, label_3);
    formLayout->setWidget(0, QFormLayout::FieldRole, m_pwNumCapsules);
    label_4 = MakeLabel(m_pwCapsules, "label_4", true);
    // Despite its caption this is a fraction from 0 to 1, not 0 to 100: the starting 0.5 means
    // half, and one step changes it by 0.05.
    m_pwCapsulePercentage = MakeSpinBox(m_pwCapsules, "m_pwCapsulePercentage", -1, 1.0, 0.05, 0.5);
    formLayout->setWidget(1, QFormLayout::LabelRole, label_4);
    formLayout->setWidget(1, QFormLayout::FieldRole, m_pwCapsulePercentage);
    verticalLayout->addWidget(m_pwCapsules);

    m_pwSpheres = new QGroupBox(pDialog);
    m_pwSpheres->setObjectName("m_pwSpheres");
    m_pwSpheres->setCheckable(true);
    formLayout_2 = MakeFormLayout(m_pwSpheres, "formLayout_2");
    label_6 = MakeLabel(m_pwSpheres, "label_6", false);
    m_pwLeaves = MakeCheckBox(m_pwSpheres, "m_pwLeaves");
    formLayout_2->setWidget(0, QFormLayout::LabelRole, label_6);
    formLayout_2->setWidget(0, QFormLayout::FieldRole, m_pwLeaves);
    label_7 = MakeLabel(m_pwSpheres, "label_7", false);
    m_pwForces = MakeCheckBox(m_pwSpheres, "m_pwForces");
    formLayout_2->setWidget(1, QFormLayout::LabelRole, label_7);
    formLayout_2->setWidget(1, QFormLayout::FieldRole, m_pwForces);
    label_8 = MakeLabel(m_pwSpheres, "label_8", false);
    m_pwZones = MakeCheckBox(m_pwSpheres, "m_pwZones");
    formLayout_2->setWidget(2, QFormLayout::LabelRole, label_8);
    formLayout_2->setWidget(2, QFormLayout::FieldRole, m_pwZones);
    label = MakeLabel(m_pwSpheres, "label", true);
    // Takes whole numbers up to 10000. This value, like the others given in setupUi, is only a
    // starting point that LoadSettings overwrites.
    m_pwNumSpheres = MakeSpinBox(m_pwSpheres, "m_pwNumSpheres", 0, 10000.0, 0.0, 3.0);
    formLayout_2->setWidget(3, QFormLayout::LabelRole, label);
    formLayout_2->setWidget(3, QFormLayout::FieldRole, m_pwNumSpheres);
    label_2 = MakeLabel(m_pwSpheres, "label_2", true);
    m_pwSpherePercentage = MakeSpinBox(m_pwSpheres, "m_pwSpherePercentage", -1, 1.0, 0.05, 0.75);
    formLayout_2->setWidget(4, QFormLayout::LabelRole, label_2);
    formLayout_2->setWidget(4, QFormLayout::FieldRole, m_pwSpherePercentage);
    verticalLayout->addWidget(m_pwSpheres);

    // Takes up the spare height when the dialog grows, so the groups keep together at the top and
    // the buttons stay at the bottom edge.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonBox = new QDialogButtonBox(pDialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    // Has to follow the creation of every widget, since it writes through their pointers without
    // checking them.
    retranslateUi(pDialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    // Matches slots of the dialog named on_<object>_<signal> to its children by object name. It
    // therefore comes after all names are set; renaming a widget's object name would silently
    // detach such a slot.
    QMetaObject::connectSlotsByName(pDialog);
}

// Can be called again after a language change, since it sets only texts and leaves values and
// layout alone. The context string is part of the lookup key, so changing it would lose existing
// translations.
void Ui_CollisionObjectDialog::retranslateUi(QDialog* pDialog)
{
    auto tr = [](const char* szText) { return QCoreApplication::translate("CollisionObjectDialog", szText); };
    pDialog->setWindowTitle(tr("Generate Collision Objects"));
    m_pwClear->setText(tr("Clear existing objects"));
    m_pwCapsules->setTitle(tr("Branch capsules"));
    label_3->setText(tr("Number"));
    label_4->setText(tr("Encompass percentage"));
    m_pwSpheres->setTitle(tr("Spheres"));
    label_6->setText(tr("Leaves"));
    m_pwLeaves->setText(QString());
    label_7->setText(tr("Mesh forces"));
    m_pwForces->setText(QString());
    label_8->setText(tr("Zones"));
    m_pwZones->setText(QString());
    label->setText(tr("Number"));
    label_2->setText(tr("Encompass percentage"));
}

void Ui_CollisionObjectDialog::LoadSettings(const SCollisionGenerationSettings& s)
{
    // Only the exact value 1 ticks the box. A 2 would show as unticked, and StoreSettings would
    // then write back 0.
    m_pwClear->setChecked(s.m_bClearExisting == 1);
    m_pwCapsules->setChecked(s.m_bCapsules);
    m_pwNumCapsules->setValue(s.m_nBranchCapsules);
    m_pwCapsulePercentage->setValue(s.m_fEncompassPercentage);
    m_pwSpheres->setChecked(s.m_bSpheres);
    m_pwLeaves->setChecked(s.m_bSphereLeaves);
    m_pwForces->setChecked(s.m_bSphereForces);
    m_pwZones->setChecked(s.m_bSphereZones);
    m_pwNumSpheres->setValue(s.m_nLeafSpheres);
    m_pwSpherePercentage->setValue(s.m_fLeafEncompassPercentage);
}

// Reads every control, including those in a group that is switched off, so the user's numbers are
// kept for the next time the group is enabled.
void Ui_CollisionObjectDialog::StoreSettings(SCollisionGenerationSettings& s) const
{
    s.m_bClearExisting = m_pwClear->isChecked() ? 1 : 0;
    s.m_bCapsules = m_pwCapsules->isChecked();
    // The cast drops any fraction, but this box was made with zero decimals, so its value is
    // already whole and nothing is lost. The maximum of 10000 also fits easily in an int32_t.
    s.m_nBranchCapsules = static_cast<int32_t>(m_pwNumCapsules->value());
    s.m_fEncompassPercentage = static_cast<float>(m_pwCapsulePercentage->value());
    s.m_bSpheres = m_pwSpheres->isChecked();
    s.m_bSphereLeaves = m_pwLeaves->isChecked();
    s.m_bSphereForces = m_pwForces->isChecked();
    s.m_bSphereZones = m_pwZones->isChecked();
    s.m_nLeafSpheres = static_cast<int32_t>(m_pwNumSpheres->value());
    // Written back with the precision the spin box holds, so a setting with more decimals than the
    // box keeps can come back rounded even if the user changed nothing.
    s.m_fLeafEncompassPercentage = static_cast<float>(m_pwSpherePercentage->value());
}
