/*
 * Exercises CSkin, a mesh container that holds vertices, side records, triangle indices and
 * optional quad indices, by building tiny meshes and reading its public members afterwards. The
 * tests fill a skin through FillSkin or MakeUnitSquare, run an operation on it and compare counts,
 * pointers and index lists with values worked out by hand. No skin is shared between tests, but
 * within a test the steps build on each other, so moving a call changes what the later
 * expectations see. The two local helpers serve the winding test: one builds triangles with a
 * chosen orientation, the other reduces the result to a bit mask.
 */
#include "model/geometry/Skin.h"
#include "support/HeadlessApp.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace SkinTest;

namespace
{
// Four triangles in the xy plane whose vertex normals point to +z; the triangles listed in
// aReversed are wound clockwise (against their normals).
void MakeFourTriangles(CSkin& cSkin, std::initializer_list<int> aReversed)
{
    // The triangles share no vertices: triangle t owns vertices 3t to 3t + 2 and the same
    // positions in the index list. The index range 3 to 6 therefore selects exactly triangle 1.
    std::vector<SSkinVertex> aVertices;
    std::vector<std::uint32_t> aIndices;
    for (int t = 0; t < 4; ++t)
    {
        const float x = 2.0f * static_cast<float>(t);
        const std::uint32_t uiBase = static_cast<std::uint32_t>(aVertices.size());
        aVertices.push_back(MakeVertex(x, 0, 0));
        aVertices.push_back(MakeVertex(x + 1, 0, 0));
        aVertices.push_back(MakeVertex(x, 1, 0));
        bool bReversed = false;
        for (int r : aReversed)
            bReversed = bReversed || r == t;
        // Swapping the last two indices reverses the winding while positions and normals stay as
        // they are. Triangle 1, for example, becomes 3, 5, 4 instead of 3, 4, 5.
        if (bReversed)
            aIndices.insert(aIndices.end(), {uiBase, uiBase + 2, uiBase + 1});
        else
            aIndices.insert(aIndices.end(), {uiBase, uiBase + 1, uiBase + 2});
    }
    FillSkin(cSkin, aVertices, aIndices);
}

// Bit t set when triangle t runs counter-clockwise seen from +z (faces its normals).
int CounterClockwiseMask(const CSkin& cSkin)
{
    int nMask = 0;
    // Writing the test as j + 2 < count avoids subtracting from an unsigned count, which would
    // wrap for an empty skin. Index position j belongs to triangle j / 3, so position 6 sets bit 2
    // (value 4). A triangle with zero area leaves its bit clear.
    for (std::uint32_t j = 0; j + 2 < cSkin.m_uiNumIndices; j += 3)
        nMask |= WindingZ(cSkin, j) > 0.0f ? 1 << (j / 3) : 0;
    return nMask;
}
} // namespace

TEST(SkinContainer, DefaultSkinIsEmpty)
{
    const CSkin cSkin;
    EXPECT_EQ(cSkin.m_pVertices, nullptr);
    EXPECT_EQ(cSkin.m_pVertexExtras, nullptr);
    EXPECT_EQ(cSkin.m_pIndices, nullptr);
    EXPECT_EQ(cSkin.m_pQuadIndices, nullptr);
    // The counts are unsigned, so a sum of zero stands for six zeros in one check.
    EXPECT_EQ(cSkin.m_uiNumVertices + cSkin.m_uiVertexCapacity + cSkin.m_uiNumIndices +
                  cSkin.m_uiIndexCapacity + cSkin.m_uiNumQuadIndices + cSkin.m_uiQuadIndexCapacity,
              0u);
    EXPECT_FALSE(cSkin.m_cBounds.IsValid());
    // The empty box is inverted, with its minimum at the largest float and its maximum at the
    // smallest. Growing it by a first finite point then replaces both ends.
    EXPECT_EQ(cSkin.m_cBounds.vMin.x, FLT_MAX);
    EXPECT_EQ(cSkin.m_cBounds.vMax.z, -FLT_MAX);
    // -1 means that no strip index has been seen yet; 0 could not serve, being a valid vertex
    // index.
    EXPECT_EQ(cSkin.m_iStripLast, -1);
    EXPECT_EQ(cSkin.m_iStripPrevious, -1);
    EXPECT_TRUE(cSkin.m_bStripParity);
    EXPECT_FALSE(cSkin.m_bAnchorOffset);
    EXPECT_FALSE(cSkin.m_bKeepVertexAnchors);
    EXPECT_FALSE(cSkin.m_bHasWindExtra);
    EXPECT_EQ(cSkin.GetTriangleCount(), 0u);
}

