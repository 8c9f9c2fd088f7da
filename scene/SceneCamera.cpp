/*
 * Implements a scene camera object that is either perspective or orthographic and shows itself in
 * the viewport as a small model. Its settings live in named properties; Compute copies the kind
 * and the box size into members and rebuilds the frustum rectangles, and Draw later works from
 * those members. The size methods turn the resolution rows into pixel sizes and an aspect ratio,
 * which the frustum and the corner preview of DrawOverlay share. The command rows do not change
 * the camera: OnPropertyChanged hands them to the application as render requests. The model files
 * and their display lists are shared by all cameras and load at the first draw, so drawing needs a
 * current OpenGL context.
 */
#include "scene/SceneCamera.h"

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/ViewState.h"
#include "model/geometry/BoxOutline.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <QFile>
#include <QTextStream>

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
// Upper clamp of the three custom size rows; the lower clamp beside it is 1, so a size set through
// them stays positive.
constexpr int32_t c_nLargestCustomSize = 1073741823;

void SetEmptyRectangle(float afRectangle[6])
{
    // Indices 0 to 2 hold the minimum corner and 3 to 5 the maximum. Storing the minimum above the
    // maximum marks the rectangle as not computed yet, which DrawPerspectiveFrame tests before it
    // draws the frustum.
    for (int i = 0; i < 3; ++i)
    {
        afRectangle[i] = FLT_MAX;
        afRectangle[i + 3] = -FLT_MAX;
    }
}

bool IsCameraRowNamed(EyeProperty* pProperty, const char* szName)
{
    // A null property matches no name, so callers can pass on what they were given without a check
    // of their own.
    return pProperty != nullptr && pProperty->GetName() == szName;
}

// The camera models and their textures, shared by every camera and kept for the program's life.
struct SCameraModel
{
    // Set as soon as a load is attempted, whatever its outcome; m_bFileRead tells whether the
    // model file could be opened.
    bool m_bLoaded = false;
    bool m_bFileRead = false;
    uint32_t m_uiList = 0;
    EyeTexture m_cTexture;
};
SCameraModel& CameraModel(bool bOrthographic)
{
    // The function-local array is built at the first call; index 0 is the perspective model and
    // index 1 the orthographic one.
    static SCameraModel s_asModels[2];
    return s_asModels[bOrthographic ? 1 : 0];
}
// Indexed by selection: 0 for unselected, 1 for selected. A zero entry means that the list has not
// been made yet, and DrawCameraModel then skips it.
uint32_t g_auiMaterialLists[2] = {0, 0};

