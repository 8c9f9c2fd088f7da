// The leaf mesh's per-leaf state as it reaches the vertices (wind lock, sizes, weights, curves) and the
// kind's small answers to the rest of the model.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/LeafTypeRowsSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/graph/Generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using LeafMeshTest::SLeafModel;

struct SLeafStateVertex
{
    EyeVec3 m_vPosition;
    EyeVec3 m_vAnchor;
};

// Builds the level-0 mesh of a leaf set by hand on the tree's leaf (taking that leaf's values), with the
// wind lock of every mode on or off; answers the vertices (position and anchor).
std::vector<SLeafStateVertex> BuildLockedChild(CLeafMeshNode& rParent, CLeafMeshNode& rChild, bool bLock)
{
    for (int32_t r = 0; r < CLeafMeshNode::c_nRecordCount; ++r)
        rChild.m_aNodeValues[r].CopyValue(rParent.m_aNodeValues[r]);
    for (int32_t r :
         {CLeafMeshNode::eWindGamesLock, CLeafMeshNode::eWindVfxLock, CLeafMeshNode::eWindLegacyLock})
        rChild.m_aNodeValues[r].SetBool(bLock);
    rChild.m_vLeafPosition = rParent.m_vLeafPosition + EyeVec3(0.75f, -0.5f, 0.25f);
    rChild.m_fLeafSize = rParent.m_fLeafSize;
    rChild.m_nMaterial = rParent.m_nMaterial;
    rChild.m_nMeshAsset = rParent.m_nMeshAsset;
    rChild.m_nAnchorIndex = -1;
    SLeafMeshLod sLevel;
    rChild.BuildLeafMesh(rChild.m_nMeshAsset, sLevel, 0.0f, rParent.m_mFinalFrame, EyeVec3());
    std::vector<SLeafStateVertex> v;
    for (uint32_t i = 0; i < sLevel.m_cFront.m_uiNumVertices; ++i)
        v.push_back({sLevel.m_cFront.m_pVertices[i].m_vPosition, sLevel.m_cFront.m_pVertices[i].m_vAnchor});
    return v;
}
} // namespace

// A leaf locked to the wind of the leaf it sits on sways about that leaf's position (its anchor) but
// keeps its own geometry where it was placed.
TEST(LeafMeshWindLock, LockedLeavesKeepTheirGeometryAndTakeTheParentLeafsAnchor)
{
    for (int nWindMode : {6, 7, 2})
    {
        SCOPED_TRACE(nWindMode);
        SLeafModel tree(1);
        tree.SetWindMode(nWindMode);
        ASSERT_TRUE(tree.Compute());
        CLeafMeshNode* pParent = tree.Leaves().at(0);
        CLeafMeshNode* pChild = new CLeafMeshNode;
        pChild->SetGenerator(tree.pLeaves);
        pParent->AddChild(pChild, true);

        const std::vector<SLeafStateVertex> vFree = BuildLockedChild(*pParent, *pChild, false);
        const std::vector<SLeafStateVertex> vLocked = BuildLockedChild(*pParent, *pChild, true);
        ASSERT_FALSE(vFree.empty());
        ASSERT_EQ(vLocked.size(), vFree.size());
        for (size_t i = 0; i < vFree.size(); ++i)
        {
            EXPECT_NEAR((vLocked[i].m_vPosition - vFree[i].m_vPosition).Length(), 0.0f, 1e-4f) << i;
            EXPECT_NEAR((vFree[i].m_vAnchor - pChild->m_vLeafPosition).Length(), 0.0f, 1e-4f) << i;
            EXPECT_NEAR((vLocked[i].m_vAnchor - pParent->m_vLeafPosition).Length(), 0.0f, 1e-4f) << i;
        }
    }
}

