// Atlas packing of unwrap groups: the rectangle order, the two extra insertion rules of the packing
// nodes (size equalisation and full-height strips), and the page packer's growth, bisection,
// equalisation and game-size quantisation.

#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SPackRect PackingRect(float w, float h, bool bStrip = false, float fPower = 1.0f)
{
    SPackRect r;
    r.m_fWidth = w;
    r.m_fHeight = h;
    r.m_bStrip = bStrip ? 1 : 0;
    r.m_fPower = fPower;
    return r;
}

// One group on page nPage with the given packing size; the key's material tells groups apart.
SUnwrapGroup& AddPackingGroup(CExportContext& rContext, int nMaterial, float w, float h, int nPage = 0,
                              bool bStrip = false)
{
    SUnwrapGroupKey sKey;
    sKey.m_nMaterial = nMaterial;
    sKey.m_nAtlas = nPage;
    SUnwrapGroup& g = rContext.m_mapUnwrapGroups[sKey];
    g.m_vLayoutSize = EyeVec2(w, h);
    g.m_bFullHeight = bStrip ? 1 : 0;
    return g;
}

bool PackingOverlap(const SUnwrapGroup& a, const SUnwrapGroup& b)
{
    const float e = 1e-6f;
    return a.m_vPosition.x + a.m_vSize.x > b.m_vPosition.x + e &&
           b.m_vPosition.x + b.m_vSize.x > a.m_vPosition.x + e &&
           a.m_vPosition.y + a.m_vSize.y > b.m_vPosition.y + e &&
           b.m_vPosition.y + b.m_vSize.y > a.m_vPosition.y + e;
}
} // namespace

