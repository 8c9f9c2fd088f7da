// Small answers of the spine kind: the end of an interactive edit raising the generator's length, and
// the wind switch, the weight record and the button rows.

#include "tests/generators/spine/SpineTestSupport.h"

#include "assets/Assets.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "scene/Fan.h"
#include "support/StandInApp.h"

#include "eye/EyeMultiProperty.h"
#include "model/graph/NodeHandData.h"

#include <algorithm>
#include <cfloat>

using namespace SpineTest;

// CheckLengthLimit compares the node's length with the generator's, which is 20 here before the
// edit. A single node hands over its length even when it is shorter; among several nodes only a
// longer one does.
TEST(SpineQueries, AnEditedLongerSpineRaisesTheLengthOfASingleNodeGenerator)
{
    struct SCase
    {
        int nFrequency;
        float fNodeLength;
        float fExpectedValue;
        bool bFlattened;
    };
    const SCase aCases[] = {
        {3, 12.0f, 20.0f, false}, // shorter than the generator with three nodes: nothing changes
        {1, 12.0f, 12.0f, true},  // a single node: the generator takes its length
        {3, 25.0f, 25.0f, true},  // longer than the generator: raised
    };
    for (const SCase& c : aCases)
    {
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Generation:Frequency", static_cast<float>(c.nFrequency));
        CSplineProperty* pLength = SSpineModel::Curve(tree.pTrunks, "Spine:Length");
        pLength->SetVariance(2.0f);
        // Preset 4 reads 0 at its left end, so the value at 0 tells below whether the curve was
        // kept (0) or replaced by a flat one (1).
        pLength->m_vParentCurves.front().SetPreset(4);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.pTrunks->GetNodes().size(), static_cast<size_t>(c.nFrequency));
        CSpineNode* pNode = tree.Trunk();
        // Stands in for the interactive edit. It has to follow Compute, which creates the nodes
        // and gives them their lengths.
        pNode->m_fNodeLength = c.fNodeLength;
        pNode->CheckLengthLimit();
        SCOPED_TRACE(c.fNodeLength);
        EXPECT_FLOAT_EQ(pLength->m_fValue, c.fExpectedValue);
        // Taking over a length also drops the variance to 0 and makes the parent and profile
        // curves read 1, so that none of them alters the value just set. When nothing is taken
        // over, the variance of 2 and the preset must survive.
        EXPECT_EQ(pLength->m_fVariance, c.bFlattened ? 0.0f : 2.0f);
        EXPECT_EQ(EvaluateCurve(&pLength->m_vParentCurves.front(), 0.0f), c.bFlattened ? 1.0f : 0.0f);
        if (c.bFlattened)
        {
            ASSERT_NE(pLength->m_pProfileCurve, nullptr);
            EXPECT_FLOAT_EQ(EvaluateCurve(pLength->m_pProfileCurve, 0.3f), 1.0f);
        }
    }
}

TEST(SpineQueries, WindSwitchWeightRecordAndButtonRows)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    EXPECT_FALSE(pNode->IsWindWizardOptionOn());
    // The node reads the switch from its generator when asked, so no Compute is needed between the
    // change and the answer.
    SSpineModel::SetBool(tree.pTrunks, "Wind:Apply", true);
    EXPECT_TRUE(pNode->IsWindWizardOptionOn());
    EXPECT_EQ(pNode->GetWindWizardCurveRecord(), 125);
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    // The question goes to the shared template node with a row of the generator. The two button
    // rows count as structural, an ordinary curve such as the length does not.
    EXPECT_TRUE(pTemplate->IsStructuralProperty(tree.pTrunks->FindProperty("Wind:Edit global wind")));
    EXPECT_TRUE(pTemplate->IsStructuralProperty(tree.pTrunks->FindProperty("Hand Drawn:Toggle hand drawn")));
    EXPECT_FALSE(pTemplate->IsStructuralProperty(tree.pTrunks->FindProperty("Spine:Length")));
    // Without node-level properties no row has a randomize button.
    EXPECT_FALSE(pNode->HasRandomizeButton(tree.pTrunks->FindProperty("Bifurcation:Seed")));
}

