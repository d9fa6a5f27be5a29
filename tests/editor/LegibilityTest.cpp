#include "core/MySharedData.h"
#include "dsp/FendrilProcessor.h"
#include "editor/LFOUI.h"
#include "editor/ParameterEditor.h"
#include "editor/PaintHelpers.h"
#include "editor/SettingsWindow.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "support/EditorWidgetSheet.h"
#include "support/GlyphProbe.h"
#include "support/WidgetSheet.h"
#include "editor/FendrilUI.h"
#include "editor/EditorScene.h"
#include "screens/SearchColsPresetItem.h"

#include <gtest/gtest.h>

// Every text and icon that the editor and its windows draw stands out from
// what lies directly behind it by a contrast ratio of at least 3:1, the floor
// that accessibility guidelines set for large text and interface parts, and
// text is at least 9 pixels high at 1x: in the dark and the light scheme, for
// the default seed colour and two others.
namespace
{
    constexpr double minimumContrast = 3.0;
    constexpr float minimumTextHeight = 9.0f, probeScale = 2.0f;

    struct Scheme
    {
        const char* name;
        juce::Colour seed;
    };

    const Scheme schemes[] = {
        { "default-dark", SkinPalette::defaultSeed() },
        { "default-light", SkinPalette::defaultSeed().withBrightness (0.9f) },
        { "red-dark", juce::Colour (0xff5a1e24) },
        { "red-light", juce::Colour (0xffeab4ac) },
        { "green-dark", juce::Colour (0xff1c4a2c) },
        { "green-light", juce::Colour (0xffb6e2b2) },
    };

    /** Checks every glyph the component draws; saves the picture with the
        glyphs that fail marked when any does. */
    void expectLegibleText (juce::Component& c, const juce::String& what)
    {
        // Where the component paints nothing, the skin's background shows (a window's body, a host's frame).
        const GlyphProbe probe (c, probeScale, juce::LookAndFeel::getDefaultLookAndFeel().findColour (SkinPalette::backgroundColourId));
        EXPECT_GT (probe.getGlyphs().size(), 0u) << what << " draws text";

        auto marked = probe.getImage().createCopy();
        juce::Graphics g (marked);
        g.setColour (juce::Colours::magenta);

        int failures = 0;
        for (const auto& glyph : probe.getGlyphs())
        {
            const auto legible = glyph.contrast >= minimumContrast && glyph.fontHeight >= minimumTextHeight - 0.01f;
            if (legible)
                continue;

            if (++failures <= 5)
                ADD_FAILURE() << what << ": " << GlyphProbe::describe (glyph);
            g.drawRect (glyph.box);
        }

        EXPECT_EQ (failures, 0) << what << ": glyphs that are hard to read, of " << probe.getGlyphs().size();
        if (failures > 0)
            saveSnapshot (marked, "illegible-" + what);

        // The pictures to look at, at 1x and 2x.
        saveSnapshot (renderComponent (c), "legible-" + what);
        saveSnapshot (probe.getImage(), "legible-" + what + "-2x");
    }

    /** Checks that an icon drawn in the area (at 1x) stands out from its background. */
    void expectLegibleIcon (const juce::Image& imageAtProbeScale, juce::Rectangle<int> area, const juce::String& what)
    {
        const auto scaled = (area.toFloat() * probeScale).getSmallestIntegerContainer();
        EXPECT_GE (strongestContrastIn (imageAtProbeScale, scaled), minimumContrast) << what;
    }

    juce::Rectangle<int> within (juce::Component& c, juce::Component& root)
    {
        return root.getLocalArea (&c, c.getLocalBounds());
    }

    juce::Image renderAtProbeScale (juce::Component& c) { return renderComponent (c, probeScale); }
}

class Legibility : public ::testing::TestWithParam<Scheme>
{
protected:
    void useScheme (StyleSheet& skin)
    {
        skin.setColourScheme (GetParam().seed, 1.0f, 0.0f);
        skin.applyColourIds();
    }

    juce::String name (const char* what) const { return juce::String (what) + "-" + GetParam().name; }
};

TEST_P (Legibility, TheWidgetSheetsTextsAndIcons)
{
    const juce::SharedResourcePointer<MySharedData> shared;
    ScopedDefaultSkin skin;
    useScheme (*skin);

    WidgetSheet widgets;
    expectLegibleText (widgets, name ("widget-sheet"));

    EditorWidgetSheet sheet;
    expectLegibleText (sheet, name ("editor-widget-sheet"));

    const auto image = renderAtProbeScale (sheet);
    for (auto* chooser : std::initializer_list<BV_IconComboBox*> { &sheet.filterType, &sheet.waveType })
        expectLegibleIcon (image, within (*chooser, sheet).reduced (10, 6), name (chooser->getName().toRawUTF8()));

    for (auto* row : sheet.menuRows)
    {
        const auto h = row->getHeight();
        const auto iconArea = row == sheet.menuRows.getLast() ? juce::Rectangle<int> (10, 3, row->getWidth() - 20, h - 6)
                                                              : juce::Rectangle<int> (6, 6, h - 12, h - 12);
        expectLegibleIcon (image, iconArea + row->getPosition(), name ("menu-row-icon"));
    }
}

