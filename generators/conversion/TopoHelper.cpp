#include "generators/conversion/TopoHelper.h"

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeGuid.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/ViewState.h"
#include "generators/conversion/ConversionToolsNode.h"
#include "generators/conversion/TopoHelperIcons.h"
#include "model/graph/Node.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/NodeServices.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

namespace
{
// The little-endian bytes of 0x4B95F6AD73C44E79 followed by those of 0xA60884D17856C8BE.
const uint8_t c_aTopoHelperClassGuid[16] = {0x79, 0x4E, 0xC4, 0x73, 0xAD, 0xF6, 0x95, 0x4B,
                                            0xBE, 0xC8, 0x56, 0x78, 0xD1, 0x84, 0x08, 0xA6};

// The edge of the icon in pixels at a size of 1, and the dot drawn in its place when its picture is missing.
constexpr float c_fIconPixels = 40.0f;
constexpr float c_fMissingIconDot = 9.0f;

// The placement the helpers' copy button keeps, shared by every helper of the program.
struct SHelperPlacement
{
    EyeVec3 m_vPosition;
    EyeAxisAngle m_cRotation;
    bool m_bStored = false;
};
SHelperPlacement s_sHelperClipboard;
} // namespace

CTopoHelper::CTopoHelper(CNode* pNode, int32_t nIndex, float fScale, const float afColour[3])
    : m_pNode(pNode), m_nIndex(nIndex), m_fScale(fScale)
{
    std::copy(afColour, afColour + 3, m_afColour);
    SetName("Conversion Tools Helper");
    // Making the transform reports a change: it is no move of the point.
    m_pCenterProperty = CreateProperty("Actions:Center", EyeProperty::eBoolean, false);
    m_pCopyProperty = CreateProperty("Actions:Copy placement", EyeProperty::eBoolean, false);
    m_pPasteProperty = CreateProperty("Actions:Paste placement", EyeProperty::eBoolean, false);
    m_bMoving = true;
    CreateTransformProperties(true, true, false);
    m_bMoving = false;
    SetBoundingBox(EyeBounds(EyeVec3(-1.0f, -1.0f, -1.0f), EyeVec3(1.0f, 1.0f, 1.0f)));
    m_cMessages.Add(3, static_cast<CGrovixBaseObject*>(this));
}

CTopoHelper::~CTopoHelper()
{
    // A selected helper is edited in the property bar, which lets go of it first.
    if (g_sNodeServices.m_pfnReleaseShownProperties != nullptr)
        g_sNodeServices.m_pfnReleaseShownProperties(this, true);
    if (m_pNode != nullptr)
        m_pNode->OnHelperDeleted(m_nIndex);
    if (m_pDisplaySystem != nullptr)
        m_pDisplaySystem->ForgetObject(this);
}

EyeGuid CTopoHelper::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aTopoHelperClassGuid);
}

std::string CTopoHelper::GetClassName() const
{
    return "Conversion Tools Helper";
}

