/*
 * Shows one material set of the active tree's library and writes the user's edits back into it.
 * RefreshControls copies the library into the controls, keeping one member row per set member,
 * matched by position; the slots go the other way, recording an undo step, changing the set and
 * then telling the model which materials changed. Season curves take a second path: the pane and
 * each row own a curve property in the pane's container, the curve editor edits these, and Compute
 * stores them in the set and in the members' materials. m_bRefreshingControls must be up whenever
 * code fills the controls, because the signals they send would otherwise be taken for edits.
 */
#include "editors/AssetMaterialSetPane.h"

#include "editors/AssetMaterialPane.h"
#include "editors/AssetPaneCommon.h"
#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The one curve property list a curve button shows.
std::vector<EyeProperty*> Shown(CSplineProperty* pProperty)
{
    return {pProperty};
}

// The curve editor lets go of a property that is about to go: an open editor showing it is closed.
void ReleaseFromCurveEditor(CSplineProperty* pProperty)
{
    // The pane keeps no pointer to the editor, so it is looked for among the top-level windows.
    // Only a dialog that lists this very property is hidden; an editor open on another curve
    // stays.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pDialog = qobject_cast<CSplineEditorDialog*>(pWidget))
            if (pDialog->GetProperties().count(pProperty) != 0)
                pDialog->hide();
}

QSpacerItem* TrailingSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Member rows