// The style works like two independent bits: 1 makes the radial value a count, 2 makes the length
// value a count, 3 both and 0 neither.
TEST(SpineQueries, NodePropertiesFollowTheNodesSegmentStyle)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    // Creates the node's own rows, once. The loop does not call it again, so the rows have to
    // follow a changed style through Compute alone. The loop also keeps using pNode, which relies
    // on Compute reusing the node.
    pNode->RefreshNodeProperties();
    ASSERT_TRUE(pNode->m_bHasNodeProperties);
    struct SCase
    {
        int nStyle;
        bool bLengthCount;
        bool bRadialCount;
    };
    for (const SCase& c :
         {SCase{0, false, false}, SCase{1, false, true}, SCase{2, true, false}, SCase{3, true, true}})
    {
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        SCOPED_TRACE(c.nStyle);
        EyeProperty* pLength = pNode->FindProperty("Segments:Length");
        ASSERT_NE(pLength, nullptr);
        ASSERT_TRUE(pLength->IsSplineProperty());
        // The length row stays a curve in every style; only its whole-number flag changes.
        EXPECT_EQ(static_cast<bool>(static_cast<CSplineProperty*>(pLength)->m_bIntegerValued),
                  c.bLengthCount);
        EyeProperty* pRadial = pNode->FindProperty("Segments:Radial");
        ASSERT_NE(pRadial, nullptr);
        EXPECT_EQ(static_cast<bool>(static_cast<CSplineProperty*>(pRadial)->m_bIntegerValued),
                  c.bRadialCount);
        // Cap and frond shape follow the radial half of the style, not the length half: in style 1
        // they are integers, in style 2 reals.
        for (const char* szName : {"Segments:Cap", "Segments:Frond shape"})
        {
            EyeProperty* pProperty = pNode->FindProperty(szName);
            ASSERT_NE(pProperty, nullptr) << szName;
            // Without a profile curve the node's own row is a plain number.
            ASSERT_FALSE(pProperty->IsSplineProperty()) << szName;
            EXPECT_EQ(pProperty->GetType(), c.bRadialCount ? EyeProperty::eInteger : EyeProperty::eReal)
                << szName;
        }
    }
}

TEST(SpineQueries, ChildrenReadTheRadiusOfTheTubeOrNone)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    float fSecond = 0.0f;
    // With profile preset 1 the radius halfway up is 0.85 of the base radius, and the second
    // output receives the same value as the return value.
    EXPECT_NEAR(pTrunk->GetRadiusAt(0.5f, 0, fSecond), 0.85f * pTrunk->m_fBaseRadius, 1e-5f);
    EXPECT_NEAR(fSecond, 0.85f * pTrunk->m_fBaseRadius, 1e-5f);
    // Without a tube there is no radius to lean on.
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Branch", false);
    ASSERT_TRUE(tree.Compute());
    // Both the result and the output become -1, which cannot be mistaken for the radius 0 of a
    // pointed tip. Callers have to test for a negative value before using either.
    EXPECT_EQ(tree.Trunk()->GetRadiusAt(0.5f, 0, fSecond), -1.0f);
    EXPECT_EQ(fSecond, -1.0f);
}

TEST(SpineQueries, CollectionsOfTheGeneratorAndTheChildren)
{
    SSpineModel tree;
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 2, "Limbs");
    const TAssetList vMeshes = {{"Twig", 4}, {"Cone", 7}};
    tree.pTrunks->UpdateMeshChoices(vMeshes);
    pLimbs->UpdateMeshChoices(vMeshes);
    // Id 7 is added to both generators and id 4 only to the child. The expected list thus shows
    // that the child's ids are gathered through the trunk's node and that a shared id appears
    // once.
    tree.pTrunks->AddToCollection(7);
    pLimbs->AddToCollection(4);
    pLimbs->AddToCollection(7);
    ASSERT_TRUE(tree.Compute());
    std::vector<int32_t> vCollections;
    tree.Trunk()->CollectCollections(vCollections);
    // The order of the ids is not part of the contract. Sorting does not hide duplicates, since
    // {4, 7, 7} would still differ from the expected list.
    std::sort(vCollections.begin(), vCollections.end());
    EXPECT_EQ(vCollections, (std::vector<int32_t>{4, 7}));
}

TEST(SpineQueries, WindWizardChoiceFollowsLeafStyleFronds)
{
    struct SCase
    {
        bool bFrond;
        bool bLeafStyle;
        bool bChoice;
    };
    const SCase aCases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    SSpineModel tree;
    // One Compute is enough for the whole loop, because the choice is read from the two switches
    // at the moment of the call.
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    for (const SCase& c : aCases)
    {
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", c.bFrond);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Leaf style fronds", c.bLeafStyle);
        EXPECT_EQ(pNode->HasWindWizardChoice(), c.bChoice) << c.bFrond << c.bLeafStyle;
        // The wind wizard asks the kind's shared template for the generator and gets the same answer.
        EXPECT_EQ(CFan::HasGeneratorWindChoice(tree.pTrunks), c.bChoice) << c.bFrond << c.bLeafStyle;
        // The template is shared by the generators of the kind, so answering for one of them must
        // not leave it attached to that generator.
        EXPECT_EQ(tree.pTrunks->GetTemplateNode()->GetGenerator(), nullptr);
    }
    // The wizard's switch writes the generator's "Wind:Apply" both ways.
    for (bool bOn : {true, false})
    {
        // Switching on and then off shows that both values are written; a setter that could only
        // switch on would fail the second pass.
        pNode->SetWindWizardOption(bOn);
        EXPECT_EQ(pNode->IsWindWizardOptionOn(), bOn);
    }
}

