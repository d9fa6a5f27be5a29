#include "screens/SearchBox.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

// The search field driven with real pointer and key events in a real window.
namespace
{
    struct TextLog : juce::Label::Listener
    {
        void labelTextChanged (juce::Label* label) override { seen.add (label->getText()); }
        juce::StringArray seen;
    };

    class SearchBoxes : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay() || ! input.isAvailable())
                GTEST_SKIP() << "needs the test display";

            holder.setSize (260, 40);
            holder.addAndMakeVisible (box);
            box.setBounds (10, 10, 240, 22);
            box.addListener (&log);
            window = std::make_unique<TestWindow> (holder);
        }

        void TearDown() override { box.removeListener (&log); }

        juce::Point<int> clearSquare() const { return DesktopInput::at (box, { box.getWidth() - 8, 11 }); }
        juce::Point<int> textArea() const    { return DesktopInput::at (box, { 30, 11 }); }

        bool waitFor (const std::function<bool()>& condition) { return pumpMessagesUntil (condition, 20000); }

        ScopedDefaultSkin skin;
        DesktopInput input;
        juce::Component holder;
        SearchBox box { "search", "search" };
        TextLog log;
        std::unique_ptr<TestWindow> window;
    };
}

TEST_F (SearchBoxes, TypingAWordAnnouncesItAndEmptyingTheFieldBringsBackThePlaceholder)
{
    EXPECT_EQ (box.getText(), "search");
    ASSERT_FALSE (desktopPollsThePointer());

    input.click (textArea());
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited(); }));
    EXPECT_EQ (box.getText (true), " "); // the placeholder gives way to a single space, selected
    EXPECT_FALSE (desktopPollsThePointer()) << "the field's editor leaves the pointer unpolled";
    saveSnapshot (renderComponent (holder), "search_box_editing");

    input.type ("bass\n");
    ASSERT_TRUE (waitFor ([&] { return ! box.isBeingEdited(); }));
    EXPECT_EQ (box.getText(), "bass");
    EXPECT_EQ (log.seen, juce::StringArray ({ "bass" }));
    saveSnapshot (renderComponent (holder), "search_box_text");

    // Clicking the "X" square clears it: listeners hear the placeholder, never an empty text.
    input.click (clearSquare());
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited(); }));
    EXPECT_EQ (box.getText(), "search");
    EXPECT_FALSE (log.seen.contains (""));
    EXPECT_EQ (log.seen[log.seen.size() - 1], "search");

    // Deleting everything in the editor and confirming gives the placeholder too.
    input.type ("pad\n");
    ASSERT_TRUE (waitFor ([&] { return box.getText() == "pad"; }));
    input.click (textArea());
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited(); }));
    input.type ("\b\n");
    ASSERT_TRUE (waitFor ([&] { return ! box.isBeingEdited(); }));
    EXPECT_EQ (box.getText(), "search");
    EXPECT_FALSE (log.seen.contains (""));
}

TEST_F (SearchBoxes, AClickBesideTheClearSquareKeepsTheTextAndANarrowBoxAlwaysClears)
{
    box.setText ("bass", juce::dontSendNotification);
    input.click (textArea());
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited(); }));
    input.type ("\x1b");
    ASSERT_TRUE (waitFor ([&] { return ! box.isBeingEdited(); }));
    EXPECT_EQ (box.getText(), "bass");
    EXPECT_TRUE (log.seen.isEmpty());

    box.setBounds (10, 10, 20, 22); // not wider than high: every click is in the clear square
    box.setText ("bass", juce::dontSendNotification);
    input.click (DesktopInput::at (box, { 2, 11 }));
    ASSERT_TRUE (waitFor ([&] { return log.seen.size() > 0; }));
    EXPECT_EQ (box.getText(), "search");
}

TEST (SearchBox, PaintsTheHintWithTheMagnifierForASpaceAndTheClearMarkOtherwise)
{
    ScopedDefaultSkin skin;
    SearchBox box ("search", "search");
    box.setBounds (0, 0, 200, 22);

    const auto clearMarkPixels = [&]
    {
        const auto image = renderComponent (box);
        int count = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 178; x < 200; ++x)
            {
                const auto c = pixelAt (image, x, y); // the mark is the only reddish ink
                count += c.getAlpha() > 0 && (int) c.getRed() - (int) c.getGreen() > 25 ? 1 : 0;
            }
        return count;
    };

    // The untouched placeholder is plain text with the clear mark ("Search" with a capital S would be the hint).
    EXPECT_GT (clearMarkPixels(), 5);
    saveSnapshot (renderComponent (box), "search_box_placeholder");

    box.setText (" ", juce::dontSendNotification);
    EXPECT_EQ (clearMarkPixels(), 0);
    saveSnapshot (renderComponent (box), "search_box_hint");
}
