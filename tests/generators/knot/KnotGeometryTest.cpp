// The knot's geometry on a trunk: the three parts laid on the trunk's surface and joined ring to ring,
// the ring and slice counts by the rows, the ring-grid mesh builder, the failure when the knot cannot be
// laid on its parent, the levels of detail, the GPU batches, the export batches and the OBJ export read
// back by Assimp, and the recompute after an edit.

#include "generators/knot/KnotNode.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/LevelCollectionSupport.h"

#include "export/ExportManager.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/branch/BranchNode.h"
#include "generators/common/KindRecords.h"
#include "model/graph/SplineProperty.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QTemporaryDir>

#include <cmath>

namespace
{
// A trunk 10 long and of radius 1 standing up, with three knots on it.
struct SKnotTree : BranchTest::SBranchModel
{
    SKnotTree()
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        pKnots = AddGeneratorOf<CKnotNode>(pTrunks, "Knots");
        FixSeeds(pKnots);
        SetCurve(pKnots, "Generation:Frequency", 3.0f);
    }
    CKnotNode* Knot(size_t i) const { return static_cast<CKnotNode*>(pKnots->GetNodes().at(i)); }
    CBranchNode* Trunk() const { return static_cast<CBranchNode*>(pTrunks->GetNodes().at(0)); }
    CGenerator* pKnots = nullptr;
};

float Distance(const EyeVec3& a, const EyeVec3& b)
{
    return (a - b).Length();
}

// The distance of a point from the trunk's surface, along the ray from far outside towards the point.
float DistanceFromSurface(CBranchNode& rTrunk, const EyeVec3& p, const EyeVec3& vNormal)
{
    SSkinVertex sHit;
    SSkinVertexExtra sExtra;
    if (!rTrunk.IntersectRay(p + vNormal * 5.0f, vNormal * -1.0f, sHit, sExtra, 0.0f, -1, 0.0f))
        return -1.0f;
    return Distance(sHit.m_vPosition, p);
}

EyeVec3 RingPosition(const std::vector<SKnotRing>& vRings, size_t i, size_t j)
{
    return vRings.at(i).m_vVertices.at(j).m_vPosition;
}
} // namespace

