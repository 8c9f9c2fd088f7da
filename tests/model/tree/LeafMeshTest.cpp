// The mesh records and the tree model's built-in "Simple leaf" meshes: their geometry and settings,
// the quads-for-meshes switch, and the node-template lookups of a new model.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace TreeModelTest;

namespace
{

// Each component is compared on its own with a non-fatal check, so one wrong vector can report up
// to three failures, all carrying strWhat. EXPECT_FLOAT_EQ allows a difference of four units in
// the last place, which near zero leaves practically no tolerance.
void ExpectVec3(const EyeVec3& v, float x, float y, float z, const std::string& strWhat)
{
    EXPECT_FLOAT_EQ(v.x, x) << strWhat;
    EXPECT_FLOAT_EQ(v.y, y) << strWhat;
    EXPECT_FLOAT_EQ(v.z, z) << strWhat;
}

void ExpectVec2(const EyeVec2& v, float x, float y, const std::string& strWhat)
{
    EXPECT_FLOAT_EQ(v.x, x) << strWhat;
    EXPECT_FLOAT_EQ(v.y, y) << strWhat;
}

// Counts the redraw and mesh-pane requests of the model.
class CRequestCountingApp : public CScopedComputeApp
{
  public:
    // Only counts the call; the base class version is not invoked.
    void RequestRedraw() override { ++m_nRedraws; }
    void RequestMeshPaneRefresh(int nValue) override { m_vMeshPaneRefreshes.push_back(nValue); }

    int m_nRedraws = 0;
    // Values are kept in call order, so the size is the number of requests and the last element is
    // the newest one.
    std::vector<int> m_vMeshPaneRefreshes;
};

} // namespace

