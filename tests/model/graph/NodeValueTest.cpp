/*
 * Checks how a value and its user edit are read as one result: a value stores its own 32-bit word
 * and an index, while the edits sit in a separate list that the caller hands to each getter. The
 * integer and boolean cases run through tables of own value, edit code and expected result,
 * because the same code means different things to different getters. The later tests cover who
 * owns an edit's profile curve, how that curve joins a property's curve, and how record lists are
 * indexed by name and copied.
 */
#include "model/graph/NodeValue.h"
#include "eye/EyeBezierSpline.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Only the offset is set, so the edit keeps its defaults: no profile and override 0.
SNodeEdit IntEdit(int32_t nCode)
{
    SNodeEdit sEdit;
    sEdit.SetOffsetInt(nCode);
    return sEdit;
}

// The index is stored without a check against any list, which lets a test build values that point
// outside their edits.
SEditableValue IntValue(int32_t nOwn, int16_t nEditIndex)
{
    SEditableValue sValue;
    sValue.SetInt(nOwn);
    sValue.m_nEditIndex = nEditIndex;
    return sValue;
}
} // namespace

TEST(NodeValueTest, NewRecordsHoldTheirDocumentedDefaults)
{
    SEditableValue sValue;
    EXPECT_EQ(sValue.m_uValue, 0u);
    EXPECT_EQ(sValue.m_nEditIndex, -1);
    EXPECT_TRUE(sValue.IsUnedited());

    SNodeEdit sEdit;
    EXPECT_EQ(sEdit.m_uOffset, 0u);
    EXPECT_EQ(sEdit.m_pProfile, nullptr);
    EXPECT_EQ(sEdit.m_nOverride, 0);

    SPropertyRecord sRecord;
    EXPECT_EQ(sRecord.m_eType, 4);
    EXPECT_EQ(sRecord.m_nSeedIndex, -1);
    EXPECT_EQ(sRecord.m_nDisplacementRecord, -1);
    EXPECT_EQ(sRecord.m_fMin, 0.0f);
    EXPECT_EQ(sRecord.m_fMax, 1.0f);
    EXPECT_EQ(sRecord.m_nParentCurvePreset, 1);
    EXPECT_EQ(sRecord.m_nProfilePreset, 4);
    EXPECT_EQ(sRecord.m_nNodePropertyIndex, -1);
    EXPECT_EQ(sRecord.m_nSecondValueRecord, -1);
    EXPECT_EQ(sRecord.m_nCompanionRecord, -1);
    EXPECT_TRUE(sRecord.m_bShowVariance);
    EXPECT_TRUE(sRecord.m_bShowValue);
    EXPECT_TRUE(sRecord.m_bPersistent);
    EXPECT_FALSE(sRecord.m_bProfileCurve);
    EXPECT_FALSE(sRecord.m_bMaterialList);
    EXPECT_FALSE(sRecord.m_bRandomizable);
    EXPECT_FALSE(sRecord.m_bUvPatchColumn);
}

// Each row: own value, edit code, expected result of one getter. An edit index of -1 means no edit.
struct SIntCase
{
    const char* m_szGetter;
    int32_t m_nOwn;
    bool m_bEdited;
    // Put into the edit list even when m_bEdited is false; the value's index of -1 then keeps it
    // from being read.
    int32_t m_nCode;
    int32_t m_nExpected;
};

