/*
 * The form holds one set of variance values, loaded from the first curve property and written to
 * all the collected ones. PopUp collects the properties, fills the controls and arms the undo
 * flag; after that the control signals lead to ApplyToProperties, which reads the whole form again
 * whichever control moved. The thumb wheels add no value of their own: they step the spin box
 * beside them. m_bUpdating mutes this path from construction until the first PopUp has loaded its
 * values, and again whenever the code itself sets a control.
 */
#include "editors/VarianceSettingsDialog.h"

#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "widgets/DragSpinBox.h"
#include "widgets/ThumbWheel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// The largest finite float. Spin boxes work in double, and this range lets their values be cast to
// float without overflowing.
constexpr double c_dFloatLimit = 3.4028234663852886e38;

QPointer<CVarianceSettingsDialog>& SharedDialog()
{
    // The QPointer turns null when the dialog is deleted, for instance together with its parent,
    // so Shared never returns a dangling pointer and CreateShared can build a new dialog.
    static QPointer<CVarianceSettingsDialog> s_pDialog;
    return s_pDialog;
}

QFormLayout* NewFormLayout()
{
    auto* pLayout = new QFormLayout();
    pLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pLayout->setHorizontalSpacing(4);
    pLayout->setVerticalSpacing(4);
    return pLayout;
}

CDoubleSpinBox* NewSpinBox(QWidget* pParent)
{
    auto* pBox = new CDoubleSpinBox(pParent);
    pBox->setSingleStep(0.001);
    // Three decimals match the 0.001 step of the arrows and wheels. The box rounds what is set, so
    // a property value of 0.12345 is loaded as 0.123.
    pBox->setDecimals(3);
    pBox->setRange(-c_dFloatLimit, c_dFloatLimit);
    return pBox;
}

// A thumb wheel stretched beside its spin box.
QHBoxLayout* WheelRow(CThumbWheel* pWheel, QWidget* pBox)
{
    auto* pRow = new QHBoxLayout();
    pRow->setSpacing(4);
    pRow->addWidget(pWheel, 1);
    pRow->addWidget(pBox);
    return pRow;
}
} // namespace

CVarianceSettingsDialog* CVarianceSettingsDialog::Shared()
{
    return SharedDialog();
}

void CVarianceSettingsDialog::CreateShared(QWidget* pParent)
{
    if (SharedDialog() == nullptr)
        SharedDialog() = new CVarianceSettingsDialog(pParent);
}

CVarianceSettingsDialog::CVarianceSettingsDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    BuildForm();
    connect(m_pUi->m_pwCohesion, &QSlider::valueChanged, this, &CVarianceSettingsDialog::SliderMoved);
    connect(m_pUi->m_pwFavorOutliers, &QSlider::valueChanged, this, &CVarianceSettingsDialog::SliderMoved);
    connect(m_pUi->m_pwScaleThumbwheel, &CThumbWheel::SignalValueChanged, this,
            &CVarianceSettingsDialog::SlotThumbWheelMoved);
    connect(m_pUi->m_pwOffsetThumbwheel, &CThumbWheel::SignalValueChanged, this,
            &CVarianceSettingsDialog::SlotOffsetThumbWheelMoved);
    connect(m_pUi->m_pwVarianceWheel, &CThumbWheel::SignalValueChanged, this,
            &CVarianceSettingsDialog::SlotVarianceThumbWheelMoved);
    // valueChanged can fire while digits are being typed, editingFinished on Enter or when the
    // focus leaves. An edit may therefore be applied twice, the second time with the same values.
    for (CDoubleSpinBox* pBox : {m_pUi->m_pwVariance, m_pUi->m_pwCohesionScale, m_pUi->m_pwCohesionOffset})
    {
        connect(pBox, &QDoubleSpinBox::editingFinished, this, &CVarianceSettingsDialog::SlotTextEdited);
        connect(pBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &CVarianceSettingsDialog::SlotTextChanged);
    }
    connect(m_pUi->m_pwDistribution, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CVarianceSettingsDialog::SlotDistributionChanged);
    setFocusPolicy(Qt::StrongFocus);
    // Until PopUp has loaded real values the controls hold only defaults, which must not reach a
    // property.
    m_bUpdating = true;
}

CVarianceSettingsDialog::~CVarianceSettingsDialog()
{
    // Frees only the struct of pointers; the controls belong to their Qt parents.
    delete m_pUi;
}

