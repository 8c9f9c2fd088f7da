/*
 * Draws a bone's marker as two four-sided pyramids that share a ring, sending vertices and one
 * flat normal per face straight to OpenGL.
 */
#include "generators/common/BoneGlyph.h"

#include "platform/OpenGL.h"

namespace
{
void BoneGlyphVertex(const EyeVec3& v)
{
    glVertex3f(v.x, v.y, v.z);
}
} // namespace

// The ring has no base faces because the two pyramids cover each other's open side. The corners
// must run in order around the bone: neighbours in the array become the edges of the faces, and
// their direction decides which way the normals point.
void DrawBoneGlyphFaces(const EyeVec3& vStart, const EyeVec3& vEnd, const EyeVec3 (&aRing)[4])
{
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 4; ++k)
    {
        const EyeVec3& a = aRing[k];
        // The remainder closes the ring: for k = 3 the second corner is corner 0.
        const EyeVec3& b = aRing[(k + 1) % 4];
        // The cross product is not normalized; its length is twice the triangle's area. Lighting
        // that expects unit normals needs OpenGL's own normalizing switched on by the caller.
        const EyeVec3 n0 = (a - vStart).Cross(b - vStart);
        // Set once before the three vertices, since OpenGL keeps the current normal until it is
        // changed.
        glNormal3f(n0.x, n0.y, n0.z);
        BoneGlyphVertex(vStart);
        BoneGlyphVertex(a);
        BoneGlyphVertex(b);
        // Seen from the end point the same ring edge runs the other way round, so a and b are
        // swapped here and in the vertices below. With the order of the first face, this normal
        // would point into the glyph and disagree with the winding.
        const EyeVec3 n1 = (b - vEnd).Cross(a - vEnd);
        glNormal3f(n1.x, n1.y, n1.z);
        BoneGlyphVertex(vEnd);
        BoneGlyphVertex(b);
        BoneGlyphVertex(a);
    }
    glEnd();
}