// The kind's fixed answers and the values it hands on from its state.
TEST(LeafMeshAnswers, FixedAnswersAndHandedOnValues)
{
    SLeafModel tree(1);
    // Collections follow the mesh list: the leaves belong to the one of mesh 5.
    const TAssetList vMeshes = {{"Twig", 5}, {"Cone", 7}};
    tree.pLeaves->UpdateMeshChoices(vMeshes);
    tree.pLeaves->AddToCollection(5);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);

    struct SFlagCase
    {
        const char* m_szName;
        std::function<bool(CNode&)> m_fnAsk;
    };
    const SFlagCase aFlags[] = {
        {"AvoidsBreakExtensions", [](CNode& r) { return r.AvoidsBreakExtensions(); }},
        {"IsSecondaryGeometry", [](CNode& r) { return r.IsSecondaryGeometry(); }},
        {"AcceptsChildGenerators", [](CNode& r) { return r.AcceptsChildGenerators(); }},
        {"SharesMaterialChoice", [](CNode& r) { return r.SharesMaterialChoice({}); }},
    };
    CNode& rNode = *pLeaf;
    for (const SFlagCase& c : aFlags)
        EXPECT_TRUE(c.m_fnAsk(rNode)) << c.m_szName;

    // The radius received at the attachment is what the leaf answers for its own children.
    pLeaf->m_fParentRadius = 0.375f;
    pLeaf->m_fParentRadius2 = 0.25f;
    float fSecond = 0.0f;
    EXPECT_EQ(rNode.GetRadiusAt(0.5f, 7u, fSecond), 0.375f);
    EXPECT_EQ(fSecond, 0.25f);

    // The material set is the chosen mesh asset.
    for (int32_t nAsset : {-3, -1, 0, 12})
    {
        pLeaf->m_nMeshAsset = nAsset;
        EXPECT_EQ(rNode.GetMaterialSetIndex(0), nAsset);
    }

    // The generator's collection once, also through the trunk.
    std::vector<int32_t> vCollections;
    rNode.CollectCollections(vCollections);
    rNode.CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{5}));
    vCollections.clear();
    tree.Trunk()->CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{5}));

    // "Forces:Align:Match branch parent" and the winding bit.
    for (bool b : {true, false})
    {
        SLeafModel::SetBool(tree.pLeaves, "Forces:Align:Match branch parent", b);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Leaves().at(0)->GetForceAlignMatchParent(), b);
    }
    pLeaf = tree.Leaves().at(0);
    pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags | CLeafMeshNode::eFlagWindingFixed);
    EXPECT_TRUE(pLeaf->HasFixedWinding());
    pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags & ~CLeafMeshNode::eFlagWindingFixed);
    EXPECT_FALSE(pLeaf->HasFixedWinding());
}

namespace
{
// Each vertex of the leaf's front skin relative to the leaf's position.
std::vector<EyeVec3> LeafStateOffsets(const CLeafMeshNode& rLeaf, const CSkin& rSkin)
{
    std::vector<EyeVec3> v;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        v.push_back(rSkin.m_pVertices[i].m_vPosition - rLeaf.m_vLeafPosition);
    return v;
}

float LeafStateDistance(const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float f = 0.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        f += (a[i] - b[i]).Length();
    return f;
}
} // namespace

// "Leaves:Fix winding" sizes the leaf by the asset's own scale factor.
TEST(LeafMeshState, FixWindingTakesTheAssetsScale)
{
    SLeafModel tree(1);
    tree.model.m_sLeafMeshUp.m_fScale = 2.0f;
    std::vector<EyeVec3> aOffsets[2];
    for (int nFix = 0; nFix < 2; ++nFix)
    {
        SLeafModel::SetBool(tree.pLeaves, "Leaves:Fix winding", nFix == 1);
        ASSERT_TRUE(tree.Compute());
        CLeafMeshNode* pLeaf = tree.Leaves().at(0);
        aOffsets[nFix] = LeafStateOffsets(*pLeaf, pLeaf->m_sLod.m_cFront);
    }
    ASSERT_FALSE(aOffsets[0].empty());
    ASSERT_EQ(aOffsets[0].size(), aOffsets[1].size());
    for (size_t i = 0; i < aOffsets[0].size(); ++i)
        EXPECT_NEAR((aOffsets[1][i] - aOffsets[0][i] * 2.0f).Length(), 0.0f, 1e-4f) << i;
}

