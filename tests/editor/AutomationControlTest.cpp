#include "editor/AutomationControl.h"
#include "editor/CustomMenuItem.h"
#include "editor/EditorScene.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "editor/SettingsWindow.h"
#include "editor/TopBarScreens.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/OpenWindows.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
    /** A processor with two parameters in a group "Main" and a third outside any group. */
    struct GroupedProcessor : TestProcessor
    {
        GroupedProcessor()
        {
            auto* third = params.add (new MidiParam ("Third", juce::NormalisableRange<float> (0.0f, 1.0f)));
            third->setDisplayName ("Third parameter");
            registerParameters();
            addParamGroup (0, 1, "Main");
        }
    };

    /** The screen bound to a processor with grouped parameters. */
    struct ListScene
    {
        ListScene()
        {
            screen.setPlugin (&processor);
            pumpMessages (10);
        }

        AutomationList& list() { return screen.list; }
        MidiParam& param (int i) { return *processor.getParamOrNull (i); }

        void choose (int result)
        {
            AutomationList::menuItemChosenCallback (result, &list());
            pumpMessages (10);
        }

        ScopedDefaultSkin skin;
        GroupedProcessor processor;
        AutomationControl screen;
    };
}

TEST (AutomationControl, LaysOutItsPartsAndKeepsItsProportions)
{
    ScopedDefaultSkin skin;
    AutomationControl screen;
    ASSERT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 620, 320));
    EXPECT_EQ (screen.getName(), "Automation");
    EXPECT_EQ (screen.getTooltip(), "Automation Control\nAutomate this parameter");

    struct Case { const char* what; juce::Component& part; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "display", screen.display, { 17, 4, 288, 192 } },
        { "rate", screen.rateSlider, { 17, 196, 288, 14 } }, // a slider's least height
        { "depth", screen.depthSlider, { 4, 4, 13, 192 } },
        { "base", screen.baseSlider, { 4, 213, 302, 52 } },
        { "skew", screen.skewSlider, { 4, 265, 151, 52 } },
        { "phase", screen.phaseSlider, { 155, 265, 151, 52 } },
        { "list", screen.list, { 309, 4, 303, 312 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.part.getBounds(), c.bounds) << c.what;

    // Too high for its width: cut to 0.66 of the width; too small: nothing moves.
    screen.setSize (620, 500);
    EXPECT_EQ (screen.getHeight(), 409);
    const auto before = screen.list.getBounds();
    screen.setSize (60, 37);
    EXPECT_EQ (screen.list.getBounds(), before);

    // The handles' own settings until an LFO is selected.
    struct Slider { BV_Slider& slider; const char* name; float start, end; };
    for (const auto& s : { Slider { screen.depthSlider, "%", 0.0f, 100.0f }, Slider { screen.baseSlider, "Value", 0.0f, 1.0f },
                           Slider { screen.skewSlider, "Skew", -100.0f, 100.0f }, Slider { screen.phaseSlider, "Phase", -180.0f, 180.0f } })
    {
        EXPECT_EQ (s.slider.getName(), s.name);
        EXPECT_EQ (s.slider.getMidiParam()->getCurrentRange().start, s.start) << s.name;
        EXPECT_EQ (s.slider.getMidiParam()->getCurrentRange().end, s.end) << s.name;
    }
    EXPECT_EQ (screen.rateParameter.getUnits(), "meas");
    EXPECT_NEAR (screen.rateParameter.getFullRange().convertFrom0to1 (0.5f), 0.5f, 1.0e-4f) << "half a measure mid-way";
    EXPECT_FLOAT_EQ (screen.skewParameter.getDefaultValue(), 0.5f) << "a double click returns skew to 0";
}

TEST (AutomationList, PopUpOffersEveryParameterUnderItsGroup)
{
    ListScene s;
    const auto menu = s.list().buildParameterMenu();

    struct Entry { bool header; int id; juce::String text; bool coloured; };
    std::vector<Entry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.isSectionHeader, item.itemID, item.text, item.colour != juce::Colour() });
    }

    ASSERT_EQ (entries.size(), 4u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "Main");
    EXPECT_EQ (entries[1].id, 1);
    EXPECT_EQ (entries[2].id, 2);
    EXPECT_TRUE (entries[1].coloured && entries[2].coloured);
    EXPECT_EQ (entries[3].id, 3);
    EXPECT_EQ (entries[3].text, "Third para") << "names cut to 10 characters";
    EXPECT_FALSE (entries[3].coloured);

    // The group's items: the text colour at half saturation, turned by one header.
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    it.next();
    const auto expected = findSkinColour (s.list(), SkinPalette::textColourId).withSaturation (0.5f).withRotatedHue (0.1f);
    EXPECT_TRUE (coloursNear (it.getItem().colour, expected, 2)) << hex (it.getItem().colour) << " vs " << hex (expected);

    // Choosing the second item automates the parameter at index 1; dismissing does nothing.
    s.choose (0);
    EXPECT_TRUE (s.list().getNames().isEmpty());
    s.choose (2);
    EXPECT_TRUE (s.param (1).isAutomated());
    EXPECT_EQ (s.list().getNames(), juce::StringArray ("Mix"));
    EXPECT_EQ (s.list().getSelectedRows().size(), 1);
}

