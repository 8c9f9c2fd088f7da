#pragma once
// CUVMeshWidget: the view of the UV area editor. It shows the material's colour-and-opacity texture
// fitted into the view over a checkerboard, the edited area as a translucent quadrilateral with four
// numbered corner handles and, on request, the material's other areas. The middle button pans (with
// the left one too: zooms), the wheel zooms; the left button drags a corner in one of three edit
// modes or the whole area, and every such change is announced by AreaTransformed. GUI thread only.
#include "platform/QtOpenGL.h"

#include "assets/Assets.h"
#include "eye/EyeMath.h"

#include <memory>

class EyeTextureText;

class CUVMeshWidget : public QOpenGLWidget
{
    Q_OBJECT

  public:
    // The edit modes, by their index in the dialog's mode list.
    enum EEditMode : int
    {
        eVertical = 0,
        eBox = 1,
        eFree = 2
    };
    // Handle values besides the corners 0 to 3.
    static constexpr int c_nNoHandle = -1;
    static constexpr int c_nWholeArea = -2;

    explicit CUVMeshWidget(QWidget* pParent);
    ~CUVMeshWidget() override;

    // Stores what is shown (the material may be null; nOtherAreas >= 0 draws every area of the
    // material but that one) and repaints.
    void SetMaterial(CAssets::SMaterial* pMaterial, bool bShowOpacity, int nOtherAreas);
    // Zoom 1, no pan, repaint.
    void ResetView();

    // Rebuilds the fit of the texture and both matrices for the view's size, after applying a pending
    // zoom change and limiting the pan. Every paint runs it; mouse input uses its last result.
    void UpdateViewMatrices();
    // Window position (pixels, origin bottom-left) of a texture coordinate, and the reverse, through
    // the matrices of the last paint.
    EyeVec3 TextureToWindow(const EyeVec3& v) const;
    EyeVec3 WindowToTexture(const EyeVec3& v) const;

    int GetHandle() const { return m_nHandle; }
    float GetZoom() const { return m_fZoom; }
    const float* GetPan() const { return m_afPan; }
    CAssets::SMaterial* GetMaterial() const { return m_pMaterial; }
    bool GetShowOpacity() const { return m_bShowOpacity; }
    int GetOtherAreas() const { return m_nOtherAreas; }

    // Written directly by the dialog.
    int m_eEditMode = eVertical;
    bool m_bClamp = true;
    EyeVec3 m_avCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

  signals:
    // The corners were changed by the mouse.
    void AreaTransformed();

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void initializeGL() override;
    void paintGL() override;

  private:
    // The pointer in window pixels with the origin at the bottom-left.
    EyeVec3 WindowPoint(const QMouseEvent* pEvent) const;
    // What is under the window point: a corner (0 to 3), the whole area (-2) or nothing (-1).
    int FindHandle(const EyeVec3& vWindow) const;
    // Moves all corners by the texture offset, limited to the unit square while the clamp is on.
    void MoveArea(EyeVec3 vDelta);
    // A corner drag to the texture point q (or window point p in Box mode); returns the window
    // position the next move is measured from.
    EyeVec3 DragCorner(const EyeVec3& q, const EyeVec3& p);
    void DragBoxCorner(const EyeVec3& p);
    // The fit of the texture's aspect into the view (one of the two is 1).
    void FitFractions(float& rfFx, float& rfFy) const;

    EyeVec3 m_vLastPosition{0, 0, 0};
    bool m_bDragging = false;
    int m_nHandle = c_nNoHandle;
    int m_nOtherAreas = -1;
    CAssets::SMaterial* m_pMaterial = nullptr;
    bool m_bShowOpacity = false;
    EyeMatrix4 m_cWindowToTexture;
    EyeMatrix4 m_cTextureToWindow;
    std::unique_ptr<EyeTextureText> m_pText;
    float m_fZoom = 1.0f;
    float m_fZoomChange = 0.0f;
    float m_afPan[2] = {0.0f, 0.0f};
    bool m_bGLReady = false;
};
