// The smaller rows: check box, action button, text, colour, multi-property head and UV patch.
#include "editors/PropertyRow.h"

#include "editors/UvPatchDialog.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/UvPatchProperty.h"
#include "widgets/ColorButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

// Lets the user see and edit the bound properties of the selected objects, with one row class for
// each kind of value. Placing a row creates its widgets on first use, connects their signals,
// positions them and, where the row shows a value, loads it from the first bound property. The
// edit slots go the other way and write into the bound properties, taking an undo step first where
// they record one, then ask for a redraw or report the change. Loading can fire the same signals
// as a user edit, so slots return early while m_bUpdating is set, and placement clears that flag
// as its last step. File and colour pickers belong to the main window and are called by method
// name.
QObject* GetMainWindow()
{
    // The class is tested by name, so this code needs no main window header. A null g_pSysApp
    // makes the cast yield null and falls through to the search below.
    if (auto* pObject = dynamic_cast<QObject*>(g_pSysApp);
        pObject != nullptr && pObject->inherits("MainWindow"))
        return pObject;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->inherits("MainWindow"))
            return pWidget;
    // Callers must cope with null: the file branch of Browse then leaves its choice empty, and the
    // colour row opens no picker.
    return nullptr;
}

namespace
{
QString PropertyBarIcon(const char* szFile)
{
    // The icons are found relative to the application folder: "C:/x/bin" gives
    // "C:/x/bin/../app_data/Property Bar/" plus the file name.
    const QString strFolder =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string());
    return strFolder + "/../app_data/Property Bar/" + szFile;
}
} // namespace

// --- Check box ----------------------------------------------------------------------------------

QWidget* CGxiCheckbox::GetFocusWidget()
{
    return m_pMainWidget;
}

void CGxiCheckbox::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    // Null here means that the row holds no check box yet, so creation and connection run once per
    // acquired widget and not at each placement.
    auto* pCheck = qobject_cast<QCheckBox*>(m_pMainWidget);
    if (pCheck == nullptr)
    {
        pCheck = Acquire<QCheckBox>();
        m_pMainWidget = pCheck;
        connect(pCheck, &QCheckBox::stateChanged, this, &CGxiCheckbox::Checked);
        pCheck->show();
        // A newly acquired widget does not show this property's value yet, so the load below is
        // forced even when no refresh was asked for.
        bValues = true;
    }
    const QRect rcArea = ValueArea();
    pCheck->setGeometry(
        QRect(rcArea.left(), rcArea.top(), CScrollableToolbox::ScaledSize(23), rcArea.height()));
    pCheck->setEnabled(ValueWidgetsEnabled());
    // Puts the widget at the bottom of its siblings' stacking order, so a sibling that overlaps it
    // is drawn over it.
    pCheck->lower();
    if (bValues)
    {
        EyeProperty* pFirst = GetProperty();
        pFirst->Refresh();
        // Emits stateChanged when the state differs from the one shown. The m_bUpdating test in
        // Checked keeps that from becoming an edit with an undo step.
        pCheck->setChecked(pFirst->GetBool());
    }
    m_bUpdating = false;
}

// Qt passes a check state, not a bool: 0 is unchecked and any other state is stored as true. The
// new state goes to each bound property, so objects that differed before agree afterwards.
void CGxiCheckbox::Checked(int iState)
{
    if (m_bUpdating)
        return;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        // The undo step has to come before the write, while the container still holds the old
        // value.
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pProperty->GetContainer(), "property change", false);
        pProperty->SetBool(iState != 0);
        pProperty->Refresh();
    }
    NotifyModel();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// --- Action button ------------------------------------------------------------------------------

QWidget* CGxiButton::GetFocusWidget()
{
    return m_pMainWidget;
}

// Draws nothing because the button itself carries the name as its text.
void CGxiButton::PaintLabel(QPainter* /*pPainter*/) {}