TEST(KnotGeometry, ThreePartsLieOnTheTrunkAndJoinRingToRing)
{
    SKnotTree tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pKnots->GetNodes().size(), 3u);
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        CKnotNode& rKnot = *tree.Knot(k);
        ASSERT_TRUE(rKnot.m_bValidPosition);
        ASSERT_TRUE(rKnot.m_bHasSkin);
        // 18 slices and 3 rings give 19 and 4; the lip adds a closing ring to the outer part.
        const uint32_t S = 19;
        EXPECT_EQ(rKnot.m_vOuterRings.size(), 5u);
        EXPECT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, 5 * S);
        EXPECT_EQ(rKnot.m_sLod0.m_cInner.m_uiNumVertices, 4 * S);
        EXPECT_EQ(rKnot.m_sLod0.m_cCore.m_uiNumVertices, 4 * S);
        EXPECT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumIndices, (6 * S - 6) * 4);
        EXPECT_EQ(rKnot.m_sLod0.m_cInner.m_uiNumIndices, (6 * S - 6) * 3);
        for (const CSkin* pSkin : {&rKnot.m_sLod0.m_cOuter, &rKnot.m_sLod0.m_cInner, &rKnot.m_sLod0.m_cCore})
            EXPECT_TRUE(BranchTest::IndicesInside(*pSkin));

        // The rim starts on the trunk's surface; the lip's closing ring is where the inner slope starts,
        // and the slope ends where the core starts.
        const EyeVec3 n = rKnot.m_matStartFrame.GetRow(1).Normalized();
        for (size_t j = 0; j < S; ++j)
        {
            EXPECT_LT(DistanceFromSurface(*tree.Trunk(), RingPosition(rKnot.m_vOuterRings, 0, j), n), 0.02f);
            EXPECT_LT(
                Distance(RingPosition(rKnot.m_vOuterRings, 4, j), RingPosition(rKnot.m_vInnerRings, 0, j)),
                1e-4f);
            EXPECT_LT(
                Distance(RingPosition(rKnot.m_vInnerRings, 3, j), RingPosition(rKnot.m_vCoreRings, 0, j)),
                1e-4f);
        }
        // The core closes at its centre; the anchor stands off the surface, the extent reaches the rim.
        for (size_t j = 1; j < S; ++j)
            EXPECT_LT(
                Distance(RingPosition(rKnot.m_vCoreRings, 3, j), RingPosition(rKnot.m_vCoreRings, 3, 0)),
                1e-4f);
        EXPECT_GT(DistanceFromSurface(*tree.Trunk(), rKnot.m_vAnchor, n), 0.0f);
        EXPECT_NEAR(rKnot.GetLength(),
                    1.25f * Distance(rKnot.m_vAnchor, RingPosition(rKnot.m_vOuterRings, 0, 0)), 1e-4f);
        // The outer surface faces away from the trunk.
        const CSkin& rOuter = rKnot.m_sLod0.m_cOuter;
        EXPECT_GT(rOuter.m_pVertices[2 * S + 3].m_vNormal.Dot(n), 0.0f);
        // The box holds every vertex.
        const EyeBounds& cBox = rKnot.GetBoundingBox();
        for (uint32_t i = 0; i < rOuter.m_uiNumVertices; ++i)
        {
            const EyeVec3& p = rOuter.m_pVertices[i].m_vPosition;
            EXPECT_TRUE(p.x >= cBox.vMin.x && p.y >= cBox.vMin.y && p.z >= cBox.vMin.z &&
                        p.x <= cBox.vMax.x && p.y <= cBox.vMax.y && p.z <= cBox.vMax.z);
        }
    }
    // The same values give the same knot.
    const EyeVec3 vFirst = tree.Knot(1)->m_sLod0.m_cInner.m_pVertices[30].m_vPosition;
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(tree.Knot(1)->m_sLod0.m_cInner.m_pVertices[30].m_vPosition, vFirst);
}

TEST(KnotGeometry, RowsSetTheRingsSlicesAndParts)
{
    struct SCase
    {
        const char* szRow;
        float fValue;
        size_t nOuterRings;
        uint32_t nSlices;
        bool bInner;
    };
    const SCase aCases[] = {
        {"Outer:Lip", 0.0f, 4, 19, true},            // no lip, no closing ring
        {"Segments:Slices", 1.0f, 5, 4, true},       // at least four slices
        {"Segments:Rings:Outer", 1.0f, 3, 19, true}, // two rings and the closing one
        {"Inner:Size %", 0.0f, 4, 19, false},        // only the outer part, and no lip ring
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szRow);
        SKnotTree tree;
        tree.SetCurve(tree.pKnots, c.szRow, c.fValue);
        ASSERT_TRUE(tree.Compute());
        CKnotNode& rKnot = *tree.Knot(0);
        ASSERT_TRUE(rKnot.m_bValidPosition);
        EXPECT_EQ(rKnot.m_vOuterRings.size(), c.nOuterRings);
        EXPECT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, c.nOuterRings * c.nSlices);
        EXPECT_EQ(rKnot.m_sLod0.m_cInner.m_uiNumVertices > 0, c.bInner);
        EXPECT_EQ(rKnot.m_sLod0.m_cCore.m_uiNumVertices > 0, c.bInner);
        EXPECT_FALSE(BranchTest::HasMessage(tree.pKnots, &rKnot, 64));
    }
}

