/*
 * Shows a flat outline over a texture in a unit square and lets the user edit it, with the edited
 * state held in m_sEdit. UpdateTransform derives the shared transform from window size, aspect,
 * zoom and pan, and has to run before ToScreen or ToSquare. Screen positions count y upward from
 * the bottom edge, and QtPoint and EventPosition flip them where Qt is involved. Mouse moves find
 * the item under the cursor, the next press acts on it according to the mode, and paintGL draws
 * the state together with the triangles handed in. Edits are announced through PivotMoved, and
 * band edits through CenterMoved.
 */
#include "editors/OptimalMeshWidget.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeSysApp.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
const QColor c_cWhite(255, 255, 255, 191);
const QColor c_cYellow(255, 255, 0, 191);
const QColor c_cRed(255, 0, 0, 191);
const QColor c_cGreen(0, 255, 0, 191);

// Red sits in the lowest byte and alpha in the highest, so 0x800000FF gives red 255 with alpha
// 128. QRgb orders its channels differently, which is why stored colours pass through here before
// they are painted.
QColor FromRGBA(uint32_t ui)
{
    return QColor(int(ui & 0xFF), int((ui >> 8) & 0xFF), int((ui >> 16) & 0xFF), int((ui >> 24) & 0xFF));
}

// Flips y from bottom-up to Qt's top-down: in a window 400 high, y = 100 becomes 300.
QPointF QtPoint(const EyeVec3& vScreen, int nHeight)
{
    return QPointF(vScreen.x, float(nHeight) - vScreen.y);
}
} // namespace

COptimalMeshWidget::COptimalMeshWidget(QWidget* pParent) : QOpenGLWidget(pParent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and a press would have no
    // hovered item in m_nActive or m_nActiveAnchor to act on.
    setMouseTracking(true);
    setMinimumSize(10, 10);
    // ResetPoints empties the outline, so it has to run before the default points are set. Both
    // resets also choose a mode, and ResetAnchors, running last, leaves the view in eAddAnchors.
    ResetPoints();
    m_sEdit.m_vPoints = {EyeVec3(0.5f, 0.25f, 0.0f), EyeVec3(0.1f, 0.1f, 0.0f), EyeVec3(0.9f, 0.1f, 0.0f),
                         EyeVec3(0.9f, 0.9f, 0.0f), EyeVec3(0.1f, 0.9f, 0.0f)};
    // A set bit means the cell is kept, so a grid filled with true masks nothing. The colours form
    // a square grid of the same side, stored row by row.
    m_sEdit.m_cMask.Resize(256, 256, true);
    m_sEdit.m_vColors.assign(256 * 256, 0xFFFFFFFFu);
    ResetAnchors();
}

COptimalMeshWidget::~COptimalMeshWidget() = default;

// Data ----------------------------------------------------------------------------------------------

void COptimalMeshWidget::SetMode(int nMode)
{
    // The straighten mode shows the plain texture at the material's aspect, the other modes the
    // straightened one at the band's aspect. Zoom and pan are tied to that layout and would point
    // elsewhere after the switch. Changes between the other modes keep the view.
    if (nMode != m_nMode && (nMode == eStraighten || m_nMode == eStraighten))
        ResetView();
    m_bDragging = m_bAnchorDragging = false;
    m_nActive = m_nActiveAnchor = -1;
    m_nMode = nMode;
    update();
}

void COptimalMeshWidget::SetPoints(const std::vector<EyeVec3>& vPoints)
{
    m_sEdit.m_vPoints = vPoints;
    // The hovered index may lie past the end of the new outline, so it is dropped until the next
    // mouse move finds one again.
    m_nActive = -1;
    update();
    emit PivotMoved();
}

// Unlike the setters for points, mask, colours and anchors, this one emits no signal, so a caller
// that needs the mesh rebuilt has to see to that itself.
void COptimalMeshWidget::SetPivot(const EyeVec3& vPivot)
{
    m_sEdit.m_vPivot = vPivot;
    update();
}

