/*
 * Checks how a batch merges skins into one index array and one byte array of vertices, and how it
 * then draws them with OpenGL. The first tests need no graphics: they append, reserve, set or
 * clear skins and compare counts, bounds, capacities and the ranges written back into the skins.
 * The later ones run in a fixture with its own application object, a small framebuffer and a
 * shader program, and judge uploads and draws by reading back buffers and pixels. That application
 * object decides whether buffer objects may be used, and a reported failure turns them off, which
 * sends later draws to client memory. Skins must outlive the batch calls that use them, because a
 * single-skin batch refers to its skin and reserved copies are written after the reservation.
 */
#include "model/geometry/GpuBatch.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A skin of axis-aligned quads or triangles with a colour, texture coordinates from the position
// and its bounds set.
std::unique_ptr<CSkin> MakeBatchTestSkin(const std::vector<EyeVec3>& vPositions, const std::vector<uint32_t>& vIndices,
                                const std::vector<uint32_t>& vQuads = {}, uint32_t uiColor = 0xffffffffu)
{
    auto pSkin = std::make_unique<CSkin>();
    pSkin->ResizeVertices(static_cast<uint32_t>(vPositions.size()));
    EyeBounds cBounds;
    for (size_t i = 0; i < vPositions.size(); i++)
    {
        SSkinVertex sVertex;
        sVertex.m_vPosition = vPositions[i];
        // Maps positions from -1..1 onto 0..1, so a rectangle that fills the frame also spans the
        // whole texture range.
        sVertex.m_vTexCoords = EyeVec2(vPositions[i].x * 0.5f + 0.5f, vPositions[i].y * 0.5f + 0.5f);
        sVertex.m_uiColor = uiColor;
        pSkin->m_pVertices[i] = sVertex;
        SSkinVertexExtra sExtra;
        // The first component differs per vertex, so a test can tell whose side record was read:
        // vertex 2 gets (9, -1).
        sExtra.m_vAltCoords = EyeVec2(7.0f + static_cast<float>(i), -1.0f);
        pSkin->m_pVertexExtras[i] = sExtra;
        cBounds.Include(vPositions[i]);
    }
    // The bounds are stored by hand here, and the batch tests expect merged bounds that match
    // them.
    pSkin->m_cBounds = cBounds;
    pSkin->ResizeTriangleIndices(static_cast<uint32_t>(vIndices.size()));
    for (size_t i = 0; i < vIndices.size(); i++)
        pSkin->m_pIndices[i] = vIndices[i];
    // Without quads the quad indices stay untouched. That matters because a skin that has quads
    // contributes those to a batch instead of its triangles.
    if (!vQuads.empty())
    {
        pSkin->ResizeQuadIndices(static_cast<uint32_t>(vQuads.size()));
        for (size_t i = 0; i < vQuads.size(); i++)
            pSkin->m_pQuadIndices[i] = vQuads[i];
    }
    return pSkin;
}

// A rectangle from (x0, y0) to (x1, y1) as two triangles, optionally with its quad as well.
std::unique_ptr<CSkin> MakeRectangle(float x0, float y0, float x1, float y1, uint32_t uiColor,
                                     bool bQuads = false, bool bTriangles = true)
{
    std::vector<uint32_t> vTriangles;
    if (bTriangles)
        vTriangles = {0, 1, 2, 0, 2, 3};
    // Corners run counter-clockwise from (x0, y0) when x1 and y1 are the larger values. The two
    // triangles share the diagonal from corner 0 to corner 2, and the quad uses the same four
    // vertices.
    return MakeBatchTestSkin({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, vTriangles,
                    bQuads ? std::vector<uint32_t>{0, 1, 2, 3} : std::vector<uint32_t>{}, uiColor);
}

// n vertices along a line and the given number of triangle indices over them.
std::unique_ptr<CSkin> MakeStrip(uint32_t uiVertices, uint32_t uiIndices)
{
    // The vertices zigzag between y = 0 and y = 1, and the indices wrap around when there are more
    // of them than vertices: 10 vertices and 12 indices give 0 to 9, then 0 and 1. At least one
    // vertex is required if indices are asked for, since the count is the divisor.
    std::vector<EyeVec3> vPositions;
    for (uint32_t i = 0; i < uiVertices; i++)
        vPositions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    std::vector<uint32_t> vIndices;
    for (uint32_t i = 0; i < uiIndices; i++)
        vIndices.push_back(i % uiVertices);
    return MakeBatchTestSkin(vPositions, vIndices);
}

std::vector<unsigned char> VertexBytes(const CGpuBatch& c)
{
    // A plain vector of the used bytes lets a test compare two batches by length and content in
    // one expectation.
    return std::vector<unsigned char>(c.m_aVertices.begin(), c.m_aVertices.end());
}

// Reads a merged vertex in place, at 164 bytes per vertex. The reference points into the batch's
// storage, so an append that reallocates the bytes leaves it dangling.
const SSkinVertex& BatchVertex(const CGpuBatch& c, uint32_t uiIndex)
{
    return *reinterpret_cast<const SSkinVertex*>(c.m_aVertices.data() + static_cast<size_t>(uiIndex) * 164);
}

constexpr uint32_t k_uiRed = 0xff0000ffu; // bytes R, G, B, A from the lowest
// Pixel() returns the same packing, so a vertex colour can be compared directly with what was
// drawn.
constexpr uint32_t k_uiGreen = 0xff00ff00u;
} // namespace

// Filling and counting (no OpenGL) ---------------------------------------------------------------

TEST(GpuBatchTest, NewBatchIsEmptyWithReserves)
{
    CGpuBatch c(1024, 1024);
    EXPECT_EQ(c.m_nKind, 0);
    EXPECT_EQ(c.m_pSkin, nullptr);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_GE(c.m_aIndices.capacity(), 1024u);
    // The vertex reserve is given in vertices but held in bytes: 1024 vertices are 167,936 bytes.
    EXPECT_GE(c.m_aVertices.capacity(), 1024u * 164u);
    EXPECT_EQ(c.m_cBounds, EyeBounds());
    // Modes are OpenGL primitive numbers: 4 is GL_TRIANGLES, and 7, expected for skins with quads,
    // is GL_QUADS.
    EXPECT_EQ(c.m_eMode, 4u);
    EXPECT_FALSE(c.m_bDrawAsLines);
    EXPECT_EQ(c.m_uiIndexBuffer, 0u);
    EXPECT_EQ(c.m_uiVertexBuffer, 0u);
    EXPECT_EQ(c.m_uiEdgeBuffer, 0u);
    EXPECT_EQ(c.m_nPickIndex, 0);
    EXPECT_EQ(c.m_nMaterialRecord, -1);
    for (const SBatchHighlightList& s : c.m_aHighlightLists)
    {
        EXPECT_TRUE(s.m_vIndices.empty());
        EXPECT_EQ(s.m_uiBuffer, 0u);
        EXPECT_EQ(s.m_nBoneCount, 0);
        EXPECT_EQ(s.m_nProxyCount, 0);
    }
    EXPECT_EQ(c.GetIndexCount(), 0u);
    EXPECT_EQ(c.GetVertexCount(), 0u);
    EXPECT_EQ(c.GetVisiblePrimitiveCount(), 0);
}

