#pragma once
// The form of the "Generate Collision Objects" dialog: which collision objects the tree model makes
// from the tree (branch capsules, spheres around leaves, mesh forces and zones) and how many.

class CDoubleSpinBox;
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
struct SCollisionGenerationSettings;

class Ui_CollisionObjectDialog
{
  public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* m_pwClear = nullptr;
    QGroupBox* m_pwCapsules = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label_3 = nullptr;
    CDoubleSpinBox* m_pwNumCapsules = nullptr;
    QLabel* label_4 = nullptr;
    CDoubleSpinBox* m_pwCapsulePercentage = nullptr;
    QGroupBox* m_pwSpheres = nullptr;
    QFormLayout* formLayout_2 = nullptr;
    QLabel* label_6 = nullptr;
    QCheckBox* m_pwLeaves = nullptr;
    QLabel* label_7 = nullptr;
    QCheckBox* m_pwForces = nullptr;
    QLabel* label_8 = nullptr;
    QCheckBox* m_pwZones = nullptr;
    QLabel* label = nullptr;
    CDoubleSpinBox* m_pwNumSpheres = nullptr;
    QLabel* label_2 = nullptr;
    CDoubleSpinBox* m_pwSpherePercentage = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Builds the form on the dialog (its object name only when it has none), sets the texts and wires
    // the buttons.
    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);

    // The widgets from the settings, and the settings from the widgets (the two counts as integers).
    void LoadSettings(const SCollisionGenerationSettings& rSettings);
    void StoreSettings(SCollisionGenerationSettings& rSettings) const;
};