// The vertex noise is a fraction of the leaf's size before the leaf is sized: its displacement grows
// with the square of the size. Every vertex carries the half collision weight.
TEST(LeafMeshState, NoiseFollowsTheLeafSizeAndCollisionWeightIsHalf)
{
    SLeafModel tree(1);
    SLeafModel::SetCurve(tree.pLeaves, "Deformation:Vertex:Noise", 1.37f);
    float afDisplacement[2] = {};
    float afSize[2] = {};
    const float afLeafSize[2] = {1.0f, 2.0f};
    for (int k = 0; k < 2; ++k)
    {
        SLeafModel::SetCurve(tree.pLeaves, "Leaves:Size", afLeafSize[k]);
        std::vector<EyeVec3> aOffsets[2];
        for (int nNoise = 0; nNoise < 2; ++nNoise)
        {
            SLeafModel::SetCurve(tree.pLeaves, "Deformation:Vertex:Amount", nNoise == 1 ? 0.2f : 0.0f);
            ASSERT_TRUE(tree.Compute());
            CLeafMeshNode* pLeaf = tree.Leaves().at(0);
            aOffsets[nNoise] = LeafStateOffsets(*pLeaf, pLeaf->m_sLod.m_cFront);
            afSize[k] = pLeaf->m_fLeafSize;
            const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
            ASSERT_GT(rSkin.m_uiNumVertices, 0u);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                EXPECT_EQ(rSkin.m_pVertexExtras[i].m_afGeneratorData1[0], 0.5f) << i;
        }
        afDisplacement[k] = LeafStateDistance(aOffsets[0], aOffsets[1]);
    }
    ASSERT_GT(afDisplacement[0], 1e-4f);
    ASSERT_GT(afSize[0], 0.0f);
    const float fRatio = afSize[1] / afSize[0];
    EXPECT_NEAR(afDisplacement[1] / afDisplacement[0], fRatio * fRatio, 1e-2f * fRatio * fRatio);
}

// An upside-down leaf of "Synchronized" orientation without an anchor is built mirrored, like a flipped
// leaf; with an anchor or the classic orientation it is not.
TEST(LeafMeshState, MirrorRule)
{
    struct SMirrorCase
    {
        int m_nOrientation;
        bool m_bFlipped;
        bool m_bUpsideDown;
        int32_t m_nAnchor;
        bool m_bMirror;
    };
    const SMirrorCase aCases[] = {
        {0, false, false, -1, false}, {0, true, false, -1, true}, {0, false, true, -1, false},
        {1, false, true, -1, true},   {1, false, true, 0, false}, {1, false, false, -1, false},
        {1, true, false, 2, true},
    };
    SLeafModel tree(1);
    for (const SMirrorCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.m_nOrientation << c.m_bFlipped << c.m_bUpsideDown << c.m_nAnchor);
        tree.pLeaves->FindProperty("Leaves:Initial orientation")->SetInt(c.m_nOrientation);
        ASSERT_TRUE(tree.Compute());
        CLeafMeshNode* pLeaf = tree.Leaves().at(0);
        const int32_t nAnchor = pLeaf->m_nAnchorIndex;
        pLeaf->m_uFlags = static_cast<uint8_t>(
            pLeaf->m_uFlags & ~(CLeafMeshNode::eFlagFlipped | CLeafMeshNode::eFlagUpsideDown));
        const EyeMatrix3 matIdentity;
        SLeafMeshLod sPlain;
        pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, sPlain, 0.0f, matIdentity, EyeVec3());
        if (c.m_bFlipped)
            pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags | CLeafMeshNode::eFlagFlipped);
        if (c.m_bUpsideDown)
            pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags | CLeafMeshNode::eFlagUpsideDown);
        pLeaf->m_nAnchorIndex = c.m_nAnchor;
        EXPECT_EQ(pLeaf->MirrorsMesh(), c.m_bMirror);
        SLeafMeshLod sBuilt;
        pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, sBuilt, 0.0f, matIdentity, EyeVec3());
        pLeaf->m_nAnchorIndex = nAnchor;
        const std::vector<EyeVec3> vPlain = LeafStateOffsets(*pLeaf, sPlain.m_cFront);
        const std::vector<EyeVec3> vBuilt = LeafStateOffsets(*pLeaf, sBuilt.m_cFront);
        ASSERT_FALSE(vPlain.empty());
        ASSERT_EQ(vPlain.size(), vBuilt.size());
        for (size_t i = 0; i < vPlain.size(); ++i)
        {
            const EyeVec3 vExpected(c.m_bMirror ? -vPlain[i].x : vPlain[i].x, vPlain[i].y, vPlain[i].z);
            EXPECT_NEAR((vBuilt[i] - vExpected).Length(), 0.0f, 1e-4f) << i;
        }
    }
}

