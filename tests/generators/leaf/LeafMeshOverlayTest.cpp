// The leaf mesh's viewport overlays, caught in OpenGL feedback mode: the vertex frames with the
// "Normals" flag, the puffiness and sensitivity anchors with the "Hints" flag on the selected or
// current leaf, and nothing otherwise; the vertex points come from the model's point pass for a leaf
// selected on its own, never from the leaf's DrawNode.

#include "tests/generators/common/HandOverSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "eye/ViewState.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
struct SLeafOverlayCounts
{
    int nLines = 0;
    int nPoints = 0;
    // Window coordinates of the first line's first end.
    float afFirstLineStart[2] = {0.0f, 0.0f};
};

class CLeafMeshOverlayTest : public CGLTest
{
  protected:
    static SLeafOverlayCounts CountLeafOverlay(CLeafMeshNode* pLeaf)
    {
        return CountDrawn([pLeaf] { pLeaf->DrawNode(false, 0, 0, nullptr); });
    }
    static SLeafOverlayCounts CountDrawn(const std::function<void()>& Draw)
    {
        std::vector<GLfloat> vBuffer(1 << 18);
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        Draw();
        const GLint nValues = glRenderMode(GL_RENDER);
        SLeafOverlayCounts s;
        for (GLint i = 0; i < nValues;)
        {
            const GLfloat fToken = vBuffer[static_cast<size_t>(i)];
            if (fToken == GL_LINE_TOKEN || fToken == GL_LINE_RESET_TOKEN)
            {
                if (s.nLines == 0)
                {
                    s.afFirstLineStart[0] = vBuffer[static_cast<size_t>(i) + 1];
                    s.afFirstLineStart[1] = vBuffer[static_cast<size_t>(i) + 2];
                }
                ++s.nLines;
                i += 7;
            }
            else if (fToken == GL_POINT_TOKEN)
            {
                ++s.nPoints;
                i += 4;
            }
            else
            {
                ADD_FAILURE() << "token " << fToken;
                break;
            }
        }
        return s;
    }
};

TEST_F(CLeafMeshOverlayTest, FlagsAndSelectionChooseTheOverlays)
{
    LeafMeshTest::SLeafModel tree(2);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Lighting:Parent Puffiness:Amount", 0.5f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Sensitivity:Parent:Amount", 0.5f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 2u);
    CLeafMeshNode* pLeaf = vLeaves.front();
    const CSkin& rFront = pLeaf->m_sLod.m_cFront;
    ASSERT_GT(rFront.m_uiNumIndices, 0u);
    const bool bBack = (pLeaf->m_uFlags & CLeafMeshNode::eFlagBackSide) != 0;
    const int nFrames = 3 * static_cast<int>(rFront.m_uiNumIndices) +
                        (bBack ? 3 * static_cast<int>(pLeaf->m_sLod.m_cBack.m_uiNumIndices) : 0);
    // The puffiness anchor: a cross and one line per vertex; the sensitivity anchor: a cross and one
    // line to the leaf's start.
    const int nHints = 3 + static_cast<int>(rFront.m_uiNumVertices) + 3 + 1;
    const int nPoints = static_cast<int>(rFront.m_uiNumIndices);
    ASSERT_GT(nPoints, 0);

    const HandOverTest::CFeedbackView cView;
    struct SCase
    {
        uint32_t uiFlags;
        bool bNodeSelected;
        bool bGeneratorSelected;
        bool bCurrent;
        int nLines;
        int nPoints;
    };
    // nPoints: the model's overlay pass (DrawNode itself never draws the points).
    const SCase aCases[] = {
        {0x100, true, false, false, nFrames, nPoints},
        {0x080, true, false, false, nHints, nPoints},
        {0x180, false, true, true, nFrames + nHints, 0},
        {0x080, false, true, false, 0, 0},
        {0x000, false, true, false, 0, 0},
        {0x000, true, false, false, 0, nPoints},
        {0x180, false, false, true, 0, 0},
    };
    SViewState sView;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.uiFlags << " " << c.bNodeSelected << c.bGeneratorSelected << c.bCurrent);
        tree.model.m_uiDrawFlags = c.uiFlags;
        if (pLeaf->IsSelected() != c.bNodeSelected)
            pLeaf->ToggleSelected();
        if (tree.pLeaves->IsSelected() != c.bGeneratorSelected)
            tree.pLeaves->ToggleSelected();
        // The leaf under the pointer is the hover object; the ray-cast target (another leaf's scene)
        // does not decide.
        tree.model.m_pHoverObject = c.bCurrent ? static_cast<CNode*>(pLeaf) : vLeaves.back();
        tree.model.m_pRayCastTarget = c.bCurrent ? vLeaves.back() : static_cast<CNode*>(pLeaf);
        glPointSize(3.0f);
        const SLeafOverlayCounts s = CountLeafOverlay(pLeaf);
        EXPECT_EQ(s.nLines, c.nLines);
        EXPECT_EQ(s.nPoints, 0);
        // The model's overlay pass draws the points of a leaf selected on its own (nothing else in
        // the model draws points here).
        const SLeafOverlayCounts sModel = CountDrawn([&] { tree.model.DrawNodeOverlays(&sView); });
        EXPECT_EQ(sModel.nPoints, c.nPoints);
        // The overlay leaves the caller's point size as it was.
        GLfloat fPointSize = 0.0f;
        glGetFloatv(GL_POINT_SIZE, &fPointSize);
        EXPECT_EQ(fPointSize, 3.0f);
    }
    glPointSize(1.0f);
    // The vertex frames start on the vertices themselves (the first frame line on the first corner).
    tree.model.m_uiDrawFlags = 0x100;
    if (!pLeaf->IsSelected())
        pLeaf->ToggleSelected();
    GLint aiViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, aiViewport);
    const EyeVec3 vCorner = rFront.m_pVertices[rFront.m_pIndices[0]].m_vPosition;
    const SLeafOverlayCounts sFrames = CountLeafOverlay(pLeaf);
    EXPECT_NEAR(sFrames.afFirstLineStart[0],
                static_cast<float>(aiViewport[0]) +
                    (vCorner.x + 100.0f) / 200.0f * static_cast<float>(aiViewport[2]),
                0.05f);
    EXPECT_NEAR(sFrames.afFirstLineStart[1],
                static_cast<float>(aiViewport[1]) +
                    (vCorner.y + 100.0f) / 200.0f * static_cast<float>(aiViewport[3]),
                0.05f);

    // A culled leaf draws nothing at all.
    pLeaf->m_bCulled = true;
    tree.model.m_uiDrawFlags = 0x180;
    const SLeafOverlayCounts sCulled = CountLeafOverlay(pLeaf);
    EXPECT_EQ(sCulled.nLines + sCulled.nPoints, 0);
    pLeaf->m_bCulled = false;
    tree.model.m_pRayCastTarget = nullptr;
    tree.model.m_pHoverObject = nullptr;
}
} // namespace
