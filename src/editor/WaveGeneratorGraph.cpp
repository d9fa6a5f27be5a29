/*
 * Plots a wave generator's output as a scrolling picture and lets the mouse set one or two
 * parameters on top of it. The tick only looks for queued values or a moved handle and asks for a
 * repaint; paint then drains the queue through appendNewValues, which shifts the kept image left
 * and draws the new part. writePosition and lastY carry the plot from one batch to the next.
 * Presses open a parameter gesture that endGestures closes.
 */
#include "editor/WaveGeneratorGraph.h"

#include "dsp/WaveGenerator.h"
#include "editor/PaintHelpers.h"
#include "editor/ShownOnDesktop.h"
#include "editor/SkinPalette.h"
#include "params/MidiParam.h"

#include <cmath>

namespace
{
    constexpr int chooserWidth = 40, chooserHeight = 20, chooserMargin = 2;
    constexpr int minimumSize = 10;
    constexpr float lineWidth = 1.3f;
}

WaveGeneratorGraph::WaveGeneratorGraph (WaveGenerator* g)
    : IdlingTimer (timerIntervalMs, timerIntervalMs, 0),
      generator (g),
      frameLayer ([this] (juce::Graphics& lg)
                  {
                      paintPanelBackground (lg, *this);
                      paintLitPanel (lg, *this);
                  },
                  false)
{
    // Filled to its full size at once, because appendNewValues reads it unchecked at any index
    // below ringSize.
    displayBuffer.insertMultiple (0, 0.0f, ringSize);
    addAndMakeVisible (frameLayer);

    addChildComponent (waveChooser);
    waveChooser.setBufferedToImage (true); // not drawn again for each frame of the wave under it
    waveChooser.addChangeListener (this);
    showGeneratorWave();

    // A placeholder until resized makes one of the real size; components no larger than
    // minimumSize keep it.
    image = juce::Image (juce::Image::RGB, 400, 20, true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // Being opaque, paint must cover every pixel; it does so with a plain fill or the stretched
    // image.
    setOpaque (true);
    // An even tick, in step with the plug-in's other idle timers.
    start();
}

WaveGeneratorGraph::~WaveGeneratorGraph()
{
    stop();
    waveChooser.removeChangeListener (this);
    // Closes a gesture still open if the graph goes away in the middle of a drag.
    endGestures();
}

void WaveGeneratorGraph::showGeneratorWave()
{
    if (generator != nullptr && generator->getWaveType() >= 0)
        fader.showModelIndex (generator->getWaveType());
}

//==============================================================================
void WaveGeneratorGraph::mouseEnter (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseEnter (e);
    fader.mouseEntered();
}

void WaveGeneratorGraph::mouseExit (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseExit (e);
    fader.mouseExited();
}

void WaveGeneratorGraph::setParametersFromMouse (juce::Point<float> p, bool clampFirst)
{
    // The floor of 1 avoids dividing by zero, and y is flipped so that the top is 1. In 200 x 100,
    // the point (50, 25) gives x = 0.25 and y = 0.75.
    auto x = p.x / (float) juce::jmax (1, getWidth());
    auto y = 1.0f - p.y / (float) juce::jmax (1, getHeight());
    if (clampFirst)
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        y = juce::jlimit (0.0f, 1.0f, y);
    }

    // The callers have checked xParameter; only yParameter is optional here.
    xParameter->setValueNormalised (x, true, 0.0);
    if (yParameter != nullptr)
        yParameter->setValueNormalised (y, true, 0.0);
}

void WaveGeneratorGraph::mouseDown (const juce::MouseEvent& e)
{
    if (xParameter != nullptr)
    {
        // A second press may come before the first is released, so the old gesture is closed first
        // and begins and ends stay paired.
        endGestures();
        gestureOpen = true;
        xParameter->beginGesture();
        if (yParameter != nullptr)
            yParameter->beginGesture();
        setParametersFromMouse (e.position, true);
    }

    fader.pressed();
}

void WaveGeneratorGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (xParameter != nullptr && gestureOpen)
        setParametersFromMouse (e.position, true);
}

void WaveGeneratorGraph::mouseUp (const juce::MouseEvent&)
{
    fader.released();

    endGestures();
}

void WaveGeneratorGraph::endGestures()
{
    if (xParameter == nullptr || ! gestureOpen)
        return;

    // Cleared before the calls, so a nested call to endGestures returns at once.
    gestureOpen = false;
    xParameter->endGesture();
    if (yParameter != nullptr)
        yParameter->endGesture();
}