void Ui_MaterialGroupChild::setupUi(QWidget* pRow)
{
    // Each control is a direct child of the row. FindChildRow goes from the sending control to its
    // parentWidget to find the row, so a control moved into a nested widget would no longer be
    // matched to its member.
    if (pRow->objectName().isEmpty())
        pRow->setObjectName("MaterialGroupChild");
    pRow->resize(723, 58);
    gridLayout = new QGridLayout(pRow);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(4);
    gridLayout->setContentsMargins(4, 4, 4, 4);

    m_pDelete = new QToolButton(pRow);
    m_pDelete->setObjectName("m_pDelete");
    m_pDelete->setText("X");
    gridLayout->addWidget(m_pDelete, 0, 0);
    m_pMaterial = new QComboBox(pRow);
    m_pMaterial->setObjectName("m_pMaterial");
    gridLayout->addWidget(m_pMaterial, 0, 1, 1, 6);

    label = new QLabel("Weight", pRow);
    label->setObjectName("label");
    gridLayout->addWidget(label, 1, 1);
    m_pWeight = new CDoubleSpinBox(pRow);
    m_pWeight->setObjectName("m_pWeight");
    m_pWeight->setDecimals(3);
    m_pWeight->setRange(0.0, 100.0);
    m_pWeight->setSingleStep(0.001);
    // A new row starts at the weight 1, the same value AddChild gives a new member. The slots are
    // connected later, in AddChildRow, so setting it here reaches none of them.
    m_pWeight->setValue(1.0);
    m_pWeight->setMinimumWidth(75);
    m_pWeight->setSizePolicy(m_pWeight->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    gridLayout->addWidget(m_pWeight, 1, 2);
    label_2 = new QLabel("   Season", pRow);
    label_2->setObjectName("label_2");
    gridLayout->addWidget(label_2, 1, 4);
    m_pSeason = new CSplineButton(pRow);
    m_pSeason->setObjectName("m_pSeason");
    m_pSeason->setMinimumSize(60, 22);
    gridLayout->addWidget(m_pSeason, 1, 5);
    gridLayout->addItem(new QSpacerItem(483, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 6);

    m_pPreview = new QPushButton(pRow);
    m_pPreview->setObjectName("m_pPreview");
    m_pPreview->setFlat(true);
    m_pPreview->setMinimumSize(50, 50);
    m_pPreview->setIconSize(QSize(50, 50));
    // The preview spans both grid rows in the last column, beside the material combo above and the
    // weight and season below.
    gridLayout->addWidget(m_pPreview, 0, 7, 2, 1);
}

CMaterialGroupChildWidget::CMaterialGroupChildWidget(QWidget* pParent) : QWidget(pParent)
{
    setupUi(this);
}

CMaterialGroupChildWidget::~CMaterialGroupChildWidget()
{
    ReleaseSeasonCurve();
}

// Runs from the destructor and earlier from ChildMaterialDelete; the pointer set to null at the
// end makes the second call do nothing. The editor is closed first, so that it does not go on
// showing a property the container has deleted.
void CMaterialGroupChildWidget::ReleaseSeasonCurve()
{
    if (m_pSeasonCurve == nullptr)
        return;
    ReleaseFromCurveEditor(m_pSeasonCurve);
    if (EyePropertyContainer* pContainer = m_pSeasonCurve->GetContainer())
        pContainer->DeleteProperty(m_pSeasonCurve);
    m_pSeasonCurve = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

CAssetMaterialSetPane::CAssetMaterialSetPane(QWidget* pParent) : QDockWidget(pParent)
{
    SetName("Material Sets");
    BuildForm();
    m_pSeasonCurve = AddSplineProperty(this, "SeasonCurve");
    m_pSeasonCurve->SetCurveOptions(false, true);
    // Comes last because it fills the widgets BuildForm made and uses the curve property added
    // above. No library is bound yet, so it leaves the contents disabled.
    RefreshControls();
}

CAssetMaterialSetPane::~CAssetMaterialSetPane()
{
    // The rows take their curve properties out of the container before it deletes the rest.
    for (CMaterialGroupChildWidget* pRow : m_vChildRows)
        delete pRow;
    m_vChildRows.clear();
    // The pane's own property is not deleted here, since its container does that; only an editor
    // still showing it has to be closed beforehand.
    if (m_pSeasonCurve != nullptr)
        ReleaseFromCurveEditor(m_pSeasonCurve);
}

EyeGuid CAssetMaterialSetPane::GetClassGuid() const
{
    static const unsigned char c_aBytes[16] = {0x21, 0x5a, 0x8f, 0x3c, 0x4e, 0x9d, 0x7a, 0x4b,
                                               0xa6, 0xc2, 0x71, 0xe0, 0xf4, 0xb9, 0xd8, 0x53};
    return EyeGuid::FromBytes(c_aBytes);
}

std::string CAssetMaterialSetPane::GetClassName() const
{
    return "MaterialSetPane";
}

void CAssetMaterialSetPane::BuildForm()
{
    setObjectName("AssetMaterialSetPane");
    setWindowTitle("Material Sets");
    setFocusPolicy(Qt::StrongFocus);
    resize(425, 686);

    m_pContents = new QWidget(this);
    m_pContents->setObjectName("dockWidgetContents");
    auto* pMain = new QVBoxLayout(m_pContents);
    pMain->setObjectName("verticalLayout_2");
    pMain->setSpacing(4);
    pMain->setContentsMargins(4, 2, 4, 4);

    // Each menu entry carries its ECopyPaste number as data. slotCopyPaste and GetCopyPasteAction
    // go by that number and not by the position in the menu, so the order of the entries is free.
    const SAssetPaneHeader sHeader = BuildAssetPaneHeader(
        m_pContents, pMain, Qt::PointingHandCursor, nullptr,
        {{"Copy", eCopy}, {"Paste", ePaste}, {"Paste new", ePasteNew}, {"Duplicate", eDuplicate}}, this);
    m_pwDrag = sHeader.m_pwDrag;
    m_pwNameCombo = sHeader.m_pwNameCombo;
    m_pwAddRemove = sHeader.m_pwAddRemove;
    m_pwCopyPaste = sHeader.m_pwCopyPaste;
    for (size_t i = 0; i < sHeader.m_vCopyPaste.size(); ++i)
    {
        m_apCopyPaste[i] = sHeader.m_vCopyPaste[i];
        connect(m_apCopyPaste[i], &QAction::triggered, this, &CAssetMaterialSetPane::slotCopyPaste);
    }

    // The set's settings.
    auto* pSettings = new QGroupBox("Settings", m_pContents);
    pSettings->setObjectName("groupBox_2");
    auto* pSettingsRow = new QHBoxLayout(pSettings);
    pSettingsRow->setSpacing(4);
    pSettingsRow->setContentsMargins(4, 2, 4, 4);
    auto* pOverrideLabel = new QLabel("Override season", pSettings);
    pOverrideLabel->setObjectName("label_3");
    pSettingsRow->addWidget(pOverrideLabel);
    m_pOverrideSeason = new QCheckBox(pSettings);
    m_pOverrideSeason->setObjectName("m_pOverrideSeason");
    pSettingsRow->addWidget(m_pOverrideSeason);
    m_pwSeason_2 = new CSplineButton(pSettings);
    m_pwSeason_2->setObjectName("CurveButton");
    m_pwSeason_2->setMinimumSize(60, 22);
    pSettingsRow->addWidget(m_pwSeason_2);
    pSettingsRow->addStretch(1);
    pMain->addWidget(pSettings);

    // The members.
    m_pChildren = new QGroupBox("Members", m_pContents);
    m_pChildren->setObjectName("m_pChildren");
    auto* pChildrenLayout = new QVBoxLayout(m_pChildren);
    pChildrenLayout->setSpacing(4);
    pChildrenLayout->setContentsMargins(4, 2, 4, 4);
    auto* pAddRow = new QHBoxLayout;
    pAddRow->addStretch(1);
    m_pAddChild = new QPushButton("Add", m_pChildren);
    m_pAddChild->setObjectName("m_pAddChild");
    pAddRow->addWidget(m_pAddChild);
    pAddRow->addStretch(1);
    pChildrenLayout->addLayout(pAddRow);
    m_pChildrenScroll = new QScrollArea(m_pChildren);
    m_pChildrenScroll->setObjectName("m_pChildrenScroll");
    m_pChildrenScroll->setWidgetResizable(true);
    m_pChildrenContents = new QWidget;
    m_pChildrenContents->setObjectName("scrollAreaWidgetContents_2");
    m_pChildrenLayout = new QVBoxLayout(m_pChildrenContents);
    m_pChildrenLayout->setObjectName("verticalLayout_8");
    m_pChildrenLayout->setSpacing(0);
    m_pChildrenLayout->setContentsMargins(0, 0, 0, 0);
    // The layout ends in a spacer from the start, since AddChildRow takes the last item off and
    // puts a new spacer below the row it adds.
    m_pChildrenLayout->addItem(TrailingSpacer());
    m_pChildrenScroll->setWidget(m_pChildrenContents);
    pChildrenLayout->addWidget(m_pChildrenScroll, 1);
    pMain->addWidget(m_pChildren, 1);
    setWidget(m_pContents);

    // currentIndexChanged here and toggled below are also sent when code sets the control, so both
    // slots test m_bRefreshingControls before they act.
    connect(m_pwNameCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialSetPane::NameComboChange);
    connect(m_pwAddRemove, &QPushButton::clicked, this, &CAssetMaterialSetPane::AddRemove);
    // Connected to pressed because a drag has to begin while the mouse button is held; clicked
    // would come only after its release.
    connect(m_pwDrag, &QPushButton::pressed, this, &CAssetMaterialSetPane::Drag);
    connect(m_pAddChild, &QPushButton::clicked, this, &CAssetMaterialSetPane::AddChild);
    connect(m_pOverrideSeason, &QCheckBox::toggled, this, &CAssetMaterialSetPane::OverrideChanged);
    connect(m_pwSeason_2, &QPushButton::clicked, this, &CAssetMaterialSetPane::SlotSeasonCurve);
}

QAction* CAssetMaterialSetPane::GetCopyPasteAction(int nData) const
{
    return FindActionWithData(m_pwCopyPaste->actions(), nData);
}

// ---------------------------------------------------------------------------------------------
// Binding and refresh

void CAssetMaterialSetPane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // The first set that holds the material the model's last pick found is shown.
    if (m_pAssets != nullptr && pModel->m_nPickedAssetId != -1)
    {
        // The result is used as a row of the name combo, which lists sets only, and is no position
        // in the material list. With the materials plain, set A, plain, set B, set B is row 1
        // while its list position is 3.
        const int nEntry =
            FindMaterialEntry(*m_pAssets, true,
                              [&](const CAssets::SMaterial& rSet)
                              {
                                  return std::any_of(rSet.m_vMembers.begin(), rSet.m_vMembers.end(),
                                                     [&](const CAssets::SMaterialMember& r)
                                                     { return r.m_nID == pModel->m_nPickedAssetId; });
                              });
        // With the flag up NameComboChange ignores the new row; the refresh at the end of this
        // method reads the library once for everything.
        m_bRefreshingControls = true;
        if (nEntry >= 0 && nEntry < m_pwNameCombo->count())
            m_pwNameCombo->setCurrentIndex(nEntry);
        m_bRefreshingControls = false;
    }
    RefreshControls();
}

void CAssetMaterialSetPane::RefreshControls()
{
    m_bRefreshingControls = true;
    // Disabling the contents disables all controls in them, so without a library the single
    // controls need no setting.
    m_pContents->setEnabled(m_pAssets != nullptr);
    bool bHasSet = false;
    bool bHasPlain = false;
    if (m_pAssets != nullptr)
    {
        // One pass finds whether there is a set to edit and whether there is a plain material that
        // could become a member.
        for (const CAssets::SMaterial& rMaterial : m_pAssets->GetMaterials())
            (rMaterial.m_bIsGroup ? bHasSet : bHasPlain) = true;
        // This sweep sets every descendant alike, so it has to come before the lines that set
        // single controls, here and in FillChildRow. Placed later, it would switch season buttons
        // and the Add button back on.
        for (QWidget* pWidget : m_pContents->findChildren<QWidget*>())
            pWidget->setEnabled(bHasSet);
        // These two stay usable in a library without sets, as they are the ways to get a first
        // one: through the dialog or by Paste new. Paste needs both a current set and a held copy,
        // Paste new only the copy.
        m_pwAddRemove->setEnabled(true);
        m_pwCopyPaste->setEnabled(true);
        GetCopyPasteAction(eCopy)->setEnabled(bHasSet);
        GetCopyPasteAction(ePaste)->setEnabled(bHasSet && m_bHasCopy);
        GetCopyPasteAction(ePasteNew)->setEnabled(m_bHasCopy);
        GetCopyPasteAction(eDuplicate)->setEnabled(bHasSet);
    }
    m_nCurrentSet = FillMaterialNameCombo(m_pwNameCombo, m_pAssets, true, "No material sets");
    if (m_nCurrentSet < 0)
    {
        // The member rows stay as they are, disabled.
        m_bRefreshingControls = false;
        return;
    }
    std::vector<CAssets::SMaterial>& vMaterials = m_pAssets->GetMaterials();
    // The reference points into the library's vector, so nothing from here to the end of the
    // method may add or remove a material.
    CAssets::SMaterial& rSet = vMaterials[size_t(m_nCurrentSet)];

    // One row per member, bound by position.
    while (m_vChildRows.size() > rSet.m_vMembers.size())
    {
        delete m_vChildRows.back();
        m_vChildRows.pop_back();
    }
    // The rows are added without a material; the loop below fills new and reused rows alike from
    // their members.
    while (m_vChildRows.size() < rSet.m_vMembers.size())
        AddChildRow(-1);
    m_pOverrideSeason->setChecked(rSet.m_bOverrideSeason);
    for (size_t i = 0; i < m_vChildRows.size(); ++i)
        FillChildRow(i);

    m_pSeasonCurve->GetProfileSpline() = rSet.m_cSeasonCurve;
    m_pwSeason_2->SetProperties(Shown(m_pSeasonCurve), true, false);
    // The set's own curve can be edited only while it overrides the season, and the members'
    // curves only while it does not, as FillChildRow sets their buttons the opposite way.
    m_pwSeason_2->setEnabled(rSet.m_bOverrideSeason);
    m_pAddChild->setEnabled(bHasPlain);
    // What the refresh wrote into the curve properties is no edit.
    Update();
    m_bRefreshingControls = false;
}

// Shows member i in row i, so both must exist. The flag is put back to its former value and not
// simply cleared, because RefreshControls and AddChild call this with it already up and still have
// controls to fill afterwards.
void CAssetMaterialSetPane::FillChildRow(size_t i)
{
    const bool bWasRefreshing = m_bRefreshingControls;
    m_bRefreshingControls = true;
    CMaterialGroupChildWidget* pRow = m_vChildRows[i];
    CAssets::SMaterial& rSet = m_pAssets->GetMaterials()[size_t(m_nCurrentSet)];
    const CAssets::SMaterialMember& rMember = rSet.m_vMembers[i];
    pRow->m_pWeight->setValue(rMember.m_fWeight);
    // A member whose id names no plain material, for instance after that material was removed,
    // stays in the set: its row reads <INVALID>, with an empty preview and the season button off.
    const bool bFound = FillMaterialCombo(pRow->m_pMaterial, rMember.m_nID, true);
    ShowPreview(pRow->m_pPreview, bFound ? rMember.m_nID : -1);
    // A member stores only an id and a weight; the curve shown is copied from the material itself,
    // and Compute writes it back there.
    if (bFound)
        pRow->m_pSeasonCurve->GetProfileSpline() = m_pAssets->GetMaterial(rMember.m_nID)->m_cSeasonCurve;
    pRow->m_pSeason->SetProperties(Shown(pRow->m_pSeasonCurve), true, false);
    pRow->m_pSeason->setEnabled(bFound && !rSet.m_bOverrideSeason);
    m_bRefreshingControls = bWasRefreshing;
}

// Lists the plain materials with their ids as item data and selects the given one. Returns whether
// it was found. Changing the combo sends signals, so a caller must have the refreshing flag up, as
// FillChildRow does, or fill before connecting, as AddChildRow does.
bool CAssetMaterialSetPane::FillMaterialCombo(QComboBox* pCombo, int32_t nMaterialID, bool bMarkInvalid)
{
    pCombo->clear();
    bool bFound = false;
    for (const CAssets::SMaterial& rMaterial : m_pAssets->GetMaterials())
    {
        // Sets are left out, so a set cannot be chosen as a member of another set.
        if (rMaterial.m_bIsGroup)
            continue;
        pCombo->addItem(QString::fromStdString(rMaterial.m_strName), rMaterial.m_nID);
        if (rMaterial.m_nID == nMaterialID)
        {
            pCombo->setCurrentIndex(pCombo->count() - 1);
            bFound = true;
        }
    }
    if (!bFound)
    {
        if (bMarkInvalid)
        {
            pCombo->addItem("<INVALID>", -1);
            pCombo->setCurrentIndex(pCombo->count() - 1);
        }
        else
            pCombo->setCurrentIndex(-1);
    }
    return bFound;
}

void CAssetMaterialSetPane::ShowPreview(QPushButton* pButton, int32_t nMaterialID)
{
    // The icon is cleared first, so every early return below leaves an empty button and not the
    // picture of the material shown before.
    pButton->setIcon(QIcon());
    const CAssets::SMaterial* pMaterial = nMaterialID != -1 ? m_pAssets->GetMaterial(nMaterialID) : nullptr;
    if (pMaterial == nullptr || pMaterial->m_bIsGroup || pMaterial->m_vPreview.empty())
        return;
    QPixmap cPixmap;
    if (!cPixmap.loadFromData(pMaterial->m_vPreview.data(), uint(pMaterial->m_vPreview.size()), "PNG"))
        return;
    // The thumbnail is scaled to 50 pixels times the line width, rounded to the nearest: a factor
    // of 1.25 gives 62.5, which becomes 63. Without the application object the factor is 1.
    const float fScale = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    pButton->setIcon(QIcon(cPixmap.scaledToWidth(int(fScale * 50.0f + 0.5f), Qt::SmoothTransformation)));
}

// Appends a row to the layout and to m_vChildRows; its index there ties it to a member, so the
// caller has to keep both lists equally long. An id of -1 leaves the combo without a selection.
void CAssetMaterialSetPane::AddChildRow(int iMaterialID)
{
    auto* pRow = new CMaterialGroupChildWidget;
    pRow->m_pSeason->setObjectName("CurveButton");
    // The property goes into the pane's container, so that an edit of a row's curve is handled by
    // the pane's Compute. All curve properties here share one name; the code tells them apart by
    // pointer.
    pRow->m_pSeasonCurve = AddSplineProperty(this, "SeasonCurve");
    pRow->m_pSeasonCurve->SetCurveOptions(false, true);
    if (m_pAssets != nullptr)
    {
        FillMaterialCombo(pRow->m_pMaterial, iMaterialID, false);
        ShowPreview(pRow->m_pPreview, iMaterialID);
    }
    pRow->m_pSeason->SetProperties(Shown(pRow->m_pSeasonCurve), true, false);
    pRow->m_pSeason->setEnabled(!m_pOverrideSeason->isChecked());

    // The connections come after the combo was filled above, so that filling it cannot reach
    // ChildMaterialChanged before the row is in the list.
    connect(pRow->m_pMaterial, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialSetPane::ChildMaterialChanged);
    connect(pRow->m_pDelete, &QToolButton::clicked, this, &CAssetMaterialSetPane::ChildMaterialDelete);
    connect(pRow->m_pSeason, &QPushButton::clicked, this, &CAssetMaterialSetPane::ChildMaterialSeasonCurve);
    connect(pRow->m_pWeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CAssetMaterialSetPane::ChildMaterialWeightChanged);
    connect(pRow->m_pWeight, &QDoubleSpinBox::editingFinished, this,
            &CAssetMaterialSetPane::ChildMaterialWeightDone);
    connect(pRow->m_pWeight, &CDoubleSpinBox::StartSpin, this,
            &CAssetMaterialSetPane::ChildMaterialWeightStartScroll);
    connect(pRow->m_pWeight, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialSetPane::EndScroll);
    connect(pRow->m_pPreview, &QPushButton::clicked, this,
            &CAssetMaterialSetPane::ChildMaterialPreviewClicked);

    // The row goes above a new trailing spacer.
    if (m_pChildrenLayout->count() > 0)
        if (QLayoutItem* pSpacer = m_pChildrenLayout->takeAt(m_pChildrenLayout->count() - 1))
        {
            if (pSpacer->widget() != nullptr)
                m_pChildrenLayout->addItem(pSpacer);
            else
                delete pSpacer;
        }
    m_pChildrenLayout->addWidget(pRow);
    m_pChildrenLayout->addItem(TrailingSpacer());
    // Only the spacer gets a stretch, so it takes the spare height and the rows stay together at
    // the top.
    m_pChildrenLayout->setStretch(m_pChildrenLayout->count() - 1, 10);
    m_vChildRows.push_back(pRow);
}

// Gives the row whose direct child the sender is, or -1 for a null sender or one outside the rows.
int CAssetMaterialSetPane::FindChildRow(QWidget* pSender) const
{
    if (pSender == nullptr)
        return -1;
    const auto it = std::find(m_vChildRows.begin(), m_vChildRows.end(), pSender->parentWidget());
    return it != m_vChildRows.end() ? int(it - m_vChildRows.begin()) : -1;
}

// ---------------------------------------------------------------------------------------------
// Conventions of the slots

CAssets::SMaterial* CAssetMaterialSetPane::CurrentSet()
{
    // The stored index is checked on each call, since the library can change between two
    // refreshes; an index past the end or on a plain material gives null. The pointer leads into
    // the library's vector, so fetch it again after materials were added or removed.
    if (m_pAssets == nullptr || m_nCurrentSet < 0 || m_nCurrentSet >= int(m_pAssets->GetMaterials().size()))
        return nullptr;
    CAssets::SMaterial& rSet = m_pAssets->GetMaterials()[size_t(m_nCurrentSet)];
    return rSet.m_bIsGroup ? &rSet : nullptr;
}

bool CAssetMaterialSetPane::CanEdit()
{
    return !m_bRefreshingControls && CurrentSet() != nullptr;
}

// Works only when called straight from a slot, because it depends on sender(). Besides an unknown
// sender, -1 also means that a refresh is running, that there is no current set, or that the row
// has no member, as with rows left over after the last set went.
int CAssetMaterialSetPane::SenderMember()
{
    const int i = CanEdit() ? FindChildRow(qobject_cast<QWidget*>(sender())) : -1;
    return i >= 0 && size_t(i) < CurrentSet()->m_vMembers.size() ? i : -1;
}

// The slots call this before they touch the library, so that the step can hold the state to return
// to. Calling it after the change would be too late.
void CAssetMaterialSetPane::RecordUndo(const char* szAction)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pAssets, szAction, false);
}