TEST(SkinContainer, ResizeKeepsOrReplacesTheBlock)
{
    CSkin cSkin;
    cSkin.ResizeVertices(20);
    SSkinVertex* pBlock = cSkin.m_pVertices;
    // Vertices and side records share one block, with the side records starting right behind the
    // room for the vertices: 20 vertices of 164 bytes put them at byte 3280. A change to the size
    // of SSkinVertex breaks this expectation.
    EXPECT_EQ(reinterpret_cast<char*>(cSkin.m_pVertexExtras), reinterpret_cast<char*>(pBlock) + 20 * 164);
    // Shrinking only lowers the count. The capacity stays 20, which is why growing to 10 below can
    // reuse the block and keep the five entries written here.
    cSkin.ResizeVertices(5);
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        cSkin.m_pVertices[i] = MakeVertex(static_cast<float>(i), 0, 0);
        cSkin.m_pVertexExtras[i].m_uiBoneId = i;
    }

    cSkin.ResizeVertices(10);
    EXPECT_EQ(cSkin.m_pVertices, pBlock);
    EXPECT_EQ(cSkin.m_uiVertexCapacity, 20u);
    EXPECT_EQ(cSkin.m_uiNumVertices, 10u);
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(cSkin.m_pVertices[i].m_vPosition.x, static_cast<float>(i));
        EXPECT_EQ(cSkin.m_pVertexExtras[i].m_uiBoneId, i);
    }

    // Going past the capacity of 20 makes room for exactly 30, with no spare space, and the side
    // records move to the new offset of 30 * 164 = 4920 bytes.
    cSkin.ResizeVertices(30);
    EXPECT_EQ(cSkin.m_uiVertexCapacity, 30u);
    EXPECT_EQ(cSkin.m_uiNumVertices, 30u);
    EXPECT_EQ(reinterpret_cast<char*>(cSkin.m_pVertexExtras),
              reinterpret_cast<char*>(cSkin.m_pVertices) + 30 * 164);

    cSkin.ResizeTriangleIndices(12);
    std::uint32_t* pIndices = cSkin.m_pIndices;
    cSkin.ResizeTriangleIndices(6);
    EXPECT_EQ(cSkin.m_pIndices, pIndices);
    EXPECT_EQ(cSkin.m_uiIndexCapacity, 12u);
    EXPECT_EQ(cSkin.m_uiNumIndices, 6u);

    // With false only the count drops to zero and the array remains for reuse; with true the array
    // is given up and the capacity goes to zero as well.
    cSkin.ClearTriangleIndices(false);
    EXPECT_EQ(cSkin.m_pIndices, pIndices);
    EXPECT_EQ(cSkin.m_uiNumIndices, 0u);
    cSkin.ClearTriangleIndices(true);
    EXPECT_EQ(cSkin.m_pIndices, nullptr);
    EXPECT_EQ(cSkin.m_uiIndexCapacity, 0u);
    cSkin.ClearVertices(true);
    EXPECT_EQ(cSkin.m_pVertices, nullptr);
    EXPECT_EQ(cSkin.m_pVertexExtras, nullptr);
    EXPECT_EQ(cSkin.m_uiVertexCapacity, 0u);
}

TEST(SkinContainer, ResetAndReleaseKeepWhatTheyShould)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    cSkin.SetAnchor(EyeVec3(1, 2, 3), true);
    cSkin.SetBounds(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(1, 1, 1)));
    // A nonzero value makes it visible that Reset clears the batch position.
    cSkin.m_uiBatchVertexEnd = 7;
    SSkinVertex* pBlock = cSkin.m_pVertices;

    // Reset empties the skin but keeps its storage: the same block and the capacity of 4 remain
    // for the next fill.
    cSkin.Reset();
    EXPECT_EQ(cSkin.m_pVertices, pBlock);
    EXPECT_EQ(cSkin.m_uiNumVertices, 0u);
    EXPECT_EQ(cSkin.m_uiNumIndices, 0u);
    EXPECT_EQ(cSkin.m_uiBatchVertexEnd, 0u);
    EXPECT_EQ(cSkin.m_uiVertexCapacity, 4u);

    // Release gives up the arrays too, yet the anchor, its offset flag and the bounds survive both
    // calls. Code that reuses a released skin has to set these again if it wants other values.
    cSkin.Release();
    EXPECT_EQ(cSkin.m_pVertices, nullptr);
    EXPECT_EQ(cSkin.m_uiVertexCapacity, 0u);
    EXPECT_EQ(cSkin.m_uiIndexCapacity, 0u);
    EXPECT_EQ(cSkin.m_vAnchor, EyeVec3(1, 2, 3));
    EXPECT_TRUE(cSkin.m_bAnchorOffset);
    EXPECT_TRUE(cSkin.m_cBounds.IsValid());
}