// Code -1 shows why the getters can't be swapped: GetIntOverride turns it into 0, GetIntReplace
// and the raw GetChoice keep the own value, and the plain GetChoice returns -2.
TEST(NodeValueTest, IntegerGettersCombineValueAndEditByTheirCodes)
{
    const SIntCase aCases[] = {
        {"GetIntPlusOffset", 5, false, 0, 5},  {"GetIntPlusOffset", 5, true, 3, 8},
        {"GetIntPlusOffset", 5, true, -7, -2}, {"GetChoice", 4, false, 0, 4},
        {"GetChoice", 4, true, 0, 4},                                            // not raw: 0 means generated
        {"GetChoice", 4, true, 3, 2},                                            // not raw: code - 1
        {"GetChoice", 4, true, -1, -2},                                          // not raw: -1 - 1
        {"GetChoiceRaw", 4, true, 0, 0},       {"GetChoiceRaw", 4, true, -1, 4}, // raw: -1 means generated
        {"GetChoiceRaw", 4, true, 9, 9},       {"GetIntOverride", 5, false, 0, 5},
        {"GetIntOverride", 5, true, -1, 0},    {"GetIntOverride", 5, true, 0, 5},
        {"GetIntOverride", 5, true, 12, 12},   {"GetIntOverride", 5, true, -2, -2},
        {"GetIntReplace", 5, true, -1, 5},     {"GetIntReplace", 5, true, 0, 0},
        {"GetIntReplace", 5, true, 7, 7},
    };
    for (const SIntCase& c : aCases)
    {
        // The 123 in slot 0 is a decoy. Edited rows point at slot 1, so own 5 with code 3 must
        // give 8; a getter that read the first edit would give 128.
        TNodeEdits vEdits{IntEdit(123), IntEdit(c.m_nCode)};
        const SEditableValue sValue = IntValue(c.m_nOwn, c.m_bEdited ? 1 : -1);
        const std::string strGetter = c.m_szGetter;
        int32_t nResult = 0;
        // The last branch takes every name not matched above, so a row for a new getter needs its
        // own branch or it would run GetIntReplace.
        if (strGetter == "GetIntPlusOffset")
            nResult = sValue.GetIntPlusOffset(vEdits);
        else if (strGetter == "GetChoice")
            nResult = sValue.GetChoice(vEdits, false);
        else if (strGetter == "GetChoiceRaw")
            nResult = sValue.GetChoice(vEdits, true);
        else if (strGetter == "GetIntOverride")
            nResult = sValue.GetIntOverride(vEdits);
        else
            nResult = sValue.GetIntReplace(vEdits);
        EXPECT_EQ(nResult, c.m_nExpected) << strGetter << " own " << c.m_nOwn << " code " << c.m_nCode;
    }
}

TEST(NodeValueTest, BooleanEditCodesGeneratedTrueFalseAndAnythingElseFalse)
{
    struct SCase
    {
        bool m_bOwn;
        bool m_bEdited;
        int32_t m_nCode;
        bool m_bExpected;
    };
    // Only code 0 falls back to the own value. Codes 2, 7 and -1 give false even over an own true,
    // so -1 does not mean "generated" here as it does for GetIntReplace.
    const SCase aCases[] = {{true, false, 0, true},  {false, false, 0, false}, {true, true, 0, true},
                            {false, true, 0, false}, {false, true, 1, true},   {true, true, 2, false},
                            {true, true, 7, false},  {true, true, -1, false}};
    for (const SCase& c : aCases)
    {
        TNodeEdits vEdits{IntEdit(c.m_nCode)};
        SEditableValue sValue;
        sValue.SetBool(c.m_bOwn);
        sValue.m_nEditIndex = c.m_bEdited ? 0 : -1;
        EXPECT_EQ(sValue.GetBool(vEdits), c.m_bExpected) << c.m_bOwn << " " << c.m_nCode;
    }
}

TEST(NodeValueTest, FloatValuesAddTheEditOffsetAndRawReadsIgnoreIt)
{
    TNodeEdits vEdits(1);
    vEdits[0].SetOffsetFloat(0.25f);
    SEditableValue sValue;
    sValue.SetFloat(1.5f);
    EXPECT_FLOAT_EQ(sValue.GetFloat(vEdits), 1.5f);
    sValue.m_nEditIndex = 0;
    EXPECT_FLOAT_EQ(sValue.GetFloat(vEdits), 1.75f);
    EXPECT_FLOAT_EQ(sValue.GetRawFloat(), 1.5f);

    // The word starts at 99 and holds the offset's bits after the first call, so the final check
    // proves that GetEditOffset also writes 0 when there is no edit.
    uint32_t uWord = 99;
    EXPECT_EQ(sValue.GetEditOffset(uWord, vEdits), vEdits[0].m_uOffset);
    EXPECT_EQ(uWord, vEdits[0].m_uOffset);
    sValue.m_nEditIndex = -1;
    EXPECT_EQ(sValue.GetEditOffset(uWord, vEdits), 0u);
    EXPECT_EQ(uWord, 0u);
}

TEST(NodeValueTest, AnEditIndexOutsideTheListReadsAsUnedited)
{
    // A damaged record may point past the edit list; the value is then read as generated.
    TNodeEdits vEdits{IntEdit(1)};
    // Index 4 in a list of one edit. Had the edit's code 1 been applied, GetIntPlusOffset would
    // give 7 and GetChoice 0 instead of 6.
    const SEditableValue sValue = IntValue(6, 4);
    EXPECT_EQ(sValue.GetEdit(vEdits), nullptr);
    EXPECT_EQ(sValue.GetIntPlusOffset(vEdits), 6);
    EXPECT_EQ(sValue.GetIntOverride(vEdits), 6);
    EXPECT_EQ(sValue.GetChoice(vEdits, false), 6);
    // Negative indices other than -1 must count as unedited too.
    const SEditableValue sNegative = IntValue(6, -3);
    EXPECT_EQ(sNegative.GetIntReplace(vEdits), 6);
}

