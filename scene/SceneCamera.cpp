#include "scene/SceneCamera.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/geometry/BoxOutline.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// The render sizes of "Render:Resolution" 0 to 4.
constexpr int32_t c_aanRenderSizes[5][2] = {
    {640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}, {7680, 4320}};
// The export edge lengths of "Export:Resolution" 0 to 3.
constexpr int32_t c_anExportSizes[4] = {1024, 2048, 4096, 8192};
constexpr int32_t c_nLargestCustomSize = 1073741823;

void SetEmptyRectangle(float afRectangle[6])
{
    for (int i = 0; i < 3; ++i)
    {
        afRectangle[i] = FLT_MAX;
        afRectangle[i + 3] = -FLT_MAX;
    }
}

bool IsNamed(EyeProperty* pProperty, const char* szName)
{
    return pProperty != nullptr && pProperty->GetName() == szName;
}

const bool s_bSceneCameraRegistered = []()
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    rTable.m_pfnCreateSceneCamera = [](CTreeModel* pModel, bool bOrthographic) -> CSceneCamera*
    { return new CSceneCamera(pModel, bOrthographic); };
    rTable.m_pfnSceneCameraObject = [](CSceneCamera* pCamera) -> EyeDisplayObject* { return pCamera; };
    return true;
}();
} // namespace

CSceneCamera::CSceneCamera(CTreeModel* pModel, bool bOrthographic)
    : m_pTreeModel(pModel), m_nKind(bOrthographic ? eKindOrthographic : eKindPerspective)
{
    SetName("Capture Object");
    auto Real = [this](const char* szName, float fDefault, float fMinimum)
    {
        EyeProperty* pProperty = CreateProperty(szName, EyeProperty::eReal, true);
        if (pProperty != nullptr)
        {
            pProperty->SetClamp(fMinimum, FLT_MAX);
            pProperty->SetReal(fDefault);
        }
    };
    auto Choice = [this](const char* szName, const std::vector<std::string>& vNames, int32_t nDefault)
    {
        EyeProperty* pProperty = CreateProperty(szName, EyeProperty::eInteger, true);
        if (pProperty != nullptr)
        {
            pProperty->SetChoices(vNames);
            pProperty->SetInt(nDefault);
        }
    };
    auto Size = [this](const char* szName, int32_t nDefault)
    {
        EyeProperty* pProperty = CreateProperty(szName, EyeProperty::eInteger, true);
        if (pProperty != nullptr)
        {
            pProperty->SetClamp(1, c_nLargestCustomSize);
            if (nDefault > 0)
                pProperty->SetInt(nDefault);
        }
    };
    auto Command = [this](const char* szName) { CreateProperty(szName, EyeProperty::eBoolean, true); };

    Choice("Settings:Type", {"Perspective", "Ortho"}, m_nKind);
    Real("Settings:Width", 5.0f, 0.0f);
    Real("Settings:Height", 5.0f, 0.0f);
    Real("Settings:Depth", 2.0f, 0.0f);
    Real("Settings:FOV", 45.0f, 0.1f);
    Real("Settings:Near", 0.01f, 0.0f);
    Real("Settings:Far", 100.0f, 0.0f);
    Choice("Overlay:Show", {"When selected", "Always", "Never"}, 0);
    if (EyeProperty* pSize = CreateProperty("Overlay:Size", EyeProperty::eReal, true))
    {
        pSize->SetClamp(0.0f, 1.0f);
        pSize->SetReal(0.2);
    }
    Choice("Export:Resolution", {"1024", "2048", "4096", "8192", "Custom"}, 0);
    Size("Export:Custom resolution", 512);
    Command("Export:Export material...");
    Choice("Render:Resolution",
           {"480p (640x480)", "720p (1280x720)", "1080p (1920x1080)", "4K (3840x2160)", "8K (7680x4320)",
            "Custom"},
           2);
    // The custom render size has no value of its own until the user sets one (it reads as 1).
    Size("Render:Width", 0);
    Size("Render:Height", 0);
    Command("Render:Render photo...");
    Command("Render:Export image...");
    CreateTransformProperties(true, true, false);

    SetEmptyRectangle(m_afNearRectangle);
    SetEmptyRectangle(m_afFarRectangle);
    SetBoundingBox(EyeBounds(EyeVec3(1.0f, 1.0f, 1.0f), EyeVec3(-1.0f, -1.0f, -1.0f)));
}

