// The decorator shell: a copy of the parent branch's rings up to "Decorator:Position", scaled about
// the spine by "Decorator:Scale", with no geometry where the copy would be too short.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/common/GrowthInfo.h"

#include <cmath>
#include <memory>
#include <utility>

namespace BranchTest
{
namespace
{
struct SDecoratedTrunk
{
    SDecoratedTrunk(float fPosition, float fScale)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        pShells = tree.AddBranches(tree.pTrunks, 1, "Shell");
        SBranchModel::SetBool(pShells, "Decorator:Enabled", true);
        SBranchModel::SetCurve(pShells, "Decorator:Position", fPosition);
        SBranchModel::Curve(pShells, "Decorator:Position")->SetVariance(0.0f);
        SBranchModel::SetCurve(pShells, "Decorator:Scale", fScale);
        pShells->EyePropertyContainer::Update();
        EXPECT_TRUE(tree.Compute());
    }
    CBranchNode* Shell() const
    {
        const std::vector<CNode*>& vNodes = pShells->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CBranchNode*>(vNodes.front());
    }
    SBranchModel tree;
    CGenerator* pShells = nullptr;
};

TEST(BranchDecorator, ShellCopiesTheParentsRingsUpToThePosition)
{
    struct SCase
    {
        float m_fPosition;
        float m_fScale;
    };
    for (const SCase& c : {SCase{1.0f, 1.0f}, SCase{1.0f, 1.2f}, SCase{0.5f, 1.0f}, SCase{0.35f, 1.5f}})
    {
        SDecoratedTrunk t(c.m_fPosition, c.m_fScale);
        CBranchNode* pTrunk = t.tree.Trunk();
        CBranchNode* pShell = t.Shell();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pShell, nullptr) << c.m_fPosition;
        const std::vector<SSpinePoint>& vParent = pTrunk->m_sLod0.m_vSpine;
        const std::vector<SSpinePoint>& vShell = pShell->m_sLod0.m_vSpine;
        ASSERT_GE(vShell.size(), 2u) << c.m_fPosition;

        // The points up to the position, and the one after it when the last ring is interpolated.
        size_t nWithin = 0;
        while (nWithin < vParent.size() && vParent[nWithin].m_fPercent <= c.m_fPosition)
            ++nWithin;
        EXPECT_TRUE(vShell.size() == nWithin || vShell.size() == nWithin + 1) << c.m_fPosition;
        uint32_t uiRings = 0;
        for (const SSpinePoint& rPoint : vShell)
            uiRings += static_cast<uint32_t>(rPoint.m_nRingCount);
        EXPECT_EQ(pShell->m_sLod0.m_cSkin0.m_uiNumVertices, uiRings) << c.m_fPosition;
        EXPECT_TRUE(IndicesInside(pShell->m_sLod0.m_cSkin0));
        EXPECT_GT(pShell->m_sLod0.m_cSkin0.m_uiNumIndices, 0u);
        EXPECT_NEAR(vShell.back().m_fPercent, 1.0f, 1e-5f);

        // Ring 0 lies on the parent's base ring pushed out by the scale at the base.
        const SSpinePoint& rBase = vShell.front();
        for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
        {
            const EyeVec3 vParentVertex =
                pTrunk->m_sLod0.m_cSkin0.m_pVertices[rBase.m_nRingStart + k].m_vPosition;
            const EyeVec3 vShellVertex =
                pShell->m_sLod0.m_cSkin0.m_pVertices[rBase.m_nRingStart + k].m_vPosition;
            const float fParent = (vParentVertex - rBase.m_vPosition).Length();
            const float fShell = (vShellVertex - rBase.m_vPosition).Length();
            EXPECT_NEAR(fShell, fParent * c.m_fScale, 1e-3f * std::max(fParent, 1.0f)) << k;
        }
        EXPECT_TRUE(pShell->m_bValidPosition);
    }
}

// A shell over a generator of branches of the given parent generator: whole length, scaled by fScale.
CGenerator* AddShells(SBranchModel& rTree, CGenerator* pParent, float fScale)
{
    CGenerator* pShells = rTree.AddBranches(pParent, 1, "Shell");
    SBranchModel::SetBool(pShells, "Decorator:Enabled", true);
    // On extensions the position is the one given ("Manual"), not one texture tile.
    SBranchModel::SetInt(pShells, "Decorator:Extension style", 1);
    SBranchModel::SetCurve(pShells, "Decorator:Position", 1.0f);
    SBranchModel::Curve(pShells, "Decorator:Position")->SetVariance(0.0f);
    SBranchModel::SetCurve(pShells, "Decorator:Scale", fScale);
    return pShells;
}

