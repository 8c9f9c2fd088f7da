// The spine node's geometry: the default tube's worked example (samples, rings, vertices, indices),
// the end cap, quads, flares, the weld onto a parent and its failure message, and the junction of a
// forked spine with its warnings.

#include "tests/generators/spine/SpineTestSupport.h"
#include "support/StandInApp.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace SpineTest;

namespace
{
// Stands in for the application and keeps what is printed.
class CSpinePrintCapture : public CStandInApp
{
  public:
    void Print(const std::string& strText) override { m_strText += strText; }
    std::string m_strText;
};

const SSpinePart& MainPart(const CSpineNode& rNode)
{
    return *rNode.m_vLods.front()->m_apParts[0];
}

// Every triangle index inside the skin and no triangle with a repeated corner.
bool TrianglesSound(const CSkin& rSkin)
{
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
    {
        const uint32_t a = rSkin.m_pIndices[i];
        const uint32_t b = rSkin.m_pIndices[i + 1];
        const uint32_t c = rSkin.m_pIndices[i + 2];
        if (a >= rSkin.m_uiNumVertices || b >= rSkin.m_uiNumVertices || c >= rSkin.m_uiNumVertices ||
            a == b || b == c || a == c)
            return false;
    }
    return rSkin.m_uiNumIndices % 3 == 0;
}
} // namespace

TEST(SpineSkin, TheDefaultTubeHasSeventeenRingsOfElevenVerticesAndNoCap)
{
    SSpineModel tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_apSpines[0]->size(), 50u);
    ASSERT_EQ(pTrunk->m_vLods.size(), 1u);
    const SSpinePart& rPart = MainPart(*pTrunk);
    ASSERT_EQ(rPart.m_vPoints.size(), 17u);
    for (const SSpinePoint& rPoint : rPart.m_vPoints)
        EXPECT_EQ(rPoint.m_nRingCount, 11);
    ASSERT_NE(rPart.m_pBranchSkin, nullptr);
    const CSkin& rSkin = *rPart.m_pBranchSkin;
    // The "Linear decay" radius ends in a point: no cap, and the reserved ring is dropped.
    EXPECT_EQ(rPart.m_pCap, nullptr);
    EXPECT_EQ(rSkin.m_uiNumVertices, 187u);
    EXPECT_EQ(rSkin.m_uiNumIndices, 960u);
    EXPECT_TRUE(TrianglesSound(rSkin));
    EXPECT_TRUE(pTrunk->m_bHasSkin);

    // Each ring closes on itself (first and last vertex in one place) around its sample; without
    // displacement at the sample's radius.
    SSpineModel::SetCurve(tree.pTrunks, "Displacement:Branch:Amount", 0.0f);
    ASSERT_TRUE(tree.Compute());
    for (const SSpinePoint& rPoint : rPart.m_vPoints)
    {
        const SSkinVertex* pRing = rSkin.m_pVertices + rPoint.m_nRingStart;
        EXPECT_EQ(pRing[0].m_vPosition, pRing[10].m_vPosition);
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR((pRing[k].m_vPosition - rPoint.m_vPosition).Length(), rPoint.m_fRadius, 1e-3f);
    }
    // The radius falls linearly from the base radius to 0.
    EXPECT_NEAR(rPart.m_vPoints.front().m_fRadius, pTrunk->m_fBaseRadius, 1e-5f);
    EXPECT_NEAR(rPart.m_vPoints.back().m_fRadius, 0.0f, 1e-5f);
    EXPECT_NEAR(rPart.m_vPoints.back().m_fPercent, 1.0f, 1e-5f);
    // The node's bounds hold the tube.
    const EyeBounds cBox = pTrunk->GetBoundingBox();
    EXPECT_TRUE(cBox.IsValid());
}