void CGxiButton::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    if (m_pMainWidget == nullptr)
    {
        auto* pButton = Acquire<QPushButton>();
        // The caption is set only when the button is acquired. A later change of m_strName does
        // not reach a button that is already in place.
        pButton->setText(m_strName);
        m_pMainWidget = pButton;
        connect(pButton, &QPushButton::clicked, this, &CGxiButton::Pressed);
        pButton->show();
    }
    m_pMainWidget->setGeometry(ValueArea());
    m_pMainWidget->setEnabled(ValueWidgetsEnabled());
    m_pMainWidget->lower();
    m_bUpdating = false;
}

// Each property is flipped from its own value, so objects that differed before still differ
// afterwards. No undo step is taken here.
void CGxiButton::Pressed()
{
    if (m_bUpdating)
        return;
    // The container's reaction to the toggle does the action. That reaction may free the property
    // (a node's reset builds its properties anew) and empty this row: the toggled list is a copy, and
    // no property is touched after its toggle.
    const std::vector<EyeProperty*> vProperties = m_vBoundProperties;
    for (EyeProperty* pProperty : vProperties)
    {
        pProperty->Refresh();
        pProperty->SetBool(!pProperty->GetBool());
    }
    // Only the application object is used from here on, since the toggles may have emptied this
    // row. The bar update is requested because the action may have changed what the bar has to
    // show.
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
}

// --- Text ---------------------------------------------------------------------------------------

void CGxiString::Reset()
{
    // Rows are pooled and reused. PlaceWidgets takes a non-null pointer as the sign of a file or
    // folder row, so one left from an earlier property would give a plain text row a narrowed
    // field and a foreign button.
    m_pwBrowseButton = nullptr;
    CGxiProperty::Reset();
}

QWidget* CGxiString::GetFocusWidget()
{
    return m_pMainWidget;
}

void CGxiString::CollectWidgets(std::vector<QWidget*>& vWidgets)
{
    CGxiProperty::CollectWidgets(vWidgets);
    // On a plain text row this pointer is null, so the collected list can contain null entries.
    vWidgets.push_back(m_pwBrowseButton);
}

void CGxiString::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    EyeProperty* pFirst = GetProperty();
    auto* pEdit = qobject_cast<QLineEdit*>(m_pMainWidget);
    if (pEdit == nullptr)
    {
        pEdit = Acquire<QLineEdit>();
        m_pMainWidget = pEdit;
        // This signal comes on Enter or when the field loses focus, not at each keystroke, so
        // typing a word makes one edit. Calling setText does not emit it.
        connect(pEdit, &QLineEdit::editingFinished, this, &CGxiString::TextChanged);
        // The first property's type alone decides whether the row gets a browse button.
        if (pFirst->GetType() == EyeProperty::eFilename || pFirst->GetType() == EyeProperty::eFolder)
        {
            m_pwBrowseButton = Acquire<QPushButton>();
            m_pwBrowseButton->setText("...");
            connect(m_pwBrowseButton, &QPushButton::clicked, this, &CGxiString::Browse);
        }
        ShowWidgets(true);
        bValues = true;
    }
    const QRect rcArea = ValueArea();
    const bool bEnabled = pFirst->m_bEditable;
    if (m_pwBrowseButton != nullptr)
    {
        // The field gives up 22 pixels: 20 for the button and 2 as a gap. With an area from x 100
        // to 299 the field ends at 277 and the button covers 280 to 299.
        pEdit->setGeometry(rcArea.adjusted(0, 0, -22, 0));
        m_pwBrowseButton->setGeometry(QRect(rcArea.right() - 19, rcArea.top(), 20, rcArea.height()));
        m_pwBrowseButton->setEnabled(bEnabled);
        m_pwBrowseButton->lower();
    }
    else
        pEdit->setGeometry(rcArea);
    pEdit->setEnabled(bEnabled);
    pEdit->lower();
    if (bValues)
    {
        const QString strText = QString::fromStdString(pFirst->GetString());
        pEdit->setText(strText);
        pEdit->setToolTip(strText);
        // The field shows the first object's text, and a grey background tells that at least one
        // other object differs. Values "a", "a", "b" show "a" on grey; an empty style sheet
        // removes the grey again.
        const bool bDiffer =
            std::any_of(m_vBoundProperties.begin(), m_vBoundProperties.end(),
                        [&](EyeProperty* p) { return p->GetString() != strText.toStdString(); });
        pEdit->setStyleSheet(bDiffer ? "background-color:lightgrey;" : "");
    }
    m_bUpdating = false;
}

