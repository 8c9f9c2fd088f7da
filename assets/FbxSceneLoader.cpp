// FBX scenes through Assimp. Assimp hands over the file's nodes in the file's own axes, each camera as
// a node of the same name that looks along its local +X with +Y up, and each animation stack as an
// animation whose node channels count in the file's frames from the stack's start. The loader turns
// the file's axes into the program's (Z up, right-handed) and evaluates the camera node's world
// transform at the current time from those channels.
#include "assets/FbxSceneLoader.h"

#include "platform/OpenGL.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/BaseImporter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace
{
// Frame numbers count in the default time mode of FBX time: 30 frames per second.
constexpr double c_dFramesPerSecond = 30.0;
constexpr double c_dDegreesPerRadian = 57.29577951308232;
// The aspect of a camera whose file gives none that can be used.
constexpr float c_fDefaultAspect = 1.333333f;

int32_t ReadMetaInt(const aiScene* pScene, const char* szKey, int32_t nDefault)
{
    int32_t nValue = nDefault;
    if (pScene->mMetaData != nullptr && pScene->mMetaData->Get(szKey, nValue))
        return nValue;
    return nDefault;
}

// The rotation (or mirror) that takes the file's axes to the program's: the file's up axis onto +Z,
// its front axis onto -Y and its right (coordinate) axis onto +X. Assimp reports the file's axis
// system in the scene's metadata and converts nothing itself; a file that states none is Y up.
aiMatrix4x4 AxisConversion(const aiScene* pScene)
{
    const int32_t nUp = ReadMetaInt(pScene, "UpAxis", 1), nUpSign = ReadMetaInt(pScene, "UpAxisSign", 1);
    const int32_t nFront = ReadMetaInt(pScene, "FrontAxis", 2),
                  nFrontSign = ReadMetaInt(pScene, "FrontAxisSign", 1);
    const int32_t nCoord = ReadMetaInt(pScene, "CoordAxis", 0),
                  nCoordSign = ReadMetaInt(pScene, "CoordAxisSign", 1);
    aiMatrix4x4 M;
    const bool bAxes = nUp >= 0 && nUp < 3 && nFront >= 0 && nFront < 3 && nCoord >= 0 && nCoord < 3 &&
                       nUp != nFront && nUp != nCoord && nFront != nCoord;
    if (!bAxes)
        return M;
    auto Sign = [](int32_t n) { return n < 0 ? -1.0f : 1.0f; };
    // Column i is where the file's axis i goes.
    auto SetColumn = [&M](int32_t nColumn, float x, float y, float z)
    {
        M[0][nColumn] = x;
        M[1][nColumn] = y;
        M[2][nColumn] = z;
    };
    SetColumn(nCoord, Sign(nCoordSign), 0.0f, 0.0f);
    SetColumn(nUp, 0.0f, 0.0f, Sign(nUpSign));
    SetColumn(nFront, 0.0f, -Sign(nFrontSign), 0.0f);
    return M;
}

// The key pair around a time: the index of the last key at or before it, clamped to the list.
template <typename TKey> uint32_t KeyBefore(const TKey* pKeys, uint32_t uiCount, double dTicks)
{
    uint32_t i = 0;
    while (i + 1 < uiCount && pKeys[i + 1].mTime <= dTicks)
        ++i;
    return i;
}

template <typename TKey> float KeyFactor(const TKey* pKeys, uint32_t uiCount, uint32_t i, double dTicks)
{
    if (i + 1 >= uiCount)
        return 0.0f;
    const double dSpan = pKeys[i + 1].mTime - pKeys[i].mTime;
    if (dSpan <= 0.0 || dTicks <= pKeys[i].mTime)
        return 0.0f;
    return float(std::min(1.0, (dTicks - pKeys[i].mTime) / dSpan));
}

aiVector3D SampleVector(const aiVectorKey* pKeys, uint32_t uiCount, double dTicks, const aiVector3D& vDefault)
{
    if (pKeys == nullptr || uiCount == 0)
        return vDefault;
    const uint32_t i = KeyBefore(pKeys, uiCount, dTicks);
    const float f = KeyFactor(pKeys, uiCount, i, dTicks);
    if (f <= 0.0f)
        return pKeys[i].mValue;
    return pKeys[i].mValue + (pKeys[i + 1].mValue - pKeys[i].mValue) * f;
}

aiQuaternion SampleRotation(const aiQuatKey* pKeys, uint32_t uiCount, double dTicks, const aiQuaternion& qDefault)
{
    if (pKeys == nullptr || uiCount == 0)
        return qDefault;
    const uint32_t i = KeyBefore(pKeys, uiCount, dTicks);
    const float f = KeyFactor(pKeys, uiCount, i, dTicks);
    if (f <= 0.0f)
        return pKeys[i].mValue;
    aiQuaternion q;
    aiQuaternion::Interpolate(q, pKeys[i].mValue, pKeys[i + 1].mValue, f);
    return q.Normalize();
}

aiVector3D Rotate(const aiMatrix4x4& M, const aiVector3D& v)
{
    return aiVector3D(M.a1 * v.x + M.a2 * v.y + M.a3 * v.z, M.b1 * v.x + M.b2 * v.y + M.b3 * v.z,
                      M.c1 * v.x + M.c2 * v.y + M.c3 * v.z);
}

bool Normalise(aiVector3D& v)
{
    const float fLength = v.Length();
    if (!(fLength > 1e-12f) || !std::isfinite(fLength))
        return false;
    v /= fLength;
    return true;
}

void Store(float* pafOut, const aiVector3D& v)
{
    pafOut[0] = v.x;
    pafOut[1] = v.y;
    pafOut[2] = v.z;
}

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
} // namespace

