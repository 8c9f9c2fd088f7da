// The generator's GPU batches: grouping of the nodes' skins per geometry kind and material, the
// rebuild rules, drawing per pass and layer, pick colours and picking a node, the selection, highlight
// and current-node lists, statistics and the forwarding to a batched node.

#include "tests/model/geometry/SkinTestHelpers.h"
#include "tests/model/graph/AssetChoiceTestSupport.h"

#include "eye/ViewState.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <utility>

using namespace AssetTest;

namespace
{
// A node kind that adds one skin (a rectangle in clip space) to its generator's batches.
class CBatchNode : public CTestStickNode
{
  public:
    // AddNode casts what CGenerator::CreateNode returns to CBatchNode, so a kind has to produce
    // instances of this class or of one derived from it.
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CBatchNode; }
    // Records the call and its force flag, then passes on the members a test has set. The node
    // index goes along as the pick index that ends up in each vertex. With m_bNoSkin the skin is
    // null, but the proxy, bone and hidden counts are still handed over.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t, bool bForce) override
    {
        ++m_nUploads;
        m_bLastForce = bForce;
        m_pGenerator->AddToGeometryBatch(m_nKind, static_cast<uint32_t>(nNodeIndex), m_nMaterialRecord, nRow,
                                         nBucket, m_uiMaterial, m_bNoSkin ? nullptr : &m_cSkin, m_nProxies,
                                         m_nBones, m_nHidden);
    }
    // Hands out the same skin that UploadGeometry put into the batch. The skin's m_pBatch and
    // index range tell where in the batch this node's triangles lie.
    void CollectGeometryBatches(int32_t, std::vector<CSkin*>& vSkins) override
    {
        if (!m_bNoSkin)
            vSkins.push_back(&m_cSkin);
    }
    int32_t GetBoneCount(int32_t) override { return m_nBones; }
    int32_t GetProxyCount(int32_t) override { return m_nProxies; }
    bool ComputesBeforeWalk(int32_t) override { return m_bCage; }
    float GetCageSize() override { return m_fCage; }
    // Draws nothing and leaves the counter alone; the recorded pass numbers show which passes the
    // generator forwards to its batched node.
    bool DrawBatchedLeaves(int32_t nPass, int32_t&) override
    {
        m_vBatchedPasses.push_back(nPass);
        return true;
    }

    // The rectangle from x0 to x1 over the whole height, two triangles.
    void SetRectangle(float x0, float x1)
    {
        // The triangles share the diagonal from corner 0 to corner 2. The index pattern 0, 1, 2,
        // 0, 2, 3 returns in the expected lists below, shifted by 4 for the second skin of a
        // batch.
        SkinTest::FillSkin(m_cSkin,
                           {SkinTest::MakeVertex(x0, -1, 0), SkinTest::MakeVertex(x1, -1, 0),
                            SkinTest::MakeVertex(x1, 1, 0), SkinTest::MakeVertex(x0, 1, 0)},
                           {0, 1, 2, 0, 2, 3});
        // Filling the skin is followed by computing and storing its bounds here, because the
        // statistics test compares the merged bounds of the model.
        EyeBounds cBounds;
        m_cSkin.ComputeBounds(cBounds);
        m_cSkin.SetBounds(cBounds);
    }

    CSkin m_cSkin;
    int32_t m_nKind = 0;
    uint32_t m_uiMaterial = 0;
    // The default -1 stands for a node that names no record; the standard nodes of the shared
    // batch use 2, which FindPickedBatch must return.
    int32_t m_nMaterialRecord = -1;
    int32_t m_nProxies = 0;
    int32_t m_nBones = 0;
    // Taken off the batch's primitive count: two rectangles have 4 triangles, and with one hidden
    // GetVisiblePrimitiveCount gives 3.
    int32_t m_nHidden = 0;
    bool m_bNoSkin = false;
    // Asked of the generator's kind rather than of each node: the statistics test sets it on
    // m_pKind alone, while m_fCage is set on the single nodes.
    bool m_bCage = false;
    float m_fCage = 0.0f;
    int m_nUploads = 0;
    bool m_bLastForce = false;
    std::vector<int32_t> m_vBatchedPasses;
};

// A node computed before the tree walk whose pick geometry covers the left half of the target, in
// front of the batches (which lie at depth 0).
class CFrontPickNode : public CBatchNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CFrontPickNode; }
    // Draws with the fixed pipeline, so no program may be bound and both matrices are set to
    // identity, which makes the coordinates clip coordinates. With the default depth range z =
    // -0.5 lands at depth 0.25, in front of the batches at 0.5. No colour is set here, so the quad
    // takes the caller's current colour. Both matrix stacks are popped again; the program stays
    // unbound.
    void DrawQuadOverlay(int32_t) override
    {
        glUseProgram(0);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glBegin(GL_QUADS);
        glVertex3f(-1.0f, -1.0f, -0.5f);
        glVertex3f(0.0f, -1.0f, -0.5f);
        glVertex3f(0.0f, 1.0f, -0.5f);
        glVertex3f(-1.0f, 1.0f, -0.5f);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
};

// What the drawing asked of the display services.
struct SDrawRecord
{
    // The services append to these lists in call order, so a test can check which batches were
    // drawn and in what order. An empty m_vBound serves as proof that nothing was drawn.
    std::vector<std::pair<int32_t, int32_t>> m_vBound; // (kind, program slot)
    std::vector<uint32_t> m_vPickColors;               // packed from the four floats
    std::vector<std::pair<uint32_t, int32_t>> m_vMaterials;
    int m_nDefaultMaterials = 0;
    std::vector<bool> m_vPickThrough;
    // From here the fields down to m_bHideOverlays are inputs: a test sets them and the replaced
    // services report them to the drawing code.
    int32_t m_nLayer = 0;
    int32_t m_nInvisibleKind = -100;
    bool m_bHideOverlays = false;
    unsigned int m_uiProgram = 0;
};

// The replaced services are plain function pointers and cannot capture the fixture, so they reach
// its record through this pointer. It is set in SetUp before any drawing and cleared in TearDown.
SDrawRecord* s_pRecord = nullptr;

// Puts the first component into the lowest byte. Adding 0.5 rounds to the nearest integer, so a
// component of n / 255 comes back as n even if the float is slightly low: (3/255, 2/255, 1/255, 0)
// gives 0x00010203.
uint32_t PackColor(const float af[4])
{
    uint32_t ui = 0;
    for (int i = 0; i < 4; ++i)
        ui |= static_cast<uint32_t>(af[i] * 255.0f + 0.5f) << (8 * i);
    return ui;
}

// Positions pass through untransformed, so a rectangle's x range is directly its share of the
// target. With u_nMode 1 the whole batch gets the uniform pick colour; otherwise each vertex
// supplies its node's pick index as a colour.
const char* k_pszVertex = R"(#version 120
attribute vec4 in_vPosition;
attribute vec4 in_vPickIndex;
uniform int u_nMode;
uniform vec4 u_vPick;
varying vec4 v_vColor;
void main()
{
    gl_Position = vec4(in_vPosition.xyz, 1.0);
    v_vColor = u_nMode == 1 ? u_vPick : in_vPickIndex;
}
)";