// A node edit's profile is added to the generator's curve where the leaf's vertices are built.
TEST(LeafMeshState, NodeEditProfilesReachTheVertices)
{
    struct SProfileCase
    {
        const char* m_szRow;
        int32_t m_nRecord;
        float m_fValue;
    };
    const SProfileCase aCases[] = {
        {"Deformation:Vertex:Amount", CLeafMeshNode::eVertexAmount, 0.2f},
        {"Deformation:Fold", CLeafMeshNode::eDeformFold, 0.2f},
        {"Deformation:Twist", CLeafMeshNode::eDeformTwist, 0.3f},
    };
    for (const SProfileCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szRow);
        SLeafModel tree(1);
        SLeafModel::SetCurve(tree.pLeaves, "Deformation:Vertex:Noise", 1.37f);
        SLeafModel::SetCurve(tree.pLeaves, c.m_szRow, c.m_fValue);
        ASSERT_TRUE(tree.Compute());
        CLeafMeshNode* pLeaf = tree.Leaves().at(0);
        const EyeMatrix3 matIdentity;
        SLeafMeshLod sPlain;
        pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, sPlain, 0.0f, matIdentity, EyeVec3());

        // A node edit of the row with a profile that adds 0.5 everywhere and no offset.
        SNodeEdit& rEdit = pLeaf->m_vEdits.emplace_back();
        rEdit.m_pProfile = new EyeBezierSpline();
        rEdit.m_pProfile->AddControlPoint(EyeVec2(0.0f, 0.5f), EyeVec2(1.0f, 0.0f), 0.2f);
        rEdit.m_pProfile->AddControlPoint(EyeVec2(1.0f, 0.5f), EyeVec2(1.0f, 0.0f), 0.2f);
        pLeaf->m_aNodeValues[c.m_nRecord].m_nEditIndex = static_cast<int16_t>(pLeaf->m_vEdits.size() - 1);
        SLeafMeshLod sEdited;
        pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, sEdited, 0.0f, matIdentity, EyeVec3());
        EXPECT_GT(LeafStateDistance(LeafStateOffsets(*pLeaf, sPlain.m_cFront),
                                    LeafStateOffsets(*pLeaf, sEdited.m_cFront)),
                  1e-3f);
    }
}

// The leaf-type rows (material, mesh, weight) go over to a generator whose list is empty.
TEST(LeafMeshAnswers, LeafTypeRowsCopyIntoAnEmptyList)
{
    SLeafModel tree(1);
    CGenerator* pTarget = tree.AddGeneratorOf<CLeafMeshNode>(tree.pTrunks, "Target leaves");
    const std::vector<int32_t> vMaterials = LeafTypeRowsTest::AddTwoMaterials(tree.model);
    ASSERT_EQ(vMaterials.size(), 2u);
    LeafTypeRowsTest::ExpectLeafTypeRowsCopied(*tree.pLeaves->GetTemplateNode(), tree.pLeaves, pTarget,
                                               CLeafMeshNode::eType,
                                               {{vMaterials[0], -9}, {vMaterials[1], -8}});
}
