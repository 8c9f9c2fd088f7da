/*
 * Turns mouse drags, wheel steps and framing requests into camera matrices for three navigation
 * styles that share a pivot point. An event reads the camera matrix, splits off rotation and
 * distance, changes those or the pivot, and writes the result back through SetCameraMatrix.
 * Standard and Trackball place the camera relative to the pivot; Traveler moves the camera and
 * then derives the pivot from it. ZoomBox sets the scales that later drags multiply by, around a
 * pivot set beforehand, and m_vecCameraToPivot carries the offset from one call to the next.
 */
#include "eye/Navigation.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fDegrees = 57.29577951308232f;

EyeMatrix4 Identity()
{
    EyeMatrix4 m;
    m.SetIdentity();
    return m;
}

void SetColumn(EyeMatrix4& m, int i, const EyeVec3& v)
{
    // The matrix is column-major: column i starts at element 4 * i, and its fourth element is left
    // alone.
    m[4 * i] = v.x;
    m[4 * i + 1] = v.y;
    m[4 * i + 2] = v.z;
}

// The rotation part with the translation cleared.
EyeMatrix4 RotationOf(const EyeMatrix4& m)
{
    EyeMatrix4 r = m;
    r[12] = r[13] = r[14] = 0.0f;
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    return r;
}

EyeVec3 NormalizedOrSame(EyeVec3 v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v / fLength : v;
}

// Unit axis columns, right-handed: right, then up made perpendicular, backward = right x up.
void OrthonormalizeColumns(EyeMatrix4& m)
{
    const EyeVec3 c0 = NormalizedOrSame(MatrixColumn(m, 0));
    EyeVec3 c1 = MatrixColumn(m, 1);
    // Removing the part of up that lies along right leaves right's direction untouched; (1, 0, 0)
    // and (0.1, 1, 0) give an up of (0, 1, 0). The old third column is discarded, so the result is
    // right-handed whatever it held.
    c1 = NormalizedOrSame(c1 - c0 * c0.Dot(c1));
    SetColumn(m, 0, c0);
    SetColumn(m, 1, c1);
    SetColumn(m, 2, c0.Cross(c1));
}

EyeVec3 Forward(const EyeMatrix4& m)
{
    // The camera looks along its negative third column, as in OpenGL.
    return NormalizedOrSame(-MatrixColumn(m, 2));
}

// Without an application object, this and the helpers below report no gesture, no key and scheme
// 0.
bool IsRotateGesture()
{
    return g_pSysApp != nullptr && g_pSysApp->IsRotateGesture();
}
bool IsPanGesture()
{
    return g_pSysApp != nullptr && g_pSysApp->IsPanGesture(false);
}
bool IsZoomGesture()
{
    return g_pSysApp != nullptr && g_pSysApp->IsZoomGesture(false);
}
int ControlScheme()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetControlScheme() : 0;
}
bool IsShiftDown()
{
    return g_pSysApp != nullptr && g_pSysApp->IsShiftDown();
}
bool IsAltDown()
{
    return g_pSysApp != nullptr && g_pSysApp->IsAltDown();
}

struct SSigns
{
    float m_fPan = 1.0f;
    float m_fRotation = 1.0f;
    float m_fZoom = 1.0f;
    float m_fScheme = 1.0f;
};

SSigns GetSigns()
{
    bool bPan = false, bRotate = false, bZoom = false;
    Eye3dCamera::GetNavigationOptions(bPan, bRotate, bZoom);
    SSigns s;
    s.m_fPan = bPan ? -1.0f : 1.0f;
    s.m_fRotation = bRotate ? -1.0f : 1.0f;
    s.m_fZoom = bZoom ? -1.0f : 1.0f;
    s.m_fScheme = ControlScheme() == 2 ? -1.0f : 1.0f;
    return s;
}

