/*
 * Two combo boxes edit a UV-patch property directly. Refresh rebuilds the area list from the
 * property's material and selects the stored choices. The two slots go the other way: they turn a
 * picked row into a stored value, record undo, write the property, refresh the lists and ask for a
 * property bar update. The constructor leaves the area list empty, so Refresh has to run before an
 * area can be picked. m_bUpdating keeps Refresh's own list changes from being taken for user
 * choices, and m_bHasAny has to match the list on screen, because both directions convert row
 * numbers with it.
 */
#include "editors/UvPatchDialog.h"

#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/UvPatchProperty.h"
#include "model/tree/TreeModel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <string>
#include <vector>

CUvPatchDialog::CUvPatchDialog(CUvPatchProperty* pProperty, QWidget* pParent)
    : CClickAwayDialog(pParent), m_pProperty(pProperty)
{
    m_pUi = new Ui_UvPatchDialog;
    setObjectName("UvPatchDialog");
    setWindowTitle("Patch Options");
    auto* pMain = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout();
    pGrid->setColumnStretch(1, 1);
    auto AddLabel = [this, pGrid](const char* szObject, const char* szText, int nRow)
    {
        auto* pLabel = new QLabel(szText, this);
        pLabel->setObjectName(szObject);
        pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        pGrid->addWidget(pLabel, nRow, 0);
    };
    AddLabel("label_3", "UV Area", 0);
    m_pUi->m_pwMapArea = new QComboBox(this);
    m_pUi->m_pwMapArea->setObjectName("m_pwMapArea");
    pGrid->addWidget(m_pUi->m_pwMapArea, 0, 1);
    AddLabel("label", "Placement", 1);
    m_pUi->m_pwVSettingsCombo = new QComboBox(this);
    m_pUi->m_pwVSettingsCombo->setObjectName("m_pwVSettingsCombo");
    // The row number is the stored setting, since Refresh and VSettingsChanged pass it through
    // unchanged; reordering these texts would change the meaning of stored values. Filling the
    // list before the connect calls keeps the first item's index change from reaching the slot.
    m_pUi->m_pwVSettingsCombo->addItems({"Anywhere", "First"});
    pGrid->addWidget(m_pUi->m_pwVSettingsCombo, 1, 1);
    pMain->addLayout(pGrid);
    pMain->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    resize(200, 102);
    m_bUpdating = false;
    connect(m_pUi->m_pwVSettingsCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUvPatchDialog::VSettingsChanged);
    connect(m_pUi->m_pwMapArea, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUvPatchDialog::AreaOptionChanged);
}

CUvPatchDialog::~CUvPatchDialog()
{
    // The widgets are children of the dialog and are deleted by Qt; only the struct that points to
    // them is freed here.
    delete m_pUi;
}

void CUvPatchDialog::Refresh()
{
    if (m_pProperty == nullptr)
        return;
    m_bUpdating = true;
    m_pUi->m_pwVSettingsCombo->setCurrentIndex(m_pProperty->m_eVSetting);

    auto* pGenerator = dynamic_cast<CGenerator*>(m_pProperty->GetContainer());
    CAssets* pAssets = pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr
                           ? pGenerator->GetTreeModel()->GetAssets()
                           : nullptr;
    m_pUi->m_pwMapArea->clear();
    m_pUi->m_pwMapArea->addItem("Whole map");
    m_bHasAny = false;

    // Areas are offered only for a plain material or a set with a single member.
    std::vector<SMaterialSetMember> vMembers;
    GetMaterialSetMembers(pAssets, m_pProperty->m_nMaterialId, vMembers);
    // In the other cases the list keeps its single "Whole map" row and the stored index is left as
    // it is.
    if (vMembers.size() == 1)
    {
        std::vector<std::string> vAreas;
        GetMaterialUvAreas(pAssets, vMembers.front().m_nId, vAreas);
        if (vAreas.size() > 1)
        {
            m_pUi->m_pwMapArea->addItem("Any");
            m_bHasAny = true;
        }
        for (const std::string& strArea : vAreas)
            m_pUi->m_pwMapArea->addItem(QString::fromStdString(strArea));

        // The stored index is -10 for the whole map, -9 for any area and 0 upward for one area.
        // With three areas "Any" takes row 1, so area 2 sits in row 4; with one area there is no
        // "Any" and area 0 sits in row 1.
        const int32_t nIndex = m_pProperty->m_nAreaIndex;
        if (nIndex >= static_cast<int32_t>(vAreas.size()))
        {
            // This correction touches the property but records no undo step.
            m_pProperty->m_nAreaIndex = -10;
            m_pProperty->Touch();
            m_pUi->m_pwMapArea->setCurrentIndex(0);
        }
        else if (nIndex == -10)
            m_pUi->m_pwMapArea->setCurrentIndex(0);
        else if (nIndex == -9)
            m_pUi->m_pwMapArea->setCurrentIndex(m_bHasAny ? 1 : 0);
        else if (nIndex >= 0)
            m_pUi->m_pwMapArea->setCurrentIndex(nIndex + (m_bHasAny ? 2 : 1));
        else
            m_pUi->m_pwMapArea->setCurrentIndex(0);
    }
    m_bUpdating = false;
}

void CUvPatchDialog::AreaOptionChanged(int nIndex)
{
    if (m_bUpdating || m_pProperty == nullptr || nIndex < 0)
        return;
    // The reverse of the mapping in Refresh: with "Any" listed, row 1 gives -9 and row 4 gives
    // area 2; without it, row 1 gives area 0.
    int32_t nArea = -10;
    if (nIndex == 0)
        nArea = -10;
    else if (m_bHasAny)
        nArea = nIndex == 1 ? -9 : nIndex - 2;
    else
        nArea = nIndex - 1;
    // Picking the stored area again must not leave an empty undo step.
    if (nArea == m_pProperty->m_nAreaIndex)
        return;
    // Like every edit in the property bar, the change is one undo step.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pProperty->GetContainer(), "property change", false);
    m_pProperty->m_nAreaIndex = nArea;
    m_pProperty->Touch();
    Refresh();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

void CUvPatchDialog::VSettingsChanged(int nIndex)
{
    if (m_bUpdating || m_pProperty == nullptr || nIndex < 0)
        return;
    if (nIndex == m_pProperty->m_eVSetting)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pProperty->GetContainer(), "property change", false);
    m_pProperty->SetVSetting(nIndex);
    Refresh();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}