TEST (AutomationList, AddingSelectingAndDeletingBindTheScreen)
{
    ListScene s;
    auto& list = s.list();
    auto& screen = s.screen;
    EXPECT_EQ (screen.display.generator, nullptr);
    EXPECT_EQ (screen.depthParameter.getValueObject(), nullptr) << "no LFO, no handles";
    EXPECT_EQ (list.getAddButton().getBounds(), juce::Rectangle<int> (303 / 2 - 7, 312 / 2 - 23, 15, 15));

    // The first row added is selected and binds everything to its LFO.
    s.choose (3);
    auto* third = s.param (2).getAutomatorIfExists();
    ASSERT_NE (third, nullptr);
    EXPECT_TRUE (third->isEnabled());
    EXPECT_EQ (list.getSelectedAutomator(), third);
    EXPECT_EQ (screen.baseSlider.getMidiParam(), &s.param (2));
    EXPECT_EQ (screen.baseSlider.getName(), "Third para");
    EXPECT_EQ (screen.depthParameter.getValueObject(), third->depth.get());
    EXPECT_EQ (screen.rateParameter.getValueObject(), third->rate.get());
    EXPECT_EQ (screen.skewParameter.getValueObject(), third->skew.get());
    EXPECT_EQ (screen.phaseParameter.getValueObject(), third->phase.get());
    EXPECT_EQ (screen.display.generator, &third->generator);
    EXPECT_EQ (screen.display.xParameter, &screen.rateParameter);
    EXPECT_EQ (list.getAddButton().getBounds(), juce::Rectangle<int> (303 - 19, list.getRowHeight() + 4, 15, 15));

    // A second parameter adds a row; adding it again adds none but switches it on again.
    s.choose (1);
    auto* first = s.param (0).getAutomatorIfExists();
    ASSERT_NE (first, nullptr);
    first->setEnabled (false);
    s.choose (1);
    EXPECT_TRUE (first->isEnabled());
    EXPECT_EQ (list.getNames(), juce::StringArray ("Third para", "Enabled"));

    // Selecting a row binds its LFO; a wave picked in the display goes to it.
    list.selectRow (1);
    pumpMessages (10);
    EXPECT_EQ (screen.display.generator, &first->generator);
    screen.display.waveChooser.setSelectedIndex (3);
    pumpMessages (10);
    EXPECT_EQ (first->generator.getWaveType(), 3);
    EXPECT_EQ (third->generator.getWaveType(), 0);

    // Delete: nothing without a row; with one the LFO goes off and the row
    // goes, while the screen stays on that LFO.
    list.deleteKeyPressed (-1);
    EXPECT_EQ (list.getNames().size(), 2);
    list.deleteKeyPressed (1);
    pumpMessages (10);
    EXPECT_FALSE (first->isEnabled());
    EXPECT_EQ (list.getNames(), juce::StringArray ("Third para"));
    EXPECT_EQ (screen.display.generator, &first->generator);
    EXPECT_EQ (list.getNumSelectedRows(), 0);

    // Rows follow the processor: an LFO switched on elsewhere shows on its next change message.
    s.param (1).getAutomator()->setEnabled (true);
    s.processor.sendChangeMessage();
    pumpMessages (10);
    EXPECT_EQ (list.getNames(), juce::StringArray ("Third para", "Mix"));
}

TEST (AutomationList, AWaveChoiceWithoutSelectionAndAListWithoutProcessorDoNothing)
{
    ScopedDefaultSkin skin;
    AutomationControl screen;
    screen.display.waveChooser.setSelectedIndex (4);
    pumpMessages (10);
    EXPECT_EQ (screen.list.getSelectedAutomator(), nullptr);

    AutomationList list;
    auto processor = std::make_unique<GroupedProcessor>();
    list.setPlugin (processor.get());
    AutomationList::menuItemChosenCallback (1, &list);
    pumpMessages (10);
    ASSERT_EQ (list.getNames().size(), 1);
    ASSERT_NE (list.getSelectedAutomator(), nullptr);

    processor.reset();
    EXPECT_EQ (list.getSelectedAutomator(), nullptr) << "the LFO went with its parameter";
    list.getAddButton().triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (openMenuWindows().isEmpty());
    list.setAutomated (0, true);
    EXPECT_TRUE (list.getNames().isEmpty());
    EXPECT_EQ (list.getSelectedRowIndex(), -1);
}