struct CFbxSceneLoader::SScene
{
    struct SCamera
    {
        std::string m_strName;
        const aiNode* m_pNode = nullptr;
        const aiCamera* m_pCamera = nullptr;
    };

    Assimp::Importer m_cImporter;
    const aiScene* m_pScene = nullptr;
    aiMatrix4x4 m_mAxes;
    std::vector<SCamera> m_vCameras;
    std::vector<std::string> m_vStackNames;
    // The selected stack and its node channels by node name.
    const aiAnimation* m_pAnimation = nullptr;
    std::unordered_map<std::string, const aiNodeAnim*> m_mapChannels;

    // Camera nodes depth first, each node before its children, children in their order.
    void CollectCameras(const aiNode* pNode)
    {
        if (pNode == nullptr)
            return;
        for (uint32_t i = 0; i < m_pScene->mNumCameras; ++i)
        {
            const aiCamera* pCamera = m_pScene->mCameras[i];
            if (pCamera != nullptr && pCamera->mName == pNode->mName)
            {
                m_vCameras.push_back({pNode->mName.C_Str(), pNode, pCamera});
                break;
            }
        }
        for (uint32_t i = 0; i < pNode->mNumChildren; ++i)
            CollectCameras(pNode->mChildren[i]);
    }

    double TicksPerSecond() const
    {
        return m_pAnimation != nullptr && m_pAnimation->mTicksPerSecond > 0.0 ? m_pAnimation->mTicksPerSecond
                                                                              : c_dFramesPerSecond;
    }

