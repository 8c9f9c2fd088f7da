// Leaf meshes as parents and as colliders: children on the frame records of a mesh level, the mesh
// level under hidden parents, the colour a weld takes from the surface it hits, and the leaf's item of
// the leaf-collision pass.

#include "tests/generators/ExportBoneSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/graph/Placement.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// A copy of the built-in leaf mesh with the frame records given, answering the asset id.
int32_t AddFrameRecordMesh(CTreeModel& rModel, const std::vector<SMeshLeafReference>& vRecords)
{
    SMeshInfo sCopy = rModel.m_sLeafMeshUp;
    sCopy.m_vLods[0].m_vLeafReferences = vRecords;
    CAssets* pAssets = rModel.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Framed leaf", 41);
    static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]) = sCopy;
    return pAssets->GetMeshes()[nIndex].m_nID;
}

SMeshLeafReference MakeFrameRecord(float fParameter, const EyeVec3& vWeights, const EyeVec3& vDirection,
                                   const EyeVec3& vSide, const EyeMatrix3& matLocal, int32_t nAnchorId)
{
    SMeshLeafReference r;
    r.m_nTriangle = 0;
    r.m_fDistance = fParameter;
    r.m_vPosition = vWeights;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m_mRotation[i][j] = matLocal[3 * i + j];
    r.m_nMaterialGroup = nAnchorId;
    r.m_vNormal = vDirection;
    r.m_vSide = vSide;
    return r;
}

float LargestDifference(const EyeMatrix3& a, const EyeMatrix3& b)
{
    float f = 0.0f;
    for (int i = 0; i < 9; ++i)
        f = std::max(f, std::fabs(a[i] - b[i]));
    return f;
}

// The face normal of the skin's first triangle as the attachment sees it.
EyeVec3 FirstFaceNormal(const CSkin& rSkin, bool bFlipped)
{
    const EyeVec3 A = rSkin.m_pVertices[rSkin.m_pIndices[0]].m_vPosition;
    EyeVec3 B = rSkin.m_pVertices[rSkin.m_pIndices[1]].m_vPosition;
    EyeVec3 C = rSkin.m_pVertices[rSkin.m_pIndices[2]].m_vPosition;
    if (bFlipped)
        std::swap(B, C);
    EyeVec3 n = bFlipped ? (A - B).Normalized().Cross((C - B).Normalized())
                         : (B - A).Normalized().Cross((C - A).Normalized());
    return n.Normalized();
}

bool HasLeafMessage(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    return BranchTest::HasMessage(pGenerator, pNode, nMessage);
}
} // namespace

