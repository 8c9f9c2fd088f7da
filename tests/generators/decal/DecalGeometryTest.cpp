// The decal's geometry on a trunk of constant radius: the mesh laid onto the cylinder with its offset,
// the height map lifting and sinking it along the placement's normal, the turn that stands the mesh's
// thin axis along the surface normal and the user's rotation about it, the mesh level chosen for a
// level of detail, the placeholder box and its message, the fallback grid, the lower levels, bad
// values, the same result at 1 and 8 threads, and the export read back by Assimp.

#include "generators/decal/DecalNode.h"
#include "support/CylinderSkin.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"
#include "tests/generators/common/LevelCollectionSupport.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/branch/BranchNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QTemporaryDir>

#include <cmath>
#include <omp.h>

namespace
{
constexpr int32_t c_nDecalMaterial = 3;
constexpr int32_t c_nDecalMesh = 50;

// A flat n x n grid of the unit square in the xz plane facing +y (flat in y).
SMeshData MakeFlatGrid(int n)
{
    SMeshData d;
    for (int k = 0; k <= n; ++k)
        for (int i = 0; i <= n; ++i)
        {
            SMeshVertex v;
            v.m_vPosition = EyeVec3(float(i) / float(n) - 0.5f, 0.0f, float(k) / float(n) - 0.5f);
            v.m_vNormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            v.m_vTexCoords = EyeVec2(float(i) / float(n), float(k) / float(n));
            d.m_vVertices.push_back(v);
        }
    const uint32_t w = uint32_t(n) + 1;
    for (uint32_t k = 0; k < uint32_t(n); ++k)
        for (uint32_t i = 0; i < uint32_t(n); ++i)
        {
            const uint32_t a = k * w + i;
            for (uint32_t c : {a, a + w, a + 1, a + 1, a + w, a + w + 1})
                d.m_vIndices.push_back(c);
        }
    d.m_cExtents = EyeBounds(EyeVec3(-0.5f, 0.0f, -0.5f), EyeVec3(0.5f, 0.0f, 0.5f));
    return d;
}

// The application stand-in with the program's folder beside the data folders (the fallback grid).
class CDecalApp : public KindRowsTest::CKindRowsApp
{
  public:
    std::string GetApplicationFolder() override
    {
        return QCoreApplication::applicationDirPath().toStdString();
    }
};

// A trunk 10 long of radius 1 all along (a cylinder standing on the y axis), with one decal of the grid.
struct SDecalTree : CDecalApp, BranchTest::SBranchModel
{
    explicit SDecalTree(bool bWithMesh = true)
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        pDecals = AddGeneratorOf<CDecalNode>(pTrunks, "Decals");
        FixSeeds(pDecals);
        SetCurve(pDecals, "Generation:Frequency", 1.0f);
        if (!bWithMesh)
            return;
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Moss", c_nDecalMaterial);
        const unsigned nIndex = pAssets->AddMesh("Patch", c_nDecalMesh);
        SMeshInfo& rMesh = pAssets->GetMeshes()[nIndex];
        rMesh.m_vLods = {MakeFlatGrid(8), MakeFlatGrid(4), MakeFlatGrid(2)};
        rMesh.m_fScale = 1.0f;
        SetMaterialCutoutMesh(pAssets, c_nDecalMaterial, c_nDecalMesh, false);
        model.RefreshMaterialChoices(true, true);
        UseMaterial(c_nDecalMaterial);
    }
    void UseMaterial(int32_t nMaterial)
    {
        EyeMultiProperty* pList = GetMaterialListProperty(pDecals, CDecalNode::eMaterial);
        ASSERT_NE(pList, nullptr);
        ASSERT_FALSE(pList->GetRow(0).empty());
        pList->GetRow(0).at(0)->SetInt(nMaterial);
        pDecals->EyePropertyContainer::Update();
    }
    // The part of p square to the trunk's straight axis (from its base to its tip).
    EyeVec3 Radial(const EyeVec3& p) const
    {
        EyeVec3 a, b;
        EXPECT_TRUE(Trunk()->FindSpineAt(0.0f, a, 0));
        EXPECT_TRUE(Trunk()->FindSpineAt(1.0f, b, 0));
        const EyeVec3 vAxis = (b - a).Normalized();
        const EyeVec3 d = p - a;
        return d - vAxis * d.Dot(vAxis);
    }
    // Puts an exact cylinder of radius 1 about the trunk's axis in place of its skin (64 sides, whose
    // facets stay within 0.0013 of the circle) and places and builds the decals on it again.
    void MakeTrunkACylinder()
    {
        EyeVec3 a, b;
        ASSERT_TRUE(Trunk()->FindSpineAt(0.0f, a, 0));
        ASSERT_TRUE(Trunk()->FindSpineAt(1.0f, b, 0));
        CylinderTest::SCylinder c;
        c.m_vBase = a;
        c.m_vAxis = (b - a).Normalized();
        c.m_vSide =
            c.m_vAxis
                .Cross(std::fabs(c.m_vAxis.x) < 0.9f ? EyeVec3(1.0f, 0.0f, 0.0f) : EyeVec3(0.0f, 1.0f, 0.0f))
                .Normalized();
        c.m_fLength = (b - a).Length();
        c.m_nSegments = 64;
        c.m_nRows = 40;
        Trunk()->ReleaseRayCast();
        CylinderTest::MakeCylinderSkin(c, *Trunk()->GetSkin(0, 0));
        for (CNode* pNode : pDecals->GetNodes())
        {
            pNode->ComputeNode();
            pNode->ComputeGeometry();
        }
    }
    CDecalNode& Decal(size_t i = 0) const { return *static_cast<CDecalNode*>(pDecals->GetNodes().at(i)); }
    CBranchNode* Trunk() const { return static_cast<CBranchNode*>(pTrunks->GetNodes().at(0)); }
    CGenerator* pDecals = nullptr;
};

