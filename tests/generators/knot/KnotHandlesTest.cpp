// The knot's seven viewport handles around its anchor, the properties they drag, the warning when the
// viewport's list is too short, and the knot's radius.

#include "generators/knot/KnotNode.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/common/Manipulator.h"
#include "support/HeadlessApp.h"

#include <cmath>
#include <memory>

namespace
{
struct SKnotOnTrunk : BranchTest::SBranchModel
{
    SKnotOnTrunk()
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        pKnots = AddGeneratorOf<CKnotNode>(pTrunks, "Knots");
        FixSeeds(pKnots);
        SetCurve(pKnots, "Generation:Frequency", 1.0f);
    }
    CKnotNode* Knot() const { return static_cast<CKnotNode*>(pKnots->GetNodes().at(0)); }
    CGenerator* pKnots = nullptr;
};

// The viewport's list: nBefore records of other nodes, then what the knot adds, each slot a record.
struct SHandleList
{
    explicit SHandleList(CKnotNode& rKnot, size_t nBefore, size_t nDrop = 0)
    {
        vSlots.resize(nBefore, nullptr);
        rKnot.AddManipulators(vSlots);
        vSlots.resize(vSlots.size() - nDrop);
        vRecords.resize(vSlots.size());
        for (size_t i = 0; i < vSlots.size(); ++i)
            vSlots[i] = &vRecords[i];
        rKnot.PlaceManipulators(vSlots);
    }
    std::vector<void*> vSlots;
    std::vector<SManipulator> vRecords;
};
} // namespace