void CTopoHelper::OnTransformChanged(bool bFromParent)
{
    EyeDisplayObject::OnTransformChanged(bFromParent);
    if (m_bMoving || m_pNode == nullptr)
        return;
    if (auto* pConverter = dynamic_cast<CConversionToolsNode*>(m_pNode))
        if (const EyeVec3* pPoint = pConverter->GetRegionPoint(m_nIndex))
            m_vBeforeMove = *pPoint;
    m_pNode->OnHelperMoved(m_nIndex, GetTranslation());
    m_pNode->OrientHelper(m_nIndex);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTopoHelper::SetSelected(bool bSelected)
{
    const bool bWasSelected = IsSelected();
    EyeDisplayObject::SetSelected(bSelected);
    if (bSelected && !bWasSelected && m_pNode != nullptr)
        m_pNode->OrientHelper(m_nIndex);
}

void CTopoHelper::OnManipulate(const EyeVec3& vPoint, uint32_t uFlags, const EyeVec3& vViewDirection,
                               EyeDisplayObject* pPicked, const float* pafRay)
{
    EyeDisplayObject::OnManipulate(vPoint, uFlags, vViewDirection, pPicked, pafRay);
    auto* pConverter = dynamic_cast<CConversionToolsNode*>(m_pNode);
    EyeVec3* pPoint = pConverter != nullptr ? pConverter->GetRegionPoint(m_nIndex) : nullptr;
    if (pafRay == nullptr || pPoint == nullptr)
        return;
    // The click has put the helper on the surface under the mouse; that is no place of the point's own:
    // the point goes back to where it was before the undo step records it.
    *pPoint = m_vBeforeMove;
    // Only a click on the converter or on the mesh it converts places the point: another object in
    // front of the mesh (or beside it) is not the tube the user aims into.
    CNode* pParent = m_pNode->GetParentNode();
    const bool bOwnMesh =
        pPicked != nullptr &&
        (pPicked == m_pNode ||
         (pParent != nullptr && (pPicked == pParent || pPicked == pParent->GetSpineOwner())));
    const EyeVec3 vStart(pafRay[0], pafRay[1], pafRay[2]);
    EyeVec3 vDirection = EyeVec3(pafRay[3], pafRay[4], pafRay[5]) - vStart;
    EyeVec3 vCentre;
    if (vDirection.Length() > 0.0f)
        vDirection.Normalize();
    if (!bOwnMesh || vDirection.Length() == 0.0f ||
        !pConverter->PlaceHelperOnMesh(vStart, vDirection, vCentre))
    {
        MoveQuietly(pConverter->m_avPointWorld[static_cast<size_t>(m_nIndex)]);
        return;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pNode, "place region point", false);
    // Reported to the node as a move by the user.
    SetTranslation(vCentre);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CTopoHelper::OnManipulationBegin()
{
    if (m_pNode != nullptr && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pNode, "move region point", false);
}

bool CTopoHelper::RecordsManipulationUndo()
{
    return false;
}

void CTopoHelper::OnPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty == nullptr ||
        (pProperty != m_pCenterProperty && pProperty != m_pCopyProperty && pProperty != m_pPasteProperty))
    {
        EyeDisplayObject::OnPropertyChanged(pProperty);
        return;
    }
    if (g_pSysApp != nullptr && g_pSysApp->IsRestoringUndo())
        return;
    if (pProperty == m_pCopyProperty)
    {
        s_sHelperClipboard.m_vPosition = GetTranslation();
        s_sHelperClipboard.m_cRotation = GetRotation();
        s_sHelperClipboard.m_bStored = true;
        return;
    }
    if (pProperty == m_pPasteProperty)
    {
        if (!s_sHelperClipboard.m_bStored)
            return;
        if (m_pNode != nullptr && g_pSysApp != nullptr)
            g_pSysApp->AddUndo(m_pNode, "paste region point", false);
        // Reported to the node as a move by the user.
        SetTranslation(s_sHelperClipboard.m_vPosition);
        SetRotation(s_sHelperClipboard.m_cRotation.vAxis, s_sHelperClipboard.m_cRotation.fAngle);
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
        return;
    }
    auto* pConverter = dynamic_cast<CConversionToolsNode*>(m_pNode);
    if (pConverter == nullptr)
        return;
    EyeVec3 vCentre;
    if (pConverter->CenterHelper(m_nIndex, vCentre))
    {
        EyePrintf(g_pSysApp, "<warning>No tube walls were found round the point; it stays where it is.\n");
        return;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pNode, "center region point", false);
    // Reported to the node as a move by the user.
    SetTranslation(vCentre);
}

bool CTopoHelper::IsDrivingProperty(EyeProperty* pProperty)
{
    return (pProperty != nullptr && (pProperty == m_pCenterProperty || pProperty == m_pCopyProperty ||
                                     pProperty == m_pPasteProperty)) ||
           EyeDisplayObject::IsDrivingProperty(pProperty);
}

bool CTopoHelper::ContributesToBounds()
{
    return false;
}

bool CTopoHelper::Supports3DRendering()
{
    return true;
}