// Runs both from the field's signal and directly from Browse, so a typed and a chosen path take
// the same route with the same undo step.
void CGxiString::TextChanged()
{
    auto* pEdit = qobject_cast<QLineEdit*>(m_pMainWidget);
    if (m_bUpdating || pEdit == nullptr)
        return;
    const std::string strText = pEdit->text().toStdString();
    // Leaving the field without a change is no edit.
    if (std::all_of(m_vBoundProperties.begin(), m_vBoundProperties.end(),
                    [&](EyeProperty* p) { return p->GetString() == strText; }))
        return;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pProperty->GetContainer(), "property change", false);
        pProperty->SetString(strText);
    }
    NotifyModel();
}

void CGxiString::Browse()
{
    auto* pEdit = qobject_cast<QLineEdit*>(m_pMainWidget);
    EyeProperty* pFirst = GetProperty();
    if (m_bUpdating || pEdit == nullptr || pFirst == nullptr)
        return;
    const QString strCurrent = QString::fromStdString(pFirst->GetString());
    QString strChosen;
    if (pFirst->GetType() == EyeProperty::eFolder)
        strChosen =
            QFileDialog::getExistingDirectory(m_pToolbox, QString(), strCurrent, QFileDialog::ShowDirsOnly);
    else if (QObject* pMain = GetMainWindow())
    {
        EyePropertyContainer* pContainer = pFirst->GetContainer();
        const QString strFilter =
            pContainer != nullptr ? QString::fromStdString(pContainer->GetFileFilter(pFirst)) : QString();
        // The direct connection makes this a synchronous call, so strChosen is filled when it
        // returns. The method is looked up by name and argument types at run time: a renamed
        // method or changed parameter still compiles here, but the call fails and strChosen stays
        // empty.
        QMetaObject::invokeMethod(pMain, "GetOpenFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strChosen), Q_ARG(QWidget*, m_pToolbox),
                                  Q_ARG(QString, QString()), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, strCurrent), Q_ARG(int, 0));
    }
    if (m_pwBrowseButton != nullptr)
        m_pwBrowseButton->setDown(false);
    // An empty result means that the dialog was cancelled or could not be opened; the stored text
    // stays as it was.
    if (strChosen.isEmpty())
        return;
    // Paths are stored with forward slashes: "C:\a\b.png" becomes "C:/a/b.png".
    strChosen.replace('\\', '/');
    pEdit->setText(strChosen);
    pEdit->setToolTip(strChosen);
    // Setting the text from code emits no editingFinished, so the edit has to be committed by
    // hand.
    TextChanged();
}

// --- Colour -------------------------------------------------------------------------------------

void CGxiColor::Reset()
{
    // The flag stands for an undo step still to be recorded. A pooled row must not carry it over
    // to the next property.
    m_bColorDialogOpen = false;
    CGxiProperty::Reset();
}

void CGxiColor::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    auto* pButton = qobject_cast<CColorButton*>(m_pMainWidget);
    if (pButton == nullptr)
    {
        pButton = Acquire<CColorButton>();
        pButton->SetColor(QColor(128, 128, 128));
        m_pMainWidget = pButton;
        connect(pButton, &CColorButton::clicked, this, &CGxiColor::ButtonPressed);
        connect(pButton, &CColorButton::pasteColor, this, &CGxiColor::ColorChanged);
        connect(pButton, &CColorButton::colorChanged, this, &CGxiColor::ColorChanged);
        pButton->show();
        bValues = true;
    }
    pButton->setGeometry(ValueArea());
    pButton->setEnabled(ValueWidgetsEnabled());
    pButton->lower();
    if (bValues)
    {
        const uint32_t uFirst = GetProperty()->GetColor();
        pButton->SetPackedColor(uFirst);
        // As in the text row, the button shows the first object's colour and the style marks that
        // others differ.
        const bool bDiffer = std::any_of(m_vBoundProperties.begin(), m_vBoundProperties.end(),
                                         [&](EyeProperty* p) { return p->GetColor() != uFirst; });
        pButton->setStyleSheet(bDiffer ? "background-color:lightgrey;" : "");
    }
    m_bUpdating = false;
}