void COptimalMeshWidget::SetMask(const SCutoutBitGrid& cMask)
{
    m_sEdit.m_cMask = cMask;
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::SetColors(const std::vector<uint32_t>& vColors)
{
    m_sEdit.m_vColors = vColors;
    update();
    emit PivotMoved();
}

// Anchors are stored flat in pairs: the even entry is the anchor, the odd one after it the end of
// its line. Ids and sides hold one entry per pair, so entry k of the points belongs to id k / 2.
void COptimalMeshWidget::GetAnchors(std::vector<EyeVec3>& vPoints, std::vector<int32_t>& vIds,
                                    std::vector<int32_t>& vSides) const
{
    vPoints = m_sEdit.m_vAnchors;
    vIds = m_sEdit.m_vAnchorIds;
    vSides = m_sEdit.m_vAnchorSides;
}

void COptimalMeshWidget::SetAnchors(const std::vector<EyeVec3>& vPoints, const std::vector<int32_t>& vIds,
                                    const std::vector<int32_t>& vSides)
{
    m_sEdit.m_vAnchors = vPoints;
    // Keeps the pairs whole: five points become four, and the fifth is dropped. Other code reads
    // entry k + 1 for an even k without testing the range and relies on this.
    if (m_sEdit.m_vAnchors.size() % 2 != 0)
        m_sEdit.m_vAnchors.pop_back();
    m_sEdit.m_vAnchorIds = vIds;
    m_sEdit.m_vAnchorSides = vSides;
    // Brings both lists to one entry per pair, cutting off extras and filling gaps with id 1 and
    // side 0 (Automatic). Four points with one id thus give the second pair id 1.
    m_sEdit.m_vAnchorIds.resize(m_sEdit.m_vAnchors.size() / 2, 1);
    m_sEdit.m_vAnchorSides.resize(m_sEdit.m_vAnchors.size() / 2, 0);
    m_nActiveAnchor = -1;
    update();
    emit PivotMoved();
}

// Clears the anchors along with the outline, puts the pivot back and switches to adding points.
// Mask, colours, band and view stay as they are.
void COptimalMeshWidget::ResetPoints()
{
    m_bDragging = m_bAnchorDragging = false;
    m_nActive = m_nActiveAnchor = -1;
    m_nMode = eAddPoints;
    m_sEdit.m_vPivot = EyeVec3(0.5f, 0.25f, 0.0f);
    m_sEdit.m_vPoints.clear();
    m_sEdit.m_vAnchors.clear();
    m_sEdit.m_vAnchorIds.clear();
    m_sEdit.m_vAnchorSides.clear();
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::ResetAnchors()
{
    m_bDragging = m_bAnchorDragging = false;
    m_nActive = m_nActiveAnchor = -1;
    m_nMode = eAddAnchors;
    m_sEdit.m_vAnchors.clear();
    m_sEdit.m_vAnchorIds.clear();
    m_sEdit.m_vAnchorSides.clear();
    update();
    emit PivotMoved();
}

// Fills the grid with the current paint colour, not with white. The size of the grid is unchanged.
void COptimalMeshWidget::ResetColor()
{
    std::fill(m_sEdit.m_vColors.begin(), m_sEdit.m_vColors.end(), m_uiPaintColor);
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::ResetMask()
{
    // Keeps the resolution of the present mask and makes the grid square, which PaintMask relies
    // on; an empty mask comes back at 256.
    const int32_t n = m_sEdit.m_cMask.IsEmpty() ? 256 : m_sEdit.m_cMask.m_nWidth;
    m_sEdit.m_cMask.Resize(n, n, true);
    update();
    emit PivotMoved();
}

void COptimalMeshWidget::ResetView()
{
    m_fZoom = 1.0f;
    // A zoom step that has not been painted yet would otherwise be applied on top of the reset
    // view.
    m_fPendingZoom = 0.0f;
    m_fPanX = m_fPanY = 0.0f;
    update();
}

void COptimalMeshWidget::SetTexture(const QImage& cPlain, const QImage& cStraightened, float fMaterialAspect)
{
    m_cPlainTexture = cPlain;
    m_cStraightTexture = cStraightened;
    // Zero, negative, infinite and NaN aspects become 1, since LayoutFactors would turn them into
    // a collapsed or undefined square.
    m_fMaterialAspect = fMaterialAspect > 0.0f && std::isfinite(fMaterialAspect) ? fMaterialAspect : 1.0f;
    update();
}

// Neither this nor SetTessellatedMesh asks for a repaint, so the new triangles show with the next
// update. Both copy the lists, and the caller's vectors may go afterwards.
void COptimalMeshWidget::SetTriangulatedMesh(const std::vector<EyeVec3>& vPoints,
                                             const std::vector<uint32_t>& vIndices)
{
    m_vTriangulatedPoints = vPoints;
    m_vTriangulatedIndices = vIndices;
}

void COptimalMeshWidget::SetTessellatedMesh(const std::vector<EyeVec3>& vPoints,
                                            const std::vector<uint32_t>& vIndices)
{
    m_vTessellatedPoints = vPoints;
    m_vTessellatedIndices = vIndices;
}

bool COptimalMeshWidget::FindTrianglesNeedingPoints(std::vector<uint32_t>* pOut) const
{
    // The band takes the anchor pairs and tests the anchor of each.
    const std::vector<EyeVec3>& vPairs = m_sEdit.m_vAnchors;
    // The tessellated mesh takes precedence when there is one. The indices written to pOut refer
    // to the points of the mesh tested, so paintGL has to choose its point list by the same
    // condition.
    if (!m_vTessellatedIndices.empty())
        return m_sEdit.m_cBand.FindTrianglesNeedingPoints(m_nUVWarningLevel, m_vTessellatedPoints,
                                                          m_vTessellatedIndices, vPairs, pOut);
    return m_sEdit.m_cBand.FindTrianglesNeedingPoints(m_nUVWarningLevel, m_vTriangulatedPoints,
                                                      m_vTriangulatedIndices, vPairs, pOut);
}

// Transform -----------------------------------------------------------------------------------------

float COptimalMeshWidget::Unit() const
{
    // Radii given in nominal pixels are multiplied by this, for hit tests as well as for drawing,
    // so that both agree. Without an application object the factor is 1.
    return g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
}

float COptimalMeshWidget::ShownAspect() const
{
    return m_nMode == eStraighten ? m_fMaterialAspect : m_sEdit.m_cBand.GetAspect();
}

// Finds the shares of the window's width (E) and height (F) that the square fills at zoom 1, so
// that it fits and keeps its aspect, width over height. For a window of 800 x 400 and aspect 1, m
// is 800, E is 0.5 and F is 1, which gives 400 x 400 pixels. The larger share is 1.
void COptimalMeshWidget::LayoutFactors(float& rfE, float& rfF) const
{
    const float W = float(width()), H = float(height()), a = ShownAspect();
    const float m = std::max(H * a, W);
    rfE = rfF = 1.0f;
    if (m >= 0.001f)
    {
        rfE = H * a / m;
        rfF = W / m;
    }
}

// Turns window size, zoom and pan into the base and scale used by ToScreen and ToSquare. Pan is a
// fraction of the window, so it keeps its meaning when the window is resized. Only paintGL passes
// true; the input handlers pass false, and the zoom they see is the one last painted.
void COptimalMeshWidget::UpdateTransform(bool bApplyPending)
{
    const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
    float E, F;
    LayoutFactors(E, F);
    const float ox = (1.0f - E) * W / 2.0f, oy = (1.0f - F) * H / 2.0f;
    const auto Compose = [&]
    {
        m_fBaseX = ox + W * m_fPanX;
        m_fBaseY = oy + H * m_fPanY;
        m_fPerUnitX = m_fZoom * E * W;
        m_fPerUnitY = m_fZoom * F * H;
    };
    if (bApplyPending && m_fPendingZoom != 0.0f)
    {
        // Zooms about the middle of the window. The square point shown there is taken with the old
        // zoom, the zoom is changed, and the pan is then shifted by the distance that point has
        // moved. The first Compose is needed because ToSquare would otherwise use stale factors.
        Compose();
        const EyeVec3 vCentre = ToSquare(EyeVec3(W / 2.0f, H / 2.0f, 0.0f));
        m_fZoom = std::max(m_fZoom + m_fPendingZoom, 0.5f);
        m_fPendingZoom = 0.0f;
        Compose();
        const EyeVec3 vNow = ToScreen(vCentre);
        m_fPanX -= (vNow.x - W / 2.0f) / W;
        m_fPanY -= (vNow.y - H / 2.0f) / H;
    }
    // Keeps the middle of the window on the square, so the square can't be lost from view. With W
    // = 800, E = 0.5 and zoom 1 the pan stays within -0.25 and 0.25: at 0.25 the left edge lies at
    // 200 + 200 = 400, the middle, and at -0.25 the right edge does.
    m_fPanX = std::min(std::max(m_fPanX, E * (0.5f - m_fZoom)), E * 0.5f);
    m_fPanY = std::min(std::max(m_fPanY, F * (0.5f - m_fZoom)), F * 0.5f);
    Compose();
}

EyeVec3 COptimalMeshWidget::ToScreen(const EyeVec3& v) const
{
    return EyeVec3(m_fBaseX + m_fPerUnitX * v.x, m_fBaseY + m_fPerUnitY * v.y, m_fZoom * v.z);
}

// The exact inverse of ToScreen, valid only with the factors of the same UpdateTransform call.
// Results are not clamped, so positions beside the texture give values below 0 or above 1.
EyeVec3 COptimalMeshWidget::ToSquare(const EyeVec3& v) const
{
    return EyeVec3((v.x - m_fBaseX) / m_fPerUnitX, (v.y - m_fBaseY) / m_fPerUnitY, v.z / m_fZoom);
}

EyeVec3 COptimalMeshWidget::EventPosition(const QPointF& pt) const
{
    return EyeVec3(float(pt.x()), float(height()) - float(pt.y()), 0.0f);
}

QPointF COptimalMeshWidget::SquareToWidget(const EyeVec3& v) const
{
    // The window size, mode or pan may have changed since the last paint, so the factors are
    // recomputed even in this const method. Pending zoom is left for paintGL.
    const_cast<COptimalMeshWidget*>(this)->UpdateTransform(false);
    return QtPoint(ToScreen(v), height());
}

EyeVec3 COptimalMeshWidget::WidgetToSquare(const QPointF& pt) const
{
    const_cast<COptimalMeshWidget*>(this)->UpdateTransform(false);
    return ToSquare(EventPosition(pt));
}

// The selection flags run parallel to the points and anchors. When a count has changed, the flags
// can no longer be matched to their items, and that whole selection is cleared. A replacement with
// the same count keeps the flags by index.
void COptimalMeshWidget::SyncSelectionSizes()
{
    if (m_vSelected.size() != PointCount())
        m_vSelected.assign(PointCount(), false);
    if (m_vAnchorSelected.size() != m_sEdit.m_vAnchors.size())
        m_vAnchorSelected.assign(m_sEdit.m_vAnchors.size(), false);
}

// Mouse and keys -------------------------------------------------------------------------------------

void COptimalMeshWidget::mousePressEvent(QMouseEvent* pEvent)
{
    UpdateTransform(false);
    const float r = Unit();
    const EyeVec3 p = EventPosition(pEvent->localPos());
    const EyeVec3 q = ToSquare(p);
    const bool bInside = q.x >= 0.0f && q.x <= 1.0f && q.y >= 0.0f && q.y <= 1.0f;
    m_vMouse = m_vPress = p;
    const auto Near = [&](const EyeVec3& v, float fRadius)
    { return (ToScreen(v) - p).LengthSquared() < fRadius * fRadius; };
    // Any held button other than left and right means view navigation, which mouseMoveEvent
    // handles. A left press during it must not edit anything.
    const Qt::MouseButtons eOthers = pEvent->buttons() & ~(Qt::LeftButton | Qt::RightButton);

    // The hovered entry may be the anchor or the end of its line; the menu is for the pair in
    // either case.
    if (pEvent->button() == Qt::RightButton && m_nActiveAnchor >= 0)
        AnchorMenu();
    else if (pEvent->button() == Qt::LeftButton && eOthers == Qt::NoButton)
    {
        switch (m_nMode)
        {
        case eStraighten:
            // Only a handle found by the last mouse move can be dragged; a press beside the
            // handles does nothing.
            m_bDragging = m_nActive >= 0;
            break;
        case eAddPoints:
            // With nothing under the cursor a new point is appended and becomes the dragged one.
            // Otherwise the press picks up the hovered point, which may be the pivot, as index 0
            // is the pivot and outline points start at 1.
            if (m_nActive < 0)
            {
                const bool bNearAnchor = std::any_of(m_sEdit.m_vAnchors.begin(), m_sEdit.m_vAnchors.end(),
                                                     [&](const EyeVec3& v) { return Near(v, 7.0f * r); });
                // A click on an anchor or outside the square adds no point.
                if (bNearAnchor || !bInside)
                    break;
                m_sEdit.m_vPoints.emplace_back(std::clamp(q.x, 0.0f, 1.0f), std::clamp(q.y, 0.0f, 1.0f), q.z);
                m_nActive = int(PointCount()) - 1;
                m_bDragging = true;
                emit PivotMoved();
            }
            else
                m_bDragging = true;
            break;
        case eSelectMove:
        case eRemovePoints:
            // In eRemovePoints the press only arms the removal, and mouseMoveEvent erases the
            // points it passes. In eSelectMove it starts a move when an item is hovered and a
            // selection rectangle when none is.
            m_bDragging = true;
            break;
        case eAddMask:
            // Start and end are the same, so the press alone leaves one dab. The strokes follow in
            // mouseMoveEvent.
            PaintMask(p, p, 10.0f * r, false);
            m_bDragging = true;
            break;
        case eRemoveMask:
            PaintMask(p, p, 20.0f * r, true);
            m_bDragging = true;
            break;
        case ePaint:
            PaintColor(p, p, 20.0f * r, m_uiPaintColor);
            m_bDragging = true;
            break;
        case eAddAnchors:
            if (!bInside)
                break;
            if (m_nActiveAnchor < 0)
            {
                bool bNearPoint = false;
                // Index 0 is the pivot, so this also keeps a new anchor off the pivot, where vAway
                // would have no direction.
                for (size_t i = 0; i < PointCount() && !bNearPoint; ++i)
                    bNearPoint = Near(Point(i), 7.0f * r);
                if (bNearPoint)
                    break;
                // The line of a new anchor points away from the pivot and is 0.05 of the square
                // long. With the pivot at (0.5, 0.25), a click at (0.5, 0.75) puts its end at
                // (0.5, 0.8).
                const EyeVec3 vAway = (q - m_sEdit.m_vPivot).Normalized();
                m_sEdit.m_vAnchors.push_back(q);
                m_sEdit.m_vAnchors.push_back(q + vAway * 0.05f);
                m_sEdit.m_vAnchorIds.push_back(1);
                m_sEdit.m_vAnchorSides.push_back(0);
                // The anchor itself, second from the end, becomes the dragged entry, so its line
                // moves along until the button is released.
                m_nActiveAnchor = int(m_sEdit.m_vAnchors.size()) - 2;
                m_bAnchorDragging = true;
                emit PivotMoved();
            }
            else
                m_bAnchorDragging = true;
            break;
        case eRemoveAnchors:
            m_bAnchorDragging = true;
            break;
        default:
            break;
        }
    }
    update();
    pEvent->accept();
}

// Sets the id or side of the hovered pair from a popup menu. Ids use the values 1 to 5 and sides
// 100 to 102, so that one number tells which submenu was used: 102 stands for side 2, Right.
void COptimalMeshWidget::AnchorMenu()
{
    const size_t k = size_t(m_nActiveAnchor) / 2;
    if (k >= m_sEdit.m_vAnchorIds.size())
        return;
    QMenu cMenu(this);
    QMenu* pIds = cMenu.addMenu("ID");
    QMenu* pSides = cMenu.addMenu("Side");
    // The chosen entry, taken from the action itself (also when it is triggered without a click).
    int nChosen = -1;
    const auto Add = [&](QMenu* pMenu, const QString& strText, bool bChecked, int nData)
    {
        QAction* pAction = pMenu->addAction(strText);
        pAction->setCheckable(true);
        pAction->setChecked(bChecked);
        connect(pAction, &QAction::triggered, &cMenu, [&nChosen, nData] { nChosen = nData; });
    };
    for (int nId = 1; nId <= 5; ++nId)
        Add(pIds, QString::number(nId), m_sEdit.m_vAnchorIds[k] == nId, nId);
    const char* c_aszSides[3] = {"Automatic", "Left", "Right"};
    for (int nSide = 0; nSide < 3; ++nSide)
        Add(pSides, c_aszSides[nSide], m_sEdit.m_vAnchorSides[k] == nSide, 100 + nSide);
    cMenu.exec(QCursor::pos());
    // exec runs its own event loop, in which the anchors can change, so the index is tested again.
    // A menu closed without a choice leaves nChosen at -1.
    if (nChosen < 0 || k >= m_sEdit.m_vAnchorIds.size())
        return;
    if (nChosen >= 100)
        m_sEdit.m_vAnchorSides[k] = nChosen - 100;
    else
        m_sEdit.m_vAnchorIds[k] = nChosen;
    emit PivotMoved();
}

// Does navigation, dragging and hover detection. Hover is searched only when no drag owns the
// active item, as a new search in the middle of a drag could switch to a neighbour.
void COptimalMeshWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    UpdateTransform(false);
    setCursor(Qt::ArrowCursor);
    const float r = Unit();
    const EyeVec3 p = EventPosition(pEvent->localPos());
    const float dx = p.x - m_vMouse.x, dy = p.y - m_vMouse.y;
    const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
    const Qt::MouseButtons eButtons = pEvent->buttons();
    const auto Near = [&](const EyeVec3& v, float fRadius)
    { return (ToScreen(v) - p).LengthSquared() < fRadius * fRadius; };

    // Another button alone pans, together with the left button it zooms by vertical movement:
    // unless reversed, 50 pixels upward add -0.5 to the pending zoom. Pan is divided by the window
    // size because it is stored as a fraction of it, so the picture follows the cursor pixel by
    // pixel.
    if ((eButtons & ~(Qt::LeftButton | Qt::RightButton)) != Qt::NoButton)
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        if ((eButtons & Qt::LeftButton) != 0)
        {
            setCursor(Qt::SizeVerCursor);
            m_fPendingZoom += (bReverseZoom ? 1.0f : -1.0f) * dy * 0.01f;
        }
        else
        {
            setCursor(Qt::SizeAllCursor);
            const float s = bReversePan ? -1.0f : 1.0f;
            m_fPanX += dx * s / W;
            m_fPanY += dy * s / H;
        }
    }
    else
    {
        const EyeVec3 q = ToSquare(p);
        bool bHover = false;
        // Strokes run from the previous position to the present one, so fast movement leaves no
        // gaps. This needs m_vMouse to be renewed only at the end of the handler.
        if (m_bDragging && m_nMode == eAddMask)
            PaintMask(m_vMouse, p, 10.0f * r, false);
        else if (m_bDragging && m_nMode == eRemoveMask)
            PaintMask(m_vMouse, p, 20.0f * r, true);
        else if (m_bDragging && m_nMode == ePaint)
            PaintColor(m_vMouse, p, 20.0f * r, m_uiPaintColor);
        else if (m_bDragging && m_nMode == eAddPoints && m_nActive >= 0 && size_t(m_nActive) < PointCount())
        {
            Point(size_t(m_nActive)) = EyeVec3(std::clamp(q.x, 0.0f, 1.0f), std::clamp(q.y, 0.0f, 1.0f), q.z);
            emit PivotMoved();
        }
        else if (m_nMode == eStraighten && !m_bDragging)
        {
            // The first handle in range wins, and the base comes first with the larger radius, so
            // it is preferred where handles overlap.
            m_nActive = -1;
            for (int i = 0; i < CStraightenBand::eHandleCount && m_nActive < 0; ++i)
                if (Near(m_sEdit.m_cBand.m_avHandles[i], (i == 0 ? 10.0f : 7.0f) * r))
                    m_nActive = i;
        }
        else if (m_nMode == eStraighten && m_bDragging && m_nActive >= 0)
        {
            // Handles live in the texture square, which the straighten mode shows.
            EyeVec3* pH = m_sEdit.m_cBand.m_avHandles;
            const bool bAlt = g_pSysApp != nullptr && g_pSysApp->IsAltDown();
            if (m_nActive == CStraightenBand::eBase)
            {
                // The other handles follow the base by the same offset and the band keeps its
                // shape. With Alt, handles 1 to 3 stay in place and only handle 4 goes along.
                const EyeVec3 vDelta = q - pH[0];
                pH[0] = q;
                if (!bAlt)
                    for (int i : {1, 2, 3})
                        pH[i] += vDelta;
                pH[4] += vDelta;
            }
            else if (m_nActive == CStraightenBand::eTop && !bAlt)
            {
                // Dragging the top turns and scales handles 1, 2 and 4 about the base. It works in
                // pixels because the square's axes can have different scales, and a rotation in
                // square units would distort the shape. With Alt only the top itself moves.
                EyeVec3 avS[5];
                for (int i = 0; i < 5; ++i)
                    avS[i] = ToScreen(pH[i]);
                const EyeVec3 u = (avS[3] - avS[0]).Normalized();
                const EyeVec3 n = u.Cross(EyeVec3(0.0f, 0.0f, 1.0f)).Normalized();
                const float fOld = (avS[3] - avS[0]).Length();
                avS[3] = EyeVec3(p.x, p.y, 0.0f);
                const EyeVec3 u2 = (avS[3] - avS[0]).Normalized();
                const EyeVec3 n2 = u2.Cross(EyeVec3(0.0f, 0.0f, 1.0f)).Normalized();
                const float s = fOld > 0.0f ? (avS[3] - avS[0]).Length() / fOld : 1.0f;
                // Each handle is split into its parts along and across the old axis and rebuilt on
                // the new one. With the base at (100, 100), the top going from (100, 200) to (300,
                // 100) gives s = 2; a handle at (110, 150) has parts 50 and 10 and lands at (200,
                // 80).
                for (int i : {1, 2, 4})
                {
                    const EyeVec3 h = avS[i] - avS[0];
                    avS[i] = avS[0] + (u2 * h.Dot(u) + n2 * h.Dot(n)) * s;
                }
                for (int i = 0; i < 5; ++i)
                    pH[i] = ToSquare(avS[i]);
            }
            else
                pH[m_nActive] = q;
            emit CenterMoved();
        }
        else if (m_nMode == eAddAnchors && m_bAnchorDragging && m_nActiveAnchor >= 0 &&
                 size_t(m_nActiveAnchor) < m_sEdit.m_vAnchors.size())
        {
            const EyeVec3 vDelta = q - m_sEdit.m_vAnchors[size_t(m_nActiveAnchor)];
            m_sEdit.m_vAnchors[size_t(m_nActiveAnchor)] = q;
            // Moving an anchor takes its line along unchanged; moving the end alone turns or
            // stretches the line.
            if (m_nActiveAnchor % 2 == 0)
                m_sEdit.m_vAnchors[size_t(m_nActiveAnchor) + 1] += vDelta;
            emit PivotMoved();
        }
        else if (m_nMode == eSelectMove && m_bDragging && (m_nActive >= 0 || m_nActiveAnchor >= 0))
        {
            SyncSelectionSizes();
            // The movement goes to the stored selection, and the hovered item only tells a move
            // from a selection rectangle. Points are clamped to the square one by one, so an
            // outline pushed against the border is flattened there. Anchors are not clamped.
            const EyeVec3 vDelta(dx / m_fPerUnitX, dy / m_fPerUnitY, 0.0f);
            for (size_t i = 0; i < PointCount(); ++i)
                if (m_vSelected[i])
                {
                    EyeVec3& v = Point(i);
                    v = EyeVec3(std::clamp(v.x + vDelta.x, 0.0f, 1.0f),
                                std::clamp(v.y + vDelta.y, 0.0f, 1.0f), v.z);
                }
            for (size_t k = 0; k < m_sEdit.m_vAnchors.size(); ++k)
            {
                // A selected anchor moves its end too, so an end is moved by itself only when its
                // anchor isn't selected. Otherwise it would get the offset twice.
                const bool bAnchor = k % 2 == 0;
                if (bAnchor && m_vAnchorSelected[k])
                {
                    m_sEdit.m_vAnchors[k] += vDelta;
                    m_sEdit.m_vAnchors[k + 1] += vDelta;
                }
                else if (!bAnchor && m_vAnchorSelected[k] && !m_vAnchorSelected[k - 1])
                    m_sEdit.m_vAnchors[k] += vDelta;
            }
            emit PivotMoved();
        }
        else if (m_nMode != eStraighten && !(m_nMode == eSelectMove && m_bDragging))
            bHover = true;
        if (bHover)
        {
            // Removal adds the 20 of the cursor disc to the radius of the item, so a point counts
            // as hit once the two discs touch: 7 + 20 = 27, or 30 for the pivot.
            const float fExtra = m_nMode == eRemovePoints ? 20.0f * r : 0.0f;
            m_nActive = -1;
            for (size_t i = 0; i < PointCount() && m_nActive < 0; ++i)
                if (Near(Point(i), (i == 0 ? 10.0f : 7.0f) * r + fExtra))
                    m_nActive = int(i);
            const float fAnchorRadius = (m_nMode == eRemoveAnchors ? 27.0f : 7.0f) * r;
            m_nActiveAnchor = -1;
            for (size_t k = 0; k < m_sEdit.m_vAnchors.size() && m_nActiveAnchor < 0; ++k)
                if (Near(m_sEdit.m_vAnchors[k], fAnchorRadius))
                    m_nActiveAnchor = int(k);
        }
        // Outline point i is entry i - 1 of m_vPoints because index 0 is the pivot, which the test
        // for >= 1 keeps from being removed. One point goes per mouse event, and the index is
        // cleared as it no longer names the same point.
        if (m_nMode == eRemovePoints && m_bDragging && m_nActive >= 1)
        {
            m_sEdit.m_vPoints.erase(m_sEdit.m_vPoints.begin() + (m_nActive - 1));
            m_nActive = -1;
            emit PivotMoved();
        }
        // Only the anchor, not the end of its line, removes a pair. Points, ids and sides have to
        // shrink together: for k = 4, entries 4 and 5 go, and with them id and side 2.
        if (m_nMode == eRemoveAnchors && m_bAnchorDragging && m_nActiveAnchor >= 0 &&
            m_nActiveAnchor % 2 == 0)
        {
            const size_t k = size_t(m_nActiveAnchor);
            m_sEdit.m_vAnchors.erase(m_sEdit.m_vAnchors.begin() + std::ptrdiff_t(k),
                                     m_sEdit.m_vAnchors.begin() + std::ptrdiff_t(k + 2));
            m_sEdit.m_vAnchorIds.erase(m_sEdit.m_vAnchorIds.begin() + std::ptrdiff_t(k / 2));
            m_sEdit.m_vAnchorSides.erase(m_sEdit.m_vAnchorSides.begin() + std::ptrdiff_t(k / 2));
            m_nActiveAnchor = -1;
            emit PivotMoved();
        }
    }
    m_vMouse = EyeVec3(p.x, p.y, 0.0f);
    update();
    pEvent->accept();
}

void COptimalMeshWidget::mouseReleaseEvent(QMouseEvent* pEvent)
{
    UpdateTransform(false);
    // The drag started on empty ground, so the rectangle between press and release replaces the
    // selection. The comparisons are strict, so a click without movement encloses nothing and
    // clears the selection.
    if (m_nMode == eSelectMove && m_bDragging && m_nActive < 0 && m_nActiveAnchor < 0)
    {
        m_vSelected.assign(PointCount(), false);
        m_vAnchorSelected.assign(m_sEdit.m_vAnchors.size(), false);
        const EyeVec3 a = ToSquare(m_vPress), b = ToSquare(m_vMouse);
        const float fMinX = std::min(a.x, b.x), fMaxX = std::max(a.x, b.x);
        const float fMinY = std::min(a.y, b.y), fMaxY = std::max(a.y, b.y);
        const auto Inside = [&](const EyeVec3& v)
        { return v.x > fMinX && v.x < fMaxX && v.y > fMinY && v.y < fMaxY; };
        for (size_t i = 0; i < PointCount(); ++i)
            m_vSelected[i] = Inside(Point(i));
        for (size_t k = 0; k < m_sEdit.m_vAnchors.size(); ++k)
            m_vAnchorSelected[k] = Inside(m_sEdit.m_vAnchors[k]);
    }
    m_bDragging = m_bAnchorDragging = false;
    update();
    pEvent->accept();
}

void COptimalMeshWidget::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        ResetView();
    update();
    pEvent->accept();
}

