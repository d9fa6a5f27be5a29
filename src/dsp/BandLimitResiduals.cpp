/*
 * Builds correction curves for the jumps and corners of a naive waveform and adds them into the
 * rendered samples. The tables start as a windowed sinc, which goes through its cepstrum to a
 * minimum-phase impulse and is then integrated. A generator queues events with add, and mix reads
 * the tables at a position that grows by the event's scale per sample, carrying unfinished events
 * into the next block. All lists share the same read-only tables, while the queued events belong
 * to one list.
 */
#include "dsp/BandLimitResiduals.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;

    // The outputs must not overlap the inputs, since each output value is stored while the inputs
    // are still needed for the next k.
    void transform (int n, const float* realIn, const float* imagIn, float* realOut, float* imagOut, float sign)
    {
        for (int k = 0; k < n; ++k)
        {
            float re = 0.0f, im = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const auto angle = (float) (k * i) * twoPi / (float) n;
                const auto c = std::cos (angle), s = sign * std::sin (angle);
                re += realIn[i] * c - imagIn[i] * s;
                im += realIn[i] * s + imagIn[i] * c;
            }
            realOut[k] = re;
            imagOut[k] = im;
        }
    }

    float lerp (float a, float b, float t) noexcept { return a + (b - a) * t; }

    BlepTables build()
    {
        constexpr int n = BlepTables::size;
        constexpr auto z = (float) BlepTables::zeroCrossings;

        // A Blackman-windowed sinc over nine tenths of the zero crossings.
        std::vector<float> sinc ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const auto x = -0.9f * z + 1.8f * z * (float) i / (float) (n - 1);
            // The middle point has x = 0, where the quotient would be 0 / 0; the limit there is 1.
            sinc[(size_t) i] = x == 0.0f ? 1.0f : std::sin (pi * x) / (pi * x);

            const auto j = (float) i / (float) (n - 1);
            sinc[(size_t) i] *= 0.42f - 0.5f * std::cos (twoPi * j) + 0.08f * std::cos (2.0f * twoPi * j);
        }

        // Minimum phase moves the impulse's energy to the front, so the residuals can start at the
        // discontinuity itself and need no correction of samples before it.
        std::vector<float> cepstrum ((size_t) n), impulse ((size_t) n);
        computeRealCepstrum (n, sinc.data(), cepstrum.data());
        computeMinimumPhase (n, cepstrum.data(), impulse.data());

        // Integrate once for the step and twice for the ramp, in single precision.
        std::vector<float> step ((size_t) n), ramp ((size_t) n);
        float a = 0.0f, b = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            a += impulse[(size_t) j];
            b += a;
            step[(size_t) j] = a;
            ramp[(size_t) j] = b;
        }

        // Dividing by the last value makes the step end at exactly 1 and its residual at exactly
        // 0, so dropping a finished event leaves no jump.
        const auto stepEnd = step.back();

        BlepTables t;
        for (int j = 0; j < n; ++j)
            t.minBlepResidual[(size_t) j] = 1.0f - step[(size_t) j] / stepEnd;

        // The band-limited ramp minus the naive one, integrated (trapezoid)
        // from the corner on. It settles at -lag, the lag of the band-limited
        // ramp; a smooth raised-cosine rise of that height over the table
        // takes it back to 0 without adding a new corner.
        std::vector<double> area ((size_t) n, 0.0);
        for (int j = 1; j < n; ++j)
            area[(size_t) j] = area[(size_t) j - 1]
                             + 0.5 * ((double) step[(size_t) j - 1] + (double) step[(size_t) j]) / stepEnd - 1.0;

        const auto lag = -area.back();
        for (int j = 0; j < n; ++j)
        {
            // Runs from 0 at j = 0 through 0.5 at j = 80 to 1 at j = 160, where adding lag cancels
            // the last area value.
            const auto rise = 0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * j / (n - 1)));
            t.minBlampResidual[(size_t) j] = (float) (area[(size_t) j] + lag * rise);
        }
        return t;
    }
}

//==============================================================================
const BlepTables& BlepTables::get()
{
    // The constructor of BlepEventList comes through here, so the build is done before add or mix
    // can run.
    static const BlepTables tables = build();
    return tables;
}

void computeDft (int n, const float* realIn, const float* imagIn, float* realOut, float* imagOut)
{
    transform (n, realIn, imagIn, realOut, imagOut, -1.0f);
}

void computeInverseDft (int n, const float* realIn, const float* imagIn, float* realOut, float* imagOut)
{
    transform (n, realIn, imagIn, realOut, imagOut, 1.0f);

    // Without this division a forward and an inverse transform together would scale the data by n.
    for (int k = 0; k < n; ++k)
    {
        realOut[k] /= (float) n;
        imagOut[k] /= (float) n;
    }
}

