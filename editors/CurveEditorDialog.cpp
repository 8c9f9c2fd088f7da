/*
 * Runs a pop-up window for the curves of the selected spline properties. Edit() collects those
 * properties, picks parent-level or profile curves, hands the first property to the embedded
 * editor and shows the window. Edits then go from the first property's curve to the others in
 * AnnounceCurveEdit(), while presets and the Draw button convert each selected curve themselves.
 * m_bUpdating is set while code fills the widgets, so that their signals are not taken for user
 * input. m_setProperties holds plain pointers from Edit() until Deactivated() clears them.
 */
#include "editors/CurveEditorDialog.h"

#include "editors/CurveEditor.h"
#include "editors/CurveThumbnailButton.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The function-local static is built on first call, so an opener can be registered at any point of
// start-up without depending on initialization order between source files.
TSplineEditorOpener& Opener()
{
    static TSplineEditorOpener s_fnOpener;
    return s_fnOpener;
}

// Resource icons of the preset list, by entry.
const char* const c_aszPresetIcons[EyeBezierSpline::c_nPresetCount] = {nullptr,
                                                                       ":/PRESET_MAX",
                                                                       ":/PRESET_MIN",
                                                                       nullptr,
                                                                       ":/PRESET_LINEAR_GROWTH",
                                                                       ":/PRESET_LINEAR_DECAY",
                                                                       ":/PRESET_EXP_GROWTH",
                                                                       ":/PRESET_EXP_DECAY",
                                                                       ":/PRESET_RISE",
                                                                       ":/PRESET_DROOP",
                                                                       ":/PRESET_ROUND",
                                                                       ":/PRESET_BELL",
                                                                       ":/PRESET_S_CURVE",
                                                                       ":/PRESET_CONICAL",
                                                                       ":/PRESET_FADE_IN_OUT",
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr};
} // namespace

void SetSplineEditorOpener(TSplineEditorOpener fnOpener)
{
    Opener() = std::move(fnOpener);
}

// Does nothing until an opener has been registered, so callers need no check of their own.
void OpenSplineEditor(const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal)
{
    if (Opener())
        Opener()(vProperties, nMode, ptGlobal);
}

// The form must exist before the connections, which dereference its widgets. m_bUpdating stays set
// throughout, so signals raised during construction do not run the handlers as if the user had
// acted.
CSplineEditorDialog::CSplineEditorDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    m_bUpdating = true;
    BuildForm();
    connect(m_pUi->m_pwParent, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSplineEditorDialog::Parent);
    connect(m_pUi->m_pwPresets, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSplineEditorDialog::Preset);
    for (CDoubleSpinBox* pBox : {m_pUi->m_pwX, m_pUi->m_pwY})
    {
        connect(pBox, &QDoubleSpinBox::editingFinished, this, &CSplineEditorDialog::XYEditingFinished);
        connect(pBox, &CDoubleSpinBox::StartSpin, this, &CSplineEditorDialog::XYStartScroll);
        connect(pBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &CSplineEditorDialog::XYValueChanged);
        connect(pBox, &CDoubleSpinBox::EndSpin, this, &CSplineEditorDialog::EndScroll);
    }
    connect(m_pUi->m_pwPin, &QPushButton::clicked, this, &CSplineEditorDialog::Pin);
    connect(m_pUi->m_pDraw, &QPushButton::toggled, this, &CSplineEditorDialog::ToggledDraw);
    m_pUi->m_pwPin->setChecked(false);
    setFocusPolicy(Qt::StrongFocus);
    // Return in the point's X or Y field applies the typed value and keeps the editor open for the
    // next one; Escape, Space and Enter still close it.
    m_bReturnCloses = false;
    hide();
    m_bUpdating = false;
}

// Deleting the timer here is sound although it is a child of the dialog: a QObject removes itself
// from its parent when it dies, so Qt does not delete it twice. The timer may still be null if no
// wind curve was ever shown. The widgets themselves go with the dialog, their parent.
CSplineEditorDialog::~CSplineEditorDialog()
{
    delete m_pWindTimer;
    delete m_pUi;
}

