// The core's side of FBX scenes: the loader's state (status, camera name, stack, time) and the GL
// matrices, over a scene that the FBX import module reads with Assimp (assets/fbx_import). The module
// is loaded from the core library's folder on the first import.
#include "assets/FbxSceneLoader.h"

#include "assets/Assets.h"
#include "assets/FbxSceneImport.h"
#include "model/geometry/MeshInfo.h"
#include "platform/OpenGL.h"
#include "platform/fbx/FbxFileScene.h"
#include "platform/fbx/FbxReader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace
{
// Frame numbers count in the default time mode of FBX time: 30 frames per second.
constexpr double c_dFramesPerSecond = 30.0;
constexpr double c_dRadiansPerDegree = 0.017453292519943295;
constexpr double c_dDegreesPerRadian = 57.29577951308232;

const char* const c_aszProducerCameras[7] = {"Producer Perspective", "Producer Top",  "Producer Bottom",
                                             "Producer Front",       "Producer Back", "Producer Right",
                                             "Producer Left"};
const char* const c_szCameraSwitcher = "Camera Switcher";

// The program's producer views in its own world (Z up): a perspective view from the front left
// above, and orthographic views along the axes, 4000 units out.
void ProducerCameraView(int nIndex, SFbxCameraView& rView)
{
    static const float s_aafEye[7][3] = {{-30, -30, 30}, {0, 0, 4000}, {0, 0, -4000}, {0, -4000, 0},
                                         {0, 4000, 0},   {4000, 0, 0}, {-4000, 0, 0}};
    static const float s_aafUp[7][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1},
                                        {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    rView = SFbxCameraView();
    for (int k = 0; k < 3; ++k)
    {
        rView.m_afEye[k] = s_aafEye[nIndex][k];
        rView.m_afCentre[k] = 0.0f;
        rView.m_afUp[k] = s_aafUp[nIndex][k];
    }
    rView.m_bOrthographic = nIndex != 0;
    rView.m_fNear = nIndex == 0 ? 0.1f : 10.0f;
    rView.m_fFar = nIndex == 0 ? 1000.0f : 8000.0f;
}

// The half extents of an orthographic view: 178 units high in a landscape viewport, 178 x the pixel
// ratio wide in a portrait one.
void OrthographicExtent(double dPixelRatio, double w, double h, SFbxCameraView& rView)
{
    if (w < h)
    {
        rView.m_fOrthoRight = float(178.0 * dPixelRatio);
        rView.m_fOrthoTop = float(178.0 * h / w);
    }
    else
    {
        rView.m_fOrthoRight = float(178.0 * (std::trunc(dPixelRatio) * w) / h);
        rView.m_fOrthoTop = 178.0f;
    }
}

void Cross(const float a[3], const float b[3], float out[3])
{
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

bool Normalise(float v[3])
{
    const float d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(d > 0.0f) || !std::isfinite(d))
        return false;
    for (int k = 0; k < 3; ++k)
        v[k] /= d;
    return true;
}

// The perspective values of a file camera: aspect by its aspect mode, the gate fit of its film to that
// aspect, the vertical field of view by its aperture mode and the film offsets as a shift of the
// projected image. Overscan fitting is left out of the aspect query.
void PerspectiveFromLens(const FbxFileCamera& c, bool bOverscan, SFbxCameraView& rView)
{
    const double aw = c.m_dAspectWidth, ah = c.m_dAspectHeight, p = c.m_dPixelRatio;
    double dAspect = 1.333333;
    switch (c.m_nAspectMode)
    {
    case 0:
        dAspect = aw / ah;
        break;
    case 1:
        dAspect = aw;
        break;
    case 2:
        dAspect = aw / ah * p;
        break;
    case 3:
        dAspect = p / ah;
        break;
    case 4:
        dAspect = p * aw;
        break;
    default:
        break;
    }
    if (!(dAspect > 0.0) || !std::isfinite(dAspect))
        dAspect = 1.333333;
    double H = c.m_dFilmHeight, W = c.m_dFilmWidth * c.m_dSqueeze;
    const bool bFilm = H > 0.0 && W > 0.0 && std::isfinite(H) && std::isfinite(W);
    double A = bFilm ? H / W : 1.0 / dAspect;
    double a = 1.0 / dAspect;
    if (bFilm)
    {
        auto FitVertical = [&]()
        {
            W = H / a;
            A = H / W;
        };
        auto FitHorizontal = [&]()
        {
            H = W * a;
            A = H / W;
        };
        switch (c.m_nGateFit)
        {
        case 1:
            FitVertical();
            break;
        case 2:
            FitHorizontal();
            break;
        case 3:
            if (A > a)
                FitHorizontal();
            else if (A < a)
                FitVertical();
            break;
        case 4:
            if (bOverscan)
            {
                if (W > H)
                    H = W * a;
                else
                    W = H / a;
                A = H / W;
            }
            break;
        case 5:
            a = A;
            break;
        default:
            break;
        }
    }
    dAspect = 1.0 / a;
    auto VerticalFromHorizontal = [&](double dHorizontal)
    { return 2.0 * std::atan(std::tan(dHorizontal * c_dRadiansPerDegree * 0.5) * A) * c_dDegreesPerRadian; };
    double V = rView.m_fFieldOfView;
    switch (c.m_nApertureMode)
    {
    case 0:
        V = c.m_dFieldOfViewY;
        break;
    case 1:
        V = VerticalFromHorizontal(c.m_dFieldOfView);
        break;
    case 2:
        V = c.m_dFieldOfView;
        break;
    case 3:
        // The horizontal angle the focal length (mm) gives over the film's width (inches).
        if (c.m_dFocalLength > 0.0 && bFilm)
            V = VerticalFromHorizontal(2.0 * std::atan(W * 25.4 * 0.5 / c.m_dFocalLength) *
                                       c_dDegreesPerRadian);
        break;
    default:
        break;
    }
    rView.m_fAspect = float(dAspect);
    if (std::isfinite(V) && V > 0.0 && V < 180.0)
        rView.m_fFieldOfView = float(V);
    rView.m_fOffsetX = bFilm ? float(-(c.m_dFilmOffsetX / W * 2.0)) : 0.0f;
    rView.m_fOffsetY = bFilm ? float(-(c.m_dFilmOffsetY / H * 2.0)) : 0.0f;
}

// The turn (or mirror) that takes a file's axes to the program's, from its global settings: its up
// axis onto +Z, its front axis onto -Y and its right (coordinate) axis onto +X; a file that states no
// usable axes is Y up. The import module turns Assimp's scene the same way.
FbxMatrix FileAxisConversion(const FbxFileScene& rFile)
{
    auto Setting = [&rFile](const char* szName, int nDefault)
    {
        const double d = rFile.GlobalNumber(szName, nDefault);
        return std::isfinite(d) && std::fabs(d) < 16.0 ? int(d) : nDefault;
    };
    const int nUp = Setting("UpAxis", 1), nUpSign = Setting("UpAxisSign", 1);
    const int nFront = Setting("FrontAxis", 2), nFrontSign = Setting("FrontAxisSign", 1);
    const int nCoord = Setting("CoordAxis", 0), nCoordSign = Setting("CoordAxisSign", 1);
    FbxMatrix M;
    if (!(nUp >= 0 && nUp < 3 && nFront >= 0 && nFront < 3 && nCoord >= 0 && nCoord < 3 && nUp != nFront &&
          nUp != nCoord && nFront != nCoord))
        return M;
    auto Sign = [](int n) { return n < 0 ? -1.0 : 1.0; };
    // Column i is where the file's axis i goes.
    for (int r = 0; r < 3; ++r)
        M.m[r][nCoord] = M.m[r][nUp] = M.m[r][nFront] = 0.0;
    M.m[0][nCoord] = Sign(nCoordSign);
    M.m[2][nUp] = Sign(nUpSign);
    M.m[1][nFront] = -Sign(nFrontSign);
    return M;
}

void TransformPoint(const FbxMatrix& M, const double p[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = float(M.m[r][0] * p[0] + M.m[r][1] * p[1] + M.m[r][2] * p[2] + M.m[r][3]);
}

void TransformDirection(const FbxMatrix& M, const double v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = float(M.m[r][0] * v[0] + M.m[r][1] * v[1] + M.m[r][2] * v[2]);
}

// The object-to-object connections of an FBX file ("OO": child, then parent, as text), from the
// record layout of the binary file or the text, without Assimp: "C" records (7.x) and "Connect"
// records (6.x, objects by name) of the Connections section. Object-to-property links ("OP") are left
// out: Assimp does not follow them when it builds the node tree. False when the binary records
// cannot be followed.
using TFbxConnection = std::pair<std::string, std::string>;

bool ReadFbxConnections(const std::string& strBytes, std::vector<TFbxConnection>& rvOut)
{
    std::vector<FbxRecord> vRecords;
    std::string strError;
    if (!ReadFbxRecordLayout(strBytes, vRecords, strError))
        return false;
    auto Text = [](const FbxValue& v)
    {
        switch (v.m_cType)
        {
        case 'S':
        case 'R':
            return v.m_strBytes;
        case 'D':
        case 'F':
            return std::to_string(v.m_dReal);
        default:
            return std::to_string(v.m_nInteger);
        }
    };
    for (const FbxRecord& rTop : vRecords)
        if (rTop.m_strName == "Connections")
            for (const FbxRecord& r : rTop.m_vChildren)
                if ((r.m_strName == "C" || r.m_strName == "Connect") && r.m_vValues.size() >= 3 &&
                    r.m_vValues[0].m_strBytes == "OO")
                    rvOut.emplace_back(Text(r.m_vValues[1]), Text(r.m_vValues[2]));
    return true;
}

// Why the file must not reach Assimp, or nothing: its object connections run in a circle (an object
// connected to itself, or to an object below it), which Assimp follows without end, or its binary node
// records cannot be followed.
std::string FbxConnectionsProblem(const std::string& strBytes)
{
    std::vector<TFbxConnection> vConnections;
    if (!ReadFbxConnections(strBytes, vConnections))
        return "its node records are damaged";
    std::unordered_map<std::string, std::vector<std::string>> mapParents;
    for (const TFbxConnection& rConnection : vConnections)
        mapParents[rConnection.first].push_back(rConnection.second);
    // Depth-first walk towards the parents; 1 on the current path, 2 done.
    std::unordered_map<std::string, int> mapState;
    for (const auto& rEntry : mapParents)
    {
        if (mapState[rEntry.first] != 0)
            continue;
        std::vector<std::pair<std::string, size_t>> vStack{{rEntry.first, 0}};
        mapState[rEntry.first] = 1;
        while (!vStack.empty())
        {
            auto& [strObject, uiNext] = vStack.back();
            const auto it = mapParents.find(strObject);
            if (it == mapParents.end() || uiNext >= it->second.size())
            {
                mapState[strObject] = 2;
                vStack.pop_back();
                continue;
            }
            const std::string strParent = it->second[uiNext++];
            int& rnState = mapState[strParent];
            if (rnState == 1)
                return "its object connections run in a circle";
            if (rnState == 0)
            {
                rnState = 1;
                vStack.emplace_back(strParent, 0);
            }
        }
    }
    return std::string();
}

// The FBX import module, loaded on the first import and kept for the rest of the run.
struct SImportModule
{
    std::mutex m_cMutex;
    // Where the module is looked for; empty for the core library's own folder.
    std::string m_strFolder;
    bool m_bResolved = false;
    TFbxImportFunction m_pfnImport = nullptr;
    std::string m_strError;
};

SImportModule& ImportModule()
{
    static SImportModule s_sModule;
    return s_sModule;
}

// The folder of the core library, as the dynamic loader found it; empty unless that is an absolute
// path, so the module is never searched for on a library path or below the working folder.
std::string CoreLibraryFolder()
{
    Dl_info sInfo;
    if (dladdr(reinterpret_cast<const void*>(&CreateFbxScene), &sInfo) == 0 || sInfo.dli_fname == nullptr ||
        sInfo.dli_fname[0] != '/')
        return std::string();
    const std::string strLibrary = sInfo.dli_fname;
    return strLibrary.substr(0, std::max<size_t>(strLibrary.rfind('/'), 1));
}

// The module's entry point, resolved on the first call; null with the reason when the module cannot
// be loaded.
TFbxImportFunction ResolveImportFunction(std::string& rstrError)
{
    SImportModule& rModule = ImportModule();
    std::lock_guard<std::mutex> cLock(rModule.m_cMutex);
    if (!rModule.m_bResolved)
    {
        rModule.m_bResolved = true;
        rModule.m_pfnImport = nullptr;
        rModule.m_strError.clear();
        const std::string strFolder = rModule.m_strFolder.empty() ? CoreLibraryFolder() : rModule.m_strFolder;
        if (strFolder.empty())
            rModule.m_strError =
                "the FBX import module cannot be found: the program library's folder is unknown";
        else if (strFolder[0] != '/')
            rModule.m_strError = "the FBX import module cannot be found: its folder [" + strFolder +
                                 "] is not an absolute path";
        else
        {
            const std::string strModule =
                strFolder + (strFolder.back() == '/' ? "" : "/") + c_szFbxImportModule;
            dlerror();
            if (void* pModule = dlopen(strModule.c_str(), RTLD_NOW | RTLD_LOCAL))
            {
                rModule.m_pfnImport =
                    reinterpret_cast<TFbxImportFunction>(dlsym(pModule, c_szFbxImportEntry));
                if (rModule.m_pfnImport == nullptr)
                    rModule.m_strError = "the FBX import module " + strModule + " has no entry point";
            }
            else
            {
                const char* szReason = dlerror();
                rModule.m_strError = "the FBX import module cannot be loaded: " +
                                     std::string(szReason != nullptr ? szReason : strModule.c_str());
            }
        }
    }
    rstrError = rModule.m_strError;
    return rModule.m_pfnImport;
}
} // namespace

CFbxSceneLoader::CFbxSceneLoader(const std::string& strFileName, int32_t nViewportWidth,
                                 int32_t nViewportHeight)
    : m_strFileName(strFileName), m_nViewportWidth(nViewportWidth), m_nViewportHeight(nViewportHeight)
{
    std::ifstream cFile(m_strFileName, std::ios::binary);
    if (!m_strFileName.empty() && cFile.good())
        m_nStatus = eStatusReady;
}

CFbxSceneLoader::~CFbxSceneLoader() = default;

bool CFbxSceneLoader::ImportScene()
{
    if (m_nStatus != eStatusReady)
        return false;
    // The file is read once for both of our own passes over it.
    std::ifstream cFile(m_strFileName, std::ios::binary);
    const std::string strBytes((std::istreambuf_iterator<char>(cFile)), std::istreambuf_iterator<char>());
    // Assimp follows object connections without end when they run in a circle.
    if (const std::string strProblem = FbxConnectionsProblem(strBytes); !strProblem.empty())
    {
        m_strImportError = strProblem;
        m_nStatus = eStatusNotLoadable;
        return false;
    }
    std::string strError;
    const TFbxImportFunction pfnImport = ResolveImportFunction(strError);
    CFbxImportedScene* pScene = pfnImport != nullptr ? pfnImport(m_strFileName.c_str(), strError) : nullptr;
    if (pScene == nullptr)
    {
        m_strImportError = strError.empty() ? std::string("the file holds no scene") : strError;
        m_nStatus = eStatusNotLoadable;
        return false;
    }
    m_pScene.reset(pScene);
    m_strImportError.clear();
    m_nStatus = eStatusImported;
    // The object graph of our own reading; without it meshes keep their stored shape and cameras the
    // values Assimp gives.
    auto pFile = std::make_unique<FbxFileScene>();
    std::string strFileError;
    if (pFile->Read(m_strFileName, strFileError, &strBytes))
    {
        m_pFile = std::move(pFile);
        m_pFile->PointCacheSpan(m_dCacheStart, m_dCacheStop);
        m_strFileReadError.clear();
        // A film of no size (a zero aperture) gives no lens: the view keeps the stored angle.
        m_vCameraProblems.clear();
        for (const FbxFileObject* pModel : m_pFile->ObjectsOf("Model"))
            for (const FbxFileObject* pAttribute : m_pFile->Sources(pModel->m_nId, "NodeAttribute"))
            {
                if (pAttribute->m_strType != "Camera")
                    continue;
                for (const char* szFilm : {"FilmWidth", "FilmHeight"})
                    if (FbxFileScene::Property(*pAttribute, szFilm) != nullptr &&
                        !(FbxFileScene::PropertyNumber(*pAttribute, szFilm, 0.0) > 0.0))
                    {
                        m_vCameraProblems.push_back("the camera " + pModel->m_strName +
                                                    " has a film aperture of zero size; its view takes "
                                                    "the stored field of view and the picture's aspect");
                        break;
                    }
                break;
            }
    }
    else
        m_strFileReadError =
            strFileError.empty() ? std::string("the file's records cannot be read") : strFileError;
    return true;
}

const std::string& CFbxSceneLoader::GetImportError() const
{
    return m_strImportError;
}

int32_t CFbxSceneLoader::GetStatus() const
{
    return m_nStatus;
}

const std::string& CFbxSceneLoader::GetFileName() const
{
    return m_strFileName;
}

void CFbxSceneLoader::ReadMeshData(SMeshData& rData)
{
    m_vReadProblems.clear();
    if (m_nStatus != eStatusImported || m_pScene == nullptr)
        return;
    std::vector<SFbxDeformedMesh> vDeformed;
    if (m_pFile == nullptr && !m_strFileReadError.empty())
        m_vReadProblems.push_back("its skins, blend shapes and vertex caches cannot be read (" +
                                  m_strFileReadError + ")");
    if (m_pFile != nullptr)
    {
        // Before a stack is selected (mesh assets) the time is the file's time 0; afterwards the
        // current time counts from the selected stack's start.
        double dStart = 0.0, dStop = 0.0;
        if (m_nCurrentStack >= 0)
            m_pFile->StackSpan(dStart, dStop);
        for (const FbxFileObject* pModel : m_pFile->ObjectsOf("Model"))
        {
            const FbxFileObject* pGeometry = m_pFile->MeshOf(*pModel);
            if (pGeometry == nullptr)
                continue;
            std::vector<std::array<double, 3>> vPoints;
            std::vector<std::string> vProblems;
            const double dFileTime = dStart + m_dCurrentTime;
            const bool bDeformed = m_pFile->DeformControlPoints(*pModel, dFileTime, vPoints, vProblems);
            for (const std::string& strProblem : vProblems)
                m_vReadProblems.push_back("the mesh " + pModel->m_strName + ": " + strProblem);
            // The node where its animation has it at this time, over where its stored values put it:
            // the skins above deformed the mesh against the same place.
            const FbxMatrix mMotion = m_pFile->WorldTransform(*pModel, dFileTime) *
                                      m_pFile->WorldTransform(*pModel, dFileTime, false).AffineInverse();
            bool bMoved = false;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    bMoved = bMoved || !(std::fabs(mMotion.m[r][c] - (r == c ? 1.0 : 0.0)) <= 1e-9);
            if (!bDeformed && !bMoved)
                continue;
            const std::vector<std::array<double, 3>> vRest = m_pFile->ControlPoints(*pGeometry);
            if (!bDeformed)
                vPoints = vRest;
            SFbxDeformedMesh sMesh;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    sMesh.m_afNodeMotion[size_t(4 * r + c)] = float(mMotion.m[r][c]);
            sMesh.m_strNode = pModel->m_strName;
            sMesh.m_vCornerGroups = m_pFile->CornersByMaterial(*pGeometry);
            for (size_t i = 0; i < vRest.size() && i < vPoints.size(); ++i)
            {
                sMesh.m_vRest.push_back({float(vRest[i][0]), float(vRest[i][1]), float(vRest[i][2])});
                sMesh.m_vDeformed.push_back(
                    {float(vPoints[i][0]), float(vPoints[i][1]), float(vPoints[i][2])});
            }
            vDeformed.push_back(std::move(sMesh));
        }
    }
    SFbxMeshGeometry sGeometry;
    m_pScene->ReadMeshData(GetSuffixAfterLast(rData.m_strFilename, '#'), vDeformed, sGeometry);
    const uint32_t uiBase = static_cast<uint32_t>(rData.m_vVertices.size());
    rData.m_vVertices.reserve(rData.m_vVertices.size() + sGeometry.m_vVertices.size());
    for (const SFbxMeshVertex& rRead : sGeometry.m_vVertices)
    {
        SMeshVertex sVertex;
        sVertex.m_vPosition = EyeVec3(rRead.m_afPosition[0], rRead.m_afPosition[1], rRead.m_afPosition[2]);
        sVertex.m_vNormal = EyeVec3(rRead.m_afNormal[0], rRead.m_afNormal[1], rRead.m_afNormal[2]);
        sVertex.m_vTexCoords = EyeVec2(rRead.m_afTexCoords[0], rRead.m_afTexCoords[1]);
        sVertex.m_vTexCoords2 = EyeVec2(rRead.m_afTexCoords2[0], rRead.m_afTexCoords2[1]);
        sVertex.m_vColor = EyeVec3(rRead.m_afColor[0], rRead.m_afColor[1], rRead.m_afColor[2]);
        rData.m_vVertices.push_back(sVertex);
    }
    for (uint32_t uiIndex : sGeometry.m_vIndices)
        rData.m_vIndices.push_back(uiBase + uiIndex);
    for (const SFbxLeafPlacement& rPlacement : sGeometry.m_vLeafPlacements)
    {
        SMeshLeafReference sReference;
        sReference.m_vPosition =
            EyeVec3(rPlacement.m_afPosition[0], rPlacement.m_afPosition[1], rPlacement.m_afPosition[2]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                sReference.m_mRotation[r][c] = rPlacement.m_afRotation[r][c];
        sReference.m_nMaterialGroup = rPlacement.m_nMaterialGroup;
        rData.m_vLeafReferences.push_back(sReference);
    }
}

const std::vector<std::string>& CFbxSceneLoader::GetReadProblems() const
{
    return m_vReadProblems;
}

const std::vector<std::string>& CFbxSceneLoader::GetCameraProblems() const
{
    return m_vCameraProblems;
}

int32_t CFbxSceneLoader::GetAnimStackCount() const
{
    if (m_pFile != nullptr)
        return m_pFile->GetStackCount();
    return m_pScene != nullptr ? m_pScene->GetAnimStackCount() : 0;
}

std::string CFbxSceneLoader::GetAnimStackName(int32_t nIndex) const
{
    if (m_pFile != nullptr)
        return m_pFile->GetStackName(nIndex);
    return m_pScene != nullptr ? m_pScene->GetAnimStackName(nIndex) : std::string();
}

bool CFbxSceneLoader::SelectAnimStack(int32_t nIndex)
{
    if (m_pScene == nullptr)
        return false;
    // Our own reading lists every stack of the file (Assimp leaves out those that move no node, so its
    // numbers can name other stacks): the stack and its span come from it, and Assimp's animation of
    // the same name, when it has one, drives what still goes through Assimp.
    double dDuration = 0.0;
    if (m_pFile != nullptr)
    {
        if (!m_pFile->SelectStack(nIndex))
            return false;
        const std::string strName = m_pFile->GetStackName(nIndex);
        int32_t nAssimp = -1;
        for (int32_t i = 0; i < m_pScene->GetAnimStackCount() && nAssimp < 0; ++i)
            if (m_pScene->GetAnimStackName(i) == strName)
                nAssimp = i;
        double dAssimpDuration = 0.0;
        if (!m_pScene->SelectAnimStack(nAssimp, dAssimpDuration))
            m_pScene->SelectAnimStack(-1, dAssimpDuration);
        double dStackStop = 0.0;
        m_pFile->StackSpan(m_dStackStart, dStackStop);
        dDuration = dStackStop - m_dStackStart;
        // A stack that states no span runs as long as Assimp's keys of it.
        if (!(dDuration > 0.0) || !std::isfinite(dDuration))
            dDuration = nAssimp >= 0 ? dAssimpDuration : 0.0;
    }
    else
    {
        if (!m_pScene->SelectAnimStack(nIndex, dDuration))
            return false;
        m_dStackStart = 0.0;
    }
    m_nCurrentStack = nIndex;
    m_dStartTime = 0.0;
    m_dStopTime = std::max(0.0, dDuration);
    // Point caches that run before or past the stack widen its span (times count from the stack's
    // start).
    if (m_pFile != nullptr && m_dCacheStart <= m_dCacheStop)
    {
        m_dStartTime = std::min(m_dStartTime, m_dCacheStart - m_dStackStart);
        m_dStopTime = std::max(m_dStopTime, m_dCacheStop - m_dStackStart);
    }
    m_dCurrentTime = m_dStartTime;
    m_nStatus = eStatusImported;
    return true;
}

int32_t CFbxSceneLoader::GetCurrentAnimStack() const
{
    return m_nCurrentStack;
}

int32_t CFbxSceneLoader::GetCameraCount() const
{
    return m_pScene != nullptr ? m_pScene->GetCameraCount() : 0;
}

std::string CFbxSceneLoader::GetCameraName(int32_t nIndex) const
{
    return m_pScene != nullptr ? m_pScene->GetCameraName(nIndex) : std::string();
}

bool CFbxSceneLoader::SetCurrentCamera(const char* szName)
{
    if (szName == nullptr)
        return false;
    m_strCurrentCamera = szName;
    m_nStatus = eStatusImported;
    return true;
}

const std::string& CFbxSceneLoader::GetCurrentCameraName() const
{
    return m_strCurrentCamera;
}

void CFbxSceneLoader::SetFrame(int32_t nFrame)
{
    m_dCurrentTime = double(nFrame) / c_dFramesPerSecond - m_dStackStart;
    if (m_dCurrentTime < m_dStartTime)
        m_dCurrentTime = m_dStartTime;
    else if (m_dCurrentTime > m_dStopTime)
        m_dCurrentTime = m_dStopTime;
    m_nStatus = eStatusImported;
}

double CFbxSceneLoader::GetCurrentTime() const
{
    return m_dCurrentTime;
}

double CFbxSceneLoader::GetStartTime() const
{
    return m_dStartTime;
}

double CFbxSceneLoader::GetStopTime() const
{
    return m_dStopTime;
}

const FbxFileObject* CFbxSceneLoader::FileCameraModel(const std::string& strName) const
{
    if (m_pFile == nullptr)
        return nullptr;
    for (const FbxFileObject* pModel : m_pFile->ObjectsOf("Model"))
        if (pModel->m_strName == strName)
            for (const FbxFileObject* pAttribute : m_pFile->Sources(pModel->m_nId, "NodeAttribute"))
                if (pAttribute->m_strType == "Camera")
                    return pModel;
    return nullptr;
}

void CFbxSceneLoader::FileCameraPlace(const FbxFileObject& rModel, double dFileTime,
                                      SFbxCameraView& rView) const
{
    // A camera node looks along its local +X with +Y up.
    const FbxMatrix mFile = m_pFile->WorldTransform(rModel, dFileTime);
    const FbxMatrix mWorld = FileAxisConversion(*m_pFile) * mFile;
    const double adOrigin[3] = {0.0, 0.0, 0.0}, adView[3] = {1.0, 0.0, 0.0}, adUp[3] = {0.0, 1.0, 0.0};
    float afEye[3], afForward[3], afUp[3], afRight[3];
    TransformPoint(mWorld, adOrigin, afEye);
    TransformDirection(mWorld, adView, afForward);
    TransformDirection(mWorld, adUp, afUp);
    if (!Normalise(afForward))
    {
        afForward[0] = 1.0f;
        afForward[1] = afForward[2] = 0.0f;
    }
    Cross(afForward, afUp, afRight);
    if (!Normalise(afRight))
    {
        // An up vector along the view: any square one will do.
        const float afZ[3] = {0.0f, 0.0f, 1.0f}, afY[3] = {0.0f, 1.0f, 0.0f};
        Cross(afForward, afZ, afRight);
        if (!Normalise(afRight))
        {
            Cross(afForward, afY, afRight);
            Normalise(afRight);
        }
    }
    Cross(afRight, afForward, afUp);
    Normalise(afUp);
    for (int k = 0; k < 3; ++k)
    {
        rView.m_afEye[k] = afEye[k];
        rView.m_afCentre[k] = afEye[k] + afForward[k];
        rView.m_afUp[k] = afUp[k];
    }
    // The clip planes scale with the node's own z scale; the field of view starts as the stored
    // horizontal angle over the stored aspect (the lens values refine both).
    const double dScale = std::sqrt(mFile.m[0][2] * mFile.m[0][2] + mFile.m[1][2] * mFile.m[1][2] +
                                    mFile.m[2][2] * mFile.m[2][2]);
    FbxFileCamera sCamera;
    if (!m_pFile->CameraValues(rModel, dFileTime, sCamera))
        return;
    double dAspect = sCamera.m_dAspectHeight != 0.0 ? sCamera.m_dAspectWidth / sCamera.m_dAspectHeight : 0.0;
    if (!(dAspect > 0.0) || !std::isfinite(dAspect))
        dAspect = 1.333333;
    const double dHorizontal = sCamera.m_dFieldOfView * c_dRadiansPerDegree;
    rView.m_fAspect = float(dAspect);
    if (dHorizontal > 0.0 && dHorizontal < M_PI)
        rView.m_fFieldOfView =
            float(2.0 * std::atan(std::tan(dHorizontal * 0.5) / dAspect) * c_dDegreesPerRadian);
    if (std::isfinite(sCamera.m_dNear * dScale) && std::isfinite(sCamera.m_dFar * dScale))
    {
        rView.m_fNear = float(sCamera.m_dNear * dScale);
        rView.m_fFar = float(sCamera.m_dFar * dScale);
    }
}

bool CFbxSceneLoader::FindCurrentCamera(SFbxCameraView& rView, bool bOverscan)
{
    if (m_pScene == nullptr)
        return false;
    // Producer views by their exact names, before the file's own cameras.
    for (int i = 0; i < 7; ++i)
        if (m_strCurrentCamera == c_aszProducerCameras[i])
        {
            ProducerCameraView(i, rView);
            if (rView.m_bOrthographic)
                OrthographicExtent(1.0, m_nViewportWidth, m_nViewportHeight, rView);
            return true;
        }
    double dStart = 0.0, dStop = 0.0;
    if (m_pFile != nullptr)
        m_pFile->StackSpan(dStart, dStop);
    const double dFileTime = dStart + m_dCurrentTime;
    std::string strName = m_strCurrentCamera;
    if (strName == c_szCameraSwitcher)
    {
        // The switcher's camera index (counted from 1) picks a camera node; out of range, or without a
        // switcher, the producer perspective view.
        int nIndex = -1;
        if (m_pFile != nullptr)
            for (const FbxFileObject* pModel : m_pFile->ObjectsOf("Model"))
            {
                const std::vector<const FbxFileObject*> vAttributes =
                    m_pFile->Sources(pModel->m_nId, "NodeAttribute");
                if (vAttributes.empty() || vAttributes.front()->m_strType != "CameraSwitcher")
                    continue;
                bool bCurve = false;
                const double d =
                    m_pFile->AnimatedNumber(*vAttributes.front(), "Camera Index", 0, dFileTime, 1.0, &bCurve);
                nIndex = bCurve ? int(std::trunc(d)) - 1 : 0;
                break;
            }
        if (nIndex < 0 || nIndex >= GetCameraCount())
        {
            ProducerCameraView(0, rView);
            return true;
        }
        strName = GetCameraName(nIndex);
    }
    SFbxCameraView sView = rView;
    // Our own reading places the camera when it has it: its curves keep their tangents and its turns
    // their Euler angles (Assimp's keys blend straight and take the short way round). Assimp places it
    // otherwise; a name no camera has, or a file without cameras, gives the producer perspective view.
    const FbxFileObject* pModel = FileCameraModel(strName);
    if (pModel != nullptr)
        FileCameraPlace(*pModel, dFileTime, sView);
    else if (!m_pScene->EvaluateCamera(strName, m_dCurrentTime, sView))
    {
        ProducerCameraView(0, rView);
        return true;
    }
    // The lens values Assimp does not hand over, from the file's camera attribute.
    FbxFileCamera sCamera;
    if (pModel != nullptr && m_pFile->CameraValues(*pModel, dFileTime, sCamera))
    {
        sView.m_bOrthographic = sCamera.m_nProjection != 0;
        if (!sView.m_bOrthographic)
            PerspectiveFromLens(sCamera, bOverscan, sView);
        else
            OrthographicExtent(sCamera.m_dPixelRatio, m_nViewportWidth, m_nViewportHeight, sView);
        // A camera aimed at a target node looks at where the target stands; up starts as the world's Z
        // (the node's own turn is not read) and is made square to the view direction.
        if (const FbxFileObject* pTarget = m_pFile->Find(sCamera.m_nTarget))
        {
            float afTarget[3];
            const double adOrigin[3] = {0.0, 0.0, 0.0};
            TransformPoint(FileAxisConversion(*m_pFile) * m_pFile->WorldTransform(*pTarget, dFileTime),
                           adOrigin, afTarget);
            float afForward[3], afRight[3], afUp[3];
            for (int k = 0; k < 3; ++k)
                afForward[k] = afTarget[k] - sView.m_afEye[k];
            const float afWorldUp[3] = {0.0f, 0.0f, 1.0f};
            Cross(afForward, afWorldUp, afRight);
            Cross(afRight, afForward, afUp);
            if (Normalise(afForward) && Normalise(afRight) && Normalise(afUp))
                for (int k = 0; k < 3; ++k)
                {
                    sView.m_afCentre[k] = afTarget[k];
                    sView.m_afUp[k] = afUp[k];
                }
        }
        // Roll turns the up vector about the view direction.
        if (sCamera.m_dRoll != 0.0 && std::isfinite(sCamera.m_dRoll))
        {
            float afForward[3], afRight[3];
            for (int k = 0; k < 3; ++k)
                afForward[k] = sView.m_afCentre[k] - sView.m_afEye[k];
            Cross(afForward, sView.m_afUp, afRight);
            if (Normalise(afForward) && Normalise(afRight))
            {
                const float r = float(sCamera.m_dRoll * c_dRadiansPerDegree);
                for (int k = 0; k < 3; ++k)
                    sView.m_afUp[k] = sView.m_afUp[k] * std::cos(r) + afRight[k] * std::sin(r);
            }
        }
    }
    rView = sView;
    return true;
}

bool CFbxSceneLoader::EvaluateCurrentCamera(SFbxCameraView& rView)
{
    return FindCurrentCamera(rView, false);
}

bool CFbxSceneLoader::ApplyCamera(float& rfFieldOfView, float& rfAspect, float& rfNear, float& rfFar)
{
    SFbxCameraView sView;
    if (!FindCurrentCamera(sView, true))
        return false;
    m_bLastOrthographic = sView.m_bOrthographic;
    m_fLastOrthoRight = sView.m_fOrthoRight;
    m_fLastOrthoTop = sView.m_fOrthoTop;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (sView.m_bOrthographic)
        glOrtho(-sView.m_fOrthoRight, sView.m_fOrthoRight, -sView.m_fOrthoTop, sView.m_fOrthoTop,
                sView.m_fNear, sView.m_fFar);
    else
    {
        glTranslated(sView.m_fOffsetX, sView.m_fOffsetY, 0.0);
        gluPerspective(sView.m_fFieldOfView, sView.m_fAspect, sView.m_fNear, sView.m_fFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(sView.m_afEye[0], sView.m_afEye[1], sView.m_afEye[2], sView.m_afCentre[0], sView.m_afCentre[1],
              sView.m_afCentre[2], sView.m_afUp[0], sView.m_afUp[1], sView.m_afUp[2]);
    // An orthographic camera has no field of view or aspect to hand back.
    if (sView.m_bOrthographic)
        return true;
    rfFieldOfView = sView.m_fFieldOfView;
    rfAspect = sView.m_fAspect;
    rfNear = sView.m_fNear;
    rfFar = sView.m_fFar;
    return true;
}

float CFbxSceneLoader::GetCameraAspect()
{
    SFbxCameraView sView;
    if (!FindCurrentCamera(sView, false) || sView.m_bOrthographic)
        return -1.0f;
    return sView.m_fAspect;
}

bool CFbxSceneLoader::IsOrthographic(float& rfRight, float& rfTop) const
{
    rfRight = m_fLastOrthoRight;
    rfTop = m_fLastOrthoTop;
    return m_bLastOrthographic;
}

void CreateFbxScene(TFbxSceneHolder& rpScene, const std::string& strFileName)
{
    rpScene.reset();
    auto pScene = std::make_unique<CFbxSceneLoader>(strFileName, 720, 486);
    if (pScene->GetStatus() == CFbxSceneLoader::eStatusReady)
        rpScene = std::move(pScene);
}

void DeleteFbxScene(TFbxSceneHolder& rpScene)
{
    rpScene.reset();
}

bool ApplyFbxSceneCamera(TFbxSceneHolder& rpScene, const std::string& strCameraName, float& rfFieldOfView,
                         float& rfAspect, float& rfNear, float& rfFar)
{
    if (!rpScene)
        return false;
    rpScene->SetCurrentCamera(strCameraName.c_str());
    return rpScene->ApplyCamera(rfFieldOfView, rfAspect, rfNear, rfFar);
}

float GetFbxSceneCameraAspect(TFbxSceneHolder& rpScene)
{
    return rpScene ? rpScene->GetCameraAspect() : -1.0f;
}

void SetFbxSceneFrame(TFbxSceneHolder& rpScene, int32_t nFrame)
{
    if (rpScene)
        rpScene->SetFrame(nFrame);
}

void SetFbxImportModuleFolder(const std::string& strFolder)
{
    SImportModule& rModule = ImportModule();
    std::lock_guard<std::mutex> cLock(rModule.m_cMutex);
    rModule.m_strFolder = strFolder;
    rModule.m_bResolved = false;
    rModule.m_pfnImport = nullptr;
}
