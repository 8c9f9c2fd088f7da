// The curve editor widget: binding, the editable copy of the points, write-back with the validity
// test, the mouse (hovering, dragging points and handles, box selection, panning and zooming) and
// freehand drawing of draw-mode curves.
#include "editors/CurveEditor.h"

#include "editors/CurveEditorDialog.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "editors/CurveThumbnailButton.h"

#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

bool CBezierSplineEditor::s_bScaleHandles = true;
bool CBezierSplineEditor::s_bNegativeScaling = true;

namespace
{
bool ControlDown()
{
    // The modifier state comes from the application object, not from the mouse event; without that
    // object the key counts as up.
    return g_pSysApp != nullptr && g_pSysApp->IsControlDown();
}
bool ShiftDown()
{
    return g_pSysApp != nullptr && g_pSysApp->IsShiftDown();
}
bool AltDown()
{
    return g_pSysApp != nullptr && g_pSysApp->IsAltDown();
}
} // namespace

CBezierSplineEditor::CBezierSplineEditor(QWidget* pParent) : QOpenGLWidget(pParent)
{
    // The compatibility profile at Qt's default version: the drawing uses fixed-function OpenGL. The
    // main window gives its own format before the widget is first shown.
    QSurfaceFormat cFormat = QSurfaceFormat::defaultFormat();
    cFormat.setProfile(QSurfaceFormat::CompatibilityProfile);
    setFormat(cFormat);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and the hover test in
    // mouseMoveEvent would not run.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

CBezierSplineEditor::~CBezierSplineEditor() = default;

// ---------------------------------------------------------------------------------------------
// Binding

void CBezierSplineEditor::SetProperty(CSplineProperty* pProperty, bool bProfile, bool bDashed)
{
    // Binding resets the gesture state and the selection flags but does not read the curve:
    // m_vPoints keeps its positions until SetCurveIndex or RebuildPoints runs.
    m_pProperty = pProperty;
    m_bProfile = bProfile;
    m_bDashed = bDashed;
    m_nHovered = -1;
    m_bMoved = m_bWriteBack = m_bBoxActive = m_bScaleMode = m_bSkipNextMove = false;
    m_bEditDrag = m_bNavigating = false;
    m_fScaleFactor = 1.0f;
    for (SCurveEditPoint& cPoint : m_vPoints)
        cPoint.cPoint.bSelected = cPoint.cIn.bSelected = cPoint.cOut.bSelected = false;
}

void CBezierSplineEditor::SetCurveIndex(int nIndex)
{
    // A negative index means no parent curve: unless the profile is being edited, GetEditedCurve
    // then gives null and the rebuild empties the points.
    m_nCurveIndex = nIndex;
    RebuildPoints();
}

EyeBezierSpline* CBezierSplineEditor::GetEditedCurve() const
{
    // The profile takes precedence over the curve index. Callers ask again for each operation
    // instead of keeping the pointer, since a later call may grow the curve list.
    if (m_pProperty == nullptr)
        return nullptr;
    if (m_bProfile)
        return &m_pProperty->GetProfileSpline();
    if (m_nCurveIndex < 0)
        return nullptr;
    // The list grows on demand: index 3 with two curves present asks for four, so the element
    // access below stays in range.
    if (static_cast<int>(m_pProperty->m_vParentCurves.size()) <= m_nCurveIndex)
        m_pProperty->EnsureParentCurveCount(m_nCurveIndex + 1);
    return &m_pProperty->m_vParentCurves[m_nCurveIndex];
}

void CBezierSplineEditor::GetView(float& fLeft, float& fRight, float& fBottom, float& fTop) const
{
    fLeft = m_fLeft;
    fRight = m_fRight;
    fBottom = m_fBottom;
    fTop = m_fTop;
}

void CBezierSplineEditor::SetView(float fLeft, float fRight, float fBottom, float fTop)
{
    m_fLeft = fLeft;
    m_fRight = fRight;
    m_fBottom = fBottom;
    m_fTop = fTop;
    update();
}

SCurveEditItem& CBezierSplineEditor::Item(int nIndex)
{
    // Items are numbered 3 * point + part, where part 0 is the point, 1 the incoming and 2 the
    // outgoing handle. Index 7 is thus the incoming handle of point 2. m_nHovered and m_nActive
    // hold such numbers. There is no range check, so callers test against ItemCount first.
    SCurveEditPoint& cPoint = m_vPoints[nIndex / 3];
    switch (nIndex % 3)
    {
    case 0:
        return cPoint.cPoint;
    case 1:
        return cPoint.cIn;
    default:
        return cPoint.cOut;
    }
}

void CBezierSplineEditor::SelectItem(int nPoint, int nPart)
{
    // The result is a selection of one item at most; a point outside the list, such as -1, just
    // clears it.
    for (int i = 0; i < ItemCount(); ++i)
        Item(i).bSelected = false;
    m_nActive = -1;
    if (nPoint >= 0 && nPoint < static_cast<int>(m_vPoints.size()))
    {
        Item(3 * nPoint + nPart).bSelected = true;
        m_nActive = 3 * nPoint + nPart;
    }
    ReportSelection();
    update();
}

bool CBezierSplineEditor::Inactive() const
{
    // Gates the mouse buttons and moves. The wheel tests the property alone, so a read-only curve
    // can still be zoomed.
    return m_bReadOnly || m_pProperty == nullptr;
}

void CBezierSplineEditor::RecordUndo()
{
    if (m_pDialog != nullptr)
        m_pDialog->RecordUndo();
}

bool CBezierSplineEditor::RecordAndApply(bool& rbRecorded)
{
    // The order matters: the validity test comes before the undo step, so a rejected edit leaves
    // no step behind. On false the curve is unchanged, and the caller decides what happens to the
    // points it has already moved. A frozen curve skips the test because its shape comes from
    // drawn samples, not from the points.
    EyeBezierSpline* pCurve = GetEditedCurve();
    if (pCurve == nullptr)
        return false;
    if (!pCurve->IsFrozen() && !IsValidCurve(BuildCurve()))
    {
        m_strStatus = g_szInvalidCurve;
        update();
        return false;
    }
    // The caller keeps the flag for a whole drag, so its many small moves share one undo step.
    if (!rbRecorded)
    {
        RecordUndo();
        rbRecorded = true;
    }
    return ApplyToCurve();
}

// ---------------------------------------------------------------------------------------------
// Coordinates

EyeVec2 CBezierSplineEditor::ToCurve(float px, float py) const
{
    // Pixel y counts upwards from the bottom edge here. With a view from -0.1 to 1.1 and a width
    // of 240, pixel 120 gives -0.1 + 1.2 * 0.5 = 0.5. The minimum of 1 avoids dividing by zero
    // while the widget has no size.
    const float w = static_cast<float>(std::max(1, width()));
    const float h = static_cast<float>(std::max(1, height()));
    return EyeVec2(m_fLeft + (m_fRight - m_fLeft) * px / w, m_fBottom + (m_fTop - m_fBottom) * py / h);
}

EyeVec2 CBezierSplineEditor::ToPixels(float x, float y) const
{
    // The inverse of ToCurve; it divides by the view's extents, so neither may be zero.
    const float w = static_cast<float>(std::max(1, width()));
    const float h = static_cast<float>(std::max(1, height()));
    return EyeVec2((x - m_fLeft) * w / (m_fRight - m_fLeft), (y - m_fBottom) * h / (m_fTop - m_fBottom));
}

EyeVec2 CBezierSplineEditor::EventToCurve(const QPoint& pt)
{
    // Qt counts y from the top, hence the flip. The position is also kept in m_vMouse, which
    // HitTest, the box and ReportSelection read later.
    m_vMouse = ToCurve(static_cast<float>(pt.x()), static_cast<float>(height() - pt.y()));
    return m_vMouse;
}

// ---------------------------------------------------------------------------------------------
// The editable copy

void CBezierSplineEditor::RebuildPoints()
{
    const EyeBezierSpline* pCurve = GetEditedCurve();
    // While ApplyToCurve assigns the curve, a rebuild leaves the points as they are, so the copy
    // being written is not replaced under it. Without a curve the copy is emptied.
    if (m_bWriteBack || pCurve == nullptr)
    {
        if (pCurve == nullptr)
            m_vPoints.clear();
        ReportSelection();
        return;
    }
    const auto& aPoints = pCurve->GetControlPoints();
    const int n = static_cast<int>(aPoints.size());
    // Resizing keeps the entries that remain, and with them their selection flags; the loop below
    // overwrites geometry, visibility and ownership but not the selection.
    m_vPoints.resize(n);
    for (int i = 0; i < n; ++i)
    {
        const EyeBezierSpline::SControlPoint& c = aPoints[i];
        SCurveEditPoint& e = m_vPoints[i];
        // The handles lie on either side of the point along its tangent. A point at (0.5, 0.5)
        // with tangent (1, 0) and length 0.2 gets handles at x 0.3 and 0.7. With length 0 they
        // coincide with the point and are hidden.
        e.bExpanded = c.m_fTangentLength > 0.0f;
        e.cPoint.x = c.m_vPosition.x;
        e.cPoint.y = c.m_vPosition.y;
        e.cIn.x = c.m_vPosition.x - c.m_fTangentLength * c.m_vTangent.x;
        e.cIn.y = c.m_vPosition.y - c.m_fTangentLength * c.m_vTangent.y;
        e.cOut.x = c.m_vPosition.x + c.m_fTangentLength * c.m_vTangent.x;
        e.cOut.y = c.m_vPosition.y + c.m_fTangentLength * c.m_vTangent.y;
        e.cIn.bVisible = e.cOut.bVisible = e.bExpanded;
        e.cPoint.bVisible = true;
        e.cPoint.bHandle = false;
        e.cIn.bHandle = e.cOut.bHandle = true;
        e.cPoint.nOwner = e.cIn.nOwner = e.cOut.nOwner = i;
    }
    // The curve may have lost points since the last rebuild, and an index past the end would make
    // Item read outside the list.
    if (m_nHovered >= ItemCount())
        m_nHovered = -1;
    if (m_nActive >= ItemCount())
        m_nActive = -1;
    ReportSelection();
}

void CBezierSplineEditor::AppendPoint(EyeBezierSpline& cCurve, const SCurveEditPoint& e) const
{
    // Only the outgoing handle is read; the incoming one is taken to be its mirror image, so code
    // that moves one handle has to move the other the opposite way. An offset of (0.3, 0.4) gives
    // length 0.5 and tangent (0.6, 0.8).
    const EyeVec2 P(e.cPoint.x, e.cPoint.y);
    const EyeVec2 d(e.cOut.x - P.x, e.cOut.y - P.y);
    const float fLength = d.Length();
    // The length test also keeps the division below from running with zero when a handle lies on
    // its point.
    if (e.bExpanded && fLength > 0.0f)
        cCurve.AddControlPoint(P, d / fLength, fLength);
    else
        cCurve.AddControlPoint(P, EyeVec2(0.0f, 0.0f), 0.0f);
}

EyeBezierSpline CBezierSplineEditor::BuildCurve() const
{
    EyeBezierSpline cCurve;
    for (const SCurveEditPoint& e : m_vPoints)
        AppendPoint(cCurve, e);
    return cCurve;
}

bool CBezierSplineEditor::ApplyToCurve()
{
    // Returns false just for an invalid curve, and then leaves the model's curve untouched; having
    // no curve to write counts as success.
    EyeBezierSpline* pCurve = GetEditedCurve();
    if (pCurve == nullptr)
        return true;
    if (g_pSysApp != nullptr && (m_pDialog == nullptr || !m_pDialog->WaitsForRunningPass()))
        g_pSysApp->NotifyPropertyEdited();
    // A frozen curve already holds the drawn samples, so there is nothing to write from the
    // points; the dialog is merely told of the edit.
    if (pCurve->IsFrozen())
    {
        ClearStatus();
        if (m_pDialog != nullptr)
            m_pDialog->CurveEdited(true, false);
        update();
        return true;
    }
    const EyeBezierSpline cNew = BuildCurve();
    if (!IsValidCurve(cNew))
    {
        m_strStatus = "Invalid curve created";
        return false;
    }
    // The flag covers just the assignment and makes RebuildPoints keep the current copy during it.
    m_bWriteBack = true;
    *pCurve = cNew;
    m_bWriteBack = false;
    ClearStatus();
    if (m_pDialog != nullptr)
        m_pDialog->CurveEdited(!cNew.IsFlatOne(), false);
    update();
    return true;
}

void CBezierSplineEditor::ReportSelection()
{
    // With nothing selected, the fields follow the mouse and are not editable. One selected item
    // shows its own position. With several, the first one's values are shown and x is locked,
    // since one x cannot serve them all, while y stays editable.
    float x = m_vMouse.x, y = m_vMouse.y;
    bool bXEditable = true, bAny = false;
    for (int i = 0; i < ItemCount(); ++i)
    {
        const SCurveEditItem& cItem = Item(i);
        if (!cItem.bSelected)
            continue;
        if (bAny)
        {
            bXEditable = false;
            break;
        }
        bAny = true;
        x = cItem.x;
        y = cItem.y;
        // A point at x 0 or 1 may not move sideways, so its x field is locked; a handle there may.
        if (!cItem.bHandle && (cItem.x == 0.0f || cItem.x == 1.0f))
            bXEditable = false;
    }
    // The field shows y multiplied by the property's value: a curve height of 0.5 with value 10
    // reads 5. SetSelectedPosition divides by the same value under the same test, so a value of 0
    // leaves y unscaled both ways.
    if (m_pProperty != nullptr && m_pProperty->m_fValue != 0.0f)
        y *= m_pProperty->m_fValue;
    if (m_pDialog != nullptr)
        m_pDialog->SetPointFields(bXEditable && bAny, x, bAny, y);
}

bool CBezierSplineEditor::SetSelectedPosition(float x, float y, bool bRecordUndo)
{
    if (m_pProperty == nullptr)
        return false;
    if (m_pProperty->m_fValue != 0.0f)
        y /= m_pProperty->m_fValue;
    const int n = static_cast<int>(m_vPoints.size());
    // Kept for the comparison that detects an edit without effect, and for the way back when the
    // curve rejects the new position.
    const std::vector<SCurveEditPoint> vOld = m_vPoints;
    // When the caller wants no undo step, the flag starts as already recorded and RecordAndApply
    // leaves the step out.
    bool bRecorded = !bRecordUndo;
    std::vector<int> vSelected;
    for (int i = 0; i < n; ++i)
        if (m_vPoints[i].cPoint.bSelected && !(i == 0 && m_pProperty->m_bLockFirstPoint))
            vSelected.push_back(i);
    bool bMoved = false;
    if (vSelected.empty())
    {
        // With no movable point selected, the first selected handle is placed, incoming handles
        // being searched first. Its opposite is mirrored through the point: with the point at x
        // 0.5, a handle put at 0.7 sends the other to 0.3.
        for (int nPart = 1; nPart <= 2 && !bMoved; ++nPart)
            for (int i = 0; i < n; ++i)
            {
                SCurveEditPoint& e = m_vPoints[i];
                SCurveEditItem& cThis = nPart == 1 ? e.cIn : e.cOut;
                SCurveEditItem& cOther = nPart == 1 ? e.cOut : e.cIn;
                if (!cThis.bSelected)
                    continue;
                cThis.x = x;
                cThis.y = y;
                cOther.x = 2.0f * e.cPoint.x - x;
                cOther.y = 2.0f * e.cPoint.y - y;
                bMoved = true;
                break;
            }
        if (!bMoved)
            return false;
    }
    else
    {
        for (int i : vSelected)
        {
            SCurveEditPoint& e = m_vPoints[i];
            // The end points stay at x 0 and 1 so that the curve keeps spanning the whole range.
            // An inner point takes the new x only when selected alone; in a group each keeps its
            // own x and they share the new y.
            float fNewX = e.cPoint.x;
            if (i == 0)
                fNewX = 0.0f;
            else if (i == n - 1)
                fNewX = 1.0f;
            else if (vSelected.size() == 1)
                fNewX = x;
            const float dx = fNewX - e.cPoint.x, dy = y - e.cPoint.y;
            // Moving the handles by the same offset leaves the tangent as it was.
            for (SCurveEditItem* pItem : {&e.cPoint, &e.cIn, &e.cOut})
            {
                pItem->x += dx;
                pItem->y += dy;
            }
        }
    }
    // A position that moves nothing (a confirmed field, a click on its arrows that keeps the value)
    // is no edit and records no step.
    const auto Same = [](const SCurveEditItem& a, const SCurveEditItem& b)
    { return a.x == b.x && a.y == b.y; };
    bool bChanged = false;
    for (int i = 0; i < n && !bChanged; ++i)
        bChanged = !Same(m_vPoints[i].cPoint, vOld[i].cPoint) || !Same(m_vPoints[i].cIn, vOld[i].cIn) ||
                   !Same(m_vPoints[i].cOut, vOld[i].cOut);
    if (!bChanged)
        return false;
    if (!RecordAndApply(bRecorded))
    {
        // The old copy brings the points back, and the rebuild then reads them from the curve,
        // which the failed write did not touch, and refreshes the dialog's fields.
        m_vPoints = vOld;
        RebuildPoints();
        update();
        return false;
    }
    update();
    return true;
}

void CBezierSplineEditor::ClearSelection()
{
    // Unlike SelectItem with no point, this neither reports to the dialog nor repaints; that is
    // left to the caller.
    for (int i = 0; i < ItemCount(); ++i)
        Item(i).bSelected = false;
    m_nActive = -1;
}

// ---------------------------------------------------------------------------------------------
// Views

void CBezierSplineEditor::ZoomView(float fFactor)
{
    // The centre of the view stays put. Factors above 1 show more and factors below 1 less: 0.5
    // turns the range 0 to 1 into 0.25 to 0.75.
    const float cx = (m_fLeft + m_fRight) / 2.0f, cy = (m_fBottom + m_fTop) / 2.0f;
    const float hw = (m_fRight - m_fLeft) / 2.0f * fFactor, hh = (m_fTop - m_fBottom) / 2.0f * fFactor;
    m_fLeft = cx - hw;
    m_fRight = cx + hw;
    m_fBottom = cy - hh;
    m_fTop = cy + hh;
    update();
}

void CBezierSplineEditor::ZoomToItems(bool bSelectedOnly)
{
    float fMinX = 100.0f, fMaxX = -100.0f, fMinY = 100.0f, fMaxY = -100.0f;
    int nCounted = 0;
    for (int i = 0; i < ItemCount(); ++i)
    {
        const SCurveEditItem& c = Item(i);
        if (!c.bVisible || (bSelectedOnly && !c.bSelected))
            continue;
        // Handles reaching outside the curve's x range are left out, so a long tangent does not
        // stretch the view.
        if (c.bHandle && (c.x < 0.0f || c.x > 1.0f))
            continue;
        ++nCounted;
        fMinX = std::min(fMinX, c.x);
        fMaxX = std::max(fMaxX, c.x);
        fMinY = std::min(fMinY, c.y);
        fMaxY = std::max(fMaxY, c.y);
    }
    // Nothing selected keeps the current view.
    if (bSelectedOnly && nCounted == 0)
        return;
    if (!bSelectedOnly)
    {
        fMinX = 0.0f;
        fMaxX = 1.0f;
    }
    // The padding gives a single item an area to zoom to: a point at x 0.5 yields 0.49 to 0.51,
    // and the margin below widens that to 0.488 to 0.512.
    fMinX -= 0.01f;
    fMaxX += 0.01f;
    fMinY -= 0.01f;
    fMaxY += 0.01f;
    // The view of the whole curve covers at least 0 to 1 on both axes. That also catches a curve
    // without points, whose untouched y bounds of 100 and -100 fall back to 0 and 1 here.
    if (!bSelectedOnly)
    {
        m_fLeft = std::min(fMinX, 0.0f);
        m_fRight = std::max(fMaxX, 1.0f);
        m_fBottom = std::min(fMinY, 0.0f);
        m_fTop = std::max(fMaxY, 1.0f);
    }
    else if (fMaxX - fMinX > 0.0f && fMaxY - fMinY > 0.0f)
    {
        m_fLeft = fMinX;
        m_fRight = fMaxX;
        m_fBottom = fMinY;
        m_fTop = fMaxY;
    }
    const float w = m_fRight - m_fLeft, h = m_fTop - m_fBottom;
    m_fLeft -= 0.1f * w;
    m_fRight += 0.1f * w;
    m_fBottom -= 0.1f * h;
    m_fTop += 0.1f * h;
    update();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CBezierSplineEditor::HitTest()
{
    m_nHovered = -1;
    // Distances are compared squared and in pixels, so an item is hit within 10 pixels at any
    // zoom. The comparison is strict, so of two items at the same distance the lower index wins,
    // and a point beats its own handles.
    float fBest = 100.0f;
    const EyeVec2 vMouse = ToPixels(m_vMouse.x, m_vMouse.y);
    int nBest = -1;
    for (int i = 0; i < ItemCount(); ++i)
    {
        SCurveEditItem& c = Item(i);
        c.bHovered = false;
        if (!c.bVisible)
            continue;
        const EyeVec2 p = ToPixels(c.x, c.y);
        const float d = (p.x - vMouse.x) * (p.x - vMouse.x) + (p.y - vMouse.y) * (p.y - vMouse.y);
        if (d < fBest)
        {
            fBest = d;
            nBest = i;
        }
    }
    if (nBest >= 0)
    {
        Item(nBest).bHovered = true;
        m_nHovered = nBest;
    }
}

void CBezierSplineEditor::SettleSelection(bool bToggle)
{
    // Called with bToggle by a click, on release, and without it by the first move of a drag. A
    // handle is selected alone, never together with other items. Pressing a point that is already
    // selected keeps the group, so the whole group can be dragged.
    const bool bControl = ControlDown();
    const bool bHoveredSelected = m_nHovered >= 0 && Item(m_nHovered).bSelected;
    const bool bHoveredHandle = m_nHovered >= 0 && Item(m_nHovered).bHandle;
    const bool bActiveHandle = m_nActive >= 0 && m_nActive < ItemCount() && Item(m_nActive).bHandle;
    // A new selection: the hovered item alone (or nothing).
    if ((!bControl && !bHoveredSelected) || bHoveredHandle || bActiveHandle)
    {
        SelectItem(m_nHovered >= 0 ? m_nHovered / 3 : -1, m_nHovered >= 0 ? m_nHovered % 3 : 0);
        return;
    }
    if (m_nHovered >= 0)
    {
        SCurveEditItem& c = Item(m_nHovered);
        // Ctrl toggles on a click only. At the start of a drag it just adds, as otherwise dragging
        // a selected point with Ctrl would drop it from the group.
        c.bSelected = (bToggle && bControl && !c.bHandle) ? !c.bSelected : true;
    }
    m_nActive = m_nHovered;
    ReportSelection();
}

void CBezierSplineEditor::mousePressEvent(QMouseEvent* pEvent)
{
    if (Inactive())
        return;
    EventToCurve(pEvent->pos());
    // Kept in pixels counted from the bottom edge, as in mouseMoveEvent, so that moving up gives a
    // positive step.
    m_ptLast = QPoint(pEvent->pos().x(), height() - pEvent->pos().y());
    const Qt::MouseButton eButton = pEvent->button();
    if (eButton == Qt::RightButton)
    {
        ShowContextMenu(pEvent->pos());
        return;
    }
    if (eButton == Qt::MiddleButton || (eButton == Qt::LeftButton && AltDown()))
    {
        // A press in scale mode just ends that mode and starts no gesture of its own.
        if (m_bScaleMode)
        {
            m_bScaleMode = false;
            update();
            return;
        }
        setFocus();
        m_bNavigating = true;
        return;
    }
    if (eButton == Qt::LeftButton)
    {
        m_ptPress = m_ptLast;
        m_vSuppressed = EyeVec2(0.0f, 0.0f);
        if (m_bScaleMode)
        {
            m_bScaleMode = false;
            m_bNavigating = false;
            update();
            return;
        }
        EyeBezierSpline* pCurve = GetEditedCurve();
        // Each left press starts a new undo step, taken when its first edit is accepted.
        m_bUndoRecorded = false;
        // The step has to be recorded before painting, because DrawFreehand changes the curve
        // directly.
        if (pCurve != nullptr && pCurve->IsFrozen())
        {
            // Even a single click paints: the dot is an edit of its own.
            RecordUndo();
            m_bUndoRecorded = true;
            DrawFreehand(m_vMouse, m_vMouse);
        }
        // The press itself neither selects nor moves; the first move or the release decides that.
        // If the middle button is already held, m_bNavigating is set as well, and mouseMoveEvent
        // zooms instead of editing.
        m_bEditDrag = true;
        m_bBoxArmed = true;
        m_bMoved = false;
    }
}

void CBezierSplineEditor::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (Inactive())
        return;
    const QPoint ptNow(pEvent->pos().x(), height() - pEvent->pos().y());
    const QPoint ptDelta = ptNow - m_ptLast;
    m_ptLast = ptNow;
    const float fUnitX = (m_fRight - m_fLeft) / static_cast<float>(std::max(1, width()));
    const float fUnitY = (m_fTop - m_fBottom) / static_cast<float>(std::max(1, height()));
    float du = static_cast<float>(ptDelta.x()) * fUnitX, dv = static_cast<float>(ptDelta.y()) * fUnitY;

    // The Shift lock keeps a drag on the press line of its dominant axis.
    if (!ShiftDown())
    {
        // Once Shift is up, the movement held back by the lock is added to this step, and the
        // dragged item catches up with the mouse.
        m_bLockHorizontal = m_bLockVertical = false;
        du += m_vSuppressed.x;
        dv += m_vSuppressed.y;
        m_vSuppressed = EyeVec2(0.0f, 0.0f);
    }
    else if (m_bLockHorizontal)
    {
        m_vSuppressed.y += dv;
        dv = 0.0f;
    }
    else if (m_bLockVertical)
    {
        m_vSuppressed.x += du;
        du = 0.0f;
    }
    else
    {
        // The axis is chosen by the total way since the press, and the movement already made on
        // the other axis is undone. With a total of (30, 10) pixels, of which 2 of the 10 came
        // with this event, dv becomes 2 - 10 = -8 pixels' worth, back to the height of the press.
        const QPoint ptTotal = ptNow - m_ptPress;
        if (std::abs(ptTotal.y()) < std::abs(ptTotal.x()))
        {
            m_bLockHorizontal = true;
            m_vSuppressed.y = static_cast<float>(ptTotal.y()) * fUnitY;
            dv -= m_vSuppressed.y;
        }
        else
        {
            m_bLockVertical = true;
            m_vSuppressed.x = static_cast<float>(ptTotal.x()) * fUnitX;
            du -= m_vSuppressed.x;
        }
    }
    EventToCurve(pEvent->pos());

    // The skipped move has already updated m_ptLast, so the next step is measured from here and
    // does not jump.
    if (m_bSkipNextMove)
    {
        m_bSkipNextMove = false;
        return;
    }

    if (!m_bEditDrag || m_bMenuOpen)
    {
        if (m_bNavigating)
        {
            bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
            Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
            if (bReversePan)
            {
                du = -du;
                dv = -dv;
            }
            // The view moves against the mouse, so the curve appears to follow it.
            m_fLeft -= du;
            m_fRight -= du;
            m_fBottom -= dv;
            m_fTop -= dv;
            update();
        }
        else if (m_bScaleMode)
        {
            ScaleStep(static_cast<float>(ptDelta.y()));
        }
        else
        {
            HitTest();
            update();
        }
    }
    else if (m_bNavigating)
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        float dy = static_cast<float>(ptDelta.y());
        if (bReverseZoom)
            dy = -dy;
        // A pixel changes the extent by 1 percent: 10 pixels up give the factor 1.1. Once the
        // larger side is down to 0.1, only zooming out goes on, which keeps the extents from
        // shrinking towards zero.
        if (dy >= 1.0f || std::max(m_fRight - m_fLeft, m_fTop - m_fBottom) > 0.1f)
            ZoomView(1.0f + 0.01f * dy);
        // Tells the release that this drag changed the view and not the points, so that nothing is
        // written back.
        m_bZoomedByDrag = true;
    }
    else
    {
        EyeBezierSpline* pCurve = GetEditedCurve();
        if (pCurve != nullptr && pCurve->IsFrozen())
        {
            if (!m_bUndoRecorded)
            {
                RecordUndo();
                m_bUndoRecorded = true;
            }
            // Painting the stretch from the previous position to the current one leaves no gaps
            // when the mouse moves fast.
            DrawFreehand(EyeVec2(m_vMouse.x - du, m_vMouse.y - dv), m_vMouse);
        }
        else
        {
            // The first move of the press settles what is dragged.
            if (!m_bMoved)
                SettleSelection(false);
            if (m_nActive >= 0 && m_nActive < ItemCount())
            {
                SCurveEditItem& cActive = Item(m_nActive);
                if (cActive.bHandle)
                {
                    SCurveEditPoint& e = m_vPoints[cActive.nOwner];
                    SCurveEditItem& cMoved = e.cOut.bSelected ? e.cOut : e.cIn;
                    SCurveEditItem& cOpposite = e.cOut.bSelected ? e.cIn : e.cOut;
                    // Both handles move in opposite directions, since AppendPoint relies on the
                    // symmetry. A rejected step is taken back at once, so the handle stops at the
                    // last position the curve accepts.
                    cMoved.x += du;
                    cMoved.y += dv;
                    cOpposite.x -= du;
                    cOpposite.y -= dv;
                    if (!RecordAndApply(m_bUndoRecorded))
                    {
                        cMoved.x -= du;
                        cMoved.y -= dv;
                        cOpposite.x += du;
                        cOpposite.y += dv;
                    }
                }
                else
                {
                    // Unlike a handle, points that make the curve invalid keep their moved
                    // positions and just set the status. The drag can so pass through an invalid
                    // stretch and be written again beyond it; if it ends there, the release
                    // rebuilds the points from the last accepted curve.
                    const int n = static_cast<int>(m_vPoints.size());
                    bool bAnything = false;
                    for (int i = 0; i < n; ++i)
                    {
                        SCurveEditPoint& e = m_vPoints[i];
                        if (!e.cPoint.bSelected)
                            continue;
                        if (i == 0 && m_bProfile && m_pProperty->m_bLockFirstPoint)
                            continue;
                        // The end points move vertically only, and their handles with them.
                        const float dx = (i == 0 || i == n - 1) ? 0.0f : du;
                        for (SCurveEditItem* pItem : {&e.cPoint, &e.cIn, &e.cOut})
                        {
                            pItem->x += dx;
                            pItem->y += dv;
                        }
                        bAnything = true;
                    }
                    // The undo step is taken by the first move the curve accepts.
                    if (bAnything && IsValidCurve(BuildCurve()))
                        RecordAndApply(m_bUndoRecorded);
                    else if (bAnything)
                        m_strStatus = g_szInvalidCurve;
                }
                // The copy is made once per drag; FinishBox clears the flag for the next one.
                if (!m_bReferenceTaken && pCurve != nullptr)
                {
                    m_cReference = *pCurve;
                    m_bReferenceTaken = true;
                }
                update();
            }
            else if (m_bBoxArmed)
            {
                // The first corner is where the first move was seen. The opposite corner is held
                // inside the view, so the box cannot reach items outside it.
                if (!m_bBoxActive)
                {
                    m_fBoxX1 = m_vMouse.x;
                    m_fBoxY1 = m_vMouse.y;
                    m_bBoxActive = true;
                }
                m_fBoxX2 = std::clamp(m_vMouse.x, m_fLeft, m_fRight);
                m_fBoxY2 = std::clamp(m_vMouse.y, m_fBottom, m_fTop);
                update();
            }
        }
    }
    if (hasFocus())
        ReportSelection();
    // Set after the handling above, so that SettleSelection runs for the first move of a press and
    // not again.
    if (m_bEditDrag)
        m_bMoved = true;
    m_bMenuOpen = false;
}

