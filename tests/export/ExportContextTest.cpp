// The export context: its transform, the batches it keeps, bones, and the run's naming, frame count
// and bone links.

#include "export/context/ExportContext.h"
#include "ExportTestSupport.h"
#include "model/file/BoneRecords.h"

#include <gtest/gtest.h>

// Drives an export context without a tree model: options are filled in first, the context is built
// from them, and skins, bones or vertices are then handed to it. Its public members are read back
// to see the outcome. Batch ranges and blend splitting are already settled when AddBatch returns,
// while bone parents, children and scaling are checked after Export, which needs an exporter
// registered for the target's extension.
TEST(ExportContext, TransformSwapsFlipsAndScales)
{
    struct SCase
    {
        bool bSwap, bFlipX, bFlipY, bFlipZ;
        float fScale;
        int nUnit;
        // The image of (1, 2, 3). With swap and scale 2 it goes to (1, 3, -2) and then to (2, 6,
        // -4).
        EyeVec3 vExpected;
    };
    const EyeVec3 p(1.0f, 2.0f, 3.0f);
    const SCase aCases[] = {
        {false, false, false, false, 1.0f, 0, {1, 2, 3}},
        // Swap Y/Z: (x, y, z) -> (x, z, -y).
        {true, false, false, false, 1.0f, 0, {1, 3, -2}},
        {true, true, false, false, 1.0f, 0, {-1, 3, -2}},
        {false, false, true, true, 1.0f, 0, {1, -2, -3}},
        {true, false, false, false, 2.0f, 0, {2, 6, -4}},
        // Centimetres from a scene in feet (size indicator 6): 182.88 / 6 = 30.48.
        {false, false, false, false, 1.0f, 3, {30.48f, 60.96f, 91.44f}},
    };
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_bTransformSwapYZ = c.bSwap;
        o.m_bTransformFlipX = c.bFlipX;
        o.m_bTransformFlipY = c.bFlipY;
        o.m_bTransformFlipZ = c.bFlipZ;
        o.m_fTransformScale = c.fScale;
        o.m_nConvertUnit = c.nUnit;
        CExportContext cContext(nullptr, o);
        const EyeVec3 v = cContext.TransformPosition(p);
        EXPECT_NEAR(v.x, c.vExpected.x, 1e-3f);
        EXPECT_NEAR(v.y, c.vExpected.y, 1e-3f);
        EXPECT_NEAR(v.z, c.vExpected.z, 1e-3f);
        // Directions come out unit length; a zero direction stays zero.
        EXPECT_NEAR(cContext.TransformDirection(p).Length(), 1.0f, 1e-5f);
        // Exact comparison on purpose: dividing by a zero length would give NaN, which equals
        // nothing and would fail here.
        EXPECT_EQ(cContext.TransformDirection(EyeVec3()).Length(), 0.0f);
    }
}

TEST(ExportContext, BatchesKeepTheirRangesAndBlends)
{
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    CSkin cBlend;
    MakeBoxSkin(cBlend, EyeVec3(0, 0, 1), 0.5f);

    // A range of 2 triangle indices is dropped, one of 3 kept; whole-skin ranges are resolved.
    {
        CExportContext cContext(nullptr, SExportOptions());
        SExportBatch b = MakeBatch(&cSkin, 1);
        b.m_nFirstTriangleIndex = 0;
        // The end index is exclusive, so 0 to 2 holds two indices, too few for one triangle.
        b.m_nEndTriangleIndex = 2;
        cContext.AddBatch(b);
        EXPECT_TRUE(cContext.m_vBatches.empty());
        b.m_nEndTriangleIndex = 3;
        cContext.AddBatch(b);
        cContext.AddBatch(MakeBatch(&cSkin, 1));
        ASSERT_EQ(cContext.m_vBatches.size(), 2u);
        // The box has 6 faces: 6 * 2 triangles * 3 corners = 36 triangle indices, and 6 * 4 = 24
        // quad indices.
        EXPECT_EQ(cContext.m_vBatches[1].m_nEndTriangleIndex, 36);
        EXPECT_EQ(cContext.m_vBatches[1].m_nEndQuadIndex, 24);
    }
    struct SCase
    {
        bool bGame;
        int nBlends;
        bool bUnwrap;
        size_t uiBatches;
        bool bKeepsBlend;
    };
    // The blend stays on the branch batch only for a mesh export with blends on and unwrapping.
    // With blends on, the other combinations give two batches; with blends off, a single batch
    // without its blend is left.
    const SCase aCases[] = {
        {false, 0, false, 1, false}, // blends excluded: the blend is cleared
        {true, 1, false, 2, false},  // split into a blend copy
        {false, 1, false, 2, false},
        {false, 1, true, 1, true}, // a mesh export that unwraps keeps the blend with the branch
        {true, 1, true, 2, false},
    };
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_bGame = c.bGame;
        o.m_nVertexBlends = c.nBlends;
        o.m_bTextureUnwrapUVs = c.bUnwrap;
        // Set on the options, not on the batch: AddBatch is expected to stamp it on what it
        // stores.
        o.m_nCurrentLod = 2;
        CExportContext cContext(nullptr, o);
        SExportBatch b = MakeBatch(&cSkin, 1);
        b.m_pBlendSkin = &cBlend;
        b.m_nBlendMaterial = 7;
        b.m_nPart = 3;
        cContext.AddBatch(b);
        // Stops the test on a wrong count, as the lines below index the vector by it.
        ASSERT_EQ(cContext.m_vBatches.size(), c.uiBatches) << c.bGame << c.nBlends << c.bUnwrap;
        const SExportBatch& rFirst = cContext.m_vBatches[0];
        EXPECT_EQ(rFirst.m_nLod, 2);
        EXPECT_EQ(rFirst.m_pBlendSkin != nullptr, c.bKeepsBlend);
        EXPECT_EQ(rFirst.m_nBlendMaterial, c.bKeepsBlend ? 7 : -1);
        if (c.uiBatches == 2)
        {
            // The copy draws the blend skin as its main skin with the blend's material 7. It drops
            // part number 3 for -1, and its range of 36 is resolved although the batch named no
            // range for that skin.
            const SExportBatch& rCopy = cContext.m_vBatches[1];
            EXPECT_EQ(rCopy.m_bBlendCopy, 1);
            EXPECT_EQ(rCopy.m_nPart, -1);
            EXPECT_EQ(rCopy.m_nMaterial, 7);
            EXPECT_EQ(rCopy.m_pSkin, &cBlend);
            EXPECT_EQ(rCopy.m_pBlendSkin, nullptr);
            EXPECT_EQ(rCopy.m_nEndTriangleIndex, 36);
        }
    }
}

