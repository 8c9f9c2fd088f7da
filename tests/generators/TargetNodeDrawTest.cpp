// The target node's highlight drawing: the translucent sphere blends its colour by its alpha but adds
// its alpha to the frame's, so a highlighted target never thins the alpha of what lies behind it.

#include "generators/spine/TargetNode.h"

#include "model/graph/Generator.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

namespace
{
constexpr int c_nTargetDrawSize = 8;

// A target node on the test root of a model whose draw flags show the marker helpers.
struct STargetDrawTree : STestTree
{
    STargetDrawTree()
    {
        m_pTemplate = new CTargetNode;
        model.AddNodeTemplate(m_pTemplate);
        m_pTargets = new CGenerator(&model, m_pTemplate);
        model.AddGenerator(m_pTargets);
        model.CreateLink(pRootGenerator, m_pTargets);
        m_pTargets->EyePropertyContainer::Update();
        m_pTarget = static_cast<CTargetNode*>(m_pTargets->CreateNode(1));
        m_pTarget->SetGenerator(m_pTargets);
        m_pTargets->AddNode(m_pTarget);
        m_pTarget->LinkTo(pRoot, true);
        for (uint32_t r = 0; r < CTargetNode::eRecordCount; ++r)
            m_pTargets->AssignNodeProperty(m_pTarget, r);
        model.m_uiDrawFlags |= 1024u;
    }

    CTargetNode* m_pTemplate = nullptr;
    CGenerator* m_pTargets = nullptr;
    CTargetNode* m_pTarget = nullptr;
};

class TargetNodeDraw : public TGLFramebufferTest<c_nTargetDrawSize>
{
  protected:
    // Red and alpha of the middle pixel after drawing the target over a blue frame of alpha 0.2.
    static void DrawOverBlue(CTargetNode& rTarget, int& rnRed, int& rnAlpha)
    {
        glClearColor(0.0f, 0.0f, 1.0f, 0.2f);
        glClear(GL_COLOR_BUFFER_BIT);
        rTarget.DrawNode(false, 0, 0, nullptr);
        unsigned char auc[4] = {};
        glReadPixels(c_nTargetDrawSize / 2, c_nTargetDrawSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, auc);
        rnRed = auc[0];
        rnAlpha = auc[3];
    }
};
} // namespace

TEST_F(TargetNodeDraw, HighlightSphereBlendsColourAndAddsAlpha)
{
    STargetDrawTree t;
    CTargetNode& rTarget = *t.m_pTarget;
    // A sphere of radius 0.5 round the origin: the middle pixel sees its near and its far side.
    rTarget.m_aDerivedValues[CTargetNode::eSize].SetFloat(2.0f);
    rTarget.m_vecStart = EyeVec3();
    rTarget.m_vLaserEnd = EyeVec3();

    int nRed = 0;
    int nAlpha = 0;
    DrawOverBlue(rTarget, nRed, nAlpha);
    EXPECT_EQ(nRed, 0) << "an unhighlighted target draws no sphere";
    EXPECT_NEAR(nAlpha, 51, 1);

    rTarget.SetSelected(true);
    ASSERT_TRUE(rTarget.IsHighlighted());
    DrawOverBlue(rTarget, nRed, nAlpha);
    // Two layers of red at alpha 0.6: 0.6 + 0.4 x 0.6 = 0.84 of full red. The alpha adds up (0.2 + 0.6
    // + 0.6, held at 1); blending it like the colour would leave about 0.54.
    EXPECT_NEAR(nRed, 214, 2);
    EXPECT_EQ(nAlpha, 255);
    // The drawing leaves the blend and depth-write state as it found it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean bDepthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrites);
    EXPECT_TRUE(bDepthWrites);
    rTarget.SetSelected(false);
}
