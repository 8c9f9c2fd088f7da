// Branch meshes on a trunk: the mesh-level choice, places along a spine, a mesh bent along the trunk it
// follows and one placed rigidly with its scale and turns, the placeholder box and its messages, the weld
// band pulled onto the parent's surface and the weld failures, children on the mesh surface, the
// further levels of detail, and the export batches read back from an OBJ file by Assimp.

#include "generators/branch_mesh/BranchMeshNode.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "export/TreeGeometryExporter.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "generators/branch/BranchNode.h"
#include "generators/common/KindRecords.h"
#include "generators/leaf/LeafMeshNode.h"
#include "generators/stitch/StitchNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeTextureBakes.h"
#include "model/graph/SpinePoint.h"
#include "model/graph/VertexEdits.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <omp.h>
#include <set>

namespace
{
constexpr int32_t c_nMaterial = 3;
constexpr int32_t c_nMesh = 60;

// A square tube along y from 0 to 1, half-width 0.1, with five rings of four vertices (by default y = 0,
// 0.25 .. 1) and its sides as quads of two triangles: 20 vertices, 32 triangles.
SMeshData MakeTube(const std::array<float, 5>& afRings = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
{
    SMeshData d;
    const float aCorners[4][2] = {{0.1f, 0.1f}, {-0.1f, 0.1f}, {-0.1f, -0.1f}, {0.1f, -0.1f}};
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 4; ++c)
        {
            SMeshVertex v;
            v.m_vPosition = EyeVec3(aCorners[c][0], afRings[static_cast<size_t>(k)], aCorners[c][1]);
            v.m_vNormal = EyeVec3(aCorners[c][0], 0.0f, aCorners[c][1]).Normalized();
            v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTangent = v.m_vNormal.Cross(v.m_vBinormal);
            v.m_vTexCoords = EyeVec2(0.25f * static_cast<float>(c), 0.25f * static_cast<float>(k));
            d.m_vVertices.push_back(v);
        }
    for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t c = 0; c < 4; ++c)
        {
            const uint32_t a = 4 * k + c, b = 4 * k + (c + 1) % 4;
            for (uint32_t n : {a, b, b + 4, a, b + 4, a + 4})
                d.m_vIndices.push_back(n);
        }
    d.m_cExtents = EyeBounds(EyeVec3(-0.1f, 0.0f, -0.1f), EyeVec3(0.1f, 1.0f, 0.1f));
    d.m_cOrigExtents = d.m_cExtents;
    d.m_fOrigScale = 1.0f;
    return d;
}

struct SMeshApp
{
    KindRowsTest::CKindRowsApp m_cApp;
};

// A vertical trunk 10 long of radius 1; below it either the branch-mesh generator itself (the mesh then
// follows the trunk) or a spine-only limb carrying it, or a mesh placed rigidly under the tree root.
enum class EHost
{
    eTrunk,
    eLimb,
    eRoot
};

struct SMeshTree : SMeshApp, BranchTest::SBranchModel
{
    explicit SMeshTree(EHost eHost, bool bWithMesh = true)
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        CGenerator* pHost = pTrunks;
        if (eHost == EHost::eLimb)
        {
            // An untapered trunk: its surface lies 1 from its axis all along.
            SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
            pLimbs = AddBranches(pTrunks, 1, "Limbs");
            SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
            SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
            SetInt(pLimbs, "Skin:Type", 3);
            // Straight out of the trunk, at right angles to it.
            SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.5f);
            pHost = pLimbs;
        }
        else if (eHost == EHost::eRoot)
            pHost = model.FindTreeGenerator();
        pMeshes = AddGeneratorOf<CBranchMeshNode>(pHost, "Meshes");
        FixSeeds(pMeshes);
        SetCurve(pMeshes, "Generation:Frequency", 1.0f);
        if (!bWithMesh)
            return;
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Bark", c_nMaterial);
        const unsigned nIndex = pAssets->AddMesh("Tube", c_nMesh);
        SMeshInfo& rMesh = pAssets->GetMeshes()[nIndex];
        rMesh.m_vLods.assign(1, MakeTube());
        rMesh.m_fScale = 1.0f;
        SetMaterialCutoutMesh(pAssets, c_nMaterial, c_nMesh, false);
        model.RefreshMaterialChoices(true, true);
        UseMaterial(c_nMaterial);
    }
    void UseMaterial(int32_t nMaterial)
    {
        EyeMultiProperty* pList = GetMaterialListProperty(pMeshes, CBranchMeshNode::eMaterial);
        ASSERT_NE(pList, nullptr);
        ASSERT_FALSE(pList->GetRow(0).empty());
        pList->GetRow(0).at(0)->SetInt(nMaterial);
        pMeshes->EyePropertyContainer::Update();
    }
    CBranchMeshNode& Mesh() const { return *static_cast<CBranchMeshNode*>(pMeshes->GetNodes().at(0)); }
    CBranchNode* Trunk() const { return static_cast<CBranchNode*>(pTrunks->GetNodes().at(0)); }
    CGenerator* pMeshes = nullptr;
    CGenerator* pLimbs = nullptr;
};

// Distance of a point from the vertical trunk's axis through the trunk's start.
float AxisDistance(const SMeshTree& tree, const EyeVec3& p)
{
    const EyeVec3 o = tree.Trunk()->m_vecStart;
    const EyeVec3 up = tree.Trunk()->m_matStartFrame.GetRow(2);
    const EyeVec3 d = p - o;
    return (d - up * d.Dot(up)).Length();
}

// A straight spine along +z: points at distances 0, 1, 2, 4 with the identity frame, colours red 0, 51,
// 102, 204 and relative distances over the length 4.
std::vector<SSpinePoint> MakeSpine()
{
    std::vector<SSpinePoint> v(4);
    const float aDistances[4] = {0.0f, 1.0f, 2.0f, 4.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        v[i].m_vPosition = EyeVec3(0.0f, 0.0f, aDistances[i]);
        v[i].m_fDistance = aDistances[i];
        v[i].m_fPercent = aDistances[i] / 4.0f;
        v[i].m_uiColor = 0xFF000000u | static_cast<uint32_t>(51.0f * aDistances[i]);
    }
    return v;
}

// A child whose result the bake takes in (or not): it notes the stitch modes it is switched to.
class CBakedChild : public CBranchNode
{
  public:
    explicit CBakedChild(bool bBaked) : m_bBaked(bBaked) {}
    bool HasStitchResult() override { return m_bBaked; }
    void SetStitchMode(int32_t nMode) override { m_vModes.push_back(nMode); }
    bool m_bBaked;
    std::vector<int32_t> m_vModes;
};

// What the bake was handed: the nodes, and the materials of the mesh's export batches during the bake.
struct SBakeSeen
{
    std::vector<CNode*> m_vNodes;
    std::vector<int32_t> m_vMaterials;
    CTreeModel* m_pModel = nullptr;
};
SBakeSeen& BakeSeen()
{
    static SBakeSeen s;
    return s;
}
std::string RecordBake(const std::vector<CNode*>& vNodes, int, int)
{
    SBakeSeen& r = BakeSeen();
    r.m_vNodes = vNodes;
    CExportContext cContext(r.m_pModel, SExportOptions());
    vNodes.front()->CollectExportBatches(&cContext);
    for (const SExportBatch& b : cContext.m_vBatches)
        r.m_vMaterials.push_back(b.m_nMaterial);
    return std::string();
}
} // namespace

TEST(BranchMeshLevels, TheLevelFollowsTheFactorTheResolutionAndTheOffset)
{
    SMeshInfo sThree;
    sThree.m_vLods.assign(3, MakeTube());
    SMeshInfo sThreeEmptyLast = sThree;
    sThreeEmptyLast.m_vLods[2].m_vVertices.clear();
    SMeshInfo sFive;
    sFive.m_vLods.assign(5, MakeTube());
    struct SCase
    {
        const char* szName;
        const SMeshInfo* pMesh;
        float x, a;
        int32_t o;
        bool bHidden;
        int32_t nLevel;
    };
    const SCase aCases[] = {
        {"three levels, factor 1", &sThree, 1.0f, 1.0f, 0, false, 0},
        {"three levels, factor 0.5", &sThree, 0.5f, 1.0f, 0, false, 1},
        {"three levels, factor 0", &sThree, 0.0f, 1.0f, 0, false, 2},
        {"empty last level is passed over", &sThreeEmptyLast, 0.0f, 1.0f, 0, false, 1},
        {"offset past the last level is clamped", &sThree, 0.0f, 1.0f, 5, false, 2},
        {"no mesh information takes the three-level rule", nullptr, 0.5f, 1.0f, 0, false, 1},
        {"five levels, factor 0", &sFive, 0.0f, 1.0f, 0, false, 4},
        {"five levels, factor 1", &sFive, 1.0f, 1.0f, 0, false, 0},
        {"five levels, offset -10", &sFive, 0.0f, 1.0f, -10, false, 0},
        {"five levels, no resolution under hidden parents", &sFive, 0.0f, 0.0f, 0, true, -2},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(ChooseBranchMeshLevel(c.pMesh, c.x, c.a, c.o, c.bHidden), c.nLevel);
    }
}