// The zoom and fly shared by Standard and Trackball; bDolly chooses the distance change.
void ZoomOrFly(CNavigation& rNav, const EyeMatrix4& R, float dy, bool bDolly, float& rfDistance)
{
    const SSigns s = GetSigns();
    if (bDolly)
    {
        // Multiplying keeps the step proportional to the distance: dy = 10 at speed 1 and positive
        // signs gives the factor 1.1. A large negative dy would make the factor negative and put
        // the camera beyond the pivot; the lower limit of a thousandth of the extent stops that.
        rfDistance =
            std::max(rNav.m_fLongestExtent * 0.001f,
                     (s.m_fZoom * 0.01f * rNav.m_fTranslationSpeed * dy * s.m_fScheme + 1.0f) * rfDistance);
    }
    else if (rNav.m_fLongestExtent != 0.0f)
    {
        // Flying moves the pivot and leaves the distance alone; the caller's PlaceCamera then
        // brings the camera along. The 0.1 keeps some movement even when the distance is tiny.
        const float fScale = rfDistance / rNav.m_fLongestExtent + 0.1f;
        rNav.m_vecPivot += Forward(R) * (-dy * s.m_fZoom * rNav.m_fTranslationScale * fScale * 0.25f *
                                         rNav.m_fTranslationSpeed * s.m_fScheme);
    }
}

void PanPivot(CNavigation& rNav, const EyeMatrix4& R, float dx, float dy, float fDistance)
{
    if (rNav.m_fLongestExtent == 0.0f)
        return;
    // After a standard ZoomBox on a box with longest side 100, the translation scale is 1 and the
    // distance 200, so one unit of mouse travel at speed 1 moves the pivot (2 + 0.1) * 0.25 =
    // 0.525 units.
    const float k = GetSigns().m_fPan * rNav.m_fTranslationScale *
                    (fDistance / rNav.m_fLongestExtent + 0.1f) * 0.25f * rNav.m_fTranslationSpeed;
    rNav.m_vecPivot += MatrixColumn(R, 0) * (-dx * k) + MatrixColumn(R, 1) * (-dy * k);
}

// Aims from p at the pivot without roll: Rz(yaw) Ry(pitch) Rx(90) Ry(-90).
EyeMatrix4 AimRotation(const EyeVec3& vFromPivot)
{
    // The argument is the camera position minus the pivot. For (1, 0, 0) yaw is -180 and pitch 0,
    // and the product looks along -x with z up.
    const float fYaw = std::atan2(vFromPivot.y, vFromPivot.x) * c_fDegrees - 180.0f;
    const float h = std::sqrt(vFromPivot.x * vFromPivot.x + vFromPivot.y * vFromPivot.y);
    const float fPitch = h > 0.0f ? std::atan(vFromPivot.z / h) * c_fDegrees : 0.0f;
    EyeMatrix4 R = NavigationRotation(EyeVec3(0, 0, 1), fYaw);
    R = NavigationMultiply(R, NavigationRotation(EyeVec3(0, 1, 0), fPitch));
    R = NavigationMultiply(R, NavigationRotation(EyeVec3(1, 0, 0), 90.0f));
    return NavigationMultiply(R, NavigationRotation(EyeVec3(0, 1, 0), -90.0f));
}

EyeMatrix4 WithTranslation(EyeMatrix4 R, const EyeVec3& vPosition)
{
    R[12] = vPosition.x;
    R[13] = vPosition.y;
    R[14] = vPosition.z;
    return R;
}

void DrawPivotMarker(const EyeMatrix4& matParent, const EyeVec3& vPivot, float x)
{
    glPushMatrix();
    // The saved groups cover each state changed below; a new state change needs its group added
    // here, or it leaks into later drawing.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glLineWidth(1.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glMultMatrixf(matParent.Data());
    glTranslatef(vPivot.x, vPivot.y, vPivot.z);
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // The first pass draws a faint cross without depth test, so it shows through geometry; the
        // second draws the parts in front solid.
        const bool bSolid = nPass == 1;
        glDepthMask(bSolid ? GL_TRUE : GL_FALSE);
        if (bSolid)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glColor4f(1.0f, 1.0f, 1.0f, bSolid ? 1.0f : 0.1f);
        glBegin(GL_LINES);
        glVertex3f(-x, 0, 0);
        glVertex3f(x, 0, 0);
        glVertex3f(0, -x, 0);
        glVertex3f(0, x, 0);
        glVertex3f(0, 0, -x);
        glVertex3f(0, 0, x);
        glEnd();
    }
    glPopAttrib();
    glPopMatrix();
}
} // namespace