void CGxiColor::ButtonPressed()
{
    auto* pButton = qobject_cast<CColorButton*>(m_pMainWidget);
    QObject* pMain = GetMainWindow();
    if (m_bUpdating || pButton == nullptr || pMain == nullptr)
        return;
    // Arms the undo step for the first colour that comes back. It is set before the call, so a
    // change reported while the picker is being opened is covered too.
    m_bColorDialogOpen = true;
    // The picker receives this row and the slot's signature as text. Renaming ColorChanged or
    // changing its parameter would therefore fail at run time, not when compiling.
    const char* szSlot = SLOT(ColorChanged(QColor));
    QMetaObject::invokeMethod(pMain, "ShowMiniColorDialog", Qt::DirectConnection, Q_ARG(QString, m_strName),
                              Q_ARG(QColor, pButton->GetColor()), Q_ARG(QObject*, this),
                              Q_ARG(const char*, szSlot),
                              Q_ARG(QPoint, pButton->mapToGlobal(pButton->rect().bottomLeft())));
}

void CGxiColor::ColorChanged(QColor cColor)
{
    auto* pButton = qobject_cast<CColorButton*>(m_pMainWidget);
    if (m_bUpdating || pButton == nullptr)
        return;
    pButton->SetColor(cColor);
    // The packed value is read back from the button, so the conversion from QColor stays in one
    // place.
    const uint32_t uPacked = pButton->GetPackedColor();
    // The first change of a picker opening records the step; so does a paste or drop onto the
    // button, which is an edit of its own.
    const bool bRecord = m_bColorDialogOpen || sender() == pButton;
    // Three colours tried in one picker opening make three calls: the first finds the flag set and
    // records, and the next two only write. Undoing that one step brings back the colour from
    // before the picker was opened.
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (bRecord && g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pProperty->GetContainer(), "property change", false);
        pProperty->SetColor(uPacked);
        pProperty->Refresh();
    }
    m_bColorDialogOpen = false;
    NotifyModel();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// --- Multi-property head ------------------------------------------------------------------------

void CGxiMultiGroup::Reset()
{
    m_pwRemoveButton = nullptr;
    CGxiProperty::Reset();
}

void CGxiMultiGroup::CollectWidgets(std::vector<QWidget*>& vWidgets)
{
    CGxiProperty::CollectWidgets(vWidgets);
    vWidgets.push_back(m_pwRemoveButton);
}

