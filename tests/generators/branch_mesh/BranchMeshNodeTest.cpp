// The branch-mesh generator's schema as the rest of the program reads it (record count and order, seeds,
// what an edit of a record recomputes, the LOD category of "Dynamic LOD:Treat as"), the rows and tabs it
// shows, the batch kind "Wind:Apply" chooses for the viewport, and a compute that does not depend on the
// number of threads.

#include "generators/branch_mesh/BranchMeshNode.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

#include "eye/EyeTexture.h"
#include "generators/common/KindRecords.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeKindSupport.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <omp.h>

#include <algorithm>
#include <numeric>

namespace
{
using KindRowsTest::CKindRowsApp;

// A trunk with three meshes along it (they follow it), or three meshes under the tree root (rigid), all
// without a material (placeholder boxes).
struct SMeshModel : BranchTest::SBranchModel
{
    explicit SMeshModel(bool bOnTrunk = true)
    {
        pMeshes = AddGeneratorOf<CBranchMeshNode>(bOnTrunk ? pTrunks : model.FindTreeGenerator(), "Meshes");
        FixSeeds(pMeshes);
        SetCurve(pMeshes, "Generation:Frequency", 3.0f);
    }
    CBranchMeshNode& Mesh(size_t i = 0) const
    {
        return *static_cast<CBranchMeshNode*>(pMeshes->GetNodes().at(i));
    }
    CGenerator* pMeshes = nullptr;
};

struct SThreads
{
    explicit SThreads(int n) : m_nPrevious(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~SThreads() { omp_set_num_threads(m_nPrevious); }
    int m_nPrevious;
};
} // namespace

TEST(BranchMeshSchema, RecordsOrderSeedsAndEditEffects)
{
    CBranchMeshNode cNode;
    cNode.BuildPropertyRecords();
    const TPropertyRecords& vRecords = cNode.GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 41u);
    const std::vector<int32_t>& vOrder = cNode.GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 41u);
    std::vector<int32_t> vSorted = vOrder;
    std::sort(vSorted.begin(), vSorted.end());
    std::vector<int32_t> vAll(41);
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vSorted, vAll);
    // The property bar opens with the material lists and ends with the lightmap weight.
    EXPECT_EQ(vRecords[vOrder.front()].m_strName, "Mesh:Material");
    EXPECT_EQ(vRecords[vOrder[1]].m_strName, "Mesh:Render Material");
    EXPECT_EQ(vRecords[vOrder.back()].m_strName, "Lightmap:Weight");
    EXPECT_EQ(cNode.GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Geometry", "Random Seeds:LOD",
                                        "Random Seeds:Vertex colors"}));
    // Records other parts of the program read by number.
    struct SCase
    {
        int32_t nRecord;
        const char* szName;
        bool bRecompute;
        bool bGeometry;
    };
    const SCase aCases[] = {
        {CBranchMeshNode::eMaterial, "Mesh:Material", true, false},
        {CBranchMeshNode::eScale, "Mesh:Scale", true, false},
        {CBranchMeshNode::eWeldEnabled, "Weld:Enabled", true, false},
        {CBranchMeshNode::eLodMeshIndex, "Dynamic LOD:Mesh index", false, false},
        {CBranchMeshNode::eMeshLodOffset, "Mesh:Resolution:Mesh LOD offset", false, true},
        {CBranchMeshNode::eRenderMaterial, "Mesh:Render Material", true, false},
        {CBranchMeshNode::eWindApply, "Wind:Apply", true, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const SPropertyRecord& r = vRecords[static_cast<size_t>(c.nRecord)];
        EXPECT_EQ(r.m_strName, c.szName);
        EXPECT_EQ(r.m_bRecomputeNode, c.bRecompute);
        EXPECT_EQ(r.m_bRecomputeGeometry, c.bGeometry);
    }
    // Only the material list names the node's mesh slot.
    EXPECT_EQ(vRecords[CBranchMeshNode::eMaterial].m_nSecondValueRecord, 0);
    EXPECT_EQ(vRecords[CBranchMeshNode::eRenderMaterial].m_nSecondValueRecord, -1);
    EXPECT_EQ(vRecords[CBranchMeshNode::eBakeResolution].m_strLabel, "Bake Stitch Tools:Resolution");
    // A second template leaves the shared records as they are.
    CBranchMeshNode cSecond;
    cSecond.BuildPropertyRecords();
    EXPECT_EQ(&cSecond.GetPropertyRecords(), &vRecords);
    EXPECT_EQ(vRecords.size(), 41u);
}

