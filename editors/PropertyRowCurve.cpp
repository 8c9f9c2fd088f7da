// The curve row of the property bar.
#include "editors/PropertyRowCurve.h"

#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "editors/PropertyBar.h"
#include "editors/VarianceSettingsDialog.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/ThumbWheel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Only control point positions count. The x and y distances of all points are added up, and a
// total of up to 0.001 still means equal. The limit applies to the sum, not to a point: two points
// that are each 0.0006 off in x give 0.0012 and so differ. Unequal counts end the comparison
// first, which also keeps the loop's index valid for both curves.
bool SameCurve(const EyeBezierSpline& a, const EyeBezierSpline& b)
{
    if (a.GetControlPointCount() != b.GetControlPointCount())
        return false;
    float fSum = 0.0f;
    for (int i = 0; i < a.GetControlPointCount(); ++i)
    {
        const auto& p = a.GetControlPoints()[i];
        const auto& q = b.GetControlPoints()[i];
        fSum += std::fabs(p.m_vPosition.x - q.m_vPosition.x) + std::fabs(p.m_vPosition.y - q.m_vPosition.y);
    }
    return fSum <= 0.001f;
}

// The fragment ends with a semicolon, so callers can append further declarations to it.
QString Background(const QColor& c)
{
    return QString::asprintf("background-color:rgb(%d,%d,%d);", c.red(), c.green(), c.blue());
}
} // namespace

CGxiSpline::CGxiSpline()
{
    // The first curve row creates the one variance settings popup of the program.
    CVarianceSettingsDialog::CreateShared(GetApplicationMainWindow());
}

// The widgets belong to the toolbox's pool, so the row only forgets them here and deletes nothing.
// A widget added to the class needs a line here as well as an entry in CollectWidgets.
void CGxiSpline::Reset()
{
    m_pwSpinBox = nullptr;
    m_pwSlider = nullptr;
    m_pwThumbWheel = nullptr;
    m_pwRandomize = nullptr;
    m_pwVarianceButton = nullptr;
    m_pwParentCurveButton = nullptr;
    m_pwProfileCurveButton = nullptr;
    m_pwEnableCheck = nullptr;
    m_pwEnabledCombo = nullptr;
    m_pwForceNameButton = nullptr;
    // Makes the next PlaceWidgets run CreateWidgets again, as the next curve may have other flags
    // and so need other widgets.
    m_bWidgetsCreated = false;
    CGxiProperty::Reset();
}

// Null when the row has no property or one that is not a curve; the type test has to come before
// the static_cast. Callers check the result, except CreateWidgets and LoadValues, which
// PlaceWidgets calls only after its own check.
CSplineProperty* CGxiSpline::FirstCurve()
{
    EyeProperty* pProperty = GetProperty();
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Null for a curve with neither Value nor Variance, because CreateWidgets makes the spin box only
// for these.
QWidget* CGxiSpline::GetFocusWidget()
{
    return m_pwSpinBox;
}

// The list can hold null pointers: which of these widgets exist depends on the flags of the bound
// curve.
void CGxiSpline::CollectWidgets(std::vector<QWidget*>& vWidgets)
{
    CGxiProperty::CollectWidgets(vWidgets);
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{m_pwSpinBox, m_pwSlider, m_pwThumbWheel, m_pwRandomize,
                                         m_pwVarianceButton, m_pwParentCurveButton, m_pwProfileCurveButton,
                                         m_pwEnableCheck, m_pwEnabledCombo, m_pwForceNameButton})
        vWidgets.push_back(pWidget);
}

// Keeps the wheel from changing the slider's value. Returning true stops the slider from handling
// the event, and ignoring it lets Qt offer it to the parent widget instead.
bool CGxiSpline::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == m_pwSlider && pEvent->type() == QEvent::Wheel)
    {
        pEvent->ignore();
        return true;
    }
    return CGxiProperty::eventFilter(pObject, pEvent);
}

// The two flags tested here are the ones under which CreateWidgets makes the force name button. A
// force curve without m_bUseEnabled has no such button, so its label is painted as usual.
void CGxiSpline::PaintLabel(QPainter* pPainter)
{
    // A force curve shows its name on the force name button.
    if (CSplineProperty* pCurve = FirstCurve();
        pCurve != nullptr && pCurve->m_bForceCurve && pCurve->m_bUseEnabled)
        return;
    CGxiProperty::PaintLabel(pPainter);
}

