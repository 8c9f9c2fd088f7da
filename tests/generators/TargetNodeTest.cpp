// The target node: the five ways it finds its target on the parent's surface, the frame aimed there,
// the attachment it hands its children, its place beside the parent, its marker mesh and its
// model-file record.

#include "generators/spine/TargetNode.h"
#include "support/StandInApp.h"

#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeServices.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

namespace
{
// Compares component by component, so a failure names the axis that is off. The tolerance leaves
// room for rounding in the ray and frame arithmetic.
void ExpectTargetVec(const EyeVec3& v, const EyeVec3& e, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, fTolerance);
    EXPECT_NEAR(v.y, e.y, fTolerance);
    EXPECT_NEAR(v.z, e.z, fTolerance);
}

// A parent whose surface is the square |x|, |y| <= 10 at z = 5, facing down (normal -Z, tangent +X,
// binormal +Y); its attachment length is the stick's 4.
class CWallNode : public CTestStickNode
{
  public:
    CWallNode()
    {
        m_cWall.ResizeVertices(4);
        // The corners go round counter-clockwise seen from +Z, starting at (-10, -10).
        const float aCorners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
        for (uint32_t i = 0; i < 4; ++i)
        {
            SSkinVertex& v = m_cWall.m_pVertices[i];
            v = SSkinVertex();
            v.m_vPosition = EyeVec3(aCorners[i][0], aCorners[i][1], 5.0f);
            v.m_vNormal = EyeVec3(0, 0, -1);
            v.m_vTangent = EyeVec3(1, 0, 0);
            v.m_vBinormal = EyeVec3(0, 1, 0);
        }
        // Both triangles are wound against the corner order so that they face down like the stored
        // normals: for 0, 2, 1 the edges give (20,20,0) x (20,0,0) = (0,0,-400).
        const uint32_t auiIndices[6] = {0, 2, 1, 0, 3, 2};
        m_cWall.ResizeTriangleIndices(6);
        std::copy(std::begin(auiIndices), std::end(auiIndices), m_cWall.m_pIndices);
        // The constructor runs no compute, so the wall is marked as placed by hand.
        m_bValidPosition = true;
    }
    // This body runs while m_cWall still exists. The inherited ray cast outlives that member, so
    // it is released here, before the skin it may have been built from is destroyed.
    ~CWallNode() override { m_cRayCast.Release(); }
    // The surface exists at detail level 0 and skin 0; other requests get null.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override { return nLod == 0 && nSkin == 0 ? &m_cWall : nullptr; }

    CSkin m_cWall;
};

// A target under a wall, with the kind's default settings and no start offset.
struct STargetFixture
{
    // Sets up a target with no generator behind it. The derived values that ComputeNode reads are
    // normally filled from generator properties; here they are copied from the record defaults, as
    // raw values whatever the record's type.
    STargetFixture()
    {
        m_pTarget = new CTargetNode;
        m_pTarget->BuildPropertyRecords();
        const TPropertyRecords& vRecords = m_pTarget->GetPropertyRecords();
        for (int32_t i = 0; i < CTargetNode::eRecordCount; ++i)
            m_pTarget->m_aDerivedValues[i].m_uValue = vRecords[static_cast<size_t>(i)].m_uDefaultValue;
        // Linking gives the target an offset beside its parent, so the offset is cleared after the
        // link. In the other order the target would not start at the origin.
        m_pTarget->LinkTo(&m_cWall, true);
        m_pTarget->m_fGizmoOffset = EyeVec3();
    }
    ~STargetFixture()
    {
        // The target is unlinked and deleted in the destructor body, while the wall is still
        // alive; the wall member is destroyed after it.
        m_pTarget->LinkTo(nullptr, true);
        delete m_pTarget;
    }
    void Set(int32_t nRecord, int32_t nValue) { m_pTarget->m_aDerivedValues[nRecord].SetInt(nValue); }
    // Sets the style and offset, then computes at once. Other settings and the target found
    // earlier stay in place between calls, which the locked style's test relies on.
    void Compute(int32_t nStyle, const EyeVec3& vOffset)
    {
        Set(CTargetNode::eStyle, nStyle);
        m_pTarget->m_fGizmoOffset = vOffset;
        m_pTarget->ComputeNode();
    }