// Builds the widgets by hand, with the dialog as their parent. Pictures are read from disk
// relative to the application folder, or to the working directory without an application object; a
// picture that fails to load leaves the form usable.
void CSplineEditorDialog::BuildForm()
{
    m_pUi = new Ui_SplineEditorDialog;
    setObjectName("SplineEditorDialog");
    resize(538, 332);
    setWindowTitle("Form");
    const QString strPictures =
        QString::fromStdString((g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
                               "/../app_data/Property Bar/");

    m_pUi->verticalLayout = new QVBoxLayout(this);
    m_pUi->verticalLayout->setObjectName("verticalLayout");
    m_pUi->verticalLayout->setSpacing(4);
    m_pUi->verticalLayout->setContentsMargins(4, 4, 4, 4);
    m_pUi->horizontalLayout_2 = new QHBoxLayout();
    m_pUi->horizontalLayout_2->setObjectName("horizontalLayout_2");
    m_pUi->horizontalLayout_2->setSpacing(4);

    m_pUi->m_pParentLabel = new QLabel(this);
    m_pUi->m_pParentLabel->setObjectName("m_pParentLabel");
    m_pUi->m_pParentLabel->setToolTip("Parent level");
    m_pUi->m_pParentLabel->setText(QString());
    const QPixmap cParent(strPictures + "ParentCurve.png");
    if (!cParent.isNull())
        m_pUi->m_pParentLabel->setPixmap(
            cParent.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pParentLabel);

    m_pUi->m_pwParent = new CNoWheelComboBox(this);
    m_pUi->m_pwParent->setObjectName("m_pwParent");
    m_pUi->m_pwParent->setToolTip("Parent level");
    m_pUi->m_pwParent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pUi->m_pwParent->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pwParent);

    m_pUi->m_pDraw = new QPushButton("Draw", this);
    m_pUi->m_pDraw->setObjectName("m_pDraw");
    m_pUi->m_pDraw->setCheckable(true);
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pDraw);

    m_pUi->horizontalLayout_2->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_pUi->m_pwPresets = new CNoWheelComboBox(this);
    m_pUi->m_pwPresets->setObjectName("m_pwPresets");
    m_pUi->m_pwPresets->setToolTip("Set curve to preset");
    m_pUi->m_pwPresets->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pUi->m_pwPresets->setMaxVisibleItems(40);
    // With this policy the width follows setMinimumContentsLength() below instead of the longest
    // preset name, which keeps the closed box narrow.
    m_pUi->m_pwPresets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pUi->m_pwPresets->setIconSize(QSize(24, 16));
    // The entry's position is also the preset's number: Preset() passes the combo index straight
    // to SetPreset(), and the icon table is read with the same index. Sorting or inserting entries
    // here would apply the wrong presets. Entry 0 is only the heading.
    for (int i = 0; i < EyeBezierSpline::c_nPresetCount; ++i)
    {
        const QString strName = i == 0 ? QString("Presets") : QString(EyeBezierSpline::GetPresetName(i));
        if (c_aszPresetIcons[i] != nullptr)
            m_pUi->m_pwPresets->addItem(QIcon(c_aszPresetIcons[i]), strName);
        else
            m_pUi->m_pwPresets->addItem(strName);
    }
    // The heading shows as its picture only.
    const QPixmap cPresets(strPictures + "Presets.png");
    // Without the picture the heading keeps the word "Presets".
    if (!cPresets.isNull())
    {
        m_pUi->m_pwPresets->setItemText(0, QString());
        m_pUi->m_pwPresets->setItemIcon(0, QIcon(cPresets));
    }
    // Room for the heading's picture beside the arrow.
    m_pUi->m_pwPresets->setMinimumContentsLength(2);
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pwPresets);

    m_pUi->label_3 = new QLabel(" X", this);
    m_pUi->label_3->setObjectName("label_3");
    m_pUi->horizontalLayout_2->addWidget(m_pUi->label_3);
    m_pUi->m_pwX = new CDoubleSpinBox(this);
    m_pUi->m_pwX->setObjectName("m_pwX");
    m_pUi->label_4 = new QLabel(" Y", this);
    m_pUi->label_4->setObjectName("label_4");
    m_pUi->m_pwY = new CDoubleSpinBox(this);
    m_pUi->m_pwY->setObjectName("m_pwY");
    // The range is wide because X is shown in the units of the caller's fXMin..fXMax, not as the
    // curve's own 0..1. Three decimals also limit what value() returns: the spin box rounds what
    // it is given.
    for (CDoubleSpinBox* pBox : {m_pUi->m_pwX, m_pUi->m_pwY})
    {
        pBox->setDecimals(3);
        pBox->setRange(-9999999.0, 9999999.0);
        pBox->setSingleStep(0.001);
    }
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pwX);
    m_pUi->horizontalLayout_2->addWidget(m_pUi->label_4);
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pwY);

    m_pUi->m_pwPin = new QPushButton(this);
    m_pUi->m_pwPin->setObjectName("m_pwPin");
    m_pUi->m_pwPin->setCheckable(true);
    const QPixmap cPin(strPictures + "pin.png");
    if (!cPin.isNull())
        m_pUi->m_pwPin->setIcon(QIcon(cPin));
    else
        m_pUi->m_pwPin->setText("Pin");
    m_pUi->m_pwPin->setToolTip("Pin this curve editor so it doesn't go away.");
    m_pUi->horizontalLayout_2->addWidget(m_pUi->m_pwPin);

    m_pUi->verticalLayout->addLayout(m_pUi->horizontalLayout_2);
    m_pUi->m_pwEditor = new CBezierSplineEditor(this);
    m_pUi->m_pwEditor->setObjectName("m_pwEditor");
    m_pUi->m_pwEditor->setMinimumSize(100, 100);
    m_pUi->m_pwEditor->SetDialog(this);
    // Stretch 1 gives the extra height to the editor when the window grows; the row of controls
    // has no stretch.
    m_pUi->verticalLayout->addWidget(m_pUi->m_pwEditor, 1);
}