void COptimalMeshWidget::wheelEvent(QWheelEvent* pEvent)
{
    // The step is only collected here, and several wheel events before a paint add up. A usual
    // notch of 120 away from the user lowers the zoom by 0.12.
    m_fPendingZoom -= float(pEvent->angleDelta().y()) * 0.001f;
    update();
    pEvent->accept();
}

void COptimalMeshWidget::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_A)
    {
        ResetView();
        pEvent->accept();
    }
    else if (pEvent->key() == Qt::Key_Z)
    {
        Frame();
        pEvent->accept();
    }
    else
        pEvent->ignore();
    update();
}

// Fits the view to the selected points; selected anchors don't count. With no selection, or one
// whose diagonal is below about 0.03, as with a single point, the view is reset instead, since the
// zoom would become extreme.
void COptimalMeshWidget::Frame()
{
    SyncSelectionSizes();
    EyeBounds cBox;
    for (size_t i = 0; i < PointCount(); ++i)
        if (m_vSelected[i])
            cBox.Include(Point(i));
    const EyeVec3 vSize = cBox.IsValid() ? cBox.GetSize() : EyeVec3();
    if (!cBox.IsValid() || vSize.LengthSquared() <= 0.001f)
    {
        ResetView();
        return;
    }
    float E, F;
    LayoutFactors(E, F);
    const EyeVec3 c = cBox.GetCenter();
    // At zoom 1 this pan puts the centre of the box in the middle of the window, and the pending
    // zoom keeps it there. The box then fills 90 % of the tighter direction: for 0.3 x 0.2 with E
    // = 0.5 and F = 1 the larger share is 0.2, so the zoom becomes 0.9 / 0.2 = 4.5 and 3.5 is
    // pending.
    m_fZoom = 1.0f;
    m_fPanX = (0.5f - c.x) * E;
    m_fPanY = (0.5f - c.y) * F;
    m_fPendingZoom = 0.9f / std::max(vSize.x * E, vSize.y * F) - 1.0f;
    UpdateTransform(false);
}

