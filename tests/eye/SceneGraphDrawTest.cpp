/*
 * Checks the drawing side of the scene graph by rendering into an offscreen framebuffer and
 * reading pixels back. The fixture binds that framebuffer and puts GL state and matrices into a
 * known start; a test then sets its view, calls a draw method and samples pixels whose place
 * follows from the view. The depth pick tests rely on state that EyeDisplayObject keeps for the
 * whole class: a pick is begun at a pixel, and after each draw the object just drawn is offered to
 * DepthPickTest, so the order of calls decides the result.
 */
#include "eye/EyeDisplayObject.h"
#include "eye/EyeInput.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"
#include "tests/eye/SceneGraphTestObjects.h"
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Width and height in pixels. A coordinate x in a view of extent e lands at (x + e) / (2e) * 32,
// so x = 0 falls on the boundary between pixels 15 and 16, and pixel 16 lies just right of the
// centre.
constexpr int c_nSize = 32;

using Pixel = std::array<int, 4>;

// Draws into a small framebuffer with colour and depth, with an orthographic view of
// [-extent, extent] on x and y and [-1, 1] on z (depth = (1 - z) / 2).
class SceneGraphDrawTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        // A failed ASSERT leaves just the function it is in, so a fatal failure in the base SetUp
        // has to be checked for here before any GL call is made.
        if (HasFatalFailure())
            return;
        glGenRenderbuffers(2, m_auiRenderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_auiRenderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c_nSize, c_nSize);
        glBindRenderbuffer(GL_RENDERBUFFER, m_auiRenderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, c_nSize, c_nSize);
        glGenFramebuffers(1, &m_uiFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  m_auiRenderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  m_auiRenderbuffers[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, c_nSize, c_nSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetView(1.0);
    }

    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // TearDown also runs after SetUp stopped early; the names are then still 0 and there is
        // nothing to delete.
        if (m_uiFramebuffer != 0)
            glDeleteFramebuffers(1, &m_uiFramebuffer);
        if (m_auiRenderbuffers[0] != 0)
            glDeleteRenderbuffers(2, m_auiRenderbuffers);
        glDisable(GL_DEPTH_TEST);
    }

    static void SetView(double dExtent)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-dExtent, dExtent, -dExtent, dExtent, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    static Pixel ReadPixel(int nX, int nY)
    {
        unsigned char aBytes[4] = {0, 0, 0, 0};
        glReadPixels(nX, nY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aBytes);
        return {aBytes[0], aBytes[1], aBytes[2], aBytes[3]};
    }

    static bool IsYellow(const Pixel& p) { return p[0] > 200 && p[1] > 200 && p[2] < 50; }
    static bool IsBlack(const Pixel& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

    // A quad over the whole view at depth z.
    static void DrawQuad(float fZ, float fLeft = -1.0f)
    {
        glBegin(GL_QUADS);
        glVertex3f(fLeft, -1, fZ);
        glVertex3f(1, -1, fZ);
        glVertex3f(1, 1, fZ);
        glVertex3f(fLeft, 1, fZ);
        glEnd();
    }

    GLuint m_uiFramebuffer = 0;
    GLuint m_auiRenderbuffers[2] = {0, 0};
};
} // namespace

