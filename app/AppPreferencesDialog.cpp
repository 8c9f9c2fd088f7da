/*
 * Builds the four preference pages in code and converts between their controls and a preference
 * record. The constructor only creates and connects controls; the caller fills them with
 * CopyFromRecord and, once the user accepts, collects them with CopyToRecord. In between, the
 * reset buttons put defaults into the controls of one page, and the record stays untouched until
 * it is written. List positions are stored directly for most choices, while the scene unit and the
 * texture resolution are converted. Clearing the shader cache is apart from this: it marks the
 * main window directly.
 */
#include "app/AppPreferencesDialog.h"

#include "app/AppPreferences.h"
#include "app/MainWindow.h"
#include "eye/LengthUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace
{
// The box has no text of its own because the form's label column carries it. It is created without
// a parent and gets one when its layout belongs to a page, so nobody deletes it by hand.
QCheckBox* AddCheckRow(QFormLayout* pLayout, const char* pLabel, const char* pName)
{
    QCheckBox* pBox = new QCheckBox(QString());
    pBox->setObjectName(pName);
    pLayout->addRow(pLabel, pBox);
    return pBox;
}

// The position of an item is what the callers read back, so the order of the texts is part of the
// meaning of the stored value. New entries belong at the end, together with the matching count in
// ValidatePreferences.
QComboBox* AddComboRow(QFormLayout* pLayout, QWidget* pLabel, const char* pName, const QStringList& astrItems)
{
    QComboBox* pCombo = new QComboBox;
    pCombo->setObjectName(pName);
    pCombo->addItems(astrItems);
    pLayout->addRow(pLabel, pCombo);
    return pCombo;
}

QComboBox* AddComboRow(QFormLayout* pLayout, const char* pLabel, const char* pName,
                       const QStringList& astrItems)
{
    return AddComboRow(pLayout, new QLabel(pLabel), pName, astrItems);
}

// The box rounds to two decimals, so a finer value in the record comes back rounded once the
// dialog writes it: an interval of 2.504 returns as 2.5.
QDoubleSpinBox* MakeSpinBox(const char* pName, double fMin, double fMax)
{
    QDoubleSpinBox* pSpin = new QDoubleSpinBox;
    pSpin->setObjectName(pName);
    pSpin->setRange(fMin, fMax);
    pSpin->setSingleStep(0.1);
    pSpin->setDecimals(2);
    return pSpin;
}

QFormLayout* MakeFormLayout()
{
    QFormLayout* pLayout = new QFormLayout;
    pLayout->setHorizontalSpacing(5);
    pLayout->setVerticalSpacing(3);
    return pLayout;
}

// A label with the small marker that names the notes applying to its row.
QWidget* NotedLabel(const char* pText, const char* pNotes)
{
    QWidget* pWidget = new QWidget;
    QHBoxLayout* pLayout = new QHBoxLayout(pWidget);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(1);
    pLayout->addWidget(new QLabel(pText));
    QLabel* pMarker = new QLabel(pNotes);
    QFont cFont = pMarker->font();
    // Small type set against the top edge makes the marker read like a superscript beside the
    // label.
    cFont.setPointSize(7);
    pMarker->setFont(cFont);
    pMarker->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pLayout->addWidget(pMarker);
    return pWidget;
}

QPushButton* AddResetButton(QVBoxLayout* pPage, const char* pText, const char* pName)
{
    QPushButton* pButton = new QPushButton(pText);
    pButton->setObjectName(pName);
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // trigger a reset instead of OK.
    pButton->setAutoDefault(false);
    QHBoxLayout* pRow = new QHBoxLayout;
    // The stretch takes the free width and pushes the button to the right edge.
    pRow->addStretch(1);
    pRow->addWidget(pButton);
    pPage->addLayout(pRow);
    return pButton;
}
} // namespace

