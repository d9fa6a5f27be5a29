/*
 * Runs the editor through its life next to a working processor: opening, closing, a second
 * instance, state loads, and the busy overlay drawn over the panel. The lifecycle tests build an
 * EditorScene, change parameters or the skin, pump the message loop so that the changes arrive,
 * then read back values, stored properties or rendered pixels. The overlay tests move
 * NotificationScreen from idle to busy and back, by polling it directly or by holding a fake
 * service's reply. Destruction order matters throughout: AudioThread has to end before its
 * processor, while the last test deliberately lets the overlay outlive its own.
 */
#include "editor/ColorShifter.h"
#include "editor/EditorScene.h"
#include "editor/SettingsWindow.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "editor/SkinSettings.h"
#include "support/FakeService.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    /** Plays silence-free blocks through the processor on a thread of its own. */
    struct AudioThread
    {
        explicit AudioThread (juce::AudioProcessor& p) : processor (p)
        {
            // Started in the body, once `stop` and `blocks` hold their initial values, so the loop
            // cannot read them too early.
            worker = std::thread ([this]
            {
                juce::AudioBuffer<float> block (2, 256);
                juce::MidiBuffer midi;
                while (! stop.load())
                {
                    // processBlock works in place, so the input is written again for each pass.
                    // One sine period is about 126 samples, which puts roughly two in a block.
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 256; ++i)
                            block.setSample (c, i, 0.1f * std::sin (0.05f * (float) i));
                    processor.processBlock (block, midi);
                    // Counted after the call returns: a value above zero means a block was
                    // completed.
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
        }

        // The flag comes first, or join() would wait forever. Without the join, destroying a
        // running std::thread would terminate the process.
        ~AudioThread() { stop = true; worker.join(); }

        juce::AudioProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread worker;
    };

    juce::String storedSeed (InternalPlugin& p)
    {
        return p.getSharedData().getProductTree()["UISeedColor"].toString();
    }
}

TEST (AP_Editor, OpenedAndClosedFiftyTimesWithAudioOnAnotherThreadAndStateLoads)
{
    EditorScene s;
    // The loop makes its own editors, so the scene's goes first and the state is taken with none
    // open.
    s.editor.reset();
    juce::MemoryBlock state;
    s.processor.getStateInformation (state);

    // Declared after the scene and so destroyed before it: the thread is joined while the
    // processor still exists.
    AudioThread audio (s.processor);
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (s.processor.createEditor());
        ASSERT_NE (editor, nullptr);
        // Passes 0, 10, 20, 30 and 40 pump for longer, so editors are closed both soon after
        // opening and after they have settled. State is loaded on every fifth pass, ten times in
        // all, with the editor open and audio running.
        pumpMessages (i % 10 == 0 ? 30 : 2);
        if (i % 5 == 0)
            s.processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    // Without this the test would also pass if no audio had been processed.
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());
}

TEST (AP_Editor, TwoInstancesWithEditorsOpenAtOnceKeepTheirOwnState)
{
    EditorScene a, b;
    a.processor.getParam (1)->setRealValue (25.0f);
    b.processor.getParam (1)->setRealValue (75.0f);
    pumpMessages (100);

    EXPECT_NE (&a.bar(), &b.bar());
    EXPECT_EQ (a.editor->getWidth(), 508);
    EXPECT_EQ (b.editor->getWidth(), 508);
    // Read after both were set and pumped: a value kept in common would show 75 in both, the one
    // written last.
    EXPECT_FLOAT_EQ (a.processor.getParam (1)->getRealValue(), 25.0f);
    EXPECT_FLOAT_EQ (b.processor.getParam (1)->getRealValue(), 75.0f);

    a.processor.getParam (0)->setValueNotifyingHost (0.0f);
    pumpMessages (150);
    const auto dimmed = renderComponent (*a.editor), lit = renderComponent (*b.editor);
    saveSnapshot (dimmed, "editor-disabled");
    // The switched-off instance dims its panel (here the "Freq" slider's bar), the other does not.
    EXPECT_LT (pixelAt (dimmed, 60, 330).getBrightness(), pixelAt (lit, 60, 330).getBrightness() - 0.1f)
        << hex (pixelAt (dimmed, 60, 330)) << " " << hex (pixelAt (lit, 60, 330));
}