TEST(KnotGeometry, RingGridMeshStripsQuadsAndClosingFrames)
{
    SKnotTree tree;
    CKnotNode& rKnot = *static_cast<CKnotNode*>(tree.pKnots->GetTemplateNode());
    rKnot.SetGenerator(tree.pKnots);
    // Two rings of four slices around the y axis, the second one collapsed to a point above.
    std::vector<SKnotRing> vRings(2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
        {
            SSkinVertex v;
            const float phi = 2.0f * 3.14159265f * static_cast<float>(j) / 3.0f;
            v.m_vPosition = i == 0 ? EyeVec3(std::cos(phi), 0.0f, std::sin(phi)) : EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTexCoords = EyeVec2(j == 0 ? 0.25f : 0.9f, 0.0f);
            vRings[static_cast<size_t>(i)].m_vVertices.push_back(v);
            SSkinVertexExtra e;
            e.m_vSpineRange = EyeVec2(0.0f, 1.0f);
            vRings[static_cast<size_t>(i)].m_vExtras.push_back(e);
        }
    for (bool bQuads : {false, true})
    {
        SCOPED_TRACE(bQuads);
        tree.model.m_bUseQuadsForBranches = bQuads;
        CSkin cSkin;
        rKnot.BuildSkinFromRings(cSkin, vRings, false, true, false, true, 0.25f, 0.5f);
        ASSERT_EQ(cSkin.m_uiNumVertices, 8u);
        ASSERT_EQ(cSkin.m_uiNumIndices, 18u);
        // Per cell j: (n_j, c_j, n_j+1) and (c_j+1, n_j+1, c_j).
        const uint32_t aExpected[6] = {4, 0, 5, 1, 5, 0};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(cSkin.m_pIndices[k], aExpected[k]);
        EXPECT_EQ(cSkin.m_uiNumQuadIndices, bQuads ? 12u : 0u);
        if (bQuads)
        {
            const uint32_t aQuad[4] = {5, 4, 0, 1};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(cSkin.m_pQuadIndices[k], aQuad[k]);
        }
        // Wrapped into [0.25, 0.5]: the value at the low end stays, the others come down by one width.
        EXPECT_FLOAT_EQ(cSkin.m_pVertices[0].m_vTexCoords.x, 0.25f);
        EXPECT_NEAR(cSkin.m_pVertices[1].m_vTexCoords.x, -0.1f, 1e-6f);
        // The collapsed ring shares the normalised mean frame of the ring below it.
        EyeVec3 vMean;
        for (uint32_t j = 0; j < 4; ++j)
            vMean += cSkin.m_pVertices[j].m_vNormal;
        vMean.Normalize();
        for (uint32_t j = 4; j < 8; ++j)
            EXPECT_LT(Distance(cSkin.m_pVertices[j].m_vNormal, vMean), 1e-5f);
        EXPECT_NEAR(cSkin.m_pVertices[4].m_vNormal.Length(), 1.0f, 1e-5f);
        // Every vertex carries LOD weight 1.
        EXPECT_FLOAT_EQ(cSkin.m_pVertices[6].m_fLodDataW, 1.0f);
    }
    rKnot.SetGenerator(nullptr);
}

TEST(KnotGeometry, AKnotThatCannotBeLaidOnTheTrunkHasNoGeometryAndSaysWhere)
{
    // Knots bigger than the trunk's length reach past its ends; the message says where on it they sit.
    SKnotTree tree;
    tree.SetCurve(tree.pKnots, "Outer:Size", 60.0f);
    ASSERT_TRUE(tree.Compute());
    int nMessages = 0;
    for (CNode* pNode : tree.pKnots->GetNodes())
    {
        CKnotNode& rKnot = *static_cast<CKnotNode*>(pNode);
        const float u = rKnot.GetKnotStartU();
        const int32_t nExpected = u > 0.75f ? 65 : u < 0.25f ? 66 : 64;
        EXPECT_FALSE(rKnot.m_bValidPosition);
        EXPECT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, 0u);
        EXPECT_EQ(rKnot.m_sLod0.m_cInner.m_uiNumVertices, 0u);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pKnots, &rKnot, nExpected)) << u;
        nMessages += BranchTest::HasMessage(tree.pKnots, &rKnot, nExpected);
        std::vector<CSkin*> vSkins;
        rKnot.CollectSkins(0, vSkins);
        EXPECT_TRUE(vSkins.empty());
    }
    EXPECT_EQ(nMessages, 3);
}

