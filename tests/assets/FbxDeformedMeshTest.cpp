// FBX mesh levels in their deformed pose: skins whose joints moved away from their bind places,
// blend shapes at their weights and vertex caches (Point Cache 2, Maya caches in both chunk layouts)
// at the loader's time, against positions worked out by hand; deformers that cannot be used are
// named and leave the mesh in its stored shape.

#include "model/geometry/MeshInfo.h"
#include "platform/fbx/FbxFileScene.h"
#include "platform/fbx/FbxRecord.h"
#include "platform/fbx/FbxScene.h"
#include "support/AssimpRestPose.h"
#include "support/FbxDeformedFixture.h"
#include "support/HeadlessApp.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
using TPoint = std::array<float, 3>;

// The sorted distinct vertex positions of a level, rounded to thousandths.
std::vector<TPoint> Positions(const SMeshData& rLevel)
{
    std::vector<TPoint> v;
    for (const SMeshVertex& r : rLevel.m_vVertices)
        v.push_back({std::round(r.m_vPosition.x * 1000.0f) / 1000.0f,
                     std::round(r.m_vPosition.y * 1000.0f) / 1000.0f,
                     std::round(r.m_vPosition.z * 1000.0f) / 1000.0f});
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

std::vector<TPoint> Sorted(std::vector<TPoint> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

bool Export(FbxScene* pScene, const std::string& strPath)
{
    FbxExporter cExporter;
    return cExporter.Initialize(strPath) && cExporter.Export(pScene);
}

SMeshData LoadLevel(const std::string& strPath, std::string* pstrOutput = nullptr)
{
    SMeshData sLevel;
    sLevel.m_strFilename = strPath;
    CCapturedOutput cOutput(false);
    sLevel.LoadFile();
    if (pstrOutput != nullptr)
        *pstrOutput = cOutput.Text();
    return sLevel;
}
} // namespace

TEST(FbxDeformedMeshTest, SkinnedMeshesComeInThePoseOfTheirJoints)
{
    QTemporaryDir cFolder;
    const struct
    {
        const char* m_szName;
        std::vector<SFbxFixtureJoint> m_vJoints;
        std::vector<TPoint> m_vExpected;
    } c_aCases[] = {
        {"no skin", {}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}},
        {"one joint raised by 5",
         {SFbxFixtureJoint{{0, 0, 5}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}}},
         {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}},
        // Half on a joint raised by 4, half on one at rest: half way up.
        {"two joints half each",
         {SFbxFixtureJoint{{0, 0, 4}, {0, 0, 0}, {{0, 0.5}, {1, 0.5}, {2, 0.5}}},
          SFbxFixtureJoint{{0, 0, 0}, {0, 0, 0}, {{0, 0.5}, {1, 0.5}, {2, 0.5}}}},
         {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}}},
        // A joint turned a quarter about Z takes x to y and y to -x; point 0 has no weight and stays.
        {"turned joint",
         {SFbxFixtureJoint{{0, 0, 0}, {0, 0, 90}, {{1, 1.0}, {2, 1.0}}}},
         {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        FbxManager* pManager = FbxManager::Create();
        const std::string strPath = cFolder.filePath("skinned.fbx").toStdString();
        ASSERT_TRUE(Export(SkinnedTriangle(pManager, c.m_vJoints, 0), strPath));
        pManager->Destroy();
        const SMeshData sLevel = LoadLevel(strPath);
        ASSERT_EQ(sLevel.m_vIndices.size(), 3u);
        EXPECT_EQ(Positions(sLevel), Sorted(c.m_vExpected));

        // Assimp's own reading of the skin puts the vertices at the same places.
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strPath, aiProcess_Triangulate);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        const std::vector<float> vPlaces = AssimpSkinnedPlaces(pScene);
        std::vector<TPoint> vAssimp;
        for (size_t i = 0; i + 2 < vPlaces.size(); i += 3)
            vAssimp.push_back({std::round(vPlaces[i] * 1000.0f) / 1000.0f,
                               std::round(vPlaces[i + 1] * 1000.0f) / 1000.0f,
                               std::round(vPlaces[i + 2] * 1000.0f) / 1000.0f});
        vAssimp = Sorted(vAssimp);
        vAssimp.erase(std::unique(vAssimp.begin(), vAssimp.end()), vAssimp.end());
        EXPECT_EQ(vAssimp, Positions(sLevel));
    }
}