QString CGxiSpline::VarianceText(float fVariance)
{
    const float v = std::fabs(fVariance);
    if (v == 0.0f)
        return "+/-";
    if (v < 1.0f)
        return QString::asprintf(".%02d", static_cast<int>(v * 100.0f + 0.5f));
    if (v < 10.0f)
        return QString::asprintf("%.1f", v);
    if (v < 1000.0f)
        return QString::asprintf("%d", static_cast<int>(v + 0.5f));
    return "+/-";
}

// Tells which field the spin box stands for. A curve with Variance alone always edits it, one with
// both only in variance mode, and one with Value alone never does. LoadValues picks the displayed
// number by an equivalent test; if the two drifted apart, a typed number would land in the field
// that is not shown.
bool CGxiSpline::EditsVariance()
{
    CSplineProperty* pCurve = FirstCurve();
    return pCurve != nullptr && pCurve->m_bUseVariance && (g_bVarianceMode || !pCurve->m_bUseValue);
}

// The curve's container is either the generator itself or a node that knows its generator. Any
// other container gives null, which the callers test for.
CGenerator* CGxiSpline::FindGenerator()
{
    CSplineProperty* pCurve = FirstCurve();
    if (pCurve == nullptr)
        return nullptr;
    EyePropertyContainer* pContainer = pCurve->GetContainer();
    if (auto* pGenerator = dynamic_cast<CGenerator*>(pContainer))
        return pGenerator;
    if (auto* pNode = dynamic_cast<CNode*>(pContainer))
        return pNode->GetGenerator();
    return nullptr;
}

