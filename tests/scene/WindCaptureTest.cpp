// The capture clock of image sequences (after the pre-roll the wind follows only the capture clock,
// and after the capture the application's time again) and the view flags that stop or hide the fan.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/ViewState.h"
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

TEST(WindCaptureTest, ViewFlagsStopTheBladesOrLeaveTheFanOut)
{
    CClockApp cApp;
    CTreeModel cModel;
    CFan* pFan = cModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    pFan->FindProperty("Settings:Enabled")->SetBool(true);
    pFan->Update();
    cModel.m_sWindState.m_fEffectiveStrength = 0.05f;
    // Object pass 0: the draw turns the blades but draws no gizmo (no GL context needed).
    SViewState sView;
    sView.m_nObjectPass = 0;
    cApp.m_fNow = 0.0f;
    pFan->Draw(&sView, false);
    const float fStart = pFan->GetBladeAngle();
    const struct
    {
        bool m_bLeaveOut, m_bNoAnimation, m_bTurns;
    } c_aCases[] = {{false, true, false}, {true, false, false}, {false, false, true}};
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_bLeaveOut) + std::to_string(c.m_bNoAnimation));
        sView.m_bLeaveOutSceneObjects = c.m_bLeaveOut;
        sView.m_bNoAnimation = c.m_bNoAnimation;
        cApp.m_fNow += 1.0f;
        pFan->Draw(&sView, false);
        if (c.m_bTurns)
            EXPECT_LT(pFan->GetBladeAngle(), fStart);
        else
            EXPECT_EQ(pFan->GetBladeAngle(), fStart);
    }
}