// The shell over the given parent node (null when it has none).
CBranchNode* ShellOf(CGenerator* pShells, const CNode* pParent)
{
    for (CBranchNode* pShell : SBranchModel::Nodes(pShells))
        if (pShell->GetParentNode() == pParent)
            return pShell;
    return nullptr;
}

// Triangles of the skin facing away from the nearest spine point, and facing toward it.
std::pair<int, int> OutwardAndInwardTriangles(const CSkin& rSkin, const std::vector<SSpinePoint>& vSpine)
{
    int nOutward = 0, nInward = 0;
    for (uint32_t j = 0; j + 2 < rSkin.m_uiNumIndices; j += 3)
    {
        const EyeVec3& a = rSkin.m_pVertices[rSkin.m_pIndices[j]].m_vPosition;
        const EyeVec3& b = rSkin.m_pVertices[rSkin.m_pIndices[j + 1]].m_vPosition;
        const EyeVec3& c = rSkin.m_pVertices[rSkin.m_pIndices[j + 2]].m_vPosition;
        const EyeVec3 vCentre = (a + b + c) / 3.0f;
        const SSpinePoint* pNearest = &vSpine.front();
        for (const SSpinePoint& rPoint : vSpine)
            if ((rPoint.m_vPosition - vCentre).Length() < (pNearest->m_vPosition - vCentre).Length())
                pNearest = &rPoint;
        const float fSide = (b - a).Cross(c - a).Dot(vCentre - pNearest->m_vPosition);
        nOutward += fSide > 0.0f ? 1 : 0;
        nInward += fSide < 0.0f ? 1 : 0;
    }
    return {nOutward, nInward};
}

// A parent whose place on its subdivision cage failed gets no shell: the shell's level stays empty. The
// same parent with its place found is covered.
TEST(BranchDecorator, NoShellOverAParentWhoseCageAttachmentFailed)
{
    for (bool bFailed : {true, false})
    {
        SCOPED_TRACE(bFailed);
        SDecoratedTrunk t(1.0f, 1.2f);
        CBranchNode* pTrunk = t.tree.Trunk();
        CBranchNode* pShell = t.Shell();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pShell, nullptr);
        ASSERT_GT(pShell->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        ASSERT_TRUE(pTrunk->m_bValidPosition);
        pTrunk->m_uFlagsA |= 8u;
        pTrunk->m_pSubD = std::make_unique<SBranchSubDData>();
        pTrunk->m_pSubD->m_bAttachmentFailed = bFailed;
        ASSERT_EQ(pTrunk->HasPrepassResult(), bFailed);

        pShell->BuildDecoratorSkin(pShell->m_sLod0, 0);

        EXPECT_EQ(pShell->m_sLod0.m_vSpine.empty(), bFailed);
        EXPECT_EQ(pShell->m_sLod0.m_cSkin0.m_uiNumVertices == 0, bFailed);
        EXPECT_EQ(pShell->m_sLod0.m_cSkin0.m_uiNumIndices == 0, bFailed);
        pTrunk->m_uFlagsA &= static_cast<uint8_t>(~8u);
        pTrunk->m_pSubD.reset();
    }
}