// Takes from the pool only the widgets that the first curve's flags ask for and connects them. It
// runs once per binding, from PlaceWidgets, while m_bUpdating still keeps the slots quiet.
void CGxiSpline::CreateWidgets()
{
    CSplineProperty* pCurve = FirstCurve();
    if (pCurve->m_bUseValue || pCurve->m_bUseVariance)
    {
        // A slider needs a finite range that holds the Value. Every other curve gets the thumb
        // wheel, which changes the Value by relative moves and so needs no ends.
        if (HasSliderRange(pCurve))
        {
            // A page step of 250 is a quarter of the slider's 0 to 1000 positions.
            m_pwSlider = AcquireValueSlider(250);
        }
        else
        {
            m_pwThumbWheel = Acquire<CThumbWheel>();
            connect(m_pwThumbWheel, &CThumbWheel::SignalValueChanged, this, &CGxiSpline::SlotThumbWheelMoved);
            connect(m_pwThumbWheel, &CThumbWheel::SignalStartSpin, this, &CGxiProperty::StartSpin);
            connect(m_pwThumbWheel, &CThumbWheel::SignalEndSpin, this, &CGxiProperty::EndSpin);
        }
        m_pwSpinBox = AcquireValueSpinBox(pCurve->m_bIntegerValued);
        m_pMainWidget = m_pwSpinBox;
        connect(m_pwSpinBox, &QDoubleSpinBox::editingFinished, this, &CGxiSpline::EditingFinished);
        connect(m_pwSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &CGxiSpline::ValueChanged);
        auto* pObject = dynamic_cast<CGrovixBaseObject*>(pCurve->GetContainer());
        if (pObject != nullptr && pObject->HasRandomizeButton(pCurve))
        {
            m_pwRandomize = AcquireRandomizeButton();
            connect(m_pwRandomize, &QPushButton::clicked, this, &CGxiSpline::Randomize);
        }
    }
    // With Variance alone no button is needed, since the spin box then edits the Variance itself.
    if (pCurve->m_bUseValue && pCurve->m_bUseVariance)
    {
        m_pwVarianceButton = Acquire<QPushButton>("VarianceButton");
        connect(m_pwVarianceButton, &QPushButton::clicked, this, &CGxiSpline::ValueVariance);
    }
    if (pCurve->m_bUseParentCurves)
    {
        m_pwParentCurveButton = Acquire<CSplineButton>("CurveButton");
        // The last argument marks curves that differ within the selection. It is false for now;
        // LoadValues passes the real state later in the same pass.
        m_pwParentCurveButton->SetProperties(m_vBoundProperties, false, false);
        connect(m_pwParentCurveButton, &QPushButton::clicked, this, &CGxiSpline::ParentCurve);
    }
    if (pCurve->m_bUseProfileCurve)
    {
        m_pwProfileCurveButton = Acquire<CSplineButton>("CurveButton");
        m_pwProfileCurveButton->SetProperties(m_vBoundProperties, true, false);
        connect(m_pwProfileCurveButton, &QPushButton::clicked, this, &CGxiSpline::ProfileCurve);
    }
    if (pCurve->m_bUseEnabled)
    {
        if (pCurve->m_bUseEnabledCombo)
        {
            // A combo box from the pool may already hold its items, so it is filled only when
            // empty, and before the connection, so that filling it calls no slot. The order of the
            // items matters, because their index is what the curve stores: 0 for "Gen", 1 for
            // "True", 2 for "False".
            m_pwEnabledCombo = Acquire<QComboBox>();
            if (m_pwEnabledCombo->count() == 0)
                m_pwEnabledCombo->addItems({"Gen", "True", "False"});
            connect(m_pwEnabledCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    &CGxiSpline::SlotEnabledComboChanged);
        }
        else
        {
            m_pwEnableCheck = Acquire<QCheckBox>();
            // Set before the connection, so that the initial state does not arrive in Enable as an
            // edit.
            m_pwEnableCheck->setChecked(pCurve->m_bEnabled);
            connect(m_pwEnableCheck, &QCheckBox::toggled, this, &CGxiSpline::Enable);
        }
        if (pCurve->m_bForceCurve)
        {
            m_pwForceNameButton = Acquire<QPushButton>("ForceNameButton");
            m_pwForceNameButton->setFlat(true);
            m_pwForceNameButton->setText(m_strName);
            m_pwForceNameButton->setToolTip(m_strName);
            m_pwForceNameButton->setCursor(Qt::PointingHandCursor);
            if (CGenerator* pGenerator = FindGenerator())
            {
                const std::string strName = m_strName.toStdString();
                const uint32_t uColour = pGenerator->GetForceColorByName(strName);
                // Packed red lowest, alpha highest: written as alpha, red, green, blue.
                const uint32_t r = uColour & 0xFF, g = (uColour >> 8) & 0xFF, b = (uColour >> 16) & 0xFF,
                               a = (uColour >> 24) & 0xFF;
                m_pwForceNameButton->setStyleSheet(
                    QString::asprintf("border-left:3px solid #%x;", (a << 24) | (r << 16) | (g << 8) | b));
                CForceObject* pForce = pGenerator->FindForceByName(strName);
                // An enabled curve whose force has several behaviour sets shows the chosen one
                // after the name, as in "Name [Set]". With a single set there is nothing to choose
                // and the plain name stays. The text is made only here, so a change of the set or
                // of the enabled state needs the row rebuilt.
                if (pCurve->m_bEnabled && pForce != nullptr)
                {
                    std::vector<std::pair<int32_t, std::string>> vSets;
                    pForce->GetBehaviorSets(vSets);
                    if (vSets.size() > 1)
                        for (const auto& [nId, strSet] : vSets)
                            if (nId == pCurve->m_nForceBehaviorID)
                                m_pwForceNameButton->setText(
                                    m_strName + QString(" [%1]").arg(QString::fromStdString(strSet)));
                }
            }
            connect(m_pwForceNameButton, &QPushButton::clicked, this, &CGxiSpline::NameClick);
        }
    }
    m_bWidgetsCreated = true;
    // Shows everything first; PlaceWidgets afterwards hides the widgets that have no room or no
    // use in the current mode.
    ShowWidgets(true);
}

