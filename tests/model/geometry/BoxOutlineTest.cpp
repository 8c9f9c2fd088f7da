// The outline of an axis-aligned box as OpenGL lines.

#include "model/geometry/BoxOutline.h"

#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
class CBoxOutlineTest : public CGLTest
{
};

TEST_F(CBoxOutlineTest, DrawsTheTwelveEdgesOfTheBox)
{
    // Feedback mode returns the line segments OpenGL was given, in window coordinates of an
    // orthographic view that maps [-10, 10] onto a 20 x 20 viewport.
    std::vector<GLfloat> vBuffer(1024);
    glViewport(0, 0, 20, 20);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
    glRenderMode(GL_FEEDBACK);
    const float afLow[3] = {-1, -2, -3};
    const float afHigh[3] = {4, 5, 6};
    DrawBoxOutline(afLow, afHigh);
    const GLint nValues = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    ASSERT_GT(nValues, 0);

    // Each segment: a token, then two points of (x, y, z). Collect them as sorted corner pairs in box
    // coordinates.
    std::set<std::pair<std::vector<float>, std::vector<float>>> setEdges;
    for (GLint i = 0; i < nValues;)
    {
        const GLfloat fToken = vBuffer[static_cast<size_t>(i)];
        ASSERT_TRUE(fToken == GL_LINE_TOKEN || fToken == GL_LINE_RESET_TOKEN);
        std::vector<float> a, b;
        for (int k = 0; k < 3; ++k)
        {
            a.push_back(vBuffer[static_cast<size_t>(i + 1 + k)]);
            b.push_back(vBuffer[static_cast<size_t>(i + 4 + k)]);
        }
        // Window x, y back to scene units; window depth z (0..1) back to scene z (-(z*20-10)).
        auto ToScene = [](std::vector<float>& v)
        {
            v[0] = std::round(v[0] - 10.0f);
            v[1] = std::round(v[1] - 10.0f);
            v[2] = std::round(-(v[2] * 20.0f - 10.0f));
        };
        ToScene(a);
        ToScene(b);
        setEdges.insert(std::minmax(a, b));
        i += 7;
    }
    EXPECT_EQ(setEdges.size(), 12u);
    for (const auto& rEdge : setEdges)
    {
        // Every edge runs along one axis between the two corners' values.
        int nDifferent = 0;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(rEdge.first[k] == afLow[k] || rEdge.first[k] == afHigh[k]);
            EXPECT_TRUE(rEdge.second[k] == afLow[k] || rEdge.second[k] == afHigh[k]);
            nDifferent += rEdge.first[k] != rEdge.second[k] ? 1 : 0;
        }
        EXPECT_EQ(nDifferent, 1);
    }
}
} // namespace