TEST(BranchMeshSpinePlace, InterpolatesInsideAndExtrapolatesAtTheEnds)
{
    const std::vector<SSpinePoint> vSpine = MakeSpine();
    struct SCase
    {
        const char* szName;
        float K;
        float fZ;
        float fSide;
        float fRed;
    };
    // The frame's second row runs along the spine (+z): the place lies K along it from the start.
    const SCase aCases[] = {
        {"before the start", -0.5f, -0.5f, 0.0f, 0.0f},
        {"at the start", 0.0f, 0.0f, 0.0f, 0.0f},
        {"inside the first segment", 0.5f, 0.5f, 0.125f, 25.5f / 255.0f},
        {"exactly at a point", 1.0f, 1.0f, 0.25f, 51.0f / 255.0f},
        {"last segment extrapolates from the point before", 3.0f, 3.0f, 1.0f, 102.0f / 255.0f},
        {"beyond the end", 5.0f, 5.0f, 1.0f, 204.0f / 255.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SSpinePlace sPlace;
        ASSERT_TRUE(FindSpinePlace(vSpine, c.K, 0, sPlace));
        EXPECT_NEAR(sPlace.m_vPosition.z, c.fZ, 1e-5f);
        EXPECT_NEAR(sPlace.m_vPosition.x, 0.0f, 1e-5f);
        EXPECT_NEAR(sPlace.m_matFrame.GetRow(1).z, 1.0f, 1e-5f);
        EXPECT_NEAR(sPlace.m_fSide, c.fSide, 1e-5f);
        EXPECT_NEAR(sPlace.m_vColor.x, c.fRed, 1.0f / 255.0f);
    }
    SSpinePlace sPlace;
    EXPECT_FALSE(FindSpinePlace({}, 1.0f, 0, sPlace));
}

TEST(BranchMeshGeometry, AMeshAlongTheTrunkIsBentOntoItsSpine)
{
    // Locked to the parent, the tube spans the trunk's 10 whatever its own scale; the radial scale makes
    // its corners 0.1 x 10 x 0.5 = 0.5 off the axis on both cross-section axes.
    SMeshTree tree(EHost::eTrunk);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 7.0f);
    tree.SetCurve(tree.pMeshes, "Deformation:Radial scale", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    ASSERT_TRUE(rMesh.m_bValidPosition);
    ASSERT_EQ(rMesh.m_pFollowedBranch, tree.Trunk());
    EXPECT_EQ(rMesh.m_nMaterialId, c_nMaterial);
    EXPECT_EQ(rMesh.m_nMeshId, c_nMesh);
    EXPECT_FLOAT_EQ(rMesh.m_fMeshScale, 10.0f);
    const CSkin& M = rMesh.m_sLod0.m_cMesh;
    ASSERT_EQ(M.m_uiNumVertices, 20u);
    ASSERT_EQ(M.m_uiNumIndices, 96u);
    const EyeVec3 o = tree.Trunk()->m_vecStart;
    const EyeVec3 up = tree.Trunk()->m_matStartFrame.GetRow(2);
    for (uint32_t i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        const EyeVec3 d = M.m_pVertices[i].m_vPosition - o;
        EXPECT_NEAR(d.Dot(up), 2.5f * static_cast<float>(i / 4), 1e-3f);
        EXPECT_NEAR(AxisDistance(tree, M.m_pVertices[i].m_vPosition), 0.5f * std::sqrt(2.0f), 1e-3f);
        // The side value is the relative place along the trunk (the last segment counts as beyond it).
        const float fSide = M.m_pVertexExtras[i].m_afGeneratorData3[3];
        EXPECT_GE(fSide, 0.0f);
        EXPECT_LE(fSide, 1.0f);
    }
    EXPECT_EQ(M.m_pVertexExtras[0].m_afGeneratorData3[3], 0.0f);
    EXPECT_EQ(M.m_pVertexExtras[19].m_afGeneratorData3[3], 1.0f);
    // Unlocked, the mesh takes its own scale and starts where the deformation start says.
    tree.SetBool(tree.pMeshes, "Deformation:Lock to parent", false);
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    tree.SetCurve(tree.pMeshes, "Deformation:Start:Absolute", 3.0f);
    ASSERT_TRUE(tree.Compute());
    const CSkin& N = tree.Mesh().m_sLod0.m_cMesh;
    ASSERT_EQ(N.m_uiNumVertices, 20u);
    EXPECT_NEAR((N.m_pVertices[0].m_vPosition - o).Dot(up), 3.0f, 1e-3f);
    EXPECT_NEAR((N.m_pVertices[19].m_vPosition - o).Dot(up), 7.0f, 1e-3f);
}

TEST(BranchMeshGeometry, ARigidMeshIsScaledAndTurnedInItsFrame)
{
    SMeshTree plain(EHost::eRoot);
    plain.SetBool(plain.pMeshes, "Mesh:Use actual size", false);
    plain.SetCurve(plain.pMeshes, "Mesh:Scale", 2.0f);
    ASSERT_TRUE(plain.Compute());
    const CBranchMeshNode& a = plain.Mesh();
    ASSERT_TRUE(a.m_bValidPosition);
    ASSERT_EQ(a.m_pFollowedBranch, nullptr);
    EXPECT_FLOAT_EQ(a.m_fMeshScale, 2.0f);
    const SMeshData sTube = MakeTube();
    ASSERT_EQ(a.m_sLod0.m_cMesh.m_uiNumVertices, 20u);
    for (uint32_t i = 0; i < 20; ++i)
    {
        const EyeVec3 q = sTube.m_vVertices[i].m_vPosition * 2.0f;
        const EyeVec3 vExpected = a.m_vecStart + a.m_matMesh.GetRow(0) * q.x + a.m_matMesh.GetRow(1) * q.y +
                                  a.m_matMesh.GetRow(2) * q.z;
        EXPECT_NEAR((a.m_sLod0.m_cMesh.m_pVertices[i].m_vPosition - vExpected).Length(), 0.0f, 1e-4f) << i;
    }
    // A mesh nobody edited reports no lost vertex edits.
    EXPECT_FALSE(BranchTest::HasMessage(plain.pMeshes, &plain.Mesh(), 102));
    // The rigid height range is the mesh's z range, first vertex included.
    EXPECT_FLOAT_EQ(a.m_fMinHeight, -0.2f);
    EXPECT_FLOAT_EQ(a.m_fMaxHeight, 0.2f);

    // A quarter turn about the frame's Z: offsets keep their length and Z component, and turn by 90 degrees.
    SMeshTree turned(EHost::eRoot);
    turned.SetBool(turned.pMeshes, "Mesh:Use actual size", false);
    turned.SetCurve(turned.pMeshes, "Mesh:Scale", 2.0f);
    turned.SetCurve(turned.pMeshes, "Orientation:Rotate:Z", 0.25f);
    ASSERT_TRUE(turned.Compute());
    const CBranchMeshNode& b = turned.Mesh();
    const EyeVec3 Z = a.m_matMesh.GetRow(2);
    for (uint32_t i : {4u, 19u})
    {
        const EyeVec3 u = a.m_sLod0.m_cMesh.m_pVertices[i].m_vPosition - a.m_vecStart;
        const EyeVec3 v = b.m_sLod0.m_cMesh.m_pVertices[i].m_vPosition - b.m_vecStart;
        EXPECT_NEAR(u.Length(), v.Length(), 1e-4f);
        EXPECT_NEAR(u.Dot(Z), v.Dot(Z), 1e-4f);
        const EyeVec3 uf = u - Z * u.Dot(Z), vf = v - Z * v.Dot(Z);
        EXPECT_NEAR(uf.Dot(vf), 0.0f, 1e-4f);
    }
}

TEST(BranchMeshGeometry, AdjustingForTheGroupScalesByTheMeshsTopAgainstTheTallestCutout)
{
    // The material's cut-outs: the unit tube (top 1) it places, and a further mesh of top h.
    struct SCase
    {
        float m_fOtherTop;
        bool m_bAdjust;
        float m_fFactor;
    };
    const SCase aCases[] = {{2.0f, true, 0.5f}, {4.0f, true, 0.25f}, {0.5f, true, 1.0f}, {2.0f, false, 1.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "other top " << c.m_fOtherTop << " adjust " << c.m_bAdjust);
        SMeshTree tree(EHost::eRoot);
        CAssets* pAssets = tree.model.GetAssets();
        SMeshData sOther = MakeTube();
        sOther.m_cOrigExtents.vMax.y = c.m_fOtherTop;
        const unsigned nOther = pAssets->AddMesh("Tall", c_nMesh + 1);
        pAssets->GetMeshes()[nOther].m_vLods.assign(1, sOther);
        pAssets->GetMaterial(c_nMaterial)->m_vSupplementalCutoutMeshIDs = {c_nMesh + 1};
        tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
        tree.SetBool(tree.pMeshes, "Mesh:Adjust size for group", c.m_bAdjust);
        tree.SetCurve(tree.pMeshes, "Mesh:Scale", 2.0f);
        ASSERT_TRUE(tree.Compute());
        const CBranchMeshNode& rMesh = tree.Mesh();
        ASSERT_EQ(rMesh.m_nMeshId, c_nMesh);
        EXPECT_FLOAT_EQ(rMesh.m_fGroupSizeFactor, c.m_fFactor);
        EXPECT_FLOAT_EQ(rMesh.m_fMeshScale, 2.0f * c.m_fFactor);
    }
}

TEST(BranchMeshGeometry, WithoutAMeshAPlaceholderBoxStandsInAndTheMessagesSaySo)
{
    struct SCase
    {
        const char* szName;
        bool bMaterial;
        bool bMessage;
    };
    const SCase aCases[] = {{"no material", false, false}, {"material without a mesh", true, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SMeshTree tree(EHost::eRoot, false);
        tree.SetCurve(tree.pMeshes, "Mesh:Scale", 0.5f);
        if (c.bMaterial)
        {
            tree.model.GetAssets()->AddMaterial("Bare", c_nMaterial);
            tree.model.RefreshMaterialChoices(true, true);
            tree.UseMaterial(c_nMaterial);
        }
        ASSERT_TRUE(tree.Compute());
        CBranchMeshNode& rMesh = tree.Mesh();
        ASSERT_TRUE(rMesh.m_bHasSkin);
        const CSkin& rBox = rMesh.m_sLod0.m_cMesh;
        EXPECT_EQ(rBox.m_uiNumVertices, 24u);
        EXPECT_EQ(rBox.m_uiNumIndices, 36u);
        EXPECT_TRUE(BranchTest::IndicesInside(rBox));
        EXPECT_EQ(BranchTest::HasMessage(tree.pMeshes, &rMesh, 67), c.bMessage);
        // The box's edge is the mesh scale; children have its surface to grow on.
        const EyeBounds b = rMesh.GetBoundingBox();
        EXPECT_NEAR(std::max({b.vMax.x - b.vMin.x, b.vMax.y - b.vMin.y, b.vMax.z - b.vMin.z}), 0.5f, 1e-4f);
        EXPECT_EQ(rMesh.m_vTriangles.size(), 12u);
    }
}

// A mesh whose material rows all weigh nothing has no material to draw with: it is removed with its
// message; one row of weight keeps it.
TEST(BranchMeshGeometry, WithoutAWeightedMaterialRowTheMeshIsRemovedWithItsMessage)
{
    const float afWeights[] = {1.0f, 0.0f};
    for (const float fWeight : afWeights)
    {
        SCOPED_TRACE(fWeight);
        SMeshTree tree(EHost::eRoot);
        EyeMultiProperty* pList = GetMaterialListProperty(tree.pMeshes, CBranchMeshNode::eMaterial);
        ASSERT_NE(pList, nullptr);
        EyeProperty* pWeight = pList->GetChild(0, 2);
        ASSERT_NE(pWeight, nullptr);
        ASSERT_TRUE(pWeight->IsSplineProperty());
        static_cast<CSplineProperty*>(pWeight)->SetValue(fWeight);
        tree.pMeshes->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.Compute());
        CBranchMeshNode& rMesh = tree.Mesh();
        const bool bRemoved = fWeight == 0.0f;
        EXPECT_EQ(BranchTest::HasMessage(tree.pMeshes, &rMesh, 68), bRemoved);
        EXPECT_FALSE(BranchTest::HasMessage(tree.pMeshes, &rMesh, 67));
        EXPECT_EQ(rMesh.m_sLod0.m_bRemoved, bRemoved);
        EXPECT_EQ(rMesh.m_bValidPosition, !bRemoved);
        EXPECT_EQ(rMesh.m_sLod0.m_cMesh.m_uiNumVertices, bRemoved ? 0u : 20u);
    }
}

// Vertex edits of a mesh move its vertices on every build; when the mesh asset changes its vertex count
// under them, the mesh is built as it is, the edits are reset and the user is told.
TEST(BranchMeshGeometry, VertexEditsFollowTheMeshAndAreLostWithItsMessageWhenItsCountChanges)
{
    SMeshTree tree(EHost::eRoot);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    const CSkin& rSkin = rMesh.m_sLod0.m_cMesh;
    ASSERT_EQ(rSkin.m_uiNumVertices, 20u);
    const std::vector<SSkinVertex> vBuilt(rSkin.m_pVertices, rSkin.m_pVertices + rSkin.m_uiNumVertices);
    rMesh.EnsureVertexEditTable();
    SVertexEdits* pEdits = rMesh.GetMeshEdits(0, 0, true);
    ASSERT_NE(pEdits, nullptr);
    pEdits->BindToMesh(&rMesh, &rMesh.m_sLod0.m_cMesh, 0, 0);
    ASSERT_EQ(pEdits->m_aMoves.size(), 20u);
    pEdits->m_aMoves[3] = EyeVec3(0.0f, 0.0f, 0.5f);
    pEdits->m_bEdited = true;

    struct SCase
    {
        const char* szName;
        size_t nRings;
        bool bLost;
    };
    // The tube without its top ring: 16 vertices under edits made for 20.
    const SCase aCases[] = {{"the same mesh", 5, false}, {"a ring fewer", 4, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SMeshData sTube = MakeTube();
        sTube.m_vVertices.resize(4 * c.nRings);
        sTube.m_vIndices.resize(24 * (c.nRings - 1));
        for (CAssets::SMesh& rAsset : tree.model.GetAssets()->GetMeshes())
            if (rAsset.m_nID == c_nMesh)
                rAsset.m_vLods.assign(1, sTube);
        tree.pMeshes->m_cMessages.Clear();
        rMesh.ComputeGeometry();
        tree.pMeshes->m_cMessages.Collect();
        EXPECT_EQ(BranchTest::HasMessage(tree.pMeshes, &rMesh, 102), c.bLost);
        ASSERT_EQ(rSkin.m_uiNumVertices, 4 * c.nRings);
        EXPECT_EQ(pEdits->m_bEdited, !c.bLost);
        // The edited vertex moved off its built place by the move's length, or stayed there once the
        // edits were lost; the others stayed.
        EXPECT_NEAR((rSkin.m_pVertices[3].m_vPosition - vBuilt[3].m_vPosition).Length(),
                    c.bLost ? 0.0f : 0.5f, 1e-4f);
        EXPECT_LT((rSkin.m_pVertices[0].m_vPosition - vBuilt[0].m_vPosition).Length(), 1e-5f);
    }
}

TEST(BranchMeshWeld, TheBandIsCutFromTheBaseAndPulledOntoTheParentsSurface)
{
    // The tube along a limb from the trunk's axis: its base runs inside the trunk (radius 1). The weld
    // planes at 1.5 and 1.2 from the limb's start lie outside it; the band between them is pulled down
    // the limb onto the trunk's surface, fully at the inner plane.
    SMeshTree tree(EHost::eLimb);
    tree.SetCurve(tree.pMeshes, "Deformation:Radial scale", 1.0f);
    tree.SetBool(tree.pMeshes, "Weld:Enabled", true);
    tree.SetCurve(tree.pMeshes, "Weld:Start", 5.0f);
    tree.SetCurve(tree.pMeshes, "Weld:Distance", 1.0f);
    tree.SetCurve(tree.pMeshes, "Weld:Clearance", 0.3f);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    ASSERT_NE(rMesh.m_pFollowedBranch, nullptr);
    ASSERT_FLOAT_EQ(rMesh.m_fMeshScale, 3.0f);
    EXPECT_TRUE(rMesh.m_bWeldComputed);
    EXPECT_FALSE(rMesh.m_bWeldFailed);
    EXPECT_GT(rMesh.m_uiWeldCutCount, 0u);
    const CSkin& W = rMesh.m_sLod0.m_cWeld;
    ASSERT_GT(W.m_uiNumVertices, 0u);
    ASSERT_GT(W.m_uiNumIndices, 0u);
    EXPECT_TRUE(BranchTest::IndicesInside(W));
    // Removed mesh triangles stay in the list as (0, 0, 0).
    const CSkin& M = rMesh.m_sLod0.m_cMesh;
    EXPECT_EQ(M.m_uiNumIndices, 96u);
    uint32_t uiDegenerate = 0;
    for (uint32_t t = 0; t < M.m_uiNumIndices; t += 3)
        if (M.m_pIndices[t] == 0 && M.m_pIndices[t + 1] == 0 && M.m_pIndices[t + 2] == 0)
            ++uiDegenerate;
    EXPECT_EQ(uiDegenerate, rMesh.m_uiWeldCutCount);
    const float fFull = 5.0f * 0.1f;
    CSkin cTrunk = *tree.Trunk()->GetSkin(0, 0);
    size_t nOnSurface = 0;
    for (uint32_t i = 0; i < W.m_uiNumVertices; ++i)
    {
        const EyeVec3& q = W.m_pVertices[i].m_vPosition;
        // Between the trunk's faceted surface and the start plane's corners (1.5 out, 0.3 to the side).
        const float r = AxisDistance(tree, q);
        EXPECT_GE(r, 0.85f) << i;
        EXPECT_LE(r, 1.531f) << i;
        EyeVec3 vClosest;
        float fDistance = 0.0f;
        ASSERT_GE(cTrunk.FindClosestTriangle(q, vClosest, fDistance, true), 0);
        if ((vClosest - q).Length() < 1e-3f)
        {
            // Only the vertices at the inner plane land on the surface: their weld value is the full one.
            EXPECT_NEAR(W.m_pVertexExtras[i].m_afGeneratorData3[3], fFull, 1e-5f) << i;
            ++nOnSurface;
        }
    }
    EXPECT_GE(nOnSurface, 4u);
}

TEST(BranchMeshWeld, AFailedWeldKeepsOrRemovesTheMeshWithItsMessage)
{
    struct SCase
    {
        const char* szName;
        float fClearance;
        float fRadial;
        bool bKeep;
        int32_t nMessage;
        bool bRemoved;
    };
    // A clearance too small for any base triangle removes none: the band is empty.
    // A tube five times as wide as the trunk sends rays past it: no bark under the band.
    const SCase aCases[] = {
        {"empty band, kept", 0.001f, 1.0f, true, 4, false},
        {"empty band, removed", 0.001f, 1.0f, false, 6, true},
        {"rays past the trunk, kept", 1.5f, 5.0f, true, 5, false},
        {"rays past the trunk, removed", 1.5f, 5.0f, false, 7, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SMeshTree tree(EHost::eLimb);
        tree.SetBool(tree.pMeshes, "Weld:Enabled", true);
        tree.SetCurve(tree.pMeshes, "Deformation:Radial scale", c.fRadial);
        tree.SetCurve(tree.pMeshes, "Weld:Start", 5.0f);
        tree.SetCurve(tree.pMeshes, "Weld:Distance", 1.0f);
        tree.SetCurve(tree.pMeshes, "Weld:Clearance", c.fClearance);
        tree.SetBool(tree.pMeshes, "Weld:Keep", c.bKeep);
        ASSERT_TRUE(tree.Compute());
        CBranchMeshNode& rMesh = tree.Mesh();
        EXPECT_TRUE(rMesh.m_bWeldFailed);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pMeshes, &rMesh, c.nMessage));
        EXPECT_EQ(rMesh.m_sLod0.m_bRemoved, c.bRemoved);
        EXPECT_EQ(rMesh.m_sLod0.m_cMesh.m_uiNumVertices == 0, c.bRemoved);
        EXPECT_EQ(rMesh.m_sLod0.m_cWeld.m_uiNumVertices, 0u);
        // A kept mesh shows where its rays went: ten per failing vertex, two points each.
        if (c.nMessage == 5)
            EXPECT_GE(rMesh.m_vMissedRays.size(), 20u);
        if (c.bRemoved)
            EXPECT_TRUE(rMesh.m_vMissedRays.empty());
    }
}

TEST(BranchMeshChildren, TwigsGrowOnTheMeshSurface)
{
    SMeshTree tree(EHost::eRoot);
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 6, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    ASSERT_EQ(rMesh.m_vTriangles.size(), 32u);
    // Sorted by relative area, largest first, the largest being 1.
    EXPECT_FLOAT_EQ(rMesh.m_vTriangles.front().m_fRelativeArea, 1.0f);
    for (size_t i = 1; i < rMesh.m_vTriangles.size(); ++i)
        EXPECT_LE(rMesh.m_vTriangles[i].m_fRelativeArea, rMesh.m_vTriangles[i - 1].m_fRelativeArea);
    const std::vector<CNode*>& vTwigs = pTwigs->GetNodes();
    ASSERT_GE(vTwigs.size(), 4u);
    CSkin cSurface = rMesh.m_cPlacementSkin;
    size_t nPlaced = 0;
    for (CNode* pTwig : vTwigs)
    {
        if (!pTwig->m_bValidPosition)
            continue;
        ++nPlaced;
        EyeVec3 vClosest;
        float fDistance = 0.0f;
        ASSERT_GE(cSurface.FindClosestTriangle(pTwig->m_vecStart, vClosest, fDistance, true), 0);
        EXPECT_LT((vClosest - pTwig->m_vecStart).Length(), 1e-3f);
    }
    EXPECT_EQ(nPlaced, vTwigs.size()) << "every twig finds its place on the mesh";
}

TEST(BranchMeshChildren, WhoAsksForTheMeshsMaterialGetsTheOneItDrawsWith)
{
    SMeshTree tree(EHost::eRoot);
    tree.model.GetAssets()->AddMaterial("Baked", c_nMaterial + 1);
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 2, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    ASSERT_EQ(rMesh.m_nMaterialId, c_nMaterial);
    ASSERT_FALSE(pTwigs->GetNodes().empty());
    auto* pTwig = static_cast<CBranchNode*>(pTwigs->GetNodes().at(0));
    ASSERT_EQ(pTwig->GetBlendParent(), &rMesh);
    // Without a render material the mesh draws with its own; with one, with that.
    for (int32_t nRender : {-1, c_nMaterial + 1})
    {
        SCOPED_TRACE(nRender);
        rMesh.m_nRenderMaterialId = nRender;
        const int32_t nExpected = nRender > 0 ? nRender : c_nMaterial;
        EXPECT_EQ(rMesh.QueryIntValue(rMesh.GetReferenceRecord()), nExpected);
        EXPECT_EQ(CStitchNode::NodeMaterial(&rMesh), nExpected);
        EXPECT_EQ(pTwig->GetBlendMaterial(), nExpected);
    }
    // Another collection is not the mesh's.
    EXPECT_EQ(rMesh.QueryIntValue(CBranchMeshNode::eRenderMaterial), 0);
}

// With vertex colours the tube's red grows with each vertex's distance from its base: a twig reads the
// colour of the mesh where it stands, not at the mesh's base.
TEST(BranchMeshChildren, TwigsReadTheMeshsColourWhereTheyStand)
{
    SMeshTree tree(EHost::eRoot);
    for (SMeshInfo& rInfo : tree.model.GetAssets()->GetMeshes())
        for (SMeshData& rLevel : rInfo.m_vLods)
            CAssets::ComputeVertexRadii(rLevel);
    tree.model.m_bComputeVertexColors = true;
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    tree.SetCurve(tree.pMeshes, "Vertex Color:Red:Value", 1.0f);
    tree.SetProfilePreset(tree.pMeshes, "Vertex Color:Red:Value", KindCurvePreset("Linear growth"));
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 12, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
    ASSERT_TRUE(tree.Compute());
    const CBranchMeshNode& rMesh = tree.Mesh();
    const CSkin& M = rMesh.m_sLod0.m_cMesh;
    ASSERT_EQ(M.m_uiNumVertices, 20u);
    // The red of each of the five rings (its four corners alike), rising from the base.
    float afRing[5];
    for (uint32_t k = 0; k < 5; ++k)
        afRing[k] = static_cast<float>(M.m_pVertices[4 * k].m_uiColor & 0xFFu) / 255.0f;
    ASSERT_LT(afRing[0] + 0.3f, afRing[4]);
    const EyeVec3 Y = rMesh.m_matMesh.GetRow(1).Normalized();
    int nChecked = 0, nHigh = 0;
    for (CBranchNode* pTwig : BranchTest::SBranchModel::Nodes(pTwigs))
    {
        if (!pTwig->m_bValidPosition)
            continue;
        const float y =
            std::clamp((pTwig->m_vecStart - rMesh.m_vecStart).Dot(Y) / rMesh.m_fMeshScale, 0.0f, 1.0f);
        const int nLow = std::min(static_cast<int>(y * 4.0f), 3);
        float afColor[3];
        pTwig->GetParentVertexColor(afColor);
        EXPECT_GE(afColor[0], afRing[nLow] - 0.01f) << "twig at " << y;
        EXPECT_LE(afColor[0], afRing[nLow + 1] + 0.01f) << "twig at " << y;
        ++nChecked;
        nHigh += y > 0.5f ? 1 : 0;
    }
    EXPECT_GE(nChecked, 6);
    EXPECT_GE(nHigh, 2) << "some twigs stand on the upper half";
}

// A welded mesh along the trunk with twigs and leaves on it computes alike on one and on eight threads,
// with and without vertex colours (the children read the mesh's surface side by side).
TEST(BranchMeshThreadCount, AWeldedMeshWithTwigsAndLeavesIsTheSameOnOneAndEightThreads)
{
    auto Build = [](int nThreads, bool bColors)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        std::vector<float> v;
        {
            SMeshTree tree(EHost::eTrunk);
            for (SMeshInfo& rInfo : tree.model.GetAssets()->GetMeshes())
                for (SMeshData& rLevel : rInfo.m_vLods)
                    CAssets::ComputeVertexRadii(rLevel);
            tree.model.m_bComputeVertexColors = bColors;
            tree.SetCurve(tree.pMeshes, "Generation:Frequency", 3.0f);
            tree.SetBool(tree.pMeshes, "Weld:Enabled", true);
            tree.SetCurve(tree.pMeshes, "Vertex Color:Red:Value", 1.0f);
            tree.SetProfilePreset(tree.pMeshes, "Vertex Color:Red:Value", KindCurvePreset("Linear growth"));
            CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 6, "Twigs");
            tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
            CGenerator* pLeaves = tree.AddGeneratorOf<CLeafMeshNode>(tree.pMeshes, "Leaves");
            tree.SetCurve(pLeaves, "Generation:Frequency", 8.0f);
            tree.FixSeeds(pLeaves);
            EXPECT_TRUE(tree.Compute());
            auto Add = [&v](const EyeVec3& p) { v.insert(v.end(), {p.x, p.y, p.z}); };
            for (CNode* pNode : tree.pMeshes->GetNodes())
            {
                const CBranchMeshNode& rMesh = *static_cast<CBranchMeshNode*>(pNode);
                for (const CSkin* pSkin : {&rMesh.m_sLod0.m_cMesh, &rMesh.m_sLod0.m_cWeld})
                    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    {
                        Add(pSkin->m_pVertices[i].m_vPosition);
                        v.push_back(static_cast<float>(pSkin->m_pVertices[i].m_uiColor));
                    }
                v.push_back(static_cast<float>(rMesh.m_uiWeldCutCount));
                // The children look the surface up side by side: the closest-triangle cache was built with
                // the mesh, so that none of them builds it while the others read it.
                EXPECT_NE(rMesh.m_sLod0.m_cMesh.m_pTriangleCache, nullptr);
            }
            EXPECT_GT(tree.pMeshes->GetNodes().size(), 1u);
            EXPECT_GT(pTwigs->GetNodes().size(), 3u);
            EXPECT_GT(pLeaves->GetNodes().size(), 3u);
            for (CBranchNode* pTwig : BranchTest::SBranchModel::Nodes(pTwigs))
            {
                Add(pTwig->m_vecStart);
                float afColor[3];
                pTwig->GetParentVertexColor(afColor);
                v.insert(v.end(), {afColor[0], afColor[1], afColor[2]});
            }
            for (CNode* pNode : pLeaves->GetNodes())
            {
                const CLeafMeshNode& rLeaf = *static_cast<CLeafMeshNode*>(pNode);
                Add(rLeaf.m_vecStart);
                Add(rLeaf.m_vParentColor);
            }
        }
        omp_set_num_threads(nPrevious);
        return v;
    };
    for (bool bColors : {false, true})
    {
        SCOPED_TRACE(bColors ? "vertex colours" : "no vertex colours");
        const std::vector<float> vOne = Build(1, bColors);
        EXPECT_FALSE(vOne.empty());
        EXPECT_EQ(vOne, Build(8, bColors));
    }
}

