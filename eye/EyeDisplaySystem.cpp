/*
 * Gives display systems their default behaviour: most operations do nothing or answer a constant,
 * and the rest work on a Def object created and deleted with the system. Size, activity and clear
 * values belong to one system, while the viewport rectangle is shared by all of them. SetViewport
 * must run before ApplyViewport has any effect.
 */
#include "eye/EyeDisplaySystem.h"
#include "platform/OpenGL.h"

namespace
{
// The viewport state every display system shares.
struct SViewportState
{
    // A window width or height of 0 marks a viewport that is not usable yet.
    int32_t x = 0, y = 0, w = 0, h = 0, nWindowWidth = 0, nWindowHeight = 0;
};

// The local static is created on first use, so it is ready even for calls made during static
// initialisation.
SViewportState& Viewport()
{
    static SViewportState s_sViewport;
    return s_sViewport;
}
} // namespace

// Data of a display system and the answers of the operations it keeps for itself.
class EyeDisplaySystemDef
{
  public:
    // Runs while the owner's m_pDef is still being initialised, so nothing called from here may
    // use that pointer.
    explicit EyeDisplaySystemDef(EyeDisplaySystem* pOwner) : m_pOwner(pOwner)
    {
        m_pOwner->SetName("Display System Template");
    }
    virtual ~EyeDisplaySystemDef() { m_pOwner = nullptr; }
    EyeDisplaySystemDef(const EyeDisplaySystemDef&) = delete;
    EyeDisplaySystemDef& operator=(const EyeDisplaySystemDef&) = delete;

    // The owner forwards these four calls, so a class derived from this one can change the answers
    // by overriding them.
    virtual bool ReservedQuery16() { return true; }
    virtual bool ReservedQuery17() { return false; }
    virtual bool ClearsOwnBackground() { return false; }
    virtual void Zoom(int32_t) {}

    EyeDisplaySystem* m_pOwner;
    bool m_bActive = true;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    bool m_bSecondFlag = true;
    SClearValues m_sClearValues;
};

EyeDisplaySystem::EyeDisplaySystem() : m_pDef(new EyeDisplaySystemDef(this)) {}

EyeDisplaySystem::~EyeDisplaySystem()
{
    delete m_pDef;
}

void EyeDisplaySystem::OnWindowShown() {}

void EyeDisplaySystem::InitializeGL() {}

void EyeDisplaySystem::ReleaseGraphics() {}

void EyeDisplaySystem::OnMouseDown(EyeMouseState*) {}

void EyeDisplaySystem::OnMouseDoubleClick(EyeMouseState*) {}

void EyeDisplaySystem::OnMouseUp(EyeMouseState*) {}

void EyeDisplaySystem::OnMouseWheel(EyeMouseState*, int32_t) {}

bool EyeDisplaySystem::OnMouseMove(EyeMouseState*, EyeVec2, bool*)
{
    return false;
}

void EyeDisplaySystem::ReservedHook9() {}

void EyeDisplaySystem::Render() {}

// Only records the numbers for GetSize; no OpenGL state changes.
void EyeDisplaySystem::SetSize(int32_t nWidth, int32_t nHeight)
{
    m_pDef->m_nWidth = nWidth;
    m_pDef->m_nHeight = nHeight;
}

void EyeDisplaySystem::ReservedHook12() {}

void EyeDisplaySystem::ReservedHook13() {}

void EyeDisplaySystem::ReservedHook14() {}

void EyeDisplaySystem::Activate()
{
    m_pDef->m_bActive = true;
}

bool EyeDisplaySystem::ReservedQuery16()
{
    return m_pDef->ReservedQuery16();
}

bool EyeDisplaySystem::ReservedQuery17()
{
    return m_pDef->ReservedQuery17();
}

void EyeDisplaySystem::RefreshVertexTarget() {}

void EyeDisplaySystem::SetRedrawPending(int32_t) {}

bool EyeDisplaySystem::ReservedQuery20()
{
    return false;
}

bool EyeDisplaySystem::ReservedQuery21()
{
    return true;
}

