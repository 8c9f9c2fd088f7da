// The curve editor's commands: its two context menus, keys and double clicks, copy and paste through
// the curve clipboard, collapsing handles, making the curve cyclical, flipping, scaling about a
// pivot, deleting points and inserting points, steps and pulses.
#include "editors/CurveEditor.h"

#include "editors/CurveEditorDialog.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "editors/CurveThumbnailButton.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Candidates

float CBezierSplineEditor::CurveValue(const EyeBezierSpline& cCurve, float x) const
{
    return EvaluateCurve(&cCurve, x);
}

// Builds the curves the context menu may assign before the menu is shown, so that an entry is
// enabled by testing the very curve it would assign. (x, y) is the click in curve units. It reads
// the selection, so the selection must be settled before the call.
void CBezierSplineEditor::BuildCandidates(float x, float y)
{
    // Assigning an empty curve would give "Max": the candidates are emptied instead.
    m_cCollapseCandidate.Clear();
    for (EyeBezierSpline& c : m_aInsertCandidates)
        c.Clear();
    const int n = static_cast<int>(m_vPoints.size());
    // Collapse: selected expanded points lose their handles, selected collapsed ones get short ones.
    for (const SCurveEditPoint& e : m_vPoints)
    {
        if (!e.cPoint.bSelected)
        {
            AppendPoint(m_cCollapseCandidate, e);
            continue;
        }
        // The new handle is level whatever direction the old one had; an expanded point gets
        // length 0, a collapsed one 0.05.
        const EyeVec2 P(e.cPoint.x, e.cPoint.y);
        m_cCollapseCandidate.AddControlPoint(P, EyeVec2(1.0f, 0.0f), e.bExpanded ? 0.0f : 0.05f);
    }
    // The collapse candidate does not depend on the click and is complete by now. Without points,
    // or with a click outside 0 < x < 1, the insert candidates stay empty. Written as a negated
    // range so that a NaN is turned away too.
    if (!(x > 0.0f && x < 1.0f) || n == 0)
        return;
    const EyeBezierSpline* pCurve = GetEditedCurve();
    // Height of the curve just left of the click, used for both feet of the pulse so that it
    // returns to the level it left. The clamp keeps the sample on the axis: a click at x = 0.002
    // samples at 0.
    const float o = pCurve != nullptr ? CurveValue(*pCurve, std::clamp(x - 0.005f, 0.0f, 1.0f)) : 0.0f;
    // h is the index of the first point right of the click, or n when there is none. With points
    // at 0, 0.5 and 1, a click at 0.7 gives h = 2. A point exactly at x counts as left of it.
    int h = n;
    for (int i = 0; i < n; ++i)
        if (m_vPoints[i].cPoint.x > x)
        {
            h = i;
            break;
        }
    // A step needs a point on each side of the click: with none to the left there is no height to
    // step from, and the candidate stays empty (its entry is refused).
    const bool bStepPossible = h > 0 && h < n;
    // The 0 for a missing neighbour is never used: the step, the sole reader of both heights, is
    // skipped in that case.
    const float fPrev = h > 0 ? m_vPoints[h - 1].cPoint.y : 0.0f;
    const float fNext = h < n ? m_vPoints[h].cPoint.y : 0.0f;
    const EyeVec2 t(1.0f, 0.0f);
    // Runs one past the last point so that the new points can still be appended when h == n; the
    // break below keeps index n from being read.
    for (int i = 0; i <= n; ++i)
    {
        if (i == h)
        {
            m_aInsertCandidates[INSERT_POINT].AddControlPoint(EyeVec2(x, y), t, 0.05f);
            m_aInsertCandidates[INSERT_COLLAPSED].AddControlPoint(EyeVec2(x, y), t, 0.0f);
            if (bStepPossible)
            {
                // Two collapsed points 0.005 apart rather than one vertical edge, because x must
                // strictly increase. A click at x = 0.5 between heights 0.2 and 0.8 gives (0.4975,
                // 0.2) and (0.5025, 0.8).
                m_aInsertCandidates[INSERT_STEP].AddControlPoint(EyeVec2(x - 0.0025f, fPrev), t, 0.0f);
                m_aInsertCandidates[INSERT_STEP].AddControlPoint(EyeVec2(x + 0.0025f, fNext), t, 0.0f);
            }
            // Four collapsed points: foot, top, top, foot. With x = 0.5, y = 0.9 and o = 0.3 they
            // are (0.49, 0.3), (0.4925, 0.9), (0.5075, 0.9) and (0.51, 0.3). An existing point
            // closer than 0.01 to the click breaks the x order, and the validity test then
            // disables the entry.
            m_aInsertCandidates[INSERT_PULSE].AddControlPoint(EyeVec2(x - 0.01f, o), t, 0.0f);
            m_aInsertCandidates[INSERT_PULSE].AddControlPoint(EyeVec2(x - 0.0075f, y), t, 0.0f);
            m_aInsertCandidates[INSERT_PULSE].AddControlPoint(EyeVec2(x + 0.0075f, y), t, 0.0f);
            m_aInsertCandidates[INSERT_PULSE].AddControlPoint(EyeVec2(x + 0.01f, o), t, 0.0f);
        }
        if (i == n)
            break;
        // An impossible step gets no existing points either; otherwise its candidate would be a
        // plain copy of the curve, and choosing the entry would change nothing.
        for (EyeBezierSpline& c : m_aInsertCandidates)
            if (&c != &m_aInsertCandidates[INSERT_STEP] || bStepPossible)
                AppendPoint(c, m_vPoints[i]);
    }
}