// Lays out the row by cutting pieces off the value area: first the button column at the right,
// then the enable switch at the left. The slider or wheel, the spin box and the variance button
// share what remains. Each step works on the rectangle the previous one left, so their order
// matters.
void CGxiSpline::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    CSplineProperty* pCurve = FirstCurve();
    if (pCurve == nullptr)
    {
        m_bUpdating = false;
        return;
    }
    if (!m_bWidgetsCreated)
    {
        CreateWidgets();
        // Widgets from the pool still show what their last row put there, so a fresh set is loaded
        // even when no refresh was asked for.
        bValues = true;
    }
    const auto s = [](int n) { return CScrollableToolbox::ScaledSize(n); };
    const bool bEditable = pCurve->m_bEditable;
    QRect rcArea = ValueArea();
    // The curve-button column at the right of the area.
    const bool bCurveButtons = m_pwParentCurveButton != nullptr || m_pwProfileCurveButton != nullptr;
    // The column takes 60 scaled pixels but at most a third of the area. Without scaling, an area
    // 240 wide gives up 60 and one 150 wide gives up 50. With neither curve buttons nor a
    // randomize button the column has no width.
    const int nColumn = bCurveButtons || m_pwRandomize != nullptr ? std::min(s(60), rcArea.width() / 3) : 0;
    QRect rcColumn(QPoint(rcArea.right() - nColumn + 3, rcArea.top() + 2),
                   QPoint(rcArea.right(), rcArea.bottom() - 1));
    rcArea.setRight(rcArea.right() - nColumn);

    // Only a cleared check box disables the other editors; the choice in the combo box does not.
    bool bDisabled = false;
    if (m_pwEnableCheck != nullptr || m_pwEnabledCombo != nullptr)
    {
        QWidget* pSwitch =
            m_pwEnableCheck != nullptr ? static_cast<QWidget*>(m_pwEnableCheck) : m_pwEnabledCombo;
        const int nStrip = m_pwEnableCheck != nullptr ? s(17) : s(50);
        pSwitch->setGeometry(QRect(QPoint(rcArea.left(), rcArea.top() + 2),
                                   QPoint(rcArea.left() + nStrip - 2, rcArea.bottom() - 2)));
        pSwitch->setEnabled(bEditable && !g_bVarianceMode);
        rcArea.setLeft(rcArea.left() + nStrip);
        // From the curve itself: the box is refilled from it only after this layout (after a paste).
        bDisabled = m_pwEnableCheck != nullptr && !pCurve->m_bEnabled;
    }
    if (m_pwForceNameButton != nullptr)
    {
        // Lies over the label column, where PaintLabel draws no name for such a curve.
        const QRect rcName(QPoint(m_rcDisplay.left() - 2, m_rcDisplay.top()),
                           QPoint(m_pToolbox->m_nLabelWidth + 2, m_rcDisplay.bottom()));
        m_pwForceNameButton->setGeometry(rcName);
    }
    const int nWidth = rcArea.width();
    // Width shared by the spin box and the variance button: a third of the area, held between 100
    // and 140 scaled pixels. The outer minimum comes last, so that a narrow area wins over the
    // lower bound. Without scaling, a width of 360 gives 120 and a width of 90 gives 90.
    const int f = std::min(std::clamp(nWidth / 3, s(100), s(140)), nWidth);
    const int g = s(20);
    QWidget* pSide = m_pwSlider != nullptr ? static_cast<QWidget*>(m_pwSlider) : m_pwThumbWheel;
    if (m_pwSpinBox != nullptr)
    {
        QRect rcSpin = rcArea;
        // Beside a slider or wheel the spin box keeps to the right-hand f pixels, and the variance
        // button takes the last g of them. With f at 120 and g at 20 the spin box is 96 wide,
        // followed by a gap of 4 and the button.
        if (pSide != nullptr)
        {
            rcSpin.setLeft(rcArea.right() + 1 - f);
            if (m_pwVarianceButton != nullptr)
                rcSpin.setRight(rcArea.right() - g - 4);
        }
        m_pwSpinBox->setGeometry(rcSpin);
        // In variance mode the spin box stays usable only if it can show the Variance, which means
        // the curve has a variance button or no Value.
        m_pwSpinBox->setEnabled(!bDisabled && bEditable &&
                                (!g_bVarianceMode || m_pwVarianceButton != nullptr || !pCurve->m_bUseValue));
    }
    if (pSide != nullptr)
    {
        QRect rcSide(QPoint(rcArea.left(), rcArea.top()), QPoint(rcArea.right() - f - 4, rcArea.bottom()));
        if (pSide == m_pwThumbWheel)
            rcSide.adjust(0, 4, 0, -4);
        pSide->setGeometry(rcSide);
        // Slider and wheel write the Value, so they disappear in variance mode. They also go when
        // the area is too narrow: without scaling, a width of 110 leaves 90 beside g, less than
        // the 100 of f, while a width of 120 is just enough.
        pSide->setVisible(!g_bVarianceMode && nWidth - g >= f);
        pSide->setEnabled(bEditable && !g_bVarianceMode && !bDisabled);
    }
    if (m_pwVarianceButton != nullptr)
    {
        m_pwVarianceButton->setGeometry(
            QRect(QPoint(rcArea.right() - g + 1, rcArea.top()), QPoint(rcArea.right(), rcArea.bottom())));
        m_pwVarianceButton->setEnabled(!bDisabled && bEditable);
    }
    const int nHalf = rcColumn.width() / 2;
    if (m_pwRandomize != nullptr)
    {
        m_pwRandomize->setGeometry(QRect(rcColumn.topLeft(), QSize(nHalf - 4, rcColumn.height())));
        m_pwRandomize->setEnabled(bEditable && !g_bVarianceMode);
    }
    for (CSplineButton* pButton : {m_pwParentCurveButton, m_pwProfileCurveButton})
    {
        if (pButton == nullptr)
            continue;
        // The profile button keeps to the right half of the column even when there is no parent
        // curve button.
        const int nLeft = rcColumn.left() + (pButton == m_pwProfileCurveButton ? nHalf - 1 : 0);
        pButton->setGeometry(QRect(QPoint(nLeft, rcColumn.top()), QSize(nHalf - 4, rcColumn.height())));
        pButton->setEnabled(!bDisabled && bEditable && !g_bVarianceMode);
        // The randomize button uses the same column, so the curve buttons give way to it.
        pButton->setVisible(!g_bVarianceMode && m_pwRandomize == nullptr);
    }
    if (bValues)
        LoadValues();
    // Cleared only after the values are loaded. Setting a widget's value emits the same signals as
    // a user's edit, and the slots tell the two apart by this flag alone.
    m_bUpdating = false;
}

