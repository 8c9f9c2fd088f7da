// The stitch's overlays in the viewport on a round upright trunk: the status icon chosen by edit mode and
// placement (the files in the data folder are the painted pictures), the ring rays of a fit that missed some
// rays or all of them, and what an overlay pass draws in a small framebuffer for a failed, a placed and a
// hidden stitch.

#include "tests/generators/stitch/StitchTestModel.h"

#include "eye/EyeImage.h"
#include "eye/ViewState.h"
#include "generators/stitch/StitchIcons.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"

namespace
{
// Stands in for the application while it lives, answering the edit mode it is given.
class CStitchDrawApp : public EyeSysApp
{
  public:
    CStitchDrawApp() : EyeSysApp(Detach(this)) {}
    ~CStitchDrawApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_pPrevious->GetWindMode(); }
    std::string GetApplicationFolder() override { return m_pPrevious->GetApplicationFolder(); }
    int GetEditMode() override { return m_nEditMode; }
    int m_nEditMode = 0;

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};

struct SStitchDrawAppHolder
{
    CStitchDrawApp m_cApp;
};

struct SDrawModel : SStitchDrawAppHolder, SStitchedChildModel
{
};

constexpr int c_nStitchDrawSize = 32;

float Distance(const EyeVec3& a, const EyeVec3& b)
{
    return (a - b).Length();
}
} // namespace

TEST(StitchDraw, TheStatusIconFollowsTheEditModeAndThePlacement)
{
    SDrawModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    const struct
    {
        int32_t nMode;
        bool bValid;
        const char* szFile;
    } asCases[] = {{0, true, "/../app_data/generator_stitch_node_good.tga"},
                   {0, false, "/../app_data/generator_stitch_node_bad.tga"},
                   {1, true, "/../app_data/generator_stitch_node_good_node.tga"},
                   {1, false, "/../app_data/generator_stitch_node_bad_node.tga"},
                   {2, false, "/../app_data/generator_stitch_node_bad_node.tga"}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.szFile);
        r.m_bValidPosition = c.bValid;
        EXPECT_STREQ(r.GetStatusIconFile(c.nMode), c.szFile);
    }
}

TEST(StitchDraw, TheDataFolderHoldsThePaintedIcons)
{
    for (const SStitchIcon& rIcon : GetStitchIcons())
    {
        SCOPED_TRACE(rIcon.m_szFile);
        EyeImage cFile;
        ASSERT_TRUE(
            cFile.Load((g_pSysApp->GetApplicationFolder() + "/../app_data/" + rIcon.m_szFile).c_str(), 1));
        ASSERT_EQ(cFile.GetChannels(), 4);
        ASSERT_EQ(cFile.GetWidth(), c_nStitchIconSize);
        ASSERT_EQ(cFile.GetHeight(), c_nStitchIconSize);
        const QImage cPainted = PaintStitchIcon(rIcon.m_nPicture);
        const unsigned char* p = cFile.GetPixels();
        // Rows may be stored either way up: compare alpha against the painting in both orders.
        size_t nSame = 0, nFlipped = 0, nRed = 0, nGreen = 0;
        for (int y = 0; y < c_nStitchIconSize; ++y)
            for (int x = 0; x < c_nStitchIconSize; ++x)
            {
                const unsigned char* q = p + 4 * (y * c_nStitchIconSize + x);
                nSame += std::abs(q[3] - qAlpha(cPainted.pixel(x, y))) <= 2 ? 1 : 0;
                nFlipped +=
                    std::abs(q[3] - qAlpha(cPainted.pixel(x, c_nStitchIconSize - 1 - y))) <= 2 ? 1 : 0;
                if (q[3] > 128)
                {
                    // The image's channel order aside: red is the bright one of the outer two.
                    nRed += std::max(q[0], q[2]) > 150 && std::min(q[0], q[2]) < 100 && q[1] < 100 ? 1 : 0;
                    nGreen += q[1] > 150 && std::max(q[0], q[2]) < 100 ? 1 : 0;
                }
            }
        EXPECT_EQ(std::max(nSame, nFlipped), static_cast<size_t>(c_nStitchIconSize * c_nStitchIconSize));
        // The good pictures are green, the bad ones red, the kind icons neither (the editor tints them).
        const bool bGood = rIcon.m_nPicture == 2 || rIcon.m_nPicture == 4;
        const bool bBad = rIcon.m_nPicture == 3 || rIcon.m_nPicture == 5;
        EXPECT_EQ(nGreen > 200, bGood) << nGreen;
        EXPECT_EQ(nRed > 200, bBad) << nRed;
    }
}

