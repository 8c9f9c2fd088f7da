// The overlays of the bake stitch of the stitch-styles sample (a bake on its tube mesh), seen down the
// stitch's axis: the lines that show where its loop starts and which way it runs, the tubes of the region
// it captured from its parent and the edges of the child's surface projected onto the patch.

#include "tests/generators/stitch/StitchStylesSample.h"

#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"

#include <GL/glu.h>

#include <functional>

namespace
{
constexpr int c_nDrawSize = 128;

class StitchDrawBake : public TGLFramebufferTest<c_nDrawSize>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nDrawSize>::SetUp();
        m_pBake = StitchTest::OpenStylesSampleBake(m_cApp, m_cDocument);
        ASSERT_NE(m_pBake, nullptr);
        ASSERT_TRUE(m_pBake->m_bValidPosition);
        LookAt(m_pBake->m_mFrame.GetRow(2), m_pBake->m_mFrame.GetRow(1));
    }
    // An orthographic view onto the stitch's centre from along vFrom, a square of three radii across.
    void LookAt(const EyeVec3& vFrom, const EyeVec3& vUp)
    {
        const EyeVec3 C = m_pBake->m_vCenter;
        const EyeVec3 E = C + vFrom * 50.0f;
        m_fHalf = 1.5 * m_pBake->m_fStitchRadius;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-m_fHalf, m_fHalf, -m_fHalf, m_fHalf, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(E.x, E.y, E.z, C.x, C.y, C.z, vUp.x, vUp.y, vUp.z);
        glGetDoublev(GL_MODELVIEW_MATRIX, m_adModelview);
        glGetDoublev(GL_PROJECTION_MATRIX, m_adProjection);
    }
    void TearDown() override
    {
        if (m_pBake != nullptr && m_pBake->GetGenerator() != nullptr)
            m_pBake->GetGenerator()->SetSelected(false);
        TGLFramebufferTest<c_nDrawSize>::TearDown();
    }
    CTreeModel& Model() { return m_cDocument.m_cTreeModel; }

    void Clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
    }
    int CountPixels(const std::function<bool(int, int, int)>& fnIs)
    {
        std::vector<unsigned char> v(4 * c_nDrawSize * c_nDrawSize);
        glReadPixels(0, 0, c_nDrawSize, c_nDrawSize, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
        int n = 0;
        for (size_t i = 0; i < v.size(); i += 4)
            n += fnIs(v[i], v[i + 1], v[i + 2]) ? 1 : 0;
        return n;
    }
    // Whether anything was drawn within a pixel of where the point shows.
    bool LitNear(const EyeVec3& p)
    {
        const GLint anViewport[4] = {0, 0, c_nDrawSize, c_nDrawSize};
        GLdouble x = 0.0, y = 0.0, z = 0.0;
        if (gluProject(p.x, p.y, p.z, m_adModelview, m_adProjection, anViewport, &x, &y, &z) != GL_TRUE)
            return false;
        for (int j = static_cast<int>(y) - 1; j <= static_cast<int>(y) + 1; ++j)
            for (int i = static_cast<int>(x) - 1; i <= static_cast<int>(x) + 1; ++i)
            {
                if (i < 0 || j < 0 || i >= c_nDrawSize || j >= c_nDrawSize)
                    continue;
                const std::array<int, 3> a = FramebufferPixel(i, j);
                if (std::max({a[0], a[1], a[2]}) > 100)
                    return true;
            }
        return false;
    }

    TestSupport::CSampleReadApp m_cApp;
    CTreeDocument m_cDocument;
    CStitchNode* m_pBake = nullptr;
    double m_fHalf = 1.0;
    GLdouble m_adModelview[16] = {};
    GLdouble m_adProjection[16] = {};
};
} // namespace

