/*
 * Runs the on-screen gizmo that moves, turns and scales the selected display objects and control
 * points with the mouse. Build records the start values of the targets and chooses the gizmo's
 * frame. The handles are then projected to window-space segments, which HitTest compares with the
 * mouse. BeginDrag picks a handle, Drag computes new values from the recorded start, and EndDrag
 * clears the active handle so that Build can run again. Handle numbers tie these stages together:
 * 1 to 6 translate, 7 to 10 rotate, 11 to 17 scale, and 0 means none.
 */
#include "render/TransformManipulator.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTextureText.h"
#include "eye/ViewState.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Node.h"
#include "platform/OpenGL.h"
#include "scene/Anchor.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// a * b in the usual sense: p * (a * b) applies a, then b.
EyeMatrix4 Mul(const EyeMatrix4& a, const EyeMatrix4& b)
{
    // The operands are swapped so that chains read from left to right: Mul(Mul(A, B), C) applies A
    // first and C last. The matrix products below depend on this order.
    return b.Multiply(a);
}

EyeMatrix4 Translation(const EyeVec3& v)
{
    EyeMatrix4 m;
    m.SetTranslation(v);
    return m;
}

EyeMatrix4 Rotation(const EyeVec3& vAxis, float fDegrees)
{
    EyeMatrix4 m;
    m.RotateAxis(vAxis, fDegrees);
    return m;
}

EyeMatrix4 Inverse(const EyeMatrix4& m)
{
    // Invert changes the matrix it is called on, so the work is done on a copy.
    EyeMatrix4 r = m;
    r.Invert();
    return r;
}

// The object's own matrix from a translation, axis-angle rotation and scale (as the transform
// builds it: scale, then rotation, then translation).
EyeMatrix4 TransformMatrix(const EyeVec3& t, const EyeVec3& vAxis, float fAngle, const EyeVec3& s)
{
    EyeMatrix4 m;
    m.SetTranslation(t);
    m.RotateAxis(vAxis, fAngle);
    // Points are row vectors here, so multiplying row r by s[r] makes the scale act before the
    // rotation. Row 3 holds the translation and is left out, otherwise the object's position would
    // be scaled too.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) *= s[r];
    return m;
}

EyeVec3 ManipulatorVec(const float* p)
{
    return EyeVec3(p[0], p[1], p[2]);
}

// The view's world-to-eye matrix followed by a frame, as the doubles OpenGL takes.
void FrameModelview(const SViewState* pView, const EyeMatrix4& mFrame, double adOut[16])
{
    // The combined matrix takes points given in the frame's own coordinates straight to eye space.
    // Handle geometry can therefore be written along plain x, y and z whatever frame the gizmo
    // uses.
    float af[16];
    for (int i = 0; i < 16; ++i)
        af[i] = float(pView->m_adModelview[i]);
    const EyeMatrix4 m = Mul(mFrame, EyeMatrix4(af));
    for (int i = 0; i < 16; ++i)
        adOut[i] = double(m[i]);
}

bool Project(const SViewState* pView, const double adModelview[16], const EyeVec3& p, double adWin[3])
{
    // The results are window pixels with y counted upward from the bottom, as OpenGL does, and a
    // depth in adWin[2]. Callers start adWin at zero and check the return value where a failed
    // projection matters.
    return gluProject(p.x, p.y, p.z, adModelview, pView->m_adProjection, pView->m_anViewport, &adWin[0],
                      &adWin[1], &adWin[2]) == GL_TRUE;
}

// Takes a window position back to the space that adModelview starts from. A z of 0 gives the point
// on the near plane and 1 the point on the far plane, so two calls make a ray. rOut is written
// only on success.
bool Unproject(const SViewState* pView, const double adModelview[16], double x, double y, double z,
               EyeVec3& rOut)
{
    double a[3] = {};
    if (gluUnProject(x, y, z, adModelview, pView->m_adProjection, pView->m_anViewport, &a[0], &a[1], &a[2]) !=
        GL_TRUE)
        return false;
    rOut = EyeVec3(float(a[0]), float(a[1]), float(a[2]));
    return true;
}

// A missing transform property means the object does not support that kind of change. One
// component stands for the whole group in this test and in the two that follow.
bool HasTranslation(EyeDisplayObject* p)
{
    return p->GetTransformProperty(EyeTransform::eTranslationX) != nullptr;
}
bool HasRotation(EyeDisplayObject* p)
{
    return p->GetTransformProperty(EyeTransform::eRotationAngle) != nullptr;
}
bool HasScale(EyeDisplayObject* p)
{
    return p->GetTransformProperty(EyeTransform::eScaleX) != nullptr;
}

// Objects that sit in a frame of their own even without a scene parent.
bool HasParentFrame(EyeDisplayObject* p)
{
    return p->GetParent() != nullptr || dynamic_cast<CAnchor*>(p) != nullptr;
}

// A control point decides by its own rule, which is why it is tested before the general one.
bool IsMovable(EyeDisplayObject* p)
{
    if (const CControlPoint* pPoint = dynamic_cast<const CControlPoint*>(p))
        return pPoint->CanTranslate();
    return p->IsManipulable();
}

// The rotation that turns unit a into unit b.
EyeMatrix4 RotationToVector(const EyeVec3& a, const EyeVec3& b)
{
    const EyeVec3 u = a.Normalized(), v = b.Normalized();
    // Rounding can push the dot product of two unit vectors slightly past 1, and acos would then
    // return NaN.
    const float c = std::clamp(u.Dot(v), -1.0f, 1.0f);
    EyeVec3 vAxis = u.Cross(v);
    // The cross product of parallel vectors has almost no length and gives no usable axis, so
    // equal and opposite directions are handled separately.
    if (vAxis.Length() < 1e-6f)
    {
        // Equal directions need no turn. For a = (1,0,0) and b = (-1,0,0), c is -1 and |u.x| is
        // not below 0.9, so the axis becomes u x (0,1,0) = (0,0,1) and the angle 180 degrees.
        if (c > 0.0f)
            return EyeMatrix4();
        // Opposite: half a turn about any axis perpendicular to a.
        vAxis = std::fabs(u.x) < 0.9f ? u.Cross(EyeVec3(1, 0, 0)) : u.Cross(EyeVec3(0, 1, 0));
    }
    vAxis.Normalize();
    return Rotation(vAxis, std::acos(c) * 180.0f / c_fPi);
}

// The angle in degrees, from 0 to 180. Only the length of d is divided out, so a must be a unit
// vector; a zero d counts as angle 0.
float AngleBetween(const EyeVec3& d, const EyeVec3& a)
{
    const float fLength = d.Length();
    if (fLength == 0.0f)
        return 0.0f;
    return std::acos(std::clamp(d.Dot(a) / fLength, -1.0f, 1.0f)) * 180.0f / c_fPi;
}

// How close a direction is to an axis, either way.
float AxisCloseness(const EyeVec3& d, const EyeVec3& a)
{
    // An axis has no preferred sign here: a direction 170 degrees from a is 10 degrees from -a, so
    // the result is 10. The range is 0 (along the axis) to 90 (across it).
    return std::min(AngleBetween(d, a), AngleBetween(d, -a));
}

