#include "core/MySharedData.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "support/EditorWidgetSheet.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

// Named "Skin..." so that it runs again without any display.
TEST (SkinEditorWidgets, TheSheetShowsEveryWidgetAndWindowInTheScheme)
{
    const juce::SharedResourcePointer<MySharedData> shared; // the window's shared data installs a skin of its own first
    ScopedDefaultSkin skin;
    skin->setColourScheme (juce::Colour (0xff2a4a6a), 0.25f, 0.3f);
    const auto p = skin->getPalette(); // a copy: the scheme changes below

    EditorWidgetSheet sheet;
    const auto image = renderComponent (sheet);
    saveSnapshot (image, "editor-widget-sheet");

    // A light scheme too: every colour follows the seed.
    skin->setColourScheme (juce::Colour (0xffe0d0a0), 0.2f, 0.1f);
    sheet.sendLookAndFeelChange();
    saveSnapshot (renderComponent (sheet), "editor-widget-sheet-light");

    EXPECT_EQ (hex (pixelAt (image, 190, 175)), hex (p[SkinPalette::raisedColourId])) << "the sheet";

    // The window: its title strip over the panel colour, the title in the
    // accent, moved away from the strip's brightness enough to read.
    const auto title = sheet.window->getBounds().withHeight (SettingsWindow::titleHeight);
    EXPECT_GT (countPaintedPixels (image, title.reduced (4)), 0);
    const auto strip = p[SkinPalette::raisedColourId].overlaidWith (p[SkinPalette::controlColourId].withAlpha ((juce::uint8) 0x99));
    const auto titleColour = legibleOn (p[SkinPalette::accentColourId], strip);
    EXPECT_GE (std::abs (titleColour.getPerceivedBrightness() - strip.getPerceivedBrightness()), 0.4f - 1.0e-3f);
    int titlePixels = 0;
    for (int y = title.getY(); y < title.getBottom(); ++y)
        for (int x = title.getX(); x < title.getRight(); ++x)
            titlePixels += coloursNear (pixelAt (image, x, y), titleColour, 24) ? 1 : 0;
    EXPECT_GT (titlePixels, 20) << "the title text";

    // The nested panels drift in hue from the outside in.
    auto* content = sheet.window->getContent();
    auto* outer = dynamic_cast<ShiftingPanel*> (content->getChildComponent (0));
    ASSERT_NE (outer, nullptr);
    auto* inner = dynamic_cast<ShiftingPanel*> (outer->getChildComponent (0));
    ASSERT_NE (inner, nullptr);
    EXPECT_NE (hex (outer->findColour (SkinPalette::raisedColourId)), hex (inner->findColour (SkinPalette::raisedColourId)));
}