TEST_P (Legibility, TheEditorWithItsBarAndPanel)
{
    // The scheme as the user picks it with the editor open, on the skin the
    // editor installs (and tints) as it opens.
    EditorScene scene;
    ASSERT_NE (StyleSheet::getDefault(), nullptr);
    useScheme (*StyleSheet::getDefault());
    scene.editor->sendLookAndFeelChange();
    pumpMessages (20);
    scene.processor.meta.setProperty ("name", "A Preset Whose Name Is Far Too Long For The Box", nullptr);
    scene.bar().presetsComboBox.refreshMenu();

    auto& editor = *scene.editor;
    expectLegibleText (editor, name ("editor"));

    // The tap button waiting for its second tap.
    scene.bar().metronome.tap (juce::Time::getMillisecondCounterHiRes());
    expectLegibleText (scene.bar().metronome, name ("tap-waiting"));

    const auto image = renderAtProbeScale (editor);
    auto& bar = scene.bar();
    for (auto* button : std::initializer_list<juce::Component*> { &bar.menuButton, &bar.saveButton, &bar.browseButton,
                                                                  &bar.enabledButton, &bar.liveButton })
        expectLegibleIcon (image, within (*button, editor).reduced (3), name (("icon of " + button->getName()).toRawUTF8()));

    auto* panel = dynamic_cast<FendrilUI*> (&bar.getContent());
    ASSERT_NE (panel, nullptr);
    expectLegibleIcon (image, within (panel->getChart().typeCombo, editor).reduced (10, 6), name ("filter-type"));
    expectLegibleIcon (image, within (panel->getLfoGraph().waveChooser, editor).reduced (10, 6), name ("wave"));

    // The pictures to look at, at the smallest and the largest size.
    const auto w = editor.getWidth(), h = editor.getHeight();
    for (const auto& [size, label] : { std::pair { juce::Point<int> (2 * w / 3, 2 * h / 3), "smallest" },
                                       std::pair { juce::Point<int> (2 * w, 2 * h), "largest" } })
    {
        editor.setSize (size.x, size.y);
        pumpMessages (20);
        saveSnapshot (renderComponent (editor), name (("editor-" + juce::String (label)).toRawUTF8()));
    }
}

TEST_P (Legibility, TheLfoAndParameterEditors)
{
    const juce::SharedResourcePointer<MySharedData> shared;
    ScopedDefaultSkin skin;
    useScheme (*skin);
    FendrilProcessor processor;

    LFOUI lfo (processor.getLfoProcessor());
    expectLegibleText (lfo, name ("lfo-editor"));

    auto& freq = *processor.getParam (2);
    freq.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 74, 10)));
    freq.addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 71, 10)));
    freq.setFine (juce::MidiMessage::controllerEvent (1, 71, 10), true);
    SettingsWindow window ("Freq", new ParameterEditor (&freq));
    expectLegibleText (window, name ("parameter-editor"));
}

TEST_P (Legibility, TheBrowsersResultRows)
{
    const juce::SharedResourcePointer<MySharedData> shared;
    ScopedDefaultSkin skin;
    useScheme (*skin);

    // One row in each tint: with a link to download (grey), for sale with no
    // link (red), the same selected and fading from the pointer, and one with
    // a preview's play mark.
    const juce::String link ("https://service.example/media/lead.fx");
    auto preview = juce::ValueTree ("object").setProperty ("name", "Preview", nullptr).setProperty ("price", 3, nullptr);
    preview.appendChild (juce::ValueTree ("asset").setProperty ("preview_link", link, nullptr), nullptr);

    juce::ValueTree results ("presets");
    results.appendChild (juce::ValueTree ("object").setProperty ("name", "Download", nullptr).setProperty ("download_link", link, nullptr), nullptr);
    for (const auto* rowName : { "For Sale", "Selected", "Fading" })
        results.appendChild (juce::ValueTree ("object").setProperty ("name", rowName, nullptr).setProperty ("price", 3, nullptr), nullptr);
    results.appendChild (preview, nullptr);

    auto* column = new SearchCols::PresetColumn();
    column->setBounds (0, 0, 220, 200);
    column->setItems (results);
    column->setSelectedItem (results.getChild (2));
    column->items[3]->fadeTicks = 0;

    SettingsWindow window ("Results", column);
    expectLegibleText (window, name ("result-rows"));

    const auto image = renderAtProbeScale (window);

    for (auto* row : column->items)
    {
        const auto h = row->getHeight();
        ASSERT_GE (row->stateIcon (false, row->item.hasProperty ("download_link"), false), 0) << row->getDisplayName() << " shows a state";
        expectLegibleIcon (image, within (*row, window).removeFromRight (h).reduced (0, h / 10),
                           name (("state icon of " + row->getDisplayName()).toRawUTF8()));
        if (row->showsPreviewMark())
            expectLegibleIcon (image, within (*row, window).removeFromLeft (h).reduced (4), name ("play mark"));
    }
}

INSTANTIATE_TEST_SUITE_P (Schemes, Legibility, ::testing::ValuesIn (schemes),
                          [] (const ::testing::TestParamInfo<Scheme>& info)
                          {
                              return juce::String (info.param.name).replace ("-", "_").toStdString();
                          });