void ExpectNear(const EyeVec3& a, const EyeVec3& b, float fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
} // namespace

// Every vertex of the grid lands on the cylinder: one offset (Decal:Offset x mesh scale x 0.1) above
// the surface along the placement's outward direction, with the surface's outward normal.
TEST(DecalGeometry, TheMeshLiesOnTheCylinderOneOffsetAboveIt)
{
    struct SCase
    {
        float fScale, fOffset;
    };
    for (const SCase& c : {SCase{1.0f, 0.1f}, SCase{1.5f, 0.1f}, SCase{1.2f, 0.6f}, SCase{3.0f, 0.1f}})
    {
        SCOPED_TRACE(c.fScale);
        SDecalTree tree;
        tree.SetCurve(tree.pDecals, "Mesh:Scale:Absolute", c.fScale);
        tree.SetCurve(tree.pDecals, "Decal:Offset", c.fOffset);
        ASSERT_TRUE(tree.Compute());
        ASSERT_NO_FATAL_FAILURE(tree.MakeTrunkACylinder());
        CDecalNode& rDecal = tree.Decal();
        ASSERT_TRUE(rDecal.m_bValidPosition);
        ASSERT_TRUE(rDecal.m_bHasSkin);
        EXPECT_FLOAT_EQ(rDecal.m_fMeshScale, c.fScale);
        const CSkin& rSkin = rDecal.m_sLod0.m_cSkin;
        ASSERT_EQ(rSkin.m_uiNumVertices, 81u);
        ASSERT_EQ(rSkin.m_uiNumIndices, 8u * 8u * 6u);
        // The snapped place is on the trunk's surface.
        EXPECT_NEAR(tree.Radial(rDecal.m_vecStart).Length(), 1.0f, 0.0015f);
        const EyeVec3 D = rDecal.m_matPlacement.GetRow(1) * -1.0f;
        EXPECT_GT((tree.Radial(rDecal.m_vecStart + rDecal.m_matPlacement.GetRow(1)) -
                   tree.Radial(rDecal.m_vecStart))
                      .Normalized()
                      .Dot(tree.Radial(rDecal.m_vecStart).Normalized()),
                  0.99f);
        const float f = c.fOffset * c.fScale * 0.1f;
        float fWidest = 0.0f;
        int nMisses = 0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            SCOPED_TRACE(i);
            const SSkinVertex& v = rSkin.m_pVertices[i];
            SRayHit sHit;
            if (!tree.Trunk()->IntersectRayUnlimited(v.m_vPosition, D, sHit))
            {
                // Beyond the sides of the trunk (only the widest decal reaches there) the vertex keeps
                // its flat place in the plane of the decal's place.
                EXPECT_GT(c.fScale, 2.0f);
                EXPECT_NEAR((v.m_vPosition - rDecal.m_vecStart).Dot(D), 0.0f, 1e-4f);
                ++nMisses;
                continue;
            }
            EXPECT_NEAR((sHit.m_vPosition - v.m_vPosition).Length(), f, 1e-4f);
            // The hit lies on the cylinder (within the facets of its polygon).
            const float r = tree.Radial(sHit.m_vPosition).Length();
            EXPECT_GT(r, 0.9987f);
            EXPECT_LT(r, 1.0001f);
            EXPECT_GT(v.m_vNormal.Dot(tree.Radial(sHit.m_vPosition).Normalized()), 0.9985f);
            EXPECT_NEAR(v.m_vNormal.Length(), 1.0f, 1e-4f);
            fWidest = std::max(fWidest, (v.m_vPosition - rDecal.m_vecStart).Length());
        }
        EXPECT_EQ(nMisses > 0, c.fScale > 2.0f);
        // Where it lies wholly on the bark the grid keeps its size: its corners lie about half a diagonal
        // from the place.
        if (nMisses == 0)
        {
            EXPECT_NEAR(fWidest, c.fScale * 0.7071f, 0.08f * c.fScale);
        }
    }
}

