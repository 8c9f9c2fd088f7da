/*
 * Implements a sphere or capsule whose whole state lives in named properties and the object's
 * transform. SetShape turns two points into radius, type, height and a matrix, and
 * GetCollisionInfo goes the other way, so both must agree that the matrix's third row is the
 * capsule's axis. Compute derives the bounding box from the same properties. Draw shows the shape
 * as lines in pass 0 and as a translucent body in the other passes, both through DrawShape and one
 * quadric made on first use. A table of functions filled at program start lets other code create
 * and handle these objects through pointers.
 */
#include "scene/CollisionObject.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/OpenGL.h"

#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr const char* c_szType = "Collision object:Type";
constexpr const char* c_szRadius = "Collision object:Radius";
constexpr const char* c_szHeight = "Collision object:Height";
constexpr const char* c_szUserData = "Collision object:User data";
constexpr int c_nSphereSlices = 12;

// The initialiser runs for its side effect of filling the table during static initialisation; the
// bool merely gives it something to initialise. Table entries for this class must be in place
// before a model asks for a collision object.
const bool s_bCollisionObjectRegistered = []()
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    rTable.m_pfnCreateCollisionObject = [](CTreeModel* pModel) -> CCollisionObject*
    { return new CCollisionObject(pModel); };
    rTable.m_pfnCollisionObject = [](CCollisionObject* pObject) -> EyeDisplayObject* { return pObject; };
    rTable.m_pfnCollisionCoreData = [](CCollisionObject* pObject, EyeVec3& vCentre, float& fRadius,
                                       bool& bCapsule, EyeVec3& vCentre2, std::string& strUserData)
    { pObject->GetCollisionInfo(vCentre, fRadius, bCapsule, vCentre2, strUserData); };
    rTable.m_pfnSetCollisionShape = [](CCollisionObject* pObject, const EyeVec3& vCentre, float fRadius,
                                       bool bCapsule, const EyeVec3& vEnd)
    { pObject->SetShape(vCentre, fRadius, bCapsule, vEnd); };
    rTable.m_pfnScaleCollisionObject = [](CCollisionObject* pObject, float fFactor)
    { pObject->Scale(fFactor); };
    return true;
}();
} // namespace

CCollisionObject::CCollisionObject(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    if (EyeProperty* pType = CreateProperty(c_szType, EyeProperty::eInteger, true))
    {
        pType->SetChoices({"Sphere", "Capsule"});
        pType->SetInt(0);
    }
    if (EyeProperty* pRadius = CreateProperty(c_szRadius, EyeProperty::eReal, true))
        pRadius->SetReal(5.0);
    if (EyeProperty* pHeight = CreateProperty(c_szHeight, EyeProperty::eReal, true))
    {
        pHeight->SetClamp(0.1f, FLT_MAX);
        pHeight->SetReal(10.0);
    }
    CreateProperty(c_szUserData, EyeProperty::eString, true);
    CreateTransformProperties(true, true, false);
    // The box and the editable rows follow from the defaults.
    Update();
}

CCollisionObject::~CCollisionObject()
{
    ReleaseResources();
}

void CCollisionObject::ReleaseResources()
{
    if (m_pQuadric != nullptr)
    {
        gluDeleteQuadric(m_pQuadric);
        // Cleared so that a second release does nothing and the next Draw makes a new quadric.
        m_pQuadric = nullptr;
    }
}

void CCollisionObject::SetSelected(bool bSelected)
{
    EyeDisplayObject::SetSelected(bSelected);
    if (bSelected)
        SetHidden(false);
}

EyeGuid CCollisionObject::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0xD5, 0x4E, 0xFD, 0x46, 0x2F, 0x64, 0xB3, 0x4F,
                                               0x84, 0x44, 0x39, 0x0F, 0x96, 0xBE, 0xD4, 0x66};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CCollisionObject::GetClassName() const
{
    return "Collision";
}

float CCollisionObject::GetRealValue(const char* szName, float fDefault) const
{
    EyeProperty* pProperty = FindProperty(szName);
    return pProperty != nullptr ? float(pProperty->GetReal()) : fDefault;
}

bool CCollisionObject::IsCapsule() const
{
    EyeProperty* pType = FindProperty(c_szType);
    return pType != nullptr && pType->GetInt() == 1;
}