TEST(SpineQueries, WindModeSetsTheGroupTheWeightOrItsProfile)
{
    struct SCase
    {
        int nMode;
        bool bFlag;
        int nGroup;     // expected "Wind:Group"
        float fWeight;  // expected Value of "Wind:Weight"
        bool bMaxShape; // profile turned into the flat "Max" shape
    };
    // Mode and flag act apart: mode 1 flattens the profile without the flag, and the flag does so
    // in mode 0. Mode 3 sets the weight to 0 and ignores the flag, leaving both group and profile
    // as they were.
    const SCase aCases[] = {
        {0, false, 0, 2.0f, false}, // only the group changes
        {1, false, 1, 2.0f, true},
        {0, true, 0, 2.0f, true},
        {3, true, 1, 0.0f, false}, // silenced: the group keeps its old choice
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nMode);
        SSpineModel tree;
        ASSERT_TRUE(tree.Compute());
        CSplineProperty* pWeight = SSpineModel::Curve(tree.pTrunks, "Wind:Weight");
        ASSERT_NE(pWeight, nullptr);
        // The starting state makes changes visible: a weight of 2 differs from the silenced 0, a
        // preset 4 profile from the flat shape, and a group of 1 from the 0 that mode 0 writes.
        pWeight->SetValue(2.0f);
        pWeight->GetProfileSpline().SetPreset(4);
        SSpineModel::SetInt(tree.pTrunks, "Wind:Group", 1);
        // Remembers the profile's start before the call, so the unflattened cases are compared
        // with what was really there.
        const float fProfileBefore = EvaluateCurve(pWeight->m_pProfileCurve, 0.0f, nullptr);
        // Called on a node, but the changes go through the property list passed in, so they land
        // in the generator's rows and are read back from there.
        tree.Trunk()->ApplyWindMode(tree.pTrunks->GetDerivedProperties(), c.nMode, c.bFlag);
        EyeProperty* pGroup = tree.pTrunks->FindProperty("Wind:Group");
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->GetValue().GetInt(), c.nGroup);
        EXPECT_FLOAT_EQ(pWeight->m_fValue, c.fWeight);
        ASSERT_NE(pWeight->m_pProfileCurve, nullptr);
        if (c.bMaxShape)
        {
            // Two places are read because a curve that merely starts at 1 would pass at 0 alone.
            EXPECT_FLOAT_EQ(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f, nullptr), 1.0f);
            EXPECT_FLOAT_EQ(EvaluateCurve(pWeight->m_pProfileCurve, 0.7f, nullptr), 1.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f, nullptr), fProfileBefore);
        }
    }
}