TEST(KnotHandles, SevenHandlesAroundTheAnchorBoundToTheirValues)
{
    SKnotOnTrunk tree;
    ASSERT_TRUE(tree.Compute());
    CKnotNode& rKnot = *tree.Knot();
    ASSERT_TRUE(rKnot.m_bPlaced);
    const float m = rKnot.GetLength();
    ASSERT_GT(m, 0.0f);
    // Without node-level rows the handles are bound to none.
    {
        SHandleList cBare(rKnot, 0);
        for (const SManipulator& r : cBare.vRecords)
            EXPECT_EQ(r.m_pProperty, nullptr) << r.m_strName;
    }
    rKnot.CreateNodeProperties(rKnot.GetPropertyRecords());
    SHandleList cList(rKnot, 2);
    ASSERT_EQ(cList.vRecords.size(), 9u);
    EXPECT_EQ(rKnot.m_nFirstManipulator, 2);
    EXPECT_FALSE(rKnot.NeedsManipulatorRebuild());
    struct SCase
    {
        const char* szName;
        int32_t nKind;
        int32_t nRecord;
        float fInner;
        float fOuter;
        float fHalfArc;
        bool bAcross;
        // Pixels of drag along the handle for one unit of its value (negative: the value falls).
        float fScreenDivisor;
        // Scene units of drag for one unit of the value, for a drag in scene units.
        float fWorldDivisor;
    };
    const float fPosition = 30.0f * rKnot.GetParentNode()->GetLength();
    ASSERT_GT(fPosition, 0.0f);
    const SCase aCases[7] = {
        {"Outer size", 4, CKnotNode::eOuterSize, m, m + 0.45f, 16.0f, true, 250.0f, 500.0f},
        {"Outer rotation", 4, CKnotNode::eOuterRotation, m + 1.05f, m + 1.5f, 30.0f, false, 250.0f, 500.0f},
        {"Outer offset", 4, CKnotNode::eOuterOffset, m, m + 0.45f, 12.0f, true, 100.0f, 500.0f},
        {"Inner size %", 4, CKnotNode::eInnerSize, m, m + 0.45f, 16.0f, true, 250.0f, 500.0f},
        {"Core size %", 4, CKnotNode::eCoreSize, m, m + 0.45f, 16.0f, true, 250.0f, 500.0f},
        {"Position", 5, -1, 0.0f, 0.0f, 0.0f, false, 10000.0f, fPosition},
        {"Rotation", 4, -1, m + 0.6f, m + 0.95f, 45.0f, false, -5000.0f, -500.0f},
    };
    for (int k = 0; k < 7; ++k)
    {
        const SManipulator& r = cList.vRecords[2 + static_cast<size_t>(k)];
        const SCase& c = aCases[k];
        EXPECT_EQ(r.m_strName, c.szName);
        EXPECT_EQ(r.m_nKind, c.nKind) << c.szName;
        EXPECT_EQ(r.m_pOwner, &rKnot) << c.szName;
        EXPECT_EQ(r.m_nValueIndex, c.nRecord) << c.szName;
        EXPECT_EQ(r.m_uUseScreenAmount, 1) << c.szName;
        EXPECT_EQ(r.m_uDragAcross != 0, c.bAcross) << c.szName;
        EXPECT_LT((r.m_vPosition - rKnot.m_vAnchor).Length(), 1e-6f) << c.szName;
        EXPECT_NE(r.m_pProperty, nullptr) << c.szName;
        // The edit tools take the scale of the handle's drag direction.
        EXPECT_FLOAT_EQ(r.m_afDragScale[r.m_uDragAcross != 0 ? 1 : 0], 1.0f / c.fScreenDivisor) << c.szName;
        EXPECT_FLOAT_EQ(r.m_fWorldDragScale, 1.0f / c.fWorldDivisor) << c.szName;
        if (c.nKind == 4)
        {
            EXPECT_NEAR(r.m_fInnerRadius, c.fInner, 1e-5f) << c.szName;
            EXPECT_NEAR(r.m_fOuterRadius, c.fOuter, 1e-5f) << c.szName;
            EXPECT_NEAR(r.m_fEndAngle, c.fHalfArc * 0.017453292f, 1e-6f) << c.szName;
            EXPECT_NEAR(r.m_fStartAngle, -r.m_fEndAngle, 1e-6f) << c.szName;
        }
    }
    // The node-level rows the handles drag.
    EXPECT_EQ(cList.vRecords[2].m_pProperty->GetName(), "Outer:Size");
    EXPECT_EQ(cList.vRecords[7].m_pProperty, rKnot.m_apNodeProperties[CNode::ePropPosition]);
    EXPECT_EQ(cList.vRecords[8].m_pProperty, rKnot.m_apNodeProperties[CNode::ePropRotation]);
    // The size handles stand 120 degrees apart about the frame's first axis: their planes' normals
    // (second rows) differ.
    const EyeVec3 a = cList.vRecords[2].m_matFrame.GetRow(1), b = cList.vRecords[5].m_matFrame.GetRow(1),
                  d = cList.vRecords[6].m_matFrame.GetRow(1);
    EXPECT_NEAR(a.Dot(b), -0.5f, 1e-4f);
    EXPECT_NEAR(b.Dot(d), -0.5f, 1e-4f);
    // The offset handle lies in the start frame itself, the turn handle in it turned a quarter about
    // its second axis.
    EyeMatrix3 matTurn = rKnot.m_matStartFrame;
    matTurn.RotateY(90.0f);
    for (const auto& [nRecord, matExpected] :
         {std::pair{size_t(4), rKnot.m_matStartFrame}, std::pair{size_t(8), matTurn}})
        for (int nRow = 0; nRow < 3; ++nRow)
            EXPECT_LT((cList.vRecords[nRecord].m_matFrame.GetRow(nRow) - matExpected.GetRow(nRow)).Length(),
                      1e-5f)
                << cList.vRecords[nRecord].m_strName << " row " << nRow;
    // The arrow points out along the frame's third axis.
    EXPECT_NEAR((cList.vRecords[7].m_vLabelPoint - rKnot.m_vAnchor).Length(), 1.5f, 1e-4f);

    // The radius is the parent's where the knot sits.
    float fSecond = 0.0f;
    EXPECT_GT(rKnot.m_fParentRadius, 0.0f);
    EXPECT_EQ(rKnot.GetRadiusAt(0.3f, 0, fSecond), rKnot.m_fParentRadius);
    EXPECT_EQ(fSecond, rKnot.m_fParentRadius);
}

// A list too short for all seven: the handles that fit are filled, the first missing one is named and
// the knot keeps asking for a rebuild.
TEST(KnotHandles, AShortListWarnsAboutTheFirstMissingHandle)
{
    SKnotOnTrunk tree;
    ASSERT_TRUE(tree.Compute());
    CKnotNode& rKnot = *tree.Knot();
    rKnot.CreateNodeProperties(rKnot.GetPropertyRecords());
    struct SCase
    {
        size_t nDrop;
        const char* szWarning;
    };
    for (const SCase& c : {SCase{2, ""}, SCase{5, "[2 of 2]"}})
    {
        CCapturedOutput cOutput;
        rKnot.SetManipulatorRebuild(true);
        SHandleList cList(rKnot, 0, c.nDrop);
        EXPECT_NE(cOutput.Text().find("Node manipulator out of bounds"), std::string::npos) << cOutput.Text();
        if (c.nDrop == 2)
            EXPECT_NE(cOutput.Text().find(rKnot.GetName() + ", 5]"), std::string::npos) << cOutput.Text();
        else
            EXPECT_NE(cOutput.Text().find(c.szWarning), std::string::npos) << cOutput.Text();
        EXPECT_TRUE(rKnot.NeedsManipulatorRebuild());
        EXPECT_EQ(cList.vRecords[0].m_strName, "Outer size");
    }
}
