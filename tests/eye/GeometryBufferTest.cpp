/*
 * Checks how separate vertex arrays are packed into one interleaved OpenGL buffer object, and how
 * the same arrays are drawn in immediate mode. A test fills the arrays, sets the component counts,
 * and then either calls FinishVertices and inspects stride, offsets and bytes, or calls Draw and
 * counts primitives in feedback mode. FinishVertices packs only while the application allows
 * buffered rendering, so the packing tests first create a scoped application. Successful packing
 * empties the arrays, and drawing from them afterwards needs a refill. The fixture resets matrices
 * and polygon state so that the feedback counts depend on the data alone.
 */
#include "eye/EyeGeometryBuffer.h"
#include "platform/OpenGL.h"
#include "support/GlFeedback.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"
#include "tests/eye/RenderTestApp.h"
#include <cstring>
#include <vector>

namespace
{
// The bytes are copied instead of shifted, so red comes first in memory on machines of either byte
// order. The integer value itself differs between them and should not be compared with a constant.
uint32_t PackColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    const unsigned char aucBytes[4] = {r, g, b, a};
    uint32_t uiColor = 0;
    std::memcpy(&uiColor, aucBytes, 4);
    return uiColor;
}

// A buffer of two vertices with 3-component positions, colours and normals.
void FillTwoVertices(EyeImmediateModeBuffer& cBuffer)
{
    // Packed, one of these vertices takes 12 bytes of position, 4 of colour and 12 of normal. That
    // is a stride of 28 and 56 bytes for both, the numbers the tests below rely on.
    cBuffer.SetCoordSize(3);
    cBuffer.GetPositions() = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f}; // inside the view
    cBuffer.GetColors() = {PackColor(10, 20, 30, 40), PackColor(50, 60, 70, 80)};
    cBuffer.GetNormals() = {0, 0, 1, 0, 1, 0};
}

// Returns the first nBytes of a buffer object as the driver holds them. The binding is set to 0
// afterwards, so a caller must not expect an earlier GL_ARRAY_BUFFER binding to survive.
std::vector<unsigned char> ReadBuffer(GLuint uiName, int nBytes)
{
    std::vector<unsigned char> aBytes(size_t(std::max(nBytes, 0)));
    glBindBuffer(GL_ARRAY_BUFFER, uiName);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, nBytes, aBytes.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return aBytes;
}

// The offset counts bytes, not floats, and four bytes must remain after it. Copying avoids reading
// a float through a pointer that may be misaligned.
float FloatAt(const std::vector<unsigned char>& a, size_t nOffset)
{
    float f = 0.0f;
    std::memcpy(&f, a.data() + nOffset, 4);
    return f;
}

// Also expects Draw to return true, so it does not suit a draw that is meant to fail. Primitives
// outside the view volume are clipped away and missing from the counts.
SFeedback DrawWithFeedback(EyeImmediateModeBuffer& cBuffer, int nPrimitive)
{
    return Feedback([&] { EXPECT_TRUE(cBuffer.Draw(nPrimitive)); });
}

class GeometryBufferTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the calls below need a current OpenGL
        // context.
        CGLTest::SetUp();
        // Everything visible in feedback: identity matrices, no culling.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        // In line or point mode, feedback would report polygons as lines or points and the polygon
        // counts would be wrong.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
};
} // namespace

