/*
 * Implements two cameras: one steered by the user through a navigation object, and one that flies
 * around the scene box on its own. For the first, the settings live in properties; Calculate
 * brings the projection type, the navigation object and its speeds in line with them, and the
 * mouse and framing methods pass the speeds again before they hand over to the navigation. The
 * second plans a random leg in PlanFlight and moves along it in Animate, which stores the
 * resulting matrix. In both, SetupView copies the stored matrix and a field of view into the view
 * record, so a pose has to be stored before the view is set up.
 */
#include "render/3dCamera.h"

#include "eye/EyeMouseState.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/EyeXMLInterface.h"
#include "eye/Navigation.h"
#include "eye/RandomTable.h"
#include "eye/ViewState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ctime>

namespace
{
// C3dCamera and CDemoCamera both return this id, so the id alone does not tell them apart; their
// class names do.
EyeGuid CameraClassGuid()
{
    static const unsigned char s_aBytes[16] = {0xDE, 0x12, 0x6F, 0x17, 0x31, 0x92, 0x7A, 0x40,
                                               0xAE, 0xCD, 0x6B, 0xA4, 0x86, 0xCA, 0x9B, 0x9C};
    return EyeGuid::FromBytes(s_aBytes);
}

EyeProperty* MakeProperty(Eye3dCamera* pOwner, const char* szName, int32_t eType)
{
    return pOwner->CreateProperty(szName, eType, true);
}

// The view record gets the camera's stored world matrix and its inverse.
void WriteCameraMatrices(Eye3dCamera* pCamera, SViewState* pView)
{
    // The view matrix field takes the matrix as stored, so the camera's position is in its
    // elements 12 to 14. The inverted copy goes to the other field, and the stored matrix itself
    // is not touched.
    const EyeMatrix4 cWorld = pCamera->GetLocalMatrix();
    EyeMatrix4 cInverse = cWorld;
    cInverse.Invert();
    for (int i = 0; i < 16; ++i)
    {
        pView->m_afViewMatrix[i] = cWorld[i];
        pView->m_afInverseViewMatrix[i] = cInverse[i];
    }
}

// 4 with Alt alone, 0.25 with Ctrl alone, else 1.
float ModifierFactor()
{
    // Without an application object there are no keys to ask, so the step stays unscaled. Alt and
    // Ctrl held together cancel out and give 1 as well.
    if (g_pSysApp == nullptr)
        return 1.0f;
    const bool bAlt = g_pSysApp->IsAltDown(), bControl = g_pSysApp->IsControlDown();
    if (bAlt && !bControl)
        return 4.0f;
    if (bControl && !bAlt)
        return 0.25f;
    return 1.0f;
}

// The direction of zooming by field of view: -1 when the zoom navigation option is set, else 1.
// The pan and rotate flags are fetched only because the call returns the three together.
float ZoomSign()
{
    bool bPan = false, bRotate = false, bZoom = false;
    Eye3dCamera::GetNavigationOptions(bPan, bRotate, bZoom);
    return bZoom ? -1.0f : 1.0f;
}
} // namespace

