// Who deletes the timeline record's two curves: only the record that owns them, once; copies share
// them without owning them, and the model's own record never owns what it is handed.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

namespace
{
int g_nTimelineCurvesDeleted = 0;

// A curve that counts its deletions.
class CCountedTimelineCurve : public CSplineProperty
{
  public:
    CCountedTimelineCurve() : CSplineProperty("Curve", nullptr) {}
    ~CCountedTimelineCurve() override { ++g_nTimelineCurvesDeleted; }
};

class TimelineCurveOwnershipTest : public CTreeDocumentTestBase
{
};
} // namespace

TEST(TimelineCurveOwnership, CopiesShareTheCurvesAndOnlyTheOwnerDeletesThem)
{
    g_nTimelineCurvesDeleted = 0;
    {
        STimelineData sOwner;
        sOwner.m_pGrowthCurve = new CCountedTimelineCurve;
        sOwner.m_pWindCurve = new CCountedTimelineCurve;
        sOwner.m_bOwnsCurves = true;
        sOwner.m_uiEndFrame = 77;
        {
            const STimelineData sCopy(sOwner);
            STimelineData sAssigned;
            sAssigned = sOwner;
            for (const STimelineData* p : {&sCopy, static_cast<const STimelineData*>(&sAssigned)})
            {
                EXPECT_FALSE(p->m_bOwnsCurves);
                EXPECT_EQ(p->m_pGrowthCurve, sOwner.m_pGrowthCurve);
                EXPECT_EQ(p->m_pWindCurve, sOwner.m_pWindCurve);
                EXPECT_EQ(p->m_uiEndFrame, 77u);
            }
        }
        // The copies went without touching the curves.
        EXPECT_EQ(g_nTimelineCurvesDeleted, 0);
        EXPECT_TRUE(sOwner.m_bOwnsCurves);
    }
    EXPECT_EQ(g_nTimelineCurvesDeleted, 2);
}

TEST(TimelineCurveOwnership, AssigningOverAnOwnerReleasesItsCurvesOnce)
{
    g_nTimelineCurvesDeleted = 0;
    {
        // One curve serving as both: deleted once.
        STimelineData sOwner;
        sOwner.m_pGrowthCurve = new CCountedTimelineCurve;
        sOwner.m_pWindCurve = sOwner.m_pGrowthCurve;
        sOwner.m_bOwnsCurves = true;
        const STimelineData sPlain;
        sOwner = sPlain;
        EXPECT_EQ(g_nTimelineCurvesDeleted, 1);
        EXPECT_FALSE(sOwner.m_bOwnsCurves);
        EXPECT_EQ(sOwner.m_pGrowthCurve, nullptr);
    }
    EXPECT_EQ(g_nTimelineCurvesDeleted, 1);
}

TEST_F(TimelineCurveOwnershipTest, TheModelsRecordNeverOwnsWhatItIsHanded)
{
    g_nTimelineCurvesDeleted = 0;
    {
        STimelineData sOwner = Model().m_sTimelineData;
        CCountedTimelineCurve* pCurve = new CCountedTimelineCurve;
        sOwner.m_pGrowthCurve = pCurve;
        sOwner.m_pWindCurve = nullptr;
        sOwner.m_bOwnsCurves = true;
        Model().SetTimelineData(sOwner);
        EXPECT_FALSE(Model().m_sTimelineData.m_bOwnsCurves);
        EXPECT_EQ(Model().m_sTimelineData.m_pGrowthCurve, pCurve);
        // Before the owner deletes its curve, the model lets go of it.
        Model().m_sTimelineData.m_pGrowthCurve = nullptr;
    }
    EXPECT_EQ(g_nTimelineCurvesDeleted, 1);
}