TEST(KnotGeometry, LowerLevelsAreCoarserAndALeftLevelShrinksTheFinerIntoTheAnchor)
{
    // The decorations curve falls to nothing: every knot stays at level 0 and leaves levels 1 and 2.
    SKnotTree tree;
    tree.model.m_cLodDecorationsCurve.SetPreset(KindCurvePreset("Linear decay"));
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        CKnotNode& rKnot = *tree.Knot(k);
        ASSERT_EQ(rKnot.m_vLods.size(), 2u);
        SKnotLodGeometry& rLevel0 = *rKnot.GetLevel(0);
        SKnotLodGeometry& rLevel1 = *rKnot.GetLevel(1);
        EXPECT_FALSE(rLevel0.m_bRemoved);
        EXPECT_TRUE(rLevel1.m_bRemoved);
        EXPECT_TRUE(rKnot.GetLevel(2)->m_bRemoved);
        // Level 1 is built at LOD value 0.5 (half the slices and rings by the linear profiles) but
        // flagged removed: it is neither drawn nor exported.
        EXPECT_EQ(rLevel1.m_cOuter.m_uiNumVertices, 3u * 9u);
        std::vector<CSkin*> vSkins;
        rKnot.CollectSkins(1, vSkins);
        EXPECT_TRUE(vSkins.empty());
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = 1;
        CExportContext cContext(&tree.model, sOptions);
        rKnot.CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
        // The full level shrinks into the anchor as the knot fades out.
        for (const CSkin* pSkin : {&rLevel0.m_cOuter, &rLevel0.m_cInner, &rLevel0.m_cCore})
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                ASSERT_EQ(pSkin->m_pVertices[i].m_vLodPosition, rKnot.m_vAnchor);
    }

    // A knot that loses its place leaves every level it is computed for.
    CKnotNode& rKnot = *tree.Knot(0);
    rKnot.m_bValidPosition = false;
    rKnot.ComputeLod(1);
    EXPECT_TRUE(rKnot.GetLevel(1)->m_bRemoved);
    EXPECT_EQ(rKnot.GetLevel(1)->m_cOuter.m_uiNumVertices, 0u);
}

TEST(KnotGeometry, KeptLevelsCarryTheirOwnPositionsAsLodPositions)
{
    SKnotTree tree;
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CKnotNode& rKnot = *tree.Knot(0);
    ASSERT_EQ(rKnot.m_vLods.size(), 2u);
    uint32_t uiPrevious = rKnot.m_sLod0.m_cOuter.m_uiNumVertices;
    for (int32_t nLod = 1; nLod < 3; ++nLod)
    {
        SCOPED_TRACE(nLod);
        SKnotLodGeometry& rLevel = *rKnot.GetLevel(nLod);
        ASSERT_FALSE(rLevel.m_bRemoved);
        EXPECT_LT(rLevel.m_cOuter.m_uiNumVertices, uiPrevious);
        uiPrevious = rLevel.m_cOuter.m_uiNumVertices;
        for (const CSkin* pSkin : {&rLevel.m_cOuter, &rLevel.m_cInner, &rLevel.m_cCore})
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                ASSERT_EQ(pSkin->m_pVertices[i].m_vLodPosition, pSkin->m_pVertices[i].m_vPosition);
    }
}

