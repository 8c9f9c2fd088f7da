// Assets dropped on the tree: the drop record, the refusal of payloads that do not name an asset of
// the library, and what a drop does to forces, generators and nodes.

#include "model/tree/TreeModelQueryFixture.h"

#include "assets/Assets.h"
#include "model/tree/AssetDrop.h"

namespace
{
class CAssetDropTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pAssets = m_pModel->GetAssets();
        ASSERT_NE(m_pAssets, nullptr);
        m_nBark = m_pAssets->GetMaterials()[m_pAssets->AddMaterial("Bark", -1)].m_nID;
        m_nLeaf = m_pAssets->GetMaterials()[m_pAssets->AddMaterial("Leaf", -1)].m_nID;
        m_nRock = m_pAssets->GetMeshes()[m_pAssets->AddMesh("Rock", -1)].m_nID;
        m_pCage = AddGenerator(m_cCageKind, m_pTree, "Cage");
        m_pBranch = AddGenerator(m_cBranchKind, m_pTree, "Branch");
        m_pGeometry = AddForce("Geometry", eForceGeometry);
        m_pWind = AddForce("Wind", eForceDirection);
        m_pModel->RefreshMaterialChoices(true, false);
        m_pModel->RefreshMeshChoices(true, false);
    }

    // The row of an id in the library's list of the kind, -1 when it is not listed.
    int32_t RowOf(int32_t nKind, int32_t nId) const
    {
        std::vector<std::pair<std::string, int32_t>> vList;
        if (nKind == SAssetDrop::eMaterial)
            m_pAssets->GetMaterialNames(vList);
        else
            m_pAssets->GetMeshNames(vList);
        for (size_t i = 0; i < vList.size(); ++i)
            if (vList[i].second == nId)
                return static_cast<int32_t>(i);
        return -1;
    }
    SAssetDrop Drop(int32_t nKind, int32_t nId) const { return SAssetDrop{nKind, RowOf(nKind, nId), nId}; }
    static int32_t Raw(CForceObject* pForce, const char* szName)
    {
        return pForce->FindProperty(szName)->GetValue().GetInt();
    }

    CAssets* m_pAssets = nullptr;
    int32_t m_nBark = 0, m_nLeaf = 0, m_nRock = 0;
    CGenerator* m_pCage = nullptr;
    CGenerator* m_pBranch = nullptr;
    CForceObject* m_pGeometry = nullptr;
    CForceObject* m_pWind = nullptr;
};
} // namespace

TEST(AssetDropRecord, OnlyAWholeTwelveBytePayloadIsRead)
{
    const SAssetDrop sOriginal{SAssetDrop::eMesh, 3, 1041};
    char aBytes[SAssetDrop::c_nSize];
    sOriginal.Write(aBytes);
    SAssetDrop sRead;
    ASSERT_TRUE(SAssetDrop::Read(aBytes, sizeof(aBytes), sRead));
    EXPECT_EQ(sRead.m_nKind, 2);
    EXPECT_EQ(sRead.m_nRow, 3);
    EXPECT_EQ(sRead.m_nId, 1041);
    // Little-endian words: the kind's low byte comes first.
    EXPECT_EQ(aBytes[0], 2);
    EXPECT_EQ(aBytes[4], 3);
    for (size_t nSize : {size_t(0), size_t(8), size_t(11), size_t(13), size_t(24)})
    {
        SAssetDrop sUntouched{7, 7, 7};
        EXPECT_FALSE(SAssetDrop::Read(aBytes, nSize, sUntouched)) << nSize;
        EXPECT_EQ(sUntouched.m_nKind, 7);
    }
    EXPECT_FALSE(SAssetDrop::Read(nullptr, SAssetDrop::c_nSize, sRead));
}