// With a height map of one value h everywhere, "Decal:Height:Zero" 0.5 and amount a, every vertex moves
// by (h - 0.5) x a x mesh scale along the placement's outward direction; amount 0 leaves it.
TEST(DecalGeometry, TheHeightMapMovesVerticesAlongTheOutwardDirection)
{
    struct SCase
    {
        float fHeight, fAmount, fMove;
    };
    const SCase aCases[] = {{0.5f, 0.4f, 0.0f}, {1.0f, 0.4f, 0.2f}, {0.0f, 0.4f, -0.2f}, {1.0f, 0.0f, 0.0f}};
    SDecalTree flat;
    ASSERT_TRUE(flat.Compute());
    const CSkin& rFlat = flat.Decal().m_sLod0.m_cSkin;
    ASSERT_EQ(rFlat.m_uiNumVertices, 81u);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fHeight);
        SDecalTree tree;
        CAssets::SMaterial* pMaterial = tree.model.GetAssets()->GetMaterial(c_nDecalMaterial);
        ASSERT_NE(pMaterial, nullptr);
        pMaterial->m_cHeightDisplacement.m_pfImage = new float[4]{c.fHeight, c.fHeight, c.fHeight, c.fHeight};
        pMaterial->m_cHeightDisplacement.m_nImageWidth = 2;
        pMaterial->m_cHeightDisplacement.m_nImageHeight = 2;
        pMaterial->m_bHeightImageDirty = false;
        tree.SetCurve(tree.pDecals, "Decal:Height:Amount", c.fAmount);
        tree.SetCurve(tree.pDecals, "Decal:Height:Zero", 0.5f);
        ASSERT_TRUE(tree.Compute());
        const CDecalNode& rDecal = tree.Decal();
        const CSkin& rSkin = rDecal.m_sLod0.m_cSkin;
        ASSERT_EQ(rSkin.m_uiNumVertices, 81u);
        const EyeVec3 U = rDecal.m_matPlacement.GetRow(1);
        for (uint32_t i = 0; i < 81; ++i)
            ExpectNear(rSkin.m_pVertices[i].m_vPosition, rFlat.m_pVertices[i].m_vPosition + U * c.fMove,
                       1e-4f);
    }
}

