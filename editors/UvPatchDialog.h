#pragma once
// CUvPatchDialog: the "Patch Options" popup of a UV-patch row. It chooses which part of the row
// material's texture a node maps onto (the whole map, any of the material's UV areas or one area)
// and where the material may be placed ("Anywhere", "First"). Changes take effect at once through
// the property's touch; the row creates a new chooser, owned by its button, at every press.

#include "widgets/ClickAwayDialog.h"

class CUvPatchProperty;
class QComboBox;

struct Ui_UvPatchDialog
{
    QComboBox* m_pwMapArea = nullptr;
    QComboBox* m_pwVSettingsCombo = nullptr;
};

class CUvPatchDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    CUvPatchDialog(CUvPatchProperty* pProperty, QWidget* pParent);
    ~CUvPatchDialog() override;

    // Fills both lists from the property; an area index the material does not have is reset to the
    // whole map.
    void Refresh();

    Ui_UvPatchDialog* GetForm() const { return m_pUi; }

  public slots:
    void VSettingsChanged(int nIndex);
    void AreaOptionChanged(int nIndex);

  private:
    Ui_UvPatchDialog* m_pUi = nullptr;
    CUvPatchProperty* m_pProperty = nullptr;
    bool m_bUpdating = false;
    bool m_bHasAny = false;
};