TEST (AP_Editor, ASchemeChosenInOneEditorSurvivesAnotherEditorOpening)
{
    EditorScene a;
    // Keeps the shared object alive for the whole test, whichever editors come and go.
    juce::SharedResourcePointer<MySharedData> shared;

    // The user picks a scheme in the first editor's colour editor.
    auto* skin = StyleSheet::getDefault();
    ASSERT_NE (skin, nullptr);
    {
        ColorShifter shifter (skin->getSeedColour());
        // Synchronous notification runs the slider's listeners before setValue returns, so the new
        // seed can be read without pumping messages.
        shifter.hueSlider.setValue (0.6, juce::sendNotificationSync);
        shifter.brightnessSlider.setValue (0.4, juce::sendNotificationSync);
    }
    const auto chosen = skin->getSeedColour();
    EXPECT_EQ (SkinSettings::parseSeed (storedSeed (a.processor)), skin->findColour (SkinPalette::seedColourId));

    // A second instance opens its editor: the chosen scheme holds.
    {
        EditorScene b;
        EXPECT_EQ (StyleSheet::getDefault()->getSeedColour(), chosen);
    }
    EXPECT_EQ (StyleSheet::getDefault()->getSeedColour(), chosen);
    a.editor.reset();
    // Closing the editor must leave the stored seed as it was.
    EXPECT_EQ (SkinSettings::parseSeed (storedSeed (a.processor)), chosen);
}

TEST (AP_Editor, SeedTextSkipsWhatIsNoHexDigit)
{
    EXPECT_EQ (SkinSettings::parseSeed ("ff00aa33"), juce::Colour (0xff00aa33));
    EXPECT_EQ (SkinSettings::parseSeed ("#FF-00 aa:33"), juce::Colour (0xff00aa33));
    // Short text fills from the right: four digits set green and blue, and leave alpha and red at
    // zero.
    EXPECT_EQ (SkinSettings::parseSeed ("8040"), juce::Colour (0x00008040));
}

//==============================================================================
TEST (NotificationScreen, ShowsLoadingWhileTheSettingsThreadReads)
{
    ScopedDefaultSkin skin;
    TestProcessor p;
    p.settingsJobMs = 600;
    juce::Component parent;
    parent.setSize (508, 346);
    NotificationScreen overlay (&p);
    parent.addChildComponent (overlay);
    // Called by hand, since the overlay was given no size of its own: it takes the parent's 508 by
    // 346.
    overlay.resized();
    EXPECT_EQ (overlay.getBounds(), parent.getLocalBounds());
    // Both start as true, so the expectation holds only if the call writes false to them.
    bool clicks = true, childClicks = true;
    overlay.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    overlay.poll();
    EXPECT_FALSE (overlay.isVisible());

    p.loadSettingsOnce();
    // Waits for the job itself, not a fixed time: a poll before it starts would find the processor
    // idle.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.settingsJobRunning.load(); }, 20000));
    overlay.poll();
    overlay.poll();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getMessage(), ".. Loading ..");
    saveSnapshot (renderComponent (parent, 2.0f), "editor-busy-loading");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! p.isBusy(); }, 20000));
    overlay.poll();
    EXPECT_FALSE (overlay.isVisible());
}

TEST (NotificationScreen, ShowsDownloadingWhileAPresetComesFromTheService)
{
    // A copy left on disk could satisfy the load without any download.
    presetsFolder.deleteRecursively();
    EditorScene s;
    FakeService fake;
    fake.becomeTheService();
    auto reply = FakeService::Reply::file ("<Preset/>");
    // The held reply keeps the download unfinished until release(), which leaves time to check the
    // message and take the snapshot.
    reply.held = true;
    fake.script ("presets/download_preset/", reply);

    auto& overlay = s.bar().notificationScreen;
    s.processor.loadPresetByName ("Remote Sweep");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay.isVisible(); }, 20000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return overlay.getMessage().contains (" Downloading "); }, 20000)) << overlay.getMessage();
    pumpMessages (120);
    saveSnapshot (renderComponent (*s.editor, 2.0f), "editor-busy-downloading");

    fake.release();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! overlay.isVisible(); }, 20000));
    // Nothing waits for the overlay: the processor may go first.
    s.editor.reset();
}

TEST (NotificationScreen, PaintsNothingOnceTheProcessorIsGone)
{
    ScopedDefaultSkin skin;
    auto p = std::make_unique<TestProcessor>();
    NotificationScreen overlay (p.get());
    overlay.setSize (100, 100);
    p.reset();
    // Polled after the processor's destruction: the overlay has to notice that without touching
    // the dead object.
    overlay.poll();
    EXPECT_EQ (countPaintedPixels (renderComponent (overlay)), 0);
}