TEST(SkinContainer, AssignmentCopiesDeeplyButNotBoundsOrBatchPlace)
{
    CSkin cSource;
    MakeUnitSquare(cSource);
    cSource.m_pVertexExtras[2].m_uiBoneId = 42;
    cSource.SetQuads({0, 1, 2, 3}, true);
    cSource.SetAnchor(EyeVec3(5, 0, 0), true);
    cSource.m_bKeepVertexAnchors = true;
    cSource.m_aAmbientOcclusion.assign(4, {0, 0, 0, 0.5f});
    cSource.SetBounds(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(1, 1, 0)));
    cSource.m_uiBatchIndexStart = 3;
    cSource.m_iTileU = 2;
    // The cache is built after SetQuads, which rewrites the triangles; the two triangles of the
    // square give the two cached normals expected in the copy.
    cSource.BuildTriangleCache();

    CSkin cCopy;
    // The target starts with values that differ from the source, so three outcomes can be told
    // apart: copied (would be 3 for the index start), reset (0) and left alone (9). The index
    // start is reset, while the vertex start 11 and the tile 5 are left alone.
    cCopy.m_uiBatchIndexStart = 9;
    cCopy.m_uiBatchVertexStart = 11;
    cCopy.m_iTileU = 5;
    cCopy = cSource;
    EXPECT_NE(cCopy.m_pVertices, cSource.m_pVertices);
    EXPECT_EQ(cCopy.m_uiNumVertices, 4u);
    EXPECT_EQ(cCopy.m_pVertices[2].m_vPosition, EyeVec3(1, 1, 0));
    EXPECT_EQ(cCopy.m_pVertexExtras[2].m_uiBoneId, 42u);
    EXPECT_EQ(TriangleIndices(cCopy), TriangleIndices(cSource));
    EXPECT_EQ(QuadIndices(cCopy), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cCopy.m_vAnchor, EyeVec3(5, 0, 0));
    EXPECT_TRUE(cCopy.m_bAnchorOffset);
    EXPECT_TRUE(cCopy.m_bKeepVertexAnchors);
    EXPECT_EQ(cCopy.m_aAmbientOcclusion.size(), 4u);
    ASSERT_TRUE(cCopy.m_pTriangleCache);
    EXPECT_EQ(cCopy.m_pTriangleCache->m_aNormals.size(), 2u);
    // The source had a valid box, but the copy does not take it over, so bounds have to be set
    // again after an assignment.
    EXPECT_FALSE(cCopy.m_cBounds.IsValid());
    EXPECT_EQ(cCopy.m_uiBatchIndexStart, 0u);
    EXPECT_EQ(cCopy.m_uiBatchVertexStart, 11u);
    EXPECT_EQ(cCopy.m_iTileU, 5);

    // Changing the copy leaves the source alone.
    cCopy.m_pVertices[0].m_vPosition.x = 9.0f;
    EXPECT_EQ(cSource.m_pVertices[0].m_vPosition.x, 0.0f);

    // Assigning an empty skin frees every array; a skin without a cache drops the old one.
    const CSkin cEmpty;
    cCopy = cEmpty;
    EXPECT_EQ(cCopy.m_pVertices, nullptr);
    EXPECT_EQ(cCopy.m_pIndices, nullptr);
    EXPECT_EQ(cCopy.m_pQuadIndices, nullptr);
    EXPECT_EQ(cCopy.m_uiVertexCapacity + cCopy.m_uiIndexCapacity + cCopy.m_uiQuadIndexCapacity, 0u);
    EXPECT_FALSE(cCopy.m_pTriangleCache);

    // Copy construction follows the same rule as assignment: the triangles come across, the bounds
    // do not.
    const CSkin cConstructed(cSource);
    EXPECT_EQ(TriangleIndices(cConstructed), TriangleIndices(cSource));
    EXPECT_FALSE(cConstructed.m_cBounds.IsValid());
}