// Writes the colour unchanged. The corners of a rectangle carry the same pick index, so
// interpolation across it does not alter the value that is read back.
const char* k_pszFragment = R"(#version 120
varying vec4 v_vColor;
void main()
{
    gl_FragColor = v_vColor;
}
)";

// Gives each test a tree with one generator, a small off-screen target and a recording set of draw
// services. Tests add nodes, call Rebuild, draw, and then look at the record, the batches or the
// pixels.
class GeometryBatchTest : public CGLTest
{
  protected:
    // The centre of pixel x lies at clip coordinate (x + 0.5) / 16 - 1. Pixels 2, 10, 16 and 30
    // are therefore at about -0.84, -0.34, 0.03 and 0.91, each inside a different standard
    // rectangle.
    static constexpr int k_nSize = 32;

    void SetUp() override
    {
        // The base class comes first because the later steps make OpenGL calls. The application
        // object exists before the tree, and TearDown releases the two in the opposite order.
        CGLTest::SetUp();
        m_pApp = std::make_unique<CScopedGraphApp>();
        m_pTree = std::make_unique<STestTree>();
        NewGenerator();

        s_pRecord = &m_sRecord;
        // The copy has to be taken before InstallServices overwrites the global table, or TearDown
        // could not restore it.
        m_sProgramServices = g_sBatchDrawServices;
        InstallServices();
        MakeFramebufferAndProgram();
    }

