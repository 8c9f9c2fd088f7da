#pragma once
// CBezierSplineEditor: the interactive editor of one curve of a curve property, the editing area of
// the curve editor dialog. It keeps an editable copy of the control points with explicit handles;
// after each step the copy is written back to the curve only when the result is a valid curve (x
// strictly increasing along it), so the model always holds a valid curve. Curves in draw mode are
// painted sample by sample instead.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMath.h"

#include <QOpenGLWidget>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CSplineEditorDialog;
class CSplineProperty;
class EyeTextureText;
class QMenu;

// One selectable item: a control point or one of its two handles.
struct SCurveEditItem
{
    float x = 0.0f;
    float y = 0.0f;
    bool bSelected = false;
    bool bHovered = false;
    bool bHandle = false;
    bool bVisible = false;
    // Index of the control point the item belongs to.
    int nOwner = 0;
};

// One control point being edited: the point, its in- and out-handle, and whether it has handles.
struct SCurveEditPoint
{
    SCurveEditPoint()
    {
        cPoint.bVisible = true;
        cIn.bHandle = cOut.bHandle = true;
        cIn.bVisible = cOut.bVisible = true;
    }
    SCurveEditItem cPoint;
    SCurveEditItem cIn;
    SCurveEditItem cOut;
    bool bExpanded = true;
};

// A label strip drawn over level-of-detail and wind curves.
struct SCurveLabelStrip
{
    float fX = 0.0f;
    std::string strLabel;
    bool bActive = false;
};

class CBezierSplineEditor : public QOpenGLWidget
{
    Q_OBJECT

  public:
    explicit CBezierSplineEditor(QWidget* pParent = nullptr);
    ~CBezierSplineEditor() override;

    // Binding ---------------------------------------------------------------------------------------
    // Binds the property (null: none) and its profile or parent curves; resets hovering, dragging,
    // scale mode and the selection.
    void SetProperty(CSplineProperty* pProperty, bool bProfile, bool bDashed);
    // Edits the parent curve at the index; rebuilds the points.
    void SetCurveIndex(int nIndex);
    int GetParentLevel() const { return m_nCurveIndex; }
    // The profile curve (created on first use) or the parent curve at the index; null when unbound.
    EyeBezierSpline* GetEditedCurve() const;
    void SetDialog(CSplineEditorDialog* pDialog) { m_pDialog = pDialog; }

    // Editing ---------------------------------------------------------------------------------------
    // Rebuilds the editable points from the curve (selection flags kept by position).
    void RebuildPoints();
    // Writes the editable points back when they make a valid curve; false (curve unchanged, status
    // "Invalid curve created") otherwise.
    bool ApplyToCurve();
    // Fills the dialog's X and Y fields from the selection.
    void ReportSelection();
    // Moves the selected points (or the first selected handle) to a typed position; with bRecordUndo
    // the move is one undo step. True when the curve took the move (a refused move records nothing).
    bool SetSelectedPosition(float x, float y, bool bRecordUndo = true);
    void ClearSelection();
    // Frames every item, or only the selected ones.
    void ZoomToItems(bool bSelectedOnly);
    // Paints the sample table of a draw-mode curve along a line.
    void DrawFreehand(const EyeVec2& vFrom, const EyeVec2& vTo);

    // Commands --------------------------------------------------------------------------------------
    void ShowContextMenu(const QPoint& ptWidget);
    void CopyCurve();
    // Pastes the curve clipboard; refused ("Invalid curve created") when it is no valid curve.
    void PasteCurve();
    void ToggleHandles();

    // State read by the drawing, the dialog and tests ------------------------------------------------
    const std::vector<SCurveEditPoint>& GetPoints() const { return m_vPoints; }
    const QString& GetStatusText() const { return m_strStatus; }
    void SetStatusText(const QString& strText)
    {
        m_strStatus = strText;
        update();
    }
    void GetView(float& fLeft, float& fRight, float& fBottom, float& fTop) const;
    void SetView(float fLeft, float fRight, float fBottom, float fTop);
    // The label strips of the bound property's x axis (level of detail or wind strength); empty
    // for other curves.
    std::vector<SCurveLabelStrip> GetLabelStrips() const;
    // Selects the item (point index i, part 0 point, 1 in-handle, 2 out-handle) alone.
    void SelectItem(int nPoint, int nPart);