void computeRealCepstrum (int n, const float* signal, float* realCepstrum)
{
    std::vector<float> zeros ((size_t) n, 0.0f), re ((size_t) n), im ((size_t) n), imOut ((size_t) n);

    computeDft (n, signal, zeros.data(), re.data(), im.data());

    // No bin may have magnitude 0: its logarithm is minus infinity and would spread through the
    // inverse transform into the whole cepstrum.
    for (int k = 0; k < n; ++k)
        re[(size_t) k] = std::log (std::sqrt (re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k]));

    computeInverseDft (n, re.data(), zeros.data(), realCepstrum, imOut.data());
}

void computeMinimumPhase (int n, const float* realCepstrum, float* minimumPhase)
{
    std::vector<float> folded ((size_t) n, 0.0f), zeros ((size_t) n, 0.0f), re ((size_t) n), im ((size_t) n), imOut ((size_t) n);

    // Fold the cepstrum onto its causal half.
    const auto half = n / 2;
    folded[0] = realCepstrum[0];
    for (int i = 1; i < half; ++i)
        folded[(size_t) i] = 2.0f * realCepstrum[i];
    if (n % 2 == 0)
        folded[(size_t) half] = realCepstrum[half];

    computeDft (n, folded.data(), zeros.data(), re.data(), im.data());

    for (int k = 0; k < n; ++k)
    {
        // The transform of the folded cepstrum is a complex logarithm: its real part is the log
        // magnitude and its imaginary part the phase in radians, so this is the complex
        // exponential.
        const auto magnitude = std::exp (re[(size_t) k]);
        const auto angle = im[(size_t) k];
        re[(size_t) k] = magnitude * std::cos (angle);
        im[(size_t) k] = magnitude * std::sin (angle);
    }

    computeInverseDft (n, re.data(), im.data(), minimumPhase, imOut.data());
}

//==============================================================================
BlepEventList::BlepEventList() noexcept
    : tables (BlepTables::get())
{
}

void BlepEventList::setAmount (float amount) noexcept
{
    // The lower limit keeps each scale positive, which mix needs both to let events run out and to
    // tell them from spent ones. At 0.5 an event moves 4 table points per sample and lasts about
    // 40 samples.
    blepAmount = std::clamp (amount, 0.001f, 1.0f);
}

void BlepEventList::add (BlepEvent event) noexcept
{
    if (count >= capacity)
    {
        ++dropped;
        return;
    }

    // Replaces whatever scale the caller put in, so a later setAmount does not alter the step
    // timing of events already queued.
    event.scale = blepAmount * oversampling;
    events[(size_t) count++] = event;
}

void BlepEventList::mix (float* block, int n) noexcept
{
    constexpr int last = BlepTables::size - 1;
    const auto& blep = tables.minBlepResidual;
    const auto& blamp = tables.minBlampResidual;
    const auto rampScale = blepAmount * oversampling;

    int kept = count;

    // Newest first; spent events are removed afterwards, keeping the order.
    for (int e = count; --e >= 0;)
    {
        auto& ev = events[(size_t) e];

        for (int k = 0; k < n; ++k)
        {
            const auto t = (float) k + ev.position;
            const auto x = t * ev.scale;
            const auto y = ev.rampHeight != 0.0f ? t * rampScale : 0.0f;

            // Both positions only grow with k, so once they have passed the table nothing more can
            // be added in this block.
            if ((int) x > BlepTables::size && (ev.rampHeight == 0.0f || (int) y > BlepTables::size))
                break;

            // The discontinuity is still ahead. With position -2.5, samples 0 to 2 are skipped and
            // sample 3 is the first corrected, at t = 0.5.
            if (x < 0.0f)
                continue;

            if (ev.stepHeight != 0.0f && x < (float) BlepTables::size)
            {
                // At x = 2.25 this takes three quarters of point 2 and one quarter of point 3.
                // Between 160 and 161 the index limit uses the last point twice.
                const auto i = (int) x;
                block[k] += ev.stepHeight * lerp (blep[(size_t) i], blep[(size_t) std::min (i + 1, last)], x - (float) i);
            }

            if (ev.rampHeight != 0.0f && y < (float) BlepTables::size)
            {
                const auto i = (int) y;
                block[k] += ev.rampHeight * lerp (blamp[(size_t) i], blamp[(size_t) std::min (i + 1, last)], y - (float) i);
            }
        }

        ev.position += (float) n;
        // Position now refers to the first sample of the next block. At scale 4, position 40 gives
        // 160 and the event stays, while 41 gives 164 and it is spent.
        if (ev.position * ev.scale > (float) BlepTables::size)
        {
            ev.scale = -1.0f; // spent
            --kept;
        }
    }

    if (kept == count)
        return;

    // Compacts in place: out never overtakes e, so no event is overwritten before it has been
    // read.
    int out = 0;
    for (int e = 0; e < count; ++e)
        if (events[(size_t) e].scale >= 0.0f)
            events[(size_t) out++] = events[(size_t) e];
    count = out;
}
