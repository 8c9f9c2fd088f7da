/*
 * Carries out the common part of a property row: a toolbox item bound to one or more properties,
 * the first of which stands for all when state is read. On layout, BeginRefresh hides rows out of
 * view, defers their refresh and tells PlaceWidgets whether value widgets are wanted. User input
 * comes back through widget signals; undo is recorded ahead of the change, then the model is
 * notified and a redraw requested. m_bUpdating separates the two directions: while it is set,
 * widgets are being filled and their signals must not be taken for edits.
 */
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/NodeServices.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "widgets/DragSpinBox.h"

#include <QAbstractSlider>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <algorithm>
#include <cfloat>

bool g_bVarianceMode = false;

namespace
{
bool BoundSet(float fMin, float fMax)
{
    return fMin > -FLT_MAX && fMax < FLT_MAX;
}

// The clamp range of a Real, or the Value range of a curve; false when either bound is open.
bool FiniteRange(const EyeProperty* pProperty, float& fMin, float& fMax)
{
    // A curve is tested first because its range comes from its own fields, and the static_cast
    // holds only after IsSplineProperty. fMin and fMax may be written even when the result is
    // false, so use them only after true.
    if (const_cast<EyeProperty*>(pProperty)->IsSplineProperty())
    {
        const auto* pCurve = static_cast<const CSplineProperty*>(pProperty);
        fMin = pCurve->m_fValueMin;
        fMax = pCurve->m_fValueMax;
        return BoundSet(fMin, fMax);
    }
    if (pProperty->GetType() != EyeProperty::eReal)
        return false;
    return pProperty->GetClamp(fMin, fMax) == 3;
}
} // namespace

CGxiProperty::CGxiProperty() = default;

CGxiProperty::~CGxiProperty() = default;

EyeProperty* CGxiProperty::GetProperty()
{
    return m_vBoundProperties.empty() ? nullptr : m_vBoundProperties.front();
}

// Readies a pooled row for its next use. The widget pointers are dropped here, not deleted, and
// m_bUpdating starts true so that signals sent while new widgets are set up are ignored until a
// refresh clears it.
void CGxiProperty::Reset()
{
    m_bDeletable = false;
    m_bUpdating = true;
    m_bPendingRefresh = false;
    m_bSpinning = false;
    m_bSpinRecorded = false;
    m_pMainWidget = nullptr;
    m_pwDeleteButton = nullptr;
    m_vBoundProperties.clear();
    CScrollableToolboxItem::Reset();
}

void CGxiProperty::SetProperties(const std::vector<EyeProperty*>& vProperties)
{
    if (&vProperties == &m_vBoundProperties)
        return;
    // These are plain pointers the row never deletes: a property must not be freed while a row is
    // still bound to it.
    m_vBoundProperties = vProperties;
}

// A property row goes by its first property alone. With bRecurse a group counts as editable as
// soon as one row below it is, which keeps its title from being greyed.
bool CGxiProperty::IsEditable(bool bRecurse)
{
    if (EyeProperty* pProperty = GetProperty(); pProperty != nullptr && pProperty->m_bEditable)
        return true;
    if (!bRecurse)
        return false;
    for (CScrollableToolboxItem* pChild : m_vChildren)
        if (auto* pRow = dynamic_cast<CGxiProperty*>(pChild); pRow != nullptr && pRow->IsEditable(true))
            return true;
    return false;
}

QWidget* CGxiProperty::GetFocusWidget()
{
    return nullptr;
}

// ShowWidgets hides just what is listed here, so a widget left out would stay visible after the
// row scrolls away. Entries can be null.
void CGxiProperty::CollectWidgets(std::vector<QWidget*>& vWidgets)
{
    vWidgets.push_back(m_pMainWidget);
    vWidgets.push_back(m_pwDeleteButton);
}

void CGxiProperty::ShowWidgets(bool bShow)
{
    std::vector<QWidget*> vWidgets;
    CollectWidgets(vWidgets);
    for (QWidget* pWidget : vWidgets)
        if (pWidget != nullptr)
            pWidget->setVisible(bShow);
}