void CBezierSplineEditor::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (Inactive())
        return;
    EventToCurve(pEvent->pos());
    if (pEvent->button() == Qt::LeftButton)
    {
        if (m_bNavigating)
        {
            m_bNavigating = false;
            FinishBox();
        }
        m_bEditDrag = false;
        if (!m_bMoved)
        {
            // A press without a move is a click: it selects, or with Ctrl toggles, the hovered
            // item.
            SettleSelection(true);
        }
        else
        {
            // Writes the final positions once more. If the curve refuses them, the points return
            // to the last accepted state. A box or a zoom moved no points and is left out.
            EyeBezierSpline* pCurve = GetEditedCurve();
            if (!m_bBoxActive && !m_bZoomedByDrag && pCurve != nullptr && !ApplyToCurve())
                RebuildPoints();
            m_bZoomedByDrag = false;
        }
        // A painted dot reaches the model like a painted stroke.
        if (!m_bMoved && m_bUndoRecorded)
            if (EyeBezierSpline* pCurve = GetEditedCurve(); pCurve != nullptr && pCurve->IsFrozen())
                ApplyToCurve();
        FinishBox();
        // The property bar is refreshed on release, not during the moves of the drag.
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
        FinishBox();
        m_bMoved = false;
    }
    else if (pEvent->button() == Qt::MiddleButton)
    {
        m_bNavigating = false;
        FinishBox();
    }
    else
    {
        FinishBox();
    }
}