C3dCamera::C3dCamera()
{
    CreateTransformProperties(true, true, true);
    m_pProjectionType = MakeProperty(this, "Projection type", EyeProperty::eInteger);
    m_pProjectionType->SetChoices({"Perspective", "Orthographic"}, {0, 1});
    m_pNavigationType = MakeProperty(this, "Navigation type", EyeProperty::eInteger);
    m_pNavigationType->SetChoices({"Standard", "Trackball", "Traveler"}, {0, 1, 2});
    m_pTranslationScale = MakeProperty(this, "Translation scale", EyeProperty::eReal);
    m_pTranslationScale->SetReal(1.0);
    m_pRotationScale = MakeProperty(this, "Rotation scale", EyeProperty::eReal);
    m_pRotationScale->SetReal(1.0);
    m_pGridSize = MakeProperty(this, "Grid size", EyeProperty::eReal);
    // The range is set before the value. The lower limit of 0 rules out a negative grid, whose
    // half size would be negative too.
    m_pGridSize->SetClamp(0.0f, FLT_MAX);
    m_pGridSize->SetReal(60.0);
    m_pFrozen = MakeProperty(this, "Frozen", EyeProperty::eInteger);
    m_pFrozen->SetChoices({"Normal", "Frozen", "Locked"}, {0, 1, 2});
    m_pColor = MakeProperty(this, "Color", EyeProperty::eColor);
    m_pColor->SetColor(0xFF808080u);
    m_pFieldOfView = MakeProperty(this, "Field of view", EyeProperty::eReal);
    m_pFieldOfView->SetClamp(0.001f, FLT_MAX);
    m_pFieldOfView->SetReal(45.0);
    m_pIconSizeScale = MakeProperty(this, "Icon size scale", EyeProperty::eReal);
    m_pIconSizeScale->SetClamp(0.001f, FLT_MAX);
    m_pIconSizeScale->SetReal(1.0);
    m_pTarget = MakeProperty(this, "Target", EyeProperty::eDisplayObject);
    m_pZoomStyle = MakeProperty(this, "Handle zooming by", EyeProperty::eInteger);
    m_pZoomStyle->SetChoices({"Moving the camera", "Changing the field of view"}, {0, 1});
    m_pLookAtFocalPoint = MakeProperty(this, "Look at focal point", EyeProperty::eBoolean);
    // The standard navigation matches the initial m_nInstalledNavigation of 0, so Calculate does
    // not replace it while "Navigation type" is 0. Both have to change together if another default
    // is wanted.
    m_pNavigation = new CStandardNavigation(this);
    // A camera has no size of its own.
    SetBoundingBox(EyeBounds(EyeVec3(), EyeVec3()));
}

bool C3dCamera::ContributesToBounds()
{
    return false;
}

EyeTexture* C3dCamera::GetIconTexture()
{
    // Shared by every camera and never loaded; kept to the end of the program.
    static EyeTexture* s_apIcons[3] = {new EyeTexture, new EyeTexture, new EyeTexture};
    // Calculate also records a style number it does not support, so the index is checked before it
    // reaches the array.
    return m_nInstalledNavigation >= 0 && m_nInstalledNavigation < 3 ? s_apIcons[m_nInstalledNavigation]
                                                                     : nullptr;
}

// The camera owns one navigation at a time. Calculate and CopyFrom delete the old one when they
// replace it, which leaves just the current one to delete here.
C3dCamera::~C3dCamera()
{
    delete m_pNavigation;
}

EyeGuid C3dCamera::GetClassGuid() const
{
    return CameraClassGuid();
}
std::string C3dCamera::GetClassName() const
{
    return "Camera";
}

// The pointer leads to static storage shared by the cameras of this class: it stays valid after
// the camera is gone, and the caller must not free it.
const float* C3dCamera::GetColor()
{
    static const float s_afColor[4] = {0.6f, 0.682353f, 0.898039f, 1.0f};
    return s_afColor;
}

bool C3dCamera::IsAnimating()
{
    return m_pNavigation != nullptr && m_pNavigation->IsAnimating();
}

// Only the navigation writes its record here. The navigation type, the two scales and the matrix
// go through SaveSpecialAttributes.
void C3dCamera::Save(EyeMasterXMLInterface* pXml)
{
    if (m_pNavigation != nullptr)
        m_pNavigation->Save(pXml);
}

void C3dCamera::Load(EyeMasterXMLInterface* pXml)
{
    if (m_pNavigation != nullptr)
        m_pNavigation->Load(pXml);
}

// The base class computes first, then Calculate applies the property values to the projection and
// the navigation.
void C3dCamera::Compute()
{
    Eye3dCamera::Compute();
    Calculate();
}