    // Set by the dialog: mouse editing is ignored while read-only.
    bool m_bReadOnly = false;
    // The highlighted level-of-detail strip (0 High, 0.333 Medium, 0.667 Low, 1 Draft).
    float m_fActiveLod = 0.0f;

    // The two scale options, shared by all editors.
    static bool s_bScaleHandles;
    static bool s_bNegativeScaling;

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintGL() override;

  private:
    enum EInsertKind
    {
        INSERT_PULSE,
        INSERT_STEP,
        INSERT_POINT,
        INSERT_COLLAPSED,
        INSERT_KINDS
    };

    // Items 3i, 3i+1, 3i+2 of control point i.
    SCurveEditItem& Item(int nIndex);
    int ItemCount() const { return 3 * static_cast<int>(m_vPoints.size()); }
    // Widget pixels (y from the bottom) to curve units, and back.
    EyeVec2 ToCurve(float px, float py) const;
    EyeVec2 ToPixels(float x, float y) const;
    EyeVec2 EventToCurve(const QPoint& pt);
    bool Inactive() const;
    void RecordUndo();
    // The editable points, when they make a valid curve, are recorded for undo (unless rbRecorded is
    // already set, which it then becomes) and written back; otherwise the status says so and the
    // curve is unchanged. Refused edits thus leave no undo step.
    bool RecordAndApply(bool& rbRecorded);
    void ClearStatus() { m_strStatus.clear(); }
    void HitTest();
    void SettleSelection(bool bToggle);
    void FinishBox();
    void ZoomView(float fFactor);
    // The editable points as a curve: every point with tangent normalize(out - P), length |out - P|.
    void AppendPoint(EyeBezierSpline& cCurve, const SCurveEditPoint& cPoint) const;
    EyeBezierSpline BuildCurve() const;
    // Assigns a candidate to the edited curve after recording undo; rebuild and write back.
    void AssignCandidate(const EyeBezierSpline& cCandidate);
    bool ClampsCurve() const;
    float CurveValue(const EyeBezierSpline& cCurve, float x) const;

    // Commands.
    void BuildCandidates(float x, float y);
    void SelectAllPoints();
    void CommandCollapse();
    void CommandMakeCyclic();
    void CommandFlipHorizontally();
    void CommandFlipVertically();
    void CommandDelete(bool bRecordEachTime);
    void StartScaleMode(float fPivot);
    void ScaleStep(float fPixelDy);
    bool HasInteriorSelection() const;

    // Drawing.
    void DrawCurveStrip(const EyeBezierSpline& cCurve, float fOffsetX, float fOffsetY, bool bClamp,
                        bool bSetStatus);
    void DrawLabelStrips(float fStripWidth);
    void DrawStatusText();

    // Binding
    CSplineProperty* m_pProperty = nullptr;
    bool m_bProfile = false;
    bool m_bDashed = false;
    int m_nCurveIndex = 0;
    CSplineEditorDialog* m_pDialog = nullptr;

    std::vector<SCurveEditPoint> m_vPoints;
    int m_nHovered = -1;
    int m_nActive = -1;

    float m_fLeft = 0.0f, m_fRight = 1.0f, m_fBottom = 0.0f, m_fTop = 1.0f;

    EyeVec2 m_vMouse{0.0f, 0.0f};
    QPoint m_ptLast;
    QPoint m_ptPress;
    EyeVec2 m_vSuppressed{0.0f, 0.0f};
    bool m_bLockHorizontal = false;
    bool m_bLockVertical = false;

    bool m_bEditDrag = false;
    bool m_bMenuOpen = false;
    bool m_bNavigating = false;
    bool m_bZoomedByDrag = false;
    bool m_bMoved = false;
    bool m_bReferenceTaken = false;
    bool m_bWriteBack = false;
    bool m_bBoxArmed = false;
    bool m_bBoxActive = false;
    bool m_bUndoRecorded = false;
    float m_fBoxX1 = 0.0f, m_fBoxX2 = 0.0f, m_fBoxY1 = 0.0f, m_fBoxY2 = 0.0f;

    bool m_bScaleMode = false;
    bool m_bSkipFirstMove = false;
    bool m_bSkipNextMove = false;
    float m_fScaleFactor = 1.0f;
    float m_fPivot = 0.0f;

    EyeBezierSpline m_cReference;
    QString m_strStatus;

    // Candidates of the context menu.
    EyeBezierSpline m_cCollapseCandidate;
    EyeBezierSpline m_aInsertCandidates[INSERT_KINDS];
};