std::string Format3(const char* szFormat, const EyeVec3& v)
{
    // snprintf cuts a text that does not fit and still terminates it. The format must take exactly
    // three doubles.
    char sz[128];
    std::snprintf(sz, sizeof(sz), szFormat, double(v.x), double(v.y), double(v.z));
    return sz;
}

std::string FormatAngle(const char* szFormat, float fAngle, const EyeVec3& v)
{
    // The format must take four doubles: the angle first, then the axis.
    char sz[160];
    std::snprintf(sz, sizeof(sz), szFormat, double(fAngle), double(v.x), double(v.y), double(v.z));
    return sz;
}

// The values the property bar shows follow every step of a drag.
void RefreshPropertyBar()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

// Entry i belongs to handle i + 1 when translating, i + 7 when rotating and i + 11 when scaling.
const EyeVec3 c_avAxes[3] = {EyeVec3(1, 0, 0), EyeVec3(0, 1, 0), EyeVec3(0, 0, 1)};
} // namespace

CTransformManipulator::CTransformManipulator()
{
    // The step is a full turn divided by 11, so the twelfth point falls on the first again and the
    // circle closes without a special case.
    for (int i = 0; i < 12; ++i)
    {
        m_afCircle[i][0] = std::cos(float(i) * 2.0f * c_fPi / 11.0f);
        m_afCircle[i][1] = std::sin(float(i) * 2.0f * c_fPi / 11.0f);
    }
}

// The order of the names is the handle numbering used throughout: a rotate axis is its translate
// axis plus 6, and a scale handle is its translate handle plus 10. Changing the order means
// changing RemapHandle, Drag and the switches on the active handle as well. Numbers outside 0 to
// 17 read as "none".
const char* CTransformManipulator::GetHandleName(int32_t nHandle)
{
    static const char* const c_aszNames[18] = {"none",           "translate [x]",   "translate [y]",
                                               "translate [z]",  "translate [xy]",  "translate [yz]",
                                               "translate [xz]", "rotate [x]",      "rotate [y]",
                                               "rotate [z]",     "rotate [tumble]", "scale [x]",
                                               "scale [y]",      "scale [z]",       "scale [xy]",
                                               "scale [yz]",     "scale [xz]",      "scale [xyz]"};
    return nHandle >= 0 && nHandle < 18 ? c_aszNames[nHandle] : c_aszNames[0];
}

float CTransformManipulator::Snap(float fValue, float fSpacing)
{
    // A spacing of zero means no snapping; it would also be a division by zero below.
    if (fSpacing == 0.0f)
        return fValue;
    const float q = fValue / fSpacing;
    // For a positive quotient this rounds to the nearest multiple, halves going up. With value 1.3
    // and spacing 0.5, q is 2.6, n goes from 2 to 3 and the result is 1.5.
    float n = std::trunc(q);
    if (q - n >= 0.5f)
        n += 1.0f;
    return n * fSpacing;
}

// The object's full matrix is its own matrix followed by the parent's, so putting the inverse of
// its own in front leaves the parent's part. This needs an own matrix that can be inverted.
EyeMatrix4 CTransformManipulator::GetParentFrame(EyeDisplayObject* pObject)
{
    EyeMatrix4 mOwn;
    pObject->GetMatrix(mOwn);
    return Mul(Inverse(mOwn), pObject->GetLocalMatrix());
}

// Such a selection gets its gizmo in a corner of the view instead of at the object, and at half
// size. Two lights together are treated like any other group.
bool CTransformManipulator::IsSingleLightOrWind() const
{
    return m_vTargets.size() == 1 && (dynamic_cast<EyeLight*>(m_vTargets[0].m_pObject) != nullptr ||
                                      dynamic_cast<CFan*>(m_vTargets[0].m_pObject) != nullptr);
}

// Build ---------------------------------------------------------------------------------------------