// The mesh's thin axis stands along the surface normal whichever axis it is, and "Decal:Rotation" spins
// the mesh about that normal by fractions of a turn (1.0 is a whole turn).
TEST(DecalGeometry, TheThinAxisStandsAlongTheNormalAndTheRotationSpinsAboutIt)
{
    struct SCase
    {
        const char* szName;
        int nThin; // the mesh axis of zero extent, -1 none
        int nSpun; // a mesh axis lying in the surface
    };
    const SCase aCases[] = {
        {"flat in y", 1, 0}, {"flat in z", 2, 0}, {"flat in x", 0, 1}, {"no flat axis", -1, 0}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        EyeMatrix3 amFrames[3];
        EyeVec3 U;
        const float afTurns[3] = {0.0f, 0.25f, 1.0f};
        for (int k = 0; k < 3; ++k)
        {
            SDecalTree tree;
            SMeshInfo* pMesh = tree.model.GetAssets()->GetMeshInfo(c_nDecalMesh);
            ASSERT_NE(pMesh, nullptr);
            for (SMeshData& rLevel : pMesh->m_vLods)
            {
                rLevel.m_cExtents = EyeBounds(EyeVec3(-0.5f, -0.5f, -0.5f), EyeVec3(0.5f, 0.5f, 0.5f));
                if (c.nThin >= 0)
                    rLevel.m_cExtents.vMin[c.nThin] = rLevel.m_cExtents.vMax[c.nThin] = 0.0f;
            }
            tree.SetCurve(tree.pDecals, "Decal:Orientation", afTurns[k]);
            ASSERT_TRUE(tree.Compute());
            amFrames[k] = tree.Decal().m_matStartFrame;
            U = tree.Decal().m_matPlacement.GetRow(1);
        }
        if (c.nThin >= 0)
        {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(std::fabs(amFrames[k].GetRow(c.nThin).Dot(U)), 1.0f, 1e-4f);
        }
        // A quarter turn about the normal: the in-surface axis is square to where it was, and still in
        // the surface.
        EXPECT_NEAR(amFrames[1].GetRow(c.nSpun).Dot(amFrames[0].GetRow(c.nSpun)), 0.0f, 1e-4f);
        EXPECT_NEAR(amFrames[1].GetRow(c.nSpun).Dot(U), 0.0f, 1e-4f);
        for (int r = 0; r < 3; ++r)
            ExpectNear(amFrames[2].GetRow(r), amFrames[0].GetRow(r), 1e-4f);
    }
}