TEST_F(SceneGraphDrawTest, DefaultDrawIsAGreenCubeExceptWhilePicking)
{
    SetView(2.0);
    CTestObject cObject("Cube", false);
    // The picking call comes first, while the buffer is still clear; after the normal draw a black
    // centre could no longer show that nothing was written.
    cObject.Draw(nullptr, true);
    EXPECT_TRUE(IsBlack(ReadPixel(16, 16)));

    cObject.Draw(nullptr, false);
    const Pixel cCentre = ReadPixel(16, 16);
    // Channels are stored as colour * 255: 0.2 gives 51 and 0.5 gives 127.5, which may round
    // either way, hence the tolerance of 1.
    EXPECT_NEAR(cCentre[0], 51, 1);
    EXPECT_EQ(cCentre[1], 255);
    EXPECT_NEAR(cCentre[2], 128, 1);
    // The cube spans [-1, 1] of the [-2, 2] view: the outer quarter stays clear.
    EXPECT_TRUE(IsBlack(ReadPixel(2, 2)));
    EXPECT_TRUE(IsBlack(ReadPixel(29, 16)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGraphDrawTest, BoundingBoxMarksOnlyTheCornersAndRestoresState)
{
    SetView(1.25); // x = -1 falls on pixel 3.2, x = 1 on pixel 28.8
    CTestObject cObject("Box", false);
    cObject.SetBoundingBox(EyeBounds({-1, -1, -0.5f}, {1, 1, 0.5f}));

    glEnable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    cObject.DrawBoundingBox(nullptr, true);
    EXPECT_EQ(ReadPixel(4, 3), (Pixel{0, 0, 0, 0}));

    cObject.DrawBoundingBox(nullptr, false);
    // The saved state is back.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLfloat fLineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &fLineWidth);
    EXPECT_FLOAT_EQ(fLineWidth, 1.0f);
    GLfloat afColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, afColor);
    EXPECT_NEAR(afColor[0], 0.1f, 1e-6f);
    EXPECT_NEAR(afColor[3], 0.4f, 1e-6f);
    glDisable(GL_LIGHTING);

    // Yellow marks near each of the four corners in view (lighting was switched off for them)...
    int nCornerPixels[4] = {0, 0, 0, 0};
    int nMiddlePixels = 0;
    for (int y = 0; y < c_nSize; ++y)
    {
        for (int x = 0; x < c_nSize; ++x)
        {
            if (!IsYellow(ReadPixel(x, y)))
                continue;
            // The marks are 0.2 units long, or 0.2 / 2.5 * 32 = 2.56 pixels, so they reach from
            // 3.2 to about 5.8 and from 28.8 back to about 26.2. The limits 9 and 22 leave room
            // for line width. The index adds 1 for right and 2 for top.
            const bool bLeft = x<9, bRight = x> 22, bBottom = y<9, bTop = y> 22;
            if ((bLeft || bRight) && (bBottom || bTop))
                ++nCornerPixels[(bRight ? 1 : 0) + (bTop ? 2 : 0)];
            else
                ++nMiddlePixels;
        }
    }
    for (int nCorner = 0; nCorner < 4; ++nCorner)
        EXPECT_GT(nCornerPixels[nCorner], 0) << "corner " << nCorner;
    // ...a tenth of the extent long, so the middles of the edges stay clear.
    EXPECT_EQ(nMiddlePixels, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGraphDrawTest, NothingIsDrawnForAnInvalidBoxOrByInputObjects)
{
    SetView(2.0);
    CTestObject cEmpty("Empty", false);
    cEmpty.DrawBoundingBox(nullptr, false);
    CTestInput cInput("Input");
    // A valid box inside the view, so that the blank result comes from the object's kind and not
    // from its bounds.
    cInput.SetBoundingBox(EyeBounds({-1, -1, -1}, {1, 1, 1}));
    cInput.Draw(nullptr, false);
    cInput.DrawBoundingBox(nullptr, false);
    cInput.DrawIcon();
    for (int y = 0; y < c_nSize; y += 3)
        for (int x = 0; x < c_nSize; x += 3)
            ASSERT_TRUE(IsBlack(ReadPixel(x, y))) << x << ", " << y;
}

TEST_F(SceneGraphDrawTest, IconHasAColourPerCorner)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    CTestObject cObject("Icon", false);
    cObject.DrawIcon();
    struct SCase
    {
        int nX, nY;
        Pixel cColor; // nearest corner colour
    };
    const SCase aCases[] = {
        {0, 0, {255, 0, 0, 255}},
        {0, c_nSize - 1, {0, 255, 0, 255}},
        {c_nSize - 1, 0, {0, 0, 255, 255}},
        {c_nSize - 1, c_nSize - 1, {0, 255, 255, 255}},
    };
    for (const SCase& c : aCases)
    {
        // The centre of a corner pixel lies 1/64 of the side in from two edges, so blending with
        // the neighbouring corners moves a channel by about 4 per edge, well within 40.
        const Pixel cPixel = ReadPixel(c.nX, c.nY);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cPixel[i], c.cColor[i], 40) << c.nX << ", " << c.nY << " channel " << i;
    }
}