TEST(SpineSkin, AFullRadiusGetsACapOfOneRingAndTheApex)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const SSpinePart& rPart = MainPart(*pTrunk);
    ASSERT_NE(rPart.m_pCap, nullptr);
    const CSkin& rCap = rPart.m_pCap->m_cSkin;
    EXPECT_EQ(rPart.m_pCap->m_nRingCount, 2);
    EXPECT_EQ(rCap.m_uiNumVertices, 11u);
    EXPECT_EQ(rCap.m_uiNumIndices, 30u);
    EXPECT_TRUE(TrianglesSound(rCap));
    // No border: the tube keeps only its own rings.
    EXPECT_EQ(rPart.m_pBranchSkin->m_uiNumVertices, 187u);
    // The apex sits on the cap axis above the last sample (slope 0.5 lifts the rim on one side).
    const SSpinePoint& rLast = rPart.m_vPoints.back();
    const EyeVec3 vApex = rCap.m_pVertices[10].m_vPosition - rLast.m_vPosition;
    EXPECT_NEAR(vApex.Cross(rLast.m_mOrientation.GetRow(2)).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(rCap.m_pVertices[10].m_vTexCoords, EyeVec2(0.5f, 0.5f));

    // Caps off: nothing reserved, nothing built.
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Cap", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(MainPart(*tree.Trunk()).m_pCap, nullptr);
    EXPECT_EQ(MainPart(*tree.Trunk()).m_pBranchSkin->m_uiNumVertices, 187u);

    // A border keeps the reserved ring and joins it with a band.
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Cap", true);
    SSpineModel::SetCurve(tree.pTrunks, "Branch:Cap:Border", 0.2f);
    ASSERT_TRUE(tree.Compute());
    const SSpinePart& rBordered = MainPart(*tree.Trunk());
    EXPECT_EQ(rBordered.m_pBranchSkin->m_uiNumVertices, 198u);
    EXPECT_EQ(rBordered.m_pBranchSkin->m_uiNumIndices, 960u + 60u);
    EXPECT_TRUE(TrianglesSound(*rBordered.m_pBranchSkin));
}

// The node's detail mapping answers through the node slot and is what the end cap lays its detail
// coordinates out by: the clamps per clamp style, V per unit of unscaled length unless V is absolute,
// the V offset negated and the twist never flipped.
TEST(SpineSkin, TheCapTakesTheDetailMappingTheNodeAnswers)
{
    struct SCase
    {
        int32_t nStyle;
        int32_t nClampStyle;
        bool bUAbsolute;
        bool bVAbsolute;
        bool bClampU;
        bool bClampV;
    };
    const SCase aCases[] = {{0, 0, false, false, true, true},
                            {1, 1, false, true, true, false},
                            {2, 2, true, false, false, true},
                            {3, 3, true, true, false, false}};
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Detail:U tile", 4.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Detail:V tile", 3.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Detail:V offset", 0.5f);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Detail:Twist", 0.75f);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Detail:Clamp:Left", 0.1f);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Detail:Clamp:Top", 0.9f);
    SSpineModel::SetBool(tree.pTrunks, "Texture Coordinates:Detail:Flip twist", true);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " clamp " << c.nClampStyle);
        SSpineModel::SetInt(tree.pTrunks, "Texture Coordinates:Detail:Style", c.nStyle);
        SSpineModel::SetInt(tree.pTrunks, "Texture Coordinates:Detail:Clamp:Style", c.nClampStyle);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const float fSize = pTrunk->GetSizeScalar();
        ASSERT_GT(fSize, 0.0f);
        SUvLayerSettings s;
        s.m_fUTile = s.m_fVTile = s.m_fClampLeft = s.m_fClampTop = s.m_fTwist = -9.0f;
        s.m_bUAbsolute = !c.bUAbsolute;
        s.m_bVAbsolute = !c.bVAbsolute;
        s.m_bClampU = !c.bClampU;
        s.m_bClampV = !c.bClampV;
        static_cast<CNode*>(pTrunk)->GetSpineStyle(s);
        EXPECT_FLOAT_EQ(s.m_fUTile, 4.0f);
        EXPECT_EQ(s.m_bUAbsolute, c.bUAbsolute);
        EXPECT_EQ(s.m_bClampU, c.bClampU);
        EXPECT_FLOAT_EQ(s.m_fClampLeft, 0.1f);
        EXPECT_FLOAT_EQ(s.m_fVTile, c.bVAbsolute ? 3.0f : 3.0f / fSize);
        EXPECT_EQ(s.m_bVAbsolute, c.bVAbsolute);
        EXPECT_FLOAT_EQ(s.m_fVOffset, -0.5f);
        EXPECT_EQ(s.m_bClampV, c.bClampV);
        EXPECT_FLOAT_EQ(s.m_fClampTop, 0.9f);
        EXPECT_FLOAT_EQ(s.m_fTwist, 0.75f);

        const SSpinePart& rPart = MainPart(*pTrunk);
        ASSERT_NE(rPart.m_pCap, nullptr);
        const SUvLayerSettings& rCap = rPart.m_pCap->m_sDetailUv;
        EXPECT_EQ(rCap.m_bClampU, c.bClampU);
        EXPECT_EQ(rCap.m_bClampV, c.bClampV);
        EXPECT_EQ(rCap.m_bVAbsolute, c.bVAbsolute);
        EXPECT_FLOAT_EQ(rCap.m_fVTile, s.m_fVTile);
        EXPECT_FLOAT_EQ(rCap.m_fClampTop, 0.9f);
    }
}

