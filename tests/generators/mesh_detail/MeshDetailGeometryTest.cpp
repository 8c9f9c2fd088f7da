// The mesh detail's geometry on a trunk: the mesh placed at its spot with its scale, offset and rotation,
// the sinking that hides its open edges in the trunk, the vertex-alpha blend and the interior strips, the
// placeholder box, the GPU batches, the export batch and the OBJ export read back by Assimp, and the
// recompute after an edit.

#include "generators/mesh_detail/MeshDetailNode.h"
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

namespace
{
constexpr int32_t c_nMaterial = 3;
constexpr int32_t c_nMesh = 50;

// A tent over the unit square of the xz plane: a 3 x 3 grid whose middle vertex stands 0.5 up, facing +y.
// Its eight border vertices are the ends of its open edges; the middle one is vertex 4.
SMeshData MakeTent()
{
    SMeshData d;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
        {
            SMeshVertex v;
            v.m_vPosition = EyeVec3(0.5f * static_cast<float>(i - 1), (i == 1 && k == 1) ? 0.5f : 0.0f,
                                    0.5f * static_cast<float>(k - 1));
            v.m_vNormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
            v.m_vTexCoords = EyeVec2(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(k));
            // Only the corners are marked, in green at exactly one half; nothing is marked in blue.
            v.m_vColor = EyeVec3(0.0f, (i != 1 && k != 1) ? 0.5f : 0.49f, 0.0f);
            d.m_vVertices.push_back(v);
        }
    for (uint32_t k = 0; k < 2; ++k)
        for (uint32_t i = 0; i < 2; ++i)
        {
            const uint32_t a = 3 * k + i;
            for (uint32_t n : {a, a + 3, a + 1, a + 1, a + 3, a + 4})
                d.m_vIndices.push_back(n);
        }
    d.m_cExtents = EyeBounds(EyeVec3(-0.5f, 0.0f, -0.5f), EyeVec3(0.5f, 0.5f, 0.5f));
    return d;
}

bool IsBorder(uint32_t i)
{
    return i != 4;
}

// The application stand-in that gives the generators their material-list cells, made before the model.
struct SDetailApp
{
    KindRowsTest::CKindRowsApp m_cApp;
};

// A trunk 10 long and of radius 1 standing up, with one mesh detail of the tent on it.
struct SDetailTree : SDetailApp, BranchTest::SBranchModel
{
    explicit SDetailTree(bool bWithMesh = true)
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        pDetails = AddGeneratorOf<CMeshDetailNode>(pTrunks, "Details");
        FixSeeds(pDetails);
        SetCurve(pDetails, "Generation:Frequency", 1.0f);
        if (!bWithMesh)
            return;
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Bark patch", c_nMaterial);
        const unsigned nIndex = pAssets->AddMesh("Tent", c_nMesh);
        SMeshInfo& rMesh = pAssets->GetMeshes()[nIndex];
        rMesh.m_vLods.assign(1, MakeTent());
        rMesh.m_fScale = 1.0f;
        // The tent is the material's mesh; the list's cells offer the library's materials, as after an
        // import, and its mesh cell keeps the code for the material's own mesh.
        SetMaterialCutoutMesh(pAssets, c_nMaterial, c_nMesh, false);
        model.RefreshMaterialChoices(true, true);
        UseMaterial(c_nMaterial);
    }
    void UseMaterial(int32_t nMaterial)
    {
        EyeMultiProperty* pList = GetMaterialListProperty(pDetails, CMeshDetailNode::eMaterial);
        ASSERT_NE(pList, nullptr);
        ASSERT_FALSE(pList->GetRow(0).empty());
        pList->GetRow(0).at(0)->SetInt(nMaterial);
        ASSERT_EQ(pList->GetRow(0).at(0)->GetInt(), nMaterial);
        pDetails->EyePropertyContainer::Update();
    }
    CMeshDetailNode& Detail() const { return *static_cast<CMeshDetailNode*>(pDetails->GetNodes().at(0)); }
    CBranchNode* Trunk() const { return static_cast<CBranchNode*>(pTrunks->GetNodes().at(0)); }
    // Whether a point lies in the trunk or within fTolerance outside it: a ray from just inside along the
    // direction finds the surface.
    bool InsideTrunk(const EyeVec3& p, const EyeVec3& vOut, float fTolerance) const
    {
        SRayHit sHit;
        return Trunk()->IntersectRayUnlimited(p - vOut * fTolerance, vOut, sHit);
    }
    CGenerator* pDetails = nullptr;
};

