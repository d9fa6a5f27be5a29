/*
 * Replaces global operator new and delete with versions built on malloc and free, whose two
 * allocating helpers count into a per-thread record while a probe is active. A probe notes the
 * running count and the active flag when it starts, reports the difference and puts the flag back
 * when it ends. Allocations made by other threads do not show in its figure.
 */
#include "support/RealtimeProbe.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
    struct Counters
    {
        bool active = false;
        long allocations = 0;
    };

    thread_local Counters counters;

    void* allocate (std::size_t size)
    {
        if (counters.active)
            ++counters.allocations;

        // malloc may return null for zero bytes, which would pass for a failure here, while
        // operator new must return a valid pointer.
        if (size == 0)
            size = 1;

        if (auto* p = std::malloc (size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (counters.active)
            ++counters.allocations;

        // posix_memalign rejects alignments below the size of a pointer: where that is 8, a
        // request for 4 becomes 8.
        const auto align = std::max ((std::size_t) alignment, sizeof (void*));
        void* p = nullptr;
        if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
            throw std::bad_alloc();
        return p;
    }
}

// The count is never reset: a probe started at 2 that sees one more allocation reports 1, while
// one around it started at 0 reports 3.
RealtimeProbe::RealtimeProbe() noexcept
    : startAllocations (counters.allocations), wasActive (counters.active)
{
    counters.active = true;
}

RealtimeProbe::~RealtimeProbe()
{
    // Restored, not cleared, so an enclosing probe goes on counting.
    counters.active = wasActive;
}

long RealtimeProbe::allocations() const noexcept { return counters.allocations - startAllocations; }


void* operator new (std::size_t size)                                  { return allocate (size); }
void* operator new[] (std::size_t size)                                { return allocate (size); }
// The nothrow forms report failure as null; an exception leaving a noexcept function would end the
// process.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept  { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)              { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)            { return allocateAligned (size, a); }

// free releases memory from malloc and posix_memalign alike, so the delete forms need neither size
// nor alignment.
void operator delete (void* p) noexcept                                { std::free (p); }
void operator delete[] (void* p) noexcept                              { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                   { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                 { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept              { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept            { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
