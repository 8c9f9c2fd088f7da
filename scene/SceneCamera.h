#pragma once
// CSceneCamera: a capture camera the user places in the scene. A perspective camera frames images at a
// render resolution; an orthographic camera frames a box of given width, height and depth for material
// images. Views can look through one (the scene-camera projection).

#include "eye/EyeDisplayObject.h"
#include "model/graph/GrovixBaseObject.h"

#include <cstdint>
#include <string>

class CTreeModel;

class CSceneCamera : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    enum EKind
    {
        eKindPerspective = 0,
        eKindOrthographic = 1,
    };

    CSceneCamera(CTreeModel* pModel, bool bOrthographic);
    ~CSceneCamera() override;
    CSceneCamera(const CSceneCamera&) = delete;
    CSceneCamera& operator=(const CSceneCamera&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    void Compute() override;
    // The three commands run the image, material and photo exports through this camera.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    bool ContributesToBounds() override;
    void Draw(SViewState* pView, bool bPicking) override;
    void DrawBoundingBox(SViewState* pView, bool bPicking) override;
    // The picture-in-picture preview of what the camera sees, in the lower left of the window.
    void DrawOverlay(SViewState* pView) override;

    // Width over height of the camera's picture: the box for an orthographic camera, the render size
    // for a perspective one; 1 when the height is not above 0.
    float GetAspectRatio();
    // The pixel size of the camera's output (export resolution shaped by the aspect for an
    // orthographic camera, the render size for a perspective one).
    void GetOutputSize(int32_t& rnWidth, int32_t& rnHeight);

    // The preview's rectangle in a window of nWindowWidth pixels: width (w - 150) x size + 50 (the
    // window's excess over 150 pixels, none in a narrower window), height width / aspect.
    static void GetPreviewSize(int32_t nWindowWidth, float fSize, float fAspect, int32_t& rnWidth,
                               int32_t& rnHeight);
    // Draws the active window's scene through the camera into the current viewport of the given pixel
    // size; the viewport's owner (the tree window) provides it. Nothing while it is not set.
    static void (*s_pfnDrawThroughCamera)(CSceneCamera* pCamera, int32_t nWidth, int32_t nHeight);
    // True once a camera of the kind was drawn and the kind's shared model was read from its file.
    static bool HasCameraModel(bool bOrthographic);

    // A setting's value as it stands now (the default when the property is missing).
    float ReadReal(const char* szName, float fDefault) const;
    int32_t ReadInt(const char* szName, int32_t nDefault) const;

    int32_t GetKind() const { return m_nKind; }
    bool IsOrthographic() const { return m_nKind == eKindOrthographic; }
    CTreeModel* GetTreeModel() const { return m_pTreeModel; }

    // Copies of the "Settings:" values, refreshed by every Compute.
    float m_fWidth = 5.0f;
    float m_fHeight = 5.0f;
    float m_fDepth = 2.0f;
    // The perspective frustum's near and far rectangles in the camera's frame (minimum x, y, z,
    // maximum x, y, z); empty until computed.
    float m_afNearRectangle[6];
    float m_afFarRectangle[6];

  private:
    // The render size of the perspective camera's "Render:Resolution" choice.
    void GetRenderSize(int32_t& rnWidth, int32_t& rnHeight);
    void DrawOrthographicFrame(bool bSelected);
    void DrawPerspectiveFrame(bool bSelected);
    // The near and far rectangles from the field of view, the planes and the aspect ratio.
    void UpdateFrustum();

    CTreeModel* m_pTreeModel;
    int32_t m_nKind;
    // The view's 3D-icon scale at the last drawing.
    float m_fIconScale = 1.0f;
};
