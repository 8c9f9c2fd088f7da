// The branch generator's wind rows per wind mode and its lightmap row: resets of the generator's
// curves and of node edits, the wind wizard's switch, and older files' single rows copied per mode.

#include "tests/generators/branch/BranchTestSupport.h"

#include <utility>

namespace BranchTest
{
namespace
{
// Fetches one of the generator's rows as a curve. The answer is null when the slot is empty or
// holds something other than a spline property, so the cast is made only after the type is known.
// The record number is used as a plain index and must lie inside the derived property list.
CSplineProperty* BranchCurve(CGenerator* pGenerator, int32_t nRecord)
{
    EyeProperty* pProperty = pGenerator->GetDerivedProperties()[static_cast<size_t>(nRecord)];
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Tests the two resets against one table: ApplyWindMode on the generator's curves, then
// ResetWindPropertyEdits on a node's edits. Both must touch the same records for a given mode.
TEST(BranchWindRows, ResetWeightsOfTheWindModeOnly)
{
    struct SCase
    {
        int m_nMode;
        // Records expected back at value 1 and variance 0; every other weight record has to keep
        // what the test gave it.
        std::vector<int32_t> m_vReset;
    };
    const std::vector<int32_t> vAll = {CBranchNode::eWindVfxWeight, CBranchNode::eWindGamesWeightValue,
                                       CBranchNode::eWindGamesWeightAmount, CBranchNode::eWindLegacyWeight,
                                       CBranchNode::eWindLumberyardWeight};
    // Mode 6 owns two weight records and resets both, while mode 9 owns none, so there all five
    // must come through unchanged.
    const SCase aCases[] = {
        {7, {CBranchNode::eWindVfxWeight}},
        {6, {CBranchNode::eWindGamesWeightValue, CBranchNode::eWindGamesWeightAmount}},
        {3, {CBranchNode::eWindLegacyWeight}},
        {8, {CBranchNode::eWindLumberyardWeight}},
        {9, {}},
    };
    for (const SCase& c : aCases)
    {
        SBranchModel tree;
        tree.SetWindMode(c.m_nMode);
        CBranchNode* pTemplate = static_cast<CBranchNode*>(tree.pTrunks->m_pTemplateNode);
        ASSERT_NE(pTemplate, nullptr);
        for (int32_t nRecord : vAll)
        {
            CSplineProperty* pCurve = BranchCurve(tree.pTrunks, nRecord);
            ASSERT_NE(pCurve, nullptr);
            // 3.5 and 0.25 differ from the reset values 1 and 0, so a reset curve and an untouched
            // one cannot be confused.
            pCurve->SetValue(3.5f);
            pCurve->SetVariance(0.25f);
        }
        BranchCurve(tree.pTrunks, CBranchNode::eWindLegacyRotation)->SetValue(0.7f);
        tree.pTrunks->ApplyWindMode();
        for (int32_t nRecord : vAll)
        {
            // Example: in mode 7 only eWindVfxWeight is in the list, so it must read 1 and 0 while
            // the other four still read 3.5 and 0.25.
            const bool bReset = std::find(c.m_vReset.begin(), c.m_vReset.end(), nRecord) != c.m_vReset.end();
            const CSplineProperty* pCurve = BranchCurve(tree.pTrunks, nRecord);
            EXPECT_FLOAT_EQ(pCurve->m_fValue, bReset ? 1.0f : 3.5f) << c.m_nMode << " " << nRecord;
            EXPECT_FLOAT_EQ(pCurve->m_fVariance, bReset ? 0.0f : 0.25f) << c.m_nMode << " " << nRecord;
        }
        // The node edits of the same values go with them.
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        // One edit entry serves all five records: each points at index 0, and -1 means that a
        // record has no edit. The entry has to exist before the indices refer to it.
        pTrunk->m_vEdits.resize(1);
        pTrunk->m_vEdits[0].SetOffsetFloat(0.5f);
        for (int32_t nRecord : vAll)
            pTrunk->m_aValues[nRecord].m_nEditIndex = 0;
        pTrunk->ResetWindPropertyEdits();
        for (int32_t nRecord : vAll)
        {
            const bool bReset = std::find(c.m_vReset.begin(), c.m_vReset.end(), nRecord) != c.m_vReset.end();
            EXPECT_EQ(pTrunk->m_aValues[nRecord].m_nEditIndex, bReset ? -1 : 0)
                << c.m_nMode << " " << nRecord;
        }
        // The legacy modes also reset the rotation: value 0, variance 1.
        const CSplineProperty* pRotation = BranchCurve(tree.pTrunks, CBranchNode::eWindLegacyRotation);
        EXPECT_FLOAT_EQ(pRotation->m_fValue, c.m_nMode == 3 ? 0.0f : 0.7f) << c.m_nMode;
    }
}

// The wizard option is set on the trunk node, but its effect is read from the generator's rows.
TEST(BranchWindRows, WizardSwitchesTheApplyRowOfTheMode)
{
    const std::vector<int32_t> vApply = {CBranchNode::eWindLegacyApply, CBranchNode::eWindGamesApply,
                                         CBranchNode::eWindVfxApply, CBranchNode::eWindLumberyardApply};
    struct SCase
    {
        int m_nMode;
        int32_t m_nRecord; // -1: nothing changes
    };
    // Mode 8 has an apply row of its own, yet the wizard is expected to leave it off, just as in
    // mode 9, which has no row in this list.
    for (const SCase& c : {SCase{2, CBranchNode::eWindLegacyApply}, SCase{6, CBranchNode::eWindGamesApply},
                           SCase{7, CBranchNode::eWindVfxApply}, SCase{8, -1}, SCase{9, -1}})
    {
        SBranchModel tree;
        tree.SetWindMode(c.m_nMode);
        // All four rows start as false, so a row that reads true at the end was switched on during
        // the test.
        for (int32_t nRecord : vApply)
            tree.pTrunks->GetDerivedProperties()[static_cast<size_t>(nRecord)]->SetBool(false);
        ASSERT_TRUE(tree.Compute());
        tree.Trunk()->SetWindWizardOption(true);
        // A record of -1 equals none of the four, so those cases expect false throughout.
        for (int32_t nRecord : vApply)
            EXPECT_EQ(tree.pTrunks->GetDerivedProperties()[static_cast<size_t>(nRecord)]->GetBool(),
                      nRecord == c.m_nRecord)
                << c.m_nMode << " " << nRecord;
    }
}

TEST(BranchWindRows, OlderSingleRowsAreCopiedIntoEveryMode)
{
    SBranchModel tree;
    CGenerator* pGenerator = tree.pTrunks;
    // Takes both the bare numbers of the older rows and the enum values of the per-mode rows. The
    // result is used without a null check, so each index must exist.
    auto Row = [pGenerator](int32_t nRecord)
    { return pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord)); };
    Row(55)->SetBool(true);                                 // "Wind:Apply"
    static_cast<CSplineProperty*>(Row(56))->SetValue(2.5f); // "Wind:Weight"
    Row(138)->SetInt(2);                                    // "Wind:Level offset"
    Row(215)->SetInt(0);                                    // "Wind:Weight:Style"
    static_cast<CSplineProperty*>(Row(58))->SetValue(0.4f); // "Wind:Rotation"
    // The per-mode rows get the opposite of the older values, so that only a copy can make the
    // checks below pass.
    for (int32_t nRecord : {CBranchNode::eWindVfxApply, CBranchNode::eWindGamesApply,
                            CBranchNode::eWindLegacyApply, CBranchNode::eWindLumberyardApply})
        Row(nRecord)->SetBool(false);
    Row(CBranchNode::eWindGamesWeightStyle)->SetInt(1);
    // The copy is made by the template node on the generator passed to it, and reads the older
    // rows, so they must be filled in before this call.
    pGenerator->m_pTemplateNode->ConfigureGeneratorProperties(pGenerator);