TEST(KnotGeometry, GrowthPlaybackGrowsTheKnotWithItsTrunk)
{
    SKnotTree tree;
    tree.model.m_sTimelineData.m_bGrowth = true;
    tree.model.m_sTimelineData.m_fGrowthFrame = 1.0e7f;
    ASSERT_TRUE(tree.Compute());
    CKnotNode& rKnot = *tree.Knot(1);
    ASSERT_NE(rKnot.m_pGrowth, nullptr);
    // A new growth record has grown nothing yet: the knot is placed but has no size.
    EXPECT_TRUE(rKnot.m_bValidPosition);
    EXPECT_FLOAT_EQ(rKnot.m_pGrowth->m_fGrowthFraction, 0.0f);
    EXPECT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, 0u);
    EXPECT_FALSE(rKnot.GetBoundingBox().IsValid());
    EXPECT_TRUE(rKnot.m_pGrowth->m_bShown);
    const float fStart = rKnot.m_fAbsoluteStartPercent;

    auto PlayAt = [&](float fTime)
    {
        tree.model.m_sTimelineData.m_fGrowthFrame = fTime;
        tree.model.GenerateBreadthFirst();
    };
    PlayAt(1.0e7f);
    EXPECT_FLOAT_EQ(rKnot.m_pGrowth->m_fGrowthFraction, 1.0f);
    ASSERT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, 5u * 19u);
    const float fFull = rKnot.GetBoundingBox().GetSize().Length();
    // Every vertex of a growth step carries the trunk's motion at the knot's place.
    const SSkinVertexExtra& rExtra = rKnot.m_sLod0.m_cInner.m_pVertexExtras[7];
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rExtra.m_afGeneratorData0[c], rKnot.m_pGrowth->m_afGrowthData[c]);

    // Part way, on a trunk grown past the knot, the knot is smaller.
    float fTime = 1.0e7f;
    float fFraction = 1.0f;
    for (int i = 0; i < 60 && !(fFraction < 0.95f && rKnot.m_sLod0.m_cOuter.m_uiNumVertices > 0); ++i)
    {
        fTime *= 0.7f;
        PlayAt(fTime);
        fFraction = rKnot.m_pGrowth->m_fGrowthFraction;
    }
    ASSERT_LT(fFraction, 0.95f);
    ASSERT_GT(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, 0u);
    EXPECT_LT(rKnot.GetBoundingBox().GetSize().Length(), fFull);
    // The knot keeps its full-grown place for the next placement.
    EXPECT_FLOAT_EQ(rKnot.m_fAbsoluteStartPercent, fStart);
}

TEST(KnotGeometry, UploadsOnlyInItsBucketAndNotALevelItLeft)
{
    SKnotTree tree;
    ASSERT_TRUE(tree.Compute());
    CKnotNode& rKnot = *tree.Knot(0);
    ASSERT_TRUE(rKnot.m_bShown);
    // One row of four buckets, as the batch rebuild lays them out.
    tree.pKnots->ResizeGeometryBatches(1);
    tree.pKnots->m_vGeometryBatches[0].resize(4);
    for (int32_t nBucket = 0; nBucket < 4; ++nBucket)
    {
        rKnot.m_bGeometryUploaded = false;
        rKnot.UploadGeometry(6, 0, nBucket, 4, false);
        EXPECT_EQ(rKnot.m_bGeometryUploaded, nBucket == 2) << nBucket;
    }
    // All three parts went to the batches.
    std::vector<CSkin*> vSkins;
    rKnot.CollectGeometryBatches(0, vSkins);
    ASSERT_EQ(vSkins.size(), 3u);
    for (CSkin* pSkin : vSkins)
        EXPECT_NE(pSkin->m_pBatch, nullptr);
    rKnot.m_bGeometryUploaded = false;
    rKnot.m_sLod0.m_bRemoved = true;
    rKnot.UploadGeometry(6, 0, 2, 4, false);
    EXPECT_FALSE(rKnot.m_bGeometryUploaded);
}