TEST(BranchMeshLodLevels, FurtherLevelsAreBuiltAndACulledLevelOneShrinksLevelZero)
{
    SMeshTree tree(EHost::eRoot);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    rMesh.SetLodCount(3);
    ASSERT_NE(rMesh.GetLevel(2), nullptr);
    EXPECT_EQ(rMesh.GetLevel(3), nullptr);
    for (int32_t nLod = 0; nLod < 3; ++nLod)
        rMesh.ComputeLod(nLod);
    for (int32_t nLod = 0; nLod < 3; ++nLod)
    {
        SCOPED_TRACE(nLod);
        const SBranchMeshLod* pLevel = rMesh.GetLevel(nLod);
        EXPECT_FALSE(pLevel->m_bRemoved);
        ASSERT_EQ(pLevel->m_cMesh.m_uiNumVertices, 20u);
        for (uint32_t i = 0; i < 20; ++i)
            EXPECT_EQ(pLevel->m_cMesh.m_pVertices[i].m_vLodPosition,
                      pLevel->m_cMesh.m_pVertices[i].m_vPosition);
    }
    SMeshTree empty(EHost::eRoot);
    ASSERT_TRUE(empty.Compute());
    CBranchMeshNode& rEmpty = empty.Mesh();
    rEmpty.m_sLod0.m_cMesh.Reset();
    rEmpty.SetLodCount(2);
    rEmpty.ComputeLod(1);
    EXPECT_TRUE(rEmpty.GetLevel(1)->m_bRemoved);

    // The model's pass drops the mesh (ranked with the decorations, none kept past level 0): the further
    // levels are removed and level 0 shrinks onto the mesh's start as level 1 takes over.
    SMeshTree culled(EHost::eRoot);
    culled.SetInt(culled.pMeshes, "Dynamic LOD:Treat as", 3);
    culled.model.m_cLodDecorationsCurve.SetPreset(KindCurvePreset("Linear decay"));
    culled.model.m_bLodEnabled = true;
    culled.model.m_nLodCount = 3;
    ASSERT_TRUE(culled.Compute());
    culled.model.ComputeLods();
    CBranchMeshNode& rCulled = culled.Mesh();
    ASSERT_EQ(rCulled.GetLodStyle(), 1);
    ASSERT_NE(rCulled.GetLevel(2), nullptr);
    EXPECT_FALSE(rCulled.GetLevel(0)->m_bRemoved);
    EXPECT_TRUE(rCulled.GetLevel(1)->m_bRemoved);
    EXPECT_TRUE(rCulled.GetLevel(2)->m_bRemoved);
    const CSkin& M = rCulled.m_sLod0.m_cMesh;
    ASSERT_EQ(M.m_uiNumVertices, 20u);
    for (uint32_t i = 0; i < M.m_uiNumVertices; ++i)
    {
        EXPECT_NEAR((M.m_pVertices[i].m_vLodPosition - rCulled.m_vecStart).Length(), 0.0f, 1e-5f) << i;
        EXPECT_GT((M.m_pVertices[i].m_vPosition - rCulled.m_vecStart).Length(), 0.05f) << i;
    }
}