// Bind places away from the origin: the mesh node at (2, 0, 0) with a geometric offset of (0, 0, 1),
// its joint bound at (1, 0, 0) and posed at (1, 0, 3) turned a quarter about Z. Worked by hand: the
// bound points (2,0,1), (3,0,1), (2,1,1) lie at (1,0,1), (2,0,1), (1,1,1) from the joint's bind place;
// turned they are (0,1,1), (0,2,1), (-1,1,1); moved with the joint (1,1,4), (1,2,4), (0,1,4).
TEST(FbxDeformedMeshTest, BindPlacesAwayFromTheOriginAndAGeometricOffsetPoseByHand)
{
    QTemporaryDir cFolder;
    std::string strBytes;
    ASSERT_TRUE(EncodeFbxFile(OffsetBoundTriangleRecords(), 7400, strBytes));
    const std::string strPath = cFolder.filePath("offset.fbx").toStdString();
    std::ofstream(strPath, std::ios::binary) << strBytes;
    std::string strOutput;
    const SMeshData sLevel = LoadLevel(strPath, &strOutput);
    ASSERT_EQ(sLevel.m_vIndices.size(), 3u) << strOutput;
    EXPECT_EQ(Positions(sLevel), Sorted({{1, 1, 4}, {1, 2, 4}, {0, 1, 4}})) << strOutput;
}

namespace
{
// A mesh node under the root with the given control points and triangles, bound to one joint at the
// origin that then stands at dRaise on Z, with weight 1 on the points listed.
void AddRaisedMesh(FbxManager* pManager, FbxScene* pScene, const std::string& strName,
                   const std::vector<std::array<double, 3>>& vPoints, const std::vector<int>& vTriangles,
                   double dRaise, const std::vector<int>& vWeighted)
{
    FbxNode* pNode = pManager->Make<FbxNode>(strName);
    pScene->GetRootNode()->AddChild(pNode);
    FbxMesh* pMesh = pManager->Make<FbxMesh>(strName);
    for (const auto& p : vPoints)
        pMesh->m_vControlPoints.push_back({p[0], p[1], p[2], 1});
    for (size_t t = 0; t + 2 < vTriangles.size(); t += 3)
    {
        pMesh->BeginPolygon(-1, -1, -1, false);
        for (size_t c = 0; c < 3; ++c)
            pMesh->AddPolygon(vTriangles[t + c], -1);
        pMesh->EndPolygon();
    }
    pNode->SetNodeAttribute(pMesh);
    FbxSkin* pSkin = pManager->Make<FbxSkin>("Skin");
    FbxNode* pBone = pManager->Make<FbxNode>(strName + "Joint" + std::to_string(int(dRaise)));
    pBone->SetNodeAttribute(pManager->Make<FbxSkeleton>(pBone->m_strName));
    pScene->GetRootNode()->AddChild(pBone);
    FbxCluster* pCluster = pManager->Make<FbxCluster>("Cluster");
    pCluster->m_pLink = pBone;
    pCluster->m_sTransform = pNode->EvaluateGlobalTransform();
    pCluster->m_sTransformLink = pBone->EvaluateGlobalTransform();
    for (int nPoint : vWeighted)
        pCluster->AddControlPointIndex(nPoint, 1.0);
    pSkin->AddCluster(pCluster);
    pBone->m_adTranslation[2] = dRaise;
    pMesh->AddDeformer(pSkin);
}
} // namespace

// Every vertex takes the deformed place of its own control point and every node its own deformation:
// two control points stored at one place but moved differently, and two mesh nodes of one name raised
// by different joints.
TEST(FbxDeformedMeshTest, CoincidentPointsAndNamesakeNodesKeepTheirOwnDeformation)
{
    const std::vector<std::array<double, 3>> vTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const struct
    {
        const char* m_szName;
        bool m_bNamesake;
        std::vector<TPoint> m_vExpected;
    } c_aCases[] = {
        // Point 3 stands where point 0 does; only the second triangle (3, 4, 5) is raised.
        {"coincident points", false, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {-1, 0, 5}, {0, -1, 5}}},
        // A second node named Leaf, its triangle raised by 3 where the first one's is raised by 5.
        {"namesake nodes", true, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 3}, {1, 0, 3}, {0, 1, 3}}},
    };
    QTemporaryDir cFolder;
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        FbxManager* pManager = FbxManager::Create();
        FbxScene* pScene = pManager->CreateScene("");
        if (c.m_bNamesake)
        {
            AddRaisedMesh(pManager, pScene, "Leaf", vTriangle, {0, 1, 2}, 5.0, {0, 1, 2});
            AddRaisedMesh(pManager, pScene, "Leaf", vTriangle, {0, 1, 2}, 3.0, {0, 1, 2});
        }
        else
            AddRaisedMesh(pManager, pScene, "Leaf",
                          {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}},
                          {0, 1, 2, 3, 4, 5}, 5.0, {3, 4, 5});
        const std::string strPath = cFolder.filePath("coincident.fbx").toStdString();
        ASSERT_TRUE(Export(pScene, strPath));
        pManager->Destroy();
        std::string strOutput;
        const SMeshData sLevel = LoadLevel(strPath, &strOutput);
        ASSERT_EQ(sLevel.m_vIndices.size(), 6u) << strOutput;
        EXPECT_EQ(Positions(sLevel), Sorted(c.m_vExpected)) << strOutput;
    }
}