void C3dCamera::Calculate()
{
    if (m_pProjectionType->GetInt() != GetProjectionType())
        SetProjectionType(m_pProjectionType->GetInt());
    const int32_t nStyle = m_pNavigationType->GetInt();
    // The navigation is rebuilt only when the style differs from the installed one; otherwise its
    // running state would be lost at each Compute.
    if (nStyle != m_nInstalledNavigation)
    {
        CNavigation* pNew = nullptr;
        switch (nStyle)
        {
        case 0:
            pNew = new CStandardNavigation(this);
            break;
        case 1:
            pNew = new CTrackballNavigation(this);
            break;
        case 2:
            pNew = new CTravelerNavigation(this);
            break;
        default:
            ReportError("Default reached in C3dCamera::Calculate( ) [%d]\n", nStyle);
            // The unknown style is recorded so that the error is reported once and not at each
            // later Compute. The previous navigation stays in use, and GetIconTexture returns null
            // meanwhile.
            m_nInstalledNavigation = nStyle;
            return;
        }
        // The new navigation takes over the state of the old one, so the copy must come before the
        // delete. This path ends without PassSpeeds; the speeds follow at the next Calculate, or
        // earlier when a mouse move, wheel step or FrameBox passes them.
        pNew->Copy(*m_pNavigation);
        delete m_pNavigation;
        m_pNavigation = pNew;
        m_pNavigation->Update();
        m_nInstalledNavigation = nStyle;
        return;
    }
    PassSpeeds();
}

void C3dCamera::PassSpeeds()
{
    if (m_pNavigation != nullptr)
        m_pNavigation->SetSpeeds(float(m_pTranslationScale->GetReal()), float(m_pRotationScale->GetReal()));
}

void C3dCamera::OnPropertyChanged(EyeProperty* pProperty)
{
    // This property works as a trigger: a change in either direction aims the camera at its
    // parent, and the base class is not told about it.
    if (pProperty == m_pLookAtFocalPoint)
        FrameTarget();
    else
        Eye3dCamera::OnPropertyChanged(pProperty);
}

bool C3dCamera::IsDrivingProperty(EyeProperty* pProperty)
{
    return pProperty == m_pLookAtFocalPoint || Eye3dCamera::IsDrivingProperty(pProperty);
}

std::string C3dCamera::GetPropertyDescription(EyeProperty* pProperty)
{
    if (pProperty == m_pProjectionType)
        return "Sets the type of projection used by the camera (perspective or orthographic)";
    if (pProperty == m_pNavigationType)
        return "Determines the type of mouse-based navigation";
    if (pProperty == m_pTranslationScale)
        return "Scales movement of the camera (panning, zooming)";
    if (pProperty == m_pRotationScale)
        return "Scales rotation of the camera";
    if (pProperty == m_pGridSize)
        return "Sets the outer limit of the grid in 3D projections";
    if (pProperty == m_pFrozen)
        return "Controls when and how the camera can be moved";
    if (pProperty == m_pColor)
        return "The color of the 3D icon";
    if (pProperty == m_pFieldOfView)
        return "Controls the projection's field of view";
    if (pProperty == m_pIconSizeScale)
        return "Scales the icon";
    if (pProperty == m_pTarget)
        return "When linked, the camera will 'look' at this object";
    return Eye3dCamera::GetPropertyDescription(pProperty);
}

bool C3dCamera::Supports3DRendering()
{
    return true;
}
// Draws nothing, for picking as well as for display.
void C3dCamera::Draw(SViewState*, bool) {}

void C3dCamera::SetupView(SViewState* pView)
{
    WriteCameraMatrices(this, pView);
    pView->m_fFieldOfView = float(m_pFieldOfView->GetReal());
    pView->m_bAutomaticPlanes = true;
    if (m_pNavigation != nullptr)
    {
        // A camera without a parent works in world space, hence the identity. The navigation gets
        // the parent's matrix as it is at this moment, so a parent that moves later is seen only
        // after the next SetupView.
        EyeMatrix4 cParent;
        cParent.SetIdentity();
        if (GetParent() != nullptr)
            cParent = GetParent()->GetLocalMatrix();
        m_pNavigation->SetParentMatrix(cParent);
    }
}

int32_t C3dCamera::IsFrozen()
{
    return m_pFrozen->GetInt();
}