    void TearDown() override
    {
        // The program's own services come back for the tests after this one.
        g_sBatchDrawServices = m_sProgramServices;
        s_pRecord = nullptr;
        // A program still in use would only be marked for deletion, so it is unbound first. The
        // framebuffer is unbound for the same reason of order: nothing keeps drawing into it.
        glUseProgram(0);
        glDeleteProgram(m_sRecord.m_uiProgram);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_uiFramebuffer);
        glDeleteTextures(1, &m_uiTexture);
        m_pTree.reset();
        m_pApp.reset();
    }

    // A generator of a fresh batch kind below the root generator; it becomes g.
    void NewGenerator()
    {
        // The kind is registered with the model before a generator refers to it. A test may call
        // this again, as KindRulesOfTheRenderPass does for each case; g and m_pKind then point at
        // the new pair, which has no nodes yet, while the earlier generator stays in the model.
        m_pKind = new CBatchNode;
        m_pTree->model.AddNodeTemplate(m_pKind);
        g = new CGenerator(&m_pTree->model, m_pKind);
        m_pTree->model.AddGenerator(g);
        m_pTree->model.CreateLink(m_pTree->pRootGenerator, g);
        // The level matters: GetGeometryBatches returns nothing for a generator at level 0.
        g->SetLevel(1);
        // The generator reacts to its new properties before nodes are added by hand (a first compute
        // with a modified generation seed drops the generator's nodes).
        g->EyePropertyContainer::Update();
    }

    static void InstallServices()
    {
        // Replaces single entries of the global table and leaves the others as they were, for
        // instance m_pfnGetSelectionStyle, which the outline test sets itself. The lambdas capture
        // nothing, as they must to convert to function pointers.
        SBatchDrawServices& s = g_sBatchDrawServices;
        // Binds the one test program whatever kind or slot is asked for, and notes the request.
        // Returning true reports success, so the drawing goes on.
        s.m_pfnBindKindProgram = [](CTreeModel*, int32_t nKind, int32_t eProgram)
        {
            s_pRecord->m_vBound.emplace_back(nKind, eProgram);
            glUseProgram(s_pRecord->m_uiProgram);
            return true;
        };
        s.m_pfnGetKindDrawLayer = [](CTreeModel*, int32_t) { return s_pRecord->m_nLayer; };
        s.m_pfnIsKindVisible = [](CTreeModel*, int32_t nKind)
        { return nKind != s_pRecord->m_nInvisibleKind; };
        s.m_pfnHidesOverlayGeometry = [](CTreeModel*) { return s_pRecord->m_bHideOverlays; };
        s.m_pfnSetDrawMaterial = [](CTreeModel*, uint32_t uiMaterial, int32_t nKind)
        { s_pRecord->m_vMaterials.emplace_back(uiMaterial, nKind); };
        s.m_pfnSetDefaultMaterialParameters = [](CTreeModel*) { ++s_pRecord->m_nDefaultMaterials; };
        // glUniform calls act on the program in use, so this works only after the bind service has
        // run. Mode 1 stays set in the program afterwards, which is why a test that wants the
        // per-vertex indices calls UseVertexPickIndex.
        s.m_pfnSetPickColor = [](const float afColor[4])
        {
            s_pRecord->m_vPickColors.push_back(PackColor(afColor));
            glUniform1i(glGetUniformLocation(s_pRecord->m_uiProgram, "u_nMode"), 1);
            glUniform4fv(glGetUniformLocation(s_pRecord->m_uiProgram, "u_vPick"), 1, afColor);
        };
        s.m_pfnSetPickThrough = [](bool bPickThrough) { s_pRecord->m_vPickThrough.push_back(bPickThrough); };
    }

    void MakeFramebufferAndProgram()
    {
        glGenTextures(1, &m_uiTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        // Eight bits per channel let a pick index survive the trip through the framebuffer byte
        // for byte.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_nSize, k_nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_uiFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uiTexture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, k_nSize, k_nSize);
        // With depth test, culling and blending off, each rectangle reaches the target whatever
        // its winding, and its colour bytes arrive unmixed.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);

        const GLuint uiProgram = glCreateProgram();
        for (auto [eType, pszSource] :
             {std::pair{GL_VERTEX_SHADER, k_pszVertex}, std::pair{GL_FRAGMENT_SHADER, k_pszFragment}})
        {
            const GLuint uiShader = glCreateShader(eType);
            glShaderSource(uiShader, 1, &pszSource, nullptr);
            glCompileShader(uiShader);
            GLint nOk = 0;
            glGetShaderiv(uiShader, GL_COMPILE_STATUS, &nOk);
            ASSERT_TRUE(nOk);
            glAttachShader(uiProgram, uiShader);
            // The shader is still attached, so this only marks it; it goes away together with the
            // program.
            glDeleteShader(uiShader);
        }
        // Attribute locations take effect at link time, so they are bound before glLinkProgram.
        // They must match the slots in which the batches supply positions and pick indices.
        glBindAttribLocation(uiProgram, 0, "in_vPosition");
        glBindAttribLocation(uiProgram, 10, "in_vPickIndex");
        glLinkProgram(uiProgram);
        GLint nLinked = 0;
        glGetProgramiv(uiProgram, GL_LINK_STATUS, &nLinked);
        ASSERT_TRUE(nLinked);
        m_sRecord.m_uiProgram = uiProgram;
        // Errors stay queued until read. Emptying the queue here keeps setup errors out of the
        // glGetError check at the end of the outline test.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    CBatchNode* AddNode(int32_t nKind, uint32_t uiMaterial, float x0, float x1)
    {
        // Nodes are numbered in the order they are added, and that number is both the argument of
        // Node() and the pick index. Setting the fields after AddNode is early enough, because
        // they are read when a rebuild uploads the node.
        CBatchNode* pNode = static_cast<CBatchNode*>(g->CreateNode(1));
        pNode->SetGenerator(g);
        g->AddNode(pNode);
        pNode->m_nKind = nKind;
        pNode->m_uiMaterial = uiMaterial;
        pNode->SetRectangle(x0, x1);
        return pNode;
    }

    // Five nodes: two of kind 0 with material 5 (left and right quarter), one of kind 4 with
    // material 5, one of kind 0 with material 6, one of kind 7 without a skin.
    void AddStandardNodes()
    {
        // Together p0 and p1 give the shared batch 1 proxy, 3 bones and 1 hidden primitive; the
        // numbers differ so that mixed-up counters would show.
        CBatchNode* p0 = AddNode(0, 5, -1.0f, -0.5f);
        p0->m_nProxies = 1;
        p0->m_nBones = 2;
        p0->m_nMaterialRecord = 2;
        CBatchNode* p1 = AddNode(0, 5, 0.5f, 1.0f);
        p1->m_nBones = 1;
        p1->m_nHidden = 1;
        p1->m_nMaterialRecord = 2;
        AddNode(4, 5, -0.25f, 0.25f);
        AddNode(0, 6, -0.5f, -0.25f);
        CBatchNode* p4 = AddNode(7, 0, 0, 0);
        // This node contributes counts but no geometry, which tells rules about empty batches
        // apart from rules about missing ones.
        p4->m_bNoSkin = true;
        p4->m_nBones = 3;
        p4->m_nProxies = 4;
    }

    CBatchNode* Node(size_t i) const { return static_cast<CBatchNode*>(g->GetNodes()[i]); }

    // One row: the compute pass has finished, so the nodes upload.
    void Rebuild(int32_t nRows = 1)
    {
        // Resizing marks the batches dirty, without which the rebuild would do nothing, and
        // m_bUpdateDone lets the nodes upload. Rows are rebuilt in rising order because the last
        // one clears the dirty flag.
        g->ResizeGeometryBatches(nRows);
        g->m_bUpdateDone = true;
        g->m_bPassRunning = false;
        for (int32_t r = 0; r < nRows; ++r)
            g->RebuildGeometryBatches(r, nRows, true);
    }

    std::vector<std::pair<int32_t, uint32_t>> Keys(size_t nRow = 0) const
    {
        // Joins the buckets of one row and lists their keys in iteration order, so a test checks
        // the sort order along with the contents. Batches without geometry are listed too.
        std::vector<std::pair<int32_t, uint32_t>> v;
        for (const TGeometryBatchBucket& rBucket : g->m_vGeometryBatches[nRow])
            for (const auto& entry : rBucket)
                v.emplace_back(entry.first.m_nKind, entry.first.m_uiMaterial);
        return v;
    }

    CGpuBatch* Batch(int32_t nKind, uint32_t uiMaterial, size_t nRow = 0) const
    {
        // Looks in bucket 0 of the row. A missing row or bucket throws through at(), while a
        // missing key gives null. The pointer is borrowed from the table, and a resize to another
        // row count leaves it dangling.
        const TGeometryBatchBucket& rBucket = g->m_vGeometryBatches.at(nRow).at(0);
        auto it = rBucket.find(SGeometryBatchKey{nKind, uiMaterial});
        return it != rBucket.end() ? it->second.get() : nullptr;
    }

    void Clear(float r, float gr, float b, float a)
    {
        // Clearing to white makes an untouched pixel read as 0xFFFFFFFF, which is no valid node
        // index; clearing to zero would read as node 0.
        glClearColor(r, gr, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    uint32_t Pixel(int x, int y)
    {
        // Reads one RGBA pixel into an integer. On a little-endian machine red is the lowest byte,
        // the same layout PackColor produces, so the two can be compared directly. OpenGL counts y
        // from the bottom.
        uint32_t uiPixel = 0;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &uiPixel);
        return uiPixel;
    }

    void UseVertexPickIndex()
    {
        // After a pick pass the program is still in uniform colour mode. PickNode needs the
        // vertices' own indices on screen, so the mode goes back to 0.
        glUseProgram(m_sRecord.m_uiProgram);
        glUniform1i(glGetUniformLocation(m_sRecord.m_uiProgram, "u_nMode"), 0);
    }

    std::unique_ptr<CScopedGraphApp> m_pApp;
    std::unique_ptr<STestTree> m_pTree;
    CBatchNode* m_pKind = nullptr;
    CGenerator* g = nullptr;
    SDrawRecord m_sRecord;
    GLuint m_uiFramebuffer = 0;
    GLuint m_uiTexture = 0;
    SBatchDrawServices m_sProgramServices;
};
} // namespace

// ---- The batch table -------------------------------------------------------------------------------

TEST_F(GeometryBatchTest, SkinsAreGroupedPerKindAndMaterial)
{
    AddStandardNodes();
    Rebuild();
    ASSERT_EQ(g->m_vGeometryBatches.size(), 1u);
    ASSERT_EQ(g->m_vGeometryBatches[0].size(), 1u);
    // Five nodes make four batches, since nodes 0 and 1 share a key. Material 5 appears twice
    // because the kind is part of the key.
    EXPECT_EQ(Keys(), (std::vector<std::pair<int32_t, uint32_t>>{{0, 5}, {0, 6}, {4, 5}, {7, 0}}));

    CGpuBatch* pShared = Batch(0, 5);
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->m_nKind, 0);
    // Two rectangles of 4 vertices and 6 indices each.
    EXPECT_EQ(pShared->GetVertexCount(), 8u);
    EXPECT_EQ(pShared->GetIndexCount(), 12u);
    EXPECT_EQ(pShared->m_nStatistic0, 1) << "proxies";
    EXPECT_EQ(pShared->m_nStatistic1, 3) << "bones";
    EXPECT_EQ(pShared->m_nHiddenPrimitives, 1);
    EXPECT_EQ(pShared->GetVisiblePrimitiveCount(), 3);
    EXPECT_EQ(pShared->m_nMaterialRecord, 2);
    EXPECT_EQ(pShared->m_nPickIndex, 0);
    EXPECT_NE(pShared->m_uiIndexBuffer, 0u) << "sent to the GPU after the rebuild";

    // Every vertex carries its node's index as its pick index; the skin knows its place.
    const SSkinVertex* pVertices = reinterpret_cast<const SSkinVertex*>(pShared->m_aVertices.data());
    // The skins are appended in node order: vertices 0 to 3 belong to node 0 and 4 to 7 to node 1.
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(pVertices[v].m_uiPickIndex, v < 4 ? 0u : 1u);
    EXPECT_EQ(Node(1)->m_cSkin.m_pBatch, pShared);
    // Node 1 follows the 6 indices of node 0, and the end is exclusive: its range is 6 up to but
    // not including 12.
    EXPECT_EQ(Node(1)->m_cSkin.m_uiBatchIndexStart, 6u);
    EXPECT_EQ(Node(1)->m_cSkin.m_uiBatchIndexEnd, 12u);

    // A node without a skin still makes its batch and adds its counts.
    CGpuBatch* pEmpty = Batch(7, 0);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_TRUE(pEmpty->IsEmpty());
    EXPECT_EQ(pEmpty->m_nStatistic0, 4);
    EXPECT_EQ(pEmpty->m_nStatistic1, 3);
    // A finished rebuild of the last row, here the only one, leaves all three request flags
    // cleared.
    EXPECT_FALSE(g->m_bBatchesDirty);
    EXPECT_FALSE(g->m_bPendingBatchClear);
    EXPECT_FALSE(g->m_bForceGeometryUpload);
}

