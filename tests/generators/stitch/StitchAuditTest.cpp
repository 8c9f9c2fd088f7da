// Stitch builds against what they read from the rest of the tree: the band material's shape in the band's
// texture coordinates, the user's moves of the parent piece in the cut line, the mesh a "Spine only"
// parent rides on, and the tessellation of a wrap's or a cut's patch.

#include "tests/generators/common/KindRowsSupport.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "assets/Assets.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/VertexEdits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t c_nAuditBandMaterial = 31;

void SetAuditReal(CGenerator* pGenerator, const std::string& strName, double dValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(strName);
    ASSERT_NE(pProperty, nullptr) << strName;
    pProperty->SetReal(dValue);
    pGenerator->EyePropertyContainer::Update();
}

float LargestBandV(const CSkin& rSkin)
{
    float f = -FLT_MAX;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        f = std::max(f, rSkin.m_pVertices[i].m_vTexCoords.y);
    return f;
}

uint32_t LiveTriangleCount(const CSkin& rSkin)
{
    return rSkin.m_uiNumIndices / 3 - DegenerateTriangles(rSkin);
}

// The application that makes the material rows' cells, in place before the model is made.
struct SAuditRowsApp
{
    KindRowsTest::CKindRowsApp m_cApp;
};

// The band stitch built in place (cylindrical texture coordinates) with a band material whose colour map
// is fWidth by fHeight texels.
struct SMaterialBandModel : SAuditRowsApp, SStitchedChildModel
{
    SMaterialBandModel(float fWidth, float fHeight)
    {
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Band", c_nAuditBandMaterial);
        CAssets::SMaterial* pMaterial = pAssets->GetMaterial(c_nAuditBandMaterial);
        pMaterial->m_aMaps[CAssets::eMapColor].m_fTexSizeX = fWidth;
        pMaterial->m_aMaps[CAssets::eMapColor].m_fTexSizeY = fHeight;
        model.RefreshMaterialChoices(true, true);
        EyeMultiProperty* pList = GetMaterialListProperty(pStitches, CStitchNode::eBandMaterial);
        EXPECT_NE(pList, nullptr);
        if (pList == nullptr)
            return;
        if (pList->GetRowCount() == 0)
            pList->AddRow();
        EyePropertyValue value;
        value.SetInt(c_nAuditBandMaterial);
        pList->GetRow(0).at(0)->SetValue(value);
        pStitches->EyePropertyContainer::Update();
        SetBool(pStitches, "Settings:In place", true);
    }
};

// V runs along the band in units of the band material's height over 2 pi R: a map twice as wide as high
// repeats half as often round the band, so V reaches twice as far up it.
TEST(StitchAudit, BandVScalesWithTheBandMaterialsAspect)
{
    SMaterialBandModel square(256.0f, 256.0f);
    ASSERT_TRUE(square.Compute());
    CStitchNode& rSquare = *square.Stitch();
    ASSERT_TRUE(rSquare.m_bValidPosition);
    const float fSquareV = LargestBandV(rSquare.GetLodData(0)->m_cBandSkin);
    ASSERT_GT(fSquareV, 0.0f);
    EXPECT_NEAR(rSquare.m_fBandMaxV, fSquareV, 1e-5f);
    struct SCase
    {
        float fWidth;
        float fHeight;
    };
    for (const SCase& c : {SCase{512.0f, 256.0f}, SCase{128.0f, 512.0f}})
    {
        SCOPED_TRACE(c.fWidth / c.fHeight);
        SMaterialBandModel tree(c.fWidth, c.fHeight);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        ASSERT_TRUE(r.m_bValidPosition);
        const CSkin& rBand = r.GetLodData(0)->m_cBandSkin;
        ASSERT_EQ(rBand.m_uiNumVertices, rSquare.GetLodData(0)->m_cBandSkin.m_uiNumVertices);
        EXPECT_NEAR(LargestBandV(rBand), fSquareV * c.fWidth / c.fHeight, 1e-4f * fSquareV);
        EXPECT_NEAR(r.m_fBandMaxV, LargestBandV(rBand), 1e-5f);
    }
}