// Brushes -------------------------------------------------------------------------------------------

namespace
{
// Calls fn(column, row) for the cells of an n x n grid whose sample point (centre, or lower-left corner
// with bCorner) lies within the brush strokes from a to b.
template <class TFunction>
void ForBrushCells(int n, bool bCorner, const EyeVec3& a, const EyeVec3& b, float R,
                   const std::function<EyeVec3(const EyeVec3&)>& fnToScreen,
                   const std::function<EyeVec3(const EyeVec3&)>& fnToSquare, TFunction fn)
{
    // Written as a negation so that a NaN radius is refused too.
    if (n <= 0 || !(R > 0.0f))
        return;
    // Sets the number of steps between dabs so that neighbours overlap: with R = 20, a horizontal
    // stroke of 100 pixels has 10 steps and 11 dabs, 10 pixels apart. Overlapping dabs call fn
    // repeatedly for the same cell, so fn has to tolerate that. At least one step avoids a
    // division by zero for a == b.
    const int nCount = std::max(1, int(2.0f * std::fabs(b.x - a.x) / R + 2.0f * std::fabs(b.y - a.y) / R));
    const float fOffset = bCorner ? 0.0f : 0.5f;
    for (int i = 0; i <= std::min(nCount, 10000); ++i)
    {
        const EyeVec3 c = a + (b - a) * (float(i) / float(nCount));
        // The dab's surrounding box, widened by 2 pixels, is mapped to the grid so that only
        // nearby cells are tested. The upper bounds are exclusive and may equal n.
        const EyeVec3 vLow = fnToSquare(EyeVec3(c.x - R - 2.0f, c.y - R - 2.0f, 0.0f));
        const EyeVec3 vHigh = fnToSquare(EyeVec3(c.x + R + 2.0f, c.y + R + 2.0f, 0.0f));
        const int c0 = std::clamp(int(std::floor(vLow.x * float(n))), 0, n),
                  c1 = std::clamp(int(std::ceil(vHigh.x * float(n))), 0, n);
        const int r0 = std::clamp(int(std::floor(vLow.y * float(n))), 0, n),
                  r1 = std::clamp(int(std::ceil(vHigh.y * float(n))), 0, n);
        for (int row = r0; row < r1; ++row)
            for (int col = c0; col < c1; ++col)
            {
                // The distance is measured in pixels, which keeps the brush round on the screen at
                // any zoom and aspect. Its size in cells therefore shrinks as the view is zoomed
                // in.
                const EyeVec3 s = fnToScreen(
                    EyeVec3((float(col) + fOffset) / float(n), (float(row) + fOffset) / float(n), 0.0f));
                if ((s.x - c.x) * (s.x - c.x) + (s.y - c.y) * (s.y - c.y) < R * R)
                    fn(col, row);
            }
    }
}
} // namespace

