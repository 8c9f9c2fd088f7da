// Spine fronds: the frond range of the samples, cross-sections of the shape count, strips between them and
// copies fanned around the spine.

#include "tests/generators/spine/SpineTestSupport.h"

#include "assets/Assets.h"
#include "support/HeadlessApp.h"

#include <cmath>

using namespace SpineTest;

namespace
{
float FrondCopyAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float c = a.Dot(b) / (a.Length() * b.Length());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.2957795f;
}
} // namespace

TEST(SpineFronds, SheetsCopiesAndStrips)
{
    struct SCase
    {
        int nCount;
        float fStart;
        float fEnd;
    };
    const SCase aCases[] = {{1, 0.0f, 1.0f}, {3, 0.0f, 1.0f}, {2, 0.3f, 0.8f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nCount);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
        // "Absolute" segments: 4 frond-shape segments give cross-sections of 5 vertices.
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", 3);
        SSpineModel::SetCurve(tree.pTrunks, "Segments:Frond shape", 4.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Count", static_cast<float>(c.nCount));
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Spacing", 1.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Start", c.fStart);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:End", c.fEnd);
        for (const char* szName : {"Frond:Start", "Frond:End", "Frond:Spacing"})
            if (CSplineProperty* pCurve = SSpineModel::Curve(tree.pTrunks, szName))
                pCurve->SetVariance(0.0f);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        const SSpinePart& rPart = *pNode->m_vLods.at(0)->m_apParts[0];
        ASSERT_NE(rPart.m_pFrondSkin, nullptr);
        const CSkin& rSkin = *rPart.m_pFrondSkin;
        const std::vector<SSpinePoint>& v = rPart.m_vPoints;
        EXPECT_EQ(rPart.m_uiFrondShapeCount, 5u);
        EXPECT_EQ(rPart.m_uiFrondCount, static_cast<uint32_t>(c.nCount));
        ASSERT_LT(rPart.m_uiFrondStart, rPart.m_uiFrondEnd);
        // The range's samples sit at the frond's start and end.
        EXPECT_NEAR(v[rPart.m_uiFrondStart].m_fPercent, c.fStart, 0.02f);
        EXPECT_NEAR(v[rPart.m_uiFrondEnd].m_fPercent, c.fEnd, 0.02f);
        const uint32_t uiKept = rPart.m_uiFrondEnd - rPart.m_uiFrondStart + 1 - rPart.m_uiFrondSkipped;
        const uint32_t V = 5 * uiKept;
        EXPECT_EQ(rSkin.m_uiNumVertices, V * static_cast<uint32_t>(c.nCount));
        EXPECT_EQ(rSkin.m_uiNumIndices, (6 * 5 - 6) * (uiKept - 1) * static_cast<uint32_t>(c.nCount));
        for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
            ASSERT_LT(rSkin.m_pIndices[i], rSkin.m_uiNumVertices);
        // The first strip: (c0, d0, c1), (d1, c1, d0).
        const uint32_t c0 = static_cast<uint32_t>(v[rPart.m_uiFrondStart].m_nFrondStart);
        ASSERT_GE(rSkin.m_uiNumIndices, 6u);
        EXPECT_EQ(rSkin.m_pIndices[0], c0);
        EXPECT_EQ(rSkin.m_pIndices[1], c0 + 5);
        EXPECT_EQ(rSkin.m_pIndices[2], c0 + 1);
        EXPECT_EQ(rSkin.m_pIndices[3], c0 + 6);
        // The middle vertex of an odd cross-section lies on the spine.
        const SSpinePoint& rSample = v[rPart.m_uiFrondStart + 1];
        if (!rSample.m_bFrondSkipped)
        {
            EXPECT_LT(
                (rSkin.m_pVertices[rSample.m_nFrondStart + 2].m_vPosition - rSample.m_vPosition).Length(),
                1e-3f);
        }
        // Copies stand 180 / count degrees apart about the spine.
        for (int i = 1; i < c.nCount; ++i)
        {
            const EyeVec3 a = rSkin.m_pVertices[c0].m_vPosition - v[rPart.m_uiFrondStart].m_vPosition;
            const EyeVec3 b = rSkin.m_pVertices[V * static_cast<uint32_t>(i) + c0].m_vPosition -
                              v[rPart.m_uiFrondStart].m_vPosition;
            EXPECT_NEAR(FrondCopyAngle(a, b), 180.0f / static_cast<float>(c.nCount) * static_cast<float>(i),
                        0.5f);
        }
        // The fronds go with the node's skins.
        std::vector<CSkin*> vSkins;
        pNode->CollectSkins(0, vSkins);
        EXPECT_NE(std::find(vSkins.begin(), vSkins.end(), rPart.m_pFrondSkin.get()), vSkins.end());
    }
}

