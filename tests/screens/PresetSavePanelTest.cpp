/*
 * Saves presets through the save panel and checks what reaches the disk, the processor and the
 * upload request. A click on Save checks the name at once and then hands the file to a worker;
 * only when the write has succeeded do the processor's hook, the preset list, the upload and the
 * closing of the panel follow on the message thread. Tests therefore pump messages or wait for an
 * outcome before they check it, and hold a panel that may close through a safe pointer. The
 * account matters too: it must be signed in before the panel is made for Save to be enabled, and
 * its developer status decides whether the pack can be chosen.
 */
#include "core/PresetFile.h"
#include "editor/DisplayWindow.h"
#include "editor/MessageWindow.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "platform/BackgroundJobs.h"
#include "screens/PresetSavePanel.h"
#include "screens/ScreenFixture.h"
#include "support/DesktopInput.h"
#include "support/TestProcessor.h"

namespace
{
    /** A processor that can pretend to be loading a preset. */
    struct SavingProcessor : TestProcessor
    {
        // Set by a test to make the processor report that it is loading, without a real load whose
        // length the test could not control.
        bool pretendLoading = false;
        bool isLoading() const override { return pretendLoading || TestProcessor::isLoading(); }
        // One entry for each finished save, holding the developer flag it was called with. The
        // tests use it both to count saves and to see how the account was treated.
        juce::Array<bool> savedHooks;
        void presetSaved (bool developer) override { savedHooks.add (developer); }
    };

    class PresetSavePanels : public ScreenTest
    {
    protected:
        void SetUp() override
        {
            ScreenTest::SetUp();

            // The panel's window goes on the test display: X errors must not end the process.
            if (hasDisplay())
                DesktopInput();

            processor = std::make_unique<SavingProcessor>();
            pumpMessages (50);
            // Clears what an earlier test may have left as the last message, so that an empty text
            // later means that no message was shown.
            setMessageWindowText ({});
        }

        void TearDown() override
        {
            // Windows and screens go before the processor they were opened on, and the processor
            // goes before the folder with its presets is deleted.
            for (auto* w : SettingsWindow::getOpenWindows())
                w->close();
            for (auto* s : Screen::getOpenScreens())
                delete s;
            processor.reset();
            presetsFolder.deleteRecursively();
            ScreenTest::TearDown();
        }

        // Shows a message with the given text, so that getLastMessageWindowText() returns it until
        // the next message. Tests pass an empty text to start afresh.
        static void setMessageWindowText (const juce::String& text) { showMessageWindow (text); }

        // The preset folder of the test product, with one subfolder for each pack. Asking for it
        // does not create it, so a test can check that a refused save left no folder behind.
        juce::File folder() const { return presetsFolder.getChildFile ("Test"); }

        /** The panel in its own window, as the top bar opens it. */
        PresetSavePanel& openPanel()
        {
            // Keeps the window in the member for tests that close or draw it. The panel belongs to
            // the window, so the returned reference is good only until the window closes.
            window = PresetSavePanel::open (*processor);
            pumpMessages (50);
            return *dynamic_cast<PresetSavePanel*> (window->getContent());
        }

        void makeDeveloper()
        {
            data().config.developerAccounts = { "@example.com" };
        }

        std::vector<FakeService::Recorded> uploads() const { return fake.requestsTo ("presets/upload_preset/"); }

        /** A new pack folder that a walk of the plug-in's preset folder lists
            before the (created) pack folder of that name; none when no name tried is. */
        juce::File packMetBefore (const juce::String& later) const
        {
            // The order of a folder walk depends on the file system, so a suitable name has to be
            // found by trying.
            folder().getChildFile (later).createDirectory();

            // Each try creates one folder and walks the packs. If "User" turns up before "Pack A",
            // for example, "Pack A" is removed and "Pack B" is tried, up to "Pack Z".
            for (char letter = 'A'; letter <= 'Z'; ++letter)
            {
                const auto pack = folder().getChildFile (juce::String ("Pack ") + letter);
                pack.createDirectory();
                for (const auto& entry : juce::RangedDirectoryIterator (folder(), false, "*", juce::File::findDirectories))
                {
                    if (entry.getFile() == pack)
                        return pack;
                    // The later folder was met first, so this name is of no use and the rest of
                    // the walk can be skipped.
                    if (entry.getFile().getFileName() == later)
                        break;
                }
                // Failed tries are removed, so that just the one suitable folder is left beside
                // the later one.
                pack.deleteRecursively();
            }

            return {};
        }