TEST(UnwrapPacking, RectangleOrder)
{
    struct SCase
    {
        const char* m_szName;
        SPackRect a, b;
        bool m_bBefore;
    };
    const SCase aCases[] = {
        {"strip before a larger box", PackingRect(0.1f, 0.1f, true), PackingRect(5, 5), true},
        {"box after a strip", PackingRect(5, 5), PackingRect(0.1f, 0.1f, true), false},
        {"wider strip first", PackingRect(0.3f, 0.1f, true), PackingRect(0.2f, 0.9f, true), true},
        {"equal strips: taller first", PackingRect(0.2f, 0.5f, true), PackingRect(0.2f, 0.4f, true), true},
        {"taller box first", PackingRect(0.1f, 0.6f), PackingRect(0.9f, 0.5f), true},
        {"equal height: larger area first", PackingRect(0.4f, 0.5f), PackingRect(0.3f, 0.5f), true},
        {"equal height: smaller area later", PackingRect(0.3f, 0.5f), PackingRect(0.4f, 0.5f), false},
        {"equal boxes: neither first", PackingRect(0.3f, 0.5f), PackingRect(0.3f, 0.5f), false},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(PackRectBefore(c.a, c.b), c.m_bBefore) << c.m_szName;

    // The group overload orders by the same fields.
    SUnwrapGroup sStrip, sBox;
    sStrip.m_vLayoutSize = EyeVec2(0.1f, 0.1f);
    sStrip.m_bFullHeight = 1;
    sBox.m_vLayoutSize = EyeVec2(4.0f, 4.0f);
    EXPECT_TRUE(PackRectBefore(sStrip, sBox));
    EXPECT_FALSE(PackRectBefore(sBox, sStrip));
}

TEST(UnwrapPacking, GroupAndRectangleShareTheirFirstFields)
{
    SUnwrapGroup g;
    g.m_vLayoutSize = EyeVec2(3, 4);
    g.m_vRelativeSize = EyeVec2(5, 6);
    g.m_fPackPower = 0.5f;
    g.m_bFullHeight = 1;
    g.m_vPosition = EyeVec2(0.1f, 0.2f);
    g.m_vSize = EyeVec2(0.3f, 0.4f);
    SPackRect r;
    ToPackRect(g, r);
    EXPECT_EQ(r.m_fWidth, 3.0f);
    EXPECT_EQ(r.m_fHeight, 4.0f);
    EXPECT_EQ(r.m_afUser[1], 6.0f);
    EXPECT_EQ(r.m_fPower, 0.5f);
    EXPECT_EQ(r.m_bStrip, 1);
    EXPECT_EQ(r.m_fPackedHeight, 0.4f);
    SUnwrapGroup h;
    FromPackRect(r, h);
    EXPECT_EQ(h.m_vLayoutSize.y, 4.0f);
    EXPECT_EQ(h.m_vRelativeSize.x, 5.0f);
    EXPECT_EQ(h.m_vPosition.y, 0.2f);
    EXPECT_EQ(h.m_vSize.x, 0.3f);
    EXPECT_EQ(h.m_bFullHeight, 1);
}

// m^p / m with m = max(w, h) / L scales both sides before the fit test.
TEST(UnwrapPacking, SizeEqualisationByExponent)
{
    struct SCase
    {
        float m_fPower;
        float m_fWidth, m_fHeight; // expected packed size in units of the node
    };
    const SCase aCases[] = {
        {1.0f, 0.5f, 0.25f},                                     // unchanged
        {0.0f, 1.0f, 0.5f},                                      // the larger side becomes L
        {0.5f, 0.5f * std::sqrt(2.0f), 0.25f * std::sqrt(2.0f)}, // in between
    };
    for (const SCase& c : aCases)
    {
        g_fPackScalingBase = 1.0f;
        SPackNode* pRoot = AllocatePackNode();
        pRoot->m_fWidth = pRoot->m_fHeight = 4.0f;
        SPackRect r = PackingRect(0.5f, 0.25f, false, c.m_fPower);
        ASSERT_TRUE(SPackNode::Insert(pRoot, r, 4.0f)) << c.m_fPower;
        EXPECT_NEAR(r.m_fPackedWidth * 4.0f, c.m_fWidth, 1e-5f) << c.m_fPower;
        EXPECT_NEAR(r.m_fPackedHeight * 4.0f, c.m_fHeight, 1e-5f) << c.m_fPower;
        g_fPackScalingBase = -1.0f;
        ClearPackNodes();
    }
    // Without a base nothing is scaled, whatever the exponent.
    SPackNode* pRoot = AllocatePackNode();
    pRoot->m_fWidth = pRoot->m_fHeight = 4.0f;
    SPackRect r = PackingRect(0.5f, 0.25f, false, 0.0f);
    ASSERT_TRUE(SPackNode::Insert(pRoot, r, 4.0f));
    EXPECT_NEAR(r.m_fPackedWidth * 4.0f, 0.5f, 1e-6f);
    ClearPackNodes();
}

// A strip takes the node's whole height and splits it vertically; equalisation leaves it alone.
TEST(UnwrapPacking, StripsSpanTheWholeHeight)
{
    g_fPackScalingBase = 1.0f;
    SPackNode* pRoot = AllocatePackNode();
    pRoot->m_fWidth = pRoot->m_fHeight = 2.0f;
    SPackRect a = PackingRect(0.5f, 7.0f, true, 0.0f);
    SPackRect b = PackingRect(1.5f, 0.1f, true, 0.0f);
    ASSERT_TRUE(SPackNode::Insert(pRoot, a, 2.0f));
    ASSERT_TRUE(SPackNode::Insert(pRoot, b, 2.0f)); // takes exactly the width left
    EXPECT_FLOAT_EQ(a.m_fX, 0.0f);
    EXPECT_FLOAT_EQ(a.m_fPackedWidth, 0.25f);
    EXPECT_FLOAT_EQ(a.m_fPackedHeight, 1.0f);
    EXPECT_FLOAT_EQ(b.m_fX, 0.25f);
    EXPECT_FLOAT_EQ(b.m_fY, 0.0f);
    EXPECT_FLOAT_EQ(b.m_fPackedWidth, 0.75f);
    EXPECT_FLOAT_EQ(b.m_fPackedHeight, 1.0f);
    SPackRect c = PackingRect(0.01f, 0.01f, true);
    EXPECT_FALSE(SPackNode::Insert(pRoot, c, 2.0f)); // no width left
    g_fPackScalingBase = -1.0f;
    ClearPackNodes();
}

TEST(UnwrapPacking, OneGroupEndsJustAboveItsSize)
{
    SExportOptions o;
    CExportContext cContext(nullptr, o);
    SUnwrapGroup& g = AddPackingGroup(cContext, 1, 2.0f, 1.0f, 0);
    AddPackingGroup(cContext, 2, 1.0f, 1.0f, 1); // another page
    EyeVec2 vPage;
    PackUnwrapAtlas(cContext, vPage, 0);
    EXPECT_EQ(vPage.x, 1.0f);
    EXPECT_EQ(vPage.y, 1.0f);
    // Side B (1 + 1/128): the group fills 128/129 along its larger side; equalisation leaves m = 1.
    EXPECT_NEAR(g.m_vSize.x, 128.0f / 129.0f, 1e-5f);
    EXPECT_NEAR(g.m_vSize.y, 64.0f / 129.0f, 1e-5f);
    EXPECT_EQ(g.m_vPosition.x, 0.0f);
    EXPECT_EQ(g.m_vPosition.y, 0.0f);
    EXPECT_EQ(g_fPackScalingBase, -1.0f);
    // The other page was not touched.
    EXPECT_EQ(cContext.m_mapUnwrapGroups.rbegin()->second.m_vSize.x, 0.0f);
}

TEST(UnwrapPacking, PageOfStripsStandsSideBySide)
{
    SExportOptions o;
    CExportContext cContext(nullptr, o);
    SUnwrapGroup& a = AddPackingGroup(cContext, 1, 0.2f, 3.0f, 0, true);
    SUnwrapGroup& b = AddPackingGroup(cContext, 2, 0.3f, 8.0f, 0, true);
    EyeVec2 vPage;
    PackUnwrapAtlas(cContext, vPage, 0);
    EXPECT_FLOAT_EQ(a.m_vSize.y, 1.0f);
    EXPECT_FLOAT_EQ(b.m_vSize.y, 1.0f);
    EXPECT_EQ(a.m_vPosition.y, 0.0f);
    // The wider strip comes first, at the left; the narrower stands right of it.
    EXPECT_EQ(b.m_vPosition.x, 0.0f);
    EXPECT_NEAR(a.m_vPosition.x, b.m_vSize.x, 1e-6f);
    EXPECT_NEAR(a.m_vSize.x / b.m_vSize.x, 0.2f / 0.3f, 1e-4f);
    EXPECT_LE(a.m_vPosition.x + a.m_vSize.x, 1.0f + 1e-6f);
    EXPECT_EQ(a.m_fPackPower, 1.0f);
}

TEST(UnwrapPacking, GameSizesSnapToTwentieths)
{
    struct SCase
    {
        float m_fWidth, m_fExpected;
    };
    const SCase aCases[] = {{0.049f, 0.05f}, {0.02f, 0.05f}, {1.0f, 1.0f}, {0.51f, 0.5f}, {0.53f, 0.55f}};
    SExportOptions o;
    o.m_bGame = true;
    CExportContext cContext(nullptr, o);
    int nMaterial = 1;
    AddPackingGroup(cContext, nMaterial++, 1.0f, 0.5f); // the largest side: 1.0
    for (const SCase& c : aCases)
        AddPackingGroup(cContext, nMaterial++, c.m_fWidth, 0.1f);
    SUnwrapGroup& rStrip = AddPackingGroup(cContext, nMaterial++, 0.013f, 0.4f, 0, true);
    EyeVec2 vPage;
    PackUnwrapAtlas(cContext, vPage, 0);
    auto it = std::next(cContext.m_mapUnwrapGroups.begin());
    for (const SCase& c : aCases)
    {
        EXPECT_NEAR(it->second.m_vLayoutSize.x, c.m_fExpected, 1e-6f) << c.m_fWidth;
        EXPECT_NEAR(it->second.m_vLayoutSize.y, 0.1f, 1e-6f) << c.m_fWidth;
        ++it;
    }
    EXPECT_EQ(rStrip.m_vLayoutSize.x, 0.013f); // strips are not snapped

    // Outside game exports the sizes stay as measured.
    SExportOptions oMesh;
    CExportContext cMesh(nullptr, oMesh);
    SUnwrapGroup& g = AddPackingGroup(cMesh, 1, 0.049f, 1.0f);
    PackUnwrapAtlas(cMesh, vPage, 0);
    EXPECT_EQ(g.m_vLayoutSize.x, 0.049f);
}

// Smaller groups grow as far as the square allows; none overlaps another, all stay on the page.
TEST(UnwrapPacking, EqualisationEnlargesSmallGroupsWithoutOverlap)
{
    SExportOptions o;
    CExportContext cContext(nullptr, o);
    const float afSides[] = {1.0f, 0.9f, 0.3f, 0.2f, 0.15f, 0.1f, 0.05f};
    int nMaterial = 1;
    for (float f : afSides)
        AddPackingGroup(cContext, nMaterial++, f, f * 0.8f);
    AddPackingGroup(cContext, nMaterial++, 0.1f, 1.0f, 0, true);
    EyeVec2 vPage;
    PackUnwrapAtlas(cContext, vPage, 0);
    std::vector<const SUnwrapGroup*> v;
    for (const auto& [k, g] : cContext.m_mapUnwrapGroups)
        v.push_back(&g);
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_GE(v[i]->m_vPosition.x, 0.0f);
        EXPECT_GE(v[i]->m_vPosition.y, 0.0f);
        EXPECT_LE(v[i]->m_vPosition.x + v[i]->m_vSize.x, 1.0f + 1e-5f);
        EXPECT_LE(v[i]->m_vPosition.y + v[i]->m_vSize.y, 1.0f + 1e-5f);
        EXPECT_GT(v[i]->m_vSize.x, 0.0f);
        for (size_t j = i + 1; j < v.size(); ++j)
            EXPECT_FALSE(PackingOverlap(*v[i], *v[j])) << i << " " << j;
    }
    // The smallest box is packed larger, relative to the largest, than it was measured.
    const SUnwrapGroup& rLargest = *v[0];
    const SUnwrapGroup& rSmallest = *v[6];
    EXPECT_GT(rSmallest.m_vSize.x / rLargest.m_vSize.x, 0.05f * 1.5f);
    EXPECT_LT(rSmallest.m_fPackPower, 1.0f);
    // Aspect ratios survive the enlargement.
    EXPECT_NEAR(rSmallest.m_vSize.y / rSmallest.m_vSize.x, 0.8f, 1e-3f);
}