EyeVec3 MatrixColumn(const EyeMatrix4& m, int i)
{
    return EyeVec3(m[4 * i], m[4 * i + 1], m[4 * i + 2]);
}

EyeMatrix4 NavigationRotation(const EyeVec3& vAxis, float fDegrees)
{
    const EyeVec3 u = NormalizedOrSame(vAxis);
    // Axis-angle formula; the axis must not be zero. 90 degrees about z sends the x axis to the y
    // axis.
    const float a = fDegrees / c_fDegrees;
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    // Element (row r, column k) at 4k + r.
    EyeMatrix4 m = Identity();
    m[0] = c + t * u.x * u.x;
    m[1] = t * u.x * u.y + s * u.z;
    m[2] = t * u.x * u.z - s * u.y;
    m[4] = t * u.x * u.y - s * u.z;
    m[5] = c + t * u.y * u.y;
    m[6] = t * u.y * u.z + s * u.x;
    m[8] = t * u.x * u.z + s * u.y;
    m[9] = t * u.y * u.z - s * u.x;
    m[10] = c + t * u.z * u.z;
    return m;
}

// Returns a * b, which applies b first. A rotation multiplied from the left therefore turns about
// world axes, one from the right about the camera's own axes, and the styles rely on that
// difference.
EyeMatrix4 NavigationMultiply(const EyeMatrix4& a, const EyeMatrix4& b)
{
    EyeMatrix4 m;
    for (int nRow = 0; nRow < 4; ++nRow)
        for (int nColumn = 0; nColumn < 4; ++nColumn)
        {
            float f = 0.0f;
            for (int k = 0; k < 4; ++k)
                f += a[4 * k + nRow] * b[4 * nColumn + k];
            m[4 * nColumn + nRow] = f;
        }
    return m;
}

// CNavigation -----------------------------------------------------------------------------------------

CNavigation::CNavigation(Eye3dCamera* pCamera) : m_pCameraObject(pCamera)
{
    m_matParent.SetIdentity();
}

CNavigation::~CNavigation() = default;

void CNavigation::OnMouseUp(EyeMouseState*) {}
void CNavigation::SetPivot(const EyeVec3& vPivot)
{
    m_vecPivot = vPivot;
}

void CNavigation::SetPivotAndUpdate(const EyeVec3& vPivot)
{
    SetPivot(vPivot);
    Update();
}

EyeVec3 CNavigation::GetPivot()
{
    return m_vecPivot;
}
void CNavigation::SetParentMatrix(const EyeMatrix4& cMatrix)
{
    m_matParent = cMatrix;
}
void CNavigation::Update() {}
void CNavigation::SetPivotAtOrigin(bool bAtOrigin)
{
    m_bPivotAtOrigin = bAtOrigin;
}
void CNavigation::DrawPivot(float) {}
bool CNavigation::IsAnimating()
{
    return false;
}