// Leaves the controls at their starting states, not at the user's values, so CopyFromRecord has to
// run before the dialog is shown. The window flags are listed in full to fix which title bar
// buttons are requested.
CAppPreferencesDialog::CAppPreferencesDialog(QWidget* pParent)
    : QDialog(pParent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("AppPreferences");
    setWindowTitle("Preferences");
    setModal(true);
    setSizeGripEnabled(false);
    resize(500, 361);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("tabWidget");
    pLayout->addWidget(tabWidget);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    pLayout->addWidget(buttonBox);
    // Both buttons merely close the dialog with a result. Neither writes a record, so the caller
    // has to test the result and call CopyToRecord itself.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // General
    QWidget* pGeneral = new QWidget;
    pGeneral->setObjectName("General");
    QVBoxLayout* pGeneralPage = new QVBoxLayout(pGeneral);
    QFormLayout* pForm = MakeFormLayout();
    m_pDisplayScaling = new QSlider(Qt::Horizontal);
    m_pDisplayScaling->setObjectName("m_pDisplayScaling");
    // The slider works in whole steps, so the scaling from 0 to 1 is held in thousandths: 0.25
    // stands at 250, and a page step moves it by 0.1.
    m_pDisplayScaling->setRange(0, 1000);
    m_pDisplayScaling->setPageStep(100);
    pForm->addRow("Display scaling", m_pDisplayScaling);
    m_pwWarnAboutNodeLosses = AddCheckRow(pForm, "Warn about node edit losses", "m_pwWarnAboutNodeLosses");
    m_pwMultithreading = AddCheckRow(pForm, "Use multiple processors", "m_pwMultithreading");
    m_pwAlwaysUseNativeFileDialogs =
        AddCheckRow(pForm, "Always use native file dialogs", "m_pwAlwaysUseNativeFileDialogs");
    m_pwUseBackgroundComputing = AddCheckRow(pForm, "Use background computing", "m_pwUseBackgroundComputing");
    pGeneralPage->addLayout(pForm);
    QGroupBox* pAutosave = new QGroupBox("Autosave");
    QFormLayout* pAutosaveForm = MakeFormLayout();
    // The layout is set on the group box first, so each row added afterwards gets the box as its
    // parent at once; the plain page forms pass their controls on when they are added to the page.
    pAutosave->setLayout(pAutosaveForm);
    m_pwEnableAutosave = AddCheckRow(pAutosaveForm, "Enable", "m_pwEnableAutosave");
    m_pwNotifyInConsole = AddCheckRow(pAutosaveForm, "Notify in console", "m_pwNotifyInConsole");
    // An interval of 0 would run the autosave continuously; the smallest interval is six seconds.
    m_pwAutosaveInterval = MakeSpinBox("m_pwAutosaveInterval", c_fMinAutosaveInterval, 1000.0);
    pAutosaveForm->addRow("Interval (min)", m_pwAutosaveInterval);
    pGeneralPage->addWidget(pAutosave);
    pGeneralPage->addStretch(1);
    connect(AddResetButton(pGeneralPage, "Reset General Preferences", "pResetGeneral"), &QPushButton::clicked,
            this, &CAppPreferencesDialog::ResetGeneral);
    tabWidget->addTab(pGeneral, "General");

    // Tree Window
    QWidget* pTreeWindow = new QWidget;
    pTreeWindow->setObjectName("TreeWindow");
    QVBoxLayout* pTreePage = new QVBoxLayout(pTreeWindow);
    // The same variable now points to a new form. Rows added from here on land on this page, so a
    // row for the General page has to be added further up.
    pForm = MakeFormLayout();
    // The box and its member pass through without inversion: checked means that the indicator is
    // hidden, whatever the member's name suggests.
    m_pwHighlightGeneratorsNodes =
        AddCheckRow(pForm, "Hide selection indicator on edit", "m_pwHighlightGeneratorsNodes");
    // The order of the units must match the unit numbers of eye/LengthUnits.h, because the
    // position goes straight into GetReferenceHeightInUnit, comes from FindClosestUnit, and is set
    // from c_nUnitFoot on a reset.
    m_pHeightIndicator = AddComboRow(pForm, "Scene unit", "m_pHeightIndicator",
                                     {"Kilometer", "Meter", "Centimeter", "Mile", "Yard", "Foot", "Inch"});
    m_pwTexelDensityTarget = MakeSpinBox("m_pwTexelDensityTarget", 0.0, 65536.0);
    m_pwTexelDensityTarget->setValue(256.0);
    pForm->addRow("Texel density target (texels/unit)", m_pwTexelDensityTarget);
    m_pwFanOptions = AddComboRow(pForm, "Show fan", "m_pwFanOptions", {"Always", "When wind is on", "Never"});
    pTreePage->addLayout(pForm);
    QGroupBox* pNavigation = new QGroupBox("Navigation");
    QFormLayout* pNavigationForm = MakeFormLayout();
    pNavigation->setLayout(pNavigationForm);
    m_pwReversePanning = AddCheckRow(pNavigationForm, "Reverse panning", "m_pwReversePanning");
    m_pwReverseRotating = AddCheckRow(pNavigationForm, "Reverse rotating", "m_pwReverseRotating");
    m_pwReverseZooming = AddCheckRow(pNavigationForm, "Reverse zooming", "m_pwReverseZooming");
    m_pwReverseZooming->setToolTip(
        "Off: the wheel rolled away from you zooms in, rolled toward you zooms out "
        "(as in most 3D packages); dragging zooms as it always does.\n"
        "On: both directions are swapped.");
    m_pwControlScheme = AddComboRow(pNavigationForm, "Control scheme", "m_pwControlScheme",
                                    {"Default", "Autodesk Maya", "Autodesk 3ds Max"});
    pTreePage->addWidget(pNavigation);
    pTreePage->addStretch(1);
    connect(AddResetButton(pTreePage, "Reset Tree Window Preferences", "m_pResetTreeWindow"),
            &QPushButton::clicked, this, &CAppPreferencesDialog::ResetTreeWindow);
    tabWidget->addTab(pTreeWindow, "Tree Window");

    // Property Bar
    QWidget* pPropertyBar = new QWidget;
    pPropertyBar->setObjectName("PropertyBar");
    QVBoxLayout* pBarPage = new QVBoxLayout(pPropertyBar);
    pForm = MakeFormLayout();
    m_pwGroupClick = AddComboRow(pForm, "Group click", "m_pwGroupClick", {"Reveals", "Slams to top"});
    m_pwSmoothScrolling = AddCheckRow(pForm, "Animate scrolling", "m_pwSmoothScrolling");
    m_pwUseGroupStacking = AddCheckRow(pForm, "Use group stacking", "m_pwUseGroupStacking");
    pBarPage->addLayout(pForm);
    pBarPage->addStretch(1);
    connect(AddResetButton(pBarPage, "Reset Property Bar Preferences", "pResetPropertyBar"),
            &QPushButton::clicked, this, &CAppPreferencesDialog::ResetPropertyBar);
    tabWidget->addTab(pPropertyBar, "Property Bar");

    // Render
    QWidget* pRender = new QWidget;
    pRender->setObjectName("Render");
    QVBoxLayout* pRenderPage = new QVBoxLayout(pRender);
    pForm = MakeFormLayout();
    // Position n above 0 stands for 2 to the power n samples, so position 2 is 4x. The record
    // keeps the position, not the number of samples.
    m_pwNumSamples = AddComboRow(pForm, NotedLabel("Multi-sampling", "1,2"), "m_pwNumSamples",
                                 {"Disabled", "2x", "4x", "8x"});
    // These counts follow no formula; position 3, for example, means 17 samples, and the record
    // keeps the 3.
    m_pwNumShadowSamples = AddComboRow(pForm, NotedLabel("Shadow anti-aliasing samples", "1"),
                                       "m_pwNumShadowSamples", {"1", "5", "9", "17", "25"});
    // Position 0 is 2 to the power 9. The copy methods add or subtract that 9, so a smaller size
    // put in front would need the offset changed in both of them and the limits in
    // ValidatePreferences.
    m_pMaxTextureResolution = AddComboRow(pForm, NotedLabel("Max texture resolution", "1"),
                                          "m_pMaxTextureResolution", {"512", "1024", "2048", "4096", "8192"});
    m_pCacheShadersToDisk = AddCheckRow(pForm, "Cache shaders to disk", "m_pCacheShadersToDisk");
    m_pCacheShadersToDisk->setChecked(true);
    QPushButton* pClear = new QPushButton("Clear Shader Cache");
    pClear->setObjectName("m_pClearShaderCache");
    pClear->setAutoDefault(false);
    // The empty label keeps the button in the column of the controls.
    pForm->addRow(QString(), pClear);
    connect(pClear, &QPushButton::clicked, this, &CAppPreferencesDialog::ClearShaderCache);
    pRenderPage->addLayout(pForm);
    // The texts behind the markers "1" and "2" of the labels above; the numbers are typed in both
    // places and must be kept in step.
    for (const char* pNote :
         {"1 - Applies to newly created windows.",
          "2 - Must be enabled for alpha-to-coverage (\"Best available\" transparency setting) to work.  "
          "Works "
          "only when the graphics card driver allows applications to control their anti-aliasing settings."})
    {
        QLabel* pLabel = new QLabel(pNote);
        pLabel->setWordWrap(true);
        pRenderPage->addWidget(pLabel);
    }
    pRenderPage->addStretch(1);
    connect(AddResetButton(pRenderPage, "Reset Render Preferences", "pResetRender"), &QPushButton::clicked,
            this, &CAppPreferencesDialog::ResetRender);
    tabWidget->addTab(pRender, "Render");
    tabWidget->setCurrentIndex(0);
}

