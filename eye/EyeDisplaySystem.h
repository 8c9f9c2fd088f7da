#pragma once
#include "eye/EyeMath.h"
#include "eye/EyePropertyContainer.h"
#include <array>
#include <cstdint>
#include <vector>

class EyeDisplayObject;
class EyeDisplaySystemDef;
class EyeMouseState;

// A record some display systems keep for their own clearing; stored and handed back as it is.
struct SClearValues
{
    bool m_bFlag = false;
    float m_afValues[3] = {0.0f, 0.0f, 0.0f};
    double m_dValue = 0.0;
    int32_t m_nValue = 0;
};

// A drawing surface a host window drives: its size, mouse events, GL initialisation and one
// Render call per frame. Only subclasses (tree window, generation editor) are instantiated.
//
// Host contract: on GL initialisation InitializeGL, then InitResources; on resize SetSize; each
// paint (unless one is running or the size is zero) SetViewport(0, 0, w, h, w, h) and
// ApplyViewport(0, 0, w, h), then, unless ClearsOwnBackground, a clear with GetBackgroundColor
// and GetClearMask with the scissor test off, then Render. Mouse events update one
// EyeMouseState and call the mouse operations; moves pass the change since the last move.
class EyeDisplaySystem : public EyePropertyContainer
{
  public:
    EyeDisplaySystem();
    ~EyeDisplaySystem() override;

    // The window hosting the document was created and shown.
    virtual void OnWindowShown();
    // The host's GL context was initialised: load GL resources here.
    virtual void InitializeGL();
    // The GL context is about to go: release GL resources.
    virtual void ReleaseGraphics();
    virtual void OnMouseDown(EyeMouseState* pMouse);
    virtual void OnMouseDoubleClick(EyeMouseState* pMouse);
    virtual void OnMouseUp(EyeMouseState* pMouse);
    virtual void OnMouseWheel(EyeMouseState* pMouse, int32_t nDelta);
    // True asks the host to redraw; *pResetReference set makes the host take the next mouse
    // position as the new reference without a delta (navigation that warps the cursor).
    virtual bool OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool* pResetReference);
    virtual void ReservedHook9();
    // Draws one frame.
    virtual void Render();
    // Stores the surface size.
    virtual void SetSize(int32_t nWidth, int32_t nHeight);
    virtual void ReservedHook12();
    virtual void ReservedHook13();
    virtual void ReservedHook14();
    // Sets the active flag.
    virtual void Activate();
    virtual bool ReservedQuery16();
    virtual bool ReservedQuery17();
    // The freehand vertex target needs refreshing (idle and selection changes).
    virtual void RefreshVertexTarget();
    // EyeSysApp::FlagActiveWindow passes 1.
    virtual void SetRedrawPending(int32_t nPending);
    virtual bool ReservedQuery20();
    virtual bool ReservedQuery21();
    // The scene's root objects; null for surfaces without a scene.
    virtual std::vector<EyeDisplayObject*>* GetRootObjectList();
    // Appends every root object.
    virtual void GetObjects(std::vector<EyeDisplayObject*>& vObjects);
    virtual void AddDisplayObject(EyeDisplayObject* pObject);
    virtual void ForgetObject(EyeDisplayObject* pObject);
    // The stored size; bAdjust lets subclasses correct the height for an aspect of their own.
    virtual void GetSize(int32_t* pWidth, int32_t* pHeight, bool bAdjust);
    // Red, green, blue, alpha.
    virtual std::array<float, 4> GetBackgroundColor();
    // Buffer bits the host clears: colour, depth and stencil.
    virtual uint32_t GetClearMask();
    // True: the surface clears its own background and the host does not.
    virtual bool ClearsOwnBackground();
    virtual bool ReservedQuery30();
    virtual void ReservedHook31();
    virtual void ReservedHook32();
    virtual void UpdateToolbar();
    // Frames the scene (kind 0) or the selection (kind 1).
    virtual void Zoom(int32_t nKind);
    virtual void SetClearValues(const SClearValues& sValues);
    virtual SClearValues* GetClearValues();
    virtual bool IsActive();
    virtual void Deactivate();
    virtual void SetSecondFlag(bool bFlag);
    virtual bool GetSecondFlag();
    // Ends manipulator and tool drags in progress.
    virtual void EndDrags();
    virtual int32_t ReservedQuery42();

    // One viewport state shared by every display system: origin and size of the area being
    // drawn, and the size of the window around it. Hosts set it at the start of each paint;
    // drawing code applies sub-rectangles relative to it.
    static void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h, int32_t nWindowWidth,
                            int32_t nWindowHeight);
    static void GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h);
    // Viewport and scissor box at (x, y) relative to the stored origin; nothing while either
    // stored window dimension is 0.
    static void ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h);
    static void WindowToViewport(int32_t x, int32_t y, int32_t& xOut, int32_t& yOut);

  private:
    EyeDisplaySystemDef* m_pDef;
};