TEST(GpuBatchTest, AppendOffsetsIndicesAndRecordsRanges)
{
    CGpuBatch c(1024, 1024);
    auto pFirst = MakeStrip(100, 30);
    c.AppendSkin(pFirst.get(), 1, false);
    auto pSecond = MakeStrip(10, 12);
    c.AppendSkin(pSecond.get(), 2, false);

    EXPECT_EQ(c.GetVertexCount(), 110u);
    EXPECT_EQ(c.GetIndexCount(), 42u);
    EXPECT_EQ(c.m_nSkinCount, 2);
    EXPECT_EQ(c.m_eMode, 4u);
    EXPECT_FALSE(c.IsEmpty());
    // The first skin brought 100 vertices and 30 indices, so the second skin's index i lands at
    // position 30 + i and its value is raised by 100.
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(c.m_aIndices[30 + i], pSecond->m_pIndices[i] + 100);
    // Ranges are half-open and are written into the skin itself. The second skin's start equals
    // the first one's end, 30 for indices and 100 for vertices.
    EXPECT_EQ(pFirst->m_uiBatchIndexStart, 0u);
    EXPECT_EQ(pFirst->m_uiBatchIndexEnd, 30u);
    EXPECT_EQ(pFirst->m_uiBatchVertexStart, 0u);
    EXPECT_EQ(pFirst->m_uiBatchVertexEnd, 100u);
    EXPECT_EQ(pSecond->m_uiBatchIndexStart, 30u);
    EXPECT_EQ(pSecond->m_uiBatchIndexEnd, 42u);
    EXPECT_EQ(pSecond->m_uiBatchVertexStart, 100u);
    EXPECT_EQ(pSecond->m_uiBatchVertexEnd, 110u);

    // The vertices are the skins' own, with their pick indices.
    EXPECT_EQ(BatchVertex(c, 5).m_vPosition, pFirst->m_pVertices[5].m_vPosition);
    // The pick index passed to the append is stamped on the skin's vertices; vertex 103 of the
    // batch is vertex 3 of the second skin and carries 2.
    EXPECT_EQ(BatchVertex(c, 5).m_uiPickIndex, 1u);
    EXPECT_EQ(BatchVertex(c, 103).m_vPosition, pSecond->m_pVertices[3].m_vPosition);
    EXPECT_EQ(BatchVertex(c, 103).m_uiPickIndex, 2u);

    // The bounds hold both skins.
    EXPECT_EQ(c.m_cBounds.vMin, EyeVec3(0, 0, 0));
    // The x limit comes from the first strip's vertex 99; the second reaches just 9. The y limit
    // is the odd vertices' 1.
    EXPECT_EQ(c.m_cBounds.vMax, EyeVec3(99, 1, 0));
}

TEST(GpuBatchTest, AltCoordsReplaceTheBinormal)
{
    CGpuBatch c(16, 16);
    auto pSkin = MakeStrip(3, 3);
    c.AppendSkin(pSkin.get(), 0, true);
    // Alternative coordinates travel in the binormal's x and y with z set to 0. Vertex 2 has 7 + 2
    // = 9 and -1.
    EXPECT_EQ(BatchVertex(c, 2).m_vBinormal, EyeVec3(9, -1, 0));
    CGpuBatch cPlain(16, 16);
    cPlain.AppendSkin(pSkin.get(), 0, false);
    // The same skin goes into a second batch without the flag, so this also demands that the first
    // append left the skin's own binormal as it was.
    EXPECT_EQ(BatchVertex(cPlain, 2).m_vBinormal, EyeVec3(0, 1, 0));
}