TEST(StitchDraw, RingRaysShowHitsGreenAndMissesRedThinnedWhenAllMissed)
{
    SDrawModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_EQ(r.m_vecRing.size(), 32u);
    ASSERT_EQ(r.m_nRingMisses, 0);
    const EyeVec3 C = r.m_vCenter;
    const float L = tree.Trunk()->GetLength();
    float fReach = 0.0f;
    for (const SStitchRingPoint& p : r.m_vecRing)
        fReach = std::max(fReach, Distance(p.m_vPosition, C));
    ASSERT_NEAR(fReach, 1.0f, 0.02f);

    // Two rays missed: every ray drawn, the misses red out to 1.1 of the farthest hit.
    for (int i : {3, 7})
    {
        r.m_vecRing[static_cast<size_t>(i)].m_bHit = false;
        r.m_vecRing[static_cast<size_t>(i)].m_vPosition =
            C + (r.m_vecRing[static_cast<size_t>(i)].m_vPosition - C) * L;
    }
    r.m_nRingMisses = 2;
    std::vector<CStitchNode::SOverlaySegment> v = r.GetRingRaySegments();
    ASSERT_EQ(v.size(), 32u);
    EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const auto& s) { return !s.m_bHit; }), 2);
    for (size_t i = 0; i < v.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Distance(v[i].m_vFrom, C), 0.1f * fReach, 1e-4f);
        if (v[i].m_bHit)
            EXPECT_LT(Distance(v[i].m_vTo, r.m_vecRing[i].m_vPosition), 1e-5f);
        else
            EXPECT_NEAR(Distance(v[i].m_vTo, C), 1.1f * fReach, 1e-4f);
    }

    // Every ray missed: every third one, without the first, red, 1.1 x 5 x 0.005 of the trunk's length out.
    for (SStitchRingPoint& p : r.m_vecRing)
        p.m_bHit = false;
    r.m_nRingMisses = 32;
    v = r.GetRingRaySegments();
    ASSERT_EQ(v.size(), 3u);
    const float a = 0.005f * L;
    for (const auto& s : v)
    {
        EXPECT_FALSE(s.m_bHit);
        EXPECT_NEAR(Distance(s.m_vFrom, C), a, 1e-4f);
        EXPECT_NEAR(Distance(s.m_vTo, C), 1.1f * 5.0f * a, 1e-4f);
    }
}

// Each way a stitch fails shows the bad icon with its message; the rays tell a ring that missed from a band
// that could not be built.
TEST(StitchDraw, EachFailureShowsTheBadIconAndItsRays)
{
    const struct
    {
        const char* szName;
        std::function<void(CStitchNode&)> fnBreak;
        int32_t nMessage;
        size_t nGreen;
        size_t nRed;
    } asCases[] = {
        {"placed", [](CStitchNode&) {}, -1, 32, 0},
        {"moved off the trunk", [](CStitchNode& r) { r.m_fGizmoOffset = 100.0f; }, 70, 0, 3},
        // The band's middle rings stand above the trunk's open end, where their rays meet no trunk.
        {"reaching past the trunk's end",
         [](CStitchNode& r)
         {
             auto* pSegments = static_cast<CSplineProperty*>(
                 r.GetGenerator()->FindProperty("Band Region:Geometry:Segments"));
             pSegments->SetValue(4.0f);
             r.GetGenerator()->EyePropertyContainer::Update();
             r.m_fGizmoOffset = 7.95f;
         },
         77, 32, 0},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.szName);
        SDrawModel tree;
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        c.fnBreak(r);
        r.Invalidate();
        ASSERT_TRUE(tree.Compute());
        const bool bFailed = c.nMessage >= 0;
        EXPECT_EQ(r.m_bValidPosition, !bFailed);
        if (bFailed)
            EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, c.nMessage));
        EXPECT_STREQ(r.GetStatusIconFile(0), bFailed ? "/../app_data/generator_stitch_node_bad.tga"
                                                     : "/../app_data/generator_stitch_node_good.tga");
        EXPECT_STREQ(r.GetStatusIconFile(1), bFailed ? "/../app_data/generator_stitch_node_bad_node.tga"
                                                     : "/../app_data/generator_stitch_node_good_node.tga");
        const std::vector<CStitchNode::SOverlaySegment> v = r.GetRingRaySegments();
        const size_t nGreen =
            static_cast<size_t>(std::count_if(v.begin(), v.end(), [](const auto& s) { return s.m_bHit; }));
        EXPECT_EQ(nGreen, c.nGreen);
        EXPECT_EQ(v.size() - nGreen, c.nRed);
    }
}

using StitchDrawPass = TGLFramebufferTest<c_nStitchDrawSize>;

