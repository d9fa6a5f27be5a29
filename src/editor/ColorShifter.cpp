#include "editor/ColorShifter.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinSettings.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

namespace
{
    using P = SkinPalette;

    constexpr double maximumContrast = 0.25, maximumSaturation = 0.33;
    constexpr double minimumBrightness = 0.05, maximumBrightness = 0.65, middleBrightness = 0.25;
    constexpr int margin = 4, stripInset = 10, stripRise = 14, stripHeight = 4;
    constexpr float labelFontHeight = 12.0f;
    constexpr int labelHeight = 12, labelDrop = 2;

    void setUpSlider (juce::Slider& s, double low, double high, double value)
    {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (low, high);
        s.setValue (juce::jlimit (low, high, value), juce::dontSendNotification);
    }

    /** Every window of the process, and the panel's own top level when that is
        no window (an editor shown inside a host's window is one). */
    juce::Array<juce::Component*> windowsToReskin (juce::Component& panel)
    {
        juce::Array<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            windows.add (desktop.getComponent (i));

        windows.addIfNotAlreadyThere (panel.getTopLevelComponent());
        return windows;
    }
}

ColorShifter::ColorShifter (juce::Colour seed)
{
    const auto& lf = getLookAndFeel();
    const auto contrast = lf.isColourSpecified (P::raisedColourId) && lf.isColourSpecified (P::backgroundColourId)
                              ? lf.findColour (P::raisedColourId).getSaturation() - lf.findColour (P::backgroundColourId).getSaturation()
                              : 0.0f;

    setUpSlider (hueSlider, 0.0, 1.0, seed.getHue());
    setUpSlider (contrastSlider, 0.0, maximumContrast, contrast);
    setUpSlider (saturationSlider, 0.0, maximumSaturation, seed.getSaturation());
    setUpSlider (brightnessSlider, minimumBrightness, maximumBrightness, seed.getBrightness());
    brightnessSlider.setSkewFactorFromMidPoint (middleBrightness);
    brightnessSlider.setValue (juce::jlimit (minimumBrightness, maximumBrightness, (double) seed.getBrightness()),
                               juce::dontSendNotification);

    for (auto* s : { &hueSlider, &contrastSlider, &saturationSlider, &brightnessSlider })
        s->addListener (this);

    for (auto* s : { &hueSlider, &saturationSlider, &brightnessSlider })
        addAndMakeVisible (s);

    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    addMouseListener (this, true);
    juce::Desktop::getInstance().addGlobalMouseListener (&outsidePresses);

    startTimer (checkFocusMs);
}

ColorShifter::~ColorShifter()
{
    if (keysFrom != nullptr)
        keysFrom->removeKeyListener (&escapeKey);

    juce::Desktop::getInstance().removeGlobalMouseListener (&outsidePresses);
    removeMouseListener (this);
}

void ColorShifter::OutsidePresses::mouseDown (const juce::MouseEvent& e)
{
    // Closed on the next check rather than inside the press's dispatch.
    if (e.eventComponent != &panel && ! panel.isParentOf (e.eventComponent))
        panel.closing = true;
}

bool ColorShifter::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    closing = true; // closed on the next check
    return true;
}

bool ColorShifter::EscapeKey::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return panel.keyPressed (key);
}

void ColorShifter::parentHierarchyChanged()
{
    // In a host the keys reach the editor's window while the focus stays on
    // the host's: Escape is heard at the top of the panel's window.
    auto* top = getTopLevelComponent();
    if (top == this)
        top = nullptr;
    if (top == keysFrom.getComponent())
        return;

    if (keysFrom != nullptr)
        keysFrom->removeKeyListener (&escapeKey);
    keysFrom = top;
    if (keysFrom != nullptr)
        keysFrom->addKeyListener (&escapeKey);
}

void ColorShifter::focusLost (FocusChangeType)                    { closeIfFocusTakenElsewhere(); }
void ColorShifter::focusOfChildComponentChanged (FocusChangeType) { closeIfFocusTakenElsewhere(); }

void ColorShifter::closeIfFocusTakenElsewhere()
{
    // Only another component taking the focus counts. No focused component
    // means the window lost the focus: a host takes it back to its own window
    // whenever it likes. And a window that gets the focus back hands it to
    // the component that had it before, with no word to the panel.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != this && ! isParentOf (focused))
        closing = true; // closed on the next check
}

void ColorShifter::applyColours()
{
    const auto seed = juce::Colour::fromHSV ((float) hueSlider.getValue(), 1.0f, (float) brightnessSlider.getValue(), 1.0f);
    repaint();

    if (auto* skin = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
    {
        skin->setColourScheme (seed, (float) saturationSlider.getValue(), (float) contrastSlider.getValue());

        // Kept at once: an editor opened meanwhile restores this scheme, not an older one.
        SkinSettings::storeInUserData (*skin);
    }

    for (auto* window : windowsToReskin (*this))
        window->sendLookAndFeelChange();
}

void ColorShifter::sliderValueChanged (juce::Slider*)   { applyColours(); }
void ColorShifter::buttonClicked (juce::Button*)        { applyColours(); }
void ColorShifter::mouseDrag (const juce::MouseEvent&)  { applyColours(); }

void ColorShifter::resized()
{
    const auto w = getWidth();
    const auto third = (float) (getHeight() - 2 * margin) / 3.0f;

    hueSlider.setBounds (margin, margin, w - 2 * margin, (int) third);
    saturationSlider.setBounds (margin, (int) (third + (float) margin), w - 2 * margin, (int) third);
    brightnessSlider.setBounds (margin, (int) (2.0f * third + (float) margin), w - 2 * margin, (int) third);
}

void ColorShifter::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, P::raisedColourId));

    const juce::Colour red (0xffff0000);
    juce::ColourGradient spectrum (red, 0.0f, 0.0f, red, (float) getWidth(), 0.0f, false);
    for (int i = 1; i < 10; ++i)
        spectrum.addColour (i / 10.0, red.withRotatedHue ((float) i / 10.0f));

    const auto hue = hueSlider.getBounds();
    g.setGradientFill (spectrum);
    g.fillRect (hue.getX() + stripInset, hue.getBottom() - stripRise, hue.getWidth() - 2 * stripInset, stripHeight);

    g.setColour (findSkinColour (*this, P::textColourId));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), labelFontHeight, juce::Font::italic));
    const std::pair<juce::Slider*, const char*> labels[] = {
        { &hueSlider, "Color" }, { &saturationSlider, "Saturation" }, { &brightnessSlider, "Brightness" }
    };
    for (const auto& [slider, text] : labels)
        g.drawText (text, slider->getX(), slider->getY() + labelDrop, slider->getWidth(), labelHeight,
                    juce::Justification::centred, true);

    paintControlBackground (g, *this);
}

void ColorShifter::timerCallback()
{
    if (! closing)
        return;

    stopTimer();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    delete this;
}