TEST_F(GeometryBatchTest, KeysOrderSignedKindsThenUnsignedMaterials)
{
    // The values separate signed from unsigned comparison. As a signed number 0x80000000 would
    // sort before 5, and as an unsigned number kind -1 would sort after 0.
    AddNode(0, 0x80000000u, -1, 0);
    AddNode(-1, 9, -1, 0);
    AddNode(0, 5, -1, 0);
    AddNode(eGeometryOverlayLines, 0, -1, 0);
    Rebuild();
    EXPECT_EQ(Keys(), (std::vector<std::pair<int32_t, uint32_t>>{
                          {-1, 9}, {0, 5}, {0, 0x80000000u}, {eGeometryOverlayLines, 0}}));
    EXPECT_TRUE(Batch(eGeometryOverlayLines, 0)->m_bDrawAsLines);
    EXPECT_FALSE(Batch(0, 5)->m_bDrawAsLines);
}

TEST_F(GeometryBatchTest, RebuildRules)
{
    AddStandardNodes();
    g->ResizeGeometryBatches(2);
    EXPECT_TRUE(g->m_bBatchesDirty);
    EXPECT_TRUE(g->m_bForceGeometryUpload);

    // Before the compute pass has run nothing is uploaded.
    g->m_bUpdateDone = false;
    g->RebuildGeometryBatches(0, 2, true);
    EXPECT_EQ(Node(0)->m_nUploads, 0);
    EXPECT_TRUE(g->m_vGeometryBatches[0][0].empty());
    EXPECT_TRUE(g->m_bBatchesDirty) << "only the last row clears the dirty flag";

    // Rows after the first always force the nodes to upload.
    g->m_bUpdateDone = true;
    g->m_bBatchesDirty = true;
    g->RebuildGeometryBatches(0, 2, true);
    EXPECT_EQ(Node(0)->m_nUploads, 1);
    EXPECT_FALSE(Node(0)->m_bLastForce);
    EXPECT_TRUE(g->m_bBatchesDirty);
    g->RebuildGeometryBatches(1, 2, true);
    EXPECT_EQ(Node(0)->m_nUploads, 2);
    EXPECT_TRUE(Node(0)->m_bLastForce);
    EXPECT_FALSE(g->m_bBatchesDirty);

    // Clean batches are not rebuilt; a hidden generator is not rebuilt either.
    g->RebuildGeometryBatches(0, 2, true);
    EXPECT_EQ(Node(0)->m_nUploads, 2);
    g->m_bBatchesDirty = true;
    g->SetHidden(true);
    // Set again after SetHidden, so that the hidden state is the one thing left that can stop the
    // rebuild.
    g->m_bBatchesDirty = true;
    g->RebuildGeometryBatches(0, 2, true);
    EXPECT_EQ(Node(0)->m_nUploads, 2);
    g->SetHidden(false);

    // Keep without a pending clear appends to what is there ...
    g->m_bBatchesDirty = true;
    g->m_bPendingBatchClear = false;
    g->RebuildGeometryBatches(0, 2, true);
    // The 12 indices already there plus the 12 uploaded again by the same two nodes.
    EXPECT_EQ(Batch(0, 5)->GetIndexCount(), 24u);
    // ... without keep every batch is emptied first, even with no compute pass started.
    g->m_bBatchesDirty = true;
    g->m_bPendingBatchClear = false;
    g->RebuildGeometryBatches(0, 2, false);
    EXPECT_EQ(Batch(0, 5)->GetIndexCount(), 12u);
    // Without uploads a clearing rebuild leaves empty batches.
    g->m_bBatchesDirty = true;
    g->m_bUpdateDone = false;
    // The batch object survives a clearing rebuild, so Batch still finds its key and IsEmpty can
    // be asked of it.
    g->RebuildGeometryBatches(0, 2, false);
    EXPECT_TRUE(Batch(0, 5)->IsEmpty());

    // A row beyond the table, or a bucket beyond the row, is refused.
    g->m_bBatchesDirty = true;
    g->RebuildGeometryBatches(5, 2, false);
    // The refused call leaves the flag set, so the work still counts as outstanding.
    EXPECT_TRUE(g->m_bBatchesDirty);
    CCapturedOutput output(false);
    // Row 7 fails the first check; the next call uses the valid row 0 so that the bucket check is
    // the one reached. Both report on the output, which is captured here.
    g->AddToGeometryBatch(0, 0, -1, 7, 0, 5, nullptr, 0, 0, 0);
    g->AddToGeometryBatch(0, 0, -1, 0, 3, 5, nullptr, 0, 0, 0);
    EXPECT_NE(output.Text().find("Geometry batch row 7 does not exist"), std::string::npos);
    EXPECT_NE(output.Text().find("Geometry batch bucket 3 does not exist"), std::string::npos);
}

TEST_F(GeometryBatchTest, ResizeAndRelease)
{
    AddStandardNodes();
    Rebuild(2);
    // Kept to show that a resize to the same count reuses the very same batch objects instead of
    // creating new ones.
    CGpuBatch* pBefore = Batch(0, 5);
    ASSERT_FALSE(pBefore->IsEmpty());
    // The same row count keeps the batches, emptied.
    g->ResizeGeometryBatches(2);
    EXPECT_EQ(Batch(0, 5), pBefore);
    EXPECT_TRUE(pBefore->IsEmpty());
    EXPECT_TRUE(g->m_bBatchesDirty);
    // Another count starts from empty rows.
    g->ResizeGeometryBatches(3);
    ASSERT_EQ(g->m_vGeometryBatches.size(), 3u);
    // The new rows hold no buckets at all, so Batch may not be used until a rebuild has filled
    // them.
    for (const TGeometryBatchRow& rRow : g->m_vGeometryBatches)
        EXPECT_TRUE(rRow.empty());
    g->ReleaseGeometryBatches();
    EXPECT_TRUE(g->m_vGeometryBatches.empty());
}

// ---- Drawing ----------------------------------------------------------------------------------------