TEST(MeshRecordTest, NewRecordsHoldTheirDefaults)
{
    // A const object without an initializer compiles only if the type sets its own defaults, so
    // the declaration is itself part of the check.
    const SMeshVertex sVertex;
    ExpectVec3(sVertex.m_vPosition, 0, 0, 0, "position");
    ExpectVec3(sVertex.m_vNormal, 0, 0, 0, "normal");
    ExpectVec3(sVertex.m_vBinormal, 0, 0, 0, "binormal");
    ExpectVec3(sVertex.m_vTangent, 0, 0, 0, "tangent");
    ExpectVec2(sVertex.m_vTexCoords, 0, 0, "uv");
    ExpectVec2(sVertex.m_vTexCoords2, 0, 0, "uv2");
    // Colour is the one vector that starts at one instead of zero.
    ExpectVec3(sVertex.m_vColor, 1, 1, 1, "colour");
    ExpectVec2(sVertex.m_vLightmapTexCoords, 0, 0, "lightmap uv");
    for (uint8_t uc : sVertex.m_aucExtra)
        EXPECT_EQ(uc, 0);
    EXPECT_EQ(sVertex.m_nGroup, 0);
    // The array form constructs every record with the defaults.
    SMeshVertex* pVertices = new SMeshVertex[3];
    // Looking at the last of the three elements shows that construction reached the end of the
    // array, not just its first record.
    ExpectVec3(pVertices[2].m_vColor, 1, 1, 1, "array colour");
    delete[] pVertices;

    const SMeshData sLevel;
    EXPECT_TRUE(sLevel.m_vVertices.empty());
    EXPECT_TRUE(sLevel.m_vIndices.empty());
    EXPECT_TRUE(sLevel.m_vQuadIndices.empty());
    EXPECT_TRUE(sLevel.m_vVertexRadii.empty());
    EXPECT_FALSE(sLevel.m_cExtents.IsValid());
    EXPECT_FALSE(sLevel.m_cOrigExtents.IsValid());
    EXPECT_FLOAT_EQ(sLevel.m_fOrigScale, 1.0f);
    // A level counts as loaded from the start, even though it has no geometry yet.
    EXPECT_TRUE(sLevel.m_bLoaded);
    EXPECT_EQ(sLevel.m_pSkin, nullptr);
    EXPECT_FALSE(sLevel.m_cRayCast.IsBuilt());
    EXPECT_FALSE(sLevel.m_bIsCutout);
    const float afStraighten[10] = {0.5f, 0.0f, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(sLevel.m_afStraighten[i], afStraighten[i]) << i;

    const SMeshInfo sInfo;
    ExpectVec3(sInfo.m_vWind, 0, 0, 0, "wind");
    EXPECT_FALSE(sInfo.m_bRippleDirectionIsNormal);
    ExpectVec3(sInfo.m_vRippleDir, 0, 0, 0, "ripple");
    EXPECT_EQ(sInfo.m_nFlip, 0);
    EXPECT_EQ(sInfo.m_nOrient, 6);
    EXPECT_EQ(sInfo.m_nSpineStyle, 0);
    EXPECT_EQ(sInfo.m_nPivotStyle, 0);
    EXPECT_TRUE(sInfo.m_strName.empty());
    EXPECT_FLOAT_EQ(sInfo.m_fWeight, 1.0f);
    EXPECT_FLOAT_EQ(sInfo.m_fCollisionScale, 1.0f);
    EXPECT_FALSE(sInfo.m_bUnitized);
    EXPECT_TRUE(sInfo.m_bLightmapUVs);
    EXPECT_TRUE(sInfo.m_bDraftIsSimple);
    EXPECT_FLOAT_EQ(sInfo.m_fScale, 1.0f);
    // A plain record starts with three empty levels, while the tree model's built-in leaf meshes
    // are expected to have four.
    ASSERT_EQ(sInfo.m_vLods.size(), 3u);
    for (const SMeshData& sLod : sInfo.m_vLods)
        EXPECT_TRUE(sLod.m_vIndices.empty() && sLod.m_vVertices.empty());
}

// Pins the byte offsets of a vertex. Reordering, resizing or inserting a field breaks this test,
// and with it the reading of records stored earlier.
TEST(MeshRecordTest, VertexBytesFollowTheStoredLayout)
{
    SMeshVertex sVertex;
    sVertex.m_vPosition = EyeVec3(1, 2, 3);
    sVertex.m_vTexCoords = EyeVec2(0.25f, 0.75f);
    sVertex.m_vLightmapTexCoords = EyeVec2(4, 5);
    sVertex.m_aucExtra[59] = 0xAB;
    sVertex.m_nGroup = 7;
    unsigned char aucBytes[148];
    // This has to be fatal and come before the copy: with a smaller record the memcpy would read
    // past the end of sVertex.
    ASSERT_EQ(sizeof(sVertex), sizeof(aucBytes));
    std::memcpy(aucBytes, &sVertex, sizeof(aucBytes));
    auto FloatAt = [&](size_t uOffset)
    {
        float f;
        // Copying the bytes out avoids the alignment and aliasing problems of reading through a
        // cast float pointer.
        std::memcpy(&f, aucBytes + uOffset, 4);
        return f;
    };
    // The position takes bytes 0 to 11, so its z lies at 8. Three more vectors fill 12 to 47,
    // which puts the first texture coordinates at 48 and their second component at 52.
    EXPECT_FLOAT_EQ(FloatAt(8), 3.0f);
    EXPECT_FLOAT_EQ(FloatAt(52), 0.75f);
    EXPECT_FLOAT_EQ(FloatAt(64), 1.0f); // colour r
    EXPECT_FLOAT_EQ(FloatAt(76), 4.0f);
    EXPECT_FLOAT_EQ(FloatAt(80), 5.0f);
    // The extra bytes start at 84, after the lightmap coordinates at 76 to 83. Index 59 is
    // therefore byte 84 + 59 = 143, directly before the group at 144.
    EXPECT_EQ(aucBytes[143], 0xAB);
    int32_t nGroup;
    std::memcpy(&nGroup, aucBytes + 144, 4);
    EXPECT_EQ(nGroup, 7);

    // Records written by one build are read back bit for bit, the uninterpreted bytes included.
    SMeshVertex sRead;
    std::memcpy(&sRead, aucBytes, sizeof(aucBytes));
    // A bytewise comparison is meaningful here because the fields add up to the full 148 bytes,
    // leaving no padding with undefined content.
    EXPECT_EQ(std::memcmp(&sRead, &sVertex, sizeof(sRead)), 0);
}

TEST(MeshRecordTest, VertexOrderComparesTheWeldedFieldsInTurn)
{
    SMeshVertex a;
    SMeshVertex b;
    // Fields that take no part leave the vertices equal.
    b.m_vBinormal = EyeVec3(1, 0, 0);
    b.m_vTangent = EyeVec3(0, 1, 0);
    b.m_vLightmapTexCoords = EyeVec2(1, 1);
    b.m_nGroup = 3;
    b.m_aucExtra[0] = 1;
    // Neither vertex being less than the other is what makes them equivalent to a sort or an
    // ordered container, so both directions are needed.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    // The first differing component decides, whatever the later ones say.
    struct
    {
        const char* m_szWhat;
        // Raises a single component above its default. Most go from 0 to 1, but the colour needs 2
        // because it already starts at 1.
        void (*m_pfnRaise)(SMeshVertex&);
    } const aCases[] = {
        {"position x", [](SMeshVertex& v) { v.m_vPosition.x = 1; }},
        {"position z", [](SMeshVertex& v) { v.m_vPosition.z = 1; }},
        {"normal y", [](SMeshVertex& v) { v.m_vNormal.y = 1; }},
        {"uv v", [](SMeshVertex& v) { v.m_vTexCoords.y = 1; }},
        {"uv2 u", [](SMeshVertex& v) { v.m_vTexCoords2.x = 1; }},
        {"colour g", [](SMeshVertex& v) { v.m_vColor.y = 2; }},
    };
    for (const auto& rCase : aCases)
    {
        // Both vertices are created anew in each round, so a component raised by an earlier case
        // cannot influence this one.
        SMeshVertex sLow;
        SMeshVertex sHigh;
        rCase.m_pfnRaise(sHigh);
        // The last compared component pulls the other way and must not matter.
        sLow.m_vColor.z = 1.5f;
        // The group is not compared, so even a large value on the lower vertex must leave the
        // result alone.
        sLow.m_nGroup = 99;
        EXPECT_TRUE(sLow < sHigh) << rCase.m_szWhat;
        // The reverse comparison must fail as well; an ordering that is true both ways would break
        // sorting.
        EXPECT_FALSE(sHigh < sLow) << rCase.m_szWhat;
    }
}

// Copy construction and assignment treat the skin pointer differently: the first takes over the
// source's pointer, the second leaves the target with none.
TEST(MeshRecordTest, LevelCopiesShareTheSkinAndAssignmentDropsTheTargetsOwn)
{
    CSkin* pSourceSkin = new CSkin;
    SMeshData sSource;
    sSource.m_vIndices = {0, 1, 2};
    sSource.m_vAnchors.resize(1);
    // The mark at index 39 lets the later checks show that the content of an anchor is copied, not
    // just the number of anchors.
    sSource.m_vAnchors[0][39] = 0x5A;
    sSource.m_pSkin = pSourceSkin;

    // This must stay a construction. Default-constructing the level and then assigning would run
    // the other path and give a null skin.
    const SMeshData sCopy(sSource);
    EXPECT_EQ(sCopy.m_pSkin, pSourceSkin);
    EXPECT_EQ(sCopy.m_vIndices, sSource.m_vIndices);
    EXPECT_EQ(sCopy.m_vAnchors, sSource.m_vAnchors);

    SMeshData sTarget;
    sTarget.m_pSkin = new CSkin; // the target's own skin goes with the assignment
    // The source has no quad indices, so these four must disappear; assignment replaces lists and
    // does not keep old entries where the source is empty.
    sTarget.m_vQuadIndices = {5, 6, 7, 8};
    sTarget = sSource;
    EXPECT_EQ(sTarget.m_pSkin, nullptr);
    EXPECT_FALSE(sTarget.m_cRayCast.IsBuilt());
    EXPECT_EQ(sTarget.m_vIndices, sSource.m_vIndices);
    EXPECT_TRUE(sTarget.m_vQuadIndices.empty());
    EXPECT_EQ(sTarget.m_vAnchors[0][39], 0x5A);
    // The source keeps its skin.
    EXPECT_EQ(sSource.m_pSkin, pSourceSkin);
    // The source and the copy both still point to this skin, so the test frees it exactly once. It
    // relies on the destruction of a level leaving the skin alone.
    delete pSourceSkin;
}

TEST(LeafMeshTest, BothSimpleLeavesHoldTheirQuadAndSettings)
{
    CTreeModel model;
    struct SCorner
    {
        // In both meshes u is 0.5 - x and v is the distance from the edge at y = 0. The corner
        // (-0.5, -1) of the down leaf thus has u = 1 and v = 1.
        float x, y, u, v;
    };
    const struct
    {
        const char* m_szName;
        const SMeshInfo* m_pMesh;
        // The sign is the only difference in direction between the two meshes: -1 for the leaf
        // below the origin, 1 for the one above it.
        float m_fUp; // wind and binormal y
        SCorner m_aCorners[4];
        EyeBounds m_cBounds;
    } aCases[] = {
        {"down",
         &model.m_sLeafMeshDown,
         -1.0f,
         {{0.5f, 0, 0, 0}, {-0.5f, 0, 1, 0}, {-0.5f, -1, 1, 1}, {0.5f, -1, 0, 1}},
         EyeBounds(EyeVec3(-0.5f, -1, 0), EyeVec3(0.5f, 0, 0))},
        {"up",
         &model.m_sLeafMeshUp,
         1.0f,
         {{-0.5f, 0, 1, 0}, {0.5f, 0, 0, 0}, {0.5f, 1, 0, 1}, {-0.5f, 1, 1, 1}},
         EyeBounds(EyeVec3(-0.5f, 0, 0), EyeVec3(0.5f, 1, 0))},
    };
    // Distance of the two far corners from the origin: sqrt(0.5 * 0.5 + 1 * 1) = sqrt(1.25). The
    // near corners lie on y = 0 at a distance of 0.5, and both meshes list them first.
    const float fFar = std::sqrt(1.25f);
    const float afDistances[4] = {0.5f, 0.5f, fFar, fFar};
    for (const auto& rCase : aCases)
    {
        const std::string strMesh = rCase.m_szName;
        const SMeshInfo& sMesh = *rCase.m_pMesh;
        EXPECT_EQ(sMesh.m_strName, "Simple leaf") << strMesh;
        ExpectVec3(sMesh.m_vWind, 0, rCase.m_fUp, 0, strMesh + " wind");
        EXPECT_TRUE(sMesh.m_bRippleDirectionIsNormal) << strMesh;
        ExpectVec3(sMesh.m_vRippleDir, 0, 0, 1, strMesh + " ripple");
        EXPECT_EQ(sMesh.m_nFlip, 0) << strMesh;
        EXPECT_EQ(sMesh.m_nOrient, 6) << strMesh;
        EXPECT_EQ(sMesh.m_nSpineStyle, 0) << strMesh;
        EXPECT_EQ(sMesh.m_nPivotStyle, 0) << strMesh;
        EXPECT_FLOAT_EQ(sMesh.m_fWeight, 1.0f) << strMesh;
        EXPECT_FLOAT_EQ(sMesh.m_fCollisionScale, 1.0f) << strMesh;
        EXPECT_FALSE(sMesh.m_bUnitized) << strMesh;
        EXPECT_FLOAT_EQ(sMesh.m_fScale, 1.0f) << strMesh;

        // Four levels, only the first with geometry.
        ASSERT_EQ(sMesh.m_vLods.size(), 4u) << strMesh;
        for (size_t i = 1; i < 4; ++i)
        {
            const SMeshData& sEmpty = sMesh.m_vLods[i];
            EXPECT_TRUE(sEmpty.m_vVertices.empty() && sEmpty.m_vIndices.empty() &&
                        sEmpty.m_vQuadIndices.empty() && sEmpty.m_vVertexRadii.empty() &&
                        !sEmpty.m_cExtents.IsValid())
                << strMesh << " level " << i;
        }

        const SMeshData& sLevel = sMesh.m_vLods[0];
        ASSERT_EQ(sLevel.m_vVertices.size(), 4u) << strMesh;
        for (int i = 0; i < 4; ++i)
        {
            const std::string strWhat = strMesh + " vertex " + std::to_string(i);
            const SCorner& rCorner = rCase.m_aCorners[i];
            const SMeshVertex& sVertex = sLevel.m_vVertices[static_cast<size_t>(i)];
            ExpectVec3(sVertex.m_vPosition, rCorner.x, rCorner.y, 0, strWhat + " position");
            ExpectVec3(sVertex.m_vNormal, 0, 0, 1, strWhat + " normal");
            ExpectVec3(sVertex.m_vBinormal, 0, rCase.m_fUp, 0, strWhat + " binormal");
            ExpectVec3(sVertex.m_vTangent, 1, 0, 0, strWhat + " tangent");
            ExpectVec2(sVertex.m_vTexCoords, rCorner.u, rCorner.v, strWhat + " uv");
            ExpectVec2(sVertex.m_vTexCoords2, rCorner.u, rCorner.v, strWhat + " uv2");
            ExpectVec3(sVertex.m_vColor, 1, 1, 1, strWhat + " colour");
            ExpectVec2(sVertex.m_vLightmapTexCoords, rCorner.u, rCorner.v, strWhat + " lightmap uv");
            // Fatal, so one wrong byte ends the test instead of producing a message for every
            // remaining byte.
            for (uint8_t uc : sVertex.m_aucExtra)
                ASSERT_EQ(uc, 0) << strWhat;
            EXPECT_EQ(sVertex.m_nGroup, 0) << strWhat;
        }
        // The two triangles share the diagonal from vertex 0 to vertex 2 and run round the corners
        // in the same direction as the quad 0, 1, 2, 3.
        EXPECT_EQ(sLevel.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << strMesh;
        EXPECT_EQ(sLevel.m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 3})) << strMesh;
        ASSERT_EQ(sLevel.m_vVertexRadii.size(), 4u) << strMesh;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sLevel.m_vVertexRadii[static_cast<size_t>(i)], afDistances[i], 1e-6f) << strMesh << i;
        // The same radius against a written-out number, so the expectation does not depend on the
        // square root computed above.
        EXPECT_NEAR(sLevel.m_vVertexRadii[2], 1.1180340f, 1e-6f) << strMesh;
        EXPECT_EQ(sLevel.m_cExtents, rCase.m_cBounds) << strMesh;
        EXPECT_EQ(sLevel.m_cOrigExtents, rCase.m_cBounds) << strMesh;
        EXPECT_FLOAT_EQ(sLevel.m_fOrigScale, 1.0f) << strMesh;
        EXPECT_TRUE(sLevel.m_bLoaded) << strMesh;
        EXPECT_EQ(sLevel.m_pSkin, nullptr) << strMesh;

        // The triangles face +z, the side the normal names.
        const EyeVec3& p0 = sLevel.m_vVertices[0].m_vPosition;
        const EyeVec3& p1 = sLevel.m_vVertices[1].m_vPosition;
        const EyeVec3& p2 = sLevel.m_vVertices[2].m_vPosition;
        const EyeVec3 e1 = p1 - p0;
        const EyeVec3 e2 = p2 - p0;
        // This is the z component of the cross product e1 x e2. For the down leaf e1 = (-1, 0) and
        // e2 = (-1, -1), giving (-1)(-1) - 0 = 1. For the up leaf (1, 0) and (1, 1) also give 1.
        // Swapping two corners would turn the sign.
        EXPECT_GT(e1.x * e2.y - e1.y * e2.x, 0.0f) << strMesh;
    }
}