void CAppPreferencesDialog::showEvent(QShowEvent* pEvent)
{
    // A size of zero is raised to the smallest one the layout allows, so the dialog opens as
    // compact as its pages permit. This overrides the size given in the constructor and any size
    // the user dragged it to before an earlier showing.
    resize(0, 0);
    QDialog::showEvent(pEvent);
}

// Call it before each showing: it refreshes every control and also forgets a slider reset left
// over from an earlier use. Setting the values by code changes the controls alone, as no control's
// change signal is connected here.
void CAppPreferencesDialog::CopyFromRecord(const SAppPreferences& s)
{
    // The conversion cuts off whatever is finer than a thousandth, so 0.2505 is shown as 250.
    m_pDisplayScaling->setValue(int(s.m_fDisplayScaling * 1000.0f));
    m_pwWarnAboutNodeLosses->setChecked(s.m_bWarnAboutNodeEditLosses);
    m_pwMultithreading->setChecked(s.m_bMultithreading);
    m_pwAlwaysUseNativeFileDialogs->setChecked(s.m_bAlwaysUseNativeFileDialog);
    m_pwUseBackgroundComputing->setChecked(s.m_bUseBackgroundComputing);
    m_pwEnableAutosave->setChecked(s.m_bEnableAutosave);
    m_pwNotifyInConsole->setChecked(s.m_bNotifyInConsole);
    m_pwAutosaveInterval->setValue(s.m_fAutosaveInterval);

    m_pwHighlightGeneratorsNodes->setChecked(s.m_bHighlightSelectedGeneratorsNodes);
    // The record holds the height of the figure in scene units, not a unit, so the list position
    // has to be worked out from that height.
    m_pHeightIndicator->setCurrentIndex(FindClosestUnit(s.m_fSizeIndicator));
    m_pwTexelDensityTarget->setValue(s.m_fTexelDensityTarget);
    m_pwFanOptions->setCurrentIndex(s.m_nFanVisibility);
    m_pwReversePanning->setChecked(s.m_bReversePanning);
    m_pwReverseRotating->setChecked(s.m_bReverseRotating);
    m_pwReverseZooming->setChecked(s.m_bReverseZooming);
    m_pwControlScheme->setCurrentIndex(s.m_eControlScheme);

    m_pwGroupClick->setCurrentIndex(s.m_iGroupClick);
    m_pwSmoothScrolling->setChecked(s.m_bSmoothScrolling);
    m_pwUseGroupStacking->setChecked(s.m_bUseGroupStacking);

    m_pwNumSamples->setCurrentIndex(s.m_nSamples);
    m_pwNumShadowSamples->setCurrentIndex(s.m_nShadowSamples);
    // Adding 0.5 before the cut rounds to the nearest exponent: 2048 gives 11, then position 2. A
    // resolution of 0 or less uses 9.0 to avoid the logarithm and shows the first entry, and the
    // clamp holds larger or smaller sizes to the five entries.
    const double fLog = s.m_nMaxTextureResolution > 0 ? std::log2(double(s.m_nMaxTextureResolution)) : 9.0;
    m_pMaxTextureResolution->setCurrentIndex(std::clamp(int(fLog + 0.5) - 9, 0, 4));
    m_pCacheShadersToDisk->setChecked(s.m_bCacheShadersToDisk);
    // The controls now mirror the record, so a pending slider reset no longer applies.
    m_bResetSliders = false;
}