// The widgets show the first curve's values, and colours mark where another selected curve holds
// something else. The first curve must exist, which PlaceWidgets has checked.
void CGxiSpline::LoadValues()
{
    CSplineProperty* pFirst = FirstCurve();
    bool bValueDiffers = false, bVarianceDiffers = false, bParentDiffers = false, bProfileDiffers = false;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (!pProperty->IsSplineProperty())
            continue;
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        bValueDiffers = bValueDiffers || (pFirst->m_bUseValue && pCurve->m_fValue != pFirst->m_fValue);
        bVarianceDiffers =
            bVarianceDiffers || (pFirst->m_bUseVariance && pCurve->m_fVariance != pFirst->m_fVariance);
        if (pFirst->m_bUseParentCurves)
        {
            // Called on both curves before element 0 of their parent curve lists is read below.
            pCurve->EnsureParentCurve();
            pFirst->EnsureParentCurve();
            bParentDiffers =
                bParentDiffers || !SameCurve(pCurve->m_vParentCurves[0], pFirst->m_vParentCurves[0]);
        }
        if (pFirst->m_bUseProfileCurve)
            bProfileDiffers =
                bProfileDiffers || !SameCurve(pCurve->GetProfileSpline(), pFirst->GetProfileSpline());
    }
    const QColor cDiffer = m_pToolbox->palette().color(QPalette::Disabled, QPalette::Window).darker(110);
    const QColor cVariance(181, 108, 136), cVarianceDiffers(80, 110, 105), cValueMark(210, 210, 210),
        cNodeValue(84, 69, 50);
    const QString strFont = QString("font-size:%1px; ").arg(CScrollableToolbox::ScaledSize(9));
    if (m_pwSlider != nullptr && !g_bVarianceMode)
        ValueToSlider(pFirst, m_pwSlider);
    if (m_pwSpinBox != nullptr)
    {
        // When the spin box shows the Variance of a curve that has both numbers, the two widgets
        // swap roles: the button shows "#" and carries the Value in its tool tip.
        if ((g_bVarianceMode && m_pwVarianceButton != nullptr) || !pFirst->m_bUseValue)
        {
            m_pwSpinBox->setValue(pFirst->m_fVariance);
            QString strBack;
            if (bVarianceDiffers)
                strBack = Background(cVarianceDiffers);
            else if (pFirst->m_bUseValue && pFirst->m_fVariance != 0.0f)
                strBack = Background(cVariance);
            m_pwSpinBox->setStyleSheet(
                strBack + "background-image:url('../app_data/Property Bar/VarianceIcon.png'); "
                          "background-position:left; background-repeat:no-repeat; padding-left:12px;");
            if (m_pwVarianceButton != nullptr)
            {
                m_pwVarianceButton->setText("#");
                m_pwVarianceButton->setToolTip(QString::number(pFirst->m_fValue, 'g', 6));
                m_pwVarianceButton->setStyleSheet((bValueDiffers ? Background(cValueMark) : QString()) +
                                                  strFont + "font-size:7.5pt;");
            }
        }
        else
        {
            m_pwSpinBox->setValue(pFirst->m_bIntegerValued ? std::trunc(pFirst->m_fValue) : pFirst->m_fValue);
            // A difference within the selection takes precedence over the node colour. That colour
            // marks a non-zero Value on a node; a zero there looks like any other number.
            if (bValueDiffers)
                m_pwSpinBox->setStyleSheet(Background(cDiffer));
            else if (dynamic_cast<CNode*>(pFirst->GetContainer()) != nullptr && pFirst->m_fValue != 0.0f)
                m_pwSpinBox->setStyleSheet(Background(cNodeValue));
            else
                m_pwSpinBox->setStyleSheet(QString());
            if (m_pwVarianceButton != nullptr)
            {
                m_pwVarianceButton->setText(VarianceText(pFirst->m_fVariance));
                QString strBack;
                if (bVarianceDiffers)
                    strBack = Background(cVarianceDiffers);
                else if (pFirst->m_fVariance != 0.0f)
                    strBack = Background(cVariance);
                m_pwVarianceButton->setStyleSheet(strBack + "font-size:7.5pt;" + strFont);
                m_pwVarianceButton->setToolTip(QString::number(pFirst->m_fVariance, 'g', 6));
            }
        }
    }
    if (m_pwParentCurveButton != nullptr)
        m_pwParentCurveButton->SetProperties(m_vBoundProperties, false, bParentDiffers);
    if (m_pwProfileCurveButton != nullptr)
        m_pwProfileCurveButton->SetProperties(m_vBoundProperties, true, bProfileDiffers);
    if (m_pwEnableCheck != nullptr)
        m_pwEnableCheck->setChecked(pFirst->m_bEnabled);
    if (m_pwEnabledCombo != nullptr)
    {
        // The combo box has no item for -1, so the first curve is given index 0, "Gen", before the
        // index is used to select an item.
        if (pFirst->m_nEnabledCombo == -1)
            pFirst->SetEnabledCombo(0);
        m_pwEnabledCombo->setCurrentIndex(pFirst->m_nEnabledCombo);
    }
}