// Finds the curve that the current mode and level select in the given property; the pointer leads
// into the property, so writing through it edits the property. A missing level is created first:
// level 2 makes the list at least 3 long and returns entry 2. A negative level counts as 0. Null
// comes back only for a null property.
EyeBezierSpline* CSplineEditorDialog::GetEditedCurve(CSplineProperty* pProperty)
{
    if (pProperty == nullptr)
        return nullptr;
    if (m_bProfileMode)
        return &pProperty->GetProfileSpline();
    const int nLevel = std::max(0, m_pUi->m_pwEditor->GetParentLevel());
    pProperty->EnsureParentCurveCount(nLevel + 1);
    return &pProperty->m_vParentCurves[nLevel];
}

// The pin button is left out on purpose of the list, so it keeps working when there is no curve to
// edit.
void CSplineEditorDialog::SetControlsEnabled(bool bEnabled)
{
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             m_pUi->m_pParentLabel, m_pUi->m_pwParent, m_pUi->m_pDraw, m_pUi->m_pwPresets, m_pUi->label_3,
             m_pUi->m_pwX, m_pUi->label_4, m_pUi->m_pwY, m_pUi->m_pwEditor})
        pWidget->setEnabled(bEnabled);
}

// Returns how many levels to offer, at least 1 even for an empty set. A single property also fills
// the names and modified flags, one per generator level. With several properties both vectors stay
// empty and the largest count wins: counts of 2 and 4 give 4, so a level may lie beyond what one
// of them uses.
int CSplineEditorDialog::ListParentLevels(const std::set<CSplineProperty*>& setProperties,
                                          std::vector<std::string>& vNames, std::vector<bool>& vModified)
{
    vNames.clear();
    vModified.clear();
    if (setProperties.size() == 1)
    {
        CSplineProperty* pProperty = *setProperties.begin();
        const std::vector<CGenerator*> vLevels = ListParentLevelGenerators(pProperty);
        for (size_t i = 0; i < vLevels.size(); ++i)
        {
            vNames.push_back(vLevels[i]->GetName());
            // The stored curves can be fewer than the levels; a level without a curve counts as
            // unmodified, and the size test must come first to keep the index in range.
            vModified.push_back(i < pProperty->m_vParentCurves.size() &&
                                !pProperty->m_vParentCurves[i].IsFlatOne());
        }
        return std::max(1, static_cast<int>(vNames.size()));
    }
    int nLevels = 1;
    for (CSplineProperty* pProperty : setProperties)
        nLevels = std::max(nLevels, CountParentLevels(pProperty));
    return nLevels;
}