    CWallNode m_cWall;
    CTargetNode* m_pTarget = nullptr;
};
} // namespace

TEST(TargetNode, KindIdentityAndSchema)
{
    // Creating the node by its kind name also checks that the kind is registered with the factory.
    std::unique_ptr<CNode> pNode(CNodeFactory::CreateNode("Target"));
    ASSERT_NE(dynamic_cast<CTargetNode*>(pNode.get()), nullptr);
    CTargetNode& r = static_cast<CTargetNode&>(*pNode);
    r.BuildPropertyRecords();
    const TPropertyRecords& v = r.GetPropertyRecords();
    ASSERT_EQ(v.size(), 6u);
    const char* aszNames[] = {"Settings:Size",          "Settings:Style",      "Settings:Point:Axis",
                              "Settings:Point:Towards", "Settings:Align:Axis", "Settings:Align:With"};
    // Read with the axis choices, these defaults say: point axis 1 (+Y) towards 0 (the normal),
    // align axis 2 (+Z) with 1 (the tangent). The first entry is not compared, because the loop
    // leaves out Size's default.
    const int32_t anDefaults[] = {0, 0, 1, 0, 2, 1};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].m_strName, aszNames[i]);
        if (i > 0)
        {
            EXPECT_EQ(static_cast<int32_t>(v[i].m_uDefaultValue), anDefaults[i]) << aszNames[i];
            EXPECT_TRUE(v[i].m_bRecomputeNode);
        }
    }
    EXPECT_EQ(v[1].m_vChoiceNames.size(), 5u);
    EXPECT_EQ(v[3].m_vChoiceNames.size(), 10u);
    // Style comes ahead of Size in this order, but the record positions stay as in the name list.
    // Those positions index m_aDerivedValues, so the two orders must not be mixed up.
    EXPECT_EQ(r.GetPropertyOrder(), (std::vector<int32_t>{1, 0, 2, 3, 4, 5}));
    EXPECT_EQ(r.GetRandomSeedNames(), (std::vector<std::string>{"Random Seeds:Target"}));
    // The kind has a single seed, so slot 1 has to answer null.
    EXPECT_EQ(r.GetSeedSlot(0), &r.m_uiTargetSeed);
    EXPECT_EQ(r.GetSeedSlot(1), nullptr);
    EXPECT_TRUE(r.AcceptsChildGenerators());
    EXPECT_TRUE(r.UsesAnchorHandles());
    EXPECT_TRUE(r.IsSecondaryGeometry());
    EXPECT_TRUE(r.PlacesOnParentObject());
}

