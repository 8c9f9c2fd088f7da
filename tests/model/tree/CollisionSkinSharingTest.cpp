// The leaf-collision pass and the GUI never touch the node skins at once: a batch rebuild while a pass
// runs waits for the pass to end first.

#include "model/tree/TreeModelQueryFixture.h"

#include "model/tree/ModelServices.h"

namespace
{
// A pass that is running until it is waited for.
class CRunningPass : public CModelCollisionThread
{
  public:
    void Start() override { m_bRunning = true; }
    bool IsRunning() const override { return m_bRunning; }
    void Wait() override
    {
        ++m_nWaits;
        m_bRunning = false;
    }
    bool m_bRunning = true;
    int m_nWaits = 0;
};
} // namespace

TEST_F(CTreeModelTest, ABatchRebuildWaitsForARunningCollisionPass)
{
    CRunningPass cPass;
    CModelCollisionThread* pOwn = m_pModel->m_pCollisionThread;
    m_pModel->m_pCollisionThread = &cPass;
    m_pModel->UploadGeneratorBatches(0, false);
    EXPECT_EQ(cPass.m_nWaits, 1);
    // Without a running pass nothing waits.
    m_pModel->UploadGeneratorBatches(0, false);
    EXPECT_EQ(cPass.m_nWaits, 1);
    m_pModel->m_pCollisionThread = pOwn;
}

// Click placing and a stroke's start change the generator graph, the compute order and the node tree
// that a running pass walks: each waits for the pass first, even when it then makes nothing.
TEST_F(CTreeModelTest, ClickPlacingAndAStrokeWaitForARunningCollisionPass)
{
    // A window's run: a batch run has no collision thread to stop.
    m_pApp->SetBatchMode(false);
    CRunningPass cPass;
    CModelCollisionThread* pOwn = m_pModel->m_pCollisionThread;
    m_pModel->m_pCollisionThread = &cPass;
    m_pModel->ClickPlace(m_pTree, 0);
    EXPECT_EQ(cPass.m_nWaits, 1);
    cPass.m_bRunning = true;
    EyeVec3 vOut;
    m_pModel->CreateHandDrawnGenerator(m_pRoot, 0.5f, 0.0f, EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f),
                                       vOut);
    EXPECT_EQ(cPass.m_nWaits, 2);
    // No pass, nothing to wait for.
    m_pModel->ClickPlace(m_pTree, 0);
    EXPECT_EQ(cPass.m_nWaits, 2);
    m_pModel->m_pCollisionThread = pOwn;
    m_pApp->SetBatchMode(true);
}