// A child on a frame record sits at the record's weighted corners; its frame carries the record's
// local direction against the face normal (for every local direction), is a proper rotation, and puts
// the record's local frame under it. Past the records: refused with message 62.
TEST(LeafMeshFrameRecords, ChildrenSitOnFrameRecordsFacingAgainstTheFace)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const EyeVec3 vWeights(0.2f, 0.3f, 0.5f);
    const EyeVec3 aDirections[] = {EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(1.0f, 0.0f, 0.0f),
                                   EyeVec3(0.0f, -1.0f, 0.0f), EyeVec3(0.6f, 0.0f, 0.8f)};
    for (bool bFlipped : {false, true})
        for (const EyeVec3& u : aDirections)
        {
            pLeaf->m_nMeshAsset = AddFrameRecordMesh(
                tree.model, {MakeFrameRecord(0.5f, vWeights, u, EyeVec3(0.0f, 1.0f, 0.0f), EyeMatrix3(), 0)});
            pLeaf->m_uFlags = static_cast<uint8_t>(bFlipped ? (pLeaf->m_uFlags | CLeafMeshNode::eFlagFlipped)
                                                            : (pLeaf->m_uFlags & ~CLeafMeshNode::eFlagFlipped));
            const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
            ASSERT_GE(rSkin.m_uiNumIndices, 3u);
            EyeVec3 vPosition;
            EyeMatrix3 mFrame, mCopy;
            float fPath = -7.0f, fRadius = -7.0f;
            ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.0f, 0, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                           nullptr, false));
            EyeVec3 A = rSkin.m_pVertices[rSkin.m_pIndices[0]].m_vPosition;
            EyeVec3 B = rSkin.m_pVertices[rSkin.m_pIndices[1]].m_vPosition;
            EyeVec3 C = rSkin.m_pVertices[rSkin.m_pIndices[2]].m_vPosition;
            if (bFlipped)
                std::swap(B, C);
            EXPECT_LT((vPosition - (A * 0.2f + B * 0.3f + C * 0.5f)).Length(), 1e-4f);
            EXPECT_EQ(mFrame, mCopy);
            // Path length and radius are not written.
            EXPECT_EQ(fPath, -7.0f);
            EXPECT_EQ(fRadius, -7.0f);
            EXPECT_NEAR(mFrame.GetRow(0).Dot(mFrame.GetRow(1).Cross(mFrame.GetRow(2))), 1.0f, 1e-3f);
            // Undo the closing quarter turn about Y: the local direction then points against the face.
            EyeMatrix3 mBase = mFrame;
            mBase.RotateY(90.0f);
            const EyeVec3 n = FirstFaceNormal(rSkin, bFlipped);
            EXPECT_LT((mBase.TransformVector(u) + n).Length(), 2e-3f) << bFlipped << " " << u.x << u.y << u.z;
        }

    // A local frame a quarter turn about Z swaps the child's first two axes.
    pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags & ~CLeafMeshNode::eFlagFlipped);
    const EyeMatrix3 mQuarter(EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
    const EyeVec3 u(0.0f, 0.0f, 1.0f);
    pLeaf->m_nMeshAsset = AddFrameRecordMesh(
        tree.model, {MakeFrameRecord(0.5f, vWeights, u, EyeVec3(0.0f, 1.0f, 0.0f), EyeMatrix3(), 0),
                     MakeFrameRecord(0.5f, vWeights, u, EyeVec3(0.0f, 1.0f, 0.0f), mQuarter, 0)});
    EyeVec3 vPlain, vTurned;
    EyeMatrix3 mPlain, mTurned, mCopy;
    float fPath = 0.0f, fRadius = 0.0f;
    ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.0f, 0, vPlain, mPlain, mCopy, fPath, fRadius, nullptr, 1, nullptr,
                                   false));
    ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.0f, 1, vTurned, mTurned, mCopy, fPath, fRadius, nullptr, 1, nullptr,
                                   false));
    mPlain.RotateY(90.0f);
    mTurned.RotateY(90.0f);
    EXPECT_LT((mTurned.GetRow(0) - mPlain.GetRow(1)).Length(), 1e-3f);
    EXPECT_LT((mTurned.GetRow(1) + mPlain.GetRow(0)).Length(), 1e-3f);
    EXPECT_LT((mTurned.GetRow(2) - mPlain.GetRow(2)).Length(), 1e-3f);

    // Past the records: refused with the internal-error message.
    tree.pLeaves->m_cMessages.m_vMessages.clear();
    EXPECT_FALSE(pLeaf->AttachChild(0.5f, 0.0f, 2, vPlain, mPlain, mCopy, fPath, fRadius, nullptr, 1, nullptr,
                                    false));
}

