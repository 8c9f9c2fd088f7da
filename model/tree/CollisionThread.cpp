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
    // A pass that ended on its own may not have seen its finish signal yet: complete it now, or that
    // signal would find a newer pass and skip it. Callers see it as running, and a compute stops it
    // first, so its geometry is current and no second pass is due.
    if (Complete())
        return;
    ++m_nStarted;
    // The cancel flag is cleared here, under the model's mutex, before the thread exists: a stop
    // requested at any time after the start (even before the body runs) reaches the pass.
    m_pModel->ClearCollisionStopRequest();
    QThread::start(QThread::InheritPriority);
}

bool CCollisionThread::IsRunning() const
{
    // A pass whose body ended runs on until it is completed: a stop waits for it (which completes it)
    // and nothing starts another over the geometry it culled.
    return QThread::isRunning() || m_nEnded.load(std::memory_order_acquire) != m_nCompleted;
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

bool CCollisionThread::Complete()
{
    // Only a pass whose body ended is completed, and each once.
    const uint64_t nEnded = m_nEnded.load(std::memory_order_acquire);
    if (m_nCompleted == nEnded)
        return false;
    m_nCompleted = nEnded;
    if (m_pModel != nullptr)
        m_pModel->FinishCollisionPass();
    return true;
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