TEST(BranchMeshLodLevels, FurtherLevelsKeepTheTrianglesCutFromLevelZeroHidden)
{
    // A stitch cut six triangles of level 0 away; building the further levels must not forget it.
    for (EHost eHost : {EHost::eRoot, EHost::eTrunk})
    {
        SCOPED_TRACE(eHost == EHost::eRoot ? "rigid" : "along the trunk");
        SMeshTree tree(eHost);
        tree.SetBool(tree.pMeshes, "Weld:Enabled", false);
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = 2;
        ASSERT_TRUE(tree.Compute());
        CBranchMeshNode& rMesh = tree.Mesh();
        rMesh.SetWeldCutCount(6);
        tree.model.ComputeLods();
        ASSERT_NE(rMesh.GetLevel(1), nullptr);
        EXPECT_EQ(rMesh.m_uiWeldCutCount, 6u);
        tree.pMeshes->ResizeGeometryBatches(1);
        tree.pMeshes->m_vGeometryBatches[0].resize(1);
        rMesh.m_bGeometryUploaded = false;
        rMesh.UploadGeometry(0, 0, 0, 1, true);
        const auto& mapBatches = tree.pMeshes->m_vGeometryBatches[0][0];
        ASSERT_EQ(mapBatches.size(), 1u);
        EXPECT_EQ(mapBatches.begin()->second->m_nHiddenPrimitives, 6);
    }
}

