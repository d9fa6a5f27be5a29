/*
 * Answers from memory whether a result's file is on disk, and passes unknown ones to a background
 * job. lookUp queues a request, runLooks takes the requests in batches and posts back, and
 * takeAnswers stores what arrived and tells the owner. Both sides share only the Queue, which the
 * job keeps alive by shared pointer; its lock is never held during disk work. A generation number
 * sent with each request tells current answers from those made before forgetAll.
 */
#include "screens/ResultFileChecks.h"

#include "content/API_Adaptor.h"
#include "core/Shared.h"
#include "platform/BackgroundJobs.h"
#include "platform/SafeFileNames.h"
#include "screens/ResultFileUrl.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
    const juce::Identifier titleId ("title"), nameId ("name"), packId ("pack"), productNameId ("product_name"),
                           pathId ("path"), sourceId ("source"), originalFileId ("originalFile");

    bool isExistingFile (const juce::File& file)
    {
        return file != juce::File() && file.existsAsFile();
    }
}

//==============================================================================
ResultFileChecks::Subject ResultFileChecks::Subject::of (const juce::ValueTree& result)
{
    Subject subject;
    subject.url = getResultFileUrl (result);

    // The three paths are read only when there is no usable link and "path" is present; "source"
    // or "originalFile" alone is not enough.
    if (subject.url.isEmpty() && result.hasProperty (pathId))
        for (const auto* key : { &pathId, &sourceId, &originalFileId })
            subject.paths.add (result[*key].toString());

    subject.product = result[productNameId].toString();
    subject.pack = result[packId].toString();
    subject.name = result.hasProperty (titleId) ? result[titleId].toString() : result[nameId].toString();
    return subject;
}

juce::String ResultFileChecks::Subject::key() const
{
    // The line breaks keep neighbouring fields apart, so product "ab" with pack "c" differs from
    // "a" with "bc".
    return url.toString (true) + "\n" + paths.joinIntoString ("\n") + "\n" + product + "\n" + pack + "\n" + name;
}

// Later places override earlier ones: the link's local file, then the last listed path that
// exists, then the file in the pack folder.
juce::File ResultFileChecks::findLocalFile (const Subject& subject)
{
    const auto hasLink = ! subject.url.isEmpty();
    juce::File candidate = hasLink ? API_Adaptor::getLocalFileFor (subject.url) : juce::File();

    for (const auto& text : subject.paths)
        if (juce::File::isAbsolutePath (text) && juce::File (text).existsAsFile())
            candidate = juce::File (text);

    // A preset of the product kept in its pack's folder. The names come from
    // the result, so each must be one plain name inside its folder.
    if (subject.product.isNotEmpty() && subject.pack.isNotEmpty() && subject.name.isNotEmpty())
    {
        // An empty File from one step is passed down the chain, so a refused product or pack name
        // ends the search here.
        const auto productFolder = SafeFileNames::childInside (presetsFolder, subject.product);
        const auto packFolder = productFolder == juce::File() ? juce::File() : SafeFileNames::childInside (productFolder, subject.pack);
        const auto file = packFolder == juce::File() ? juce::File() : SafeFileNames::childInside (packFolder, subject.name + ".fx");

        if (isExistingFile (file))
            candidate = file;
    }

    // The link's candidate has not been checked on disk until now.
    return isExistingFile (candidate) ? candidate : juce::File();
}

//==============================================================================
struct ResultFileChecks::Queue
{
    struct Request { int generation; juce::String key; Subject subject; };
    struct Answer { int generation; juce::String key; bool found; };

    std::mutex lock;
    std::vector<Request> requests; // under lock
    std::vector<Answer> answers;   // under lock
    bool looking = false;          // under lock: a job is on its way or running
    bool abandoned = false;        // under lock
    ResultFileChecks* owner;       // message thread
};