TEST(GpuBatchTest, ModeFollowsTheSkinAppendedLast)
{
    CGpuBatch c(16, 16);
    auto pTriangles = MakeRectangle(0, 0, 1, 1, k_uiRed);
    // This skin holds six triangle indices as well as four quad indices, which shows that the
    // quads win when both exist.
    auto pQuads = MakeRectangle(2, 0, 3, 1, k_uiGreen, true);
    c.AppendSkin(pTriangles.get(), 0, false);
    c.AppendSkin(pQuads.get(), 0, false);
    EXPECT_EQ(c.m_eMode, 7u);
    // A skin with quads contributes its quads, offset like triangles.
    ASSERT_EQ(c.GetIndexCount(), 10u);
    EXPECT_EQ(std::vector<uint32_t>(c.m_aIndices.begin() + 6, c.m_aIndices.end()),
              (std::vector<uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(pQuads->m_uiBatchIndexStart, 6u);
    EXPECT_EQ(pQuads->m_uiBatchIndexEnd, 10u);
    c.AppendSkin(pTriangles.get(), 0, false);
    // The mode is one value for the whole batch and is overwritten by the append, so a triangle
    // skin after a quad skin turns it back to 4.
    EXPECT_EQ(c.m_eMode, 4u);
}

TEST(GpuBatchTest, VisiblePrimitiveCount)
{
    struct SCase
    {
        const char* pszName;
        uint32_t uiIndices;
        bool bQuads;
        int32_t nPrimitiveCount;
        int32_t nHidden;
        int32_t nExpected;
    };
    // Worked values: 36 / 3 = 12 triangles minus 2 hidden is 10; an explicit count of 20 replaces
    // the 12 and leaves 18; 8 / 4 = 2 quads minus 1 is 1; 12 / 3 = 4 with nothing hidden. A
    // primitive count of 0 means the count is derived from the indices.
    const SCase aCases[] = {
        {"triangles minus hidden", 36, false, 0, 2, 10},
        {"explicit primitive count", 36, false, 20, 2, 18},
        {"quads", 8, true, 0, 1, 1},
        {"nothing hidden", 12, false, 0, 0, 4},
    };
    for (const SCase& t : aCases)
    {
        CGpuBatch c(64, 64);
        std::unique_ptr<CSkin> pSkin;
        if (t.bQuads)
            pSkin = MakeBatchTestSkin({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {},
                             std::vector<uint32_t>(t.uiIndices, 0));
        else
            pSkin = MakeStrip(4, t.uiIndices);
        c.AppendSkin(pSkin.get(), 0, false);
        c.m_nPrimitiveCount = t.nPrimitiveCount;
        c.m_nHiddenPrimitives = t.nHidden;
        EXPECT_EQ(c.GetVisiblePrimitiveCount(), t.nExpected) << t.pszName;
    }

    // Another mode counts nothing but the hidden primitives.
    CGpuBatch cLines(16, 16);
    auto pSkin = MakeStrip(4, 12);
    cLines.AppendSkin(pSkin.get(), 0, false);
    cLines.m_eMode = 1; // GL_LINES
    cLines.m_nHiddenPrimitives = 3;
    // The twelve indices count as 0 primitives in this mode, and 0 - 3 is not clamped, so callers
    // can receive a negative count.
    EXPECT_EQ(cLines.GetVisiblePrimitiveCount(), -3);
}

TEST(GpuBatchTest, SingleSkinBatchIsAViewOfTheSkin)
{
    CGpuBatch c(16, 16);
    auto pSkin = MakeRectangle(0, 0, 1, 2, k_uiRed, true);
    pSkin->m_vAnchor = EyeVec3(1, 2, 3);
    // Sets a reference instead of merging: the counts, mode and bounds below come from the skin
    // while the batch's own arrays remain empty.
    c.SetSkin(pSkin.get(), false);
    EXPECT_EQ(c.m_pSkin, pSkin.get());
    EXPECT_EQ(c.m_nSkinCount, 1);
    EXPECT_EQ(c.m_eMode, 7u);
    EXPECT_EQ(c.GetIndexCount(), 4u);
    EXPECT_EQ(c.GetVertexCount(), 4u);
    // Four quad indices make one quad; the skin's six triangle indices are not counted.
    EXPECT_EQ(c.GetVisiblePrimitiveCount(), 1);
    // The skin's own vertices were prepared in place: anchor, pick index 0, occlusion from the side record.
    EXPECT_EQ(pSkin->m_pVertices[2].m_vAnchor, EyeVec3(1, 2, 3));
    EXPECT_EQ(pSkin->m_pVertices[2].m_uiPickIndex, 0u);
    EXPECT_EQ(c.m_cBounds.vMax, EyeVec3(1, 2, 0));
    // Merged arrays stay empty, so the batch counts as empty for merging purposes.
    EXPECT_TRUE(c.IsEmpty());

    auto pTriangles = MakeRectangle(0, 0, 1, 1, k_uiRed);
    CGpuBatch cTriangles(16, 16);
    cTriangles.SetSkin(pTriangles.get(), false);
    EXPECT_EQ(cTriangles.m_eMode, 4u);
    cTriangles.m_nHiddenPrimitives = 1;
    // Six triangle indices are two triangles, less the one hidden.
    EXPECT_EQ(cTriangles.GetVisiblePrimitiveCount(), 1);

    // Appending leaves single-skin mode.
    cTriangles.AppendSkin(pTriangles.get(), 0, false);
    // Leaving single-skin mode drops the reference without merging the skin it pointed to: the
    // count is the appended 6, not 12.
    EXPECT_EQ(cTriangles.m_pSkin, nullptr);
    EXPECT_EQ(cTriangles.GetIndexCount(), 6u);
}

TEST(GpuBatchTest, CopyIndexRange)
{
    CGpuBatch c(16, 16);
    auto pSkin = MakeStrip(10, 12);
    c.AppendSkin(pSkin.get(), 0, false);
    // The value already present shows that the copy appends to the vector and does not replace its
    // contents.
    std::vector<uint32_t> v = {99};
    c.CopyIndexRange(v, 3, 6);
    EXPECT_EQ(v, (std::vector<uint32_t>{99, 3, 4, 5}));
    // An empty range, a reversed one and one whose end lies past the 12 indices add nothing. The
    // last is refused as a whole and not cut down to the two indices that exist.
    c.CopyIndexRange(v, 5, 5);
    c.CopyIndexRange(v, 6, 3);
    c.CopyIndexRange(v, 10, 13);
    EXPECT_EQ(v.size(), 4u);
    // An end equal to the index count is still valid, so the last two indices are added and the
    // size goes from 4 to 6.
    c.CopyIndexRange(v, 10, 12);
    EXPECT_EQ(v.size(), 6u);
}

TEST(GpuBatchTest, ClearKeepsCapacityModeAndFlags)
{
    CGpuBatch c(16, 4);
    auto pSkin = MakeRectangle(0, 0, 1, 1, k_uiRed, true);
    c.AppendSkin(pSkin.get(), 0, false);
    c.m_nStatistic0 = 3;
    c.m_nStatistic1 = 4;
    c.m_nPrimitiveCount = 5;
    c.m_nHiddenPrimitives = 1;
    c.m_bDrawAsLines = true;
    c.m_uiUploadedIndexCount = 4;
    // Taken after the append, so it includes any growth. Keeping it through Clear() lets a refill
    // reuse the storage, and uploaded buffers are sized by this capacity.
    const size_t uiCapacity = c.m_aVertices.capacity();
    c.Clear();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.m_aVertices.capacity(), uiCapacity);
    EXPECT_GE(c.m_aIndices.capacity(), 16u);
    EXPECT_EQ(c.m_cBounds, EyeBounds());
    EXPECT_EQ(c.m_nStatistic0, 0);
    EXPECT_EQ(c.m_nStatistic1, 0);
    EXPECT_EQ(c.m_nPrimitiveCount, 0);
    EXPECT_EQ(c.m_nSkinCount, 0);
    EXPECT_EQ(c.m_nHiddenPrimitives, 0);
    EXPECT_EQ(c.m_uiUploadedIndexCount, 0u);
    // The quad mode survives from the skin appended before, so code that reads the mode of a
    // cleared batch sees the old one until the next append.
    EXPECT_EQ(c.m_eMode, 7u);
    EXPECT_TRUE(c.m_bDrawAsLines);
}

TEST(GpuBatchTest, VertexBytesGrowByDoubling)
{
    CGpuBatch c(16, 1024);
    auto pSkin = MakeStrip(1500, 3);
    c.AppendSkin(pSkin.get(), 0, false);
    // The reserve is doubled until the data fits: 1500 vertices exceed 1024, giving 2048.
    EXPECT_EQ(c.m_aVertices.capacity(), 2048u * 164u);
    EXPECT_EQ(c.m_aVertices.size(), 1500u * 164u);
    auto pMore = MakeStrip(3000, 3);
    c.AppendSkin(pMore.get(), 0, false);
    // Now 4500 vertices are needed. Doubling 2048 gives 4096, still too few, so it goes on to
    // 8192.
    EXPECT_EQ(c.m_aVertices.capacity(), 8192u * 164u);

    // Without a reserve the bytes grow to exactly what is needed.
    CGpuBatch cNone(0, 0);
    // A reserve of zero has nothing to double, so this path must still make room for the 1500
    // vertices.
    cNone.AppendSkin(pSkin.get(), 0, false);
    EXPECT_EQ(cNone.m_aVertices.size(), 1500u * 164u);
    EXPECT_EQ(cNone.GetVertexCount(), 1500u);
}

// Reserving skins and writing them later, by a team of threads, gives the batch that appending them
// one by one gives: the same bytes, indices, capacities, bounds, mode and recorded skin ranges.
TEST(GpuBatchTest, TeamFillEqualsSerialFill)
{
    struct SSkinCase
    {
        uint32_t m_uiVertices;
        uint32_t m_uiIndices;
        bool m_bQuads;
        int m_nBatch;       // which of the two batches the skin goes into
        int m_nSkin;        // which skin: a number seen before lists the same skin again
        uint32_t m_uiPick;
    };
    struct SCase
    {
        const char* m_szName;
        std::vector<SSkinCase> m_vSkins;
        bool m_bAltCoords;
        int m_nThreads;
    };
    // Forty skins of varied size, alternating between the two batches, with quads in one of five.
    // Unequal sizes make a wrong offset show up in the byte comparison.
    std::vector<SSkinCase> vLarge;
    for (int i = 0; i < 40; i++)
        vLarge.push_back({static_cast<uint32_t>(300 + 97 * (i % 7)), static_cast<uint32_t>(6 * (50 + i)),
                          (i % 5) == 1, i % 2, i, static_cast<uint32_t>(1000 + i)});
    // Past the caches (above 8 MB of vertices), with skins of every length so that they start at
    // every alignment in the batch.
    std::vector<SSkinCase> vHuge;
    for (int i = 0; i < 40; i++)
        vHuge.push_back({static_cast<uint32_t>(1300 + 97 * (i % 7) + i % 3),
                         static_cast<uint32_t>(6 * (200 + i) + 3 * (i % 2)), (i % 5) == 1, i % 2, i,
                         static_cast<uint32_t>(2000 + i)});
    std::vector<SSkinCase> vRepeated = vLarge;
    // Skin number 3 already exists by then, so the two zero counts are not used. Its first listing
    // also went to batch 1, so that batch holds the skin twice, once with pick index 1003 and once
    // with 77.
    vRepeated.push_back({0, 0, false, 1, 3, 77}); // the fourth skin again, with another pick index
    const SCase aCases[] = {
        {"large list over two batches, team of four", vLarge, false, 4},
        {"large list with alternative coordinates, team of three", vLarge, true, 3},
        {"a skin listed twice", vRepeated, false, 4},
        {"small list, below the team threshold", {{4, 6, false, 0, 0, 5}, {9, 12, true, 1, 1, 6}}, false, 4},
        {"one thread", vLarge, false, 1},
        {"list larger than the caches, team of four", vHuge, false, 4},
        {"list larger than the caches, one thread", vHuge, false, 1},
        {"list larger than the caches with alternative coordinates", vHuge, true, 4},
    };
    for (const SCase& sCase : aCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        std::vector<std::unique_ptr<CSkin>> vSkins;
        std::vector<CSkin*> vListed;
        for (const SSkinCase& s : sCase.m_vSkins)
        {
            // New skins must be numbered in the order they appear, since a number below the count
            // built so far is taken as a repeat and looks up the existing skin.
            if (s.m_nSkin < static_cast<int>(vSkins.size()))
            {
                vListed.push_back(vSkins[static_cast<size_t>(s.m_nSkin)].get());
                continue;
            }
            std::vector<EyeVec3> vPositions;
            for (uint32_t v = 0; v < s.m_uiVertices; v++)
                vPositions.push_back({static_cast<float>(v) * 0.25f + static_cast<float>(s.m_nSkin),
                                      static_cast<float>(s.m_nSkin % 3) - static_cast<float>(v % 5),
                                      static_cast<float>(v % 11) * 0.5f});
            std::vector<uint32_t> vIndices, vQuads;
            for (uint32_t k = 0; k < s.m_uiIndices; k++)
                vIndices.push_back((k * 7u + static_cast<uint32_t>(s.m_nSkin)) % s.m_uiVertices);
            // Quads get two thirds of the triangle index count, as four quad indices cover what
            // six triangle indices do: 12 gives 8.
            if (s.m_bQuads)
                for (uint32_t k = 0; k < s.m_uiIndices / 3 * 2; k++)
                    vQuads.push_back((k * 5u + 1u) % s.m_uiVertices);
            vSkins.push_back(MakeBatchTestSkin(vPositions, vIndices, vQuads, 0xff000000u + s.m_uiPick));
            // The occlusion value changes from vertex to vertex, so a copy that reads the wrong
            // side record produces different bytes.
            for (uint32_t v = 0; v < s.m_uiVertices; v++)
                vSkins.back()->m_pVertexExtras[v].m_vAmbientOcclusion[3] = 0.5f + 0.001f * static_cast<float>(v);
            vListed.push_back(vSkins.back().get());
        }

        // Batches that held other geometry before (cleared, capacity kept): every reserved slot must be
        // written, or the old bytes show through.
        auto pOld = MakeStrip(20000, 60000);
        // Large enough to force growth beyond the 1024 reserved. The old contents go into the
        // serial and the team batches alike, so both start from equal capacities and the
        // comparison of capacities is fair.
        auto MakeUsedBatches = [&pOld]()
        {
            std::vector<std::unique_ptr<CGpuBatch>> v;
            for (int b = 0; b < 2; b++)
            {
                v.push_back(std::make_unique<CGpuBatch>(1024, 1024));
                v.back()->AppendSkin(pOld.get(), 0xdeadu, true);
                v.back()->Clear();
            }
            return v;
        };

        // Reference: appended one by one, in list order.
        auto vSerial = MakeUsedBatches();
        struct SRange
        {
            uint32_t a, b, c, d;
        };
        std::vector<SRange> vSerialRanges;
        for (size_t i = 0; i < vListed.size(); i++)
        {
            const SSkinCase& s = sCase.m_vSkins[i];
            vSerial[static_cast<size_t>(s.m_nBatch)]->AppendSkin(vListed[i], s.m_uiPick, sCase.m_bAltCoords);
            const CSkin& r = *vListed[i];
            // Read straight after the append, because a later listing of the same skin overwrites
            // the range stored in it.
            vSerialRanges.push_back(
                {r.m_uiBatchIndexStart, r.m_uiBatchIndexEnd, r.m_uiBatchVertexStart, r.m_uiBatchVertexEnd});
        }
        // Snapshot of the skins' own vertices after the serial run, since appending also prepares
        // those in place. The team run uses the same skins and would otherwise destroy the
        // reference.
        std::vector<SSkinVertex> vSerialSkinState;
        for (const auto& pSkin : vSkins)
            vSerialSkinState.insert(vSerialSkinState.end(), pSkin->m_pVertices,
                                    pSkin->m_pVertices + pSkin->m_uiNumVertices);

        // The copies write the pick index into the skins too: start the team from other values.
        for (const auto& pSkin : vSkins)
            for (uint32_t v = 0; v < pSkin->m_uiNumVertices; v++)
                pSkin->m_pVertices[v].m_uiPickIndex = 0xbadu;
        // The reservations below run on one thread in list order, which fixes the offsets, the
        // growth and the bounds. The copying starts after the last reservation, and a single call
        // then fills both batches from one mixed list.
        auto vTeam = MakeUsedBatches();
        std::vector<SPendingSkinCopy> vPending;
        for (size_t i = 0; i < vListed.size(); i++)
        {
            const SSkinCase& s = sCase.m_vSkins[i];
            vPending.push_back(
                vTeam[static_cast<size_t>(s.m_nBatch)]->ReserveSkin(vListed[i], s.m_uiPick, sCase.m_bAltCoords));
        }
        // The thread count outlives this test's use of it, so it is put back right after the copy
        // and later cases and tests get their usual team size.
        const int nSavedThreads = omp_get_max_threads();
        omp_set_num_threads(sCase.m_nThreads);
        CGpuBatch::CopyReservedSkins(vPending);
        omp_set_num_threads(nSavedThreads);

        for (size_t b = 0; b < 2; b++)
        {
            SCOPED_TRACE(b);
            const CGpuBatch& rTeam = *vTeam[b];
            const CGpuBatch& rSerial = *vSerial[b];
            // Guards the comparisons that follow: two empty batches would agree without proving
            // anything.
            EXPECT_GT(rSerial.GetVertexCount(), 0u);
            EXPECT_EQ(VertexBytes(rTeam), VertexBytes(rSerial));
            EXPECT_EQ(rTeam.m_aIndices, rSerial.m_aIndices);
            EXPECT_EQ(rTeam.m_aIndices.capacity(), rSerial.m_aIndices.capacity());
            EXPECT_EQ(rTeam.m_aVertices.capacity(), rSerial.m_aVertices.capacity());
            EXPECT_EQ(rTeam.m_cBounds, rSerial.m_cBounds);
            EXPECT_EQ(rTeam.m_nSkinCount, rSerial.m_nSkinCount);
            EXPECT_EQ(rTeam.m_eMode, rSerial.m_eMode);
        }
        // Each skin records the range of its last listing, as appending records it.
        for (size_t i = 0; i < vListed.size(); i++)
        {
            // A skin holds one range, so an entry that has a later listing of the same skin is
            // skipped. In the repeated case entry 3 is passed over and entry 40 is compared.
            bool bLast = true;
            for (size_t j = i + 1; j < vListed.size(); j++)
                bLast = bLast && vListed[j] != vListed[i];
            if (!bLast)
                continue;
            const CSkin& r = *vListed[i];
            EXPECT_EQ(r.m_uiBatchIndexStart, vSerialRanges[i].a) << i;
            EXPECT_EQ(r.m_uiBatchIndexEnd, vSerialRanges[i].b) << i;
            EXPECT_EQ(r.m_uiBatchVertexStart, vSerialRanges[i].c) << i;
            EXPECT_EQ(r.m_uiBatchVertexEnd, vSerialRanges[i].d) << i;
        }
        std::vector<SSkinVertex> vTeamSkinState;
        for (const auto& pSkin : vSkins)
            vTeamSkinState.insert(vTeamSkinState.end(), pSkin->m_pVertices,
                                  pSkin->m_pVertices + pSkin->m_uiNumVertices);
        // Must stop the test on a mismatch, because the byte comparison below reads both arrays
        // over the first one's length. With a repeated skin, the vertices must end with the pick
        // index of the last listing, 77, whichever thread wrote them.
        ASSERT_EQ(vTeamSkinState.size(), vSerialSkinState.size());
        EXPECT_EQ(std::memcmp(vTeamSkinState.data(), vSerialSkinState.data(),
                              vTeamSkinState.size() * sizeof(SSkinVertex)),
                  0);
    }
}

// Uploads and drawing (OpenGL) --------------------------------------------------------------------

namespace
{
// Application object of these tests: buffered rendering until a failure is reported, as the main
// window does it.
class CBatchTestApp : public CHeadlessApp
{
  public:
    bool CanUseBufferedRendering() override { return m_bBuffered; }
    void ReportRenderingFailure(const std::string& strReason) override
    {
        m_vFailures.push_back(strReason);
        // Turning the answer off here makes the failure lasting: the batch asks again on later
        // uploads and draws and then uses client memory.
        m_bBuffered = false;
    }

    bool m_bBuffered = true;
    std::vector<std::string> m_vFailures;
};

// Positions are passed on as clip coordinates, so a rectangle from -1 to 1 covers the frame with
// no matrices involved. The uniform selects what is shown as colour: 1 for texture coordinates, 2
// for the pick index, anything else for the vertex colour.
const char* k_pszVertexShader = R"(#version 120
attribute vec4 in_vPosition;
attribute vec4 in_vTexCoords;
attribute vec4 in_vPickIndex;
attribute vec4 in_vColor;
uniform int u_nShow;
varying vec4 v_vColor;
void main()
{
    gl_Position = vec4(in_vPosition.xyz, 1.0);
    if (u_nShow == 1)
        v_vColor = vec4(in_vTexCoords.xy, 0.0, 1.0);
    else if (u_nShow == 2)
        v_vColor = in_vPickIndex;
    else
        v_vColor = in_vColor;
}
)";

const char* k_pszFragmentShader = R"(#version 120
varying vec4 v_vColor;
void main()
{
    gl_FragColor = v_vColor;
}
)";

// A current application object of its own, a 32 x 32 framebuffer and a program reading the stream's
// position (0), texture coordinates (4), pick index (10) and colour (11).
class CGpuBatchGLTest : public CGLTest
{
  protected:
    static constexpr int k_nSize = 32;

    void SetUp() override
    {
        // The base fixture goes first, as the OpenGL calls below depend on what it sets up.
        CGLTest::SetUp();
        m_pPreviousApp = g_pSysApp;
        // Cleared beforehand so that the check after construction proves the new object registered
        // itself as the current application.
        g_pSysApp = nullptr;
        m_pApp = std::make_unique<CBatchTestApp>();
        ASSERT_EQ(g_pSysApp, m_pApp.get());

        glGenTextures(1, &m_uiTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_nSize, k_nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_uiFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uiTexture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, k_nSize, k_nSize);
        // Depth test, culling and blending could each drop or alter fragments, and the tests
        // compare pixels for exact colours.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);

        m_uiProgram = glCreateProgram();
        for (auto [eType, pszSource] : {std::pair{GL_VERTEX_SHADER, k_pszVertexShader},
                                        std::pair{GL_FRAGMENT_SHADER, k_pszFragmentShader}})
        {
            const GLuint uiShader = glCreateShader(eType);
            glShaderSource(uiShader, 1, &pszSource, nullptr);
            glCompileShader(uiShader);
            GLint nOk = 0;
            glGetShaderiv(uiShader, GL_COMPILE_STATUS, &nOk);
            ASSERT_TRUE(nOk);
            glAttachShader(m_uiProgram, uiShader);
            // An attached shader is merely marked for deletion here; OpenGL frees it once the
            // program that holds it goes.
            glDeleteShader(uiShader);
        }
        // Attribute locations take effect at link time, so they have to be bound before
        // glLinkProgram. They must match the locations the batch feeds its vertex stream to.
        glBindAttribLocation(m_uiProgram, 0, "in_vPosition");
        glBindAttribLocation(m_uiProgram, 4, "in_vTexCoords");
        glBindAttribLocation(m_uiProgram, 10, "in_vPickIndex");
        glBindAttribLocation(m_uiProgram, 11, "in_vColor");
        glLinkProgram(m_uiProgram);
        GLint nLinked = 0;
        glGetProgramiv(m_uiProgram, GL_LINK_STATUS, &nLinked);
        ASSERT_TRUE(nLinked);
        glUseProgram(m_uiProgram);
        Show(0);
        // Drains errors left by the setup, so a later glGetError() check reports what the test
        // itself caused.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    void TearDown() override
    {
        glUseProgram(0);
        glDeleteProgram(m_uiProgram);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_uiFramebuffer);
        glDeleteTextures(1, &m_uiTexture);
        // The test's application is destroyed first and the previous pointer restored last, so
        // whatever the destructor does to the global cannot outlast this step.
        m_pApp.reset();
        g_pSysApp = m_pPreviousApp;
    }

    // Sets the uniform of the program in use, so the program must be current when this is called.
    void Show(int nWhat) { glUniform1i(glGetUniformLocation(m_uiProgram, "u_nShow"), nWhat); }

    void ClearFrame()
    {
        // The background is zero in all four bytes, alpha included, so an untouched pixel reads 0
        // and cannot be mistaken for an opaque black one.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The pixel in column x, row y as R, G, B, A from the lowest byte.
    uint32_t Pixel(int x, int y)
    {
        // Rows count from the bottom of the frame, as OpenGL does. The four bytes land in memory
        // as R, G, B, A, which gives the documented packing on a little-endian machine.
        uint32_t uiPixel = 0;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &uiPixel);
        return uiPixel;
    }

    // Contents of a buffer object.
    template <typename T> std::vector<T> BufferContents(GLenum eTarget, GLuint uiBuffer, size_t uiCount)
    {
        std::vector<T> v(uiCount);
        // Binds the buffer for the read and leaves the target unbound, because a buffer left bound
        // would turn later client-memory pointers into offsets. The requested count must lie
        // within the buffer.
        glBindBuffer(eTarget, uiBuffer);
        glGetBufferSubData(eTarget, 0, static_cast<GLsizeiptr>(uiCount * sizeof(T)), v.data());
        glBindBuffer(eTarget, 0);
        return v;
    }

    GLint BufferSize(GLenum eTarget, GLuint uiBuffer)
    {
        // Starts at -1 so that a failed query cannot pass for an empty buffer.
        GLint nSize = -1;
        glBindBuffer(eTarget, uiBuffer);
        glGetBufferParameteriv(eTarget, GL_BUFFER_SIZE, &nSize);
        glBindBuffer(eTarget, 0);
        return nSize;
    }

    // Two rectangles of one merged batch: red on the left half, green on the right half.
    void FillLeftRight(CGpuBatch& c)
    {
        // The skins are kept in the fixture so that tests can read their recorded ranges
        // afterwards. The pick indices have one full byte each, so when shown as a colour they
        // read as pure red and pure green.
        m_pLeft = MakeRectangle(-1, -1, 0, 1, k_uiRed);
        m_pRight = MakeRectangle(0, -1, 1, 1, k_uiGreen);
        c.AppendSkin(m_pLeft.get(), 0x000000ffu, false);
        c.AppendSkin(m_pRight.get(), 0x0000ff00u, false);
    }

    void ExpectLeftRight(const char* pszWhen)
    {
        // Samples a point well inside each half: column 8 lies left of the middle, column 24 right
        // of it.
        EXPECT_EQ(Pixel(8, 16), k_uiRed) << pszWhen;
        EXPECT_EQ(Pixel(24, 16), k_uiGreen) << pszWhen;
    }

    EyeSysApp* m_pPreviousApp = nullptr;
    std::unique_ptr<CBatchTestApp> m_pApp;
    GLuint m_uiTexture = 0;
    GLuint m_uiFramebuffer = 0;
    GLuint m_uiProgram = 0;
    std::unique_ptr<CSkin> m_pLeft;
    std::unique_ptr<CSkin> m_pRight;
};
} // namespace