TEST(SpineQueries, HandDrawingHooksReadTheHandDrawnRowsAndSwitchPerturbanceOff)
{
    SSpineModel tree;
    // The rows for new strokes and for resampling get different values, so an answer taken from
    // the wrong group is noticed: scale and default style come from "New", spacing and refit style
    // from "Resample".
    SSpineModel::SetCurve(tree.pTrunks, "Hand Drawn:New:Curve fit", 0.4f);
    SSpineModel::SetCurve(tree.pTrunks, "Hand Drawn:Resample:Curve fit scalar", 2.5f);
    SSpineModel::SetInt(tree.pTrunks, "Hand Drawn:New:Control point style", 1);
    SSpineModel::SetInt(tree.pTrunks, "Hand Drawn:Resample:Control point style", 0);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    EXPECT_FLOAT_EQ(pNode->GetDefaultStrokeScale(), 0.4f);
    EXPECT_FLOAT_EQ(pNode->GetControlPointSpacing(), 2.5f);
    EXPECT_EQ(pNode->GetDefaultStrokeStyle(), 1);
    EXPECT_EQ(pNode->GetRefitStyle(), 0);
    // Swaps the two styles. With the values above, each of the four answers has then been seen as
    // both 0 and 1, which rules out a constant or crossed result.
    SSpineModel::SetInt(tree.pTrunks, "Hand Drawn:New:Control point style", 0);
    SSpineModel::SetInt(tree.pTrunks, "Hand Drawn:Resample:Control point style", 1);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(pNode->GetDefaultStrokeStyle(), 0);
    EXPECT_EQ(pNode->GetRefitStyle(), 1);

    // Switching hand drawing on turns the generator's perturbance off.
    EyeProperty* pPerturbance = tree.pTrunks->FindProperty("Spine:Perturbance");
    ASSERT_NE(pPerturbance, nullptr);
    // The perturbance has to be on beforehand, otherwise the 0 expected after the call would prove
    // nothing.
    ASSERT_NE(pPerturbance->GetValue().GetInt(), 0);
    pNode->ApplyHandDrawnProperties(tree.pTrunks->GetDerivedProperties(), true);
    EXPECT_EQ(pPerturbance->GetValue().GetInt(), 0);

    // The control points of a drawn spine are the main spine's positions, appended.
    std::vector<EyeVec3> vPoints = {EyeVec3(9.0f, 9.0f, 9.0f)};
    pNode->CollectSpineControlPoints(vPoints);
    // The point already in the list must survive, hence one more than the spine's count. All spine
    // points appear because at this length they lie more than 0.1 apart; a shorter spine would be
    // thinned.
    ASSERT_EQ(vPoints.size(), pNode->m_apSpines[0]->size() + 1);
    EXPECT_EQ(vPoints[1], pNode->m_apSpines[0]->front().m_vPosition);
    EXPECT_EQ(vPoints.back(), pNode->m_apSpines[0]->back().m_vPosition);

    // The base of the drawn spine: the first tube vertex, on the first ring around the start, its U
    // and the first axis of the first sample's frame.
    const EyeVec3 vUnset(-7.0f, -7.0f, -7.0f);
    EyeVec3 vBase = vUnset, vDirection;
    float fValue = -1.0f;
    pNode->GetSpineBase(vBase, fValue, vDirection);
    const SSpinePoint& rFirst = pNode->m_vLods.front()->m_apParts[0]->m_vPoints.front();
    // The base is a vertex on the tube's surface, not the centre of the spine, so it lies about
    // one radius from the first sample. A result equal to the sample's own position would give a
    // reach of 0 and fail.
    const float fReach = (vBase - rFirst.m_vPosition).Length();
    EXPECT_GT(fReach, 0.9f * rFirst.m_fRadius);
    EXPECT_LT(fReach, 1.5f * rFirst.m_fRadius);
    // No part of the offset runs along the frame's third axis, so the vertex lies on the ring
    // around the first sample and not on one further up.
    EXPECT_NEAR((vBase - rFirst.m_vPosition).Dot(rFirst.m_mOrientation.GetRow(2)), 0.0f, 1e-3f);
    EXPECT_EQ(vDirection, rFirst.m_mOrientation.GetRow(0));
    EXPECT_EQ(fValue, pNode->m_vLods.front()->m_apParts[0]->m_pBranchSkin->m_pVertices[0].m_vTexCoords.x);
    // Without a tube the outputs stay as they were.
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Branch", false);
    ASSERT_TRUE(tree.Compute());
    // The first call filled vBase, so it gets its marker value again; otherwise an untouched
    // output could not be told from a repeated one.
    vBase = vUnset;
    tree.Trunk()->GetSpineBase(vBase, fValue, vDirection);
    EXPECT_EQ(vBase, vUnset);
}

TEST(SpineQueries, ClosestFractionAndOrderingSize)
{
    SSpineModel tree;
    // Perturbance is off to keep the spine smooth, so a point moved sideways from a sample still
    // has that sample as its nearest place.
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    const std::vector<SSpinePoint>& vSamples = pNode->m_vLods.front()->m_apParts[0]->m_vPoints;
    ASSERT_GE(vSamples.size(), 3u);
    // Row 0 points across the spine, so the query points lie half a unit beside it. The answer has
    // to come from the nearest place on the spine, whatever the sideways distance.
    const EyeVec3 vSide = vSamples.front().m_mOrientation.GetRow(0) * 0.5f;
    // Despite its name DistanceToSpine returns the fraction along the spine, comparable with
    // m_fPercent. The first and last samples are included to cover the ends, where no further
    // segment follows.
    for (size_t i : {size_t(0), vSamples.size() / 2, vSamples.size() - 1})
        EXPECT_NEAR(pNode->DistanceToSpine(vSamples[i].m_vPosition + vSide), vSamples[i].m_fPercent, 1e-3f)
            << i;
    // Halfway between two samples the fraction lies halfway between theirs.
    const EyeVec3 vMid = (vSamples[1].m_vPosition + vSamples[2].m_vPosition) * 0.5f;
    // A search over samples alone would return one of the two fractions here. The midpoint shows
    // that the distance is taken to the segments and the fraction blended along them.
    EXPECT_NEAR(pNode->DistanceToSpine(vMid), 0.5f * (vSamples[1].m_fPercent + vSamples[2].m_fPercent),
                1e-3f);

    EXPECT_GT(pNode->GetTipScale(), 0.0f);
    // The size is a plain product of base radius and geometry length, so a long thin spine can
    // rank equal to a short thick one.
    EXPECT_FLOAT_EQ(pNode->GetTipScale(), pNode->m_fBaseRadius * pNode->m_fGeometryLength);

    // A node without samples (a drawing of one point) answers 0.
    pNode->m_pHandDrawn = new SHandDrawnData();
    pNode->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0.0f, 0.0f, 0.0f)};
    // The node has to be invalidated after its data is replaced, so that the next ComputeModel
    // rebuilds it and drops the levels made from the old spine.
    pNode->Invalidate();
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_TRUE(pNode->m_vLods.empty());
    // With no levels there is no first one to search, so the function must answer before it
    // reaches for the front of the list.
    EXPECT_EQ(pNode->DistanceToSpine(EyeVec3(1.0f, 2.0f, 3.0f)), 0.0f);
}