// Returns true only for a visible property row, and then leaves m_bUpdating set: the caller fills
// its widgets and must clear the flag, or later edits are ignored. rbValues comes out true also
// when an earlier request to re-read values was put off.
bool CGxiProperty::BeginRefresh(int nDepth, bool& rbValues)
{
    if (m_pToolbox == nullptr)
        return false;
    const bool bGroup = nDepth <= 0 || !m_vChildren.isEmpty() || m_vBoundProperties.empty();
    // Group headers (pinned ones included) are placed by the toolbox item itself.
    if (bGroup && !m_bDeletable)
    {
        ShowWidgets(false);
        CScrollableToolboxItem::PlaceWidgets(nDepth, rbValues);
        m_bUpdating = false;
        return false;
    }
    // A row outside the visible stack is not refreshed but remembers that it should be. The next
    // pass that finds it in view turns rbValues on, even if that pass asked for placement alone.
    if (m_rcDisplay.bottom() < m_pToolbox->m_nStackTop || m_rcDisplay.top() > m_pToolbox->m_nStackBottom)
    {
        ShowWidgets(false);
        m_bPendingRefresh = m_bPendingRefresh || rbValues;
        return false;
    }
    rbValues = rbValues || m_bPendingRefresh;
    m_bPendingRefresh = false;
    m_bUpdating = true;
    ShowWidgets(true);
    if (bGroup)
    {
        // An entry of a multi-property: a delete button in place of its name.
        if (m_pwDeleteButton == nullptr)
        {
            // Connected only when the button is acquired; connecting on every refresh would make
            // one click delete several entries.
            m_pwDeleteButton = Acquire<QPushButton>("PropertyDelete");
            const QString strFolder = QString::fromStdString(
                g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string());
            m_pwDeleteButton->setIcon(
                QIcon(strFolder + "/../app_data/Property Bar/Property_Delete_dark.png"));
            connect(m_pwDeleteButton, &QPushButton::clicked, this, &CGxiProperty::PressedMultipropDelete);
            m_pwDeleteButton->show();
        }
        m_pwDeleteButton->setGeometry(QRect(m_rcDisplay.left(), m_rcDisplay.top() + 2, 14, 16));
        m_pwDeleteButton->lower();
        m_bUpdating = false;
        return false;
    }
    return true;
}

// With a label width of 120, a row spanning y 40 to 59, a right edge at 300 and sizes that scaling
// leaves unchanged, the area is x 125 to 266 and y 41 to 58. In a very narrow dock std::max holds
// the right end at 125, so the width never turns negative.
QRect CGxiProperty::ValueArea() const
{
    const int nLeft = m_pToolbox->m_nLabelWidth + 5;
    const int nRight =
        m_rcDisplay.right() - CScrollableToolbox::ScaledSize(4) - CScrollableToolbox::ScaledSize(30);
    return QRect(QPoint(nLeft, m_rcDisplay.top() + 1),
                 QPoint(std::max(nLeft, nRight), m_rcDisplay.bottom() - 1));
}

bool CGxiProperty::ValueWidgetsEnabled()
{
    EyeProperty* pProperty = GetProperty();
    return pProperty != nullptr && pProperty->m_bEditable && !g_bVarianceMode;
}

void CGxiProperty::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (BeginRefresh(nDepth, bValues))
        m_bUpdating = false;
}

// Has to run before the values change, so that the old state can be recorded. An edit of three
// bound properties makes three AddUndo calls.
void CGxiProperty::RecordUndo(const char* szAction)
{
    if (g_pSysApp == nullptr)
        return;
    for (EyeProperty* pProperty : m_vBoundProperties)
        g_pSysApp->AddUndo(pProperty->GetContainer(), szAction, false);
}

void CGxiProperty::NotifyModel()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->NotifyPropertyEdited();
}

namespace
{
constexpr double c_dRowFloatLimit = 3.4028234663852886e38;
} // namespace

// Both branches set step, decimals and range because a pooled box may still carry those of another
// row. The value signal is not connected here and is left to the row that asks for the box.
CDoubleSpinBox* CGxiProperty::AcquireValueSpinBox(bool bInteger)
{
    CDoubleSpinBox* pBox = Acquire<CDoubleSpinBox>();
    if (bInteger)
    {
        pBox->setSingleStep(1.0);
        pBox->setDecimals(0);
        pBox->setRange(-2147483647.0, 2147483647.0);
    }
    else
    {
        pBox->setSingleStep(0.001);
        pBox->setDecimals(3);
        // The property setters clamp; the spin box itself accepts every value.
        pBox->setRange(-c_dRowFloatLimit, c_dRowFloatLimit);
    }
    connect(pBox, &CDoubleSpinBox::StartSpin, this, &CGxiProperty::StartSpin);
    connect(pBox, &CDoubleSpinBox::EndSpin, this, &CGxiProperty::EndSpin);
    return pBox;
}

