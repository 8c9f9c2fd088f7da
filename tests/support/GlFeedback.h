/*
 * Runs a draw callback in OpenGL's feedback mode and decodes the returned floats, where each
 * primitive is a token followed by its vertices. A context must be current, and overflow or an
 * unknown token is reported as a test failure.
 */
#pragma once
// Counts what a draw sends through OpenGL's feedback mode: points, lines, polygons and the polygons'
// vertices, read from the buffer in the given layout (GL_2D or GL_3D).
#include "platform/OpenGL.h"
#include <functional>
#include <gtest/gtest.h>
#include <vector>

struct SFeedback
{
    int nPoints = 0, nLines = 0, nPolygons = 0, nPolygonVertices = 0;
};

inline SFeedback Feedback(const std::function<void()>& fDraw, GLenum eLayout = GL_3D)
{
    const GLint nVertexFloats = eLayout == GL_2D ? 2 : 3;
    std::vector<GLfloat> aValues(1 << 16);
    glFeedbackBuffer(GLsizei(aValues.size()), eLayout, aValues.data());
    glRenderMode(GL_FEEDBACK);
    fDraw();
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow; the loop is then skipped and all counts stay zero.
    const GLint nValues = glRenderMode(GL_RENDER);
    EXPECT_GE(nValues, 0) << "feedback buffer overflow";
    SFeedback s;
    for (GLint i = 0; i < nValues;)
    {
        const GLint nToken = GLint(aValues[size_t(i++)]);
        if (nToken == GL_POINT_TOKEN)
        {
            ++s.nPoints;
            i += nVertexFloats;
        }
        else if (nToken == GL_LINE_TOKEN || nToken == GL_LINE_RESET_TOKEN)
        {
            ++s.nLines;
            i += 2 * nVertexFloats;
        }
        else if (nToken == GL_POLYGON_TOKEN)
        {
            // A polygon carries its own vertex count: a GL_3D triangle takes 1 + 1 + 3 * 3 = 11
            // floats.
            const GLint nCount = GLint(aValues[size_t(i++)]);
            ++s.nPolygons;
            s.nPolygonVertices += nCount;
            i += nVertexFloats * nCount;
        }
        else
        {
            ADD_FAILURE() << "unexpected feedback token " << nToken;
            break;
        }
    }
    return s;
}