void CTransformManipulator::Build(SViewState* pView, const std::vector<EyeDisplayObject*>& vSelection)
{
    // While a drag runs the targets keep the values it started from (a rebuild asked for by a
    // recomputed node would make the drag add its delta again from where it has got to).
    if (m_nActiveHandle != 0)
        return;
    m_vTargets.clear();
    m_vPosition = EyeVec3();
    m_fSize = 0.0f;
    m_vDragDelta = EyeVec3();
    // The whole selection is kept, including objects that do not become targets below, because
    // IsMovedByAncestor has to find selected ancestors in it.
    m_vSelection = vSelection;
    // With no mode bit set there is nothing to show. The old segments must go too, or HitTest
    // would still find them.
    if (m_uiModeMask < 1)
    {
        m_vHandleSegments.clear();
        return;
    }
    EyeVec3 vSum;
    bool bAnyControlPoint = false;
    for (EyeDisplayObject* pObject : vSelection)
    {
        if (pObject == nullptr || !pObject->HasTransform())
            continue;
        CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject);
        // A control point moves through its curve and takes every mode: a turn swings the selected
        // points about the gizmo, a scale stretches an anchor's tangent handles.
        if (pPoint == nullptr &&
            ((IsTranslateMode() && !HasTranslation(pObject)) || (IsRotateMode() && !HasRotation(pObject)) ||
             (IsScaleMode() && !HasScale(pObject))))
            continue;
        bAnyControlPoint = bAnyControlPoint || pPoint != nullptr;
        const EyeMatrix4 mWorld = pObject->GetLocalMatrix();
        EyeMatrix4 mFrame;
        // Global axes need just the object's place. Local mode, and scaling in any but the global
        // system, uses the object's full matrix. Parent mode puts the parent's axes at the object:
        // its translation is applied first and carried through the parent.
        if (pPoint != nullptr || m_nCoordinateSystem == 0)
            mFrame = Translation(mWorld.GetTranslation());
        else if (m_nCoordinateSystem == 2 || IsScaleMode())
            mFrame = mWorld;
        else
            mFrame = Mul(Translation(pObject->GetTranslation()), GetParentFrame(pObject));
        vSum += mFrame.GetTranslation();
        // The frame of a single target is kept in two forms: as it is for the mouse ray, and with
        // unit, perpendicular axes for drawing, so that the object's scale does not distort the
        // handles. With several targets both are replaced further down.
        m_mFrame = mFrame;
        m_mDrawingFrame = mFrame;
        m_mDrawingFrame.Orthonormalize();
        // These are the values a drag starts from. Its steps compute from them rather than from
        // the current values, so rounding and snapping do not build up. A control point records
        // just its position.
        STransformTarget sTarget;
        sTarget.m_pObject = pObject;
        if (pPoint != nullptr)
            sTarget.m_vTranslation = pPoint->m_vPosition;
        else
        {
            sTarget.m_vTranslation = pObject->GetTranslation();
            sTarget.m_vScale = pObject->GetScale();
            const EyeAxisAngle sRotation = pObject->GetRotation();
            sTarget.m_vRotationAxis = sRotation.vAxis;
            sTarget.m_fRotationAngle = sRotation.fAngle;
        }
        m_vTargets.push_back(sTarget);
    }
    if (!m_vTargets.empty())
    {
        // The average of the frame origins, which for one target is its own place.
        m_vPosition = vSum / float(m_vTargets.size());
        if (bAnyControlPoint)
        {
            // The gizmo sits on the first curve point of the selection.
            const CControlPoint* pFirst = nullptr;
            // Tangent handles are passed over and the lowest index wins, whatever the order of
            // selection. A selection made of tangent handles alone keeps the average.
            for (const STransformTarget& r : m_vTargets)
                if (const CControlPoint* p = dynamic_cast<const CControlPoint*>(r.m_pObject);
                    p != nullptr && p->m_eKind == CControlPoint::eAnchor &&
                    (pFirst == nullptr || p->m_nIndex < pFirst->m_nIndex))
                    pFirst = p;
            if (pFirst != nullptr)
                m_vPosition = const_cast<CControlPoint*>(pFirst)->GetLocalMatrix().GetTranslation();
        }
        if (IsSingleLightOrWind() && pView != nullptr)
        {
            // A light or the wind shows its gizmo in the view's upper right corner.
            // Both offsets grow with the display scale, as the overlay lines do.
            const float fDisplayScale = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
            // With a display scale of 1 and a viewport of 800 by 600 at the origin, a light's
            // gizmo goes to pixel (768, 568). A CFan is put 65 pixels lower, at (768, 503), so the
            // two do not share a place.
            const int32_t k = int32_t(32.0f * fDisplayScale);
            const int32_t nWind =
                dynamic_cast<CFan*>(m_vTargets[0].m_pObject) != nullptr ? int32_t(-65.0f * fDisplayScale) : 0;
            const double x = double(pView->m_anViewport[0] + pView->m_anViewport[2] - k);
            const double y = double(pView->m_anViewport[1] + pView->m_anViewport[3] + nWind - k);
            // The same pixel on the near and far planes gives the line of world points seen at
            // that pixel. The gizmo may sit anywhere on this line, so a depth still has to be
            // chosen.
            EyeVec3 n, r;
            if (!Unproject(pView, pView->m_adModelview, x, y, 0.0, n) ||
                !Unproject(pView, pView->m_adModelview, x, y, 1.0, r))
            {
                EyePrintf(g_pSysApp, "<error>Failed to compute overlay manipulator position\n");
                // The gizmo stays where it could last be placed (at the object before that).
                if (m_bOverlayPositionValid)
                    m_vPosition = m_vOverlayPosition;
            }
            else
            {
                // A projection whose w terms are 0, 0, 0, 1 leaves w at 1, so there is no
                // perspective division.
                const bool bOrtho =
                    pView->m_afProjectionMatrix[3] == 0.0f && pView->m_afProjectionMatrix[7] == 0.0f &&
                    pView->m_afProjectionMatrix[11] == 0.0f && pView->m_afProjectionMatrix[15] == 1.0f;
                // With perspective the aim is a point on the view axis halfway between the near
                // and far distances, which keeps the gizmo off both clipping planes. Without it
                // the eye position itself is the reference.
                const float e = bOrtho ? 0.0f : 0.5f * (pView->m_fNearPlane + pView->m_fFarPlane);
                const EyeVec3 vTarget =
                    ManipulatorVec(pView->m_afEye) + ManipulatorVec(pView->m_afDirection) * e;
                const EyeVec3 vLine = r - n;
                const float fLength2 = vLine.LengthSquared();
                // The parameter of the point on the pixel's line that lies closest to the target
                // point. If both ends coincide the division is avoided and the near point is used.
                const float t = fLength2 > 0.0f ? (vTarget - n).Dot(vLine) / fLength2 : 0.0f;
                m_vPosition = n + vLine * t;
                m_vOverlayPosition = m_vPosition;
                m_bOverlayPositionValid = true;
            }
            // Only the directions of the object's axes are kept. Its place is dropped for the
            // corner position and its scale is removed, so drawing and picking share one frame.
            EyeMatrix4 mRotation(m_mFrame.ToMatrix3());
            mRotation.Orthonormalize();
            m_mFrame = Mul(mRotation, Translation(m_vPosition));
            m_mDrawingFrame = m_mFrame;
        }
        if (m_vTargets.size() > 1)
        {
            // Several targets have no common axes, so the gizmo falls back to world axes at the
            // shared centre, whatever coordinate system is set.
            m_mFrame = Translation(m_vPosition);
            m_mDrawingFrame = m_mFrame;
        }
        // A tangent handle alone has nothing to turn about.
        if (m_vTargets.size() == 1 && IsRotateMode())
            if (const CControlPoint* p = dynamic_cast<const CControlPoint*>(m_vTargets[0].m_pObject);
                p != nullptr && p->m_eKind != CControlPoint::eAnchor)
                m_vTargets.clear();
    }
    m_vHandleSegments.clear();
    // UpdateSize has to come first, since the handle geometry is built from the lengths it sets.
    // Without a view the targets are still recorded, but there are no handles to hit.
    if (!m_vTargets.empty() && pView != nullptr)
    {
        UpdateSize(pView);
        BuildHandles(pView);
    }
}

// Redoes what depends on the view, the size and the projected segments, and leaves the targets and
// their start values alone. That makes it usable while a press is being handled.
void CTransformManipulator::RefreshHandles(SViewState* pView)
{
    m_vHandleSegments.clear();
    if (!m_vTargets.empty() && pView != nullptr)
    {
        UpdateSize(pView);
        BuildHandles(pView);
    }
}

void CTransformManipulator::UpdateSize(SViewState* pView)
{
    // The step e, a thousandth of the depth range, is projected sideways at the gizmo's place to
    // measure pixels per world unit. With near 1 and far 1001, e is 1; if it covers 4 pixels, a
    // size of 100 becomes 25 world units, which again looks 100 pixels long.
    const float e = (pView->m_fFarPlane - pView->m_fNearPlane) / 1000.0f;
    double a[3] = {}, b[3] = {};
    const bool bA = Project(pView, pView->m_adModelview, m_vPosition, a);
    const bool bB =
        Project(pView, pView->m_adModelview, m_vPosition + ManipulatorVec(pView->m_afRight) * e, b);
    // A failed projection gives 0, and the size then stays in world units instead of being divided
    // by zero.
    const float d = bA && bB ? float(std::hypot(a[0] - b[0], a[1] - b[1])) : 0.0f;
    m_fSize = m_fSizeScale * 100.0f;
    if (e != 0.0f && d / e != 0.0f)
        m_fSize /= d / e;
    // This makes the ring radius 70 pixels at a size scale of 1, the figure HitTest uses for the
    // free-rotation disk. The two must change together.
    if (IsRotateMode())
        m_fSize *= 0.7f;
    if (IsSingleLightOrWind())
        m_fSize *= 0.5f;
    // The parts are fixed fractions of the size: at size 100 the box is 35 long, the corner legs
    // 25, the cone radius 10, and the shaft starts 17.5 from the centre.
    m_fBoxLength = 0.35f * m_fSize;
    m_fCornerLeg = 0.25f * m_fSize;
    m_fConeRadius = 0.1f * m_fSize;
    m_fShaftStart = 0.175f * m_fSize;
}