TEST(KnotGeometry, ExportBatchesAndTheObjFileHoldTheKnots)
{
    SKnotTree tree;
    ASSERT_TRUE(tree.Compute());
    // The batches: outer and inner with the branches (parts 0 and 1), the core with the caps (part 2).
    {
        CExportContext cContext(&tree.model, SExportOptions());
        tree.Knot(0)->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 3u);
        EXPECT_EQ(cContext.m_vBatches[0].m_eGeometryType, eExportBranches);
        EXPECT_EQ(cContext.m_vBatches[1].m_nPart, 1);
        EXPECT_EQ(cContext.m_vBatches[2].m_eGeometryType, eExportCaps);
        EXPECT_EQ(cContext.m_vBatches[2].m_nPart, 2);
        EXPECT_FLOAT_EQ(cContext.m_vBatches[2].m_fLightmapScalar, 0.25f);
    }
    // Exporting only the selection takes the knots of a selected generator.
    {
        SExportOptions sOptions;
        sOptions.m_bSelectedOnly = true;
        CExportContext cContext(&tree.model, sOptions);
        tree.Knot(0)->CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
        tree.pKnots->SetSelected(true);
        tree.Knot(0)->CollectExportBatches(&cContext);
        EXPECT_EQ(cContext.m_vBatches.size(), 3u);
        tree.pKnots->SetSelected(false);
    }

    uint32_t uiTriangles = tree.Trunk()->GetSkin(0, 0)->m_uiNumIndices / 3;
    uint32_t uiKnotTriangles = 0;
    for (size_t k = 0; k < 3; ++k)
        for (const CSkin* pSkin : {&tree.Knot(k)->m_sLod0.m_cOuter, &tree.Knot(k)->m_sLod0.m_cInner,
                                   &tree.Knot(k)->m_sLod0.m_cCore})
            for (uint32_t i = 0; i + 2 < pSkin->m_uiNumIndices; i += 3)
            {
                // The core's closing ring meets in one point: its triangles there have no area.
                const EyeVec3& a = pSkin->m_pVertices[pSkin->m_pIndices[i]].m_vPosition;
                const EyeVec3& b = pSkin->m_pVertices[pSkin->m_pIndices[i + 1]].m_vPosition;
                const EyeVec3& c = pSkin->m_pVertices[pSkin->m_pIndices[i + 2]].m_vPosition;
                uiKnotTriangles += (b - a).Cross(c - a).Length() > 0.0f ? 1u : 0u;
            }
    ASSERT_GT(uiKnotTriangles, 0u);
    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("knots.obj");
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(
        CExportManager::Instance()->ExportTree(&tree.model, SExportOptions(), strObj, mapAdjustments));
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    unsigned uiRead = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        uiRead += pScene->mMeshes[i]->mNumFaces;
    EXPECT_EQ(uiRead, uiTriangles + uiKnotTriangles);
}

// The skins a level hands to the model's LOD pass and to the force scenes are the meshes the export
// writes for that level, in the same order (outer, inner, core): a part without geometry is in neither.
TEST(KnotGeometry, TheCollectedSkinsOfALevelAreTheMeshesTheExportWrites)
{
    struct SCase
    {
        const char* szName;
        float fInnerSize;
        size_t nParts;
    };
    const SCase aCases[] = {{"three parts", 0.75f, 3}, {"no inner part, so no core", 0.0f, 1}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SKnotTree tree;
        tree.SetCurve(tree.pKnots, "Inner:Size %", c.fInnerSize);
        ASSERT_TRUE(tree.Compute());
        CKnotNode& rKnot = *tree.Knot(0);
        ASSERT_TRUE(rKnot.m_bValidPosition);
        std::vector<CSkin*> vSkins;
        rKnot.CollectSkins(0, vSkins);
        CExportContext cContext(&tree.model, SExportOptions());
        rKnot.CollectExportBatches(&cContext);
        ASSERT_EQ(vSkins.size(), c.nParts);
        ASSERT_EQ(cContext.m_vBatches.size(), c.nParts);
        for (size_t i = 0; i < c.nParts; ++i)
            EXPECT_EQ(vSkins[i], cContext.m_vBatches[i].m_pSkin) << i;
        EXPECT_EQ(vSkins.front(), &rKnot.m_sLod0.m_cOuter);
    }
}

