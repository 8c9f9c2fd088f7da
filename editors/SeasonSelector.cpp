/*
 * Shows a popup in which the user picks the season of the active tree on a slider, plus a second
 * dialog that edits the named positions drawn above that slider. The tree window reaches the popup
 * through two function pointers set during static initialisation. Neither dialog keeps a model:
 * each action looks up the active one and does nothing to it if there is none. Changes are made on
 * a copy of the timeline record, which then goes back whole through SetTimelineData. The popup
 * owns the label dialog and stays open behind it until its Closed signal arrives.
 */
#include "editors/SeasonSelector.h"

#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Null covers three cases: no application, no active display, or an active display that is not a
// tree window. The pointer is fetched afresh for each action because the active window can change
// between two of them.
CTreeModel* GetActiveSeasonModel()
{
    EyeDisplaySystem* pActive = g_pSysApp != nullptr ? g_pSysApp->GetActiveDisplaySystem() : nullptr;
    CTreeWindow* pWindow = dynamic_cast<CTreeWindow*>(pActive);
    return pWindow != nullptr ? &pWindow->m_cTreeModel : nullptr;
}

namespace
{
// The tree windows create and show their season popup through these two.
QWidget* CreateSeasonSelector(QWidget* pParent)
{
    return new CSeasonSelector(pParent);
}

void PopUpSeasonSelector(QWidget* pSelector, QPoint cPosition, const std::string& strTitle)
{
    // A null pointer or a widget of another class fails the cast and is ignored.
    if (CSeasonSelector* p = qobject_cast<CSeasonSelector*>(pSelector))
        p->PopUp(cPosition, strTitle);
}

// The lambda runs while statics are initialised, so the pointers are set without any explicit
// call. Its return value exists only to give the constant something to hold.
const bool c_bRegistered = []
{
    CTreeWindow::s_pfnCreateSeasonSelector = CreateSeasonSelector;
    CTreeWindow::s_pfnPopUpSeasonSelector = PopUpSeasonSelector;
    return true;
}();

void ShowAt(QWidget* pPopup, QPoint cPosition, const std::string& strTitle)
{
    pPopup->setWindowTitle(QString::fromStdString(strTitle));
    pPopup->move(cPosition);
    // The position is corrected before the popup is shown, so it doesn't appear in one place and
    // jump to another.
    KeepWidgetOnScreen(pPopup);
    pPopup->showNormal();
    pPopup->raise();
    pPopup->activateWindow();
    pPopup->setFocus();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The label editor

CSeasonLabelDialog::CSeasonLabelDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    (void)c_bRegistered;
    setObjectName("CSeasonLabelDialog");
    setWindowTitle("Edit Season Labels");
    resize(421, 236);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName("m_pScroll");
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pLayout->addWidget(m_pScroll);
    auto* pButtons = new QHBoxLayout();
    m_pReset = new QPushButton("Reset to Default", this);
    m_pReset->setObjectName("m_pReset");
    pButtons->addWidget(m_pReset);
    pButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pLayout->addLayout(pButtons);

    auto* pRows = new QWidget();
    // The layout is installed before the widget goes to the scroll area, an order QScrollArea
    // needs to size its content properly. The scroll area then owns the widget.
    m_pRowsLayout = new QVBoxLayout(pRows);
    m_pRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_pRowsLayout->setSpacing(5);
    m_pScroll->setWidget(pRows);
    // The Add row has to come first, because AddLabelRow takes the last two layout entries away
    // and puts them back below the new row. Without a model it is the only row.
    AppendAddRow();
    if (CTreeModel* pModel = GetActiveSeasonModel())
    {
        for (const SSeasonLabel& rLabel : pModel->m_sTimelineData.m_vSeasonLabels)
            AddLabelRow(rLabel.m_strName, rLabel.m_fPosition, false);
    }
    connect(m_pReset, &QPushButton::clicked, this, &CSeasonLabelDialog::Reset);
}

// Appends exactly two layout entries, the Add row and an expanding spacer that pushes the rows to
// the top. AddLabelRow removes two entries, so both counts must change together.
void CSeasonLabelDialog::AppendAddRow()
{
    auto* pRow = new QWidget();
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(5);
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* pAdd = new QPushButton("Add", pRow);
    pAdd->setObjectName("m_pAdd");
    pLayout->addWidget(pAdd);
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pLayout->setStretch(0, 1);
    pLayout->setStretch(1, 1);
    pLayout->setStretch(2, 1);
    connect(pAdd, &QPushButton::clicked, this, &CSeasonLabelDialog::Add);
    m_pRowsLayout->addWidget(pRow);
    m_pRowsLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void CSeasonLabelDialog::AddLabelRow(const std::string& strName, float fPosition, bool bFocus)
{
    // The Add row and the spacer go, the new row comes, then they come back below it.
    for (int i = 0; i < 2 && m_pRowsLayout->count() > 0; ++i)
    {
        QLayoutItem* pItem = m_pRowsLayout->takeAt(m_pRowsLayout->count() - 1);
        if (pItem->widget() != nullptr)
            delete pItem->widget();
        delete pItem;
    }
    auto* pRow = new QWidget();
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(5);
    // The three widgets are children of pRow, so deleting the row deletes them as well; the struct
    // merely points at them.
    SSeasonLabelRow sRow;
    sRow.m_pDelete = new QToolButton(pRow);
    sRow.m_pDelete->setText("X");
    sRow.m_pName = new QLineEdit(QString::fromStdString(strName), pRow);
    sRow.m_pName->setMinimumWidth(150);
    sRow.m_pPosition = new CDoubleSpinBox(pRow);
    sRow.m_pPosition->setRange(0.0, 1.0);
    sRow.m_pPosition->setSingleStep(0.001);
    // The decimals are set before the value, since a spin box rounds what it is given: 0.125 keeps
    // its third digit.
    sRow.m_pPosition->setDecimals(3);
    sRow.m_pPosition->setMinimumWidth(100);
    sRow.m_pPosition->setValue(double(fPosition));
    pLayout->addWidget(sRow.m_pDelete, 0);
    pLayout->addWidget(sRow.m_pName, 1);
    pLayout->addWidget(sRow.m_pPosition, 0);
    connect(sRow.m_pDelete, &QToolButton::clicked, this, &CSeasonLabelDialog::DeleteLabel);
    m_pRowsLayout->addWidget(pRow);
    m_lRows.append(sRow);
    AppendAddRow();
    if (bFocus)
    {
        // The name is selected so that typing replaces the placeholder text.
        sRow.m_pName->setFocus();
        sRow.m_pName->selectAll();
    }
}

void CSeasonLabelDialog::PopUp(QPoint cPosition, const std::string& strTitle)
{
    ShowAt(this, cPosition, strTitle);
}

void CSeasonLabelDialog::Add()
{
    CTreeModel* pModel = GetActiveSeasonModel();
    // A new label starts at the current season, or at 0 without a model. It exists only as a row
    // here until ApplyLabels next runs.
    AddLabelRow("New", pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f, true);
}

// One slot serves the delete buttons of all rows; the sender tells which row is meant.
void CSeasonLabelDialog::DeleteLabel()
{
    QObject* pSender = sender();
    for (int i = 0; i < m_lRows.size(); ++i)
    {
        if (m_lRows[i].m_pDelete != pSender)
            continue;
        QWidget* pRow = m_lRows[i].m_pDelete->parentWidget();
        m_pRowsLayout->removeWidget(pRow);
        // The clicked button is a child of this row and is still delivering its signal, so the
        // deletion waits for the event loop. Hiding the row makes it vanish at once.
        pRow->deleteLater();
        pRow->hide();
        m_lRows.removeAt(i);
        break;
    }
    // The remaining rows are written straight away, which also commits names and positions edited
    // in them but not yet applied.
    ApplyLabels();
}

void CSeasonLabelDialog::Reset()
{
    // The question box takes the activation, which would otherwise close this dialog behind it.
    // The flag is set again at the end, whatever the answer.
    m_bHideOnDeactivate = false;
    const QMessageBox::StandardButton eAnswer =
        QMessageBox::question(this, QString(), "Are you sure you wish to reset the season labels to default?",
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (eAnswer == QMessageBox::Yes)
    {
        while (m_pRowsLayout->count() > 0)
        {
            // takeAt hands over the layout entry but leaves its widget alive, so each is deleted
            // separately. A spacer has no widget.
            QLayoutItem* pItem = m_pRowsLayout->takeAt(0);
            if (pItem->widget() != nullptr)
                delete pItem->widget();
            delete pItem;
        }
        // The stored pointers refer to widgets just deleted, so the list must be emptied before
        // ApplyLabels reads it.
        m_lRows.clear();
        AppendAddRow();
        for (const SSeasonLabel& rLabel : DefaultSeasonLabels())
            AddLabelRow(rLabel.m_strName, rLabel.m_fPosition, false);
        ApplyLabels();
    }
    m_bHideOnDeactivate = true;
}

// Rebuilds the model's label list from the rows; the rows on screen keep their own order.
void CSeasonLabelDialog::ApplyLabels()
{
    if (CTreeModel* pModel = GetActiveSeasonModel())
    {
        // Starting from a copy of the whole record keeps the season and the other timeline
        // settings unchanged.
        STimelineData sRecord = pModel->m_sTimelineData;
        sRecord.m_vSeasonLabels.clear();
        for (const SSeasonLabelRow& rRow : m_lRows)
            sRecord.m_vSeasonLabels.push_back(
                {rRow.m_pName->text().toStdString(), float(rRow.m_pPosition->value())});
        // Previous and Next need ascending positions. The stable sort keeps row order among
        // equals: two labels at 0.5 stay as entered.
        std::stable_sort(sRecord.m_vSeasonLabels.begin(), sRecord.m_vSeasonLabels.end(),
                         [](const SSeasonLabel& a, const SSeasonLabel& b)
                         { return a.m_fPosition < b.m_fPosition; });
        pModel->SetTimelineData(sRecord);
    }
    // The parent popup paints the label names, so it needs a repaint to show the change.
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

void CSeasonLabelDialog::hideEvent(QHideEvent* pEvent)
{
    // Hiding the dialog in any way commits the edits; there is no cancel. The model is updated
    // before Closed is sent, so the popup repaints with the new labels.
    ApplyLabels();
    CClickAwayDialog::hideEvent(pEvent);
    emit Closed();
}

// ---------------------------------------------------------------------------------------------
// The season popup

CSeasonSelector::CSeasonSelector(QWidget* pParent) : CClickAwayDialog(pParent)
{
    setObjectName("CSeasonSelector");
    setWindowTitle("Dialog");
    resize(515, 84);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
    // Room for the label names above the slider.
    pLayout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* pSliderRow = new QHBoxLayout();
    pSliderRow->setObjectName("horizontalLayout");
    m_pPrevious = new QToolButton(this);
    m_pPrevious->setObjectName("m_pPrevious");
    m_pPrevious->setText("<");
    m_pwSeasonSlider = new CClickSlider(this);
    m_pwSeasonSlider->setObjectName("m_pwSeasonSlider");
    m_pwSeasonSlider->setOrientation(Qt::Horizontal);
    m_pwSeasonSlider->setRange(0, c_nSliderMaximum);
    m_pNext = new QToolButton(this);
    m_pNext->setObjectName("m_pNext");
    m_pNext->setText(">");
    pSliderRow->addWidget(m_pPrevious);
    pSliderRow->addWidget(m_pwSeasonSlider);
    pSliderRow->addWidget(m_pNext);
    pLayout->addLayout(pSliderRow);
    auto* pOptionRow = new QHBoxLayout();
    pOptionRow->setObjectName("horizontalLayout_2");
    pOptionRow->setSpacing(5);
    m_pwShowDroppedLeaves = new QCheckBox("Show dropped leaves", this);
    m_pwShowDroppedLeaves->setObjectName("m_pwShowDroppedLeaves");
    m_pEdit = new QPushButton("Edit...", this);
    m_pEdit->setObjectName("m_pEdit");
    // Qt makes push buttons in a dialog auto-default, and with this off the Enter key does not
    // press Edit.
    m_pEdit->setAutoDefault(false);
    pOptionRow->addWidget(m_pwShowDroppedLeaves);
    pOptionRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pOptionRow->addWidget(m_pEdit);
    pLayout->addLayout(pOptionRow);
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // valueChanged also fires when code moves the slider, which is why m_bUpdating exists. The
    // check box uses clicked, which setChecked does not trigger.
    connect(m_pwSeasonSlider, &QSlider::valueChanged, this, &CSeasonSelector::SlotSliderMoved);
    connect(m_pwShowDroppedLeaves, &QCheckBox::clicked, this, &CSeasonSelector::SlotShowDroppedLeaves);
    connect(m_pEdit, &QPushButton::clicked, this, &CSeasonSelector::EditLabels);
    connect(m_pPrevious, &QToolButton::clicked, this, &CSeasonSelector::Previous);
    connect(m_pNext, &QToolButton::clicked, this, &CSeasonSelector::Next);
    m_pLabelDialog = new CSeasonLabelDialog(this);
    connect(m_pLabelDialog, &CSeasonLabelDialog::Closed, this, &CSeasonSelector::EditClosed);
}

CSeasonSelector::~CSeasonSelector()
{
    // Deleting the child here, while the popup is still a complete CSeasonSelector, means that
    // anything it sends on the way out doesn't meet a half-destroyed parent. It also leaves the
    // parent's child list, so Qt won't delete it again.
    delete m_pLabelDialog;
}

void CSeasonSelector::PopUp(QPoint cPosition, const std::string& strTitle)
{
    ShowAt(this, cPosition, strTitle);
    if (CTreeModel* pModel = GetActiveSeasonModel())
    {
        // While the controls are loaded from the model, the flag stops SlotSliderMoved from
        // writing back a season rounded to the slider's steps. It also covers the direct call that
        // SetSliderToSeason makes when the value is unchanged.
        m_bUpdating = true;
        SetSliderToSeason(pModel->m_sTimelineData.m_fSeason);
        m_pwShowDroppedLeaves->setChecked(pModel->m_sTimelineData.m_bSeasonShowDroppedLeaves);
        m_bUpdating = false;
    }
}

void CSeasonSelector::SetSliderToSeason(float fPosition)
{
    // Adding 0.5 before the cut to int rounds to the nearest step for positions from 0 up. If the
    // maximum were 1000, 0.2506 would become 251.1 and then 251.
    const int nValue = int(float(c_nSliderMaximum) * fPosition + 0.5f);
    // The model's season may have moved while the slider stood still (the timeline, a script): a
    // step to the slider's own value still writes it.
    if (m_pwSeasonSlider->value() == nValue)
        SlotSliderMoved(nValue);
    else
        m_pwSeasonSlider->setValue(nValue);
}

void CSeasonSelector::SlotSliderMoved(int nValue)
{
    CTreeModel* pModel = GetActiveSeasonModel();
    if (m_bUpdating || pModel == nullptr)
        return;
    STimelineData sRecord = pModel->m_sTimelineData;
    // Both sides are cast to float, since integer division would give 0 everywhere below the
    // maximum. The result lies between 0 and 1.
    sRecord.m_fSeason = float(nValue) / float(m_pwSeasonSlider->maximum());
    pModel->SetTimelineData(sRecord);
}

void CSeasonSelector::SlotShowDroppedLeaves(bool bState)
{
    CTreeModel* pModel = GetActiveSeasonModel();
    if (m_bUpdating || pModel == nullptr)
        return;
    STimelineData sRecord = pModel->m_sTimelineData;
    sRecord.m_bSeasonShowDroppedLeaves = bState;
    pModel->SetTimelineData(sRecord);
}

void CSeasonSelector::LabelClick(float fValue)
{
    m_pwSeasonSlider->setValue(int(float(c_nSliderMaximum) * fValue));
}

void CSeasonSelector::EditLabels()
{
    // The label editor takes the focus without closing this popup.
    m_bHideOnDeactivate = false;
    m_pLabelDialog->PopUp(m_pEdit->mapToGlobal(m_pEdit->rect().bottomLeft()), std::string());
}

// Steps to the nearest label below the current season, wrapping from the first to the last. It
// goes through the slider, so the slider and the model move together.
void CSeasonSelector::Previous()
{
    CTreeModel* pModel = GetActiveSeasonModel();
    if (pModel == nullptr || pModel->m_sTimelineData.m_vSeasonLabels.empty())
        return;
    const std::vector<SSeasonLabel>& vLabels = pModel->m_sTimelineData.m_vSeasonLabels;
    const float fSeason = pModel->m_sTimelineData.m_fSeason;
    // The last label is the answer when none lies below, which gives the wrap-around.
    const SSeasonLabel* pTarget = &vLabels.back();
    for (auto it = vLabels.rbegin(); it != vLabels.rend(); ++it)
    {
        // The margin steps off the label the season already sits on, even if slider rounding left
        // it slightly above. With labels 0, 0.25 and 0.5, a season of 0.25 rejects 0.25 against
        // 0.249 and picks 0; a season of 0 matches none and wraps to 0.5.
        if (it->m_fPosition <= fSeason - 0.001f)
        {
            pTarget = &*it;
            break;
        }
    }
    SetSliderToSeason(pTarget->m_fPosition);
}

void CSeasonSelector::Next()
{
    CTreeModel* pModel = GetActiveSeasonModel();
    if (pModel == nullptr || pModel->m_sTimelineData.m_vSeasonLabels.empty())
        return;
    const std::vector<SSeasonLabel>& vLabels = pModel->m_sTimelineData.m_vSeasonLabels;
    const float fSeason = pModel->m_sTimelineData.m_fSeason;
    // Mirrors Previous: the first label is the fallback when none lies above.
    const SSeasonLabel* pTarget = &vLabels.front();
    for (const SSeasonLabel& rLabel : vLabels)
    {
        // With labels 0, 0.25 and 0.5, a season of 0.25 needs at least 0.251 and picks 0.5; from
        // 0.5 nothing reaches 0.501, so it wraps to 0.
        if (rLabel.m_fPosition >= fSeason + 0.001f)
        {
            pTarget = &rLabel;
            break;
        }
    }
    SetSliderToSeason(pTarget->m_fPosition);
}

void CSeasonSelector::EditClosed()
{
    // The popup takes the activation back first and only then becomes closable by deactivation
    // again. The repaint shows the edited labels.
    activateWindow();
    setFocus();
    m_bHideOnDeactivate = true;
    updateGeometry();
    update();
}

// The horizontal span that positions 0 to 1 map onto, in popup coordinates. A slider at x = 30
// with width 419 gives a left edge of 40 and a width of 400. Painting and hit testing both use it,
// so they stay aligned.
QRect CSeasonSelector::Groove() const
{
    return m_pwSeasonSlider->geometry().adjusted(10, 0, -9, 0);
}

// The clickable area of a label: as wide as its text, 16 pixels high, resting on the top of the
// groove. For a groove of width 400 at 40, a text 30 wide at position 0.5 starts at 200 - 15 + 40
// = 225.
QRect CSeasonSelector::LabelHitRect(float fPosition, const std::string& strName) const
{
    const QRect cGroove = Groove();
    const int t = QFontMetrics(font()).horizontalAdvance(QString::fromStdString(strName));
    return QRect(int(float(cGroove.width()) * fPosition - 0.5f * float(t)) + cGroove.left(),
                 cGroove.top() - 16, t, 16);
}

void CSeasonSelector::paintEvent(QPaintEvent* pEvent)
{
    CClickAwayDialog::paintEvent(pEvent);
    CTreeModel* pModel = GetActiveSeasonModel();
    if (pModel == nullptr)
        return;
    QPainter cPainter(this);
    cPainter.setFont(font());
    const QRect cGroove = Groove();
    const QFontMetrics cMetrics(font());
    for (const SSeasonLabel& rLabel : pModel->m_sTimelineData.m_vSeasonLabels)
    {
        const QString strName = QString::fromStdString(rLabel.m_strName);
        const float t = float(cMetrics.horizontalAdvance(strName));
        // The box is half as wide again as the text to leave it room, yet shares its centre with
        // LabelHitRect. With the same numbers it starts at 217.5 and is 45 wide, so both centres
        // are at 240.
        const QRectF cRect(
            double(float(cGroove.width()) * rLabel.m_fPosition - 0.75f * t + float(cGroove.left())),
            double(cGroove.top() - 16), double(1.5f * t), 16.0);
        cPainter.drawText(cRect, Qt::AlignCenter, strName);
    }
}

void CSeasonSelector::mousePressEvent(QMouseEvent* pEvent)
{
    CTreeModel* pModel = GetActiveSeasonModel();
    if (pModel == nullptr)
    {
        // Without a model there are no labels to hit, and the ignored press travels on to the
        // parent widget.
        pEvent->ignore();
        return;
    }
    for (const SSeasonLabel& rLabel : pModel->m_sTimelineData.m_vSeasonLabels)
    {
        if (LabelHitRect(rLabel.m_fPosition, rLabel.m_strName).contains(pEvent->pos()))
        {
            // The loop has to end here: this call hands the model a new timeline record while its
            // label list is being walked. Where hit areas overlap, the earlier label wins.
            SetSliderToSeason(rLabel.m_fPosition);
            break;
        }
    }
    // The base class gets the press even after a label was hit.
    CClickAwayDialog::mousePressEvent(pEvent);
}