TEST(BranchMeshSchema, ANewNodeHasNoMeshNoFollowedBranchAndAnIdentityFrame)
{
    CBranchMeshNode cNode;
    EXPECT_EQ(cNode.m_fMeshScale, 1.0f);
    EXPECT_EQ(cNode.m_nMaterialId, -1);
    EXPECT_EQ(cNode.m_nRenderMaterialId, -1);
    EXPECT_EQ(cNode.m_nMeshId, -1);
    EXPECT_EQ(cNode.m_pFollowedBranch, nullptr);
    EXPECT_EQ(cNode.m_matMesh, EyeMatrix3());
    EXPECT_TRUE(cNode.m_vLods.empty());
    EXPECT_TRUE(cNode.IsBranchMeshKind());
    EXPECT_EQ(cNode.GetClassName(), "BranchMesh");
    EXPECT_EQ(cNode.GetDisplayName(), "Mesh");
}

TEST(BranchMeshSchema, TreatAsChoosesTheLodCategory)
{
    CKindRowsApp cApp;
    SMeshModel tree;
    ASSERT_TRUE(tree.Compute());
    // "Meshes" by default.
    EXPECT_EQ(tree.Mesh().GetLodStyle(), 8);
    const std::pair<int32_t, int32_t> aCases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, 8}};
    for (const auto& [nChoice, nCategory] : aCases)
    {
        SCOPED_TRACE(nChoice);
        tree.SetInt(tree.pMeshes, "Dynamic LOD:Treat as", nChoice);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Mesh().GetLodStyle(), nCategory);
    }
}

