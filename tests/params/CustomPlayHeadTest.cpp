/*
 * Pins down a play head that keeps its own tempo, time signature and song position and can take
 * them over from a host. Each test builds a fresh CustomPlayHead, moves it with setBpm or advance
 * and reads it back through its getters and the PositionInfo it returns. In the table test a case
 * prepares the head, fills in a PositionInfo and lets syncFromHost copy it before the check runs.
 * Fields the host leaves out fall into two groups: tempo, ppq and time signature keep the head's
 * own values, while sample time, seconds and frame rate become absent.
 */
#include "params/CustomPlayHead.h"

#include <gtest/gtest.h>

namespace
{
    /** A host play head whose fields can each be left out. */
    struct FakeHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };
}

TEST (CustomPlayHead, StartsAt120Bpm4_4PlayingAtZero)
{
    CustomPlayHead head;
    EXPECT_EQ (head.getBpm(), 120.0);
    EXPECT_EQ (head.getTimeSigNumerator(), 4);
    EXPECT_EQ (head.getPpqPosition(), 0.0);

    const auto pos = head.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_TRUE (pos->getIsPlaying());
    EXPECT_FALSE (pos->getIsRecording());
    // There is no sample time until the first advance; one block of 512 then makes it 512.
    EXPECT_FALSE (pos->getTimeInSamples().hasValue());
    EXPECT_EQ (pos->getFrameRate()->getBaseRate(), 30);
}

TEST (CustomPlayHead, AdvanceMovesPpqFromTempoAndBlockLength)
{
    CustomPlayHead head;
    head.advance (512, 48000.0f);

    const auto first = head.getPpqPosition();
    // At 120 bpm a second holds two quarter notes, so 512 samples at 48 kHz are 512 * 2 / 48000 =
    // 0.0213 quarter notes.
    EXPECT_NEAR (first, 512.0 * 2.0 / 48000.0, 1e-7);
    EXPECT_NEAR (*head.getPosition()->getTimeInSeconds(), 512.0 / 48000.0, 1e-7);
    EXPECT_EQ (*head.getPosition()->getTimeInSamples(), 512);

    head.advance (512, 48000.0f);
    EXPECT_NEAR (head.getPpqPosition(), 2.0 * first, 1e-7);
    // The last ppq is the position before the latest advance, here the end of the first block.
    EXPECT_EQ (head.getLastPpq(), first);
    EXPECT_EQ (*head.getPosition()->getPpqPositionOfLastBarStart(), 0.0);
}

TEST (CustomPlayHead, SyncFromHostTable)
{
    using PI = juce::AudioPlayHead::PositionInfo;

    struct Case
    {
        const char* name;
        std::function<void (PI&)> host;
        // Runs before the sync, so it sets the values that the host then replaces, keeps or
        // clears.
        std::function<void (CustomPlayHead&)> before;
        std::function<void (const CustomPlayHead&)> check;
    };

    // In the ppq case 4800 samples at 48 kHz last 0.1 s, which is 0.2 quarter notes at 120 bpm.
    const Case cases[] = {
        { "host tempo wins over setBpm",
          [] (PI& p) { p.setBpm (128.0); },
          [] (CustomPlayHead& h) { h.setBpm (90.5f); },
          [] (const CustomPlayHead& h) { EXPECT_EQ (h.getBpm(), 128.0); } },
        { "no host tempo keeps the own tempo",
          [] (PI&) {},
          [] (CustomPlayHead& h) { h.setBpm (90.5f); },
          [] (const CustomPlayHead& h) { EXPECT_EQ (h.getBpm(), 90.5); } },
        { "no host ppq keeps the ppq before the call",
          [] (PI&) {},
          [] (CustomPlayHead& h) { h.advance (4800, 48000.0f); },
          [] (const CustomPlayHead& h) { EXPECT_NEAR (h.getPpqPosition(), 0.2, 1e-6); } },
        { "host ppq and bar start are taken",
          [] (PI& p) { p.setPpqPosition (17.5); p.setPpqPositionOfLastBarStart (16.0); },
          [] (CustomPlayHead&) {},
          [] (const CustomPlayHead& h) { EXPECT_EQ (h.getPpqPosition(), 17.5); EXPECT_EQ (h.getLastPpq(), 17.5);
                                         EXPECT_EQ (*h.getPosition()->getPpqPositionOfLastBarStart(), 16.0); } },
        { "no host time in samples makes it absent",
          [] (PI&) {},
          [] (CustomPlayHead& h) { h.advance (512, 48000.0f); },
          [] (const CustomPlayHead& h) { EXPECT_FALSE (h.getPosition()->getTimeInSamples().hasValue());
                                         // The 512 samples counted by advance must not survive, or
                                         // a stale time would pass for the host's.
                                         EXPECT_FALSE (h.getPosition()->getTimeInSeconds().hasValue());
                                         EXPECT_FALSE (h.getPosition()->getFrameRate().hasValue()); } },
        { "a stopped host stops the transport",
          [] (PI& p) { p.setIsPlaying (false); },
          [] (CustomPlayHead&) {},
          [] (const CustomPlayHead& h) { EXPECT_FALSE (h.getPosition()->getIsPlaying()); } },
        { "host time signature and times are taken",
          [] (PI& p) { p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 }); p.setTimeInSamples (96000); p.setTimeInSeconds (2.0); },
          [] (CustomPlayHead&) {},
          [] (const CustomPlayHead& h) { EXPECT_EQ (h.getTimeSigNumerator(), 7); EXPECT_EQ (h.getPosition()->getTimeSignature()->denominator, 8);
                                         EXPECT_EQ (*h.getPosition()->getTimeInSamples(), 96000); } },
        { "no host time signature keeps 4/4",
          [] (PI&) {},
          [] (CustomPlayHead&) {},
          [] (const CustomPlayHead& h) { EXPECT_EQ (h.getTimeSigNumerator(), 4); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CustomPlayHead head;
        c.before (head);

        FakeHost host;
        PI info;
        c.host (info);
        // Assigned even when the case filled in nothing: the host then has a position with absent
        // fields, which is not the same as having no position.
        host.position = info;
        head.syncFromHost (&host);
        c.check (head);
    }
}

TEST (CustomPlayHead, HostWithoutPositionChangesNothing)
{
    CustomPlayHead head;
    head.setBpm (99.0f);
    head.advance (1000, 44100.0f);
    const auto ppq = head.getPpqPosition();

    FakeHost host; // no position at all
    head.syncFromHost (&host);
    head.syncFromHost (nullptr);

    EXPECT_EQ (head.getBpm(), 99.0);
    EXPECT_EQ (head.getPpqPosition(), ppq);
    // The sample time from advance is still there, whereas a host position without one would have
    // cleared it.
    EXPECT_TRUE (head.getPosition()->getTimeInSamples().hasValue());
}