CSceneCamera::~CSceneCamera() = default;

EyeGuid CSceneCamera::GetClassGuid() const
{
    // Bytes in memory order: 51 ec 15 7c 14 d7 fe 47 96 10 c4 c3 81 73 89 65.
    return EyeGuid{0x7c15ec51, 0xd714, 0x47fe, {0x96, 0x10, 0xc4, 0xc3, 0x81, 0x73, 0x89, 0x65}};
}

std::string CSceneCamera::GetClassName() const
{
    return "SceneCamera";
}

float CSceneCamera::ReadReal(const char* szName, float fDefault) const
{
    EyeProperty* pProperty = FindProperty(szName);
    return pProperty != nullptr ? float(pProperty->GetReal()) : fDefault;
}

int32_t CSceneCamera::ReadInt(const char* szName, int32_t nDefault) const
{
    EyeProperty* pProperty = FindProperty(szName);
    return pProperty != nullptr ? pProperty->GetInt() : nDefault;
}

void CSceneCamera::GetRenderSize(int32_t& rnWidth, int32_t& rnHeight)
{
    const int32_t nChoice = ReadInt("Render:Resolution", 2);
    if (nChoice >= 0 && nChoice < 5)
    {
        rnWidth = c_aanRenderSizes[nChoice][0];
        rnHeight = c_aanRenderSizes[nChoice][1];
        return;
    }
    rnWidth = ReadInt("Render:Width", 1);
    rnHeight = ReadInt("Render:Height", 1);
}

float CSceneCamera::GetAspectRatio()
{
    if (m_nKind == eKindOrthographic)
    {
        const float fWidth = ReadReal("Settings:Width", 5.0f), fHeight = ReadReal("Settings:Height", 5.0f);
        return fHeight > 0.0f ? fWidth / fHeight : 1.0f;
    }
    int32_t nWidth = 1, nHeight = 1;
    GetRenderSize(nWidth, nHeight);
    return nHeight > 0 ? float(nWidth) / float(nHeight) : 1.0f;
}

void CSceneCamera::GetOutputSize(int32_t& rnWidth, int32_t& rnHeight)
{
    if (m_nKind != eKindOrthographic)
    {
        GetRenderSize(rnWidth, rnHeight);
        return;
    }
    const int32_t nChoice = ReadInt("Export:Resolution", 0);
    const int32_t e =
        nChoice >= 0 && nChoice < 4 ? c_anExportSizes[nChoice] : ReadInt("Export:Custom resolution", 512);
    const float a = GetAspectRatio();
    rnWidth = e;
    rnHeight = e;
    if (a > 1.0f)
        rnHeight = int32_t(float(e) / a);
    else if (a < 1.0f)
        rnWidth = int32_t(float(e) * a);
}

void CSceneCamera::Compute()
{
    const int32_t nKind = ReadInt("Settings:Type", m_nKind);
    const bool bKindChanged = nKind != m_nKind;
    m_nKind = nKind;
    m_fWidth = ReadReal("Settings:Width", 5.0f);
    m_fHeight = ReadReal("Settings:Height", 5.0f);
    m_fDepth = ReadReal("Settings:Depth", 2.0f);

    const float a = GetAspectRatio();
    const float t = std::tan(ReadReal("Settings:FOV", 45.0f) * 0.5f * float(M_PI) / 180.0f);
    const float n = ReadReal("Settings:Near", 0.01f), f = ReadReal("Settings:Far", 100.0f);
    const float afNear[6] = {-t * n * a, n, -t * n, t * n * a, n, t * n};
    const float afFar[6] = {-t * f * a, f, -t * f, t * f * a, f, t * f};
    std::memcpy(m_afNearRectangle, afNear, sizeof(afNear));
    std::memcpy(m_afFarRectangle, afFar, sizeof(afFar));

    EyeDisplayObject::Compute();
    // The rows shown depend on the kind.
    if (bKindChanged && g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    RequestRedraw();
}

bool CSceneCamera::IsDrivingProperty(EyeProperty* pProperty)
{
    if (IsNamed(pProperty, "Export:Export material...") || IsNamed(pProperty, "Render:Export image...") ||
        IsNamed(pProperty, "Render:Render photo..."))
        return true;
    return EyeDisplayObject::IsDrivingProperty(pProperty);
}

bool CSceneCamera::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    const bool bOrthographic = m_nKind == eKindOrthographic;
    if (strName == "Export:Custom resolution")
        return bOrthographic && ReadInt("Export:Resolution", 0) == 4;
    if (strName == "Render:Width" || strName == "Render:Height")
        return !bOrthographic && ReadInt("Render:Resolution", 2) == 5;
    for (const char* szName : {"Settings:FOV", "Settings:Near", "Settings:Far", "Render:Resolution",
                               "Render:Render photo...", "Render:Export image..."})
        if (strName == szName)
            return !bOrthographic;
    for (const char* szName : {"Settings:Width", "Settings:Height", "Settings:Depth", "Export:Resolution",
                               "Export:Export material..."})
        if (strName == szName)
            return bOrthographic;
    return true;
}