TEST(KnotGeometry, AnEditOfTheSizeRebuildsTheKnotsAndLeavesTheTrunk)
{
    SKnotTree tree;
    ASSERT_TRUE(tree.Compute());
    const float fBefore = tree.Knot(0)->GetBoundingBox().GetSize().Length();
    const EyeVec3 vTrunk = tree.Trunk()->GetSkin(0, 0)->m_pVertices[7].m_vPosition;
    const int32_t nTrunkMarker = tree.Trunk()->m_nComputeMarker;
    tree.SetCurve(tree.pKnots, "Outer:Size", 0.5f);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_GT(tree.Knot(0)->GetBoundingBox().GetSize().Length(), 1.5f * fBefore);
    EXPECT_EQ(tree.Trunk()->GetSkin(0, 0)->m_pVertices[7].m_vPosition, vTrunk);
    EXPECT_EQ(tree.Trunk()->m_nComputeMarker, nTrunkMarker);
}

TEST(KnotGeometry, OnATiledTrunkEachPartIsCutIntoTextureTiles)
{
    SKnotTree tree;
    tree.SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 4.0f);
    tree.SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
    tree.SetInt(tree.pTrunks, "UV Mapping:Tiling:Style", 2);
    tree.SetCurve(tree.pKnots, "Outer:Size", 1.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(tree.Trunk()->HasCutoutData());
    CKnotNode& rKnot = *tree.Knot(1);
    ASSERT_TRUE(rKnot.m_bValidPosition);
    SKnotLodGeometry& rLevel = rKnot.m_sLod0;
    // The rim spans a whole tile around the trunk: it is cut into several.
    EXPECT_GE(rLevel.m_vOuterTiles.size(), 2u);
    ASSERT_FALSE(rLevel.m_vInnerTiles.empty());
    ASSERT_FALSE(rLevel.m_vCoreTiles.empty());
    ASSERT_EQ(rLevel.m_vOuterTileMaterials.size(), rLevel.m_vOuterTiles.size());
    for (const auto* pTiles : {&rLevel.m_vOuterTiles, &rLevel.m_vInnerTiles, &rLevel.m_vCoreTiles})
        for (const std::unique_ptr<CSkin>& pTile : *pTiles)
        {
            EXPECT_TRUE(BranchTest::IndicesInside(*pTile));
            for (uint32_t i = 0; i < pTile->m_uiNumVertices; ++i)
            {
                const EyeVec2& t = pTile->m_pVertices[i].m_vTexCoords;
                ASSERT_TRUE(t.x > -1e-3f && t.x < 1.001f && t.y > -1e-3f && t.y < 1.001f)
                    << t.x << " " << t.y;
            }
        }

    // The tiles stand for the parts in the batches and in the export, each tile as part 0.
    std::vector<CSkin*> vSkins;
    rKnot.CollectGeometryBatches(0, vSkins);
    const size_t nTiles =
        rLevel.m_vOuterTiles.size() + rLevel.m_vInnerTiles.size() + rLevel.m_vCoreTiles.size();
    EXPECT_EQ(vSkins.size(), nTiles);
    CExportContext cContext(&tree.model, SExportOptions());
    rKnot.CollectExportBatches(&cContext);
    size_t nWithTriangles = 0;
    for (const auto* pTiles : {&rLevel.m_vOuterTiles, &rLevel.m_vInnerTiles, &rLevel.m_vCoreTiles})
        for (const std::unique_ptr<CSkin>& pTile : *pTiles)
            nWithTriangles += pTile->m_uiNumIndices > 0 ? 1 : 0;
    ASSERT_EQ(cContext.m_vBatches.size(), nWithTriangles);
    for (const SExportBatch& rBatch : cContext.m_vBatches)
        EXPECT_EQ(rBatch.m_nPart, 0);
    EXPECT_EQ(cContext.m_vBatches.back().m_eGeometryType, eExportCaps);
}

TEST(KnotGeometry, AKnotTooBigForItsTrunkComesBackWhenItIsMadeSmaller)
{
    SKnotTree tree;
    tree.SetCurve(tree.pKnots, "Outer:Size", 60.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Knot(0)->m_bValidPosition);
    // The edit the user makes next, computed as the program computes it.
    tree.SetCurve(tree.pKnots, "Outer:Size", 0.25f);
    ASSERT_TRUE(tree.model.ComputeModel());
    for (CNode* pNode : tree.pKnots->GetNodes())
    {
        CKnotNode& rKnot = *static_cast<CKnotNode*>(pNode);
        EXPECT_TRUE(rKnot.m_bValidPosition);
        EXPECT_EQ(rKnot.m_sLod0.m_cOuter.m_uiNumVertices, 5u * 19u);
    }
}