void CNavigation::Save(EyeMasterXMLInterface* pXml)
{
    // The keys must match those in Load. Speeds, parent matrix and the origin flag are not
    // written, so Load leaves them at their current values.
    pXml->WriteFloat("m_vecPivot_0", m_vecPivot.x);
    pXml->WriteFloat("m_vecPivot_1", m_vecPivot.y);
    pXml->WriteFloat("m_vecPivot_2", m_vecPivot.z);
    pXml->WriteFloat("m_boxExtents_min_0", m_boxExtents.vMin.x);
    pXml->WriteFloat("m_boxExtents_min_1", m_boxExtents.vMin.y);
    pXml->WriteFloat("m_boxExtents_min_2", m_boxExtents.vMin.z);
    pXml->WriteFloat("m_boxExtents_max_0", m_boxExtents.vMax.x);
    pXml->WriteFloat("m_boxExtents_max_1", m_boxExtents.vMax.y);
    pXml->WriteFloat("m_boxExtents_max_2", m_boxExtents.vMax.z);
    pXml->WriteFloat("m_fTranslationScale", m_fTranslationScale);
    pXml->WriteFloat("m_fRotationScale", m_fRotationScale);
    pXml->WriteFloat("m_fLongestExtent", m_fLongestExtent);
    pXml->WriteFloat("m_vecCameraToPivot_0", m_vecCameraToPivot.x);
    pXml->WriteFloat("m_vecCameraToPivot_1", m_vecCameraToPivot.y);
    pXml->WriteFloat("m_vecCameraToPivot_2", m_vecCameraToPivot.z);
}

void CNavigation::Load(EyeMasterXMLInterface* pXml)
{
    m_vecPivot = EyeVec3(pXml->ReadFloat("m_vecPivot_0", 0.0f), pXml->ReadFloat("m_vecPivot_1", 0.0f),
                         pXml->ReadFloat("m_vecPivot_2", 0.0f));
    m_boxExtents.vMin =
        EyeVec3(pXml->ReadFloat("m_boxExtents_min_0", -1.0f), pXml->ReadFloat("m_boxExtents_min_1", -1.0f),
                pXml->ReadFloat("m_boxExtents_min_2", -1.0f));
    m_boxExtents.vMax =
        EyeVec3(pXml->ReadFloat("m_boxExtents_max_0", 1.0f), pXml->ReadFloat("m_boxExtents_max_1", 1.0f),
                pXml->ReadFloat("m_boxExtents_max_2", 1.0f));
    m_fTranslationScale = pXml->ReadFloat("m_fTranslationScale", 1.0f);
    m_fRotationScale = pXml->ReadFloat("m_fRotationScale", 0.5f);
    m_fLongestExtent = pXml->ReadFloat("m_fLongestExtent", 1.0f);
    m_vecCameraToPivot =
        EyeVec3(pXml->ReadFloat("m_vecCameraToPivot_0", 0.0f), pXml->ReadFloat("m_vecCameraToPivot_1", 0.0f),
                pXml->ReadFloat("m_vecCameraToPivot_2", 0.0f));
}

void CNavigation::ScaleScene(float fFactor)
{
    m_vecPivot *= fFactor;
    if (m_pCameraObject != nullptr)
        m_pCameraObject->SetTranslation(m_pCameraObject->GetTranslation() * fFactor);
    Update();
}

void CNavigation::Copy(const CNavigation& cOther)
{
    // The camera pointer is left out: the target keeps the camera its constructor got. A new field
    // that a clone should inherit has to be added here.
    m_vecPivot = cOther.m_vecPivot;
    m_boxExtents = cOther.m_boxExtents;
    m_fTranslationScale = cOther.m_fTranslationScale;
    m_fRotationScale = cOther.m_fRotationScale;
    m_fLongestExtent = cOther.m_fLongestExtent;
    m_fTranslationSpeed = cOther.m_fTranslationSpeed;
    m_fRotationSpeed = cOther.m_fRotationSpeed;
    m_vecCameraToPivot = cOther.m_vecCameraToPivot;
    m_matParent = cOther.m_matParent;
    m_bPivotAtOrigin = cOther.m_bPivotAtOrigin;
}

void CNavigation::SetSpeeds(float fTranslation, float fRotation)
{
    m_fTranslationSpeed = fTranslation;
    m_fRotationSpeed = fRotation;
}

void CNavigation::GetSpeeds(float& rfTranslation, float& rfRotation) const
{
    rfTranslation = m_fTranslationSpeed;
    rfRotation = m_fRotationSpeed;
}