EyeVec3 ToFrame(const EyeMatrix3& m, const EyeVec3& v)
{
    return m.GetRow(0) * v.x + m.GetRow(1) * v.y + m.GetRow(2) * v.z;
}

void ExpectNear(const EyeVec3& a, const EyeVec3& b, float fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
} // namespace

TEST(MeshDetailGeometry, UnattachedMeshSitsAtItsSpotWithScaleAndOffset)
{
    SDetailTree tree;
    tree.SetInt(tree.pDetails, "Placement:Attach:Style", 0);
    tree.SetCurve(tree.pDetails, "Mesh:Scale:Absolute", 2.0f);
    tree.SetCurve(tree.pDetails, "Placement:Attach:Offset", 0.25f);
    ASSERT_TRUE(tree.Compute());
    CMeshDetailNode& rDetail = tree.Detail();
    ASSERT_TRUE(rDetail.m_bValidPosition);
    ASSERT_TRUE(rDetail.m_bHasSkin);
    const CSkin& rMesh = rDetail.m_sLod0.m_cMesh;
    ASSERT_EQ(rDetail.m_nMaterial, c_nMaterial);
    ASSERT_EQ(rDetail.m_nMesh, c_nMesh);
    ASSERT_EQ(rMesh.m_uiNumVertices, 9u);
    ASSERT_EQ(rMesh.m_uiNumIndices, 24u);
    EXPECT_FLOAT_EQ(rDetail.m_fMeshScale, 2.0f);
    // The spot is on the trunk's surface (radius 1 about its axis).
    const EyeVec3& P = rDetail.m_vecStart;
    EXPECT_TRUE(tree.InsideTrunk(P, rDetail.m_matStartFrame.GetRow(1), 1e-3f));
    EXPECT_FALSE(tree.InsideTrunk(P + rDetail.m_matStartFrame.GetRow(1) * 0.05f,
                                  rDetail.m_matStartFrame.GetRow(1), 1e-3f));
    const SMeshData sTent = MakeTent();
    const EyeVec3 O = rDetail.m_matStartFrame.GetRow(1) * (2.0f * 0.25f);
    const EyeBounds cBox = rDetail.GetBoundingBox();
    for (uint32_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const SSkinVertex& v = rMesh.m_pVertices[i];
        ExpectNear(v.m_vPosition,
                   P + O + ToFrame(rDetail.m_matStartFrame, sTent.m_vVertices[i].m_vPosition * 2.0f), 1e-4f);
        ExpectNear(v.m_vNormal, rDetail.m_matStartFrame.GetRow(1), 1e-5f);
        EXPECT_EQ(v.m_fLodDataW, 1.0f);
        EXPECT_FLOAT_EQ(v.m_vTexCoords.x, sTent.m_vVertices[i].m_vTexCoords.x);
        EXPECT_FLOAT_EQ(v.m_vTexCoords.y, sTent.m_vVertices[i].m_vTexCoords.y);
        EXPECT_TRUE(v.m_vPosition.x >= cBox.vMin.x - 1e-5f && v.m_vPosition.x <= cBox.vMax.x + 1e-5f &&
                    v.m_vPosition.y >= cBox.vMin.y - 1e-5f && v.m_vPosition.y <= cBox.vMax.y + 1e-5f);
    }
    EXPECT_EQ(rDetail.m_sLod0.m_cStrips.m_uiNumVertices, 0u);
    EXPECT_FALSE(rDetail.m_bVertexBlend);
}

