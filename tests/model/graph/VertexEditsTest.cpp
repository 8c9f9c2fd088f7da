// The vertex-edit record of one mesh: binding keeps or resets the edits by the vertex counts, moves
// and normal rotations act in each vertex's own frame, a drag baked in gives what it showed, custom
// vertices and deletions feed a point list, and the document form reads back (damaged counts dropped).

#include "support/GeneratorTestKinds.h"
#include "tests/model/graph/NodePersistenceTestSupport.h"

#include "model/geometry/Skin.h"
#include "model/graph/FreehandData.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/VertexEdits.h"
#include "render/EditHelper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PersistTest;

namespace
{
// A node that offers one skin for vertex editing.
class CEditedStick : public CTestStickNode
{
  public:
    CSkin* GetSkin(int32_t, int32_t) override { return &m_cSkin; }
    CSkin m_cSkin;
};

// A frame that is not the identity, so that a move or rotation read in the wrong frame shows.
const EyeVec3 c_vEditTangent(0.0f, 1.0f, 0.0f);
const EyeVec3 c_vEditBinormal(0.0f, 0.0f, 1.0f);
const EyeVec3 c_vEditNormal(1.0f, 0.0f, 0.0f);

// n vertices on a row, a triangle fan over them, every vertex with the frame above.
void FillEditSkin(CSkin& rSkin, uint32_t n)
{
    rSkin.ResizeVertices(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        v.InitWhite();
        v.m_vPosition = EyeVec3(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
        v.m_vTangent = c_vEditTangent;
        v.m_vBinormal = c_vEditBinormal;
        v.m_vNormal = c_vEditNormal;
        rSkin.m_pVertexExtras[i].Reset();
    }
    rSkin.ResizeTriangleIndices(3 * (n - 2));
    for (uint32_t t = 0; t + 2 < n; ++t)
    {
        rSkin.m_pIndices[3 * t] = 0;
        rSkin.m_pIndices[3 * t + 1] = t + 1;
        rSkin.m_pIndices[3 * t + 2] = t + 2;
    }
}

bool EditNear(const EyeVec3& a, const EyeVec3& b, float fTolerance = 1e-5f)
{
    return (a - b).Length() <= fTolerance;
}

struct SEditFixture
{
    SEditFixture(uint32_t n = 5)
    {
        FillEditSkin(node.m_cSkin, n);
        // The first bind of a new record is a reset with nothing to lose.
        EXPECT_TRUE(edits.BindToMesh(&node, &node.m_cSkin, 0, 0));
    }
    CScopedApp app;
    CEditedStick node;
    SVertexEdits edits;
};

// The document text of a record written by WriteXml.
std::string WriteEditor(const SVertexEdits& rEdits)
{
    EyeMasterXMLInterface doc;
    doc.NewDocument("Editor", std::string());
    rEdits.WriteXml(&doc);
    return doc.SaveToString();
}

void ReadEditor(SVertexEdits& rEdits, const std::string& strText)
{
    // The cursor stands on the document element, the "Editor" element itself.
    EyeMasterXMLInterface doc;
    ASSERT_TRUE(doc.LoadFromString(strText));
    ASSERT_EQ(doc.GetName(), "Editor");
    rEdits.ReadXml(&doc);
}
} // namespace

TEST(VertexEditsTest, SameVertexCountKeepsEditsSelectionAndCount)
{
    SEditFixture f;
    EXPECT_EQ(f.edits.m_uiLastCount, 5u);
    ASSERT_EQ(f.edits.m_aFrames.size(), 5u);
    EXPECT_TRUE(EditNear(f.edits.m_aFrames[2].GetRow(2), c_vEditNormal));
    f.edits.m_aMoves[1] = EyeVec3(0.0f, 0.0f, 1.0f);
    f.edits.m_aSelection[2].m_bSelected = true;
    f.edits.m_bEdited = true;
    f.edits.m_uiLastCount = 77;
    f.node.m_cSkin.m_pVertices[3].m_vPosition = EyeVec3(9.0f, 9.0f, 9.0f);

    EXPECT_FALSE(f.edits.BindToMesh(&f.node, &f.node.m_cSkin, 0, 0));
    EXPECT_TRUE(EditNear(f.edits.m_aMoves[1], EyeVec3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(f.edits.m_aSelection[2].m_bSelected);
    EXPECT_TRUE(f.edits.m_bEdited);
    EXPECT_EQ(f.edits.m_uiLastCount, 77u);
    EXPECT_TRUE(EditNear(f.edits.m_aSelection[3].m_vecPosition, EyeVec3(9.0f, 9.0f, 9.0f)));
}

// A changed vertex count keeps the edits only for vertices added on top of the same computed mesh.
TEST(VertexEditsTest, ChangedVertexCountKeepsOrResetsByTheComputedCount)
{
    struct SCase
    {
        const char* szName;
        uint32_t uiVertices;
        uint32_t uiComputed;
        bool bReset;
    };
    const SCase aCases[] = {
        {"one custom vertex on the same mesh", 6, 5, false},
        {"a mesh computed with another count", 6, 6, true},
        {"fewer vertices than moves", 4, 5, true},
    };
    for (const SCase& c : aCases)
    {
        SEditFixture f;
        f.edits.m_aMoves[1] = EyeVec3(0.5f, 0.0f, 0.0f);
        f.edits.m_aRotations[1].RotateX(30.0f);
        f.edits.m_aDeleted[3] = 1;
        f.edits.m_aCustomVertices.emplace_back(0.25f, 0.5f);
        f.edits.m_bEdited = true;
        FillEditSkin(f.node.m_cSkin, c.uiVertices);
        f.node.m_cSkin.m_uiComputedVertexCount = c.uiComputed;

        EXPECT_EQ(f.edits.BindToMesh(&f.node, &f.node.m_cSkin, 0, 0), c.bReset) << c.szName;
        ASSERT_EQ(f.edits.m_aMoves.size(), c.uiVertices) << c.szName;
        ASSERT_EQ(f.edits.m_aSelection.size(), c.uiVertices) << c.szName;
        ASSERT_EQ(f.edits.m_aDeleted.size(), c.uiVertices) << c.szName;
        EXPECT_EQ(f.edits.m_aFrames.size(), c.uiVertices) << c.szName;
        EXPECT_EQ(f.edits.m_uiLastCount, c.uiComputed) << c.szName;
        // Custom vertices survive either way.
        EXPECT_EQ(f.edits.m_aCustomVertices.size(), 1u) << c.szName;
        EXPECT_EQ(f.edits.m_bEdited, !c.bReset) << c.szName;
        EXPECT_EQ(f.edits.m_aDeleted[3], c.bReset ? 0 : 1) << c.szName;
        EXPECT_EQ(EditNear(f.edits.m_aMoves[1], EyeVec3(0.5f, 0.0f, 0.0f)), !c.bReset) << c.szName;
        EXPECT_EQ(f.edits.m_aRotations[1] == EyeMatrix3(), c.bReset) << c.szName;
        EXPECT_FALSE(f.edits.m_aSelection[1].m_bSelected) << c.szName;
        if (!c.bReset)
        {
            // The added vertex comes in selected with full weight, ready to be moved.
            EXPECT_TRUE(f.edits.m_aSelection[5].m_bSelected) << c.szName;
            EXPECT_EQ(f.edits.m_aSelection[5].m_fWeight, 1.0f) << c.szName;
            EXPECT_TRUE(EditNear(f.edits.m_aMoves[5], EyeVec3())) << c.szName;
        }
    }
}

TEST(VertexEditsTest, EmptyMeshUnbindsAndDropsEverything)
{
    SEditFixture f;
    f.edits.m_aCustomVertices.emplace_back(0.1f, 0.1f);
    f.edits.m_bEdited = true;
    CSkin cEmpty;
    EXPECT_FALSE(f.edits.BindToMesh(&f.node, &cEmpty, 1, 2));
    EXPECT_EQ(f.edits.m_pSkin, nullptr);
    EXPECT_EQ(f.edits.m_pNode, nullptr);
    EXPECT_TRUE(f.edits.m_aMoves.empty());
    EXPECT_TRUE(f.edits.m_aCustomVertices.empty());
    EXPECT_FALSE(f.edits.m_bEdited);
    EXPECT_TRUE(f.edits.m_bBlockManipulator);
    // Unbound: applying and adding do nothing.
    f.edits.ApplyMoves();
    f.edits.AddCustomVertex(0.5f, 0.5f);
    EXPECT_TRUE(f.edits.m_aCustomVertices.empty());
    EXPECT_FALSE(f.edits.m_bEdited);
}

TEST(VertexEditsTest, MeshScaleIsTheRootOfTheMeanSampledArea)
{
    SEditFixture f;
    // The fan's triangles: (0,0)-(1,1)-(2,0) has area 1, (0,0)-(2,0)-(3,1) area 1, (0,0)-(3,1)-(4,0) 2.
    // Samples k * 127 mod 3 visit triangles 0, 1, 2, 0, 1, 2, 0, 1, 2, 0.
    const double dMean = (4 * 1.0 + 3 * 1.0 + 3 * 2.0) / 10.0;
    EXPECT_NEAR(f.edits.m_fMeshScale, std::sqrt(dMean), 1e-5);
}

// A move lives in the vertex frame: (0, 0, 1) moves along the generated normal; the live offset adds
// by the vertex's weight.
TEST(VertexEditsTest, MovesFollowTheVertexFrameAndTheWeightedOffset)
{
    SEditFixture f;
    const EyeVec3 p1 = f.node.m_cSkin.m_pVertices[1].m_vPosition;
    const EyeVec3 p2 = f.node.m_cSkin.m_pVertices[2].m_vPosition;
    const EyeVec3 p3 = f.node.m_cSkin.m_pVertices[3].m_vPosition;
    f.edits.m_aMoves[1] = EyeVec3(0.0f, 0.0f, 1.0f);
    f.edits.m_aMoves[2] = EyeVec3(2.0f, 3.0f, 0.0f);
    f.edits.m_aSelection[3].m_fWeight = 0.5f;
    f.edits.m_vecOffset = EyeVec3(0.0f, 4.0f, 0.0f);
    const float fAmbient = f.node.m_cSkin.m_pVertices[1].m_fAmbientOcclusion;
    f.edits.ApplyMoves();
    EXPECT_TRUE(EditNear(f.node.m_cSkin.m_pVertices[1].m_vPosition, p1 + c_vEditNormal));
    EXPECT_TRUE(EditNear(f.node.m_cSkin.m_pVertices[2].m_vPosition, p2 + c_vEditTangent * 2.0f + c_vEditBinormal * 3.0f));
    EXPECT_TRUE(EditNear(f.node.m_cSkin.m_pVertices[3].m_vPosition, p3 + EyeVec3(0.0f, 2.0f, 0.0f)));
    EXPECT_EQ(f.node.m_cSkin.m_pVertices[1].m_fAmbientOcclusion, fAmbient);
}

// normal = third row of R.F.G, then B = N x T and T = B x N with the tangent the vertex has.
TEST(VertexEditsTest, RotationsTurnTheNormalInTheVertexFrame)
{
    SEditFixture f;
    // A quarter turn about the frame's x axis (the tangent): the third row of R is (0, -s, c) or
    // (0, s, c) by the turn's sense; written out here from its rows, not through a product.
    EyeMatrix3 R;
    R.RotateX(90.0f);
    f.edits.m_aRotations[1] = R;
    f.edits.ApplyRotations();
    const EyeVec3 r2 = R.GetRow(2);
    const EyeVec3 vExpected = c_vEditTangent * r2.x + c_vEditBinormal * r2.y + c_vEditNormal * r2.z;
    const SSkinVertex& v = f.node.m_cSkin.m_pVertices[1];
    EXPECT_TRUE(EditNear(v.m_vNormal, vExpected));
    EXPECT_TRUE(EditNear(v.m_vBinormal, vExpected.Cross(c_vEditTangent)));
    EXPECT_TRUE(EditNear(v.m_vTangent, v.m_vBinormal.Cross(v.m_vNormal)));
    // No rotation and no live turn: the normal stays.
    EXPECT_TRUE(EditNear(f.node.m_cSkin.m_pVertices[2].m_vNormal, c_vEditNormal));

    // A live turn of 90 degrees about z at weight 1 turns the normal (1, 0, 0) to (0, +-1, 0).
    f.edits.m_vecRotationAxis = EyeVec3(0.0f, 0.0f, 1.0f);
    f.edits.m_fRotationAngle = 90.0f;
    f.edits.m_aSelection[2].m_fWeight = 1.0f;
    f.edits.ApplyRotations();
    EXPECT_NEAR(std::fabs(f.node.m_cSkin.m_pVertices[2].m_vNormal.y), 1.0f, 1e-5f);
    EXPECT_NEAR(f.node.m_cSkin.m_pVertices[2].m_vNormal.x, 0.0f, 1e-5f);
}

// Baking a drag into the edits: recomputing afterwards gives what the drag showed.
TEST(VertexEditsTest, CommittedDragGivesTheSameMeshAsTheLiveDrag)
{
    SEditFixture f;
    f.edits.m_aMoves[2] = EyeVec3(0.1f, 0.2f, 0.3f);
    f.edits.m_aSelection[1].m_fWeight = 1.0f;
    f.edits.m_aSelection[2].m_fWeight = 0.5f;
    f.edits.m_vecOffset = EyeVec3(1.0f, -2.0f, 0.5f);
    f.edits.m_vecRotationAxis = EyeVec3(0.0f, 0.6f, 0.8f);
    f.edits.m_fRotationAngle = 40.0f;

    CSkin cLive = f.node.m_cSkin;
    const CSkin cFresh = f.node.m_cSkin;
    f.edits.m_pSkin = &cLive;
    f.edits.ApplyMoves();
    f.edits.ApplyRotations();

    const EyeVec3 vUntouchedMove = f.edits.m_aMoves[3];
    f.edits.CommitManipulation();
    EXPECT_TRUE(EditNear(f.edits.m_vecOffset, EyeVec3()));
    EXPECT_TRUE(EditNear(f.edits.m_vecRotationAxis, EyeVec3()));
    EXPECT_EQ(f.edits.m_fRotationAngle, 0.0f);
    EXPECT_TRUE(EditNear(f.edits.m_aMoves[3], vUntouchedMove));

    CSkin cBaked = cFresh;
    f.edits.m_pSkin = &cBaked;
    f.edits.ApplyMoves();
    f.edits.ApplyRotations();
    for (uint32_t i = 0; i < cBaked.m_uiNumVertices; ++i)
    {
        EXPECT_TRUE(EditNear(cBaked.m_pVertices[i].m_vPosition, cLive.m_pVertices[i].m_vPosition, 1e-4f)) << i;
        EXPECT_TRUE(EditNear(cBaked.m_pVertices[i].m_vNormal, cLive.m_pVertices[i].m_vNormal, 1e-4f)) << i;
    }
    // The drag did move the weighted vertices.
    EXPECT_FALSE(EditNear(cBaked.m_pVertices[1].m_vPosition, cFresh.m_pVertices[1].m_vPosition));
}

TEST(VertexEditsTest, CustomVerticesAndDeletionsFeedThePointList)
{
    SEditFixture f;
    f.edits.AddCustomVertex(0.5f, 0.25f);
    f.edits.AddCustomVertex(0.75f, 0.9f);
    f.edits.AddCustomVertex(0.1f, 0.2f);
    EXPECT_TRUE(f.edits.m_bEdited);
    // Custom vertex j has vertex number m_uiLastCount + j (5 + j here); the third is deleted.
    f.edits.m_aDeleted.resize(8, 0);
    f.edits.m_aDeleted[7] = 1;
    f.edits.m_aDeleted[2] = 2;
    EXPECT_TRUE(f.edits.IsDeleted(7));
    EXPECT_FALSE(f.edits.IsDeleted(2));
    EXPECT_FALSE(f.edits.IsDeleted(100));

    std::vector<double> vPoints = {3.0, 0.0, 4.0, 0.5};
    f.edits.AppendCustomPoints(vPoints, 10.0, 0.8);
    // (0.5, 0.25) scaled; (0.75, 0.9) beyond the limit; the deleted one copies point 0.
    EXPECT_EQ(vPoints, (std::vector<double>{3.0, 0.0, 4.0, 0.5, 5.0, 0.25, 3.0, 0.0}));
}

TEST(VertexEditsTest, DocumentFormReadsBack)
{
    SEditFixture f;
    f.edits.m_aMoves[4] = EyeVec3(1.0f, 2.0f, 3.0f);
    f.edits.m_aRotations[2].RotateY(25.0f);
    f.edits.m_aDeleted[1] = 1;
    f.edits.AddCustomVertex(0.3f, 0.4f);
    const std::string strText = WriteEditor(f.edits);

    EyeMasterXMLInterface doc;
    ASSERT_TRUE(doc.LoadFromString(strText));
    ASSERT_EQ(doc.GetName(), "Editor");
    EXPECT_EQ(ChildNames(doc), (std::vector<std::string>{"NumEdits", "VertexMoves", "NumRotates", "VertexRotates",
                                                         "NumCustom", "CustomVerts", "NumDeleted", "Deleted",
                                                         "m_uiLastCount"}));

    SVertexEdits cRead;
    ReadEditor(cRead, strText);
    EXPECT_TRUE(cRead.m_bEdited);
    EXPECT_EQ(cRead.m_uiLastCount, 5u);
    ASSERT_EQ(cRead.m_aMoves.size(), 5u);
    EXPECT_TRUE(EditNear(cRead.m_aMoves[4], EyeVec3(1.0f, 2.0f, 3.0f)));
    ASSERT_EQ(cRead.m_aRotations.size(), 5u);
    EXPECT_EQ(cRead.m_aRotations[2], f.edits.m_aRotations[2]);
    EXPECT_EQ(cRead.m_aDeleted, f.edits.m_aDeleted);
    ASSERT_EQ(cRead.m_aCustomVertices.size(), 1u);
    EXPECT_EQ(cRead.m_aCustomVertices[0].x, 0.3f);
    EXPECT_EQ(cRead.m_aSelection.size(), 5u);
    EXPECT_EQ(cRead.m_aPointColors.size(), 5u);

    // A record read back binds to a mesh of as many vertices without a reset.
    EXPECT_FALSE(cRead.BindToMesh(&f.node, &f.node.m_cSkin, 0, 0));
    EXPECT_TRUE(EditNear(cRead.m_aMoves[4], EyeVec3(1.0f, 2.0f, 3.0f)));
}

// Damaged documents: rotations that disagree with the moves become identities, short blobs leave
// zeros, and a count no mesh can have is dropped with a message instead of allocated.
TEST(VertexEditsTest, DamagedDocumentsReadSafely)
{
    CScopedApp app;
    SVertexEdits cEdits;
    std::vector<float> vMoves(15, 1.0f);
    std::vector<float> vRotations(27, 2.0f);
    std::string strMoves, strRotations;
    EyeBase64Encode(vMoves.data(), 60, strMoves);
    EyeBase64Encode(vRotations.data(), 108, strRotations);
    ReadEditor(cEdits, "<Editor><NumEdits>5</NumEdits><VertexMoves>" + strMoves +
                           "</VertexMoves><NumRotates>3</NumRotates><VertexRotates>" + strRotations +
                           "</VertexRotates><NumCustom>2</NumCustom><CustomVerts>AAAA</CustomVerts></Editor>");
    ASSERT_EQ(cEdits.m_aMoves.size(), 5u);
    EXPECT_TRUE(EditNear(cEdits.m_aMoves[4], EyeVec3(1.0f, 1.0f, 1.0f)));
    ASSERT_EQ(cEdits.m_aRotations.size(), 5u);
    for (const EyeMatrix3& R : cEdits.m_aRotations)
        EXPECT_EQ(R, EyeMatrix3());
    ASSERT_EQ(cEdits.m_aCustomVertices.size(), 2u);
    EXPECT_EQ(cEdits.m_aCustomVertices[1].y, 0.0f);

    app.TakeOutput();
    SVertexEdits cHuge;
    ReadEditor(cHuge, "<Editor><NumEdits>2000000000</NumEdits><NumDeleted>-4</NumDeleted></Editor>");
    EXPECT_TRUE(cHuge.m_aMoves.empty());
    EXPECT_TRUE(cHuge.m_aDeleted.empty());
    EXPECT_NE(app.TakeOutput().find("NumEdits"), std::string::npos);
}

// The record's operations are the node's vertex-edit services: an edited record travels with its
// node's document record and comes back as a record of the same skin and level.
TEST(VertexEditsTest, NodeRecordCarriesTheEditedRecord)
{
    SEditFixture f;
    f.node.m_pFreeHand = new SFreeHandData();
    f.node.m_pFreeHand->m_vVertexEdits.assign(2, std::vector<std::shared_ptr<SVertexEdits>>(2));
    std::shared_ptr<SVertexEdits> pEdited = g_sVertexEditServices.m_pfnCreate(1, 1);
    ASSERT_NE(pEdited, nullptr);
    pEdited->m_aMoves.assign(3, EyeVec3());
    pEdited->m_aMoves[2] = EyeVec3(0.0f, 0.5f, 0.0f);
    pEdited->m_uiLastCount = 3;
    pEdited->m_bEdited = true;
    f.node.m_pFreeHand->m_vVertexEdits[1][1] = pEdited;
    // A record without edits stays out of the document.
    f.node.m_pFreeHand->m_vVertexEdits[0][0] = g_sVertexEditServices.m_pfnCreate(0, 0);
    const std::string strRecord = SaveNodeRecord(f.node);

    CEditedStick cCopy;
    LoadNodeRecord(cCopy, strRecord);
    ASSERT_NE(cCopy.m_pFreeHand, nullptr);
    ASSERT_EQ(cCopy.m_pFreeHand->m_vVertexEdits.size(), 2u);
    EXPECT_EQ(cCopy.m_pFreeHand->m_vVertexEdits[0][0], nullptr);
    const SVertexEdits* pRead = cCopy.m_pFreeHand->m_vVertexEdits[1][1].get();
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_uiSkin, 1u);
    EXPECT_EQ(pRead->m_uiLod, 1u);
    EXPECT_TRUE(pRead->m_bEdited);
    EXPECT_EQ(pRead->m_uiLastCount, 3u);
    ASSERT_EQ(pRead->m_aMoves.size(), 3u);
    EXPECT_TRUE(EditNear(pRead->m_aMoves[2], EyeVec3(0.0f, 0.5f, 0.0f)));
}

// The soft selection around a selected vertex: each falloff kind shapes e = 1 - d/R, the selected
// vertex itself weighs 1, and vertices beyond the radius (or all others with soft selection off) 0.
TEST(VertexEditsTest, SoftSelectionWeighsNeighboursByTheFalloffKind)
{
    // Vertex 2 sits at (2, 0, 0); 1 and 3 at distance sqrt(2), 0 and 4 at distance 2. R = 4.
    const float eNear = 1.0f - std::sqrt(2.0f) / 4.0f, eFar = 0.5f;
    const struct
    {
        int32_t nKind;
        float fNear, fFar;
    } aCases[] = {{0, 1.0f / (1.0f + std::exp(-(12.0f * eNear - 6.0f))), 0.5f},
                  {1, eNear, eFar},
                  {2, eNear * eNear, eFar * eFar},
                  {3, std::sin(eNear * 1.5707963f), std::sin(eFar * 1.5707963f)},
                  {4, 1.0f, 1.0f},
                  {9, eNear, eFar}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nKind);
        SEditFixture f;
        f.edits.m_fMeshScale = 1.0f;
        f.edits.m_bSoftSelection = true;
        f.edits.m_aSelection[2].m_bSelected = true;
        f.edits.UpdateSoftSelection(4.0f, c.nKind);
        EXPECT_EQ(f.edits.m_uiSelectedCount, 1u);
        EXPECT_FLOAT_EQ(f.edits.m_aSelection[2].m_fWeight, 1.0f);
        EXPECT_NEAR(f.edits.m_aSelection[1].m_fWeight, c.fNear, 1e-5f);
        EXPECT_NEAR(f.edits.m_aSelection[3].m_fWeight, c.fNear, 1e-5f);
        EXPECT_NEAR(f.edits.m_aSelection[0].m_fWeight, c.fFar, 1e-5f);
        EXPECT_TRUE(EditNear(f.edits.m_vecCenter, EyeVec3(2.0f, 0.0f, 0.0f)));
        EXPECT_EQ(f.edits.m_strTitle, "Vertex 2");
        EXPECT_EQ(f.edits.m_strReport.rfind("position: 2, 0, 0\nuv: ", 0), 0u) << f.edits.m_strReport;
        EXPECT_TRUE(EditNear(f.edits.m_aLineColors[2], EyeVec3(1.0f, 1.0f, 0.0f)));
    }
    // The radius counts in mesh-scale units; without soft selection only the selected vertex weighs.
    SEditFixture f;
    f.edits.m_fMeshScale = 0.25f;
    f.edits.m_bSoftSelection = true;
    f.edits.m_aSelection[2].m_bSelected = true;
    f.edits.UpdateSoftSelection(4.0f, 1);
    EXPECT_FLOAT_EQ(f.edits.m_aSelection[0].m_fWeight, 0.0f) << "R = 1: vertex 0 lies outside";
    EXPECT_FLOAT_EQ(f.edits.m_fSoftRadius, 4.0f);
    f.edits.m_bSoftSelection = false;
    f.edits.m_fMeshScale = 1.0f;
    f.edits.UpdateSoftSelection(4.0f, 1);
    EXPECT_FLOAT_EQ(f.edits.m_aSelection[1].m_fWeight, 0.0f);
    EXPECT_TRUE(EditNear(f.edits.m_aLineColors[1], EyeVec3(0.2f, 0.1f, 0.0f)));
}

// Picking a corner of a triangle: the first corner closer than the pick distance is selected; none
// closer selects nothing; two selected vertices make the title "Multiple"; Ctrl-like adding keeps the
// earlier one because the caller did not clear the selection.
TEST(VertexEditsTest, PickingCornersSelectsAndTitles)
{
    SEditFixture f;
    f.edits.m_bSoftSelection = false;
    // Triangle 1 starts at entry 3: corners 0, 2, 3.
    EXPECT_FALSE(f.edits.IsNearTriangle(EyeVec3(2.3f, 0.0f, 0.0f), 3, 0.2f));
    EXPECT_TRUE(f.edits.IsNearTriangle(EyeVec3(2.1f, 0.0f, 0.0f), 3, 0.2f));
    EXPECT_FALSE(f.edits.SelectNearTriangle(EyeVec3(2.3f, 0.0f, 0.0f), 3, 0.2f, 1.0f, 1));
    EXPECT_EQ(f.edits.m_uiSelectedCount, 0u);
    EXPECT_EQ(f.edits.m_strTitle, "No vertex selected");
    EXPECT_EQ(f.edits.m_strReport, "Select a single vertex to see its values.");
    EXPECT_TRUE(f.edits.SelectNearTriangle(EyeVec3(2.1f, 0.0f, 0.0f), 3, 0.2f, 1.0f, 1));
    EXPECT_TRUE(f.edits.m_aSelection[2].m_bSelected);
    EXPECT_FALSE(f.edits.m_aSelection[0].m_bSelected);
    EXPECT_EQ(f.edits.m_strTitle, "Vertex 2");
    EXPECT_TRUE(f.edits.SelectNearTriangle(EyeVec3(3.0f, 1.05f, 0.0f), 3, 0.2f, 1.0f, 1));
    EXPECT_EQ(f.edits.m_uiSelectedCount, 2u);
    EXPECT_EQ(f.edits.m_strTitle, "Multiple");
    EXPECT_EQ(f.edits.m_strReport, "Select a single vertex to see its values.");
    // Entries past the index list pick nothing.
    EXPECT_FALSE(f.edits.IsNearTriangle(EyeVec3(2.0f, 0.0f, 0.0f), 9, 5.0f));
    f.edits.ClearSelection();
    EXPECT_EQ(f.edits.m_uiSelectedCount, 0u);
    EXPECT_FALSE(f.edits.m_aSelection[2].m_bSelected);

    SVertexEdits cUnbound;
    EXPECT_FALSE(cUnbound.SelectNearTriangle(EyeVec3(), 0, 10.0f, 1.0f, 1));
    cUnbound.RefreshReport();
    EXPECT_EQ(cUnbound.m_strTitle, "Invalid selection");
    EXPECT_EQ(cUnbound.m_strReport, "Missing mesh");
}

// Clearing and deleting touch exactly the vertices they name.
TEST(VertexEditsTest, ClearingAndDeletingActOnTheirVertices)
{
    SEditFixture f;
    for (uint32_t i = 0; i < 5; ++i)
        f.edits.m_aMoves[i] = EyeVec3(0.0f, 0.0f, float(i + 1));
    f.edits.m_aRotations[1].RotateZ(30.0f);
    f.edits.m_aRotations[2].RotateZ(30.0f);
    f.edits.m_aSelection[2].m_bSelected = true;
    f.edits.m_aSelection[2].m_fWeight = 1.0f;
    f.edits.ClearSelected();
    EXPECT_TRUE(EditNear(f.edits.m_aMoves[2], EyeVec3()));
    EXPECT_EQ(f.edits.m_aRotations[2], EyeMatrix3());
    EXPECT_TRUE(EditNear(f.edits.m_aMoves[1], EyeVec3(0.0f, 0.0f, 2.0f))) << "not selected: kept";
    EXPECT_NE(f.edits.m_aRotations[1], EyeMatrix3());
    EXPECT_TRUE(f.edits.m_aSelection[2].m_bSelected) << "it stays selected";

    f.edits.m_vecOffset = EyeVec3(1.0f, 0.0f, 0.0f);
    f.edits.m_vecRotationAxis = EyeVec3(0.0f, 0.0f, 1.0f);
    f.edits.m_fRotationAngle = 10.0f;
    f.edits.ClearAll();
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(EditNear(f.edits.m_aMoves[i], EyeVec3())) << i;
    EXPECT_EQ(f.edits.m_aRotations[1], EyeMatrix3());
    EXPECT_TRUE(EditNear(f.edits.m_vecOffset, EyeVec3()));
    EXPECT_FLOAT_EQ(f.edits.m_fRotationAngle, 0.0f);
    EXPECT_TRUE(f.edits.m_aSelection[2].m_bSelected) << "the selection is untouched";

    f.edits.m_aSelection[3].m_bSelected = true;
    f.edits.DeleteSelected();
    EXPECT_TRUE(f.edits.IsDeleted(2));
    EXPECT_TRUE(f.edits.IsDeleted(3));
    EXPECT_FALSE(f.edits.IsDeleted(1));
    EXPECT_FALSE(f.edits.m_aSelection[2].m_bSelected);
    EXPECT_TRUE(f.edits.m_bEdited);
}

// Placing the edit helper on the selection is no edit, also when the helper reports its placement
// again as its matrix is rebuilt for the draw; a move or a turn of the helper after that is one.
TEST(VertexEditsTest, OnlyAHelperMoveOrTurnAfterItsPlacementMarksTheRecordEdited)
{
    const struct
    {
        const char* m_szWhat;
        EyeVec3 m_vMove;
        float m_fTurn;
        bool m_bEdited;
    } aCases[] = {{"placed and drawn", EyeVec3(), 0.0f, false},
                  {"then moved", EyeVec3(0.0f, 0.5f, 0.0f), 0.0f, true},
                  {"then turned", EyeVec3(), 20.0f, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SEditFixture f;
        f.edits.m_aSelection[2].m_bSelected = true;
        f.edits.UpdateSoftSelection(1.0f, 1);
        ASSERT_FALSE(f.edits.m_bEdited);
        CEditHelper cHelper;
        cHelper.SetVertexEdits(&f.edits);
        f.edits.PlaceManipulator(&cHelper);
        cHelper.ResetReference();
        EyeMatrix4 mDrawn;
        cHelper.GetMatrix(mDrawn);
        EXPECT_FALSE(f.edits.m_bEdited) << "the placement reported as a move";
        if (c.m_vMove.Length() > 0.0f)
            cHelper.SetTranslation(cHelper.GetTranslation() + c.m_vMove);
        if (c.m_fTurn != 0.0f)
        {
            const EyeAxisAngle s = cHelper.GetRotation();
            cHelper.SetRotation(s.vAxis, s.fAngle + c.m_fTurn);
        }
        cHelper.GetMatrix(mDrawn);
        EXPECT_EQ(f.edits.m_bEdited, c.m_bEdited);
        cHelper.SetVertexEdits(nullptr);
    }
}

// The manipulator goes to the mean of the selection, turned to its frame, and that placement is no
// move; a later move of the manipulator becomes the live offset that the next compute applies.
TEST(VertexEditsTest, PlacedManipulatorMovesTheSelection)
{
    SEditFixture f;
    f.edits.m_aSelection[2].m_bSelected = true;
    f.edits.m_aSelection[4].m_bSelected = true;
    f.edits.m_bSoftSelection = false;
    f.edits.UpdateSoftSelection(1.0f, 1);
    // Any object with a translation and a rotation can stand for the manipulated one.
    class CPlacedObject : public EyeNode
    {
      public:
        CPlacedObject() { CreateTransformProperties(true, true, false); }
        EyeGuid GetClassGuid() const override { return EyeGuid(); }
        std::string GetClassName() const override { return "Placed"; }
    } cHelper;
    f.edits.PlaceManipulator(&cHelper);
    EXPECT_TRUE(EditNear(cHelper.GetTranslation(), EyeVec3(3.0f, 0.0f, 0.0f)));
    // The frame rows (tangent y, binormal z, normal x) as the helper's rotation.
    EyeMatrix3 R;
    R.RotateAxisAngle(cHelper.GetRotation());
    EXPECT_TRUE(EditNear(R.GetRow(0), c_vEditTangent, 1e-4f));
    EXPECT_TRUE(EditNear(R.GetRow(2), c_vEditNormal, 1e-4f));
    EXPECT_FALSE(f.edits.m_bBlockManipulator);
    EXPECT_FALSE(f.edits.m_bEdited) << "placing moved nothing";

    const EyeVec3 p2 = f.node.m_cSkin.m_pVertices[2].m_vPosition;
    const EyeVec3 p1 = f.node.m_cSkin.m_pVertices[1].m_vPosition;
    f.edits.OnManipulatorMoved(EyeVec3(0.0f, 0.0f, 2.0f), EyeAxisAngle{EyeVec3(), 0.0f});
    EXPECT_TRUE(f.edits.m_bEdited);
    f.edits.ApplyMoves();
    EXPECT_TRUE(EditNear(f.node.m_cSkin.m_pVertices[2].m_vPosition, p2 + EyeVec3(0.0f, 0.0f, 2.0f)));
    EXPECT_TRUE(EditNear(f.node.m_cSkin.m_pVertices[1].m_vPosition, p1)) << "not selected";

    // Without a selection the manipulator stays where it is.
    f.edits.ClearSelection();
    cHelper.SetTranslation(EyeVec3(7.0f, 7.0f, 7.0f));
    f.edits.PlaceManipulator(&cHelper);
    EXPECT_TRUE(EditNear(cHelper.GetTranslation(), EyeVec3(7.0f, 7.0f, 7.0f)));
}
