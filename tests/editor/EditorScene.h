#pragma once

#include "dsp/FendrilProcessor.h"
#include "editor/AP_Editor.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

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

    ScopedDefaultSkin skin;
    HostHarness::TestPlayHead head;
    FendrilProcessor processor;
    std::unique_ptr<AP_Editor> editor;
};