TEST_F(CAssetDropTest, PayloadsThatDoNotNameALibraryAssetAreRefused)
{
    const SAssetDrop sGood = Drop(SAssetDrop::eMaterial, m_nBark);
    ASSERT_GE(sGood.m_nRow, 0);
    struct SCase
    {
        SAssetDrop sDrop;
        const char* szWhat;
    };
    const SCase aCases[] = {
        {{SAssetDrop::eMaterial, sGood.m_nRow, 987654}, "unknown id"},
        {{SAssetDrop::eMaterial, -1, m_nBark}, "negative row"},
        {{SAssetDrop::eMaterial, 1000, m_nBark}, "row past the list"},
        {{SAssetDrop::eMaterial, RowOf(SAssetDrop::eMaterial, m_nLeaf), m_nBark}, "row of another asset"},
        {{SAssetDrop::eMesh, sGood.m_nRow + 50, m_nRock}, "mesh row past the list"},
        {{SAssetDrop::eMesh, 0, m_nRock + 4321}, "unknown mesh id"},
        {{SAssetDrop::eDisplacement, 0, m_nRock}, "no displacement in the library"},
        {{0, 0, m_nBark}, "kind 0"},
        {{5, 0, m_nBark}, "kind 5"},
    };
    for (const SCase& c : aCases)
    {
        m_pApp->m_vUndo.clear();
        EXPECT_FALSE(m_pModel->DropAsset(c.sDrop, m_pGeometry)) << c.szWhat;
        EXPECT_FALSE(m_pModel->DropAsset(c.sDrop, m_pBranch)) << c.szWhat;
        EXPECT_TRUE(m_pApp->m_vUndo.empty()) << c.szWhat;
        EXPECT_EQ(Raw(m_pGeometry, "Mesh:Material:Material"), 0) << c.szWhat;
        EXPECT_EQ(Raw(m_pGeometry, "Mesh:Mesh"), 0) << c.szWhat;
    }
    // Only a mesh may be dropped on empty space (the tree window makes the force).
    EXPECT_FALSE(m_pModel->DropAsset(sGood, nullptr));
    EXPECT_TRUE(m_pModel->DropAsset(Drop(SAssetDrop::eMesh, m_nRock), nullptr));
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
}

TEST_F(CAssetDropTest, GeometryForcesTakeMaterialsAndMeshesOtherForcesNothing)
{
    ASSERT_TRUE(m_pModel->DropAsset(Drop(SAssetDrop::eMaterial, m_nLeaf), m_pGeometry));
    EXPECT_EQ(Raw(m_pGeometry, "Mesh:Material:Material"), m_nLeaf);
    EXPECT_TRUE(m_pGeometry->FindProperty("Mesh:Include in model")->GetValue().GetBool());
    ASSERT_TRUE(m_pModel->DropAsset(Drop(SAssetDrop::eMesh, m_nRock), m_pGeometry));
    EXPECT_EQ(Raw(m_pGeometry, "Mesh:Mesh"), m_nRock);
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pGeometry),
              (std::vector<std::string>{"dropped material", "dropped mesh"}));

    m_pModel->DropAsset(Drop(SAssetDrop::eMaterial, m_nLeaf), m_pWind);
    m_pModel->DropAsset(Drop(SAssetDrop::eMesh, m_nRock), m_pWind);
    EXPECT_TRUE(m_pApp->UndoActionsOf(m_pWind).empty());
    EXPECT_NE(Raw(m_pWind, "Mesh:Material:Material"), m_nLeaf);
}

TEST_F(CAssetDropTest, ADropOnASelectedForceReachesEverySelectedForce)
{
    CForceObject* pSecond = AddForce("Geometry 2", eForceGeometry);
    CForceObject* pUnselected = AddForce("Geometry 3", eForceGeometry);
    m_pModel->RefreshMaterialChoices(true, false);
    m_pGeometry->SetSelected(true);
    pSecond->SetSelected(true);
    m_pModel->DropAsset(Drop(SAssetDrop::eMaterial, m_nBark), m_pGeometry);
    EXPECT_EQ(Raw(m_pGeometry, "Mesh:Material:Material"), m_nBark);
    EXPECT_EQ(Raw(pSecond, "Mesh:Material:Material"), m_nBark);
    EXPECT_EQ(Raw(pUnselected, "Mesh:Material:Material"), 0);
}

TEST_F(CAssetDropTest, MeshesAreIgnoredByTheTreeAndItsRootAndEveryDropInvalidatesTheCage)
{
    m_pApp->m_vUndo.clear();
    m_pModel->DropAsset(Drop(SAssetDrop::eMesh, m_nRock), m_pTree);
    m_pModel->DropAsset(Drop(SAssetDrop::eMesh, m_nRock), m_pRoot);
    EXPECT_TRUE(m_pApp->m_vUndo.empty());

    CNode* pCageNode = AddNode(m_pCage, m_pRoot);
    m_pRoot->UpdateShownState(true, true);
    pCageNode->m_bNeedsCompute = false;
    // Even a record of an unknown kind invalidates the cage.
    m_pModel->DropAsset(SAssetDrop{9, 0, 0}, m_pBranch);
    EXPECT_TRUE(pCageNode->m_bNeedsCompute);
}

TEST_F(CAssetDropTest, AMeshDroppedOnAGeneratorWhoseKindHasNoMeshRaisesTheAlert)
{
    CNode* pBranchNode = AddNode(m_pBranch, m_pRoot);
    m_pModel->m_pDropNode = pBranchNode;
    m_pApp->BeginCapture();
    m_pModel->DropAsset(Drop(SAssetDrop::eMesh, m_nRock), m_pBranch);
    const std::string strPrinted = m_pApp->EndCapture();
    EXPECT_NE(strPrinted.find("<alert> Meshes cannot be dropped on 'TestBranch' generators."),
              std::string::npos)
        << strPrinted;
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
}