void CBezierSplineEditor::FinishBox()
{
    if (Inactive())
        return;
    // A box selects points, or zooms the view to itself while Alt is down. The resets at the end
    // matter without a box too, which is why every button release passes through here.
    if (m_bBoxActive && !AltDown())
    {
        const float x1 = std::min(m_fBoxX1, m_fBoxX2), x2 = std::max(m_fBoxX1, m_fBoxX2);
        const float y1 = std::min(m_fBoxY1, m_fBoxY2), y2 = std::max(m_fBoxY1, m_fBoxY2);
        const bool bControl = ControlDown();
        for (SCurveEditPoint& e : m_vPoints)
        {
            // A box picks points, so selected handles are dropped even with Ctrl. Ctrl inverts the
            // points inside and keeps those outside; without it the box replaces the selection.
            e.cIn.bSelected = e.cOut.bSelected = false;
            const bool bInside = e.cPoint.x >= x1 && e.cPoint.x <= x2 && e.cPoint.y >= y1 && e.cPoint.y <= y2;
            if (bInside)
                e.cPoint.bSelected = bControl ? !e.cPoint.bSelected : true;
            else if (!bControl)
                e.cPoint.bSelected = false;
        }
        ReportSelection();
    }
    else if (m_bBoxActive && std::fabs(m_fBoxX2 - m_fBoxX1) > 0.001f)
    {
        // A box at most 0.001 wide does not get here, so a mere twitch of the mouse with Alt down
        // leaves the view as it is.
        SetView(std::min(m_fBoxX1, m_fBoxX2), std::max(m_fBoxX1, m_fBoxX2), std::min(m_fBoxY1, m_fBoxY2),
                std::max(m_fBoxY1, m_fBoxY2));
    }
    m_bBoxActive = false;
    if (!m_bNavigating && !m_bEditDrag)
        update();
    ClearStatus();
    m_bReferenceTaken = false;
    m_bBoxArmed = false;
    m_bLockHorizontal = m_bLockVertical = false;
}