// Rotate mode is tested first, so the rings win if its mode bit is set together with another.
void CTransformManipulator::BuildHandles(SViewState* pView)
{
    m_vHandleSegments.clear();
    if (m_vTargets.empty())
        return;
    if (IsRotateMode())
        BuildRingHandles(pView);
    else if (IsTranslateMode() || IsScaleMode())
        BuildAxisHandles(pView);
}

namespace
{
// Appends the projected segment unless both ends land on the same pixel.
void AddSegment(std::vector<SHandleSegment>& v, const SViewState* pView, const double adModelview[16],
                const EyeVec3& a, const EyeVec3& b, int32_t nHandle)
{
    double wa[3] = {}, wb[3] = {};
    // A segment is kept only if both ends can be projected; half of one would give HitTest a false
    // line.
    if (!Project(pView, adModelview, a, wa) || !Project(pView, adModelview, b, wb))
        return;
    SHandleSegment s;
    s.m_afFirst[0] = float(wa[0]);
    s.m_afFirst[1] = float(wa[1]);
    s.m_afSecond[0] = float(wb[0]);
    s.m_afSecond[1] = float(wb[1]);
    if (s.m_afFirst[0] == s.m_afSecond[0] && s.m_afFirst[1] == s.m_afSecond[1])
        return;
    s.m_adDepth[0] = wa[2];
    s.m_adDepth[1] = wb[2];
    s.m_nHandle = nHandle;
    v.push_back(s);
}
} // namespace

void CTransformManipulator::BuildAxisHandles(SViewState* pView)
{
    double adModelview[16];
    FrameModelview(pView, m_mDrawingFrame, adModelview);
    // c is where a corner leg ends: with s = 100 and a leg of 25 it is 75.
    const float s = m_fSize, c = s - m_fCornerLeg;
    bool abAxis[3];
    for (int i = 0; i < 3; ++i)
    {
        // Axes missing from the mode mask get no shaft, and below they also remove each corner
        // that needs them. The shafts start away from the centre, which leaves a gap there.
        abAxis[i] = (m_uiModeMask & c_auiAxisMasks[i]) != 0;
        if (abAxis[i])
            AddSegment(m_vHandleSegments, pView, adModelview, c_avAxes[i] * m_fShaftStart, c_avAxes[i] * s,
                       i + 1);
    }
    if (!IsTranslateMode() && !IsScaleMode())
        return;
    // The uniform scale handle is the outer corner of the cube, three short legs meeting at (s, s,
    // s). It already has its final number, 17, whereas the other handles here use translate
    // numbers that RemapHandle shifts when scaling.
    if (IsScaleMode() && abAxis[0] && abAxis[1] && abAxis[2])
    {
        const EyeVec3 k(s, s, s);
        AddSegment(m_vHandleSegments, pView, adModelview, k, EyeVec3(c, s, s), 17);
        AddSegment(m_vHandleSegments, pView, adModelview, k, EyeVec3(s, c, s), 17);
        AddSegment(m_vHandleSegments, pView, adModelview, k, EyeVec3(s, s, c), 17);
    }
    // A plane handle is an L at the outer corner of its square: with s = 100 and c = 75, legs run
    // from (100, 100, 0) to (100, 75, 0) and to (75, 100, 0). It is offered only when both of its
    // axes are.
    if (abAxis[0] && abAxis[1])
    {
        AddSegment(m_vHandleSegments, pView, adModelview, EyeVec3(s, s, 0), EyeVec3(s, c, 0), 4);
        AddSegment(m_vHandleSegments, pView, adModelview, EyeVec3(s, s, 0), EyeVec3(c, s, 0), 4);
    }
    if (abAxis[1] && abAxis[2])
    {
        AddSegment(m_vHandleSegments, pView, adModelview, EyeVec3(0, s, s), EyeVec3(0, c, s), 5);
        AddSegment(m_vHandleSegments, pView, adModelview, EyeVec3(0, s, s), EyeVec3(0, s, c), 5);
    }
    if (abAxis[0] && abAxis[2])
    {
        AddSegment(m_vHandleSegments, pView, adModelview, EyeVec3(s, 0, s), EyeVec3(c, 0, s), 6);
        AddSegment(m_vHandleSegments, pView, adModelview, EyeVec3(s, 0, s), EyeVec3(s, 0, c), 6);
    }
}

void CTransformManipulator::BuildRingHandles(SViewState* pView)
{
    double adModelview[16];
    FrameModelview(pView, m_mDrawingFrame, adModelview);
    const EyeVec3 vRight = ManipulatorVec(pView->m_afRight), vUp = ManipulatorVec(pView->m_afUp);
    // Sets the plane through the gizmo's centre that faces the viewer, so that ring parts can be
    // sorted into front and back. It borrows the drag plane member, so a plane meant for dragging
    // has to be set after the handles are built, as PickHandleAndPlane does.
    SetPlaneFromPoints(m_vPosition, m_vPosition + vRight, m_vPosition + vUp);
    const EyeVec3 n(m_afDragPlane[0], m_afDragPlane[1], m_afDragPlane[2]);
    const float d = m_afDragPlane[3];
    const float s = m_fSize;
    auto RingPoint = [s](int nAxis, float fAngle)
    {
        const float c = s * std::cos(fAngle), v = s * std::sin(fAngle);
        return nAxis == 0 ? EyeVec3(0, c, v) : nAxis == 1 ? EyeVec3(c, 0, v) : EyeVec3(c, v, 0);
    };
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        if ((m_uiModeMask & c_auiAxisMasks[nAxis]) == 0)
            continue;
        // Thirty segments of 12 degrees each.
        for (int i = 0; i < 30; ++i)
        {
            float a0 = float(i) * 2.0f * c_fPi / 30.0f, a1 = float(i + 1) * 2.0f * c_fPi / 30.0f;
            // RingPoint runs from x towards z for this axis, which is against a positive turn
            // about y. Negating the angles makes all three rings run with their positive turn. The
            // order of the ends matters because HitTest stores first-to-second as the grab
            // direction, which sets the sign of the drag angle.
            if (nAxis == 1)
            {
                a0 = -a0;
                a1 = -a1;
            }
            const EyeVec3 p0 = RingPoint(nAxis, a0), p1 = RingPoint(nAxis, a1);
            // Only segments with both ends on the viewer's side of the plane become handles, so
            // the hidden half of a ring cannot be grabbed through the front.
            if (n.Dot(m_mFrame.TransformPoint(p0)) + d >= 0.0f &&
                n.Dot(m_mFrame.TransformPoint(p1)) + d >= 0.0f)
                AddSegment(m_vHandleSegments, pView, adModelview, p0, p1, 7 + nAxis);
        }
    }
    // The free-rotation disk: one point at the centre.
    double w[3] = {};
    Project(pView, adModelview, EyeVec3(), w);
    // The disk is stored as a segment without length. It is pushed directly because AddSegment
    // drops those, and it comes last so that the rings, which lie over it, are tried first.
    SHandleSegment sDisk;
    sDisk.m_afFirst[0] = sDisk.m_afSecond[0] = float(w[0]);
    sDisk.m_afFirst[1] = sDisk.m_afSecond[1] = float(w[1]);
    sDisk.m_adDepth[0] = sDisk.m_adDepth[1] = w[2];
    sDisk.m_nHandle = 10;
    m_vHandleSegments.push_back(sDisk);
}

