#pragma once
// UpgradeDialog: the modal "Upgrade" dialog that asks how selected legacy generators are replaced:
// caps, fronds and extensions for spine generators, and whether leaf generators favour individual
// control or computing speed. The caller shows only the groups of the kinds that are selected.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;

class UpgradeDialog : public QDialog
{
    Q_OBJECT

  public:
    UpgradeDialog(bool bShowSpineOptions, bool bShowLeafOptions, QWidget* pParent = nullptr);

    bool CreateCaps() const;
    bool CreateFronds() const;
    bool EnableExtensions() const;
    // "Individual control & LOD" rather than "Faster computing".
    bool FavourIndividualLeaves() const;

    QCheckBox* m_pwCaps = nullptr;
    QCheckBox* m_pwFronds = nullptr;
    QCheckBox* m_pwExtensions = nullptr;
    QComboBox* m_pwLeaves = nullptr;
    QGroupBox* m_pSpineGroup = nullptr;
    QGroupBox* m_pLeafGroup = nullptr;
};