TEST(DecalGeometry, TheMeshLevelFollowsTheLodValueOffsetAndEmptyLevels)
{
    SMeshInfo sMesh;
    sMesh.m_vLods = {MakeFlatGrid(4), MakeFlatGrid(2), MakeFlatGrid(1)};
    SMeshInfo sEmptyLast = sMesh;
    sEmptyLast.m_vLods[2].m_vVertices.clear();
    SMeshInfo sTwo;
    sTwo.m_vLods = {MakeFlatGrid(4), MakeFlatGrid(2)};
    struct SCase
    {
        const char* szName;
        const SMeshInfo* pMesh;
        float y, r;
        int32_t o;
        bool bParentsHidden;
        int32_t nExpected;
    };
    const SCase aCases[] = {
        {"three levels, y 1", &sMesh, 1.0f, 1.0f, 0, false, 0},
        {"three levels, y 0.5", &sMesh, 0.5f, 1.0f, 0, false, 1},
        {"three levels, y 0", &sMesh, 0.0f, 1.0f, 0, false, 2},
        {"empty last level", &sEmptyLast, 0.0f, 1.0f, 0, false, 1},
        {"offset 2 at y 1", &sMesh, 1.0f, 1.0f, 2, false, 2},
        {"offset -2 at y 0", &sMesh, 0.0f, 1.0f, -2, false, 0},
        {"two levels, y 0", &sTwo, 0.0f, 1.0f, 0, false, 1},
        {"two levels, y 1", &sTwo, 1.0f, 1.0f, 0, false, 0},
        {"no resolution under hidden parents", &sTwo, 1.0f, 0.0f, 0, true, -2},
        {"no resolution, three levels", &sMesh, 1.0f, 0.0f, 0, true, 2},
        {"no mesh, y 0.5", nullptr, 0.5f, 1.0f, 0, false, 1},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(ChooseDecalMeshLevel(c.pMesh, c.y, c.r, c.o, c.bParentsHidden), c.nExpected) << c.szName;
}

// The resolution the mesh level is chosen by is the generator's "Mesh:Resolution" curve: a node's own
// edit of that curve leaves the choice alone.
TEST(DecalGeometry, TheMeshLevelReadsTheGeneratorsResolutionNotTheNodesEdit)
{
    SDecalTree tree;
    ASSERT_TRUE(tree.Compute());
    CDecalNode& rDecal = tree.Decal();
    const SMeshInfo* pMesh = tree.model.GetAssets()->GetMeshInfo(c_nDecalMesh);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pMesh->m_vLods.size(), 3u);
    const int32_t anBefore[3] = {rDecal.ChooseMeshLod(pMesh, 0.0f), rDecal.ChooseMeshLod(pMesh, 0.5f),
                                 rDecal.ChooseMeshLod(pMesh, 1.0f)};
    EXPECT_EQ(anBefore[0], 2);
    EXPECT_EQ(anBefore[1], 1);
    EXPECT_EQ(anBefore[2], 0);
    // An edit profile of 1 would double the resolution (level 0 at y 0.5) were it read.
    rDecal.m_vEdits.emplace_back();
    rDecal.m_vEdits.back().m_pProfile = new EyeBezierSpline();
    rDecal.m_vEdits.back().m_pProfile->SetPreset(1);
    rDecal.m_aNodeValues[CDecalNode::eResolution].m_nEditIndex = int16_t(rDecal.m_vEdits.size() - 1);
    EXPECT_EQ(rDecal.ChooseMeshLod(pMesh, 0.0f), anBefore[0]);
    EXPECT_EQ(rDecal.ChooseMeshLod(pMesh, 0.5f), anBefore[1]);
    EXPECT_EQ(rDecal.ChooseMeshLod(pMesh, 1.0f), anBefore[2]);
}

// Without a material the decal is the placeholder box at its place, unprojected and silent; a material
// without a mesh gives the box and message 67; a mesh id naming no asset builds the fallback grid and
// projects it; no material valid for the season builds nothing and says so.
TEST(DecalGeometry, PlaceholderBoxFallbackGridAndTheirMessages)
{
    {
        SDecalTree tree(false);
        tree.SetCurve(tree.pDecals, "Mesh:Scale:Absolute", 0.5f);
        ASSERT_TRUE(tree.Compute());
        CDecalNode& rDecal = tree.Decal();
        EXPECT_EQ(rDecal.m_nMaterial, 0);
        ASSERT_EQ(rDecal.m_sLod0.m_cSkin.m_uiNumVertices, 24u);
        EXPECT_EQ(rDecal.m_sLod0.m_cSkin.m_uiNumIndices, 36u);
        EXPECT_FALSE(BranchTest::HasMessage(tree.pDecals, &rDecal, 67));
        // Unprojected: the box stands on the place, half an edge to each side.
        for (uint32_t i = 0; i < 24; ++i)
            EXPECT_NEAR(std::fabs((rDecal.m_sLod0.m_cSkin.m_pVertices[i].m_vPosition - rDecal.m_vecStart)
                                      .Dot(rDecal.m_matStartFrame.GetRow(0))),
                        0.25f, 1e-4f);
        CExportContext cContext(&tree.model, SExportOptions());
        rDecal.CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 1u);
        EXPECT_EQ(cContext.m_vBatches[0].m_nPart, 1);
    }
    {
        SDecalTree tree(false);
        tree.model.GetAssets()->AddMaterial("Bare", c_nDecalMaterial);
        tree.model.RefreshMaterialChoices(true, true);
        tree.UseMaterial(c_nDecalMaterial);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Decal().m_sLod0.m_cSkin.m_uiNumVertices, 24u);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pDecals, &tree.Decal(), 67));
    }
    {
        SDecalTree tree;
        ASSERT_TRUE(tree.Compute());
        // The node's mesh choice names an id the library does not hold.
        CDecalNode& rDecal = tree.Decal();
        ASSERT_EQ(tree.model.GetAssets()->GetMeshInfo(77), nullptr);
        rDecal.SetSecondValue(0, 77);
        rDecal.Invalidate();
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(rDecal.m_nMesh, 77);
        const CSkin& rSkin = rDecal.m_sLod0.m_cSkin;
        ASSERT_EQ(rSkin.m_uiNumVertices, 81u) << "the 8 x 8 grid of app_data/grid.obj";
        const EyeVec3 D = rDecal.m_matPlacement.GetRow(1) * -1.0f;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            SRayHit sHit;
            ASSERT_TRUE(tree.Trunk()->IntersectRayUnlimited(rSkin.m_pVertices[i].m_vPosition, D, sHit));
            EXPECT_NEAR((sHit.m_vPosition - rSkin.m_pVertices[i].m_vPosition).Length(), 0.01f, 1e-4f);
        }
    }
    {
        SDecalTree tree;
        ASSERT_TRUE(tree.Compute());
        CDecalNode& rDecal = tree.Decal();
        rDecal.m_nMaterial = -9;
        rDecal.ComputeGeometry();
        EXPECT_FALSE(rDecal.m_bValidPosition);
        EXPECT_FALSE(rDecal.m_bHasSkin);
        EXPECT_TRUE(rDecal.m_sLod0.m_bRemoved);
        EXPECT_EQ(rDecal.m_sLod0.m_cSkin.m_uiNumVertices, 0u);
        std::vector<CSkin*> vSkins;
        rDecal.CollectSkins(0, vSkins);
        EXPECT_TRUE(vSkins.empty());
    }
}