TEST(NodeValueTest, ResolveIntOverrideKeepsMinusTwoAndMapsMinusOneToZero)
{
    // Each row is own value, code, result. Code 0 returns the own value even when it is negative,
    // and -2 passes through whatever the own value is.
    const int32_t aaCases[][3] = {{5, -2, -2}, {5, -1, 0}, {5, 0, 5}, {5, 3, 3}, {-9, -2, -2}, {-9, 0, -9}};
    for (const auto& c : aaCases)
        EXPECT_EQ(ResolveIntOverride(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(NodeValueTest, ResetClearsValueAndEditWhileCopyValueLeavesTheEdit)
{
    SEditableValue a = IntValue(17, 3);
    SEditableValue b = IntValue(2, 5);
    b.CopyValue(a);
    EXPECT_EQ(b.GetRawInt(), 17);
    EXPECT_EQ(b.m_nEditIndex, 5);
    // Copying a value onto itself must leave it unchanged.
    b.CopyValue(b);
    EXPECT_EQ(b.GetRawInt(), 17);
    a.Reset();
    EXPECT_EQ(a.m_uValue, 0u);
    EXPECT_EQ(a.m_nEditIndex, -1);
}

TEST(NodeValueTest, CopyingEditsDeepCopiesOrDeletesTheProfile)
{
    SNodeEdit sWithProfile;
    sWithProfile.SetOffsetFloat(2.0f);
    sWithProfile.m_nOverride = 2;
    sWithProfile.m_pProfile = new EyeBezierSpline();
    sWithProfile.m_pProfile->SetPreset(4);

    SNodeEdit sCopy(sWithProfile);
    ASSERT_NE(sCopy.m_pProfile, nullptr);
    EXPECT_NE(sCopy.m_pProfile, sWithProfile.m_pProfile);
    EXPECT_EQ(sCopy.m_nOverride, 2);
    EXPECT_FLOAT_EQ(sCopy.GetOffsetFloat(), 2.0f);
    // The two curves are separate objects, so they are compared by what they evaluate to, here at
    // 0.3.
    EXPECT_FLOAT_EQ(EvaluateCurve(sCopy.m_pProfile, 0.3f), EvaluateCurve(sWithProfile.m_pProfile, 0.3f));

    // Assigning onto an edit that already has a curve reuses that curve object.
    SNodeEdit sTarget;
    sTarget.m_pProfile = new EyeBezierSpline();
    // Starts from another preset than the source's 4, so the comparison after the assignment is
    // about copied curve content.
    sTarget.m_pProfile->SetPreset(2);
    EyeBezierSpline* pOwnCurve = sTarget.m_pProfile;
    sTarget = sWithProfile;
    EXPECT_EQ(sTarget.m_pProfile, pOwnCurve);
    EXPECT_FLOAT_EQ(EvaluateCurve(sTarget.m_pProfile, 0.3f), EvaluateCurve(sWithProfile.m_pProfile, 0.3f));

    // A source without a profile deletes the target's.
    SNodeEdit sPlain;
    sPlain.SetOffsetInt(4);
    // The other fields follow the source as well: the offset becomes integer 4 and the override
    // drops from 2 to 0. pOwnCurve must not be used from here on.
    sTarget = sPlain;
    EXPECT_EQ(sTarget.m_pProfile, nullptr);
    EXPECT_EQ(sTarget.GetOffsetInt(), 4);
    EXPECT_EQ(sTarget.m_nOverride, 0);

    // Moving an edit list (erasing from the middle) keeps each profile with its edit.
    TNodeEdits vEdits;
    vEdits.push_back(sPlain);
    vEdits.push_back(sWithProfile);
    // Read after both insertions, since push_back copies the edit and gives the copy a curve of
    // its own. Erasing then shifts this edit to slot 0, and the unchanged address shows that the
    // curve was handed over, not duplicated.
    const EyeBezierSpline* pMoved = vEdits[1].m_pProfile;
    vEdits.erase(vEdits.begin());
    EXPECT_EQ(vEdits[0].m_pProfile, pMoved);
}

TEST(NodeValueTest, CurveQueriesUseTheEditProfileOnlyWhenThereIsOne)
{
    EyeBezierSpline cProperty;
    cProperty.SetPreset(4); // rising line: y = x
    // Slot 0 stays without a profile and slot 1 gets one, so changing the value's index switches
    // between the two cases.
    TNodeEdits vEdits(2);
    vEdits[1].m_pProfile = new EyeBezierSpline();
    vEdits[1].m_pProfile->SetPreset(1); // constant 1

    SEditableValue sValue;
    EXPECT_NEAR(sValue.EvaluateCurve(0.25f, &cProperty, vEdits), EvaluateCurve(&cProperty, 0.25f), 1e-6f);
    // An edit without a profile uses the property curve alone.
    sValue.m_nEditIndex = 0;
    EXPECT_NEAR(sValue.EvaluateCurve(0.25f, &cProperty, vEdits), EvaluateCurve(&cProperty, 0.25f), 1e-6f);
    // A profile is the curve and the property curve is added to it.
    sValue.m_nEditIndex = 1;
    // With the constant profile and the line y = x, the result at 0.25 is about 1 + 0.25 = 1.25.
    EXPECT_NEAR(sValue.EvaluateCurve(0.25f, &cProperty, vEdits), 1.0f + EvaluateCurve(&cProperty, 0.25f),
                1e-5f);

    std::vector<float> vAlone, vCombined;
    sValue.m_nEditIndex = 0;
    sValue.SampleCurve(5, vAlone, &cProperty, vEdits, false);
    std::vector<float> vExpected;
    cProperty.GetSampleTable(5, vExpected);
    // Compared without a tolerance: SampleCurve must give exactly the numbers of the curve's own
    // table.
    EXPECT_EQ(vAlone, vExpected);
    sValue.m_nEditIndex = 1;
    sValue.SampleCurve(5, vCombined, &cProperty, vEdits, true);
    // The profile is the curve being sampled and the property curve is the argument added to it.
    // vExpected still holds five samples, which this call must replace, not extend.
    vEdits[1].m_pProfile->GetSampleTable2(5, vExpected, &cProperty);
    EXPECT_EQ(vCombined, vExpected);

    // Same order as for the table: profile first, property curve as the addition.
    EXPECT_NEAR(sValue.InverseCumulative(0.5f, &cProperty, vEdits),
                InverseCumulative(vEdits[1].m_pProfile, 0.5f, &cProperty), 1e-6f);
}

TEST(NodeValueTest, RecordNameMapKeepsTheLaterOfTwoEqualNames)
{
    TPropertyRecords vRecords(4);
    vRecords[0].m_strName = "Cap:Angle";
    vRecords[1].m_strName = "Leaves:Type";
    vRecords[2].m_strName = "Cap:Angle";
    vRecords[3].m_strName = "Skin:Radius";
    // The map starts with an unrelated entry to show that building discards old content.
    TPropertyRecordMap mapNames{{"Stale", 9}};
    BuildRecordIndexMap(vRecords, mapNames);
    // Four records give three keys, as records 0 and 2 share a name and index 2 wins. Size and
    // absence are checked before the lookups because operator[] would insert a missing name.
    EXPECT_EQ(mapNames.size(), 3u);
    EXPECT_EQ(mapNames.count("Stale"), 0u);
    EXPECT_EQ(mapNames["Cap:Angle"], 2);
    EXPECT_EQ(mapNames["Leaves:Type"], 1);
    EXPECT_EQ(mapNames["Skin:Radius"], 3);
}

TEST(NodeValueTest, RecordListsCopyIndependently)
{
    TPropertyRecords vKind(2);
    vKind[0].m_strName = "A";
    vKind[0].m_vChoiceNames = {"x", "y"};
    vKind[0].m_bRandomizable = true;
    vKind[1].SetDefaultFloat(0.75f);
    TPropertyRecords vCopy = vKind;
    // Changes a list, a flag and an index in the copy; the originals must keep two choice names,
    // true and -1.
    vCopy[0].m_vChoiceNames.push_back("z");
    vCopy[0].m_bRandomizable = false;
    vCopy[0].m_nNodePropertyIndex = 30;
    EXPECT_EQ(vKind[0].m_vChoiceNames.size(), 2u);
    EXPECT_TRUE(vKind[0].m_bRandomizable);
    EXPECT_EQ(vKind[0].m_nNodePropertyIndex, -1);
    EXPECT_FLOAT_EQ(vCopy[1].GetDefaultFloat(), 0.75f);
}
