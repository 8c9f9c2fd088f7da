#pragma once
#include "eye/EyeMath.h"
#include <array>
#include <cstdint>

class EyeGridDef;
class EyeMasterXMLInterface;

// A rectangle of a flat view: minimum and maximum x and y. Valid when nothing is NaN and the
// minimum lies below the maximum on both axes.
struct SGridBox
{
    float fMinX = 3.4028235e38f;
    float fMinY = 3.4028235e38f;
    float fMaxX = -3.4028235e38f;
    float fMaxY = -3.4028235e38f;

    constexpr SGridBox() = default;
    constexpr SGridBox(float fX0, float fY0, float fX1, float fY1)
        : fMinX(fX0), fMinY(fY0), fMaxX(fX1), fMaxY(fY1)
    {
    }
    constexpr bool operator==(const SGridBox&) const = default;

    bool IsValid() const;
    float GetWidth() const { return fMaxX - fMinX; }
    float GetHeight() const { return fMaxY - fMinY; }
};

// State of a flat orthographic 2D view: the world rectangle the window shows, the window size, a
// background grid, snapping, the last mouse position, a rubber band for box zoom (drag mode 1)
// and box selection (drag mode 2), and a history of earlier views. Pixel positions have their
// origin at the bottom left of the window.
class EyeGrid
{
  public:
    EyeGrid();
    virtual ~EyeGrid();
    EyeGrid(const EyeGrid&) = delete;
    EyeGrid& operator=(const EyeGrid&) = delete;

    // The grid's members as children of the document's cursor element.
    virtual void Save(EyeMasterXMLInterface* pXml);
    virtual void Load(EyeMasterXMLInterface* pXml);

    // Settings -----------------------------------------------------------------------------------
    void SetMapSize(int32_t nWidth, int32_t nHeight);
    // Sets the view without any check.
    void SetView(const SGridBox& cBox);
    const SGridBox& GetView() const;
    void SetClipPlanes(float fNear, float fFar);
    void SetDensity(float fDensity);
    void SetSpacing(int32_t nSpacing);
    int32_t GetSpacing() const;
    // Translation snapping and its density (snap step = density x units).
    void SetTransSnap(bool bOn, float fDensity);
    void GetTransSnap(bool& bOn, float& fDensity) const;
    void SetRotSnap(bool bOn, float fStep);
    void GetRotSnap(bool& bOn, float& fStep) const;
    void SetScaleSnap(bool bOn, float fStep);
    void GetScaleSnap(bool& bOn, float& fStep) const;
    // Scales the density by s as well.
    void SetUnitsScale(float fScale);
    // Smallest width and height of the view.
    void SetZoomThreshold(float fThreshold);
    // 0 lines, 1 dots, 2 crosses.
    void SetGridType(int32_t nType);
    void SetGridColor(const std::array<float, 4>& afColor);
    std::array<float, 4> GetGridColor() const;
    void SetEnableRendering(bool bOn);
    bool IsRenderingEnabled() const;
    // A selection rectangle dragged leftward or upward is drawn dashed.
    void SetDashReversedDrag(bool bOn);
    void SetDragMode(int32_t nMode);
    int32_t GetDragMode() const;
    // Last mouse position in world units.
    EyeVec2 GetMouse() const;
    float GetUnitsPerPixel() const;
    // Grid line step: density x units x spacing.
    float GetGridStep() const;
    float GetDensity() const;
    // Rectangle of the last box operation and the view before it.
    const SGridBox& GetTarget() const;
    const SGridBox& GetOriginal() const;
    int32_t GetZoomHistoryCount() const;

    // View operations ----------------------------------------------------------------------------
    // World position of a window pixel; also stored as the mouse position.
    EyeVec2 PixelToGrid(float x, float y);
    // The mouse position, snapped to the translation step unless snapping is off or bNoSnap.
    void GetSnappedMouse(EyeVec2& vMouse, bool bNoSnap) const;
    // Takes the box as view after widening it to the zoom threshold; false for an invalid box.
    bool SetViewBox(const SGridBox& cBox);
    // Moves the view so that the content follows a mouse move of (dx, dy) pixels.
    bool Pan(float dx, float dy);
    // Widens (positive) or narrows the view by a mouse move of (dx, dy) pixels.
    bool Zoom(float dx, float dy);
    // Fits the history boxes and the view to the window's aspect, keeping them whole.
    bool ApplyAspect();
    // Changes the widths of the history boxes and the view to the window's aspect.
    bool MatchAspectWidth();
    void ResetView();
    void PushZoom();
    void PopZoom();
    // Frames the box with a margin of 10 pixels; with nonzero a and b the view is at least
    // window height x a / b high. Pushes the view first.
    void ZoomToBox(const SGridBox& cBox, float a, float b);
    // Frames the box with a margin of 10 pixels and forgets the history.
    void ZoomToBoxWithMargin(const SGridBox& cBox);
    // Rubber band: begin at a pixel in drag mode 1 (box zoom) or 2 (box selection), follow the
    // mouse, end. EndDrag answers true for a drag that went upward or not rightward; in mode 2
    // the world rectangle goes to pOut when given.
    void BeginDrag(float x, float y, int32_t nMode);
    void UpdateDrag(float x, float y);
    bool EndDrag(SGridBox* pOut);

    // Drawing ------------------------------------------------------------------------------------
    // Orthographic projection over the view and the clip planes, identity model-view.
    void ApplyProjection();
    // Projection, axes and grid (the grid only when its lines are more than 4 pixels apart).
    void Draw();
    // Axes and grid in the current projection.
    void DrawAxes();
    // The rubber band in window pixels.
    void DrawOverlay(bool bPickPass);

  private:
    EyeGridDef* m_pDef;
};