TEST_F(GeometryBufferTest, PackedStrideAndOffsets)
{
    // One input combination with the layout expected from it. An offset of -1 means that the
    // attribute takes no room in the vertex.
    struct SCase
    {
        const char* szName;
        int nCoords;
        bool bColors, bNormals;
        int anTexSizes[8];   // sizes of the texture-coordinate arrays
        bool abTexValues[8]; // which of them hold values
        int nStride;
        int anOffsets[11]; // position, colour, normal, texture coordinates 0..7
    };
    // Attributes are laid out in a fixed order without gaps, and absent ones are skipped. With
    // texture coordinates 0 and 3, positions fill bytes 0 to 11, normals 12 to 23, set 0 with two
    // floats 24 to 31, and set 3 with four floats 32 to 47, which gives a stride of 48. A texture
    // array counts only if it has both a size and values.
    const SCase asCases[] = {
        {"positions, colours, normals",
         3,
         true,
         true,
         {},
         {},
         28,
         {0, 12, 16, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"a sized texture array without values adds nothing",
         3,
         true,
         true,
         {2},
         {false},
         28,
         {0, 12, 16, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"texture coordinates 0 and 3",
         3,
         false,
         true,
         {2, 0, 0, 4},
         {true, false, false, true},
         12 + 12 + 8 + 16,
         {0, -1, 12, 24, -1, -1, 32, -1, -1, -1, -1}},
        {"four-component positions and a colour",
         4,
         true,
         false,
         {},
         {},
         20,
         {0, 16, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"values without a size add nothing",
         3,
         false,
         false,
         {0, 1},
         {true, true},
         16,
         {0, -1, -1, -1, 12, -1, -1, -1, -1, -1, -1}},
        {"all eight texture arrays",
         3,
         false,
         false,
         {1, 2, 3, 4, 1, 2, 3, 4},
         {true, true, true, true, true, true, true, true},
         12 + 4 * 20,
         {0, -1, -1, 12, 16, 24, 36, 52, 56, 64, 76}},
    };
    CScopedRenderApp cApp;
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        EyeImmediateModeBuffer cBuffer(200);
        const int nVertices = 3;
        cBuffer.SetCoordSize(sCase.nCoords);
        for (int i = 0; i < nVertices * sCase.nCoords; ++i)
            cBuffer.GetPositions().push_back(float(i));
        if (sCase.bColors)
            cBuffer.GetColors().assign(nVertices, PackColor(1, 2, 3, 4));
        if (sCase.bNormals)
            cBuffer.GetNormals().assign(3 * nVertices, 0.5f);
        for (int k = 0; k < 8; ++k)
        {
            cBuffer.SetTexCoordSize(k, sCase.anTexSizes[k]);
            // Four floats per vertex are enough for the largest size. For smaller sizes the array
            // holds more than needed, and the surplus must affect neither the stride nor the
            // vertex count.
            if (sCase.abTexValues[k])
                cBuffer.GetTexCoords(k).assign(size_t(nVertices) * 4, float(k));
        }
        cBuffer.FinishVertices();
        EXPECT_EQ(cBuffer.GetStride(), sCase.nStride);
        for (int a = 0; a < 11; ++a)
            EXPECT_EQ(cBuffer.GetAttributeOffset(a), sCase.anOffsets[a]) << "attribute " << a;
        // The size is an exact multiple of the stride, so no padding follows the last vertex.
        EXPECT_EQ(cBuffer.GetBufferSize(), sCase.nStride * nVertices);
        EXPECT_NE(cBuffer.GetVertexBufferName(), 0u);
        EXPECT_EQ(cBuffer.GetVertexCount(), nVertices);
        EXPECT_TRUE(cBuffer.GetPositions().empty());
    }
    EXPECT_TRUE(cApp->m_aFailures.empty());
}

TEST_F(GeometryBufferTest, PackedVerticesInterleaveTheArrays)
{
    CScopedRenderApp cApp;
    EyeImmediateModeBuffer cBuffer(200);
    FillTwoVertices(cBuffer);
    cBuffer.SetTexCoordSize(1, 2);
    cBuffer.GetTexCoords(1) = {0.25f, 0.75f, 0.5f, 1.0f};
    // Read before packing, because the test later checks that emptying the array does not release
    // its memory.
    const size_t nReserved = cBuffer.GetPositions().capacity();
    cBuffer.FinishVertices();
    // Two texture floats join the usual 28 bytes, giving 12 + 4 + 12 + 8 = 36. Vertex 1 therefore
    // starts at byte 36.
    ASSERT_EQ(cBuffer.GetStride(), 36);
    ASSERT_NE(cBuffer.GetVertexBufferName(), 0u);
    // Once the upload has succeeded, the vertices live in the buffer object and no second copy is
    // kept in main memory.
    EXPECT_EQ(cBuffer.GetCpuCopy(), nullptr);

    const auto aBytes = ReadBuffer(cBuffer.GetVertexBufferName(), cBuffer.GetBufferSize());
    const float afVertex0[3] = {0.125f, 0.25f, 0.375f}, afVertex1[3] = {0.5f, 0.625f, 0.75f};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(FloatAt(aBytes, 4 * c), afVertex0[c]);
        EXPECT_EQ(FloatAt(aBytes, 36 + 4 * c), afVertex1[c]);
    }
    // Within a vertex the colour starts at 12, the normal at 16 and the texture coordinates at 28.
    // Adding 36 reaches the same attribute of vertex 1, so its normal y is at 36 + 16 + 4 = 56.
    const unsigned char aucColor1[4] = {50, 60, 70, 80};
    EXPECT_EQ(0, std::memcmp(aBytes.data() + 36 + 12, aucColor1, 4)) << "colour bytes in memory order";
    EXPECT_EQ(FloatAt(aBytes, 36 + 16 + 4), 1.0f) << "normal y of vertex 1";
    EXPECT_EQ(FloatAt(aBytes, 28), 0.25f);
    EXPECT_EQ(FloatAt(aBytes, 36 + 28 + 4), 1.0f);

    // The arrays are empty but keep their room; the count is that of the finished vertices.
    EXPECT_TRUE(cBuffer.GetPositions().empty());
    EXPECT_TRUE(cBuffer.GetColors().empty());
    EXPECT_TRUE(cBuffer.GetTexCoords(1).empty());
    EXPECT_EQ(cBuffer.GetPositions().capacity(), nReserved);
    EXPECT_EQ(cBuffer.GetVertexCount(), 2);

    // Refilling and finishing again replaces the buffer object.
    const GLuint uiFirst = cBuffer.GetVertexBufferName();
    // Only positions are refilled. The other arrays were emptied by the first pass, so they no
    // longer count and the stride drops from 36 to 12.
    cBuffer.GetPositions() = {7, 8, 9};
    cBuffer.FinishVertices();
    EXPECT_EQ(cBuffer.GetVertexCount(), 1);
    EXPECT_EQ(cBuffer.GetStride(), 12);
    EXPECT_EQ(cBuffer.GetBufferSize(), 12);
    // The driver may hand out the freed name again for the new buffer. The old name may thus still
    // be valid, but only if it is the current one.
    EXPECT_FALSE(glIsBuffer(uiFirst) && uiFirst != cBuffer.GetVertexBufferName());
    // Byte 8 is the third float of the single vertex, its z value.
    EXPECT_EQ(FloatAt(ReadBuffer(cBuffer.GetVertexBufferName(), 12), 8), 9.0f);
}

TEST_F(GeometryBufferTest, WithoutBufferedRenderingNothingIsPacked)
{
    CScopedRenderApp cApp;
    cApp->m_bBufferedRendering = false;
    EyeImmediateModeBuffer cBuffer(10);
    FillTwoVertices(cBuffer);
    EXPECT_EQ(cBuffer.GetVertexCount(), 2);
    cBuffer.FinishVertices();
    EXPECT_EQ(cBuffer.GetVertexCount(), 2);
    EXPECT_EQ(cBuffer.GetPositions().size(), 6u);
    EXPECT_EQ(cBuffer.GetColors().size(), 2u);
    EXPECT_EQ(cBuffer.GetVertexBufferName(), 0u);
    // The stride stays at its initial -1 because the layout is never computed when packing is
    // refused.
    EXPECT_EQ(cBuffer.GetStride(), -1);
    EXPECT_EQ(cBuffer.GetAttributeOffset(EyeGeometryBuffer::eAttributePosition), -1);

    // So the arrays are still drawn in immediate mode.
    cBuffer.GetIndices() = {0, 1};
    // Kind 3 draws separate lines, so the two indices give exactly one.
    EXPECT_EQ(DrawWithFeedback(cBuffer, 3).nLines, 1);
}

TEST_F(GeometryBufferTest, AFailureDuringPackingKeepsTheVerticesOnTheCpu)
{
    // Buffered rendering is lost between the upload and the end of the call, as when the
    // application turns it off after a failed allocation.
    CScopedRenderApp cApp;
    cApp->m_nTrueAnswersLeft = 2;
    EyeImmediateModeBuffer cBuffer;
    FillTwoVertices(cBuffer);
    cBuffer.FinishVertices();
    ASSERT_NE(cBuffer.GetCpuCopy(), nullptr);
    // The copy has the packed layout, two vertices of 28 bytes each, so vertex 1 begins at byte
    // 28.
    EXPECT_EQ(cBuffer.GetBufferSize(), 56);
    float afFirst[3]; // the second vertex's position
    std::memcpy(afFirst, cBuffer.GetCpuCopy() + 28, 12);
    EXPECT_EQ(afFirst[0], 0.5f);
    EXPECT_EQ(afFirst[2], 0.75f);
    EXPECT_TRUE(cBuffer.GetPositions().empty());
}

TEST_F(GeometryBufferTest, MissingPositionSizeOnlyWarns)
{
    CScopedRenderApp cApp;
    EyeImmediateModeBuffer cBuffer;
    FillTwoVertices(cBuffer);
    // This call does more than check. It computes the count while the size is still 3; once the
    // size is 0, no count can be derived from the positions, and packing goes on with the 2 found
    // here.
    EXPECT_EQ(cBuffer.GetVertexCount(), 2);
    cBuffer.SetCoordSize(0);
    CCapturedOutput cOutput(false);
    cBuffer.FinishVertices();
    // The whole text is compared, including the spelling of the class name and the final newline.
    EXPECT_EQ(
        cOutput.Text(),
        "<warning> COrvImmediateModeBuffer::FinishVertices, m_nMaxCoordSize < 1, cannot run sanity test\n");
    // The count of the last computation; colours and normals only.
    EXPECT_EQ(cBuffer.GetStride(), 16);
    EXPECT_EQ(cBuffer.GetAttributeOffset(EyeGeometryBuffer::eAttributePosition), -1);
    EXPECT_EQ(cBuffer.GetAttributeOffset(EyeGeometryBuffer::eAttributeColor), 0);
    EXPECT_EQ(cBuffer.GetBufferSize(), 32);

    // An empty buffer is not packed at all.
    EyeImmediateModeBuffer cEmpty;
    cEmpty.SetCoordSize(3);
    cEmpty.FinishVertices();
    EXPECT_EQ(cEmpty.GetVertexBufferName(), 0u);
    EXPECT_EQ(cEmpty.GetStride(), -1);
}

TEST_F(GeometryBufferTest, VertexCountComesFromThePositions)
{
    EyeImmediateModeBuffer cBuffer;
    EXPECT_EQ(cBuffer.GetVertexCount(), 0);
    EXPECT_EQ(cBuffer.GetCoordSize(), 0);
    EXPECT_EQ(cBuffer.GetStride(), -1);
    // The maximum size is simply stored and has no influence on the vertex count.
    cBuffer.SetMaxCoordSize(10000);
    EXPECT_EQ(cBuffer.GetMaxCoordSize(), 10000);
    cBuffer.GetPositions() = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(cBuffer.GetVertexCount(), 0) << "no component count yet";
    // The count is a whole-number division that ignores leftovers: seven floats give 2 vertices of
    // three components, or 3 vertices of two.
    cBuffer.SetCoordSize(3);
    EXPECT_EQ(cBuffer.GetVertexCount(), 2);
    cBuffer.SetCoordSize(2);
    EXPECT_EQ(cBuffer.GetVertexCount(), 3);
    // No indices: nothing drawn, still true.
    SFeedback s = DrawWithFeedback(cBuffer, 0);
    EXPECT_EQ(s.nPoints, 0);
    // The qualified name bypasses the virtual override and reaches the base version, which draws
    // nothing and returns false.
    EXPECT_FALSE(static_cast<EyeGeometryBuffer&>(cBuffer).EyeGeometryBuffer::Draw(0));
}

TEST_F(GeometryBufferTest, PrimitiveKinds)
{
    EyeImmediateModeBuffer cBuffer;
    cBuffer.SetCoordSize(3);
    // Five points of a convex fan, all inside the view.
    cBuffer.GetPositions() = {0, 0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0, -0.25f, 0.25f, 0};
    // Five indices make the kinds distinguishable. A strip or fan gives 5 - 2 = 3 triangles,
    // separate triangles give 1 with two vertices left over, and an open line strip has one
    // segment fewer than a loop.
    cBuffer.GetIndices() = {0, 1, 2, 3, 4};
    struct SCase
    {
        int nKind;
        int nPoints, nLines, nPolygons;
    };
    const SCase asCases[] = {
        {0, 5, 0, 0}, // points
        {1, 0, 4, 0}, // line strip
        {2, 0, 5, 0}, // line loop
        {3, 0, 2, 0}, // lines (the fifth vertex is left over)
        {4, 0, 0, 3}, // triangle strip
        {5, 0, 0, 3}, // triangle fan
        {6, 0, 0, 1}, // triangles
        {9, 0, 0, 1}, // unknown kinds draw triangles
        {-1, 0, 0, 1},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.nKind);
        // The arrays are not consumed by drawing, so the same buffer serves all kinds in turn.
        const SFeedback s = DrawWithFeedback(cBuffer, sCase.nKind);
        EXPECT_EQ(s.nPoints, sCase.nPoints);
        EXPECT_EQ(s.nLines, sCase.nLines);
        EXPECT_EQ(s.nPolygons, sCase.nPolygons);
    }
    // Quads and quad strips cover four vertices with one face (reported as one quad or two
    // triangles), never the one triangle of kind 6.
    for (int nKind : {7, 8})
    {
        SCOPED_TRACE(nKind);
        const SFeedback s = DrawWithFeedback(cBuffer, nKind);
        EXPECT_TRUE((s.nPolygons == 1 && s.nPolygonVertices == 4) ||
                    (s.nPolygons == 2 && s.nPolygonVertices == 6))
            << s.nPolygons << " polygons, " << s.nPolygonVertices << " vertices";
    }
    // GL errors stay recorded until queried, so one check here covers all the draws above,
    // including those with unknown kinds.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryBufferTest, DrawSendsEveryAttributeOfEachVertex)
{
    EyeImmediateModeBuffer cBuffer;
    FillTwoVertices(cBuffer);
    cBuffer.SetTexCoordSize(0, 2);
    cBuffer.GetTexCoords(0) = {0.1f, 0.2f, 0.3f, 0.4f};
    cBuffer.SetTexCoordSize(7, 1);
    cBuffer.GetTexCoords(7) = {5.0f, 6.0f};
    // Texture set k is sent as generic attribute 8 + k, so set 2 would appear in attribute 10. The
    // -1 values placed there below reveal any write.
    cBuffer.SetTexCoordSize(2, 5); // no such size: nothing is sent
    cBuffer.GetTexCoords(2) = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    glVertexAttrib4f(10, -1, -1, -1, -1);
    // Vertex 1 last: its values stay current after the draw.
    cBuffer.GetIndices() = {0, 1};
    // Positions must be sent last for each vertex, since that call emits it with the attributes
    // current at that moment.
    EXPECT_EQ(DrawWithFeedback(cBuffer, 0).nPoints, 2);
    GLfloat af[4];
    glGetVertexAttribfv(3, GL_CURRENT_VERTEX_ATTRIB, af);
    // Colour bytes arrive normalised to the range 0 to 1, so red 50 of vertex 1 reads as 50 / 255.
    EXPECT_FLOAT_EQ(af[0], 50 / 255.0f);
    EXPECT_FLOAT_EQ(af[3], 80 / 255.0f);
    glGetVertexAttribfv(2, GL_CURRENT_VERTEX_ATTRIB, af);
    EXPECT_EQ(af[1], 1.0f);
    EXPECT_EQ(af[2], 0.0f);
    glGetVertexAttribfv(8, GL_CURRENT_VERTEX_ATTRIB, af);
    EXPECT_FLOAT_EQ(af[0], 0.3f);
    EXPECT_FLOAT_EQ(af[1], 0.4f);
    glGetVertexAttribfv(15, GL_CURRENT_VERTEX_ATTRIB, af);
    // Set 7 has a single component, the 6 of vertex 1. GL fills the missing second component with
    // 0.
    EXPECT_EQ(af[0], 6.0f);
    EXPECT_EQ(af[1], 0.0f);
    glGetVertexAttribfv(10, GL_CURRENT_VERTEX_ATTRIB, af);
    EXPECT_EQ(af[0], -1.0f);

    // Positions of other sizes than 3 or 4 emit no vertex.
    cBuffer.SetCoordSize(2);
    EXPECT_EQ(DrawWithFeedback(cBuffer, 0).nPoints, 0);
    cBuffer.SetCoordSize(4);
    // The positions are replaced to suit the new size: two vertices of x, y, z and w, with w = 1
    // so that they stay inside the view.
    cBuffer.GetPositions() = {0, 0, 0, 1, 0.5f, 0.5f, 0, 1};
    EXPECT_EQ(DrawWithFeedback(cBuffer, 0).nPoints, 2);
    // Indices past the end of the arrays send nothing.
    cBuffer.GetIndices() = {0, 5, -3, 1};
    EXPECT_EQ(DrawWithFeedback(cBuffer, 0).nPoints, 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryBufferTest, DestructionDeletesTheBufferObject)
{
    // Declared before the buffer's scope, so the application is still registered when the buffer
    // is destroyed. It also permits buffered rendering, without which there would be no buffer
    // object to delete.
    CScopedRenderApp cApp;
    GLuint uiName = 0;
    {
        EyeImmediateModeBuffer cBuffer;
        FillTwoVertices(cBuffer);
        cBuffer.FinishVertices();
        uiName = cBuffer.GetVertexBufferName();
        // Stops the test if no buffer object exists, because the check after the scope would then
        // pass without proving anything.
        ASSERT_TRUE(glIsBuffer(uiName));
    }
    EXPECT_FALSE(glIsBuffer(uiName));
}