void C3dCamera::CopyFrom(const Eye3dCamera* pOther)
{
    // A null pointer or a camera of another class, such as CDemoCamera, fails the cast and leaves
    // this camera as it was.
    const C3dCamera* pCamera = dynamic_cast<const C3dCamera*>(pOther);
    if (pCamera == nullptr || pCamera->m_pNavigation == nullptr)
        return;
    delete m_pNavigation;
    m_pNavigation = pCamera->m_pNavigation->Clone(this);
    // The installed style and the property are set to the clone's kind together. If they differed,
    // the next Calculate would replace the clone.
    m_nInstalledNavigation = m_pNavigation->GetKind();
    m_pNavigationType->SetInt(m_nInstalledNavigation);
    float fTranslation = 1.0f, fRotation = 1.0f;
    // The speeds are read back from the clone into the properties, because PassSpeeds would
    // otherwise overwrite them with this camera's old scales. Field of view and grid size are not
    // copied here.
    m_pNavigation->GetSpeeds(fTranslation, fRotation);
    m_pTranslationScale->SetReal(fTranslation);
    m_pRotationScale->SetReal(fRotation);
    // The copy starts as "Normal", so it can be moved even when its source was frozen or locked.
    m_pFrozen->SetInt(0);
}

void C3dCamera::OnMouseUp(EyeMouseState* pMouse)
{
    if (m_pNavigation != nullptr)
        m_pNavigation->OnMouseUp(pMouse);
}

void C3dCamera::OnMouseWheel(EyeMouseState* pMouse, int16_t nDelta)
{
    // With a translation scale of 1, a zoom sign of 1, no modifier key and nDelta 120, the change
    // is 40 * 120 * 0.001 = 4.8, so 45 becomes 40.2. Ctrl alone makes the step 1.2, Alt alone
    // 19.2. The camera itself does not move.
    if (m_pZoomStyle->GetInt() == 1)
    {
        // The wheel rolled away from the user narrows the view (zooms in), as the dolly does.
        m_pFieldOfView->SetReal(m_pFieldOfView->GetReal() - m_pTranslationScale->GetReal() * 40.0 *
                                                                ZoomSign() * ModifierFactor() * nDelta *
                                                                0.001);
        return;
    }
    if (m_pNavigation == nullptr)
        return;
    // Passing the speeds here makes an edited scale count for this event, even if Compute has not
    // run since the edit.
    PassSpeeds();
    m_pNavigation->OnWheel(pMouse, nDelta);
}

void C3dCamera::OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool& rbHandled)
{
    // The drag changes the field of view only while navigation states 0 and 1 are both active.
    // Other drags go to the navigation even in this zoom style. With scale and factors of 1, a
    // vDelta.y of 10 turns 45 into 55.
    if (m_pZoomStyle->GetInt() == 1 && pMouse != nullptr && pMouse->IsNavigating(0) &&
        pMouse->IsNavigating(1))
    {
        m_pFieldOfView->SetReal(m_pFieldOfView->GetReal() +
                                m_pTranslationScale->GetReal() * ZoomSign() * ModifierFactor() * vDelta.y);
        return;
    }
    if (m_pNavigation == nullptr)
        return;
    PassSpeeds();
    m_pNavigation->OnMouseMove(pMouse, vDelta, rbHandled);
}

void C3dCamera::FrameBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fFactor)
{
    // An empty box stands for the origin: no sentinel corner may reach the distances below.
    const EyeVec3 c = cBox.IsValid() ? cBox.GetCenter() : EyeVec3();
    // The box grows around its own centre: a side from 0 to 10 with fFactor 1.2 gets the half size
    // 6 and runs from -1 to 11.
    const EyeVec3 h = cBox.IsValid() ? cBox.GetSize() * (0.5f * fFactor) : EyeVec3();
    EyeBounds cScaled(c - h, c + h);
    if (GetParent() != nullptr)
        FitBoxAroundPoint(GetParent()->GetLocalMatrix().GetTranslation(), cScaled);
    if (m_pNavigation == nullptr)
        return;
    PassSpeeds();
    EyeVec3 vPivot = cScaled.IsValid() ? cScaled.GetCenter() : EyeVec3();
    if (GetParent() != nullptr)
    {
        // With a parent, the pivot is the centre of the parent's own bounds, not of the box being
        // framed. Without one, it is the centre of the scaled box.
        const EyeBounds cParent = GetParent()->GetBounds(false);
        vPivot = cParent.IsValid() ? cParent.GetCenter() : EyeVec3();
    }
    // The pivot is set first, so ZoomBox already works with the new one.
    m_pNavigation->SetPivot(vPivot);
    m_pNavigation->ZoomBox(cScaled, vRight, vUp);
}

void C3dCamera::FitBoxAroundPoint(const EyeVec3& p, EyeBounds& rBox)
{
    if (rBox.IsValid() && rBox.GetCenter() == p)
        return;
    float R = 0.0f;
    // The three bits of i choose minimum or maximum for x, y and z; i = 5 is the corner with
    // maximum x, minimum y and maximum z.
    for (int i = 0; i < 8; ++i)
    {
        const EyeVec3 vCorner((i & 1) ? rBox.vMax.x : rBox.vMin.x, (i & 2) ? rBox.vMax.y : rBox.vMin.y,
                              (i & 4) ? rBox.vMax.z : rBox.vMin.z);
        R = std::max(R, (vCorner - p).Length());
    }
    // Example: p at the origin and a box from 0 to 10 on each axis give R = 17.32, so the box
    // becomes the cube from -8.66 to 8.66.
    const float r = R * 0.5f;
    rBox = EyeBounds(EyeVec3(-r, -r, -r), EyeVec3(r, r, r));
}

void C3dCamera::GetNavigationProperties(std::vector<EyeProperty*>& vProperties)
{
    // Appends to the list, so entries the caller already has are kept.
    vProperties.insert(vProperties.end(), {m_pNavigationType, m_pTranslationScale, m_pRotationScale,
                                           m_pGridSize, m_pFieldOfView});
}

void C3dCamera::FrameTarget()
{
    // The parent is what gets looked at; a camera without one keeps its pivot. Unlike FrameBox,
    // this sets the pivot and updates the navigation without fitting a box.
    if (GetParent() == nullptr || m_pNavigation == nullptr)
        return;
    const EyeBounds cBox = GetParent()->GetBounds(false);
    m_pNavigation->SetPivot(cBox.IsValid() ? cBox.GetCenter() : EyeVec3());
    m_pNavigation->Update();
}

EyeProperty* C3dCamera::GetNavigationTypeProperty()
{
    return m_pNavigationType;
}
float C3dCamera::GetGridHalfSize()
{
    return float(m_pGridSize->GetReal()) * 0.5f;
}
// The camera keeps ownership. A pointer held by the caller dangles once Calculate switches the
// style or CopyFrom runs, so fetch it again instead of storing it.
CNavigation* C3dCamera::GetNavigation()
{
    return m_pNavigation;
}

void C3dCamera::ScaleScene(float fFactor)
{
    if (m_pNavigation != nullptr)
        m_pNavigation->ScaleScene(fFactor);
}

void C3dCamera::SaveSpecialAttributes(EyeMasterXMLInterface* pXml)
{
    pXml->AppendChild("Special_Camera_Attributes");
    pXml->WriteInt("Navigation_type", m_pNavigationType->GetInt());
    pXml->WriteFloat("Translation_scale", float(m_pTranslationScale->GetReal()));
    pXml->WriteFloat("Rotation_scale", float(m_pRotationScale->GetReal()));
    EyeMatrix4 cMatrix;
    cMatrix.SetIdentity();
    GetMatrix(cMatrix);
    // The element names are read back by LoadSpecialAttributes and must stay the same in both.
    // "transform_3_0" is element 12, the x position.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pXml->WriteFloat("transform_" + std::to_string(i) + "_" + std::to_string(j), cMatrix[4 * i + j]);
    pXml->Parent();
}