// Picking ------------------------------------------------------------------------------------------

int32_t CTransformManipulator::HitTest(float x, float y, bool bStoreDirection)
{
    // Returns the number of the handle under the mouse, already mapped to the current mode, or 0.
    // The first segment that is near enough wins, not the nearest, so the order in which the
    // handles were built is their priority.
    m_nHoveredHandle = 0;
    for (const SHandleSegment& r : m_vHandleSegments)
    {
        if (r.m_nHandle == 10)
        {
            // The disk is as large as the rings plus the same 5 pixel margin that lines get: 75
            // pixels at a size scale of 1.
            if (std::hypot(x - r.m_afFirst[0], y - r.m_afFirst[1]) < 70.0f * m_fSizeScale + 5.0f)
            {
                m_nHoveredHandle = RemapHandle(10);
                return m_nHoveredHandle;
            }
            continue;
        }
        // Points close to the eye plane can project to enormous coordinates, and their squares
        // would overflow or swamp the float arithmetic below.
        const float ax = std::clamp(r.m_afFirst[0], -100000.0f, 100000.0f);
        const float ay = std::clamp(r.m_afFirst[1], -100000.0f, 100000.0f);
        const float bx = std::clamp(r.m_afSecond[0], -100000.0f, 100000.0f);
        const float by = std::clamp(r.m_afSecond[1], -100000.0f, 100000.0f);
        const float ux = bx - ax, uy = by - ay;
        const float fLength2 = ux * ux + uy * uy;
        // t is the place along the segment nearest the mouse, 0 at the first end and 1 at the
        // second. For (0,0) to (10,0) and the mouse at (4,3), t is 0.4 and the distance 3, which
        // is a hit. Outside 0 to 1 the distance to the nearer end counts.
        const float t = fLength2 > 0.0f ? ((x - ax) * ux + (y - ay) * uy) / fLength2 : 0.0f;
        float fDistance;
        if (fLength2 == 0.0f || t < 0.0f)
            fDistance = std::hypot(x - ax, y - ay);
        else if (t > 1.0f)
            fDistance = std::hypot(x - bx, y - by);
        else
            fDistance = std::hypot(x - (ax + t * ux), y - (ay + t * uy));
        if (fDistance < 5.0f)
        {
            if (bStoreDirection)
            {
                // DragRotate later measures the mouse movement along this pixel direction.
                // Hovering passes false if it must not disturb the stored value.
                m_afGrabDirection[0] = r.m_afSecond[0] - r.m_afFirst[0];
                m_afGrabDirection[1] = r.m_afSecond[1] - r.m_afFirst[1];
            }
            m_nHoveredHandle = RemapHandle(r.m_nHandle);
            return m_nHoveredHandle;
        }
    }
    return m_nHoveredHandle;
}

int32_t CTransformManipulator::RemapHandle(int32_t nHandle) const
{
    // Handles 1 to 3 become rings 7 to 9, while plane and uniform handles have no meaning here and
    // become 0. Numbers that are already mapped come back unchanged in both modes, so mapping
    // twice, as PickHandleAndPlane does with HitTest's result, does no harm.
    if (IsRotateMode())
    {
        if (nHandle >= 1 && nHandle <= 3)
            return nHandle + 6;
        if ((nHandle >= 4 && nHandle <= 6) || nHandle == 17)
            return 0;
        return nHandle;
    }
    if (IsScaleMode() && nHandle >= 1 && nHandle <= 6)
        return nHandle + 10;
    return nHandle;
}

void CTransformManipulator::SetPlaneFromPoints(const EyeVec3& a, const EyeVec3& b, const EyeVec3& c)
{
    // The plane is stored as n.p + d = 0 with a unit normal. The points (0,0,0), (1,0,0) and
    // (0,1,0) give (0, 0, 1, 0). Three points on one line leave a zero normal, which is not
    // normalized.
    EyeVec3 n = (b - a).Cross(c - a);
    if (n.Length() != 0.0f)
        n.Normalize();
    m_afDragPlane[0] = n.x;
    m_afDragPlane[1] = n.y;
    m_afDragPlane[2] = n.z;
    m_afDragPlane[3] = -n.Dot(a);
}

// The ray is expressed in the coordinates of m_mFrame, so it can be intersected with planes
// through that frame's origin. The direction reaches from the near to the far plane and is not a
// unit vector. On failure the previous ray is kept.
bool CTransformManipulator::ComputeMouseRay(SViewState* pView, float x, float y)
{
    double adModelview[16];
    FrameModelview(pView, m_mFrame, adModelview);
    EyeVec3 vNear, vFar;
    if (!Unproject(pView, adModelview, x, y, 0.0, vNear) || !Unproject(pView, adModelview, x, y, 1.0, vFar))
        return false;
    m_vRayOrigin = vNear;
    m_vRayDirection = vFar - vNear;
    return true;
}

void CTransformManipulator::PickHandleAndPlane(SViewState* pView, EyeMouseState* pMouse)
{
    // BeginDrag has just emptied the segments, so they must be rebuilt for this view before the
    // hit test.
    RefreshHandles(pView);
    m_nActiveHandle = RemapHandle(HitTest(float(pMouse->GetX()), float(pMouse->GetY()), true));
    const EyeVec3 d = ManipulatorVec(pView->m_afDirection);
    const float fX = AxisCloseness(d, c_avAxes[0]), fY = AxisCloseness(d, c_avAxes[1]),
                fZ = AxisCloseness(d, c_avAxes[2]);
    // 0 XY, 1 YZ, 2 XZ.
    int nPlane = -1;
    switch (m_nActiveHandle)
    {
    case 1:
        // An axis lies in two of the planes; the one whose normal is closer to the view direction
        // is taken, because a plane seen edge-on would turn small mouse moves into huge ones. With
        // the view along z, fY is 90 and fZ is 0, so the x axis drags in the XY plane.
        nPlane = fY <= fZ ? 2 : 0;
        break;
    case 2:
        nPlane = fX <= fZ ? 1 : 0;
        break;
    case 3:
        nPlane = fX <= fY ? 1 : 2;
        break;
    case 4:
        nPlane = 0;
        break;
    case 5:
        nPlane = 1;
        break;
    case 6:
        nPlane = 2;
        break;
    // Rotate and scale handles need no plane, since their drags work from pixel distances.
    default:
        break;
    }
    static const int c_anFirst[3] = {0, 1, 0}, c_anSecond[3] = {1, 2, 2};
    // The plane passes through the origin of the gizmo's frame, the same coordinates that
    // ComputeMouseRay uses.
    if (nPlane >= 0)
        SetPlaneFromPoints(EyeVec3(), c_avAxes[c_anFirst[nPlane]], c_avAxes[c_anSecond[nPlane]]);
}