// Only a drag writes at every change. Outside a drag the number waits for editingFinished, so
// half-typed input is not stored.
void CGxiSpline::ValueChanged(double)
{
    if (m_bUpdating)
        return;
    if (m_bSpinning)
        EditingFinished();
}

// Every Value or Variance that this row's spin box, thumb wheel or randomize button writes passes
// through here. With a range ending at 1 and a stored 1, a typed 5 clamps to 1: the result is
// false, no undo step is recorded and nobody is notified.
bool CGxiSpline::StoreValue(CSplineProperty* pCurve, float fValue, bool bVariance,
                            const TBeforeChange& fnBeforeChange)
{
    // Compared with what the curve keeps of the value: one beyond the range that clamps back to the
    // stored one is no change.
    const float fKept = bVariance ? pCurve->ClampVariance(fValue) : pCurve->ClampValue(fValue);
    float& rField = bVariance ? pCurve->m_fVariance : pCurve->m_fValue;
    if (rField == fKept)
        return false;
    // Runs while the curve still holds its old number, which is the state an undo step has to
    // keep.
    if (fnBeforeChange)
        fnBeforeChange(pCurve);
    rField = fKept;
    pCurve->NotifyChanged();
    // Read back like every edited property, which lets its owner take the change.
    pCurve->GetReal();
    return true;
}