// Null means there is no list here, so callers must check before using it.
std::vector<EyeDisplayObject*>* EyeDisplaySystem::GetRootObjectList()
{
    return nullptr;
}

void EyeDisplaySystem::GetObjects(std::vector<EyeDisplayObject*>&) {}

void EyeDisplaySystem::AddDisplayObject(EyeDisplayObject*) {}

void EyeDisplaySystem::ForgetObject(EyeDisplayObject*) {}

// Either pointer may be null when only one dimension is wanted.
void EyeDisplaySystem::GetSize(int32_t* pWidth, int32_t* pHeight, bool)
{
    if (pWidth != nullptr)
        *pWidth = m_pDef->m_nWidth;
    if (pHeight != nullptr)
        *pHeight = m_pDef->m_nHeight;
}

std::array<float, 4> EyeDisplaySystem::GetBackgroundColor()
{
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

// Meant for glClear, which also obeys the scissor box set in ApplyViewport while the scissor test
// is enabled.
uint32_t EyeDisplaySystem::GetClearMask()
{
    return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
}

bool EyeDisplaySystem::ClearsOwnBackground()
{
    return m_pDef->ClearsOwnBackground();
}

bool EyeDisplaySystem::ReservedQuery30()
{
    return false;
}

void EyeDisplaySystem::ReservedHook31() {}

void EyeDisplaySystem::ReservedHook32() {}

void EyeDisplaySystem::UpdateToolbar() {}

void EyeDisplaySystem::Zoom(int32_t nKind)
{
    m_pDef->Zoom(nKind);
}

void EyeDisplaySystem::SetClearValues(const SClearValues& sValues)
{
    m_pDef->m_sClearValues = sValues;
}

// Points into the Def: writes take effect directly, and the pointer is valid only as long as this
// system.
SClearValues* EyeDisplaySystem::GetClearValues()
{
    return &m_pDef->m_sClearValues;
}

bool EyeDisplaySystem::IsActive()
{
    return m_pDef->m_bActive;
}

void EyeDisplaySystem::Deactivate()
{
    m_pDef->m_bActive = false;
}

void EyeDisplaySystem::SetSecondFlag(bool bFlag)
{
    m_pDef->m_bSecondFlag = bFlag;
}

bool EyeDisplaySystem::GetSecondFlag()
{
    return m_pDef->m_bSecondFlag;
}

void EyeDisplaySystem::EndDrags() {}

int32_t EyeDisplaySystem::ReservedQuery42()
{
    return 5;
}

void EyeDisplaySystem::SetViewport(int32_t x, int32_t y, int32_t w, int32_t h, int32_t nWindowWidth,
                                   int32_t nWindowHeight)
{
    // Replaces all six values together, for every display system.
    Viewport() = {x, y, w, h, nWindowWidth, nWindowHeight};
}

void EyeDisplaySystem::GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    const SViewportState& s = Viewport();
    x = s.x;
    y = s.y;
    w = s.w;
    h = s.h;
}

// The position is relative to the shared viewport. With that at (100, 50), a call with (10, 20,
// 300, 200) sets the rectangle (110, 70, 300, 200). The size is passed on without clamping to the
// stored one.
void EyeDisplaySystem::ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const SViewportState& s = Viewport();
    // Without a window size the current GL viewport and scissor box stay as they were.
    if (s.nWindowWidth == 0 || s.nWindowHeight == 0)
        return;
    glViewport(x + s.x, y + s.y, w, h);
    // The viewport alone does not limit clears; the matching scissor box does, once the scissor
    // test is enabled.
    glScissor(x + s.x, y + s.y, w, h);
}

// Adds the offset only and does not flip y: with the viewport at (100, 50), (5, 7) becomes (105,
// 57). Before any SetViewport the offset is 0 and the coordinates pass through unchanged.
void EyeDisplaySystem::WindowToViewport(int32_t x, int32_t y, int32_t& xOut, int32_t& yOut)
{
    xOut = x + Viewport().x;
    yOut = y + Viewport().y;
}
