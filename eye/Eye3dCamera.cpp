/*
 * Supplies the inert base of the cameras: mouse, framing and navigation calls do nothing and the
 * queries give fixed answers, apart from the projection type, which is stored in a definition
 * object the camera owns. The navigation options live in one process-wide record that both static
 * accessors reach through NavigationOptions().
 */
#include "eye/Eye3dCamera.h"
#include "platform/OpenGL.h"

namespace
{
struct SNavigationOptions
{
    bool bReversePanning = false;
    bool bReverseRotating = false;
    bool bReverseZooming = false;
};

SNavigationOptions& NavigationOptions()
{
    // Made at the first call, so other static objects may set options while they are being
    // constructed.
    static SNavigationOptions s_sOptions;
    return s_sOptions;
}
} // namespace

// Data of a camera and the defaults of its camera operations.
class Eye3dCameraDef
{
  public:
    explicit Eye3dCameraDef(Eye3dCamera* pOwner) : m_pOwner(pOwner) {}
    ~Eye3dCameraDef() { m_pOwner = nullptr; }

    Eye3dCamera* m_pOwner;
    int32_t m_nProjectionType = 0;
};

// The definition merely stores the owner pointer, which matters because the camera is still under
// construction here.
Eye3dCamera::Eye3dCamera() : m_pCameraDef(new Eye3dCameraDef(this)) {}

Eye3dCamera::~Eye3dCamera()
{
    delete m_pCameraDef;
}

void Eye3dCamera::ApplyDrawColor()
{
    if (IsSelected())
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(0.9f, 0.8f, 1.0f, 1.0f);
}

int32_t Eye3dCamera::IsFrozen()
{
    return 0;
}

void Eye3dCamera::CopyFrom(const Eye3dCamera*) {}

void Eye3dCamera::ReservedHook4() {}

bool Eye3dCamera::ReservedQuery5()
{
    return false;
}

int32_t Eye3dCamera::GetProjectionType()
{
    return m_pCameraDef->m_nProjectionType;
}

void Eye3dCamera::SetProjectionType(int32_t nType)
{
    // Any value is kept as given; nothing here limits it to the known types.
    m_pCameraDef->m_nProjectionType = nType;
}

void Eye3dCamera::OnMouseDown(EyeMouseState*) {}

void Eye3dCamera::ReservedHook9() {}

void Eye3dCamera::OnMouseUp(EyeMouseState*) {}

void Eye3dCamera::OnMouseWheel(EyeMouseState*, int16_t) {}

void Eye3dCamera::OnMouseMove(EyeMouseState*, EyeVec2, bool&) {}

void Eye3dCamera::FrameBox(const EyeBounds&, const EyeVec3&, const EyeVec3&, float) {}

void Eye3dCamera::GetNavigationProperties(std::vector<EyeProperty*>&) {}

EyeDisplayObject* Eye3dCamera::GetFocalPoint()
{
    return nullptr;
}

void Eye3dCamera::FrameTarget() {}

EyeProperty* Eye3dCamera::GetNavigationTypeProperty()
{
    return nullptr;
}

float Eye3dCamera::GetGridHalfSize()
{
    // The grid runs from -10 to 10 for a camera that does not override this.
    return 10.0f;
}

void Eye3dCamera::DrawInView(SViewState*, int32_t) {}

CNavigation* Eye3dCamera::GetNavigation()
{
    return nullptr;
}

void Eye3dCamera::ScaleScene(float) {}

void Eye3dCamera::SetNavigationOptions(bool bReversePanning, bool bReverseRotating, bool bReverseZooming)
{
    // The braces fill the record in field order: panning, rotating, zooming.
    NavigationOptions() = {bReversePanning, bReverseRotating, bReverseZooming};
}

void Eye3dCamera::GetNavigationOptions(bool& bReversePanning, bool& bReverseRotating, bool& bReverseZooming)
{
    const SNavigationOptions& s = NavigationOptions();
    bReversePanning = s.bReversePanning;
    bReverseRotating = s.bReverseRotating;
    bReverseZooming = s.bReverseZooming;
}