TEST(TargetNode, AxisChoicesNameTheSixDirections)
{
    const EyeVec3 aExpected[] = {EyeVec3(1, 0, 0),  EyeVec3(0, 1, 0),  EyeVec3(0, 0, 1), EyeVec3(-1, 0, 0),
                                 EyeVec3(0, -1, 0), EyeVec3(0, 0, -1), EyeVec3(0, 0, 1), EyeVec3(0, 0, 1)};
    // Choices 0 to 2 are the positive axes and 3 to 5 their opposites, so 4 is 1 + 3 and gives -Y.
    // Values outside the range, such as 6 and -1, fall back to +Z.
    const int32_t anChoices[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (size_t i = 0; i < std::size(anChoices); ++i)
        EXPECT_EQ(TargetAxisOfChoice(anChoices[i]), aExpected[i]) << anChoices[i];
}

TEST(TargetNode, FindsItsTargetByEachStyle)
{
    struct SCase
    {
        int32_t m_nStyle;
        EyeVec3 m_vOffset;
        bool m_bValid;
        EyeVec3 m_vTarget;
        EyeVec3 m_vLaserEnd;
    };
    // The wall spans 10 units each way at z = 5. An offset of x = 1 is under it and the laser
    // hits; x = 20 is past its edge and the laser misses. Manual takes the node's own position as
    // the target, with no search. The locked style needs an earlier result and has its own test.
    const SCase aCases[] = {
        // The laser runs along the node's Z axis and meets the wall above.
        {CTargetNode::eStyleLaser, EyeVec3(1, 2, 0), true, EyeVec3(1, 2, 5), EyeVec3()},
        // A missed laser ends 4 x the parent's attachment length along Z.
        {CTargetNode::eStyleLaser, EyeVec3(20, 0, 0), false, EyeVec3(), EyeVec3(20, 0, 16)},
        {CTargetNode::eStyleClosestPoint, EyeVec3(3, -2, 1), true, EyeVec3(3, -2, 5), EyeVec3()},
        {CTargetNode::eStyleManual, EyeVec3(3, -2, 1), true, EyeVec3(3, -2, 1), EyeVec3()},
        {CTargetNode::eStyleDisabled, EyeVec3(1, 2, 0), false, EyeVec3(), EyeVec3()},
    };
    for (const SCase& c : aCases)
    {
        // A new fixture for each case keeps a target found by one style from showing up in the
        // next.
        STargetFixture f;
        f.Compute(c.m_nStyle, c.m_vOffset);
        CTargetNode& r = *f.m_pTarget;
        SCOPED_TRACE(c.m_nStyle);
        EXPECT_EQ(r.m_bTargetValid, c.m_bValid);
        ExpectTargetVec(r.m_fTarget, c.m_vTarget);
        // The laser end moves away from the origin just for the missed laser: 4 x 4 = 16 along Z
        // from (20, 0, 0).
        ExpectTargetVec(r.m_vLaserEnd, c.m_vLaserEnd);
        // A disabled target is not even placed.
        EXPECT_EQ(r.m_bValidPosition, c.m_nStyle != CTargetNode::eStyleDisabled);
        if (r.m_bValidPosition)
            ExpectTargetVec(r.m_vecStart, c.m_vOffset);

        // The start value (9, 9, 9) matches no target, so it shows whether AttachChild wrote to
        // the position. A refused attachment must leave it untouched.
        EyeVec3 v(9, 9, 9);
        EyeMatrix3 m0, m1;
        float fPath = 0.0f, fRadius = 0.0f;
        // The two fractions passed here have no influence on the result: a child gets the target
        // point and the target frame wherever it asks to sit.
        EXPECT_EQ(r.AttachChild(0.3f, 0.7f, -1, v, m0, m1, fPath, fRadius, nullptr, 0, nullptr, true), c.m_bValid);
        if (c.m_bValid)
        {
            ExpectTargetVec(v, c.m_vTarget);
            EXPECT_EQ(m0, r.m_mTargetFrame);
            EXPECT_EQ(m1, r.m_mTargetFrame);
        }
        else
            ExpectTargetVec(v, EyeVec3(9, 9, 9));
    }
}

// The hit lies straight above the node at (0, 0, 5), where the wall gives the normal (0,0,-1) and
// the tangent (1,0,0). Row 0 then follows as row 1 x row 2: (0,0,-1) x (1,0,0) = (0,-1,0).
TEST(TargetNode, DefaultFrameStandsOnTheSurfaceNormalAndFollowsTheTangent)
{
    STargetFixture f;
    f.Compute(CTargetNode::eStyleLaser, EyeVec3(0, 0, 0));
    ASSERT_TRUE(f.m_pTarget->m_bTargetValid);
    // Point: Y toward the normal; Align: Z with the tangent.
    ExpectTargetVec(f.m_pTarget->m_mTargetFrame.GetRow(1), EyeVec3(0, 0, -1));
    ExpectTargetVec(f.m_pTarget->m_mTargetFrame.GetRow(2), EyeVec3(1, 0, 0));
    // The frame stays a right-handed rotation.
    ExpectTargetVec(f.m_pTarget->m_mTargetFrame.GetRow(0), EyeVec3(0, -1, 0));
}

TEST(TargetNode, PointingAndAligningTable)
{
    struct SCase
    {
        int32_t m_nPointAxis;
        int32_t m_nTowards;
        int32_t m_nAlignAxis;
        int32_t m_nWith;
        int32_t m_nRow;
        EyeVec3 m_vRow;
    };
    // The columns are point axis, towards, align axis, with, the row checked and its expected
    // direction. Pointing a negative axis turns the matching row the opposite way: -Z towards the
    // normal (0,0,-1) leaves row 2 at (0,0,1). The two binormal cases share their settings and
    // check both the pointed and the aligned row.
    const SCase aCases[] = {
        // -Z toward the hit normal: the frame's Z turns up.
        {5, 0, 0, 6, 2, EyeVec3(0, 0, 1)},
        // X toward world Y.
        {0, 7, 2, 8, 0, EyeVec3(0, 1, 0)},
        // Z toward the binormal, X aligned with world X.
        {2, 2, 0, 6, 2, EyeVec3(0, 1, 0)},
        {2, 2, 0, 6, 0, EyeVec3(1, 0, 0)},
        // Y toward the target's back direction (from the hit back to the node, -Z here).
        {1, 9, 2, 6, 1, EyeVec3(0, 0, -1)},
    };
    for (const SCase& c : aCases)
    {
        STargetFixture f;
        // The settings go in before Compute, since the frame is built during that call.
        f.Set(CTargetNode::ePointAxis, c.m_nPointAxis);
        f.Set(CTargetNode::ePointTowards, c.m_nTowards);
        f.Set(CTargetNode::eAlignAxis, c.m_nAlignAxis);
        f.Set(CTargetNode::eAlignWith, c.m_nWith);
        f.Compute(CTargetNode::eStyleLaser, EyeVec3(0, 0, 0));
        ASSERT_TRUE(f.m_pTarget->m_bTargetValid);
        ExpectTargetVec(f.m_pTarget->m_mTargetFrame.GetRow(c.m_nRow), c.m_vRow);
    }
}

TEST(TargetNode, ManualWithoutHitAttributesPointsAlongUp)
{
    STargetFixture f;
    // The wall is above the node here too, but the manual style takes nothing from it, so there is
    // no surface normal to use.
    f.Compute(CTargetNode::eStyleManual, EyeVec3(1, 1, 1));
    ASSERT_TRUE(f.m_pTarget->m_bTargetValid);
    // "Normal" without a hit is +Z: the default Y axis turns onto it.
    ExpectTargetVec(f.m_pTarget->m_mTargetFrame.GetRow(1), EyeVec3(0, 0, 1));
}

TEST(TargetNode, LockedKeepsTheLastFoundPointAcrossComputesAndFiles)
{
    STargetFixture f;
    // The first compute finds (3, -2, 5), which is the point the locked style has to keep.
    f.Compute(CTargetNode::eStyleClosestPoint, EyeVec3(3, -2, 1));
    ASSERT_TRUE(f.m_pTarget->m_bTargetValid);
    f.m_pTarget->m_fGizmoOffset = EyeVec3(1.5f, 0.0f, 2.0f);
    // The node moves while locked. A new search from here would find (1.5, 0, 5), so the unchanged
    // target proves that none took place.
    f.Compute(CTargetNode::eStyleLocked, EyeVec3(1.5f, 0.0f, 2.0f));
    ASSERT_TRUE(f.m_pTarget->m_bTargetValid);
    ExpectTargetVec(f.m_pTarget->m_fTarget, EyeVec3(3, -2, 5));

    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    f.m_pTarget->Save(&xml);
    // The values are read back by key, because these names are part of the file format: renaming
    // one would lose the value in files already saved.
    EXPECT_FLOAT_EQ(xml.ReadFloat("m_fTarget_z", 0.0f), 5.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloat("m_fGizmoOffset_x", 0.0f), 1.5f);

    // A second target that has never computed anything, so the point it ends up with can only come
    // from the file.
    STargetFixture g;
    g.m_pTarget->Load(&xml);
    ExpectTargetVec(g.m_pTarget->m_fTarget, EyeVec3(3, -2, 5));
    ExpectTargetVec(g.m_pTarget->m_fGizmoOffset, EyeVec3(1.5f, 0.0f, 2.0f));
    EXPECT_TRUE(g.m_pTarget->m_bNeedsCompute);
    // The style is set to locked before computing so that the loaded point is used. A laser or
    // closest-point search from the loaded offset would replace it with (1.5, 0, 5).
    g.Set(CTargetNode::eStyle, CTargetNode::eStyleLocked);
    g.m_pTarget->ComputeNode();
    ExpectTargetVec(g.m_pTarget->m_fTarget, EyeVec3(3, -2, 5));
    ExpectTargetVec(g.m_pTarget->m_vecStart, EyeVec3(1.5f, 0.0f, 2.0f));
}

TEST(TargetNode, LinkedTargetsStandSideBySideNextToTheirParent)
{
    CWallNode cParent;
    // The box has to be set before the target is linked, because linking is what works out the
    // offset. Its width is 4.
    cParent.SetBoundingBox(EyeBounds(EyeVec3(-2, -1, 0), EyeVec3(2, 1, 3)));
    CWallNode cFirst, cSecond;
    cFirst.LinkTo(&cParent, true);
    cSecond.LinkTo(&cParent, true);
    CTargetNode cTarget;
    // The target is the parent's third child and is expected at z = 2; the lone child of the bare
    // parent below is expected at z = 0. The expected x of 3.1 equals half the width, 2, plus 1.1,
    // and without a box the 1.1 is left.
    cTarget.LinkTo(&cParent, true);
    ExpectTargetVec(cTarget.m_fGizmoOffset, EyeVec3(3.1f, 0.0f, 2.0f));
    EXPECT_EQ(cTarget.GetParentObjectOffset(), cTarget.m_fGizmoOffset);
    // Without a box the width counts as 0.
    CWallNode cBare;
    CTargetNode cOther;
    cOther.LinkTo(&cBare, true);
    ExpectTargetVec(cOther.m_fGizmoOffset, EyeVec3(1.1f, 0.0f, 0.0f));
    // The nodes live on the stack, so the links are taken apart before any of them is destroyed.
    cTarget.LinkTo(nullptr, true);
    cOther.LinkTo(nullptr, true);
    cFirst.LinkTo(nullptr, true);
    cSecond.LinkTo(nullptr, true);
}

TEST(TargetNode, MarkerMeshFollowsTheNodeAndItsSize)
{
    STargetFixture f;
    f.m_pTarget->m_aDerivedValues[CTargetNode::eSize].SetFloat(2.0f);
    // The node is computed before its geometry, because the marker is built round the position
    // found here, (1, 2, 0).
    f.Compute(CTargetNode::eStyleLaser, EyeVec3(1, 2, 0));
    f.m_pTarget->ComputeGeometry();
    const CSkin& rSkin = f.m_pTarget->m_cMarkerSkin;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    ASSERT_GT(rSkin.m_uiNumIndices, 0u);
    EXPECT_TRUE(f.m_pTarget->m_bHasSkin);
    const EyeBounds cBox = f.m_pTarget->GetBoundingBox();
    ASSERT_TRUE(cBox.IsValid());
    // The marker surrounds the node's position and scales with half the size.
    EXPECT_LE(cBox.vMin.z, 0.0f);
    // Size 2 gives a half size of 1, so the marker has to reach close to z = 1 above the node.
    EXPECT_GE(cBox.vMax.z, 0.9f);
    EXPECT_LE(cBox.vMin.x, 1.0f);
    EXPECT_GE(cBox.vMax.x, 1.0f);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        EXPECT_EQ(rSkin.m_pVertices[i].m_uiColor, 0xFFFFFFFFu);
    std::vector<CSkin*> vSkins;
    f.m_pTarget->CollectSkins(0, vSkins);
    EXPECT_EQ(vSkins, (std::vector<CSkin*>{&f.m_pTarget->m_cMarkerSkin}));

    // The marker is no surface: a list that includes hidden nodes gets nothing from the target, shown
    // or hidden; the ordinary list keeps it either way.
    CNode& rNode = *f.m_pTarget;
    for (const bool bHidden : {false, true})
    {
        f.m_pTarget->SetHidden(bHidden);
        for (const bool bIncludeHidden : {false, true})
        {
            std::vector<CSkin*> vAsked;
            // Each of the four combinations fills a new list. The answer depends on bIncludeHidden
            // alone, and the hidden flag itself changes nothing.
            rNode.CollectSkins(0, vAsked, bIncludeHidden);
            EXPECT_EQ(vAsked, bIncludeHidden ? std::vector<CSkin*>{}
                                             : std::vector<CSkin*>{&f.m_pTarget->m_cMarkerSkin})
                << bHidden << bIncludeHidden;
        }
    }
    f.m_pTarget->SetHidden(false);
}

TEST(TargetNode, SurfaceQueriesGoToTheParent)
{
    STargetFixture f;
    // The target has no spine of its own: it names the wall as the owner and reports the wall's
    // length.
    EXPECT_EQ(f.m_pTarget->GetSpineOwner(), &f.m_cWall);
    EXPECT_FLOAT_EQ(f.m_pTarget->GetLength(), f.m_cWall.GetLength());
    EXPECT_EQ(f.m_pTarget->FindBranchAncestor(), nullptr);
    // Without a parent there is nothing to ask, so the length is 0 and both surface queries report
    // no hit instead of failing.
    CTargetNode cLonely;
    EXPECT_EQ(cLonely.GetLength(), 0.0f);
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    EXPECT_FALSE(cLonely.IntersectRay(EyeVec3(), EyeVec3(0, 0, 1), sVertex, sExtra, FLT_MAX, -1, 0.0f));
    EXPECT_FALSE(cLonely.IntersectSkin(EyeVec3(), EyeVec3(0, 0, 1), sVertex, sExtra, 0u, 1.0f, nullptr));
}

TEST(TargetNode, ChildrenStartFromTheTargetPointWithTheTargetFrame)
{
    STargetFixture f;
    f.Compute(CTargetNode::eStyleClosestPoint, EyeVec3(3, -2, 1));
    ASSERT_TRUE(f.m_pTarget->m_bTargetValid);
    CTestStickNode cChild;
    cChild.LinkTo(f.m_pTarget, true);
    // A start position well along the parent, to show that it does not matter: the child still
    // starts exactly at the target point.
    cChild.m_fAbsoluteStartPercent = 0.6f;
    ASSERT_TRUE(cChild.ComputeStartFrame(nullptr));
    ExpectTargetVec(cChild.m_vecStart, EyeVec3(3, -2, 5));
    for (int i = 0; i < 3; ++i)
        ExpectTargetVec(cChild.m_matStartFrame.GetRow(i), f.m_pTarget->m_mTargetFrame.GetRow(i));

    // Without a target the child has no place.
    f.Compute(CTargetNode::eStyleDisabled, EyeVec3(3, -2, 1));
    // The child was not touched in between. Its next request fails because the disabled target is
    // no longer valid and refuses the attachment.
    EXPECT_FALSE(cChild.ComputeStartFrame(nullptr));
    // The child is on the stack and the fixture deletes the target, so the link is removed before
    // either goes.
    cChild.LinkTo(nullptr, true);
}

namespace
{
// Stands in for the application: a view direction, and a document that can be loading or restoring.
class CTargetTestApp : public CStandInApp
{
  public:
    EyeGuid CreateGuid() override { return EyeGuid(); }
    bool IsLoadingDocument() override { return m_bLoading; }
    bool IsRestoringUndo() override { return m_bRestoring; }
    EyeVec3 GetViewDirection() override { return m_vView; }
    // Node edit mode, so that selecting a node selects the node.
    int GetEditMode() override { return 1; }
    void Print(const std::string&) override {}

    bool m_bLoading = false;
    bool m_bRestoring = false;
    EyeVec3 m_vView{0.0f, 1.0f, 0.0f};
};

// A wall that answers its children a colour by their place: blue is the length fraction, green the
// anchor index.
class CTintedWall : public CWallNode
{
  public:
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* /*pPoint*/ = nullptr) override
    {
        // Red tells whether the request came from an extension: 1 if so, 0.25 if not. With the
        // other two channels, the colour shows which arguments reached the wall.
        return EyeVec3(bFromExtension ? 1.0f : 0.25f, static_cast<float>(nAnchor), fPosition);
    }
};

// Kept at file level because the lambda installed as the refresh hook captures nothing and so
// cannot reach a local counter.
int g_nTargetAnchorRefreshes = 0;
} // namespace