// Shows the window for the given properties. fXMin and fXMax are the values that the curve's 0 and
// 1 stand for in the X field. nParentLevel counts from 0 and is used only with mode 1. The result
// is false on every path, so it says nothing about success.
bool CSplineEditorDialog::Edit(const std::vector<EyeProperty*>& vProperties, int nMode,
                               const QPoint& ptGlobal, float fXMin, float fXMax, int nParentLevel)
{
    if (m_bUpdating)
        return false;
    // The timer may still run for the curve shown before; it is started again at the end only if
    // the new curve wants it.
    if (m_pWindTimer != nullptr)
        m_pWindTimer->stop();
    m_bWindTimerWanted = false;
    m_bUpdating = true;
    m_fXMin = fXMin;
    m_fXMax = fXMax;

    // The set drops duplicates and orders by address, so the "first" property, whose curve is
    // shown and copied to the others, need not be the first one in vProperties.
    std::set<CSplineProperty*> setProperties;
    for (EyeProperty* pProperty : vProperties)
        if (pProperty != nullptr && pProperty->IsSplineProperty())
            setProperties.insert(static_cast<CSplineProperty*>(pProperty));
    // Brings all lists to the length of the longest, so one level index is valid in each: lists of
    // 1 and 3 curves both end with at least 3.
    size_t nMost = 0;
    for (CSplineProperty* pProperty : setProperties)
        nMost = std::max(nMost, pProperty->m_vParentCurves.size());
    for (CSplineProperty* pProperty : setProperties)
        pProperty->EnsureParentCurveCount(static_cast<int>(nMost));

    std::vector<std::string> vNames;
    std::vector<bool> vModified;
    const int nLevels = ListParentLevels(setProperties, vNames, vModified);
    CBezierSplineEditor* pEditor = m_pUi->m_pwEditor;
    pEditor->m_fActiveLod = 0.0f;
    // Any other mode keeps the kind of curve used last.
    if (nMode == 1)
        m_bProfileMode = false;
    else if (nMode == 2)
        m_bProfileMode = true;

    CSplineProperty* pFirst = setProperties.empty() ? nullptr : *setProperties.begin();
    int nLevel = 0;
    if (pFirst != nullptr)
    {
        SetControlsEnabled(true);
        if (!pFirst->m_bUseParentCurves && !pFirst->m_bUseProfileCurve)
        {
            pEditor->SetProperty(nullptr, m_bProfileMode, false);
            pEditor->RebuildPoints();
            pEditor->ZoomToItems(false);
        }
        else
        {
            // A kind of curve the property does not use is swapped for the other one. At least one
            // is in use in this branch, so the mode ends on a usable curve.
            if (m_bProfileMode && !pFirst->m_bUseProfileCurve)
                m_bProfileMode = false;
            else if (!m_bProfileMode && !pFirst->m_bUseParentCurves)
                m_bProfileMode = true;
            // The first custom level is looked for among the levels the list offers, so it is
            // always one of them.
            if (pFirst->m_bUseParentCurves)
                pFirst->FindFirstCustomParentCurve(nLevel, nLevels);
            // nLevels is at least 1, so the bounds are in order, as std::clamp requires. Without
            // parent curves nLevel is still 0.
            nLevel = std::clamp(nLevel, 0, nLevels - 1);
            pEditor->SetProperty(pFirst, m_bProfileMode, pFirst->m_bGenerationCurve);
            pEditor->SetCurveIndex(m_bProfileMode ? 0 : nLevel);
            pEditor->RebuildPoints();
            // Opening the same property in the same mode again keeps the user's zoom.
            if (pFirst != m_pShownProperty || m_bProfileMode != m_bShownProfile)
                pEditor->ZoomToItems(false);
        }
    }
    else
    {
        m_bProfileMode = false;
        pEditor->SetProperty(nullptr, false, false);
        pEditor->RebuildPoints();
        pEditor->ZoomToItems(false);
        SetControlsEnabled(false);
    }
    m_pShownProperty = pFirst;
    m_bShownProfile = m_bProfileMode;
    // Has to come before SetDrawChecked() below: a change of the button runs ToggledDraw(), which
    // works on m_setProperties and would otherwise convert the curves of the previous selection.
    m_setProperties = setProperties;
    pEditor->update();

    // A property "Length" in a container "Branch" reads "Curve - Branch.Length.Parent"; three
    // profile curves read "Curve - (3 selected).Profile".
    QString strTitle = "Curve";
    if (setProperties.size() >= 2)
        strTitle += QString(" - (%1 selected)").arg(setProperties.size());
    else if (pFirst != nullptr)
        strTitle +=
            " - " +
            QString::fromStdString(pFirst->GetContainer() != nullptr ? pFirst->GetContainer()->GetName()
                                                                     : std::string()) +
            "." + QString::fromStdString(pFirst->GetName());
    if (pFirst != nullptr)
    {
        if (m_bProfileMode)
            strTitle += pFirst->m_bProfileIsDistribution ? ".Distribution" : ".Profile";
        else
            strTitle += ".Parent";
        m_bWindTimerWanted = pFirst->m_bWindCurve;
        if (EyeBezierSpline* pCurve = GetEditedCurve(pFirst))
            SetDrawChecked(pCurve->IsFrozen());
    }
    setWindowTitle(strTitle);

    // Clearing and refilling change the current index several times; m_bUpdating is still set, so
    // Parent() ignores it all.
    m_pUi->m_pwParent->clear();
    if (pFirst != nullptr && !m_bProfileMode && pFirst->m_bUseParentCurves)
    {
        m_pUi->m_pwParent->setEnabled(true);
        m_pUi->m_pParentLabel->setEnabled(true);
        for (int j = 1; j <= nLevels; ++j)
        {
            QString strEntry;
            // A named entry ends with its marker: a modified second level called "Twigs" reads "2
            // - Twigs*", an unmodified one ends in a blank. That blank holds the place where
            // MarkParentLevel() later writes the star.
            if (j - 1 < static_cast<int>(vNames.size()))
                strEntry = QString("%1 - %2%3")
                               .arg(j)
                               .arg(QString::fromStdString(vNames[j - 1]))
                               .arg(vModified[j - 1] ? "*" : " ");
            else
                strEntry = QString("  %1").arg(j);
            m_pUi->m_pwParent->addItem(strEntry);
        }
        if (nLevel >= 0 && nLevel < nLevels)
            m_pUi->m_pwParent->setCurrentIndex(nLevel);
        m_pUi->m_pwParent->adjustSize();
    }
    else
    {
        m_pUi->m_pwParent->setEnabled(false);
        m_pUi->m_pParentLabel->setEnabled(false);
    }
    // Must be cleared before the level is selected further down, or Parent() would ignore that
    // selection and the editor would stay on the other level.
    m_bUpdating = false;
    // Undoes the read-only state that Deactivated() leaves on a pinned window.
    pEditor->m_bReadOnly = false;

    // A pinned window stays where the user put it.
    if (!m_bPinned)
    {
        move(ptGlobal);
        KeepWidgetOnScreen(this);
    }
    // The level asked for takes precedence over the first custom one found above. The change of
    // index runs Parent(), which switches the editor; if the level is already current there is no
    // signal and none is needed.
    if (nMode == 1 && nParentLevel >= 0 && nParentLevel < nLevels)
        m_pUi->m_pwParent->setCurrentIndex(nParentLevel);
    showNormal();
    raise();
    activateWindow();
    setFocus();
    // The timer is made once and reused. At 30 ms it repaints the editor about 33 times a second
    // while a wind curve is shown.
    if (m_bWindTimerWanted)
    {
        if (m_pWindTimer == nullptr)
        {
            m_pWindTimer = new QTimer(this);
            connect(m_pWindTimer, &QTimer::timeout, this, &CSplineEditorDialog::UpdateWindStrength);
        }
        m_pWindTimer->start(30);
    }
    return false;
}