TEST(BranchMeshRows, VertexColourRowsFollowTheModelAndUnusedRowsStayHidden)
{
    CKindRowsApp cApp;
    SMeshModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    auto Shown = [&](const std::string& strName)
    {
        EyeProperty cProperty(strName, nullptr, EyeProperty::eReal, false);
        return rMesh.IsPropertyVisible(&cProperty);
    };
    struct SCase
    {
        const char* szName;
        bool bWithColors;
        bool bWithoutColors;
    };
    const SCase aCases[] = {
        {"Mesh:Scale", true, true},
        {"Vertex Color:Red:Value", true, false},
        {"Vertex Color:Hidden Green:Value", false, false},
        {"Weld:Geometry:Spacing", false, false},
        {"Weld:Geometry:Segments", true, true},
        {"Common:Number of children", false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        tree.model.m_bComputeVertexColors = true;
        EXPECT_EQ(Shown(c.szName), c.bWithColors);
        tree.model.m_bComputeVertexColors = false;
        EXPECT_EQ(Shown(c.szName), c.bWithoutColors);
    }
    tree.model.m_bComputeVertexColors = true;
    EyeProperty cForces("Forces:Enabled", nullptr, EyeProperty::eReal, false);
    EXPECT_FALSE(rMesh.IsGeneratorPropertyVisible(&cForces, {}, true));
    // Along the trunk the mesh's own scale rows do nothing and are disabled.
    ASSERT_NE(rMesh.m_pFollowedBranch, nullptr);
    EyeProperty cScale("Mesh:Scale", nullptr, EyeProperty::eReal, false);
    EXPECT_TRUE(rMesh.IsGeneratorPropertyVisible(&cScale, {}, true));
    EXPECT_FALSE(cScale.m_bEditable);
}

TEST(BranchMeshRows, TabsStartWithGenerationOnlyInGeneratorMode)
{
    CKindRowsApp cApp;
    CBranchMeshNode cNode;
    std::vector<SPropertyTab> vTabs;
    cApp.m_nEditMode = 0;
    cNode.GetPropertyTabs(vTabs, nullptr);
    ASSERT_EQ(vTabs.size(), 6u);
    EXPECT_EQ(vTabs.front().m_strTabName, "Gen");
    EXPECT_EQ(vTabs[2].m_strTabName, "Weld");
    EXPECT_EQ(vTabs[2].m_strFilter, "Weld:");
    cApp.m_nEditMode = 1;
    cNode.GetPropertyTabs(vTabs, nullptr);
    ASSERT_EQ(vTabs.size(), 5u);
    EXPECT_EQ(vTabs.front().m_strTabName, "Mesh");
    EXPECT_EQ(vTabs.back().m_strTabName, "LOD");
}

// The property bar shows a row as a button when its owner calls it driving: the two bake rows of the
// generator and of a node, and no other record.
TEST(BranchMeshRows, TheBakeRowsAreButtonsOnTheGeneratorAndOnANode)
{
    CKindRowsApp cApp;
    SMeshModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    rMesh.CreateNodeProperties(rMesh.GetPropertyRecords());
    const TPropertyRecords& vRecords = rMesh.GetPropertyRecords();
    const std::vector<EyeProperty*>& vGenerator = tree.pMeshes->GetDerivedProperties();
    ASSERT_EQ(vGenerator.size(), vRecords.size());
    size_t nNodeRows = 0;
    for (size_t r = 0; r < vRecords.size(); ++r)
    {
        SCOPED_TRACE(vRecords[r].m_strName);
        const bool bBake = r == CBranchMeshNode::eBakeMapsOnly || r == CBranchMeshNode::eBakeNewMaterial;
        EXPECT_EQ(tree.pMeshes->IsDrivingProperty(vGenerator[r]), bBake);
        if (EyeProperty* pNodeRow = rMesh.GetRecordProperty(vRecords[r]))
        {
            ++nNodeRows;
            EXPECT_EQ(rMesh.IsDrivingProperty(pNodeRow), bBake);
        }
        else
        {
            EXPECT_FALSE(bBake) << "the node has its own bake buttons";
        }
    }
    EXPECT_GT(nNodeRows, 2u);
}

// Children on a mesh take a quarter of its box's smallest extent as their parent radius; a stroke drawn on
// a mesh starts at its base.
TEST(BranchMeshQueries, TheChildRadiusIsAQuarterOfTheSmallestExtentAndAStrokeStartsAtTheBase)
{
    struct SCase
    {
        EyeVec3 vExtent;
        float fRadius;
    };
    const SCase aCases[] = {{{1, 2, 3}, 0.25f}, {{3, 1, 2}, 0.25f}, {{2, 3, 1}, 0.25f},
                            {{1, 1, 2}, 0.25f}, {{2, 1, 1}, 0.25f}, {{4, 4, 4}, 1.0f}};
    for (const SCase& c : aCases)
    {
        CBranchMeshNode cNode;
        EyeBounds b;
        b.vMin = EyeVec3(-1.0f, 5.0f, 2.0f);
        b.vMax = b.vMin + c.vExtent;
        cNode.SetBoundingBox(b);
        EXPECT_FLOAT_EQ(cNode.GetMeshAttachRadius(), c.fRadius)
            << c.vExtent.x << " " << c.vExtent.y << " " << c.vExtent.z;
    }
    CBranchMeshNode cUnset;
    EXPECT_EQ(cUnset.GetMeshAttachRadius(), 0.0f);

    float fFraction = 0.7f, fAngle = 0.3f;
    int32_t nPart = 2;
    EXPECT_TRUE(cUnset.FindSpinePositionNear(EyeVec3(1, 2, 3), fFraction, fAngle, nPart, EyeVec3(1, 0, 0),
                                             EyeVec3(0, 1, 0), EyeVec3(0, 0, 1)));
    EXPECT_EQ(fFraction, 0.0f);
    EXPECT_EQ(fAngle, 0.0f);
}

TEST(BranchMeshUpload, WindApplyChoosesTheSwayingOrTheRigidBatch)
{
    struct SCase
    {
        const char* szName;
        bool bOnTrunk;
        int32_t nWind;
        int32_t nTreatAs;
        int32_t nKind;
    };
    // Rigid meshes go to the plain lit kind 14, never to the zones' unlit overlay.
    constexpr int32_t c_nRigid = 14;
    const SCase aCases[] = {
        {"auto along a branch sways", true, 0, 4, eGeometryBranch},
        {"auto on its own stays rigid", false, 0, 4, c_nRigid},
        {"yes sways", false, 1, 4, eGeometryBranch},
        {"no stays rigid", true, 2, 4, c_nRigid},
        {"no, treated as a branch, sways", false, 2, 0, eGeometryBranch},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CKindRowsApp cApp;
        SMeshModel tree(c.bOnTrunk);
        tree.SetInt(tree.pMeshes, "Wind:Apply", c.nWind);
        tree.SetInt(tree.pMeshes, "Dynamic LOD:Treat as", c.nTreatAs);
        ASSERT_TRUE(tree.Compute());
        tree.pMeshes->ResizeGeometryBatches(1);
        tree.pMeshes->m_vGeometryBatches[0].resize(1);
        CBranchMeshNode& rMesh = tree.Mesh();
        rMesh.m_bGeometryUploaded = false;
        rMesh.UploadGeometry(0, 0, 0, 1, true);
        EXPECT_TRUE(rMesh.m_bGeometryUploaded);
        const auto& mapBatches = tree.pMeshes->m_vGeometryBatches[0][0];
        ASSERT_EQ(mapBatches.size(), 1u);
        EXPECT_EQ(mapBatches.begin()->first.m_nKind, c.nKind);
    }
}

TEST(BranchMeshThreadCount, OneAndEightThreadsBuildTheSameMeshes)
{
    auto Build = [](int nThreads)
    {
        SThreads cThreads(nThreads);
        CKindRowsApp cApp;
        SMeshModel tree;
        tree.SetCurve(tree.pMeshes, "Generation:Frequency", 8.0f);
        EXPECT_TRUE(tree.Compute());
        std::vector<float> v;
        for (CNode* pNode : tree.pMeshes->GetNodes())
        {
            const CSkin& M = static_cast<CBranchMeshNode*>(pNode)->m_sLod0.m_cMesh;
            for (uint32_t i = 0; i < M.m_uiNumVertices; ++i)
                for (float f : {M.m_pVertices[i].m_vPosition.x, M.m_pVertices[i].m_vPosition.y,
                                M.m_pVertices[i].m_vPosition.z})
                    v.push_back(f);
        }
        return v;
    };
    const std::vector<float> vOne = Build(1);
    EXPECT_FALSE(vOne.empty());
    EXPECT_EQ(vOne, Build(8));
}

TEST(BranchMeshLightmap, ResetsTakeTheNodeEditAndTheGeneratorsCurvesBack)
{
    CKindRowsApp cApp;
    SMeshModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchMeshNode& rMesh = tree.Mesh();
    // Node edits of the lightmap weight and the scale: only the first goes.
    for (int32_t nRecord : {CBranchMeshNode::eLightmapWeight, CBranchMeshNode::eScale})
    {
        rMesh.m_vEdits.emplace_back();
        rMesh.m_vEdits.back().SetOffsetFloat(0.5f);
        rMesh.m_aNodeValues[nRecord].m_nEditIndex = static_cast<int16_t>(rMesh.m_vEdits.size() - 1);
    }
    ASSERT_TRUE(rMesh.IsDerivedValueActive(CBranchMeshNode::eLightmapWeight));
    rMesh.ResetLightmapScalars();
    EXPECT_FALSE(rMesh.IsDerivedValueActive(CBranchMeshNode::eLightmapWeight));
    EXPECT_TRUE(rMesh.IsDerivedValueActive(CBranchMeshNode::eScale));

    CSplineProperty* pWeight = tree.Curve(tree.pMeshes, "Lightmap:Weight");
    ASSERT_NE(pWeight, nullptr);
    pWeight->SetValue(3.0f);
    ASSERT_NE(pWeight->m_pProfileCurve.Get(), nullptr);
    pWeight->m_pProfileCurve.Get()->SetPreset(KindCurvePreset("Linear growth"));
    rMesh.ApplyLightmapDefaults(tree.pMeshes->GetDerivedProperties());
    EXPECT_EQ(pWeight->m_fValue, 1.0f);
    ASSERT_FALSE(pWeight->m_vParentCurves.empty());
    EXPECT_FLOAT_EQ(EvaluateCurve(&pWeight->m_vParentCurves.front(), 0.3f), 1.0f);
    // "Droop": 1 at the start, a half at the end.
    EXPECT_FLOAT_EQ(EvaluateCurve(pWeight->m_pProfileCurve.Get(), 0.0f), 1.0f);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve.Get(), 1.0f), 0.5f, 1e-4f);
}