        std::unique_ptr<SavingProcessor> processor;
        SettingsWindow* window = nullptr;
    };

    // Finds a form field by name and kind, so that the uploaded file is not confused with a text
    // field of the same name. The first match counts; without one the result is empty.
    std::string fieldOf (const FakeService::Recorded& r, const std::string& name, bool file)
    {
        for (const auto& f : r.fields)
            if (f.name == name && f.isFile == file)
                return f.value;
        return {};
    }
}

TEST_F (PresetSavePanels, AnUnnamedPresetMustBeNamedFirst)
{
    signIn();
    auto& panel = openPanel();
    EXPECT_EQ (panel.getNameEditor().getText(), "name");

    // Five ways to have no name: the placeholder itself, nothing, only characters that are
    // removed, a folder reference, and only spaces.
    for (const auto* typed : { "name", "", "?*:/\\\"|<>", "..", "   " })
    {
        panel.getNameEditor().setText (typed, false);
        // Cleared for each case, since the message of the case before would otherwise satisfy the
        // check.
        setMessageWindowText ({});
        panel.buttonClicked (&panel.getSaveButton());
        EXPECT_EQ (getLastMessageWindowText(), "You must name the preset") << typed;
    }

    // A refused name must be caught before anything touches the disk, so not even the product's
    // folder may exist.
    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (panel.isVisible());
    // An upload would arrive from another thread, so it is given time to show up before its
    // absence is checked.
    pumpMessages (100);
    EXPECT_TRUE (uploads().empty());
}

TEST_F (PresetSavePanels, NamesLoseTheCharactersFilesCannotHold)
{
    // In the second case the quotes and the # are dropped and the spaces stay: Deep "Sub" #2
    // becomes Deep Sub 2. The third case must pass unchanged.
    const std::pair<const char*, const char*> cases[] = { { "a?b:c", "abc" }, { "Deep \"Sub\" #2", "Deep Sub 2" }, { "Warm Pad", "Warm Pad" } };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ (PresetSavePanel::presetNameFor (typed), juce::String (saved)) << typed;

    // Long names are cut: 300 characters become 128.
    EXPECT_EQ (PresetSavePanel::presetNameFor (juce::String::repeatedString ("x", 300)).length(), 128);
}

TEST_F (PresetSavePanels, SavingWritesRegistersAndUploadsExactlyTheFileJustWritten)
{
    signIn();

    // Another pack holds an older preset of the same name: it must not be
    // sent. Its folder is one the folder walk meets before "User", whatever
    // order the file system lists them in.
    const auto other = packMetBefore ("User").getChildFile ("abc.fx");
    ASSERT_NE (other, juce::File());
    // The text is recognisable, so the end of the test can tell that this file was neither sent
    // nor overwritten.
    other.replaceWithText ("<Preset name=\"abc\" state=\"not this one\"/>");

    DesktopInput input;
    auto& panel = openPanel();
    // The panel deletes itself with its window after the save, so the test needs a pointer that
    // turns null.
    juce::Component::SafePointer<PresetSavePanel> alive (&panel);
    // Saved as "abc" once ? and : are removed. The file name, the metadata and the upload must
    // agree on that cleaned name.
    panel.getNameEditor().setText ("a?b:c", false);
    panel.getTagsEditor().setText ("pad warm", false);
    panel.getCommentsEditor().setText ("Evening pad.", false);

    // With a test display the real pointer presses the button; without one the handler is called
    // directly, so the rest of the test runs either way.
    if (hasDisplay() && input.isAvailable())
        input.click (DesktopInput::centreOf (panel.getSaveButton()));
    else
        panel.buttonClicked (&panel.getSaveButton());

    ASSERT_TRUE (waitFor ([&] { return alive == nullptr; })) << "the window closes after a save";
    const auto written = folder().getChildFile ("User").getChildFile ("abc.fx");
    ASSERT_TRUE (written.existsAsFile());

    const auto meta = processor->getMeta();
    EXPECT_EQ (meta["name"].toString(), "abc");
    EXPECT_EQ (meta["preset_name"].toString(), "abc");
    EXPECT_EQ (meta["pack"].toString(), "User");
    EXPECT_EQ (meta["tags"].toString(), "pad warm");
    EXPECT_EQ (meta["product_name"].toString(), "Test");
    EXPECT_EQ (meta["product_version"].toString(), "8.28");
    EXPECT_TRUE (waitFor ([&] { return processor->getPresetList().contains ("abc"); })) << "the preset list holds the new preset";
    // One entry, and it is false: the preset was saved once, by an account that is not a
    // developer's.
    EXPECT_EQ (processor->savedHooks, juce::Array<bool> ({ false }));

    ASSERT_TRUE (waitFor ([&] { return ! uploads().empty(); }));
    const auto upload = uploads()[0];
    // Compares the uploaded content with the file on disk, which shows that it was this file and
    // not the older "abc" that was sent.
    EXPECT_EQ (fieldOf (upload, "preset_file", true), written.loadFileAsString().toStdString());
    EXPECT_EQ (upload.field ("name"), "abc");
    EXPECT_EQ (upload.field ("pack"), "User");
    EXPECT_EQ (upload.field ("user_email"), "ana@example.com");
    EXPECT_EQ (other.loadFileAsString(), "<Preset name=\"abc\" state=\"not this one\"/>");
}

