/*
 * Holds the data shared by the plug-in's instances: the configuration, the account and product
 * settings in one user data tree, and lazily made helpers. The constructor reads the configuration
 * first, then loads the tree from disk; the destructor writes it back. Account replies reach the
 * tree only through a fixed list of keys, and logging out removes those same keys. Monitored MIDI
 * is moved from a queue into a ring that keeps the latest messages.
 */
#include "core/MySharedData.h"

#include "content/API_Adaptor.h"
#include "content/LibraryManager.h"
#include "core/BoundedTreeReader.h"
#include "core/Shared.h"
#include "core/ZipUnpacker.h"
#include "editor/StyleSheet.h"
#include "platform/CrashLogWriter.h"
#include "platform/FileOps.h"
#include "platform/SystemPaths.h"

namespace
{
    const juce::Identifier emailId ("email"), idId ("id"), nameId ("name"), userNameId ("user_name"),
                           balanceId ("balance"), directoryId ("directory"), versionId ("version"),
                           widthId ("width"), heightId ("height");

    // A freshly booted system may not have a working home yet; the user data is
    // not saved in the first seconds after start-up.
    constexpr juce::uint32 minimumUptimeForSavingMs = 10000;

    // What an account reply may write into the user data: these keys, plus the
    // "balance" of the marketplace child. Everything else (passwords, tokens,
    // product settings, "directory", ...) is dropped.
    const juce::Identifier accountKeys[] { "email", "id", "userId", "name", "user_name", "headline", "url",
                                           "userHeadline", "userURL", "balance" };
    const juce::Identifier marketplaceChild ("Cratewick");
    constexpr int maxAccountTextLength = 4096;

    // Decides by type what an account reply may store: numbers, booleans, void and text of up to
    // 4096 characters pass, while objects, arrays and binary data are refused.
    bool isAcceptableAccountValue (const juce::var& value)
    {
        if (value.isString())
            return value.toString().length() <= maxAccountTextLength;

        return value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isVoid();
    }
}

MySharedData::MySharedData()
{
    // Gives every ring entry a valid message from the start; midiMonitorFilled counts how many
    // have been replaced by monitored ones.
    midiMonitorRing.fill (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 127));

    // Read before anything else, since the service set-up and the crash handler choice below
    // depend on it.
    config = AppConfig::loadFrom (getConfigFile());
    API_Adaptor::setServiceConfig (config);

    // A new skin on every construction; it becomes JUCE's default when an
    // editor is made.
    StyleSheet::createProcessSkin();

    // The fallback directory. It has to be set before loadUserData, which replaces it only when
    // the stored directory still exists.
    lastDirectory = SystemPaths::desktop();
    autoUpdater = std::make_unique<AutoUpdater> (getProductName());

    // Once per process; it stays until the module unloads.
    if (config.installCrashHandler && ! CrashLogWriter::isInstalled())
    {
        CrashLogWriter::prepare (getCrashLogFile());
        CrashLogWriter::install();
    }

    loadUserData();
    // Passed on after loading, so the adaptor starts with the stored account data.
    API_Adaptor::setUserTree (userData);
    unpackZips();
}

MySharedData::~MySharedData()
{
    autoUpdater.reset();
    saveUserData();
    libraryManager.reset();
}

//==============================================================================
juce::File MySharedData::getUserDataFile() const { return settingsFolder.getChildFile ("user"); }
juce::File MySharedData::getConfigFile()         { return userSupportFolder.getChildFile (AppConfig::fileName); }
juce::File MySharedData::getCrashLogFile()       { return userSupportFolder.getChildFile ("crashLog"); }

// Gives the configured placeholder when no email is stored; isDeveloperAccount relies on this to
// turn away a user without an account.
juce::String MySharedData::getUserEmail() const
{
    const juce::ScopedLock sl (userDataLock);
    return userData.hasProperty (emailId) ? userData[emailId].toString() : config.placeholderEmail;
}

int MySharedData::getUserId() const
{
    // -1 stands for no stored id.
    return userData.hasProperty (idId) ? (int) userData[idId] : -1;
}

juce::String MySharedData::getUserName() const
{
    if (userData.hasProperty (nameId))
        return userData[nameId].toString();

    // Reached when there is no "name". If "user_name" is missing too, the void value turns into an
    // empty string.
    return userData[userNameId].toString();
}