void COptimalMeshWidget::PaintMask(const EyeVec3& a, const EyeVec3& b, float fRadius, bool bKeep)
{
    // The width serves as the side for both directions, so the mask has to be square. Cells are
    // tested at their centres.
    SCutoutBitGrid& rMask = m_sEdit.m_cMask;
    ForBrushCells(
        rMask.m_nWidth, false, a, b, fRadius, [this](const EyeVec3& v) { return ToScreen(v); },
        [this](const EyeVec3& v) { return ToSquare(v); }, [&](int c, int r) { rMask.Set(c, r, bKeep); });
    emit PivotMoved();
}

void COptimalMeshWidget::PaintColor(const EyeVec3& a, const EyeVec3& b, float fRadius, uint32_t uiColor)
{
    // The side comes from the number of entries, so that number has to be a square, such as 65536
    // for 256. Colours belong to the cell corners, hence the corner sampling, and a stroke
    // replaces all four channels without blending.
    const int n = int(std::sqrt(double(m_sEdit.m_vColors.size())));
    ForBrushCells(
        n, true, a, b, fRadius, [this](const EyeVec3& v) { return ToScreen(v); },
        [this](const EyeVec3& v) { return ToSquare(v); },
        [&](int c, int r) { m_sEdit.m_vColors[size_t(r) * size_t(n) + size_t(c)] = uiColor; });
    emit PivotMoved();
}

