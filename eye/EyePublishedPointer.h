#pragma once
// A pointer to an object that one thread builds and then publishes, and that other threads read
// without a lock. Every read is an acquire load and Publish is a release store, so a thread that sees
// the pointer also sees everything written to the object before it was published. Readers use it as
// a plain pointer (->, *, conversion); only Publish writes it. It owns nothing.

#include <atomic>

template <class T>
class EyePublishedPointer
{
  public:
    EyePublishedPointer() = default;
    EyePublishedPointer(const EyePublishedPointer&) = delete;
    EyePublishedPointer& operator=(const EyePublishedPointer&) = delete;

    T* Get() const { return m_p.load(std::memory_order_acquire); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Makes the object visible to every later reader; it must be complete by now.
    void Publish(T* p) { m_p.store(p, std::memory_order_release); }

  private:
    std::atomic<T*> m_p{nullptr};
};