TEST(ExportContext, ExportNamesTheRootCountsFramesAndLinksBones)
{
    // Has to exist before Export runs, which finds it by "rec" even though the target ends in
    // ".REC".
    CRecordingExporter cExporter("rec", false);
    SExportOptions o;
    o.m_bIncludeBones = true;
    o.m_bAnimationWind = true;
    o.m_fAnimationFPS = 30.0f;
    o.m_fAnimationLength = 2.5f;
    o.m_fTransformScale = 2.0f;
    CExportContext cContext(nullptr, o);
    SBone sBone;
    sBone.m_nId = 1;
    sBone.m_nParentId = 7; // no such bone: becomes a root bone
    sBone.m_vEnd = EyeVec3(0, 0, 1);
    sBone.m_fRadius = 0.5f;
    cContext.AddBone(sBone, nullptr);
    sBone.m_nId = 2;
    sBone.m_nParentId = 1;
    // A value that must not survive: if this bone were kept, the scaled radius would be 18 instead
    // of 0.5.
    sBone.m_fRadius = 9.0f;
    cContext.AddBone(sBone, nullptr);
    // A second bone under one id replaces the first.
    sBone.m_fRadius = 0.25f;
    cContext.AddBone(sBone, nullptr);
    ASSERT_EQ(cContext.m_mapBones.size(), 2u);

    ASSERT_TRUE(cContext.Export("C:/out/My Tree 2.0.REC"));
    EXPECT_EQ(cExporter.m_nCalls, 1);
    // Folder and last extension are cut off and the blank becomes an underscore; the dot inside
    // "2.0" stays.
    EXPECT_EQ(cExporter.m_strRootName, "My_Tree_2.0");
    // 30 frames per second * 2.5 seconds = 75.
    EXPECT_EQ(cContext.m_nNumFrames, 75);
    EXPECT_EQ(cContext.m_mapBones[1].m_nParentId, 0u);
    // Bone 2 was added twice but is listed as a child once.
    EXPECT_EQ(cContext.m_mapBones[1].m_vChildren, std::vector<uint32_t>({2}));
    // The replacing radius 0.25 times the transform scale of 2; the end point below scales
    // likewise, from 1 to 2.
    EXPECT_FLOAT_EQ(cContext.m_mapBones[2].m_fRadius, 0.5f);
    EXPECT_FLOAT_EQ(cContext.m_mapBones[1].m_vEnd.z, 2.0f);

    // No exporter for the extension: false; a still export of zero frames per second counts no frames
    // and divides by nothing.
    SExportOptions sStill;
    sStill.m_bAnimationWind = true;
    CExportContext cStill(nullptr, sStill);
    EXPECT_FALSE(cStill.Export("/out/tree.nothing"));
    EXPECT_EQ(cStill.m_nNumFrames, 0);
}

TEST(ExportContext, PackVertexColorsFromTheSelectors)
{
    SExportVertex v;
    v.m_vColor = EyeVec3(0.2f, 0.4f, 0.6f);
    v.m_fBlend = 0.7f;
    v.m_fAmbientOcclusion = 0.5f;
    // Indexed by selector: 0 and 1 are constants, 2 to 4 the colour, 5 the blend, 6 the ambient
    // occlusion. The last entry stands for selector -1, which the loop passes in place of 11 and
    // which reads as 1.
    const float afExpected[] = {0.0f, 1.0f, 0.2f, 0.4f, 0.6f, 0.7f, 0.5f, 0.1f, 0.2f, 0.3f, 1.0f, 1.0f};
    for (int nSelector = 0; nSelector < 12; ++nSelector)
        EXPECT_FLOAT_EQ(v.GetChannelValue(nSelector == 11 ? -1 : nSelector), afExpected[nSelector])
            << nSelector;

    SExportOptions o;
    o.m_bGame = true;
    // Selector 6 is ambient occlusion, so red, green and blue should each become 0.5.
    o.m_nColorRed = o.m_nColorGreen = o.m_nColorBlue = 6;
    CExportContext cContext(nullptr, o);
    SExportHierarchy* pChild = new SExportHierarchy;
    cContext.m_sRoot.m_vChildren.push_back(pChild);
    // The vertex sits on a child, not on the root passed in, so the checks hold only if packing
    // descends the hierarchy.
    pChild->m_vVertices.push_back(v);
    cContext.PackVertexColors(cContext.m_sRoot);
    const SExportVertex& rPacked = pChild->m_vVertices.front();
    EXPECT_FLOAT_EQ(rPacked.m_vColor.x, 0.5f);
    EXPECT_FLOAT_EQ(rPacked.m_vColor.z, 0.5f);
    // No alpha selector was set above, so this pins the default result, full alpha.
    EXPECT_FLOAT_EQ(rPacked.m_fColorAlpha, 1.0f);
}