// The frame lines of a selected knot with draw flag 0x100, in feedback mode: none while unselected, without
// the flag, or culled.
class CKnotFrameLinesTest : public CGLTest
{
  protected:
    static int CountLineWords(CKnotNode& rKnot)
    {
        std::vector<GLfloat> vBuffer(1 << 20);
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        rKnot.DrawNode(false, 0, 0, nullptr);
        return glRenderMode(GL_RENDER);
    }
};

TEST_F(CKnotFrameLinesTest, ASelectedKnotDrawsItsVertexFramesWithTheFlag)
{
    SKnotTree tree;
    ASSERT_TRUE(tree.Compute());
    CKnotNode& rKnot = *tree.Knot(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-100, 100, -100, 100, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    struct SCase
    {
        const char* szName;
        bool bSelected;
        uint32_t uiFlags;
        bool bCulled;
        bool bLines;
    };
    const SCase aCases[] = {
        {"selected with the flag", true, 0x100, false, true},
        {"not selected", false, 0x100, false, false},
        {"without the flag", true, 0, false, false},
        {"culled", true, 0x100, true, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        tree.model.m_uiDrawFlags = c.uiFlags;
        if (tree.pKnots->IsSelected() != c.bSelected)
            tree.pKnots->ToggleSelected();
        rKnot.m_bCulled = c.bCulled;
        EXPECT_EQ(CountLineWords(rKnot) > 0, c.bLines);
    }
    rKnot.m_bCulled = false;
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

TEST(KnotGeometry, RingStyleMapsTheCoreToADiscAndTheSlopeAlongItsRings)
{
    SKnotTree tree;
    tree.SetCurve(tree.pKnots, "Core:UV:Scale", 3.0f);
    ASSERT_TRUE(tree.Compute());
    CKnotNode& rKnot = *tree.Knot(0);
    const CSkin& rCore = rKnot.m_sLod0.m_cCore;
    const uint32_t S = 19;
    ASSERT_EQ(rCore.m_uiNumVertices, 4 * S);
    // The scale is held to 1 in "Ring" style: radius 0.5 on the first ring, the centre on the last.
    for (uint32_t j = 0; j < S; ++j)
    {
        const EyeVec2 vFirst = rCore.m_pVertices[j].m_vTexCoords - EyeVec2(0.5f, 0.5f);
        const EyeVec2 vLast = rCore.m_pVertices[3 * S + j].m_vTexCoords - EyeVec2(0.5f, 0.5f);
        EXPECT_NEAR(vFirst.Length(), 0.5f, 1e-5f);
        EXPECT_NEAR(vLast.Length(), 0.0f, 1e-5f);
    }
    // The slope's v runs once around by the slice (one repeat, offset 1), its u grows ring by ring.
    const CSkin& rInner = rKnot.m_sLod0.m_cInner;
    EXPECT_FLOAT_EQ(rInner.m_pVertices[0].m_vTexCoords.y, 1.0f);
    EXPECT_FLOAT_EQ(rInner.m_pVertices[S - 1].m_vTexCoords.y, 2.0f);
    EXPECT_FLOAT_EQ(rInner.m_pVertices[0].m_vTexCoords.x, 1.0f);
    EXPECT_GT(rInner.m_pVertices[3 * S].m_vTexCoords.x, rInner.m_pVertices[S].m_vTexCoords.x);
}

TEST(KnotGeometry, HiddenKnotsAreNeverCollectedAndIsolatedOnesOnlyWhenAskedFor)
{
    SKnotTree tree;
    ASSERT_TRUE(tree.Compute());
    LevelCollectionTest::ExpectCollectedOnlyWhenShown(*tree.Knot(0));
}