using BranchMeshIcon = CGLTest;

TEST_F(BranchMeshIcon, TheGeneratorIconLoadsAsA64PixelSquare)
{
    ReleaseKindIcons();
    CBranchMeshNode cNode;
    EyeTexture* pIcon = cNode.GetIconTexture();
    ASSERT_NE(pIcon, nullptr);
    EXPECT_TRUE(pIcon->IsLoaded());
    EXPECT_EQ(pIcon->GetWidth(), 64);
    EXPECT_EQ(pIcon->GetHeight(), 64);
}

namespace
{
// An object with a "Mesh:Material" table of nRows rows (material nBase + i, mesh nBase + 10 + i, weight
// 0.5 + i).
class CMaterialRows : public EyePropertyContainer
{
  public:
    CMaterialRows(size_t nRows, int32_t nBase)
    {
        SetName("Rows");
        pTable =
            CreateMultiProperty("Mesh:Material", {":%d:Material", ":%d:Mesh", ":%d:Weight"},
                                {EyeProperty::eInteger, EyeProperty::eInteger, EyeProperty::eReal}, true);
        for (size_t i = 0; i < nRows; ++i)
        {
            pTable->AddRow();
            const int n = static_cast<int>(i);
            pTable->GetChild(n, 0)->SetInt(nBase + n);
            pTable->GetChild(n, 1)->SetInt(nBase + 10 + n);
            pTable->GetChild(n, 2)->SetReal(0.5 + static_cast<double>(i));
        }
    }
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "MaterialRows"; }
    EyeMultiProperty* pTable = nullptr;
};
} // namespace