TEST(BranchMeshExport, BatchesCarryTheMeshAndTheObjFileHoldsIt)
{
    SMeshTree tree(EHost::eTrunk);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    {
        CExportContext cContext(&tree.model, SExportOptions());
        rMesh.CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 1u);
        EXPECT_EQ(cContext.m_vBatches[0].m_pSkin, &rMesh.m_sLod0.m_cMesh);
        EXPECT_EQ(cContext.m_vBatches[0].m_nMaterial, c_nMaterial);
        EXPECT_EQ(cContext.m_vBatches[0].m_eGeometryType, eExportBranches);
    }
    {
        // In bake mode only the level-0 mesh goes, under the node's own material.
        rMesh.SetStitchMode(1);
        CExportContext cContext(&tree.model, SExportOptions());
        rMesh.CollectExportBatches(&cContext);
        rMesh.SetStitchMode(0);
        ASSERT_EQ(cContext.m_vBatches.size(), 1u);
        EXPECT_EQ(cContext.m_vBatches[0].m_nMaterial, c_nMaterial);
    }
    rMesh.m_sLod0.m_bRemoved = true;
    {
        CExportContext cContext(&tree.model, SExportOptions());
        rMesh.CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
    }
    rMesh.m_sLod0.m_bRemoved = false;
}