TEST_F(StitchDrawPass, AFailedStitchShowsRedRaysAPlacedOneGreenAHiddenOneNothing)
{
    SDrawModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    // Seen from above, the ring's plane filling the framebuffer.
    const EyeVec3 C = r.m_vCenter;
    auto Draw = [&](int& rnRed, int& rnGreen)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(C.x - 1.5, C.x + 1.5, C.y - 1.5, C.y + 1.5, -100.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        r.DrawNode(false, 0, 0, nullptr);
        std::vector<unsigned char> v(4 * c_nStitchDrawSize * c_nStitchDrawSize);
        glReadPixels(0, 0, c_nStitchDrawSize, c_nStitchDrawSize, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
        rnRed = rnGreen = 0;
        for (size_t i = 0; i < v.size(); i += 4)
        {
            rnRed += v[i] > 100 && v[i + 1] < 60 && v[i + 2] < 60 ? 1 : 0;
            rnGreen += v[i + 1] > 100 && v[i] < 60 && v[i + 2] < 60 ? 1 : 0;
        }
    };
    int nRed = 0, nGreen = 0;
    // Placed, in node editing, not selected: its ring rays in green.
    tree.m_cApp.m_nEditMode = 1;
    ASSERT_TRUE(r.m_bValidPosition);
    Draw(nRed, nGreen);
    EXPECT_GT(nGreen, 20);
    EXPECT_EQ(nRed, 0);
    // Generator editing without a selection: nothing.
    tree.m_cApp.m_nEditMode = 0;
    Draw(nRed, nGreen);
    EXPECT_EQ(nGreen + nRed, 0);
    // Failed (every ray missed), its generator selected: red rays only.
    for (SStitchRingPoint& p : r.m_vecRing)
        p.m_bHit = false;
    r.m_nRingMisses = 32;
    r.m_bValidPosition = false;
    tree.pStitches->SetSelected(true);
    Draw(nRed, nGreen);
    EXPECT_GT(nRed, 0);
    EXPECT_EQ(nGreen, 0);
    // A hidden generator shows nothing of its stitch.
    tree.pStitches->SetHidden(true);
    Draw(nRed, nGreen);
    EXPECT_EQ(nGreen + nRed, 0);
    tree.pStitches->SetHidden(false);
    tree.pStitches->SetSelected(false);
}

namespace
{
// Looks down the world's z axis at a square of half width h round p, filling the view record the overlays
// draw from (view's right along x, up along y).
SViewState LookDownAt(const EyeVec3& p, double h, int nSize)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(p.x - h, p.x + h, p.y - h, p.y + h, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SViewState s;
    s.m_afRight[0] = 1.0f;
    s.m_afRight[1] = s.m_afRight[2] = 0.0f;
    s.m_afUp[1] = 1.0f;
    s.m_afUp[0] = s.m_afUp[2] = 0.0f;
    glGetDoublev(GL_MODELVIEW_MATRIX, s.m_adModelview);
    glGetDoublev(GL_PROJECTION_MATRIX, s.m_adProjection);
    s.m_anViewport[2] = s.m_anViewport[3] = nSize;
    return s;
}

// The framebuffer's pixels as RGBA bytes, after one overlay pass of the stitch.
std::vector<unsigned char> DrawOverlays(CStitchNode& r, const SViewState* pView, int nSize)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    r.DrawNode(false, 0, 0, const_cast<SViewState*>(pView));
    std::vector<unsigned char> v(4 * static_cast<size_t>(nSize * nSize));
    glReadPixels(0, 0, nSize, nSize, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
    return v;
}

int CountPixels(const std::vector<unsigned char>& v, const std::function<bool(int, int, int)>& fnIs)
{
    int n = 0;
    for (size_t i = 0; i < v.size(); i += 4)
        n += fnIs(v[i], v[i + 1], v[i + 2]) ? 1 : 0;
    return n;
}

bool IsGreen(int r, int g, int b)
{
    return g > 100 && r < 60 && b < 60;
}
} // namespace

// Generator editing without a selection still shows each stitch's icon, unless the model hides the icons
// of unselected stitches; a selected one shows it either way.
TEST_F(StitchDrawPass, TheStatusIconShowsInGeneratorEditingUnlessUnselectedIconsAreHidden)
{
    SDrawModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    tree.m_cApp.m_nEditMode = 0;
    const SViewState sView = LookDownAt(r.m_vCenter, 1.5, c_nStitchDrawSize);
    const struct
    {
        const char* szName;
        bool bHide;
        bool bSelected;
        bool bShown;
    } asCases[] = {{"unselected", false, false, true},
                   {"unselected, icons of unselected stitches hidden", true, false, false},
                   {"selected, icons of unselected stitches hidden", true, true, true}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.szName);
        tree.model.m_bHideUnselectedStitchIcons = c.bHide;
        tree.pStitches->SetSelected(c.bSelected);
        // The good icon is green; nothing else of a placed stitch is green in generator editing.
        const int nGreen = CountPixels(DrawOverlays(r, &sView, c_nStitchDrawSize), IsGreen);
        if (c.bShown)
            EXPECT_GT(nGreen, c_nStitchDrawSize * c_nStitchDrawSize / 8);
        else
            EXPECT_EQ(nGreen, 0);
    }
    tree.pStitches->SetSelected(false);
    tree.model.m_bHideUnselectedStitchIcons = false;
}