void C3dCamera::LoadSpecialAttributes(EyeMasterXMLInterface* pXml)
{
    // When the block is missing, the camera keeps its present state. Parent is not called on this
    // path because no child was entered.
    if (!pXml->EnterChild("Special_Camera_Attributes"))
    {
        ReportError("Failed to find child node 'Special_Camera_Attributes'\n");
        return;
    }
    m_pNavigationType->SetInt(pXml->ReadInt("Navigation_type", 0));
    // Installs the navigation of the loaded style before the scales are read, so that the later
    // PassSpeeds reaches the new object and not one about to be deleted.
    Calculate();
    m_pTranslationScale->SetReal(pXml->ReadFloat("Translation_scale", 1.0f));
    m_pRotationScale->SetReal(pXml->ReadFloat("Rotation_scale", 1.0f));
    EyeMatrix4 cMatrix;
    // The fallback values form the identity matrix, so a block without matrix entries puts the
    // camera at the origin, unrotated.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cMatrix[4 * i + j] = pXml->ReadFloat("transform_" + std::to_string(i) + "_" + std::to_string(j),
                                                 i == j ? 1.0f : 0.0f);
    SetFromMatrix(cMatrix);
    // Needed because Calculate ran before the two scales were loaded.
    PassSpeeds();
    pXml->Parent();
}

// Demo camera ---------------------------------------------------------------------------------------

CDemoCamera::CDemoCamera() : m_uiRandomIndex(uint32_t(std::time(nullptr) % 9999))
{
    CreateTransformProperties(true, true, true);
    SetName("Demo camera");
}

EyeGuid CDemoCamera::GetClassGuid() const
{
    return CameraClassGuid();
}
std::string CDemoCamera::GetClassName() const
{
    return "Demo camera";
}
bool CDemoCamera::IsAnimating()
{
    return true;
}

void CDemoCamera::SetupView(SViewState* pView)
{
    WriteCameraMatrices(this, pView);
    pView->m_fFieldOfView = 45.0f;
    pView->m_bAutomaticPlanes = true;
}

void CDemoCamera::OnMouseDown(EyeMouseState*)
{
    // Animate plans when this time is less than t, so 0 ends the current leg at the next step with
    // a positive t.
    m_fNextPlanTime = 0.0f;
}

float CDemoCamera::NextRandom()
{
    // The "::" picks the free function; without it this member would hide that function and the
    // call would not compile.
    return ::NextRandom(m_uiRandomIndex);
}

bool CDemoCamera::Animate(float t, EyeBounds cBox)
{
    // Keeps the flight above the ground plane: a box from z = -5 to 10 counts as 0 to 10. The box
    // is passed by value, so the caller's copy does not change.
    cBox.vMin.z = std::max(cBox.vMin.z, 0.0f);
    if (m_fNextPlanTime < t)
        PlanFlight(t, cBox);
    // PlanFlight sets m_fLastTime to t, so dt is 0 on a step that plans, and the new leg starts
    // exactly at its base points.
    const float dt = t - m_fLastTime;
    m_vEyeBase += m_vEyeVelocity * dt;
    // The path is a straight drift plus a sway. Only the x component of the amplitude is used: in
    // full for x and y, halved for z. The sway depends on t itself, not on the time since the leg
    // began.
    m_vEye = m_vEyeBase + EyeVec3(m_vEyeAmplitude.x * std::cos(t * m_vEyeFrequency.x),
                                  m_vEyeAmplitude.x * std::sin(t * m_vEyeFrequency.y),
                                  m_vEyeAmplitude.x * 0.5f * std::sin(t * m_vEyeFrequency.z));
    m_vTargetBase += m_vTargetVelocity * dt;
    m_vTarget = m_vTargetBase + EyeVec3(m_vTargetAmplitude.x * std::cos(t * m_vTargetFrequency.x),
                                        m_vTargetAmplitude.x * std::sin(t * m_vTargetFrequency.y),
                                        m_vTargetAmplitude.x * 0.5f * std::sin(t * m_vTargetFrequency.z));
    m_fLastTime = t;
    // The camera matrix of a look from the eye at the target with +Z up (the inverse of a look-at
    // view matrix): right, up and backward axes, then the eye.
    EyeVec3 vBack = m_vEye - m_vTarget;
    // When eye and target coincide there is no direction to normalize. The fixed axis (0, -1, 0)
    // then gives right (1, 0, 0) and up (0, 0, 1).
    if (vBack.Length() > 0.0f)
        vBack.Normalize();
    else
        vBack = EyeVec3(0.0f, -1.0f, 0.0f);
    EyeVec3 vRight = EyeVec3(0.0f, 0.0f, 1.0f).Cross(vBack);
    // Looking straight up or down makes the cross product with +Z zero. With a backward axis of
    // (0, 0, 1), the fixed right axis gives up (0, 1, 0).
    if (vRight.Length() > 0.0f)
        vRight.Normalize();
    else
        vRight = EyeVec3(1.0f, 0.0f, 0.0f);
    const EyeVec3 vUp = vBack.Cross(vRight);
    EyeMatrix4 cCamera;
    cCamera.SetIdentity();
    const EyeVec3 avColumns[4] = {vRight, vUp, vBack, m_vEye};
    // Each axis fills three consecutive elements and the eye goes to 12 to 14. The fourth element
    // of each group keeps its identity value.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            cCamera[4 * i + k] = avColumns[i][k];
    SetFromMatrix(cCamera);
    // SetupView reads the matrix through GetLocalMatrix, so the pose is stored there as well as
    // set through SetFromMatrix.
    SetLocalMatrix(cCamera);
    return true;
}

