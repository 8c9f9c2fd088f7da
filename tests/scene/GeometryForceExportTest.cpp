// The mesh of a Geometry force in the model: its display copies per level of detail, its drawing, and
// the batch a force included in the model with a material adds to an export, read back from the OBJ.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "eye/ViewState.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"
#include "support/ForceMeshFixtures.h"
#include "support/GLFramebufferTest.h"
#include "support/StandInApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{
// The property of the force, made with its type when the force lacks it.
EyeProperty* ForceProperty(CForceObject* pForce, const char* szName, int32_t eType)
{
    EyeProperty* pProperty = pForce->FindProperty(szName);
    return pProperty != nullptr ? pProperty : pForce->CreateProperty(szName, eType, true);
}

// A model whose only scene object is a Geometry force over a cube asset of edge 2 at the origin,
// moved to (5, 0, 0), with the material "Stone".
struct SMeshForceModel
{
    SMeshForceModel()
    {
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Stone", 7);
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)];
        FillForceCube(rMesh.m_vLods[0], EyeVec3(), 1.0f);
        nMesh = rMesh.m_nID;
        pForce = dynamic_cast<CGeometryForce*>(model.CreateForce(c_nForceTypeGeometry));
        pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
        pForce->FindProperty("Mesh:Mesh")->SetInt(nMesh);
        pForce->SetTranslation(EyeVec3(5.0f, 0.0f, 0.0f));
    }

    // The triangles of the written OBJ and the range of their x coordinates.
    unsigned Export(float& rfMinX, float& rfMaxX)
    {
        QTemporaryDir cFolder;
        const QString strObj = cFolder.filePath("rock.obj");
        TAtlasAdjustments mapAdjustments;
        EXPECT_TRUE(CExportManager::Instance()->ExportTree(&model, SExportOptions(), strObj, mapAdjustments));
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strObj.toStdString(), aiProcess_Triangulate);
        rfMinX = FLT_MAX;
        rfMaxX = -FLT_MAX;
        if (pScene == nullptr)
            return 0;
        unsigned uiTriangles = 0;
        for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
        {
            const aiMesh* pMesh = pScene->mMeshes[i];
            uiTriangles += pMesh->mNumFaces;
            for (unsigned v = 0; v < pMesh->mNumVertices; ++v)
            {
                rfMinX = std::min(rfMinX, pMesh->mVertices[v].x);
                rfMaxX = std::max(rfMaxX, pMesh->mVertices[v].x);
            }
        }
        return uiTriangles;
    }

    CStandInApp app;
    CTreeModel model;
    int32_t nMesh = 0;
    CGeometryForce* pForce = nullptr;
};
} // namespace

// Included in the model with a material, the force's cube is exported where the force stands: twelve
// triangles between x = 4 and x = 6. Without the material, or not included, nothing of it is.
TEST(GeometryForceExport, IncludedMeshIsExportedWhereTheForceStands)
{
    struct SCase
    {
        bool bInclude;
        int32_t nMaterial;
        unsigned uiTriangles;
    };
    for (const SCase& c : {SCase{true, 7, 12}, SCase{true, 0, 0}, SCase{false, 7, 0}})
    {
        SMeshForceModel s;
        ASSERT_NE(s.pForce, nullptr);
        ForceProperty(s.pForce, "Mesh:Include in model", EyeProperty::eBoolean)->SetBool(c.bInclude);
        ForceProperty(s.pForce, "Mesh:Material:Material", EyeProperty::eInteger)->SetInt(c.nMaterial);
        s.pForce->EyePropertyContainer::Update();
        s.pForce->m_bRebuildDisplayMesh = true;
        float fMinX = 0.0f;
        float fMaxX = 0.0f;
        EXPECT_EQ(s.Export(fMinX, fMaxX), c.uiTriangles) << c.bInclude << " " << c.nMaterial;
        if (c.uiTriangles == 0)
            continue;
        EXPECT_NEAR(fMinX, 4.0f, 1e-4f);
        EXPECT_NEAR(fMaxX, 6.0f, 1e-4f);
    }
}