TEST(SpineSkin, RadialSegmentsAndQuads)
{
    SSpineModel tree;
    SSpineModel::SetInt(tree.pTrunks, "Segments:Style", 3);
    SSpineModel::SetCurve(tree.pTrunks, "Segments:Radial", 20.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Segments:Length", 4.0f);
    ASSERT_TRUE(tree.Compute());
    const SSpinePart& rPart = MainPart(*tree.Trunk());
    // "Absolute": 4 length segments, 20 + 1 radial vertices.
    ASSERT_EQ(rPart.m_vPoints.size(), 5u);
    EXPECT_EQ(rPart.m_vPoints.front().m_nRingCount, 21);
    EXPECT_EQ(rPart.m_pBranchSkin->m_uiNumIndices, 4u * (3u * 21u + 3u * 21u - 6u));

    // With quads every ring has the same odd count and every band its quads.
    tree.model.m_bUseQuadsForBranches = true;
    ASSERT_TRUE(tree.Compute());
    const SSpinePart& rQuads = MainPart(*tree.Trunk());
    for (const SSpinePoint& rPoint : rQuads.m_vPoints)
        EXPECT_EQ(rPoint.m_nRingCount, 21);
    EXPECT_EQ(rQuads.m_pBranchSkin->m_uiNumQuadIndices, 4u * 4u * 20u);
    tree.model.m_bUseQuadsForBranches = false;
}

TEST(SpineSkin, FlaresWidenTheBaseAndFadeAlongTheSpine)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    ASSERT_TRUE(tree.Compute());
    const CSkin cRound = *MainPart(*tree.Trunk()).m_pBranchSkin;
    SSpineModel::SetCurve(tree.pTrunks, "Branch:Flares:Number", 4.0f);
    ASSERT_TRUE(tree.Compute());
    const SSpinePart& rPart = MainPart(*tree.Trunk());
    ASSERT_EQ(rPart.m_vFlares.size(), 4u);
    // Balance 1: centres a quarter turn apart.
    for (size_t k = 1; k < 4; ++k)
    {
        float d = rPart.m_vFlares[k].m_fCentre - rPart.m_vFlares[k - 1].m_fCentre;
        if (d < 0.0f)
            d += 2.0f * 3.14159265f;
        EXPECT_NEAR(d, 3.14159265f / 2.0f, 1e-4f) << k;
    }
    // The first ring bulges; the last ring (beyond the flares' height) does not.
    const SSpinePoint& rFirst = rPart.m_vPoints.front();
    const SSpinePoint& rLast = rPart.m_vPoints.back();
    float fLargest = 0.0f;
    for (int k = 0; k < rFirst.m_nRingCount; ++k)
        fLargest = std::max(fLargest, (rPart.m_pBranchSkin->m_pVertices[rFirst.m_nRingStart + k].m_vPosition -
                                       rFirst.m_vPosition)
                                          .Length());
    EXPECT_GT(fLargest, rFirst.m_fRadius * 1.05f);
    for (int k = 0; k < rLast.m_nRingCount; ++k)
        EXPECT_EQ(rPart.m_pBranchSkin->m_pVertices[rLast.m_nRingStart + k].m_vPosition,
                  cRound.m_pVertices[rLast.m_nRingStart + k].m_vPosition);
}