TEST(MeshDetailGeometry, RotationsAreFractionsOfATurnAndAFlatMeshIsTurnedUpright)
{
    // The same tent turned a quarter about X: every offset from the spot turns by 90 degrees.
    SDetailTree plain;
    plain.SetInt(plain.pDetails, "Placement:Attach:Style", 0);
    ASSERT_TRUE(plain.Compute());
    SDetailTree turned;
    turned.SetInt(turned.pDetails, "Placement:Attach:Style", 0);
    turned.SetCurve(turned.pDetails, "Placement:Rotation:X", 0.25f);
    ASSERT_TRUE(turned.Compute());
    const CMeshDetailNode& a = plain.Detail();
    const CMeshDetailNode& b = turned.Detail();
    ASSERT_EQ(a.m_sLod0.m_cMesh.m_uiNumVertices, 9u);
    ASSERT_EQ(b.m_sLod0.m_cMesh.m_uiNumVertices, 9u);
    const EyeVec3 vA = a.m_sLod0.m_cMesh.m_pVertices[4].m_vPosition - a.m_vecStart;
    const EyeVec3 vB = b.m_sLod0.m_cMesh.m_pVertices[4].m_vPosition - b.m_vecStart;
    EXPECT_NEAR(vA.Length(), vB.Length(), 1e-4f);
    EXPECT_NEAR(vA.Dot(vB), 0.0f, 1e-4f);

    // A tent flat in z gets the same quarter turn (the other way) before the user's rotations.
    SDetailTree flat;
    flat.SetInt(flat.pDetails, "Placement:Attach:Style", 0);
    SMeshInfo* pMesh = flat.model.GetAssets()->GetMeshInfo(c_nMesh);
    ASSERT_NE(pMesh, nullptr);
    for (SMeshVertex& v : pMesh->m_vLods[0].m_vVertices)
        std::swap(v.m_vPosition.y, v.m_vPosition.z);
    pMesh->m_vLods[0].m_cExtents = EyeBounds(EyeVec3(-0.5f, -0.5f, 0.0f), EyeVec3(0.5f, 0.5f, 0.0f));
    ASSERT_TRUE(flat.Compute());
    const CMeshDetailNode& c = flat.Detail();
    ASSERT_EQ(c.m_sLod0.m_cMesh.m_uiNumVertices, 9u);
    const EyeVec3 vC = c.m_sLod0.m_cMesh.m_pVertices[4].m_vPosition - c.m_vecStart;
    EXPECT_NEAR(vC.Length(), vA.Length(), 1e-4f);
    EXPECT_NEAR(std::fabs(vC.Dot(vA)), vA.Length() * vA.Length(), 1e-3f);
}

