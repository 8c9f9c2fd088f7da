// Leaf meshes whose placement was rejected after they had been built: the node keeps its old skin, but
// is neither collected, uploaded, exported nor handed to the leaf-collision pass, so it cannot cull the
// leaves that are shown.

#include "tests/generators/common/HandOverSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LeafMeshTest;

namespace
{
// Many large leaves on one trunk, crowded enough that the collision pass culls some of them.
struct SKnockedOutLeaves : SLeafModel
{
    SKnockedOutLeaves() : SLeafModel(30) { SetCurve(pLeaves, "Leaves:Size", 4.0f); }
    void KnockOut() { SetCurve(pLeaves, "Generation:Knockout", 0.5f); }
    // Whether each leaf was culled by one leaf-collision pass.
    std::vector<bool> CollisionCulled()
    {
        model.m_eCollisionQuality = 1;
        model.m_bCollisionPassDue = true;
        model.RunLeafCollisionNow();
        std::vector<bool> v;
        for (CLeafMeshNode* pLeaf : Leaves())
            v.push_back(pLeaf->IsCulled());
        return v;
    }
};
} // namespace

TEST(LeafMeshRejected, ARejectedLeafKeepsItsSkinButIsNeitherCollectedUploadedNorExported)
{
    SKnockedOutLeaves tree;
    ASSERT_TRUE(tree.Compute());
    tree.KnockOut();
    ASSERT_TRUE(tree.Compute());
    tree.pLeaves->ResizeGeometryBatches(1);
    tree.pLeaves->m_vGeometryBatches[0].resize(1);
    int nRejected = 0;
    int nShown = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        const HandOverTest::SHandedOver s = HandOverTest::HandOver(pLeaf, &tree.model);
        if (!pLeaf->IsRejected())
        {
            nShown += s.bUploaded && !s.vBatches.empty() ? 1 : 0;
            continue;
        }
        ++nRejected;
        // The leaf was built before its placement was rejected; the skin stays, unused.
        EXPECT_GT(pLeaf->m_sLod.m_cFront.m_uiNumIndices, 0u);
        EXPECT_TRUE(s.vBatches.empty());
        EXPECT_TRUE(s.vLevel.empty());
        EXPECT_FALSE(s.bUploaded);
        EXPECT_EQ(s.nExportBatches, 0u);
    }
    EXPECT_GT(nRejected, 5);
    EXPECT_GT(nShown, 5);
}

// The leaves shown after a knockout collide as if the rejected ones had never been built.
TEST(LeafMeshRejected, RejectedLeavesTakeNoPartInLeafCollision)
{
    SKnockedOutLeaves built;
    ASSERT_TRUE(built.Compute());
    built.KnockOut();
    ASSERT_TRUE(built.Compute());
    const std::vector<bool> vBuilt = built.CollisionCulled();

    SKnockedOutLeaves fresh;
    fresh.KnockOut();
    ASSERT_TRUE(fresh.Compute());
    const std::vector<bool> vFresh = fresh.CollisionCulled();

    const std::vector<CLeafMeshNode*> vLeaves = built.Leaves();
    ASSERT_EQ(vLeaves.size(), fresh.Leaves().size());
    int nShownCulled = 0;
    for (size_t i = 0; i < vLeaves.size(); ++i)
    {
        ASSERT_EQ(vLeaves[i]->IsRejected(), fresh.Leaves()[i]->IsRejected()) << i;
        if (vLeaves[i]->IsRejected())
            EXPECT_FALSE(vBuilt[i]) << i;
        else
            EXPECT_EQ(vBuilt[i], vFresh[i]) << i;
        nShownCulled += !vLeaves[i]->IsRejected() && vFresh[i] ? 1 : 0;
    }
    EXPECT_GT(nShownCulled, 0);
}

// Lines a leaf's DrawNode sends, caught in OpenGL feedback mode.
static int DrawnLines(CLeafMeshNode* pLeaf)
{
    std::vector<GLfloat> vBuffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
    glRenderMode(GL_FEEDBACK);
    pLeaf->DrawNode(false, 0, 0, nullptr);
    const GLint nValues = glRenderMode(GL_RENDER);
    int nLines = 0;
    for (GLint i = 0; i < nValues;)
    {
        const GLfloat fToken = vBuffer[static_cast<size_t>(i)];
        if (fToken == GL_LINE_TOKEN || fToken == GL_LINE_RESET_TOKEN)
        {
            ++nLines;
            i += 7;
        }
        else if (fToken == GL_POINT_TOKEN)
            i += 4;
        else if (fToken == GL_POLYGON_TOKEN)
            i += 2 + 3 * static_cast<GLint>(vBuffer[static_cast<size_t>(i) + 1]);
        else
        {
            ADD_FAILURE() << "token " << fToken;
            break;
        }
    }
    return nLines;
}

class CLeafMeshRejectedDrawTest : public CGLTest
{
};

// With the vertex frames on and the generator selected, every shown leaf draws its frames; a rejected
// leaf, which still holds its old skin, draws nothing.
TEST_F(CLeafMeshRejectedDrawTest, ARejectedLeafDrawsNothing)
{
    SKnockedOutLeaves tree;
    ASSERT_TRUE(tree.Compute());
    tree.KnockOut();
    ASSERT_TRUE(tree.Compute());
    tree.model.m_uiDrawFlags = 0x100;
    if (!tree.pLeaves->IsSelected())
        tree.pLeaves->ToggleSelected();
    int nRejected = 0;
    int nShown = 0;
    HandOverTest::CFeedbackView cView;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        const int nLines = DrawnLines(pLeaf);
        if (pLeaf->IsRejected())
        {
            ++nRejected;
            EXPECT_GT(pLeaf->m_sLod.m_cFront.m_uiNumIndices, 0u);
            EXPECT_EQ(nLines, 0);
        }
        else if (!pLeaf->IsCulled())
        {
            ++nShown;
            EXPECT_GE(nLines, 3 * static_cast<int>(pLeaf->m_sLod.m_cFront.m_uiNumIndices));
        }
    }
    tree.pLeaves->ToggleSelected();
    EXPECT_GT(nRejected, 5);
    EXPECT_GT(nShown, 5);
}