float MySharedData::getUserBalance() const
{
    if (! isLoggedIn() || ! userData.hasProperty (balanceId))
        return 0.0f;

    return (float) userData[balanceId];
}

void MySharedData::setUserBalance (const juce::var& balance)
{
    const juce::ScopedLock sl (userDataLock);
    userData.setProperty (balanceId, balance, nullptr);
}

void MySharedData::mergeUserData (const juce::ValueTree& source)
{
    const juce::ScopedLock sl (userDataLock);

    // A key that is missing from the source or has a refused value leaves the stored value as it
    // was, so a partial reply erases nothing.
    for (const auto& key : accountKeys)
        if (source.hasProperty (key) && isAcceptableAccountValue (source[key]))
            userData.setProperty (key, source[key], nullptr);

    const auto marketplace = source.getChildWithName (marketplaceChild);
    // Text is accepted for the account's own balance but not for this one. A source without the
    // child gives an invalid tree, which has no properties, so no empty child is created here.
    if (marketplace.hasProperty (balanceId) && isAcceptableAccountValue (marketplace[balanceId]) && ! marketplace[balanceId].isString())
        userData.getOrCreateChildWithName (marketplaceChild, nullptr).setProperty (balanceId, marketplace[balanceId], nullptr);
}

void MySharedData::logout()
{
    // Only the account goes: the products' children (window sizes, colours,
    // installed versions) and the machine's own keys stay in the shared file.
    const juce::ScopedLock sl (userDataLock);

    // The same key list as in mergeUserData: a key added there is also cleared at logout.
    for (const auto& key : accountKeys)
        userData.removeProperty (key, nullptr);

    // Without such a child this removes nothing.
    userData.removeChild (userData.getChildWithName (marketplaceChild), nullptr);
}

juce::ValueTree MySharedData::getProductTree()
{
    // Created on first use, so callers can set properties on the result straight away.
    return userData.getOrCreateChildWithName (juce::Identifier (makeValidIdentifier (getProductShortName())), nullptr);
}

void MySharedData::setWindowSize (const juce::String& productName, juce::Rectangle<int> bounds)
{
    const auto id = makeValidIdentifier (productName);
    // A name made up only of dropped characters leaves nothing, and a juce::Identifier must not be
    // empty.
    if (id.isEmpty())
        return;

    auto child = userData.getOrCreateChildWithName (juce::Identifier (id), nullptr);
    child.setProperty (widthId, bounds.getWidth(), nullptr);
    child.setProperty (heightId, bounds.getHeight(), nullptr);
}

juce::Rectangle<int> MySharedData::getWindowSize (const juce::String& productName)
{
    const auto id = makeValidIdentifier (productName);
    if (id.isEmpty())
        return {};

    const auto child = userData.getOrCreateChildWithName (juce::Identifier (id), nullptr);
    // A product whose size was never stored gives a width and height of 0, which callers can take
    // as no stored size.
    return { 0, 0, (int) child.getProperty (widthId, 0), (int) child.getProperty (heightId, 0) };
}

bool MySharedData::isDeveloperAccount() const
{
    const auto email = getUserEmail().trim();
    if (email.isEmpty() || email.equalsIgnoreCase (config.placeholderEmail))
        return false;

    // One "@" with something on each side, or it is no address to grant rights to.
    const auto at = email.indexOfChar ('@');
    // Rejects "@host" (index 0), "user@" (at the last character) and "a@b@c" (first at 1, last at
    // 3).
    if (at <= 0 || at != email.lastIndexOfChar ('@') || at == email.length() - 1)
        return false;

    const auto domain = email.substring (at + 1);

    for (const auto& listed : config.developerAccounts)
    {
        // An entry of just "@" matches nobody because of the length test, and an empty entry
        // cannot equal the non-empty email.
        const auto entry = listed.trim();

        // "@brevilon.example" names a whole domain, matched exactly; any
        // other entry is one whole address.
        if (entry.startsWithChar ('@') ? domain.equalsIgnoreCase (entry.substring (1)) && entry.length() > 1
                                       : email.equalsIgnoreCase (entry))
            return true;
    }

    return false;
}