void CNavigation::UpdateCameraToPivot()
{
    // World-space offset from pivot to camera. It has to be refreshed after the camera or pivot
    // moves, because CTrackballNavigation::Update rebuilds the position from it and Traveler takes
    // the pivot distance from its length.
    m_vecCameraToPivot = MatrixColumn(GetCameraMatrix(), 3) - m_vecPivot;
}

EyeMatrix4 CNavigation::GetCameraMatrix() const
{
    EyeMatrix4 m = Identity();
    if (m_pCameraObject != nullptr)
        m_pCameraObject->GetMatrix(m);
    return m;
}

void CNavigation::SetCameraMatrix(EyeMatrix4 cMatrix)
{
    // Repeated rotation products gather rounding errors; cleaning the axes on each write keeps
    // them from adding up into skew or scale.
    OrthonormalizeColumns(cMatrix);
    if (m_pCameraObject != nullptr)
        m_pCameraObject->SetFromMatrix(cMatrix);
}

void CNavigation::PlaceCamera(const EyeMatrix4& cRotation, float fDistance)
{
    // Puts the pivot straight ahead: with the pivot at the origin, forward (0, 1, 0) and distance
    // 10, the camera lands at (0, -10, 0).
    const EyeVec3 vPosition = m_vecPivot - Forward(cRotation) * fDistance;
    SetCameraMatrix(WithTranslation(RotationOf(cRotation), vPosition));
    UpdateCameraToPivot();
}

float CNavigation::LongestSide(const EyeBounds& cBox)
{
    const EyeVec3& a = cBox.vMin;
    const EyeVec3& b = cBox.vMax;
    // FLT_MAX limits or a min above max mark an empty box, whose size is 0; the ZoomBox methods
    // then use 1 as the extent, which PanPivot and ZoomOrFly divide by.
    if (a.x == FLT_MAX || a.y == FLT_MAX || a.z == FLT_MAX || b.x == -FLT_MAX || b.y == -FLT_MAX ||
        b.z == -FLT_MAX || a.x > b.x || a.y > b.y || a.z > b.z)
        return 0.0f;
    return std::max({std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(b.z - a.z)});
}

// Standard ------------------------------------------------------------------------------------------

CNavigation* CStandardNavigation::Clone(Eye3dCamera* pCamera)
{
    CNavigation* pClone = new CStandardNavigation(pCamera);
    pClone->Copy(*this);
    return pClone;
}

int32_t CStandardNavigation::GetKind()
{
    return 0;
}

void CStandardNavigation::OnMouseMove(EyeMouseState* pMouse, const EyeVec2& vDelta, bool& rbHandled)
{
    // Done before the distance is measured, so d refers to the origin.
    if (m_bPivotAtOrigin)
        m_vecPivot = EyeVec3();
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    float d = (m_vecPivot - MatrixColumn(cMatrix, 3)).Length();
    EyeMatrix4 R = RotationOf(cMatrix);
    const SSigns s = GetSigns();
    float dx = vDelta.x, dy = vDelta.y;
    const bool bForceRotate = pMouse != nullptr && pMouse->m_aucFlags[c_nForceRotateFlag] != 0;
    const bool bForcePan = pMouse != nullptr && pMouse->m_aucFlags[c_nForcePanFlag] != 0;
    if (IsRotateGesture() || bForceRotate)
    {
        rbHandled = true;
        const float k = s.m_fRotation * m_fRotationScale * m_fRotationSpeed;
        // Yaw turns about the world z axis and pitch about the camera's right axis as already
        // yawed, so an upright view stays level. dx = 10 at scale 0.5 and speed 1 turns by 5
        // degrees.
        R = NavigationMultiply(NavigationRotation(EyeVec3(0, 0, 1), -(dx * k)), R);
        R = NavigationMultiply(NavigationRotation(MatrixColumn(R, 0), dy * k), R);
    }
    else if (IsZoomGesture())
    {
        rbHandled = true;
        // In scheme 1 sideways movement zooms too: right acts like a negative dy.
        if (ControlScheme() == 1)
            dy -= dx;
        // Shift without Alt flies; other combinations dolly.
        ZoomOrFly(*this, R, dy, !IsShiftDown() || IsAltDown(), d);
    }
    else if (IsPanGesture() || bForcePan)
    {
        rbHandled = true;
        PanPivot(*this, R, dx, dy, d);
    }
    // Panning or flying may have moved the pivot; this undoes it before the camera is placed.
    if (m_bPivotAtOrigin)
        m_vecPivot = EyeVec3();
    PlaceCamera(R, d);
}