void CSplineEditorDialog::RefreshEditor()
{
    m_pUi->m_pwEditor->RebuildPoints();
    m_pUi->m_pwEditor->update();
}

// Has to be called before the curves are changed, so that the recorded state is the old one. It
// adds an entry for each selected property's container.
void CSplineEditorDialog::RecordUndo()
{
    if (m_bUpdating || g_pSysApp == nullptr)
        return;
    for (CSplineProperty* pProperty : m_setProperties)
        g_pSysApp->AddUndo(pProperty->GetContainer(), "curve edit", false);
}

// A generator knows its model directly, a node reaches it through its generator. Null results for
// a null property, another kind of container or a node without a generator, and callers must
// expect it.
CTreeModel* CSplineEditorDialog::FindModel(CSplineProperty* pProperty)
{
    EyePropertyContainer* pContainer = pProperty != nullptr ? pProperty->GetContainer() : nullptr;
    if (auto* pGenerator = dynamic_cast<CGenerator*>(pContainer))
        return pGenerator->GetTreeModel();
    if (auto* pNode = dynamic_cast<CNode*>(pContainer))
        return pNode->GetGenerator() != nullptr ? pNode->GetGenerator()->GetTreeModel() : nullptr;
    return nullptr;
}

// Only the first property's model is asked. Without an application, a selection or a model the
// answer is false, so the edit is announced at once.
bool CSplineEditorDialog::WaitsForRunningPass()
{
    if (m_setProperties.empty() || g_pSysApp == nullptr || !g_pSysApp->IsNavigating(0))
        return false;
    CTreeModel* pModel = FindModel(*m_setProperties.begin());
    return pModel != nullptr && pModel->IsProgressivePassPending();
}

// When this returns early, all of AnnounceCurveEdit() is put off: the other selected properties,
// the notifications, the star in the level list and the redraw.
void CSplineEditorDialog::CurveEdited(bool bModified, bool)
{
    // While the mouse drags and the model still works through a time-sliced pass, the pass is left
    // to finish: the edit reaches the model with a later move or the release. (Looked at before the
    // edit is announced, which abandons a running pass.)
    if (WaitsForRunningPass())
    {
        // A drag of the X/Y fields has no release of its own in the editor: its end announces it.
        m_bFieldEditWaiting = m_bSpinning;
        return;
    }
    AnnounceCurveEdit(bModified);
}