void CBezierSplineEditor::wheelEvent(QWheelEvent* pEvent)
{
    if (m_pProperty == nullptr)
        return;
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
    float fDelta = static_cast<float>(pEvent->angleDelta().y());
    if (bReverseZoom)
        fDelta = -fDelta;
    // Accepting the event keeps the wheel from also scrolling a parent widget.
    pEvent->accept();
    // Zooming in stops when the larger side of the view is down to 0.1; zooming out is still
    // possible from there.
    if (fDelta <= 0.0f && std::max(m_fRight - m_fLeft, m_fTop - m_fBottom) <= 0.1f)
        return;
    // A usual wheel notch of 120 gives the factor 1.12, or 0.88 in the other direction.
    ZoomView(1.0f + 0.001f * fDelta);
}

// ---------------------------------------------------------------------------------------------
// Freehand drawing

bool CBezierSplineEditor::ClampsCurve() const
{
    if (m_pProperty == nullptr)
        return false;
    // The profile and the parent curves each have a clamp switch of their own.
    return m_bProfile ? m_pProperty->m_bClampProfile : m_pProperty->m_bClampParentProduct;
}

void CBezierSplineEditor::DrawFreehand(const EyeVec2& vFrom, const EyeVec2& vTo)
{
    // Works on the curve's sample table and leaves m_vPoints alone. The dialog hears of the stroke
    // on release, when ApplyToCurve takes its branch for frozen curves.
    EyeBezierSpline* pCurve = GetEditedCurve();
    if (pCurve == nullptr)
        return;
    pCurve->BuildSamples(false);
    const auto& aSamples = pCurve->GetSamples();
    // Starting from the present samples keeps the parts the stroke does not touch; places without
    // a sample count as 0.
    std::vector<float> aHeights(EyeBezierSpline::c_nSampleCount, 0.0f);
    for (int i = 0; i < EyeBezierSpline::c_nSampleCount && i < static_cast<int>(aSamples.size()); ++i)
        aHeights[i] = aSamples[i].y;

    EyeVec2 a(std::clamp(vFrom.x, 0.0f, 1.0f), vFrom.y), b(std::clamp(vTo.x, 0.0f, 1.0f), vTo.y);
    // The loop runs from left to right, so a stroke drawn leftwards is turned round.
    if (b.x < a.x)
        std::swap(a, b);
    // The rounding widens the stroke by about a sample on either side. From x 0.25 to 0.5, s is
    // 249 and n is 500 - 249 + 1 = 252, so samples 249 to 501 are written. A dot at 0.5 still
    // covers samples 499 to 501. The loop's second test stops at the end of the table.
    const int s = std::clamp(static_cast<int>(1000.0f * a.x - 0.5f), 0, 1000);
    const int n = std::clamp(static_cast<int>(1000.0f * b.x + 0.5f), 0, 1000) - s + 1;
    const bool bClamp = ClampsCurve();
    for (int k = 0; k <= n && s + k < EyeBezierSpline::c_nSampleCount; ++k)
    {
        const float f = n > 0 ? static_cast<float>(k) / static_cast<float>(n) : 0.0f;
        float y = a.y + (b.y - a.y) * f;
        if (bClamp)
        {
            // With clamping on, heights drawn above 1 or below 0 are held at those limits.
            y = std::min(y, 1.0f);
            if (y <= 0.0f)
                y = 0.0f;
        }
        aHeights[s + k] = y;
    }
    pCurve->SetDrawnSamples(aHeights);
    update();
}