TEST(MeshDetailGeometry, SinkingHidesTheChosenEdgesInTheTrunk)
{
    struct SCase
    {
        const char* szName;
        int32_t nStyle;
        int32_t nEdges;
        bool bBordersHidden; // every border vertex inside the trunk
        bool bCornersHidden;
        float fScale = 1.5f;
        bool bDiscarded = false; // an edge found no trunk below it
    };
    const SCase aCases[] = {
        {"not attached", 0, 0, false, false},
        {"open edges", 1, 0, true, true},
        // On the round trunk the corners lie as far out as the middles of two borders.
        {"green corners", 2, 2, true, true},
        {"nothing marked blue", 2, 3, false, false},
        // A tent wider than the trunk: its side edges hang past the trunk.
        {"wide, edges past the trunk discard it", 1, 0, false, false, 5.0f, true},
        {"wide, edges past the trunk are ignored", 2, 0, false, false, 5.0f, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SDetailTree tree;
        tree.SetInt(tree.pDetails, "Placement:Attach:Style", c.nStyle);
        tree.SetInt(tree.pDetails, "Placement:Attach:Edges source", c.nEdges);
        tree.SetCurve(tree.pDetails, "Mesh:Scale:Absolute", c.fScale);
        ASSERT_TRUE(tree.Compute());
        CMeshDetailNode& rDetail = tree.Detail();
        tree.pDetails->ResizeGeometryBatches(2);
        for (int nRow : {0, 1})
            tree.pDetails->m_vGeometryBatches[nRow].resize(1);
        rDetail.SetLodCount(2);
        rDetail.ComputeLod(0);
        rDetail.ComputeLod(1);
        std::vector<CSkin*> vSkins, vBatches;
        rDetail.CollectSkins(0, vSkins, true);
        rDetail.CollectGeometryBatches(1, vBatches);
        CExportContext cContext(&tree.model, SExportOptions());
        rDetail.CollectExportBatches(&cContext);
        rDetail.m_bGeometryUploaded = false;
        rDetail.UploadGeometry(0, 0, 0, 1, true);
        if (c.bDiscarded)
        {
            // Nothing of the detail is left to show, upload or export, at any level.
            EXPECT_FALSE(rDetail.m_bValidPosition);
            EXPECT_FALSE(rDetail.m_bHasSkin);
            EXPECT_TRUE(rDetail.m_sLod0.m_bRemoved);
            EXPECT_EQ(rDetail.m_sLod0.m_cMesh.m_uiNumVertices, 0u);
            ASSERT_NE(rDetail.GetLevel(1), nullptr);
            EXPECT_TRUE(rDetail.GetLevel(1)->m_bRemoved);
            EXPECT_TRUE(vSkins.empty());
            EXPECT_TRUE(vBatches.empty());
            EXPECT_TRUE(cContext.m_vBatches.empty());
            EXPECT_FALSE(rDetail.m_bGeometryUploaded);
            continue;
        }
        ASSERT_TRUE(rDetail.m_bValidPosition);
        EXPECT_FALSE(vSkins.empty());
        EXPECT_FALSE(vBatches.empty());
        EXPECT_EQ(cContext.m_vBatches.size(), 1u);
        EXPECT_TRUE(rDetail.m_bGeometryUploaded);
        const CSkin& rMesh = rDetail.m_sLod0.m_cMesh;
        ASSERT_EQ(rMesh.m_uiNumVertices, 9u);
        const EyeVec3 U = rDetail.m_matStartFrame.GetRow(1);
        bool bBorders = true, bCorners = true;
        for (uint32_t i = 0; i < 9; ++i)
        {
            const bool bInside = tree.InsideTrunk(rMesh.m_pVertices[i].m_vPosition, U, 1e-3f);
            if (IsBorder(i))
                bBorders = bBorders && bInside;
            if (i == 0 || i == 2 || i == 6 || i == 8)
                bCorners = bCorners && bInside;
        }
        EXPECT_EQ(bBorders, c.bBordersHidden);
        EXPECT_EQ(bCorners, c.bCornersHidden);
        // The tip still stands out of the trunk.
        EXPECT_FALSE(tree.InsideTrunk(rMesh.m_pVertices[4].m_vPosition + U * 0.01f, U, 1e-3f));
    }
}

TEST(MeshDetailGeometry, VertexAlphaBlendAndInteriorStrips)
{
    struct SCase
    {
        const char* szName;
        int32_t nVertexStyle;
        float fDistance;
        bool bBlend;
        bool bStrips;
    };
    const SCase aCases[] = {
        {"no blend", 0, 0.5f, false, false},
        {"alpha without distance", 1, 0.0f, false, false},
        {"alpha", 1, 0.5f, true, false},
        {"alpha and strips", 2, 0.5f, true, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SDetailTree tree;
        tree.SetInt(tree.pDetails, "Blend:Vertex:Style", c.nVertexStyle);
        tree.SetCurve(tree.pDetails, "Blend:Vertex:Distance", c.fDistance);
        tree.SetCurve(tree.pDetails, "Mesh:Scale:Absolute", 1.5f);
        ASSERT_TRUE(tree.Compute());
        CMeshDetailNode& rDetail = tree.Detail();
        ASSERT_TRUE(rDetail.m_bValidPosition);
        EXPECT_EQ(rDetail.m_bVertexBlend, c.bBlend);
        const CSkin& rMesh = rDetail.m_sLod0.m_cMesh;
        float fMin = 1.0f;
        for (uint32_t i = 0; i < rMesh.m_uiNumVertices; ++i)
            fMin = std::min(fMin, rMesh.m_pVertices[i].m_fLodDataW);
        // The border lies in the trunk (weight 1 on a decaying curve), the tip beyond the distance.
        EXPECT_EQ(fMin < 1.0f, c.bBlend);
        const CSkin& rStrips = rDetail.m_sLod0.m_cStrips;
        EXPECT_EQ(rStrips.m_uiNumIndices > 0, c.bStrips);
        EXPECT_TRUE(BranchTest::IndicesInside(rStrips));
        EXPECT_LE(rStrips.m_uiNumIndices, rMesh.m_uiNumIndices);

        // The GPU batches: the mesh as blend geometry when it blended, the strips always.
        tree.pDetails->ResizeGeometryBatches(1);
        tree.pDetails->m_vGeometryBatches[0].resize(1);
        rDetail.m_bGeometryUploaded = false;
        rDetail.UploadGeometry(0, 0, 0, 1, false);
        EXPECT_TRUE(rDetail.m_bGeometryUploaded);
        EXPECT_NE(rDetail.m_sLod0.m_cMesh.m_pBatch, nullptr);
    }
}

TEST(InterpolatePackedColor, BlendsEachChannelWithRounding)
{
    struct SCase
    {
        uint32_t c1, c2, c3;
        float w1, w2;
        uint32_t uiExpected;
    };
    const SCase aCases[] = {
        {0xFF0000FFu, 0x00FF0000u, 0x0000FF00u, 1.0f, 0.0f, 0xFF0000FFu},
        {0xFF0000FFu, 0x00FF0000u, 0x0000FF00u, 0.0f, 0.0f, 0x0000FF00u},
        // 255 / 2 = 127.5 rounds up; 10 x 0.25 + 20 x 0.25 + 30 x 0.5 = 22.5 rounds up.
        {0x000000FFu, 0x00000000u, 0x00000000u, 0.5f, 0.5f, 0x00000080u},
        {0x0A0A0A0Au, 0x14141414u, 0x1E1E1E1Eu, 0.25f, 0.25f, 0x17171717u},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(InterpolatePackedColor(c.c1, c.c2, c.c3, c.w1, c.w2), c.uiExpected)
            << std::hex << c.uiExpected;
}

TEST(MeshDetailGeometry, AMaterialWithoutAMeshGivesTheBoxAndSaysSo)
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
        SDetailTree tree(false);
        if (c.bMaterial)
        {
            tree.model.GetAssets()->AddMaterial("Bare", c_nMaterial);
            tree.model.RefreshMaterialChoices(true, true);
            tree.UseMaterial(c_nMaterial);
        }
        ASSERT_TRUE(tree.Compute());
        CMeshDetailNode& rDetail = tree.Detail();
        EXPECT_EQ(rDetail.m_nMaterial, c.bMaterial ? c_nMaterial : 0);
        EXPECT_EQ(rDetail.m_sLod0.m_cMesh.m_uiNumVertices, 24u);
        EXPECT_EQ(BranchTest::HasMessage(tree.pDetails, &rDetail, 67), c.bMessage);
    }
}

TEST(MeshDetailGeometry, WithoutAMeshAPlaceholderBoxIsBuiltAndExported)
{
    SDetailTree tree(false);
    tree.SetCurve(tree.pDetails, "Mesh:Scale:Absolute", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CMeshDetailNode& rDetail = tree.Detail();
    ASSERT_TRUE(rDetail.m_bHasSkin);
    const CSkin& rBox = rDetail.m_sLod0.m_cMesh;
    ASSERT_EQ(rBox.m_uiNumVertices, 24u);
    ASSERT_EQ(rBox.m_uiNumIndices, 36u);
    EXPECT_TRUE(BranchTest::IndicesInside(rBox));
    // Every corner lies within half the edge of the spot sideways and up to an edge along the third axis.
    const EyeMatrix3& m = rDetail.m_matStartFrame;
    for (uint32_t i = 0; i < 24; ++i)
    {
        const EyeVec3 d = rBox.m_pVertices[i].m_vPosition - rDetail.m_vecStart;
        EXPECT_NEAR(std::fabs(d.Dot(m.GetRow(0))), 0.25f, 1e-4f);
        EXPECT_NEAR(std::fabs(d.Dot(m.GetRow(1))), 0.25f, 1e-4f);
        const float z = d.Dot(m.GetRow(2));
        EXPECT_TRUE(std::fabs(z) < 1e-4f || std::fabs(z - 0.5f) < 1e-4f) << z;
        // Each face's normal points away from the box's middle.
        EXPECT_GT(rBox.m_pVertices[i].m_vNormal.Dot(d - m.GetRow(2) * 0.25f), 0.0f);
    }
    CExportContext cContext(&tree.model, SExportOptions());
    rDetail.CollectExportBatches(&cContext);
    ASSERT_EQ(cContext.m_vBatches.size(), 1u);
    EXPECT_EQ(cContext.m_vBatches[0].m_pSkin, &rDetail.m_sLod0.m_cMesh);
    EXPECT_EQ(cContext.m_vBatches[0].m_nPart, 1);
}

TEST(MeshDetailGeometry, ExportBatchAndTheObjFileHoldTheMesh)
{
    SDetailTree tree;
    ASSERT_TRUE(tree.Compute());
    CMeshDetailNode& rDetail = tree.Detail();
    {
        SExportOptions sOptions;
        sOptions.m_bSelectedOnly = true;
        CExportContext cContext(&tree.model, sOptions);
        rDetail.CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
        tree.pDetails->SetSelected(true);
        rDetail.CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 1u);
        EXPECT_EQ(cContext.m_vBatches[0].m_nMaterial, c_nMaterial);
        EXPECT_EQ(cContext.m_vBatches[0].m_eGeometryType, eExportBranches);
        tree.pDetails->SetSelected(false);
    }
    // A removed level is not exported.
    rDetail.m_sLod0.m_bRemoved = true;
    {
        CExportContext cContext(&tree.model, SExportOptions());
        rDetail.CollectExportBatches(&cContext);
        EXPECT_TRUE(cContext.m_vBatches.empty());
    }
    rDetail.m_sLod0.m_bRemoved = false;

    const uint32_t uiTrunk = tree.Trunk()->GetSkin(0, 0)->m_uiNumIndices / 3;
    QTemporaryDir cFolder;
    const QString strObj = cFolder.filePath("details.obj");
    TAtlasAdjustments mapAdjustments;
    ASSERT_TRUE(
        CExportManager::Instance()->ExportTree(&tree.model, SExportOptions(), strObj, mapAdjustments));
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    unsigned uiRead = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        uiRead += pScene->mMeshes[i]->mNumFaces;
    EXPECT_EQ(uiRead, uiTrunk + 8u);
}

TEST(MeshDetailGeometry, AnEditOfTheScaleRebuildsTheDetailAndLeavesTheTrunk)
{
    SDetailTree tree;
    ASSERT_TRUE(tree.Compute());
    const float fBefore = tree.Detail().GetBoundingBox().GetSize().Length();
    const int32_t nTrunkMarker = tree.Trunk()->m_nComputeMarker;
    tree.SetCurve(tree.pDetails, "Mesh:Scale:Absolute", 3.0f);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_NEAR(tree.Detail().GetBoundingBox().GetSize().Length(), 3.0f * fBefore, 1e-3f);
    EXPECT_EQ(tree.Trunk()->m_nComputeMarker, nTrunkMarker);
}

TEST(MeshDetailGeometry, TheVertexEditorSeesOneMainMesh)
{
    SDetailTree tree;
    ASSERT_TRUE(tree.Compute());
    CMeshDetailNode& rDetail = tree.Detail();
    EXPECT_EQ(rDetail.GetVertexEditSkinCount(), 1);
    EXPECT_EQ(rDetail.GetVertexEditSkinName(0), "Main");
    EXPECT_EQ(rDetail.GetVertexEditSkinName(1), "Error");
    EXPECT_EQ(rDetail.GetSkin(0, 0), &rDetail.m_sLod0.m_cMesh);
    EXPECT_EQ(rDetail.GetSkin(0, 1), nullptr);
}

TEST(MeshDetailGeometry, ALevelTheParentLeavesShrinksLevelZeroIntoThePlacement)
{
    struct SCase
    {
        const char* szName;
        bool bParentRemoves;
    };
    const SCase aCases[] = {{"kept", false}, {"dropped by the trunk", true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SDetailTree tree;
        ASSERT_TRUE(tree.Compute());
        CMeshDetailNode& rDetail = tree.Detail();
        CBranchNode* pTrunk = tree.Trunk();
        pTrunk->SetLodCount(3);
        ASSERT_NE(pTrunk->GetLodRecord(1), nullptr);
        if (c.bParentRemoves)
            pTrunk->GetLodRecord(1)->m_uFlags |= 1u;
        ASSERT_EQ(pTrunk->IsLodDegenerate(1), c.bParentRemoves);
        rDetail.SetLodCount(3);
        rDetail.ComputeLod(0);
        rDetail.ComputeLod(1);
        SMeshDetailLod* pLevel = rDetail.GetLevel(1);
        ASSERT_NE(pLevel, nullptr);
        EXPECT_EQ(rDetail.GetLevel(3), nullptr);
        EXPECT_EQ(pLevel->m_bRemoved, c.bParentRemoves);
        // The lower level is built from the mesh either way.
        EXPECT_EQ(pLevel->m_cMesh.m_uiNumVertices, 9u);
        const CSkin& rLevel0 = rDetail.m_sLod0.m_cMesh;
        for (uint32_t i = 0; i < rLevel0.m_uiNumVertices; ++i)
            ExpectNear(rLevel0.m_pVertices[i].m_vLodPosition,
                       c.bParentRemoves ? rDetail.m_vPlacement : rLevel0.m_pVertices[i].m_vPosition, 1e-6f);
        // A removed level is not uploaded, and the node is not marked uploaded for it.
        tree.pDetails->ResizeGeometryBatches(2);
        tree.pDetails->m_vGeometryBatches[1].resize(1);
        rDetail.m_bGeometryUploaded = false;
        rDetail.UploadGeometry(0, 1, 0, 1, false);
        EXPECT_EQ(rDetail.m_bGeometryUploaded, !c.bParentRemoves);
    }
}

TEST(MeshDetailGeometry, HiddenDetailsAreNeverCollectedAndIsolatedOnesOnlyWhenAskedFor)
{
    SDetailTree tree;
    ASSERT_TRUE(tree.Compute());
    LevelCollectionTest::ExpectCollectedOnlyWhenShown(tree.Detail());
}