// Passes a finished change on in a fixed order: the application first, then the copies to the
// other properties, then the notifications. Copying everything before the first notification means
// no listener sees a half-updated selection. With an empty selection only the application is told.
void CSplineEditorDialog::AnnounceCurveEdit(bool bModified)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->NotifyPropertyEdited();
    if (m_setProperties.empty())
        return;
    CSplineProperty* pFirst = *m_setProperties.begin();
    EyeBezierSpline* pFirstCurve = GetEditedCurve(pFirst);
    // The whole curve is copied, not just the moved point, so the other properties lose their own
    // shape in this level or profile.
    if (m_setProperties.size() >= 2 && pFirstCurve != nullptr)
        for (CSplineProperty* pProperty : m_setProperties)
            if (pProperty != pFirst)
                *GetEditedCurve(pProperty) = *pFirstCurve;
    for (CSplineProperty* pProperty : m_setProperties)
        pProperty->NotifyChanged();
    // The returned value is not used. A separate loop makes sure every property has been notified
    // before the first GetReal() runs.
    for (CSplineProperty* pProperty : m_setProperties)
        pProperty->GetReal();
    MarkParentLevel(bModified);
    // The curves now share the first one's form, so if the button changes, ToggledDraw() finds
    // nothing to convert and just rebuilds the view.
    if (pFirstCurve != nullptr)
        SetDrawChecked(pFirstCurve->IsFrozen());
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
}

void CSplineEditorDialog::SetPointFields(bool bEnableX, float fX, bool bEnableY, float fY)
{
    if (m_bUpdating || m_bTyping)
        return;
    m_bUpdating = true;
    m_pUi->m_pwX->setEnabled(bEnableX);
    m_pUi->m_pwY->setEnabled(bEnableY);
    m_pUi->m_pwX->setValue(m_fXMin + fX * (m_fXMax - m_fXMin));
    m_pUi->m_pwY->setValue(fY);
    m_bUpdating = false;
}

// Rewrites the last character of the current level's entry, so "2 - Twigs " becomes "2 - Twigs*".
// Profile curves have no level list and are skipped.
void CSplineEditorDialog::MarkParentLevel(bool bModified)
{
    if (m_bProfileMode)
        return;
    const int nIndex = m_pUi->m_pwEditor->GetParentLevel();
    if (nIndex < 0 || nIndex >= m_pUi->m_pwParent->count())
        return;
    QString strText = m_pUi->m_pwParent->itemText(nIndex);
    if (strText.length() <= 1)
        return;
    strText[strText.length() - 1] = bModified ? '*' : ' ';
    // The old value is put back instead of false, so a call made during a larger update does not
    // end that update early.
    const bool bWasUpdating = m_bUpdating;
    m_bUpdating = true;
    m_pUi->m_pwParent->setItemText(nIndex, strText);
    m_bUpdating = bWasUpdating;
}

// Index -1, which the combo box reports when it is emptied, is ignored. Each selected property
// gets the level before the editor turns to it: index 2 needs 3 curves. Choosing a level changes
// what is shown, not a curve's shape, so no undo step is recorded.
void CSplineEditorDialog::Parent(int iItem)
{
    if (m_bUpdating || iItem < 0)
        return;
    for (CSplineProperty* pProperty : m_setProperties)
        pProperty->EnsureParentCurveCount(iItem + 1);
    m_pUi->m_pwEditor->SetCurveIndex(iItem);
    m_pUi->m_pwEditor->update();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}

// Gives every selected property the chosen preset in the current level or profile. Entry 0 is the
// heading and does nothing. The undo step comes before the first change.
void CSplineEditorDialog::Preset(int iItem)
{
    if (m_bUpdating || iItem <= 0 || m_setProperties.empty())
        return;
    RecordUndo();
    m_pUi->m_pwEditor->ClearSelection();
    for (CSplineProperty* pProperty : m_setProperties)
    {
        // Not null here: Edit() puts no null pointers into the set.
        EyeBezierSpline* pCurve = GetEditedCurve(pProperty);
        // Drawn form is left first, so the preset is set on a curve made of control points.
        pCurve->SetFrozen(false);
        pCurve->SetPreset(iItem);
        pProperty->NotifyChanged();
        pProperty->GetReal();
    }
    // Comes after the loop: the curves have left drawn form already, so ToggledDraw() has nothing
    // to fit. Earlier, it would fit the old drawings and could refuse them as invalid.
    SetDrawChecked(false);
    m_pUi->m_pwEditor->RebuildPoints();
    m_pUi->m_pwEditor->ZoomToItems(false);
    m_pUi->m_pwEditor->update();
    // Back to the heading, so that picking the same preset again is a change of index and is
    // noticed.
    m_bUpdating = true;
    m_pUi->m_pwPresets->setCurrentIndex(0);
    m_bUpdating = false;
    // Preset 1 clears the level's star, any other sets it.
    MarkParentLevel(iItem != 1);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}