    // A node's transform relative to its parent at a time: its channel in the selected stack, else
    // the node's own transform (components a channel lacks keep the node's own).
    aiMatrix4x4 LocalTransform(const aiNode* pNode, double dSeconds) const
    {
        if (m_pAnimation == nullptr)
            return pNode->mTransformation;
        const auto it = m_mapChannels.find(pNode->mName.C_Str());
        if (it == m_mapChannels.end())
            return pNode->mTransformation;
        const aiNodeAnim* pChannel = it->second;
        aiVector3D vScale, vPosition;
        aiQuaternion qRotation;
        pNode->mTransformation.Decompose(vScale, qRotation, vPosition);
        const double dTicks = dSeconds * TicksPerSecond();
        vPosition = SampleVector(pChannel->mPositionKeys, pChannel->mNumPositionKeys, dTicks, vPosition);
        qRotation = SampleRotation(pChannel->mRotationKeys, pChannel->mNumRotationKeys, dTicks, qRotation);
        vScale = SampleVector(pChannel->mScalingKeys, pChannel->mNumScalingKeys, dTicks, vScale);
        return aiMatrix4x4(vScale, qRotation, vPosition);
    }

    // The node's world transform in the file's axes.
    aiMatrix4x4 GlobalTransform(const aiNode* pNode, double dSeconds) const
    {
        aiMatrix4x4 M;
        for (const aiNode* p = pNode; p != nullptr; p = p->mParent)
            M = LocalTransform(p, dSeconds) * M;
        return M;
    }

    const SCamera* FindCamera(const std::string& strName) const
    {
        for (const SCamera& rCamera : m_vCameras)
            if (rCamera.m_strName == strName)
                return &rCamera;
        return nullptr;
    }
};

CFbxSceneLoader::CFbxSceneLoader(const std::string& strFileName, int32_t nViewportWidth, int32_t nViewportHeight)
    : m_pScene(std::make_unique<SScene>()), m_strFileName(strFileName), m_nViewportWidth(nViewportWidth),
      m_nViewportHeight(nViewportHeight)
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
    SScene& s = *m_pScene;
    // Cameras and animations are read by default; units stay as in the file (no global scale step).
    s.m_cImporter.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_CAMERAS, true);
    s.m_cImporter.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, true);
    // Assimp follows object connections without end when they run in a circle.
    if (const std::string strProblem = FbxConnectionsProblem(m_strFileName); !strProblem.empty())
    {
        m_strImportError = strProblem;
        m_nStatus = eStatusNotLoadable;
        return false;
    }
    // Only the FBX reader is offered the file: the others would take a damaged file for theirs.
    const size_t uiFbxReader = s.m_cImporter.GetImporterIndex(".fbx");
    for (size_t i = s.m_cImporter.GetImporterCount(); i-- > 0;)
    {
        if (i == uiFbxReader)
            continue;
        Assimp::BaseImporter* pReader = s.m_cImporter.GetImporter(i);
        if (pReader != nullptr && s.m_cImporter.UnregisterLoader(pReader) == AI_SUCCESS)
            delete pReader;
    }
    if (uiFbxReader == size_t(-1))
    {
        m_strImportError = "no FBX reader is available";
        m_nStatus = eStatusNotLoadable;
        return false;
    }
    s.m_pScene = s.m_cImporter.ReadFile(m_strFileName, aiProcess_Triangulate);
    if (s.m_pScene == nullptr || s.m_pScene->mRootNode == nullptr)
    {
        m_strImportError = s.m_cImporter.GetErrorString();
        if (m_strImportError.empty())
            m_strImportError = "the file holds no scene";
        s.m_pScene = nullptr;
        s.m_cImporter.FreeScene();
        m_nStatus = eStatusNotLoadable;
        return false;
    }
    m_strImportError.clear();
    m_nStatus = eStatusImported;
    s.m_mAxes = AxisConversion(s.m_pScene);
    s.m_vStackNames.clear();
    for (uint32_t i = 0; i < s.m_pScene->mNumAnimations; ++i)
        s.m_vStackNames.emplace_back(s.m_pScene->mAnimations[i]->mName.C_Str());
    s.m_vCameras.clear();
    s.CollectCameras(s.m_pScene->mRootNode);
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

int32_t CFbxSceneLoader::GetAnimStackCount() const
{
    return int32_t(m_pScene->m_vStackNames.size());
}

