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
    m_bFinishDue.store(true);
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
    Done();
}

void CCollisionThread::Done()
{
    if (m_bFinishDue.exchange(false) && m_pModel != nullptr)
        m_pModel->FinishCollisionPass();
}

void CCollisionThread::run()
{
    m_pModel->ComputeLeafCollision();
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