TEST(SpineFronds, FrondsOffLeaveNoSheet)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
    ASSERT_TRUE(tree.Compute());
    ASSERT_NE(tree.Trunk()->m_vLods.at(0)->m_apParts[0]->m_pFrondSkin, nullptr);
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", false);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(tree.Trunk()->m_vLods.at(0)->m_apParts[0]->m_pFrondSkin, nullptr);
}

namespace
{
// A mesh asset of one quad spanning x -1 .. 1 and y 0 .. 1; answers its id.
int32_t AddFrondQuadMesh(CTreeModel& rModel)
{
    CAssets* pAssets = rModel.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Frond quad", -1);
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[nIndex];
    SMeshData& rLevel = rMesh.m_vLods.at(0);
    const float aCorners[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& rCorner : aCorners)
    {
        SMeshVertex sVertex;
        sVertex.m_vPosition = EyeVec3(rCorner[0], rCorner[1], 0.0f);
        sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        sVertex.m_vTexCoords = EyeVec2(rCorner[0] * 0.5f + 0.5f, rCorner[1]);
        rLevel.m_vVertices.push_back(sVertex);
    }
    rLevel.m_vIndices = {0, 1, 2, 0, 2, 3};
    rLevel.m_cExtents = EyeBounds(EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(1.0f, 1.0f, 0.0f));
    rLevel.m_cOrigExtents = rLevel.m_cExtents;
    rLevel.m_fOrigScale = 1.0f;
    return rMesh.m_nID;
}
} // namespace