void CBezierSplineEditor::AssignCandidate(const EyeBezierSpline& cCandidate)
{
    // The candidate is tested before undo is recorded, so a refused one leaves neither a changed
    // curve nor an undo step. The status is set here without a repaint; the callers end with
    // update().
    EyeBezierSpline* pCurve = GetEditedCurve();
    if (pCurve == nullptr || !IsValidCurve(cCandidate))
    {
        m_strStatus = g_szInvalidCurve;
        return;
    }
    RecordUndo();
    *pCurve = cCandidate;
    // The points must be rebuilt before the write-back: ApplyToCurve writes the editable points,
    // and the old ones would overwrite the curve just assigned.
    RebuildPoints();
    if (!ApplyToCurve())
        RebuildPoints();
}

bool CBezierSplineEditor::HasInteriorSelection() const
{
    // The first and last points do not count, which is the range CommandDelete works on; with two
    // points or fewer the answer is false.
    const int n = static_cast<int>(m_vPoints.size());
    for (int i = 1; i + 1 < n; ++i)
        if (m_vPoints[i].cPoint.bSelected)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Commands

void CBezierSplineEditor::SelectAllPoints()
{
    for (SCurveEditPoint& e : m_vPoints)
    {
        e.cPoint.bSelected = true;
        // Handles are deselected so that the selection consists of control points alone.
        e.cIn.bSelected = e.cOut.bSelected = false;
    }
    ReportSelection();
}

void CBezierSplineEditor::CopyCurve()
{
    if (const EyeBezierSpline* pCurve = GetEditedCurve())
        g_CurveClipboard = *pCurve;
}

void CBezierSplineEditor::PasteCurve()
{
    EyeBezierSpline* pCurve = GetEditedCurve();
    // An empty clipboard is passed over without a message, unlike an invalid curve, which is
    // reported below.
    if (pCurve == nullptr || g_CurveClipboard.GetControlPointCount() == 0)
        return;
    // Ctrl+V passes the same test as the menu entry and every other edit.
    if (!IsValidCurve(g_CurveClipboard))
    {
        m_strStatus = g_szInvalidCurve;
        EyePrintf(g_pSysApp, "<warning>%s: the clipboard's curve is not pasted\n", g_szInvalidCurve);
        update();
        return;
    }
    // Recorded while the curve still holds its old content, and after the last check that can
    // refuse the paste.
    RecordUndo();
    *pCurve = g_CurveClipboard;
    RebuildPoints();
    ClearStatus();
    // This path does not go through ApplyToCurve, so the dialog is told here. The first argument
    // is false when the pasted curve passes IsFlatOne().
    if (m_pDialog != nullptr)
        m_pDialog->CurveEdited(!g_CurveClipboard.IsFlatOne(), true);
    update();
}

void CBezierSplineEditor::CommandCollapse()
{
    // Uses the candidate BuildCandidates made when the menu was opened, so it is meant to be
    // called from that menu, while the selection is still the same.
    AssignCandidate(m_cCollapseCandidate);
}

void CBezierSplineEditor::ToggleHandles()
{
    // The outcome is first built as a separate curve and tested; the editable points are touched
    // after it has passed. Unlike the menu's collapse candidate, a point collapsed here keeps the
    // direction of its out-handle.
    EyeBezierSpline cCandidate;
    for (const SCurveEditPoint& e : m_vPoints)
    {
        if (!e.cPoint.bSelected)
        {
            AppendPoint(cCandidate, e);
            continue;
        }
        const EyeVec2 P(e.cPoint.x, e.cPoint.y);
        if (e.bExpanded)
        {
            // The out-handle's offset becomes a unit tangent of length 0. P = (0.5, 0.5) with the
            // handle at (0.53, 0.54) gives d = (0.03, 0.04), length 0.05 and tangent (0.6, 0.8). A
            // handle lying on its point has no direction and would divide by zero, so it gets the
            // level tangent.
            EyeVec2 d(e.cOut.x - P.x, e.cOut.y - P.y);
            const float fLength = d.Length();
            cCandidate.AddControlPoint(P, fLength > 0.0f ? d / fLength : EyeVec2(1.0f, 0.0f), 0.0f);
        }
        else
        {
            cCandidate.AddControlPoint(P, EyeVec2(1.0f, 0.0f), 0.05f);
        }
    }
    // Refused without a status text and before undo is recorded.
    if (!IsValidCurve(cCandidate))
        return;
    RecordUndo();
    for (SCurveEditPoint& e : m_vPoints)
    {
        if (!e.cPoint.bSelected)
            continue;
        e.bExpanded = !e.bExpanded;
        e.cIn.bVisible = e.cOut.bVisible = e.bExpanded;
        if (e.bExpanded)
        {
            // Level handles 0.05 to each side, matching the tangent (1, 0) and length 0.05 tested
            // above.
            e.cIn.x = e.cPoint.x - 0.05f;
            e.cIn.y = e.cPoint.y;
            e.cOut.x = e.cPoint.x + 0.05f;
            e.cOut.y = e.cPoint.y;
        }
    }
    if (!ApplyToCurve())
        RebuildPoints();
    RebuildPoints();
}

void CBezierSplineEditor::CommandMakeCyclic()
{
    EyeBezierSpline* pCurve = GetEditedCurve();
    if (pCurve == nullptr)
        return;
    // Tried on a copy first: a curve that fits neither way is left alone without an undo step.
    EyeBezierSpline cCopy = *pCurve;
    if (!cCopy.MakeCyclic())
    {
        m_strStatus = "Could not make curve cyclical";
        update();
        return;
    }
    // The curve itself is still unchanged here, so the undo step holds the state before the
    // command.
    RecordUndo();
    *pCurve = cCopy;
    RebuildPoints();
    if (!ApplyToCurve())
        RebuildPoints();
}

void CBezierSplineEditor::CommandFlipHorizontally()
{
    const int n = static_cast<int>(m_vPoints.size());
    if (n == 0)
        return;
    struct SOffsets
    {
        EyeVec2 vIn, vOut;
    };
    auto Offsets = [](const SCurveEditPoint& e)
    {
        return SOffsets{EyeVec2(e.cPoint.x - e.cIn.x, e.cPoint.y - e.cIn.y),
                        EyeVec2(e.cOut.x - e.cPoint.x, e.cOut.y - e.cPoint.y)};
    };
    // The loop reads from the opposite end of the array it writes, so without this copy the second
    // half would read points already flipped. It also restores the points when the flip is
    // refused.
    std::vector<SCurveEditPoint> vOld = m_vPoints;
    for (int i = 0; i < n; ++i)
    {
        const SCurveEditPoint& src = vOld[n - 1 - i];
        SCurveEditPoint& dst = m_vPoints[i];
        const SOffsets o = Offsets(src);
        // The end points keep their x and just exchange heights, so the curve's extent stays the
        // same; inner points are mirrored about 0.5. Points (0, 0.1), (0.3, 0.9), (1, 0.4) become
        // (0, 0.4), (0.7, 0.9), (1, 0.1).
        if (i == 0 || i == n - 1)
        {
            dst.cPoint.x = vOld[i].cPoint.x;
            dst.cPoint.y = src.cPoint.y;
        }
        else
        {
            dst.cPoint.x = 1.0f - src.cPoint.x;
            dst.cPoint.y = src.cPoint.y;
        }
        dst.bExpanded = src.bExpanded;
        dst.cIn.bVisible = dst.cOut.bVisible = src.bExpanded;
        // Mirrored in x: an offset (dx, dy) becomes (dx, -dy).
        dst.cIn.x = dst.cPoint.x - o.vOut.x;
        // Both handles come from the old out-handle, since the written curve takes its tangent
        // from that one. An out offset of (0.1, 0.05) gives a new out offset of (0.1, -0.05) and a
        // new in offset of (-0.1, 0.05): what rose now falls.
        dst.cIn.y = dst.cPoint.y + o.vOut.y;
        dst.cOut.x = dst.cPoint.x + o.vOut.x;
        dst.cOut.y = dst.cPoint.y - o.vOut.y;
    }
    // A flip that gives no valid curve leaves the curve and the undo history alone.
    bool bRecorded = false;
    if (!RecordAndApply(bRecorded))
        m_vPoints = vOld;
    RebuildPoints();
}

void CBezierSplineEditor::CommandFlipVertically()
{
    if (m_vPoints.empty())
        return;
    const std::vector<SCurveEditPoint> vOld = m_vPoints;
    // Mirrors about y = 0.5, handles included, so that slopes turn over with the points. A height
    // of 0.2 becomes 0.8, and one outside the unit range stays outside: 1.5 becomes -0.5.
    for (SCurveEditPoint& e : m_vPoints)
        for (SCurveEditItem* pItem : {&e.cPoint, &e.cIn, &e.cOut})
            pItem->y = 1.0f - pItem->y;
    bool bRecorded = false;
    if (!RecordAndApply(bRecorded))
        m_vPoints = vOld;
    RebuildPoints();
}

void CBezierSplineEditor::CommandDelete(bool)
{
    // The points are deleted from the editable copy first; the step is recorded only when a point
    // went and the remaining points make a valid curve.
    const std::vector<SCurveEditPoint> vOld = m_vPoints;
    bool bDeleted = false;
    // The first and last points are never removed, even when selected. The size is read again on
    // each pass because the erase below shrinks the array.
    for (int i = 1; i + 1 < static_cast<int>(m_vPoints.size());)
    {
        if (m_vPoints[i].cPoint.bSelected)
        {
            bDeleted = true;
            m_vPoints.erase(m_vPoints.begin() + i);
            // The erase moved the later points down by one index, so the scan starts over; the
            // points before it were already found unselected.
            i = 1;
            continue;
        }
        ++i;
    }
    // Nothing selected, or just an end point: no undo step and no write-back.
    if (!bDeleted)
        return;
    bool bRecorded = false;
    if (!RecordAndApply(bRecorded))
        m_vPoints = vOld;
    RebuildPoints();
}

void CBezierSplineEditor::StartScaleMode(float fPivot)
{
    m_fPivot = fPivot;
    m_bScaleMode = true;
    // One undo step covers the whole scaling; ScaleStep applies its changes without recording.
    RecordUndo();
    m_fScaleFactor = 1.0f;
    // The steps scale from this copy rather than from the previous step's result, so shrinking to
    // factor 0 and growing again brings the shape back without accumulated rounding.
    if (const EyeBezierSpline* pCurve = GetEditedCurve())
        m_cReference = *pCurve;
    m_bSkipFirstMove = true;
}

void CBezierSplineEditor::ScaleStep(float fPixelDy)
{
    // The first move after the mode starts changes nothing but the two flags, so the curve does
    // not jump by the distance the mouse covered while the menu was open.
    if (m_bSkipFirstMove)
    {
        m_bSkipFirstMove = false;
        m_bSkipNextMove = true;
        return;
    }
    // Each pixel adds 0.02 to the factor: 10 pixels take it from 1.0 to 1.2. Without negative
    // scaling it stops at 0, where the points all lie at the pivot height; below 0 the curve turns
    // upside down.
    m_fScaleFactor += 0.02f * fPixelDy;
    if (!s_bNegativeScaling)
        m_fScaleFactor = std::max(m_fScaleFactor, 0.0f);
    const auto& aReference = m_cReference.GetControlPoints();
    // The smaller count keeps both arrays in range should the points no longer match the
    // reference.
    const int n = std::min(static_cast<int>(m_vPoints.size()), static_cast<int>(aReference.size()));
    for (int i = 0; i < n; ++i)
    {
        const EyeBezierSpline::SControlPoint& r = aReference[i];
        SCurveEditPoint& e = m_vPoints[i];
        // With pivot 0.5 and factor 1.2, a reference height of 0.8 becomes 0.3 * 1.2 + 0.5 = 0.86.
        const float y = (r.m_vPosition.y - m_fPivot) * m_fScaleFactor + m_fPivot;
        if (s_bScaleHandles)
        {
            // Vertical reach of the handle in the reference. The two handle ends are scaled about
            // the pivot like the point itself, while their x stays as it is.
            const float fHandle = r.m_vTangent.y * r.m_fTangentLength;
            e.cIn.y = ((r.m_vPosition.y - fHandle) - m_fPivot) * m_fScaleFactor + m_fPivot;
            e.cOut.y = ((r.m_vPosition.y + fHandle) - m_fPivot) * m_fScaleFactor + m_fPivot;
        }
        else
        {
            // The handles shift by the same amount as their point and keep their slope. This needs
            // the point's old height, so cPoint.y is assigned afterwards.
            e.cIn.y += y - e.cPoint.y;
            e.cOut.y += y - e.cPoint.y;
        }
        e.cPoint.y = y;
    }
    // When the step gives no valid curve, the rebuild drops it and shows the last valid state. The
    // factor is kept, and the next step is computed from the reference again.
    ApplyToCurve();
    RebuildPoints();
    m_bSkipNextMove = true;
    update();
}

// ---------------------------------------------------------------------------------------------
// Context menus

void CBezierSplineEditor::ShowContextMenu(const QPoint& ptWidget)
{
    if (Inactive())
        return;
    const EyeVec2 vClick = EventToCurve(ptWidget);
    // In scale mode a context click ends the scaling instead of opening the menu. The accepted
    // steps are already in the curve, so there is nothing left to write.
    if (m_bScaleMode)
    {
        m_bScaleMode = false;
        update();
        return;
    }
    EyeBezierSpline* pCurve = GetEditedCurve();
    const bool bDrawMode = pCurve != nullptr && pCurve->IsFrozen();
    QMenu cMenu(this);
    // Entries that are not created for a draw-mode curve stay null and cannot match below, because
    // a null choice is handled first.
    QAction* pSelectAll = nullptr;
    QAction* pCopy = nullptr;
    QAction* pPaste = nullptr;
    QAction* pZoomAll = nullptr;
    QAction* pZoomSelected = nullptr;
    QAction* pCollapse = nullptr;
    QAction* pCyclic = nullptr;
    QAction* pFlipH = nullptr;
    QAction* pFlipV = nullptr;
    QAction* pScaleHandles = nullptr;
    QAction* pNegative = nullptr;
    QAction* apPivots[8] = {};
    QAction* pDelete = nullptr;
    QAction* apInsert[INSERT_KINDS] = {};
    const bool bPasteValid = IsValidCurve(g_CurveClipboard);
    if (bDrawMode)
    {
        pCopy = cMenu.addAction("Copy curve\tCtrl-C");
        pPaste = cMenu.addAction("Paste curve\tCtrl-V");
        pPaste->setEnabled(bPasteValid);
        cMenu.addSeparator();
        pZoomAll = cMenu.addAction("Zoom all\tA");
        pZoomSelected = cMenu.addAction("Zoom selected\tZ");
    }
    else
    {
        // The item under the mouse joins the selection, so commands act on a point clicked without
        // selecting it first. Handles are deselected right after, so a hovered handle does not
        // stay selected.
        if (m_nHovered >= 0 && m_nHovered < ItemCount())
            Item(m_nHovered).bSelected = true;
        for (SCurveEditPoint& e : m_vPoints)
            e.cIn.bSelected = e.cOut.bSelected = false;
        update();
        const bool bInterior = HasInteriorSelection();
        bool bAnySelected = false;
        for (const SCurveEditPoint& e : m_vPoints)
            bAnySelected = bAnySelected || e.cPoint.bSelected;
        // Must follow the selection changes above, as the collapse candidate depends on which
        // points are selected.
        BuildCandidates(vClick.x, vClick.y);

        pSelectAll = cMenu.addAction("Select all control points\tCtrl-A");
        pCopy = cMenu.addAction("Copy curve\tCtrl-C");
        pPaste = cMenu.addAction("Paste curve\tCtrl-V");
        pPaste->setEnabled(bPasteValid);
        cMenu.addSeparator();
        pZoomAll = cMenu.addAction("Zoom all\tA");
        pZoomSelected = cMenu.addAction("Zoom selected\tZ");
        cMenu.addSeparator();
        // The selection is checked as well, because with nothing selected the candidate merely
        // repeats the present points and could pass the validity test.
        const bool bCollapse = bAnySelected && IsValidCurve(m_cCollapseCandidate);
        pCollapse =
            cMenu.addAction(bCollapse ? "Collapse/expand handles\tH" : "Cannot collapse/expand handles\tH");
        pCollapse->setEnabled(bCollapse);
        pCyclic = cMenu.addAction("Make cyclical");
        pFlipH = cMenu.addAction("Flip curve horizontally");
        pFlipV = cMenu.addAction("Flip curve vertically");
        QMenu* pScale = cMenu.addMenu("Scale curve");
        pScaleHandles = pScale->addAction("Apply scale to handles");
        pScaleHandles->setCheckable(true);
        pScaleHandles->setChecked(s_bScaleHandles);
        pNegative = pScale->addAction("Allow negative scaling");
        pNegative->setCheckable(true);
        pNegative->setChecked(s_bNegativeScaling);
        pScale->addSeparator();
        // The order must match afPivots below: the entry's index picks the pivot value.
        static const char* const s_aszPivots[8] = {
            "From min",          "From middle",        "From max",       "From curve min",
            "From curve middle", "From curve average", "From curve max", "From here"};
        for (int i = 0; i < 8; ++i)
            apPivots[i] = pScale->addAction(s_aszPivots[i]);
        cMenu.addSeparator();
        pDelete = cMenu.addAction("Delete selected control points\tDEL");
        pDelete->setEnabled(bInterior);
        cMenu.addSeparator();
        // Rows follow EInsertKind, and the row index also picks the candidate. Column 0 is the
        // text of an enabled entry, column 1 that of a disabled one.
        static const char* const s_aszInsert[INSERT_KINDS][2] = {
            {"Insert pulse to here", "Cannot insert pulse to here"},
            {"Insert step here", "Cannot insert step point here"},
            {"Insert point here", "Cannot insert point here"},
            {"Insert collapsed point here", "Cannot insert collapsed point here"}};
        for (int i = 0; i < INSERT_KINDS; ++i)
        {
            const bool bValid = IsValidCurve(m_aInsertCandidates[i]);
            apInsert[i] = cMenu.addAction(s_aszInsert[i][bValid ? 0 : 1]);
            apInsert[i]->setEnabled(bValid);
        }
    }

    m_bMenuOpen = true;
    // m_ptLast counts y from the bottom, whereas mapToGlobal expects it from the top.
    const QPoint ptMenu(m_ptLast.x(), height() - m_ptLast.y());
    // Blocks until the menu closes and returns null when it is dismissed without a choice.
    QAction* pChosen = cMenu.exec(mapToGlobal(ptMenu));
    bool bScaleStarted = false;
    float fPivot = 0.0f;
    if (pChosen == nullptr)
    {
    }
    else if (pChosen == pSelectAll)
        SelectAllPoints();
    else if (pChosen == pCopy)
        CopyCurve();
    else if (pChosen == pPaste)
        PasteCurve();
    else if (pChosen == pZoomAll)
        ZoomToItems(false);
    else if (pChosen == pZoomSelected)
        ZoomToItems(true);
    else if (pChosen == pCollapse)
        CommandCollapse();
    else if (pChosen == pCyclic)
        CommandMakeCyclic();
    else if (pChosen == pFlipH)
        CommandFlipHorizontally();
    else if (pChosen == pFlipV)
        CommandFlipVertically();
    else if (pChosen == pScaleHandles)
        s_bScaleHandles = !s_bScaleHandles;
    else if (pChosen == pNegative)
        s_bNegativeScaling = !s_bNegativeScaling;
    else if (pChosen == pDelete)
        CommandDelete(false);
    else
    {
        for (int i = 0; i < INSERT_KINDS; ++i)
            if (pChosen == apInsert[i])
                AssignCandidate(m_aInsertCandidates[i]);
        for (int i = 0; i < 8; ++i)
        {
            if (pChosen != apPivots[i])
                continue;
            // The curve pivots are measured over the heights of the control points, not over the
            // curve between them. Heights 0.2, 0.9 and 0.4 give minimum 0.2, middle 0.55, average
            // 0.5 and maximum 0.9.
            float fLow = 100000.0f, fHighMiddle = -100000.0f, fHighMax = -10000.0f, fSum = 0.0f;
            for (const SCurveEditPoint& e : m_vPoints)
            {
                fLow = std::min(fLow, e.cPoint.y);
                fHighMiddle = std::max(fHighMiddle, e.cPoint.y);
                fHighMax = std::max(fHighMax, e.cPoint.y);
                fSum += e.cPoint.y;
            }
            const float fMean = m_vPoints.empty() ? 0.0f : fSum / static_cast<float>(m_vPoints.size());
            const float afPivots[8] = {0.0f,  0.5f,     1.0f,    fLow, (fLow + fHighMiddle) / 2.0f,
                                       fMean, fHighMax, vClick.y};
            fPivot = afPivots[i];
            bScaleStarted = true;
        }
    }
    update();
    // The pivot is in curve units; from here on ScaleStep does the work until a context click ends
    // the mode.
    if (bScaleStarted)
        StartScaleMode(fPivot);
}

// ---------------------------------------------------------------------------------------------
// Keys and double clicks

void CBezierSplineEditor::keyPressEvent(QKeyEvent* pEvent)
{
    if (m_pProperty == nullptr)
    {
        // With nothing bound, keys are swallowed here and do not travel on to the parent widget.
        pEvent->accept();
        return;
    }
    const bool bControl = (pEvent->modifiers() & Qt::ControlModifier) != 0;
    switch (pEvent->key())
    {
    case Qt::Key_A:
        if (bControl)
            SelectAllPoints();
        else
            ZoomToItems(false);
        break;
    case Qt::Key_C:
        if (bControl)
            CopyCurve();
        break;
    case Qt::Key_H:
        ToggleHandles();
        break;
    case Qt::Key_V:
        if (bControl)
            PasteCurve();
        break;
    case Qt::Key_Z:
        if (bControl)
        {
            // Undo belongs to the dialog and the main window.
            pEvent->ignore();
            return;
        }
        ZoomToItems(true);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        CommandDelete(true);
        break;
    default:
        // Keys the editor does not use go to the base class, so that the parent can still handle
        // them.
        QOpenGLWidget::keyPressEvent(pEvent);
        return;
    }
    update();
}

void CBezierSplineEditor::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton || m_bReadOnly || m_pProperty == nullptr)
        return;
    const EyeVec2 v = EventToCurve(pEvent->pos());
    EyeBezierSpline* pCurve = GetEditedCurve();
    // On an active item the double click toggles the handles of the selected points, which may be
    // more than the one clicked.
    if (m_nActive >= 0)
    {
        ToggleHandles();
    }
    else if (pCurve != nullptr && v.x > 0.0f && v.x < 1.0f &&
             std::fabs(v.y - EvaluateCurve(pCurve, v.x)) < 0.05f)
    {
        // The new point takes the curve's height, not the click's: a click at y = 0.53 where the
        // curve is at 0.50 inserts at 0.50. The tolerance of 0.05 tested above is in curve units,
        // so it covers more pixels when zoomed in.
        const float fy = EvaluateCurve(pCurve, v.x);
        EyeBezierSpline cCandidate;
        bool bInserted = false;
        for (const SCurveEditPoint& e : m_vPoints)
        {
            // Inserted before the first point to the right, which keeps x in order. A click at
            // exactly the x of an existing point gives two equal x values; the candidate is then
            // invalid and the view is zoomed instead.
            if (!bInserted && e.cPoint.x > v.x)
            {
                cCandidate.AddControlPoint(EyeVec2(v.x, fy), EyeVec2(1.0f, 0.0f), 0.0f);
                bInserted = true;
            }
            AppendPoint(cCandidate, e);
        }
        // No point lies to the right of the click, so the new one goes last.
        if (!bInserted)
            cCandidate.AddControlPoint(EyeVec2(v.x, fy), EyeVec2(1.0f, 0.0f), 0.0f);
        if (IsValidCurve(cCandidate))
            AssignCandidate(cCandidate);
        else
            ZoomToItems(false);
    }
    else
    {
        ZoomToItems(false);
    }
    update();
    m_bMoved = false;
}
