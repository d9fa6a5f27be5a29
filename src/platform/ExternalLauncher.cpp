/*
 * Turns a web address, file or folder into an argument list and starts it as a child process. The
 * functions that build the lists also hold the checks, and signal a refusal with an empty list,
 * which the launch step reports as false. Started processes are kept in a locked list until they
 * are seen to have ended.
 */
#include "platform/ExternalLauncher.h"

#include "core/Shared.h"
#include "platform/FileOps.h"
#include "platform/UrlPolicy.h"

namespace
{
    juce::SpinLock defaultProgramLock;
    juce::String defaultProgram ("xdg-open");
}

void ExternalLauncher::setDefaultProgram (const juce::String& newProgram)
{
    const juce::SpinLock::ScopedLockType sl (defaultProgramLock);
    defaultProgram = newProgram;
}

juce::String ExternalLauncher::getDefaultProgram()
{
    const juce::SpinLock::ScopedLockType sl (defaultProgramLock);
    return defaultProgram;
}

juce::String ExternalLauncher::getProgram() const
{
    return program.isNotEmpty() ? program : getDefaultProgram();
}

ExternalLauncher::ExternalLauncher (juce::String programToUse)
    : program (std::move (programToUse))
{
}

ExternalLauncher::~ExternalLauncher()
{
    // Deleting a juce::ChildProcess does not end its process, so a program still open outlives the
    // launcher.
    reapFinished();
}

juce::StringArray ExternalLauncher::argumentsForUrl (const juce::URL& url) const
{
    // The text includes the query parameters, so the policy judges exactly what is passed on.
    const auto text = url.toString (true);
    if (! UrlPolicy::isWebPageAddress (text))
        return {};

    return { getProgram(), text };
}

juce::StringArray ExternalLauncher::argumentsForFile (const juce::File& file, const juce::File& allowedFolder) const
{
    if (! file.existsAsFile() || ! FileOps::isInsideFolder (file, allowedFolder))
        return {};

    return { getProgram(), file.getFullPathName() };
}

juce::StringArray ExternalLauncher::argumentsForReveal (const juce::File& file, const juce::File& allowedFolder) const
{
    // Borrowed for its checks alone. For a file directly in allowedFolder, the folder opened is
    // allowedFolder itself.
    if (argumentsForFile (file, allowedFolder).isEmpty())
        return {};

    return { getProgram(), file.getParentDirectory().getFullPathName() };
}

bool ExternalLauncher::openUrl (const juce::URL& url)
{
    return launch (argumentsForUrl (url));
}

bool ExternalLauncher::openFile (const juce::File& file, const juce::File& allowedFolder)
{
    return launch (argumentsForFile (file, allowedFolder));
}

bool ExternalLauncher::openFile (const juce::File& file)
{
    return openFile (file, userSupportFolder);
}

bool ExternalLauncher::revealFile (const juce::File& file, const juce::File& allowedFolder)
{
    return launch (argumentsForReveal (file, allowedFolder));
}

bool ExternalLauncher::launch (const juce::StringArray& arguments)
{
    if (arguments.size() < 2 || arguments[0].isEmpty())
        return false;

    reapFinished();

    auto child = std::make_unique<juce::ChildProcess>();
    // With stream flags of 0 the child's output is not captured, so there is no pipe that could
    // fill up unread.
    if (! child->start (arguments, 0))
        return false;

    // Taken only now, so the lock is not held while a process starts.
    const juce::ScopedLock sl (lock);
    children.add (child.release());
    return true;
}

void ExternalLauncher::reapFinished()
{
    // The loop runs backwards, so that removing an entry does not shift those still to be visited.
    const juce::ScopedLock sl (lock);

    // isRunning() collects the exit status of a child that has ended.
    for (int i = children.size(); --i >= 0;)
        if (! children.getUnchecked (i)->isRunning())
            children.remove (i);
}