TEST(SkinContainer, StripBuilderAlternatesWinding)
{
    CSkin cSkin;
    // Room is set aside before the strip is written; 9 and later 12 of the 30 slots are filled.
    // The running position lives in uiWrite, which AddStripIndex advances.
    cSkin.ResizeTriangleIndices(30);
    cSkin.ResetIdPair();
    std::uint32_t uiWrite = 0;
    for (std::uint32_t uiIndex : {0u, 1u, 2u, 3u, 3u, 4u, 5u})
        cSkin.AddStripIndex(uiIndex, uiWrite);
    cSkin.SetTriangleIndexCount(uiWrite);
    // The first two indices only fill the pair. Then 2 gives 0, 1, 2, and 3 gives 1, 2, 3 written
    // backwards as 3, 2, 1, so that both triangles face the same way. The repeated 3 forms the
    // triples 2, 3, 3 and 3, 3, 4, which have no area and write nothing. Finally 5 gives 3, 4, 5
    // in forward order.
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1, 3, 4, 5}));

    // A new strip starts over with parity on.
    cSkin.ResetIdPair();
    EXPECT_EQ(cSkin.m_iStripLast, -1);
    EXPECT_TRUE(cSkin.m_bStripParity);
    for (std::uint32_t uiIndex : {7u, 8u, 9u})
        cSkin.AddStripIndex(uiIndex, uiWrite);
    // ResetIdPair does not touch uiWrite, so the second strip is appended behind the first: 9 + 3
    // = 12. With parity back on, 7, 8, 9 is written in forward order.
    EXPECT_EQ(uiWrite, 12u);
    EXPECT_EQ(cSkin.m_pIndices[9], 7u);
    EXPECT_EQ(cSkin.m_pIndices[11], 9u);
}

TEST(SkinContainer, AppendVerticesKeepsTheOldContents)
{
    CSkin cSkin;
    FillSkin(cSkin, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0)}, {0, 1, 2});
    cSkin.m_pVertexExtras[1].m_uiBoneId = 17;
    // The new indices count through the combined vertex list and are stored without rebasing: 1 is
    // an old vertex, 3 and 4 are the two added ones.
    cSkin.AppendVertices({MakeVertex(5, 5, 5), MakeVertex(6, 6, 6)}, {1, 3, 4});
    ASSERT_EQ(cSkin.m_uiNumVertices, 5u);
    EXPECT_EQ(cSkin.m_pVertices[1].m_vPosition, EyeVec3(1, 0, 0));
    // The bone id proves that the old side records are carried along with their vertices when the
    // skin grows.
    EXPECT_EQ(cSkin.m_pVertexExtras[1].m_uiBoneId, 17u);
    EXPECT_EQ(cSkin.m_pVertices[4].m_vPosition, EyeVec3(6, 6, 6));
    const std::array<float, 4> aReset = {0, 0, 1, 1};
    EXPECT_EQ(cSkin.m_pVertexExtras[4].m_vAmbientOcclusion, aReset);
    // Added vertices get side records with defaults, not leftovers; -FLT_MAX is the default of
    // this generator value.
    EXPECT_EQ(cSkin.m_pVertexExtras[3].m_afGeneratorData2[0], -FLT_MAX);
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 4}));
}

TEST(SkinContainer, SetQuadsBuildsTriangles)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    cSkin.SetQuads({0, 1, 2, 3, 3, 2, 1, 0}, true);
    // Each quad a, b, c, d is split along a-c into a, b, c and a, c, d. The second quad 3, 2, 1, 0
    // thus yields 3, 2, 1 and 3, 1, 0.
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 3, 2, 1, 3, 1, 0}));
    EXPECT_EQ(cSkin.m_uiNumQuadIndices, 8u);
    // The new list replaces both earlier quads. Passing false builds the triangles only, and the
    // quad list stored by the previous call goes away.
    cSkin.SetQuads({0, 1, 2, 3}, false);
    EXPECT_EQ(cSkin.m_pQuadIndices, nullptr);
    EXPECT_EQ(cSkin.m_uiNumQuadIndices, 0u);
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(SkinContainer, TrimAndRemoveVertices)
{
    CSkin cSkin;
    cSkin.ResizeVertices(6);
    {
        // The inner scope limits the capture to the one call that is expected to print an error.
        CCapturedOutput cOutput(false);
        cSkin.TrimVertexCount(7);
        EXPECT_NE(
            cOutput.Text().find("<error>[INTERNAL ERROR] Actual vertices used greater than number computed."),
            std::string::npos);
    }
    // A count above the current one is reported and otherwise ignored; trimming never enlarges the
    // skin here.
    EXPECT_EQ(cSkin.m_uiNumVertices, 6u);
    cSkin.TrimVertexCount(4);
    EXPECT_EQ(cSkin.m_uiNumVertices, 4u);
    cSkin.RemoveLastVertices(1);
    EXPECT_EQ(cSkin.m_uiNumVertices, 3u);
    // Removing 4 of 3 vertices stops at zero; a plain unsigned subtraction would wrap to a huge
    // count.
    cSkin.RemoveLastVertices(4);
    EXPECT_EQ(cSkin.m_uiNumVertices, 0u);
}

