#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>
#include <vector>

/** A set of listener pointers that any thread may call without locking or
    allocating, while other threads add and remove listeners.

    Callers iterate an immutable snapshot; add() and remove() publish a new
    one. remove() also clears the listener from the current snapshot and then
    waits until no other thread is inside call(), so a removed listener is
    never called afterwards and may be destroyed at once. Adding and removing
    lock only against each other. */
template <typename Listener>
class RealtimeListenerSet
{
public:
    RealtimeListenerSet() : current (new Snapshot (0)) {}

    ~RealtimeListenerSet()
    {
        waitForReaders();
        delete current.load();
        for (auto* s : retired)
            delete s;
    }

    /** Adds a listener once; null and duplicates are ignored. */
    void add (Listener* l)
    {
        if (l == nullptr)
            return;

        const juce::ScopedLock sl (writeLock);
        auto* old = current.load (std::memory_order_acquire);

        for (int i = 0; i < old->size; ++i)
            if (old->items[(size_t) i].load (std::memory_order_relaxed) == l)
                return;

        auto* next = new Snapshot (old->size + 1);
        int n = 0;
        for (int i = 0; i < old->size; ++i)
            if (auto* item = old->items[(size_t) i].load (std::memory_order_relaxed))
                next->items[(size_t) n++].store (item, std::memory_order_relaxed);
        next->items[(size_t) n++].store (l, std::memory_order_relaxed);
        next->size = n;

        publish (old, next);
    }

    void remove (Listener* l)
    {
        if (l == nullptr)
            return;

        const juce::ScopedLock sl (writeLock);
        auto* old = current.load (std::memory_order_acquire);
        auto* next = new Snapshot (old->size);
        int n = 0;

        for (int i = 0; i < old->size; ++i)
        {
            auto* item = old->items[(size_t) i].load (std::memory_order_relaxed);
            if (item == l)
                old->items[(size_t) i].store (nullptr, std::memory_order_release);
            else if (item != nullptr)
                next->items[(size_t) n++].store (item, std::memory_order_relaxed);
        }

        next->size = n;
        publish (old, next);

        // Make sure no other thread is still calling the removed listener,
        // unless this thread is itself inside a call() (of any such set).
        if (depth() == 0)
            waitForReaders();
    }

    bool contains (Listener* l) const
    {
        const ReadScope scope (*this);
        const auto* s = current.load (std::memory_order_acquire);
        for (int i = 0; i < s->size; ++i)
            if (s->items[(size_t) i].load (std::memory_order_acquire) == l)
                return true;
        return false;
    }

    int size() const
    {
        const ReadScope scope (*this);
        return current.load()->size;
    }

    /** Calls f for every listener, the last added first. Lock- and allocation-free. */
    template <typename Function>
    void call (Function&& f) const
    {
        const ReadScope scope (*this);
        const auto* s = current.load();

        for (int i = s->size; --i >= 0;)
            if (auto* l = s->items[(size_t) i].load (std::memory_order_acquire))
                f (*l);
    }

private:
    struct Snapshot
    {
        explicit Snapshot (int capacity) : items ((size_t) juce::jmax (1, capacity)) {}
        int size = 0;
        std::vector<std::atomic<Listener*>> items;
    };

    struct ReadScope
    {
        explicit ReadScope (const RealtimeListenerSet& s) : set (s)
        {
            set.readers.fetch_add (1);
            ++depth();
        }

        ~ReadScope()
        {
            --depth();
            set.readers.fetch_sub (1);
        }

        const RealtimeListenerSet& set;
    };

    std::atomic<Snapshot*> current;
    mutable std::atomic<int> readers { 0 };
    juce::CriticalSection writeLock;
    std::vector<Snapshot*> retired;

    // How deep the calling thread is inside call() of any set of this type.
    static int& depth() noexcept
    {
        thread_local int d = 0;
        return d;
    }

    void waitForReaders() const
    {
        while (readers.load() > 0)
            std::this_thread::yield();
    }

    // Writers hold writeLock.
    void publish (Snapshot* old, Snapshot* next)
    {
        current.store (next);
        retired.push_back (old);

        if (readers.load() == 0)
        {
            for (auto* s : retired)
                delete s;
            retired.clear();
        }
    }

    JUCE_DECLARE_NON_COPYABLE (RealtimeListenerSet)
};
