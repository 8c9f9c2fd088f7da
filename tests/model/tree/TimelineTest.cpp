// The model's own record (timeline settings and the model settings beside it) and the timeline
// setters.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/file/ModelFileValues.h"

namespace
{
// Takes the model's own record through XML text and also drives the two timeline setters directly.
// The round trip reads into a second document, so a matching value must have come through the
// text. The other reading tests load short hand-written texts into a model that already holds
// different values, which shows for each value whether a load keeps, empties or replaces it.
class TimelineTest : public CTreeDocumentTestBase
{
  protected:
    // The model's record written into a document and read back into the model.
    void WriteRecord(EyeMasterXMLInterface& xml)
    {
        // TreeModel is also the root element of the hand-written texts given to ReadRecord.
        xml.NewDocument("TreeModel", std::string());
        Model().Save(&xml);
        xml.GoToBase();
    }
    // Loads into the same model on each call, so values left by one text are the starting values
    // of the next. A text that does not parse ends only this helper: ASSERT_TRUE returns from here
    // and the calling test goes on with an unchanged model.
    void ReadRecord(const std::string& strText)
    {
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(strText));
        Model().Load(&xml);
    }
};

TEST_F(TimelineTest, TheRecordReadsBackWhatWasWritten)
{
    STimelineData& s = Model().m_sTimelineData;
    s.m_bGrowth = true;
    // 0.3 and 0.03 are the rates SetTimelineData would derive from a branch control of 3.0, but
    // here all four numbers are written by hand because Save and Load carry each one separately.
    s.m_fBranchRate = 0.3f;
    s.m_fLeafRate = 0.03f;
    s.m_fBranchRateGUI = 3.0f;
    s.m_fLeafRateGUI = 0.5f;
    s.m_uiEndFrame = 90;
    s.m_uiCurrentFrame = 45;
    s.m_fSeason = 0.75f;
    s.m_bSeasonShowDroppedLeaves = true;
    s.m_nForceIterations = 4;
    s.m_bWind = true;
    s.m_strPlaybackFPS = "29.97";
    s.m_vSeasonLabels = {{"Bud", 0.1f}, {"Bloom", 0.2f}};
    Model().m_eCollisionQuality = 3;
    Model().m_fPreviewResolution = 0.5f;
    Model().m_fClusterPlaneScale = 1.25f;
    Model().m_bSphericalTests = true;
    Model().m_bComputeVertexColors = false;
    Model().m_eComputeStyle = 1;
    // The last value, the applied flag, is set to true here so that the false expected after
    // loading shows that it does not come back with the entry.
    Model().m_mapAtlasAdjustments["leaf"] = SAtlasAdjustment{0.1f, 0.2f, 1.5f, 0.5f, 45.0f, true};
    Model().m_pWindCurve->GetProfileSpline().SetPreset(2);
    EyeMasterXMLInterface xml;
    WriteRecord(xml);
    const std::string strText = xml.SaveToString();

    // The first model stays untouched as the reference for the curve comparison at the end.
    CTreeDocument& rOther = NewDocument();
    EyeMasterXMLInterface xmlRead;
    ASSERT_TRUE(xmlRead.LoadFromString(strText));
    rOther.m_cTreeModel.Load(&xmlRead);
    const STimelineData& r = rOther.m_cTreeModel.m_sTimelineData;
    EXPECT_TRUE(r.m_bGrowth);
    EXPECT_FLOAT_EQ(r.m_fBranchRate, 0.3f);
    EXPECT_FLOAT_EQ(r.m_fLeafRate, 0.03f);
    EXPECT_FLOAT_EQ(r.m_fBranchRateGUI, 3.0f);
    EXPECT_FLOAT_EQ(r.m_fLeafRateGUI, 0.5f);
    EXPECT_EQ(r.m_uiEndFrame, 90u);
    EXPECT_EQ(r.m_uiCurrentFrame, 45u);
    EXPECT_FLOAT_EQ(r.m_fSeason, 0.75f);
    EXPECT_TRUE(r.m_bSeasonShowDroppedLeaves);
    EXPECT_EQ(r.m_nForceIterations, 4);
    EXPECT_TRUE(r.m_bWind);
    EXPECT_EQ(r.m_strPlaybackFPS, "29.97");
    // Stops the test on a wrong count, since the next lines index the second label.
    ASSERT_EQ(r.m_vSeasonLabels.size(), 2u);
    EXPECT_EQ(r.m_vSeasonLabels[1].m_strName, "Bloom");
    EXPECT_FLOAT_EQ(r.m_vSeasonLabels[1].m_fPosition, 0.2f);
    EXPECT_EQ(rOther.m_cTreeModel.m_eCollisionQuality, 3);
    EXPECT_FLOAT_EQ(rOther.m_cTreeModel.m_fPreviewResolution, 0.5f);
    EXPECT_FLOAT_EQ(rOther.m_cTreeModel.m_fClusterPlaneScale, 1.25f);
    EXPECT_TRUE(rOther.m_cTreeModel.m_bSphericalTests);
    EXPECT_FALSE(rOther.m_cTreeModel.m_bComputeVertexColors);
    EXPECT_EQ(rOther.m_cTreeModel.m_eComputeStyle, 1);
    const SAtlasAdjustment& sLeaf = rOther.m_cTreeModel.m_mapAtlasAdjustments.at("leaf");
    EXPECT_FLOAT_EQ(sLeaf.m_fScaleX, 1.5f);
    EXPECT_FLOAT_EQ(sLeaf.m_fRotation, 45.0f);
    EXPECT_FALSE(sLeaf.m_bApplied);
    // Compares the number of control points only, not their positions.
    EXPECT_EQ(rOther.m_cTreeModel.m_pWindCurve->GetProfileSpline().GetControlPoints().size(),
              Model().m_pWindCurve->GetProfileSpline().GetControlPoints().size());
    // The record's curve pointers stay the model's own curves.
    EXPECT_EQ(r.m_pGrowthCurve, rOther.m_cTreeModel.m_pGrowthCurve);
}