// The bake switches the mesh and the children whose results it takes in to bake mode and back: during the
// bake the mesh exports only its level-0 mesh under its own material, not its render material.
TEST(BranchMeshExport, TheBakeTakesInTheMeshAndTheChildrenWithAStitchResultInBakeMode)
{
    SMeshTree tree(EHost::eRoot);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    rMesh.m_nRenderMaterialId = c_nMaterial + 1;
    auto pBaked = std::make_unique<CBakedChild>(true);
    auto pOther = std::make_unique<CBakedChild>(false);
    rMesh.AddChild(pBaked.get(), false);
    rMesh.AddChild(pOther.get(), false);
    TBakeBranchMeshTextures pfnBefore = BranchMeshTextureBake();
    BranchMeshTextureBake() = &RecordBake;
    BakeSeen() = SBakeSeen();
    BakeSeen().m_pModel = &tree.model;
    const std::vector<EyeProperty*>& vGenerator = tree.pMeshes->GetDerivedProperties();
    rMesh.OnGeneratorPropertyChanged(vGenerator.at(CBranchMeshNode::eBakeMapsOnly), vGenerator);
    BranchMeshTextureBake() = pfnBefore;
    rMesh.RemoveChild(pBaked.get(), false);
    rMesh.RemoveChild(pOther.get(), false);

    EXPECT_EQ(BakeSeen().m_vNodes, (std::vector<CNode*>{&rMesh, pBaked.get()}));
    EXPECT_EQ(BakeSeen().m_vMaterials, std::vector<int32_t>{c_nMaterial});
    EXPECT_EQ(pBaked->m_vModes, (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(pOther->m_vModes.empty());
    // After the bake the mesh exports under its render material again.
    CExportContext cContext(&tree.model, SExportOptions());
    rMesh.CollectExportBatches(&cContext);
    ASSERT_FALSE(cContext.m_vBatches.empty());
    EXPECT_EQ(cContext.m_vBatches[0].m_nMaterial, c_nMaterial + 1);
}

TEST(BranchMeshExport, EveryFormatCarriesTheMeshAndAssimpReadsItsTrianglesFromObjAndFbx)
{
    // One model with the mesh and one without it, written in every interchange format: each file with the
    // mesh is larger, and the OBJ and FBX files hold the trunk's triangles and the tube's 32.
    SMeshTree tree(EHost::eTrunk);
    ASSERT_TRUE(tree.Compute());
    SMeshTree bare(EHost::eTrunk);
    bare.UseMaterial(0);
    bare.SetCurve(bare.pMeshes, "Generation:Frequency", 0.0f);
    ASSERT_TRUE(bare.Compute());
    ASSERT_TRUE(bare.pMeshes->GetNodes().empty());
    const uint32_t uiTrunk = tree.Trunk()->GetSkin(0, 0)->m_uiNumIndices / 3;
    QTemporaryDir cFolder;
    const std::map<std::string, CTreeGeometryExporter*>& mapFormats = GetExporterRegistry(false);
    ASSERT_GE(mapFormats.size(), 4u);
    int nReadBack = 0;
    for (const auto& [strExtension, pExporter] : mapFormats)
    {
        SCOPED_TRACE(strExtension);
        const QString strWith = cFolder.filePath(QString::fromStdString("with." + strExtension));
        const QString strWithout = cFolder.filePath(QString::fromStdString("without." + strExtension));
        TAtlasAdjustments mapAdjustments;
        ASSERT_TRUE(
            CExportManager::Instance()->ExportTree(&tree.model, SExportOptions(), strWith, mapAdjustments));
        ASSERT_TRUE(CExportManager::Instance()->ExportTree(&bare.model, SExportOptions(), strWithout,
                                                           mapAdjustments));
        EXPECT_GT(QFileInfo(strWith).size(), QFileInfo(strWithout).size());
        if (strExtension != "obj" && strExtension != "fbx")
            continue;
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strWith.toStdString(), aiProcess_Triangulate);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        unsigned uiRead = 0;
        for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
            uiRead += pScene->mMeshes[i]->mNumFaces;
        EXPECT_EQ(uiRead, uiTrunk + 32u);
        ++nReadBack;
    }
    EXPECT_EQ(nReadBack, 2);
}

namespace
{
// An anchor record of the asset format: the first index of its triangle, its place value, the weights of
// its point and of its direction point, its group id.
TMeshAnchorRecord MakeAnchor(int32_t nFirstIndex, float fPlace, const float (&afPoint)[3], int32_t nId)
{
    TMeshAnchorRecord a{};
    const float afDirection[3] = {0.0f, 0.0f, 1.0f};
    std::memcpy(a.data() + 0, &nFirstIndex, 4);
    std::memcpy(a.data() + 4, &fPlace, 4);
    std::memcpy(a.data() + 8, afPoint, 12);
    std::memcpy(a.data() + 20, afDirection, 12);
    std::memcpy(a.data() + 32, &nId, 4);
    return a;
}
} // namespace

TEST(BranchMeshChildren, AMeshWithAnchorsPlacesItsChildrenAtThem)
{
    // Two anchors on the tube: the middle of triangle 0 (place 0.25) and the first corner of triangle 5
    // (place 0.75). Twigs grow at both; a twig window of 0.5 .. 1 keeps only the second.
    SMeshTree tree(EHost::eRoot);
    SMeshInfo* pInfo = tree.model.GetAssets()->GetMeshInfo(c_nMesh);
    ASSERT_NE(pInfo, nullptr);
    const float afMiddle[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const float afCorner[3] = {1.0f, 0.0f, 0.0f};
    pInfo->m_vLods[0].m_vAnchors = {MakeAnchor(0, 0.25f, afMiddle, 1), MakeAnchor(15, 0.75f, afCorner, 1)};
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 6, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    ASSERT_TRUE(rMesh.m_bHasAnchors);
    EXPECT_TRUE(rMesh.ProvidesChildPlacements(0));
    const CSkin& M = rMesh.m_sLod0.m_cMesh;
    const EyeVec3 vMiddle =
        (M.m_pVertices[M.m_pIndices[0]].m_vPosition + M.m_pVertices[M.m_pIndices[1]].m_vPosition +
         M.m_pVertices[M.m_pIndices[2]].m_vPosition) *
        (1.0f / 3.0f);
    const EyeVec3 vCorner = M.m_pVertices[M.m_pIndices[15]].m_vPosition;
    std::vector<EyeVec3> vStarts;
    for (CNode* pTwig : pTwigs->GetNodes())
        if (pTwig->m_bValidPosition)
            vStarts.push_back(pTwig->m_vecStart);
    ASSERT_EQ(vStarts.size(), 2u);
    const auto Near = [&](const EyeVec3& p)
    {
        return std::any_of(vStarts.begin(), vStarts.end(),
                           [&](const EyeVec3& q) { return (p - q).Length() < 1e-3f; });
    };
    EXPECT_TRUE(Near(vMiddle));
    EXPECT_TRUE(Near(vCorner));

    // An anchor index past the list answers nothing (outside a compute the message has no list to go to).
    EyeVec3 vPosition(7.0f, 7.0f, 7.0f);
    EyeMatrix3 matFrame, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    EXPECT_FALSE(rMesh.AttachChild(0.0f, 0.0f, 2, vPosition, matFrame, matAttach, fPath, fRadius, nullptr, 0,
                                   pTwigs, false));
    EXPECT_EQ(vPosition, EyeVec3(7.0f, 7.0f, 7.0f));

    tree.SetCurve(pTwigs, "Generation:First", 0.5f);
    tree.SetCurve(pTwigs, "Generation:Last", 1.0f);
    ASSERT_TRUE(tree.Compute());
    size_t nPlaced = 0;
    for (CNode* pTwig : pTwigs->GetNodes())
        if (pTwig->m_bValidPosition)
        {
            ++nPlaced;
            EXPECT_LT((pTwig->m_vecStart - vCorner).Length(), 1e-3f);
        }
    EXPECT_EQ(nPlaced, 1u);
}

// A child at an anchor takes the anchor's own frame (drawn in the mesh's coordinates) turned by the mesh:
// by its rotation for a rigid mesh, by the trunk's frame for a mesh along the trunk. Its direction is the
// asset's direction from the anchor point towards its direction point carried by that frame, also where
// the radial scale stretches the built triangle sideways.
TEST(BranchMeshChildren, AChildAtAnAnchorTakesTheAnchorsFrameTurnedByTheMesh)
{
    struct SCase
    {
        const char* szName;
        EHost eHost;
        float fRotateX;
        float fRadialScale;
    };
    for (const SCase& c : {SCase{"rigid, turned a quarter about x", EHost::eRoot, 0.25f, 1.0f},
                           SCase{"along the trunk, stretched sideways", EHost::eTrunk, 0.0f, 3.0f}})
    {
        SCOPED_TRACE(c.szName);
        SMeshTree tree(c.eHost);
        tree.SetCurve(tree.pMeshes, "Orientation:Rotate:X", c.fRotateX);
        tree.SetCurve(tree.pMeshes, "Deformation:Radial scale", c.fRadialScale);
        SMeshInfo* pInfo = tree.model.GetAssets()->GetMeshInfo(c_nMesh);
        ASSERT_NE(pInfo, nullptr);
        // Triangle 0 lies on the tube's z = 0.1 side; its direction point is its third corner.
        const float afMiddle[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
        pInfo->m_vLods[0].m_vAnchors = {MakeAnchor(0, 0.5f, afMiddle, 1)};
        ASSERT_TRUE(tree.Compute());
        CBranchMeshNode& rMesh = tree.Mesh();
        ASSERT_TRUE(rMesh.m_bValidPosition);
        const SMeshData& rLevel = pInfo->m_vLods[0];
        EyeVec3 avOwn[3];
        for (size_t k = 0; k < 3; ++k)
            avOwn[k] = rLevel.m_vVertices[rLevel.m_vIndices[k]].m_vPosition;
        const EyeVec3 vOwnDirection =
            (avOwn[2] - (avOwn[0] + avOwn[1] + avOwn[2]) * (1.0f / 3.0f)).Normalized();
        const EyeVec3 vOwnNormal(0.0f, 0.0f, 1.0f);
        // The trunk is straight: its frame is the same all along, the one the mesh starts with.
        const EyeMatrix3& F = rMesh.m_matMesh;
        const EyeVec3 vDirection = F.TransformVector(vOwnDirection).Normalized();
        const EyeVec3 vNormal = F.TransformVector(vOwnNormal).Normalized();

        EyeVec3 vPosition;
        EyeMatrix3 matFrame, matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(rMesh.AttachChild(0.5f, 0.0f, 0, vPosition, matFrame, matAttach, fPath, fRadius, nullptr,
                                      0, tree.pMeshes, false));
        const CSkin& M = rMesh.m_sLod0.m_cMesh;
        const EyeVec3 vMiddle =
            (M.m_pVertices[M.m_pIndices[0]].m_vPosition + M.m_pVertices[M.m_pIndices[1]].m_vPosition +
             M.m_pVertices[M.m_pIndices[2]].m_vPosition) *
            (1.0f / 3.0f);
        EXPECT_LT((vPosition - vMiddle).Length(), 1e-4f);
        EXPECT_GT(matFrame.GetRow(1).Dot(vDirection), 0.9999f)
            << "direction " << matFrame.GetRow(1).x << " " << matFrame.GetRow(1).y << " "
            << matFrame.GetRow(1).z;
        EXPECT_GT(
            std::max(std::fabs(matFrame.GetRow(0).Dot(vNormal)), std::fabs(matFrame.GetRow(2).Dot(vNormal))),
            0.9999f);
        EXPECT_NEAR(matFrame.GetRow(0).Cross(matFrame.GetRow(1)).Dot(matFrame.GetRow(2)), 1.0f, 1e-4f);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(matAttach.GetRow(r), matFrame.GetRow(r));

        // A trunk that has lost its spine points since the mesh was built: the anchor's point and the
        // frame under the mesh's own turn are still given, but the answer is no.
        if (c.eHost != EHost::eTrunk)
            continue;
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pSkin = nullptr;
        tree.Trunk()->GetSpineAndSkin(pSpine, pSkin);
        ASSERT_NE(pSpine, nullptr);
        std::vector<SSpinePoint> vKept;
        vKept.swap(*pSpine);
        EyeVec3 vBare(7.0f, 7.0f, 7.0f);
        EyeMatrix3 matBare(EyeVec3(7.0f, 0.0f, 0.0f), EyeVec3(0.0f, 7.0f, 0.0f), EyeVec3(0.0f, 0.0f, 7.0f));
        EXPECT_FALSE(rMesh.GetAnchorPoint(0, vBare, matBare));
        vKept.swap(*pSpine);
        EXPECT_LT((vBare - vMiddle).Length(), 1e-4f);
        EXPECT_GT(matBare.GetRow(1).Dot(vDirection), 0.9999f);
    }
}

// An anchor whose triangle lies past the mesh's triangle list places no child and says so in the compute.
TEST(BranchMeshChildren, AnAnchorPastTheMeshPlacesNothingAndRaisesItsMessage)
{
    SMeshTree tree(EHost::eRoot);
    SMeshInfo* pInfo = tree.model.GetAssets()->GetMeshInfo(c_nMesh);
    ASSERT_NE(pInfo, nullptr);
    const float afMiddle[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const int32_t nPast = static_cast<int32_t>(pInfo->m_vLods[0].m_vIndices.size());
    pInfo->m_vLods[0].m_vAnchors = {MakeAnchor(0, 0.5f, afMiddle, 1), MakeAnchor(nPast, 0.5f, afMiddle, 1)};
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 2, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    size_t nPlaced = 0;
    for (CNode* pTwig : pTwigs->GetNodes())
        nPlaced += pTwig->m_bValidPosition ? 1u : 0u;
    EXPECT_EQ(nPlaced, 1u);
    EXPECT_TRUE(BranchTest::HasMessage(tree.pMeshes, &rMesh, 69));

    // With every anchor inside the mesh the message is gone.
    pInfo->m_vLods[0].m_vAnchors.pop_back();
    ASSERT_TRUE(tree.Compute());
    EXPECT_FALSE(BranchTest::HasMessage(tree.pMeshes, &rMesh, 69));
}

// The skeleton: twigs on a mesh bent along a trunk of four bones hang from the trunk bone at their height
// (not at their start percent, a random number on the mesh surface); on a rigid mesh under the root every
// twig hangs from the bone the mesh was given.
TEST(BranchMeshBones, TwigsOnAMeshAlongTheTrunkHangFromTheTrunkBoneAtTheirHeight)
{
    for (EHost eHost : {EHost::eTrunk, EHost::eRoot})
    {
        SCOPED_TRACE(eHost == EHost::eTrunk ? "along the trunk" : "rigid");
        SMeshTree tree(eHost);
        tree.SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
        if (eHost == EHost::eRoot)
        {
            tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
            tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
        }
        CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 12, "Twigs");
        tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.5f);
        tree.SetCurve(pTwigs, "Physics:Bones", 1.0f);
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        const std::vector<SBone>& vTrunk = tree.Trunk()->m_sLod0.m_vBones;
        ASSERT_EQ(vTrunk.size(), 4u);
        size_t nChecked = 0;
        std::set<int32_t> setParents;
        for (CBranchNode* pTwig : BranchTest::SBranchModel::Nodes(pTwigs))
        {
            if (!pTwig->m_bValidPosition || pTwig->m_sLod0.m_vBones.empty())
                continue;
            const int32_t nParent = pTwig->m_sLod0.m_vBones.front().m_nParentId;
            setParents.insert(nParent);
            if (eHost == EHost::eRoot)
            {
                EXPECT_EQ(nParent, 0) << "the root bone";
                ++nChecked;
                continue;
            }
            // The trunk stands along z from its start: the bone whose height range holds the twig's start.
            const float z = pTwig->m_vecStart.z;
            const auto it = std::find_if(vTrunk.begin(), vTrunk.end(),
                                         [z](const SBone& b) { return z >= b.m_vStart.z && z < b.m_vEnd.z; });
            ASSERT_NE(it, vTrunk.end()) << z;
            if (z - it->m_vStart.z < 0.05f || it->m_vEnd.z - z < 0.05f)
                continue;
            EXPECT_EQ(nParent, it->m_nId) << "twig at height " << z;
            ++nChecked;
        }
        EXPECT_GE(nChecked, 6u);
        if (eHost == EHost::eTrunk)
            EXPECT_GE(setParents.size(), 3u) << "the twigs spread over the trunk's bones";
    }
}

// Height and slope masks on a mesh read the mesh's own axis (the third axis of its frame): its height
// above the base plane within the mesh's height range, and how the surface faces along that axis. The
// tube is turned so that its axis is not the world's up; every placement is tested, rejected ones too.
TEST(BranchMeshChildren, HeightAndSlopeMasksReadTheMeshsOwnAxis)
{
    SMeshTree tree(EHost::eRoot);
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    tree.SetCurve(tree.pMeshes, "Orientation:Rotate:X", 0.25f);
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 1, "Twigs");
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    const EyeVec3 Z = rMesh.m_matMesh.GetRow(2).Normalized();
    ASSERT_LT(std::fabs(Z.z), 0.5f) << "the mesh's axis is not the world's up";
    const float fLow = rMesh.m_fMinHeight, fHigh = rMesh.m_fMaxHeight;
    ASSERT_LT(fLow, fHigh);
    const float fMiddle = 0.5f * (fLow + fHigh);

    CAssets* pAssets = tree.model.GetAssets();
    CAssets::SMask& rMask = pAssets->GetMasks()[pAssets->AddMask("Mask", 71)];
    rMask.m_eType = 0;
    rMask.m_bUseRelative = true;
    rMask.m_fFuzziness = 0.0f;
    pTwigs->DropMask(71);
    enum class EWhere
    {
        eAboveMiddle,
        eBelowMiddle,
        eFacingAlong
    };
    struct SCase
    {
        const char* szName;
        float fMinElevation, fMaxElevation, fMinSlope, fMaxSlope;
        bool bExclusive;
        EWhere eAccepted;
    };
    const SCase aCases[] = {
        // The windows reach past the range so that no face of the tube lies on their edge.
        {"upper half", 0.5f, 1.25f, 0.0f, 1.0f, false, EWhere::eAboveMiddle},
        {"upper half, exclusive", 0.5f, 1.25f, 0.0f, 1.0f, true, EWhere::eBelowMiddle},
        {"lower half, limits swapped", 0.5f, -0.25f, 0.0f, 1.0f, false, EWhere::eBelowMiddle},
        {"facing along the axis", -0.25f, 1.25f, 0.0f, 0.3f, false, EWhere::eFacingAlong},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CAssets::SMask& rNow = *pAssets->GetMask(71);
        rNow.m_fMinElevation = c.fMinElevation;
        rNow.m_fMaxElevation = c.fMaxElevation;
        rNow.m_fMinSlope = c.fMinSlope;
        rNow.m_fMaxSlope = c.fMaxSlope;
        rNow.m_bExclusive = c.bExclusive;
        int nAccepted = 0, nWrong = 0;
        const int nTries = 200;
        for (int k = 0; k < nTries; ++k)
        {
            EyeVec3 v;
            EyeMatrix3 mStart, mAttach;
            float fPath = 0.0f, fRadius = 0.0f;
            const float a = (static_cast<float>(k) + 0.5f) / static_cast<float>(nTries);
            const float b = std::fmod(0.618034f * static_cast<float>(k), 1.0f);
            if (!rMesh.AttachChild(a, b, -1, v, mStart, mAttach, fPath, fRadius, nullptr, uint32_t(k), pTwigs,
                                   false))
                continue;
            ++nAccepted;
            const float h = (v - rMesh.m_vecStart).Dot(Z);
            const bool bRight = c.eAccepted == EWhere::eAboveMiddle   ? h >= fMiddle - 1e-4f
                                : c.eAccepted == EWhere::eBelowMiddle ? h <= fMiddle + 1e-4f
                                                                      : h > 0.0f;
            nWrong += bRight ? 0 : 1;
        }
        EXPECT_EQ(nWrong, 0) << "of " << nAccepted;
        EXPECT_GT(nAccepted, nTries / 8);
        EXPECT_LT(nAccepted, nTries * 7 / 8);
    }

    // A mesh bent along the trunk keeps no height range of its build: its placed surface gives one, and a
    // relative window lets some of it through.
    SMeshTree bent(EHost::eTrunk);
    CGenerator* pBentTwigs = bent.AddBranches(bent.pMeshes, 1, "Twigs");
    ASSERT_TRUE(bent.Compute());
    CAssets* pBentAssets = bent.model.GetAssets();
    CAssets::SMask& rBentMask = pBentAssets->GetMasks()[pBentAssets->AddMask("Mask", 72)];
    rBentMask.m_eType = 0;
    rBentMask.m_bUseRelative = true;
    rBentMask.m_fMinElevation = 0.5f;
    rBentMask.m_fMaxElevation = 1.25f;
    pBentTwigs->DropMask(72);
    CBranchMeshNode& rBent = bent.Mesh();
    ASSERT_NE(rBent.m_pFollowedBranch, nullptr);
    int nBentAccepted = 0;
    for (int k = 0; k < 100; ++k)
    {
        EyeVec3 v;
        EyeMatrix3 mStart, mAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        nBentAccepted += rBent.AttachChild((static_cast<float>(k) + 0.5f) / 100.0f,
                                           std::fmod(0.618034f * static_cast<float>(k), 1.0f), -1, v, mStart,
                                           mAttach, fPath, fRadius, nullptr, uint32_t(k), pBentTwigs, false)
                             ? 1
                             : 0;
    }
    EXPECT_GT(nBentAccepted, 10);
    EXPECT_LT(nBentAccepted, 90);
}

// Children on a mesh are spread over its surface by area and then filtered by the child generator's
// masks: for a fixed seed the count of placed children is the frequency times the share of the surface
// the mask lets through, within four binomial standard deviations. The tube's rings are uneven (three
// short bands at the base, one long band above), so a pick of triangles without their areas gives
// counts far outside the tolerance.
TEST(BranchMeshChildren, AMaskKeepsTheChildrenOfTheSurfaceShareItLetsThrough)
{
    constexpr int c_nTwigs = 400;
    SMeshTree tree(EHost::eRoot);
    SMeshInfo* pTube = nullptr;
    for (CAssets::SMesh& rMesh : tree.model.GetAssets()->GetMeshes())
        if (rMesh.m_nID == c_nMesh)
            pTube = &rMesh;
    ASSERT_NE(pTube, nullptr);
    // Stood up along z, the mesh's height axis: (x, y, z) turned to (x, -z, y).
    SMeshData sTall = MakeTube({0.0f, 0.1f, 0.2f, 0.3f, 1.0f});
    const auto Stand = [](const EyeVec3& v) { return EyeVec3(v.x, -v.z, v.y); };
    for (SMeshVertex& v : sTall.m_vVertices)
    {
        v.m_vPosition = Stand(v.m_vPosition);
        v.m_vNormal = Stand(v.m_vNormal);
        v.m_vBinormal = Stand(v.m_vBinormal);
        v.m_vTangent = Stand(v.m_vTangent);
    }
    sTall.m_cExtents = EyeBounds(EyeVec3(-0.1f, -0.1f, 0.0f), EyeVec3(0.1f, 0.1f, 1.0f));
    sTall.m_cOrigExtents = sTall.m_cExtents;
    pTube->m_vLods.assign(1, sTall);
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, c_nTwigs, "Twigs");
    tree.SetCurve(pTwigs, "Spine:Length:Absolute", 0.2f);
    tree.SetInt(pTwigs, "Skin:Type", 3);
    CAssets* pAssets = tree.model.GetAssets();
    CAssets::SMask& rMask = pAssets->GetMasks()[pAssets->AddMask("Mask", 73)];
    rMask.m_eType = 0;
    rMask.m_bUseRelative = true;
    rMask.m_fFuzziness = 0.0f;
    rMask.m_fMinSlope = 0.0f;
    rMask.m_fMaxSlope = 1.0f;

    struct SCase
    {
        const char* szName;
        bool bMask;
        float fMinElevation, fMaxElevation;
        bool bExclusive;
        // The share of the surface's area the mask lets through (the tube's sides have one width all
        // along, so the share of its height).
        float fShare;
    };
    const SCase aCases[] = {
        {"no mask", false, 0.0f, 1.0f, false, 1.0f},
        // Inside the long band: half the area, but under a fifth of the triangles by count.
        {"upper half", true, 0.5f, 1.25f, false, 0.5f},
        // The three short bands and a part of the long one: a quarter of the area, 20 of 32 by count.
        {"lowest quarter", true, -0.25f, 0.25f, false, 0.25f},
        {"lowest quarter, exclusive", true, -0.25f, 0.25f, true, 0.75f},
    };
    bool bDropped = false;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        if (c.bMask && !bDropped)
        {
            pTwigs->DropMask(73);
            bDropped = true;
        }
        CAssets::SMask& rNow = *pAssets->GetMask(73);
        rNow.m_fMinElevation = c.fMinElevation;
        rNow.m_fMaxElevation = c.fMaxElevation;
        rNow.m_bExclusive = c.bExclusive;
        tree.model.MarkAllDirty();
        ASSERT_TRUE(tree.Compute());
        CBranchMeshNode& rMesh = tree.Mesh();
        // The height range runs along the tube's length, four long.
        ASSERT_NEAR(rMesh.m_fMaxHeight - rMesh.m_fMinHeight, 4.0f, 1e-3f);
        int nPlaced = 0;
        for (CNode* pTwig : pTwigs->GetNodes())
            nPlaced += pTwig->m_bValidPosition ? 1 : 0;
        const double fExpected = c_nTwigs * c.fShare;
        const double fTolerance = std::max(4.0 * std::sqrt(fExpected * (1.0 - c.fShare)), 1.0);
        EXPECT_NEAR(nPlaced, fExpected, fTolerance) << "placed " << nPlaced << " of " << c_nTwigs;
    }
}