// Painting ------------------------------------------------------------------------------------------

void COptimalMeshWidget::DrawDisc(QPainter& rPainter, const EyeVec3& vScreen, float fRadius,
                                  const QColor& cColor, bool bOutline)
{
    // Takes the nominal radius and scales it here, so callers must not multiply by Unit()
    // themselves. Zoom has no influence on the size.
    const float fPixels = fRadius * Unit();
    rPainter.setBrush(cColor);
    if (bOutline)
        rPainter.setPen(QPen(QColor(26, 26, 26, 153), 1.5 * Unit()));
    else
        rPainter.setPen(Qt::NoPen);
    rPainter.drawEllipse(QtPoint(vScreen, height()), fPixels, fPixels);
}

const QImage& COptimalMeshWidget::WarningTexture()
{
    // The tinted copy is rebuilt only when the plain texture or the tint changes, as going through
    // each pixel at every paint would be slow. With a tint of 1, red 200 becomes 160, green 100
    // becomes 70, and blue is dropped.
    if (m_cWarningTexture.isNull() || m_nWarningTextureKey != m_cPlainTexture.cacheKey() ||
        m_fWarningTextureTint != m_fWarningTint)
    {
        const float fRed = 0.8f * m_fWarningTint, fGreen = 0.7f * m_fWarningTint;
        m_cWarningTexture = m_cPlainTexture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < m_cWarningTexture.height(); ++y)
        {
            QRgb* pLine = reinterpret_cast<QRgb*>(m_cWarningTexture.scanLine(y));
            for (int x = 0; x < m_cWarningTexture.width(); ++x)
                pLine[x] = qRgba(std::clamp(int(float(qRed(pLine[x])) * fRed + 0.5f), 0, 255),
                                 std::clamp(int(float(qGreen(pLine[x])) * fGreen + 0.5f), 0, 255), 0,
                                 qAlpha(pLine[x]));
        }
        m_nWarningTextureKey = m_cPlainTexture.cacheKey();
        m_fWarningTextureTint = m_fWarningTint;
    }
    return m_cWarningTexture;
}

