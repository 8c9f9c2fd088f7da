#include "support/FbxDeformedFixture.h"

#include "platform/fbx/FbxScene.h"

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
    const bool bWritten =
        cExporter.Initialize(strPath) && cExporter.Export(SkinnedTriangle(pManager, vJoints, 0));
    pManager->Destroy();
    return bWritten;
}