void CTopoHelper::Draw(SViewState* pView, bool bPicking)
{
    if (pView == nullptr || m_pNode == nullptr)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsBeautyRender() || g_pSysApp->IsRenderingImage()))
        return;
    if (pView->m_bShadowRender || pView->m_bOffscreenSquareRender || pView->m_bLeaveOutSceneObjects)
        return;
    // Once per frame, over the finished scene.
    if (pView->m_nObjectPass != 1)
        return;
    const bool bPickPass = pView->m_bPickRender || bPicking;
    if (!bPickPass)
        m_bLastVisible = m_pNode->IsHelperVisible(m_nIndex);
    if (!m_bLastVisible)
        return;

    // The icon keeps its size on the screen: s is the world size of one pixel at the helper.
    const EyeVec3 c = GetLocalMatrix().GetTranslation();
    const EyeVec3 vRight(pView->m_afRight[0], pView->m_afRight[1], pView->m_afRight[2]);
    const EyeVec3 vUp(pView->m_afUp[0], pView->m_afUp[1], pView->m_afUp[2]);
    float s = pView->m_fPixelSize;
    const EyeVec3 d = c + vRight;
    GLdouble adC[3] = {}, adD[3] = {};
    if (gluProject(c.x, c.y, c.z, pView->m_adModelview, pView->m_adProjection, pView->m_anViewport, &adC[0],
                   &adC[1], &adC[2]) == GL_TRUE &&
        gluProject(d.x, d.y, d.z, pView->m_adModelview, pView->m_adProjection, pView->m_anViewport, &adD[0],
                   &adD[1], &adD[2]) == GL_TRUE)
    {
        const double fPixels = std::hypot(adD[0] - adC[0], adD[1] - adC[1]);
        if (fPixels > 0.0 && std::isfinite(fPixels))
            s = static_cast<float>(1.0 / fPixels);
    }
    const float fHalfEdge = s * 0.5f * c_fIconPixels * m_fScale;
    const EyeVec3 r = vRight * fHalfEdge;
    const EyeVec3 u = vUp * fHalfEdge;

    GLint nProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    // In front of everything, the mesh the point sits in too: the icon is written at the nearest depth,
    // so that a click on it picks the helper, not the geometry around it. Not in the pick pass while
    // the user navigates: the point the view turns about is then the surface under the cursor, and a
    // helper inside the mesh sits at its own depth behind it.
    const bool bInFront = !(bPickPass && g_pSysApp != nullptr && g_pSysApp->IsNavigating(0));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (bInFront)
    {
        glDepthFunc(GL_ALWAYS);
        glDepthRange(0.0, 0.0);
    }
    else
        glDepthFunc(GL_LEQUAL);
    EyeDisplayObject::DisableClipPlanes();
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // The clear corners of the picture neither show nor take a click (nor hide what is drawn after).
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(pView->m_afViewMatrix);

    glActiveTexture(GL_TEXTURE0);
    const bool bIcon = BindIcon();
    if (IsSelected())
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(m_afColour[0], m_afColour[1], m_afColour[2], 1.0f);
    if (bIcon)
    {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBegin(GL_QUADS);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(c.x + r.x + u.x, c.y + r.y + u.y, c.z + r.z + u.z);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(c.x - r.x + u.x, c.y - r.y + u.y, c.z - r.z + u.z);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(c.x - r.x - u.x, c.y - r.y - u.y, c.z - r.z - u.z);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(c.x + r.x - u.x, c.y + r.y - u.y, c.z + r.z - u.z);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    else
    {
        // Without its picture (a data folder without the file) the helper still shows as a dot.
        glPointSize(c_fMissingIconDot * m_fScale);
        glBegin(GL_POINTS);
        glVertex3f(c.x, c.y, c.z);
        glEnd();
    }
    // The point itself, at the centre of the icon.
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    glVertex3f(c.x, c.y, c.z);
    glEnd();

    glPopMatrix();
    if (bInFront)
        glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(nProgram));
}

bool CTopoHelper::BindIcon() const
{
    const std::vector<STopoHelperIcon>& vIcons = GetTopoHelperIcons();
    const size_t i = std::min(static_cast<size_t>(std::max(m_nIndex, 0)), vIcons.size() - 1);
    // Read once for the program and given back with the other icons when the main window closes.
    const std::string strFile = std::string("/../app_data/") + vIcons[i].m_szFile;
    const EyeTexture* pIcon = BindKindIcon(strFile.c_str());
    return pIcon != nullptr && pIcon->IsLoaded();
}

void CTopoHelper::DrawBoundingBox(SViewState*, bool) {}

void CTopoHelper::AddToActiveWindow()
{
    if (m_pDisplaySystem != nullptr || g_pSysApp == nullptr)
        return;
    EyeDisplaySystem* pDisplay = g_pSysApp->GetActiveDisplaySystem();
    if (pDisplay == nullptr || pDisplay->GetRootObjectList() == nullptr)
        return;
    m_pDisplaySystem = pDisplay;
    pDisplay->AddDisplayObject(this);
}

void CTopoHelper::MoveQuietly(const EyeVec3& vPosition)
{
    if (GetTranslation() == vPosition)
        return;
    m_bMoving = true;
    SetTranslation(vPosition);
    m_bMoving = false;
}

void CTopoHelper::TurnQuietly(const EyeMatrix3& matFrame)
{
    const EyeAxisAngle s = matFrame.ToAxisAngle();
    m_bMoving = true;
    SetRotation(s.vAxis, s.fAngle);
    m_bMoving = false;
}
