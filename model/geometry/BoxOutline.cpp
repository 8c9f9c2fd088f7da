/*
 * Draws a box in immediate mode from two opposite corners, given in either order, with an OpenGL
 * context current on the calling thread.
 */
#include "model/geometry/BoxOutline.h"

#include "platform/OpenGL.h"

#include <initializer_list>

void DrawBoxOutline(const float afCorner0[3], const float afCorner1[3])
{
    const float* a = afCorner0;
    const float* b = afCorner1;
    for (const float z : {a[2], b[2]})
    {
        glBegin(GL_LINE_LOOP);
        glVertex3f(a[0], a[1], z);
        glVertex3f(b[0], a[1], z);
        glVertex3f(b[0], b[1], z);
        glVertex3f(a[0], b[1], z);
        glEnd();
    }
    glBegin(GL_LINES);
    // Same corner order as the loops; each corner gives one edge parallel to z.
    const float afCornersXY[4][2] = {{a[0], a[1]}, {b[0], a[1]}, {b[0], b[1]}, {a[0], b[1]}};
    for (const auto& rCorner : afCornersXY)
    {
        glVertex3f(rCorner[0], rCorner[1], a[2]);
        glVertex3f(rCorner[0], rCorner[1], b[2]);
    }
    glEnd();
}