// The inverse of CopyFromRecord. Pass the record currently in use rather than a fresh one: members
// without a control, such as m_bAllowAnalytics, are not written and would otherwise fall back to
// their defaults.
void CAppPreferencesDialog::CopyToRecord(SAppPreferences& s) const
{
    s.m_fDisplayScaling = float(m_pDisplayScaling->value()) * 0.001f;
    s.m_bWarnAboutNodeEditLosses = m_pwWarnAboutNodeLosses->isChecked();
    s.m_bMultithreading = m_pwMultithreading->isChecked();
    s.m_bAlwaysUseNativeFileDialog = m_pwAlwaysUseNativeFileDialogs->isChecked();
    s.m_bUseBackgroundComputing = m_pwUseBackgroundComputing->isChecked();
    s.m_bEnableAutosave = m_pwEnableAutosave->isChecked();
    s.m_bNotifyInConsole = m_pwNotifyInConsole->isChecked();
    s.m_fAutosaveInterval = float(m_pwAutosaveInterval->value());

    s.m_bHighlightSelectedGeneratorsNodes = m_pwHighlightGeneratorsNodes->isChecked();
    // The height is rebuilt from the unit alone. A stored height that lies between two units is
    // therefore replaced by the one belonging to the unit shown, even when the user changed
    // nothing.
    s.m_fSizeIndicator = GetReferenceHeightInUnit(m_pHeightIndicator->currentIndex());
    s.m_fTexelDensityTarget = float(m_pwTexelDensityTarget->value());
    s.m_nFanVisibility = m_pwFanOptions->currentIndex();
    s.m_bReversePanning = m_pwReversePanning->isChecked();
    s.m_bReverseRotating = m_pwReverseRotating->isChecked();
    s.m_bReverseZooming = m_pwReverseZooming->isChecked();
    s.m_eControlScheme = m_pwControlScheme->currentIndex();

    s.m_iGroupClick = m_pwGroupClick->currentIndex();
    s.m_bSmoothScrolling = m_pwSmoothScrolling->isChecked();
    s.m_bUseGroupStacking = m_pwUseGroupStacking->isChecked();
    // Sliders have no control on any page, so the flag carries the reset to this point. It can
    // only turn them on; without a reset the record's own choice stays.
    if (m_bResetSliders)
        s.m_bUseSliders = true;

    s.m_nSamples = m_pwNumSamples->currentIndex();
    s.m_nShadowSamples = m_pwNumShadowSamples->currentIndex();
    // Position 2 gives 2 to the power 11, which is 2048. The added 0.5 keeps a power computed
    // slightly too low from being cut to 2047.
    s.m_nMaxTextureResolution = int(std::pow(2.0, m_pMaxTextureResolution->currentIndex() + 9) + 0.5);
    s.m_bCacheShadersToDisk = m_pCacheShadersToDisk->isChecked();
}

