// Spines with leaf-style fronds take part in the model's leaf-collision pass as leaf volumes: their
// bounding boxes knock out the leaves that cut through them, and the spines themselves stay.

#include "tests/generators/spine/SpineTestSupport.h"

#include "model/tree/LeafCollisionGroups.h"
#include "tests/support/GeneratorTestKinds.h"

using namespace SpineTest;

namespace
{
// A leaf-like kind whose one leaf is a triangle placed by the test (s_aProbeCorners): it adds that
// triangle as its collision record, as the leaf kinds add their faces.
class CColliderProbeLeaf : public CTestStickNode
{
  public:
    std::string GetClassName() const override { return "ColliderProbeLeaf"; }
    std::string GetTypeName() const override { return "ColliderProbeLeaf"; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E5C011D;
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CColliderProbeLeaf; }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CColliderProbeLeaf;
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CColliderProbeLeaf); }
    bool IsLeafLike() override { return true; }
    // The pass marks a culled leaf through this.
    void SetCulled(bool bCulled) override { m_bCulled = bCulled; }

    void ComputeLeafCollision(void* pCollisionContext) override
    {
        SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
        for (int i = 0; i < 3; ++i)
        {
            m_aVertices[i] = SSkinVertex();
            m_aVertices[i].m_vPosition = s_aProbeCorners[i];
            // The anchor lies far away: no intersection is forgiven as near the anchor.
            m_aVertices[i].m_vAnchor = EyeVec3(1.0e4f, 1.0e4f, 1.0e4f);
        }
        SLeafCollisionItem sItem;
        sItem.m_sBounds.SetEmpty();
        for (const SSkinVertex& v : m_aVertices)
            sItem.m_sBounds.Include(v.m_vPosition);
        sItem.m_fWeight = 1.0f;
        sItem.m_pOwner = GetParentNode();
        sItem.m_pNode = this;
        sItem.m_nIndexCount = 3;
        sItem.m_pVertices = m_aVertices;
        sItem.m_pIndices = m_auiIndices;
        pContext->m_mapGroups[EyeVec3(7.0f, 7.0f, 7.0f)].m_vItems.push_back(sItem);
    }

    SSkinVertex m_aVertices[3];
    uint32_t m_auiIndices[3] = {0, 1, 2};
    static inline EyeVec3 s_aProbeCorners[3];
};
} // namespace

TEST(SpineLeafCollider, LeafStyleFrondSpinesKnockOutLeavesCuttingTheirBox)
{
    // Both frond switches must be on for the spine to be a collider.
    const struct
    {
        bool bFrond;
        bool bLeafStyle;
        bool bCulls;
    } aCases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
    };
    for (const auto& c : aCases)
    {
        SSpineModel tree;
        CGenerator* pProbes = tree.AddGeneratorOf<CColliderProbeLeaf>(tree.model.FindTreeGenerator(), "Probe");
        SSpineModel::SetCurve(pProbes, "Generation:Frequency", 1.0f);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", c.bFrond);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Leaf style fronds", c.bLeafStyle);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->IsLeafCollider(), c.bFrond && c.bLeafStyle);
        const std::vector<CNode*> vProbes = pProbes->GetNodes();
        ASSERT_EQ(vProbes.size(), 1u);

        // A triangle that pierces the trunk box's +x face, far from the trunk itself.
        const EyeBounds sBox = pTrunk->GetBoundingBox();
        ASSERT_TRUE(sBox.IsValid());
        const EyeVec3 vCentre = sBox.GetCenter();
        const float fReach = sBox.GetSize().Length() + 1.0f;
        CColliderProbeLeaf::s_aProbeCorners[0] = EyeVec3(sBox.vMax.x - 0.01f, vCentre.y - 0.1f, vCentre.z);
        CColliderProbeLeaf::s_aProbeCorners[1] = EyeVec3(sBox.vMax.x - 0.01f, vCentre.y + 0.1f, vCentre.z);
        CColliderProbeLeaf::s_aProbeCorners[2] = EyeVec3(sBox.vMax.x + fReach, vCentre.y, vCentre.z);

        tree.model.m_eCollisionQuality = 1;
        tree.model.RunLeafCollisionNow();
        EXPECT_EQ(vProbes.front()->IsCulled(), c.bCulls) << c.bFrond << c.bLeafStyle;
        // The collider itself is never culled.
        EXPECT_FALSE(pTrunk->IsCulled());
        EXPECT_EQ(tree.model.GetCollisionCulledFrondFaces(), 0);
    }
}