TEST(SpineFronds, AMeshLaidOntoTheFrondReplacesTheSheetOrLeavesNoFrondWhenItCannot)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    const int32_t nMesh = AddFrondQuadMesh(tree.model);
    pNode->m_aiAssetSlots[0] = nMesh;
    ASSERT_EQ(pNode->GetMaterialSetIndex(0), nMesh);
    pNode->ComputeGeometry();
    SSpineLod& rLevel = *pNode->m_vLods.at(0);
    SSpinePart& rPart = *rLevel.m_apParts[0];
    ASSERT_NE(rPart.m_pFrondMeshSkin, nullptr);
    const CSkin& rMesh = *rPart.m_pFrondMeshSkin;
    ASSERT_EQ(rMesh.m_uiNumVertices, 4u);
    ASSERT_EQ(rMesh.m_uiNumIndices, 6u);
    EXPECT_EQ(pNode->m_nFrondMeshInUse, nMesh);
    // The sheet is emptied; the mesh's bottom lies on the frond's first cross-section, its top on the last.
    ASSERT_NE(rPart.m_pFrondSkin, nullptr);
    EXPECT_EQ(rPart.m_pFrondSkin->m_uiNumVertices, 0u);
    const std::vector<SSpinePoint>& v = rPart.m_vPoints;
    // The mesh is twice as wide as long: with the ratio locked the sheet's half width is the frond's length.
    EXPECT_NEAR(rLevel.m_fFrondHalfWidth,
                pNode->GetValueFloat(CSpineNode::eFrondShapeWidth) *
                    (v[rPart.m_uiFrondEnd].m_fDistance - v[rPart.m_uiFrondStart].m_fDistance),
                1e-3f);
    EXPECT_NEAR(rPart.m_vFrondMeshFractions[0], v[rPart.m_uiFrondStart].m_fPercent, 1e-4f);
    EXPECT_NEAR(rPart.m_vFrondMeshFractions[2], v[rPart.m_uiFrondEnd].m_fPercent, 1e-4f);
    const EyeVec3 vBottom = (rMesh.m_pVertices[0].m_vPosition + rMesh.m_pVertices[1].m_vPosition) * 0.5f;
    EXPECT_LT((vBottom - v[rPart.m_uiFrondStart].m_vPosition).Length(), 1e-3f);
    // Export takes the mesh as the frond batch, numbered 1, with the mesh as its asset.
    std::vector<CSkin*> vSkins;
    pNode->CollectSkins(0, vSkins);
    EXPECT_NE(std::find(vSkins.begin(), vSkins.end(), rPart.m_pFrondMeshSkin.get()), vSkins.end());

    // A cross-section dropped inside the frond leaves the mesh nowhere to sit: no frond geometry at all.
    pNode->ComputeGeometry();
    SSpinePart& rAgain = *pNode->m_vLods.at(0)->m_apParts[0];
    ASSERT_GT(rAgain.m_uiFrondEnd, rAgain.m_uiFrondStart + 1);
    ASSERT_NE(rAgain.m_pFrondSkin, nullptr);
    rAgain.m_vPoints[rAgain.m_uiFrondStart + 1].m_bFrondSkipped = 1;
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(pNode->MapMeshToFrond(nMesh, *pNode->m_vLods.at(0), 0.0f, 0));
    EXPECT_NE(cOutput.Text().find("Failed to map mesh to frond for node '" + pNode->GetName() + "'"),
              std::string::npos);
    EXPECT_EQ(rAgain.m_pFrondSkin, nullptr);
    EXPECT_EQ(rAgain.m_pFrondMeshSkin, nullptr);
}

TEST(SpineFronds, AFlatFrondShowsBothFacesOrItsOtherFaceAsAsked)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
    ASSERT_TRUE(tree.Compute());
    const CSkin cPlain = *tree.Trunk()->m_vLods.at(0)->m_apParts[0]->m_pFrondSkin;
    ASSERT_GT(cPlain.m_uiNumVertices, 0u);
    ASSERT_GT(cPlain.m_uiNumIndices, 0u);

    struct SCase
    {
        bool bTwoSided;
        bool bInvert;
        std::uint32_t uiFactor; // vertices and triangle indices against the plain sheet
        float fNormalSign;      // the first vertex's normal against the plain one
    };
    // Two sided wins over invert.
    const SCase aCases[] = {
        {false, false, 1, 1.0f}, {false, true, 1, -1.0f}, {true, false, 2, 1.0f}, {true, true, 2, 1.0f}};
    for (const SCase& c : aCases)
    {
        SSpineModel::SetBool(tree.pTrunks, "Frond:Normals:Two sided", c.bTwoSided);
        SSpineModel::SetBool(tree.pTrunks, "Frond:Normals:Invert", c.bInvert);
        ASSERT_TRUE(tree.Compute());
        const CSkin& rSkin = *tree.Trunk()->m_vLods.at(0)->m_apParts[0]->m_pFrondSkin;
        EXPECT_EQ(rSkin.m_uiNumVertices, c.uiFactor * cPlain.m_uiNumVertices) << c.bTwoSided << c.bInvert;
        EXPECT_EQ(rSkin.m_uiNumIndices, c.uiFactor * cPlain.m_uiNumIndices) << c.bTwoSided << c.bInvert;
        const EyeVec3 vExpected = cPlain.m_pVertices[0].m_vNormal * c.fNormalSign;
        EXPECT_LT((rSkin.m_pVertices[0].m_vNormal - vExpected).Length(), 1e-5f) << c.bTwoSided << c.bInvert;
        if (c.bTwoSided)
        {
            // The copy of the first vertex faces the other way.
            const EyeVec3 vBack = rSkin.m_pVertices[cPlain.m_uiNumVertices].m_vNormal;
            EXPECT_LT((vBack + cPlain.m_pVertices[0].m_vNormal).Length(), 1e-5f);
        }
    }
}