// A cut vertex of the parent piece the user has moved is where the loop and the band's first ring are
// built: the band meets the moved vertex, with no gap between piece and band.
TEST(StitchAudit, BandsFirstRingMeetsAMovedCutVertex)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    r.EnsureVertexEditTable();
    SVertexEdits* pEdits = r.GetMeshEdits(0, 0, true);
    ASSERT_NE(pEdits, nullptr);
    r.m_bRebuildPending = true;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    const CSkin& rPiece = r.GetLodData(0)->m_cParentSkin;
    ASSERT_EQ(pEdits->m_aSelection.size(), rPiece.m_uiNumVertices);

    // A vertex on the cut plane, pushed outward across the axis (it stays on the plane).
    const EyeVec3 Z = r.m_mFrame.GetRow(2);
    uint32_t uiCut = rPiece.m_uiNumVertices;
    for (uint32_t i = 0; i < rPiece.m_uiNumVertices && uiCut == rPiece.m_uiNumVertices; ++i)
        if (std::fabs(r.m_aPlanes[0].SignedDistance(rPiece.m_pVertices[i].m_vPosition)) < 1e-4f)
            uiCut = i;
    ASSERT_LT(uiCut, rPiece.m_uiNumVertices);
    const EyeVec3 vBefore = rPiece.m_pVertices[uiCut].m_vPosition;
    EyeVec3 vOut = vBefore - r.m_vCenter;
    vOut = vOut - Z * vOut.Dot(Z);
    ASSERT_GT(vOut.Length(), 0.1f);
    const EyeVec3 vMove = vOut.Normalized() * 0.15f;

    // The move is kept in the vertex's own frame: find the world offset by applying it once.
    pEdits->m_aMoves.assign(rPiece.m_uiNumVertices, EyeVec3());
    pEdits->m_aMoves[uiCut] = vMove;
    pEdits->m_bEdited = true;
    r.m_bRebuildPending = true;
    r.PropagateGrowthStep(nullptr, 0.0f, false);
    ASSERT_TRUE(r.m_bValidPosition);
    const SStitchLodData& rData = *r.GetLodData(0);
    const EyeVec3 vMoved = rData.m_cParentSkin.m_pVertices[uiCut].m_vPosition;
    ASSERT_GT((vMoved - vBefore).Length(), 0.1f);

    const SSpinePoint& rFirst = r.m_vecStitchSpine.front();
    const CSkin& rBand = rData.m_cBandSkin;
    ASSERT_LE(static_cast<uint32_t>(rFirst.m_nRingStart + rFirst.m_nRingCount), rBand.m_uiNumVertices);
    float fNearest = FLT_MAX;
    float fNearestBefore = FLT_MAX;
    for (int32_t k = 0; k < rFirst.m_nRingCount; ++k)
    {
        const EyeVec3& p = rBand.m_pVertices[rFirst.m_nRingStart + k].m_vPosition;
        fNearest = std::min(fNearest, (p - vMoved).Length());
        fNearestBefore = std::min(fNearestBefore, (p - vBefore).Length());
    }
    EXPECT_LT(fNearest, 1e-4f);
    EXPECT_GT(fNearestBefore, 0.1f);
    // The loop the ring was made from holds the moved vertex too.
    float fLoop = FLT_MAX;
    for (const SSkinVertex& v : rData.m_vParentLoop)
        fLoop = std::min(fLoop, (v.m_vPosition - vMoved).Length());
    EXPECT_LT(fLoop, 1e-4f);
}