TEST(LeafMeshTest, QuadsForMeshesRebuildsOrEmptiesTheDownLeafQuad)
{
    // Declared before the model and so destroyed after it; the model has this application around
    // for its whole life.
    CRequestCountingApp app;
    CTreeModel model;
    const std::vector<uint32_t> vQuad{0, 1, 2, 3};

    struct
    {
        // Each value is also set twice in a row, since a call that changes nothing must still mark
        // the model dirty and send its requests.
        bool m_bQuads;
        bool m_bDownHasQuad;
    } const aSteps[] = {{false, false}, {false, false}, {true, true}, {true, true}, {false, false}};
    int nStep = 0;
    for (const auto& rStep : aSteps)
    {
        // Both flags are cleared before every call; otherwise a flag left over from construction
        // or the previous step would satisfy the checks below.
        model.m_bInvalidateRendering = false;
        model.m_bNeedsCompute = false;
        const int nRedraws = app.m_nRedraws;
        model.SetQuadsForMeshes(rStep.m_bQuads);
        EXPECT_EQ(model.UseQuadsForMeshes(), rStep.m_bQuads) << nStep;
        EXPECT_EQ(model.m_sLeafMeshDown.m_vLods[0].m_vQuadIndices,
                  rStep.m_bDownHasQuad ? vQuad : std::vector<uint32_t>())
            << nStep;
        // The up mesh, the triangles and the other levels stay as they are.
        EXPECT_EQ(model.m_sLeafMeshUp.m_vLods[0].m_vQuadIndices, vQuad) << nStep;
        EXPECT_EQ(model.m_sLeafMeshDown.m_vLods[0].m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}))
            << nStep;
        EXPECT_EQ(model.m_sLeafMeshDown.m_vLods.size(), 4u) << nStep;
        EXPECT_TRUE(model.m_sLeafMeshDown.m_vLods[1].m_vQuadIndices.empty()) << nStep;
        // Everything is marked dirty and redrawn; the mesh pane refreshes.
        EXPECT_TRUE(model.m_bInvalidateRendering) << nStep;
        EXPECT_TRUE(model.m_bNeedsCompute) << nStep;
        // Only an increase is required, so a single call may ask for more than one redraw.
        EXPECT_GT(app.m_nRedraws, nRedraws) << nStep;
        // Exactly one refresh per call: after the step numbered 2 there must be three. The count
        // also shows that constructing the model sent none. It is fatal because back() on an empty
        // vector is undefined.
        ASSERT_EQ(app.m_vMeshPaneRefreshes.size(), static_cast<size_t>(nStep + 1));
        EXPECT_EQ(app.m_vMeshPaneRefreshes.back(), 1) << nStep;
        ++nStep;
    }
    // The branch and subdivision choices are separate.
    EXPECT_FALSE(model.UseQuadsForBranches());
    EXPECT_FALSE(model.UseQuadsForSubdivision());
}