// Dragging -----------------------------------------------------------------------------------------

bool CTransformManipulator::BeginDrag(SViewState* pView, EyeMouseState* pMouse)
{
    // Everything left from an earlier drag is reset before the early return, so a press that hits
    // nothing leaves no stale handle or text behind.
    m_nActiveHandle = 0;
    m_vDragDelta = EyeVec3();
    m_afPressPosition[0] = float(pMouse->GetX());
    m_afPressPosition[1] = float(pMouse->GetY());
    m_mFreeRotation = EyeMatrix4();
    m_vHandleSegments.clear();
    m_strRelativeText.clear();
    m_strAbsoluteText.clear();
    m_bChangeBegun = false;
    if (m_vTargets.empty() || pView == nullptr)
        return false;
    UpdateSize(pView);
    PickHandleAndPlane(pView, pMouse);
    if (m_nActiveHandle < 1 || m_nActiveHandle > 17)
    {
        m_nActiveHandle = 0;
        return false;
    }
    // A translation needs a start point on its plane. If the press ray misses the plane the drag
    // is refused here, rather than measuring later steps from an old point.
    if (m_nActiveHandle <= 6)
    {
        float fDistance = 0.0f;
        if (!ComputeMouseRay(pView, m_afPressPosition[0], m_afPressPosition[1]) ||
            !EyeRayPlaneIntersect(m_afDragPlane, m_vRayOrigin, m_vRayDirection, m_vDragStart, fDistance))
        {
            m_nActiveHandle = 0;
            return false;
        }
    }
    // The targets' undo steps wait for the first step that changes one of them: a press that lets go
    // without moving, or a drag that never leaves the start values, edits nothing.
    m_bChangeBegun = false;
    return true;
}

void CTransformManipulator::BeginChange()
{
    // Runs once per drag. Callers invoke it just before they write the first changed value, so the
    // undo steps are requested while the targets still hold their start values.
    if (m_bChangeBegun)
        return;
    m_bChangeBegun = true;
    for (const STransformTarget& r : m_vTargets)
    {
        EyeDisplayObject* pObject = r.m_pObject;
        // The object is told about the drag even if it records no undo step.
        pObject->OnManipulationBegin();
        if (!pObject->RecordsManipulationUndo() || g_pSysApp == nullptr)
            continue;
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject))
        {
            // A control point's undo step belongs to the node that owns its curve; a point without
            // an owner records none.
            if (pPoint->m_pOwnerNode != nullptr)
            {
                pPoint->m_pOwnerNode->MarkHandDrawnForRefit();
                g_pSysApp->AddUndo(pPoint->m_pOwnerNode, "cp manipulation", false);
            }
        }
        else if (CAnchor* pAnchor = dynamic_cast<CAnchor*>(pObject);
                 pAnchor != nullptr && pAnchor->GetNode() != nullptr)
            g_pSysApp->AddUndo(pAnchor->GetNode(), "manipulation", false);
        else
            g_pSysApp->AddUndo(pObject, "manipulation", false);
    }
}

// dx and dy are the movement of this step alone, used by the free rotation and by tangent handle
// scaling. The other drags measure from the press position.
void CTransformManipulator::Drag(SViewState* pView, EyeMouseState* pMouse, float dx, float dy,
                                 const SSnapSettings& rSnap)
{
    if (m_nActiveHandle == 0 || pView == nullptr || pMouse == nullptr)
        return;
    if (m_nActiveHandle <= 6)
        DragTranslate(pView, pMouse, rSnap);
    else if (m_nActiveHandle <= 10)
        DragRotate(pView, pMouse, dx, dy, rSnap);
    else if (m_nActiveHandle <= 17)
        DragScale(pMouse, dy, rSnap);
}

void CTransformManipulator::EndDrag()
{
    // Clearing the handle lets Build work again. The targets still hold the start values of the
    // finished drag, so Build has to run before the next one, or that drag would start from the
    // old values.
    m_nActiveHandle = 0;
    m_bChangeBegun = false;
    m_vDragDelta = EyeVec3();
}

// A child of a selected object already follows its parent; applying the drag to it as well would
// move it twice. For a translation the ancestor counts only if it has a translation of its own to
// change.
bool CTransformManipulator::IsMovedByAncestor(const EyeDisplayObject* pObject, bool bTranslation) const
{
    std::vector<EyeDisplayObject*> vAncestors;
    pObject->GetAncestors(vAncestors);
    for (EyeDisplayObject* pAncestor : vAncestors)
        if (std::find(m_vSelection.begin(), m_vSelection.end(), pAncestor) != m_vSelection.end() &&
            (!bTranslation || HasTranslation(pAncestor)))
            return true;
    return false;
}

