/*
 * Checks CNode through small test kinds: its starting values and base answers, the list of edits
 * with the indexes that point into it, the properties shown for it, hand-drawn strokes, click
 * spots, bounds, and the flags for being shown and needing work. Some cases build loose nodes on
 * the stack or as a small hand-linked tree; others set child counts on an STestGraph, invalidate
 * its root node and run a pass, which makes the trunks and branches. An edit lives in the node's
 * m_vEdits, and its owner (a derived value, a common edit slot or a force binding) holds an index
 * into that list, with -1 for none. Many cases first put a flag or output value in the opposite
 * state, so that the check proves the call wrote it.
 */
#include "support/NodeTestKinds.h"
#include "support/VectorChecks.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/RandomTable.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{

// A node with a hand-drawn record of n control points (i, 0, 0).
void MakeStroke(CTestNode& rNode, int n)
{
    // The deletion marks stay empty here, which lets a test tell a refused marking (no marks at
    // all) from one that marked nothing (a list of false values).
    rNode.m_pHandDrawn = new SHandDrawnData();
    for (int i = 0; i < n; ++i)
        rNode.m_pHandDrawn->m_vTransformedControlPoints.push_back(EyeVec3(static_cast<float>(i), 0.0f, 0.0f));
    // Zero offsets leave the points where they were put. Style 2 differs from the 0 that inserted
    // points get, so old and new points can be told apart after an insertion.
    rNode.m_pHandDrawn->m_vControlPointOffsets.assign(static_cast<size_t>(n), EyeVec3());
    rNode.m_pHandDrawn->m_vControlPointStyles.assign(static_cast<size_t>(n), 2);
}

// Returns a copy of the marks. The node must already have a hand-drawn record, since the pointer
// is followed unchecked.
std::vector<bool> Marks(const CTestNode& rNode)
{
    return rNode.m_pHandDrawn->m_vDeletionMarks;
}
} // namespace

// The shared index is stepped first and the table read at the new place, so a start of 41 gives
// the first node entry 42 and the second entry 43. The index runs from 0 to 9999 and then starts
// again at 0.
TEST(NodeObjectTest, ConstructionSetsTheDocumentedValuesAndDrawsOnceFromTheSharedTable)
{
    // 41 is the plain case. From 9998 the first node reads entry 9999 and the second wraps to 0;
    // from 9999 the first node itself wraps to 0 and the second reads entry 1.
    for (uint32_t uiStart : {41u, 9998u, 9999u})
    {
        g_nNodeRandomIndex = uiStart;
        CTestNode a(DefaultTestKindConfig());
        // Saved before the second node is made, because that construction moves the same global
        // index on.
        const uint32_t uiAfterA = g_nNodeRandomIndex;
        CTestNode b(DefaultTestKindConfig());
        const uint32_t uiExpectedA = uiStart == 9999u ? 0u : uiStart + 1u;
        EXPECT_EQ(uiAfterA, uiExpectedA) << uiStart;
        // The tag is the table entry times 1024 with the fraction cut off, so an entry of 0.5
        // would give 512. An entry of 1.0 would give 1024 and break the range checked below.
        EXPECT_EQ(a.m_nRandomTag, static_cast<int32_t>(g_afRandomTable[uiExpectedA] * 1024.0f)) << uiStart;
        const uint32_t uiExpectedB = uiExpectedA == 9999u ? 0u : uiExpectedA + 1u;
        EXPECT_EQ(g_nNodeRandomIndex, uiExpectedB);
        EXPECT_EQ(b.m_nRandomTag, static_cast<int32_t>(g_afRandomTable[uiExpectedB] * 1024.0f));
        EXPECT_GE(a.m_nRandomTag, 0);
        EXPECT_LT(a.m_nRandomTag, 1024);
    }

    // A fresh node for the values that do not depend on the random index. Several -1 values mean
    // that nothing is set yet, such as the edit indexes, which would otherwise point at the first
    // edit.
    CTestNode n(DefaultTestKindConfig());
    EXPECT_EQ(n.m_matStartFrame, EyeMatrix3());
    EXPECT_EQ(n.m_matAttachFrame, EyeMatrix3());
    EXPECT_EQ(n.m_matForceRotation, EyeMatrix3());
    EXPECT_EQ(n.m_vecStart, EyeVec3());
    EXPECT_EQ(n.m_uiRandom, 0u);
    EXPECT_EQ(n.m_uiForceRandom, 0u);
    EXPECT_EQ(n.GetGenerator(), nullptr);
    EXPECT_FLOAT_EQ(n.m_fRelativeStartPercent, -1.0f);
    EXPECT_FLOAT_EQ(n.m_fRelativeStartPercentForParentCurve, -1.0f);
    EXPECT_FLOAT_EQ(n.m_fLocalSizeScalar, 1.0f);
    EXPECT_FLOAT_EQ(n.m_fInheritedSizeScalar, 1.0f);
    EXPECT_FLOAT_EQ(n.m_fParentRadius, -1.0f);
    EXPECT_FLOAT_EQ(n.m_fParentRadius2, -1.0f);
    EXPECT_EQ(n.m_nFirstManipulator, -1);
    EXPECT_EQ(n.m_nComputeMarker, 5000000);
    EXPECT_EQ(n.m_nFlip, 2);
    EXPECT_EQ(n.m_nAnchorIndex, -1);
    for (int16_t nIndex : n.m_anEditIndex)
        EXPECT_EQ(nIndex, -1);
    // The flags are joined into one check each way, so a failure tells that some flag is wrong but
    // not which one. A new node starts out needing both its values and its geometry computed.
    EXPECT_TRUE(n.m_bNeedsCompute && n.m_bNeedsGeometry && n.m_bShown && n.m_bAllowForces);
    EXPECT_FALSE(n.m_bNeedsChildren || n.m_bValidPosition || n.m_bRejected || n.m_bDeleted || n.m_bCulled ||
                 n.m_bHasNodeProperties || n.m_bPristine || n.m_bGeometryUploaded);
    EXPECT_EQ(n.m_pHandDrawn, nullptr);
    EXPECT_EQ(n.m_pFreeHand, nullptr);
    EXPECT_EQ(n.m_pDerivedValues, nullptr);
    EXPECT_FALSE(n.m_cRayCast.IsBuilt());
}

