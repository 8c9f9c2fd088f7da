// Caps whose placement lost the contest for their branch end after they had been built: the cap keeps its
// old skins, but draws nothing, is neither collected nor uploaded and is not exported.

#include "tests/generators/cap/CapTestSupport.h"

#include "tests/generators/common/HandOverSupport.h"

#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

using namespace CapTest;

namespace
{
class CCapRejectedTest : public CGLTest
{
  protected:
    // The primitives the cap's overlays hand to OpenGL, in feedback mode.
    static int CountOverlayTokens(CCapNode* pCap)
    {
        std::vector<GLfloat> vBuffer(1 << 18);
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        pCap->DrawNode(false, 0, 0, nullptr);
        return glRenderMode(GL_RENDER);
    }
};

// Twelve limbs with caps; a second cap generator then competes for the same ends, and on each end one of
// the two caps loses its placement (with equal priorities, the cap of the earlier link).
TEST_F(CCapRejectedTest, ACapThatLostItsEndIsNeitherDrawnCollectedUploadedNorExported)
{
    SCapModel tree(false);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 12, "Limbs");
    SCapModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
    SCapModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
    CGenerator* pFirst = tree.AddCaps(pLimbs);
    ASSERT_TRUE(tree.Compute());
    CGenerator* pSecond = tree.AddCaps(pLimbs);
    ASSERT_TRUE(tree.Compute());

    tree.model.m_uiDrawFlags = 0x100;
    for (CGenerator* pCaps : {pFirst, pSecond})
    {
        pCaps->ToggleSelected();
        pCaps->ResizeGeometryBatches(1);
        pCaps->m_vGeometryBatches[0].resize(1);
    }
    const HandOverTest::CFeedbackView cView;
    int nRejected = 0;
    int nShown = 0;
    std::vector<CNode*> vCaps = pFirst->GetNodes();
    vCaps.insert(vCaps.end(), pSecond->GetNodes().begin(), pSecond->GetNodes().end());
    for (CNode* pNode : vCaps)
    {
        CCapNode* pCap = static_cast<CCapNode*>(pNode);
        const int nTokens = CountOverlayTokens(pCap);
        const HandOverTest::SHandedOver s = HandOverTest::HandOver(pCap, &tree.model);
        if (!pCap->IsRejected())
        {
            nShown += nTokens > 0 && !s.vBatches.empty() && s.bUploaded && s.nExportBatches > 0 ? 1 : 0;
            continue;
        }
        ++nRejected;
        // Only a cap of the first generator was built before it lost its end; the skins stay, unused.
        if (pCap->m_pGenerator == pFirst)
        {
            EXPECT_GT(pCap->GetLevel(0)->m_cSurface.m_uiNumIndices, 0u);
        }
        EXPECT_EQ(nTokens, 0);
        EXPECT_TRUE(s.vBatches.empty());
        EXPECT_FALSE(s.bUploaded);
        EXPECT_EQ(s.nExportBatches, 0u);
    }
    EXPECT_GT(nRejected, 1);
    EXPECT_GT(nShown, 1);
}
} // namespace