// Handles both a finished typed edit and, through ValueChanged, each change during a drag.
// Recorder sorts out the undo steps: one for the whole drag, or one per changed object for a typed
// number.
void CGxiSpline::EditingFinished()
{
    if (m_bUpdating || m_pwSpinBox == nullptr)
        return;
    const float v = static_cast<float>(m_pwSpinBox->value());
    CSplineProperty* pFirst = FirstCurve();
    if (pFirst == nullptr)
        return;
    const bool bVariance = EditsVariance();
    // A typed edit records the objects it changes; an unchanged value records nothing.
    const TBeforeChange fnRecord = Recorder("property change");
    // The first curve has to be written before the others, because they read its stored result. If
    // its range ends at 2 and 5 is typed, every further curve is offered 2, which its own range
    // may clamp again.
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (!pProperty->IsSplineProperty())
            continue;
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        // Every further curve takes what the first one kept.
        const float fTyped = pCurve == pFirst ? v : (bVariance ? pFirst->m_fVariance : pFirst->m_fValue);
        StoreValue(pCurve, fTyped, bVariance, fnRecord);
    }
    // The model hears of the edit after the values changed, so that it computes them.
    NotifyModel();
    // Puts the clamped number back into the widgets. Without the flag, setValue would come back
    // through ValueChanged during a drag and start another round of writes.
    m_bUpdating = true;
    m_pwSpinBox->setValue(bVariance ? pFirst->m_fVariance : pFirst->m_fValue);
    if (m_pwSlider != nullptr)
        ValueToSlider(pFirst, m_pwSlider);
    m_bUpdating = false;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Each curve moves from its own Value, so a selection keeps its differences as long as no range
// stops a curve; a typed number gives all curves the same. A move of 25 pixels adds 0.25 to a
// curve that is not integer-valued.
void CGxiSpline::SlotThumbWheelMoved(int nValue)
{
    if (m_bUpdating || m_pwThumbWheel == nullptr)
        return;
    // An integer-valued curve moves by the whole steps the move crossed, any other by a hundredth per
    // pixel.
    const TBeforeChange fnRecord = Recorder("property change");
    bool bChanged = false;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (!pProperty->IsSplineProperty())
            continue;
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        const float fValue = pCurve->m_bIntegerValued
                                 ? std::round(pCurve->m_fValue) + static_cast<float>(m_pwThumbWheel->m_nSteps)
                                 : pCurve->m_fValue + static_cast<float>(nValue) / 100.0f;
        bChanged |= StoreValue(pCurve, fValue, false, fnRecord);
    }
    // A wheel held against the end of the range changes nothing: neither the model nor the view hears
    // of it.
    if (!bChanged)
        return;
    NotifyModel();
    // The wheel's drag also sets m_bSpinning. Without this flag the setValue below would reach
    // EditingFinished through ValueChanged and write the first curve's Value into all the others.
    m_bUpdating = true;
    if (CSplineProperty* pFirst = FirstCurve(); pFirst != nullptr && m_pwSpinBox != nullptr)
        m_pwSpinBox->setValue(pFirst->m_bIntegerValued ? std::round(pFirst->m_fValue) : pFirst->m_fValue);
    m_bUpdating = false;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// One number from 0 to 29999 is drawn for the whole selection before the loop. StoreValue then
// clamps it to each curve's own range, so the stored results can still differ.
void CGxiSpline::Randomize()
{
    if (m_bUpdating)
        return;
    // Every selected curve receives the same Value.
    const float fValue = static_cast<float>(rand() % 30000);
    const TBeforeChange fnRecord = Recorder("randomize");
    for (EyeProperty* pProperty : m_vBoundProperties)
        if (pProperty->IsSplineProperty())
            StoreValue(static_cast<CSplineProperty*>(pProperty), fValue, false, fnRecord);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CGxiSpline::Enable(bool bState)
{
    if (m_bUpdating)
        return;
    // A force curve needs its row rebuilt, because the behaviour set on its name button depends on
    // the enabled state and is written only when the widgets are created. For other curves a plain
    // update of the bar is enough.
    bool bRebuild = false;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (!pProperty->IsSplineProperty())
            continue;
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pCurve->GetContainer(), "property change", false);
        pCurve->m_bEnabled = bState;
        pCurve->NotifyChanged();
        bRebuild = bRebuild || pCurve->m_bForceCurve;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(bRebuild, false);
}