    for (int32_t nRecord : {CBranchNode::eWindVfxApply, CBranchNode::eWindGamesApply,
                            CBranchNode::eWindLegacyApply, CBranchNode::eWindLumberyardApply})
        EXPECT_TRUE(Row(nRecord)->GetBool()) << nRecord;
    for (int32_t nRecord : {CBranchNode::eWindVfxWeight, CBranchNode::eWindGamesWeightValue,
                            CBranchNode::eWindLegacyWeight, CBranchNode::eWindLumberyardWeight})
        EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(Row(nRecord))->m_fValue, 2.5f) << nRecord;
    // A level offset of 2 becomes 1; a weight style of 0 stays 0.
    EXPECT_EQ(Row(CBranchNode::eWindVfxLevelOffset)->GetInt(), 1);
    EXPECT_EQ(Row(CBranchNode::eWindGamesLevelOffset)->GetInt(), 1);
    // The row held 1 before the copy, so reading 0 shows that a zero in the older row is carried
    // over and not taken for an unset value.
    EXPECT_EQ(Row(CBranchNode::eWindGamesWeightStyle)->GetInt(), 0);
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(Row(CBranchNode::eWindLegacyRotation))->m_fValue, 0.4f);
}

// Records which objects the undo buffer is asked to keep, and under which action.
class CUndoRecorder : public CStandInApp
{
  public:
    // Notes the pointer and action name without touching the object; the recorder owns nothing.
    void AddUndo(EyeBase* pObject, const std::string& strAction, bool /*bCreated*/) override
    {
        m_vSteps.emplace_back(pObject, strAction);
    }
    // Steps stay in call order with repeats kept, which lets a test count how often an object was
    // recorded.
    std::vector<std::pair<EyeBase*, std::string>> m_vSteps;
};