TEST_F(GeometryBatchTest, PickPassGivesEveryBatchItsColour)
{
    AddStandardNodes();
    Rebuild();
    Clear(0, 0, 0, 0);
    // Three different non-zero bytes, so a swapped colour channel would change the value and be
    // noticed.
    int32_t nCounter = 0x010203;
    EXPECT_FALSE(g->DrawGeometryBatches(eBatchPassPick, 0, 0, nCounter, false));
    // Three batches with geometry, in key order; the empty one keeps -1.
    EXPECT_EQ(nCounter, 0x010203 + 3);
    EXPECT_EQ(Batch(0, 5)->m_nPickIndex, 0x010203);
    EXPECT_EQ(Batch(0, 6)->m_nPickIndex, 0x010204);
    EXPECT_EQ(Batch(4, 5)->m_nPickIndex, 0x010205);
    EXPECT_EQ(Batch(7, 0)->m_nPickIndex, -1);
    EXPECT_EQ(m_sRecord.m_vPickColors, (std::vector<uint32_t>{0x010203, 0x010204, 0x010205}));
    for (const auto& bound : m_sRecord.m_vBound)
        EXPECT_EQ(bound.second, eBatchProgramDepth);
    // Pairs are (material, kind) in key order. The batch without geometry asks for no material,
    // just as it takes no colour.
    EXPECT_EQ(m_sRecord.m_vMaterials, (std::vector<std::pair<uint32_t, int32_t>>{{5, 0}, {6, 0}, {5, 4}}));

    // The framebuffer holds each batch's pick colour where it drew.
    EXPECT_EQ(Pixel(2, 16), 0x00010203u);
    EXPECT_EQ(Pixel(30, 16), 0x00010203u);
    EXPECT_EQ(Pixel(16, 16), 0x00010205u);
    EXPECT_EQ(Pixel(10, 16), 0x00010204u);

    // Back from a pick: the batch's material and material record.
    int32_t nMaterial = 0, nRecord = 0;
    EXPECT_TRUE(g->FindPickedBatch(0, 0x010203, nMaterial, nRecord));
    EXPECT_EQ(nMaterial, 5);
    EXPECT_EQ(nRecord, 2);
    EXPECT_TRUE(g->FindPickedBatch(0, 0x010204, nMaterial, nRecord));
    EXPECT_EQ(nMaterial, 6);
    // An index that no batch holds and a row that the table does not have both give false.
    EXPECT_FALSE(g->FindPickedBatch(0, 0x010299, nMaterial, nRecord));
    EXPECT_FALSE(g->FindPickedBatch(3, 0x010203, nMaterial, nRecord));
}

TEST_F(GeometryBatchTest, PickThroughGeneratorTakesNoPartInPicking)
{
    AddStandardNodes();
    Rebuild();
    g->m_bPickThrough = true;
    int32_t nCounter = 5;
    EXPECT_FALSE(g->DrawGeometryBatches(eBatchPassPick, 0, 0, nCounter, false));
    EXPECT_EQ(nCounter, 5);
    // After a rebuild the pick index is 0, as the grouping test shows, so -1 proves that the pass
    // resets it even when it draws nothing.
    for (const TGeometryBatchBucket& rBucket : g->m_vGeometryBatches[0])
        for (const auto& entry : rBucket)
            EXPECT_EQ(entry.second->m_nPickIndex, -1);
    EXPECT_TRUE(m_sRecord.m_vBound.empty());
    EXPECT_TRUE(m_sRecord.m_vPickColors.empty());
}

TEST_F(GeometryBatchTest, PickNodeReadsTheNodeIndexUnderThePixel)
{
    AddStandardNodes();
    Rebuild();
    // The pass numbers the batches 40, 41 and 42 in key order; PickNode is then asked for batch
    // 40.
    int32_t nCounter = 40;
    g->DrawGeometryBatches(eBatchPassPick, 0, 0, nCounter, false);
    UseVertexPickIndex();

    Clear(1, 1, 1, 1);
    // PickNode draws the batch and reads the node index from the pixel, so the target is cleared
    // before each of these calls to remove what the previous one left.
    EXPECT_EQ(g->PickNode(0, 40, 2, 16), Node(0));
    Clear(1, 1, 1, 1);
    EXPECT_EQ(g->PickNode(0, 40, 30, 16), Node(1));
    // Nothing drawn under the pixel: its index is not below the node count.
    Clear(1, 1, 1, 1);
    // Pixel 16 is covered by the kind 4 batch, which has index 42. Batch 40 draws nothing there,
    // so the white clear value remains.
    EXPECT_EQ(g->PickNode(0, 40, 16, 16), nullptr);
    // The next batch with the same pick index is tried when the first gives no node.
    Batch(4, 5)->m_nPickIndex = 40;
    Clear(1, 1, 1, 1);
    EXPECT_EQ(g->PickNode(0, 40, 16, 16), Node(2));
    EXPECT_EQ(g->PickNode(2, 40, 16, 16), nullptr) << "row beyond the table";
    g->SetHidden(true);
    EXPECT_EQ(g->PickNode(0, 40, 2, 16), nullptr);
}

TEST_F(GeometryBatchTest, NothingIsDrawnWhileInactiveOrComputing)
{
    AddStandardNodes();
    Rebuild();
    for (int nState = 0; nState < 2; ++nState)
    {
        // State 0 is an inactive generator with no pass running; state 1 is an active one whose
        // pass still runs. Each condition alone must stop the drawing.
        g->m_bActive = nState != 0;
        g->m_bPassRunning = nState == 0 ? false : true;
        for (int32_t nPass : {0, 1, 2, 3, 4, 7, 8, 9, 10})
        {
            for (int32_t nLayer : {0, 1, 2})
            {
                int32_t nCounter = 0;
                EXPECT_FALSE(g->DrawGeometryBatches(nPass, 0, nLayer, nCounter, true));
                EXPECT_EQ(nCounter, 0);
            }
        }
    }
    EXPECT_TRUE(m_sRecord.m_vBound.empty());
}

TEST_F(GeometryBatchTest, RenderPassDrawsEachBatchInItsLayer)
{
    AddStandardNodes();
    Rebuild();
    m_sRecord.m_nLayer = 2;
    struct SCase
    {
        int32_t nLayer;
        bool bResult;
        bool bDraws;
    };
    // Below the batches' layer 2 the call draws nothing and returns true, announcing that a later
    // layer still has something. At layer 2 it draws and returns false, and beyond it there is
    // nothing left.
    for (const SCase& c :
         {SCase{0, true, false}, SCase{1, true, false}, SCase{2, false, true}, SCase{3, false, false}})
    {
        m_sRecord.m_vBound.clear();
        int32_t nCounter = 0;
        EXPECT_EQ(g->DrawGeometryBatches(eBatchPassRender, 0, c.nLayer, nCounter, false), c.bResult)
            << c.nLayer;
        EXPECT_EQ(m_sRecord.m_vBound.size(), c.bDraws ? 3u : 0u) << c.nLayer;
        for (const auto& bound : m_sRecord.m_vBound)
            EXPECT_EQ(bound.second, eBatchProgramRender);
    }
    EXPECT_FALSE(m_sRecord.m_vPickThrough.empty());
}