void CVarianceSettingsDialog::BuildForm()
{
    m_pUi = new Ui_CVarianceSettingsDialog;
    setObjectName("CVarianceSettingsDialog");
    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(4);
    pMain->setContentsMargins(4, 4, 4, 4);

    QFormLayout* pForm = NewFormLayout();
    m_pUi->m_pwVarianceWheel = new CThumbWheel(this);
    m_pUi->m_pwVarianceWheel->setObjectName("m_pwVarianceWheel");
    m_pUi->m_pwVariance = NewSpinBox(this);
    m_pUi->m_pwVariance->setObjectName("m_pwVariance");
    m_pUi->m_pwVariance->setStyleSheet(QString::asprintf("background-color:rgb(%d,%d,%d);", 181, 108, 136));
    pForm->addRow("Variance", WheelRow(m_pUi->m_pwVarianceWheel, m_pUi->m_pwVariance));

    m_pUi->m_pwDistribution = new QComboBox(this);
    m_pUi->m_pwDistribution->setObjectName("m_pwDistribution");
    m_pUi->m_pwDistribution->addItems({"Uniform (random)", "Gaussian (bell curve)"});
    pForm->addRow("Distribution", m_pUi->m_pwDistribution);

    m_pUi->m_pwFavorOutliers = new QSlider(Qt::Horizontal, this);
    m_pUi->m_pwFavorOutliers->setObjectName("m_pwFavorOutliers");
    // Positions 0 to 999 stand for 0 to 1. ApplyToProperties divides by 999, so the right end
    // gives exactly 1.
    m_pUi->m_pwFavorOutliers->setRange(0, 999);
    pForm->addRow("Favor outliers", m_pUi->m_pwFavorOutliers);
    pMain->addLayout(pForm);
    pMain->addItem(new QSpacerItem(10, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* pGroup = new QGroupBox("Cohesion", this);
    pGroup->setObjectName("m_pwCohesionGroup");
    QFormLayout* pGroupForm = NewFormLayout();
    pGroupForm->setContentsMargins(4, 4, 4, 4);
    pGroupForm->setSpacing(4);
    pGroup->setLayout(pGroupForm);
    m_pUi->m_pwCohesion = new CClickSlider(pGroup);
    m_pUi->m_pwCohesion->setObjectName("m_pwCohesion");
    m_pUi->m_pwCohesion->setOrientation(Qt::Horizontal);
    // This slider runs backwards: the left end, labelled "Cohesive", stands for cohesion 1 and the
    // right end, "Random", for 0. PopUp and ApplyToProperties both invert the value and have to
    // stay in step.
    m_pUi->m_pwCohesion->setRange(0, 999);
    auto* pCohesionRow = new QHBoxLayout();
    pCohesionRow->setSpacing(4);
    pCohesionRow->addWidget(m_pUi->m_pwCohesion, 1);
    pCohesionRow->addWidget(new QLabel("Random", pGroup));
    pGroupForm->addRow("Cohesive", pCohesionRow);

    m_pUi->m_pwScaleThumbwheel = new CThumbWheel(pGroup);
    m_pUi->m_pwScaleThumbwheel->setObjectName("m_pwScaleThumbwheel");
    m_pUi->m_pwCohesionScale = NewSpinBox(pGroup);
    m_pUi->m_pwCohesionScale->setObjectName("m_pwCohesionScale");
    pGroupForm->addRow("Scale", WheelRow(m_pUi->m_pwScaleThumbwheel, m_pUi->m_pwCohesionScale));

    m_pUi->m_pwOffsetThumbwheel = new CThumbWheel(pGroup);
    m_pUi->m_pwOffsetThumbwheel->setObjectName("m_pwOffsetThumbwheel");
    m_pUi->m_pwCohesionOffset = NewSpinBox(pGroup);
    m_pUi->m_pwCohesionOffset->setObjectName("m_pwCohesionOffset");
    pGroupForm->addRow("Offset", WheelRow(m_pUi->m_pwOffsetThumbwheel, m_pUi->m_pwCohesionOffset));
    pMain->addWidget(pGroup);
    for (CThumbWheel* pWheel :
         {m_pUi->m_pwVarianceWheel, m_pUi->m_pwScaleThumbwheel, m_pUi->m_pwOffsetThumbwheel})
        pWheel->setMinimumSize(60, 16);
}

void CVarianceSettingsDialog::PopUp(const std::vector<EyeProperty*>& vProperties, const QPoint& ptGlobal)
{
    setWindowTitle("Variance Settings");
    move(ptGlobal + QPoint(10, 0));
    // The list holds plain pointers that the dialog does not own, so the properties have to stay
    // alive for as long as controls can still change. If no curve property is found, the controls
    // keep their earlier values and edits reach nothing.
    m_vProperties.clear();
    // The IsSplineProperty test is what justifies the static_cast, which checks nothing itself.
    for (EyeProperty* pProperty : vProperties)
        if (pProperty != nullptr && pProperty->IsSplineProperty())
            m_vProperties.push_back(static_cast<CSplineProperty*>(pProperty));
    // Setting the controls emits their change signals; without the guard the first one would write
    // a half-loaded form back into the properties.
    m_bUpdating = true;
    m_bUndoPending = true;
    if (!m_vProperties.empty())
    {
        const CSplineProperty* pFirst = m_vProperties.front();
        m_pUi->m_pwVariance->setValue(pFirst->m_fVariance);
        m_pUi->m_pwDistribution->setCurrentIndex(pFirst->m_eDistribution);
        // Adding 0.5 rounds to the nearest position: 0.25 gives 249.75, then 250.25, and is cut to
        // 250.
        m_pUi->m_pwFavorOutliers->setValue(static_cast<int>(pFirst->m_fOutliers * 999.0f + 0.5f));
        // Inverted for the backwards slider: cohesion 0.25 gives 0.75 * 999 = 749.25, which is cut
        // to position 749.
        m_pUi->m_pwCohesion->setValue(static_cast<int>((1.0f - pFirst->m_fCohesion) * 999.0f));
        m_pUi->m_pwCohesionScale->setValue(pFirst->m_fCohesionScale);
        m_pUi->m_pwCohesionOffset->setValue(pFirst->m_fCohesionOffset);
    }
    m_bUpdating = false;
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    // With the text selected and focused, typing replaces the variance straight away.
    m_pUi->m_pwVariance->selectAll();
    m_pUi->m_pwVariance->setFocus();
}

void CVarianceSettingsDialog::ApplyToProperties()
{
    if (m_bUpdating)
        return;
    const float fVariance = static_cast<float>(m_pUi->m_pwVariance->value());
    const int32_t nDistribution = m_pUi->m_pwDistribution->currentIndex();
    const float fOutliers = static_cast<float>(m_pUi->m_pwFavorOutliers->value()) / 999.0f;
    const float fCohesion = 1.0f - static_cast<float>(m_pUi->m_pwCohesion->value()) / 999.0f;
    const float fScale = static_cast<float>(m_pUi->m_pwCohesionScale->value());
    const float fOffset = static_cast<float>(m_pUi->m_pwCohesionOffset->value());
    for (CSplineProperty* pProperty : m_vProperties)
    {
        EyePropertyContainer* pContainer = pProperty->GetContainer();
        // Undo is recorded for each property's container before that property is written. The flag
        // is cleared only after the loop, so the first change covers all edited properties and
        // later changes add no further step.
        if (m_bUndoPending && g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pContainer, "Variance edit", false);
        // An unchanged variance is neither written nor announced. NaN on either side counts as a
        // change.
        if (pProperty->m_fVariance != fVariance || std::isnan(pProperty->m_fVariance) || std::isnan(fVariance))
        {
            pProperty->m_fVariance = fVariance;
            pProperty->NotifyChanged();
        }
        // The cohesion values are written and announced even when equal. Each NotifyChanged comes
        // before the later fields are set, so code it runs cannot count on a complete set; the
        // container's Update follows once all six values are in place.
        pProperty->m_fCohesion = fCohesion;
        pProperty->NotifyChanged();
        pProperty->m_fCohesionScale = fScale;
        pProperty->NotifyChanged();
        pProperty->m_fCohesionOffset = fOffset;
        pProperty->NotifyChanged();
        pProperty->m_eDistribution = nDistribution;
        pProperty->m_fOutliers = fOutliers;
        if (pContainer != nullptr)
            pContainer->Update();
    }
    m_bUndoPending = false;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}

void CVarianceSettingsDialog::SliderMoved(int)
{
    ApplyToProperties();
}

void CVarianceSettingsDialog::StartSpin()
{
    if (!m_bUpdating)
        ApplyToProperties();
}

void CVarianceSettingsDialog::EndSpin()
{
    // Needs no test of its own, because ApplyToProperties returns at once while m_bUpdating is
    // set.
    ApplyToProperties();
}

// nValue counts steps of 0.001 from the box's current value and is not an absolute position: 5
// moves 1.200 to 1.205, and -5 moves it to 1.195.
void CVarianceSettingsDialog::StepSpinBox(CDoubleSpinBox* pBox, int nValue)
{
    if (m_bUpdating)
        return;
    // The guard keeps the spin box's own valueChanged from applying a second time.
    m_bUpdating = true;
    pBox->setValue(static_cast<float>(pBox->value()) + static_cast<float>(nValue) * 0.001f);
    m_bUpdating = false;
    // Has to follow the release of the guard, or the new value would stay in the box without
    // reaching the properties.
    ApplyToProperties();
}

void CVarianceSettingsDialog::SlotThumbWheelMoved(int nValue)
{
    StepSpinBox(m_pUi->m_pwCohesionScale, nValue);
}

void CVarianceSettingsDialog::SlotOffsetThumbWheelMoved(int nValue)
{
    StepSpinBox(m_pUi->m_pwCohesionOffset, nValue);
}

void CVarianceSettingsDialog::SlotVarianceThumbWheelMoved(int nValue)
{
    StepSpinBox(m_pUi->m_pwVariance, nValue);
}

void CVarianceSettingsDialog::SlotTextEdited()
{
    if (!m_bUpdating)
        ApplyToProperties();
}

void CVarianceSettingsDialog::SlotTextChanged(double)
{
    if (!m_bUpdating)
        ApplyToProperties();
}

void CVarianceSettingsDialog::SlotDistributionChanged(int)
{
    if (!m_bUpdating)
        ApplyToProperties();
}