TEST_F(TimelineTest, ReadingFollowsTheRulesOfMissingAndSpecialValues)
{
    STimelineData& s = Model().m_sTimelineData;

    // Forces never follow the timeline after a load; a missing rate becomes empty; the four at-signs of a
    // missing rate are an empty rate when stored.
    s.m_bForces = true;
    s.m_strPlaybackFPS = "30";
    s.m_uiEndFrame = 77;
    // The text switches forces on and the model had them on as well, yet the load ends with them
    // off.
    ReadRecord("<TreeModel><m_sTimelineData.m_bForces>true</m_sTimelineData.m_bForces></TreeModel>");
    EXPECT_FALSE(s.m_bForces);
    EXPECT_EQ(s.m_strPlaybackFPS, "");
    // Unlike the playback rate, an end frame missing from the text keeps the value the model held.
    EXPECT_EQ(s.m_uiEndFrame, 77u);
    s.m_strPlaybackFPS = "30";
    ReadRecord("<TreeModel><m_sTimelineData.m_strPlaybackFPS>@@@@</m_sTimelineData.m_strPlaybackFPS></TreeModel>");
    EXPECT_EQ(s.m_strPlaybackFPS, "");

    // Season labels: a block without labels leaves none, a missing block keeps them, a label without
    // attributes is "New" at 0, other children are skipped.
    s.m_vSeasonLabels = DefaultSeasonLabels();
    ReadRecord("<TreeModel/>");
    EXPECT_EQ(s.m_vSeasonLabels.size(), 4u);
    ReadRecord("<TreeModel><SeasonLabels/></TreeModel>");
    EXPECT_TRUE(s.m_vSeasonLabels.empty());
    // Of the three children the bare Label gives "New" at 0, Other is passed over and the last
    // gives "Dry", so two labels remain.
    ReadRecord("<TreeModel><SeasonLabels><Label/><Other Name=\"x\"/><Label Name=\"Dry\" Position=\"0.5\"/>"
               "</SeasonLabels></TreeModel>");
    ASSERT_EQ(s.m_vSeasonLabels.size(), 2u);
    EXPECT_EQ(s.m_vSeasonLabels[0].m_strName, "New");
    EXPECT_EQ(s.m_vSeasonLabels[0].m_fPosition, 0.0f);
    EXPECT_EQ(s.m_vSeasonLabels[1].m_strName, "Dry");

    // Atlas adjustments: emptied first, the later of two same-named entries wins, unnamed ones are dropped.
    Model().m_mapAtlasAdjustments["old"] = SAtlasAdjustment();
    // The first bark entry sets X to 1, the unnamed entry is dropped and the second bark entry
    // takes over with X 2 and ScaleY 3. One entry is left, "old" is gone, and the ScaleX that
    // neither entry gives reads as 1.
    ReadRecord("<TreeModel><AtlasAdjustments><Adjustment Name=\"bark\" X=\"1\"/><Adjustment X=\"5\"/>"
               "<Adjustment Name=\"bark\" X=\"2\" ScaleY=\"3\"/></AtlasAdjustments></TreeModel>");
    ASSERT_EQ(Model().m_mapAtlasAdjustments.size(), 1u);
    EXPECT_EQ(Model().m_mapAtlasAdjustments.at("bark").m_fX, 2.0f);
    EXPECT_EQ(Model().m_mapAtlasAdjustments.at("bark").m_fScaleX, 1.0f);
    EXPECT_EQ(Model().m_mapAtlasAdjustments.at("bark").m_fScaleY, 3.0f);
    // A missing block empties the adjustments, the opposite of the season labels, which a missing
    // block leaves alone.
    ReadRecord("<TreeModel/>");
    EXPECT_TRUE(Model().m_mapAtlasAdjustments.empty());
}