TEST(LeafMeshTest, NodeTemplatesAreFoundByIndexAndExactTypeKey)
{
    CTreeModel model;
    // With 21 templates the valid indices are 0 to 20. The check is fatal because the test then
    // indexes the vector directly.
    ASSERT_EQ(model.GetNodeTemplateCount(), 21u);
    EXPECT_EQ(model.GetNodeTemplate(0), model.m_vNodeTemplates[0]);
    EXPECT_EQ(model.GetNodeTemplate(20), model.m_vNodeTemplates[20]);
    ASSERT_NE(model.GetNodeTemplate(11), nullptr);
    EXPECT_EQ(model.GetNodeTemplate(11)->GetTypeName(), "Target");

    // A key must match in full: a missing space, different case, a trailing blank or the name of
    // the C++ class finds nothing.
    const struct
    {
        const char* m_szKey;
        int m_nIndex; // -1: no template
    } aKeys[] = {{"Leaf Mesh", 2},        {"Tree", 0},           {"SubDiv", 20},
                 {"Conversion-Tools", 9}, {"LeafMesh", -1},      {"leaf mesh", -1},
                 {"Leaf Mesh ", -1},      {"CLeafMeshNode", -1}, {"", -1}};
    for (const auto& rKey : aKeys)
    {
        // Pointers are compared, so the lookup has to return the model's own template and not an
        // equal copy.
        CNode* pExpected =
            rKey.m_nIndex < 0 ? nullptr : model.m_vNodeTemplates[static_cast<size_t>(rKey.m_nIndex)];
        EXPECT_EQ(model.FindNodeTemplateByClassName(rKey.m_szKey), pExpected) << rKey.m_szKey;
    }

    const struct
    {
        unsigned int m_uIndex;
        // The index as the message prints it. The largest unsigned value appears as -1, so the
        // text shows the number as signed although the range check must reject it as unsigned.
        const char* m_szShown;
    } aOutOfRange[] = {{21, "21"}, {1000, "1000"}, {static_cast<unsigned int>(-1), "-1"}};
    for (const auto& rCase : aOutOfRange)
    {
        // A new capture for each case keeps the text of earlier cases out of the comparison.
        CCapturedOutput output(false);
        EXPECT_EQ(model.GetNodeTemplate(rCase.m_uIndex), nullptr) << rCase.m_szShown;
        // The whole output is compared, so a second message or any extra text would fail as well.
        EXPECT_EQ(output.Text(),
                  std::string("<error>[INTERNAL ERROR - CTreeModel::GetNodeTemplate( )]Node template "
                              "index out of range (") +
                      rCase.m_szShown + " not int [0, 21))")
            << rCase.m_szShown;
    }
}
