/*
 * Builds a one-triangle skinned scene in memory and hands it out either as a written file or as a
 * tree of records. Both outputs start from the same builder, which binds each joint while it still
 * stands at the origin and only then poses it. The file path exports that scene as it is, while
 * the record path moves the mesh node, binds again, poses the joint and finally edits the finished
 * records. Both destroy their manager only after the last use of the scene.
 */
#include "support/FbxDeformedFixture.h"

#include "platform/fbx/FbxRecord.h"
#include "platform/fbx/FbxScene.h"

#include <algorithm>

// A triangle (0,0,0), (1,0,0), (0,1,0) bound to joints whose bind place is the origin; each joint then
// stands at its own translation and rotation.
FbxScene* SkinnedTriangle(FbxManager* pManager, const std::vector<SFbxFixtureJoint>& vJoints, int nLinkMode,
                          FbxMesh** ppMesh)
{
    FbxScene* pScene = pManager->CreateScene("");
    FbxNode* pNode = pManager->Make<FbxNode>("Leaf");
    pScene->GetRootNode()->AddChild(pNode);
    FbxMesh* pMesh = pManager->Make<FbxMesh>("Leaf");
    pMesh->m_vControlPoints = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    pMesh->BeginPolygon(-1, -1, -1, false);
    for (int i = 0; i < 3; ++i)
        pMesh->AddPolygon(i, -1);
    pMesh->EndPolygon();
    pNode->SetNodeAttribute(pMesh);
    // Without joints the mesh gets no skin at all, not an empty one.
    if (!vJoints.empty())
    {
        FbxSkin* pSkin = pManager->Make<FbxSkin>("Skin");
        int n = 0;
        for (const SFbxFixtureJoint& rJoint : vJoints)
        {
            FbxNode* pBone = pManager->Make<FbxNode>("Joint" + std::to_string(n++));
            pBone->SetNodeAttribute(pManager->Make<FbxSkeleton>(pBone->m_strName));
            pScene->GetRootNode()->AddChild(pBone);
            FbxCluster* pCluster = pManager->Make<FbxCluster>("Cluster");
            pCluster->m_pLink = pBone;
            pCluster->m_nLinkMode = nLinkMode;
            // Both bind matrices are taken before the loop below poses the joint. Taken after it,
            // bind and pose would be equal and the triangle would not deform.
            pCluster->m_sTransform = pNode->EvaluateGlobalTransform();
            pCluster->m_sTransformLink = pBone->EvaluateGlobalTransform();
            for (const auto& [nPoint, dWeight] : rJoint.m_vWeights)
                pCluster->AddControlPointIndex(nPoint, dWeight);
            pSkin->AddCluster(pCluster);
            for (int k = 0; k < 3; ++k)
            {
                pBone->m_adTranslation[k] = rJoint.m_adTranslation[k];
                pBone->m_adRotation[k] = rJoint.m_adRotation[k];
            }
        }
        pMesh->AddDeformer(pSkin);
    }
    if (ppMesh != nullptr)
        *ppMesh = pMesh;
    return pScene;
}

bool WriteSkinnedTriangle(const std::string& strPath, const std::vector<SFbxFixtureJoint>& vJoints)
{
    FbxManager* pManager = FbxManager::Create();
    FbxExporter cExporter;
    // When Initialize fails, the && stops there and the scene is not even built.
    const bool bWritten =
        cExporter.Initialize(strPath) && cExporter.Export(SkinnedTriangle(pManager, vJoints, 0));
    pManager->Destroy();
    return bWritten;
}

std::vector<FbxRecord> OffsetBoundTriangleRecords()
{
    FbxManager* pManager = FbxManager::Create();
    FbxMesh* pMesh = nullptr;
    FbxScene* pScene = SkinnedTriangle(
        pManager, {SFbxFixtureJoint{{1, 0, 0}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}}}, 0, &pMesh);
    // The mesh node and the joint at their bind places; the cluster keeps both there, then the joint
    // moves away.
    FbxNode* pMeshNode = nullptr;
    FbxNode* pJoint = nullptr;
    // Every child not named "Leaf" lands in pJoint, so this holds only with a single joint; with
    // more, the last one would win.
    for (FbxNode* pChild : pScene->GetRootNode()->m_vChildren)
        (pChild->m_strName == "Leaf" ? pMeshNode : pJoint) = pChild;
    pMeshNode->m_adTranslation[0] = 2.0;
    FbxCluster* pCluster = nullptr;
    for (FbxObject* pDeformer : pMesh->m_vDeformers)
        if (FbxSkin* pSkin = dynamic_cast<FbxSkin*>(pDeformer))
            pCluster = pSkin->m_vClusters.front();
    // The builder bound the joint at the origin and then left it at (1, 0, 0). Binding again makes
    // that place, and the mesh node's x of 2, the bind state.
    pCluster->m_sTransform = pMeshNode->EvaluateGlobalTransform();
    pCluster->m_sTransformLink = pJoint->EvaluateGlobalTransform();
    // Point (1, 0, 0) is at (3, 0, 1) when bound, (2, 0, 1) from the joint; the quarter turn gives
    // (0, 2, 1) and the move (1, 2, 4).
    const double adPosed[3] = {1, 0, 3}, adTurn[3] = {0, 0, 90};
    std::copy(adPosed, adPosed + 3, pJoint->m_adTranslation);
    std::copy(adTurn, adTurn + 3, pJoint->m_adRotation);
    std::vector<FbxRecord> vRecords = pScene->BuildRecords(7400);
    pManager->Destroy();
    // Only a Model record whose third value is "Mesh" gets the offset, so the joint's record keeps
    // its properties.
    for (FbxRecord& rTop : vRecords)
        for (FbxRecord& rObject : rTop.m_vChildren)
            if (rObject.m_strName == "Model" && rObject.m_vValues.size() > 2 &&
                rObject.m_vValues[2].m_strBytes == "Mesh")
                for (FbxRecord& rProperties : rObject.m_vChildren)
                    if (rProperties.m_strName == "Properties70")
                        rProperties.Child("P")
                            .Add(FbxValue::String("GeometricTranslation"))
                            .Add(FbxValue::String("Vector3D"))
                            .Add(FbxValue::String("Vector"))
                            .Add(FbxValue::String(""))
                            .Add(FbxValue::Double(0.0))
                            .Add(FbxValue::Double(0.0))
                            .Add(FbxValue::Double(1.0));
    return vRecords;
}