void CStandardNavigation::OnWheel(EyeMouseState*, int16_t nDelta)
{
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    float d = (m_vecPivot - MatrixColumn(cMatrix, 3)).Length();
    // The wheel rolled away from the user brings the camera closer, rolled toward the user takes it
    // back, in every control scheme as in the common 3D packages; reversed zooming swaps that.
    const float fSign = -GetSigns().m_fZoom;
    // One step of 120 at speed 1 multiplies the distance by 0.88, one of -120 by 1.12. The lower
    // limit keeps the camera from passing through the pivot.
    d = std::max(m_fLongestExtent * 0.001f,
                 (m_fTranslationSpeed * 0.001f * float(nDelta) * fSign + 1.0f) * d);
    EyeMatrix4 R = RotationOf(cMatrix);
    OrthonormalizeColumns(R);
    PlaceCamera(R, d);
}

// The direction arguments are ignored here; a camera that is already rotated keeps its rotation.
void CStandardNavigation::ZoomBox(const EyeBounds& cBox, const EyeVec3&, const EyeVec3&)
{
    const float L = LongestSide(cBox);
    m_fLongestExtent = L != 0.0f ? L : 1.0f;
    m_fRotationScale = 0.5f;
    m_fTranslationScale = m_fLongestExtent * 0.01f;
    EyeMatrix4 R = RotationOf(GetCameraMatrix());
    // An unrotated camera would look straight down the z axis. The replacement gives a level view
    // towards +x and +y with z up.
    if (R == Identity())
        R = NavigationMultiply(NavigationRotation(EyeVec3(1, 0, 0), 90.0f),
                               NavigationRotation(EyeVec3(0, 1, 0), -45.0f));
    OrthonormalizeColumns(R);
    PlaceCamera(R, 2.0f * L);
}

void CStandardNavigation::Update()
{
    const EyeVec3 p = MatrixColumn(GetCameraMatrix(), 3);
    // Keeps the position and turns the camera towards the pivot, dropping roll.
    SetCameraMatrix(WithTranslation(AimRotation(p - m_vecPivot), p));
    UpdateCameraToPivot();
}

void CStandardNavigation::DrawPivot(float fHalfLength)
{
    DrawPivotMarker(m_matParent, m_vecPivot, fHalfLength);
}

// Trackball -----------------------------------------------------------------------------------------

CNavigation* CTrackballNavigation::Clone(Eye3dCamera* pCamera)
{
    CNavigation* pClone = new CTrackballNavigation(pCamera);
    pClone->Copy(*this);
    return pClone;
}

int32_t CTrackballNavigation::GetKind()
{
    return 1;
}

void CTrackballNavigation::OnMouseMove(EyeMouseState*, const EyeVec2& vDelta, bool& rbHandled)
{
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    float d = (m_vecPivot - MatrixColumn(cMatrix, 3)).Length();
    EyeMatrix4 R = RotationOf(cMatrix);
    const SSigns s = GetSigns();
    float dx = vDelta.x, dy = vDelta.y;
    if (IsRotateGesture())
    {
        rbHandled = true;
        const float k = s.m_fRotation * m_fRotationScale * m_fRotationSpeed;
        // Multiplied from the right below, so both turns use the camera's own axes; no world axis
        // is held upright and the view can roll, unlike in the standard style.
        const EyeMatrix4 B = NavigationMultiply(NavigationRotation(EyeVec3(0, 1, 0), -(dx * k)),
                                                NavigationRotation(EyeVec3(1, 0, 0), dy * k));
        R = NavigationMultiply(R, B);
    }
    else if (IsZoomGesture())
    {
        rbHandled = true;
        if (ControlScheme() == 1)
            dy -= dx;
        ZoomOrFly(*this, R, dy, !IsShiftDown(), d);
    }
    else if (IsPanGesture())
    {
        rbHandled = true;
        PanPivot(*this, R, dx, dy, d);
    }
    PlaceCamera(R, d);
}