void CCollisionObject::Compute()
{
    EyeDisplayObject::Compute();
    EyeProperty* pType = FindProperty(c_szType);
    EyeProperty* pRadius = FindProperty(c_szRadius);
    EyeProperty* pHeight = FindProperty(c_szHeight);
    if (pType == nullptr || pRadius == nullptr || pHeight == nullptr)
        return;
    const bool bCapsule = pType->GetValue().GetInt() == 1;
    // The type counts as well, because switching it changes the box while radius and height stay
    // the same.
    if (pType->IsModified() || pRadius->IsModified() || pHeight->IsModified())
    {
        const float r = pRadius->GetValue().GetFloat();
        EyeVec3 vMin(-r, -r, -r), vMax(r, r, r);
        if (bCapsule)
        {
            // The origin is the centre of the lower sphere, not the middle of the capsule: radius
            // 5 and height 10 give z from -5 to 15.
            vMax.z = r + pHeight->GetValue().GetFloat();
            if (vMin.z > vMax.z)
                std::swap(vMin.z, vMax.z);
        }
        SetBoundingBox(EyeBounds(vMin, vMax));
    }
    // A sphere does not use the height, so its row is locked, but the value stays for a later
    // switch to a capsule.
    pHeight->SetEditable(bCapsule);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// For a sphere vEnd is ignored and the height property keeps its value. The transform is built
// completely in a local matrix and handed over once at the end.
void CCollisionObject::SetShape(const EyeVec3& vCentre, float fRadius, bool bCapsule, const EyeVec3& vEnd)
{
    if (EyeProperty* pRadius = FindProperty(c_szRadius))
        pRadius->SetReal(fRadius);
    if (EyeProperty* pType = FindProperty(c_szType))
        pType->SetInt(bCapsule ? 1 : 0);
    EyeMatrix4 cMatrix;
    if (bCapsule)
    {
        EyeVec3 d = vEnd - vCentre;
        const float fLength = d.Length();
        if (EyeProperty* pHeight = FindProperty(c_szHeight))
            pHeight->SetReal(fLength);
        // A capsule of no length keeps the upward axis.
        d = fLength > 0.0f ? d * (1.0f / fLength) : EyeVec3(0.0f, 0.0f, 1.0f);
        // The first axis is d x (1, 0, 0); along X that is zero, and d x (0, 1, 0) takes its place.
        EyeVec3 vX = d.Cross(EyeVec3(1.0f, 0.0f, 0.0f));
        // The length of this product is the sine of the angle between d and the X axis, so a tiny
        // value means the two are nearly parallel and the direction of vX would be mostly rounding
        // error.
        if (vX.Length() < 1e-6f)
            vX = d.Cross(EyeVec3(0.0f, 1.0f, 0.0f));
        const EyeVec3 vY = d.Cross(vX);
        const EyeVec3 avAxes[3] = {vX, vY, d};
        // The axes go into the rows, with the capsule's direction in row 2, where GetCollisionInfo
        // reads it. For d = (0, 0, 1) the rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 1), a
        // right-handed frame.
        for (int nAxis = 0; nAxis < 3; ++nAxis)
            for (int k = 0; k < 3; ++k)
                cMatrix(nAxis, k) = avAxes[nAxis][k];
        // vX and vY are at right angles to d but shorter than 1 unless d is at right angles to the
        // reference axis, so they still need scaling to unit length.
        cMatrix.Orthonormalize();
    }
    cMatrix.SetTranslation(vCentre);
    SetFromMatrix(cMatrix);
}

void CCollisionObject::GetCollisionInfo(EyeVec3& rvPosition, float& rfRadius, bool& rbCapsule,
                                        EyeVec3& rvPosition2, std::string& rstrUserData)
{
    // The fallback values here and below repeat the constructor's defaults of 5 and 10; change
    // them together.
    rfRadius = GetRealValue(c_szRadius, 5.0f);
    EyeProperty* pUserData = FindProperty(c_szUserData);
    rstrUserData = pUserData != nullptr ? pUserData->GetString() : std::string();
    rbCapsule = IsCapsule();
    EyeMatrix4 cMatrix;
    GetMatrix(cMatrix);
    rvPosition = cMatrix.GetTranslation();
    // A sphere reports its centre twice, so the second point is filled in either case.
    rvPosition2 = rvPosition;
    if (rbCapsule)
    {
        const EyeVec3 vAxis(cMatrix(2, 0), cMatrix(2, 1), cMatrix(2, 2));
        rvPosition2 = rvPosition + vAxis * GetRealValue(c_szHeight, 10.0f);
    }
}

// Scales about the scene's origin, not about the object: with factor 2 a sphere of radius 5 at (1,
// 2, 3) becomes one of radius 10 at (2, 4, 6). The height is scaled for spheres too, so that it
// still fits if the type changes later.
void CCollisionObject::Scale(float fFactor)
{
    if (EyeProperty* pRadius = FindProperty(c_szRadius))
        pRadius->SetReal(pRadius->GetReal() * fFactor);
    if (EyeProperty* pHeight = FindProperty(c_szHeight))
        pHeight->SetReal(pHeight->GetReal() * fFactor);
    SetTranslation(GetTranslation() * fFactor);
}

int32_t CCollisionObject::GetCylinderStacks(float fHeight, float fRadius)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative radii.
    if (!(fRadius > 0.0f))
        return 1;
    // This comes to three stacks per radius of height: height 10 and radius 5 give 6, while height
    // 3 and radius 5 give 1.8 and so a single stack. The upper limit bounds the work for long,
    // thin capsules, such as height 10000 with radius 1.
    const float fStacks = fHeight * 12.0f / fRadius * 0.25f;
    const int32_t n = EyeTruncToInt(fStacks);
    return n < 2 ? 1 : std::min(n, 4096);
}