void CDemoCamera::PlanFlight(float t, const EyeBounds& cBox)
{
    m_fLastTime = t;
    const bool bValid = cBox.IsValid();
    const EyeVec3 c = bValid ? cBox.GetCenter() : EyeVec3();
    const EyeVec3 e = bValid ? cBox.GetSize() : EyeVec3();
    // The longest side scales the distances, speeds and sways. For an invalid box it is 0, so eye
    // and target both land on the origin and Animate uses its fixed axes.
    const float E = std::max({e.x, e.y, e.z});
    const float fLow = bValid ? cBox.vMin.z : 0.0f;
    const float fHigh = bValid ? cBox.vMax.z : 0.0f;
    const float a = 6.28318530718f * NextRandom();
    // With E = 10 and a random value of 0.5, the eye starts 13.5 from the centre in the horizontal
    // plane, at the random angle a.
    const float rho = (NextRandom() + 0.85f) * E;
    m_vEyeBase.x = c.x + rho * std::cos(a);
    m_vEyeBase.y = c.y + rho * std::sin(a);
    m_vEyeBase.z = fLow + NextRandom() * (fHigh - fLow);
    // Random values from 0 to 1 give speeds from -0.05 E to 0.05 E. For E = 10, the eye drifts at
    // most 2 along an axis in the 4 time units of a leg.
    for (int i = 0; i < 3; ++i)
        m_vEyeVelocity[i] = 0.1f * E * NextRandom() - 0.05f * E;
    // The cube keeps the sign and pushes the values towards zero, so slow sways are favoured: 0.2
    // becomes 0.008 and 0.1 becomes 0.001.
    for (int i = 0; i < 2; ++i)
        m_vEyeFrequency[i] = std::pow(0.4f * NextRandom() - 0.2f, 3.0f);
    m_vEyeFrequency.z = std::pow(0.1f * NextRandom() - 0.05f, 3.0f);
    m_vEyeAmplitude = EyeVec3(0.1f * E + 0.15f * E * NextRandom(), 0.0f, 0.0f);
    m_vTargetBase.x = c.x - 0.05f * e.x + 0.1f * e.x * NextRandom();
    m_vTargetBase.y = c.y - 0.05f * e.y + 0.1f * e.y * NextRandom();
    // The target lies below the centre: by 0.15 of the height for a random value of 0 and by 0.075
    // for 1.
    m_vTargetBase.z = c.z - 0.15f * e.z + 0.075f * e.z * NextRandom();
    for (int i = 0; i < 2; ++i)
        m_vTargetVelocity[i] = 0.02f * E * NextRandom() - 0.01f * E;
    m_vTargetVelocity.z = 0.005f * E * NextRandom() - 0.0025f * E;
    for (int i = 0; i < 3; ++i)
        m_vTargetFrequency[i] = 0.1f * NextRandom() - 0.05f;
    m_vTargetAmplitude = EyeVec3(0.05f * E * NextRandom(), 0.0f, 0.0f);
    NextRandom();
    // The leg lasts until t has passed this time; then Animate plans the next one, and the camera
    // jumps to its new start.
    m_fNextPlanTime = t + 4.0f;
}