void CTrackballNavigation::OnWheel(EyeMouseState* pMouse, int16_t nDelta)
{
    // The same dolly as the standard style.
    CStandardNavigation cShared(m_pCameraObject);
    cShared.Copy(*this);
    cShared.OnWheel(pMouse, nDelta);
    // The wheel leaves the pivot in place, so the offset is the one value to bring back; without
    // it the next Update would return the camera to its old distance.
    m_vecCameraToPivot = cShared.m_vecCameraToPivot;
}

void CTrackballNavigation::ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp)
{
    const float L = LongestSide(cBox);
    m_fLongestExtent = L != 0.0f ? L : 1.0f;
    m_fRotationScale = 0.5f;
    m_fTranslationScale = m_fLongestExtent * 0.01f;
    // vRight and vUp should be perpendicular: c is then a unit vector pointing backward from the
    // view. (1, 0, 0) and (0, 0, 1) give (0, -1, 0), so with L = 5 the camera stands 10 units from
    // the pivot on the -y side.
    const EyeVec3 a = NormalizedOrSame(vRight), b = NormalizedOrSame(vUp), c = a.Cross(b);
    EyeMatrix4 R = Identity();
    SetColumn(R, 0, a);
    SetColumn(R, 1, b);
    SetColumn(R, 2, c);
    SetCameraMatrix(WithTranslation(R, m_vecPivot + c * (2.0f * L)));
    UpdateCameraToPivot();
}

void CTrackballNavigation::Update()
{
    EyeMatrix4 R = RotationOf(GetCameraMatrix());
    OrthonormalizeColumns(R);
    // The reverse of the standard Update: rotation stays and the camera moves to the stored
    // offset, so it follows a moved pivot.
    SetCameraMatrix(WithTranslation(R, m_vecPivot + m_vecCameraToPivot));
    UpdateCameraToPivot();
}

void CTrackballNavigation::DrawPivot(float fHalfLength)
{
    DrawPivotMarker(m_matParent, m_vecPivot, fHalfLength);
}

// Traveler ------------------------------------------------------------------------------------------

CNavigation* CTravelerNavigation::Clone(Eye3dCamera* pCamera)
{
    CNavigation* pClone = new CTravelerNavigation(pCamera);
    pClone->Copy(*this);
    return pClone;
}

int32_t CTravelerNavigation::GetKind()
{
    return 2;
}

void CTravelerNavigation::OnMouseMove(EyeMouseState* pMouse, const EyeVec2& vDelta, bool& rbHandled)
{
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    const EyeVec3 p = MatrixColumn(cMatrix, 3);
    EyeMatrix4 R = RotationOf(cMatrix);
    OrthonormalizeColumns(R);
    float m = 0.0f;
    EyeVec3 v;
    const bool bLeft = pMouse != nullptr && pMouse->IsNavigating(0);
    const bool bMiddle = pMouse != nullptr && pMouse->IsNavigating(1);
    const float dx = vDelta.x, dy = vDelta.y;
    // The reversal options from GetSigns are not applied in this style.
    const float fTurn = m_fRotationScale * m_fRotationSpeed;
    if (bLeft && !bMiddle)
    {
        rbHandled = true;
        R = NavigationMultiply(NavigationRotation(EyeVec3(0, 0, 1), -(dx * fTurn)), R);
        m = dy * m_fTranslationScale * m_fTranslationSpeed;
    }
    else if (bLeft && bMiddle)
    {
        rbHandled = true;
        R = NavigationMultiply(NavigationRotation(EyeVec3(0, 0, 1), -(dx * fTurn)), R);
        R = NavigationMultiply(NavigationRotation(MatrixColumn(R, 0), dy * fTurn), R);
    }
    else if (bMiddle)
    {
        rbHandled = true;
        const float k = m_fTranslationScale * m_fTranslationSpeed * 0.5f;
        if (!IsShiftDown())
        {
            // Flattening the right axis keeps the sideways step level, while dy moves along world
            // z; with Shift both steps follow the camera's own axes.
            EyeVec3 h = MatrixColumn(R, 0);
            h.z = 0.0f;
            h = NormalizedOrSame(h);
            v = h * (-dx * k) + EyeVec3(0.0f, 0.0f, -dy * k);
        }
        else
            v = MatrixColumn(R, 1) * (-dy * k) + MatrixColumn(R, 0) * (-dx * k);
    }
    // Taken from the turned R, so a walk follows the new heading. Without Shift it is flattened,
    // and looking straight up or down leaves a zero vector and no step.
    EyeVec3 f = Forward(R);
    if (!IsShiftDown())
        f.z = 0.0f;
    f = NormalizedOrSame(f);
    SetCameraMatrix(WithTranslation(R, p + f * m - v));
    UpdatePivotFromCamera();
}

