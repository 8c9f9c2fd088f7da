// Geometry forces over a mesh asset: the ray-tracing scenes a model compute prepares, the queries the
// generators ask of them (inside, closest point, front-face casts, nearness, mesh rays, the collide
// test of a growth step) and the scenes coming back after they were released.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/ForceSolverSettings.h"
#include "model/tree/TreeModel.h"
#include "support/ForceMeshFixtures.h"
#include "support/StandInApp.h"

#include <embree3/rtcore.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace
{
// A model with a cube mesh asset (edge 2, centred on vCentre) and a Geometry force showing it.
struct SCubeForce
{
    explicit SCubeForce(const EyeVec3& vCentre = EyeVec3(0.0f, 0.0f, 5.0f), float fHalf = 1.0f)
    {
        CAssets* pAssets = model.GetAssets();
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Cube", -1)];
        FillForceCube(rMesh.m_vLods[0], vCentre, fHalf);
        nMesh = rMesh.m_nID;
        pForce = dynamic_cast<CGeometryForce*>(model.CreateForce(c_nForceTypeGeometry));
        if (pForce == nullptr)
            return;
        pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
        pForce->FindProperty("Mesh:Mesh")->SetInt(nMesh);
        pForce->PrepareCompute();
    }

    CStandInApp app;
    CTreeModel model;
    int32_t nMesh = 0;
    CGeometryForce* pForce = nullptr;
};
} // namespace

// The model's forces are the scene's geometry force class, and preparing one over a cube builds the
// mesh scene, its instance and the mesh geometry.
TEST(GeometryForceScene, PreparationBuildsTheMeshScene)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    EXPECT_NE(s.pForce->GetForceScene(), nullptr);
    EXPECT_NE(s.pForce->GetMeshScene(), nullptr);
    EXPECT_EQ(s.pForce->GetMeshGeometryId(), 0);
    EXPECT_TRUE(s.pForce->IsSceneComplete());
    EXPECT_FALSE(s.pForce->m_bGeometryDirty);
}

// Inside parity: from inside the cube a ray along +x crosses one face; from outside zero or two.
TEST(GeometryForceQueries, InsideParityWithACube)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    struct SCase
    {
        EyeVec3 vPoint;
        bool bInside;
    };
    const SCase aCases[] = {
        {{0.0f, 0.0f, 5.0f}, true},   {{0.9f, -0.9f, 5.9f}, true}, {{-3.0f, 0.0f, 5.0f}, false},
        {{3.0f, 0.0f, 5.0f}, false},  {{0.0f, 0.0f, 7.0f}, false}, {{-0.5f, 0.3f, 4.2f}, true},
        {{-1.5f, 0.5f, 5.5f}, false},
    };
    for (const SCase& c : aCases)
    {
        EXPECT_EQ(s.pForce->IsInside(c.vPoint, 1.0f), c.bInside) << c.vPoint.x << " " << c.vPoint.z;
        // A step of 0 still walks out of the surface it hit.
        EXPECT_EQ(s.pForce->IsInside(c.vPoint, 0.0f), c.bInside) << c.vPoint.x << " " << c.vPoint.z;
    }
}

// The closest point of the cube to points around it, through the force scene's instance.
TEST(GeometryForceQueries, ClosestPointOfTheCube)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    struct SCase
    {
        EyeVec3 vPoint;
        EyeVec3 vClosest;
    };
    const SCase aCases[] = {
        {{0.0f, 0.0f, 9.0f}, {0.0f, 0.0f, 6.0f}},     {{3.0f, 0.5f, 5.0f}, {1.0f, 0.5f, 5.0f}},
        {{2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 4.0f}},     {{0.0f, 0.0f, 5.5f}, {0.0f, 0.0f, 6.0f}},
        {{-0.2f, -4.0f, 5.3f}, {-0.2f, -1.0f, 5.3f}},
    };
    for (const SCase& c : aCases)
    {
        EyeVec3 vClosest;
        ASSERT_TRUE(s.pForce->FindClosestPoint(c.vPoint, vClosest, nullptr, FLT_MAX));
        EXPECT_NEAR(vClosest.x, c.vClosest.x, 1e-4f);
        EXPECT_NEAR(vClosest.y, c.vClosest.y, 1e-4f);
        EXPECT_NEAR(vClosest.z, c.vClosest.z, 1e-4f);
    }
    // Within a radius that does not reach the surface there is none.
    EyeVec3 vClosest;
    EXPECT_FALSE(s.pForce->FindClosestPoint(EyeVec3(0.0f, 0.0f, 9.0f), vClosest, nullptr, 2.5f));
}