std::string CFbxSceneLoader::GetAnimStackName(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= GetAnimStackCount())
        return std::string();
    return m_pScene->m_vStackNames[size_t(nIndex)];
}

bool CFbxSceneLoader::SelectAnimStack(int32_t nIndex)
{
    SScene& s = *m_pScene;
    if (s.m_pScene == nullptr || nIndex < 0 || nIndex >= GetAnimStackCount() ||
        uint32_t(nIndex) >= s.m_pScene->mNumAnimations)
        return false;
    s.m_pAnimation = s.m_pScene->mAnimations[nIndex];
    s.m_mapChannels.clear();
    for (uint32_t i = 0; i < s.m_pAnimation->mNumChannels; ++i)
        if (const aiNodeAnim* pChannel = s.m_pAnimation->mChannels[i])
            s.m_mapChannels.emplace(pChannel->mNodeName.C_Str(), pChannel);
    m_nCurrentStack = nIndex;
    // Assimp counts a stack's keys from the stack's start.
    m_dStartTime = 0.0;
    m_dStopTime = std::max(0.0, s.m_pAnimation->mDuration / s.TicksPerSecond());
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
    return int32_t(m_pScene->m_vCameras.size());
}

std::string CFbxSceneLoader::GetCameraName(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCameraCount())
        return std::string();
    return m_pScene->m_vCameras[size_t(nIndex)].m_strName;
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
    const SScene& s = *m_pScene;
    if (s.m_pScene == nullptr)
        return false;
    const SScene::SCamera* pEntry = s.FindCamera(m_strCurrentCamera);
    if (pEntry == nullptr)
        return false;
    const aiCamera& rCamera = *pEntry->m_pCamera;
    const aiMatrix4x4 mFile = s.GlobalTransform(pEntry->m_pNode, m_dCurrentTime);
    const aiMatrix4x4 mWorld = s.m_mAxes * mFile;

    // The camera's frame: forward, then right and up made square to it.
    const aiVector3D vEye = mWorld * rCamera.mPosition;
    aiVector3D vForward = Rotate(mWorld, rCamera.mLookAt);
    aiVector3D vUp = Rotate(mWorld, rCamera.mUp);
    if (!Normalise(vForward))
        vForward = aiVector3D(1.0f, 0.0f, 0.0f);
    aiVector3D vRight = vForward ^ vUp;
    if (!Normalise(vRight))
    {
        // An up vector along the view: any square one will do.
        vRight = vForward ^ aiVector3D(0.0f, 0.0f, 1.0f);
        if (!Normalise(vRight))
            vRight = vForward ^ aiVector3D(0.0f, 1.0f, 0.0f);
        Normalise(vRight);
    }
    vUp = vRight ^ vForward;
    Normalise(vUp);

    // The clip planes scale with the camera node's own z scale.
    const float fScale = aiVector3D(mFile.a3, mFile.b3, mFile.c3).Length();
    float fAspect = rCamera.mAspect;
    if (!(fAspect > 0.0f) || !std::isfinite(fAspect))
        fAspect = c_fDefaultAspect;
    // Assimp gives the file's field of view as the horizontal angle; the views need the vertical one.
    double dVertical = 45.0;
    const double dHorizontal = rCamera.mHorizontalFOV;
    if (dHorizontal > 0.0 && dHorizontal < M_PI)
        dVertical = 2.0 * std::atan(std::tan(dHorizontal * 0.5) / double(fAspect)) * c_dDegreesPerRadian;

    Store(rView.m_afEye, vEye);
    Store(rView.m_afCentre, vEye + vForward);
    Store(rView.m_afUp, vUp);
    rView.m_fFieldOfView = float(dVertical);
    rView.m_fAspect = fAspect;
    rView.m_fNear = rCamera.mClipPlaneNear * fScale;
    rView.m_fFar = rCamera.mClipPlaneFar * fScale;
    return true;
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