TEST_F(CGpuBatchGLTest, MergedUploadSpecifiesCapacityAndSendsUsedPart)
{
    CGpuBatch c(1024, 1024);
    FillLeftRight(c);
    c.UploadIfEnabled();
    ASSERT_NE(c.m_uiIndexBuffer, 0u);
    ASSERT_NE(c.m_uiVertexBuffer, 0u);
    EXPECT_EQ(c.m_uiUploadedIndexCount, 12u);
    // The buffer has room for the whole capacity at 4 bytes per index, although 12 indices are
    // sent. A refill within the capacity can therefore keep the same size.
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, c.m_uiIndexBuffer),
              static_cast<GLint>(c.m_aIndices.capacity() * 4));
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, c.m_uiVertexBuffer), static_cast<GLint>(c.m_aVertices.capacity()));
    EXPECT_EQ(BufferContents<uint32_t>(GL_ELEMENT_ARRAY_BUFFER, c.m_uiIndexBuffer, 12),
              std::vector<uint32_t>(c.m_aIndices.begin(), c.m_aIndices.end()));
    EXPECT_EQ(BufferContents<unsigned char>(GL_ARRAY_BUFFER, c.m_uiVertexBuffer, c.m_aVertices.size()),
              VertexBytes(c));
    EXPECT_TRUE(m_pApp->m_vFailures.empty());

    ClearFrame();
    EXPECT_TRUE(c.Draw());
    ExpectLeftRight("buffered");
    // Texture coordinates (attribute 4) and pick index (attribute 10) reach the shader too.
    ClearFrame();
    Show(1);
    c.Draw();
    const uint32_t uiTex = Pixel(8, 16);
    // u = x / 2 + 0.5 and v = y / 2 + 0.5 at the centre of pixel (8, 16): x = -0.46875, y = 0.03125.
    EXPECT_NEAR(static_cast<int>(uiTex & 0xff), 68, 1);
    // The expected bytes follow as 0.265625 * 255 = 67.7 for u and 0.515625 * 255 = 131.5 for v;
    // the tolerance of 1 absorbs the rounding.
    EXPECT_NEAR(static_cast<int>((uiTex >> 8) & 0xff), 131, 1);
    Show(2);
    c.Draw();
    // The pick index reaches the shader as four normalized bytes, so it comes back from the frame
    // bit for bit. Alpha is 0 here, as blending is off and the index has no high byte.
    EXPECT_EQ(Pixel(8, 16), 0x000000ffu);
    EXPECT_EQ(Pixel(24, 16), 0x0000ff00u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A recompute refills the batch and uploads it again: a refill that fits the capacity replaces the
// buffers' contents (the new geometry is drawn, nothing of the old one), one that outgrew it gets
// buffers of the new capacity.
TEST_F(CGpuBatchGLTest, UploadsOfARefilledBatchSendTheNewGeometry)
{
    CGpuBatch c(1024, 1024);
    FillLeftRight(c);
    c.UploadIfEnabled();
    const size_t uiVertexCapacity = c.m_aVertices.capacity();
    // After an upload: buffers of the batch's capacities holding its geometry, drawn with the left
    // half green and the right half in the colour given.
    auto ExpectUploaded = [&](uint32_t uiRight, const char* szWhen)
    {
        SCOPED_TRACE(szWhen);
        EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, c.m_uiVertexBuffer),
                  static_cast<GLint>(c.m_aVertices.capacity()));
        EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, c.m_uiIndexBuffer),
                  static_cast<GLint>(c.m_aIndices.capacity() * 4));
        EXPECT_EQ(BufferContents<uint32_t>(GL_ELEMENT_ARRAY_BUFFER, c.m_uiIndexBuffer, c.m_aIndices.size()),
                  std::vector<uint32_t>(c.m_aIndices.begin(), c.m_aIndices.end()));
        EXPECT_EQ(BufferContents<unsigned char>(GL_ARRAY_BUFFER, c.m_uiVertexBuffer, c.m_aVertices.size()),
                  VertexBytes(c));
        ClearFrame();
        c.Draw();
        EXPECT_EQ(Pixel(8, 16), k_uiGreen);
        EXPECT_EQ(Pixel(24, 16), uiRight);
    };

    // Same counts, other colours: the left half green, the right half red.
    c.Clear();
    auto pLeft = MakeRectangle(-1, -1, 0, 1, k_uiGreen);
    auto pRight = MakeRectangle(0, -1, 1, 1, k_uiRed);
    c.AppendSkin(pLeft.get(), 0, false);
    c.AppendSkin(pRight.get(), 0, false);
    // Confirms that the refill stayed within the old capacity; otherwise the next check would
    // exercise the growth path instead.
    ASSERT_EQ(c.m_aVertices.capacity(), uiVertexCapacity);
    c.UploadIfEnabled();
    ExpectUploaded(k_uiRed, "refilled within the capacity");

    // Fewer indices: only the uploaded count is drawn.
    c.Clear();
    c.AppendSkin(pLeft.get(), 0, false);
    c.UploadIfEnabled();
    // One rectangle leaves six indices. The right half is then expected to be background, so a
    // draw that used the earlier count of 12 would show up there.
    EXPECT_EQ(c.m_uiUploadedIndexCount, 6u);
    ExpectUploaded(0u, "with fewer indices");

    // Past the capacity: the buffers follow it.
    std::vector<std::unique_ptr<CSkin>> vMore;
    // With the rectangle already present this makes 301 * 4 = 1204 vertices and 1806 indices, past
    // the 1024 reserved for both.
    for (int i = 0; i < 300; ++i)
    {
        vMore.push_back(MakeRectangle(0, -1, 1, 1, k_uiRed));
        c.AppendSkin(vMore.back().get(), 0, false);
    }
    ASSERT_GT(c.m_aVertices.capacity(), uiVertexCapacity);
    c.UploadIfEnabled();
    ExpectUploaded(k_uiRed, "grown past the capacity");
    EXPECT_TRUE(m_pApp->m_vFailures.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CGpuBatchGLTest, SingleSkinUploadAndDraw)
{
    auto pSkin = MakeRectangle(-1, -1, 0, 1, k_uiRed);
    CGpuBatch c(16, 16);
    c.SetSkin(pSkin.get(), false);
    c.Upload();
    // A single skin's buffers have exactly the skin's size, 24 and 656 bytes, while a merged batch
    // allocates its capacity.
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, c.m_uiIndexBuffer), 6 * 4);
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, c.m_uiVertexBuffer), 4 * 164);
    ClearFrame();
    c.Draw();
    EXPECT_EQ(Pixel(8, 16), k_uiRed);
    EXPECT_EQ(Pixel(24, 16), 0u);

    // Quads are drawn as quads.
    auto pQuad = MakeRectangle(0, -1, 1, 1, k_uiGreen, true);
    CGpuBatch cQuad(16, 16);
    cQuad.SetSkin(pQuad.get(), false);
    cQuad.Upload();
    // Four quad indices are uploaded, 16 bytes, and the skin's six triangle indices are left out.
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, cQuad.m_uiIndexBuffer), 4 * 4);
    cQuad.Draw();
    EXPECT_EQ(Pixel(24, 16), k_uiGreen);

    // With quads but no triangle indices nothing is uploaded or drawn.
    auto pOnlyQuads = MakeRectangle(-1, -1, 1, 1, 0xffff0000u, true, false);
    // This skin is blue and would cover the whole frame. The frame is not cleared in between, so
    // the red and green halves drawn earlier must still be visible afterwards.
    CGpuBatch cOnlyQuads(16, 16);
    cOnlyQuads.SetSkin(pOnlyQuads.get(), false);
    cOnlyQuads.Upload();
    EXPECT_EQ(cOnlyQuads.m_uiIndexBuffer, 0u);
    // True does not mean that something was drawn: a batch with nothing to draw reports success as
    // well.
    EXPECT_TRUE(cOnlyQuads.Draw());
    EXPECT_EQ(Pixel(8, 16), k_uiRed);
    EXPECT_EQ(Pixel(24, 16), k_uiGreen);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CGpuBatchGLTest, UploadVerticesResendsChangedVertices)
{
    CGpuBatch c(16, 16);
    FillLeftRight(c);
    // Before any upload there is no buffer to refill.
    c.UploadVertices();
    EXPECT_EQ(c.m_uiVertexBuffer, 0u);
    c.Upload();
    // Vertices 4 to 7 are the right rectangle's. They are changed in the merged bytes, not in the
    // skin, because the upload sends those bytes.
    for (uint32_t i = 4; i < 8; i++)
        reinterpret_cast<SSkinVertex*>(c.m_aVertices.data())[i].m_uiColor = 0xffff0000u;
    c.UploadVertices();
    // Resending sizes the buffer to the used bytes, 8 * 164 = 1312, whereas the first upload used
    // the capacity of at least 16 vertices.
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, c.m_uiVertexBuffer), 8 * 164);
    EXPECT_EQ(BufferContents<unsigned char>(GL_ARRAY_BUFFER, c.m_uiVertexBuffer, c.m_aVertices.size()),
              VertexBytes(c));
    ClearFrame();
    c.Draw();
    EXPECT_EQ(Pixel(24, 16), 0xffff0000u);
    EXPECT_TRUE(m_pApp->m_vFailures.empty());
}