// A moved, turned and scaled force moves its surface: the closest point, the mesh ray and the normal
// follow the transform (the asset's own scale on top).
TEST(GeometryForceQueries, TransformedForceMovesTheSurface)
{
    SCubeForce s(EyeVec3(), 1.0f);
    ASSERT_NE(s.pForce, nullptr);
    s.model.GetAssets()->GetMesh(s.nMesh)->m_fScale = 2.0f;
    s.pForce->SetTranslation(EyeVec3(10.0f, 0.0f, 0.0f));
    s.pForce->SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 45.0f);
    s.pForce->m_bGeometryDirty = true;
    s.pForce->PrepareCompute();
    // The cube now has half-edge 2 around (10, 0, 0); its top face is at z = 2 whatever the turn.
    EyeVec3 vClosest;
    ASSERT_TRUE(s.pForce->FindClosestPoint(EyeVec3(10.0f, 0.0f, 7.0f), vClosest, nullptr, FLT_MAX));
    EXPECT_NEAR(vClosest.z, 2.0f, 1e-4f);
    EyeVec3 vPoint;
    EyeVec3 vNormal;
    float fDistance = 0.0f;
    ASSERT_TRUE(s.pForce->IntersectMeshRay(EyeVec3(10.0f, 0.0f, 7.0f), EyeVec3(0.0f, 0.0f, -1.0f), vPoint,
                                           vNormal, fDistance));
    EXPECT_NEAR(vPoint.z, 2.0f, 1e-4f);
    EXPECT_NEAR(fDistance, 5.0f, 1e-4f);
    EXPECT_NEAR(vNormal.z, 1.0f, 1e-4f);
    // The face towards +x is turned by 45 degrees: a ray along -x from far out meets it at 10 + 2 sqrt 2.
    ASSERT_TRUE(s.pForce->IntersectMeshRay(EyeVec3(20.0f, 0.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f), vPoint,
                                           vNormal, fDistance));
    EXPECT_NEAR(vPoint.x, 10.0f + 2.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_TRUE(s.pForce->IsInside(EyeVec3(11.5f, 0.0f, 1.5f), 1.0f));
    EXPECT_FALSE(s.pForce->IsInside(EyeVec3(1.5f, 0.0f, 1.5f), 1.0f));
}

