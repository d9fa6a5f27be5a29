#pragma once

#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"
#include "screens/LoginLayout.h"

class InternalPlugin;
class SettingsWindow;

/** The content of the "My Account" window.

    Signed out it shows only the sign-in form; signed in, a list of three
    sections on the left (NEWS, MY ACCOUNT, LATEST PRESETS) and the chosen
    section's page on the right, in a viewport that scrolls vertically. The
    pages are made with the window and live as long as it does; a page that
    is not chosen only leaves the viewport, so its requests go on. The layout
    is chosen afresh whenever the form signs someone in, the profile page
    signs them out, or a section is picked. The window keeps its fixed size
    of 640 by 422. Message thread only. */
class AccountUI : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::DeletedAtShutdown
{
public:
    /** The list of sections: one row per page, a third of its height each. */
    class SectionSelector : public juce::Component,
                            public juce::ChangeBroadcaster
    {
    public:
        SectionSelector() = default;

        int getSelectedRow() const noexcept { return selectedRow; }

        /** Chooses a row (kept within the rows) and announces it. */
        void selectRow (int row);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        static constexpr int numRows = 3;
        static const char* const labels[numRows];

    private:
        int selectedRow = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionSelector)
    };

    /** The window's content for the processor (which it does not own). */
    explicit AccountUI (InternalPlugin* processor);
    ~AccountUI() override;

    /** Opens a new "My Account" window over the editor, owning a new AccountUI
        for the processor; returns the window. */
    static SettingsWindow* open (InternalPlugin* processor);

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    SectionSelector& getSelector() noexcept      { return selector; }
    LoginLayout& getLoginForm() noexcept         { return loginForm; }
    juce::Viewport& getViewport() noexcept       { return viewport; }
    juce::Component* getPage (int row) const     { return pages[row]; }

    static constexpr int fixedWidth = 640, fixedHeight = 422;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* processor;

    // Declared before the viewport, so that the viewport lets go of the
    // shown page before the pages are deleted.
    juce::OwnedArray<juce::Component> pages;
    juce::Viewport viewport;
    SectionSelector selector;
    LoginLayout loginForm;

    void createPages();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};
