// Rays on a branch's skin (nearest hit, hinted search, the "Weld start" ray of a child), the small
// node overrides (forces acting on the generator, weld-following geometry, the saved skin, the skin
// type a drawn generator takes, hand drawing on and off) and the node's button rows.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/ForceObject.h"

#include <cfloat>
#include <cmath>

using namespace BranchTest;

namespace
{
// The distance of a point from the vertical line through the trunk's base.
float RayAxisDistance(CBranchNode* pTrunk, const EyeVec3& v)
{
    const EyeVec3 b = pTrunk->m_sLod0.m_vSpine.front().m_vPosition;
    return std::hypot(v.x - b.x, v.y - b.y);
}

// A force acting on the generators it lists.
class CListedForce : public CForceObject
{
  public:
    explicit CListedForce(CTreeModel* pModel) : CForceObject(pModel) {}
    void GetGenerators(std::vector<CGenerator*>& vGenerators) override
    {
        vGenerators.insert(vGenerators.end(), m_vListed.begin(), m_vListed.end());
    }
    std::vector<CGenerator*> m_vListed;
};

// A horizontal ray toward the upright trunk hits its skin at the skin's radius; one pointing away
// misses. The hinted search finds the same hit from a ring near the height of the ray.
TEST(BranchSurfaceRay, RaysMeetTheSkinAtItsRadius)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_GE(pTrunk->m_sLod0.m_vSpine.size(), 3u);
    const SSpinePoint& rMiddle = pTrunk->m_sLod0.m_vSpine[pTrunk->m_sLod0.m_vSpine.size() / 2];
    const EyeVec3 vOrigin = rMiddle.m_vPosition + EyeVec3(10.0f, 0.0f, 0.0f);
    const EyeVec3 vToward(-1.0f, 0.0f, 0.0f);

    // The surface query without a hint and the weld query, as other nodes ask them.
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    CNode* pAsked = pTrunk;
    auto Ray = [&](const EyeVec3& vFrom, const EyeVec3& vAlong, EyeVec3& rvHit)
    {
        const bool bHit = pAsked->IntersectRay(vFrom, vAlong, sVertex, sExtra, FLT_MAX, -1, 0.0f);
        rvHit = sVertex.m_vPosition;
        return bHit;
    };
    auto Skin = [&](const EyeVec3& vFrom, const EyeVec3& vAlong, EyeVec3& rvHit)
    {
        const bool bHit = pAsked->IntersectSkin(vFrom, vAlong, sVertex, sExtra, 0u, 1.0f, nullptr);
        rvHit = sVertex.m_vPosition;
        return bHit;
    };
    EyeVec3 vHit;
    ASSERT_TRUE(Ray(vOrigin, vToward, vHit));
    EXPECT_NEAR(RayAxisDistance(pTrunk, vHit), rMiddle.m_fRadius, 0.05f * rMiddle.m_fRadius + 1e-3f);
    // The skin's inner faces: from the axis outward the wall is met at the radius, from outside the
    // far wall.
    EyeVec3 vSkinHit;
    ASSERT_TRUE(Skin(rMiddle.m_vPosition, vToward * -1.0f, vSkinHit));
    EXPECT_NEAR((vSkinHit - vHit).Length(), 0.0f, 0.05f * rMiddle.m_fRadius + 1e-3f);
    ASSERT_TRUE(Skin(vOrigin, vToward, vSkinHit));
    EXPECT_NEAR(vSkinHit.x, rMiddle.m_vPosition.x - rMiddle.m_fRadius, 0.05f * rMiddle.m_fRadius + 1e-3f);

    const int32_t nHint = static_cast<int32_t>(pTrunk->m_sLod0.m_vSpine.size() / 2);
    ASSERT_TRUE(pTrunk->IntersectRay(vOrigin, vToward, sVertex, sExtra, FLT_MAX, nHint, 0.0f));
    EXPECT_NEAR((sVertex.m_vPosition - vHit).Length(), 0.0f, 1e-3f);
    // With a short accept distance the search from the ring stops at the first facing hit.
    ASSERT_TRUE(pTrunk->IntersectRay(vOrigin, vToward, sVertex, sExtra, 0.0f, nHint, 0.0f));
    EXPECT_NEAR(RayAxisDistance(pTrunk, sVertex.m_vPosition), rMiddle.m_fRadius,
                0.05f * rMiddle.m_fRadius + 1e-3f);