TEST(TargetNode, SettingsThatMoveTheTargetRecomputeTheParentToo)
{
    CTargetTestApp cApp;
    struct SCase
    {
        int32_t m_nRecord;
        bool m_bParentRecomputes;
    };
    // Size changes just the marker, so the parent is left alone. The other five settings can move
    // or turn the target, and the parent has to be recomputed with it.
    const SCase aCases[] = {{CTargetNode::eSize, false},      {CTargetNode::eStyle, true},
                            {CTargetNode::ePointAxis, true},  {CTargetNode::ePointTowards, true},
                            {CTargetNode::eAlignAxis, true},  {CTargetNode::eAlignWith, true}};
    for (const SCase& c : aCases)
    {
        STargetFixture f;
        f.m_pTarget->RefreshNodeProperties();
        EyeProperty* pRow = FindNodeRecordRow(f.m_pTarget, c.m_nRecord);
        ASSERT_NE(pRow, nullptr) << c.m_nRecord;
        // Both flags are cleared right before the change, because linking and building the rows
        // may already have set them.
        f.m_cWall.m_bNeedsCompute = false;
        f.m_pTarget->m_bNeedsCompute = false;
        if (c.m_nRecord == CTargetNode::eSize)
            pRow->SetReal(3.0);
        else
            pRow->SetInt(2);
        // Setting a row does not notify the node by itself; Update delivers the change. The
        // qualified name picks the container's version.
        f.m_pTarget->EyePropertyContainer::Update();
        EXPECT_TRUE(f.m_pTarget->m_bNeedsCompute) << c.m_nRecord;
        EXPECT_EQ(f.m_cWall.m_bNeedsCompute, c.m_bParentRecomputes) << c.m_nRecord;
    }
}

