#pragma once

#include "core/SlicedWork.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

/** Whether the files of results are on this machine, looked for by a job on
    the shared workers (BackgroundJobs): a look resolves folders and asks the
    disk, which rows painting or scrolling must not wait for.

    A result's look is asked for when a row comes to show it; the answer is
    kept (by what the result says of its file, so equal results share it)
    until forgetAll, and `onAnswers` runs on the message thread when answers
    have come in. Nothing waits for the job: one still looking when this goes
    stops at its next look and its answers are dropped. Message thread. */
class ResultFileChecks
{
public:
    /** What a look at a result needs, read from it on the message thread. */
    struct Subject
    {
        juce::URL url;              ///< the file's address (ResultFileUrl); empty without one
        juce::StringArray paths;    ///< "path", "source", "originalFile", for a result without a link
        juce::String product, pack, name;

        /** Reads the result (no disk). */
        static Subject of (const juce::ValueTree& result);

        /** Equal for subjects that find the same file. */
        juce::String key() const;
    };

    /** The file of the subject on this machine when it exists, else an empty
        juce::File. Disk work; any thread. */
    static juce::File findLocalFile (const Subject&);

    enum class State { unknown, found, missing };

    struct Look
    {
        State state = State::unknown;
        bool hasLink = false;
    };

    explicit ResultFileChecks (std::function<void()> onAnswers);
    ~ResultFileChecks();

    /** What is known of the result's file (no disk): the answer when there is
        one, else unknown, and the worker is asked. */
    Look lookUp (const juce::ValueTree& result);

    /** Drops every answer (a download may have finished, a result changed):
        the next lookUp asks again; answers under way are ignored. */
    void forgetAll();

private:
    std::function<void()> onAnswers;

    // Message thread.
    std::map<juce::String, bool> answers; // by Subject::key: found
    std::set<juce::String> asked;
    int generation = 0;

    // Shared with the job.
    struct Queue;
    std::shared_ptr<Queue> queue;

    // A job is started at a tick of the process's sliced work, so that
    // waking a worker never adds to the turn of the message loop whose
    // rows asked.
    SlicedWork jobStart;

    static void runLooks (std::shared_ptr<Queue>);
    void startJob();
    void takeAnswers();

    JUCE_DECLARE_NON_COPYABLE (ResultFileChecks)
};