bool CSceneCamera::ShowsProperty(EyeProperty* pProperty)
{
    return IsPropertyVisible(pProperty);
}

bool CSceneCamera::ContributesToBounds()
{
    return false;
}

void CSceneCamera::DrawBoundingBox(SViewState*, bool) {}

void CSceneCamera::Draw(SViewState* pView, bool bPicking)
{
    if (pView == nullptr || bPicking)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender()))
        return;
    glLineWidth(g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f);
    glUseProgram(0);
    // Nothing in the second object pass or in a view that looks through this camera.
    if (pView->m_nObjectPass == 1 || pView->m_pSceneCamera == this)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    m_fIconScale = pView->m_f3dIconScale;
    if (m_nKind == eKindOrthographic)
        DrawOrthographicFrame(IsSelected());
    else
        DrawPerspectiveFrame(IsSelected());
    glPopAttrib();
}

void CSceneCamera::DrawOrthographicFrame(bool bSelected)
{
    const float afMin[3] = {-m_fWidth * 0.5f, 0.0f, -m_fDepth * 0.5f};
    const float afMax[3] = {m_fWidth * 0.5f, m_fHeight, m_fDepth * 0.5f};
    // The captured box, highlighted while selected; the bounds grow by 2% of its largest edge.
    if (bSelected)
    {
        const float fGrow = 0.02f * std::max(m_fWidth, std::max(m_fHeight, m_fDepth));
        SetBoundingBox(EyeBounds(EyeVec3(afMin[0] - fGrow, afMin[1] - fGrow, afMin[2] - fGrow),
                                 EyeVec3(afMax[0] + fGrow, afMax[1] + fGrow, afMax[2] + fGrow)));
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    }
    DrawBoxOutline(afMin, afMax);
}

void CSceneCamera::DrawPerspectiveFrame(bool bSelected)
{
    const float s = m_fIconScale;
    SetBoundingBox(EyeBounds(EyeVec3(-s, -s, -s), EyeVec3(s, s, s)));
    if (m_afFarRectangle[0] > m_afFarRectangle[3])
        return;
    if (bSelected)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    const float fNear = ReadReal("Settings:Near", 0.01f), fFar = ReadReal("Settings:Far", 100.0f);
    const float d = std::fabs((fFar - fNear) * 0.001f);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(d, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, d);
    glEnd();
    auto Loop = [](const float r[6])
    {
        glBegin(GL_LINE_LOOP);
        glVertex3f(r[3], r[1], r[5]);
        glVertex3f(r[0], r[1], r[5]);
        glVertex3f(r[0], r[1], r[2]);
        glVertex3f(r[3], r[1], r[2]);
        glEnd();
    };
    Loop(m_afNearRectangle);
    Loop(m_afFarRectangle);
    // Lines from the eye to the far rectangle's corners.
    const float* r = m_afFarRectangle;
    const float afCorners[4][3] = {
        {r[3], r[1], r[5]}, {r[0], r[1], r[5]}, {r[0], r[1], r[2]}, {r[3], r[1], r[2]}};
    glBegin(GL_LINES);
    for (const auto& rCorner : afCorners)
    {
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3fv(rCorner);
    }
    glEnd();
}
