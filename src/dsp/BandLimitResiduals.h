#pragma once

#include <array>
#include <cstddef>

/** One pending discontinuity correction of a wave generator.

    At sample k of the current block, k + position samples have passed since
    the discontinuity (negative: it lies ahead). stepHeight is the value before
    the jump minus the value after it; rampHeight the size of a slope change
    (a corner), 0 for plain steps. scale is the number of residual-table points
    per output sample when the event was made. */
struct BlepEvent
{
    float position = 0.0f;
    float scale = 0.0f;
    float stepHeight = 0.0f;
    float rampHeight = 0.0f;
};

/** The process-wide minimum-phase band-limited step and ramp residuals
    (161 points each), built once on first use and read-only afterwards. */
struct BlepTables
{
    static constexpr float oversampling = 8.0f;
    static constexpr int zeroCrossings = 10;
    static constexpr int size = (int) (2 * zeroCrossings * oversampling + 1);

    /** 1 - the band-limited step: near 1 at the start, exactly 0 at the end. */
    std::array<float, (size_t) size> minBlepResidual {};

    /** The band-limited ramp minus the naive ramp (in table points per unit
        slope), brought back to 0 at the end; 0 at both ends. */
    std::array<float, (size_t) size> minBlampResidual {};

    /** The tables; the first call builds them (thread-safe, a few ms). */
    static const BlepTables& get();
};

//==============================================================================
// The transforms the tables are built with: direct O(N^2) sums in single
// precision over separate real and imaginary arrays of n floats.
void computeDft (int n, const float* realIn, const float* imagIn, float* realOut, float* imagOut);
void computeInverseDft (int n, const float* realIn, const float* imagIn, float* realOut, float* imagOut);

/** The real cepstrum of signal: the real part of the inverse DFT of ln|DFT|. */
void computeRealCepstrum (int n, const float* signal, float* realCepstrum);

/** The minimum-phase impulse whose real cepstrum is given. */
void computeMinimumPhase (int n, const float* realCepstrum, float* minimumPhase);

//==============================================================================
/** The pending corrections of one generator, with the time scale they are
    made at. Storage is fixed: adding, mixing and clearing never allocate or
    lock. It belongs to the thread that renders its generator; other threads
    ask the generator to clear it instead of touching it. */
class BlepEventList
{
public:
    static constexpr int capacity = 256;
    static constexpr float oversampling = BlepTables::oversampling;
    static constexpr int zeroCrossings = BlepTables::zeroCrossings;

    BlepEventList() noexcept;

    /** The time scale of new residuals, clamped to 0.001 .. 1. */
    void setAmount (float amount) noexcept;
    float getAmount() const noexcept { return blepAmount; }

    /** Queues an event made at the current amount. A full list drops it (the
        naive edge stays uncorrected) and counts the drop. */
    void add (BlepEvent event) noexcept;

    /** Adds the residuals of every pending event into n samples, moves the
        events on by n samples and drops those whose step residual has run out. */
    void mix (float* block, int n) noexcept;

    void clear() noexcept { count = 0; }

    int size() const noexcept { return count; }
    const BlepEvent& operator[] (int index) const noexcept { return events[(size_t) index]; }
    int getDroppedCount() const noexcept { return dropped; }

private:
    float blepAmount = 0.5f;
    const BlepTables& tables;
    std::array<BlepEvent, (size_t) capacity> events {};
    int count = 0;
    int dropped = 0;
};
