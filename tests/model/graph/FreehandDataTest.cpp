// The freehand record of a node: the paint brush and its layers, the vertex-edit table, the current
// bend, and the paint layers' document form.

#include "support/GeneratorTestKinds.h"
#include "tests/model/graph/NodePersistenceTestSupport.h"

#include "model/geometry/Skin.h"
#include "model/graph/NodeHandData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace PersistTest;

namespace
{
// A stick with a paint surface: the hit's (u, v) are the layer coordinates; wrapping and the aspect
// are knobs. It offers a number of skins for vertex editing.
class CPaintStick : public CTestStickNode
{
  public:
    CSkin* GetPaintSurface() override { return m_bSurface ? &m_cSkin : nullptr; }
    bool MapHitToLayer(const void*, float fHitU, float fHitV, float& rfU, float& rfV,
                       float& rfAspect) override
    {
        rfU = fHitU;
        rfV = fHitV;
        rfAspect = m_fAspect;
        return m_bMapsHit;
    }
    void GetLayerWrap(bool& rbWrapU, bool& rbWrapV) override
    {
        rbWrapU = m_bWrapU;
        rbWrapV = false;
    }
    int32_t GetVertexEditSkinCount() override { return m_nSkins; }
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override
    {
        m_vSkinRequests.emplace_back(nLod, nSkin);
        return &m_cSkin;
    }

    CSkin m_cSkin;
    bool m_bSurface = true;
    bool m_bMapsHit = true;
    bool m_bWrapU = false;
    float m_fAspect = 1.0f;
    int32_t m_nSkins = 0;
    std::vector<std::pair<int32_t, int32_t>> m_vSkinRequests;
};

constexpr int32_t N = c_nPaintLayerSize;

float Cell(const CNode& rNode, int nLayer, int x, int y)
{
    const SPaintLayer& rLayer = rNode.m_pFreeHand->m_aPaintLayers[nLayer];
    return rLayer.m_vData.at(static_cast<size_t>(x) * static_cast<size_t>(rLayer.m_nHeight) +
                             static_cast<size_t>(y));
}

float Sum(const SPaintLayer& rLayer)
{
    return std::accumulate(rLayer.m_vData.begin(), rLayer.m_vData.end(), 0.0f);
}

const float c_afNoColor[3] = {0.0f, 0.0f, 0.0f};
} // namespace