// Compiles a Wavefront OBJ file's triangles (positions, texture coordinates, normals) into the list,
// scaled to a unit diagonal; false, the list left empty, when the file cannot be read.
bool LoadCameraModel(uint32_t uiList, const std::string& strFile)
{
    const std::string strPath =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        "/../app_data/Scene Objects/" + strFile;
    QFile cFile(QString::fromStdString(strPath));
    if (!cFile.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        EyePrintf(g_pSysApp, "<error>INTERNAL ERRROR: Failed to locate camera model at '%s'.\n",
                  strPath.c_str());
        return false;
    }
    std::vector<EyeVec3> vPositions, vNormals;
    std::vector<std::array<float, 2>> vTexCoords;
    struct SCorner
    {
        // Zero-based indices into the three arrays; -1 stands for a part that the face does not
        // give.
        int p = -1, t = -1, n = -1;
    };
    std::vector<SCorner> vCorners;
    QTextStream cStream(&cFile);
    EyeBounds cBounds;
    while (!cStream.atEnd())
    {
        // Runs of spaces and tabs collapse to one space before the split, so the word positions
        // used below hold however the file is aligned.
        const QStringList astrWords = cStream.readLine().simplified().split(' ', Qt::SkipEmptyParts);
        if (astrWords.isEmpty())
            continue;
        const QString& strKey = astrWords[0];
        if ((strKey == "v" || strKey == "vn") && astrWords.size() >= 4)
        {
            const EyeVec3 v(astrWords[1].toFloat(), astrWords[2].toFloat(), astrWords[3].toFloat());
            (strKey == "v" ? vPositions : vNormals).push_back(v);
            // Normals must stay out of the bounds: they are directions, and including them would
            // falsify the scale taken from the diagonal.
            if (strKey == "v")
                cBounds.Include(v);
        }
        else if (strKey == "vt" && astrWords.size() >= 3)
            vTexCoords.push_back({astrWords[1].toFloat(), astrWords[2].toFloat()});
        else if (strKey == "f" && astrWords.size() >= 4)
        {
            std::vector<SCorner> vFace;
            for (int i = 1; i < astrWords.size(); ++i)
            {
                // OBJ counts from 1, hence the subtraction. The word 7//3 splits into 7, an empty
                // part and 3, which gives p = 6, t = -1 and n = 2. Text that is no number converts
                // to 0 and so also ends as -1.
                const QStringList astrIndices = astrWords[i].split('/');
                SCorner c;
                c.p = astrIndices.value(0).toInt() - 1;
                c.t = astrIndices.size() > 1 && !astrIndices[1].isEmpty() ? astrIndices[1].toInt() - 1 : -1;
                c.n = astrIndices.size() > 2 ? astrIndices[2].toInt() - 1 : -1;
                vFace.push_back(c);
            }
            // Splits the polygon into a fan around its first corner: a quad 0 1 2 3 becomes the
            // triangles 0 1 2 and 0 2 3. This fills convex faces correctly.
            for (size_t i = 2; i < vFace.size(); ++i)
                vCorners.insert(vCorners.end(), {vFace[0], vFace[i - 1], vFace[i]});
        }
    }
    // A file without positions, or with all of them at one point, has no diagonal; the scale then
    // stays 1 instead of dividing by zero.
    const float fDiagonal = cBounds.IsValid() ? cBounds.GetSize().Length() : 0.0f;
    const float fScale = fDiagonal > 0.0f ? 1.0f / fDiagonal : 1.0f;
    // The enables recorded here take effect whenever the list is called, and the recorded push and
    // pop give the caller's enable state back afterwards.
    glNewList(uiList, GL_COMPILE);
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The model is lit by light 0 alone, so other lights that the scene left enabled do not change
    // its look.
    for (int i = 1; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    glBegin(GL_TRIANGLES);
    for (const SCorner& c : vCorners)
    {
        if (c.p < 0 || size_t(c.p) >= vPositions.size())
            continue;
        if (c.n >= 0 && size_t(c.n) < vNormals.size())
            glNormal3f(vNormals[size_t(c.n)].x, vNormals[size_t(c.n)].y, vNormals[size_t(c.n)].z);
        if (c.t >= 0 && size_t(c.t) < vTexCoords.size())
            glTexCoord2f(vTexCoords[size_t(c.t)][0], vTexCoords[size_t(c.t)][1]);
        // Scaling is about the file's origin, not the centre of the bounds, so the point that the
        // model was built around stays at the object's own position.
        const EyeVec3 v = vPositions[size_t(c.p)] * fScale;
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    glPopAttrib();
    glEndList();

    // The two material lists, made anew with each model.
    for (int nSelected = 0; nSelected < 2; ++nSelected)
    {
        // List numbers are generated once and then reused, so loading the second model recompiles
        // the same two lists rather than adding new ones.
        if (g_auiMaterialLists[nSelected] == 0)
            g_auiMaterialLists[nSelected] = glGenLists(1);
        // Selected cameras get a yellow material and the others a grey one; emission, specular and
        // shininess are the same for both.
        const float afAmbient[4] = {nSelected ? 1.0f : 0.35f, nSelected ? 1.0f : 0.35f,
                                    nSelected ? 0.0f : 0.35f, 1.0f};
        const float afDiffuse[4] = {nSelected ? 1.0f : 0.5f, nSelected ? 1.0f : 0.5f, nSelected ? 0.0f : 0.5f,
                                    1.0f};
        const float afEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float afSpecular[4] = {0.352f, 0.352f, 0.352f, 1.0f};
        glNewList(g_auiMaterialLists[nSelected], GL_COMPILE);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
        glEndList();
    }
    return true;
}

// Calls the shared model of the kind, loading it on first use (a failed load is not tried again).
void DrawCameraModel(bool bOrthographic, bool bSelected)
{
    SCameraModel& r = CameraModel(bOrthographic);
    if (!r.m_bLoaded)
    {
        // Set before the load, so a missing file costs one attempt and one error message instead
        // of one for every frame.
        r.m_bLoaded = true;
        r.m_uiList = glGenLists(1);
        r.m_bFileRead = LoadCameraModel(r.m_uiList, bOrthographic ? "Orthographic.obj" : "Pinhole.obj");
        const std::string strFolder =
            (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
            "/../app_data/Scene Objects/";
        r.m_cTexture.Load(strFolder + (bOrthographic ? "Orthographic_AO.png" : "Pinhole_AO.png"), true);
    }
    // The material comes first because the model's list sets none itself. Both entries are still
    // zero when no model file has been read.
    if (g_auiMaterialLists[bSelected ? 1 : 0] != 0)
        glCallList(g_auiMaterialLists[bSelected ? 1 : 0]);
    r.m_cTexture.Bind();
    if (r.m_uiList != 0)
        glCallList(r.m_uiList);
}

} // namespace

bool CSceneCamera::HasCameraModel(bool bOrthographic)
{
    // Stays false until DrawCameraModel has run for this kind, since loading happens there and
    // asking does not start it.
    return CameraModel(bOrthographic).m_bFileRead;
}

namespace
{
// The initializer runs during static initialization and fills the table as a side effect; the bool
// exists to give it something to initialize. The table keeps no camera: the create entry returns a
// new object that its caller must take over.
const bool s_bSceneCameraRegistered = []()
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    rTable.m_pfnCreateSceneCamera = [](CTreeModel* pModel, bool bOrthographic) -> CSceneCamera*
    { return new CSceneCamera(pModel, bOrthographic); };
    rTable.m_pfnSceneCameraObject = [](CSceneCamera* pCamera) -> EyeDisplayObject* { return pCamera; };
    return true;
}();
} // namespace

// Renders the scene through a camera into the current viewport at the given size. It may stay
// null; DrawOverlay then shows just the grey background and the frame.
void (*CSceneCamera::s_pfnDrawThroughCamera)(CSceneCamera* pCamera, int32_t nWidth,
                                             int32_t nHeight) = nullptr;

// The order of the names in each choice list is a contract: other methods compare the stored index
// with fixed numbers or use it to index the size tables. A name inserted in the middle would shift
// every later choice.
CSceneCamera::CSceneCamera(CTreeModel* pModel, bool bOrthographic)
    : m_pTreeModel(pModel), m_nKind(bOrthographic ? eKindOrthographic : eKindPerspective)
{
    SetName("Capture Object");
    auto Real = [this](const char* szName, float fDefault, float fMinimum)
    {
        // Creation can yield no property, in which case the row is left alone and ReadReal later
        // supplies its fallback value.
        EyeProperty* pProperty = CreateProperty(szName, EyeProperty::eReal, true);
        if (pProperty != nullptr)
        {
            // The limits are set before the default; there is a lower bound but practically no
            // upper one. The minimum of 0.1 for the field of view keeps the frustum from
            // collapsing to a line.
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
            // A default of 0 means that no value is stored, which the two render size rows use.
            pProperty->SetClamp(1, c_nLargestCustomSize);
            if (nDefault > 0)
                pProperty->SetInt(nDefault);
        }
    };
    // A command is a boolean row that works as a button: OnPropertyChanged recognizes it by name
    // and does not look at its value.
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

    // Keeps the frustum from being drawn before the first Compute has given the rectangles real
    // values.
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
    // The fallback applies when the row does not exist. Callers repeat the constructor's defaults
    // here, so a changed default has to be changed in both places.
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
    // Choices 0 to 4 index the size table, so 2 gives 1920 by 1080. Choice 5, Custom, falls
    // through to the two free rows.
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
    // An orthographic camera takes its shape from the captured box, a perspective one from the
    // render size. A height of zero yields 1, so callers never divide by it.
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
    // For the orthographic kind the export choice sets the longer edge and the aspect ratio
    // shortens the other. With an edge of 1024, a box of 5 by 2.5 has the ratio 2 and gives 1024
    // by 512, while 2.5 by 5 gives 512 by 1024. The shorter edge is truncated to whole pixels.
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

void CSceneCamera::UpdateFrustum()
{
    // The camera looks along +Y with Z up, so each rectangle lies at a constant Y equal to its
    // plane distance. The field of view is the vertical one. With 45 degrees t is about 0.414; at
    // 1920 by 1080 and a far distance of 100 the far rectangle reaches about 41.4 up and down and
    // 73.6 to each side.
    const float a = GetAspectRatio();
    const float t = std::tan(ReadReal("Settings:FOV", 45.0f) * 0.5f * float(M_PI) / 180.0f);
    const float n = ReadReal("Settings:Near", 0.01f), f = ReadReal("Settings:Far", 100.0f);
    const float afNear[6] = {-t * n * a, n, -t * n, t * n * a, n, t * n};
    const float afFar[6] = {-t * f * a, f, -t * f, t * f * a, f, t * f};
    std::memcpy(m_afNearRectangle, afNear, sizeof(afNear));
    std::memcpy(m_afFarRectangle, afFar, sizeof(afFar));
}

void CSceneCamera::Compute()
{
    const int32_t nKind = ReadInt("Settings:Type", m_nKind);
    // Compared before the member is overwritten, and the member must be current before
    // UpdateFrustum, whose aspect ratio depends on the kind.
    const bool bKindChanged = nKind != m_nKind;
    m_nKind = nKind;
    m_fWidth = ReadReal("Settings:Width", 5.0f);
    m_fHeight = ReadReal("Settings:Height", 5.0f);
    m_fDepth = ReadReal("Settings:Depth", 2.0f);
    // The frustum follows the field of view, the planes and the render size (its aspect ratio), so it
    // is made at every compute.
    UpdateFrustum();

    EyeDisplayObject::Compute();
    // The rows shown depend on the kind and on the resolution choices.
    EyeProperty* pRender = FindProperty("Render:Resolution");
    EyeProperty* pExport = FindProperty("Export:Resolution");
    // IsPropertyVisible answers from the kind and the two resolution choices, so the property bar
    // has to ask again when one of them changes. A change of the other rows leaves the set of
    // visible rows as it is.
    if (g_pSysApp != nullptr && (bKindChanged || (pRender != nullptr && pRender->IsModified()) ||
                                 (pExport != nullptr && pExport->IsModified())))
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    RequestRedraw();
}

void CSceneCamera::OnPropertyChanged(EyeProperty* pProperty)
{
    // The three command rows are matched by name and end here without reaching the base class;
    // every other property goes to the base class.
    const bool bMaterial = IsCameraRowNamed(pProperty, "Export:Export material...");
    const bool bImage = IsCameraRowNamed(pProperty, "Render:Export image...");
    const bool bPhoto = IsCameraRowNamed(pProperty, "Render:Render photo...");
    if (!bMaterial && !bImage && !bPhoto)
    {
        EyeDisplayObject::OnPropertyChanged(pProperty);
        return;
    }
    // Only a tree window renders through a camera.
    if (g_pSysApp == nullptr || g_pSysApp->GetActiveDisplaySystem() == nullptr ||
        g_pSysApp->GetActiveDisplaySystem()->GetRootObjectList() == nullptr)
        return;
    if (bMaterial)
        g_pSysApp->RenderMaterialImage(this);
    else if (bImage)
        g_pSysApp->RenderImage(this);
    else
        g_pSysApp->RenderPhoto(this);
}

void CSceneCamera::GetPreviewSize(int32_t nWindowWidth, float fSize, float fAspect, int32_t& rnWidth,
                                  int32_t& rnHeight)
{
    // A window narrower than 150 pixels has no excess: the preview keeps its 50 pixels.
    rnWidth = EyeTruncToInt(float(std::max(nWindowWidth - 150, 0)) * std::clamp(fSize, 0.0f, 1.0f) + 50.0f);
    // At a window width of 1920 and a size of 0.2 the width is 1770 * 0.2 + 50 = 404, and a 16:9
    // camera gets a height of 227. Without a positive aspect ratio the preview is square.
    rnHeight = fAspect > 0.0f ? EyeTruncToInt(float(rnWidth) / fAspect) : rnWidth;
}

void CSceneCamera::DrawOverlay(SViewState* pView)
{
    // The preview belongs to the interactive window and is left out while an image is being
    // rendered.
    if (pView == nullptr || g_pSysApp == nullptr || g_pSysApp->IsRenderingImage())
        return;
    // 0 shows the preview while the camera is selected, 1 shows it at any time and 2 hides it, in
    // the order of the names given in the constructor.
    const int32_t nShow = ReadInt("Overlay:Show", 0);
    if (nShow == 2 || (nShow == 0 && !IsSelected()))
        return;
    EyeDisplaySystem* pDisplay = g_pSysApp->GetActiveDisplaySystem();
    if (pDisplay == nullptr || pDisplay->GetRootObjectList() == nullptr)
        return;
    int32_t w = 0, h = 0;
    pDisplay->GetSize(&w, &h, false);
    // The view's own rectangle stands in when the window reports no usable size.
    if (w <= 0 || h <= 0)
    {
        w = pView->m_anViewRectangle[2];
        h = pView->m_anViewRectangle[3];
    }
    int32_t pw = 0, ph = 0;
    GetPreviewSize(w, ReadReal("Overlay:Size", 0.2f), GetAspectRatio(), pw, ph);
    if (pw <= 0 || ph <= 0)
        return;
    // All early returns lie above this line, so the attribute push and the two matrix pushes below
    // are matched by the pops at the end. A return added in between would leave the stacks
    // unbalanced.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_TRANSFORM_BIT);
    glViewport(50, 50, pw, ph);
    glScissor(50, 50, pw, ph);
    // glClear ignores the viewport but obeys the scissor box, so the test must be on before the
    // clear; otherwise the whole window would be wiped. Clearing the depth as well keeps the scene
    // already drawn from hiding the preview.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (s_pfnDrawThroughCamera != nullptr)
        s_pfnDrawThroughCamera(this, pw, ph);
    // The frame below uses fixed-function drawing, which a shader program still bound by the hook
    // would override.
    glUseProgram(0);

    // The frame, in window pixels.
    glViewport(0, 0, w, h);
    // From here one unit is one window pixel with the origin at the lower left, so the frame can
    // reuse the offset of 50 and the size given to the viewport above.
    glScissor(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(w), 0.0, double(h), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(50.0f, 50.0f);
    glVertex2f(50.0f + float(pw), 50.0f);
    glVertex2f(50.0f + float(pw), 50.0f + float(ph));
    glVertex2f(50.0f, 50.0f + float(ph));
    glEnd();
    if (IsOrthographic())
    {
        // A 12 pixel tick rising from the middle of the bottom edge marks the preview of an
        // orthographic camera.
        glBegin(GL_LINES);
        glVertex2f(50.0f + float(pw) * 0.5f, 50.0f);
        glVertex2f(50.0f + float(pw) * 0.5f, 62.0f);
        glEnd();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

bool CSceneCamera::IsDrivingProperty(EyeProperty* pProperty)
{
    // The same three rows that OnPropertyChanged treats as commands; a new command row has to be
    // added in both methods.
    if (IsCameraRowNamed(pProperty, "Export:Export material...") ||
        IsCameraRowNamed(pProperty, "Render:Export image...") ||
        IsCameraRowNamed(pProperty, "Render:Render photo..."))
        return true;
    return EyeDisplayObject::IsDrivingProperty(pProperty);
}

bool CSceneCamera::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    const bool bOrthographic = m_nKind == eKindOrthographic;
    // The custom rows need both the right kind and the last entry of their choice list, which is 4
    // for the export and 5 for the render resolution.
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
    // Rows not named above, such as the type, the overlay settings and the transform, are shown
    // for both kinds.
    return true;
}

bool CSceneCamera::ContributesToBounds()
{
    return false;
}

// Draws nothing, although the frame methods keep the bounding box up to date.
void CSceneCamera::DrawBoundingBox(SViewState*, bool) {}

void CSceneCamera::Draw(SViewState* pView, bool bPicking)
{
    if (pView == nullptr || bPicking || pView->m_bLeaveOutSceneObjects)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender()))
        return;
    glLineWidth(g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f);
    // The model lists and the immediate-mode lines rely on the fixed-function pipeline.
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
    // Taken from the view at each draw, so the icon, and with it the perspective bounding box,
    // follows the view that was drawn last.
    m_fIconScale = pView->m_f3dIconScale;
    if (m_nKind == eKindOrthographic)
        DrawOrthographicFrame(IsSelected());
    else
        DrawPerspectiveFrame(IsSelected());
    glPopAttrib();
}

void CSceneCamera::DrawOrthographicFrame(bool bSelected)
{
    // The captured box is centred in X and Z but starts at Y = 0: the default size gives X from
    // -2.5 to 2.5, Y from 0 to 5 and Z from -1 to 1.
    const float afMin[3] = {-m_fWidth * 0.5f, 0.0f, -m_fDepth * 0.5f};
    const float afMax[3] = {m_fWidth * 0.5f, m_fHeight, m_fDepth * 0.5f};
    glPushMatrix();
    // Places the model at the middle of the box's upper Z face; the turn by -90 degrees about X
    // makes its +Y axis point down into the box. The scale comes last so that it changes the
    // model's size but not its position.
    glTranslatef(0.0f, m_fHeight * 0.5f, m_fDepth * 0.5f);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glScalef(m_fIconScale, m_fIconScale, m_fIconScale);
    DrawCameraModel(true, bSelected);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // The captured box only while selected; the bounds grow by 2% of its largest edge.
    if (!bSelected)
        return;
    // For the default 5 by 5 by 2 box the margin is 0.1 on every side. The bounds are renewed
    // while the camera is selected and otherwise keep their last value.
    const float fGrow = 0.02f * std::max(m_fWidth, std::max(m_fHeight, m_fDepth));
    SetBoundingBox(EyeBounds(EyeVec3(afMin[0] - fGrow, afMin[1] - fGrow, afMin[2] - fGrow),
                             EyeVec3(afMax[0] + fGrow, afMax[1] + fGrow, afMax[2] + fGrow)));
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    DrawBoxOutline(afMin, afMax);
}

void CSceneCamera::DrawPerspectiveFrame(bool bSelected)
{
    const float s = m_fIconScale;
    // The bounds cover the icon and not the frustum, so a distant far plane does not enlarge them.
    SetBoundingBox(EyeBounds(EyeVec3(-s, -s, -s), EyeVec3(s, s, s)));
    glPushMatrix();
    glScalef(s, s, s);
    DrawCameraModel(false, bSelected);
    glPopMatrix();
    // The frustum only while selected.
    if (!bSelected || m_afFarRectangle[0] > m_afFarRectangle[3])
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    const float fNear = ReadReal("Settings:Near", 0.01f), fFar = ReadReal("Settings:Far", 100.0f);
    // Two short strokes from the eye along +X and +Z show the camera's orientation; with the
    // default planes they are about 0.1 long.
    const float d = std::fabs((fFar - fNear) * 0.001f);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(d, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, d);
    glEnd();
    // Walks the four corners around the edge, at maximum X and Z first, so that the loop does not
    // cross itself; the Y of a rectangle is the same at both of its corners.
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
    // The lines start at the eye rather than at the near rectangle, whose corners lie on the same
    // lines because both rectangles scale with their distance.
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