TEST(SpineSkin, ATrunkWeldsOntoTheGroundOfTheRoot)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Branch:Welding:Enabled", true);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // The root answers the weld's rays with its ground plane: the base ring lands on the ground.
    EXPECT_FALSE(SpineHasMessage(tree.pTrunks, pTrunk, CSpineNode::c_nMessageFailedWeld));
    EXPECT_TRUE(pTrunk->m_bWelding);
    EXPECT_NE(pTrunk->m_vLods.front()->m_uFlags & 8u, 0u);
    const SSpinePart& rPart = MainPart(*pTrunk);
    const SSpinePoint& rBase = rPart.m_vPoints.front();
    for (int k = 0; k < rBase.m_nRingCount; ++k)
        EXPECT_NEAR(rPart.m_pBranchSkin->m_pVertices[rBase.m_nRingStart + k].m_vPosition.z, 0.0f, 1e-3f) << k;
    EXPECT_GT(rPart.m_pBranchSkin->m_uiNumIndices, 0u);
}

TEST(SpineSkin, ABranchWeldsOntoItsSpineParent)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    SSpineModel::SetCurve(tree.pTrunks, "Branch:Radius", 2.0f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Displacement:Branch:Amount", 0.0f);
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    SSpineModel::SetCurve(pLimbs, "Spine:Start angle", 0.5f);
    SSpineModel::SetCurve(pLimbs, "Spine:Length", 6.0f);
    SSpineModel::SetInt(pLimbs, "Branch:Radius style", 0);
    SSpineModel::SetCurve(pLimbs, "Branch:Radius", 0.4f);
    SSpineModel::SetBool(pLimbs, "Spine:Perturbance", false);
    SSpineModel::SetBool(pLimbs, "Branch:Welding:Enabled", true);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CSpineNode*> vLimbs = SSpineModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    CSpineNode* pLimb = vLimbs.front();
    ASSERT_FALSE(pLimb->m_vLods.empty());
    EXPECT_FALSE(SpineHasMessage(pLimbs, pLimb, CSpineNode::c_nMessageFailedWeld));
    EXPECT_TRUE(pLimb->m_bWelding);
    EXPECT_NE(pLimb->m_vLods.front()->m_uFlags & 8u, 0u);
    // The weld ring lies on the trunk's surface: about one trunk radius from the trunk's axis.
    const CSpineNode* pTrunk = tree.Trunk();
    const std::vector<SSpinePoint>& vAxis = MainPart(*pTrunk).m_vPoints;
    const SSpinePart& rLimb = MainPart(*pLimb);
    const SSpinePoint& rBase = rLimb.m_vPoints.front();
    const EyeVec3 a = vAxis.front().m_vPosition;
    const EyeVec3 d = (vAxis.back().m_vPosition - a).Normalized();
    for (int k = 0; k + 1 < rBase.m_nRingCount; ++k)
    {
        const EyeVec3 w = rLimb.m_pBranchSkin->m_pVertices[rBase.m_nRingStart + k].m_vPosition - a;
        // On the trunk's ten-sided tube: between the sides' middles and its corners.
        const float fDistance = (w - d * w.Dot(d)).Length();
        EXPECT_GT(fDistance, 0.94f * pTrunk->m_fBaseRadius) << k;
        EXPECT_LT(fDistance, 1.001f * pTrunk->m_fBaseRadius) << k;
    }
    EXPECT_TRUE(TrianglesSound(*rLimb.m_pBranchSkin));
}