void CAssetMaterialSetPane::InvalidateUsers(std::set<int32_t> setMaterials)
{
    // The ids are widened by the sets that hold them: if material 7 changed and set 12 has it as a
    // member, users of both 7 and 12 are invalidated.
    if (m_pModel != nullptr && m_pAssets != nullptr)
        m_pModel->InvalidateMaterialUsers(
            CAssetMaterialPane::WithSetsHolding(*m_pAssets, std::move(setMaterials)));
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialSetPane::SetChanged()
{
    if (CAssets::SMaterial* pSet = CurrentSet())
        InvalidateUsers({pSet->m_nID});
}

// ---------------------------------------------------------------------------------------------
// The list of sets

void CAssetMaterialSetPane::NameComboChange(int iCurrentIndex)
{
    if (m_bRefreshingControls || m_pAssets == nullptr || iCurrentIndex < 0)
        return;
    // The item data, not the combo row, is the position in the library's material list that
    // m_nCurrentSet keeps. Choosing the set already shown changes nothing and is skipped.
    const QVariant vData = m_pwNameCombo->itemData(iCurrentIndex);
    if (vData.isValid() && vData.toInt() != m_nCurrentSet)
    {
        m_nCurrentSet = vData.toInt();
        RefreshControls();
    }
}

void CAssetMaterialSetPane::AddRemove()
{
    if (m_bRefreshingControls || m_pAssets == nullptr)
        return;
    m_pwAddRemove->setDown(false);
    int32_t nShow = -1;
    if (!EditAssetList(parentWidget(), *m_pAssets, true, "Material Set", "Material Sets",
                       "material sets change", CurrentSet() != nullptr ? CurrentSet()->m_nID : -1, nShow))
        return;
    // The combo has to list the new sets before one of them can be selected. The flag is down
    // again by then, so the selection goes through NameComboChange like a user's choice.
    RefreshControls();
    // The first new set is shown, else the one that was current.
    SelectMaterialEntry(m_pwNameCombo, *m_pAssets, nShow);
    SAssetPaneHost::RefreshAssetPanes();
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialSetPane::FinishNewSet()
{
    // The id maps are rebuilt before the refresh, since the rows look up their materials by id.
    m_pAssets->RebuildIndexMaps();
    RefreshControls();
    // The new set is the last set of the library.
    m_pwNameCombo->setCurrentIndex(m_pwNameCombo->count() - 1);
    // Selecting the entry refreshes through NameComboChange only when the index changes and names
    // another set; this call covers the other cases, such as the first set of a library, whose
    // entry is already current.
    RefreshControls();
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    SAssetPaneHost::RefreshAssetPanes();
}

void CAssetMaterialSetPane::slotCopyPaste(bool)
{
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_bRefreshingControls || m_pAssets == nullptr)
        return;
    const int nData = pAction->data().toInt();
    CAssets::SMaterial* pSet = CurrentSet();
    // Handled ahead of the test for a current set, because Paste new needs none.
    if (nData == ePasteNew)
    {
        if (!m_bHasCopy)
            return;
        RecordUndo("paste material set");
        AddMaterialCopy(*m_pAssets, m_sHeldCopy, m_sHeldCopy.m_strName);
        FinishNewSet();
    }
    else if (pSet == nullptr)
        return;
    else if (nData == eCopy)
    {
        // The held copy is a value, so later edits of the set do not reach it, and SetModel leaves
        // it alone. Its members are ids, looked up in whichever library is bound when it is
        // pasted.
        m_sHeldCopy = *pSet;
        m_bHasCopy = true;
        // Refreshed so that the two paste entries become available.
        RefreshControls();
    }
    else if (nData == ePaste && m_bHasCopy)
    {
        RecordUndo("paste material set");
        AssignKeepingIdentity(*pSet, m_sHeldCopy);
        RefreshControls();
        SetChanged();
        if (m_pModel != nullptr)
            m_pModel->RefreshMaterialChoices(true, true);
        SAssetPaneHost::RefreshAssetPanes();
    }
    else if (nData == eDuplicate)
    {
        RecordUndo("duplicate material set");
        AddMaterialCopy(*m_pAssets, *pSet, pSet->m_strName);
        FinishNewSet();
    }
}

// The payload names the set by its list position and its id. Null when no set is current, and Drag
// then starts nothing.
QMimeData* CAssetMaterialSetPane::MakeDragData() const
{
    if (m_pAssets == nullptr || m_nCurrentSet < 0 || m_nCurrentSet >= int(m_pAssets->GetMaterials().size()))
        return nullptr;
    return MakeMaterialDragData(m_nCurrentSet, m_pAssets->GetMaterials()[size_t(m_nCurrentSet)].m_nID);
}

void CAssetMaterialSetPane::Drag()
{
    if (!CanEdit())
        return;
    // A Qt drag takes the mouse release that would let the button up, so it is let up here.
    m_pwDrag->setDown(false);
    if (QMimeData* pData = MakeDragData())
        StartAssetDrag(this, pData);
}

// ---------------------------------------------------------------------------------------------
// The set's settings

void CAssetMaterialSetPane::OverrideChanged(bool bChecked)
{
    if (!CanEdit())
        return;
    RecordUndo("material set change");
    CurrentSet()->m_bOverrideSeason = bChecked;
    SetChanged();
    // The refresh swaps which season buttons are enabled, the set's own or those of its members.
    RefreshControls();
}

void CAssetMaterialSetPane::SlotSeasonCurve()
{
    if (!CanEdit())
        return;
    OpenSplineEditor(Shown(m_pSeasonCurve), 2, m_pwSeason_2->mapToGlobal(m_pwSeason_2->rect().topRight()));
}

void CAssetMaterialSetPane::Compute()
{
    // Filling the controls also writes curve properties; a run during that time would store values
    // that are only being loaded, so it ends here.
    CAssets::SMaterial* pSet = m_pAssets != nullptr && !m_bRefreshingControls ? CurrentSet() : nullptr;
    if (pSet == nullptr)
        return;
    // One call serves the pane's curve and those of the rows and does not say which was edited.
    // The curves are therefore written back without asking, while only properties marked as
    // modified put an id here: an edit of one member's curve, its material being 7, gives {7}.
    std::set<int32_t> setChanged;
    m_pSeasonCurve->EnsureProfileCurve();
    // Stored even while the override is off, so the curve is kept for when it is switched on.
    pSet->m_cSeasonCurve = m_pSeasonCurve->GetProfileSpline();
    m_pwSeason_2->SetProperties(Shown(m_pSeasonCurve), true, false);
    if (m_pSeasonCurve->IsModified())
        setChanged.insert(pSet->m_nID);
    // A member's curve is its material's own: every set that holds the material follows.
    for (size_t i = 0; i < m_vChildRows.size() && i < pSet->m_vMembers.size(); ++i)
    {
        CSplineProperty* pCurve = m_vChildRows[i]->m_pSeasonCurve;
        m_vChildRows[i]->m_pSeason->SetProperties(Shown(pCurve), true, false);
        CAssets::SMaterial* pMaterial = m_pAssets->GetMaterial(pSet->m_vMembers[i].m_nID);
        if (pMaterial == nullptr || pMaterial->m_bIsGroup)
            continue;
        pCurve->EnsureProfileCurve();
        pMaterial->m_cSeasonCurve = pCurve->GetProfileSpline();
        if (pCurve->IsModified())
            setChanged.insert(pMaterial->m_nID);
    }
    if (!setChanged.empty())
        InvalidateUsers(setChanged);
    SAssetPaneHost::RefreshAssetPanes();
}

// ---------------------------------------------------------------------------------------------
// Member rows

void CAssetMaterialSetPane::AddChild()
{
    if (!CanEdit() || !m_pAddChild->isEnabled())
        return;
    std::vector<CAssets::SMaterial>& vMaterials = m_pAssets->GetMaterials();
    // The first plain material in library order is the starting choice, to be changed in the new
    // row's combo; with none there is nothing to add.
    const auto itPlain = std::find_if(vMaterials.begin(), vMaterials.end(),
                                      [](const CAssets::SMaterial& r) { return !r.m_bIsGroup; });
    if (itPlain == vMaterials.end())
        return;
    RecordUndo("child material change");
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    CAssets::SMaterial* pSet = CurrentSet();
    // The member comes before its row, because FillChildRow reads the member at the new row's
    // index.
    pSet->m_vMembers.push_back(CAssets::SMaterialMember{itPlain->m_nID, 1.0f});
    m_bRefreshingControls = true;
    AddChildRow(itPlain->m_nID);
    FillChildRow(m_vChildRows.size() - 1);
    // The new row's curve is its material's: no edit.
    Update();
    m_bRefreshingControls = false;
    SetChanged();
}

void CAssetMaterialSetPane::ChildMaterialChanged(int)
{
    const int i = SenderMember();
    if (i < 0)
        return;
    CAssets::SMaterial* pSet = CurrentSet();
    CMaterialGroupChildWidget* pRow = m_vChildRows[size_t(i)];
    const QVariant vData = pRow->m_pMaterial->currentData();
    // An empty selection counts as the id -1, the same value the <INVALID> entry carries.
    const int32_t nId = vData.isValid() ? vData.toInt() : -1;
    const int32_t nBefore = pSet->m_vMembers[size_t(i)].m_nID;
    if (nId == nBefore)
        return;
    RecordUndo("child material change");
    pSet->m_vMembers[size_t(i)].m_nID = nId;
    ShowPreview(pRow->m_pPreview, nId);
    RefreshControls();
    SetChanged();
}

void CAssetMaterialSetPane::ChildMaterialDelete()
{
    const int i = SenderMember();
    if (i < 0)
        return;
    CAssets::SMaterial* pSet = CurrentSet();
    RecordUndo("child material change");
    CMaterialGroupChildWidget* pRow = m_vChildRows[size_t(i)];
    // The row and, at the end, the member are erased at the same index, which keeps the rest
    // matched: with four members, deleting index 1 moves 2 and 3 down to 1 and 2 in both lists.
    m_vChildRows.erase(m_vChildRows.begin() + i);
    m_pChildrenLayout->removeWidget(pRow);
    pRow->hide();
    // The row's button is still sending its signal: the row goes later, its curve property now.
    pRow->ReleaseSeasonCurve();
    pRow->deleteLater();
    pSet->m_vMembers.erase(pSet->m_vMembers.begin() + i);
    SetChanged();
}

void CAssetMaterialSetPane::ChildMaterialPreviewClicked()
{
    const int i = SenderMember();
    if (i < 0)
        return;
    CAssets::SMaterial* pSet = CurrentSet();
    SAssetPaneHost::SelectAsset(SAssetDrop::eMaterial, pSet->m_vMembers[size_t(i)].m_nID, false);
}

void CAssetMaterialSetPane::ChildMaterialSeasonCurve()
{
    const int i = SenderMember();
    if (i < 0)
        return;
    CMaterialGroupChildWidget* pRow = m_vChildRows[size_t(i)];
    OpenSplineEditor(Shown(pRow->m_pSeasonCurve), 2,
                     pRow->m_pSeason->mapToGlobal(pRow->m_pSeason->rect().topRight()));
}

// A drag on a weight box is one undo step from its start; a typed value records its own at the end.
void CAssetMaterialSetPane::ChildMaterialWeightStartScroll()
{
    if (!CanEdit())
        return;
    RecordUndo("child material change");
    // While this is up, each value change is written straight to the member under the step just
    // recorded.
    m_bWeightDrag = true;
}

void CAssetMaterialSetPane::ChildMaterialWeightChanged(double dValue)
{
    // Outside a drag the value is ignored: typing 12.5 can report 1, 12 and 12.5, and only the
    // finished number is to be stored, by ChildMaterialWeightDone.
    const int i = m_bWeightDrag ? SenderMember() : -1;
    if (i < 0)
        return;
    CAssets::SMaterial* pSet = CurrentSet();
    pSet->m_vMembers[size_t(i)].m_fWeight = float(dValue);
    SetChanged();
}

void CAssetMaterialSetPane::ChildMaterialWeightDone()
{
    const int i = m_bWeightDrag ? -1 : SenderMember();
    if (i < 0)
        return;
    CAssets::SMaterial* pSet = CurrentSet();
    const QDoubleSpinBox* pSpin = m_vChildRows[size_t(i)]->m_pWeight;
    // editingFinished also comes with the focus leaving: no step when nothing changed.
    const float fWeight = float(pSpin->value());
    if (fWeight == pSet->m_vMembers[size_t(i)].m_fWeight)
        return;
    RecordUndo("child material change");
    pSet->m_vMembers[size_t(i)].m_fWeight = fWeight;
    SetChanged();
}

void CAssetMaterialSetPane::EndScroll()
{
    // Nothing is stored here, since each value of the drag was written as it came. From now on a
    // finished entry records its own step again.
    m_bWeightDrag = false;
}