TEST(SkinContainer, WholeSkinEdits)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        cSkin.m_pVertexExtras[i].m_afGeneratorData2[0] = 10.0f + static_cast<float>(i);
        cSkin.m_pVertexExtras[i].m_afGeneratorData2[1] = 0.0f;
        cSkin.m_pVertexExtras[i].m_afGeneratorData2[2] = -1.0f;
        cSkin.m_pVertexExtras[i].m_afGeneratorData3[0] = 7.0f;
        cSkin.m_pVertexExtras[i].m_afGeneratorData3[1] = 8.0f;
        cSkin.m_pVertexExtras[i].m_afGeneratorData3[2] = 9.0f;
    }
    cSkin.SetBoneIds(3);
    cSkin.SetLodDataW(0.5f);
    cSkin.ResetLodPositions();
    // This has to be checked before the next two calls, since they replace the level-of-detail
    // positions and the positions with the values stored in the side records.
    EXPECT_EQ(cSkin.m_pVertices[2].m_vLodPosition, EyeVec3(1, 1, 0));
    cSkin.RestoreLodPositions();
    cSkin.ParallelCopyVertices();
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cSkin.m_pVertexExtras[i].m_uiBoneId, 3u);
        EXPECT_EQ(cSkin.m_pVertices[i].m_fLodDataW, 0.5f);
        EXPECT_EQ(cSkin.m_pVertices[i].m_vLodPosition, EyeVec3(7, 8, 9));
        EXPECT_EQ(cSkin.m_pVertices[i].m_vPosition, EyeVec3(10.0f + static_cast<float>(i), 0, -1));
    }

    // A zero offset changes nothing, even where level-of-detail positions differ from positions.
    cSkin.Translate(EyeVec3(0, 0, 0));
    EXPECT_EQ(cSkin.m_pVertices[0].m_vLodPosition, EyeVec3(7, 8, 9));
    cSkin.Translate(EyeVec3(1, 1, 1));
    // Translate subtracts its argument: (10, 0, -1) minus (1, 1, 1) is (9, -1, -2). The
    // level-of-detail position moves by the same amount, from (7, 8, 9) to (6, 7, 8).
    EXPECT_EQ(cSkin.m_pVertices[0].m_vPosition, EyeVec3(9, -1, -2));
    EXPECT_EQ(cSkin.m_pVertices[0].m_vLodPosition, EyeVec3(6, 7, 8));
}

TEST(SkinContainer, CollapseOnlyReferencedVertices)
{
    CSkin cSkin;
    FillSkin(cSkin, {MakeVertex(1, 1, 1), MakeVertex(2, 0, 0), MakeVertex(0, 2, 0), MakeVertex(3, 3, 3)},
             {0, 1, 2});
    // The fields are made nonzero first, so that the zeros expected below can only come from the
    // collapse. Vertex 3 gets the same wind value, but no index refers to it, and it must keep it.
    cSkin.m_pVertices[0].m_sBranchWind.m_afWords[5] = 4.0f;
    cSkin.m_pVertices[0].m_fWindExtraZ = 2.0f;
    cSkin.m_pVertices[0].m_fNormalW = 1.0f;
    cSkin.m_pVertices[3].m_sBranchWind.m_afWords[5] = 4.0f;
    cSkin.CollapseIndexedVertices();
    const SSkinVertex& v = cSkin.m_pVertices[0];
    EXPECT_EQ(v.m_vPosition, EyeVec3(0, 0, 0));
    EXPECT_EQ(v.m_vNormal, EyeVec3(0, 0, 0));
    EXPECT_EQ(v.m_fNormalW, 0.0f);
    EXPECT_EQ(v.m_sBranchWind.m_afWords[5], 0.0f);
    EXPECT_EQ(v.m_fWindExtraZ, 0.0f);
    EXPECT_EQ(cSkin.m_pVertices[3].m_vPosition, EyeVec3(3, 3, 3));
    EXPECT_EQ(cSkin.m_pVertices[3].m_sBranchWind.m_afWords[5], 4.0f);
}