QPushButton* CGxiProperty::AcquireRandomizeButton()
{
    QPushButton* pButton = Acquire<QPushButton>("RandomizeButton");
    const QString strFolder =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string());
    pButton->setIcon(QIcon(strFolder + "/../app_data/Property Bar/RandomizeButton.png"));
    pButton->setToolTip("Randomize");
    return pButton;
}

// The positions are 0 to 1000 whatever the property's range, so a range of 0 to 5 moves in steps
// of 0.005. Press and release bracket a drag as one spin, and tracking delivers the positions on
// the way to SlotSliderMoved.
CClickSlider* CGxiProperty::AcquireValueSlider(int nPageStep)
{
    CClickSlider* pSlider = Acquire<CClickSlider>();
    pSlider->setRange(0, 1000);
    pSlider->setOrientation(Qt::Horizontal);
    pSlider->setTracking(true);
    if (nPageStep > 0)
        pSlider->setPageStep(nPageStep);
    pSlider->installEventFilter(this);
    connect(pSlider, &QSlider::valueChanged, this, &CGxiProperty::SlotSliderMoved);
    connect(pSlider, &QSlider::sliderPressed, this, &CGxiProperty::StartSpin);
    connect(pSlider, &QSlider::sliderReleased, this, &CGxiProperty::EndSpin);
    return pSlider;
}

void CGxiProperty::StartSpin()
{
    if (m_bUpdating)
        return;
    // Nothing is recorded yet: a click that changes no value must not leave an empty undo step.
    m_bSpinning = true;
    m_bSpinRecorded = false;
}

void CGxiProperty::EndSpin()
{
    m_bSpinning = false;
    m_bSpinRecorded = false;
}

// Only the first change of a drag is recorded: fifty slider moves leave one AddUndo call per bound
// property. It must be called before the value is stored.
void CGxiProperty::RecordSpinChange()
{
    if (!m_bSpinning || m_bSpinRecorded)
        return;
    RecordUndo("property change");
    m_bSpinRecorded = true;
}

// During a drag this records all bound properties together, once, and pProperty and szAction go
// unused; outside a drag it records just the property about to change.
void CGxiProperty::RecordChange(EyeProperty* pProperty, const char* szAction)
{
    if (m_bSpinning)
        RecordSpinChange();
    else if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pProperty->GetContainer(), szAction, false);
}

CGxiProperty::TBeforeChange CGxiProperty::Recorder(const char* szAction)
{
    // The callback keeps this and the szAction pointer, not a copy of the text, so it must not
    // outlive the row or the string.
    return [this, szAction](EyeProperty* pProperty) { RecordChange(pProperty, szAction); };
}

bool CGxiProperty::HasSliderRange(const EyeProperty* pProperty)
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    if (pProperty == nullptr || !FiniteRange(pProperty, fMin, fMax))
        return false;
    if (const_cast<EyeProperty*>(pProperty)->IsSplineProperty())
    {
        const auto* pCurve = static_cast<const CSplineProperty*>(pProperty);
        // A curve whose value lies outside its range gets no slider, since no position could show
        // it, such as 1.5 in a range of 0 to 1.
        return !pCurve->m_bIntegerValued && fMin <= pCurve->m_fValue && pCurve->m_fValue <= fMax;
    }
    return true;
}

float CGxiProperty::SliderToValue(EyeProperty* pProperty, QAbstractSlider* pSlider,
                                  const TBeforeChange& fnBeforeChange)
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    if (pProperty == nullptr || pSlider == nullptr || !FiniteRange(pProperty, fMin, fMax) || !(fMax > fMin) ||
        !(pSlider->minimum() < pSlider->maximum()))
        return 0.0f;
    // Position 250 of 0 to 1000 over a range of 2 to 6 gives 0.25 * 4 + 2 = 3. The test above
    // rules out an empty slider span, which would divide by zero.
    const float x = static_cast<float>(pSlider->sliderPosition() - pSlider->minimum()) /
                        static_cast<float>(pSlider->maximum() - pSlider->minimum()) * (fMax - fMin) +
                    fMin;
    if (pProperty->IsSplineProperty())
        CGxiSpline::StoreValue(static_cast<CSplineProperty*>(pProperty), x, false, fnBeforeChange);
    else
        CGxiNumber::StoreValue(pProperty, x, fnBeforeChange);
    return x;
}

