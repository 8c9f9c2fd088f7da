// A region point's dot drawn offscreen behind a surface that lies in front of it (as the point lies inside
// the scanned mesh): in the view and in the pick pass the dot is in front of everything, so that it shows
// and a click picks it; in the pick pass while the user navigates it keeps its own depth, so that the
// view turns about the surface under the cursor.

#include "tests/generators/conversion/ConversionTestSupport.h"

#include "eye/ViewState.h"
#include "generators/conversion/TopoHelper.h"
#include "support/GLFramebufferTest.h"
#include "support/HeadlessApp.h"

#include <memory>

namespace
{
// The application object with the navigation state a test gives it.
class CNavigatingApp : public CHeadlessApp
{
  public:
    bool IsNavigating(int nKind) override { return nKind == 0 && m_bNavigating; }
    bool m_bNavigating = false;
};

class ConversionHelperDraw : public TGLFramebufferTest<32, true>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<32, true>::SetUp();
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        m_pApp = std::make_unique<CNavigatingApp>();
    }
    void TearDown() override
    {
        m_pApp.reset();
        g_pSysApp = m_pPrevious;
        TGLFramebufferTest<32, true>::TearDown();
    }

    EyeSysApp* m_pPrevious = nullptr;
    std::unique_ptr<CNavigatingApp> m_pApp;
};
} // namespace

TEST_F(ConversionHelperDraw, TheDotStaysInFrontButForThePickWhileNavigating)
{
    ConversionTest::SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 5.0f)));
    CConversionToolsNode* pNode = tree.Converter();
    ASSERT_NE(pNode, nullptr);
    const float afColour[3] = {1.0f, 0.6f, 0.8f};
    CTopoHelper cHelper(pNode, CConversionToolsNode::ePointBottom, 1.0f, afColour);
    SViewState sView;
    sView.m_nObjectPass = 1;
    // The normal draw answers whether the dot shows; the pick pass draws what was last shown.
    cHelper.Draw(&sView, false);
    ASSERT_TRUE(cHelper.WasLastDrawnVisible());

    const struct
    {
        bool bPick;
        bool bNavigating;
        bool bInFront;
    } asCases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.bPick ? "pick pass" : "view") << (c.bNavigating ? ", navigating" : ""));
        // A grey surface at depth 0.25 over the whole view; the dot sits at the origin (depth 0.5).
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
        glBegin(GL_QUADS);
        glVertex3f(-1.0f, -1.0f, -0.5f);
        glVertex3f(1.0f, -1.0f, -0.5f);
        glVertex3f(1.0f, 1.0f, -0.5f);
        glVertex3f(-1.0f, 1.0f, -0.5f);
        glEnd();
        m_pApp->m_bNavigating = c.bNavigating;
        sView.m_bPickRender = c.bPick;
        cHelper.Draw(&sView, c.bPick);
        const std::array<int, 3> anCentre = FramebufferPixel(16, 16);
        const bool bSurface =
            std::all_of(anCentre.begin(), anCentre.end(), [](int n) { return std::abs(n - 128) <= 2; });
        EXPECT_EQ(bSurface, !c.bInFront) << anCentre[0] << ", " << anCentre[1] << ", " << anCentre[2];
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    m_pApp->m_bNavigating = false;
    glDisable(GL_DEPTH_TEST);
}