TEST(SkinContainer, ApplyAmbientOcclusion)
{
    const std::array<float, 4> aOpen = {0, 0, 0, 1};
    // Neither the copied records nor the open default contain 9, so finding the marker afterwards
    // means that the side record was not written.
    const std::array<float, 4> aMarker = {9, 9, 9, 9};
    struct SCase
    {
        const char* m_szName;
        std::size_t m_nRecords;
        bool m_bApplyDefault, m_bClear;
        bool m_bCopied;      // records copied into the side records
        bool m_bOpened;      // every side record set to the open default
        std::size_t m_nLeft; // records left in the list
    };
    // The rule behind the table: a list as long as the vertex list is copied; a nonempty list of
    // another length opens all records, even when no default was asked for; an empty list changes
    // nothing unless the default is requested. The list is emptied when either flag is set, also
    // after a successful copy.
    const SCase aCases[] = {
        {"matching list", 4, false, false, true, false, 4},
        {"matching list, clear", 4, false, true, true, false, 0},
        {"matching list, default", 4, true, false, true, false, 0},
        {"one record short", 3, false, false, false, true, 3},
        {"one record short, clear", 3, false, true, false, true, 0},
        {"empty list", 0, false, false, false, false, 0},
        {"empty list, default", 0, true, false, false, true, 0},
    };
    for (const SCase& s : aCases)
    {
        CSkin cSkin;
        MakeUnitSquare(cSkin);
        for (std::uint32_t i = 0; i < 4; ++i)
            cSkin.m_pVertexExtras[i].m_vAmbientOcclusion = aMarker;
        for (std::size_t i = 0; i < s.m_nRecords; ++i)
            cSkin.m_aAmbientOcclusion.push_back({0.0f, 0.0f, 0.0f, 0.1f * static_cast<float>(i)});
        cSkin.ApplyAmbientOcclusion(s.m_bApplyDefault, s.m_bClear);
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            const std::array<float, 4>& a = cSkin.m_pVertexExtras[i].m_vAmbientOcclusion;
            // The records differ in their fourth value only. Both sides compute it with the same
            // expression, so an exact comparison holds.
            if (s.m_bCopied)
                EXPECT_EQ(a[3], 0.1f * static_cast<float>(i)) << s.m_szName;
            else if (s.m_bOpened)
                EXPECT_EQ(a, aOpen) << s.m_szName;
            else
                EXPECT_EQ(a, aMarker) << s.m_szName;
        }
        EXPECT_EQ(cSkin.m_aAmbientOcclusion.size(), s.m_nLeft) << s.m_szName;
    }
}

TEST(SkinWinding, FlipTurnInsideOutAndDoubleSided)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    cSkin.SetQuads({0, 1, 2, 3}, true);
    cSkin.FlipWinding();
    // Flipping keeps the first index and reverses the rest: 0, 1, 2 becomes 0, 2, 1, and the quad
    // 0, 1, 2, 3 becomes 0, 3, 2, 1.
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(QuadIndices(cSkin), (std::vector<std::uint32_t>{0, 3, 2, 1}));

    cSkin.TurnInsideOut();
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // Turning inside out flips the winding a second time, back to the initial order, and also
    // negates the normals. The tangents keep their direction.
    EXPECT_EQ(cSkin.m_pVertices[0].m_vNormal, EyeVec3(0, 0, -1));
    EXPECT_EQ(cSkin.m_pVertices[0].m_vTangent, EyeVec3(1, 0, 0));

    // Without triangle indices nothing changes, not even the normals.
    CSkin cPoints;
    FillSkin(cPoints, {MakeVertex(0, 0, 0)}, {});
    cPoints.TurnInsideOut();
    EXPECT_EQ(cPoints.m_pVertices[0].m_vNormal, EyeVec3(0, 0, 1));

    CSkin cDouble;
    MakeUnitSquare(cDouble);
    cDouble.m_pVertexExtras[1].m_uiBoneId = 6;
    cDouble.MakeDoubleSided();
    ASSERT_EQ(cDouble.m_uiNumVertices, 8u);
    // The back side needs its own vertices, because a vertex carries a single normal. The copies
    // follow at offset 4, and their triangles are reversed: 0, 1, 2 gives 4, 6, 5.
    EXPECT_EQ(TriangleIndices(cDouble), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}));
    EXPECT_EQ(cDouble.m_pVertices[5].m_vPosition, EyeVec3(1, 0, 0));
    EXPECT_EQ(cDouble.m_pVertices[5].m_vNormal, EyeVec3(0, 0, -1));
    EXPECT_EQ(cDouble.m_pVertices[1].m_vNormal, EyeVec3(0, 0, 1));
    EXPECT_EQ(cDouble.m_pVertexExtras[5].m_uiBoneId, 6u);
    // Doubling a skin that has no quads does not create a quad list.
    EXPECT_EQ(cDouble.m_pQuadIndices, nullptr);

    CSkin cQuads;
    MakeUnitSquare(cQuads);
    cQuads.SetQuads({0, 1, 2, 3}, true);
    cQuads.MakeDoubleSided();
    // The back of the quad is built the same way: shifted by 4 and reversed behind its first
    // corner, giving 4, 7, 6, 5.
    EXPECT_EQ(QuadIndices(cQuads), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 7, 6, 5}));
    EXPECT_EQ(cQuads.m_uiNumIndices, 12u);
}

