#pragma once
// The model's leaf-collision worker: a QThread started with the model's cancel flag cleared, whose body
// runs the model's pass; its end is reported on the GUI thread, where the model completes the pass once.

#include "model/tree/ModelServices.h"

#include <QThread>

#include <atomic>

class CTreeModel;

class CCollisionThread : public QThread, public CModelCollisionThread
{
    Q_OBJECT

  public:
    explicit CCollisionThread(CTreeModel* pModel);
    ~CCollisionThread() override;

    // CModelCollisionThread: Start keeps the starting thread's priority; Wait blocks until the pass has
    // ended and completes it at once, so that a late finish signal of a stopped pass cannot clear the
    // pending state of the compute that stopped it.
    void Start() override;
    bool IsRunning() const override;
    void Wait() override;

  public slots:
    // GUI thread, on the thread's finished signal: the model's completion, unless Wait already ran it.
    void Done();

  protected:
    void run() override;

  private:
    CTreeModel* m_pModel;
    std::atomic<bool> m_bFinishDue{false};
};
