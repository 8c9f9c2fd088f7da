#pragma once
// The model's leaf-collision worker: a QThread started with the model's cancel flag cleared, whose body
// runs the model's pass; its end is reported on the GUI thread, where the model completes the pass once.

#include "model/tree/ModelServices.h"

#include <QThread>

#include <atomic>
#include <cstdint>

class CTreeModel;

class CCollisionThread : public QThread, public CModelCollisionThread
{
    Q_OBJECT

  public:
    explicit CCollisionThread(CTreeModel* pModel);
    ~CCollisionThread() override;

    // CModelCollisionThread: Start first completes a pass that ended but was not completed yet (and
    // then starts nothing: that pass ran over the current geometry), keeps the starting thread's priority and
    // gives the pass the next number; Wait blocks until the pass has ended and completes it at once. Only the
    // end of the pass started last completes anything: the late finish signal of a stopped pass, arriving
    // while a newer pass runs, leaves that pass alone.
    void Start() override;
    // True while the pass runs and until it is completed (its end is not published before).
    bool IsRunning() const override;
    void Wait() override;

  public slots:
    // GUI thread, on the thread's finished signal: the model's completion, when the body of the pass
    // started last has ended and neither Wait nor an earlier signal completed it.
    void Done();

  protected:
    void run() override;

  private:
    // Completes the pass whose body ended last unless it was completed already (GUI thread); true when
    // it completed one.
    bool Complete();

    CTreeModel* m_pModel;
    // Pass numbers: the last started and completed (GUI thread), and the last whose body ended (written
    // by the worker after the pass's last write).
    uint64_t m_nStarted = 0;
    uint64_t m_nCompleted = 0;
    std::atomic<uint64_t> m_nEnded{0};
};