// The frame a parent hands a leaf on one of its frame records (legacy anchor style): the record's local
// frame under the parent's start frame, turned -90 degrees about Y; nothing without frame records.
TEST(LeafMeshFrameRecords, AnchorFrameOfARecordUnderTheStartFrame)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const EyeMatrix3 F = pLeaf->m_matStartFrame;
    const EyeMatrix3 mQuarter(EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
    const EyeMatrix3 mUntouched(EyeVec3(2.0f, 0.0f, 0.0f), EyeVec3(0.0f, 2.0f, 0.0f), EyeVec3(0.0f, 0.0f, 2.0f));

    // No frame records (built-in mesh): the frame is left as it was.
    EyeVec3 vPoint;
    EyeMatrix3 mFrame = mUntouched;
    pLeaf->GetMeshAnchorFrame(0, vPoint, mFrame);
    EXPECT_EQ(mFrame, mUntouched);

    pLeaf->m_nMeshAsset =
        AddFrameRecordMesh(tree.model, {MakeFrameRecord(0.5f, EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f),
                                                        EyeVec3(), EyeMatrix3(), 0),
                                        MakeFrameRecord(0.5f, EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f),
                                                        EyeVec3(), mQuarter, 0)});
    struct SCase
    {
        int32_t nRecord;
        EyeMatrix3 mExpected;
    };
    EyeMatrix3 mPlain = F;
    mPlain.RotateY(-90.0f);
    // Rows of the quarter-turned record: the start frame's Y, then -X, then Z.
    EyeMatrix3 mTurned(F.GetRow(1), F.GetRow(0) * -1.0f, F.GetRow(2));
    mTurned.RotateY(-90.0f);
    const SCase aCases[] = {{0, mPlain}, {1, mTurned}};
    for (const SCase& c : aCases)
    {
        mFrame = mUntouched;
        pLeaf->GetMeshAnchorFrame(c.nRecord, vPoint, mFrame);
        EXPECT_LT(LargestDifference(mFrame, c.mExpected), 1e-4f) << c.nRecord;
    }
    // Past the records: message 62, the frame untouched.
    tree.pLeaves->m_cMessages.m_vMessages.clear();
    mFrame = mUntouched;
    pLeaf->GetMeshAnchorFrame(2, vPoint, mFrame);
    EXPECT_EQ(mFrame, mUntouched);
    tree.pLeaves->m_cMessages.Collect();
    EXPECT_TRUE(HasLeafMessage(tree.pLeaves, pLeaf, 62));
}

// Child placements come from the frame records when a level has them (flip mode 2, the record's place
// value and anchor id), else from the anchors.
TEST(LeafMeshFrameRecords, PlacementsFromFrameRecordsBeforeAnchors)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const std::vector<SMeshLeafReference> vRecords = {
        MakeFrameRecord(0.1f, EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(), EyeMatrix3(), 1),
        MakeFrameRecord(0.5f, EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(), EyeMatrix3(), 2),
        MakeFrameRecord(0.9f, EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(), EyeMatrix3(), 1)};
    pLeaf->m_nMeshAsset = AddFrameRecordMesh(tree.model, vRecords);
    struct SCase
    {
        float fFirst, fLast;
        int32_t nAnchorId;
        std::vector<int32_t> vExpected;
    };
    const SCase aCases[] = {{0.0f, 1.0f, 0, {0, 1, 2}}, {0.0f, 1.0f, 1, {0, 2}}, {0.3f, 1.0f, 0, {1, 2}},
                            {0.3f, 0.6f, 2, {1}}};
    for (const SCase& c : aCases)
    {
        std::vector<SPlacement> vPlacements;
        pLeaf->GenerateChildPlacements(vPlacements, tree.pLeaves, 3, c.fFirst, c.fLast, c.nAnchorId);
        std::vector<int32_t> vAnchors;
        for (const SPlacement& p : vPlacements)
        {
            vAnchors.push_back(p.m_nAnchor);
            EXPECT_EQ(p.m_nFlip, 2);
            EXPECT_FLOAT_EQ(p.m_fAbsolutePercent, vRecords[static_cast<size_t>(p.m_nAnchor)].m_fDistance);
        }
        EXPECT_EQ(vAnchors, c.vExpected) << c.fFirst << " " << c.fLast << " " << c.nAnchorId;
    }
}

// Without resolution left, a mesh whose draft is the simple leaf gives way to the built-in leaf only
// while every parent generator is hidden.
TEST(LeafMeshLevel, TheSimpleLeafOnlyUnderHiddenParents)
{
    LeafMeshTest::SLeafModel tree(1);
    // "Linear growth": no resolution at 0.
    BranchTest::SBranchModel::SetProfilePreset(tree.pLeaves, "Leaves:Resolution:Mesh LOD", 4);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const SMeshInfo* pMesh = &tree.model.m_sLeafMeshUp;
    struct SCase
    {
        bool bSwitch;
        bool bParentHidden;
        bool bSimple;
    };
    const SCase aCases[] = {
        {true, false, false}, {true, true, true}, {false, true, false}, {false, false, false}};
    for (const SCase& c : aCases)
    {
        tree.pTrunks->SetHidden(c.bParentHidden);
        EXPECT_EQ(pLeaf->AreParentGeneratorsHidden(), c.bParentHidden);
        const int32_t nLevel = pLeaf->ChooseMeshLevel(pMesh, c.bSwitch, 1.0f);
        EXPECT_EQ(nLevel == -2, c.bSimple) << c.bSwitch << c.bParentHidden;
        EXPECT_GE(nLevel, c.bSimple ? -2 : 0);
    }
    tree.pTrunks->SetHidden(false);
}