// Reads the defaults from a fresh record, so a changed initialiser in SAppPreferences is followed
// here without an edit. The user can still cancel, since only controls change.
void CAppPreferencesDialog::ResetGeneral()
{
    const SAppPreferences sDefaults;
    m_pDisplayScaling->setValue(int(sDefaults.m_fDisplayScaling * 1000.0f));
    m_pwWarnAboutNodeLosses->setChecked(sDefaults.m_bWarnAboutNodeEditLosses);
    m_pwMultithreading->setChecked(sDefaults.m_bMultithreading);
    m_pwAlwaysUseNativeFileDialogs->setChecked(sDefaults.m_bAlwaysUseNativeFileDialog);
    m_pwUseBackgroundComputing->setChecked(sDefaults.m_bUseBackgroundComputing);
    m_pwEnableAutosave->setChecked(sDefaults.m_bEnableAutosave);
    m_pwNotifyInConsole->setChecked(sDefaults.m_bNotifyInConsole);
    m_pwAutosaveInterval->setValue(sDefaults.m_fAutosaveInterval);
}

// Partly tied to the record's initialisers and partly to fixed values: the three reverse flags and
// the control scheme are written out here and must be changed along with their defaults. The unit
// is set by its number directly, without going through a height.
void CAppPreferencesDialog::ResetTreeWindow()
{
    const SAppPreferences sDefaults;
    m_pwHighlightGeneratorsNodes->setChecked(sDefaults.m_bHighlightSelectedGeneratorsNodes);
    m_pHeightIndicator->setCurrentIndex(c_nUnitFoot);
    m_pwTexelDensityTarget->setValue(sDefaults.m_fTexelDensityTarget);
    m_pwFanOptions->setCurrentIndex(sDefaults.m_nFanVisibility);
    m_pwReversePanning->setChecked(false);
    m_pwReverseRotating->setChecked(false);
    m_pwReverseZooming->setChecked(false);
    m_pwControlScheme->setCurrentIndex(0);
}