// Values beyond any model (a huge or non-finite scale) and a parent without a surface build nothing or
// leave the grid unprojected, without a crash.
TEST(DecalGeometry, BadValuesBuildNothingAndAParentWithoutSkinLeavesTheGridFlat)
{
    for (float fScale :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f})
    {
        SCOPED_TRACE(fScale);
        SDecalTree tree;
        tree.Curve(tree.pDecals, "Mesh:Scale:Absolute")->m_fValue = fScale;
        tree.pDecals->EyePropertyContainer::Update();
        tree.model.MarkAllDirty();
        (void)tree.Compute();
        CDecalNode& rDecal = tree.Decal();
        EXPECT_FALSE(rDecal.m_bHasSkin);
        std::vector<CSkin*> vSkins;
        rDecal.CollectSkins(0, vSkins);
        EXPECT_TRUE(vSkins.empty());
        CExportContext cContext(&tree.model, SExportOptions());
        rDecal.CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
    }
    // The trunk's skin is gone: the snap and every projection ray miss, the grid stays flat at its place.
    SDecalTree tree;
    ASSERT_TRUE(tree.Compute());
    CDecalNode& rDecal = tree.Decal();
    CSkin* pTrunkSkin = tree.Trunk()->GetSkin(0, 0);
    ASSERT_NE(pTrunkSkin, nullptr);
    tree.Trunk()->ReleaseRayCast();
    pTrunkSkin->ResizeTriangleIndices(0);
    rDecal.ComputeNode();
    rDecal.ComputeGeometry();
    ASSERT_TRUE(rDecal.m_bValidPosition);
    ExpectNear(rDecal.m_vecStart, rDecal.m_vPlacement, 1e-6f);
    const CSkin& rSkin = rDecal.m_sLod0.m_cSkin;
    ASSERT_EQ(rSkin.m_uiNumVertices, 81u);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        EXPECT_NEAR(
            (rSkin.m_pVertices[i].m_vPosition - rDecal.m_vecStart).Dot(rDecal.m_matPlacement.GetRow(1)), 0.0f,
            1e-4f);
    tree.Trunk()->ReleaseRayCast();
}