TEST_F(CGpuBatchGLTest, NothingIsUploadedWhileBufferedRenderingIsOff)
{
    m_pApp->m_bBuffered = false;
    CGpuBatch c(16, 16);
    FillLeftRight(c);
    c.UploadIfEnabled();
    EXPECT_EQ(c.m_uiIndexBuffer, 0u);
    EXPECT_EQ(c.m_uiVertexBuffer, 0u);
    ClearFrame();
    // With no buffers made, the draw must read the batch's own arrays and still give the same
    // picture.
    c.Draw();
    ExpectLeftRight("client memory");
}

TEST_F(CGpuBatchGLTest, DrawingBeforeAnyUploadUsesClientMemory)
{
    CGpuBatch c(16, 16);
    FillLeftRight(c);
    ClearFrame();
    // Buffered rendering is allowed here but the batch has no buffers yet, so permission alone
    // must not lead it to draw from buffer 0.
    c.Draw();
    ExpectLeftRight("not uploaded");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CGpuBatchGLTest, UploadErrorsAreReportedWithTheirTexts)
{
    // Out of memory: 100,000 vertices are 16,400,000 bytes.
    CGpuBatch::ReportUploadError(GL_OUT_OF_MEMORY, 100000 * 164);
    ASSERT_EQ(m_pApp->m_vFailures.size(), 1u);
    // Megabytes are counted as 1,048,576 bytes: 16,400,000 / 1,048,576 = 15.64, printed with one
    // decimal.
    EXPECT_EQ(m_pApp->m_vFailures[0], "OpenGL failed to allocate 15.6 MB of video RAM\n");
    EXPECT_FALSE(m_pApp->m_bBuffered);

    // Any other error: the library's text for it.
    glEnable(0x7fff);
    // The invalid enable above leaves GL_INVALID_ENUM pending. The check returns that code, which
    // also removes it from OpenGL, and reports it to the application.
    EXPECT_EQ(CGpuBatch::CheckUploadError(64), GLenum(GL_INVALID_ENUM));
    ASSERT_EQ(m_pApp->m_vFailures.size(), 2u);
    EXPECT_EQ(m_pApp->m_vFailures[1], reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM)));

    // The error was consumed by the previous call, so this one finds none and adds no report.
    EXPECT_EQ(CGpuBatch::CheckUploadError(64), GLenum(GL_NO_ERROR));
    EXPECT_EQ(m_pApp->m_vFailures.size(), 2u);
}

