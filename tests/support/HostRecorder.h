#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Records what a host wrapper would hear from a processor: gestures and
    value reports ("begin 2", "value 2", "end 2"), and whether any arrived off
    the message thread. */
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index));
        lastValue = value;
        note();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
        note();
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
        note();
    }

    /** The events with runs of "value n" folded into one: "begin 2,value 2,end 2". */
    juce::String folded() const
    {
        juce::StringArray out;
        for (const auto& e : events)
            if (out.isEmpty() || out[out.size() - 1] != e || ! e.startsWith ("value"))
                out.add (e);
        return out.joinIntoString (",");
    }

    /** True when every "begin" is closed by an "end" before the next "begin",
        and every value report lies inside a gesture. */
    bool gesturesBalanced() const
    {
        bool open = false;
        for (const auto& e : events)
        {
            if (e.startsWith ("begin")) { if (open) return false; open = true; }
            else if (e.startsWith ("end")) { if (! open) return false; open = false; }
            else if (! open) return false;
        }
        return ! open;
    }

    void clear() { events.clear(); offMessageThread = false; }

    juce::StringArray events;
    float lastValue = -1.0f;
    bool offMessageThread = false;

private:
    void note() { offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread(); }
};