// The model's level-of-detail pass builds each kept level from the mesh level its LOD value chooses; a
// level the decal leaves shrinks level 0 to the snapped place, or to the place before the snap when the
// trunk leaves it.
TEST(DecalGeometry, LowerLevelsUseTheirMeshLevelAndLevelZeroShrinksIntoItsPlace)
{
    SDecalTree tree;
    tree.model.m_nLodCount = 3;
    tree.model.m_bLodEnabled = true;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CDecalNode& rDecal = tree.Decal();
    const uint32_t auiCounts[3] = {81u, 25u, 9u};
    ASSERT_NE(rDecal.GetLevel(2), nullptr);
    EXPECT_EQ(rDecal.GetLevel(3), nullptr);
    EXPECT_EQ(rDecal.m_sLod0.m_cSkin.m_uiNumVertices, 81u);
    for (int32_t n = 1; n < 3; ++n)
    {
        SDecalLod* pLevel = rDecal.GetLevel(n);
        if (!pLevel->m_bRemoved)
        {
            EXPECT_EQ(pLevel->m_cSkin.m_uiNumVertices, auiCounts[n]) << n;
        }
    }

    struct SCase
    {
        const char* szName;
        bool bCulled, bParentRemoves;
    };
    for (const SCase& c :
         {SCase{"kept", false, false}, SCase{"culled", true, false}, SCase{"left by the trunk", false, true}})
    {
        SCOPED_TRACE(c.szName);
        CBranchNode* pTrunk = tree.Trunk();
        pTrunk->SetLodCount(3);
        if (c.bParentRemoves)
            pTrunk->GetLodRecord(1)->m_uFlags |= 1u;
        ASSERT_EQ(pTrunk->IsLodDegenerate(1), c.bParentRemoves);
        rDecal.SetLodCount(3);
        rDecal.ComputeLod(0);
        if (c.bCulled)
        {
            // Level 1 ends in the culled state by the model's own bookkeeping.
            SNodeLodState* pState = const_cast<SNodeLodState*>(tree.model.GetNodeLodState(&rDecal, 1));
            ASSERT_NE(pState, nullptr);
            pState->m_bRemoved = true;
        }
        else if (SNodeLodState* pState = const_cast<SNodeLodState*>(tree.model.GetNodeLodState(&rDecal, 1)))
            pState->m_bRemoved = false;
        rDecal.ComputeLod(1);
        const bool bLeft = c.bCulled || c.bParentRemoves;
        EXPECT_EQ(rDecal.GetLevel(1)->m_bRemoved, bLeft);
        const CSkin& rLevel0 = rDecal.m_sLod0.m_cSkin;
        for (uint32_t i = 0; i < rLevel0.m_uiNumVertices; ++i)
            ExpectNear(rLevel0.m_pVertices[i].m_vLodPosition,
                       c.bParentRemoves ? rDecal.m_vPlacement
                       : c.bCulled      ? rDecal.m_vecStart
                                        : rLevel0.m_pVertices[i].m_vPosition,
                       1e-6f);
        // A removed level is not uploaded, and the node is not marked uploaded for it.
        tree.pDecals->ResizeGeometryBatches(2);
        tree.pDecals->m_vGeometryBatches[1].resize(1);
        rDecal.m_bGeometryUploaded = false;
        rDecal.UploadGeometry(0, 1, 0, 1, false);
        EXPECT_EQ(rDecal.m_bGeometryUploaded, !bLeft);
        if (c.bParentRemoves)
            pTrunk->GetLodRecord(1)->m_uFlags &= ~1u;
    }
}

TEST(DecalGeometry, SameDecalsAtOneAndEightThreads)
{
    std::vector<EyeVec3> avPositions[2];
    for (int n = 0; n < 2; ++n)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(n == 0 ? 1 : 8);
        SDecalTree tree;
        tree.SetCurve(tree.pDecals, "Generation:Frequency", 12.0f);
        const bool bComputed = tree.Compute();
        omp_set_num_threads(nPrevious);
        ASSERT_TRUE(bComputed);
        ASSERT_EQ(tree.pDecals->GetNodes().size(), 12u);
        for (CNode* pNode : tree.pDecals->GetNodes())
        {
            const CSkin& rSkin = static_cast<CDecalNode*>(pNode)->m_sLod0.m_cSkin;
            ASSERT_EQ(rSkin.m_uiNumVertices, 81u);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                avPositions[n].push_back(rSkin.m_pVertices[i].m_vPosition);
        }
    }
    ASSERT_EQ(avPositions[0].size(), avPositions[1].size());
    for (size_t i = 0; i < avPositions[0].size(); ++i)
        ASSERT_EQ(avPositions[0][i], avPositions[1][i]) << i;
}