// Deformers that cannot be used are named with the file and what was wrong, and the mesh comes in its
// stored shape, not partly posed: a file our reader refuses (a packed array in a record Assimp never
// reads counts more values than its bytes hold), a skin whose weights are all 0, one that names a
// control point the mesh lacks and one with a weight that is not a number. A cluster without its
// lists is named and moves nothing while the other joints still pose the mesh.
TEST(FbxDeformedMeshTest, UnusableDeformersAreNamedWithTheFile)
{
    QTemporaryDir cFolder;
    const double dNan = std::numeric_limits<double>::quiet_NaN();
    const SFbxFixtureJoint sRaised{{0, 0, 5}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}};
    const SFbxFixtureJoint sUnweighted{{0, 0, 5}, {0, 0, 0}, {{0, 0.0}, {1, 0.0}, {2, 0.0}}};
    const SFbxFixtureJoint sOutside{{0, 0, 5}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {-1, 1.0}}};
    const SFbxFixtureJoint sNotANumber{{0, 0, 5}, {0, 0, 0}, {{0, 1.0}, {1, dNan}, {2, 1.0}}};
    const SFbxFixtureJoint sListless{{0, 0, 9}, {0, 0, 0}, {{0, 1.0}}};
    const std::vector<TPoint> vStored = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const struct
    {
        const char* m_szName;
        std::vector<SFbxFixtureJoint> m_vJoints;
        bool m_bDamaged;
        // The second cluster loses its Indexes and Weights records.
        bool m_bListless;
        const char* m_szProblem;
        std::vector<TPoint> m_vExpected;
    } c_aCases[] = {
        {"unreadable file", {sRaised}, true, false, "cannot be read", vStored},
        {"weights all 0", {sUnweighted}, false, false, "3 control points weights that sum to 0", vStored},
        {"index outside the mesh",
         {sOutside},
         false,
         false,
         "names 1 control points the mesh does not have; the mesh keeps its bind shape",
         vStored},
        {"weight not a number",
         {sNotANumber},
         false,
         false,
         "has 1 weights that are not numbers; the mesh keeps its bind shape",
         vStored},
        {"cluster without lists",
         {sRaised, sListless},
         false,
         true,
         "1 clusters without control point indices or weights",
         {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        FbxManager* pManager = FbxManager::Create();
        std::vector<FbxRecord> vRecords = SkinnedTriangle(pManager, c.m_vJoints, 0)->BuildRecords(7400);
        pManager->Destroy();
        if (c.m_bDamaged)
        {
            FbxRecord& rTop = vRecords.emplace_back();
            rTop.m_strName = "References";
            rTop.Child("Payload").Add(FbxValue::DoubleArray(std::vector<double>(100, 0.5)));
        }
        if (c.m_bListless)
        {
            int nClusters = 0;
            for (FbxRecord& rTop : vRecords)
                for (FbxRecord& rObject : rTop.m_vChildren)
                    if (rObject.m_strName == "Deformer" && rObject.m_vValues.size() > 2 &&
                        rObject.m_vValues[2].m_strBytes == "Cluster" && nClusters++ == 1)
                        std::erase_if(rObject.m_vChildren, [](const FbxRecord& r)
                                      { return r.m_strName == "Indexes" || r.m_strName == "Weights"; });
            ASSERT_EQ(nClusters, 2);
        }
        std::string strBytes;
        ASSERT_TRUE(EncodeFbxFile(vRecords, 7400, strBytes));
        if (c.m_bDamaged)
        {
            const size_t uiAt = strBytes.find("Payload") + 7 + 1;
            uint32_t uiCount = 0;
            std::memcpy(&uiCount, strBytes.data() + uiAt, 4);
            ASSERT_EQ(uiCount, 100u);
            const uint32_t uiHuge = 30000000;
            std::memcpy(&strBytes[uiAt], &uiHuge, 4);
        }
        const std::string strPath = cFolder.filePath("unusable.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary) << strBytes;
        std::string strOutput;
        const SMeshData sLevel = LoadLevel(strPath, &strOutput);
        ASSERT_EQ(sLevel.m_vIndices.size(), 3u) << strOutput;
        EXPECT_EQ(Positions(sLevel), Sorted(c.m_vExpected)) << strOutput;
        EXPECT_NE(strOutput.find(strPath), std::string::npos) << strOutput;
        EXPECT_NE(strOutput.find(c.m_szProblem), std::string::npos) << strOutput;
    }
}

namespace
{
// The records of a scene with one blend-shape channel on the mesh: a shape that moves control point
// 1 by (0, 0, 2) and point 2 by (0, 0, 4), at the channel's weight in percent.
std::string BlendShapeFile(double dPercent, const std::vector<int32_t>& vIndexes, bool bInBetween = false)
{
    FbxManager* pManager = FbxManager::Create();
    FbxMesh* pMesh = nullptr;
    FbxScene* pScene = SkinnedTriangle(pManager, {}, 0, &pMesh);
    std::vector<FbxRecord> vRecords = pScene->BuildRecords(7400);
    const int64_t nGeometry = pMesh->m_nId;
    pManager->Destroy();
    for (FbxRecord& r : vRecords)
    {
        if (r.m_strName == "Objects")
        {
            r.Child("Deformer")
                .Add(FbxValue::Long(9001))
                .Add(FbxValue::String(FbxObjectName("Blend", "Deformer")))
                .Add(FbxValue::String("BlendShape"))
                .Child("Version")
                .Add(FbxValue::Int(100));
            FbxRecord& rChannel = r.Child("Deformer");
            rChannel.Add(FbxValue::Long(9002))
                .Add(FbxValue::String(FbxObjectName("Lift", "SubDeformer")))
                .Add(FbxValue::String("BlendShapeChannel"));
            rChannel.Child("Version").Add(FbxValue::Int(100));
            rChannel.Child("DeformPercent").Add(FbxValue::Double(dPercent));
            rChannel.Child("FullWeights")
                .Add(FbxValue::DoubleArray(bInBetween ? std::vector<double>{50.0, 100.0}
                                                      : std::vector<double>{100.0}));
            if (bInBetween)
            {
                // An in-between target at half weight: point 1 up by 1 (the full target lifts it by 2).
                FbxRecord& rHalf = r.Child("Geometry");
                rHalf.Add(FbxValue::Long(9004))
                    .Add(FbxValue::String(FbxObjectName("HalfLifted", "Geometry")))
                    .Add(FbxValue::String("Shape"));
                rHalf.Child("Indexes").Add(FbxValue::IntArray({1}));
                rHalf.Child("Vertices").Add(FbxValue::DoubleArray({0.0, 0.0, 1.0}));
            }
            FbxRecord& rShape = r.Child("Geometry");
            rShape.Add(FbxValue::Long(9003))
                .Add(FbxValue::String(FbxObjectName("Lifted", "Geometry")))
                .Add(FbxValue::String("Shape"));
            rShape.Child("Version").Add(FbxValue::Int(100));
            rShape.Child("Indexes").Add(FbxValue::IntArray(vIndexes));
            std::vector<double> vOffsets;
            for (size_t i = 0; i < vIndexes.size(); ++i)
                vOffsets.insert(vOffsets.end(), {0.0, 0.0, 2.0 * double(i + 1)});
            rShape.Child("Vertices").Add(FbxValue::DoubleArray(vOffsets));
        }
        else if (r.m_strName == "Connections")
            for (auto [nChild, nParent] : bInBetween
                                              ? std::vector<std::pair<int64_t, int64_t>>{{9001, nGeometry},
                                                                                         {9002, 9001},
                                                                                         {9004, 9002},
                                                                                         {9003, 9002}}
                                              : std::vector<std::pair<int64_t, int64_t>>{
                                                    {9001, nGeometry}, {9002, 9001}, {9003, 9002}})
                r.Child("C")
                    .Add(FbxValue::String("OO"))
                    .Add(FbxValue::Long(nChild))
                    .Add(FbxValue::Long(nParent));
    }
    std::string strBytes;
    EXPECT_TRUE(EncodeFbxFile(vRecords, 7400, strBytes));
    return strBytes;
}
} // namespace

TEST(FbxDeformedMeshTest, BlendShapesMoveTheMeshByTheirWeight)
{
    QTemporaryDir cFolder;
    const struct
    {
        double m_dPercent;
        std::vector<int32_t> m_vIndexes;
        std::vector<TPoint> m_vExpected;
        bool m_bProblem;
        bool m_bInBetween = false;
    } c_aCases[] = {
        {0.0, {1, 2}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
        {50.0, {1, 2}, {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}}, false},
        {100.0, {1, 2}, {{0, 0, 0}, {1, 0, 2}, {0, 1, 4}}, false},
        // An index the mesh does not have is named; the other offset still applies.
        {100.0, {1, 9}, {{0, 0, 0}, {1, 0, 2}, {0, 1, 0}}, true},
        // With an in-between target at 50: up to 50 it is the one chosen, above it the full target,
        // and at 100 the full target whole.
        {40.0, {1, 2}, {{0, 0, 0}, {1, 0, 0.4f}, {0, 1, 0}}, false, true},
        {75.0, {1, 2}, {{0, 0, 0}, {1, 0, 1.5f}, {0, 1, 3}}, false, true},
        {100.0, {1, 2}, {{0, 0, 0}, {1, 0, 2}, {0, 1, 4}}, false, true},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_dPercent);
        const std::string strPath = cFolder.filePath("shape.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary)
            << BlendShapeFile(c.m_dPercent, c.m_vIndexes, c.m_bInBetween);
        std::string strOutput;
        const SMeshData sLevel = LoadLevel(strPath, &strOutput);
        ASSERT_EQ(sLevel.m_vIndices.size(), 3u) << strOutput;
        EXPECT_EQ(Positions(sLevel), Sorted(c.m_vExpected));
        EXPECT_EQ(strOutput.find("control points the mesh does not have") != std::string::npos, c.m_bProblem)
            << strOutput;
    }
}

namespace
{
// A Point Cache 2 file: frames of the triangle raised by the frame's number, from start frame 0.
void WritePointCache2(const std::string& strPath, int nFrames, int nPoints)
{
    std::string s("POINTCACHE2\0", 12);
    auto Put = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    const int32_t nVersion = 1, nCount = nPoints, nSamples = nFrames;
    const float fStart = 0.0f, fRate = 1.0f;
    Put(&nVersion, 4);
    Put(&nCount, 4);
    Put(&fStart, 4);
    Put(&fRate, 4);
    Put(&nSamples, 4);
    for (int f = 0; f < nFrames; ++f)
        for (int i = 0; i < nPoints; ++i)
        {
            const float a[3] = {i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, float(f + 1)};
            Put(a, 12);
        }
    std::ofstream(strPath, std::ios::binary) << s;
}
} // namespace

// Each cache raises the triangle by 1 at its first frame (0) and by 2 one frame later (1/30 s); a time
// past its frames is named.
TEST(FbxDeformedMeshTest, VertexCachesGiveTheShapeOfTheirFrameAtTheTime)
{
    QTemporaryDir cFolder;
    const struct
    {
        const char* m_szName;
        int m_nFormat; // 1 PC2, 2 Maya
        bool m_bPerFrame, m_bMcx;
        int m_nPoints;
        bool m_bUsable;
    } c_aCases[] = {
        {"pc2", 1, false, false, 3, true},
        {"mcc", 2, false, false, 3, true},
        {"mcx", 2, false, true, 3, true},
        {"mcc per frame", 2, true, false, 3, true},
        // A cache of another point count is named and the mesh keeps its stored shape.
        {"pc2 of four points", 1, false, false, 4, false},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const std::string strFbx =
            cFolder.filePath(QString(c.m_szName).replace(' ', '_') + ".fbx").toStdString();
        const std::string strCache =
            strFbx.substr(0, strFbx.size() - 4) + (c.m_nFormat == 1 ? ".pc2" : ".xml");
        FbxManager* pManager = FbxManager::Create();
        FbxMesh* pMesh = nullptr;
        FbxScene* pScene = SkinnedTriangle(pManager, {}, 0, &pMesh);
        FbxCache* pCache = pManager->Make<FbxCache>("Cache");
        pCache->m_nFormat = c.m_nFormat;
        pCache->m_strAbsoluteFile = strCache;
        pCache->m_strRelativeFile = strCache.substr(strCache.rfind('/') + 1);
        if (c.m_nFormat == 1)
            WritePointCache2(strCache, 2, c.m_nPoints);
        else
        {
            ASSERT_TRUE(pCache->OpenFileForWrite(c.m_bPerFrame, 30.0, "LeafShape", c.m_bMcx));
            for (int f = 0; f < 2; ++f)
            {
                const float a[9] = {0, 0, float(f + 1), 1, 0, float(f + 1), 0, 1, float(f + 1)};
                ASSERT_TRUE(pCache->Write(0, f / 30.0, a, 3));
            }
            ASSERT_TRUE(pCache->CloseFile());
        }
        FbxVertexCacheDeformer* pDeformer = pManager->Make<FbxVertexCacheDeformer>("CacheDeformer");
        pDeformer->m_pCache = pCache;
        pDeformer->m_strChannelName = "LeafShape";
        pMesh->AddDeformer(pDeformer);
        ASSERT_TRUE(Export(pScene, strFbx));
        pManager->Destroy();

        // A mesh asset is read at time 0: the first frame.
        std::string strOutput;
        const SMeshData sLevel = LoadLevel(strFbx, &strOutput);
        if (!c.m_bUsable)
        {
            EXPECT_EQ(Positions(sLevel), Sorted({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
            EXPECT_NE(strOutput.find("holds 4 points for a mesh of 3"), std::string::npos) << strOutput;
            continue;
        }
        EXPECT_EQ(Positions(sLevel), Sorted({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}})) << strOutput;

        // Between the frames the shapes blend; past the last frame the last one holds.
        FbxFileScene cFile;
        std::string strError;
        ASSERT_TRUE(cFile.Read(strFbx, strError)) << strError;
        const FbxFileObject* pModel = nullptr;
        for (const FbxFileObject* p : cFile.ObjectsOf("Model"))
            if (p->m_strName == "Leaf")
                pModel = p;
        ASSERT_NE(pModel, nullptr);
        for (auto [dSeconds, dHeight] : {std::pair{0.5 / 30.0, 1.5}, std::pair{1.0 / 30.0, 2.0}})
        {
            std::vector<std::array<double, 3>> vPoints;
            std::vector<std::string> vProblems;
            ASSERT_TRUE(cFile.DeformControlPoints(*pModel, dSeconds, vPoints, vProblems));
            ASSERT_EQ(vPoints.size(), 3u);
            for (const auto& p : vPoints)
                EXPECT_NEAR(p[2], dHeight, 1e-5) << dSeconds;
            EXPECT_TRUE(vProblems.empty());
        }
        // Times the cache does not reach are named with the cache and its frames; the mesh keeps its
        // stored shape there instead of holding an end frame.
        for (double dSeconds : {5.0, -1.0})
        {
            std::vector<std::array<double, 3>> vPoints;
            std::vector<std::string> vProblems;
            EXPECT_FALSE(cFile.DeformControlPoints(*pModel, dSeconds, vPoints, vProblems));
            ASSERT_EQ(vProblems.size(), 1u) << dSeconds;
            EXPECT_NE(vProblems[0].find(strCache), std::string::npos) << vProblems[0];
            EXPECT_NE(
                vProblems[0].find("covers frames 0 to 1, not frame " + std::to_string(int(dSeconds * 30))),
                std::string::npos)
                << vProblems[0];
        }
    }
}

namespace
{
// The skinned triangle's records with the clusters' link mode and the skin's skinning type (and
// blend weights) set as a file states them.
std::string SkinFileWithModes(const std::vector<SFbxFixtureJoint>& vJoints, const char* szMode,
                              const char* szType, double dBlend)
{
    FbxManager* pManager = FbxManager::Create();
    std::vector<FbxRecord> vRecords = SkinnedTriangle(pManager, vJoints, 0)->BuildRecords(7400);
    pManager->Destroy();
    for (FbxRecord& rTop : vRecords)
        if (rTop.m_strName == "Objects")
            for (FbxRecord& r : rTop.m_vChildren)
            {
                if (r.m_strName != "Deformer" || r.m_vValues.size() < 3)
                    continue;
                if (r.m_vValues[2].m_strBytes == "Skin")
                {
                    r.Child("SkinningType").Add(FbxValue::String(szType));
                    r.Child("Indexes").Add(FbxValue::IntArray({0, 1, 2}));
                    r.Child("BlendWeights").Add(FbxValue::DoubleArray({dBlend, dBlend, dBlend}));
                }
                else if (r.m_vValues[2].m_strBytes == "Cluster")
                    for (FbxRecord& rChild : r.m_vChildren)
                        if (rChild.m_strName == "Mode")
                            rChild.m_vValues[0] = FbxValue::String(szMode);
            }
    std::string strBytes;
    EXPECT_TRUE(EncodeFbxFile(vRecords, 7400, strBytes));
    return strBytes;
}
} // namespace

// How the weights of several joints combine: link modes and skinning types. Joint A stays at rest;
// joint B is turned a quarter about Z (the turn cases) or raised by 4 (the weight-sum cases).
TEST(FbxDeformedMeshTest, LinkModesAndSkinningTypesCombineTheJointsAsTheyDefine)
{
    const float h = 0.70710678f;
    const SFbxFixtureJoint sRest{{0, 0, 0}, {0, 0, 0}, {{1, 0.5}}};
    const SFbxFixtureJoint sTurned{{0, 0, 0}, {0, 0, 90}, {{1, 0.5}}};
    const SFbxFixtureJoint sRaisedHalf{{0, 0, 4}, {0, 0, 0}, {{0, 0.5}, {1, 0.5}, {2, 0.5}}};
    const struct
    {
        const char* m_szName;
        std::vector<SFbxFixtureJoint> m_vJoints;
        const char* m_szMode;
        const char* m_szType;
        double m_dBlend;
        TPoint m_afPoint1; // where control point 1, (1, 0, 0), goes
    } c_aCases[] = {
        // Linear: the matrices average, the point cuts the corner of the arc.
        {"linear", {sRest, sTurned}, "Normalize", "Linear", 0.0, {0.5f, 0.5f, 0}},
        // Dual quaternions: the turns average, the point stays on the arc at 45 degrees.
        {"dual quaternion", {sRest, sTurned}, "Normalize", "DualQuaternion", 0.0, {h, h, 0}},
        {"blend half way", {sRest, sTurned}, "Normalize", "Blend", 0.5, {(0.5f + h) / 2, (0.5f + h) / 2, 0}},
        // One joint of weight 0.5: normalised it moves the whole way, with total one the rest of
        // the weight stays at the bind place, additive adds half the move.
        {"normalise", {sRaisedHalf}, "Normalize", "Linear", 0.0, {1, 0, 4}},
        {"total one", {sRaisedHalf}, "Total1", "Linear", 0.0, {1, 0, 2}},
        {"additive", {sRaisedHalf}, "Additive", "Linear", 0.0, {1, 0, 2}},
    };
    QTemporaryDir cFolder;
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const std::string strPath = cFolder.filePath("modes.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary)
            << SkinFileWithModes(c.m_vJoints, c.m_szMode, c.m_szType, c.m_dBlend);
        FbxFileScene cFile;
        std::string strError;
        ASSERT_TRUE(cFile.Read(strPath, strError)) << strError;
        const FbxFileObject* pModel = nullptr;
        for (const FbxFileObject* p : cFile.ObjectsOf("Model"))
            if (p->m_strName == "Leaf")
                pModel = p;
        ASSERT_NE(pModel, nullptr);
        std::vector<std::array<double, 3>> vPoints;
        std::vector<std::string> vProblems;
        ASSERT_TRUE(cFile.DeformControlPoints(*pModel, 0.0, vPoints, vProblems));
        ASSERT_EQ(vPoints.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(vPoints[1][size_t(k)], c.m_afPoint1[size_t(k)], 1e-5) << k;
        EXPECT_TRUE(vProblems.empty());
    }
}

// Nodes take the pose of the first stack at time 0, the mesh node as well as its joints: a joint whose
// curve raises it from 3 to 9; a mesh node animated 5 along X away from its stored place, alone (it
// moves with its curve) and skinned to a joint raised by 2 (the skin alone places it: no offset).
TEST(FbxDeformedMeshTest, NodesTakeThePoseOfTheFirstStackAtTimeZero)
{
    const SFbxFixtureJoint sAtRest{{0, 0, 0}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}};
    const SFbxFixtureJoint sRaised{{0, 0, 2}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}};
    const struct
    {
        const char* m_szName;
        std::vector<SFbxFixtureJoint> m_vJoints;
        const char* m_szAnimated; // the node the curve drives
        const char* m_szComponent;
        std::vector<float> m_vValues; // at 0 and 1 s
        std::vector<TPoint> m_vExpected;
    } c_aCases[] = {
        {"joint animated", {sAtRest}, "Joint0", "d|Z", {3.0f, 9.0f}, {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}}},
        {"mesh node animated", {}, "Leaf", "d|X", {5.0f, 5.0f}, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}},
        {"skinned mesh node animated",
         {sRaised},
         "Leaf",
         "d|X",
         {5.0f, 5.0f},
         {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}},
    };
    QTemporaryDir cFolder;
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        FbxManager* pManager = FbxManager::Create();
        std::vector<FbxRecord> vRecords = SkinnedTriangle(pManager, c.m_vJoints, 0)->BuildRecords(7400);
        pManager->Destroy();
        int64_t nAnimated = 0;
        for (FbxRecord& rTop : vRecords)
            if (rTop.m_strName == "Objects")
            {
                for (const FbxRecord& r : rTop.m_vChildren)
                    if (r.m_strName == "Model" && r.m_vValues.size() > 1 &&
                        r.m_vValues[1].m_strBytes == FbxObjectName(c.m_szAnimated, "Model"))
                        nAnimated = r.m_vValues[0].m_nInteger;
                FbxRecord& rStack = rTop.Child("AnimationStack");
                rStack.Add(FbxValue::Long(8001))
                    .Add(FbxValue::String(FbxObjectName("Take", "AnimStack")))
                    .Add(FbxValue::String(""));
                rTop.Child("AnimationLayer")
                    .Add(FbxValue::Long(8002))
                    .Add(FbxValue::String(FbxObjectName("Base", "AnimLayer")))
                    .Add(FbxValue::String(""));
                rTop.Child("AnimationCurveNode")
                    .Add(FbxValue::Long(8003))
                    .Add(FbxValue::String(FbxObjectName("T", "AnimCurveNode")))
                    .Add(FbxValue::String(""));
                FbxRecord& rCurve = rTop.Child("AnimationCurve");
                rCurve.Add(FbxValue::Long(8004))
                    .Add(FbxValue::String(FbxObjectName("", "AnimCurve")))
                    .Add(FbxValue::String(""));
                FbxValue sTimes;
                sTimes.m_cType = 'l';
                sTimes.m_vLongs = {0, 46186158000LL};
                rCurve.Child("KeyTime").Add(sTimes);
                FbxValue sValues;
                sValues.m_cType = 'f';
                sValues.m_vFloats = c.m_vValues;
                rCurve.Child("KeyValueFloat").Add(sValues);
            }
        ASSERT_NE(nAnimated, 0);
        for (FbxRecord& rTop : vRecords)
            if (rTop.m_strName == "Connections")
            {
                auto Connect = [&rTop](int64_t nChild, int64_t nParent, const char* szProperty)
                {
                    FbxRecord& r = rTop.Child("C");
                    r.Add(FbxValue::String(szProperty != nullptr ? "OP" : "OO"))
                        .Add(FbxValue::Long(nChild))
                        .Add(FbxValue::Long(nParent));
                    if (szProperty != nullptr)
                        r.Add(FbxValue::String(szProperty));
                };
                Connect(8002, 8001, nullptr);
                Connect(8003, 8002, nullptr);
                Connect(8003, nAnimated, "Lcl Translation");
                Connect(8004, 8003, c.m_szComponent);
            }
        std::string strBytes;
        ASSERT_TRUE(EncodeFbxFile(vRecords, 7400, strBytes));
        const std::string strPath = cFolder.filePath("animated.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary) << strBytes;
        std::string strOutput;
        const SMeshData sLevel = LoadLevel(strPath, &strOutput);
        ASSERT_EQ(sLevel.m_vIndices.size(), 3u) << strOutput;
        EXPECT_EQ(Positions(sLevel), Sorted(c.m_vExpected)) << strOutput;

        if (std::string(c.m_szAnimated) != "Joint0")
            continue;
        // Half a second in, the curve runs half way to 9.
        FbxFileScene cFile;
        std::string strError;
        ASSERT_TRUE(cFile.Read(strPath, strError)) << strError;
        for (const FbxFileObject* p : cFile.ObjectsOf("Model"))
            if (p->m_strName == "Leaf")
            {
                std::vector<std::array<double, 3>> vPoints;
                std::vector<std::string> vProblems;
                ASSERT_TRUE(cFile.DeformControlPoints(*p, 0.5, vPoints, vProblems));
                EXPECT_NEAR(vPoints[0][2], 6.0, 1e-5);
            }
    }
}
