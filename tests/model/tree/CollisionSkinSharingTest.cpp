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