TEST(SpineQueries, ForkedSpinesAnswerTheFractionOfTheNearestArm)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    // A chance of 1 makes the fork certain. The spot's variance is cleared further down, so the
    // fork sits at 0.3 and leaves both arms a good length.
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Spot", 0.3f);
    if (CSplineProperty* pSpot = SSpineModel::Curve(tree.pTrunks, "Bifurcation:Spot"))
        pSpot->SetVariance(0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->m_bBifurcated);
    const SSpineLod& rLevel = *pNode->m_vLods.front();
    // Part 0 is the main part, parts 1 and 2 are the arms. A search limited to part 0 would return
    // a fraction from the main part for both tips.
    for (int k = 1; k < 3; ++k)
    {
        const std::vector<SSpinePoint>& vArm = rLevel.m_apParts[static_cast<size_t>(k)]->m_vPoints;
        ASSERT_FALSE(vArm.empty());
        const SSpinePoint& rTip = vArm.back();
        // The arm's tip is nearer to that arm than to the main part or the other arm.
        EXPECT_NEAR(pNode->DistanceToSpine(rTip.m_vPosition), rTip.m_fPercent, 1e-3f) << k;
    }
}

TEST(SpineQueries, ButtonRowsDriveTheNodeAndToggleHandDrawing)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    pNode->RefreshNodeProperties();
    ASSERT_TRUE(pNode->m_bHasNodeProperties);
    // These rows are the node's own, found on the node, which is why RefreshNodeProperties has to
    // run first. Only the button rows drive the node, and a null property is answered with false.
    EXPECT_TRUE(pNode->IsDrivingProperty(pNode->FindProperty("Wind:Edit global wind")));
    EXPECT_TRUE(pNode->IsDrivingProperty(pNode->FindProperty("Hand Drawn:Toggle hand drawn")));
    EXPECT_FALSE(pNode->IsDrivingProperty(pNode->FindProperty("Spine:Break seed")));
    EXPECT_FALSE(pNode->IsDrivingProperty(nullptr));

    // The generator's toggle row makes the generator hand drawn; another row does nothing.
    const TGeneratorProperties& vProperties = tree.pTrunks->GetDerivedProperties();
    // The unrelated row goes first, while the flag is still false; after the toggle a false answer
    // could no longer be expected.
    pNode->OnGeneratorPropertyChanged(tree.pTrunks->FindProperty("Spine:Length"), vProperties);
    EXPECT_FALSE(tree.pTrunks->m_bHandDrawn);
    pNode->OnGeneratorPropertyChanged(tree.pTrunks->FindProperty("Hand Drawn:Toggle hand drawn"),
                                      vProperties);
    EXPECT_TRUE(tree.pTrunks->m_bHandDrawn);
}

TEST(SpineQueries, LeafStyleFrondsMakeTheNodeALeafCollider)
{
    const bool aaCases[][3] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    SSpineModel tree;
    // Each row of the table decays to a pointer: c[0] and c[1] are the two switches and c[2] the
    // expected answer, which is true only when both are on.
    for (const bool* c : aaCases)
    {
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", c[0]);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Leaf style fronds", c[1]);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Trunk()->IsLeafCollider(), c[2]) << c[0] << c[1];
    }
}