// Three display levels with the default curve show asset levels 0, 1 and 2; without a level 2 the
// last display level falls back to level 1; a single display level shows level 0.
TEST(GeometryForceExport, DisplayLevelsFollowTheAssetLevels)
{
    SMeshForceModel s;
    ASSERT_NE(s.pForce, nullptr);
    CAssets::SMesh* pMesh = s.model.GetAssets()->GetMesh(s.nMesh);
    FillForceSphere(pMesh->m_vLods[1], EyeVec3(), 1.0f, 2, 4);
    FillForceSphere(pMesh->m_vLods[2], EyeVec3(), 1.0f, 1, 3);
    s.pForce->m_nDisplayLodCount = 3;
    s.pForce->BuildDisplayMeshes();
    ASSERT_EQ(s.pForce->GetDisplayMeshes().size(), 3u);
    EXPECT_EQ(s.pForce->GetDisplayMeshes()[0]->m_nTriangleCount, 12);
    EXPECT_EQ(s.pForce->GetDisplayMeshes()[1]->m_nTriangleCount, 16);
    EXPECT_EQ(s.pForce->GetDisplayMeshes()[2]->m_nTriangleCount, 6);
    EXPECT_FALSE(s.pForce->m_bRebuildDisplayMesh);
    // The object's box is that of display level 0, in the force's frame.
    EXPECT_NEAR(s.pForce->GetBoundingBox().vMax.x, 1.0f, 1e-5f);

    pMesh->m_vLods[2].m_vVertices.clear();
    pMesh->m_vLods[2].m_vIndices.clear();
    s.pForce->BuildDisplayMeshes();
    EXPECT_EQ(s.pForce->GetDisplayMeshes()[2]->m_nTriangleCount, 16);

    s.pForce->m_nDisplayLodCount = 1;
    s.pForce->BuildDisplayMeshes();
    ASSERT_EQ(s.pForce->GetDisplayMeshes().size(), 1u);
    EXPECT_EQ(s.pForce->GetDisplayMeshes()[0]->m_nTriangleCount, 12);

    // No mesh: the display meshes are empty.
    s.pForce->FindProperty("Mesh:Mesh")->SetInt(0);
    s.pForce->BuildDisplayMeshes();
    EXPECT_EQ(s.pForce->GetDisplayMeshes()[0]->m_nTriangleCount, 0);
}

namespace
{
class GeometryForceDrawTest : public TGLFramebufferTest<64>
{
};
} // namespace

// The mesh asset is drawn shaded in its display colour where the cube is, nothing beside it; a selected
// force outlines it in yellow.
TEST_F(GeometryForceDrawTest, CubeIsDrawnInItsDisplayColour)
{
    CStandInApp app;
    CTreeModel model;
    CAssets* pAssets = model.GetAssets();
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(), 0.5f);
    CGeometryForce* pForce = dynamic_cast<CGeometryForce*>(model.CreateForce(c_nForceTypeGeometry));
    ASSERT_NE(pForce, nullptr);
    pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
    pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
    pForce->FindProperty("Mesh:Material:Color")->SetColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    pForce->EyePropertyContainer::Update();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pForce->DrawMeshAsset(nullptr);
    const std::array<int, 3> aCentre = FramebufferPixel(32, 32);
    EXPECT_EQ(aCentre[0], 0);
    EXPECT_GT(aCentre[1], 100);
    EXPECT_EQ(aCentre[2], 0);
    const std::array<int, 3> aBeside = FramebufferPixel(4, 4);
    EXPECT_EQ(aBeside[1], 0);

    pForce->SetSelected(true);
    glClear(GL_COLOR_BUFFER_BIT);
    pForce->DrawMeshAsset(nullptr);
    // The cube's edge at x = 0.5 is column 48.
    const std::array<int, 3> aEdge = FramebufferPixel(48, 32);
    EXPECT_GT(aEdge[0], 200);
    EXPECT_GT(aEdge[1], 200);
    EXPECT_LT(aEdge[2], 60);
}