TEST(DecalGeometry, ExportBatchesAndTheObjAndFbxFilesHoldTheDecals)
{
    SDecalTree tree;
    tree.SetCurve(tree.pDecals, "Generation:Frequency", 3.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pDecals->GetNodes().size(), 3u);
    CDecalNode& rDecal = tree.Decal();
    {
        SExportOptions sOptions;
        sOptions.m_bSelectedOnly = true;
        CExportContext cContext(&tree.model, sOptions);
        rDecal.CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
        // A selected generator exports its decals.
        tree.pDecals->SetSelected(true);
        rDecal.CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 1u);
        EXPECT_EQ(cContext.m_vBatches[0].m_nMaterial, c_nDecalMaterial);
        EXPECT_EQ(cContext.m_vBatches[0].m_eGeometryType, eExportBranches);
        EXPECT_EQ(cContext.m_vBatches[0].m_nPart, 1);
        EXPECT_EQ(cContext.m_vBatches[0].m_pSkin, &rDecal.m_sLod0.m_cSkin);
        tree.pDecals->SetSelected(false);
    }
    const uint32_t uiTrunk = tree.Trunk()->GetSkin(0, 0)->m_uiNumIndices / 3;
    QTemporaryDir cFolder;
    for (const char* szFile : {"decals.obj", "decals.fbx"})
    {
        SCOPED_TRACE(szFile);
        const QString strFile = cFolder.filePath(szFile);
        TAtlasAdjustments mapAdjustments;
        ASSERT_TRUE(
            CExportManager::Instance()->ExportTree(&tree.model, SExportOptions(), strFile, mapAdjustments));
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strFile.toStdString(), aiProcess_Triangulate);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        unsigned uiRead = 0;
        for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
            uiRead += pScene->mMeshes[i]->mNumFaces;
        EXPECT_EQ(uiRead, uiTrunk + 3u * 128u);
    }
}

TEST(DecalGeometry, AnEditOfTheRotationRebuildsTheDecalAndLeavesTheTrunk)
{
    SDecalTree tree;
    ASSERT_TRUE(tree.Compute());
    const EyeVec3 vBefore = tree.Decal().m_sLod0.m_cSkin.m_pVertices[0].m_vPosition;
    const int32_t nTrunkMarker = tree.Trunk()->m_nComputeMarker;
    tree.SetCurve(tree.pDecals, "Decal:Orientation", 0.5f);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_GT((tree.Decal().m_sLod0.m_cSkin.m_pVertices[0].m_vPosition - vBefore).Length(), 0.5f);
    EXPECT_EQ(tree.Trunk()->m_nComputeMarker, nTrunkMarker);
}

TEST(DecalGeometry, TheVertexEditorSeesOneMainMeshAndHiddenDecalsAreNotCollected)
{
    SDecalTree tree;
    ASSERT_TRUE(tree.Compute());
    CDecalNode& rDecal = tree.Decal();
    EXPECT_TRUE(rDecal.SupportsVertexEdits());
    EXPECT_EQ(rDecal.GetVertexEditSkinCount(), 1);
    EXPECT_EQ(rDecal.GetVertexEditSkinName(0), "Main");
    EXPECT_EQ(rDecal.GetVertexEditSkinName(1), "Error");
    EXPECT_EQ(rDecal.GetSkin(0, 0), &rDecal.m_sLod0.m_cSkin);
    EXPECT_EQ(rDecal.GetSkin(0, 1), nullptr);
    LevelCollectionTest::ExpectCollectedOnlyWhenShown(rDecal);
}