TEST_F(TimelineTest, DamagedValuesAreReportedAndKeepTheirValues)
{
    STimelineData& s = Model().m_sTimelineData;
    s.m_uiEndFrame = 300;
    s.m_fSeason = 0.25f;
    SReadDamage sDamage;
    {
        // The scope has to be alive while the text is read, so that the damage is counted in
        // sDamage; the count is checked after the scope has ended.
        CReadDamageScope cScope(sDamage);
        // Three values are damaged, each in its own way: a negative number for an unsigned frame,
        // a word where a number belongs, and 1e99, which is beyond the range of a float.
        ReadRecord("<TreeModel><m_sTimelineData.m_uiEndFrame>-1</m_sTimelineData.m_uiEndFrame>"
                   "<m_sTimelineData.m_fSeason>half</m_sTimelineData.m_fSeason>"
                   "<SeasonLabels><Label Name=\"x\" Position=\"1e99\"/></SeasonLabels></TreeModel>");
    }
    EXPECT_EQ(sDamage.m_nCount, 3);
    EXPECT_EQ(s.m_uiEndFrame, 300u);
    EXPECT_EQ(s.m_fSeason, 0.25f);
}

TEST_F(TimelineTest, SetTimelineDataTakesTheRatesFromTheBranchControl)
{
    // Starting from a copy keeps the model's curve pointers in the record. A copy does not own the
    // curves, so they survive when it goes out of scope.
    STimelineData sRecord = Model().m_sTimelineData;
    // The branch control of 2.0 alone gives both rates: a tenth of it, 0.2, for branches and a
    // hundredth, 0.02, for leaves. The leaf control of 7.0 is stored but has no part in either
    // rate.
    sRecord.m_fBranchRateGUI = 2.0f;
    sRecord.m_fLeafRateGUI = 7.0f;
    sRecord.m_bForces = true;
    sRecord.m_uiEndFrame = 60;
    sRecord.m_vSeasonLabels = {{"One", 0.5f}};
    Model().SetTimelineData(sRecord);
    const STimelineData& s = Model().m_sTimelineData;
    EXPECT_FLOAT_EQ(s.m_fBranchRate, 0.2f);
    EXPECT_FLOAT_EQ(s.m_fLeafRate, 0.02f);
    EXPECT_FLOAT_EQ(s.m_fLeafRateGUI, 7.0f);
    EXPECT_FALSE(s.m_bForces);
    EXPECT_EQ(s.m_uiEndFrame, 60u);
    ASSERT_EQ(s.m_vSeasonLabels.size(), 1u);
}

TEST_F(TimelineTest, TimeAndSeasonChangesRecomputeWhatDependsOnThem)
{
    // Growth off: moving the timeline computes nothing.
    Model().m_bNeedsCompute = false;
    Model().SetTimelineTime(12);
    EXPECT_EQ(Model().m_sTimelineData.m_uiCurrentFrame, 12u);
    EXPECT_FALSE(Model().NeedsCompute());
    // Growth on: it does.
    Model().m_sTimelineData.m_bGrowth = true;
    Model().SetTimelineTime(13);
    EXPECT_TRUE(Model().NeedsCompute());

    // A season change without growth asks for a compute; an unchanged record does not.
    Model().m_sTimelineData.m_bGrowth = false;
    // The step before left the flag set, so it has to be cleared here or the check of the
    // unchanged record would fail.
    Model().m_bNeedsCompute = false;
    STimelineData sRecord = Model().m_sTimelineData;
    Model().SetTimelineData(sRecord);
    EXPECT_FALSE(Model().NeedsCompute());
    // This counts as a change only while a new model starts with a season other than 0.5.
    sRecord.m_fSeason = 0.5f;
    Model().SetTimelineData(sRecord);
    EXPECT_TRUE(Model().NeedsCompute());
}
} // namespace