TEST(SpineSkin, AForkedSpineJoinsItsArmsAtTheJunction)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 0.0f);
    CSpinePrintCapture cCapture;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(pTrunk->m_bBifurcated);
    const SSpineLod& rLevel = *pTrunk->m_vLods.front();
    const SSpinePart& rMain = *rLevel.m_apParts[0];
    const SSpinePart& rLeft = *rLevel.m_apParts[1];
    const SSpinePart& rRight = *rLevel.m_apParts[2];
    const SSpinePoint& rLast = rMain.m_vPoints.back();
    const int32_t n = rLast.m_nRingCount;
    EXPECT_EQ(n % 2, 1);
    EXPECT_EQ(rLeft.m_vPoints.front().m_nRingCount, n);
    EXPECT_EQ(rRight.m_vPoints.front().m_nRingCount, n);
    // The main part ends in the junction, the arms in caps.
    EXPECT_EQ(rMain.m_pCap, nullptr);
    EXPECT_NE(rLeft.m_pCap, nullptr);
    EXPECT_NE(rRight.m_pCap, nullptr);
    EXPECT_EQ(cCapture.m_strText.find("failed to complete bifurcation"), std::string::npos);
    // Stitched: the arms' first rings share the positions of the main part's last ring on their
    // outer halves.
    const SSkinVertex* R0 = rMain.m_pBranchSkin->m_pVertices + rLast.m_nRingStart;
    const SSkinVertex* L1 = rLeft.m_pBranchSkin->m_pVertices + rLeft.m_vPoints.front().m_nRingStart;
    const SSkinVertex* Q1 = rRight.m_pBranchSkin->m_pVertices + rRight.m_vPoints.front().m_nRingStart;
    for (int32_t k = n / 2; k < n; ++k)
        EXPECT_EQ(L1[k].m_vPosition, R0[k].m_vPosition) << k;
    for (int32_t k = 0; k <= n / 2; ++k)
        EXPECT_EQ(Q1[k].m_vPosition, R0[k].m_vPosition) << k;
    for (int32_t i = 1; i < n / 2; ++i)
        EXPECT_EQ(L1[i].m_vPosition, Q1[n - 1 - i].m_vPosition) << i;
    for (const SSpinePart* pPart : {&rMain, &rLeft, &rRight})
        EXPECT_TRUE(TrianglesSound(*pPart->m_pBranchSkin));
}

TEST(SpineSkin, MismatchedOrEvenJunctionRingsWarnAndStayApart)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Spine:Break chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_TRUE(pTrunk->m_bBifurcated);
    SSpineLod& rLevel = *pTrunk->m_vLods.front();
    SSpinePart& rLeft = *rLevel.m_apParts[1];
    SSpinePoint& rLeftFirst = rLeft.m_vPoints.front();
    const EyeVec3 vBefore = rLeft.m_pBranchSkin->m_pVertices[rLeftFirst.m_nRingStart + 1].m_vPosition;
    struct SCase
    {
        int32_t nLeft;
        int32_t nRight;
        int32_t nMain;
        const char* szWarning;
    };
    const int32_t n = rLevel.m_apParts[0]->m_vPoints.back().m_nRingCount;
    const SCase aCases[] = {
        {n - 2, n, n, "failed to complete bifurcation due to mismatched segment counts"},
        {n - 1, n - 1, n - 1,
         "failed to complete bifurcation due to an odd segment count at the bifurcation spot"},
    };
    for (const SCase& c : aCases)
    {
        rLeftFirst.m_nRingCount = c.nLeft;
        rLevel.m_apParts[2]->m_vPoints.front().m_nRingCount = c.nRight;
        rLevel.m_apParts[0]->m_vPoints.back().m_nRingCount = c.nMain;
        rLeft.m_pBranchSkin->m_pVertices[rLeftFirst.m_nRingStart + 1].m_vPosition =
            vBefore + EyeVec3(9.0f, 0.0f, 0.0f);
        CSpinePrintCapture cCapture;
        pTrunk->StitchBifurcation(rLevel);
        EXPECT_NE(
            cCapture.m_strText.find(std::string("<warning> node '") + pTrunk->GetName() + "' " + c.szWarning),
            std::string::npos)
            << cCapture.m_strText;
        // The tubes are left apart.
        EXPECT_EQ(rLeft.m_pBranchSkin->m_pVertices[rLeftFirst.m_nRingStart + 1].m_vPosition,
                  vBefore + EyeVec3(9.0f, 0.0f, 0.0f));
    }
}