TEST(UnwrapPacking, GroupsAfterTheTwentiethTakeItsPower)
{
    SExportOptions o;
    CExportContext cContext(nullptr, o);
    // Strictly decreasing heights fix the order: group i is the i-th in order.
    for (int i = 0; i < 24; ++i)
        AddPackingGroup(cContext, i + 1, 0.2f, 1.0f - 0.03f * static_cast<float>(i));
    EyeVec2 vPage;
    PackUnwrapAtlas(cContext, vPage, 0);
    std::vector<float> vPowers;
    for (const auto& [k, g] : cContext.m_mapUnwrapGroups)
        vPowers.push_back(g.m_fPackPower);
    ASSERT_EQ(vPowers.size(), 24u);
    for (size_t i = 20; i < 24; ++i)
        EXPECT_EQ(vPowers[i], vPowers[19]) << i;
    for (size_t i = 1; i < 20; ++i)
        EXPECT_LE(vPowers[i], vPowers[i - 1] + 1e-6f) << i; // each bound is the previous power
}

TEST(UnwrapPacking, SizesThatAreNotFiniteDoNotHang)
{
    SExportOptions o;
    CExportContext cContext(nullptr, o);
    SUnwrapGroup& g = AddPackingGroup(cContext, 1, INFINITY, 1.0f);
    AddPackingGroup(cContext, 2, 0.5f, 0.5f);
    EyeVec2 vPage;
    PackUnwrapAtlas(cContext, vPage, 0);
    EXPECT_EQ(g.m_vSize.x, 0.0f);
    EXPECT_EQ(g_fPackScalingBase, -1.0f);
}