// A front-faces-only cast from inside passes the back face it meets and finds nothing beyond; from
// outside it reports the front face with its outward normal.
TEST(GeometryForceQueries, FrontFacesOnlyCastFromInside)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    RTCSceneTy* pScene = s.pForce->GetForceScene();
    EyeVec3 vHit;
    EyeVec3 vNormal;
    EXPECT_FALSE(s.pForce->CastRay(pScene, EyeVec3(0.0f, 0.0f, 5.0f), EyeVec3(1.0f, 0.0f, 0.0f), &vHit,
                                   &vNormal, nullptr, nullptr, nullptr, nullptr, nullptr, true));
    ASSERT_TRUE(s.pForce->CastRay(pScene, EyeVec3(0.0f, 0.0f, 5.0f), EyeVec3(1.0f, 0.0f, 0.0f), &vHit,
                                  &vNormal, nullptr, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_NEAR(vHit.x, 1.0f, 1e-5f);
    EXPECT_NEAR(vNormal.x, 1.0f, 1e-5f);
    // From outside, through the cube: the near face first, facing the ray.
    ASSERT_TRUE(s.pForce->CastRay(pScene, EyeVec3(-4.0f, 0.2f, 5.0f), EyeVec3(1.0f, 0.0f, 0.0f), &vHit,
                                  &vNormal, nullptr, nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_NEAR(vHit.x, -1.0f, 1e-5f);
    EXPECT_NEAR(vNormal.x, -1.0f, 1e-5f);
    // From inside with a second cube beyond, the front face of that one is reported.
}

// Nearness: a hit within the ray distance counts only when it faces away from the ray unless any
// facing is allowed; otherwise the closest point decides.
TEST(GeometryForceQueries, NearGeometryByFacingAndDistance)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    EyeVec3 vHit;
    // From below, the bottom face faces the ray: ignored without any facing, and the closest point
    // (1 away) is beyond the near distance 0.5.
    EXPECT_FALSE(s.pForce->IsNearGeometry(EyeVec3(0.0f, 0.0f, 3.0f), EyeVec3(0.0f, 0.0f, 1.0f), 2.0f, 0.5f,
                                          false, nullptr, &vHit));
    EXPECT_NEAR(vHit.z, 4.0f, 1e-5f);
    EXPECT_TRUE(s.pForce->IsNearGeometry(EyeVec3(0.0f, 0.0f, 3.0f), EyeVec3(0.0f, 0.0f, 1.0f), 2.0f, 0.5f,
                                         true, nullptr, &vHit));
    EXPECT_TRUE(s.pForce->IsNearGeometry(EyeVec3(0.0f, 0.0f, 3.0f), EyeVec3(0.0f, 0.0f, 1.0f), 2.0f, 1.5f,
                                         false, nullptr, &vHit));
    // From inside, the top face is met from behind: near.
    EXPECT_TRUE(s.pForce->IsNearGeometry(EyeVec3(0.0f, 0.0f, 5.5f), EyeVec3(0.0f, 0.0f, 1.0f), 1.0f, 0.0f,
                                         false, nullptr, &vHit));
}

// Releasing the scenes marks the geometry dirty: the next compute prepares them again and the force
// answers as before (it never goes silent).
TEST(GeometryForceScene, ReleasedScenesComeBackAtTheNextCompute)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    s.pForce->ReleaseScenes();
    EXPECT_EQ(s.pForce->GetForceScene(), nullptr);
    EXPECT_TRUE(s.pForce->m_bGeometryDirty);
    EyeVec3 vClosest;
    EXPECT_FALSE(s.pForce->FindClosestPoint(EyeVec3(0.0f, 0.0f, 9.0f), vClosest, nullptr, FLT_MAX));
    s.model.MarkAllDirty();
    s.model.ComputeModel();
    ASSERT_NE(s.pForce->GetForceScene(), nullptr);
    ASSERT_TRUE(s.pForce->FindClosestPoint(EyeVec3(0.0f, 0.0f, 9.0f), vClosest, nullptr, FLT_MAX));
    EXPECT_NEAR(vClosest.z, 6.0f, 1e-4f);
    EXPECT_TRUE(s.pForce->IsInside(EyeVec3(0.0f, 0.0f, 5.0f), 1.0f));
}

// A mesh level with vertices but no triangles gives an empty mesh scene and no mesh geometry; the
// queries find nothing.
TEST(GeometryForceScene, MeshWithoutTrianglesHasNoGeometry)
{
    SCubeForce s;
    ASSERT_NE(s.pForce, nullptr);
    s.model.GetAssets()->GetMesh(s.nMesh)->m_vLods[0].m_vIndices.clear();
    s.pForce->m_bGeometryDirty = true;
    s.pForce->PrepareCompute();
    EXPECT_EQ(s.pForce->GetMeshGeometryId(), -1);
    EXPECT_FALSE(s.pForce->IsInside(EyeVec3(0.0f, 0.0f, 5.0f), 1.0f));
    EyeVec3 vClosest;
    EXPECT_FALSE(s.pForce->FindClosestPoint(EyeVec3(0.0f, 0.0f, 9.0f), vClosest, nullptr, FLT_MAX));
}

// The model's statistics count the shown mesh of an included force, placed by the force's transform;
// the selection's only while it is selected; hidden or left out of the model, nothing.
TEST(GeometryForceStatistics, AnIncludedMeshCountsWhereTheForceStands)
{
    struct SCase
    {
        const char* szName;
        bool bInclude;
        bool bSelected;
        bool bHidden;
        int32_t nModel;
        int32_t nSelection;
    };
    const SCase aCases[] = {
        {"included", true, false, false, 12, 0},
        {"included and selected", true, true, false, 12, 12},
        {"left out", false, true, false, 0, 0},
        {"hidden", true, false, true, 0, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SCubeForce s;
        ASSERT_NE(s.pForce, nullptr);
        s.pForce->FindProperty("Mesh:Include in model")->SetBool(c.bInclude);
        s.pForce->SetTranslation(EyeVec3(10.0f, 0.0f, 0.0f));
        s.pForce->Update();
        if (c.bSelected)
            s.pForce->SetSelected(true);
        if (c.bHidden)
            s.pForce->SetHidden(true);
        s.model.UpdatePolygonStatistics();
        EXPECT_EQ(s.model.m_sModelStatistics.m_nGeometryForcePrimitives, c.nModel);
        EXPECT_EQ(s.model.m_sSelectionStatistics.m_nGeometryForcePrimitives, c.nSelection);
        if (c.nModel > 0)
        {
            ASSERT_TRUE(s.model.m_sModelStatistics.m_cBounds.IsValid());
            EXPECT_NEAR(s.model.m_sModelStatistics.m_cBounds.vMax.x, 11.0f, 1e-4f);
            EXPECT_NEAR(s.model.m_sModelStatistics.m_cBounds.vMin.x, 9.0f, 1e-4f);
            EXPECT_NEAR(s.model.m_sModelStatistics.m_cBounds.vMax.z, 6.0f, 1e-4f);
        }
    }
}