//==============================================================================
void WaveGeneratorGraph::appendNewValues()
{
    if (generator->displayFifo.getNumReady() < minimumQueuedValues)
        return;

    const auto n = generator->displayFifo.readIntoRing (displayBuffer, writePosition);
    if (n <= 0)
        return;

    const auto W = image.getWidth(), H = image.getHeight();
    // Columns to scroll: a quarter of bufferSize on an image 400 wide gives 100. The 64-bit
    // product cannot overflow as an int could.
    const auto step = (int) ((juce::int64) n * W / bufferSize);
    const auto background = findSkinColour (*this, SkinPalette::fieldColourId);

    image.moveImageSection (0, 0, step, 0, W, H);

    juce::Graphics g (image);
    g.setColour (background);
    g.fillRect (W - step, 0, step, H);

    float h, s, b;
    background.getHSB (h, s, b);
    const auto a = background.getFloatAlpha();
    // Half the brightness scale away from the background, wrapped past 1: 0.2 gives 0.7, and 0.8
    // gives 0.3.
    const auto line = juce::Colour (h, s, std::fmod (b + 0.5f, 1.0f), a);
    const auto outer = juce::Colour (h, s, juce::jmin (1.0f, b + 0.2f), a);

    const auto x0 = (float) (W - step - 1);
    const auto centre = (float) H * 0.5f;
    const auto depth = yParameter != nullptr ? yParameter->getNormalisedValue() : 1.0f;

    // One point per pixel column, the column's last value: values sharing a
    // column would only add joints the eye cannot tell apart, and each joint
    // of a stroke costs far more than a pixel of it.
    stroke.clear();
    fill.clear();
    // Starting at the last batch's final height joins the new piece to the old curve.
    stroke.startNewSubPath (x0, lastY);
    fill.startNewSubPath (x0, centre);
    fill.lineTo (x0, lastY);

    const auto columnOf = [&] (int k) { return (int) (x0 + (float) (k * step) / (float) n); };
    for (int k = 0; k < n; ++k)
    {
        const auto v = displayBuffer.getUnchecked ((k + writePosition) % ringSize) * 0.5f * depth;
        // At full depth a value of 1 lands at a quarter of the height, 0 in the middle and -1 at
        // three quarters.
        lastY = (1.0f - (v + 1.0f) * 0.5f) * (float) H;
        // lastY is already updated when a value is skipped, and the final value is always drawn.
        if (k < n - 1 && columnOf (k + 1) == columnOf (k))
            continue;

        const auto x = (float) columnOf (k);
        stroke.lineTo (x, lastY);
        fill.lineTo (x, lastY);
    }

    const auto lastX = (float) columnOf (n - 1);
    fill.lineTo (lastX + 1.0f, lastY);
    fill.lineTo (lastX + 1.0f, centre);

    juce::ColourGradient gradient (outer, 0.0f, 0.1f * (float) H, outer, 0.0f, 0.9f * (float) H, false);
    // The background colour around the middle makes the fill fade out towards the centre line.
    gradient.addColour (0.45, background);
    gradient.addColour (0.55, background);
    g.setGradientFill (gradient);
    g.fillPath (fill);
    g.setColour (line);
    g.strokePath (stroke, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::square));

    // Moved on only now, since the loop above reads the new values from the old position.
    writePosition = (writePosition + n) % ringSize;
}

void WaveGeneratorGraph::paint (juce::Graphics& g)
{
    if (generator == nullptr)
    {
        g.fillAll (findSkinColour (*this, SkinPalette::fieldColourId));
    }
    else
    {
        appendNewValues();
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    if (xParameter != nullptr)
        paintDragHandle (g, *this, xParameter->getNormalisedValue(),
                         yParameter != nullptr ? yParameter->getNormalisedValue() : 0.0f);

    // The gloss and the frame: the frame layer, a child, blends them over this.
}

void WaveGeneratorGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    frameLayer.setBounds (getLocalBounds());
    if (w <= minimumSize || h <= minimumSize)
        return;

    // The plot starts afresh at the new size.
    image = juce::Image (juce::Image::RGB, w, h, false);
    // The new image is created without clearing, so it must be filled before it is shown.
    image.clear (image.getBounds(), findSkinColour (*this, SkinPalette::fieldColourId));
    lastY = (float) h * 0.5f;

    waveChooser.setBounds (w - chooserWidth - chooserMargin, chooserMargin, chooserWidth, chooserHeight);
}

bool WaveGeneratorGraph::tick()
{
    if (! isShownOnDesktop (*this))
        return false;

    // The frame's light comes from the top of the display.
    if (const auto onScreen = getScreenPosition(); onScreen != shownOnScreen)
    {
        shownOnScreen = onScreen;
        frameLayer.repaint();
    }

    // Painted again only for new values of the wave or a moved handle.
    const auto x = xParameter != nullptr ? xParameter->getNormalisedValue() : -1.0f;
    // A missing parameter reads as -1, outside the normalised range, so it cannot pass for a real
    // handle position.
    const auto y = yParameter != nullptr ? yParameter->getNormalisedValue() : -1.0f;
    const auto newValues = generator != nullptr && generator->displayFifo.getNumReady() >= minimumQueuedValues;

    if (newValues || x != shownHandle.x || y != shownHandle.y)
    {
        shownHandle = { x, y };
        repaint();
    }
    return false;
}

void WaveGeneratorGraph::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &waveChooser && generator != nullptr && fader.isUserPick())
    {
        const auto type = waveChooser.getSelectedIndex();
        // Drops an index that names no wave, including a negative one.
        if (juce::isPositiveAndBelow (type, WaveformComboBox::numWaves))
        {
            generator->setWaveType (type);
            fader.showModelIndex (type);
        }
    }
}