TEST_F(CGpuBatchGLTest, FailedUploadFallsBackToClientMemory)
{
    CGpuBatch c(16, 16);
    FillLeftRight(c);
    // Buffers with immutable storage refuse to be re-specified: the upload fails.
    GLuint auiBuffers[2] = {0, 0};
    glGenBuffers(2, auiBuffers);
    // Buffer names are not tied to a target, so the future index buffer can get its storage
    // through the array target too. Flags of 0 also forbid updates with glBufferSubData, so both
    // steps of an upload fail.
    glBindBuffer(GL_ARRAY_BUFFER, auiBuffers[0]);
    glBufferStorage(GL_ARRAY_BUFFER, 16, nullptr, 0);
    glBindBuffer(GL_ARRAY_BUFFER, auiBuffers[1]);
    glBufferStorage(GL_ARRAY_BUFFER, 16, nullptr, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The batch now holds these names and deletes them in its destructor, so the test does not
    // delete them itself.
    c.m_uiIndexBuffer = auiBuffers[0];
    c.m_uiVertexBuffer = auiBuffers[1];

    CCapturedOutput cOutput(false);
    c.UploadIfEnabled();
    ASSERT_EQ(m_pApp->m_vFailures.size(), 1u);
    EXPECT_EQ(m_pApp->m_vFailures[0], reinterpret_cast<const char*>(gluErrorString(GL_INVALID_OPERATION)));
    EXPECT_FALSE(m_pApp->m_bBuffered);
    // The vertex part's sub-upload error is a message, not a second rendering failure.
    EXPECT_NE(cOutput.Text().find("<error>VB!!!!!\n"), std::string::npos);

    // From now on the batch draws every current index from client memory...
    auto pExtra = MakeRectangle(-1, 0.5f, 1, 1, 0xffff0000u);
    // Appended after the failed upload, so the stored upload count cannot cover it. The blue band
    // starts at y = 0.5: row 30 (y = 0.906) falls inside it, while row 16, sampled for red and
    // green, lies below.
    c.AppendSkin(pExtra.get(), 0, false);
    ClearFrame();
    EXPECT_TRUE(c.Draw());
    ExpectLeftRight("after the failure");
    EXPECT_EQ(Pixel(16, 30), 0xffff0000u);
    // ... while ranges from element buffers draw nothing.
    ClearFrame();
    // Such a range exists solely in a buffer object, so there is no client copy to fall back on.
    // The call still returns true.
    EXPECT_TRUE(c.DrawRange(c.m_uiIndexBuffer, 6));
    EXPECT_EQ(Pixel(8, 16), 0u);
    // Uploads are no longer made.
    m_pApp->m_vFailures.clear();
    c.UploadIfEnabled();
    EXPECT_TRUE(m_pApp->m_vFailures.empty());
}

TEST_F(CGpuBatchGLTest, DrawRangeDrawsASubRange)
{
    CGpuBatch c(16, 16);
    FillLeftRight(c);
    c.Upload();
    // The right rectangle's indices, as a generator selects one node's skin.
    std::vector<uint32_t> vRange;
    // The copied indices, taken from positions 6 to 12, already carry the batch's vertex offset of
    // 4. They can be used with the batch's vertex buffer as they are.
    c.CopyIndexRange(vRange, m_pRight->m_uiBatchIndexStart, m_pRight->m_uiBatchIndexEnd);
    GLuint uiElements = 0;
    glGenBuffers(1, &uiElements);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiElements);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(vRange.size() * 4), vRange.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ClearFrame();
    EXPECT_TRUE(c.DrawRange(uiElements, static_cast<uint32_t>(vRange.size())));
    EXPECT_EQ(Pixel(8, 16), 0u);
    EXPECT_EQ(Pixel(24, 16), k_uiGreen);
    // A leftover element buffer would make the next client-memory draw treat its index pointer as
    // an offset into that buffer.
    GLint nBound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &nBound);
    EXPECT_EQ(nBound, 0);
    glDeleteBuffers(1, &uiElements);
}