// Every ring vertex of the shell lies on the ray from the centre it is pushed out from through the
// parent's vertex, all vertices of a ring pushed by the same factor: the spine point of a plain parent,
// and for a split parent the centre of the limb (half spine) the vertex belongs to.
TEST(BranchDecorator, RingsArePushedOutFromTheirLimbsCentre)
{
    for (bool bSplit : {false, true})
    {
        SCOPED_TRACE(bSplit);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", bSplit ? 1.0f : 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Spread 1", 0.5f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 2.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        CGenerator* pShells = AddShells(tree, tree.pTrunks, 1.5f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetExtensionCount(), bSplit ? 2 : 1);
        CBranchNode* pShell = ShellOf(pShells, pTrunk);
        ASSERT_NE(pShell, nullptr);
        const std::vector<SSpinePoint>& vParent = pTrunk->m_sLod0.m_vSpine;
        const std::vector<SSpinePoint>& vShell = pShell->m_sLod0.m_vSpine;
        ASSERT_EQ(vShell.size(), vParent.size());
        const std::vector<SSpinePoint>(&aHalves)[2] = pTrunk->m_sLod0.m_avHalfSpines;
        if (bSplit)
        {
            ASSERT_EQ(aHalves[0].size(), vParent.size());
            ASSERT_EQ(aHalves[1].size(), vParent.size());
        }
        const CSkin& rParentSkin = pTrunk->m_sLod0.m_cSkin0;
        const CSkin& rShellSkin = pShell->m_sLod0.m_cSkin0;
        size_t nApart = 0;
        for (size_t j = 1; j < vParent.size(); ++j)
        {
            const SSpinePoint& rPoint = vParent[j];
            float fRingScale = -1.0f;
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            {
                const uint32_t i = static_cast<uint32_t>(rPoint.m_nRingStart + k);
                ASSERT_LT(i, rShellSkin.m_uiNumVertices);
                const bool bHalf0 = bSplit && k < aHalves[0].back().m_nRingCount;
                const EyeVec3 vCentre = !bSplit ? rPoint.m_vPosition : aHalves[bHalf0 ? 0 : 1][j].m_vPosition;
                nApart += (vCentre - rPoint.m_vPosition).Length() > 0.05f ? 1u : 0u;
                const EyeVec3 vFrom = rParentSkin.m_pVertices[i].m_vPosition - vCentre;
                const EyeVec3 vTo = rShellSkin.m_pVertices[i].m_vPosition - vCentre;
                if (vFrom.Length() < 1e-3f)
                    continue;
                const float fScale = vTo.Length() / vFrom.Length();
                EXPECT_LT(vFrom.Normalized().Cross(vTo.Normalized()).Length(), 1e-3f) << j << " " << k;
                EXPECT_GT(vFrom.Dot(vTo), 0.0f) << j << " " << k;
                if (fRingScale < 0.0f)
                    fRingScale = fScale;
                EXPECT_NEAR(fScale, fRingScale, 1e-3f * fRingScale) << j << " " << k;
            }
            // A ring of width is pushed outward (the tip ring of radius 0 has none).
            if (fRingScale >= 0.0f)
            {
                EXPECT_GT(fRingScale, 1.0f) << j;
            }
        }
        // The limbs' centres part from the spine toward the tip.
        EXPECT_EQ(nApart > 0, bSplit);
    }
}

// Over a limb welded into the trunk, the shell's base ring lies on the trunk's surface, in skin 0 and in
// the weld blend skin, whose U keeps to the limb's side of the trunk's seam.
TEST(BranchDecorator, ShellOverAWeldedLimbStartsOnTheTrunk)
{
    SWeldedLimbsTree s(0.5f);
    CGenerator* pShells = AddShells(s.tree, s.pLimbs, 1.5f);
    ASSERT_TRUE(s.tree.Compute());
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    size_t nChecked = 0;
    for (CBranchNode* pLimb : s.WeldedLimbs())
    {
        SCOPED_TRACE(pLimb->m_fStartPercent);
        CBranchNode* pShell = ShellOf(pShells, pLimb);
        ASSERT_NE(pShell, nullptr);
        const std::vector<SSpinePoint>& vSpine = pShell->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        const SSpinePoint& rBase = vSpine.front();
        const CSkin& rSkin0 = pShell->m_sLod0.m_cSkin0;
        const CSkin& rSkin1 = pShell->m_sLod0.m_cSkin1;
        const CSkin& rLimbBlend = pLimb->m_sLod0.m_cSkin1;
        ASSERT_GT(rSkin1.m_uiNumVertices, 0u);
        ASSERT_EQ(rSkin1.m_uiNumVertices, rLimbBlend.m_uiNumVertices);
        for (int32_t k = 0; k < rBase.m_nRingCount; ++k)
        {
            const uint32_t j = static_cast<uint32_t>(rBase.m_nRingStart + k);
            ASSERT_LT(j, rSkin0.m_uiNumVertices);
            EyeVec3 vClosest;
            float fDistance = 0.0f;
            uint32_t uiTriangle = 0;
            pTrunk->FindClosestSkinPoint(rSkin0.m_pVertices[j].m_vPosition, vClosest, fDistance, uiTriangle);
            EXPECT_LT(fDistance, 1e-3f) << "skin 0 vertex " << j;
            ASSERT_LT(j, rSkin1.m_uiNumVertices);
            pTrunk->FindClosestSkinPoint(rSkin1.m_pVertices[j].m_vPosition, vClosest, fDistance, uiTriangle);
            EXPECT_LT(fDistance, 1e-3f) << "blend vertex " << j;
            EXPECT_LE(
                std::fabs(rSkin1.m_pVertices[j].m_vTexCoords.x - rLimbBlend.m_pVertices[j].m_vTexCoords.x),
                0.5f + 1e-5f)
                << "blend vertex " << j;
            ++nChecked;
        }
    }
    EXPECT_GT(nChecked, 0u);
}

