// The core's side of FBX scenes: the loader's state (status, camera name, stack, time) and the GL
// matrices, over a scene that the FBX import module reads with Assimp (assets/fbx_import). The module
// is loaded from the core library's folder on the first import.
#include "assets/FbxSceneLoader.h"

#include "assets/Assets.h"
#include "assets/FbxSceneImport.h"
#include "model/geometry/MeshInfo.h"
#include "platform/OpenGL.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace
{
// Frame numbers count in the default time mode of FBX time: 30 frames per second.
constexpr double c_dFramesPerSecond = 30.0;

// The object-to-object connections of an FBX file ("OO" records: child, then parent), read from the
// binary node tree or from the text, without Assimp. Object-to-property links ("OP") are left out:
// Assimp does not follow them when it builds the node tree. False when the layout cannot be followed.
using TFbxConnection = std::pair<std::string, std::string>;

bool ReadBinaryFbxConnections(const std::string& strBytes, std::vector<TFbxConnection>& rvOut)
{
    const size_t uiSize = strBytes.size();
    if (uiSize < 27)
        return false;
    auto U32 = [&strBytes](size_t i)
    {
        uint32_t u = 0;
        std::memcpy(&u, strBytes.data() + i, 4);
        return u;
    };
    auto U64 = [&strBytes](size_t i)
    {
        uint64_t u = 0;
        std::memcpy(&u, strBytes.data() + i, 8);
        return u;
    };
    const uint32_t uiVersion = U32(23);
    const bool bWide = uiVersion >= 7500;
    const size_t uiRecord = bWide ? 25 : 13;
    // One node record at i: its end, property count and list length, name; false when it does not
    // lie inside the bytes (or inside its parent, which ends at uiLimit).
    struct SRecord
    {
        uint64_t m_uiEnd = 0, m_uiProperties = 0, m_uiListBytes = 0;
        std::string m_strName;
        size_t m_uiListStart = 0;
    };
    auto ReadRecord = [&](size_t i, size_t uiLimit, SRecord& r)
    {
        if (i + uiRecord > uiLimit)
            return false;
        r.m_uiEnd = bWide ? U64(i) : U32(i);
        r.m_uiProperties = bWide ? U64(i + 8) : U32(i + 4);
        r.m_uiListBytes = bWide ? U64(i + 16) : U32(i + 8);
        const size_t uiNameLength = uint8_t(strBytes[i + uiRecord - 1]);
        r.m_uiListStart = i + uiRecord + uiNameLength;
        if (r.m_uiEnd == 0)
            return true;
        if (r.m_uiEnd <= i || r.m_uiEnd > uiLimit || r.m_uiListStart > r.m_uiEnd ||
            r.m_uiListBytes > r.m_uiEnd - r.m_uiListStart)
            return false;
        r.m_strName.assign(strBytes, i + uiRecord, uiNameLength);
        return true;
    };
    // The connection's kind and its two object ids, as text.
    auto ReadConnection = [&](const SRecord& r, TFbxConnection& rConnection)
    {
        size_t i = r.m_uiListStart;
        const size_t uiEnd = r.m_uiListStart + r.m_uiListBytes;
        std::string astrValues[3];
        for (int n = 0; n < 3 && uint64_t(n) < r.m_uiProperties; ++n)
        {
            if (i >= uiEnd)
                return false;
            const char cType = strBytes[i++];
            if (cType == 'S' || cType == 'R')
            {
                if (i + 4 > uiEnd || U32(i) > uiEnd - i - 4)
                    return false;
                astrValues[n].assign(strBytes, i + 4, U32(i));
                i += 4 + U32(i);
            }
            else if (cType == 'L' && i + 8 <= uiEnd)
            {
                astrValues[n] = std::to_string(U64(i));
                i += 8;
            }
            else if (cType == 'I' && i + 4 <= uiEnd)
            {
                astrValues[n] = std::to_string(U32(i));
                i += 4;
            }
            else
                return false;
        }
        if (astrValues[0] != "OO")
            return true;
        rConnection = {astrValues[1], astrValues[2]};
        return !rConnection.first.empty();
    };
    size_t i = 27;
    for (;;)
    {
        SRecord r;
        if (!ReadRecord(i, uiSize, r))
            return false;
        if (r.m_uiEnd == 0)
            return true;
        if (r.m_strName == "Connections")
        {
            size_t j = r.m_uiListStart + r.m_uiListBytes;
            while (j < r.m_uiEnd)
            {
                SRecord c;
                if (!ReadRecord(j, r.m_uiEnd, c))
                    return false;
                if (c.m_uiEnd == 0)
                    break;
                TFbxConnection sConnection;
                if (c.m_strName == "C" && !ReadConnection(c, sConnection))
                    return false;
                if (!sConnection.first.empty())
                    rvOut.push_back(sConnection);
                j = c.m_uiEnd;
            }
        }
        i = r.m_uiEnd;
    }
}

void ReadTextFbxConnections(const std::string& strText, std::vector<TFbxConnection>& rvOut)
{
    // Tokens as Assimp's text reader takes them, whatever the line layout: keys end with ':', strings
    // are quoted, ';' starts a comment to the end of its line, values are separated by commas. The
    // connections are C: "OO",child,parent (7.x) and Connect: "OO", "child", "parent" (6.x).
    std::vector<std::string> vValues;
    bool bInConnection = false;
    auto Finish = [&]()
    {
        if (bInConnection && vValues.size() >= 3 && vValues[0] == "OO")
            rvOut.emplace_back(vValues[1], vValues[2]);
        bInConnection = false;
        vValues.clear();
    };
    const size_t uiSize = strText.size();
    for (size_t i = 0; i < uiSize;)
    {
        const char c = strText[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',')
            ++i;
        else if (c == ';')
        {
            const size_t uiEnd = strText.find('\n', i);
            i = uiEnd == std::string::npos ? uiSize : uiEnd;
        }
        else if (c == '{' || c == '}')
        {
            Finish();
            ++i;
        }
        else if (c == '"')
        {
            const size_t uiEnd = strText.find('"', i + 1);
            const size_t uiStop = uiEnd == std::string::npos ? uiSize : uiEnd;
            if (bInConnection)
                vValues.push_back(strText.substr(i + 1, uiStop - i - 1));
            i = uiStop + 1;
        }
        else
        {
            size_t j = i;
            while (j < uiSize && std::string_view(" \t\r\n,;{}\"").find(strText[j]) == std::string_view::npos)
                ++j;
            std::string strToken = strText.substr(i, j - i);
            i = j;
            if (!strToken.empty() && strToken.back() == ':')
            {
                Finish();
                strToken.pop_back();
                bInConnection = strToken == "C" || strToken == "Connect";
            }
            else if (bInConnection)
                vValues.push_back(std::move(strToken));
        }
    }
    Finish();
}

// Why the file must not reach Assimp, or nothing: its object connections run in a circle (an object
// connected to itself, or to an object below it), which Assimp follows without end, or its binary node
// records cannot be followed.
std::string FbxConnectionsProblem(const std::string& strFileName)
{
    std::ifstream cFile(strFileName, std::ios::binary);
    const std::string strBytes((std::istreambuf_iterator<char>(cFile)), std::istreambuf_iterator<char>());
    std::vector<TFbxConnection> vConnections;
    if (strBytes.compare(0, 18, "Kaydara FBX Binary") == 0)
    {
        if (!ReadBinaryFbxConnections(strBytes, vConnections))
            return "its node records are damaged";
    }
    else
        ReadTextFbxConnections(strBytes, vConnections);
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
    // Assimp follows object connections without end when they run in a circle.
    if (const std::string strProblem = FbxConnectionsProblem(m_strFileName); !strProblem.empty())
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

void CFbxSceneLoader::ReadMeshData(SMeshData& rData) const
{
    if (m_nStatus != eStatusImported || m_pScene == nullptr)
        return;
    SFbxMeshGeometry sGeometry;
    m_pScene->ReadMeshData(GetSuffixAfterLast(rData.m_strFilename, '#'), sGeometry);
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

int32_t CFbxSceneLoader::GetAnimStackCount() const
{
    return m_pScene != nullptr ? m_pScene->GetAnimStackCount() : 0;
}

std::string CFbxSceneLoader::GetAnimStackName(int32_t nIndex) const
{
    return m_pScene != nullptr ? m_pScene->GetAnimStackName(nIndex) : std::string();
}

bool CFbxSceneLoader::SelectAnimStack(int32_t nIndex)
{
    double dDuration = 0.0;
    if (m_pScene == nullptr || !m_pScene->SelectAnimStack(nIndex, dDuration))
        return false;
    m_nCurrentStack = nIndex;
    m_dStartTime = 0.0;
    m_dStopTime = dDuration;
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
    m_dCurrentTime = double(nFrame) / c_dFramesPerSecond;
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

bool CFbxSceneLoader::EvaluateCurrentCamera(SFbxCameraView& rView)
{
    return m_pScene != nullptr && m_pScene->EvaluateCamera(m_strCurrentCamera, m_dCurrentTime, rView);
}

bool CFbxSceneLoader::ApplyCamera(float& rfFieldOfView, float& rfAspect, float& rfNear, float& rfFar)
{
    SFbxCameraView sView;
    if (!EvaluateCurrentCamera(sView))
        return false;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(sView.m_fFieldOfView, sView.m_fAspect, sView.m_fNear, sView.m_fFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(sView.m_afEye[0], sView.m_afEye[1], sView.m_afEye[2], sView.m_afCentre[0], sView.m_afCentre[1],
              sView.m_afCentre[2], sView.m_afUp[0], sView.m_afUp[1], sView.m_afUp[2]);
    rfFieldOfView = sView.m_fFieldOfView;
    rfAspect = sView.m_fAspect;
    rfNear = sView.m_fNear;
    rfFar = sView.m_fFar;
    return true;
}

float CFbxSceneLoader::GetCameraAspect()
{
    SFbxCameraView sView;
    return EvaluateCurrentCamera(sView) ? sView.m_fAspect : -1.0f;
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