TEST_F (PresetSavePanels, OnlyTheAuthorsOwnPresetUnderItsOwnNameKeepsItsStoreId)
{
    // Each case gives the loaded preset, its author's id, the name to save under and the store id
    // expected in the upload, where "<missing>" means that no id was sent. The signed-in user is
    // 7, so only the last case has both the right author and an unchanged name, and only it keeps
    // 42.
    struct Case { const char* loaded; int author; const char* savedAs; const char* sentId; };
    const Case cases[] = { { "Warm Pad", 9, "My Pad", "<missing>" },
                           { "Warm Pad", 9, "Warm Pad", "<missing>" },
                           { "Mine", 7, "Mine 2", "<missing>" },
                           { "Mine", 7, "Mine", "42" } };

    signIn (7);
    user().setProperty ("user_name", "ana", nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.loaded) + " as " + c.savedAs);
        // A new processor for each case, so that no metadata or catalogue entry is carried over
        // from the case before.
        processor = std::make_unique<SavingProcessor>();
        // Uploads of earlier cases stay recorded, so the wait below is for the number to grow, and
        // the newest is then read from the end.
        const auto before = uploads().size();

        auto original = processor->getPresetEntry (c.loaded);
        original.setProperty ("id", 42, nullptr).setProperty ("userId", c.author, nullptr)
                .setProperty ("user_name", "someone", nullptr).setProperty ("product_name", "Test", nullptr);
        // A ValueTree is a handle to shared data, so the processor's metadata and original are now
        // the same record. Saving under another name must therefore work on a copy, or it would
        // change the record of the preset that was loaded.
        processor->meta = original;

        PresetSavePanel panel (processor.get());
        panel.getNameEditor().setText (c.savedAs, false);
        panel.buttonClicked (&panel.getSaveButton());

        ASSERT_TRUE (waitFor ([&] { return uploads().size() > before; }));
        const auto upload = uploads().back();
        EXPECT_EQ (upload.field ("name"), c.savedAs);
        EXPECT_EQ (upload.field ("id"), c.sentId);
        EXPECT_EQ (upload.field ("userId"), "7");
        // The stored user name survives under the same condition as the id. "Warm Pad" saved as
        // "Warm Pad" has author 9, so it is sent as ana's; "Mine" saved as "Mine" has author 7 and
        // keeps "someone".
        EXPECT_EQ (upload.field ("user_name"), c.author == 7 && juce::String (c.loaded) == c.savedAs ? "someone" : "ana");

        // Under an unchanged name the record itself may be updated, so it is compared only when
        // the name differs.
        if (juce::String (c.loaded) != c.savedAs)
        {
            EXPECT_EQ (original["name"].toString(), c.loaded) << "the store's record stays as it was";
            EXPECT_EQ ((int) original["id"], 42);
            EXPECT_EQ ((int) original["userId"], c.author);
        }
    }
}

TEST_F (PresetSavePanels, ThePackBoxIsFixedToUserUnlessTheAccountIsADevelopers)
{
    for (const auto* pack : { "Bass", "Keys", "User" })
        folder().getChildFile (pack).createDirectory();
    signIn();
    // A pack other than "User" in the metadata, so the test can tell whether the box follows the
    // loaded preset or is fixed.
    processor->getMeta().setProperty ("pack", "Keys", nullptr);

    {
        PresetSavePanel panel (processor.get());
        auto& box = panel.getPackBox();
        ASSERT_EQ (box.getNumItems(), 3);
        EXPECT_EQ (box.getItemText (0), "Bass");
        // Ids are the index plus one, as a ComboBox keeps 0 for no selection.
        EXPECT_EQ (box.getItemId (1), 2);
        EXPECT_EQ (box.getItemText (2), "User");
        EXPECT_EQ (box.getItemId (2), 3);
        // The metadata says "Keys", yet an ordinary account gets "User".
        EXPECT_EQ (box.getText(), "User");
        EXPECT_FALSE (box.isEnabled());
        EXPECT_FALSE (box.isTextEditable());
    }

    makeDeveloper();
    // A second panel, because the first was set up for an ordinary account.
    PresetSavePanel panel (processor.get());
    EXPECT_TRUE (panel.getPackBox().isEnabled());
    EXPECT_TRUE (panel.getPackBox().isTextEditable());
    EXPECT_EQ (panel.getPackBox().getText(), "Keys");

    panel.getNameEditor().setText ("Lead One", false);
    // No folder of this name exists yet: a developer may type a new pack, and saving creates its
    // folder.
    panel.getPackBox().setText ("Leads", juce::dontSendNotification);
    panel.buttonClicked (&panel.getSaveButton());

    // This panel has no window whose closing could be awaited, so the processor's hook marks the
    // end of the save.
    ASSERT_TRUE (waitFor ([&] { return ! processor->savedHooks.isEmpty(); }));
    EXPECT_TRUE (folder().getChildFile ("Leads").getChildFile ("Lead One.fx").existsAsFile());
    EXPECT_EQ (processor->getMeta()["pack"].toString(), "Leads");
    EXPECT_EQ (processor->savedHooks, juce::Array<bool> ({ true }));
}

TEST_F (PresetSavePanels, NothingIsSentWhenTheFileCannotBeWritten)
{
    signIn();
    // Without this the pack would be fixed to "User" and the bad name below could not be entered.
    makeDeveloper();
    PresetSavePanel panel (processor.get());
    // A component made without a window starts out invisible, so it is shown here to give the
    // check at the end a meaning.
    panel.setVisible (true);
    panel.getNameEditor().setText ("Lost", false);
    // As a pack, ".." would lead out of the product's folder, so the save has to fail.
    panel.getPackBox().setText ("..", juce::dontSendNotification);

    panel.buttonClicked (&panel.getSaveButton());
    // Long enough for the failure to come back and for a mistaken upload to be recorded.
    pumpMessages (300);

    EXPECT_EQ (getLastMessageWindowText(), "The preset could not be saved");
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (uploads().empty());
}

TEST_F (PresetSavePanels, TheClickHandsTheFileToAWorkerAndThePanelClosesOnceItIsSaved)
{
    signIn();
    auto& panel = openPanel();
    juce::Component::SafePointer<PresetSavePanel> alive (&panel);
    panel.getNameEditor().setText ("Later", false);
    // Marked as changed beforehand, so that a clean state after the save is the work of the save.
    processor->setDirty (true);

    panel.buttonClicked (&panel.getSaveButton());

    // The click did not wait for the disk: what needs the file comes later.
    EXPECT_TRUE (panel.isVisible());
    // No messages have run since the click, so nothing the worker posts back can have been handled
    // yet.
    EXPECT_TRUE (processor->savedHooks.isEmpty());
    EXPECT_FALSE (processor->presetList.contains ("Later"));

    // A second click while the first save is under way saves nothing more.
    panel.buttonClicked (&panel.getSaveButton());

    ASSERT_TRUE (waitFor ([&] { return alive == nullptr; })) << "the window closes after the save";
    EXPECT_TRUE (folder().getChildFile ("User").getChildFile ("Later.fx").existsAsFile());
    EXPECT_EQ (processor->getCurrentPresetName(), "Later");
    EXPECT_FALSE (processor->isDirty());
    EXPECT_TRUE (processor->presetList.contains ("Later"));
    EXPECT_EQ (processor->getPresetEntry ("Later")["preset_name"].toString(), "Later") << "the catalogue has the file's record";
    // One entry after two clicks: the second click did not start another save.
    EXPECT_EQ (processor->savedHooks.size(), 1);

    ASSERT_TRUE (waitFor ([&] { return ! uploads().empty(); }));
    // Time for a second upload to arrive, had the second click caused one.
    pumpMessages (100);
    EXPECT_EQ (uploads().size(), 1u);
}

// Saving as a user does, with a real pointer and keyboard: the panel opens,
// the name is typed into its box and the button is clicked. At no point
// does juce::Desktop poll the pointer: ten times a second a round trip to
// the X server on the message thread, which stalled it while the panel was
// open; nor is anything left polling once it has closed.
TEST_F (PresetSavePanels, TypingANameAndSavingNeverSetsTheDesktopPollingThePointer)
{
    DesktopInput input;
    // Polling depends on real pointer events and a real window, so calling the handlers directly
    // would prove nothing here.
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    signIn();
    // The starting state has to be without polling, or the later checks could not be put down to
    // the panel.
    ASSERT_FALSE (desktopPollsThePointer()) << "nothing else in this test listens to the desktop";
    auto& panel = openPanel();
    juce::Component::SafePointer<PresetSavePanel> alive (&panel);
    ASSERT_TRUE (waitFor ([&] { return panel.isShowing(); }));
    EXPECT_FALSE (desktopPollsThePointer()) << "opened";

    input.click (DesktopInput::centreOf (panel.getNameEditor()));
    EXPECT_FALSE (desktopPollsThePointer()) << "clicked into the name box";
    // Ctrl+A selects whatever the box holds, so the typed name replaces it and the text is exactly
    // "Dusk Pad".
    input.holdModifiers (juce::ModifierKeys::ctrlModifier);
    input.type ("a");
    input.releaseModifiers();
    input.type ("Dusk Pad");
    EXPECT_EQ (panel.getNameEditor().getText(), "Dusk Pad");
    EXPECT_FALSE (desktopPollsThePointer()) << "typed the name";

    // Dragging is checked separately, since a press that moves from one text box to another takes
    // a different path from a click.
    input.drag (DesktopInput::centreOf (panel.getCommentsEditor()), DesktopInput::centreOf (panel.getTagsEditor()));
    EXPECT_FALSE (desktopPollsThePointer()) << "dragged across the boxes";

    input.click (DesktopInput::centreOf (panel.getSaveButton()));
    ASSERT_TRUE (waitFor ([&] { return alive == nullptr; })) << "the window closes after the save";
    EXPECT_TRUE (folder().getChildFile ("User").getChildFile ("Dusk Pad.fx").existsAsFile());

    pumpMessages (100);
    EXPECT_FALSE (desktopPollsThePointer()) << "closed";
}

TEST_F (PresetSavePanels, ThreadWritingASaveMayOutliveThePluginAndItsPanel)
{
    signIn();
    auto& panel = openPanel();
    juce::Component::SafePointer<PresetSavePanel> alive (&panel);
    panel.getNameEditor().setText ("Parting", false);

    panel.buttonClicked (&panel.getSaveButton());
    // Destroyed straight after the click, without running messages, so the worker may be anywhere
    // between not started and finished.
    processor.reset();

    // The plug-in took its windows with it; the write ends on its own and
    // its outcome finds nobody to hand it to.
    ASSERT_TRUE (waitFor ([&] { return alive == nullptr && BackgroundJobs::getNumPending() == 0; }));
    pumpMessages (100);

    const auto file = folder().getChildFile ("User").getChildFile ("Parting.fx");
    // Whether the file was written depends on how far the worker got, so either outcome is
    // accepted, but a file that exists must read as a complete preset.
    if (file.exists())
        EXPECT_TRUE (PresetFile::read (file).isValid()) << "a file written is whole";
    EXPECT_TRUE (uploads().empty()) << "nothing is sent for a plug-in that has gone";
}

TEST_F (PresetSavePanels, WhileThePluginLoadsSavingDoesNothing)
{
    signIn();
    // Set before the panel opens, so the processor counts as loading for the panel's whole life.
    processor->pretendLoading = true;
    auto& panel = openPanel();
    panel.getNameEditor().setText ("Busy", false);

    panel.buttonClicked (&panel.getSaveButton());
    pumpMessages (100);

    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (folder().getChildFile ("User").getChildFile ("Busy.fx").exists());
    // Still the empty text from SetUp: the click is ignored silently, without a message to the
    // user.
    EXPECT_EQ (getLastMessageWindowText(), "");
}

TEST_F (PresetSavePanels, SignedOutTheSaveButtonIsDisabledUntilSomeoneSignsIn)
{
    auto& panel = openPanel();
    EXPECT_FALSE (panel.getSaveButton().isEnabled());

    signIn();
    // Calling resized() makes the open panel look at the sign-in state again and update its
    // button.
    panel.resized();
    EXPECT_TRUE (panel.getSaveButton().isEnabled());
}

TEST_F (PresetSavePanels, ThePanelClosesWithItsPlugin)
{
    juce::Component::SafePointer<PresetSavePanel> panel (&openPanel());
    // Destroying the processor is the only thing done here; the panel has to notice and close by
    // itself.
    processor.reset();
    EXPECT_TRUE (waitFor ([&] { return panel == nullptr; }));
}

TEST_F (PresetSavePanels, Snapshots)
{
    // The texts of the fields as they lie in the window's picture.
    const auto inkIn = [] (const juce::Image& picture, juce::Component& window, juce::Component& field)
    {
        // The field's area is translated into the window's coordinates, because the picture is of
        // the window. Taking 2 pixels off each side keeps the field's border from counting as
        // text.
        return countInkPixels (picture, window.getLocalArea (&field, field.getLocalBounds()).reduced (2));
    };

    // Signed out: an empty panel with its placeholders.
    {
        auto& empty = openPanel();
        // The panel's parent is the window, which is what gets drawn, so that the picture includes
        // the frame around the panel.
        auto& frame = *empty.getParentComponent();
        const auto picture = renderComponent (frame);
        saveSnapshot (picture, "PresetSavePanel_empty");
        EXPECT_GT (inkIn (picture, frame, empty.getNameEditor()), 10) << "the placeholder \"name\"";
        EXPECT_GT (inkIn (picture, frame, empty.getCommentsEditor()), 10) << "the placeholder \"comments\"";
        // Closed before the next panel opens, since openPanel() overwrites the window member.
        window->close();
        pumpMessages (20);
    }

    signIn();
    // The account's name and headline fill the box that says who made the preset, and both of its
    // fields are checked for text below.
    user().setProperty ("name", "Ana Brevilon", nullptr).setProperty ("headline", "Pads and sweeps", nullptr);
    processor->getMeta().setProperty ("name", "Night Sweep", nullptr)
                        .setProperty ("tags", "sweep dark \"slow lfo\"", nullptr)
                        .setProperty ("comments", "A slow band-pass sweep for intros.", nullptr);
    auto& filled = openPanel();
    auto& frame = *filled.getParentComponent();
    const auto picture = renderComponent (frame);
    saveSnapshot (picture, "PresetSavePanel_filled");

    // More than 10 ink pixels in each field is a low bar that an empty field would still miss; the
    // failure message names the field's text.
    for (auto* field : { &filled.getNameEditor(), &filled.getTagsEditor(), &filled.getCommentsEditor(),
                         &filled.getPresetByBox().getNameField(), &filled.getPresetByBox().getHeadlineField() })
        EXPECT_GT (inkIn (picture, frame, *field), 10) << field->getText();
    EXPECT_GT (inkIn (picture, frame, filled.getSaveButton()), 10) << "the button's label";
}

TEST_F (PresetSavePanels, SnapshotsOfTheOutcomeMessages)
{
    for (const auto* text : { "Preset Saved", "You must name the preset", "The preset could not be saved" })
    {
        // A message window that is drawn directly, without being put on the screen, so the test
        // does not depend on a display.
        std::unique_ptr<DisplayWindow> toast (new DisplayWindow (text));
        const auto picture = renderComponent (*toast);
        // The text becomes part of the file name, with spaces turned into underscores. The check
        // below then looks at the middle of the picture: one of 400 by 80 loses 50 pixels at each
        // side and 20 at top and bottom, leaving 300 by 40 without the frame.
        saveSnapshot (picture, "PresetSavePanel_message_" + juce::File::createLegalFileName (text).replaceCharacter (' ', '_'));

        // The text stands out from the toast's body, inside its frame.
        EXPECT_GT (countInkPixels (picture, picture.getBounds().reduced (picture.getWidth() / 8, picture.getHeight() / 4)), 20) << text;
    }
}
