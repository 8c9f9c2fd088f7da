// A subdivision branch grown in the real main window: the smooth cactus open, its cage generator
// selected in the generation editor and a generator of subdivision branches added under it through the
// editor's add-generator command. The branch hands its control cage to the cage, which draws its smooth
// skin in the view; Ctrl+Z takes the generator and its skin away in one step.

#include "SaplingViewFixture.h"

#include "editors/GenerationEditor.h"
#include "generators/cage/CageNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/tree/NodeTemplates.h"

#include <QImage>

#include <cstdlib>
#include <cstring>

namespace
{
class SubDivGrowthUserTest : public CSaplingViewFixture
{
  protected:
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    CGenerator* FindByKind(const char* szKind)
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == szKind)
                return pGenerator;
        return nullptr;
    }
    QImage View()
    {
        m_pView->update();
        return m_pView->grabFramebuffer();
    }
    // The pixels whose colours differ clearly between two pictures of the view.
    static int Differing(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                // Clearly different colours only: shading and shadows vary a little from draw to draw.
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                                 std::abs(qBlue(p) - qBlue(q)) >
                             60
                         ? 1
                         : 0;
            }
        return n;
    }
};

int TemplateIndexOf(const char* szKind)
{
    for (int i = 0; i < c_nNodeTemplateCount; ++i)
        if (std::strcmp(g_aNodeTemplateKinds[i].m_szTypeKey, szKind) == 0)
            return i;
    return -1;
}
} // namespace

TEST_F(SubDivGrowthUserTest, ASubdivisionBranchUnderTheCageShowsASmoothSkinAndOneUndoRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SmoothCactus.gxm"));
    ASSERT_TRUE(WaitForTree(Model()));
    CGenerator* pCage = FindByKind("Cage");
    ASSERT_NE(pCage, nullptr);
    ASSERT_EQ(FindByKind("SubDiv"), nullptr);
    const QImage cBefore = View();
    Shot("subdiv-before");

    // The cage selected as a click in the generation editor selects it, then the kind's generator added.
    g_pSysApp->SetAllSelected(false);
    pCage->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->OnIdle();
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    const int nTemplate = TemplateIndexOf("SubDiv");
    ASSERT_GE(nTemplate, 0);
    const size_t nSteps = m_pTree->m_vUndo.size();
    pEditor->AddDefaultGenerator(nTemplate);
    Model().MarkAllDirty();
    ASSERT_TRUE(WaitForTree(Model()));

    CGenerator* pSubDivs = FindByKind("SubDiv");
    ASSERT_NE(pSubDivs, nullptr);
    EXPECT_EQ(Model().GetParent(pSubDivs), pCage);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    ASSERT_FALSE(pSubDivs->GetNodes().empty());
    CSubDivNode* pBranch = static_cast<CSubDivNode*>(pSubDivs->GetNodes().front());
    EXPECT_TRUE(pBranch->m_bValidPosition);
    // The cage took the branch's control cage and wrote the refined surface back.
    CCageNode* pCageNode = dynamic_cast<CCageNode*>(pBranch->GetParentNode());
    ASSERT_NE(pCageNode, nullptr);
    bool bSource = false;
    for (const SCageSource& rSource : pCageNode->m_vSources)
        bSource = bSource || rSource.m_pNode == pBranch;
    EXPECT_TRUE(bSource);
    EXPECT_FALSE(pCageNode->m_bErrorPointSet);
    EXPECT_GT(pBranch->m_cBranchSkin.GetTriangleCount(), 4u * pBranch->m_sCage.m_vSubdFaces.size());
    EXPECT_GT(pBranch->m_cCapSkin.GetTriangleCount(), 0u);
    // And the view draws it.
    const QImage cGrown = View();
    // The new branch stands beside the cactus, taller than it: a good share of the view changes (the
    // overlays alone change far less).
    EXPECT_GT(Differing(cBefore, cGrown), cGrown.width() * cGrown.height() / 20);
    Shot("subdiv-grown");

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(FindByKind("SubDiv"), nullptr);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
    Shot("subdiv-undone");
    EXPECT_LT(Differing(cBefore, View()), Differing(cBefore, cGrown) / 10);
}
