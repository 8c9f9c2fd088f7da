// Skin frames shaped after the ring frames: an extension's normals bent away from its start axis, and
// a welded limb's base frames turned toward the parent's surface frames by the lighting blend.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A trunk continued by one extension.
struct SExtensionTree
{
    // Two of these trees differ only in the smoothing amount, so their extension skins can be
    // compared vertex by vertex. Profile preset 1 is flat, which keeps the amount the same along
    // the whole extension.
    explicit SExtensionTree(float fNormalSmooth)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        // This makes the child a continuation of the trunk instead of a limb on its side;
        // Extension() looks for such nodes.
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pExtensions, "Extensions:Skin:Normal smooth", fNormalSmooth);
        SBranchModel::SetProfilePreset(pExtensions, "Extensions:Skin:Normal smooth", 1);
    }
    // Takes the first node that is an extension and has skin vertices, passing over the rest. The
    // result is null when there is none, so callers check it before use.
    CBranchNode* Extension()
    {
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && pNode->m_sLod0.m_cSkin0.m_uiNumVertices > 0)
                return pNode;
        return nullptr;
    }
    SBranchModel tree;
    CGenerator* pExtensions = nullptr;
};

// The unit direction from the node's start axis to a point, in the plane across that axis.
EyeVec3 AwayFromAxis(const CBranchNode& rNode, const EyeVec3& vPoint)
{
    EyeVec3 N = rNode.m_matStartFrame.GetRow(2);
    N.Normalize();
    // Taking away the part along the axis leaves the part across it. With the start at the origin
    // and the axis along Z, the point (3, 4, 7) becomes (3, 4, 0) and then (0.6, 0.8, 0). A point
    // on the axis has no such direction.
    EyeVec3 r = vPoint - N * (vPoint - rNode.m_vecStart).Dot(N) - rNode.m_vecStart;
    r.Normalize();
    return r;
}
} // namespace

// For each vertex, the dot product of its normal with the direction away from the start axis tells
// how far the normal has bent outward. Smoothing may raise that value or leave it, but not lower
// it.
TEST(BranchShaping, ExtensionNormalsBendAwayFromTheStartAxis)
{
    SExtensionTree plain(0.0f);
    SExtensionTree smooth(1.0f);
    ASSERT_TRUE(plain.tree.Compute());
    ASSERT_TRUE(smooth.tree.Compute());
    CBranchNode* pPlain = plain.Extension();
    CBranchNode* pSmooth = smooth.Extension();
    ASSERT_NE(pPlain, nullptr);
    ASSERT_NE(pSmooth, nullptr);
    const CSkin& rPlain = pPlain->m_sLod0.m_cSkin0;
    const CSkin& rSmooth = pSmooth->m_sLod0.m_cSkin0;
    // Equal counts let one index stand for the same vertex in both skins.
    ASSERT_EQ(rPlain.m_uiNumVertices, rSmooth.m_uiNumVertices);
    const std::vector<SSpinePoint>& vSpine = pSmooth->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 2u);
    int nCloser = 0;
    for (size_t i = 0; i < vSpine.size(); ++i)
        for (int32_t k = 0; k < vSpine[i].m_nRingCount; ++k)
        {
            const int32_t v = vSpine[i].m_nRingStart + k;
            const EyeVec3& nSmooth = rSmooth.m_pVertices[v].m_vNormal;
            const EyeVec3& nPlain = rPlain.m_pVertices[v].m_vNormal;
            EXPECT_NEAR(nSmooth.Length(), 1.0f, 1e-4f);
            if (i == 0)
            {
                // The first ring keeps its normals.
                EXPECT_LT((nSmooth - nPlain).Length(), 1e-5f);
                continue;
            }
            // Both normals are measured against this one direction, taken at the smoothed skin's
            // vertex.
            const EyeVec3 r = AwayFromAxis(*pSmooth, rSmooth.m_pVertices[v].m_vPosition);
            EXPECT_GE(nSmooth.Dot(r), nPlain.Dot(r) - 1e-4f);
            // The margin is wider than the tolerance above, so rounding does not count as bending.
            if (nSmooth.Dot(r) > nPlain.Dot(r) + 1e-3f)
                ++nCloser;
        }
    // Without this the test would also pass if smoothing did nothing, since equal normals satisfy
    // the comparison in the loop.
    EXPECT_GT(nCloser, 0);
}

