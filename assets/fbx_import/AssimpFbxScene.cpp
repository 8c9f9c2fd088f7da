// The FBX import module: FBX scenes through Assimp. Assimp hands over the file's nodes in the file's
// own axes, each camera as a node of the same name that looks along its local +X with +Y up, and each
// animation stack as an animation whose node channels count in the file's frames from the stack's
// start. The scene turns the file's axes into the program's (Z up, right-handed) and evaluates the
// camera node's world transform at a time from those channels. The module uses nothing of the core
// library but its headers' types.
#include "assets/FbxSceneImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/BaseImporter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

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

aiQuaternion SampleRotation(const aiQuatKey* pKeys, uint32_t uiCount, double dTicks,
                            const aiQuaternion& qDefault)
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

class CAssimpFbxScene final : public CFbxImportedScene
{
  public:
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

    int32_t GetAnimStackCount() const override { return int32_t(m_vStackNames.size()); }

    std::string GetAnimStackName(int32_t nIndex) const override
    {
        if (nIndex < 0 || nIndex >= GetAnimStackCount())
            return std::string();
        return m_vStackNames[size_t(nIndex)];
    }

    bool SelectAnimStack(int32_t nIndex, double& rdDuration) override
    {
        if (m_pScene == nullptr || nIndex < 0 || nIndex >= GetAnimStackCount() ||
            uint32_t(nIndex) >= m_pScene->mNumAnimations)
            return false;
        m_pAnimation = m_pScene->mAnimations[nIndex];
        m_mapChannels.clear();
        for (uint32_t i = 0; i < m_pAnimation->mNumChannels; ++i)
            if (const aiNodeAnim* pChannel = m_pAnimation->mChannels[i])
                m_mapChannels.emplace(pChannel->mNodeName.C_Str(), pChannel);
        // Assimp counts a stack's keys from the stack's start.
        rdDuration = std::max(0.0, m_pAnimation->mDuration / TicksPerSecond());
        return true;
    }

    int32_t GetCameraCount() const override { return int32_t(m_vCameras.size()); }

    std::string GetCameraName(int32_t nIndex) const override
    {
        if (nIndex < 0 || nIndex >= GetCameraCount())
            return std::string();
        return m_vCameras[size_t(nIndex)].m_strName;
    }

    bool EvaluateCamera(const std::string& strName, double dSeconds, SFbxCameraView& rView) const override
    {
        if (m_pScene == nullptr)
            return false;
        const SCamera* pEntry = FindCamera(strName);
        if (pEntry == nullptr)
            return false;
        const aiCamera& rCamera = *pEntry->m_pCamera;
        const aiMatrix4x4 mFile = GlobalTransform(pEntry->m_pNode, dSeconds);
        const aiMatrix4x4 mWorld = m_mAxes * mFile;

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

    // Reads the file with Assimp's FBX reader alone; false with the reason when it holds no scene.
    bool Read(const char* szFileName, std::string& rstrError)
    {
        // Cameras and animations are read by default; units stay as in the file (no global scale step).
        m_cImporter.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_CAMERAS, true);
        m_cImporter.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, true);
        // Only the FBX reader is offered the file: the others would take a damaged file for theirs.
        const size_t uiFbxReader = m_cImporter.GetImporterIndex(".fbx");
        for (size_t i = m_cImporter.GetImporterCount(); i-- > 0;)
        {
            if (i == uiFbxReader)
                continue;
            Assimp::BaseImporter* pReader = m_cImporter.GetImporter(i);
            if (pReader != nullptr && m_cImporter.UnregisterLoader(pReader) == AI_SUCCESS)
                delete pReader;
        }
        if (uiFbxReader == size_t(-1))
        {
            rstrError = "no FBX reader is available";
            return false;
        }
        m_pScene = m_cImporter.ReadFile(szFileName, aiProcess_Triangulate);
        if (m_pScene == nullptr || m_pScene->mRootNode == nullptr)
        {
            rstrError = m_cImporter.GetErrorString();
            if (rstrError.empty())
                rstrError = "the file holds no scene";
            m_pScene = nullptr;
            m_cImporter.FreeScene();
            return false;
        }
        m_mAxes = AxisConversion(m_pScene);
        for (uint32_t i = 0; i < m_pScene->mNumAnimations; ++i)
            m_vStackNames.emplace_back(m_pScene->mAnimations[i]->mName.C_Str());
        CollectCameras(m_pScene->mRootNode);
        return true;
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) CFbxImportedScene*
GrovixImportFbxScene(const char* szFileName, std::string& rstrError)
{
    auto pScene = std::make_unique<CAssimpFbxScene>();
    if (!pScene->Read(szFileName, rstrError))
        return nullptr;
    rstrError.clear();
    return pScene.release();
}

// The entry point has the type the core resolves it as.
static_assert(std::is_same_v<decltype(&GrovixImportFbxScene), TFbxImportFunction>);
