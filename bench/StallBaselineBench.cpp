#include "MessageThreadStall.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plain reference of the group "Stalls": a label's text set as a
// keystroke sets it, and the messages it leaves behind dispatched.
namespace
{
    void Baseline_labelText (benchmark::State& state)
    {
        juce::Label label;
        label.setSize (200, 20);
        MessageThreadStall stall;
        int n = 0;

        for (auto _ : state)
        {
            stall.act ([&] { label.setText ("bass" + juce::String (n++ % 7), juce::sendNotification); });
            stall.pumpFor (2.0);
            stall.endIteration (state);
        }

        stall.report (state);
    }
}

BENCHMARK (Baseline_labelText)->Name ("Stalls/Baseline_labelText")->Arg (1000)->Arg (10000)
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (50);