void COptimalMeshWidget::paintGL()
{
    // Has to come first: it applies the collected zoom steps, and everything below is placed with
    // its result.
    UpdateTransform(true);
    const int W = width(), H = height();
    const float r = Unit();
    QPainter cPainter(this);
    cPainter.fillRect(rect(), QColor::fromRgbF(0.35, 0.35, 0.35));
    const QColor cChecker = QColor::fromRgbF(0.4, 0.4, 0.4);
    for (int j = 0; j * 7 < H; ++j)
        for (int i = 0; i * 7 < W; ++i)
            if ((i + j) % 2 == 1)
                cPainter.fillRect(QRect(i * 7, H - (j + 1) * 7, 7, 7), cChecker);
    cPainter.setRenderHint(QPainter::Antialiasing);
    cPainter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QPointF ptLowLeft = QtPoint(ToScreen(EyeVec3(0.0f, 0.0f, 0.0f)), H);
    const QPointF ptTopRight = QtPoint(ToScreen(EyeVec3(1.0f, 1.0f, 0.0f)), H);
    const QRectF rcSquare = QRectF(ptLowLeft, ptTopRight).normalized();
    const QImage& rTexture = m_nMode == eStraighten ? m_cPlainTexture : m_cStraightTexture;
    if (!rTexture.isNull())
        cPainter.drawImage(rcSquare, rTexture);

    const auto ToQt = [&](const EyeVec3& v) { return QtPoint(ToScreen(v), H); };
    if (m_nMode == eStraighten)
    {
        const CStraightenBand& rBand = m_sEdit.m_cBand;
        cPainter.setPen(Qt::NoPen);
        cPainter.setBrush(QColor::fromRgbF(0.0, 1.0, 1.0, 0.4));
        // Each half of the band is one polygon, running along the outer edge and back along the
        // centre line.
        for (const EyeVec3* pEdge : {rBand.m_avLeft, rBand.m_avRight})
        {
            QPolygonF cStrip;
            for (int k = 0; k < CStraightenBand::c_nSamples; ++k)
                cStrip << ToQt(pEdge[k]);
            for (int k = CStraightenBand::c_nSamples - 1; k >= 0; --k)
                cStrip << ToQt(rBand.m_avCentre[k]);
            cPainter.drawPolygon(cStrip);
        }
        QPolygonF cCentre;
        for (int k = 0; k < CStraightenBand::c_nSamples; ++k)
            cCentre << ToQt(rBand.m_avCentre[k]);
        cPainter.setPen(QPen(QColor(0, 255, 255), 2.0 * r));
        cPainter.setBrush(Qt::NoBrush);
        cPainter.drawPolyline(cCentre);
        for (int i = 0; i < CStraightenBand::eHandleCount; ++i)
            DrawDisc(cPainter, ToScreen(rBand.m_avHandles[i]), i == 0 ? 10.0f : 7.0f,
                     i == m_nActive ? c_cYellow : c_cWhite, true);
        // The straighten mode shows only the band; the outline, mask, colours and anchors belong
        // to the straightened picture and are not drawn.
        return;
    }

    const auto DrawTriangles = [&](const std::vector<EyeVec3>& vPoints, const std::vector<uint32_t>& vIndices,
                                   const QPen& cPen, const QBrush& cBrush)
    {
        cPainter.setPen(cPen);
        cPainter.setBrush(cBrush);
        for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
        {
            // A triangle with an index beyond the point list is left out rather than read out of
            // range.
            if (vIndices[t] >= vPoints.size() || vIndices[t + 1] >= vPoints.size() ||
                vIndices[t + 2] >= vPoints.size())
                continue;
            const QPointF apt[3] = {ToQt(vPoints[vIndices[t]]), ToQt(vPoints[vIndices[t + 1]]),
                                    ToQt(vPoints[vIndices[t + 2]])};
            cPainter.drawPolygon(apt, 3);
        }
    };
    if (!m_vOtherMeshes.empty())
    {
        // The other meshes come as a plain list with three points per triangle, so the indices
        // simply count up.
        std::vector<uint32_t> vAll(m_vOtherMeshes.size());
        for (size_t i = 0; i < vAll.size(); ++i)
            vAll[i] = uint32_t(i);
        DrawTriangles(m_vOtherMeshes, vAll, QPen(QColor::fromRgbF(1.0, 0.2, 0.0, 0.4), 2.0 * r),
                      QColor::fromRgbF(1.0, 0.3, 0.0, 0.3));
    }
    DrawTriangles(m_vTessellatedPoints, m_vTessellatedIndices,
                  QPen(QColor::fromRgbF(0.0, 1.0, 1.0, 0.2), 1.0 * r), Qt::NoBrush);
    DrawTriangles(m_vTriangulatedPoints, m_vTriangulatedIndices, QPen(QColor(0, 255, 255), 2.0 * r),
                  Qt::NoBrush);
    std::vector<uint32_t> vFlagged;
    if (FindTrianglesNeedingPoints(&vFlagged))
    {
        const std::vector<EyeVec3>& vShown =
            m_vTessellatedIndices.empty() ? m_vTriangulatedPoints : m_vTessellatedPoints;
        // With a texture, the flagged triangles first show it as they will carry it with linear UVs:
        // each corner takes the texture where the band maps it, tinted yellow at 0.3.
        if (!m_cPlainTexture.isNull())
        {
            const QImage& rTinted = WarningTexture();
            const float w = float(rTinted.width()), h = float(rTinted.height());
            const CStraightenBand& rBand = m_sEdit.m_cBand;
            for (size_t t = 0; t + 2 < vFlagged.size(); t += 3)
            {
                if (vFlagged[t] >= vShown.size() || vFlagged[t + 1] >= vShown.size() ||
                    vFlagged[t + 2] >= vShown.size())
                    continue;
                QPolygonF cScreen, cTexels;
                for (int k = 0; k < 3; ++k)
                {
                    const EyeVec3& v = vShown[vFlagged[t + size_t(k)]];
                    const EyeVec3 vTex = rBand.Map(v);
                    cScreen << ToQt(v);
                    // Image rows run downward while v runs upward: with h = 512, v = 0.25 lies at
                    // row 384.
                    cTexels << QPointF(vTex.x * w, (1.0f - vTex.y) * h);
                }
                // The affine map of the texels onto the triangle, through the parallelogram both span.
                cScreen << cScreen[1] + cScreen[2] - cScreen[0];
                cTexels << cTexels[1] + cTexels[2] - cTexels[0];
                QTransform cMap;
                // A triangle without area has no such mapping, and its picture is skipped.
                if (!QTransform::quadToQuad(cTexels, cScreen, cMap))
                    continue;
                // The fourth corner served only for the mapping; the clip has to be the triangle
                // alone.
                cScreen.removeLast();
                QPainterPath cClip;
                cClip.addPolygon(cScreen);
                cPainter.save();
                // The clip is in screen coordinates, so it is set before the transform, which
                // would otherwise be applied to it as well. restore then removes clip, transform
                // and opacity for the next triangle.
                cPainter.setClipPath(cClip);
                cPainter.setTransform(cMap);
                cPainter.setOpacity(0.3);
                cPainter.drawImage(QPointF(0.0, 0.0), rTinted);
                cPainter.restore();
            }
        }
        DrawTriangles(vShown, vFlagged, Qt::NoPen, QColor::fromRgbF(0.8, 0.7, 0.0, 0.2));
    }

    // Masked cells in orange at half strength.
    const SCutoutBitGrid& rMask = m_sEdit.m_cMask;
    if (!rMask.IsEmpty() && rMask.AnyClear())
    {
        QImage cMask(rMask.m_nWidth, rMask.m_nHeight, QImage::Format_ARGB32);
        for (int y = 0; y < rMask.m_nHeight; ++y)
        {
            // Row 0 of the grid is the bottom of the square, and row 0 of the image is its top.
            QRgb* pLine = reinterpret_cast<QRgb*>(cMask.scanLine(rMask.m_nHeight - 1 - y));
            for (int x = 0; x < rMask.m_nWidth; ++x)
                pLine[x] = rMask.Get(x, y) ? qRgba(0, 0, 0, 0) : qRgba(255, 128, 0, 128);
        }
        // Without smoothing each cell stays a sharp block instead of blurring into its neighbours.
        cPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        cPainter.drawImage(rcSquare, cMask);
    }
    if (m_nMode == ePaint && !m_sEdit.m_vColors.empty())
    {
        const int n = int(std::sqrt(double(m_sEdit.m_vColors.size())));
        QImage cColors(n, n, QImage::Format_ARGB32);
        for (int y = 0; y < n; ++y)
        {
            QRgb* pLine = reinterpret_cast<QRgb*>(cColors.scanLine(n - 1 - y));
            for (int x = 0; x < n; ++x)
            {
                const QColor c = FromRGBA(m_sEdit.m_vColors[size_t(y) * size_t(n) + size_t(x)]);
                // Three quarters of the stored alpha let the texture show through: 255 becomes
                // 191.
                pLine[x] = qRgba(c.red(), c.green(), c.blue(), c.alpha() * 3 / 4);
            }
        }
        cPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        cPainter.drawImage(rcSquare, cColors);
    }

    // Points may have been added or removed since the last mouse event, and the loops below read
    // the flags by index.
    SyncSelectionSizes();
    for (size_t i = 0; i < PointCount(); ++i)
    {
        const bool bHighlight =
            (m_nMode == eAddPoints && int(i) == m_nActive) || (m_nMode == eSelectMove && m_vSelected[i]);
        DrawDisc(cPainter, ToScreen(Point(i)), i == 0 ? 10.0f : 7.0f,
                 bHighlight ? c_cYellow : (i == 0 ? c_cWhite : c_cRed), true);
    }
    QFont cFont = cPainter.font();
    cFont.setPixelSize(int(std::max(8.0f, 10.0f * r)));
    cFont.setBold(true);
    cPainter.setFont(cFont);
    for (size_t k = 0; k + 1 < m_sEdit.m_vAnchors.size(); k += 2)
    {
        const EyeVec3& a = m_sEdit.m_vAnchors[k];
        // The label sits 0.035 of the square from the anchor towards the pivot, which keeps it
        // clear of the line of a new anchor.
        const EyeVec3 vLabel = a + (m_sEdit.m_vPivot - a).Normalized() * 0.035f;
        const QPointF pt = ToQt(vLabel);
        const QString strId =
            QString::number(k / 2 < m_sEdit.m_vAnchorIds.size() ? m_sEdit.m_vAnchorIds[k / 2] : 1);
        const QRectF rc(pt.x() - 20.0, pt.y() - 10.0, 40.0, 20.0);
        cPainter.setPen(QColor(0, 0, 0, 191));
        cPainter.drawText(rc.translated(1.0, 1.0), Qt::AlignCenter, strId);
        cPainter.setPen(QColor(128, 255, 128));
        cPainter.drawText(rc, Qt::AlignCenter, strId);
        cPainter.setPen(QPen(Qt::white, 1.0 * r));
        cPainter.drawLine(ToQt(a), ToQt(m_sEdit.m_vAnchors[k + 1]));
    }
    // Drawn from last to first, so that the lowest index is on top. The hover search also takes
    // the lowest index, so the visible disc is the one that is picked.
    for (size_t k = m_sEdit.m_vAnchors.size(); k-- > 0;)
    {
        const bool bHighlight =
            (m_nMode == eAddAnchors && int(k) == m_nActiveAnchor) ||
            (m_nMode == eSelectMove && k < m_vAnchorSelected.size() && m_vAnchorSelected[k]);
        DrawDisc(cPainter, ToScreen(m_sEdit.m_vAnchors[k]), k % 2 == 0 ? 7.0f : 5.25f,
                 bHighlight ? c_cYellow : (k % 2 == 0 ? c_cGreen : c_cWhite), true);
    }
    switch (m_nMode)
    {
    case eRemovePoints:
        DrawDisc(cPainter, m_vMouse, 20.0f, QColor::fromRgbF(1.0, 0.0, 0.0, 0.75), false);
        break;
    case eAddMask:
        DrawDisc(cPainter, m_vMouse, 10.0f, QColor::fromRgbF(1.0, 0.5, 0.0, 0.75), false);
        break;
    case eRemoveMask:
        DrawDisc(cPainter, m_vMouse, 20.0f, QColor::fromRgbF(1.0, 0.25, 0.0, 0.75), false);
        break;
    case eRemoveAnchors:
        DrawDisc(cPainter, m_vMouse, 20.0f, QColor::fromRgbF(0.0, 1.0, 0.0, 0.75), false);
        break;
    case ePaint:
        DrawDisc(cPainter, m_vMouse, 20.0f, FromRGBA(m_uiPaintColor), false);
        break;
    case eSelectMove:
        // The same condition as in mouseReleaseEvent, so the rectangle is shown just when the
        // release will select with it.
        if (m_bDragging && m_nActive < 0 && m_nActiveAnchor < 0)
        {
            cPainter.setPen(QPen(QColor(255, 255, 0), 1.0));
            cPainter.setBrush(Qt::NoBrush);
            cPainter.drawRect(QRectF(QtPoint(m_vPress, H), QtPoint(m_vMouse, H)).normalized());
        }
        break;
    default:
        break;
    }
}
