#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <thread>

/** Measures how long the message thread keeps a posted message waiting, as
    the editor's own posted work would wait: a thread of its own posts one
    message at a time, every couple of milliseconds, and each notes how long
    after its posting it ran. Whatever the test pumps meanwhile is measured. */
class PostedMessageProbe
{
public:
    PostedMessageProbe();
    ~PostedMessageProbe();

    /** The longest any posted message has waited so far, in milliseconds
        (including one posted and still waiting). */
    double longestWaitMs() const;

    /** How many posted messages have run. */
    int messagesRun() const;

    /** The longest a posted message may wait while the editor keeps
        answering: 50 ms. Under AddressSanitizer, whose checks slow the
        message thread's own work (making and adding components) many times
        over on a loaded machine, a generous 2.5 s: still far below what
        building a whole reply at once costs there. Tests add what the
        machine's load costs an idle loop in the same run. */
#if defined (__SANITIZE_ADDRESS__)
    static constexpr double answerBoundMs = 2500.0;
#else
    static constexpr double answerBoundMs = 50.0;
#endif

    /** The longest wait of a posted message while the message loop runs
        for that long with nothing else to do: what the machine's own load
        costs, against which a test's figure is read. */
    static double longestWaitWhileIdleMs (int milliseconds = 1000);

private:
    struct State;
    std::shared_ptr<State> state;
    std::thread poster;

    JUCE_DECLARE_NON_COPYABLE (PostedMessageProbe)
};

/** The files below a folder, with their sizes and times, but for those below
    the folder left out and the desktop's caches (".cache"): what a test
    compares before and after, to see that nothing was written outside the
    maker folder. */
juce::StringArray filesOutside (const juce::File& root, const juce::File& leftOut);
