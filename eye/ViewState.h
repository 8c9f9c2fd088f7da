#pragma once
// SViewState: how one view of a display system currently looks at the scene. The view's projection
// fills it each time it applies itself; the display system, cameras, manipulators, edit tools and the
// tree model read it to project points, size screen-constant drawings and know which view is drawn.

#include <cstdint>

class Eye3dCamera;
class EyeDisplayObject;

struct SViewState
{
    SViewState();

    // Camera of the view's projection (null for orthographic planes); filled before each draw.
    Eye3dCamera* m_pCamera = nullptr;
    float m_afEye[3] = {0.0f, 0.0f, 0.0f};
    float m_afDirection[3] = {0.0f, -1.0f, 0.0f};
    float m_afRight[3] = {1.0f, 0.0f, 0.0f};
    float m_afUp[3] = {0.0f, 0.0f, 1.0f};
    // World to eye, eye to world and the projection (float, column-major).
    float m_afViewMatrix[16];
    float m_afInverseViewMatrix[16];
    float m_afProjectionMatrix[16];
    // As read back for unprojecting, and the projection the pick pass uses.
    double m_adModelview[16] = {};
    double m_adProjection[16] = {};
    double m_adPickProjection[16] = {};
    float m_fFieldOfView = 45.0f;
    float m_fNearPlane = 0.1f;
    float m_fFarPlane = 100.0f;
    bool m_bAutomaticPlanes = true;
    bool m_bOrthographic = false;
    // x, y, width, height for projecting and unprojecting.
    int32_t m_anViewport[4] = {0, 0, 0, 0};
    // x, y, width, height of the view in the window (read back by the label overlay).
    int32_t m_anViewRectangle[4] = {0, 0, 0, 0};
    uint32_t m_auiViewSize[2] = {0, 0};
    bool m_bActive = false;
    float m_f3dIconScale = 1.0f;
    float m_f3dIconWorldSize = 1.0f;
    // World size of one pixel at a tenth of the far plane.
    float m_fPixelSize = 1.0f;
    int32_t m_n3dIconsMode = 2;
    int32_t m_nViewsInLayout = 1;
    int32_t m_nPlaceInLayout = 0;
    bool m_bPickRender = false;
    float m_afPivot[3] = {0.0f, 0.0f, 0.0f};
    bool m_bShadowRender = false;
    bool m_bStrokeInProgress = false;
    bool m_bBoundToSceneCamera = false;
    EyeDisplayObject* m_pSceneCamera = nullptr;
    // Set while a square off-screen target is drawn: the viewport is then not read back.
    bool m_bOffscreenSquareRender = false;
    // The depth reference of the frame constants; below 0 for ordinary views.
    float m_fDepthReference = -1.0f;
    // The object pass the display system is drawing (0 or 1).
    int32_t m_nObjectPass = 0;
    // Scene objects (the wind object and its gizmo among them) are left out of this view.
    bool m_bLeaveOutSceneObjects = false;
    // Nothing animates while this view draws (the fan's blades keep their angle).
    bool m_bNoAnimation = false;
};
