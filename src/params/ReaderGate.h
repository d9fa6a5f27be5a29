#pragma once

#include <atomic>
#include <thread>

/** Lets real-time readers use an object that a writer may replace, without
    locking: readers announce themselves for the duration of a use; the writer
    publishes the replacement and then waits until no reader is inside before
    it frees the old object. Readers never wait. */
class ReaderGate
{
public:
    class Scope
    {
    public:
        explicit Scope (const ReaderGate& g) noexcept : gate (g)
        {
            gate.readers.fetch_add (1);
            ++depth();
        }

        ~Scope()
        {
            --depth();
            gate.readers.fetch_sub (1);
        }

    private:
        const ReaderGate& gate;
        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** Writer side: returns once no reader (on another thread) is inside.
        A writer that is itself inside a reader scope does not wait. */
    void waitForReaders() const
    {
        if (depth() > 0)
            return;

        while (readers.load() > 0)
            std::this_thread::yield();
    }

private:
    mutable std::atomic<int> readers { 0 };

    static int& depth() noexcept
    {
        thread_local int d = 0;
        return d;
    }
};
