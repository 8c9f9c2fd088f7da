// The capture clock of image sequences: after the pre-roll the wind follows only the capture clock,
// and after the capture the application's time again.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/tree/WindState.h"
#include "scene/Fan.h"

#include <gtest/gtest.h>

using namespace BranchTest;

namespace
{
// An application whose clock the test sets.
class CClockApp : public EyeSysApp
{
  public:
    CClockApp() : EyeSysApp(Detach(this)) {}
    ~CClockApp() override { g_pSysApp = s_pPreviousApp; }
    EyeGuid CreateGuid() override { return s_pPreviousApp->CreateGuid(); }
    bool IsBatchMode() override { return true; }
    float GetElapsedSeconds() override { return m_fNow; }
    float m_fNow = 100.0f;

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPreviousApp = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    static inline EyeSysApp* s_pPreviousApp = nullptr;
};
} // namespace

TEST(WindCaptureTest, WindFollowsTheCaptureClockWhileCapturing)
{
    CClockApp cApp;
    SBranchModel tree;
    CTreeModel& rModel = tree.model;
    ASSERT_NE(rModel.m_pFan, nullptr);
    rModel.m_pFan->FindProperty("Settings:Enabled")->SetBool(true);
    SWindState sReplay(c_nWindModeSdk);

    rModel.AdvanceFrameWind(false, sReplay);
    EXPECT_FLOAT_EQ(rModel.m_sWindState.m_fTime, 100.0f);

    rModel.BeginWindCapture();
    ASSERT_TRUE(rModel.IsCapturingWind());
    // The pre-roll ends within one step of 4 seconds; the capture clock starts there.
    EXPECT_NEAR(rModel.GetCaptureTime(), 4.0f, 1.0f / 30.0f);
    EXPECT_EQ(rModel.GetCaptureTime(), rModel.m_sWindState.m_fTime);
    const float fStart = rModel.GetCaptureTime();

    // The application's time goes on; the wind does not follow it.
    cApp.m_fNow = 200.0f;
    rModel.AdvanceFrameWind(false, sReplay);
    EXPECT_EQ(rModel.m_sWindState.m_fTime, fStart);
    for (int i = 1; i <= 3; ++i)
    {
        rModel.AdvanceCaptureTime(0.25f);
        rModel.AdvanceFrameWind(false, sReplay);
        EXPECT_FLOAT_EQ(rModel.m_sWindState.m_fTime, fStart + 0.25f * static_cast<float>(i)) << i;
    }

    rModel.EndWindCapture();
    EXPECT_FALSE(rModel.IsCapturingWind());
    rModel.AdvanceFrameWind(false, sReplay);
    EXPECT_FLOAT_EQ(rModel.m_sWindState.m_fTime, 200.0f);
}