TEST(TargetNode, PropertyChangesWaitWhileADocumentLoadsOrAnUndoRestores)
{
    CTargetTestApp cApp;
    STargetFixture f;
    f.m_pTarget->RefreshNodeProperties();
    ASSERT_NE(f.m_pTarget->m_apNodeProperties, nullptr);
    EyeProperty* pAnchorX = f.m_pTarget->m_apNodeProperties[CNode::ePropAnchorX];
    EyeProperty* pClear = f.m_pTarget->m_apNodeProperties[CNode::ePropClearNodeEdits];
    ASSERT_NE(pAnchorX, nullptr);
    ASSERT_NE(pClear, nullptr);
    // Makes an edit that the clear command would wipe, so that a blocked command can be told from
    // one that ran.
    pAnchorX->SetReal(2.5);
    f.m_pTarget->EyePropertyContainer::Update();
    ASSERT_FLOAT_EQ(f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorX), 2.5f);

    struct SCase
    {
        bool m_bLoading;
        bool m_bRestoring;
    };
    // The two states are set one at a time, so each has to hold the command back without help from
    // the other.
    for (const SCase& c : {SCase{true, false}, SCase{false, true}})
    {
        cApp.m_bLoading = c.m_bLoading;
        cApp.m_bRestoring = c.m_bRestoring;
        f.m_pTarget->OnPropertyChanged(pClear);
        EXPECT_FLOAT_EQ(f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorX), 2.5f)
            << c.m_bLoading << c.m_bRestoring;
    }
    cApp.m_bLoading = false;
    cApp.m_bRestoring = false;
    // The same call with both states off resets the edit to 0. This shows that the state flags,
    // not a command without effect, kept the 2.5 above.
    f.m_pTarget->OnPropertyChanged(pClear);
    EXPECT_FLOAT_EQ(f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorX), 0.0f);
}

