/*
 * Evaluates the skins of a scene that Assimp has loaded, without changing it. Both entry points
 * map mesh indices to the nodes that hold them, then multiply a joint's global transform by the
 * bone's offset matrix and apply the product to the stored vertices. One compares that result,
 * bone by bone, with the mesh node's placement; the other blends the bones by weight into final
 * positions.
 */
#include "support/AssimpRestPose.h"

#include <assimp/scene.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
// Walks up to the root, putting each parent's matrix on the left: a joint below a hip below the
// root gives root * hip * joint.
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
    // Indices beyond the list are skipped. When several nodes hold the same mesh, the one visited
    // last wins.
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
            // The offset matrix takes a vertex from mesh space into the joint's space and the
            // joint's transform takes it on into the scene, so at rest this equals mMesh.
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

std::vector<float> AssimpSkinnedPlaces(const aiScene* pScene)
{
    std::vector<float> vOut;
    std::vector<const aiNode*> vMeshNodes(pScene->mNumMeshes, nullptr);
    CollectMeshNodes(pScene->mRootNode, vMeshNodes);
    for (unsigned k = 0; k < pScene->mNumMeshes; ++k)
    {
        const aiMesh* pMesh = pScene->mMeshes[k];
        // A mesh without a node keeps its stored coordinates, so the output still has three floats
        // for each of its vertices.
        const aiMatrix4x4 mMesh = vMeshNodes[k] != nullptr ? GlobalTransform(vMeshNodes[k]) : aiMatrix4x4();
        std::vector<aiVector3D> vSum(pMesh->mNumVertices, aiVector3D(0, 0, 0));
        std::vector<float> vWeight(pMesh->mNumVertices, 0.0f);
        for (unsigned b = 0; b < pMesh->mNumBones; ++b)
        {
            const aiBone* pBone = pMesh->mBones[b];
            const aiNode* pJoint = pScene->mRootNode->FindNode(pBone->mName);
            if (pJoint == nullptr)
                continue;
            const aiMatrix4x4 mSkin = GlobalTransform(pJoint) * pBone->mOffsetMatrix;
            for (unsigned w = 0; w < pBone->mNumWeights; ++w)
            {
                const aiVertexWeight& r = pBone->mWeights[w];
                if (r.mVertexId >= pMesh->mNumVertices)
                    continue;
                vSum[r.mVertexId] += (mSkin * pMesh->mVertices[r.mVertexId]) * r.mWeight;
                vWeight[r.mVertexId] += r.mWeight;
            }
        }
        for (unsigned v = 0; v < pMesh->mNumVertices; ++v)
        {
            // Weights 0.5 and 0.25 with places x = 2 and x = 5 sum to 2.25 over 0.75, giving x =
            // 3.
            const aiVector3D p = vWeight[v] > 0.0f ? vSum[v] / vWeight[v] : mMesh * pMesh->mVertices[v];
            vOut.insert(vOut.end(), {p.x, p.y, p.z});
        }
    }
    return vOut;
}