TEST(SpineQueries, TheNominalLengthIsAbsoluteOrRelativeToTheSingleChildGenerator)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 20.0f);
    // In this test pTemplate is an ordinary trunk node with a generator, in spite of its name; the
    // real shared template is pShared below.
    ASSERT_TRUE(tree.Compute());
    // A node of the generator answers for its generator.
    CNode* pTemplate = tree.Trunk();
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 20.0f);
    // The kind's shared template node, which has no generator of its own, answers for the one asked
    // about (the placement of a generator's nodes asks it so).
    CNode* pShared = tree.pTrunks->GetTemplateNode();
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->GetGenerator(), nullptr);
    EXPECT_FLOAT_EQ(pShared->GetNominalLength(tree.pTrunks), 20.0f);
    // Asked without an argument, the shared node has no generator to consult and falls back to the
    // base answer of 1.
    EXPECT_FLOAT_EQ(pShared->GetNominalLength(), 1.0f);

    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    // With the length style at 1 the trunk's length becomes a share of this value: 0.5 * 8 = 4,
    // whatever its own absolute length is.
    SSpineModel::SetCurve(pLimbs, "Spine:Length", 8.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(pLimbs->GetNodes().empty());
    SSpineModel::SetInt(tree.pTrunks, "Spine:Length style", 1);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length %", 0.5f);
    // Half the child generator's length; the absolute length limits it only when asked to.
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 4.0f);
    EXPECT_FLOAT_EQ(pShared->GetNominalLength(tree.pTrunks), 4.0f);
    // An absolute length of 3 is below the relative 4 but has no effect until "Spine:Limit length"
    // is on; then the smaller of the two wins. None of these changes needs a Compute, since the
    // rows are read at each call.
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", 3.0f);
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 4.0f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Limit length", true);
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 3.0f);
    // The product is -8, and a negative length is raised to 0 instead of being passed on.
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length %", -1.0f);
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 0.0f);
    // Two child generators: no single child to measure against.
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Length %", 0.5f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Limit length", false);
    // Confirms 4 again under the same settings, so the 0 after the next line can only come from
    // the second child generator.
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 4.0f);
    tree.AddSpines(tree.pTrunks, 1, "Twigs");
    EXPECT_FLOAT_EQ(pTemplate->GetNominalLength(), 0.0f);
    // Without a generator the base answer.
    CSpineNode cLoose;
    EXPECT_FLOAT_EQ(cLoose.GetNominalLength(), 1.0f);
}

TEST(SpineQueries, SpineShapeAndStartSampleOfEachPart)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_TRUE(pNode->m_bBifurcated);
    const SSpineLod& rLevel = *pNode->m_vLods.front();
    // The same checks hold for the main part (0) and both arms (1 and 2), each compared with its
    // own samples and its own spine.
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        std::vector<EyeVec3> vControls;
        std::vector<EyeVec3> vPositions;
        std::vector<float> vValues;
        std::vector<EyeMatrix3> vFrames;
        // Fills four lists of two different lengths. Positions cover the samples only, while
        // values and frames go on with entries for the kept spine points, so an index into the
        // values can lie past the end of the positions.
        pNode->GetSpineShape(k, vControls, vPositions, vValues, vFrames);
        const std::vector<SSpinePoint>& vSamples = rLevel.m_apParts[static_cast<size_t>(k)]->m_vPoints;
        ASSERT_EQ(vPositions.size(), vSamples.size());
        // At least two spine points are kept after the samples, the least that a single curve
        // segment needs.
        ASSERT_GE(vValues.size(), vSamples.size() + 2);
        EXPECT_EQ(vFrames.size(), vValues.size());
        for (size_t i = 0; i < vSamples.size(); ++i)
        {
            EXPECT_EQ(vPositions[i], vSamples[i].m_vPosition);
            EXPECT_EQ(vValues[i], vSamples[i].m_fRadius);
        }
        // The fitted curve: 3k + 1 control points for the k + 1 kept spine points, each valued 5.
        const size_t nKept = vValues.size() - vSamples.size();
        // Each segment between two kept points is a cubic that shares its end with the next. Four
        // kept points give three segments and 3 * 3 + 1 = 10 control points.
        EXPECT_EQ(vControls.size(), 3 * (nKept - 1) + 1);
        for (size_t i = vSamples.size(); i < vValues.size(); ++i)
            EXPECT_EQ(vValues[i], 5.0f);
        // The curve starts at the spine's first point, but it is a fitted result, so a small
        // tolerance replaces the exact comparison used for the samples.
        EXPECT_LT(
            (vControls.front() - pNode->m_apSpines[static_cast<size_t>(k)]->front().m_vPosition).Length(),
            1e-4f);
    }
    EyeVec3 vStart;
    // Filled with a stretched row and two zero rows, so a frame left unwritten would fail the
    // comparison below.
    EyeMatrix3 mStart{EyeVec3(2.0f, 0.0f, 0.0f), EyeVec3(), EyeVec3()};
    pNode->GetSpineEndpoints(mStart, vStart);
    // The start comes from the second sample of the main part, not the first. Reading it through
    // at() makes a part with a single sample throw instead of reading past the end.
    const SSpinePoint& rSecond = rLevel.m_apParts[0]->m_vPoints.at(1);
    EXPECT_EQ(vStart, rSecond.m_vPosition);
    for (int r = 0; r < 3; ++r)
        EXPECT_LT((mStart.GetRow(r) - rSecond.m_mOrientation.GetRow(r)).Length(), 1e-6f) << r;

    // Without a fork only the main part has a shape.
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(pNode->m_bBifurcated);
    // Each list starts with one element, because GetSpineShape must empty its outputs when the
    // part does not exist. CollectSpineControlPoints differs: it appends.
    std::vector<EyeVec3> vControls{EyeVec3()};
    std::vector<EyeVec3> vPositions{EyeVec3()};
    std::vector<float> vValues{1.0f};
    std::vector<EyeMatrix3> vFrames{EyeMatrix3()};
    pNode->GetSpineShape(1, vControls, vPositions, vValues, vFrames);
    EXPECT_TRUE(vControls.empty() && vPositions.empty() && vValues.empty() && vFrames.empty());
}