// Profile preset 1 holds the lighting blend at its full value, so the limb's base normals should
// be those of the parent's surface, with nothing of the limb's own left in them.
TEST(BranchShaping, AFullLightingBlendGivesTheBaseRingTheParentsSurfaceFrames)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
    SBranchModel::SetCurve(pLimbs, "Skin:Welding:Blend:Texture", 0.0f);
    SBranchModel::SetProfilePreset(pLimbs, "Skin:Welding:Blend:Lighting", 1);
    ASSERT_TRUE(tree.Compute());
    int nWelded = 0;
    for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
    {
        // Limbs that do not weld are passed over before their weld data is read.
        if (!pLimb->WeldsIntoParent())
            continue;
        ++nWelded;
        const SBranchLodData& rLevel = pLimb->m_sLod0;
        // Outer weld vertices and base ring vertices correspond by index, so this list must have
        // at least as many entries as the base ring has vertices.
        const std::vector<SSkinVertex>& vOuter = pLimb->m_pWeld->m_vOuter;
        for (int32_t k = 0; k < rLevel.m_vSpine[0].m_nRingCount; ++k)
        {
            const SSkinVertex& rVertex = rLevel.m_cSkin0.m_pVertices[rLevel.m_vSpine[0].m_nRingStart + k];
            // Normalized on a copy, which leaves the weld's own data as it was.
            EyeVec3 n = vOuter[static_cast<size_t>(k)].m_vNormal;
            n.Normalize();
            // A dot product of 0.999 between unit vectors allows an angle of about 2.6 degrees.
            EXPECT_GT(rVertex.m_vNormal.Dot(n), 0.999f) << k;
        }
        // The rings above follow the base ring: a ring's first vertex shares the base ring's first normal.
        const EyeVec3& vBase = rLevel.m_cSkin0.m_pVertices[rLevel.m_vSpine[0].m_nRingStart].m_vNormal;
        const EyeVec3& vRing = rLevel.m_cSkin0.m_pVertices[rLevel.m_vSpine[1].m_nRingStart].m_vNormal;
        EXPECT_GT(vRing.Dot(vBase), 0.999f);
    }
    // If no limb welded, the loop would have checked nothing.
    EXPECT_GT(nWelded, 0);
}

// The flare and shape inputs of a skin build: flares need both a radius and a height, and without them
// the flare's other inputs stay unread (the ring noise keeps its default seed 1337); the shape seed is
// read only with a shape amount.
TEST(BranchShaping, FlareAndShapeSettingsReadTheirRowsOnlyWhenTheyApply)
{
    // The first case has flares but no shape amount. The other two each lack one of the two values
    // flares need and do have a shape amount, so both outcomes of both rules are met.
    const struct
    {
        float m_fRadius;
        float m_fHeight;
        float m_fShape;
        bool m_bFlares;
    } aCases[] = {
        {0.5f, 0.25f, 0.0f, true},
        {0.5f, 0.0f, 0.3f, false},
        {0.0f, 0.25f, 0.3f, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_fRadius);
        SCOPED_TRACE(c.m_fHeight);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Radius", c.m_fRadius);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Height", c.m_fHeight);
        // These rows are nonzero in every case, so a zero found in the settings later means that
        // the row was not read, not that it was empty.
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Pinch", 0.4f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Noise scale", 1.5f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Flares:Angle", 0.2f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Shape:Amount", c.m_fShape);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Shape:Twist", 2.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Shape:Scale", 3.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);

        // The settings have to start fresh for each case: what the fill leaves alone keeps its
        // default, and the checks below look for those defaults.
        SFlareSettings sFlares;
        pTrunk->FillFlareSettings(sFlares);
        // The angle stands outside the branch because it is expected to match its row in every
        // case, with or without flares.
        EXPECT_FLOAT_EQ(sFlares.m_fAngle, pTrunk->GetValueFloat(CBranchNode::eFlaresAngle));
        if (c.m_bFlares)
        {
            EXPECT_FLOAT_EQ(sFlares.m_fRadius, pTrunk->GetValueFloat(CBranchNode::eFlaresRadius));
            EXPECT_FLOAT_EQ(sFlares.m_fHeight, pTrunk->GetValueFloat(CBranchNode::eFlaresHeight));
            EXPECT_FLOAT_EQ(sFlares.m_fPinch, pTrunk->GetValueFloat(CBranchNode::eFlaresPinch));
            EXPECT_FLOAT_EQ(sFlares.m_fNoiseScale, pTrunk->GetValueFloat(CBranchNode::eFlaresNoiseScale));
            EXPECT_EQ(sFlares.m_nSeed, pTrunk->GetValueInt(CBranchNode::eFlaresSeed));
            // Guards against a match of zero with zero in the comparisons above.
            EXPECT_GT(sFlares.m_fRadius, 0.0f);
            EXPECT_GT(sFlares.m_fPinch, 0.0f);
        }
        else
        {
            // A radius without a height is dropped as well: in the second case the row holds 0.5
            // and the settings still say 0.
            EXPECT_EQ(sFlares.m_fRadius, 0.0f);
            EXPECT_EQ(sFlares.m_fHeight, 0.0f);
            EXPECT_EQ(sFlares.m_fPinch, 0.0f);
            EXPECT_EQ(sFlares.m_fNoiseScale, 0.0f);
            EXPECT_EQ(sFlares.m_nSeed, 1337);
        }

        SShapeSettings sShape;
        pTrunk->FillShapeSettings(sShape);
        // Amount, twist and scale follow their rows even when the amount is 0; only the seed
        // depends on it.
        EXPECT_FLOAT_EQ(sShape.m_fAmount, pTrunk->GetValueFloat(CBranchNode::eDisplacementShapeAmount));
        EXPECT_FLOAT_EQ(sShape.m_fTwist, pTrunk->GetValueFloat(CBranchNode::eDisplacementShapeTwist));
        EXPECT_FLOAT_EQ(sShape.m_fScale, pTrunk->GetValueFloat(CBranchNode::eDisplacementShapeScale));
        // An amount of 0.3 brings in the node's own seed, while an amount of 0 leaves the default.
        EXPECT_EQ(sShape.m_nSeed,
                  c.m_fShape != 0.0f ? pTrunk->GetValueInt(CBranchNode::eDisplacementShapeSeed) : 1337);
    }
}