    EyeVec3 vMissed;
    EXPECT_FALSE(Ray(vOrigin, vToward * -1.0f, vMissed));
    EXPECT_FALSE(Skin(vOrigin, vToward * -1.0f, vMissed));
    EXPECT_FALSE(Skin(vOrigin + EyeVec3(0.0f, 0.0f, 1000.0f), vToward, vMissed));
}

// "Weld start" moves a limb's start from the trunk's axis onto the trunk's skin.
TEST(BranchSurfaceRay, WeldStartPutsTheStartOnTheParentsSkin)
{
    for (bool bWeldStart : {false, true})
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", 2.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", false);
        SBranchModel::SetBool(pLimbs, "Spine:Orientation:Weld start", bWeldStart);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        for (CBranchNode* pLimb : vLimbs)
        {
            // The trunk's radius at the height of the limb's start.
            const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
            size_t nNear = 0;
            for (size_t i = 1; i < vSpine.size(); ++i)
                if (std::fabs(vSpine[i].m_vPosition.z - pLimb->m_vecStart.z) <
                    std::fabs(vSpine[nNear].m_vPosition.z - pLimb->m_vecStart.z))
                    nNear = i;
            const float fOff = RayAxisDistance(pTrunk, pLimb->m_vecStart);
            if (bWeldStart)
                EXPECT_NEAR(fOff, vSpine[nNear].m_fRadius, 0.1f * vSpine[nNear].m_fRadius);
            else
                EXPECT_LT(fOff, 0.05f);
        }
    }
}

// A welded limb follows its trunk's geometry: a geometry step of the trunk marks the limb's too.
TEST(BranchSmallOverrides, WeldedChildrenFollowTheParentsGeometry)
{
    for (bool bWeld : {false, true})
    {
        SBranchModel tree;
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", bWeld);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        pTrunk->InvalidateGeometry();
        for (CBranchNode* pLimb : vLimbs)
        {
            EXPECT_EQ(pLimb->FollowsParentGeometry(), bWeld);
            EXPECT_EQ(pLimb->m_bNeedsGeometry, bWeld);
        }
    }
}

// An enabled binding of a force that acts on the node's generator counts; a disabled force, or one
// acting on other generators, does not.
TEST(BranchSmallOverrides, AffectingForceNeedsEnabledForceOnTheGenerator)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CListedForce cForce(&tree.model);
    cForce.FindProperty("Force:Enabled")->SetBool(true);
    pTrunk->AddForceBinding(&cForce, true);
    EXPECT_FALSE(pTrunk->HasAffectingForce());
    cForce.m_vListed = {tree.model.FindTreeGenerator()};
    EXPECT_FALSE(pTrunk->HasAffectingForce());
    cForce.m_vListed.push_back(tree.pTrunks);
    EXPECT_TRUE(pTrunk->HasAffectingForce());
    cForce.FindProperty("Force:Enabled")->SetBool(false);
    EXPECT_FALSE(pTrunk->HasAffectingForce());
    pTrunk->m_vForces.clear();
}

// The saved skin brings the level-0 skin back after another generator changed it.
TEST(BranchSmallOverrides, SavedSkinRestoresTheSkin)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    const uint32_t nVertices = rSkin.m_uiNumVertices;
    const EyeVec3 vFirst = rSkin.m_pVertices[0].m_vPosition;
    pTrunk->SaveSpineState();
    rSkin.m_pVertices[0].m_vPosition = vFirst + EyeVec3(1.0f, 2.0f, 3.0f);
    pTrunk->RestoreSpineState();
    ASSERT_EQ(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, nVertices);
    EXPECT_EQ(pTrunk->m_sLod0.m_cSkin0.m_pVertices[0].m_vPosition, vFirst);
}