TEST(SpineSkin, TheLodBasisIsKeptPerGeneratorAndMissingOnesAreReported)
{
    SSpineModel tree;
    // A second generator of the same template, shorter.
    CGenerator* pSecond = tree.model.CreateGenerator(tree.pTrunks->GetTemplateNode());
    tree.model.CreateLink(tree.model.FindTreeGenerator(), pSecond);
    SSpineModel::Curve(pSecond, "Spine:Length")->SetVariance(0.0f);
    SSpineModel::SetCurve(pSecond, "Spine:Length", 7.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    SLodBasis sBasis;
    ASSERT_TRUE(pTrunk->GetLodBasis(tree.pTrunks, sBasis));
    // Length 20 (no variance, flat parent curve), radius 0.75 + 0.05, frond width 1.
    EXPECT_NEAR(sBasis.m_fLength, 20.0f, 1e-4f);
    EXPECT_NEAR(sBasis.m_fRadius, 0.8f, 1e-5f);
    EXPECT_NEAR(sBasis.m_fVolume, 0.8f * 0.8f * 20.0f, 1e-3f);
    EXPECT_NEAR(sBasis.m_fFrondArea, 1.0f * 20.0f * 0.5f, 1e-4f);
    SLodBasis sSecond;
    ASSERT_TRUE(pTrunk->GetLodBasis(pSecond, sSecond));
    EXPECT_NEAR(sSecond.m_fLength, 7.0f, 1e-4f);

    // A parent curve peaking at 0.5 halves the length; variance adds in full.
    CSplineProperty* pLength = SSpineModel::Curve(tree.pTrunks, "Spine:Length");
    pLength->m_vParentCurves.front().SetPreset(3);
    pLength->SetVariance(5.0f);
    tree.pTrunks->EyePropertyContainer::Update();
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(pTrunk->GetLodBasis(tree.pTrunks, sBasis));
    EXPECT_NEAR(sBasis.m_fLength, 15.0f, 1e-3f);

    // A generator that left the model is forgotten at the next preparation.
    const EyeGuid guidSecond = pSecond->m_guid;
    CSpineNode* pTemplate = static_cast<CSpineNode*>(tree.pTrunks->GetTemplateNode());
    EXPECT_EQ(pTemplate->m_mapLodBasis.count(guidSecond), 1u);
    ASSERT_TRUE(tree.model.DeleteObjects({pSecond}, false));
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(pTemplate->m_mapLodBasis.count(guidSecond), 0u);

    // A generator that never prepared a compute has none, and the lookup says so.
    SSpineModel other;
    CSpinePrintCapture cCapture;
    EXPECT_FALSE(pTrunk->GetLodBasis(other.pTrunks, sBasis));
    EXPECT_NE(cCapture.m_strText.find("Failed to find LOD basis data for generator"), std::string::npos);
}

TEST(SpineSkin, TheTubeAndItsCapGoIntoTheGeneratorsBatches)
{
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // One row of one bucket, as the batch rebuild lays them out.
    tree.pTrunks->ResizeGeometryBatches(1);
    tree.pTrunks->m_vGeometryBatches[0].resize(1);
    pTrunk->m_bShown = true;
    pTrunk->UploadGeometry(0, 0, 0, 1, true);
    const SSpinePart& rPart = MainPart(*pTrunk);
    CSkin& rTube = *rPart.m_pBranchSkin;
    CSkin& rCap = rPart.m_pCap->m_cSkin;
    ASSERT_NE(rTube.m_pBatch, nullptr);
    ASSERT_NE(rCap.m_pBatch, nullptr);
    EXPECT_EQ(rTube.m_pBatch->m_nKind, eGeometryBranch);
    EXPECT_EQ(rCap.m_pBatch->m_nKind, eGeometryCap);
    EXPECT_EQ(rTube.m_uiBatchVertexEnd - rTube.m_uiBatchVertexStart, rTube.m_uiNumVertices);
    EXPECT_TRUE(pTrunk->m_bGeometryUploaded);
    std::vector<CSkin*> vSkins;
    pTrunk->CollectSkins(0, vSkins);
    EXPECT_EQ(vSkins, (std::vector<CSkin*>{&rTube, &rCap}));

    // A hidden generator uploads and lists nothing.
    rTube.m_pBatch = nullptr;
    pTrunk->m_bGeometryUploaded = false;
    tree.pTrunks->SetHidden(true);
    pTrunk->UploadGeometry(0, 0, 0, 1, true);
    EXPECT_EQ(rTube.m_pBatch, nullptr);
    EXPECT_FALSE(pTrunk->m_bGeometryUploaded);
    vSkins.clear();
    pTrunk->CollectSkins(0, vSkins);
    EXPECT_TRUE(vSkins.empty());
}

TEST(SpineSkin, TextureCoordinatesTileAroundAndRunAlongTheTube)
{
    SSpineModel tree;
    SSpineModel::SetCurve(tree.pTrunks, "Displacement:Branch:Amount", 0.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Texture Coordinates:Base:U tile", 2.6f);
    if (CSplineProperty* pOffset = SSpineModel::Curve(tree.pTrunks, "Texture Coordinates:Base:U offset"))
        pOffset->SetVariance(0.0f);
    if (CSplineProperty* pOffset = SSpineModel::Curve(tree.pTrunks, "Texture Coordinates:Base:V offset"))
        pOffset->SetVariance(0.0f);
    SSpineModel::SetInt(tree.pTrunks, "Texture Coordinates:Base:Style", 3);
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    tree.pTrunks->EyePropertyContainer::Update();
    struct SCase
    {
        bool bLock;
        float fTiles;
    };
    for (const SCase& c : {SCase{true, 3.0f}, SCase{false, 2.6f}})
    {
        SSpineModel::SetBool(tree.pTrunks, "Texture Coordinates:Base:U lock", c.bLock);
        ASSERT_TRUE(tree.Compute());
        const SSpinePart& rPart = MainPart(*tree.Trunk());
        const CSkin& rSkin = *rPart.m_pBranchSkin;
        float fLastV = -1.0f;
        for (const SSpinePoint& rPoint : rPart.m_vPoints)
        {
            const SSkinVertex* pRing = rSkin.m_pVertices + rPoint.m_nRingStart;
            // U runs over a whole number of tiles with the lock ("Absolute" style: the tile itself).
            EXPECT_NEAR(pRing[rPoint.m_nRingCount - 1].m_vTexCoords.x - pRing[0].m_vTexCoords.x, c.fTiles,
                        1e-4f);
            // V grows along the spine and is the same around a ring (but for the last ring, which
            // the sloped cap lifts on one side) and at the seam.
            EXPECT_GE(pRing[0].m_vTexCoords.y, fLastV);
            if (&rPoint != &rPart.m_vPoints.back())
            {
                EXPECT_FLOAT_EQ(pRing[3].m_vTexCoords.y, pRing[0].m_vTexCoords.y);
            }
            EXPECT_FLOAT_EQ(pRing[rPoint.m_nRingCount - 1].m_vTexCoords.y, pRing[0].m_vTexCoords.y);
            EXPECT_FLOAT_EQ(rPoint.m_fTexV, rPoint.m_fTexVBase);
            fLastV = pRing[0].m_vTexCoords.y;
        }
        // "Absolute" V: the V tile over the whole length, from the V offset.
        EXPECT_NEAR(rPart.m_vPoints.back().m_fTexVBase, 1.0f, 1e-4f);
    }
}

TEST(SpineSkin, OptimizationDropsStraightSamplesButKeepsTheEnds)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(MainPart(*tree.Trunk()).m_vPoints.size(), 17u);
    // A straight spine bends nowhere: every inner sample goes, the two ends stay.
    SSpineModel::SetCurve(tree.pTrunks, "Segments:Optimization", 1.0f);
    ASSERT_TRUE(tree.Compute());
    const SSpinePart& rPart = MainPart(*tree.Trunk());
    ASSERT_EQ(rPart.m_vPoints.size(), 2u);
    EXPECT_NEAR(rPart.m_vPoints.front().m_fPercent, 0.0f, 1e-6f);
    EXPECT_NEAR(rPart.m_vPoints.back().m_fPercent, 1.0f, 1e-5f);
    // The index list joins only the kept rings.
    EXPECT_EQ(rPart.m_pBranchSkin->m_uiNumIndices, 60u);
    EXPECT_TRUE(TrianglesSound(*rPart.m_pBranchSkin));
}

TEST(SpineSkin, WeldNormalBlendingReachesTheArmsOfAFork)
{
    // With full normal blending every ring but the welded one takes the normals of the base ring, on
    // the main part and on both arms.
    SSpineModel tree;
    SSpineModel::SetProfilePreset(tree.pTrunks, "Branch:Radius", 1);
    SSpineModel::SetCurve(tree.pTrunks, "Branch:Radius", 2.0f);
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Displacement:Branch:Amount", 0.0f);
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    SSpineModel::SetCurve(pLimbs, "Spine:Start angle", 0.5f);
    SSpineModel::SetCurve(pLimbs, "Spine:Length", 6.0f);
    SSpineModel::SetInt(pLimbs, "Branch:Radius style", 0);
    SSpineModel::SetCurve(pLimbs, "Branch:Radius", 0.4f);
    SSpineModel::SetBool(pLimbs, "Spine:Perturbance", false);
    SSpineModel::SetBool(pLimbs, "Branch:Welding:Enabled", true);
    SSpineModel::SetCurve(pLimbs, "Branch:Welding:Normal blending", 1.0f);
    SSpineModel::SetProfilePreset(pLimbs, "Branch:Welding:Normal blending", 1);
    SSpineModel::SetCurve(pLimbs, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(pLimbs, "Bifurcation:Spot", 0.6f);
    if (CSplineProperty* pSpot = SSpineModel::Curve(pLimbs, "Bifurcation:Spot"))
        pSpot->SetVariance(0.0f);
    SSpineModel::SetCurve(pLimbs, "Spine:Break chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CSpineNode*> vLimbs = SSpineModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    CSpineNode* pLimb = vLimbs.front();
    ASSERT_TRUE(pLimb->m_bWelding);
    ASSERT_TRUE(pLimb->m_bBifurcated);
    const SSpineLod& rLevel = *pLimb->m_vLods.front();
    for (int nPart = 0; nPart < 3; ++nPart)
    {
        const SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
        ASSERT_NE(rPart.m_pBranchSkin, nullptr);
        ASSERT_GE(rPart.m_vPoints.size(), 3u);
        // A ring inside the part (the main part's last ring is shared with the junction afterwards),
        // with a neighbour of the same count so that ring vertex k is set at a = k / (count - 1).
        const size_t j = rPart.m_vPoints.size() / 2;
        const SSpinePoint& rLast = rPart.m_vPoints[j];
        ASSERT_GT(rLast.m_nRingCount, 1);
        ASSERT_EQ(rPart.m_vPoints[j + 1].m_nRingCount, rLast.m_nRingCount);
        for (int32_t k = 0; k < rLast.m_nRingCount; ++k)
        {
            const float a = static_cast<float>(k) / static_cast<float>(rLast.m_nRingCount - 1);
            SSkinVertex sBase;
            SSkinVertexExtra sBaseExtra;
            pLimb->SampleBaseRing(rLevel, a, 0, sBase, sBaseExtra);
            const EyeVec3 vNormal = rPart.m_pBranchSkin->m_pVertices[rLast.m_nRingStart + k].m_vNormal;
            EXPECT_GT(vNormal.Dot(sBase.m_vNormal.Normalized()), 0.999f) << nPart << " " << k;
        }
    }
}

TEST(SpineSkin, AHugeOrInfiniteRadiusKeepsTheRingsToTheUsableBound)
{
    // The relative radial count grows with the square root of the radius: 1e30 (a typed value) and
    // infinity (what 1e308 in a model file becomes as a float) ask for more than any ring can have. The
    // count is said to be too large and held at 10000; a NaN radius asks for none and gets the
    // smallest ring.
    struct SCase
    {
        float fRadius;
        bool bTooMany;
    };
    const SCase aCases[] = {{1e30f, true},
                            {std::numeric_limits<float>::infinity(), true},
                            {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fRadius);
        SSpineModel tree;
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", 0);
        SSpineModel::SetCurve(tree.pTrunks, "Segments:Length", 2.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Branch:Radius", c.fRadius);
        CSpinePrintCapture cCapture;
        tree.Compute();
        CSpineNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(cCapture.m_strText.find("radial segments exceed usable value") != std::string::npos,
                  c.bTooMany)
            << cCapture.m_strText;
        if (pTrunk->m_vLods.empty())
            continue;
        const SSpinePart& rPart = MainPart(*pTrunk);
        int32_t nLargest = 0;
        for (const SSpinePoint& rPoint : rPart.m_vPoints)
        {
            EXPECT_GE(rPoint.m_nRingCount, 0);
            EXPECT_LE(rPoint.m_nRingCount, 10001);
            nLargest = std::max(nLargest, rPoint.m_nRingCount);
        }
        if (c.bTooMany)
        {
            EXPECT_GT(nLargest, 1000);
        }
    }
}