// A shell over an extension faces outward like its parent, also over a reversed extension (one that
// continues the trunk from its base down, whose rings run the other way round).
TEST(BranchDecorator, ShellOverAnExtensionFacesOutward)
{
    for (int32_t nExtend : {1, 7})
    {
        SCOPED_TRACE(nExtend);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        // One radius from base to tip: a tip of radius 0 has no end to continue.
        tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", nExtend);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        CGenerator* pShells = AddShells(tree, pExtensions, 1.2f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && pNode->m_sLod0.m_cSkin0.m_uiNumIndices > 0)
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        ASSERT_EQ(pExtension->IsReversedExtension(), nExtend == 7);
        CBranchNode* pShell = ShellOf(pShells, pExtension);
        ASSERT_NE(pShell, nullptr);
        ASSERT_GT(pShell->m_sLod0.m_cSkin0.m_uiNumIndices, 0u);
        const auto [nParentOut, nParentIn] =
            OutwardAndInwardTriangles(pExtension->m_sLod0.m_cSkin0, pExtension->m_sLod0.m_vSpine);
        ASSERT_GT(nParentOut, 10 * nParentIn);
        const auto [nOut, nIn] =
            OutwardAndInwardTriangles(pShell->m_sLod0.m_cSkin0, pShell->m_sLod0.m_vSpine);
        EXPECT_GT(nOut, 10 * nIn);
    }
}

// The shell's texture: V along it by the shell's own V settings over any parent; U around it by the
// shell's own U settings over a plain branch, the parent's U over an extension (which continues the U of
// the branch below it).
TEST(BranchDecorator, ShellTakesItsOwnVAndItsOwnUUnlessOverAnExtension)
{
    for (bool bOverExtension : {false, true})
    {
        SCOPED_TRACE(bOverExtension ? "over an extension" : "over a trunk");
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
        CGenerator* pParents = tree.pTrunks;
        if (bOverExtension)
        {
            pParents = tree.AddBranches(tree.pTrunks, 1, "Extensions");
            SBranchModel::SetInt(pParents, "Generation:Shared:Extend parent", 1);
            SBranchModel::SetCurve(pParents, "Spine:Length:Absolute", 3.0f);
            SBranchModel::SetCurve(pParents, "Spine:Length:+ % of parent", 0.0f);
        }
        CGenerator* pShells = AddShells(tree, pParents, 1.2f);
        // "Relative" V at a scale, and a U offset, that the parents do not share.
        SBranchModel::SetInt(pShells, "UV Mapping:V:Style", 2);
        SBranchModel::SetCurve(pShells, "UV Mapping:V:Scale", 3.0f);
        for (const char* szRow : {"UV Mapping:V:Offset", "UV Mapping:U:Offset"})
            SBranchModel::Curve(pShells, szRow)->SetVariance(0.0f);
        SBranchModel::SetCurve(pShells, "UV Mapping:V:Offset", 0.0f);
        SBranchModel::SetCurve(pShells, "UV Mapping:U:Offset", 0.25f);
        ASSERT_TRUE(tree.Compute());

        CBranchNode* pParent = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pParents))
            if (pNode->IsExtensionNode() == bOverExtension && pNode->m_sLod0.m_cSkin0.m_uiNumIndices > 0)
                pParent = pNode;
        ASSERT_NE(pParent, nullptr);
        CBranchNode* pShell = ShellOf(pShells, pParent);
        ASSERT_NE(pShell, nullptr);
        SBranchUvSettings sSettings;
        pShell->GetWindSettings(sSettings);
        const CSkin& rSkin = pShell->m_sLod0.m_cSkin0;
        const CSkin& rParentSkin = pParent->m_sLod0.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = pShell->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        size_t nChecked = 0;
        for (const SSpinePoint& rPoint : vSpine)
        {
            // Relative V from the base: 0.075 per unit of length at the shell's scale.
            const float fV = rPoint.m_fDistance * 3.0f * 0.075f;
            ASSERT_GE(rPoint.m_nRingCount, 2);
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            {
                const uint32_t i = static_cast<uint32_t>(rPoint.m_nRingStart + k);
                ASSERT_LT(i, rSkin.m_uiNumVertices);
                ASSERT_LT(i, rParentSkin.m_uiNumVertices);
                const EyeVec2& rTex = rSkin.m_pVertices[i].m_vTexCoords;
                EXPECT_NEAR(rTex.y, fV, 1e-4f) << i;
                const float fU = bOverExtension
                                     ? rParentSkin.m_pVertices[i].m_vTexCoords.x
                                     : static_cast<float>(k) / static_cast<float>(rPoint.m_nRingCount - 1) *
                                               sSettings.m_fUTileCount +
                                           0.25f + sSettings.m_fTwist * fV;
                EXPECT_NEAR(rTex.x, fU, 1e-4f) << i;
                ++nChecked;
            }
        }
        EXPECT_GT(nChecked, 0u);
    }
}

