#include "editor/EditorScene.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    /** Keeps Mesa's software driver loaded for the rest of the process. GLX
        unloads it when the last context goes, and the few blocks it keeps
        for good would then be reported from an unknown module, which no
        leak suppression can name. */
    void keepSoftwareDriverLoaded()
    {
        for (const auto* path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so" })
            if (dlopen (path, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL) != nullptr)
                return;
    }

    /** Time on a core so far (ns) of the threads that draw OpenGL frames:
        JUCE's render thread, the workers the driver starts from it (they
        take its name) and the software rasteriser's own. */
    double renderingNanoseconds()
    {
        double ns = 0.0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = task.getChildFile ("comm").loadFileAsString().trim();
            if (name == "OpenGL Renderer" || name.startsWith ("llvmpipe"))
                ns += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
        }
        return ns;
    }

    juce::var storedUseGL (InternalPlugin& p)
    {
        return p.getSharedData().getProductTree()["useGL"];
    }

    /** Shows the editor's hidden "openGL" switch while it lives. */
    struct DebugSwitchShown
    {
        explicit DebugSwitchShown (AP_Editor& e) : editor (e)
        {
            shared->debugMode = true;
            editor.resized();
        }

        ~DebugSwitchShown() { shared->debugMode = false; }

        AP_Editor& editor;
        juce::SharedResourcePointer<MySharedData> shared;
    };
}

TEST (AP_Editor, TheOpenGLSwitchAttachesAContextOnTheDisplayAndItsStateIsStored)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    keepSoftwareDriverLoaded();
    EditorScene s (true);
    {
        // The host closes the window before it deletes the editor: the
        // context is gone by then, the user's choice is not.
        TestWindow window (*s.editor);
    }
    EXPECT_FALSE (s.editor->isOpenGLActive());
    s.editor.reset();
    EXPECT_EQ (storedUseGL (s.processor), juce::var (true));

    s.openEditor();
    {
        DebugSwitchShown debug (*s.editor);
        TestWindow window (*s.editor);

        // Mesa's software renderer gives the window a real context.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return s.editor->isOpenGLActive(); }, 10000));
        EXPECT_TRUE (s.editor->openGLButton.isShowing());
        EXPECT_TRUE (s.editor->openGLButton.getToggleState());

        // The user switches it off (another test's window may have come up
        // over this one meanwhile: the user would raise it first).
        s.editor->toFront (true);
        pumpMessages (50);
        // Software rendering on a busy machine keeps the message thread
        // waiting on the render thread for a while: give the click time.
        input.click (DesktopInput::centreOf (s.editor->openGLButton));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! s.editor->isOpenGLActive(); }, 20000))
            << "switch " << (s.editor->openGLButton.getToggleState() ? "on" : "off");
        EXPECT_FALSE (s.editor->openGLButton.getToggleState());
        EXPECT_FALSE (s.editor->isOpenGLWanted());
    }
    s.editor.reset();
    EXPECT_EQ (storedUseGL (s.processor), juce::var (false));

    // Reopened, it stays off and keeps storing off.
    s.openEditor();
    {
        TestWindow window (*s.editor);
        pumpMessages (100);
        EXPECT_FALSE (s.editor->isOpenGLActive());
        EXPECT_FALSE (s.editor->openGLButton.getToggleState());
    }
    s.editor.reset();
    EXPECT_EQ (storedUseGL (s.processor), juce::var (false));
}

TEST (AP_Editor, AnEditorClosedBeforeItsContextExistsStoresTheUsersOpenGLChoice)
{
    // Editors that are never shown make no native context: what they store is
    // still the user's switch, for the main instance and for any other.
    struct Case { bool main; bool stored; };
    for (const auto& c : { Case { true, true }, Case { true, false }, Case { false, true }, Case { false, false } })
    {
        SCOPED_TRACE (juce::String (c.main ? "main" : "other") + (c.stored ? ", on" : ", off"));
        EditorScene s (c.stored);
        s.processor.mainInstance = c.main;
        s.openEditor();

        EXPECT_FALSE (s.editor->isOpenGLActive());
        EXPECT_EQ (s.editor->isOpenGLWanted(), c.stored);
        s.editor.reset();
        EXPECT_EQ (storedUseGL (s.processor), juce::var (c.stored));
    }

    // Nothing stored yet means on.
    EditorScene s;
    s.editor.reset();
    s.processor.getSharedData().getProductTree().removeProperty ("useGL", nullptr);
    s.openEditor();
    EXPECT_TRUE (s.editor->isOpenGLWanted());
    s.editor->setOpenGLEnabled (false);
    s.editor.reset();
    EXPECT_EQ (storedUseGL (s.processor), juce::var (false));
}

// While nothing changes, nothing asks the context for a frame: its render
// thread and the software rasteriser sleep, whether the effect is on or off.
// A change of what the editor shows draws again. Any window that comes or
// goes over it makes the context draw too (an expose): this runs on a
// server of its own (ctest "FocusTestsOnOwnDisplay"), never beside other
// test processes.
TEST (OpenGLEditorOnOwnDisplay, AStillEditorDrawsNoFrameUntilSomethingChanges)
{
    if (! hasOwnDisplay())
        GTEST_SKIP() << "runs on a display of its own (ctest FocusTestsOnOwnDisplay)";

    DesktopInput input;
    ASSERT_TRUE (hasDisplay() && input.isAvailable());
    // The pointer off the window: no hover.
    input.moveTo ({ 2, 2 });
    keepSoftwareDriverLoaded();

    constexpr int enabledIndex = 0, cutoffIndex = 2, lfoAmountIndex = 5;
    EditorScene s (true);
    // No sweep: the LFO moves the curve only while audio plays.
    s.processor.getParam (lfoAmountIndex)->setValueNormalised (0.0f, true, 0.0);
    TestWindow window (*s.editor);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.editor->isOpenGLActive(); }, 10000));

    struct Case { const char* what; float enabled; };
    for (const auto& c : { Case { "on", 1.0f }, Case { "switched off", 0.0f } })
    {
        s.processor.getParam (enabledIndex)->setValueNormalised (c.enabled, true, 0.0);

        // The frames of the change, the slider labels' delayed turn and the
        // analyser's fading trails are over by then.
        pumpMessages (4000);
        const auto before = renderingNanoseconds();
        pumpMessages (1500);
        EXPECT_EQ (renderingNanoseconds() - before, 0.0) << c.what;
    }

    // The measure does see frames: a moved handle is drawn.
    s.processor.getParam (enabledIndex)->setValueNormalised (1.0f, true, 0.0);
    s.processor.getParam (cutoffIndex)->setValueNormalised (0.3f, true, 0.0);
    const auto before = renderingNanoseconds();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return renderingNanoseconds() > before; }, 5000));
}