TEST(SpineFronds, AnInheritedMeshAndMaterialsComeFromTheParentsAnswers)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
    CGenerator* pLimbs = tree.AddSpines(tree.pTrunks, 1, "Limbs");
    SSpineModel::SetBool(pLimbs, "Geometry Types:Frond", true);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pTrunk = tree.Trunk();
    const std::vector<CSpineNode*> vLimbs = SSpineModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    CSpineNode* pLimb = vLimbs.front();
    const int32_t nMesh = AddFrondQuadMesh(tree.model);
    pTrunk->m_aiAssetSlots[0] = nMesh;
    pTrunk->ComputeGeometry();
    ASSERT_EQ(pTrunk->m_nFrondMeshInUse, nMesh);

    struct SCase
    {
        CSpineNode* pNode;
        int32_t nExpected;
    };
    // "Inherit" on a limb takes the trunk's mesh; on the trunk (its parent is the tree, no spine) none.
    pLimb->m_nMeshOffset = -2;
    pTrunk->m_nMeshOffset = -2;
    pTrunk->m_nFrondMeshInUse = 0;
    const SCase aCases[] = {{pTrunk, 0}, {pLimb, 0}};
    for (const SCase& c : aCases)
    {
        c.pNode->ComputeGeometry();
        EXPECT_EQ(c.pNode->m_nFrondMeshInUse, c.nExpected);
    }
    pTrunk->m_nMeshOffset = 0;
    pTrunk->ComputeGeometry();
    ASSERT_EQ(pTrunk->m_nFrondMeshInUse, nMesh);
    pLimb->ComputeGeometry();
    EXPECT_EQ(pLimb->m_nFrondMeshInUse, nMesh) << "the limb inherits the trunk's mesh";
    EXPECT_NE(pLimb->m_vLods.at(0)->m_apParts[0]->m_pFrondMeshSkin, nullptr);

    // A material list left at "Generated" takes the parent's resolved material.
    pTrunk->m_nBranchMaterial = 5;
    EXPECT_EQ(pTrunk->QueryIntValue(CSpineNode::eMaterialsBranch), 5);
    ASSERT_EQ(pLimb->m_aDerivedValues[CSpineNode::eMaterialsBranch].GetIntOverride(pLimb->m_vEdits), 0);
    pLimb->ComputeGeometry();
    EXPECT_EQ(pLimb->m_nBranchMaterial, 5);
}

TEST(SpineFronds, AFailedMeshMappingOnAForkedNodeLeavesNoPartWithFrondGeometry)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Spot", 0.4f);
    for (const char* szName : {"Bifurcation:Chance", "Bifurcation:Spot"})
        SSpineModel::Curve(tree.pTrunks, szName)->SetVariance(0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    ASSERT_TRUE(pNode->m_bBifurcated);
    const int32_t nMesh = AddFrondQuadMesh(tree.model);
    pNode->m_aiAssetSlots[0] = nMesh;

    // The mesh starts the fronds after the fork, so the arms carry them. Whichever arm's mapping fails,
    // every part of the node ends without frond geometry.
    for (int nFailing = 1; nFailing < 3; ++nFailing)
    {
        SCOPED_TRACE(nFailing);
        pNode->ComputeGeometry();
        SSpineLod& rLevel = *pNode->m_vLods.at(0);
        for (int k = 1; k < 3; ++k)
        {
            const SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(k)];
            ASSERT_NE(rPart.m_pFrondMeshSkin, nullptr) << k;
            ASSERT_GT(rPart.m_pFrondMeshSkin->m_uiNumVertices, 0u) << k;
        }
        ASSERT_NE(rLevel.m_apParts[0]->m_pFrondSkin, nullptr);
        SSpinePart& rFailing = *rLevel.m_apParts[static_cast<size_t>(nFailing)];
        ASSERT_GT(rFailing.m_uiFrondEnd, rFailing.m_uiFrondStart + 1);
        rFailing.m_vPoints[rFailing.m_uiFrondStart + 1].m_bFrondSkipped = 1;
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(pNode->MapMeshToFrond(nMesh, rLevel, 0.0f, nFailing));
        EXPECT_NE(cOutput.Text().find("Failed to map mesh to frond"), std::string::npos);
        for (int k = 0; k < 3; ++k)
        {
            const SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(k)];
            EXPECT_EQ(rPart.m_pFrondSkin, nullptr) << k;
            EXPECT_EQ(rPart.m_pFrondMeshSkin, nullptr) << k;
            EXPECT_EQ(rPart.m_uiFrondCount, 0u) << k;
        }
    }
}