// The two lines from the centre point at the loop's first two vertices (so show where it starts and which
// way it runs) and reach a quarter of the radius beyond it.
TEST_F(StitchDrawBake, TheLoopAngleLinesPointAtTheLoopsFirstTwoVertices)
{
    SStitchLodData& rData = m_pBake->m_LodData;
    ASSERT_GT(rData.m_vStitchLoop.size(), 8u);
    // Without the big dots of the cut points round the loop, which would hide the lines.
    std::vector<EyeVec3> vCutPoints;
    vCutPoints.swap(rData.m_vSecondCutPoints);
    Clear();
    m_pBake->DrawLoops(rData);
    vCutPoints.swap(rData.m_vSecondCutPoints);
    const EyeVec3 C = m_pBake->m_vCenter;
    const EyeVec3 Z = m_pBake->m_mFrame.GetRow(2);
    const float R = m_pBake->m_fStitchRadius;
    // The point at r stitch radii from the centre toward p, in the stitch's plane.
    auto Toward = [&](const EyeVec3& p, float r)
    {
        EyeVec3 u = p - C;
        u = u - Z * u.Dot(Z);
        u.Normalize();
        return C + u * (r * R);
    };
    const std::vector<SSkinVertex>& v = rData.m_vStitchLoop;
    const struct
    {
        const char* szName;
        EyeVec3 vPoint;
        bool bLit;
    } asCases[] = {{"past the first vertex", Toward(v[0].m_vPosition, 1.15f), true},
                   {"past the second vertex", Toward(v[1].m_vPosition, 1.15f), true},
                   {"opposite the first vertex", Toward(C * 2.0f - v[0].m_vPosition, 1.15f), false},
                   {"a quarter of the loop on", Toward(v[v.size() / 4].m_vPosition, 1.15f), false},
                   {"beyond the lines' end", Toward(v[0].m_vPosition, 1.4f), false}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(LitNear(c.vPoint), c.bLit);
    }
}

// Selected, on a parent that still awaits its bake, the stitch shows the tubes of the region it captured;
// the model's edge flag adds the edges of the child's surface projected onto the patch.
TEST_F(StitchDrawBake, TheCapturedRegionAndTheEdgesOfTheProjectedSkinShow)
{
    ASSERT_GT(m_pBake->m_vecRegionSlices.size(), 1u);
    ASSERT_GT(m_pBake->m_aBakeSkins[0].m_uiNumIndices, 0u);
    CNode* pParent = m_pBake->GetParentNode();
    ASSERT_NE(pParent, nullptr);
    ASSERT_TRUE(pParent->HasNoAnchors());
    CGenerator* pGenerator = m_pBake->GetGenerator();
    pGenerator->SetSelected(true);
    // From the side: the captured region runs along the stitch's axis.
    LookAt(m_pBake->m_mFrame.GetRow(0), m_pBake->m_mFrame.GetRow(2));
    // The region's tubes are pink, lighter where the blend region lies over them.
    auto IsPink = [](int r, int g, int b) { return r > 200 && b > 150 && g > 100 && r > g + 30; };
    auto IsLit = [](int r, int g, int b) { return std::max({r, g, b}) > 20; };
    Clear();
    m_pBake->DrawNode(false, 0, 0, nullptr);
    const int nPink = CountPixels(IsPink);
    const int nWithout = CountPixels(IsLit);
    EXPECT_GT(nPink, 40);
    Model().m_uiDrawFlags |= 0x100u;
    Clear();
    m_pBake->DrawNode(false, 0, 0, nullptr);
    Model().m_uiDrawFlags &= ~0x100u;
    EXPECT_GT(CountPixels(IsLit), nWithout + 20);

    // As a cut stitch it captures no region.
    m_pBake->m_nStyle = CStitchNode::eStyleCut;
    Clear();
    m_pBake->DrawNode(false, 0, 0, nullptr);
    m_pBake->m_nStyle = CStitchNode::eStyleBake;
    EXPECT_LT(CountPixels(IsPink), nPink / 20);
}