void CGxiMultiGroup::PlaceWidgets(int nDepth, bool /*bRefresh*/)
{
    if (m_pToolbox == nullptr)
        return;
    // Done ahead of the early returns, so direct children are marked even when this head is out of
    // view. A nested group marked this way paints no label of its own in Paint.
    for (CScrollableToolboxItem* pChild : m_vChildren)
        if (auto* pRow = dynamic_cast<CGxiProperty*>(pChild))
            pRow->m_bDeletable = true;
    // A head at depth zero or without bound properties gets no add and remove buttons and is
    // placed as a plain toolbox item.
    if (nDepth <= 0 || m_vBoundProperties.empty())
    {
        CScrollableToolboxItem::PlaceWidgets(nDepth, false);
        m_bUpdating = false;
        return;
    }
    // The head lies wholly above or below the visible strip, so its buttons are hidden and no
    // geometry is computed.
    if (m_rcDisplay.bottom() < m_pToolbox->m_nStackTop || m_rcDisplay.top() > m_pToolbox->m_nStackBottom)
    {
        ShowWidgets(false);
        return;
    }
    m_bUpdating = true;
    // Both buttons are acquired together, so testing the first is enough for the code below to use
    // the second.
    if (m_pMainWidget == nullptr)
    {
        auto* pAdd = Acquire<QPushButton>("PropertyAdd");
        pAdd->setIcon(QIcon(PropertyBarIcon("Property_Add_dark.png")));
        connect(pAdd, &QPushButton::clicked, this, &CGxiMultiGroup::PressedPlus);
        m_pMainWidget = pAdd;
        m_pwRemoveButton = Acquire<QPushButton>("PropertyRemove");
        m_pwRemoveButton->setIcon(QIcon(PropertyBarIcon("Property_Remove_dark.png")));
        connect(m_pwRemoveButton, &QPushButton::clicked, this, &CGxiMultiGroup::PressedMinus);
    }
    ShowWidgets(true);
    const float k = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const int R = m_rcDisplay.right();
    const int T = m_rcDisplay.top();
    // With k = 1, right edge 300 and top 50, the add button spans x 270 to 284 and y 52 to 68. The
    // remove button is the same rectangle moved 17 left, x 253 to 267, which leaves a gap of 2
    // pixels.
    const QRect rcAdd(QPoint(R - static_cast<int>(30 * k), T + static_cast<int>(2 * k)),
                      QPoint(R - static_cast<int>(16 * k), T + static_cast<int>(18 * k)));
    m_pMainWidget->setGeometry(rcAdd);
    m_pwRemoveButton->setGeometry(rcAdd.translated(-static_cast<int>(17 * k), 0));
    m_pMainWidget->lower();
    m_pwRemoveButton->lower();
    m_bUpdating = false;
}

void CGxiMultiGroup::PressedPlus()
{
    if (m_bUpdating || g_pSysApp == nullptr)
        return;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        auto* pMulti = dynamic_cast<EyeMultiProperty*>(pProperty);
        if (pMulti == nullptr)
            continue;
        // A negative m_nMaxRows means no limit. With a limit of 4, a table of 3 rows still grows
        // and one of 4 is refused; a table without user rows is refused whatever its count. The
        // loop goes on, so other selected objects can still get their row.
        if (!pMulti->m_bUserRows ||
            (pMulti->m_nMaxRows >= 0 && static_cast<int>(pMulti->GetRowCount()) >= pMulti->m_nMaxRows))
        {
            EyePrintf(g_pSysApp, "<warning> Max number of children groups has been reached [%d]\n",
                      pMulti->m_nMaxRows);
            continue;
        }
        g_pSysApp->AddUndo(pMulti->GetContainer(), "multiproperty change", false);
        pMulti->AddRow();
    }
    g_pSysApp->RequestRedraw();
    g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CGxiMultiGroup::PressedMinus()
{
    if (m_bUpdating || g_pSysApp == nullptr)
        return;
    // The tables are gathered before anything is removed, because the release below needs the
    // whole list and also empties this row's own bindings.
    std::vector<EyeMultiProperty*> vTables;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        auto* pMulti = dynamic_cast<EyeMultiProperty*>(pProperty);
        // Tables that are already empty are left out, so they get no undo step.
        if (pMulti != nullptr && pMulti->m_bUserRows && pMulti->GetRowCount() > 0)
            vTables.push_back(pMulti);
    }
    // The last rows' cells go: the bar's rows (this one included) let go of them first.
    ReleaseShownCells(vTables);
    // Walks the local list, not m_vBoundProperties, which the release may have cleared by now.
    for (EyeMultiProperty* pMulti : vTables)
    {
        g_pSysApp->AddUndo(pMulti->GetContainer(), "multiproperty change", false);
        // An index of -1 removes the last row.
        pMulti->RemoveRow(-1);
    }
    g_pSysApp->RequestRedraw();
    g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CGxiMultiGroup::Paint(QPainter* pPainter, int nDepth)
{
    if (m_pToolbox == nullptr || nDepth < 1)
    {
        CScrollableToolboxItem::Paint(pPainter, nDepth);
        return;
    }
    if (m_rcLayout.bottom() < m_pToolbox->m_nStackTop || m_rcLayout.top() > m_pToolbox->m_nStackBottom)
        return;
    const int nIndent = m_pToolbox->m_nIndent;
    const int nHalf = g_nToolboxRowHeight / 2;
    // The top edge moves down half a row so that the frame starts at the middle of the head's
    // text. The bottom is cut by half a row only when there are children; a childless group one
    // row high would otherwise have no height left.
    const QRect rcFill =
        m_rcLayout.adjusted(nIndent / 2, nHalf, -nDepth * nIndent, m_vChildren.isEmpty() ? 0 : -nHalf);
    QColor cFill = m_pToolbox->palette().color(QPalette::Window).toHsv();
    // Each level of depth darkens the fill by 10: a window value of 240 gives 210 at depth 3. The
    // lower bound of 0 keeps the value inside the range that setHsv accepts.
    cFill.setHsv(cFill.hsvHue(), cFill.hsvSaturation(), std::max(0, cFill.value() - 10 * nDepth));
    pPainter->save();
    pPainter->fillRect(rcFill, cFill);
    if (!m_bDeletable)
    {
        const QRect rcText = m_rcDisplay.adjusted(nIndent, 0, 0, 0);
        const QRect rcBound =
            pPainter->fontMetrics().boundingRect(rcText, Qt::AlignLeft | Qt::AlignVCenter, m_strName);
        pPainter->setPen(m_pToolbox->palette().color(QPalette::WindowText));
        pPainter->drawText(rcText, Qt::AlignLeft | Qt::AlignVCenter, m_strName);
        // Cuts the label's rectangle out of the clip, so the frame's top line breaks around the
        // name instead of running through it. It must follow drawText, or the name itself would be
        // clipped away.
        pPainter->setClipRegion(QRegion(m_pToolbox->viewport()->rect()).subtracted(QRegion(rcBound)));
    }
    pPainter->setBrush(Qt::NoBrush);
    // A one pixel outline reaches one pixel beyond its rectangle, and the light copy is shifted by
    // one more. Taking off 2 keeps both lines inside the fill.
    const QRect rcFrame = rcFill.adjusted(0, 0, -2, -2);
    pPainter->setPen(cFill.darker(125));
    pPainter->drawRect(rcFrame);
    pPainter->setPen(cFill.lighter(125));
    pPainter->drawRect(rcFrame.translated(1, 1));
    pPainter->restore();
}