// Each step of "Wrap:Geometry:Tesselate" adds the patch's triangle count once more, over the same surface;
// a wrap and a cut alike.
TEST(StitchAudit, PatchTessellationRefinesTheParentPiece)
{
    struct SCase
    {
        const char* szName;
        int32_t nStyle;
    };
    for (const SCase& c : {SCase{"Wrap", CStitchNode::eStyleWrap}, SCase{"Cut", CStitchNode::eStyleCut}})
    {
        SCOPED_TRACE(c.szName);
        SStitchedChildModel tree;
        tree.SetInt(tree.pStitches, "Settings:Style", c.nStyle);
        ASSERT_TRUE(tree.Compute());
        CStitchNode& r = *tree.Stitch();
        ASSERT_TRUE(r.m_bValidPosition);
        const CSkin& rPiece = r.GetLodData(0)->m_cParentSkin;
        const uint32_t uiPlain = LiveTriangleCount(rPiece);
        const float fArea = rPiece.ComputeSurfaceArea();
        ASSERT_GT(uiPlain, 0u);
        ASSERT_GT(fArea, 0.0f);
        for (float fDensity : {1.0f, 3.0f})
        {
            SCOPED_TRACE(fDensity);
            SetAuditReal(tree.pStitches, "Blend Region:Geometry:Tesselate", fDensity);
            ASSERT_TRUE(tree.Compute());
            ASSERT_TRUE(r.m_bValidPosition);
            const CSkin& rFine = r.GetLodData(0)->m_cParentSkin;
            EXPECT_EQ(LiveTriangleCount(rFine),
                      static_cast<uint32_t>((fDensity + 1.0f) * static_cast<float>(uiPlain) + 0.4f));
            // A wrap's shaping moves vertices off the trunk; a cut's patch keeps the trunk's surface.
            if (c.nStyle == CStitchNode::eStyleCut)
            {
                EXPECT_NEAR(rFine.ComputeSurfaceArea(), fArea, 1e-3f * fArea);
            }
            for (uint32_t i = 0; i < rFine.m_uiNumVertices; ++i)
                ASSERT_TRUE(std::isfinite(rFine.m_pVertices[i].m_vPosition.Length()));
        }
    }
}
} // namespace