// Mesh alignment of a child generator on a mesh: a placement for a child rolls the child's frame about
// the surface's normal (its third axis) toward the alignment vector, and leaves one debug frame of three
// lines; a query without the alignment flag, or a generator without alignment, keeps the face frame.
// A UV-range mask on a mesh reads the texture coordinates of the placed point itself. The tube's v runs
// with its height (v = y), so a v window is a height band along the mesh.
TEST(BranchMeshChildren, AUvRangeMaskReadsTheTextureCoordinatesAtThePoint)
{
    SMeshTree tree(EHost::eRoot);
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 1, "Twigs");
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    const EyeVec3 Y = rMesh.m_matMesh.GetRow(1).Normalized();
    CAssets* pAssets = tree.model.GetAssets();
    pAssets->GetMasks()[pAssets->AddMask("Band", 73)].m_eType = 1;
    pTwigs->DropMask(73);
    struct SCase
    {
        const char* szName;
        float fMinV, fMaxV;
        bool bExclusive;
        float fLow, fHigh; // the accepted band of v
    };
    const SCase aCases[] = {
        {"upper half", 0.5f, 1.0f, false, 0.5f, 1.0f},
        {"upper half, exclusive", 0.5f, 1.0f, true, 0.0f, 0.5f},
        {"a band in the middle", 0.25f, 0.6f, false, 0.25f, 0.6f},
        {"the whole square, exclusive", 0.0f, 1.0f, true, 2.0f, 2.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CAssets::SMask& rMask = *pAssets->GetMask(73);
        rMask.m_fMinU = 0.0f;
        rMask.m_fMaxU = 1.0f;
        rMask.m_fMinV = c.fMinV;
        rMask.m_fMaxV = c.fMaxV;
        rMask.m_fFuzziness = 0.0f;
        rMask.m_bExclusive = c.bExclusive;
        int nAccepted = 0, nWrong = 0;
        const int nTries = 200;
        for (int k = 0; k < nTries; ++k)
        {
            EyeVec3 v;
            EyeMatrix3 mStart, mAttach;
            float fPath = 0.0f, fRadius = 0.0f;
            const float a = (static_cast<float>(k) + 0.5f) / static_cast<float>(nTries);
            const float b = std::fmod(0.618034f * static_cast<float>(k), 1.0f);
            if (!rMesh.AttachChild(a, b, -1, v, mStart, mAttach, fPath, fRadius, nullptr, uint32_t(k), pTwigs,
                                   false))
                continue;
            ++nAccepted;
            const float fV = (v - rMesh.m_vecStart).Dot(Y) / rMesh.m_fMeshScale;
            nWrong += fV >= c.fLow - 1e-4f && fV <= c.fHigh + 1e-4f ? 0 : 1;
        }
        EXPECT_EQ(nWrong, 0) << "of " << nAccepted;
        // The tube's faces are all alike: the accepted share is the band's share of the height.
        const float fShare = c.fHigh - c.fLow;
        if (fShare == 0.0f)
            EXPECT_EQ(nAccepted, 0);
        else
        {
            EXPECT_GT(nAccepted, static_cast<int>(nTries * fShare * 0.6f));
            EXPECT_LT(nAccepted, static_cast<int>(nTries * fShare * 1.4f) + 1);
        }
    }
}