TEST(TargetNode, ColourComesFromTheParentAndScriptsLeaveForcesAlone)
{
    CTintedWall cWall;
    CTargetNode cTarget;
    cTarget.LinkTo(&cWall, true);
    CNode* pAsNode = &cTarget;
    // A child of the target asks at its own place and gets the wall's colour there.
    ExpectTargetVec(pAsNode->GetReferencePoint(0.75f, 2, false), EyeVec3(0.25f, 2.0f, 0.75f));
    ExpectTargetVec(pAsNode->GetReferencePoint(0.5f, 0, true), EyeVec3(1.0f, 0.0f, 0.5f));
    cTarget.LinkTo(nullptr, true);
    // Once unlinked, the target has no parent to pass the question to and answers the zero vector.
    ExpectTargetVec(pAsNode->GetReferencePoint(0.75f, 2, false), EyeVec3());

    // This node just serves to create the property rows that the target is asked about.
    CTestStickNode cRows;
    const TGeneratorProperties vNone;
    struct SCase
    {
        const char* m_szName;
        bool m_bScriptable;
    };
    // A name is turned down when something stands under a Forces group, at the front or further
    // in, as in "Wind:Forces:Amount". The bare name "Forces" has nothing under it and is accepted.
    const SCase aCases[] = {{"Settings:Size", true},
                            {"Forces:Gravity", false},
                            {"Wind:Forces:Amount", false},
                            {"Settings:Style", true},
                            {"Forces", true}};
    for (const SCase& c : aCases)
    {
        EyeProperty* pRow = cRows.CreateProperty(c.m_szName, EyeProperty::eReal, true);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pAsNode->IsGeneratorPropertyVisible(pRow, vNone, false), c.m_bScriptable) << c.m_szName;
    }
}