// A weld that hits the parent's surface takes the surface colour there; without a hit the leaf is kept
// or removed by "Leaves:Keep failed welds".
TEST(LeafMeshWeld, AWeldHitTakesTheSurfaceColour)
{
    LeafMeshTest::SLeafModel tree(4);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Weld", true);
    ASSERT_TRUE(tree.Compute());
    CSkin* pTrunkSkin = tree.Trunk()->GetSkin(0, 0);
    ASSERT_NE(pTrunkSkin, nullptr);
    ASSERT_GT(pTrunkSkin->m_uiNumVertices, 0u);
    // Paint the trunk: red 0x33, green 0x66, blue 0x99.
    for (uint32_t i = 0; i < pTrunkSkin->m_uiNumVertices; ++i)
        pTrunkSkin->m_pVertices[i].m_uiColor = 0xFF996633u;
    int nWelded = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        pLeaf->ComputeNode();
        pLeaf->ComputeGeometry();
        if ((pLeaf->m_uFlags & CLeafMeshNode::eFlagWelded) == 0)
            continue;
        ++nWelded;
        EXPECT_LT((pLeaf->m_vParentColor - EyeVec3(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f)).Length(), 1e-3f);
    }
    EXPECT_GT(nWelded, 0);
}

// The weld's attachment record: none while welding has never been on, made the first time it is, and
// the same record kept through later computes with welding on or off.
TEST(LeafMeshWeld, TheAttachmentRecordIsMadeOnceAndKept)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    EXPECT_EQ(pLeaf->m_pAttachment, nullptr);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Weld", true);
    pLeaf->ComputeNode();
    ASSERT_NE(pLeaf->m_pAttachment, nullptr);
    const SSpineAttachment* pFirst = pLeaf->m_pAttachment.get();
    pLeaf->ComputeNode();
    EXPECT_EQ(pLeaf->m_pAttachment.get(), pFirst);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Weld", false);
    pLeaf->ComputeNode();
    EXPECT_EQ(pLeaf->m_pAttachment.get(), pFirst);
    EXPECT_EQ(pLeaf->m_uFlags & CLeafMeshNode::eFlagWelded, 0);
}

// Without a weld, leaves on a real branch take the branch's vertex colour at their place: the trunk's
// "Vertex Color:" values, not black.
TEST(LeafMeshColour, LeavesOnABranchTakeItsVertexColour)
{
    LeafMeshTest::SLeafModel tree(4);
    tree.model.m_bComputeVertexColors = true;
    tree.SetCurve(tree.pTrunks, "Vertex Color:Red:Value", 0.2f);
    tree.SetCurve(tree.pTrunks, "Vertex Color:Green:Value", 0.4f);
    tree.SetCurve(tree.pTrunks, "Vertex Color:Blue:Value", 0.6f);
    ASSERT_TRUE(tree.Compute());
    int nPlaced = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        if (!pLeaf->m_bValidPosition)
            continue;
        ++nPlaced;
        float afBranch[3];
        tree.Trunk()->GetVertexColorAt(pLeaf->GetCommonEditFloat(CNode::eEditPosition) + pLeaf->m_fAbsoluteStartPercent,
                                       pLeaf->m_nAnchorIndex, false, pLeaf->m_vecStart, afBranch);
        EXPECT_LT((pLeaf->m_vParentColor - EyeVec3(afBranch[0], afBranch[1], afBranch[2])).Length(), 1e-5f);
        EXPECT_LT((pLeaf->m_vParentColor - EyeVec3(0.2f, 0.4f, 0.6f)).Length(), 0.01f);
    }
    EXPECT_GT(nPlaced, 0);
}

