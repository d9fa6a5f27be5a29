#pragma once

#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"
#include "editor/AP_Editor.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/MessageLoopWaits.h"

#include <gtest/gtest.h>

#include <memory>

/** The product's processor, prepared with a playing host transport, and its
    editor made as a host makes it, with OpenGL switched off in the user data
    (tests about OpenGL switch it on themselves). */
struct EditorScene
{
    explicit EditorScene (bool useGL = false)
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, 512);
        processor.getSharedData().getProductTree().setProperty ("useGL", useGL, nullptr);
        openEditor();
    }

    ~EditorScene() { editor.reset(); }

    void openEditor()
    {
        editor.reset();
        editor.reset (dynamic_cast<AP_Editor*> (processor.createEditor()));
        pumpMessages (20);
    }

    AP_Layout& bar() { return editor->getLayout(); }

    /** Saves the processor's state as a preset of that name with "Mix" at the
        percentage, into the user's pack. */
    void savePreset (const juce::String& name, float mixPercent)
    {
        processor.meta.setProperty ("name", name, nullptr);
        processor.getParam (1)->setRealValue (mixPercent);
        processor.savePresetFile();
        processor.refreshPresets (true);
    }

    /** Waits until no load or save runs and the posted work is done. */
    void settle()
    {
        pumpMessagesUntil ([this] { return ! processor.isBusy(); }, 20000);
        runPostedMessages();
        pumpMessages (40);
    }

    ScopedDefaultSkin skin;
    HostHarness::TestPlayHead head;
    FendrilProcessor processor;
    std::unique_ptr<AP_Editor> editor;
};

/** The scene's editor in a window on the test display, with real input. */
class EditorMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetsFolder.deleteRecursively();
        if (! hasDisplay() || ! input.isAvailable())
            GTEST_SKIP() << "needs the test display";
    }

    void openWindow()
    {
        window = std::make_unique<TestWindow> (*scene->editor, juce::Point<int> (300, 200));
        pumpMessages (60);
    }

    void TearDown() override
    {
        window.reset();
        scene.reset();
    }

    void click (juce::Component& c) { input.click (DesktopInput::centreOf (c)); pumpMessages (40); }

    /** Runs the message loop until the condition holds; the deadline only
        ends a test that would otherwise hang. */
    static bool waitFor (const std::function<bool()>& condition, int ms = 20000) { return pumpMessagesUntil (condition, ms); }

    std::unique_ptr<EditorScene> scene = std::make_unique<EditorScene>();
    DesktopInput input;
    std::unique_ptr<TestWindow> window;
};