//==============================================================================
void MySharedData::loadUserData()
{
    const auto file = getUserDataFile();

    // A missing or unreadable file, or one with another root type, starts an empty tree instead.
    auto loaded = BoundedTreeReader::readFromFile (file);
    if (! loaded.isValid() || loaded.getType() != juce::Identifier ("userData"))
        loaded = juce::ValueTree ("userData");

    {
        const juce::ScopedLock sl (userDataLock);
        // Copies into the existing tree rather than replacing it, so other handles to the same
        // tree see the loaded data.
        userData.copyPropertiesAndChildrenFrom (loaded, nullptr);
    }

    // juce::File expects an absolute path, so anything else becomes an empty File, which does not
    // exist and leaves lastDirectory alone.
    const auto directory = juce::File::isAbsolutePath (userData[directoryId].toString())
                               ? juce::File (userData[directoryId].toString())
                               : juce::File();
    if (directory.exists())
        lastDirectory = directory;

    // Must follow the copy above, which replaces all properties and children and would discard it.
    getProductTree().setProperty (versionId, (double) getVersionNumber(), nullptr);
}

void MySharedData::saveUserData()
{
    if (juce::Time::getMillisecondCounter() < minimumUptimeForSavingMs)
        return;

    {
        const juce::ScopedLock sl (userDataLock);
        // The directory enters the tree only here, so a change to lastDirectory reaches the disk
        // with the next save.
        userData.setProperty (directoryId, lastDirectory.getFullPathName(), nullptr);
    }

    // A deep copy, so the write works on a tree that later changes to userData do not touch.
    const auto snapshot = userData.createCopy();

    // Written beside the old file and renamed over it: a crash mid-write keeps the old one.
    FileOps::replaceFileContents (getUserDataFile(), [&snapshot] (juce::OutputStream& out)
    {
        snapshot.writeToStream (out);
        return true;
    });
}

//==============================================================================
LibraryManager* MySharedData::getLibraryManager()
{
    // The check and the creation happen under this lock, so callers arriving together get the same
    // manager. A caller that finds it taken tries again every 100 ms. The returned pointer stays
    // owned by this object.
    while (! libraryLock.tryEnter())
        juce::Thread::sleep (100);

    if (libraryManager == nullptr)
        libraryManager = std::make_unique<LibraryManager>();

    auto* result = libraryManager.get();
    libraryLock.exit();
    return result;
}

AutoUpdater* MySharedData::getAutoUpdater()
{
    if (autoUpdater == nullptr)
        autoUpdater = std::make_unique<AutoUpdater> (getProductName());

    return autoUpdater.get();
}

//==============================================================================
void MySharedData::drainMidiMonitor()
{
    // Call this only on the queue's one consumer thread, as pop requires.
    juce::MidiMessage message;
    while (midiMonitorFifo.pop (message))
    {
        midiMonitorRing[(size_t) midiMonitorWriteIndex] = message;
        midiMonitorWriteIndex = (midiMonitorWriteIndex + 1) % midiMonitorSize;
        // Stops at the ring's size. From then on the write index points at the oldest message,
        // which the next one overwrites.
        midiMonitorFilled = juce::jmin (midiMonitorFilled + 1, midiMonitorSize);
    }
}

//==============================================================================
juce::String MySharedData::getProductShortName()
{
    const auto name = getProductName();
    // Drops the three characters of the prefix, so "BV Echo" becomes "Echo"; other names stay
    // whole.
    return name.startsWith ("BV ") ? name.substring (3) : name;
}

juce::String MySharedData::makeValidIdentifier (const juce::String& text)
{
    // Drops characters instead of replacing them: "My Synth 2" becomes "MySynth2", the same as
    // "MySynth 2", and both would share one child in the user data.
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::ValueTree MySharedData::loadTreeFromFile (const juce::String& fileName)
{
    // An empty name would resolve to the folder itself.
    if (fileName.isEmpty())
        return {};

    const auto file = midiMapsFolder.getChildFile (fileName);
    // getChildFile follows ".." and accepts absolute paths, so the result can lie outside the
    // folder. Such a name gives an invalid tree, as an empty one does, and loadSettings then
    // starts with fresh settings.
    if (! FileOps::isInsideFolder (file, midiMapsFolder))
        return {};

    return BoundedTreeReader::readFromFile (file);
}

void MySharedData::installStyleSheet()
{
    StyleSheet::ensureProcessSkin();
}

void MySharedData::unpackZips()
{
    ZipUnpacker::forMakerFolder().unpackAll();
}

void MySharedData::writeCrashLog (void*)
{
    CrashLogWriter::writeBacktrace();
}