TEST_F(GeometryBatchTest, KindRulesOfTheRenderPass)
{
    // One row per rule. Rows differing in a single flag or pass come in pairs where possible, so
    // that a failure points at the condition responsible.
    struct SCase
    {
        const char* szName;
        int32_t nKind;
        uint32_t uiMaterial;
        int32_t nPass;
        int nEditMode;
        bool bDark, bBeauty, bHideOverlays, bRenderingImage;
        bool bDrawn;
    };
    const SCase aCases[] = {
        {"edit-only in generator mode", eGeometryEditOnly, 5, 0, 0, false, false, false, false, false},
        {"edit-only in node mode", eGeometryEditOnly, 5, 0, 1, false, false, false, false, true},
        {"edit-only in freehand mode", eGeometryEditOnly, 5, 0, 2, false, false, false, false, false},
        {"dark overlay not asked for", eGeometryDarkOverlay, 5, 0, 0, false, false, false, false, false},
        {"dark overlay asked for", eGeometryDarkOverlay, 5, 0, 0, true, false, false, false, true},
        {"dark overlay in the depth pass", eGeometryDarkOverlay, 5, 4, 0, false, false, false, false, false},
        {"dark overlay in the wireframe pass", eGeometryDarkOverlay, 5, 7, 0, false, false, false, false,
         false},
        {"dark overlay in the pick pass", eGeometryDarkOverlay, 5, 3, 0, false, false, false, false, true},
        {"overlay lines hidden by the model", eGeometryOverlayLines, 5, 0, 0, false, false, true, false,
         false},
        {"overlay lines", eGeometryOverlayLines, 5, 0, 0, false, false, false, false, true},
        {"overlay lines while rendering an image", eGeometryOverlayLines, 5, 0, 0, false, false, false, true,
         false},
        {"overlay lines in a beauty render", eGeometryOverlayLines, 5, 0, 0, false, true, false, false,
         false},
        {"overlay lines in the depth pass", eGeometryOverlayLines, 5, 4, 0, false, false, false, false,
         false},
        {"zone without material in a beauty render", eGeometryZone, 0, 0, 0, false, true, false, false,
         false},
        {"zone with material in a beauty render", eGeometryZone, 5, 0, 0, false, true, false, false, true},
        {"zone without material", eGeometryZone, 0, 0, 0, false, false, false, false, true},
        {"invisible kind", 9, 5, 0, 0, false, false, false, false, false},
        {"branch in the wireframe pass", 0, 5, 7, 0, false, false, false, false, true},
    };
    m_sRecord.m_nInvisibleKind = 9;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // A fresh generator per case holds exactly one batch, so a recorded bind can come from no
        // other kind.
        NewGenerator();
        AddNode(c.nKind, c.uiMaterial, -1, 1);
        Rebuild();
        (*m_pApp)->m_nEditMode = c.nEditMode;
        (*m_pApp)->m_bBeauty = c.bBeauty;
        (*m_pApp)->m_bRenderingImage = c.bRenderingImage;
        m_sRecord.m_bHideOverlays = c.bHideOverlays;
        m_sRecord.m_vBound.clear();
        int32_t nCounter = 0;
        g->DrawGeometryBatches(c.nPass, 0, 0, nCounter, c.bDark);
        // The bind service runs for each batch that is drawn, so an empty list means the kind was
        // skipped.
        EXPECT_EQ(!m_sRecord.m_vBound.empty(), c.bDrawn);
    }
}

TEST_F(GeometryBatchTest, EditOnlyGeometryUsesNeutralMaterialParameters)
{
    AddNode(eGeometryEditOnly, 5, -1, 1);
    AddNode(0, 6, -1, 1);
    Rebuild();
    (*m_pApp)->m_nEditMode = 1;
    int32_t nCounter = 0;
    g->DrawGeometryBatches(eBatchPassRender, 0, 0, nCounter, false);
    // The edit-only batch takes the default parameters although its key has material 5. The
    // material list therefore names only material 6 of the ordinary batch.
    EXPECT_EQ(m_sRecord.m_nDefaultMaterials, 1);
    EXPECT_EQ(m_sRecord.m_vMaterials, (std::vector<std::pair<uint32_t, int32_t>>{{6, 0}}));
}

// ---- Selection, highlight and current-node lists ------------------------------------------------------