void CTransformManipulator::DragTranslate(SViewState* pView, EyeMouseState* pMouse,
                                          const SSnapSettings& rSnap)
{
    bool bBlocked = false;
    // One target that may not move holds back the whole group, so the targets keep their relative
    // places. The relative text is still updated.
    for (const STransformTarget& r : m_vTargets)
        bBlocked = bBlocked || !IsMovable(r.m_pObject);
    EyeVec3 vHit;
    float fDistance = 0.0f;
    if (!ComputeMouseRay(pView, float(pMouse->GetX()), float(pMouse->GetY())) ||
        !EyeRayPlaneIntersect(m_afDragPlane, m_vRayOrigin, m_vRayDirection, vHit, fDistance))
        return;
    // The start point is worked out again from the press position at each step, so that both ends
    // of the movement come from the present view and frame. If that fails, the last known start
    // point stays in use.
    EyeVec3 vStart;
    if (ComputeMouseRay(pView, m_afPressPosition[0], m_afPressPosition[1]) &&
        EyeRayPlaneIntersect(m_afDragPlane, m_vRayOrigin, m_vRayDirection, vStart, fDistance))
        m_vDragStart = vStart;
    EyeVec3 d = vHit - m_vDragStart;
    // An axis handle keeps one component of the movement and a plane handle drops the one across
    // its plane.
    switch (m_nActiveHandle)
    {
    case 1:
        d = EyeVec3(d.x, 0, 0);
        break;
    case 2:
        d = EyeVec3(0, d.y, 0);
        break;
    case 3:
        d = EyeVec3(0, 0, d.z);
        break;
    case 4:
        d.z = 0.0f;
        break;
    case 5:
        d.x = 0.0f;
        break;
    case 6:
        d.y = 0.0f;
        break;
    default:
        break;
    }
    m_vDragDelta = d;
    m_strRelativeText = Format3("r[%4.2f, %4.2f, %4.2f]", d);
    if (bBlocked)
        return;
    for (const STransformTarget& r : m_vTargets)
    {
        EyeDisplayObject* pObject = r.m_pObject;
        if (IsMovedByAncestor(pObject, true))
            continue;
        CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject);
        EyeVec3 vConverted = d;
        EyeMatrix4 mParent;
        // The movement is converted to the space that SetTranslation works in. A local one is
        // turned by the start rotation. A global one goes through the parent and back: under a
        // parent scaled by 2, a movement of (4,0,0) becomes (2,0,0). Parent mode needs no
        // conversion.
        if (pPoint == nullptr)
        {
            mParent = GetParentFrame(pObject);
            if (m_nCoordinateSystem == 2)
                vConverted = Rotation(r.m_vRotationAxis, r.m_fRotationAngle).TransformVector(d);
            else if (m_nCoordinateSystem == 0 && HasParentFrame(pObject))
                vConverted = Inverse(mParent).TransformPoint(mParent.TransformPoint(r.m_vTranslation) + d) -
                             r.m_vTranslation;
        }
        EyeVec3 vNew = r.m_vTranslation + vConverted;
        // The resulting position is snapped, not the movement: from 0.3 with a movement of 0.4 and
        // a spacing of 0.5, the target lands on 0.5.
        if (rSnap.m_bTranslate)
            for (int i = 0; i < 3; ++i)
                vNew[i] = Snap(vNew[i], rSnap.m_fTranslateSpacing);
        m_strAbsoluteText = Format3("a[%4.2f, %4.2f, %4.2f]", vNew);
        // Once a change has begun the value is written even when it equals the start, so dragging
        // back really returns the target to where it was.
        if (vNew != r.m_vTranslation)
            BeginChange();
        if (!m_bChangeBegun)
            continue;
        if (pPoint != nullptr)
            pPoint->MoveTo(vNew);
        else
            pObject->SetTranslation(vNew);
        if (pPoint == nullptr && m_nCoordinateSystem != 0)
        {
            // The gizmo is drawn in an orthonormal frame: it follows the target through the
            // parent's axis lengths. Every target takes the same drag from its own start.
            m_vDragDelta = d;
            // Row i of the parent matrix is the image of its axis i, and its length is the scale
            // along it: a length of 2 turns a movement of 3 into 6.
            for (int i = 0; i < 3; ++i)
                m_vDragDelta[i] *= EyeVec3(mParent(i, 0), mParent(i, 1), mParent(i, 2)).Length();
        }
    }
    RefreshPropertyBar();
}

void CTransformManipulator::DragRotate(SViewState* pView, EyeMouseState* pMouse, float dx, float dy,
                                       const SSnapSettings& rSnap)
{
    const bool bFree = m_nActiveHandle == 10;
    const EyeVec3 vAxis = bFree ? EyeVec3() : c_avAxes[m_nActiveHandle - 7];
    float a = 0.0f;
    if (bFree)
    {
        // The free rotation adds up small turns of 0.3 degrees per pixel, 30 degrees for 100
        // pixels. It has to be accumulated because the result depends on the path of the mouse,
        // not just on where it ends.
        EyeMatrix4 mStep;
        mStep.RotateAxis(ManipulatorVec(pView->m_afUp), 0.3f * dx);
        mStep.RotateAxis(ManipulatorVec(pView->m_afRight), -0.3f * dy);
        m_mFreeRotation = Mul(m_mFreeRotation, mStep);
        m_strRelativeText = "r[free rotate]";
    }
    else
    {
        const float gx = m_afGrabDirection[0], gy = m_afGrabDirection[1];
        const float g = std::hypot(gx, gy);
        // The angle is the mouse offset from the press measured along the grabbed ring segment,
        // one degree per pixel. With a grab direction of (3,4) and an offset of (10,0) it is 30 /
        // 5 = 6 degrees. Without a direction there is no turn.
        a = g > 0.0f ? ((float(pMouse->GetX()) - m_afPressPosition[0]) * gx +
                        (float(pMouse->GetY()) - m_afPressPosition[1]) * gy) /
                           g
                     : 0.0f;
        if (rSnap.m_bRotate)
            a = Snap(a, rSnap.m_fRotateUnits);
        m_strRelativeText = FormatAngle("r[%g deg (%4.2f, %4.2f, %4.2f)]", a, vAxis);
    }
    const EyeMatrix4 mTurn = bFree ? m_mFreeRotation : Rotation(vAxis, a);
    // Every step turns the targets from their start: one that does not turn leaves them as they were.
    if (bFree ? m_mFreeRotation != EyeMatrix4() : a != 0.0f)
        BeginChange();
    if (!m_bChangeBegun)
        return;
    // With control points among the targets only they turn.
    const bool bPointsOnly = std::any_of(
        m_vTargets.begin(), m_vTargets.end(),
        [](const STransformTarget& r) { return dynamic_cast<const CControlPoint*>(r.m_pObject) != nullptr; });
    for (const STransformTarget& r : m_vTargets)
    {
        EyeDisplayObject* pObject = r.m_pObject;
        if (IsMovedByAncestor(pObject, false))
            continue;
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(pObject))
        {
            // A point has no orientation of its own: its drawn place swings about the gizmo's centre
            // (its frame is always the world axes at its place).
            const EyeMatrix4 mAbout = Mul(Mul(Translation(-m_vPosition), mTurn), Translation(m_vPosition));
            // The draw offset is added so that the point turns from where it is seen, and removed
            // again because MoveTo takes the position without it.
            const EyeVec3 vDrawn = mAbout.TransformPoint(r.m_vTranslation + pPoint->m_vDrawOffset);
            pPoint->MoveTo(vDrawn - pPoint->m_vDrawOffset);
            if (!bFree)
                m_strAbsoluteText = FormatAngle("a[%g deg (%4.2f, %4.2f, %4.2f)]", a, vAxis);
            continue;
        }
        if (bPointsOnly)
            continue;
        const EyeMatrix4 mR0 = Rotation(r.m_vRotationAxis, r.m_fRotationAngle);
        if (m_nCoordinateSystem == 0)
        {
            // About the world axis through the gizmo's centre.
            const EyeMatrix4 mT0 =
                TransformMatrix(r.m_vTranslation, r.m_vRotationAxis, r.m_fRotationAngle, r.m_vScale);
            const bool bParent = HasParentFrame(pObject);
            const EyeMatrix4 mParent = bParent ? GetParentFrame(pObject) : EyeMatrix4();
            // The start matrix is taken to world space, shifted so that the gizmo's centre is the
            // origin, turned, shifted back and returned to the parent's space. With the centre at
            // (1,0,0), a quarter turn about z takes a target at (2,0,0) to (1,1,0). So global mode
            // can change position as well as rotation, while the other systems set just the
            // rotation.
            EyeMatrix4 mW = bParent ? Mul(mT0, mParent) : mT0;
            mW = Mul(Mul(Mul(mW, Translation(-m_vPosition)), mTurn), Translation(m_vPosition));
            if (bParent)
                mW = Mul(mW, Inverse(mParent));
            pObject->SetFromMatrix(mW);
            if (!bFree)
            {
                // The rotation is read back from the object because the matrix alone was set.
                const EyeAxisAngle s = pObject->GetRotation();
                m_strAbsoluteText = FormatAngle("a[%g deg (%4.2f, %4.2f, %4.2f)]", s.fAngle, s.vAxis);
            }
            continue;
        }
        // Parent axes turn the start rotation from outside, a local ring from inside; the free turn
        // is about the view's axes, so it always acts from outside.
        const EyeMatrix4 mR = m_nCoordinateSystem == 1 || bFree ? Mul(mR0, mTurn) : Mul(mTurn, mR0);
        const EyeAxisAngle s = mR.ToAxisAngle();
        pObject->SetRotation(s.vAxis, s.fAngle);
        m_strAbsoluteText = FormatAngle("a[%g deg (%4.2f, %4.2f, %4.2f)]", s.fAngle, s.vAxis);
    }
    RefreshPropertyBar();
}

