#include "support/AssimpRestPose.h"

#include <assimp/scene.h>

#include <algorithm>
#include <limits>

namespace
{
aiMatrix4x4 GlobalTransform(const aiNode* pNode)
{
    aiMatrix4x4 m;
    for (; pNode != nullptr; pNode = pNode->mParent)
        m = pNode->mTransformation * m;
    return m;
}

const aiNode* NodeWithMesh(const aiNode* pNode, unsigned uiMesh)
{
    for (unsigned i = 0; i < pNode->mNumMeshes; ++i)
        if (pNode->mMeshes[i] == uiMesh)
            return pNode;
    for (unsigned i = 0; i < pNode->mNumChildren; ++i)
        if (const aiNode* p = NodeWithMesh(pNode->mChildren[i], uiMesh))
            return p;
    return nullptr;
}
} // namespace

float LargestRestPoseOffset(const aiScene* pScene)
{
    float fLargest = 0.0f;
    for (unsigned k = 0; k < pScene->mNumMeshes; ++k)
    {
        const aiMesh* pMesh = pScene->mMeshes[k];
        const aiNode* pMeshNode = NodeWithMesh(pScene->mRootNode, k);
        if (pMeshNode == nullptr)
            continue;
        const aiMatrix4x4 mMesh = GlobalTransform(pMeshNode);
        for (unsigned b = 0; b < pMesh->mNumBones; ++b)
        {
            const aiBone* pBone = pMesh->mBones[b];
            const aiNode* pJoint = pScene->mRootNode->FindNode(pBone->mName);
            if (pJoint == nullptr)
                return std::numeric_limits<float>::infinity();
            const aiMatrix4x4 mSkin = GlobalTransform(pJoint) * pBone->mOffsetMatrix;
            for (unsigned w = 0; w < pBone->mNumWeights; ++w)
            {
                const aiVector3D& v = pMesh->mVertices[pBone->mWeights[w].mVertexId];
                fLargest = std::max(fLargest, (mSkin * v - mMesh * v).Length());
            }
        }
    }
    return fLargest;
}