TEST(FreehandDataTest, FirstDabCreatesTheRecordAndPaintsALogisticBrush)
{
    CScopedApp app;
    CPaintStick node;
    node.m_bSurface = false;
    node.PaintLayers(nullptr, 0.5f, 0.5f, 0.01f, 0.5f, 1.0f, 0.0f, c_afNoColor, 0, 0, 0);
    EXPECT_EQ(node.m_pFreeHand, nullptr);

    node.m_bSurface = true;
    node.m_bNeedsCompute = false;
    node.PaintLayers(nullptr, 0.5f, 0.5f, 0.01f, 0.5f, 0.5f, 0.0f, c_afNoColor, 0, 0, 0);
    ASSERT_NE(node.m_pFreeHand, nullptr);
    EXPECT_TRUE(node.m_bNeedsCompute);
    const SPaintLayer& rLayer = node.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement];
    ASSERT_EQ(rLayer.m_nWidth, N);
    ASSERT_EQ(rLayer.m_nHeight, N);
    ASSERT_EQ(rLayer.m_vData.size(), static_cast<size_t>(N) * N);
    EXPECT_TRUE(node.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices].m_vData.empty());

    // Centre (512, 512), radius 10 columns and rows: distances are measured in steps of 1 / 11; the
    // inner half has full weight, the rim a logistic step down to 1 - 1 / (1 + e^-6).
    const int ePaint = SFreeHandData::ePaintDisplacement;
    EXPECT_FLOAT_EQ(Cell(node, ePaint, 512, 512), 0.5f);
    EXPECT_FLOAT_EQ(Cell(node, ePaint, 517, 512), 0.5f);
    const float fRim = 0.5f * (1.0f - 1.0f / (1.0f + std::exp(-6.0f)));
    EXPECT_NEAR(Cell(node, ePaint, 523, 512), fRim, 1e-7f);
    EXPECT_NEAR(Cell(node, ePaint, 512, 501), fRim, 1e-7f);
    // Eight columns out: d = 8 / 11, t = (d - 0.5) / 0.5.
    const float t = (8.0f / 11.0f - 0.5f) / 0.5f;
    EXPECT_NEAR(Cell(node, ePaint, 520, 512), 0.5f * (1.0f - 1.0f / (1.0f + std::exp(-(12.0f * t - 6.0f)))),
                1e-6f);
    EXPECT_EQ(Cell(node, ePaint, 524, 512), 0.0f);
    EXPECT_EQ(Cell(node, ePaint, 512, 524), 0.0f);
    EXPECT_EQ(Cell(node, ePaint, 520, 520), 0.0f); // d = sqrt(2) x 8 / 11 > 1
    // The brush is symmetric.
    EXPECT_EQ(Cell(node, ePaint, 505, 509), Cell(node, ePaint, 519, 515));

    // A second dab adds on top; a larger aspect squeezes the brush across V.
    node.PaintLayers(nullptr, 0.5f, 0.5f, 0.01f, 0.5f, 0.5f, 0.0f, c_afNoColor, 0, 0, 0);
    EXPECT_FLOAT_EQ(Cell(node, ePaint, 512, 512), 1.0f);
    node.m_fAspect = 2.0f; // rows: int(10 / 2 + 0.5) = 5
    node.PaintLayers(nullptr, 0.25f, 0.25f, 0.01f, 0.0f, 1.0f, 0.0f, c_afNoColor, 0, 0, 0);
    const int cx = static_cast<int>(1023.0f * 0.25f + 0.5f);
    EXPECT_EQ(Cell(node, ePaint, cx, cx + 6), 1.0f);
    EXPECT_EQ(Cell(node, ePaint, cx, cx + 7), 0.0f);
    EXPECT_EQ(Cell(node, ePaint, cx + 11, cx), 1.0f);
    EXPECT_EQ(Cell(node, ePaint, cx + 12, cx), 0.0f);
}

TEST(FreehandDataTest, DabsThatPaintNothing)
{
    CScopedApp app;
    // A radius below one column paints nothing, but the layer is made.
    CPaintStick tiny;
    tiny.PaintLayers(nullptr, 0.5f, 0.5f, 0.0009f, 0.5f, 1.0f, 0.0f, c_afNoColor, 0, 1, 0);
    ASSERT_NE(tiny.m_pFreeHand, nullptr);
    EXPECT_EQ(tiny.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices].m_vData.size(),
              static_cast<size_t>(N) * N);
    EXPECT_EQ(Sum(tiny.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices]), 0.0f);

    // A hit the kind cannot map: the record is made, no layer.
    CPaintStick unmapped;
    unmapped.m_bMapsHit = false;
    unmapped.PaintLayers(nullptr, 0.5f, 0.5f, 0.1f, 0.5f, 1.0f, 0.0f, c_afNoColor, 0, 0, 0);
    ASSERT_NE(unmapped.m_pFreeHand, nullptr);
    EXPECT_TRUE(unmapped.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement].m_vData.empty());

    // An unknown mode changes nothing; neither does an aspect of 0.
    CPaintStick other;
    other.PaintLayers(nullptr, 0.5f, 0.5f, 0.1f, 0.5f, 1.0f, 3.0f, c_afNoColor, 0, 0, 7);
    EXPECT_EQ(Sum(other.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement]), 0.0f);
    other.m_fAspect = 0.0f;
    other.PaintLayers(nullptr, 0.5f, 0.5f, 0.1f, 0.5f, 1.0f, 3.0f, c_afNoColor, 0, 0, 0);
    EXPECT_EQ(Sum(other.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement]), 0.0f);
}

