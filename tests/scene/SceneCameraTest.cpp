// Scene cameras: output sizes and aspect ratios of both kinds, the frustum (following the render size),
// the preview rectangle (also in narrow windows), the rows of each kind and the model file.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/ViewState.h"
#include "platform/GLContext.h"
#include "scene/SceneCamera.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

namespace
{
// Cameras made by the test document's model are driven through their named property rows, and the
// tests check what the camera derives from them: output size, aspect ratio, frustum rectangles,
// visible rows and drawing bounds. Rows are written through Get, and the derived values are read
// back from the camera's methods or its plain fields. Where a plain field or the camera's kind is
// checked after a write, a row is read first and its value dropped. The file test adds a second
// document, and the drawing test needs a current GL context.
class SceneCameraTest : public CTreeDocumentTestBase
{
  protected:
    CSceneCamera& Create(bool bOrthographic)
    {
        CSceneCamera* p = Model().CreateSceneCamera(bOrthographic);
        // An ASSERT macro returns without a value, so it can't be used in a helper that returns a
        // reference; the same holds in Get.
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static EyeProperty& Get(CSceneCamera& r, const char* szName)
    {
        EyeProperty* p = r.FindProperty(szName);
        EXPECT_NE(p, nullptr) << szName;
        return *p;
    }
    // Packs both out-parameters into one pair, so a single comparison covers width and height and
    // a failure prints both.
    static std::pair<int32_t, int32_t> Output(CSceneCamera& r)
    {
        int32_t w = 0, h = 0;
        r.GetOutputSize(w, h);
        return {w, h};
    }
};

TEST_F(SceneCameraTest, OutputSizesFollowTheResolutionAndTheAspect)
{
    CSceneCamera& rPerspective = Create(false);
    EXPECT_EQ(rPerspective.GetName(), "Perspective camera");
    EXPECT_FLOAT_EQ(rPerspective.GetAspectRatio(), 1920.0f / 1080.0f);
    EXPECT_EQ(Output(rPerspective), std::make_pair(1920, 1080));
    struct SRender
    {
        int nChoice;
        int w, h;
    };
    // Choice 5 takes its size from the Render:Width and Render:Height rows, which give 1 x 1 until
    // they are set.
    for (const SRender& c : {SRender{0, 640, 480}, SRender{1, 1280, 720}, SRender{3, 3840, 2160},
                             SRender{4, 7680, 4320}, SRender{5, 1, 1}})
    {
        Get(rPerspective, "Render:Resolution").SetInt(c.nChoice);
        EXPECT_EQ(Output(rPerspective), std::make_pair(c.w, c.h)) << c.nChoice;
    }
    // Choice 5 is still selected from the loop's last turn, so these two rows decide the size: 300
    // / 200 gives the ratio 1.5.
    Get(rPerspective, "Render:Width").SetInt(300);
    Get(rPerspective, "Render:Height").SetInt(200);
    EXPECT_EQ(Output(rPerspective), std::make_pair(300, 200));
    EXPECT_FLOAT_EQ(rPerspective.GetAspectRatio(), 1.5f);

    CSceneCamera& rOrtho = Create(true);
    EXPECT_EQ(rOrtho.GetName(), "Ortho camera");
    struct SOrtho
    {
        float fWidth, fHeight;
        int nChoice;
        int w, h;
    };
    // The choice sets the longer side and the aspect the shorter one, with the fraction cut off: 3
    // x 1 at choice 3 gives 8192 and 8192 / 3 = 2730. Choices do not rise with size, as choice 4
    // is the smallest at 512.
    for (const SOrtho& c :
         {SOrtho{5, 5, 1, 2048, 2048}, SOrtho{10, 5, 1, 2048, 1024}, SOrtho{5, 10, 1, 1024, 2048},
          SOrtho{5, 5, 0, 1024, 1024}, SOrtho{3, 1, 3, 8192, 2730}, SOrtho{2, 1, 4, 512, 256}})
    {
        Get(rOrtho, "Settings:Width").SetReal(c.fWidth);
        Get(rOrtho, "Settings:Height").SetReal(c.fHeight);
        Get(rOrtho, "Export:Resolution").SetInt(c.nChoice);
        EXPECT_EQ(Output(rOrtho), std::make_pair(c.w, c.h))
            << c.fWidth << " x " << c.fHeight << " " << c.nChoice;
    }
    // The width is still 2 here; a zero height has to give the ratio 1 instead of a division by
    // zero.
    Get(rOrtho, "Settings:Height").SetReal(0.0);
    EXPECT_FLOAT_EQ(rOrtho.GetAspectRatio(), 1.0f);
}

TEST_F(SceneCameraTest, TheFrustumFollowsTheFieldOfViewThePlanesAndTheRenderSize)
{
    CSceneCamera& r = Create(false);
    Get(r, "Render:Resolution").SetInt(5);
    Get(r, "Render:Width").SetInt(200);
    Get(r, "Render:Height").SetInt(100);
    Get(r, "Settings:FOV").SetReal(90.0);
    Get(r, "Settings:Near").SetReal(1.0);
    Get(r, "Settings:Far").SetReal(100.0);
    r.GetAspectRatio();
    // The rectangles are plain fields, so a row is read after the last write and before they are
    // checked; the value itself is not needed.
    Get(r, "Settings:FOV").GetReal();
    // Two opposite corners as x, y, z, with the view along +Y. The field of view spans the height:
    // at 90 degrees the half height equals the distance, 1 at the near plane, and the aspect 200 /
    // 100 makes the half width 2. The far plane at 100 scales both by 100.
    const float afNear[6] = {-2, 1, -1, 2, 1, 1};
    const float afFar[6] = {-200, 100, -100, 200, 100, 100};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(r.m_afNearRectangle[i], afNear[i], 1e-4f) << i;
        EXPECT_NEAR(r.m_afFarRectangle[i], afFar[i], 1e-2f) << i;
    }
    // A new render size alone changes the frustum's width.
    Get(r, "Render:Width").SetInt(400);
    Get(r, "Settings:FOV").GetReal();
    // Index 3 is the right edge: 400 / 100 times the half height of 1.
    EXPECT_NEAR(r.m_afNearRectangle[3], 4.0f, 1e-4f);
    EXPECT_NEAR(r.m_afFarRectangle[0], -400.0f, 1e-2f);
    // Choice 0 renders at 640 x 480, so the half width becomes 4/3 and the two size rows no longer
    // count.
    Get(r, "Render:Resolution").SetInt(0);
    Get(r, "Settings:FOV").GetReal();
    EXPECT_NEAR(r.m_afNearRectangle[3], 4.0f / 3.0f, 1e-4f);
}

TEST_F(SceneCameraTest, ThePreviewKeepsAPositiveSizeInNarrowWindows)
{
    struct SCase
    {
        int nWindow;
        float fSize, fAspect;
        int w, h;
    };
    // The widths fit 50 + size * (window - 150), never below 50: a window of 1000 at 0.2 gives 50
    // + 170 = 220. The height is the width over the aspect, cut to whole pixels: 220 / (16/9) =
    // 123.75 becomes 123. At 149 the range is negative and the minimum of 50 holds.
    for (const SCase& c : {SCase{1000, 0.2f, 16.0f / 9.0f, 220, 123}, SCase{1150, 1.0f, 2.0f, 1050, 525},
                           SCase{400, 0.0f, 1.0f, 50, 50}, SCase{149, 1.0f, 1.0f, 50, 50},
                           SCase{0, 1.0f, 0.5f, 50, 100}, SCase{-20, 0.5f, 1.0f, 50, 50}})
    {
        // Starting at -1 makes an output that is never written fail the comparison.
        int32_t w = -1, h = -1;
        CSceneCamera::GetPreviewSize(c.nWindow, c.fSize, c.fAspect, w, h);
        EXPECT_EQ(w, c.w) << c.nWindow << " " << c.fSize;
        EXPECT_EQ(h, c.h) << c.nWindow << " " << c.fSize;
    }
}

TEST_F(SceneCameraTest, EachKindShowsItsOwnRowsAndTheCameraTravelsThroughTheModelFile)
{
    CSceneCamera& r = Create(false);
    EXPECT_TRUE(r.IsPropertyVisible(&Get(r, "Settings:FOV")));
    EXPECT_FALSE(r.IsPropertyVisible(&Get(r, "Settings:Width")));
    // Being perspective is not enough to show this row; the resolution choice is still at its
    // default here.
    EXPECT_FALSE(r.IsPropertyVisible(&Get(r, "Render:Width")));
    // Changing the type row turns the existing camera into the other kind; it is read once before
    // the kind is checked.
    Get(r, "Settings:Type").SetInt(1);
    Get(r, "Settings:Type").GetInt();
    EXPECT_TRUE(r.IsOrthographic());
    EXPECT_FALSE(r.IsPropertyVisible(&Get(r, "Settings:FOV")));
    EXPECT_TRUE(r.IsPropertyVisible(&Get(r, "Settings:Width")));
    EXPECT_TRUE(r.IsPropertyVisible(&Get(r, "Export:Export material...")));
    EXPECT_FALSE(r.ContributesToBounds());

    Get(r, "Settings:Width").SetReal(12.0);
    Get(r, "Overlay:Show").SetInt(1);
    r.SetTranslation(EyeVec3(0, -40, 10));
    const std::string strPath = Path("cameras.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    CTreeDocument& rTarget = NewDocument();
    // The app points at the target document while the file is opened and its camera read; the end
    // of the test puts the fixture's own document back.
    m_pApp->m_pDocument = &rTarget;
    ASSERT_TRUE(rTarget.Open(strPath, false));
    ASSERT_EQ(rTarget.m_cTreeModel.m_vSceneCameras.size(), 1u);
    CSceneCamera& rRead = *rTarget.m_cTreeModel.m_vSceneCameras.front();
    Get(rRead, "Settings:Type").GetInt();
    EXPECT_TRUE(rRead.IsOrthographic());
    EXPECT_FLOAT_EQ(Get(rRead, "Settings:Width").GetReal(), 12.0f);
    EXPECT_EQ(Get(rRead, "Overlay:Show").GetInt(), 1);
    EXPECT_FLOAT_EQ(rRead.GetTranslation().y, -40.0f);
    m_pApp->m_pDocument = m_pDocument.get();
}

// A camera draws (and takes the bounds of its icon) only in the first pass of views that show scene
// widgets and do not look through it.
TEST_F(SceneCameraTest, ACameraDrawsOnlyInViewsWithSceneWidgetsThatDoNotLookThroughIt)
{
    ASSERT_NE(CTestEnvironment::GetGLContext(), nullptr);
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    struct SCase
    {
        const char* m_szName;
        int32_t m_nPass;
        bool m_bLeaveOutSceneObjects;
        bool m_bThroughIt;
        bool m_bDrawn;
    };
    const SCase c_asCases[] = {
        {"first pass", 0, false, false, true},
        {"translucent pass", 1, false, false, false},
        {"view without scene widgets", 0, true, false, false},
        {"view through the camera", 0, false, true, false},
    };
    for (const SCase& c : c_asCases)
    {
        SCOPED_TRACE(c.m_szName);
        // A new camera for each case, so a box filled by an earlier draw can't hide one that
        // should have stayed empty.
        CSceneCamera& rCamera = Create(false);
        SViewState s;
        s.m_nObjectPass = c.m_nPass;
        s.m_bLeaveOutSceneObjects = c.m_bLeaveOutSceneObjects;
        s.m_pSceneCamera = c.m_bThroughIt ? &rCamera : nullptr;
        s.m_f3dIconScale = 3.0f;
        CCapturedOutput cQuiet(false);
        rCamera.Draw(&s, false);
        const EyeBounds cBox = rCamera.GetBoundingBox();
        if (c.m_bDrawn)
        {
            // The drawn box reaches one icon scale to each side of the camera, hence -3 and 3 for
            // a scale of 3.
            EXPECT_FLOAT_EQ(cBox.vMin.x, -3.0f);
            EXPECT_FLOAT_EQ(cBox.vMax.z, 3.0f);
        }
        else
        {
            // An empty box is inverted, with its minimum above its maximum.
            EXPECT_GT(cBox.vMin.x, cBox.vMax.x) << "the box stays empty";
        }
    }
    // Each kind's widget model is read from the program's data files.
    for (const bool bOrthographic : {false, true})
    {
        SViewState s;
        CCapturedOutput cOutput(false);
        // The draw comes before the question whether this kind has its model; the captured output
        // joins the failure message.
        Create(bOrthographic).Draw(&s, false);
        EXPECT_TRUE(CSceneCamera::HasCameraModel(bOrthographic)) << bOrthographic << " " << cOutput.Text();
    }
    // GL keeps an error flag until it is read, so one check at the end covers all draws above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace
