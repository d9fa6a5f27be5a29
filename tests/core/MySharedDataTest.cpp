/*
 * Exercises the data object that juce::SharedResourcePointer holders have in common: its lifetime,
 * the user tree and its file, the account fields, the developer check, the MIDI monitor ring and
 * the library manager. The object is made with the first holder and deleted with the last, so a
 * scope closed inside a test ends one object, and the next holder builds another from what is on
 * disk. The fixture deletes the settings folder before each test, so a test that needs a certain
 * user file or configuration writes it before it takes its holder.
 */
#include "core/MySharedData.h"

#include "core/Shared.h"
#include "editor/StyleSheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    /** Each test starts without shared data and with an empty maker folder
        (but for the test configuration). */
    class MySharedDataTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            settingsFolder.deleteRecursively();
        }

        // Replaces the whole configuration file, so a caller that adds a key has to repeat
        // "crashHandler" beside it.
        static void writeConfig (const juce::String& json)
        {
            userSupportFolder.createDirectory();
            userSupportFolder.getChildFile ("config.json").replaceWithText (json);
        }

        void TearDown() override
        {
            // Runs even when an assertion ended the test early, so developer accounts written by
            // one test do not reach the next.
            writeConfig (R"({ "crashHandler": false })");
        }
    };
}

TEST_F (MySharedDataTest, HoldersShareOneObjectAndALaterHolderGetsANewOne)
{
    const void* first = nullptr;
    {
        juce::SharedResourcePointer<MySharedData> a;
        juce::SharedResourcePointer<MySharedData> b;
        EXPECT_EQ (&a.get(), &b.get());
        first = &a.get();
        a->debugMode = true;
        a->getProductTree().setProperty ("width", 640, nullptr);
    }

    juce::SharedResourcePointer<MySharedData> c;
    // The new object may get the address of the deleted one, so addresses are not compared. The
    // flag set to true above is false again, and that shows the object is new.
    EXPECT_FALSE (c->debugMode);
    EXPECT_NE (StyleSheet::getDefault(), nullptr);
    // Equality is exact, so the expected value has to go through float too: 8.28f widened to
    // double is about 8.2799997, not 8.28.
    EXPECT_EQ ((double) c->getProductTree()["version"], (double) 8.28f);
    juce::ignoreUnused (first);
}

TEST_F (MySharedDataTest, UserDataRoundTripsThroughItsFileWrittenAtomically)
{
    {
        // This holder goes at the end of the scope, so the one taken further down can know these
        // values only from the file.
        juce::SharedResourcePointer<MySharedData> data;
        // The type name of the merged tree does not matter: "reply" works here and "response" in
        // the sign-out test.
        juce::ValueTree account ("reply");
        account.setProperty ("email", "someone@example.com", nullptr);
        account.setProperty ("id", 77, nullptr);
        account.setProperty ("name", "Some One", nullptr);
        account.setProperty ("balance", 12.5, nullptr);
        data->mergeUserData (account);
        data->setWindowSize ("Fendril", { 10, 20, 640, 480 });
    }

    const auto file = settingsFolder.getChildFile ("user");
    ASSERT_TRUE (file.existsAsFile());
    // No temporary file is left beside it.
    EXPECT_EQ (settingsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counts hidden entries as well. A temporary file with a hidden name would slip past the count
    // above but not past this one.
    EXPECT_EQ (settingsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    juce::SharedResourcePointer<MySharedData> data;
    EXPECT_EQ (data->getUserEmail(), "someone@example.com");
    EXPECT_EQ (data->getUserId(), 77);
    EXPECT_TRUE (data->isLoggedIn());
    EXPECT_EQ (data->getUserName(), "Some One");
    EXPECT_FLOAT_EQ (data->getUserBalance(), 12.5f);
    // Only the size comes back: the position 10, 20 passed in above is returned as 0, 0. A product
    // with no stored size gives an empty rectangle.
    EXPECT_EQ (data->getWindowSize ("Fendril"), juce::Rectangle<int> (0, 0, 640, 480));
    EXPECT_EQ (data->getWindowSize ("Other"), juce::Rectangle<int>());
}

TEST_F (MySharedDataTest, DamagedUserFilesGiveAnEmptyTree)
{
    // The fixed seed gives the same 300 bytes in every run, so a failure can be repeated.
    juce::Random random (7);
    juce::MemoryBlock noise (300);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // A well-formed tree with the wrong root type: reading it succeeds, so only a check of the
    // type can turn it down.
    juce::MemoryBlock wrongRoot;
    {
        juce::MemoryOutputStream out (wrongRoot, false);
        juce::ValueTree ("somethingElse").writeToStream (out);
    }

    for (const auto& content : { juce::MemoryBlock(), noise, wrongRoot })
    {
        settingsFolder.createDirectory();
        settingsFolder.getChildFile ("user").replaceWithData (content.getData(), content.getSize());

        // Taken after the file is written and released at the end of the pass, so each of the
        // three contents is read by an object of its own.
        juce::SharedResourcePointer<MySharedData> data;
        EXPECT_EQ (data->userData.getType().toString(), "userData");
        EXPECT_EQ (data->userData.getNumProperties(), 0);
        ASSERT_EQ (data->userData.getNumChildren(), 1);
        EXPECT_EQ (data->userData.getChild (0).getType().toString(), "Fendril");
        EXPECT_EQ (data->userData.getChild (0).getNumProperties(), 1); // only "version"
    }
}

TEST_F (MySharedDataTest, SignedOutDefaults)
{
    juce::SharedResourcePointer<MySharedData> data;
    data->logout();
    EXPECT_EQ (data->getUserEmail(), AppConfig::defaultPlaceholderEmail());
    EXPECT_EQ (data->getUserId(), -1);
    EXPECT_FALSE (data->isLoggedIn());
    EXPECT_EQ (data->getUserBalance(), 0.0f);
    EXPECT_EQ (data->getUserName(), "");
    EXPECT_FALSE (data->isDeveloperAccount());
}

TEST_F (MySharedDataTest, SignOutRemovesTheAccountAndKeepsEveryProductsSettings)
{
    juce::SharedResourcePointer<MySharedData> data;
    // These three settings, one in this product's tree, one in another product's and one at the
    // root, are what signing out has to leave alone.
    data->getProductTree().setProperty ("width", 900, nullptr);
    data->userData.getOrCreateChildWithName ("Ondrell", nullptr).setProperty ("colour", "ff00ff00", nullptr);
    data->userData.setProperty ("directory", "/home/ana", nullptr);

    juce::ValueTree reply ("response");
    // The value 1 has no meaning of its own; what counts is that each of the ten keys is gone
    // afterwards, in both spellings where there are two.
    for (const auto* key : { "email", "id", "userId", "name", "user_name", "headline", "url", "userHeadline", "userURL", "balance" })
        reply.setProperty (key, 1, nullptr);
    reply.getOrCreateChildWithName ("Cratewick", nullptr).setProperty ("balance", 3, nullptr);
    data->mergeUserData (reply);
    ASSERT_TRUE (data->isLoggedIn());

    data->logout();

    EXPECT_FALSE (data->isLoggedIn());
    // Ten account keys and "directory" were at the root, so a count of one proves that no account
    // key is left.
    ASSERT_EQ (data->userData.getNumProperties(), 1);
    EXPECT_EQ (data->userData["directory"].toString(), "/home/ana");
    EXPECT_FALSE (data->userData.getChildWithName ("Cratewick").isValid());
    EXPECT_EQ ((int) data->getProductTree()["width"], 900);
    EXPECT_TRUE (data->getProductTree().hasProperty ("version"));
    EXPECT_EQ (data->userData.getChildWithName ("Ondrell")["colour"].toString(), "ff00ff00");
}

TEST_F (MySharedDataTest, DeveloperRightsNeedAnExactAddressOrDomainIgnoringCase)
{
    // An entry that starts with "@" admits a whole domain, the other one a single address. The
    // capitals in the domain entry check that case is ignored on the configuration's side too.
    writeConfig (R"({ "crashHandler": false, "developerAccounts": [ "dev@brevilon.example", "@Studio.Example" ] })");
    juce::SharedResourcePointer<MySharedData> data;

    struct Case { const char* email; bool developer; };
    const Case cases[] = {
        { "dev@brevilon.example", true },
        { "DEV@Brevilon.Example", true },
        { "notdev@brevilon.example", false },
        { "dev@brevilon.example.evil.com", false },
        { "dev", false },
        { "anyone@studio.example", true },
        { "Someone@STUDIO.example", true },
        { "a@sub.studio.example", false },
        { "a@studio.example.evil", false },
        { "a@notstudio.example", false },
        { "@studio.example", false },
        { "a@b@studio.example", false },
        { "studio.example", false },
    };

    for (const auto& c : cases)
    {
        // Written straight into the tree between checks, so the answer has to follow the current
        // address and not one remembered from an earlier case.
        data->userData.setProperty ("email", c.email, nullptr);
        EXPECT_EQ (data->isDeveloperAccount(), c.developer) << c.email;
    }
}

TEST_F (MySharedDataTest, MidiMonitorRingKeepsTheLastTwenty)
{
    juce::SharedResourcePointer<MySharedData> data;

    // Before anything is pushed, every slot already holds a valid message, the same note-on, so a
    // reader needs no case for an unused slot.
    data->drainMidiMonitor();
    for (const auto& m : data->midiMonitorRing)
    {
        EXPECT_TRUE (m.isNoteOn());
        EXPECT_EQ (m.getChannel(), 1);
        EXPECT_EQ (m.getNoteNumber(), 1);
        EXPECT_EQ (m.getVelocity(), 127);
    }

    // The index is read, not taken to be 0, so the test holds wherever the ring starts.
    const auto start = data->midiMonitorWriteIndex;
    for (int i = 0; i < 25; ++i)
        data->pushMonitoredMidi (juce::MidiMessage::controllerEvent (2, 1, i));

    data->drainMidiMonitor();
    // With a start of 0, 25 % 20 gives 5: values 20 to 24 have overwritten slots 0 to 4, and slot
    // 5 still holds value 5, the oldest one left.
    EXPECT_EQ (data->midiMonitorWriteIndex, (start + 25) % 20);

    // The oldest of the last 20 (value 5) sits at the write index.
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ (data->midiMonitorRing[(size_t) ((data->midiMonitorWriteIndex + k) % 20)].getControllerValue(), 5 + k);
}

TEST_F (MySharedDataTest, StaticHelpers)
{
    EXPECT_EQ (MySharedData::getProductShortName(), "Fendril");
    EXPECT_EQ (MySharedData::makeValidIdentifier ("BV Fendril"), "BVFendril");
    // Slashes, dots and spaces are dropped, not replaced; letters, digits and the underscore stay.
    EXPECT_EQ (MySharedData::makeValidIdentifier ("a/../b c_1"), "abc_1");
    EXPECT_FALSE (MySharedData::loadTreeFromFile ({}).isValid());
    EXPECT_FALSE (MySharedData::loadTreeFromFile ("missing").isValid());
    EXPECT_FALSE (MySharedData::loadTreeFromFile ("../Settings/user").isValid());
}

TEST_F (MySharedDataTest, LibraryManagerIsCreatedOnceFromAnyThread)
{
    juce::SharedResourcePointer<MySharedData> data;
    // Each thread writes only its own slot, and the array outlives the threads because they are
    // joined before the test ends.
    std::atomic<LibraryManager*> seen[4] {};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back ([&data, &s] { s = data->getLibraryManager(); });
    for (auto& t : threads)
        t.join();

    for (auto& s : seen)
        EXPECT_EQ (s.load(), data->getLibraryManager());
}