// The screen points into its processor: the processor's end closes its window.
TEST (AutomationControl, ClosesWithItsProcessorEvenWithAnLfoSelected)
{
    DesktopInput display; // windows on the test display
    if (! hasDisplay() || ! display.isAvailable())
        GTEST_SKIP() << "needs the test display";
    const juce::SharedResourcePointer<MySharedData> shared; // it installs a skin of its own first
    ScopedDefaultSkin skin;
    auto processor = std::make_unique<GroupedProcessor>();
    auto other = std::make_unique<GroupedProcessor>();
    SettingsWindow::open ("Automation", TopBarScreens::createAutomationScreen (*processor), processor.get());
    SettingsWindow::open ("Automation", TopBarScreens::createAutomationScreen (*other), other.get());
    ASSERT_EQ (SettingsWindow::getOpenWindows().size(), 2);

    auto* screen = dynamic_cast<AutomationControl*> (SettingsWindow::getOpenWindows()[0]->getContent());
    ASSERT_NE (screen, nullptr);
    AutomationList::menuItemChosenCallback (3, &screen->list);
    pumpMessages (20);
    ASSERT_EQ (screen->baseSlider.getMidiParam(), processor->getParamOrNull (2));

    processor.reset();
    pumpMessages (60);
    ASSERT_EQ (SettingsWindow::getOpenWindows().size(), 1);
    EXPECT_EQ (SettingsWindow::getOpenWindows()[0]->getOwner(), other.get());
    closeOpenWindows();
}

// The whole road as a user takes it: the main menu's "Automation", the add
// button's pop-up, the sweep it starts, and the delete key that ends it.
TEST_F (EditorMouse, AutomationFromTheMenuSweepsFreqUntilTheDeleteKey)
{
    constexpr int freqIndex = 2, lfoAmountIndex = 5;
    auto& p = scene->processor;
    p.getParamOrNull (lfoAmountIndex)->setValueNormalised (0.0f, false, 0.0); // the product's own LFO rests
    openWindow();

    click (scene->bar().menuButton);
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == 4; }, 2000));
    pumpMessages (300); // a menu ignores a release in its first 250 ms
    input.click (openMenuRows()[2]->getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindows().isEmpty(); }, 2000));
    pumpMessages (60);

    const auto windows = SettingsWindow::getOpenWindows();
    ASSERT_EQ (windows.size(), 1);
    EXPECT_EQ (windows[0]->getWindowTitle(), "Automation");
    auto* screen = dynamic_cast<AutomationControl*> (windows[0]->getContent());
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->getLocalBounds(), juce::Rectangle<int> (620, 320));
    pumpMessages (1100); // the captions show their names again
    saveSnapshot (renderComponent (*windows[0], 2.0f), "automation-empty");

    // The add button's pop-up lists the processor's parameters in order: "Freq" is the third.
    auto& list = screen->list;
    click (list.getAddButton());
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindows().size() == 1; }, 2000));
    pumpMessages (300);
    const auto items = menuEntriesOf (*openMenuWindows().getFirst());
    ASSERT_GT (items.size(), freqIndex);
    input.click (items[freqIndex]->getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return list.getNames() == juce::StringArray ("Freq"); }, 2000));
    pumpMessages (40);

    auto& freq = *p.getParamOrNull (freqIndex);
    auto* lfo = freq.getAutomatorIfExists();
    ASSERT_NE (lfo, nullptr);
    EXPECT_TRUE (freq.isAutomated());
    EXPECT_EQ (screen->display.generator, &lfo->generator);
    EXPECT_EQ (screen->baseSlider.getMidiParam(), &freq);
    EXPECT_EQ (screen->rateSlider.getMidiParam()->getValueObject(), lfo->rate.get());

    // The rate handle drives the LFO: an eighth of a measure lasts a quarter
    // of a second at 120 bpm, which 30 blocks cover; the cutoff sweeps and
    // the display draws it.
    screen->rateParameter.setRealValue (0.125f);
    EXPECT_FLOAT_EQ (lfo->rate->getValue(), 0.125f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto play = [&] (int blocks)
    {
        auto lo = std::numeric_limits<double>::max(), hi = 0.0;
        for (int i = 0; i < blocks; ++i)
        {
            block.clear();
            p.processBlock (block, midi);
            const auto cutoff = p.getFilterCopy().getParam (1);
            lo = std::min (lo, cutoff);
            hi = std::max (hi, cutoff);
            if (i % 10 == 0)
                pumpMessages (5);
        }
        return hi / lo;
    };
    EXPECT_GT (play (30), 2.0) << "a sweep of more than an octave";
    // The display, the queue's only reader, takes the values the blocks
    // queued on its own timer. (Its write position is no sign of it: a read
    // of a whole ring's worth leaves the position where it was.)
    const auto& queue = lfo->generator.displayFifo;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return queue.getNumReady() == 0; }, 20000))
        << queue.getNumReady() << " values left in the display's queue";
    pumpMessages (100);
    saveSnapshot (renderComponent (*windows[0], 2.0f), "automation-freq-sweeping");

    // The delete key on the selected row switches the LFO off: the sweep stops.
    click (list);
    input.click (DesktopInput::at (list, { 40, list.getRowHeight() / 2 }));
    input.type ("\b");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return list.getNames().isEmpty(); }, 2000));
    EXPECT_FALSE (freq.isAutomated());
    play (4);
    EXPECT_DOUBLE_EQ (play (30), 1.0);
    saveSnapshot (renderComponent (*windows[0], 2.0f), "automation-after-delete");
    closeOpenWindows();
}