void CCollisionObject::DrawBoundingBox(SViewState*, bool) {}

// Emits the shape in local coordinates, so the object's matrix must already be in the model view.
// Colour, polygon mode and lighting are the caller's. The caller must also have pushed
// GL_ENABLE_BIT, because the clip plane is left enabled here.
void CCollisionObject::DrawShape()
{
    glUseProgram(0);
    if (GLEW_ARB_multisample)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    const float r = GetRealValue(c_szRadius, 5.0f);
    if (!IsCapsule())
    {
        gluSphere(m_pQuadric, r, c_nSphereSlices, c_nSphereSlices);
        return;
    }
    const float h = GetRealValue(c_szHeight, 10.0f);
    // gluCylinder runs from z = 0 to z = h and leaves its ends open; the half spheres close them.
    gluCylinder(m_pQuadric, r, r, h, c_nSphereSlices, GetCylinderStacks(h, r));
    // The two half spheres: clip plane 0 keeps z <= 0 of the lower one and z >= 0 of the upper one.
    glEnable(GL_CLIP_PLANE0);
    const double adLower[4] = {0.0, 0.0, -1.0, 0.0};
    glClipPlane(GL_CLIP_PLANE0, adLower);
    gluSphere(m_pQuadric, r, c_nSphereSlices, c_nSphereSlices);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, h);
    const double adUpper[4] = {0.0, 0.0, 1.0, 0.0};
    // A clip plane is transformed by the model view in force at this call, so it must follow the
    // translation to cut at the upper centre, z = h.
    glClipPlane(GL_CLIP_PLANE0, adUpper);
    gluSphere(m_pQuadric, r, c_nSphereSlices, c_nSphereSlices);
    glPopMatrix();
}

void CCollisionObject::Draw(SViewState* pView, bool bPicking)
{
    if (pView == nullptr || bPicking || IsHiddenOrIsolated())
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender()))
        return;
    if (pView->m_bLeaveOutSceneObjects)
        return;
    const float afColor[3] = {IsSelected() ? 1.0f : 0.86f, IsSelected() ? 1.0f : 0.49f,
                              IsSelected() ? 0.0f : 0.86f};
    // Made at the first drawing and kept for later frames; gluNewQuadric returns null when memory
    // runs out.
    if (m_pQuadric == nullptr)
        m_pQuadric = gluNewQuadric();
    if (m_pQuadric == nullptr)
        return;
    if (pView->m_nObjectPass == 0)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_ALPHA_TEST);
        glLineWidth(1.0f);
        if (GLEW_ARB_multisample)
        {
            glEnable(GL_MULTISAMPLE);
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        }
        if (pView->m_bPickRender)
        {
            // Picks get solid white without lines, so a hit inside the outline counts as well.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            DrawShape();
            // The pick image replaced the view's picture: the view is drawn again.
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestFullRedraw();
        }
        else
        {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glColor4f(afColor[0], afColor[1], afColor[2], 1.0f);
            DrawShape();
        }
        glPopAttrib();
        return;
    }
    // The translucent body.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_CULL_FACE);
    // Dropping the faces turned away keeps the far side from blending through the near one.
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The negative offset pulls the filled faces slightly nearer in depth, which avoids flicker
    // against surfaces at the same depth.
    glPolygonOffset(-1.0f, -2.0f);
    const float afAmbient[4] = {0.0f, 0.0f, 0.0f, 0.4f};
    // With lighting on, the alpha of the result comes from the diffuse material, so this 0.4 sets
    // the translucency.
    const float afDiffuse[4] = {afColor[0], afColor[1], afColor[2], 0.4f};
    const float afSpecular[4] = {0.9f, 0.9f, 0.9f, 0.4f};
    // Half the colour is emitted, so the parts facing away from the light keep their hue.
    const float afEmission[4] = {0.5f * afColor[0], 0.5f * afColor[1], 0.5f * afColor[2], 0.4f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
    DrawShape();
    glPopAttrib();
}