TEST_F(GeometryBatchTest, SelectionAndCurrentNodeLists)
{
    AddStandardNodes();
    Rebuild();
    // Nodes are selected in node edit mode (in generator mode the request selects the generator).
    (*m_pApp)->m_nEditMode = 1;
    Node(1)->SetSelected(true);
    // Node 1 is selected and node 2 is passed as the current node, so the two end up in different
    // batches.
    g->UpdateSelectionBatches(0, Node(2));

    const SBatchHighlightList& rShared = Batch(0, 5)->m_aHighlightLists[eBatchListSelection];
    // Node 1 starts at vertex 4 of the shared batch, so its pattern 0, 1, 2, 0, 2, 3 is shifted by
    // 4. The bone count is that of node 1 alone, not the batch's 3.
    EXPECT_EQ(rShared.m_vIndices, (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(rShared.m_nBoneCount, 1);
    EXPECT_NE(rShared.m_uiBuffer, 0u);
    // Node 2 is not selected, yet as the current node it enters the selection list as well as the
    // current-node list.
    const SBatchHighlightList& rCap = Batch(4, 5)->m_aHighlightLists[eBatchListSelection];
    EXPECT_EQ(rCap.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Batch(4, 5)->m_aHighlightLists[eBatchListCurrentNode].m_vIndices, rCap.m_vIndices);
    EXPECT_TRUE(Batch(0, 5)->m_aHighlightLists[eBatchListCurrentNode].m_vIndices.empty());
    EXPECT_TRUE(Batch(0, 6)->m_aHighlightLists[eBatchListSelection].m_vIndices.empty());

    // The next update starts from empty lists.
    Node(1)->SetSelected(false);
    Node(0)->SetSelected(true);
    // The references taken above stay valid, because an update empties and refills the same list
    // objects.
    g->UpdateSelectionBatches(0, nullptr);
    EXPECT_EQ(rShared.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(rShared.m_nBoneCount, 2);
    EXPECT_EQ(rShared.m_nProxyCount, 1);
    EXPECT_TRUE(rCap.m_vIndices.empty());

    // In node mode the selection pass draws the list with the solid program; without a selection in
    // generator mode the generator draws nothing.
    int32_t nCounter = 0;
    (*m_pApp)->m_nEditMode = 0;
    ASSERT_FALSE(g->IsSelected());
    g->DrawGeometryBatches(eBatchPassSelectionFill, 0, 0, nCounter, false);
    EXPECT_TRUE(m_sRecord.m_vBound.empty());
    (*m_pApp)->m_nEditMode = 1;
    g->DrawGeometryBatches(eBatchPassSelectionFill, 0, 0, nCounter, false);
    // One bind for three batches with geometry: only the batch of node 0 has a non-empty selection
    // list.
    EXPECT_EQ(m_sRecord.m_vBound, (std::vector<std::pair<int32_t, int32_t>>{{0, eBatchProgramSolid}}));
    // A selected generator in generator mode draws whole batches.
    m_sRecord.m_vBound.clear();
    (*m_pApp)->m_nEditMode = 0;
    g->SetSelected(true);
    g->DrawGeometryBatches(eBatchPassSelectionOutline, 0, 0, nCounter, false);
    // In generator mode the lists do not matter; the three batches that have geometry are drawn
    // whole.
    EXPECT_EQ(m_sRecord.m_vBound.size(), 3u);
}

TEST_F(GeometryBatchTest, HighlightLists)
{
    AddStandardNodes();
    Rebuild();
    g->UpdateHighlightBatches(0, Node(3), nullptr);
    EXPECT_FALSE(g->m_bHighlightBatches);
    EXPECT_EQ(Batch(0, 6)->m_aHighlightLists[eBatchListHighlight].m_vIndices,
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_NE(Batch(0, 6)->m_aHighlightLists[eBatchListHighlight].m_uiBuffer, 0u);

    int32_t nCounter = 0;
    g->DrawGeometryBatches(eBatchPassHighlightFill, 0, 0, nCounter, false);
    EXPECT_EQ(m_sRecord.m_vBound, (std::vector<std::pair<int32_t, int32_t>>{{0, eBatchProgramSolid}}));

    // The whole generator highlighted: the lists are emptied and every batch drawn.
    g->UpdateHighlightBatches(0, Node(3), g);
    EXPECT_TRUE(g->m_bHighlightBatches);
    EXPECT_TRUE(Batch(0, 6)->m_aHighlightLists[eBatchListHighlight].m_vIndices.empty());
    m_sRecord.m_vBound.clear();
    g->DrawGeometryBatches(eBatchPassHighlightOutline, 0, 0, nCounter, false);
    EXPECT_EQ(m_sRecord.m_vBound.size(), 3u);

    // A node of another generator highlights nothing here.
    g->UpdateHighlightBatches(0, m_pTree->pRoot, nullptr);
    EXPECT_FALSE(g->m_bHighlightBatches);
    for (const TGeometryBatchBucket& rBucket : g->m_vGeometryBatches[0])
        for (const auto& entry : rBucket)
            EXPECT_TRUE(entry.second->m_aHighlightLists[eBatchListHighlight].m_vIndices.empty());
}

// ---- Statistics and batch lists --------------------------------------------------------------------

TEST_F(GeometryBatchTest, StatisticsPerKind)
{
    AddStandardNodes();
    // Spans the full width, and its kind is one that is counted on its own but left out of the
    // total.
    AddNode(12, 5, -1, 1);
    Rebuild();

    SGeometryStatistics sModel;
    SGeometryStatistics sSelection;
    g->GatherStatistics(0, sModel, sSelection);
    // The shared batch has 4 triangles less 1 hidden, which is 3; the batch with material 6 adds
    // 2.
    EXPECT_EQ(sModel.m_anPrimitives[0], 5);
    EXPECT_EQ(sModel.m_anPrimitives[4], 2);
    EXPECT_EQ(sModel.m_anPrimitives[12], 2);
    EXPECT_EQ(sModel.m_anPrimitives[7], 0);
    // 5 of kind 0 and 2 of kind 4; the 2 of kind 12 are missing.
    EXPECT_EQ(g->m_nPrimitiveTotal, 7) << "kind 12 does not count toward the total";
    // 2 and 1 from the shared batch and 3 from the node without a skin.
    EXPECT_EQ(sModel.m_nBones, 6) << "empty batches count their bones";
    EXPECT_EQ(sModel.m_nProxies, 1) << "empty batches do not count their proxies";
    EXPECT_EQ(sModel.m_cBounds, EyeBounds(EyeVec3(-1, -1, 0), EyeVec3(1, 1, 0)));
    EXPECT_EQ(sSelection.m_anPrimitives[0], 0);

    // A selected generator in generator mode counts into the selection as a whole.
    g->SetSelected(true);
    // New structures for each call, so the counts start from zero and cannot carry over from an
    // earlier step.
    SGeometryStatistics sModel2, sSelection2;
    g->GatherStatistics(0, sModel2, sSelection2);
    EXPECT_EQ(sSelection2.m_anPrimitives[0], 5);
    EXPECT_EQ(sSelection2.m_nBones, 6);
    g->SetSelected(false);

    // In node mode the selection list counts.
    (*m_pApp)->m_nEditMode = 1;
    Node(0)->SetSelected(true);
    g->UpdateSelectionBatches(0, nullptr);
    SGeometryStatistics sModel3, sSelection3;
    g->GatherStatistics(0, sModel3, sSelection3);
    // Node 0 has 6 indices in the selection list, which are 2 triangles. Bones and proxies come
    // from that list too.
    EXPECT_EQ(sSelection3.m_anPrimitives[0], 2);
    EXPECT_EQ(sSelection3.m_nBones, 2);
    EXPECT_EQ(sSelection3.m_nProxies, 1);

    // A kind hidden by the draw flags is not counted at all.
    m_sRecord.m_nInvisibleKind = 4;
    SGeometryStatistics sModel4, sSelection4;
    g->GatherStatistics(0, sModel4, sSelection4);
    EXPECT_EQ(sModel4.m_anPrimitives[4], 0);
    // The earlier total of 7 without the 2 triangles of kind 4.
    EXPECT_EQ(g->m_nPrimitiveTotal, 5);

    // Cage kinds count their cages instead.
    m_pKind->m_bCage = true;
    for (CNode* pNode : g->GetNodes())
        static_cast<CBatchNode*>(pNode)->m_fCage = 2.0f;
    SGeometryStatistics sModel5, sSelection5;
    g->GatherStatistics(0, sModel5, sSelection5);
    EXPECT_FLOAT_EQ(sModel5.m_fCages, 12.0f);
    EXPECT_FLOAT_EQ(sSelection5.m_fCages, 2.0f);
    EXPECT_EQ(sModel5.m_anPrimitives[0], 0);
}

TEST_F(GeometryBatchTest, BatchesForAmbientOcclusion)
{
    AddStandardNodes();
    Rebuild(2);
    m_pKind->m_bAvoidsBreaks = true;
    std::vector<CGpuBatch*> vBatches;
    std::vector<uint32_t> vMaterials;
    std::vector<bool> vFlags;
    g->GetGeometryBatches(vBatches, vMaterials, vFlags);
    // Row by row, and within a row in key order. The batch of the node without a skin is left out,
    // so each of the two rows gives three entries.
    EXPECT_EQ(vBatches, (std::vector<CGpuBatch*>{Batch(0, 5), Batch(0, 6), Batch(4, 5), Batch(0, 5, 1),
                                                 Batch(0, 6, 1), Batch(4, 5, 1)}));
    EXPECT_EQ(vMaterials, (std::vector<uint32_t>{5, 6, 5, 5, 6, 5}));
    // The flag set on the kind is repeated for each batch returned, keeping the three lists
    // parallel.
    EXPECT_EQ(vFlags, std::vector<bool>(6, true));

    // Level-0 generators give nothing.
    g->SetLevel(0);
    vBatches.clear();
    g->GetGeometryBatches(vBatches, vMaterials, vFlags);
    EXPECT_TRUE(vBatches.empty());
}

TEST_F(GeometryBatchTest, BatchedNodeDrawsItselfInLayerZero)
{
    // The batched node is not one of the generator's nodes; it hangs on m_pBatchedNode, and the
    // batch table stays without geometry. What is drawn is thus seen from the node's own record.
    CBatchNode* pBatched = new CBatchNode;
    g->m_pBatchedNode = pBatched;
    m_pKind->m_bBatched = true;
    g->ResizeGeometryBatches(1);
    int32_t nCounter = 0;
    for (int32_t nPass : {0, 1, 2, 3, 4, 7, 8, 9, 10})
    {
        EXPECT_FALSE(g->DrawGeometryBatches(nPass, 0, 0, nCounter, false));
        EXPECT_FALSE(g->DrawGeometryBatches(nPass, 0, 1, nCounter, false));
    }
    // Each pass was also called with layer 1 and appears just once, so layer 1 forwards nothing.
    // The selection and highlight passes are absent because the generator is neither selected nor
    // highlighted.
    EXPECT_EQ(pBatched->m_vBatchedPasses, (std::vector<int32_t>{0, 3, 4, 7}));

    // Selected: the selection passes too; highlighted: the highlight fill.
    pBatched->m_vBatchedPasses.clear();
    g->SetSelected(true);
    m_pTree->model.m_pHighlighted = g;
    for (int32_t nPass : {1, 2, 8, 9, 10})
        g->DrawGeometryBatches(nPass, 0, 0, nCounter, false);
    // Passes 9 and 10 are not forwarded even with the generator both selected and highlighted.
    EXPECT_EQ(pBatched->m_vBatchedPasses, (std::vector<int32_t>{1, 2, 8}));
    m_pTree->model.m_pHighlighted = nullptr;

    // Forwarding that depends on a parent generator and the batched kind.
    EXPECT_TRUE(g->HasBatchedLeaves());
    g->SetHidden(true);
    EXPECT_FALSE(g->HasBatchedLeaves());
    g->SetHidden(false);
    EXPECT_EQ(g->PickNode(0, 0, 0, 0), nullptr);
}

TEST_F(GeometryBatchTest, OutlineSelectionStyleForBlendedBranches)
{
    // Changes the global table for this test; TearDown puts the saved table back.
    g_sBatchDrawServices.m_pfnGetSelectionStyle = []() -> int32_t { return 1; };
    CBatchNode* pBlended = AddNode(eGeometryBlendedBranch, 5, -1, 0);
    AddNode(0, 5, 0, 1);
    Rebuild();

    // Generator mode, selected generator: the whole blended batch with the solid program.
    g->SetSelected(true);
    int32_t nCounter = 0;
    g->DrawGeometryBatches(eBatchPassSelectionFill, 0, 0, nCounter, false);
    // Two binds in key order, kind 0 before the blended kind, although the blended node was added
    // first.
    EXPECT_EQ(m_sRecord.m_vBound,
              (std::vector<std::pair<int32_t, int32_t>>{{0, eBatchProgramSolid},
                                                        {eGeometryBlendedBranch, eBatchProgramSolid}}));
    g->SetSelected(false);

    // Node mode: only the selected node's list; the fill state is back afterwards.
    (*m_pApp)->m_nEditMode = 1;
    pBlended->SetSelected(true);
    g->UpdateSelectionBatches(0, pBlended);
    m_sRecord.m_vBound.clear();
    g->DrawGeometryBatches(eBatchPassSelectionOutline, 0, 0, nCounter, false);
    // The kind 0 batch has no selected node, so its list is empty and it is skipped.
    EXPECT_EQ(m_sRecord.m_vBound,
              (std::vector<std::pair<int32_t, int32_t>>{{eGeometryBlendedBranch, eBatchProgramSolid}}));
    // OpenGL may return two values here, one for front and one for back faces, so the array needs
    // both places. The outline style changes polygon mode and culling while drawing, and later
    // drawing relies on both being restored.
    GLint anMode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, anMode);
    EXPECT_EQ(anMode[0], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // The current node's list as points.
    m_sRecord.m_vBound.clear();
    g->DrawGeometryBatches(eBatchPassCurrentNode, 0, 0, nCounter, false);
    EXPECT_FALSE(m_sRecord.m_vBound.empty());
    glGetIntegerv(GL_POLYGON_MODE, anMode);
    EXPECT_EQ(anMode[0], GL_FILL);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryBatchTest, NodesComputedBeforeTheWalkArePickedInFrontOfTheBatches)
{
    // The batch covers the whole target at depth 0.
    AddNode(0, 5, -1.0f, 1.0f);
    Rebuild();
    // The cage flag on the kind makes its generator a prepass generator, which the assertion below
    // confirms before the pick relies on it.
    CFrontPickNode* pKind = new CFrontPickNode;
    pKind->m_bCage = true;
    CTreeModel& rModel = m_pTree->model;
    rModel.AddNodeTemplate(pKind);
    CGenerator* pCageGenerator = new CGenerator(&rModel, pKind);
    rModel.AddGenerator(pCageGenerator);
    rModel.CreateLink(m_pTree->pRootGenerator, pCageGenerator);
    pCageGenerator->SetLevel(1);
    pCageGenerator->EyePropertyContainer::Update();
    CNode* pFront = pCageGenerator->CreateNode(1);
    pFront->SetGenerator(pCageGenerator);
    pCageGenerator->AddNode(pFront);
    ASSERT_TRUE(pCageGenerator->IsPrepassGenerator());
    // The order is set by hand, with the batch generator first.
    rModel.m_vComputeOrder = {g, pCageGenerator};

    // The fixture's framebuffer has no depth attachment. This test needs one, since depth decides
    // that the node's quad counts as in front of the batch.
    GLuint uiDepth = 0;
    glGenRenderbuffers(1, &uiDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, uiDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, k_nSize, k_nSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, uiDepth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    // Node or freehand editing, or a generator selected as the pick began, lets the node take part.
    struct SCase
    {
        int nEditMode;
        bool bSelected;
        int x;
        bool bFrontNode;
    };
    // Pixel 4 lies in the left half that the quad covers and pixel 28 in the right half that it
    // leaves free. The last case would allow the node, but the pixel misses it.
    const SCase aCases[] = {{0, false, 4, false},
                            {0, true, 4, true},
                            {1, false, 4, true},
                            {2, false, 4, true},
                            {1, false, 28, false}};
    SViewState sView;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nEditMode << " " << c.bSelected << " " << c.x);
        (*m_pApp)->m_nEditMode = c.nEditMode;
        pCageGenerator->SetSelected(c.bSelected);
        // The selection is stored and then flipped, so a pick that looked at the live state would
        // fail both generator-mode cases.
        rModel.StoreGeneratorSelection();
        pCageGenerator->SetSelected(!c.bSelected); // only the state at the pick's start counts
        // White stands for no index and 1.0 for the farthest depth. Both buffers are cleared per
        // case, or the nearer quad of an earlier case would still hide the batch.
        glClearColor(1, 1, 1, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CGenerator* pGenerator = nullptr;
        CNode* pNode = nullptr;
        rModel.PickPass(pGenerator, pNode, &sView, c.x, 16, false);
        EXPECT_EQ(pGenerator, g) << "the batch is hit everywhere";
        // The front node is reported next to the generator of the batch behind it: the two results
        // come from different generators.
        EXPECT_EQ(pNode, c.bFrontNode ? pFront : nullptr);
    }
    // Detached first, so that the fixture's framebuffer does not refer to a deleted renderbuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &uiDepth);
}