// A generator made from another takes its skin type; the shape-control distribution reads its row.
TEST(BranchSmallOverrides, GeneratorSettingsCarryTheSkinType)
{
    SBranchModel tree;
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
    SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 3);
    CBranchNode* pTemplate = static_cast<CBranchNode*>(pLimbs->GetTemplateNode());
    ASSERT_NE(pTemplate, nullptr);
    pTemplate->CopyKindSetting(tree.pTrunks->m_vDerivedProperties, pLimbs->m_vDerivedProperties);
    EXPECT_EQ(pLimbs->FindProperty("Skin:Type")->GetInt(), 3);
    for (int32_t nStyle : {0, 1})
    {
        SBranchModel::SetInt(pLimbs, "Shape Control:Distribution style", nStyle);
        EXPECT_EQ(CBranchNode::ShapeControlAppliesToDescendants(pLimbs->m_vDerivedProperties), nStyle == 1);
    }
}

// Drawing a branch by hand switches its forces off and lets go of its moved and turned start; turning
// it off again drops the control-point record.
TEST(BranchSmallOverrides, HandDrawingClearsForcesAndStartEdits)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    pTrunk->RefreshNodeProperties();
    pTrunk->m_apNodeProperties[CNode::ePropPosition]->SetReal(0.25);
    pTrunk->m_apNodeProperties[CNode::ePropRotation]->SetReal(0.5);
    pTrunk->EyePropertyContainer::Update();
    ASSERT_NE(pTrunk->GetCommonEditFloat(CNode::eEditPosition), 0.0f);
    pTrunk->m_apNodeProperties[CNode::ePropAllowForces]->SetBool(true);
    pTrunk->EyePropertyContainer::Update();
    ASSERT_TRUE(pTrunk->m_bAllowForces);
    pTrunk->SetHandDrawn(true, pTrunk->m_vecStart, pTrunk->m_matStartFrame, 1.0f);
    pTrunk->EyePropertyContainer::Update();
    EXPECT_TRUE(pTrunk->IsHandDrawn());
    EXPECT_FALSE(pTrunk->m_apNodeProperties[CNode::ePropAllowForces]->GetBool());
    EXPECT_FALSE(pTrunk->m_bAllowForces);
    EXPECT_EQ(pTrunk->GetCommonEditFloat(CNode::eEditPosition), 0.0f);
    EXPECT_EQ(pTrunk->GetCommonEditFloat(CNode::eEditRotation), 0.0f);
    pTrunk->m_pControlPoints = std::make_unique<SBranchControlPoints>();
    pTrunk->m_pControlPoints->m_vControlPoints.assign(4, EyeVec3(1.0f, 1.0f, 1.0f));
    pTrunk->m_pControlPoints->m_bFlag = true;
    pTrunk->UpdateHandDrawnStart();
    ASSERT_NE(pTrunk->m_pControlPoints, nullptr);
    EXPECT_TRUE(pTrunk->m_pControlPoints->m_vControlPoints.empty());
    EXPECT_FALSE(pTrunk->m_pControlPoints->m_bFlag);
    EXPECT_EQ(pTrunk->m_anEditIndex[CNode::eEditPosition], -1);
    pTrunk->SetHandDrawn(false, pTrunk->m_vecStart, pTrunk->m_matStartFrame, 1.0f);
    EXPECT_FALSE(pTrunk->IsHandDrawn());
    EXPECT_EQ(pTrunk->m_pControlPoints, nullptr);
}

// The node's "Convert to hand drawn" button turns hand drawing on and off again.
TEST(BranchButtons, ConvertButtonTogglesHandDrawing)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    pTrunk->RefreshNodeProperties();
    EyeProperty* pButton = pTrunk->FindProperty("Hand Drawn:Convert to hand drawn");
    ASSERT_NE(pButton, nullptr);
    ASSERT_TRUE(pTrunk->IsDrivingProperty(pButton));
    pTrunk->OnPropertyChanged(pButton);
    EXPECT_TRUE(pTrunk->IsHandDrawn());
    pTrunk->OnPropertyChanged(pButton);
    EXPECT_FALSE(pTrunk->IsHandDrawn());
}
} // namespace