void CTravelerNavigation::OnWheel(EyeMouseState*, int16_t nDelta)
{
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    EyeMatrix4 R = RotationOf(cMatrix);
    OrthonormalizeColumns(R);
    // The wheel tilts the view instead of changing the distance: 120 at scale 0.25 and speed 1
    // gives 3 degrees.
    R = NavigationMultiply(
        NavigationRotation(MatrixColumn(R, 0), float(nDelta) * m_fRotationScale * m_fRotationSpeed * 0.1f),
        R);
    SetCameraMatrix(WithTranslation(R, MatrixColumn(cMatrix, 3)));
    UpdatePivotFromCamera();
}

void CTravelerNavigation::ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp)
{
    const float L = LongestSide(cBox);
    m_fLongestExtent = L != 0.0f ? L : 1.0f;
    m_fRotationScale = 0.25f;
    m_fTranslationScale = m_fLongestExtent * 0.0075f;
    const EyeVec3 a = NormalizedOrSame(vRight);
    EyeVec3 b = NormalizedOrSame(vUp);
    EyeVec3 c = a.Cross(b);
    // A vertical c would leave AimRotation without a heading, since h becomes 0. Tilting up by 0.1
    // turns c = (0, 0, 1) into about (0, -0.1, 0.995).
    if (std::fabs(c.z) == 1.0f)
    {
        b.z += 0.1f;
        b = NormalizedOrSame(b);
        c = NormalizedOrSame(a.Cross(b));
    }
    const EyeVec3 vPosition = m_vecPivot + c * (2.0f * L);
    SetCameraMatrix(WithTranslation(AimRotation(vPosition - m_vecPivot), vPosition));
    // Must come before Update, which places the pivot at the length of this offset.
    UpdateCameraToPivot();
    Update();
    UpdatePivotFromCamera();
}

void CTravelerNavigation::Update()
{
    // Set again here because Copy can bring in the scales of another style, which use 0.5 and
    // 0.01.
    m_fRotationScale = 0.25f;
    m_fTranslationScale = m_fLongestExtent * 0.0075f;
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    const EyeVec3 p = MatrixColumn(cMatrix, 3);
    // The backward axis points from the pivot side to the camera, as the offset does.
    SetCameraMatrix(WithTranslation(AimRotation(MatrixColumn(cMatrix, 2)), p));
    UpdatePivotFromCamera();
}

void CTravelerNavigation::UpdatePivotFromCamera()
{
    const EyeMatrix4 cMatrix = GetCameraMatrix();
    // Just the length of the stored offset is used; its direction may be out of date after a turn.
    // A camera at the origin facing +y with length 20 puts the pivot at (0, 20, 0).
    m_vecPivot = MatrixColumn(cMatrix, 3) + Forward(cMatrix) * m_vecCameraToPivot.Length();
}