// Qt reports -1 when a combo box has no current item, and that is not a choice. Curves that use no
// combo box or already hold the index are skipped, so they get no undo step.
void CGxiSpline::SlotEnabledComboChanged(int nIndex)
{
    if (m_bUpdating || nIndex < 0)
        return;
    // Like every other edit of the row, one undo step.
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (!pProperty->IsSplineProperty())
            continue;
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        if (!pCurve->m_bUseEnabledCombo || pCurve->m_nEnabledCombo == nIndex)
            continue;
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pCurve->GetContainer(), "property change", false);
        pCurve->SetEnabledCombo(nIndex);
    }
}

void CGxiSpline::ValueVariance()
{
    SlotVarianceSettings();
}

void CGxiSpline::SlotVarianceSettings()
{
    if (m_bUpdating)
        return;
    // The popup is the shared one created by the constructor. It receives the whole selection, not
    // just the first curve.
    if (CVarianceSettingsDialog* pDialog = CVarianceSettingsDialog::Shared())
        pDialog->PopUp(m_vBoundProperties, QCursor::pos());
}

void CGxiSpline::ParentCurve()
{
    if (m_bUpdating || m_pwParentCurveButton == nullptr)
        return;
    // The number picks the curve to edit: 1 for the parent curve, 2 for the profile curve in
    // ProfileCurve. The editor is given the button's top right corner in screen coordinates.
    OpenSplineEditor(m_vBoundProperties, 1,
                     m_pwParentCurveButton->mapToGlobal(m_pwParentCurveButton->rect().topRight()));
}

void CGxiSpline::ProfileCurve()
{
    if (m_bUpdating || m_pwProfileCurveButton == nullptr)
        return;
    OpenSplineEditor(m_vBoundProperties, 2,
                     m_pwProfileCurveButton->mapToGlobal(m_pwProfileCurveButton->rect().topRight()));
}

// Gives every selected curve the same behaviour set.
void CGxiSpline::SetForceBehavior(int nSetId)
{
    CGenerator* pGenerator = FindGenerator();
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (!pProperty->IsSplineProperty())
            continue;
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        // Like every other edit of the row, one undo step.
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pCurve->GetContainer(), "property change", false);
        pCurve->m_nForceBehaviorID = nSetId;
        pCurve->NotifyChanged();
    }
    // Asks for a rebuild, since the name button shows the chosen set and gets its text only in
    // CreateWidgets.
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    // The curves hold only the id of the set, so the force of the row's name is reported to the
    // tree model separately.
    if (pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr)
        if (CForceObject* pForce = pGenerator->FindForceByName(m_strName.toStdString()))
            pGenerator->GetTreeModel()->AddDirtyObject(pForce);
}

// Selects the force at once when there is nothing else to choose, otherwise offers a menu with the
// force and its behaviour sets.
void CGxiSpline::NameClick()
{
    if (m_bUpdating)
        return;
    CGenerator* pGenerator = FindGenerator();
    CSplineProperty* pFirst = FirstCurve();
    if (pGenerator == nullptr || pFirst == nullptr)
        return;
    const std::string strName = m_strName.toStdString();
    CForceObject* pForce = pGenerator->FindForceByName(strName);
    std::vector<std::pair<int32_t, std::string>> vSets;
    // The sets are read only for a curve that belongs to the generator itself. For a curve on a
    // node the list stays empty, so a click goes straight to selecting the force.
    if (pForce != nullptr && dynamic_cast<CGenerator*>(pFirst->GetContainer()) != nullptr)
        pForce->GetBehaviorSets(vSets);
    if (vSets.size() <= 1)
    {
        pGenerator->SelectForceByName(strName);
        return;
    }
    QMenu cMenu;
    // The data value -1 tells this entry from the behaviour sets, whose entries carry their own
    // ids.
    cMenu.addAction("Select force")->setData(-1);
    cMenu.addSeparator();
    cMenu.addAction("Behavior")->setEnabled(false);
    for (const auto& [nId, strSet] : vSets)
    {
        QAction* pAction = cMenu.addAction(QString::fromStdString(strSet));
        pAction->setCheckable(true);
        pAction->setChecked(nId == pFirst->m_nForceBehaviorID);
        pAction->setData(nId);
    }
    // Blocks until the menu closes and gives null when it is dismissed, in which case nothing
    // changes.
    QAction* pChosen = cMenu.exec(QCursor::pos());
    if (pChosen == nullptr)
        return;
    if (pChosen->data().toInt() == -1)
        pGenerator->SelectForceByName(strName);
    else
        SetForceBehavior(pChosen->data().toInt());
}