TEST(SpineQueries, TheSpinePolylineKeepsPointsFartherThanATenthApart)
{
    // A long spine keeps every point; a short one, its points closer than 0.1, is thinned: each point kept
    // lies beyond 0.1 from the one before it, and each point left out within 0.1 of the last one kept.
    for (float fLength : {20.0f, 0.4f})
    {
        SCOPED_TRACE(fLength);
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Spine:Length", fLength);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        const std::vector<SSpinePoint>& vSpine = *pNode->m_apSpines[0];
        ASSERT_GT(vSpine.size(), 3u);
        // The shortest gap between neighbours decides which outcome to expect, so the test follows
        // the actual spacing and not the length it asked for.
        float fShortest = FLT_MAX;
        for (size_t i = 1; i < vSpine.size(); ++i)
            fShortest = std::min(fShortest, (vSpine[i].m_vPosition - vSpine[i - 1].m_vPosition).Length());
        std::vector<EyeVec3> vPoints;
        pNode->CollectSpineControlPoints(vPoints);
        ASSERT_FALSE(vPoints.empty());
        EXPECT_EQ(vPoints.front(), vSpine.front().m_vPosition);
        if (fShortest > 0.1f)
        {
            EXPECT_EQ(vPoints.size(), vSpine.size());
        }
        else
        {
            // The distance is measured from the last point kept, not from the previous point. With
            // points at 0, 0.04, 0.08 and 0.12 the first and last stay; measured between
            // neighbours, everything after the first would be dropped.
            EXPECT_LT(vPoints.size(), vSpine.size());
        }
        size_t nKept = 0;
        for (const SSpinePoint& rPoint : vSpine)
        {
            // Walks the spine once, with nKept as the place in the thinned list. Positions are
            // copied unchanged, so exact equality finds them. The first point matches at once,
            // which keeps nKept - 1 valid in the other branch.
            if (nKept < vPoints.size() && rPoint.m_vPosition == vPoints[nKept])
            {
                if (nKept > 0)
                {
                    EXPECT_GT((vPoints[nKept] - vPoints[nKept - 1]).Length(), 0.1f);
                }
                ++nKept;
            }
            else
            {
                EXPECT_LE((rPoint.m_vPosition - vPoints[nKept - 1]).Length(), 0.1f);
            }
        }
        // Each thinned point was met, in spine order. A point that is not on the spine, or one out
        // of order, would stop the count early.
        EXPECT_EQ(nKept, vPoints.size());
    }
}

namespace
{
// Stands in for the application: generator table rows get their curve cells.
class CSpineRowsApp : public CStandInApp
{
  public:
    // The cast yields null for any owner that is not a generator, and such an owner gets no row
    // property from here. The tests below need the generator rows because they set a weight curve
    // in each.
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
};
} // namespace