void CGxiProperty::ValueToSlider(EyeProperty* pProperty, QAbstractSlider* pSlider)
{
    float fMin = 0.0f;
    float fMax = 0.0f;
    if (pProperty == nullptr || pSlider == nullptr || !FiniteRange(pProperty, fMin, fMax) || !(fMax > fMin))
        return;
    const double dValue = pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)->m_fValue
                                                        : pProperty->GetReal();
    // Adding 0.5 makes the cast round to the nearest position: 2 in a range of 0 to 3 is 666.67,
    // which becomes 667 and not 666.
    const int nPosition =
        static_cast<int>((dValue - fMin) / (fMax - fMin) * (pSlider->maximum() - pSlider->minimum()) +
                         pSlider->minimum() + 0.5);
    // setValue() emits valueChanged when the position changes, so the caller has to hold
    // m_bUpdating; otherwise SlotSliderMoved would write the value back rounded to a slider step.
    pSlider->setValue(nPosition);
    pSlider->setToolTip(QString::number(dValue, 'g', 6));
}

void CGxiProperty::SlotSliderMoved(int /*nValue*/)
{
    if (m_bUpdating)
        return;
    auto* pSlider = qobject_cast<QAbstractSlider*>(sender());
    const TBeforeChange fnRecord = Recorder("property change");
    float x = 0.0f;
    // Each bound property is mapped over its own range, so the middle of the slider stores 0.5 for
    // a range of 0 to 1 and 5 for 0 to 10.
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        x = SliderToValue(pProperty, pSlider, fnRecord);
        pProperty->GetInt();
    }
    NotifyModel();
    if (auto* pSpinBox = qobject_cast<CDoubleSpinBox*>(m_pMainWidget))
    {
        // The box only mirrors the slider here; the flag marks its change as a refresh and not a
        // second edit.
        m_bUpdating = true;
        pSpinBox->setValue(x);
        m_bUpdating = false;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void ReleaseShownCells(const std::vector<EyeMultiProperty*>& vTables)
{
    if (g_sNodeServices.m_pfnReleaseShownProperties == nullptr)
        return;
    for (EyeMultiProperty* pMulti : vTables)
        if (EyePropertyContainer* pContainer = pMulti->GetContainer())
            g_sNodeServices.m_pfnReleaseShownProperties(pContainer, false);
}

void CGxiProperty::PressedMultipropDelete()
{
    if (m_bUpdating || g_pSysApp == nullptr)
        return;
    auto* pParentRow = dynamic_cast<CGxiProperty*>(m_pParent);
    if (pParentRow != nullptr)
    {
        // The position among the parent's children is the table row to remove. It and the tables
        // are gathered before the release, which can unbind the very rows they are read from.
        const int nIndex = static_cast<int>(pParentRow->m_vChildren.indexOf(this));
        std::vector<EyeMultiProperty*> vTables;
        for (EyeProperty* pProperty : pParentRow->m_vBoundProperties)
        {
            auto* pMulti = dynamic_cast<EyeMultiProperty*>(pProperty);
            if (pMulti != nullptr && pMulti->m_bUserRows && pMulti->GetRowCount() > 0)
                vTables.push_back(pMulti);
        }
        // The row's cells go: the bar's rows (this one and its parent included) let go of them first.
        ReleaseShownCells(vTables);
        for (EyeMultiProperty* pMulti : vTables)
        {
            g_pSysApp->AddUndo(pMulti->GetContainer(), "multiproperty change", false);
            pMulti->RemoveRow(nIndex);
        }
    }
    g_pSysApp->RequestPropertyBarUpdate(true, true);
    g_pSysApp->RequestRedraw();
}

void CGxiProperty::CopyToClipboard(std::vector<SPropertyValue>& vClipboard)
{
    if (EyeProperty* pProperty = GetProperty())
    {
        CapturePropertyValue(pProperty, vClipboard);
        vClipboard.back().m_strName = pProperty->GetLabel();
    }
    CScrollableToolboxItem::CopyToClipboard(vClipboard);
}

// The order of the tests is the priority: not editable, hovered, highlighted, normal. A row both
// hovered and highlighted shows the hover colour.
QColor CGxiProperty::NameColour(bool bValueText)
{
    const bool bHovered = m_pToolbox->m_pHovered == this;
    const bool bHighlighted = m_pToolbox->m_pHighlighted == this;
    if (!IsEditable(true))
        return QColor(120, 120, 120);
    if (bValueText)
        return bHovered ? QColor(255, 255, 255) : bHighlighted ? QColor(255, 255, 0) : QColor(210, 210, 210);
    if (bHovered)
        return m_pToolbox->m_bNodeEditMode ? QColor(212, 221, 211) : QColor(211, 172, 125);
    if (bHighlighted)
        return QColor(255, 255, 0);
    if (m_pToolbox->m_bNodeEditMode)
        return QColor(211, 172, 125);
    return m_pToolbox->palette().color(QPalette::WindowText);
}

void CGxiProperty::PaintLabel(QPainter* pPainter)
{
    if (m_pToolbox == nullptr || m_rcDisplay.bottom() < m_pToolbox->m_nStackTop ||
        m_rcDisplay.top() > m_pToolbox->m_nStackBottom)
        return;
    // The name ends at m_nLabelRight and the value text at m_nLabelWidth, after which ValueArea
    // begins. With 80 and 120, the text runs from 85 to 120 and widgets start at 125.
    QRect rcName = m_rcDisplay;
    rcName.setRight(m_pToolbox->m_nLabelRight);
    pPainter->setPen(NameColour(false));
    pPainter->drawText(rcName, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                       CScrollableToolbox::ElideToWidth(pPainter->fontMetrics(), m_strName, rcName));
    if (!m_strValueText.isEmpty())
    {
        QRect rcValue = m_rcDisplay;
        rcValue.setLeft(m_pToolbox->m_nLabelRight + 5);
        rcValue.setRight(m_pToolbox->m_nLabelWidth);
        pPainter->setPen(NameColour(true));
        pPainter->drawText(
            rcValue, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            CScrollableToolbox::ElideToWidth(pPainter->fontMetrics(), m_strValueText, rcValue));
    }
}

void CGxiProperty::Paint(QPainter* pPainter, int nDepth)
{
    if (m_pToolbox == nullptr || nDepth < 1 || m_vChildren.isEmpty())
    {
        CScrollableToolboxItem::Paint(pPainter, nDepth);
        return;
    }
    if (m_rcLayout.bottom() < m_pToolbox->m_nStackTop || m_rcLayout.top() > m_pToolbox->m_nStackBottom)
        return;
    const int nIndent = m_pToolbox->m_nIndent;
    const int nHalf = g_nToolboxRowHeight / 2;
    // Half a row is cut off at the top, so the frame's upper edge runs through the middle of the
    // title row. Each level is one indent narrower on the right and darker: depth 1 takes 14 off
    // the colour's value, depth 2 takes 21, with 0 as the floor.
    const QRect rcFill = m_rcLayout.adjusted(nIndent / 2, nHalf, -nDepth * nIndent, -nHalf);
    QColor cFill = m_pToolbox->palette().color(QPalette::Window).toHsv();
    cFill.setHsv(cFill.hsvHue(), cFill.hsvSaturation(), std::max(0, cFill.value() - (7 * nDepth + 7)));
    pPainter->save();
    pPainter->fillRect(rcFill, cFill);
    if (!m_bDeletable)
    {
        const QRect rcText = m_rcDisplay.adjusted(nIndent, 0, 0, 0);
        const QRect rcBound =
            pPainter->fontMetrics().boundingRect(rcText, Qt::AlignLeft | Qt::AlignVCenter, m_strName);
        pPainter->setPen(IsEditable(true) ? m_pToolbox->palette().color(QPalette::WindowText)
                                          : QColor(120, 120, 120));
        pPainter->drawText(rcText, Qt::AlignLeft | Qt::AlignVCenter, m_strName);
        // The title is already drawn, so clipping out its rectangle keeps the frame lines from
        // striking through it; restore() lifts the clip.
        pPainter->setClipRegion(QRegion(m_pToolbox->viewport()->rect()).subtracted(QRegion(rcBound)));
    }
    pPainter->setBrush(Qt::NoBrush);
    const QRect rcFrame = rcFill.adjusted(0, 0, -1, -1);
    pPainter->setPen(cFill.darker(125));
    pPainter->drawRect(rcFrame);
    pPainter->setPen(cFill.lighter(125));
    pPainter->drawRect(rcFrame.translated(1, 1));
    pPainter->restore();
}