// The blend skin keeps its parent's quads where quads are drawn, and has none otherwise.
TEST(BranchDecorator, BlendSkinTakesTheParentsQuadsOnlyWithQuads)
{
    for (bool bQuads : {false, true})
    {
        SCOPED_TRACE(bQuads);
        SWeldedLimbsTree s(0.5f);
        CGenerator* pShells = AddShells(s.tree, s.pLimbs, 1.2f);
        s.tree.model.m_bUseQuadsForBranches = bQuads;
        ASSERT_TRUE(s.tree.Compute());
        std::vector<CBranchNode*> vLimbs = s.WeldedLimbs();
        ASSERT_FALSE(vLimbs.empty());
        CBranchNode* pLimb = vLimbs.front();
        CBranchNode* pShell = ShellOf(pShells, pLimb);
        ASSERT_NE(pShell, nullptr);
        // The limb's blend skin with quads of its own (every second triangle pair's corners).
        CSkin& rBlend = pLimb->m_sLod0.m_cSkin1;
        ASSERT_GE(rBlend.m_uiNumIndices, 6u);
        const uint32_t uiQuads = rBlend.m_uiNumIndices / 6;
        rBlend.ResizeQuadIndices(4 * uiQuads);
        for (uint32_t q = 0; q < uiQuads; ++q)
            for (uint32_t c = 0; c < 4; ++c)
                rBlend.m_pQuadIndices[4 * q + c] = rBlend.m_pIndices[6 * q + (c < 3 ? c : 5)];
        // A shell built before keeps no quads of its own.
        pShell->m_sLod0.m_cSkin1.ResizeQuadIndices(8);

        pShell->BuildDecoratorSkin(pShell->m_sLod0, 0);

        const CSkin& rShellBlend = pShell->m_sLod0.m_cSkin1;
        ASSERT_EQ(rShellBlend.m_uiNumQuadIndices, bQuads ? rBlend.m_uiNumQuadIndices : 0u);
        for (uint32_t i = 0; i < rShellBlend.m_uiNumQuadIndices; ++i)
            EXPECT_EQ(rShellBlend.m_pQuadIndices[i], rBlend.m_pQuadIndices[i]) << i;
        EXPECT_EQ(rShellBlend.m_uiNumIndices, rBlend.m_uiNumIndices);
    }
}