// Material rows go, material, mesh and weight, to an object without rows; an object with rows keeps its own.
TEST(BranchMeshQueries, MaterialRowsGoToAnObjectWithoutRows)
{
    const struct
    {
        size_t nTargetRows;
        size_t nExpectedRows;
        int32_t nFirstMaterial;
    } aCases[] = {{0, 3, 20}, {1, 1, 70}};
    for (const auto& c : aCases)
    {
        CMaterialRows cSource(3, 20);
        CMaterialRows cTarget(c.nTargetRows, 70);
        const CBranchMeshNode cKind;
        cKind.DescribeMaterialGroups(&cSource, &cTarget, false);
        ASSERT_EQ(cTarget.pTable->GetRowCount(), c.nExpectedRows);
        EXPECT_EQ(cTarget.pTable->GetChild(0, 0)->GetInt(), c.nFirstMaterial);
        if (c.nExpectedRows == 3)
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(cTarget.pTable->GetChild(i, 0)->GetInt(), 20 + i);
                EXPECT_EQ(cTarget.pTable->GetChild(i, 1)->GetInt(), 30 + i);
                EXPECT_NEAR(cTarget.pTable->GetChild(i, 2)->GetReal(), 0.5 + i, 1e-6);
            }
    }
}

// A matrix handed to a placed mesh is taken into the node's frame: the origin of the given space lands
// on the node's start, its axes turn with the node's start frame, and the given offset follows.
TEST(BranchMeshQueries, TheSourceFrameTakesAMatrixIntoTheNodesFrame)
{
    CBranchMeshNode cNode;
    cNode.m_vecStart = EyeVec3(1.0f, 2.0f, 3.0f);
    // A quarter turn about z: x goes to y, y to -x.
    cNode.m_matStartFrame.SetRow(0, EyeVec3(0.0f, 1.0f, 0.0f));
    cNode.m_matStartFrame.SetRow(1, EyeVec3(-1.0f, 0.0f, 0.0f));
    cNode.m_matStartFrame.SetRow(2, EyeVec3(0.0f, 0.0f, 1.0f));
    for (const EyeVec3& vOffset : {EyeVec3(), EyeVec3(0.0f, 0.0f, 5.0f)})
    {
        EyeMatrix4 m;
        m.SetTranslation(vOffset);
        cNode.GetSourceMeshFrame(m);
        EXPECT_LT((m.TransformPoint(EyeVec3()) - (cNode.m_vecStart + vOffset)).Length(), 1e-5f);
        // A point one along the given x lies one along the node's first axis.
        EXPECT_LT(
            (m.TransformPoint(EyeVec3(1.0f, 0.0f, 0.0f)) - (EyeVec3(1.0f, 3.0f, 3.0f) + vOffset)).Length(),
            1e-5f);
        for (int k = 0; k < 3; ++k)
        {
            EyeVec3 vAxis;
            (&vAxis.x)[k] = 1.0f;
            EXPECT_LT((m.TransformVector(vAxis) - cNode.m_matStartFrame.GetRow(k)).Length(), 1e-5f) << k;
        }
    }
}