TEST(SpineFronds, TheContourStyleReadsTheCurveAcrossTheWholeSheetOrFromTheCentreOut)
{
    // A rising contour: "Full width" (choice 1, the default) tilts the flat sheet, its edges on opposite
    // sides of the spine; "Right side" (choice 0) reads the curve from the centre to each edge, a V.
    struct SCase
    {
        int nStyle;
        bool bSymmetric;
    };
    const SCase aCases[] = {{1, false}, {0, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", true);
        SSpineModel::SetInt(tree.pTrunks, "Segments:Style", 3);
        SSpineModel::SetCurve(tree.pTrunks, "Segments:Frond shape", 4.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Segments:Frond optimization", 0.0f);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Shape:Height", 1.0f);
        SSpineModel::SetProfilePreset(tree.pTrunks, "Frond:Shape:Contour", 4);
        if (c.nStyle != 1)
            SSpineModel::SetInt(tree.pTrunks, "Frond:Shape:Contour style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        ASSERT_EQ(pNode->GetValueChoice(CSpineNode::eFrondShapeContourStyle), c.nStyle);
        ASSERT_GT(pNode->GetCurveValue(CSpineNode::eFrondShapeContour, 1.0f) -
                      pNode->GetCurveValue(CSpineNode::eFrondShapeContour, 0.0f),
                  0.5f);
        const SSpinePart& rPart = *pNode->m_vLods.at(0)->m_apParts[0];
        ASSERT_NE(rPart.m_pFrondSkin, nullptr);
        ASSERT_EQ(rPart.m_uiFrondShapeCount, 5u);
        const SSpinePoint& rSample = rPart.m_vPoints.at(rPart.m_uiFrondEnd);
        ASSERT_GE(rSample.m_nFrondStart, 0);
        const SSkinVertex* pRing = rPart.m_pFrondSkin->m_pVertices + rSample.m_nFrondStart;
        const EyeVec3 d0 = pRing[0].m_vPosition - rSample.m_vPosition;
        const EyeVec3 d4 = pRing[4].m_vPosition - rSample.m_vPosition;
        const EyeVec3 vSum = d0 + d4;
        const EyeVec3 vAcross = (d0 - d4).Normalized();
        if (c.bSymmetric)
        {
            // Both edges lifted alike: their sum is off the spine, at right angles to the sheet's width.
            EXPECT_GT(vSum.Length(), 0.1f * d0.Length());
            EXPECT_NEAR(vSum.Normalized().Dot(vAcross), 0.0f, 1e-3f);
        }
        else
        {
            // A straight sheet through the spine: the edges are opposite, the inner vertices on their line.
            EXPECT_LT(vSum.Length(), 1e-3f * d0.Length());
            const EyeVec3 d1 = pRing[1].m_vPosition - rSample.m_vPosition;
            EXPECT_NEAR(std::fabs(d1.Normalized().Dot(vAcross)), 1.0f, 1e-3f);
        }
    }
}