// The values are written out rather than taken from the record's defaults, so the two must be kept
// in step. The slider flag stays set until the next CopyFromRecord, and manual changes made on the
// page afterwards do not withdraw it.
void CAppPreferencesDialog::ResetPropertyBar()
{
    m_pwUseGroupStacking->setChecked(true);
    m_pwSmoothScrolling->setChecked(true);
    m_pwGroupClick->setCurrentIndex(0);
    m_bResetSliders = true;
}

// Fixed list positions again: 4x multi-sampling, 5 shadow samples and 2048 texels, equal to the
// record's defaults of 2, 1 and 2048. Reordering a list above changes what these numbers select.
void CAppPreferencesDialog::ResetRender()
{
    m_pwNumSamples->setCurrentIndex(2);
    m_pwNumShadowSamples->setCurrentIndex(1);
    m_pMaxTextureResolution->setCurrentIndex(2);
    m_pCacheShadersToDisk->setChecked(true);
}

// Deletes no cache itself; it leaves a flag on the main window and tells the user when the
// clearing takes effect. The flag is no part of the preference record, so neither Cancel nor a
// reset takes it back.
void CAppPreferencesDialog::ClearShaderCache()
{
    // Acts at once, whether the dialog is accepted or cancelled afterwards.
    MainWindow* pMainWindow = qobject_cast<MainWindow*>(parentWidget());
    // The parent may be absent or another kind of widget; then the global application object is
    // tried. The cast gives null when that is no main window either, hence the second test before
    // the flag is set.
    if (pMainWindow == nullptr)
        pMainWindow = dynamic_cast<MainWindow*>(g_pSysApp);
    if (pMainWindow != nullptr)
        pMainWindow->m_bClearShaderCacheOnExit = true;
    QMessageBox::information(
        this, "Shader Cache",
        "The shader cache will be cleared the next time you close and restart the Grovix "
        "Vurudiz",
        QMessageBox::Ok);
}