TEST(BranchMeshChildren, MeshAlignmentRollsTheChildFrameAndLeavesADebugFrame)
{
    SMeshTree tree(EHost::eRoot);
    tree.SetBool(tree.pMeshes, "Mesh:Use actual size", false);
    tree.SetCurve(tree.pMeshes, "Mesh:Scale", 4.0f);
    CGenerator* pTwigs = tree.AddBranches(tree.pMeshes, 1, "Twigs");
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    const auto Place = [&](int k, bool bAlign, EyeVec3& v, EyeMatrix3& F)
    {
        EyeMatrix3 mAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        return rMesh.AttachChild((static_cast<float>(k) + 0.5f) / 40.0f,
                                 std::fmod(0.618034f * static_cast<float>(k), 1.0f), -1, v, F, mAttach, fPath,
                                 fRadius, nullptr, uint32_t(k), pTwigs, bAlign);
    };
    EyeProperty* pAlignment = pTwigs->FindProperty("Generation:Shared:Mesh alignment");
    ASSERT_NE(pAlignment, nullptr);
    const EyeVec3 vTarget(1.0f, 0.0f, 0.0f);
    int nRolled = 0;
    for (int k = 0; k < 40; ++k)
    {
        SCOPED_TRACE(k);
        EyeVec3 vPlain, vAligned, vUnflagged;
        EyeMatrix3 FPlain, FAligned, FUnflagged;
        pAlignment->SetInt(0);
        ASSERT_TRUE(Place(k, true, vPlain, FPlain));
        pAlignment->SetInt(7);
        ASSERT_TRUE(Place(k, false, vUnflagged, FUnflagged));
        ASSERT_TRUE(Place(k, true, vAligned, FAligned));
        EXPECT_NEAR((vAligned - vPlain).Length(), 0.0f, 1e-5f);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR((FUnflagged.GetRow(r) - FPlain.GetRow(r)).Length(), 0.0f, 1e-5f);
        // The roll keeps the normal and brings the second axis onto the target's component across the normal.
        const EyeVec3 n = FPlain.GetRow(2);
        EXPECT_NEAR((FAligned.GetRow(2) - n).Length(), 0.0f, 1e-4f);
        const EyeVec3 vAcross = vTarget - n * vTarget.Dot(n);
        if (vAcross.Length() < 0.1f)
            continue;
        EXPECT_NEAR(FAligned.GetRow(1).Dot(vAcross.Normalized()), 1.0f, 1e-3f);
        nRolled += FPlain.GetRow(1).Dot(vAcross.Normalized()) < 0.99f ? 1 : 0;
        ASSERT_EQ(rMesh.m_sDebug.m_vLines.size(), 3u);
        EXPECT_NEAR((rMesh.m_sDebug.m_vLines[0].m_vStart - vAligned).Length(), 0.0f, 1e-5f);
    }
    EXPECT_GT(nRolled, 5) << "the face frames are not already aligned";
}