ResultFileChecks::ResultFileChecks (std::function<void()> callback)
    : onAnswers (std::move (callback)), queue (std::make_shared<Queue>())
{
    queue->owner = this;
}

ResultFileChecks::~ResultFileChecks()
{
    // The owner is read and written only on the message thread, so a call already posted finds
    // null here and does nothing.
    queue->owner = nullptr;
    const std::lock_guard<std::mutex> guard (queue->lock);
    queue->abandoned = true;
    queue->requests.clear();
}

ResultFileChecks::Look ResultFileChecks::lookUp (const juce::ValueTree& result)
{
    auto subject = Subject::of (result);
    Look look;
    look.hasLink = ! subject.url.isEmpty();

    auto key = subject.key();
    if (const auto known = answers.find (key); known != answers.end())
    {
        look.state = known->second ? State::found : State::missing;
        return look;
    }

    // A key stays in asked until forgetAll, so repainting a row whose answer is pending does not
    // queue it again.
    if (! asked.insert (key).second)
        return look;

    bool start = false;
    {
        const std::lock_guard<std::mutex> guard (queue->lock);
        queue->requests.push_back ({ generation, std::move (key), std::move (subject) });
        // True only for the request that finds no job under way. The flag changes under the same
        // lock as the requests, so a job cannot finish between the two and strand this one.
        start = ! std::exchange (queue->looking, true);
    }

    // The looks that a screenful of rows asks for go to one job.
    if (start)
        jobStart.start ([this]
        {
            startJob();
            return true;
        });

    return look;
}

void ResultFileChecks::startJob()
{
    const auto shared = queue;
    BackgroundJobs::add ([shared] { runLooks (shared); }, [shared]
    {
        const std::lock_guard<std::mutex> guard (shared->lock);
        shared->abandoned = true;
    });
}

void ResultFileChecks::forgetAll()
{
    // Answers already in the queue or being looked for carry the old number and are dropped in
    // takeAnswers: one asked at 3 no longer counts at 4. The looking flag is left alone, since the
    // job clears it itself.
    ++generation;
    answers.clear();
    // Without this, lookUp would take the forgotten keys as still pending and they would stay
    // unknown.
    asked.clear();

    const std::lock_guard<std::mutex> guard (queue->lock);
    queue->requests.clear();
}

void ResultFileChecks::runLooks (std::shared_ptr<Queue> queue)
{
    for (;;)
    {
        std::vector<Queue::Request> batch;
        {
            const std::lock_guard<std::mutex> guard (queue->lock);
            if (queue->abandoned || queue->requests.empty())
            {
                queue->looking = false;
                return;
            }
            // Taking the whole batch at once frees the lock, so lookUp never waits for the disk.
            batch.swap (queue->requests);
        }

        std::vector<Queue::Answer> found;
        for (auto& request : batch)
        {
            {
                const std::lock_guard<std::mutex> guard (queue->lock);
                if (queue->abandoned)
                    break;
            }
            found.push_back ({ request.generation, std::move (request.key), findLocalFile (request.subject) != juce::File() });
        }

        {
            const std::lock_guard<std::mutex> guard (queue->lock);
            for (auto& answer : found)
                queue->answers.push_back (std::move (answer));
        }

        juce::MessageManager::callAsync ([queue]
        {
            if (auto* owner = queue->owner)
                owner->takeAnswers();
        });
    }
}

void ResultFileChecks::takeAnswers()
{
    std::vector<Queue::Answer> landed;
    {
        const std::lock_guard<std::mutex> guard (queue->lock);
        // One call may take the answers of several batches; a later call then finds none and stays
        // silent.
        landed.swap (queue->answers);
    }

    bool any = false;
    for (auto& answer : landed)
    {
        if (answer.generation != generation)
            continue;

        answers[answer.key] = answer.found;
        any = true;
    }

    // Called once per landing and after the lock is released, so the callback may call lookUp,
    // which takes that lock.
    if (any && onAnswers != nullptr)
        onAnswers();
}