// The leaf-collision item of each leaf: the whole front skin, its box, the collision rows, the leaf's
// parent as owner, grouped under the start of the branch the parent grows on; none for style "Nothing",
// a hidden generator or a removed level; restore puts the skin back to its rest positions first.
TEST(LeafMeshCollision, OneItemPerLeafInItsBranchsGroup)
{
    LeafMeshTest::SLeafModel tree(3);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Collision:Weight", 2.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Collision:Sphere threshold", 0.5f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 3u);

    struct SCase
    {
        int32_t nStyle;
        bool bItems;
        uint8_t bIgnoreSiblings;
        uint8_t bKnockOutOthersOnly;
    };
    const SCase aCases[] = {{0, true, 0, 0}, {1, true, 1, 0}, {2, true, 0, 1}, {3, false, 0, 0}};
    for (const SCase& c : aCases)
    {
        SLeafCollisionContext sContext;
        for (CLeafMeshNode* pLeaf : vLeaves)
        {
            pLeaf->m_aNodeValues[CLeafMeshNode::eCollisionStyle].m_uValue = static_cast<uint32_t>(c.nStyle);
            pLeaf->ComputeLeafCollision(&sContext);
        }
        if (!c.bItems)
        {
            EXPECT_TRUE(sContext.m_mapGroups.empty());
            continue;
        }
        ASSERT_EQ(sContext.m_mapGroups.size(), 1u);
        // The trunk grows on the tree node: its start is the group's key.
        CNode* pTreeNode = tree.Trunk()->GetParentNode();
        ASSERT_NE(pTreeNode, nullptr);
        EXPECT_EQ(sContext.m_mapGroups.begin()->first, pTreeNode->GetStartPosition());
        const std::vector<SLeafCollisionItem>& vItems = sContext.m_mapGroups.begin()->second.m_vItems;
        ASSERT_EQ(vItems.size(), 3u);
        for (size_t i = 0; i < vItems.size(); ++i)
        {
            const SLeafCollisionItem& r = vItems[i];
            const CSkin& rSkin = vLeaves[i]->m_sLod.m_cFront;
            EXPECT_EQ(r.m_pNode, vLeaves[i]);
            EXPECT_EQ(r.m_pOwner, tree.Trunk());
            EXPECT_EQ(r.m_nFirstIndex, 0);
            EXPECT_EQ(r.m_nIndexCount, static_cast<int32_t>(rSkin.m_uiNumIndices));
            EXPECT_EQ(r.m_pVertices, rSkin.m_pVertices);
            EXPECT_EQ(r.m_pIndices, rSkin.m_pIndices);
            for (uint32_t k = 0; k < rSkin.m_uiNumIndices; ++k)
            {
                const EyeVec3 v = rSkin.m_pVertices[rSkin.m_pIndices[k]].m_vPosition;
                EXPECT_TRUE(v.x >= r.m_sBounds.vMin.x && v.y >= r.m_sBounds.vMin.y && v.z >= r.m_sBounds.vMin.z &&
                            v.x <= r.m_sBounds.vMax.x && v.y <= r.m_sBounds.vMax.y && v.z <= r.m_sBounds.vMax.z);
            }
            EXPECT_GT(r.m_fWeight, 0.0f);
            EXPECT_LE(r.m_fWeight, 2.0f);
            const EyeVec3 e = r.m_sBounds.GetSize();
            EXPECT_NEAR(r.m_fRadius, std::max({e.x, e.y, e.z}) * 0.2f, 1e-5f);
            EXPECT_NEAR(r.m_fSphereFactor, 0.0625f, 1e-6f);
            EXPECT_EQ(r.m_bIgnoreSiblings, c.bIgnoreSiblings);
            EXPECT_EQ(r.m_bKnockOutOthersOnly, c.bKnockOutOthersOnly);
            EXPECT_EQ(r.m_bQuads, 0);
        }
    }

    // Leaves elsewhere weigh differently: the weight's draw follows the start position.
    {
        SLeafCollisionContext sContext;
        for (CLeafMeshNode* pLeaf : vLeaves)
        {
            pLeaf->m_aNodeValues[CLeafMeshNode::eCollisionStyle].m_uValue = 0;
            pLeaf->ComputeLeafCollision(&sContext);
        }
        const std::vector<SLeafCollisionItem>& vItems = sContext.m_mapGroups.begin()->second.m_vItems;
        EXPECT_FALSE(vItems[0].m_fWeight == vItems[1].m_fWeight && vItems[1].m_fWeight == vItems[2].m_fWeight);
    }

    // Restore: a displaced skin goes back to its rest positions before the item is made.
    CLeafMeshNode* pLeaf = vLeaves[0];
    CSkin& rSkin = pLeaf->m_sLod.m_cFront;
    std::vector<EyeVec3> vRest;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        vRest.push_back(rSkin.m_pVertices[i].m_vPosition);
        rSkin.m_pVertices[i].m_vPosition += EyeVec3(5.0f, 0.0f, 0.0f);
    }
    SLeafCollisionContext sRestore;
    sRestore.m_bRestore = true;
    pLeaf->ComputeLeafCollision(&sRestore);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        EXPECT_LT((rSkin.m_pVertices[i].m_vPosition - vRest[i]).Length(), 1e-5f) << i;

    // A hidden generator or a removed level adds nothing.
    pLeaf->m_sLod.m_bRemoved = true;
    SLeafCollisionContext sRemoved;
    pLeaf->ComputeLeafCollision(&sRemoved);
    EXPECT_TRUE(sRemoved.m_mapGroups.empty());
    pLeaf->m_sLod.m_bRemoved = false;
    tree.pLeaves->SetHidden(true);
    SLeafCollisionContext sHidden;
    pLeaf->ComputeLeafCollision(&sHidden);
    EXPECT_TRUE(sHidden.m_mapGroups.empty());
    tree.pLeaves->SetHidden(false);
}