// Adding dab after dab (or subtracting) stops at the most a painted cell holds, the same bound a value
// read from a file is clamped to.
TEST(FreehandDataTest, AddedDabsStopAtTheMostACellHolds)
{
    CScopedApp app;
    for (float fStrength : {5.0f, -5.0f})
    {
        CPaintStick node;
        for (int i = 0; i < 30; ++i)
            node.PaintLayers(nullptr, 0.5f, 0.5f, 0.01f, 0.0f, fStrength, 0.0f, c_afNoColor, 0, 0, 0);
        EXPECT_EQ(Cell(node, SFreeHandData::ePaintDisplacement, N / 2, N / 2),
                  std::copysign(c_fMostPaintValue, fStrength));
    }
}

TEST(FreehandDataTest, BrushWrapsAcrossUButStopsAtTheEdgeOfV)
{
    CScopedApp app;
    for (bool bWrap : {false, true})
    {
        CPaintStick node;
        node.m_bWrapU = bWrap;
        node.PaintLayers(nullptr, 0.0f, 0.0f, 0.01f, 0.0f, 1.0f, 0.0f, c_afNoColor, 0, 0, 0);
        const int e = SFreeHandData::ePaintDisplacement;
        EXPECT_EQ(Cell(node, e, 0, 0), 1.0f);
        EXPECT_EQ(Cell(node, e, 11, 0), 1.0f);
        // The far side of U only with wrapping; never the far side of V.
        EXPECT_EQ(Cell(node, e, N - 1, 0), bWrap ? 1.0f : 0.0f);
        EXPECT_EQ(Cell(node, e, N - 11, 0), bWrap ? 1.0f : 0.0f);
        EXPECT_EQ(Cell(node, e, N - 12, 0), 0.0f);
        EXPECT_EQ(Cell(node, e, 0, N - 1), 0.0f);
        // Without wrapping the cells past the edge are lost: 12 of the 23 columns of row 0 remain.
        float fRow = 0.0f;
        for (int x = 0; x < N; ++x)
            fRow += Cell(node, e, x, 0);
        EXPECT_EQ(fRow, bWrap ? 23.0f : 12.0f);
    }
}

TEST(FreehandDataTest, SmoothAndBlendMoveCellsTowardTheirTarget)
{
    CScopedApp app;
    // The number of cells under a full-weight brush, from an add dab of strength 1.
    CPaintStick counter;
    counter.PaintLayers(nullptr, 0.5f, 0.5f, 0.005f, 0.0f, 1.0f, 0.0f, c_afNoColor, 0, 0, 0);
    const float fCells = Sum(counter.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement]);
    ASSERT_GT(fCells, 10.0f);

    struct SCase
    {
        int32_t m_nMode;
        float m_fStrength, m_fValue, m_fExpected;
    };
    const float fBefore = 2.0f;
    const SCase aCases[] = {
        // Blend: k = min(3 x strength, 1) of the way to the value.
        {2, 1.0f, 5.0f, 5.0f},
        {2, 0.1f, 5.0f, fBefore + 0.3f * (5.0f - fBefore)},
        // Smooth: the target is (value + the weighted sum) / the sum of weights.
        {1, 1.0f, 6.0f, fBefore + 6.0f / fCells},
        {1, 0.1f, 6.0f, fBefore + 0.3f * (6.0f / fCells)},
    };
    for (const SCase& c : aCases)
    {
        CPaintStick node;
        node.m_pFreeHand = new SFreeHandData();
        SPaintLayer& rLayer = node.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintVertices];
        rLayer.m_nWidth = rLayer.m_nHeight = N;
        rLayer.m_vData.assign(static_cast<size_t>(N) * N, fBefore);
        node.PaintLayers(nullptr, 0.5f, 0.5f, 0.005f, 0.0f, c.m_fStrength, c.m_fValue, c_afNoColor, 0, 1,
                         c.m_nMode);
        EXPECT_NEAR(Cell(node, SFreeHandData::ePaintVertices, 512, 512), c.m_fExpected, 1e-5f) << c.m_nMode;
        EXPECT_EQ(Cell(node, SFreeHandData::ePaintVertices, 100, 100), fBefore);
    }

    // A layer of another size is started again from zeros at the brush size.
    CPaintStick resized;
    resized.m_pFreeHand = new SFreeHandData();
    resized.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement] = {2, 2, {9, 9, 9, 9}};
    resized.PaintLayers(nullptr, 0.5f, 0.5f, 0.005f, 0.0f, 1.0f, 0.0f, c_afNoColor, 0, 0, 0);
    EXPECT_EQ(Sum(resized.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement]), fCells);
}

