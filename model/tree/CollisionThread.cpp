#include "model/tree/CollisionThread.h"

#include "model/tree/TreeModel.h"

CCollisionThread::CCollisionThread(CTreeModel* pModel) : m_pModel(pModel)
{
    connect(this, &QThread::finished, this, &CCollisionThread::Done);
}

CCollisionThread::~CCollisionThread()
{
    QThread::wait();
}

void CCollisionThread::Start()
{
    if (QThread::isRunning())
        return;
    ++m_nStarted;
    // The cancel flag is cleared here, under the model's mutex, before the thread exists: a stop
    // requested at any time after the start (even before the body runs) reaches the pass.
    m_pModel->ClearCollisionStopRequest();
    QThread::start(QThread::InheritPriority);
}

bool CCollisionThread::IsRunning() const
{
    return QThread::isRunning();
}

void CCollisionThread::Wait()
{
    QThread::wait();
    Complete();
}

void CCollisionThread::Done()
{
    // A finish signal stands for whichever pass ended last; a pass started since has not ended yet.
    if (m_nEnded.load(std::memory_order_acquire) == m_nStarted)
        Complete();
}

void CCollisionThread::Complete()
{
    if (m_nCompleted == m_nStarted)
        return;
    m_nCompleted = m_nStarted;
    if (m_pModel != nullptr)
        m_pModel->FinishCollisionPass();
}

void CCollisionThread::run()
{
    // Start numbered this pass before the thread began and cannot start another while it runs.
    const uint64_t nPass = m_nStarted;
    m_pModel->ComputeLeafCollision();
    m_nEnded.store(nPass, std::memory_order_release);
}

namespace
{
CModelCollisionThread* CreateCollisionThread(CTreeModel* pModel)
{
    return new CCollisionThread(pModel);
}

// The model's collision service: registered while the core library loads.
const bool g_bCollisionThreadRegistered = []
{
    GetModelServiceFactories().m_pfnCreateCollisionThread = &CreateCollisionThread;
    return true;
}();
} // namespace