void CTransformManipulator::DragScale(EyeMouseState* pMouse, float dy, const SSnapSettings& rSnap)
{
    // Measured from the press position, a tenth per pixel. The value is a step relative to the
    // object's size and is turned into a scale change below.
    const float v = (float(pMouse->GetY()) - m_afPressPosition[1]) * 0.1f;
    EyeVec3 d;
    switch (m_nActiveHandle)
    {
    case 11:
        d = EyeVec3(v, 0, 0);
        break;
    case 12:
        d = EyeVec3(0, v, 0);
        break;
    case 13:
        d = EyeVec3(0, 0, v);
        break;
    case 14:
        d = EyeVec3(v, v, 0);
        break;
    case 15:
        d = EyeVec3(0, v, v);
        break;
    case 16:
        d = EyeVec3(v, 0, v);
        break;
    // Handle 17, the uniform one, scales all three axes.
    default:
        d = EyeVec3(v, v, v);
        break;
    }
    if (rSnap.m_bScale)
        for (int i = 0; i < 3; ++i)
            d[i] = Snap(d[i], rSnap.m_fScaleUnits);
    m_strRelativeText = Format3("r[%4.2f, %4.2f, %4.2f]", d);
    for (const STransformTarget& r : m_vTargets)
    {
        if (IsMovedByAncestor(r.m_pObject, false))
            continue;
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(r.m_pObject))
        {
            // An anchor's handles stretch by this move's share of the drag (1 % per pixel).
            if (dy != 0.0f)
                BeginChange();
            // This passes the step's own movement, because the target holds no start length for
            // the handles to be computed from.
            if (m_bChangeBegun)
                pPoint->ScaleHandles(dy * 0.1f);
            continue;
        }
        // The step is a quarter of the largest scale component, so large and small objects respond
        // alike. For a scale of (2,1,1) f is 0.5, and 20 pixels on the x handle give 2 + 2 * 0.5 =
        // 3. If the largest component is 0 the factor is 1, since otherwise such an object could
        // never be scaled up.
        const float fLargest = std::max({r.m_vScale.x, r.m_vScale.y, r.m_vScale.z});
        const float f = fLargest == 0.0f ? 1.0f : 0.25f * fLargest;
        const EyeVec3 vNew = r.m_vScale + d * f;
        m_strAbsoluteText = Format3("a[%4.2f, %4.2f, %4.2f]", vNew);
        if (vNew != r.m_vScale)
            BeginChange();
        if (m_bChangeBegun)
            r.m_pObject->SetScale(vNew);
    }
    RefreshPropertyBar();
}

void CTransformManipulator::PlaceAtPoint(const EyeVec3& vPoint, const EyeVec3& vViewDirection,
                                         EyeDisplayObject* pPicked, const float* afRay)
{
    // The targets serve here as a list of objects; their recorded start values are neither used
    // nor updated.
    for (const STransformTarget& r : m_vTargets)
    {
        if (CAnchor* pAnchor = dynamic_cast<CAnchor*>(r.m_pObject);
            pAnchor != nullptr && pAnchor->GetNode() != nullptr)
        {
            // An anchor with a node handles the placement itself and is skipped for the
            // OnManipulate call below.
            pAnchor->PlaceAtPoint(vPoint, false);
            continue;
        }
        if (CControlPoint* pPoint = dynamic_cast<CControlPoint*>(r.m_pObject))
            pPoint->MoveTo(vPoint);
        else
        {
            // The point is given in world space while SetTranslation works in the parent's, so it
            // is taken back through the parent first.
            const EyeMatrix4 mParent = r.m_pObject->GetParentMatrix();
            r.m_pObject->SetTranslation(Inverse(mParent).TransformPoint(vPoint));
        }
        r.m_pObject->OnManipulate(vPoint, 0, vViewDirection, pPicked, afRay);
    }
}

void CTransformManipulator::OrientAxisToVector(const EyeVec3& vLocalAxis, const EyeVec3& vVector)
{
    for (const STransformTarget& r : m_vTargets)
    {
        if (!IsMovable(r.m_pObject) || !HasRotation(r.m_pObject))
            continue;
        // Only the parent's directions matter for a rotation, so its translation and scale are
        // removed before it is inverted.
        EyeMatrix4 mParent(r.m_pObject->GetParentMatrix().ToMatrix3());
        mParent.Orthonormalize();
        // The local rotation that, seen through the parent, turns the axis onto the vector.
        const EyeMatrix4 mLocal = Mul(RotationToVector(vLocalAxis, vVector), Inverse(mParent));
        const EyeAxisAngle s = mLocal.ToAxisAngle();
        // This replaces the object's rotation instead of adding to it. Under a parent without
        // rotation it is simply the turn from the axis to the vector.
        r.m_pObject->SetRotation(s.vAxis, s.fAngle);
    }
}

// Both lists hold plain pointers, so an object has to be removed here before it is destroyed. If
// targets remain, a running drag continues with them; when the last one goes, the handles are
// cleared and the drag stops.
void CTransformManipulator::RemoveTarget(const EyeDisplayObject* pObject)
{
    std::erase_if(m_vTargets, [pObject](const STransformTarget& r) { return r.m_pObject == pObject; });
    std::erase(m_vSelection, pObject);
    if (m_vTargets.empty())
    {
        m_vHandleSegments.clear();
        m_nActiveHandle = 0;
    }
}

std::string CTransformManipulator::GetHoverText() const
{
    if (m_nHoveredHandle == 0)
        return std::string();
    // The index is the coordinate system number used throughout: 0 global, 1 parent, 2 local. It
    // is clamped below so that a value outside this range cannot read past the table.
    static const char* const c_aszSystems[3] = {"global", "parent", "local"};
    const char* szSystem = c_aszSystems[std::clamp(m_nCoordinateSystem, 0, 2)];
    char sz[160];
    // Scaling acts along the object's own axes whatever system is chosen, and the text says so:
    // "parent (using local for scale): scale [x]".
    if (IsScaleMode() && m_nCoordinateSystem != 2)
        std::snprintf(sz, sizeof(sz), "%s (using local for scale): %s", szSystem,
                      GetHandleName(m_nHoveredHandle));
    else
        std::snprintf(sz, sizeof(sz), "%s: %s", szSystem, GetHandleName(m_nHoveredHandle));
    return sz;
}