// setChecked() emits toggled() at once and only when the state changes, so the flag is up exactly
// while ToggledDraw() runs. The old value is restored because ToggledDraw() itself calls this
// method when a fit fails.
void CSplineEditorDialog::SetDrawChecked(bool bDraw)
{
    // The toggle that follows is part of the edit that set the button: no undo step of its own.
    const bool bWasFromCode = m_bDrawFromCode;
    m_bDrawFromCode = true;
    m_pUi->m_pDraw->setChecked(bDraw);
    m_bDrawFromCode = bWasFromCode;
}

void CSplineEditorDialog::ToggledDraw(bool bDraw)
{
    // Leaving drawn form fits control points to the drawing: the fits are tried on copies first, and
    // when any of them is no valid curve every curve stays drawn and nothing is recorded.
    std::vector<std::pair<CSplineProperty*, EyeBezierSpline>> vChanged;
    bool bValid = true;
    for (CSplineProperty* pProperty : m_setProperties)
    {
        EyeBezierSpline* pCurve = GetEditedCurve(pProperty);
        // Curves already in the wanted form are left alone, so a call that changes nothing adds no
        // undo step.
        if (pCurve == nullptr || pCurve->IsFrozen() == bDraw)
            continue;
        EyeBezierSpline cCopy = *pCurve;
        cCopy.SetFrozen(bDraw);
        if (!bDraw && !IsValidCurve(cCopy))
            bValid = false;
        vChanged.emplace_back(pProperty, cCopy);
    }
    if (!bValid)
    {
        m_pUi->m_pwEditor->SetStatusText(g_szInvalidCurve);
        EyePrintf(g_pSysApp, "<warning>%s: the drawn curve is kept\n", g_szInvalidCurve);
        // The button has already popped up and must show drawn form again. This calls
        // ToggledDraw() once more, with true, where the curves that are still drawn are skipped.
        SetDrawChecked(true);
        m_pUi->m_pwEditor->update();
        return;
    }
    // Recorded after the fits have passed and before the first curve is overwritten.
    if (!m_bDrawFromCode && !vChanged.empty())
        RecordUndo();
    for (auto& [pProperty, cCurve] : vChanged)
    {
        *GetEditedCurve(pProperty) = cCurve;
        // Leaving drawn form: the model follows the fitted curve.
        if (!bDraw)
        {
            pProperty->NotifyChanged();
            pProperty->GetReal();
        }
    }
    if (!bDraw && !vChanged.empty() && g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
    m_pUi->m_pwEditor->RebuildPoints();
    m_pUi->m_pwEditor->ZoomToItems(false);
    m_pUi->m_pwEditor->update();
}

// The click has already flipped the checkable button; setting it from m_bPinned keeps the two in
// step and emits no second clicked(). Pinning also stops the window from hiding when it loses
// activation.
void CSplineEditorDialog::Pin()
{
    m_bPinned = !m_bPinned;
    m_pUi->m_pwPin->setChecked(m_bPinned);
    m_bHideOnDeactivate = !m_bPinned;
}

void CSplineEditorDialog::UpdateWindStrength()
{
    m_pUi->m_pwEditor->repaint();
}

void CSplineEditorDialog::XYStartScroll()
{
    if (m_bUpdating)
        return;
    // The whole drag of the field is one undo step, recorded by its first move: a click that moves
    // nothing records none.
    m_bSpinning = true;
    m_bFieldUndoTaken = false;
}

// Clears the drag state even during an update. An edit held back by a running pass is announced
// here directly, not through CurveEdited(), which could put it off again with no later event to
// deliver it.
void CSplineEditorDialog::EndScroll()
{
    m_bSpinning = false;
    m_bFieldUndoTaken = false;
    if (m_bFieldEditWaiting)
    {
        m_bFieldEditWaiting = false;
        AnnounceCurveEdit(true);
    }
}

// Reverses the scaling of SetPointFields(): with a range of 10..30, a typed 15 gives (15 - 10) /
// 20 = 0.25. A typed 40 gives 1.5, held to 1 while typing and passed on as 1.5 when finished. An
// empty range gives 0 instead of dividing by zero.
void CSplineEditorDialog::ApplyTypedPosition(bool bFinished)
{
    if (m_bUpdating)
        return;
    const float fRange = m_fXMax - m_fXMin;
    float x = fRange != 0.0f ? (static_cast<float>(m_pUi->m_pwX->value()) - m_fXMin) / fRange : 0.0f;
    // While typing, the half-typed number stays on the curve's 0..1; the finished number is taken as
    // typed (a handle may reach beyond the ends), and the curve refuses a position that folds it.
    if (!bFinished)
        x = std::clamp(x, 0.0f, 1.0f);
    // The fields are not refilled from the move they cause, but the move is recorded for undo.
    // A drag of the field and a typed edit (every keystroke changes the value) are one step each:
    // the first move records it, and the step ends with the drag or when the field finishes editing.
    const bool bRecord = !m_bFieldUndoTaken;
    // While this is set, SetPointFields() returns at once, so the editor's answer to the move
    // cannot overwrite the field.
    m_bTyping = true;
    // The step counts as taken only when the position was accepted, so after a refused move the
    // next one still records. A finished edit with no step yet records its own and leaves the flag
    // down, as nothing follows that belongs to it.
    if (m_pUi->m_pwEditor->SetSelectedPosition(x, static_cast<float>(m_pUi->m_pwY->value()), bRecord) &&
        bRecord && (m_bSpinning || !bFinished))
        m_bFieldUndoTaken = true;
    m_bTyping = false;
    m_pUi->m_pwEditor->update();
}

// Runs for each keystroke and each step of a drag, hence the unfinished form of the edit. Values
// set by code arrive here too and are stopped by m_bUpdating.
void CSplineEditorDialog::XYValueChanged(double)
{
    ApplyTypedPosition(false);
}

void CSplineEditorDialog::XYEditingFinished()
{
    ApplyTypedPosition(true);
    // Ends the undo step, so the next typed value gets its own.
    m_bFieldUndoTaken = false;
}

bool CSplineEditorDialog::event(QEvent* pEvent)
{
    // The window system takes the activation away for a moment when the editor's context menu opens
    // and closes: the deactivation counts only when the dialog is still inactive a little later.
    if (pEvent->type() == QEvent::WindowDeactivate)
    {
        // Passing the dialog as context drops the call if the dialog is destroyed within the 50
        // ms. An open popup, such as a menu or a combo box list, does not count as leaving the
        // window.
        QTimer::singleShot(50, this,
                           [this]()
                           {
                               if (!isActiveWindow() && QApplication::activePopupWidget() == nullptr)
                                   Deactivated();
                           });
        // Goes past CClickAwayDialog, so its own event handling does not act on the deactivation
        // before the delay is over.
        return QWidget::event(pEvent);
    }
    return CClickAwayDialog::event(pEvent);
}

// Ends the editing session: the dialog forgets its properties, then hides or, if pinned, stays
// visible but disabled until the next Edit().
void CSplineEditorDialog::Deactivated()
{
    if (m_pWindTimer != nullptr)
        m_pWindTimer->stop();
    m_bSpinning = false;
    m_bFieldUndoTaken = false;
    // Nobody hears the dialog's own signals while it has no properties (destroyed() stays, Qt's
    // own bookkeeping relies on it).
    disconnect(this, &QDialog::finished, nullptr, nullptr);
    disconnect(this, &QDialog::accepted, nullptr, nullptr);
    disconnect(this, &QDialog::rejected, nullptr, nullptr);
    disconnect(this, &QWidget::windowTitleChanged, nullptr, nullptr);
    disconnect(this, &QWidget::customContextMenuRequested, nullptr, nullptr);
    // The pointers are not owned and may not outlive the selection. With the set empty, Preset(),
    // RecordUndo() and AnnounceCurveEdit() have no property to touch.
    m_setProperties.clear();
    m_bProfileMode = false;
    // The editor lets go of the curve as well: keys that still reach it find nothing to edit.
    m_pUi->m_pwEditor->SetProperty(nullptr, false, false);
    m_pUi->m_pwEditor->RebuildPoints();
    // Makes the next Edit() zoom to the curve again, even for the same property.
    m_pShownProperty = nullptr;
    if (m_bPinned)
    {
        // Edit() lifts this again and enables the controls when it is given a spline property.
        m_pUi->m_pwEditor->m_bReadOnly = true;
        for (QWidget* pWidget : std::initializer_list<QWidget*>{
                 m_pUi->m_pwParent, m_pUi->m_pwPresets, m_pUi->m_pwX, m_pUi->m_pwY, m_pUi->m_pwEditor,
                 m_pUi->m_pParentLabel, m_pUi->label_3, m_pUi->label_4})
            pWidget->setEnabled(false);
        setWindowTitle("Curve Editor");
    }
    else if (m_bHideOnDeactivate && CanClickAway())
    {
        hide();
    }
}