TEST_F(SceneGraphDrawTest, DepthPickFindsTheNearestObjectDrawn)
{
    // Needed for depth writes as well as comparison: without it the quads would leave the buffer
    // at 1.0 and nothing could be picked.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    CTestObject cMiddle("Middle", false), cBehind("Behind", false), cFront("Front", false),
        cAside("Aside", false);

    EyeDisplayObject::BeginDepthPick(16, 16);
    EXPECT_EQ(EyeDisplayObject::GetPickedObject(), nullptr);
    EXPECT_FLOAT_EQ(EyeDisplayObject::GetPickedDepth(), 1.0f);

    struct SCase
    {
        CTestObject* pObject;
        float fZ;
        float fLeft;
        bool bChanged;
        CTestObject* pPicked;
        float fDepth;
    };
    // The rows build on each other and must stay in this order, as the depth buffer and the pick
    // carry over. Front at z = 0.5 has depth (1 - 0.5) / 2 = 0.25 and beats 0.5, while Behind at
    // 0.75 fails GL_LESS. Aside starts at x = 0.5, which is pixel 24, so pixel 16 keeps its depth.
    const SCase aCases[] = {
        {&cMiddle, 0.0f, -1.0f, true, &cMiddle, 0.5f},
        {&cBehind, -0.5f, -1.0f, false, &cMiddle, 0.5f},
        {&cFront, 0.5f, -1.0f, true, &cFront, 0.25f},
        // In front of everything but not over the picked pixel.
        {&cAside, 0.9f, 0.5f, false, &cFront, 0.25f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pObject->GetName());
        DrawQuad(c.fZ, c.fLeft);
        EXPECT_EQ(EyeDisplayObject::DepthPickTest(c.pObject), c.bChanged);
        EXPECT_EQ(EyeDisplayObject::GetPickedObject(), c.pPicked);
        EXPECT_NEAR(EyeDisplayObject::GetPickedDepth(), c.fDepth, 1e-4f);
    }
    EyeDisplayObject::ClearPickedObject();
    EXPECT_EQ(EyeDisplayObject::GetPickedObject(), nullptr);

    // A new pick starts from the depth now in the buffer.
    EyeDisplayObject::BeginDepthPick(16, 16);
    EXPECT_NEAR(EyeDisplayObject::GetPickedDepth(), 0.25f, 1e-4f);
}

TEST_F(SceneGraphDrawTest, DeletedObjectIsNoLongerThePickedOne)
{
    glEnable(GL_DEPTH_TEST);
    auto pObject = std::make_unique<CTestObject>("Doomed", false);
    EyeDisplayObject::BeginDepthPick(4, 4);
    DrawQuad(0.0f);
    ASSERT_TRUE(EyeDisplayObject::DepthPickTest(pObject.get()));
    ASSERT_EQ(EyeDisplayObject::GetPickedObject(), pObject.get());
    // The pick is shared by the whole class and does not own the object, so destruction has to
    // clear it or GetPickedObject would return a dangling address.
    pObject.reset();
    EXPECT_EQ(EyeDisplayObject::GetPickedObject(), nullptr);
}

TEST_F(SceneGraphDrawTest, DisableClipPlanesTurnsOffAllSix)
{
    // All six are enabled first, since clip planes start disabled and the check below would
    // otherwise prove nothing.
    for (int i = 0; i < 6; ++i)
        glEnable(GL_CLIP_PLANE0 + i);
    EyeDisplayObject::DisableClipPlanes();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + i)) << i;
}