TEST(SkinWinding, FixTriangleWinding)
{
    struct SCase
    {
        const char* m_szName;
        // The list only refers to an array. Brace initialisation inside aCases keeps that array
        // alive as long as aCases itself; a list copied elsewhere would not extend its life.
        std::initializer_list<int> m_aReversed;
        bool m_bMajority;
        // Positions in the index list, not triangle numbers, with the end excluded. Start and end
        // both 0 stand for the whole list.
        std::uint32_t m_uiStart, m_uiEnd;
        bool m_bFlipped;
        int m_nFacingMask; // triangles facing their normals afterwards, bit per triangle
    };
    // In majority mode the range is flipped as a whole once at least half of it is reversed. With
    // triangles 1 and 3 reversed, the mask 0b0101 turns into 0b1010; with one of four reversed
    // nothing happens. Otherwise each triangle is judged alone, and the range 3 to 12 leaves the
    // reversed triangle 0 as it is, hence 0b1110.
    const SCase aCases[] = {
        {"majority, two of four reversed: all flip", {1, 3}, true, 0, 0, true, 0b1010},
        {"majority, one of four reversed", {2}, true, 0, 0, false, 0b1011},
        {"majority, none reversed", {}, true, 0, 0, false, 0b1111},
        {"majority, one-triangle range facing right", {}, true, 3, 6, false, 0b1111},
        {"majority, one-triangle range reversed", {1}, true, 3, 6, true, 0b1111},
        {"each alone", {0, 2, 3}, false, 0, 0, true, 0b1111},
        {"each alone, none reversed", {}, false, 0, 0, false, 0b1111},
        {"each alone, only a range", {0, 3}, false, 3, 12, true, 0b1110},
    };
    for (const SCase& s : aCases)
    {
        CSkin cSkin;
        MakeFourTriangles(cSkin, s.m_aReversed);
        // The flag starts as the opposite of the expected answer, so a call that fails to write it
        // is caught in both directions.
        bool bFlipped = !s.m_bFlipped;
        cSkin.FixTriangleWinding(s.m_bMajority, &bFlipped, s.m_uiStart, s.m_uiEnd);
        EXPECT_EQ(bFlipped, s.m_bFlipped) << s.m_szName;
        EXPECT_EQ(CounterClockwiseMask(cSkin), s.m_nFacingMask) << s.m_szName;
    }

    // The report may be left out.
    CSkin cSkin;
    MakeFourTriangles(cSkin, {0});
    cSkin.FixTriangleWinding(false, nullptr, 0, 0);
    EXPECT_EQ(CounterClockwiseMask(cSkin), 0b1111);
}