// The model's "reset lightmap scalars" action: a branch whose weight is edited is kept for undo before
// its edit goes; an unedited branch is not (its generator is, either way).
TEST(BranchWindRows, LightmapResetKeepsEditedBranchesForUndo)
{
    for (bool bEdited : {false, true})
    {
        SCOPED_TRACE(bEdited);
        SBranchModel tree;
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        if (bEdited)
        {
            pTrunk->m_vEdits.resize(1);
            pTrunk->m_vEdits[0].SetOffsetFloat(0.5f);
            pTrunk->m_aValues[CBranchNode::eLightmapWeight].m_nEditIndex = 0;
        }
        // The recorder is not passed to the model; it is reached through its CStandInApp base.
        // Created after Compute and the edit, it holds only steps from the reset.
        CUndoRecorder cUndo;
        tree.model.ResetLightmapScalars();
        // A count instead of a flag, so that keeping the same branch twice would also fail.
        size_t nTrunkSteps = 0;
        bool bGeneratorKept = false;
        for (const auto& [pObject, strAction] : cUndo.m_vSteps)
        {
            EXPECT_EQ(strAction, "reset lightmap scalars");
            nTrunkSteps += pObject == pTrunk ? 1u : 0u;
            bGeneratorKept = bGeneratorKept || pObject == tree.pTrunks;
        }
        EXPECT_EQ(nTrunkSteps, bEdited ? 1u : 0u);
        // Also guards the loop above, whose action name check would pass unnoticed if no step had
        // been recorded.
        EXPECT_TRUE(bGeneratorKept);
        EXPECT_EQ(pTrunk->m_aValues[CBranchNode::eLightmapWeight].m_nEditIndex, -1);
    }
}

// The node's ResetLightmapScalars drops the edit, and the generator's ApplyLightmapDefaults resets
// the curve; each is called directly here, without the model's action.
TEST(BranchWindRows, LightmapResetsNodeEditAndGeneratorCurve)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    pTrunk->m_vEdits.resize(1);
    pTrunk->m_vEdits[0].SetOffsetFloat(0.5f);
    pTrunk->m_aValues[CBranchNode::eLightmapWeight].m_nEditIndex = 0;
    pTrunk->ResetLightmapScalars();
    EXPECT_EQ(pTrunk->m_aValues[CBranchNode::eLightmapWeight].m_nEditIndex, -1);

    CSplineProperty* pCurve = BranchCurve(tree.pTrunks, CBranchNode::eLightmapWeight);
    pCurve->SetValue(4.0f);
    pCurve->SetVariance(0.5f);
    tree.pTrunks->ApplyLightmapDefaults();
    EXPECT_FLOAT_EQ(pCurve->m_fValue, 1.0f);
    // The variance is left as it was.
    EXPECT_FLOAT_EQ(pCurve->m_fVariance, 0.5f);
}
} // namespace
} // namespace BranchTest