// Pins what a node kind gets when it overrides nothing, apart from the few answers CTestNode may
// supply itself. Changing one of these defaults changes each kind that relies on it.
TEST(NodeObjectTest, DefaultOperationsAnswerTheBaseBehaviour)
{
    CTestNode n(DefaultTestKindConfig());
    // Kind markers and simple answers.
    EXPECT_FALSE(n.IsStitchKind() || n.IsRootOrZoneKind() || n.IsBranchMeshKind() ||
                 n.ModifiesParentGeometry());
    EXPECT_FALSE(n.IsConversionOrTargetKind() || n.PlacesOnParentObject() || n.IsConversionToolsKind());
    EXPECT_EQ(n.GetKindRevision(), 7);
    EXPECT_EQ(n.GetDetailedTypeName(nullptr), "TestNode");
    EXPECT_TRUE(n.AcceptsGeneratorSetting({3}));
    EXPECT_EQ(n.GetSeedGroupPosition(), 0);
    EXPECT_EQ(n.GetSeedSlot(0), nullptr);
    EXPECT_TRUE(n.IsSecondValueEmpty(0));
    EXPECT_FLOAT_EQ(n.GetNominalLength(), 1.0f);
    EXPECT_FLOAT_EQ(n.GetPlacementMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(n.GetMeshAttachRadius(), n.GetLength());
    EXPECT_FLOAT_EQ(n.GetSpineSpan(), n.GetLength());
    EXPECT_EQ(n.GetSpineOwner(), &n);
    EXPECT_EQ(n.FindBranchAncestor(), nullptr);
    EXPECT_FLOAT_EQ(n.MapStitchPosition(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(n.MapChildPercent(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(n.MapWindPosition(0.6f), 0.6f);
    EXPECT_EQ(n.MapLegacyPropertyIndex(12), 12);
    EXPECT_TRUE(n.HasNoAnchors());
    EXPECT_TRUE(n.UsesCollections());
    EXPECT_TRUE(n.DependsOnTimeline());
    EXPECT_EQ(n.GetExtensionCount(), 1);
    EXPECT_EQ(n.GetLodStyle(), 4);
    EXPECT_EQ(n.GetShaderKind(), 3);
    EXPECT_EQ(n.BuildPrepassSpine(), 2);
    EXPECT_EQ(n.GetWindLevel(), -1);
    EXPECT_EQ(n.GetListGateRecord(), -1);
    EXPECT_EQ(n.GetWindWizardCurveRecord(), -1);
    EXPECT_EQ(n.GetForceAlignMode(), 1);
    EXPECT_FLOAT_EQ(n.GetCapRadius(0.5f), -1.0f);
    EXPECT_EQ(n.GetMaterialSetIndex(0), -1);
    EXPECT_EQ(n.GetCardShape(), -1);
    EXPECT_EQ(n.GetEndFrame(), n.m_matStartFrame);
    EXPECT_TRUE(n.IsDrivingProperty(nullptr) == false);

    // The second radius starts at 0, so reading -1 afterwards proves that the call wrote it and
    // did not merely return -1.
    float fSecond = 0.0f;
    EXPECT_FLOAT_EQ(n.GetRadiusAt(0.5f, 0, fSecond), -1.0f);
    EXPECT_FLOAT_EQ(fSecond, -1.0f);
    int32_t nProngs = 0;
    float fFork = 0.0f;
    n.GetForkInfo(nProngs, fFork);
    EXPECT_EQ(nProngs, 1);
    EXPECT_FLOAT_EQ(fFork, 1.0f);
    // All three fields start at 9, which matches none of the expected values, so a field left
    // unwritten would show.
    SMaterialCandidate sCell{9, 9.0f, 9};
    n.GetRingRange(sCell, 2, 3);
    EXPECT_EQ(sCell, (SMaterialCandidate{0, 1.0f, -10}));
    // The outputs start at 0, 1 and 5 and must come back as -1, -1 and 0. A search that finds
    // nothing still overwrites them, so callers cannot keep an earlier result in these variables.
    float fFraction = 0.0f, fAngle = 1.0f;
    int32_t nPart = 5;
    EXPECT_FALSE(n.FindSpinePositionNear(EyeVec3(), fFraction, fAngle, nPart, EyeVec3(1.0f, 0.0f, 0.0f),
                                         EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(0.0f, 0.0f, -1.0f)));
    EXPECT_FLOAT_EQ(fFraction, -1.0f);
    EXPECT_FLOAT_EQ(fAngle, -1.0f);
    EXPECT_EQ(nPart, 0);
    EyeVec3 u1, u2;
    int32_t nMode = 0;
    n.GetAlignmentAxes(u1, u2, nMode);
    EXPECT_EQ(u1, EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(u2, EyeVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(nMode, 2);
    // Both flags start opposite to what the first call must give. The second call then has to turn
    // bStop from true back to false, which shows that its answer follows the bool argument.
    bool bStart = true, bStop = false;
    n.GetGraphMarkRule({}, false, bStart, bStop);
    EXPECT_FALSE(bStart);
    EXPECT_TRUE(bStop);
    n.GetGraphMarkRule({}, true, bStart, bStop);
    EXPECT_FALSE(bStop);

    // Start percents with the position and rotation edits.
    n.m_fAbsoluteStartPercent = 0.9f;
    // The two sums are treated differently: the position 0.9 + 0.3 = 1.2 is cut to 1.0, while the
    // angle 0.75 + 0.5 = 1.25 is left above 1.
    n.m_fAngleStartPercent = 0.75f;
    n.EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.3f);
    n.EnsureCommonEdit(CNode::eEditRotation).SetOffsetFloat(0.5f);
    EXPECT_FLOAT_EQ(n.GetEffectiveStartPercent(), 1.0f);
    EXPECT_FLOAT_EQ(n.GetEffectiveAnglePercent(), 1.25f);
    // One setter writes both relative percents, the plain one and the one for the parent curve,
    // which were both -1 after construction.
    n.SetRelativeStartPercent(0.4f);
    EXPECT_FLOAT_EQ(n.GetRelativeStartPercent(), 0.4f);
    EXPECT_FLOAT_EQ(n.GetRelativeStartPercentForParentCurve(), 0.4f);

    // Without a parent node the wind block is the default block at level 0.
    SBranchWindBlock sBlock;
    // A value of 7 in the block and a level of 5 are put in beforehand, so that the zeros read
    // afterwards must come from the call.
    sBlock.m_afValues[3] = 7.0f;
    int32_t nLevel = 5;
    n.GetBranchWind(sBlock, 0.5f, -1, nLevel);
    EXPECT_EQ(nLevel, 0);
    EXPECT_FLOAT_EQ(sBlock.m_afValues[3], 0.0f);
    EXPECT_EQ(n.GetParentNode(), nullptr);
    EXPECT_TRUE(n.AncestorsAllowSelection());

    // Manipulators: the first record's position is the list size.
    std::vector<void*> vManipulators(4);
    n.AddManipulators(vManipulators);
    EXPECT_EQ(n.m_nFirstManipulator, 4);

    // Direct drawing is refused with a message.
    CCapturedOutput cOutput(false);
    // The capture is created before this call, since the message is expected in the text gathered
    // while the node draws.
    n.Draw(nullptr, false);
    EXPECT_NE(cOutput.Text().find("<error> INTERNAL ERROR: Node 'TestNode' rendered directly\n"),
              std::string::npos);
}

// A node without a generator answers with its type name; with one, the name is built from the
// generator's name and the current start position each time it is asked for.
TEST(NodeObjectTest, NamesComeFromTheGeneratorAndTheStartPosition)
{
    STestGraph g;
    CTestNode n(DefaultTestKindConfig());
    EXPECT_EQ(n.GetName(), "TestNode");
    n.SetGenerator(g.m_pTrunk);
    struct SCase
    {
        EyeVec3 m_vStart;
        const char* m_szExpected;
    };
    // Numbers have six significant digits, lose their trailing zeros but keep the point, and use
    // three exponent digits: 2.0 becomes "2.", 123456789 becomes "1.23457e+008" and 1e-5 becomes
    // "1.e-005".
    const SCase aCases[] = {
        {EyeVec3(0.25f, 1.5f, 2.75f), "Trunk_node_(X:0.25, Y:1.5, Z:2.75)"},
        {EyeVec3(2.0f, 0.0f, -1.0f), "Trunk_node_(X:2., Y:0., Z:-1.)"},
        {EyeVec3(123456789.0f, 0.1f, 1e-5f), "Trunk_node_(X:1.23457e+008, Y:0.1, Z:1.e-005)"},
    };
    for (const SCase& c : aCases)
    {
        n.m_vecStart = c.m_vStart;
        EXPECT_EQ(n.GetName(), c.m_szExpected);
    }
    // The name is derived: setting one keeps nothing.
    EXPECT_TRUE(n.SetName("Something"));
    // The start position is still that of the last case, so the same derived name comes back
    // although SetName answered true.
    EXPECT_EQ(n.GetName(), "Trunk_node_(X:1.23457e+008, Y:0.1, Z:1.e-005)");
    // The node was given the generator without being added to its node list, and the link is taken
    // off again before the node is destroyed.
    n.SetGenerator(nullptr);
}

TEST(NodeObjectTest, RemovingAnEditLowersEveryHigherIndexInAllOwners)
{
    CTestNode n(DefaultTestKindConfig());
    CForceObject cForce(nullptr);
    n.AddForceBinding(&cForce, true);
    // Count and array are set by hand and have to agree, because the node walks its derived values
    // by this count.
    n.m_nNumDerivedValues = 3;
    n.m_pDerivedValues = new SEditableValue[3];
    // Edits 0..4 owned by: derived 1, common x, force 0, derived 2, common anchor angle.
    n.m_vEdits.resize(5);
    // Each edit carries 100 plus its first index, so a value read later tells which edit an owner
    // really reaches, even after the edits have moved.
    for (int i = 0; i < 5; ++i)
        n.m_vEdits[static_cast<size_t>(i)].SetOffsetInt(100 + i);
    n.m_pDerivedValues[1].m_nEditIndex = 0;
    n.m_anEditIndex[CNode::eEditX] = 1;
    n.m_vForces[0].m_nEditIndex = 2;
    n.m_pDerivedValues[2].m_nEditIndex = 3;
    n.m_anEditIndex[CNode::eEditAnchorAngle] = 4;

    // Edit 0 leaves and the rest move down by one, so the owner of 0 gets -1 and the owners of 1,
    // 2, 3 and 4 get 0, 1, 2 and 3. An owner missed here would read its neighbour's value or point
    // past the end.
    n.RemoveEdit(0);
    ASSERT_EQ(n.m_vEdits.size(), 4u);
    EXPECT_EQ(n.m_pDerivedValues[1].m_nEditIndex, -1);
    EXPECT_EQ(n.m_anEditIndex[CNode::eEditX], 0);
    EXPECT_EQ(n.m_vForces[0].m_nEditIndex, 1);
    EXPECT_EQ(n.m_pDerivedValues[2].m_nEditIndex, 2);
    EXPECT_EQ(n.m_anEditIndex[CNode::eEditAnchorAngle], 3);
    // Each owner still reads its own edit.
    EXPECT_EQ(n.GetCommonEditInt(CNode::eEditX), 101);
    // The binding's index is used directly on the list: the force had index 2 and now has 1, and
    // must still find the value 102.
    EXPECT_EQ(n.m_vEdits[static_cast<size_t>(n.m_vForces[0].m_nEditIndex)].GetOffsetInt(), 102);
    EXPECT_EQ(n.m_pDerivedValues[2].GetIntPlusOffset(n.m_vEdits), 103);
    EXPECT_EQ(n.GetCommonEditInt(CNode::eEditAnchorAngle), 104);

    // Outside the list nothing happens.
    n.RemoveEdit(4);
    // Index 4 was valid before the removal but is now one past the last of four edits, and -1 is
    // what an owner without an edit holds. Both must leave the list as it is.
    n.RemoveEdit(-1);
    EXPECT_EQ(n.m_vEdits.size(), 4u);
}

// Whether an edit is neutral depends on its owner: a zero offset for the Real and choice records
// and for the child count, and the default override for a force. An edit without an owner is kept,
// since there is nothing to judge it by.
TEST(NodeObjectTest, PruningDropsOnlyEditsThatChangeNothing)
{
    CTestNode n(DefaultTestKindConfig());
    CForceObject cForce(nullptr);
    n.AddForceBinding(&cForce, true);
    n.m_nNumDerivedValues = 3;
    n.m_pDerivedValues = new SEditableValue[3];
    n.m_vEdits.resize(7);
    // 0: Real record, 0.0 (neutral); 1: common x, 0.5 (kept); 2: force, override 2 (kept);
    // 3: Integer choice record, 0 (neutral); 4: num_children 0 (neutral); 5: Boolean record 1 (kept);
    // 6: no owner (kept).
    n.m_pDerivedValues[0].m_nEditIndex = 0;
    n.m_vEdits[1].SetOffsetFloat(0.5f);
    n.m_anEditIndex[CNode::eEditX] = 1;
    n.m_vEdits[2].m_nOverride = 2;
    n.m_vForces[0].m_nEditIndex = 2;
    n.m_pDerivedValues[1].m_nEditIndex = 3;
    n.m_anEditIndex[CNode::eEditNumChildren] = 4;
    n.m_vEdits[5].SetOffsetInt(1);
    n.m_pDerivedValues[2].m_nEditIndex = 5;

    // Edits 0, 3 and 4 go. The survivors 1, 2, 5 and 6 become 0, 1, 2 and 3, and their owners'
    // indexes must follow through all three removals.
    n.PruneNeutralEdits();
    ASSERT_EQ(n.m_vEdits.size(), 4u);
    EXPECT_EQ(n.m_pDerivedValues[0].m_nEditIndex, -1);
    EXPECT_EQ(n.m_pDerivedValues[1].m_nEditIndex, -1);
    EXPECT_EQ(n.m_anEditIndex[CNode::eEditNumChildren], -1);
    EXPECT_EQ(n.m_anEditIndex[CNode::eEditX], 0);
    EXPECT_EQ(n.m_vForces[0].m_nEditIndex, 1);
    EXPECT_EQ(n.m_pDerivedValues[2].m_nEditIndex, 2);
    EXPECT_FLOAT_EQ(n.GetCommonEditFloat(CNode::eEditX), 0.5f);
    // This is the force edit, which moved from place 2 to 1 with its override intact.
    EXPECT_EQ(n.m_vEdits[1].m_nOverride, 2);
    EXPECT_TRUE(n.m_pDerivedValues[2].GetBool(n.m_vEdits));

    // A force edit back at the default, with a flat zero profile, goes too.
    n.m_vEdits[1].m_nOverride = 0;
    // A profile alone does not keep a force edit alive; its shape counts as well, and a curve that
    // is zero throughout changes nothing. The second pruning leaves three edits: x, the Boolean
    // one and the one without an owner.
    n.m_vEdits[1].m_pProfile = new EyeBezierSpline();
    n.m_vEdits[1].m_pProfile->SetPreset(2);
    n.PruneNeutralEdits();
    EXPECT_EQ(n.m_vForces[0].m_nEditIndex, -1);
    EXPECT_EQ(n.m_vEdits.size(), 3u);
}

TEST(NodeObjectTest, NodePropertiesAreCreatedOnceInTheirDocumentedOrder)
{
    CTestNode n(DefaultTestKindConfig());
    CForceObject cForce(nullptr);
    cForce.SetName("Gust");
    // The force is named and bound before the properties are made, because the list holds one
    // entry for each bound force, titled with the force's name.
    n.AddForceBinding(&cForce, true);
    n.CreateNodeProperties(n.GetPropertyRecords());
    ASSERT_TRUE(n.m_bHasNodeProperties);
    ASSERT_NE(n.m_apNodeProperties, nullptr);
    // Sixteen common entries fill places 0 to 15, the force switch is 16, the single force is 17,
    // and the kind's own records begin at 18. A second bound force would push those records one
    // place down.
    const char* const aszOrder[] = {"Common:Clear node edits",
                                    "Common:Position",
                                    "Common:Rotation",
                                    "Common:Size scalar",
                                    "Common:Number of children",
                                    "Common:X",
                                    "Common:Y",
                                    "Common:Z",
                                    "Common:Sink",
                                    "Common:Anchor:X",
                                    "Common:Anchor:Y",
                                    "Common:Anchor:Z",
                                    "Common:Anchor:Axis X",
                                    "Common:Anchor:Axis Y",
                                    "Common:Anchor:Axis Z",
                                    "Common:Anchor:Angle",
                                    "Forces:Allow forces",
                                    "Forces:Gust",
                                    "Test:Flag",
                                    "Test:Real",
                                    "Test:Choice"};
    ASSERT_EQ(n.GetPropertyCount(), std::size(aszOrder));
    for (size_t i = 0; i < std::size(aszOrder); ++i)
    {
        EXPECT_EQ(n.GetProperty(i)->GetName(), aszOrder[i]) << i;
        EXPECT_FALSE(n.GetProperty(i)->m_bPersistent) << i;
    }
    EXPECT_EQ(n.m_apNodeProperties[CNode::ePropAllowForces]->GetLabel(), "Forces:Forces:Allow");
    EXPECT_EQ(n.m_apNodeProperties[CNode::ePropNumChildren]->GetType(), EyeProperty::eInteger);
    EXPECT_EQ(n.m_apNodeProperties[CNode::ePropClearNodeEdits]->GetType(), EyeProperty::eBoolean);
    EXPECT_TRUE(n.IsDrivingProperty(n.m_apNodeProperties[CNode::ePropClearNodeEdits]));
    EXPECT_FALSE(n.IsDrivingProperty(n.m_apNodeProperties[CNode::ePropPosition]));
    // Records in display order; each record remembers its property's position.
    const TPropertyRecords& vRecords = n.GetPropertyRecords();
    // Storage order and display order differ: the records are stored as Real, Choice, Flag but
    // shown as Flag, Real, Choice, so record 2 has property 18. Code must go through
    // m_nNodePropertyIndex and not assume that the orders match.
    EXPECT_EQ(vRecords[2].m_nNodePropertyIndex, 18);
    EXPECT_EQ(vRecords[0].m_nNodePropertyIndex, 19);
    EXPECT_EQ(vRecords[1].m_nNodePropertyIndex, 20);
    // A non-plain Boolean record shows "Generated", "True", "False"; a choice record adds "Generated".
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    n.GetProperty(18)->GetChoices(vNames, vValues);
    EXPECT_EQ(vNames, (std::vector<std::string>{"Generated", "True", "False"}));
    n.GetProperty(20)->GetChoices(vNames, vValues);
    EXPECT_EQ(vNames, (std::vector<std::string>{"Generated", "One", "Two"}));
    // The property carries the address of the derived value it edits, here value 2 for the Flag
    // record. The array of derived values must therefore stay in place as long as its properties
    // exist.
    EXPECT_EQ(n.GetProperty(18)->m_pUserData, &n.m_pDerivedValues[2]);
    ASSERT_NE(n.m_vForces[0].m_pProperty, nullptr);

    // A second call creates nothing.
    n.CreateNodeProperties(n.GetPropertyRecords());
    EXPECT_EQ(n.GetPropertyCount(), std::size(aszOrder));

    // Besides emptying the list, this clears the property pointer kept in the force binding, which
    // would otherwise point at a deleted property.
    n.DeleteNodeProperties();
    EXPECT_EQ(n.GetPropertyCount(), 0u);
    EXPECT_FALSE(n.m_bHasNodeProperties);
    EXPECT_EQ(n.m_vForces[0].m_pProperty, nullptr);
}

TEST(NodeObjectTest, ChangesOfNodePropertiesBecomeEdits)
{
    STestGraph g;
    // One trunk with two branches. The counts are set before the root node is invalidated, so that
    // the pass builds the children from them.
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    pTrunk->RefreshNodeProperties();
    ASSERT_TRUE(pTrunk->m_bHasNodeProperties);
    EXPECT_TRUE(pTrunk->m_vEdits.empty()); // showing values records nothing

    // Three changes of different kinds are made first and checked after one Update(), which turns
    // them into exactly three edits and marks the node for computing.
    pTrunk->m_apNodeProperties[CNode::ePropSink]->SetReal(0.25);
    pTrunk->m_apNodeProperties[CNode::ePropNumChildren]->SetInt(3);
    pTrunk->GetProperty(static_cast<size_t>(CTestNode::Records()[2].m_nNodePropertyIndex))
        ->SetInt(2); // False
    pTrunk->EyePropertyContainer::Update();
    EXPECT_FLOAT_EQ(pTrunk->GetCommonEditFloat(CNode::eEditSink), 0.25f);
    EXPECT_EQ(pTrunk->m_anEditIndex[CNode::eEditZ], -1); // the sink leaves z alone
    EXPECT_EQ(pTrunk->GetCommonEditInt(CNode::eEditNumChildren), 3);
    EXPECT_FALSE(pTrunk->m_pDerivedValues[2].GetBool(pTrunk->m_vEdits));
    EXPECT_TRUE(pTrunk->m_bNeedsCompute);
    EXPECT_EQ(pTrunk->m_vEdits.size(), 3u);

    // A size-scalar edit reaches the children at once.
    pTrunk->m_apNodeProperties[CNode::ePropSizeScalar]->SetReal(2.0);
    pTrunk->EyePropertyContainer::Update();
    for (CTestNode* pChild : ChildNodes(pTrunk))
        EXPECT_FLOAT_EQ(pChild->m_fInheritedSizeScalar, 3.0f);

    // The reset button clears every edit; the node stays with fresh properties only when selected.
    pTrunk->m_apNodeProperties[CNode::ePropClearNodeEdits]->SetBool(true);
    EXPECT_TRUE(pTrunk->m_vEdits.empty());
    for (int16_t nIndex : pTrunk->m_anEditIndex)
        EXPECT_EQ(nIndex, -1);
    EXPECT_TRUE(pTrunk->m_pDerivedValues[2].IsUnedited());
    EXPECT_FALSE(pTrunk->m_bHasNodeProperties);
}

TEST(NodeObjectTest, SelectingANodeInGeneratorEditModeSelectsItsGenerator)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    // The redirected selection holds only while the edit mode is below 1, so the test stops here
    // if the application is in another mode.
    ASSERT_LT(g_pSysApp->GetEditMode(), 1);
    pTrunk->SetSelected(true);
    EXPECT_FALSE(pTrunk->IsSelected());
    EXPECT_TRUE(g.m_pTrunk->IsSelected());
    // The generator itself is selected, which must not count as one of its nodes being selected.
    EXPECT_EQ(g.m_pTrunk->m_nSelectedNodeCount, 0);
    EXPECT_FALSE(pTrunk->m_bHasNodeProperties);
    // Takes back the selection before the graph of this test goes away.
    g.m_pTrunk->SetSelected(false);
}

TEST(NodeObjectTest, ControlPointMarksCoverAPointWithItsTangents)
{
    struct SCase
    {
        int m_nPosition;
        std::vector<bool> m_vExpected;
    };
    // Three neighbouring points are marked each time: 2 marks 1 to 3, while the ends shift the
    // group inwards, so 0 marks 0 to 2 and 4 marks 2 to 4. Positions 7 and -1 lie outside and give
    // a full list of false values.
    const SCase aCases[] = {
        {0, {true, true, true, false, false}},     {4, {false, false, true, true, true}},
        {2, {false, true, true, true, false}},     {7, {false, false, false, false, false}},
        {-1, {false, false, false, false, false}},
    };
    for (const SCase& c : aCases)
    {
        CTestNode n(DefaultTestKindConfig());
        MakeStroke(n, 5);
        n.MarkControlPointForDeletion(c.m_nPosition);
        EXPECT_EQ(Marks(n), c.m_vExpected) << c.m_nPosition;
    }

    // Four points or fewer: refused with a warning and nothing marked.
    CTestNode n(DefaultTestKindConfig());
    // Four points are one curve segment, two ends with their two tangents, so removing any group
    // of three would leave no curve.
    MakeStroke(n, 4);
    CCapturedOutput cOutput(false);
    n.MarkControlPointForDeletion(1);
    EXPECT_TRUE(Marks(n).empty());
    EXPECT_NE(cOutput.Text().find(
                  "<warning> The last two control points cannot be deleted (delete the node instead).\n"),
              std::string::npos);

    // Deleting the marked points removes them from points, offsets and styles.
    CTestNode d(DefaultTestKindConfig());
    MakeStroke(d, 7);
    // Cleared so that the check at the end shows that the deletion itself asks for a new
    // computation.
    d.m_bNeedsCompute = false;
    d.MarkControlPointForDeletion(3);
    // Marking 3 covers points 2, 3 and 4, which leaves 0, 1, 5 and 6. Place 2 then holds the
    // former point 5, with its x of 5. Offsets and styles must shrink along with the points, as
    // all three lists share one index.
    d.DeleteMarkedControlPoints();
    ASSERT_EQ(d.m_pHandDrawn->m_vTransformedControlPoints.size(), 4u);
    EXPECT_EQ(d.m_pHandDrawn->m_vTransformedControlPoints[2], EyeVec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(d.m_pHandDrawn->m_vControlPointOffsets.size(), 4u);
    EXPECT_EQ(d.m_pHandDrawn->m_vControlPointStyles.size(), 4u);
    EXPECT_TRUE(d.m_pHandDrawn->m_vDeletionMarks.empty());
    EXPECT_TRUE(d.m_bNeedsCompute);
}

TEST(NodeObjectTest, InsertingControlPointsSplitsASegmentOrExtendsTheEnd)
{
    CTestNode n(DefaultTestKindConfig());
    MakeStroke(n, 7);
    // The offset counts as part of the point: point 2 lies at (2, 0, 0) and is taken as (2, 1, 0)
    // when the new points are worked out.
    n.m_pHandDrawn->m_vControlPointOffsets[2] = EyeVec3(0.0f, 1.0f, 0.0f);
    n.InsertControlPoints(0);
    // B = P(1) = (1, 0, 0); C = P(2) = (2, 1, 0).
    const std::vector<EyeVec3>& vPoints = n.m_pHandDrawn->m_vTransformedControlPoints;
    ASSERT_EQ(vPoints.size(), 10u);
    // The new points lie at 0.2, 0.5 and 0.8 of the way from B to C, for example 1 + 0.2 * 1 = 1.2
    // in x. They take places 2 to 4 and push the old point 2 to place 5.
    ExpectVecNear(vPoints[2], EyeVec3(1.2f, 0.2f, 0.0f), 1e-6f, "0.2");
    ExpectVecNear(vPoints[3], EyeVec3(1.5f, 0.5f, 0.0f), 1e-6f, "0.5");
    ExpectVecNear(vPoints[4], EyeVec3(1.8f, 0.8f, 0.0f), 1e-6f, "0.8");
    EXPECT_EQ(n.m_pHandDrawn->m_vControlPointOffsets[3], EyeVec3());
    // Inserted points start with style 0 and no offset, since the offset of point 2 is already
    // part of their positions and would otherwise count twice.
    EXPECT_EQ(n.m_pHandDrawn->m_vControlPointStyles[3], 0);
    EXPECT_EQ(n.m_pHandDrawn->m_vControlPointOffsets[5], EyeVec3(0.0f, 1.0f, 0.0f)); // moved with its point

    // After the last point of a four-point stroke the stroke grows along P3 - P0.
    CTestNode e(DefaultTestKindConfig());
    e.m_pHandDrawn = new SHandDrawnData();
    // Offsets and styles are left empty on purpose here: the insertion must also cope with lists
    // shorter than the points, and bring the offsets to the new length of seven.
    e.m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0),
                                                   EyeVec3(2, 2, 0)};
    e.InsertControlPoints(3);
    ASSERT_EQ(e.m_pHandDrawn->m_vTransformedControlPoints.size(), 7u);
    // P3 - P0 is (2, 2, 0), and the new points are P3 plus 0.4, 1.0 and 1.6 times that: 2 + 0.8 =
    // 2.8, 2 + 2 = 4 and 2 + 3.2 = 5.2.
    ExpectVecNear(e.m_pHandDrawn->m_vTransformedControlPoints[4], EyeVec3(2.8f, 2.8f, 0.0f), 1e-5f, "0.4");
    ExpectVecNear(e.m_pHandDrawn->m_vTransformedControlPoints[5], EyeVec3(4.0f, 4.0f, 0.0f), 1e-5f, "1.0");
    ExpectVecNear(e.m_pHandDrawn->m_vTransformedControlPoints[6], EyeVec3(5.2f, 5.2f, 0.0f), 1e-5f, "1.6");
    EXPECT_EQ(e.m_pHandDrawn->m_vControlPointOffsets.size(), 7u);

    // Nothing for three points.
    CTestNode f(DefaultTestKindConfig());
    MakeStroke(f, 3);
    f.InsertControlPoints(2);
    EXPECT_EQ(f.m_pHandDrawn->m_vTransformedControlPoints.size(), 3u);
}

TEST(NodeObjectTest, ClickSpotsBecomePlacementsOfTheirGroup)
{
    STestGraph g;
    CTestNode* n = static_cast<CTestNode*>(g.m_pTrunk->CreateNode(1));
    n->SetGenerator(g.m_pTrunk);
    g.m_pTrunk->AddNode(n);
    // Adding a spot also makes its group the generator's current click group, and the first spot
    // creates the free-hand record, which is null on a new node.
    n->AddClickSpot(0.5f, 0.25f, 2);
    EXPECT_EQ(g.m_pTrunk->m_nClickGroup, 2);
    n->AddClickSpotOnMesh(9, 0.1f, 0.2f, 3);
    EXPECT_EQ(g.m_pTrunk->m_nClickGroup, 3);
    ASSERT_NE(n->m_pFreeHand, nullptr);

    std::vector<SPlacement> vPlacements;
    // Group 2 takes the first spot and leaves out the mesh spot of group 3. The relative percent
    // is the place between the two boundaries: (0.5 - 0.25) / (0.75 - 0.25) = 0.5.
    n->AppendClickPlacements(vPlacements, g.m_pBranch, 0.25f, 0.75f, 2);
    ASSERT_EQ(vPlacements.size(), 1u);
    const SPlacement& p = vPlacements[0];
    EXPECT_FLOAT_EQ(p.m_fAbsolutePercent, 0.5f);
    EXPECT_FLOAT_EQ(p.m_fRelativePercent, 0.5f);
    EXPECT_FLOAT_EQ(p.m_fAnglePercent, 0.25f);
    EXPECT_EQ(p.m_pGenerator, g.m_pBranch);
    EXPECT_EQ(p.m_nAnchor, -1);
    // A spot that is not on a mesh still gets the fixed coordinates 0.3 and 0.3, so m_bOnMesh
    // decides whether they say anything about the place clicked.
    EXPECT_FLOAT_EQ(p.m_fBaryU, 0.3f);
    EXPECT_FLOAT_EQ(p.m_fBaryV, 0.3f);
    EXPECT_FALSE(p.m_bOnMesh);
    EXPECT_FLOAT_EQ(p.m_fPriority, 0.5f);

    // Group -1 takes every spot; equal boundaries give a relative percent of 0.
    vPlacements.clear();
    // With both boundaries at 0.5 the range has no length, and the division used above would be by
    // zero; the answer must be 0 instead. The spots come out in the order in which they were
    // added.
    n->AppendClickPlacements(vPlacements, g.m_pBranch, 0.5f, 0.5f, -1);
    ASSERT_EQ(vPlacements.size(), 2u);
    EXPECT_FLOAT_EQ(vPlacements[0].m_fRelativePercent, 0.0f);
    EXPECT_TRUE(vPlacements[1].m_bOnMesh);
    EXPECT_EQ(vPlacements[1].m_nTriangle, 9);
    EXPECT_FLOAT_EQ(vPlacements[1].m_fBaryU, 0.1f);

    // The pass flag is cleared first, so that finding it set shows that clearing the spots asks
    // for new work.
    n->m_bNeedsCompute = false;
    n->ClearClickSpots();
    EXPECT_TRUE(n->m_bNeedsCompute);
    vPlacements.clear();
    n->AppendClickPlacements(vPlacements, g.m_pBranch, 0.0f, 1.0f, -1);
    EXPECT_TRUE(vPlacements.empty());
}

// The nodes are on the heap because DeleteSubtree at the end deletes the parent along with its
// descendants.
TEST(NodeObjectTest, BoundsMergeSetBoxesAndVisitEveryChild)
{
    auto pConfig = DefaultTestKindConfig();
    CTestNode* pParent = new CTestNode(pConfig);
    CTestNode* pChild = new CTestNode(pConfig);
    CTestNode* pGrandChild = new CTestNode(pConfig);
    pParent->AddChild(pChild, true);
    pChild->AddChild(pGrandChild, true);
    pGrandChild->SetBoundingBox(EyeBounds(EyeVec3(-1.0f, 2.0f, 3.0f), EyeVec3(1.0f, 4.0f, 5.0f)));

    EyeBounds cBox;
    // An empty box must add nothing. If it counted as a point at the origin, the result would
    // reach (0, 0, 0) instead of matching the grandchild's box.
    pParent->ExtendBounds(cBox); // the parent's and child's boxes are still empty
    EXPECT_EQ(cBox, EyeBounds(EyeVec3(-1.0f, 2.0f, 3.0f), EyeVec3(1.0f, 4.0f, 5.0f)));

    pParent->SetBoundingBox(EyeBounds(EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(2.0f, 2.0f, 2.0f)));
    EyeBounds cSecond;
    pParent->ExtendBounds(cSecond);
    // The union takes the smaller minimum and the larger maximum on each axis: x from -1 to 2, y
    // from 0 to 4, z from 0 to 5.
    EXPECT_EQ(cSecond, EyeBounds(EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(2.0f, 4.0f, 5.0f)));

    int32_t nCount = 0;
    // The count is added to the caller's variable, which therefore has to start at 0, and it
    // includes the node asked as well as its descendants.
    pParent->CountSubtree(nCount);
    EXPECT_EQ(nCount, 3);

    // Deleting the subtree deletes the descendants first.
    pParent->DeleteSubtree(false, false);
}

TEST(NodeObjectTest, PositionEditsMoveThePointAndAnchorAnglesTurnTheFrame)
{
    CTestNode n(DefaultTestKindConfig());
    EyeMatrix3 matFrame;
    matFrame.RotateZ(90.0f); // x -> y
    EyeVec3 vPoint(1.0f, 1.0f, 1.0f);
    const EyeMatrix3 matOriginal = matFrame;

    // The edit runs along the node's own axes. The frame's x row points along world y after the
    // quarter turn, so an x edit of 2 takes (1, 1, 1) to (1, 3, 1).
    n.EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(2.0f);
    n.ApplyPositionEdits(vPoint, matFrame);
    ExpectVecNear(vPoint, EyeVec3(1.0f, 3.0f, 1.0f), 1e-5f, "x edit along the frame's x row");
    EXPECT_EQ(matFrame, matOriginal);

    // An anchor offset with a zero angle moves but never rotates.
    n.EnsureCommonEdit(CNode::eEditAnchorZ).SetOffsetFloat(1.0f);
    // The point starts again at the origin, but the x edit is still in force, so the result holds
    // its 2 in y together with the anchor's 1 in z.
    vPoint = EyeVec3();
    n.ApplyPositionEdits(vPoint, matFrame);
    ExpectVecNear(vPoint, EyeVec3(0.0f, 2.0f, 1.0f), 1e-5f, "anchor z");
    EXPECT_EQ(matFrame, matOriginal);

    // With an angle, the frame turns by the anchor axis and angle.
    n.EnsureCommonEdit(CNode::eEditAnchorAxisZ).SetOffsetFloat(3.0f);
    // The axis is (0, 0, 3), not of unit length, yet the frame must turn by exactly -90 degrees
    // without being scaled: the x row (0, 1, 0) becomes (1, 0, 0) and the z row stays.
    n.EnsureCommonEdit(CNode::eEditAnchorAngle).SetOffsetFloat(-90.0f);
    n.ApplyPositionEdits(vPoint, matFrame);
    ExpectVecNear(matFrame.GetRow(0), matOriginal.GetRow(1) * -1.0f, 1e-5f, "turned x row");
    ExpectVecNear(matFrame.GetRow(2), matOriginal.GetRow(2), 1e-5f, "z row kept");
}

TEST(NodeObjectTest, ShownStatesAreTheSameSequentialAndInParallel)
{
    // 21 children and more are split into runs; a tree of 4,096 nodes and more shares them among
    // threads.
    for (int nChildren : {20, 21, 64, 4200})
    {
        // Counts of 20 and 21 lie on either side of the splitting limit, and 4200 passes the limit
        // for threads. The expected result is the same for each, so the way the work is shared
        // must not show.
        STestGraph g;
        g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
        g.m_pTrunkConfig->m_fnChildCount = [=](const CNode&) { return nChildren; };
        g.m_pRootNode->Invalidate();
        g.RunPass(4);
        CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
        std::vector<CTestNode*> vBranches = ChildNodes(pTrunk);
        ASSERT_EQ(vBranches.size(), static_cast<size_t>(nChildren));
        vBranches[3]->m_bRejected = true;
        vBranches[5]->m_bValidPosition = false;
        // The qualified call runs EyeNode's own version, so an override in the node kind is not
        // entered and just the hidden flag is set up for the walk.
        vBranches[7]->EyeNode::SetHidden(true);

        // Cleared so that the walk has to set it: branches that change their shown state must make
        // the generator's batches be built again.
        g.m_pBranch->m_bBatchesDirty = false;
        pTrunk->UpdateShownState(true, false);
        for (size_t i = 0; i < vBranches.size(); ++i)
            EXPECT_EQ(vBranches[i]->m_bShown, i != 3 && i != 5 && i != 7) << nChildren << " " << i;
        EXPECT_TRUE(pTrunk->m_bShown);
        EXPECT_TRUE(g.m_pBranch->m_bBatchesDirty);

        // A parent that is not shown hides the whole subtree.
        pTrunk->UpdateShownState(false, false);
        for (CTestNode* pBranch : vBranches)
            EXPECT_FALSE(pBranch->m_bShown);
    }
}

TEST(NodeObjectTest, ShownStateOfAWalkFromTheRootFollowsEveryAncestor)
{
    // The walk settles each node from its parent's state: a node below a parent that is not shown is
    // not shown, whatever its own flags; a node below a shown parent is shown by its own flags alone.
    struct SCase
    {
        const char* m_szName;
        std::function<void(CTestNode&)> m_fnFlag;
        bool m_bOnTrunk; // flag the middle trunk, or the first branch of the middle trunk
    };
    const SCase aCases[] = {
        {"trunk rejected", [](CTestNode& n) { n.m_bRejected = true; }, true},
        {"trunk not placed", [](CTestNode& n) { n.m_bValidPosition = false; }, true},
        {"trunk hidden", [](CTestNode& n) { n.EyeNode::SetHidden(true); }, true},
        {"trunk excluded", [](CTestNode& n) { n.m_bExcluded = true; }, true},
        {"trunk excluded at its parent's end",
         [](CTestNode& n)
         {
             // Here the end flag makes no difference: the excluded trunk and its branches are
             // still not shown. IsVisibleInTree answers otherwise for the same two flags, so the
             // two rules must not be merged.
             n.m_bExcluded = true;
             n.m_bAtParentEnd = true;
         },
         true},
        {"trunk culled", [](CTestNode& n) { n.m_bCulled = true; }, true},
        {"trunk deleted", [](CTestNode& n) { n.m_bDeleted = true; }, true},
        {"branch culled", [](CTestNode& n) { n.m_bCulled = true; }, false},
        {"branch excluded", [](CTestNode& n) { n.m_bExcluded = true; }, false},
    };
    for (const SCase& c : aCases)
    {
        STestGraph g;
        g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 3; };
        g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
        g.m_pRootNode->Invalidate();
        g.RunPass(1);
        const std::vector<CTestNode*> vTrunks = ChildNodes(g.m_pRootNode);
        ASSERT_EQ(vTrunks.size(), 3u) << c.m_szName;
        // The flag goes to the middle of three trunks, so that a state carried over by mistake
        // from one sibling to the next shows up on the last one.
        CTestNode* pFlagged = c.m_bOnTrunk ? vTrunks[1] : ChildNodes(vTrunks[1]).at(0);
        c.m_fnFlag(*pFlagged);

        g.m_pRootNode->UpdateShownState(true, false);
        EXPECT_TRUE(g.m_pRootNode->m_bShown) << c.m_szName;
        for (size_t t = 0; t < vTrunks.size(); ++t)
        {
            // In the trunk cases this is false for trunk 1 and hides both its branches below. In
            // the branch cases it stays true, and only the flagged branch is expected to be
            // missing.
            const bool bTrunkShown = !(c.m_bOnTrunk && t == 1);
            EXPECT_EQ(vTrunks[t]->m_bShown, bTrunkShown) << c.m_szName << " trunk " << t;
            const std::vector<CTestNode*> vBranches = ChildNodes(vTrunks[t]);
            ASSERT_EQ(vBranches.size(), 2u) << c.m_szName;
            for (size_t b = 0; b < vBranches.size(); ++b)
                EXPECT_EQ(vBranches[b]->m_bShown, bTrunkShown && vBranches[b] != pFlagged)
                    << c.m_szName << " trunk " << t << " branch " << b;
        }
    }
}

TEST(NodeObjectTest, VisibilityInTheTreeAsksEveryAncestor)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    CTestNode* pBranch = ChildNodes(pTrunk).at(0);
    EXPECT_TRUE(pBranch->IsVisibleInTree(false));

    pTrunk->m_bExcluded = true;
    EXPECT_FALSE(pBranch->IsVisibleInTree(false));
    pTrunk->m_bAtParentEnd = true; // an excluded end extension does not hide its children
    EXPECT_TRUE(pBranch->IsVisibleInTree(false));
    pTrunk->m_bExcluded = false;
    pTrunk->m_bAtParentEnd = false;

    // Hiding the generator hides its nodes only when the argument is false; with true the
    // generator's hidden state is left out of the answer. Deleted and culled nodes, checked below,
    // stay invisible even with true.
    g.m_pBranch->SetHidden(true);
    EXPECT_FALSE(pBranch->IsVisibleInTree(false));
    EXPECT_TRUE(pBranch->IsVisibleInTree(true));
    g.m_pBranch->SetHidden(false);

    pTrunk->m_bDeleted = true;
    EXPECT_FALSE(pBranch->IsVisibleInTree(true));
    EXPECT_TRUE(pTrunk->IsInactive());
    pTrunk->m_bDeleted = false;
    pBranch->m_bCulled = true;
    EXPECT_FALSE(pBranch->IsVisibleInTree(true));
    EXPECT_TRUE(pBranch->IsInactive());
}

TEST(NodeObjectTest, InvalidationMarksWorkAndGeometryRunsDownFollowingChildren)
{
    // Stands for a kind whose geometry depends on its parent's, which is what lets an invalidation
    // pass down through it.
    class CFollowingNode : public CTestNode
    {
      public:
        using CTestNode::CTestNode;
        bool FollowsParentGeometry() override { return true; }
    };
    auto pConfig = DefaultTestKindConfig();
    CTestNode* pParent = new CTestNode(pConfig);
    CFollowingNode* pFollower = new CFollowingNode(pConfig);
    CFollowingNode* pDeep = new CFollowingNode(pConfig);
    CTestNode* pOther = new CTestNode(pConfig);
    pParent->AddChild(pFollower, true);
    pParent->AddChild(pOther, true);
    pFollower->AddChild(pDeep, true);
    // New nodes start with the geometry flag set, and an already marked node stops the walk, so
    // all four must be cleared first. The casts give the list a single element type, which the
    // loop needs.
    for (CTestNode* pNode : {static_cast<CTestNode*>(pParent), static_cast<CTestNode*>(pFollower),
                             static_cast<CTestNode*>(pDeep), pOther})
        pNode->m_bNeedsGeometry = false;

    pParent->InvalidateGeometry();
    EXPECT_TRUE(pParent->m_bNeedsGeometry);
    EXPECT_TRUE(pFollower->m_bNeedsGeometry);
    EXPECT_TRUE(pDeep->m_bNeedsGeometry);
    EXPECT_FALSE(pOther->m_bNeedsGeometry);

    // Already marked: nothing below is touched.
    pFollower->m_bNeedsGeometry = false;
    // The parent is still marked from the first call, so the walk ends there at once. A follower's
    // flag must therefore not be cleared while its parent's is set, or it misses later
    // invalidations.
    pParent->InvalidateGeometry();
    EXPECT_FALSE(pFollower->m_bNeedsGeometry);

    pParent->m_bNeedsCompute = pParent->m_bNeedsChildren = false;
    pParent->m_bGeometryUploaded = true;
    // The full invalidation sets all three kinds of work and also drops the uploaded state, so
    // that old geometry does not count as current.
    pParent->Invalidate();
    EXPECT_TRUE(pParent->m_bNeedsCompute && pParent->m_bNeedsGeometry && pParent->m_bNeedsChildren);
    EXPECT_FALSE(pParent->m_bGeometryUploaded);
    pParent->m_bNeedsChildren = false;
    pParent->InvalidatePlacement();
    EXPECT_TRUE(pParent->m_bNeedsChildren);

    pParent->DeleteSubtree(false, false);
}

TEST(NodeObjectTest, DestroyingANodeClearsItsMessages)
{
    STestGraph g;
    CTestNode* n = static_cast<CTestNode*>(g.m_pTrunk->CreateNode(1));
    n->SetGenerator(g.m_pTrunk);
    g.m_pTrunk->AddNode(n);
    n->AddMessage(23);
    // Messages show up in m_vMessages after Collect(), so the list is collected once before the
    // deletion and once after it.
    g.m_pTrunk->m_cMessages.Collect();
    ASSERT_EQ(g.m_pTrunk->m_cMessages.m_vMessages.size(), 1u);
    // The node is also taken out of its generator's list, and the message must go with it, or it
    // would refer to a node that no longer exists.
    n->DeleteSubtree(true, false);
    EXPECT_EQ(g.m_pTrunk->GetNodeCount(), 0u);
    g.m_pTrunk->m_cMessages.Collect();
    EXPECT_TRUE(g.m_pTrunk->m_cMessages.m_vMessages.empty());
}

TEST(NodeObjectTest, MarkingADeletedNodeKeepsItsEditsAndSkipsIt)
{
    STestGraph g;
    g.m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
    g.m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 2; };
    g.m_pRootNode->Invalidate();
    g.RunPass(1);
    CTestNode* pTrunk = ChildNodes(g.m_pRootNode).at(0);
    pTrunk->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(1.0f);
    // Marking is not removal: the node keeps its edits and its place in the generator's list, so
    // the count stays at 1 and the deletion can be undone.
    pTrunk->MarkDeleted();
    EXPECT_TRUE(pTrunk->m_bDeleted);
    EXPECT_TRUE(pTrunk->IsInactive());
    EXPECT_EQ(pTrunk->m_vEdits.size(), 1u);
    EXPECT_EQ(g.m_pTrunk->GetNodeCount(), 1u);
    // Deleted nodes are neither present nor shown, and hide their subtree.
    EXPECT_FALSE(pTrunk->IsPresent());
    EXPECT_FALSE(pTrunk->IsShownAndValid());
    EXPECT_FALSE(ChildNodes(pTrunk).at(0)->IsVisibleInTree(true));
    // The reset brings the node back.
    pTrunk->ClearNodeEdits();
    // Clearing the edits also lifts the deleted mark, so the node returns in its generated state,
    // without the x edit it had before.
    EXPECT_FALSE(pTrunk->m_bDeleted);
    EXPECT_TRUE(pTrunk->m_vEdits.empty());
}