// Exported leaves (front and back batches) carry the physics bone of the trunk where they sit: the root
// bone 0 without trunk bones, and with three bones the one covering each leaf's place.
TEST(LeafMeshExport, LeavesCarryTheBoneOfTheTrunkAtTheirPlace)
{
    for (int nBones : {0, 3})
    {
        SCOPED_TRACE(nBones);
        LeafMeshTest::SLeafModel tree(6);
        tree.model.GetAssets()->AddMaterial("Leaf", 0);
        tree.model.GetAssets()->AddMaterial("Leaf back", 7);
        tree.model.GetAssets()->GetMaterial(0)->m_nBackMaterialID = 7;
        BranchTest::SBranchModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(nBones));
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_EQ(pTrunk->m_sLod0.m_vBones.empty(), nBones == 0);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        for (CLeafMeshNode* pLeaf : tree.Leaves())
            pLeaf->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 12u);
        std::set<int32_t> setSeen;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            CLeafMeshNode* pLeaf = static_cast<CLeafMeshNode*>(rBatch.m_pNode);
            const int32_t nExpected = ExportBoneTest::TrunkBoneAt(pTrunk, pLeaf->GetEffectiveStartPercent());
            ExportBoneTest::ExpectBoneIds(rBatch.m_pSkin, nExpected);
            setSeen.insert(nExpected);
        }
        if (nBones > 0)
        {
            EXPECT_GE(setSeen.size(), 2u);
        }
    }
}

TEST(LeafMeshExtents, APlacedLeafRaisesTheTreesLeafExtentByItsLargestSide)
{
    struct SCase
    {
        bool bValid;
        bool bDeleted;
        bool bCulled;
        bool bBox;
        float fExpected;
    };
    // The running total starts at 2: only a placed, kept leaf with a box raises it (to 5, its largest side).
    const SCase aCases[] = {{true, false, false, true, 5.0f},  {false, false, false, true, 2.0f},
                            {true, true, false, true, 2.0f},   {true, false, true, true, 2.0f},
                            {true, false, false, false, 2.0f}};
    for (const SCase& c : aCases)
    {
        CLeafMeshNode cLeaf;
        cLeaf.m_bValidPosition = c.bValid;
        cLeaf.m_bDeleted = c.bDeleted;
        cLeaf.m_bCulled = c.bCulled;
        if (c.bBox)
            cLeaf.SetBoundingBox(EyeBounds(EyeVec3(-1.0f, 0.0f, 2.0f), EyeVec3(1.0f, 3.0f, 7.0f)));
        float afSum[3] = {0.0f, 0.0f, 0.0f};
        int32_t nCount = 0;
        float afExtents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float fLeafExtent = 2.0f;
        cLeaf.AccumulateTreeExtents(afSum, nCount, afExtents, fLeafExtent);
        EXPECT_FLOAT_EQ(fLeafExtent, c.fExpected) << c.bValid << c.bDeleted << c.bCulled << c.bBox;
        EXPECT_EQ(nCount, 0);
    }
}