TEST_F(CGpuBatchGLTest, WireframeDrawsEachFaceEdge)
{
    // A quad whose edges run through pixel centres 8.5 and 23.5 of the 32-pixel frame.
    const float f = 0.46875f;
    for (bool bQuads : {false, true})
    {
        // Pixel centre 8.5 maps to 8.5 / 16 - 1 = -0.46875 and 23.5 to +0.46875, so the one-pixel
        // lines fall on the columns and rows sampled below.
        auto pSkin = MakeRectangle(-f, -f, f, f, k_uiGreen, bQuads);
        CGpuBatch c(16, 16);
        c.AppendSkin(pSkin.get(), 0, false);
        // The buffered pass goes first, so the second pass runs with buffers that exist but may
        // not be used.
        for (bool bBuffered : {true, false})
        {
            m_pApp->m_bBuffered = bBuffered;
            if (bBuffered)
                c.Upload();
            ClearFrame();
            EXPECT_TRUE(c.DrawWireframe());
            EXPECT_TRUE(c.m_bEdgesValid);
            EXPECT_EQ(Pixel(8, 16), k_uiGreen) << "left edge, quads " << bQuads;
            EXPECT_EQ(Pixel(23, 16), k_uiGreen) << "right edge, quads " << bQuads;
            EXPECT_EQ(Pixel(16, 8), k_uiGreen) << "bottom edge, quads " << bQuads;
            // This pixel lies inside the outline and also off the diagonal from corner 0 to corner
            // 2, which the triangle version draws too. It is therefore empty in both versions.
            EXPECT_EQ(Pixel(12, 16), 0u) << "inside, quads " << bQuads;
            // The element buffer is unbound afterwards, so client-memory drawing still works.
            ClearFrame();
            c.Draw();
            EXPECT_EQ(Pixel(12, 16), k_uiGreen);
        }
        // A quad gives its four sides in order. A triangle gives its three, with the closing edge
        // written from its first corner, so (0, 1, 2) ends in 0, 2. The shared diagonal appears
        // twice, as edges are not merged between triangles.
        if (bQuads)
            EXPECT_EQ(c.m_aEdgeIndices, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
        else
            EXPECT_EQ(c.m_aEdgeIndices, (std::vector<uint32_t>{0, 1, 1, 2, 0, 2, 0, 2, 2, 3, 0, 3}));
        EXPECT_NE(c.m_uiEdgeBuffer, 0u);
    }

    // A batch that draws lines already draws no wireframe.
    auto pSkin = MakeRectangle(-f, -f, f, f, k_uiGreen);
    CGpuBatch cLines(16, 16);
    cLines.AppendSkin(pSkin.get(), 0, false);
    cLines.m_bDrawAsLines = true;
    EXPECT_TRUE(cLines.DrawWireframe());
    // The call returns before building anything, so neither the edge list nor its buffer comes
    // into being.
    EXPECT_FALSE(cLines.m_bEdgesValid);
    EXPECT_EQ(cLines.m_uiEdgeBuffer, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CGpuBatchGLTest, EmptyBatchDrawsNothing)
{
    CGpuBatch c(16, 16);
    ClearFrame();
    EXPECT_TRUE(c.Draw());
    EXPECT_TRUE(c.DrawWireframe());
    // Uploading with no indices creates no buffer object, so an empty batch leaves nothing to
    // release.
    c.Upload();
    EXPECT_EQ(c.m_uiIndexBuffer, 0u);
    EXPECT_EQ(Pixel(16, 16), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CGpuBatchGLTest, DestructorDeletesBufferObjects)
{
    GLuint auiNames[4] = {0, 0, 0, 0};
    {
        CGpuBatch c(16, 16);
        FillLeftRight(c);
        c.Upload();
        c.DrawWireframe();
        // Generating a name does not yet create a buffer; the first bind does. Without the bind
        // below, glIsBuffer() would be false even before the batch is destroyed.
        glGenBuffers(1, &c.m_aHighlightLists[1].m_uiBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.m_aHighlightLists[1].m_uiBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        auiNames[0] = c.m_uiIndexBuffer;
        auiNames[1] = c.m_uiVertexBuffer;
        auiNames[2] = c.m_uiEdgeBuffer;
        auiNames[3] = c.m_aHighlightLists[1].m_uiBuffer;
        // Checked while the batch is alive, since names that were never buffers would pass the
        // test after the block for the wrong reason.
        for (GLuint uiName : auiNames)
            ASSERT_TRUE(glIsBuffer(uiName));
    }
    // The block has ended and the batch is gone, so its index, vertex, edge and highlight buffers
    // must be gone as well.
    for (GLuint uiName : auiNames)
        EXPECT_FALSE(glIsBuffer(uiName));
}
