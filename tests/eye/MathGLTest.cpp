/*
 * Runs the framework's matrix operations beside the matching OpenGL or GLU call, both from the
 * same starting matrix, and compares all sixteen elements. The fixture keeps the caller's
 * model-view matrix on the stack during a test and clears the lights afterwards. The light tests
 * switch lights on in OpenGL itself and check which one the search answers.
 */
#include "eye/EyeLights.h"
#include "eye/EyeMath.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <string>
#include <vector>

namespace
{
// Reads the model-view matrix OpenGL built; its memory order is the framework's row-major order.
EyeMatrix4 CurrentModelView()
{
    float af[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, af);
    return EyeMatrix4(af);
}

void ExpectMatricesNear(const EyeMatrix4& a, const EyeMatrix4& b, float fTolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], fTolerance) << "element " << i;
}

// A starting matrix that is not the identity, so the order of the products shows.
EyeMatrix4 StartMatrix()
{
    // The last row, 4, -2, 7, 1, holds the translation, in elements 12 to 14 as OpenGL stores it.
    const float af[16] = {1, 0.5f, 0, 0, -0.25f, 2, 0.1f, 0, 0, 0.3f, 1.5f, 0, 4, -2, 7, 1};
    return EyeMatrix4(af);
}
} // namespace

class MathGLTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(StartMatrix().Data());
    }
    void TearDown() override
    {
        // glPopMatrix works on the stack of the current mode, so the mode is set again in case a
        // test changed it.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        EyeDisableAllLights();
        // Read last, so that an error raised by the test or by the pop above, such as a stack
        // underflow, is reported too.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(MathGLTest, RotateAxisMatchesGlRotate)
{
    struct SCase
    {
        EyeVec3 vAxis;
        float fDegrees;
    };
    // The axes have unit length. glRotatef normalises its axis itself, so a longer one would also
    // test how RotateAxis treats length.
    const SCase aCases[] = {{{1, 0, 0}, 30},
                            {{0, 1, 0}, -75},
                            {{0, 0, 1}, 200},
                            {{0, 0.6f, 0.8f}, 40},
                            {{0.267261f, -0.534522f, 0.801784f}, 123}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fDegrees);
        // glRotatef multiplies onto the current matrix; without this load the turns of the cases
        // would add up.
        glLoadMatrixf(StartMatrix().Data());
        glRotatef(c.fDegrees, c.vAxis.x, c.vAxis.y, c.vAxis.z);
        EyeMatrix4 m = StartMatrix();
        m.RotateAxis(c.vAxis, c.fDegrees);
        ExpectMatricesNear(m, CurrentModelView(), 1e-5f);
    }
}

TEST_F(MathGLTest, OrthoMatchesGlOrtho)
{
    glOrtho(-3.0, 5.0, -1.0, 2.0, 0.5, 40.0);
    EyeMatrix4 m = StartMatrix();
    m.Ortho(-3.0f, 5.0f, -1.0f, 2.0f, 0.5f, 40.0f);
    ExpectMatricesNear(m, CurrentModelView(), 1e-5f);
}

TEST_F(MathGLTest, LookAtMatchesGluLookAtForPerpendicularUp)
{
    // With a unit up vector at right angles to the view direction the side vector is already unit
    // length, as gluLookAt makes it.
    gluLookAt(1.0, 2.0, 3.0, 1.0, 2.0, -7.0, 0.0, 1.0, 0.0);
    EyeMatrix4 m = StartMatrix();
    m.LookAt({1, 2, 3}, {1, 2, -7}, {0, 1, 0});
    ExpectMatricesNear(m, CurrentModelView(), 1e-5f);

    glLoadMatrixf(StartMatrix().Data());
    gluLookAt(4.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    EyeMatrix4 cSide = StartMatrix();
    cSide.LookAt({4, 0, 0}, {0, 0, 0}, {0, 0, 1});
    ExpectMatricesNear(cSide, CurrentModelView(), 1e-5f);
}

TEST_F(MathGLTest, FreeLightIsFirstDisabledLight)
{
    struct SCase
    {
        std::vector<int> aEnabled;
        int nExpected;
    };
    const SCase aCases[] = {
        {{}, GL_LIGHT0},
        {{0, 1}, GL_LIGHT2},
        {{1, 2}, GL_LIGHT0},
        {{0, 1, 2, 3, 4, 5, 7}, GL_LIGHT6},
    };
    for (const SCase& c : aCases)
    {
        // Lights left on by the previous case would change the answer.
        EyeDisableAllLights();
        for (int n : c.aEnabled)
            glEnable(GL_LIGHT0 + n);
        CCapturedOutput output(false);
        // The lowest disabled light is wanted, not the one after the last enabled: with 1 and 2
        // on, the answer is light 0. Finding one must print nothing.
        EXPECT_EQ(EyeGetFreeLight(), c.nExpected);
        EXPECT_EQ(output.Text(), "");
    }
}

TEST_F(MathGLTest, AllLightsOnWarnsAndAnswersMinusOne)
{
    for (int i = 0; i < 8; ++i)
        glEnable(GL_LIGHT0 + i);
    CCapturedOutput output(false);
    EXPECT_EQ(EyeGetFreeLight(), -1);
    EXPECT_EQ(output.Text(), "<warning>More than 8 lights active at once is not supported.\n");

    EyeDisableAllLights();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    // The search follows OpenGL's present state: once the lights are off, the earlier failure has
    // no effect.
    EXPECT_EQ(EyeGetFreeLight(), GL_LIGHT0);
}