TEST(TargetNode, DrawnTargetMovesToThePointAndLooksAlongTheView)
{
    CTargetTestApp cApp;
    cApp.m_vView = EyeVec3(1.0f, 0.0f, 0.0f);
    // The hook is global, so the earlier one is kept and put back at the end. The inner block
    // destroys the fixture before that happens.
    auto pfnPrevious = g_sNodeServices.m_pfnRequestAnchorRefresh;
    g_nTargetAnchorRefreshes = 0;
    g_sNodeServices.m_pfnRequestAnchorRefresh = [] { ++g_nTargetAnchorRefreshes; };
    {
        STargetFixture f;
        // The parent stands at (1, 1, 1), turned a quarter about Z; its attachment length is 4.
        f.m_cWall.m_vecStart = EyeVec3(1.0f, 1.0f, 1.0f);
        f.m_cWall.m_matStartFrame = EyeMatrix3();
        f.m_cWall.m_matStartFrame.RotateZ(90.0f);
        // A copy of the parent's frame, kept for checking the rotation at the end.
        const EyeMatrix3 B = f.m_cWall.m_matStartFrame;
        // The offset starts away from zero and the compute flag is cleared, so the checks after
        // the call can see that drawing changed both.
        f.m_pTarget->m_fGizmoOffset = EyeVec3(3.0f, 0.0f, 1.0f);
        f.m_pTarget->m_bNeedsCompute = false;
        f.m_pTarget->CreateHandDrawnFromPoints(EyeVec3(5.0f, 2.0f, 3.0f), 1.0f, EyeVec3(5.0f, 2.0f, 3.0f));

        EXPECT_TRUE(f.m_pTarget->IsSelected());
        // The drawn place is stored entirely in the anchor edits. An offset left over would be
        // added to it and shift the target away from the drawn point.
        ExpectTargetVec(f.m_pTarget->m_fGizmoOffset, EyeVec3());
        EXPECT_TRUE(f.m_pTarget->m_bNeedsCompute);
        EXPECT_EQ(g_nTargetAnchorRefreshes, 1);
        // (q - c r / 10 - o) in the parent's frame: (3.6, 1, 2) turned back a quarter about Z.
        ExpectTargetVec(EyeVec3(f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorX),
                                f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorY),
                                f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorZ)),
                        EyeVec3(1.0f, -3.6f, 2.0f));
        // The anchor rotation on top of the parent's frame turns the node's Z axis onto the view.
        const EyeVec3 vAxis(f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorAxisX),
                            f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorAxisY),
                            f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorAxisZ));
        const float fAngle = f.m_pTarget->GetCommonEditFloat(CNode::eEditAnchorAngle);
        // The axis is normalised below, which needs a length above zero. The wall's Z axis is not
        // yet along the view, so a real rotation is expected.
        ASSERT_GT(vAxis.Length(), 0.0f);
        EyeMatrix3 R;
        R.RotateAxisAngle({vAxis.Normalized(), fAngle});
        ExpectTargetVec(B.Multiply(R).GetRow(2), EyeVec3(1.0f, 0.0f, 0.0f));
    }
    g_sNodeServices.m_pfnRequestAnchorRefresh = pfnPrevious;
}