namespace
{
// A stitch on a "Spine only" branch fits its ring to, and cuts, the mesh that branch rides on: the trunk.
struct SSpineOnlyStitchModel : BranchTest::SBranchModel
{
    SSpineOnlyStitchModel()
    {
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        SetCurve(pTrunks, "Spine:Length:Absolute", 8.0f);
        SetCurve(pTrunks, "Displacement:Amount", 0.0f);
        SetCurve(pTrunks, "Spine:Noise:Early:Amount", 0.0f);
        SetCurve(pTrunks, "Spine:Noise:Late:Amount", 0.0f);
        SetCurve(pTrunks, "Segments:Radial:Absolute", 16.0f);
        SetCurve(pTrunks, "Segments:Radial: + Relative", 0.0f);
        pGuides = AddBranches(pTrunks, 1, "Guide");
        SetInt(pGuides, "Skin:Type", 3);
        SetCurve(pGuides, "Spine:Length:Absolute", 3.0f);
        SetCurve(pGuides, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pGuides, "Spine:Noise:Early:Amount", 0.0f);
        SetCurve(pGuides, "Spine:Noise:Late:Amount", 0.0f);
        SetCurve(pGuides, "Spine:Orientation:Start angle", 0.0f);
        SetCurve(pGuides, "Generation:First", 0.2f);
        SetCurve(pGuides, "Generation:Last", 0.2f);
        pStitches = AddGeneratorOf<CStitchNode>(pGuides, "Stitches");
        FixSeeds(pStitches);
        SetCurve(pStitches, "Generation:Frequency", 1.0f);
        SetInt(pStitches, "Settings:Style", CStitchNode::eStyleBand);
        SetCurve(pStitches, "Blend Region:Height", 0.5f);
        pChildren = AddBranches(pStitches, 1, "Child");
        SetProfilePreset(pChildren, "Skin:Radius:Absolute", 1);
        SetCurve(pChildren, "Spine:Length:Absolute", 3.0f);
        SetCurve(pChildren, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pChildren, "Displacement:Amount", 0.0f);
        SetCurve(pChildren, "Spine:Noise:Early:Amount", 0.0f);
        SetCurve(pChildren, "Spine:Noise:Late:Amount", 0.0f);
        SetCurve(pChildren, "Segments:Radial:Absolute", 16.0f);
        SetCurve(pChildren, "Segments:Radial: + Relative", 0.0f);
        SetCurve(pChildren, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pChildren, "Skin:Radius:Absolute", 0.6f);
        SetCurve(pChildren, "Skin:Radius:+ % of parent", 0.0f);
    }
    CStitchNode* Stitch() const
    {
        return pStitches->GetNodes().empty() ? nullptr
                                             : static_cast<CStitchNode*>(pStitches->GetNodes().at(0));
    }
    CGenerator* pGuides = nullptr;
    CGenerator* pStitches = nullptr;
    CGenerator* pChildren = nullptr;
};

TEST(StitchAudit, StitchOnASpineOnlyBranchFitsTheMeshItRidesOn)
{
    SSpineOnlyStitchModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* p = tree.Stitch();
    ASSERT_NE(p, nullptr);
    CStitchNode& r = *p;
    ASSERT_EQ(tree.pGuides->GetNodes().size(), 1u);
    ASSERT_EQ(tree.pGuides->GetNodes().front()->GetSpineOwner(), tree.Trunk());
    tree.pStitches->m_cMessages.Collect();
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 70));
    EXPECT_EQ(r.m_nRingMisses, 0);
    ASSERT_TRUE(r.m_bValidPosition);
    // Every ring ray met the trunk's 16-sided surface of radius 1 round the guide, which runs up its axis.
    const EyeVec3 Z = r.m_mFrame.GetRow(2);
    for (const SStitchRingPoint& q : r.m_vecRing)
    {
        EyeVec3 d = q.m_vPosition - r.m_vCenter;
        d = d - Z * d.Dot(Z);
        EXPECT_TRUE(q.m_bHit);
        EXPECT_GT(d.Length(), 0.97f);
        EXPECT_LT(d.Length(), 1.001f);
    }
    // The band is built and its triangles are taken from the trunk, not from the guide.
    EXPECT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumVertices, 0u);
    EXPECT_GT(r.GetLodData(0)->m_cParentSkin.m_uiNumVertices, 0u);
    EXPECT_GT(DegenerateTriangles(*tree.Trunk()->GetSkin(0, 0)), 0u);
}
} // namespace

namespace
{
// The placement tools and the children's rays of a stitch on a "Spine only" branch probe the mesh the
// branch rides on: the guide has no surface of its own.
TEST(StitchAudit, ToolsAndChildRaysOfAStitchOnASpineOnlyBranchMeetTheMeshItRidesOn)
{
    SSpineOnlyStitchModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode* p = tree.Stitch();
    ASSERT_NE(p, nullptr);
    CStitchNode& r = *p;
    ASSERT_TRUE(r.m_bValidPosition);
    const EyeVec3 vCentre = r.m_vCenter;
    const EyeVec3 vOut = r.m_mFrame.GetRow(0).Normalized();

    r.BuildRayCastScene();
    ASSERT_NE(r.GetRayCastScene(), nullptr);
    EXPECT_TRUE(r.GetRayCastScene()->IsBuilt());
    EyeVec3 vNormal;
    const float fDistance = r.ProjectOntoParent(vCentre, vOut, r.m_mFrame.GetRow(2), vNormal);
    EXPECT_NEAR(fDistance, 1.0f, 0.05f);
    r.ReleaseRayCastScene();

    // A point on the trunk's wall beside the stitch, seen from outside.
    ASSERT_TRUE(r.SnapToSurfacePoint(vCentre + vOut, vOut * -1.0f));
    EXPECT_NEAR(r.m_fToolRadius, 1.0f, 0.05f);
}
} // namespace