TEST(SpineQueries, SyncedMaterialListsGiveEachNodeTheCapRowOfItsBranchRow)
{
    // Has to exist before any row is added, since the cells of a new row are requested from the
    // active application.
    CSpineRowsApp app;
    // Three rows in the branch and cap lists; while "Materials:Sync index" is on each node's cap
    // material is the row its branch material came from. Off the lists choose apart.
    for (bool bSync : {true, false})
    {
        SCOPED_TRACE(bSync);
        SSpineModel tree;
        // With three rows of equal weight, lists that choose apart would still pair up in about a
        // third of the nodes. Over 24 nodes a full match by luck is practically impossible, which
        // makes the last check reliable.
        SSpineModel::SetCurve(tree.pTrunks, "Generation:Frequency", 24.0f);
        SSpineModel::SetBool(tree.pTrunks, "Materials:Sync index", bSync);
        const TGeneratorProperties& vProperties = tree.pTrunks->GetDerivedProperties();
        EXPECT_FALSE(tree.pTrunks->GetTemplateNode()->SharesMaterialChoice(vProperties)) << "no rows yet";
        std::vector<std::pair<std::string, int32_t>> vMaterials;
        // Branch materials are 10 to 12 and cap materials 20 to 22, so the same row in both lists
        // always differs by exactly 10: row 1 holds 11 and 21.
        for (int32_t nMaterial : {10, 11, 12, 20, 21, 22})
        {
            vMaterials.emplace_back("Material " + std::to_string(nMaterial), nMaterial);
            tree.model.GetAssets()->AddMaterial(vMaterials.back().first, nMaterial);
        }
        tree.pTrunks->UpdateMaterialChoices(vMaterials);
        for (const char* szList : {"Materials:Branch", "Materials:Cap"})
        {
            EyeProperty* pProperty = tree.pTrunks->FindProperty(szList);
            ASSERT_NE(pProperty, nullptr);
            ASSERT_TRUE(pProperty->IsMultiProperty());
            EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(pProperty);
            const bool bBranch = std::string(szList) == "Materials:Branch";
            // Brings the list to exactly three rows, whatever number it starts with: surplus rows
            // are removed first, then missing ones added.
            while (pList->GetRowCount() > 3)
                pList->RemoveRow(-1);
            while (pList->GetRowCount() < 3)
                ASSERT_NE(pList->AddRow(), nullptr);
            for (int i = 0; i < 3; ++i)
            {
                const int32_t nMaterial = (bBranch ? 10 : 20) + i;
                const std::vector<EyeProperty*> vRow = pList->GetRow(i);
                ASSERT_GE(vRow.size(), 2u); // material, (frond mesh,) weight
                EyePropertyValue value;
                value.SetInt(nMaterial);
                vRow[0]->SetValue(value);
                ASSERT_TRUE(vRow.back()->IsSplineProperty());
                // Equal weights give every row the same chance, so neither list favours one row
                // and pairs up for that reason.
                static_cast<CSplineProperty*>(vRow.back())->SetValue(1.0f);
            }
        }
        EXPECT_EQ(tree.pTrunks->GetTemplateNode()->SharesMaterialChoice(vProperties), bSync);
        ASSERT_TRUE(tree.Compute());
        int nPaired = 0, nNodes = 0;
        for (CSpineNode* pNode : SSpineModel::Nodes(tree.pTrunks))
        {
            // Nodes without geometry are left out of both counts, so they cannot upset the
            // comparison of pairs with nodes.
            if (pNode->m_vLods.empty())
                continue;
            ++nNodes;
            // The range check shows that the material came from one of the three rows. Without it,
            // a default value in both fields would only show up as a missing pair.
            ASSERT_GE(pNode->m_nBranchMaterial, 10);
            ASSERT_LE(pNode->m_nBranchMaterial, 12);
            if (pNode->m_nCapMaterial == pNode->m_nBranchMaterial + 10)
                ++nPaired;
        }
        // Requires more than half of the 24 nodes to have geometry, so that neither result below
        // rests on a handful of nodes.
        ASSERT_GT(nNodes, 12);
        if (bSync)
        {
            EXPECT_EQ(nPaired, nNodes);
        }
        else
        {
            EXPECT_LT(nPaired, nNodes);
        }
    }
}

// Sharing needs three things at once: the sync switch, more than one branch row, and more than one
// row in the cap or the frond list. With a single branch row there is no choice to pass on, even
// if the other lists have three.
TEST(SpineQueries, MaterialListsShareTheirChoiceOnlyWithSyncAndMoreThanOneBranchRow)
{
    CSpineRowsApp app;
    struct SCase
    {
        const char* szName;
        bool bSync;
        size_t nBranch, nCap, nFrond;
        bool bShared;
    };
    const SCase aCases[] = {
        {"Branch and cap", true, 3, 3, 1, true},      {"Branch and frond", true, 3, 1, 3, true},
        {"Branch has one row", true, 1, 3, 3, false}, {"Only branch has rows", true, 3, 1, 1, false},
        {"Sync off", false, 3, 3, 3, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // A new model for each case, so that rows added for one case do not carry over into the
        // next.
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Materials:Sync index", c.bSync);
        const std::pair<const char*, size_t> aLists[] = {
            {"Materials:Branch", c.nBranch}, {"Materials:Cap", c.nCap}, {"Materials:Frond", c.nFrond}};
        for (const auto& [szList, nRows] : aLists)
        {
            EyeProperty* pProperty = tree.pTrunks->FindProperty(szList);
            ASSERT_NE(pProperty, nullptr);
            ASSERT_TRUE(pProperty->IsMultiProperty());
            EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(pProperty);
            while (pList->GetRowCount() > nRows)
                pList->RemoveRow(-1);
            while (pList->GetRowCount() < nRows)
                ASSERT_NE(pList->AddRow(), nullptr);
        }
        // No Compute and no materials are needed: the answer depends only on the switch and the
        // row counts, which are read from the generator's properties.
        EXPECT_EQ(tree.pTrunks->GetTemplateNode()->SharesMaterialChoice(tree.pTrunks->GetDerivedProperties()),
                  c.bShared);
    }
}