// With growth playback on, every compute leaves the shell's full-grown spine in its growth record,
// whatever the frame shows: the length the growth frames grow it to.
TEST(BranchDecorator, GrowthRecordKeepsTheFullGrownShell)
{
    SDecoratedTrunk t(0.6f, 1.2f);
    CBranchNode* pShell = t.Shell();
    ASSERT_NE(pShell, nullptr);
    const std::vector<SSpinePoint> vFull = pShell->m_sLod0.m_vSpine;
    ASSERT_GE(vFull.size(), 2u);
    const float fFullLength = pShell->m_fSpineLength;

    t.tree.model.m_sTimelineData.m_bGrowth = true;
    t.tree.model.m_sTimelineData.m_uiEndFrame = 100;
    for (uint32_t uiFrame : {0u, 100u})
    {
        SCOPED_TRACE(uiFrame);
        t.tree.model.m_sTimelineData.m_uiCurrentFrame = uiFrame;
        ASSERT_TRUE(t.tree.Compute());
        pShell = t.Shell();
        ASSERT_NE(pShell, nullptr);
        ASSERT_NE(pShell->m_pGrowth, nullptr);
        const std::vector<SSpinePoint>& vRecord = pShell->m_pGrowth->m_vSpine;
        ASSERT_EQ(vRecord.size(), vFull.size());
        for (size_t i = 0; i < vFull.size(); ++i)
        {
            EXPECT_LT((vRecord[i].m_vPosition - vFull[i].m_vPosition).Length(), 1e-5f) << i;
            EXPECT_NEAR(vRecord[i].m_fDistance, vFull[i].m_fDistance, 1e-5f) << i;
            EXPECT_NEAR(vRecord[i].m_fPercent, vFull[i].m_fPercent, 1e-6f) << i;
        }
        SGrowthInfo sInfo;
        sInfo = pShell->GetOrientationDefaults().m_sGrowth;
        EXPECT_NEAR(sInfo.m_fFullLength, fFullLength, 1e-5f);
    }
}

TEST(BranchDecorator, PositionZeroGivesNoGeometry)
{
    SDecoratedTrunk t(0.0f, 1.1f);
    CBranchNode* pShell = t.Shell();
    ASSERT_NE(pShell, nullptr);
    EXPECT_EQ(pShell->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_FALSE(pShell->HasSpineGeometry() && pShell->m_sLod0.m_cSkin0.m_uiNumIndices > 0);
}

// A shell's coarser level follows its parent's: hidden where the parent's level is hidden, and then its
// finer level shrinks onto its spine as the level takes over; shown where the parent's is, the finer
// level keeping its own positions.
TEST(BranchDecorator, LevelsFollowTheParentsHiddenLevel)
{
    SDecoratedTrunk t(0.8f, 1.1f);
    t.tree.model.m_bLodEnabled = true;
    t.tree.model.m_nLodCount = 2;
    ASSERT_TRUE(t.tree.Compute());
    t.tree.model.ComputeLods();
    CBranchNode* pTrunk = t.tree.Trunk();
    CBranchNode* pShell = t.Shell();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pShell, nullptr);
    SBranchLodData& rLevel = *pShell->GetLodRecord(1);
    SBranchLodData& rFiner = *pShell->GetLodRecord(0);
    CSkin& rSkin = rFiner.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    const EyeVec3 vMarker(0.0f, 0.0f, 50.0f);
    for (bool bParentHidden : {true, false, true})
    {
        SCOPED_TRACE(bParentHidden);
        SBranchLodData& rParentLevel = *pTrunk->GetLodRecord(1);
        rParentLevel.m_uFlags =
            static_cast<uint8_t>((rParentLevel.m_uFlags & ~1u) | (bParentHidden ? 1u : 0u));
        rLevel.m_uFlags = static_cast<uint8_t>(bParentHidden ? 0u : 1u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            rSkin.m_pVertices[i].m_vLodPosition = rSkin.m_pVertices[i].m_vPosition + vMarker;

        pShell->ComputeLod(1);

        EXPECT_EQ((rLevel.m_uFlags & 1u) != 0, bParentHidden);
        EXPECT_EQ(pShell->IsLodDegenerate(1), bParentHidden);
        size_t nChecked = 0;
        for (const SSpinePoint& rPoint : rFiner.m_vSpine)
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            {
                const uint32_t e = static_cast<uint32_t>(rPoint.m_nRingStart + k);
                ASSERT_LT(e, rSkin.m_uiNumVertices);
                const SSkinVertex& rVertex = rSkin.m_pVertices[e];
                const EyeVec3 vExpected = bParentHidden ? rPoint.m_vPosition : rVertex.m_vPosition;
                ASSERT_LT((rVertex.m_vLodPosition - vExpected).Length(), 1e-4f) << "vertex " << e;
                ++nChecked;
            }
        EXPECT_GT(nChecked, 0u);
    }
}
} // namespace
} // namespace BranchTest