TEST(SkinQueries, BoundsFollowReferencedVerticesAndAnchor)
{
    CSkin cSkin;
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Vertex 3 is referenced but has a NaN coordinate, and vertex 4 is finite but unreferenced.
    // Neither may affect the box, which therefore spans (0, 0, 0) to (2, 3, 1).
    FillSkin(cSkin,
             {MakeVertex(0, 0, 0), MakeVertex(2, 0, 0), MakeVertex(0, 3, 1), MakeVertex(fNaN, 0, 0),
              MakeVertex(100, 100, 100)},
             {0, 1, 2, 0, 3, 2});
    EyeBounds cBox;
    cSkin.ComputeBounds(cBox);
    EXPECT_EQ(cBox.vMin, EyeVec3(0, 0, 0));
    EXPECT_EQ(cBox.vMax, EyeVec3(2, 3, 1));
    EXPECT_FALSE(cSkin.m_cBounds.IsValid()); // neither read nor written

    // With the offset flag on, positions count relative to the anchor, so the x range 0 to 2
    // becomes 10 to 12.
    cSkin.SetAnchor(EyeVec3(10, 0, 0), true);
    EyeBounds cAnchored;
    cSkin.ComputeBounds(cAnchored);
    EXPECT_EQ(cAnchored.vMin, EyeVec3(10, 0, 0));
    EXPECT_EQ(cAnchored.vMax, EyeVec3(12, 3, 1));

    // Translation by (0, 5, 0) and scaling x by 2: x' = 2x + 0, y' = y + 5.
    float afRows[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    const EyeMatrix4 mTransform(afRows);
    EyeBounds cTransformed;
    cSkin.ComputeTransformedBounds(cTransformed, mTransform);
    // The anchor is added before the matrix is applied: x gives (0 + 10) * 2 = 20 and (2 + 10) * 2
    // = 24. Adding it afterwards would give 10 and 14.
    EXPECT_EQ(cTransformed.vMin, EyeVec3(20, 5, 0));
    EXPECT_EQ(cTransformed.vMax, EyeVec3(24, 8, 1));

    float afSphere[4];
    CSkin cPair;
    FillSkin(cPair, {MakeVertex(-1, 0, 0), MakeVertex(3, 0, 0)}, {});
    // The sphere works without any indices. The points -1 and 3 on the x axis give the centre 1
    // and the radius 2.
    EXPECT_FLOAT_EQ(cPair.ComputeBoundingSphere(afSphere), 2.0f);
    EXPECT_FLOAT_EQ(afSphere[0], 1.0f);
    const CSkin cEmpty;
    EXPECT_EQ(cEmpty.ComputeBoundingSphere(afSphere), 0.0f);
    // The array still held the centre 1 from the previous call, so the zero shows that an empty
    // skin writes its result too.
    EXPECT_EQ(afSphere[0], 0.0f);
}

TEST(SkinUpload, CopyToGpuVertices)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    cSkin.SetAnchor(EyeVec3(4, 5, 6), false);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        // Multiples of 0.25 are exact in binary floating point, which permits the exact comparison
        // below.
        cSkin.m_pVertexExtras[i].m_vAmbientOcclusion = {0, 0, 0, 0.25f * static_cast<float>(i)};
        cSkin.m_pVertexExtras[i].m_vAltCoords = EyeVec2(7, 8);
    }

    // Bounds never set: the batch box stays as it was.
    std::vector<SSkinVertex> aStream(4);
    EyeBounds cBatch(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1));
    cSkin.CopyToGpuVertices(aStream.data(), cBatch, 0x01020304u, true);
    EXPECT_EQ(cBatch, EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(aStream[i].m_vAnchor, EyeVec3(4, 5, 6));
        EXPECT_EQ(aStream[i].m_fAmbientOcclusion, 0.25f * static_cast<float>(i));
        EXPECT_EQ(aStream[i].m_uiPickIndex, 0x01020304u);
        // With the last argument true, the alternative coordinates (7, 8) travel in the x and y of
        // the streamed binormal, with z set to 0.
        EXPECT_EQ(aStream[i].m_vBinormal, EyeVec3(7, 8, 0));
        EXPECT_EQ(aStream[i].m_vPosition, cSkin.m_pVertices[i].m_vPosition);
        // The skin's own vertices get the anchor, occlusion and pick index, not the alternative pair.
        EXPECT_EQ(cSkin.m_pVertices[i].m_vAnchor, EyeVec3(4, 5, 6));
        EXPECT_EQ(cSkin.m_pVertices[i].m_uiPickIndex, 0x01020304u);
        EXPECT_EQ(cSkin.m_pVertices[i].m_vBinormal, EyeVec3(0, 1, 0));
    }

    // Vertices keeping their own anchors; the stored box grows the batch box.
    cSkin.m_bKeepVertexAnchors = true;
    cSkin.m_pVertices[1].m_vAnchor = EyeVec3(0, 0, 9);
    cSkin.SetBounds(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(3, 0.5f, 0)));
    // The skin's own array can be the destination. The last argument is false here, so no
    // alternative coordinates are asked for.
    cSkin.CopyToGpuVertices(cSkin.m_pVertices, cBatch, 1, false);
    EXPECT_EQ(cSkin.m_pVertices[1].m_vAnchor, EyeVec3(0, 0, 9));
    // The union takes the larger extent on each axis: x grows from 1 to 3, while y stays at 1
    // because 0.5 already lies inside.
    EXPECT_EQ(cBatch, EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(3, 1, 1)));

    cSkin.m_bKeepVertexAnchors = false;
    cSkin.SetAnchor(EyeVec3(1, 1, 1), false);
    // Now that vertices no longer keep their own anchors, the value (0, 0, 9) set on vertex 1
    // above gives way to the anchor of the skin.
    cSkin.CopyAnchorToVertices();
    EXPECT_EQ(cSkin.m_pVertices[1].m_vAnchor, EyeVec3(1, 1, 1));
}
