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
#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <map>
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

    // The node's world transform in the file's axes; bStored: by the nodes' own transforms, whatever
    // stack is selected.
    aiMatrix4x4 GlobalTransform(const aiNode* pNode, double dSeconds, bool bStored = false) const
    {
        aiMatrix4x4 M;
        for (const aiNode* p = pNode; p != nullptr; p = p->mParent)
            M = (bStored ? p->mTransformation : LocalTransform(p, dSeconds)) * M;
        return M;
    }

    // The stored world transform of a node moved by the motion our reader found for it.
    static aiMatrix4x4 Moved(const aiMatrix4x4& mStored, const SFbxDeformedMesh* pDeformed)
    {
        if (pDeformed == nullptr)
            return mStored;
        const std::array<float, 16>& a = pDeformed->m_afNodeMotion;
        const aiMatrix4x4 mMotion(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                                  a[12], a[13], a[14], a[15]);
        return mMotion * mStored;
    }

    const SCamera* FindCamera(const std::string& strName) const
    {
        for (const SCamera& rCamera : m_vCameras)
            if (rCamera.m_strName == strName)
                return &rCamera;
        return nullptr;
    }

    // The node's name holds "instance" or "anchor" in any letter case.
    static bool IsLeafPlacementName(const aiNode* pNode)
    {
        std::string strName = pNode->mName.C_Str();
        for (char& c : strName)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return strName.find("instance") != std::string::npos || strName.find("anchor") != std::string::npos;
    }

    static bool NamesEqualIgnoringCase(const std::string& strA, const std::string& strB)
    {
        return strA.size() == strB.size() &&
               std::equal(strA.begin(), strA.end(), strB.begin(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    }

    // The polygon vertex v of a mesh in the program's world (mWorld: the node's world transform,
    // mRotation: its rotation alone, both already in the program's axes), at vPlace in the mesh's own
    // space (its stored place or where the mesh's deformers put it).
    using TDeformedPlaces = std::map<std::array<float, 3>, std::array<float, 3>>;

    static SFbxMeshVertex BakedVertex(const aiMesh& rMesh, uint32_t v, const aiVector3D& vPlace,
                                      const aiMatrix4x4& mWorld, const aiMatrix4x4& mRotation)
    {
        SFbxMeshVertex sVertex;
        Store(sVertex.m_afPosition, mWorld * vPlace);
        if (rMesh.mNormals != nullptr)
            Store(sVertex.m_afNormal, Rotate(mRotation, rMesh.mNormals[v]));
        for (int nSet = 0; nSet < 2; ++nSet)
        {
            if (rMesh.mTextureCoords[nSet] == nullptr)
                continue;
            float* pafOut = nSet == 0 ? sVertex.m_afTexCoords : sVertex.m_afTexCoords2;
            pafOut[0] = rMesh.mTextureCoords[nSet][v].x;
            pafOut[1] = rMesh.mTextureCoords[nSet][v].y;
        }
        if (rMesh.mColors[0] != nullptr)
        {
            sVertex.m_afColor[0] = rMesh.mColors[0][v].r;
            sVertex.m_afColor[1] = rMesh.mColors[0][v].g;
            sVertex.m_afColor[2] = rMesh.mColors[0][v].b;
        }
        return sVertex;
    }

    // Vertex order of the per-node sharing: position, normal, both coordinate pairs, colour.
    struct SVertexLess
    {
        bool operator()(const SFbxMeshVertex& a, const SFbxMeshVertex& b) const
        {
            auto Values = [](const SFbxMeshVertex& s)
            {
                return std::array<float, 13>{s.m_afPosition[0],   s.m_afPosition[1],  s.m_afPosition[2],
                                             s.m_afNormal[0],     s.m_afNormal[1],    s.m_afNormal[2],
                                             s.m_afTexCoords[0],  s.m_afTexCoords[1], s.m_afTexCoords2[0],
                                             s.m_afTexCoords2[1], s.m_afColor[0],     s.m_afColor[1],
                                             s.m_afColor[2]};
            };
            // A not-a-number value (a file may hold one in any channel) sorts after every number and
            // equals any other, so the order stays strict and weak and every corner finds its vertex.
            const auto Less = [](float x, float y)
            {
                const bool bNanX = std::isnan(x), bNanY = std::isnan(y);
                return bNanX || bNanY ? !bNanX && bNanY : x < y;
            };
            const std::array<float, 13> afA = Values(a), afB = Values(b);
            return std::lexicographical_compare(afA.begin(), afA.end(), afB.begin(), afB.end(), Less);
        }
    };

    // Whether the vertices of the node's meshes are, in order, the polygon corners of rDeformed's
    // material groups (Assimp lays out each material's corners in file order); then vertex k of mesh m
    // is control point m_vCornerGroups[m][k]. Checked against the rest places, so a file laid out any
    // other way falls back to matching places.
    bool CornersMatch(const aiNode* pNode, const SFbxDeformedMesh& rDeformed) const
    {
        uint32_t uiMeshes = 0;
        for (uint32_t m = 0; m < pNode->mNumMeshes; ++m)
        {
            if (pNode->mMeshes[m] >= m_pScene->mNumMeshes || m_pScene->mMeshes[pNode->mMeshes[m]] == nullptr)
                return false;
            const aiMesh* pMesh = m_pScene->mMeshes[pNode->mMeshes[m]];
            if (pMesh->mVertices == nullptr || uiMeshes >= rDeformed.m_vCornerGroups.size())
                return false;
            const std::vector<uint32_t>& rvCorners = rDeformed.m_vCornerGroups[uiMeshes++];
            if (rvCorners.size() != pMesh->mNumVertices)
                return false;
            for (uint32_t v = 0; v < pMesh->mNumVertices; ++v)
            {
                if (rvCorners[v] >= rDeformed.m_vRest.size() || rvCorners[v] >= rDeformed.m_vDeformed.size())
                    return false;
                const std::array<float, 3>& a = rDeformed.m_vRest[rvCorners[v]];
                const aiVector3D& b = pMesh->mVertices[v];
                const float afB[3] = {b.x, b.y, b.z};
                for (int k = 0; k < 3; ++k)
                    if (!(std::fabs(a[size_t(k)] - afB[k]) <= 1e-5f * std::max(1.0f, std::fabs(afB[k]))))
                        return false;
            }
        }
        return uiMeshes == rDeformed.m_vCornerGroups.size();
    }

    // The triangles of one mesh node (all its Assimp meshes), shared vertices in vertex order. Each
    // deformed mesh serves one node: rvUsed marks those already taken, so two nodes of one name each
    // get their own.
    void AppendNodeGeometry(const aiNode* pNode, const std::vector<SFbxDeformedMesh>& vDeformed,
                            std::vector<char>& rvUsed, SFbxMeshGeometry& rGeometry) const
    {
        // The node's deformed mesh: the first unused one of its name whose corners line up with the
        // node's vertices, else the first unused one of its name (matched by place).
        const SFbxDeformedMesh* pDeformed = nullptr;
        bool bByCorner = false;
        for (int nPass = 0; nPass < 2 && pDeformed == nullptr; ++nPass)
            for (size_t i = 0; i < vDeformed.size(); ++i)
                if (rvUsed[i] == 0 && vDeformed[i].m_strNode == pNode->mName.C_Str() &&
                    (nPass == 1 || CornersMatch(pNode, vDeformed[i])))
                {
                    pDeformed = &vDeformed[i];
                    bByCorner = nPass == 0;
                    rvUsed[i] = 1;
                    break;
                }
        TDeformedPlaces mapDeformed;
        if (pDeformed != nullptr && !bByCorner)
            for (size_t i = 0; i < pDeformed->m_vRest.size() && i < pDeformed->m_vDeformed.size(); ++i)
            {
                const std::array<float, 3>& a = pDeformed->m_vRest[i];
                // A place that is not a number orders nothing: such a vertex stays where it is.
                if (std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]))
                    mapDeformed.emplace(a, pDeformed->m_vDeformed[i]);
            }
        // Where each vertex of each of the node's meshes stands, by the node's mesh number.
        std::vector<std::vector<aiVector3D>> vPlaces(pNode->mNumMeshes);
        for (uint32_t m = 0; m < pNode->mNumMeshes; ++m)
        {
            if (pNode->mMeshes[m] >= m_pScene->mNumMeshes || m_pScene->mMeshes[pNode->mMeshes[m]] == nullptr)
                continue;
            const aiMesh* pMesh = m_pScene->mMeshes[pNode->mMeshes[m]];
            if (pMesh->mVertices == nullptr)
                continue;
            vPlaces[m].assign(pMesh->mVertices, pMesh->mVertices + pMesh->mNumVertices);
            for (uint32_t v = 0; v < pMesh->mNumVertices; ++v)
            {
                aiVector3D& rPlace = vPlaces[m][v];
                if (bByCorner)
                {
                    const std::array<float, 3>& a = pDeformed->m_vDeformed[pDeformed->m_vCornerGroups[m][v]];
                    rPlace = aiVector3D(a[0], a[1], a[2]);
                }
                else if (!mapDeformed.empty() && std::isfinite(rPlace.x) && std::isfinite(rPlace.y) &&
                         std::isfinite(rPlace.z))
                    if (const auto it = mapDeformed.find({rPlace.x, rPlace.y, rPlace.z});
                        it != mapDeformed.end())
                        rPlace = aiVector3D(it->second[0], it->second[1], it->second[2]);
            }
        }
        const aiMatrix4x4 mFile = Moved(GlobalTransform(pNode, 0.0, true), pDeformed);
        const aiMatrix4x4 mWorld = m_mAxes * mFile;
        aiVector3D vScale, vPosition;
        aiQuaternion qRotation;
        mFile.Decompose(vScale, qRotation, vPosition);
        const aiMatrix4x4 mRotation = m_mAxes * aiMatrix4x4(qRotation.GetMatrix());
        // Triangles whose corners all name vertices of their mesh; points and lines give none.
        struct STriangle
        {
            const aiMesh* m_pMesh;
            uint32_t m_uiMesh;
            const aiFace* m_pFace;
        };
        std::vector<STriangle> vTriangles;
        for (uint32_t m = 0; m < pNode->mNumMeshes; ++m)
        {
            if (pNode->mMeshes[m] >= m_pScene->mNumMeshes || m_pScene->mMeshes[pNode->mMeshes[m]] == nullptr)
                continue;
            const aiMesh* pMesh = m_pScene->mMeshes[pNode->mMeshes[m]];
            if (pMesh->mVertices == nullptr)
                continue;
            for (uint32_t f = 0; f < pMesh->mNumFaces; ++f)
            {
                const aiFace& rFace = pMesh->mFaces[f];
                if (rFace.mNumIndices == 3 && rFace.mIndices != nullptr &&
                    std::all_of(rFace.mIndices, rFace.mIndices + 3,
                                [pMesh](uint32_t v) { return v < pMesh->mNumVertices; }))
                    vTriangles.push_back({pMesh, m, &rFace});
            }
        }
        std::map<SFbxMeshVertex, uint32_t, SVertexLess> mapShared;
        auto Baked = [&](const STriangle& t, uint32_t c)
        {
            const uint32_t v = t.m_pFace->mIndices[c];
            return BakedVertex(*t.m_pMesh, v, vPlaces[t.m_uiMesh][v], mWorld, mRotation);
        };
        for (const STriangle& t : vTriangles)
            for (uint32_t c = 0; c < 3; ++c)
                mapShared.emplace(Baked(t, c), 0);
        rGeometry.m_vVertices.reserve(rGeometry.m_vVertices.size() + mapShared.size());
        for (auto& [sVertex, ruiIndex] : mapShared)
        {
            ruiIndex = uint32_t(rGeometry.m_vVertices.size());
            rGeometry.m_vVertices.push_back(sVertex);
        }
        for (const STriangle& t : vTriangles)
            for (uint32_t c = 0; c < 3; ++c)
                rGeometry.m_vIndices.push_back(mapShared.find(Baked(t, c))->second);
    }

    // Mesh nodes from pNode down, each node before its children; an empty selector takes them all.
    void CollectMeshGeometry(const aiNode* pNode, std::string strSelector,
                             const std::vector<SFbxDeformedMesh>& vDeformed, std::vector<char>& rvUsed,
                             SFbxMeshGeometry& rGeometry) const
    {
        if (pNode->mNumMeshes > 0 &&
            (strSelector.empty() || NamesEqualIgnoringCase(pNode->mName.C_Str(), strSelector)))
        {
            strSelector.clear();
            if (pNode->mNumChildren > 0 || !IsLeafPlacementName(pNode))
                AppendNodeGeometry(pNode, vDeformed, rvUsed, rGeometry);
        }
        for (uint32_t i = 0; i < pNode->mNumChildren; ++i)
            if (pNode->mChildren[i] != nullptr)
                CollectMeshGeometry(pNode->mChildren[i], strSelector, vDeformed, rvUsed, rGeometry);
    }

    // Leaf mesh nodes named as instances or anchors, from the whole scene; material numbers count
    // from 1 in the order their names first appear.
    void CollectLeafPlacements(const aiNode* pNode, const std::vector<SFbxDeformedMesh>& vDeformed,
                               std::map<std::string, int32_t>& rmapMaterials,
                               SFbxMeshGeometry& rGeometry) const
    {
        if (pNode->mNumMeshes > 0 && pNode->mNumChildren == 0 && IsLeafPlacementName(pNode))
        {
            const SFbxDeformedMesh* pMoved = nullptr;
            for (const SFbxDeformedMesh& rDeformed : vDeformed)
                if (rDeformed.m_strNode == pNode->mName.C_Str())
                {
                    pMoved = &rDeformed;
                    break;
                }
            const aiMatrix4x4 mWorld = m_mAxes * Moved(GlobalTransform(pNode, 0.0, true), pMoved);
            SFbxLeafPlacement sPlacement;
            sPlacement.m_afPosition[0] = mWorld.a4;
            sPlacement.m_afPosition[1] = mWorld.b4;
            sPlacement.m_afPosition[2] = mWorld.c4;
            // Row r is where the node's axis r goes: column r of the matrix.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    sPlacement.m_afRotation[r][c] = mWorld[c][r];
            // Assimp gives a mesh without material its default one, which stands for none.
            std::string strMaterial = "$$Default$$";
            const uint32_t uiMesh = pNode->mMeshes[0];
            if (uiMesh < m_pScene->mNumMeshes && m_pScene->mMeshes[uiMesh] != nullptr)
            {
                const uint32_t uiMaterial = m_pScene->mMeshes[uiMesh]->mMaterialIndex;
                if (uiMaterial < m_pScene->mNumMaterials && m_pScene->mMaterials[uiMaterial] != nullptr)
                {
                    const aiString strName = m_pScene->mMaterials[uiMaterial]->GetName();
                    if (std::string(strName.C_Str()) != AI_DEFAULT_MATERIAL_NAME)
                        strMaterial = strName.C_Str();
                }
            }
            sPlacement.m_nMaterialGroup =
                rmapMaterials.emplace(strMaterial, int32_t(rmapMaterials.size()) + 1).first->second;
            rGeometry.m_vLeafPlacements.push_back(sPlacement);
        }
        for (uint32_t i = 0; i < pNode->mNumChildren; ++i)
            if (pNode->mChildren[i] != nullptr)
                CollectLeafPlacements(pNode->mChildren[i], vDeformed, rmapMaterials, rGeometry);
    }

    void ReadMeshData(const std::string& strSelector, const std::vector<SFbxDeformedMesh>& vDeformed,
                      SFbxMeshGeometry& rGeometry) const override
    {
        if (m_pScene == nullptr || m_pScene->mRootNode == nullptr)
            return;
        std::vector<char> vUsed(vDeformed.size(), 0);
        CollectMeshGeometry(m_pScene->mRootNode, strSelector, vDeformed, vUsed, rGeometry);
        std::map<std::string, int32_t> mapMaterials;
        CollectLeafPlacements(m_pScene->mRootNode, vDeformed, mapMaterials, rGeometry);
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
        if (m_pScene != nullptr && nIndex == -1)
        {
            m_pAnimation = nullptr;
            m_mapChannels.clear();
            rdDuration = 0.0;
            return true;
        }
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
        // A failed check inside Assimp throws (assets/AssimpAssertion.cpp); the reader catches it as an
        // import error, and whatever escapes the reader is taken as one here.
        try
        {
            m_pScene = m_cImporter.ReadFile(szFileName, aiProcess_Triangulate);
        }
        catch (const std::exception& rError)
        {
            rstrError = rError.what();
            m_pScene = nullptr;
            m_cImporter.FreeScene();
            return false;
        }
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
