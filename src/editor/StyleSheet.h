#pragma once

#include "editor/SkinIcons.h"
#include "editor/SkinPalette.h"
#include "editor/SkinTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The skin: JUCE's default look-and-feel for every widget of the process,
    installed as such when the first editor is made.

    Its colour scheme derives from one seed colour, a saturation and a contrast
    (SkinPalette): the palette ids 10000..10034 sit in the look-and-feel's
    colour table beside JUCE's own widget ids, which `applyColourIds` fills from
    the palette. It owns the 83 vector icons (SkinIcons), answers every font
    request with the embedded Poppins SemiBold faces (SkinTypefaces) and draws
    the stock JUCE widgets in the palette.

    Code outside the skin finds it with `StyleSheet::getDefault`. Message thread only. */
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    using Typefaces = SkinTypefaces;

    /** Starts with the default scheme (a dark sky blue, saturation 1, contrast 0). */
    StyleSheet();
    ~StyleSheet() override;

    /** The skin of the process. Before an editor has made it JUCE's default
        look-and-feel (makeDefault), the skin waiting for that; afterwards JUCE's
        default when it is a skin, otherwise nullptr. Finding it before then
        creates no JUCE desktop (which starts processes and talks to the X
        server): processors may use it while they load, prepare and play. */
    static StyleSheet* getDefault();

    /** Makes skin (by default the process's skin, created when there is none)
        JUCE's default look-and-feel. This creates JUCE's desktop: editors and
        windows only. */
    static void makeDefault (StyleSheet* skin = nullptr);

    /** A new skin for the process, made JUCE's default when a skin already is. */
    static void createProcessSkin();

    /** Creates the process's skin when there is none (and installs it again as
        JUCE's default when an editor had installed one that has gone). */
    static void ensureProcessSkin();

    /** The typefaces shared by every skin of the process. */
    static juce::SharedResourcePointer<Typefaces> getSharedTypefaces() { return {}; }

    //==============================================================================
    /** Derives and registers the palette, rebuilds the icons, then applies the
        JUCE widget colours. Repaints nothing: callers repaint or send
        sendLookAndFeelChange themselves. */
    void setColourScheme (juce::Colour seed, float saturation, float contrast);

    /** Copies the palette onto JUCE's widget colour ids. */
    void applyColourIds();

    /** Builds the icons again in the current palette's colours. */
    void createIcons();

    juce::Colour getSeedColour() const noexcept { return seedColour; }
    float getSaturation() const noexcept        { return saturation; }
    float getContrast() const noexcept          { return contrast; }
    const SkinPalette& getPalette() const noexcept { return palette; }

    /** Icon 0..82 (SkinIcons::Index). Users may restyle it in place; the next
        scheme change resets what the icon defines. */
    juce::DrawablePath& getIcon (int index) noexcept { return icons[index]; }

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    //==============================================================================
    // The stock widgets in the skin (StyleSheetWidgets.cpp).
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    /** The body of a button: a rounded (or, with the property "square", square)
        radial gradient, lit when the toggle state or the property "alwaysOn" says so. */
    void paintButtonBody (juce::Graphics&, juce::Component&, bool mouseOver, bool mouseDown, bool toggleState);

    /** The colour at the lit end of that body's gradient (translucent as drawn):
        what a symbol on the button stands on. */
    static juce::Colour buttonBodyColour (const juce::Component&, bool mouseOver, bool mouseDown, bool toggleState);

    /** A symbol's colour (an icon's lines, a caption) moved as little as
        needed to stand out from the button's body wherever the button lies:
        over the skin's background, or the raised surface of a bar or window,
        lit or in the shaded part of its gradient, on either end of the body's
        own gradient, and on the symbol's fill where it outlines one. */
    static juce::Colour legibleOnButton (const juce::Component&, juce::Colour symbol, bool mouseOver, bool mouseDown, bool toggleState,
                                         juce::Colour symbolFill = {});

    /** Recolours a symbol on a button with legibleOnButton: its lines where
        it has visible ones (against its fill too, which they outline), else
        its fill. */
    static void makeSymbolLegible (const juce::Component&, juce::DrawableShape&, bool mouseOver, bool mouseDown, bool toggleState);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver,
                                bool isMouseDown, int columnFlags) override;

private:
    float contrast = 0.0f, saturation = 0.0f;
    juce::SharedResourcePointer<Typefaces> typefaces;
    SkinIcons icons;
    juce::Colour seedColour;
    SkinPalette palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};