namespace
{
// An application that is rendering images (billboards, material images) in its active tree window.
class CImageRenderingApp : public CStandInApp
{
  public:
    bool IsRenderingImage() override { return m_bRendering; }
    bool m_bRendering = true;
};
} // namespace

// While the application renders images, a Geometry force is drawn only when its mesh is part of the
// model.
TEST_F(GeometryForceDrawTest, OnlyAnIncludedMeshDrawsWhileImagesAreRendered)
{
    CImageRenderingApp app;
    CTreeModel model;
    CAssets* pAssets = model.GetAssets();
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(), 0.5f);
    CGeometryForce* pForce = dynamic_cast<CGeometryForce*>(model.CreateForce(c_nForceTypeGeometry));
    ASSERT_NE(pForce, nullptr);
    pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
    pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
    pForce->FindProperty("Mesh:Material:Color")->SetColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    pForce->EyePropertyContainer::Update();
    SViewState sView;
    struct SCase
    {
        bool m_bRendering;
        bool m_bIncluded;
        bool m_bDrawn;
    };
    const SCase asCases[] = {
        {true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
    for (const SCase& c : asCases)
    {
        app.m_bRendering = c.m_bRendering;
        pForce->m_pIncludeInModelProperty->SetBool(c.m_bIncluded);
        pForce->EyePropertyContainer::Update();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pForce->Draw(&sView, false);
        const std::array<int, 3> aCentre = FramebufferPixel(32, 32);
        if (c.m_bDrawn)
            EXPECT_GT(aCentre[1], 100) << c.m_bRendering << c.m_bIncluded;
        else
            EXPECT_EQ(aCentre[0] + aCentre[1] + aCentre[2], 0) << c.m_bRendering << c.m_bIncluded;
    }
}

// The vertex frames of the display mesh show only while the model shows mesh frames and the force is
// selected, under the force's own matrix.
TEST_F(GeometryForceDrawTest, VertexFramesShowForASelectedForceWithMeshFramesOn)
{
    CStandInApp app;
    CTreeModel model;
    CAssets* pAssets = model.GetAssets();
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Rock", -1)];
    FillForceCube(rMesh.m_vLods[0], EyeVec3(), 0.5f);
    CGeometryForce* pForce = dynamic_cast<CGeometryForce*>(model.CreateForce(c_nForceTypeGeometry));
    ASSERT_NE(pForce, nullptr);
    pForce->FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
    pForce->FindProperty("Mesh:Mesh")->SetInt(rMesh.m_nID);
    pForce->EyePropertyContainer::Update();
    pForce->BuildDisplayMeshes();
    // A cube of edge 1: frames 0.075 long at its corners, a few pixels each.
    auto CountLit = [&]()
    {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const std::array<int, 3> a = FramebufferPixel(x, y);
                n += a[0] + a[1] + a[2] > 0 ? 1 : 0;
            }
        return n;
    };
    struct SCase
    {
        bool m_bFlag;
        bool m_bSelected;
        int32_t m_nLod;
        bool m_bDrawn;
    };
    const SCase asCases[] = {
        {true, true, 0, true}, {false, true, 0, false}, {true, false, 0, false}, {true, true, 1, false}};
    for (const SCase& c : asCases)
    {
        model.m_uiDrawFlags = c.m_bFlag ? (model.m_uiDrawFlags | 0x100u) : (model.m_uiDrawFlags & ~0x100u);
        pForce->SetSelected(c.m_bSelected);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pForce->DrawMeshNormals(c.m_nLod);
        if (c.m_bDrawn)
            EXPECT_GT(CountLit(), 10);
        else
            EXPECT_EQ(CountLit(), 0) << c.m_bFlag << c.m_bSelected << c.m_nLod;
    }
}