// --- UV patch -----------------------------------------------------------------------------------

void CGxiUvPatchButton::PaintLabel(QPainter* /*pPainter*/) {}

void CGxiUvPatchButton::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    if (m_pMainWidget == nullptr)
    {
        auto* pButton = Acquire<QPushButton>();
        pButton->setText(m_strName);
        m_pMainWidget = pButton;
        connect(pButton, &QPushButton::clicked, this, &CGxiUvPatchButton::Pressed);
        pButton->show();
    }
    m_pMainWidget->setGeometry(ValueArea());
    // The chooser edits one patch: only with exactly one object selected.
    m_pMainWidget->setEnabled(m_vBoundProperties.size() == 1);
    m_pMainWidget->lower();
    m_bUpdating = false;
}

void CGxiUvPatchButton::Pressed()
{
    // Repeats the condition that enables the button, since the front element is read below and an
    // empty list has none.
    if (m_bUpdating || m_vBoundProperties.size() != 1 || m_pMainWidget == nullptr)
        return;
    auto* pProperty = dynamic_cast<CUvPatchProperty*>(m_vBoundProperties.front());
    if (pProperty == nullptr)
        return;
    // A new chooser at every press, owned by the button; the hidden choosers of earlier presses
    // (which may name a property that is gone by now) go.
    for (CUvPatchDialog* pOld :
         m_pMainWidget->findChildren<CUvPatchDialog*>(QString(), Qt::FindDirectChildrenOnly))
        pOld->deleteLater();
    auto* pDialog = new CUvPatchDialog(pProperty, m_pMainWidget);
    pDialog->Refresh();
    // The position has to be set before the on-screen correction, which would otherwise work on
    // the wrong place. Both come before show, so the chooser does not visibly jump.
    pDialog->move(QCursor::pos());
    KeepWidgetOnScreen(pDialog);
    pDialog->show();
    pDialog->raise();
    pDialog->activateWindow();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
}