TEST(FreehandDataTest, ColourDabsPaintTheChosenChannelsTowardTheirColour)
{
    CScopedApp app;
    CPaintStick node;
    const float afColor[3] = {0.25f, 0.5f, 0.75f};
    node.PaintLayers(nullptr, 0.5f, 0.5f, 0.01f, 0.0f, 1.0f, 9.0f, afColor, 1u | 4u, 2, 2);
    const SFreeHandData& f = *node.m_pFreeHand;
    EXPECT_EQ(Cell(node, SFreeHandData::ePaintRed, 512, 512), 0.25f);
    EXPECT_EQ(Cell(node, SFreeHandData::ePaintBlue, 512, 512), 0.75f);
    EXPECT_TRUE(f.m_aPaintLayers[SFreeHandData::ePaintGreen].m_vData.empty());
    EXPECT_TRUE(f.m_aPaintLayers[SFreeHandData::ePaintDisplacement].m_vData.empty());
    EXPECT_TRUE(f.m_aPaintLayers[SFreeHandData::ePaintVertices].m_vData.empty());
}

TEST(FreehandDataTest, VertexEditTableFollowsTheSkinsAndLevelsOfDetail)
{
    CScopedApp app;
    CScopedVertexEditServices services;
    STestTree tree;
    tree.model.m_nLodCount = 3;
    CPaintStick node;
    node.SetGenerator(tree.pRootGenerator);

    node.EnsureVertexEditTable();
    EXPECT_EQ(node.m_pFreeHand, nullptr);
    EXPECT_EQ(node.GetMeshEdits(0, 0, true), nullptr);

    node.m_nSkins = 2;
    node.EnsureVertexEditTable();
    ASSERT_NE(node.m_pFreeHand, nullptr);
    ASSERT_EQ(node.m_pFreeHand->m_vVertexEdits.size(), 2u);
    EXPECT_EQ(node.m_pFreeHand->m_vVertexEdits[1].size(), 3u);

    // An empty entry stays empty unless asked to create; a created one is bound to its skin.
    EXPECT_EQ(node.GetMeshEdits(1, 2, false), nullptr);
    EXPECT_EQ(node.m_pFreeHand->m_vVertexEdits[1][2], nullptr);
    SVertexEdits* pEdits = node.GetMeshEdits(1, 2, true);
    ASSERT_NE(pEdits, nullptr);
    EXPECT_EQ(AsTest(*pEdits).m_nSkin, 1);
    EXPECT_EQ(AsTest(*pEdits).m_nLod, 2);
    EXPECT_EQ(AsTest(*pEdits).m_pBoundNode, &node);
    EXPECT_EQ(AsTest(*pEdits).m_pBoundSkin, &node.m_cSkin);
    EXPECT_EQ(node.m_vSkinRequests, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
    EXPECT_EQ(node.GetMeshEdits(1, 2, true), pEdits);
    for (auto [nSkin, nLod] : {std::pair{2, 0}, std::pair{0, 3}, std::pair{-1, 0}, std::pair{0, -1}})
        EXPECT_EQ(node.GetMeshEdits(nSkin, nLod, true), nullptr);

    // Resizing keeps the entries inside the new bounds.
    tree.model.m_nLodCount = 4;
    node.m_nSkins = 3;
    node.EnsureVertexEditTable();
    ASSERT_EQ(node.m_pFreeHand->m_vVertexEdits.size(), 3u);
    EXPECT_EQ(node.m_pFreeHand->m_vVertexEdits[2].size(), 4u);
    EXPECT_EQ(node.GetMeshEdits(1, 2, false), pEdits);
    node.m_nSkins = 1;
    node.EnsureVertexEditTable();
    EXPECT_EQ(node.GetMeshEdits(1, 2, false), nullptr);
    node.SetGenerator(nullptr);
}

TEST(FreehandDataTest, CurrentBendAndNodeEdits)
{
    CScopedApp app;
    CPaintStick node;
    EXPECT_FALSE(node.HasNodeEdits());
    node.SetCurrentBend(1);
    EXPECT_EQ(node.GetCurrentBendIndex(), 0);
    node.m_pFreeHand = new SFreeHandData();
    EXPECT_TRUE(node.HasNodeEdits());
    node.m_pFreeHand->m_vBends.resize(2);
    node.m_pFreeHand->m_vBends[1].m_fCurvature = 4.0f;
    node.SetCurrentBend(5);
    EXPECT_EQ(node.GetCurrentBendIndex(), 2);
    ASSERT_NE(node.GetCurrentBend(), nullptr);
    EXPECT_EQ(node.GetCurrentBend()->m_fCurvature, 4.0f);
    node.SetCurrentBend(0);
    EXPECT_EQ(node.GetCurrentBend(), nullptr);
    EXPECT_EQ(node.GetBendCount(), 2);
    node.ClearBends();
    EXPECT_EQ(node.GetBendCount(), 0);
    delete node.m_pFreeHand;
    node.m_pFreeHand = nullptr;
    node.m_vEdits.resize(1);
    EXPECT_TRUE(node.HasNodeEdits());
}

TEST(FreehandDataTest, PaintedLayersTravelThroughTheNodeRecord)
{
    CScopedApp app;
    CPaintStick node;
    node.m_bWrapU = true;
    const float afColor[3] = {1.0f, 0.0f, 0.5f};
    node.PaintLayers(nullptr, 0.02f, 0.7f, 0.03f, 0.4f, 0.8f, 0.0f, c_afNoColor, 0, 0, 0);
    node.PaintLayers(nullptr, 0.9f, 0.1f, 0.02f, 0.4f, 0.2f, 0.0f, afColor, 2u, 2, 2);
    const std::string strRecord = SaveNodeRecord(node);
    EyeMasterXMLInterface doc;
    doc.LoadFromString(strRecord);
    ASSERT_TRUE(doc.EnterChild("FreeHand"));
    EXPECT_EQ(ChildNames(doc), (std::vector<std::string>{"PaintDisplacement", "PaintGreen"}));
    ASSERT_TRUE(doc.EnterChild("PaintGreen"));
    EXPECT_EQ(doc.GetBinaryLength("m_pData"), N * N * 4);

    CPaintStick loaded;
    LoadNodeRecord(loaded, strRecord);
    ASSERT_NE(loaded.m_pFreeHand, nullptr);
    for (int i = 0; i < SFreeHandData::ePaintLayerCount; ++i)
    {
        const SPaintLayer &a = node.m_pFreeHand->m_aPaintLayers[i],
                          &b = loaded.m_pFreeHand->m_aPaintLayers[i];
        EXPECT_EQ(a.m_nWidth, b.m_nWidth) << i;
        EXPECT_EQ(a.m_nHeight, b.m_nHeight) << i;
        EXPECT_TRUE(a.m_vData == b.m_vData) << i;
    }
    EXPECT_EQ(app.TakeOutput(), "");

    // A layer element without a size keeps the layer's own; a size without data is reported and
    // leaves the layer empty.
    SPaintLayer sLayer{4, 5, {}};
    EyeMasterXMLInterface empty;
    empty.NewDocument("Layer", std::string());
    EXPECT_FALSE(LoadPaintLayer(&empty, sLayer, "test"));
    EXPECT_EQ(sLayer.m_nWidth, 0);
    EXPECT_NE(app.TakeOutput().find("Damaged paint layer in the record of 'test': 4 x 5 values"),
              std::string::npos);
    sLayer = SPaintLayer{0, 0, {}};
    EyeMasterXMLInterface written;
    written.NewDocument("Layer", std::string());
    SavePaintLayer(&written, SPaintLayer{3, 1, {1.0f, 2.0f, 3.0f}});
    EXPECT_EQ(ChildNames(written), (std::vector<std::string>{"m_nWidth", "m_nHeight", "m_pData"}));
    EXPECT_TRUE(LoadPaintLayer(&written, sLayer, "test"));
    EXPECT_EQ(sLayer.m_vData, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}
