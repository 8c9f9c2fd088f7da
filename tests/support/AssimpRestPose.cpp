#include "support/AssimpRestPose.h"

#include <assimp/scene.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
aiMatrix4x4 GlobalTransform(const aiNode* pNode)
{
    aiMatrix4x4 m;
    for (; pNode != nullptr; pNode = pNode->mParent)
        m = pNode->mTransformation * m;
    return m;
}

// The node that holds each mesh, by mesh index.
void CollectMeshNodes(const aiNode* pNode, std::vector<const aiNode*>& rvNodes)
{
    for (unsigned i = 0; i < pNode->mNumMeshes; ++i)
        if (pNode->mMeshes[i] < rvNodes.size())
            rvNodes[pNode->mMeshes[i]] = pNode;
    for (unsigned i = 0; i < pNode->mNumChildren; ++i)
        CollectMeshNodes(pNode->mChildren[i], rvNodes);
}
} // namespace

float LargestRestPoseOffset(const aiScene* pScene)
{
    float fLargest = 0.0f;
    std::vector<const aiNode*> vMeshNodes(pScene->mNumMeshes, nullptr);
    CollectMeshNodes(pScene->mRootNode, vMeshNodes);
    for (unsigned k = 0; k < pScene->mNumMeshes; ++k)
    {
        const aiMesh* pMesh = pScene->mMeshes[k];
        const aiNode* pMeshNode = vMeshNodes[k];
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
