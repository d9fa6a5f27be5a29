#include "editor/BrickWallChart.h"

#include "dsp/FendrilProcessor.h"
#include "editor/FFTGraphView.h"
#include "editor/PaintHelpers.h"
#include "editor/ShownOnDesktop.h"
#include "editor/SkinIcons.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

#include <cmath>

namespace
{
    constexpr int enabledIndex = 0, cutoffIndex = 2, resonanceIndex = 3, lfoAmountIndex = 5;
    constexpr int minimumPaintSize = 20, analyserInset = 3, curveInset = 3;
    constexpr int comboWidth = 40, comboHeight = 20, comboMargin = 2;
    constexpr float fitInset = 4.0f, drawInset = 8.0f;
    constexpr float curveWidth = 1.3f, ringDiameter = 7.0f, ringWidth = 1.2f;

    bool isPositiveSpan (float span) noexcept { return std::isfinite (span) && span > 0.0f; }

    /** Band-pass with constant skirt gain: a sharp peak between concave skirts. */
    juce::DrawablePath skirtBandPassIcon()
    {
        juce::Path p;
        p.startNewSubPath (0, 20);
        p.quadraticTo (17, 18, 20, 0);
        p.quadraticTo (23, 18, 40, 20);
        juce::DrawablePath icon;
        icon.setPath (p);
        return icon;
    }

    /** All-pass: a flat line that loops once, the phase turning while the level stays. */
    juce::DrawablePath allPassIcon()
    {
        juce::Path p;
        p.startNewSubPath (0, 20);
        p.lineTo (14, 20);
        p.cubicTo (26, 20, 28, 4, 20, 4);
        p.cubicTo (12, 4, 14, 20, 26, 20);
        p.lineTo (40, 20);
        juce::DrawablePath icon;
        icon.setPath (p);
        return icon;
    }

    /** The chooser's icon of a filter type (1..9). */
    juce::DrawablePath typeIcon (int type)
    {
        const auto bandPass1 = (int) RbjType::bandPass1;
        if (type == bandPass1)
            return skirtBandPassIcon();
        if (type == (int) RbjType::allPass)
            return allPassIcon();

        auto* skin = StyleSheet::getDefault();
        if (skin == nullptr)
            return {};

        // The skin's seven curves follow the other types in order.
        const auto skinOffset = type < bandPass1 ? type - 1 : type - 2;
        return skin->getIcon (SkinIcons::lowPass + skinOffset);
    }
}

BrickWallChart::BrickWallChart (FendrilProcessor& p)
    : IdlingTimer (timerIntervalMs, timerIntervalMs, 0), processor (p)
{
    addAndMakeVisible (ownLayer);

    analyserView.reset (processor.getAnalyser().createUIComponent());
    addAndMakeVisible (analyserView.get());
    analyser = dynamic_cast<FFTGraphView*> (analyserView.get());
    if (analyser != nullptr)
        analyser->stopTimer();

    // An even tick, in step with the plug-in's other idle timers.
    start();
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // The chooser lies over the analyser: kept in an image, it is not drawn
    // again for each frame of the trails under it.
    addChildComponent (typeCombo);
    typeCombo.setBufferedToImage (true);
    for (int i = 0; i < numTypeIcons; ++i)
        typeCombo.addIcon (typeIcon (typeForIndex (i)));
    typeCombo.addChangeListener (this);

    cutoffParam = processor.getParamOrNull (cutoffIndex);
    resonanceParam = processor.getParamOrNull (resonanceIndex);
    responsePath.clear();
    setOpaque (true);
    fader.pressFades = false;

    processor.addChangeListener (this);
}

BrickWallChart::~BrickWallChart()
{
    processor.removeChangeListener (this);
    typeCombo.removeChangeListener (this);
    stop();
    endGestures();
}

//==============================================================================
int BrickWallChart::typeForIndex (int index) noexcept
{
    return index + 1;
}

int BrickWallChart::indexForType (int type) noexcept
{
    return type >= 1 && type <= numTypeIcons ? type - 1 : -1;
}

void BrickWallChart::showProcessorType()
{
    if (const auto index = indexForType (processor.getFilterType()); index >= 0)
        fader.showModelIndex (index);
}

void BrickWallChart::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &typeCombo)
    {
        // Only a pick of the user's sets a type: the index that showed the
        // processor's type comes back here too.
        if (fader.isUserPick() && typeCombo.getSelectedIndex() >= 0)
        {
            const auto index = typeCombo.getSelectedIndex();
            processor.setFilterType (typeForIndex (index));
            fader.showModelIndex (index);
        }
    }
    else if (source == &processor)
    {
        showProcessorType();
    }
}

//==============================================================================
void BrickWallChart::updateResponsePath()
{
    // No fit exists for a chart without an inner area.
    if ((float) getWidth() <= 2.0f * fitInset || (float) getHeight() <= 2.0f * fitInset)
    {
        responsePath.clear();
        pathSource.reset();
        return;
    }

    const auto sampleRate = processor.getSharedData().sampleRate.load();
    const auto hasDesign = cutoffParam != nullptr && std::isfinite (sampleRate) && sampleRate > 0.0;
    const auto design = hasDesign ? std::optional<RbjFilter> (processor.getFilterCopy()) : std::nullopt;

    // The tick takes the path to see whether it changed, and the paint that
    // follows takes it again: the same design at the same size is the same path.
    PathSource source { { getWidth(), getHeight() } };
    if (design.has_value())
    {
        runningCutoff = (float) design->getParam (1);
        const auto c = design->getTargetCoefficients();
        const auto& range = cutoffParam->getNormalisableRange();
        source.values = { c.b0, c.b1, c.b2, c.a1, c.a2, sampleRate, range.start, range.end, range.interval, range.skew };
    }
    if (pathSource == source)
    {
        pathTransform = madeTransform; // getPathTransform may have been asked about another path meanwhile
        return;
    }

    pathSource = source;
    ++pathsMade;
    responsePath.clear();

    if (design.has_value())
    {
        const auto coefficients = design->getTargetCoefficients();
        const auto& range = cutoffParam->getNormalisableRange();
        const auto n = juce::jmax (0, getWidth() - 2 * curveInset);

        for (int i = 0; i < n; ++i)
        {
            const auto x = (float) i / (float) n;
            const auto f = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, x)));
            const auto m = (float) coefficients.magnitudeAt ((double) f / sampleRate);

            if (! std::isfinite (m))
            {
                responsePath.clear();
                break;
            }

            if (i == 0)
                responsePath.startNewSubPath (x, m);
            else
                responsePath.lineTo (x, m);
        }
    }

    // The bounds always reach x = 1 and span at least magnitudes 0.5 to 1.5.
    responsePath.startNewSubPath (1.0f, 0.5f);
    responsePath.startNewSubPath (1.0f, 1.5f);
    madeTransform = getPathTransform();
    responsePath.applyTransform (madeTransform);
}

juce::AffineTransform BrickWallChart::getPathTransform()
{
    const auto b = responsePath.getBounds();
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (W <= 2.0f * fitInset || H <= 2.0f * fitInset)
        return pathTransform = {};

    pathTransform = juce::AffineTransform::translation (-b.getX(), -b.getY())
                        .scaled (W / juce::jmax (0.001f, b.getWidth()), H / juce::jmax (0.001f, b.getHeight()))
                        .scaled (1.0f, -1.0f)
                        .translated (0.0f, H)
                        .scaled (1.0f - 2.0f * fitInset / W, 1.0f - 2.0f * fitInset / H)
                        .translated (fitInset, fitInset);
    return pathTransform;
}

void BrickWallChart::drawResponse (juce::Graphics& g, juce::Path path)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (W < (float) minimumPaintSize)
    {
        path.clear();
        return;
    }

    const auto field = findSkinColour (*this, SkinPalette::fieldColourId);
    g.setColour (field);
    g.fillRect (getLocalBounds());

    // Fitted onto the inner area; an empty path, or one whose bounds are not
    // finite, is not drawn at all.
    const auto b = path.getBounds();
    if (isPositiveSpan (b.getWidth()) && isPositiveSpan (b.getHeight()))
    {
        const auto fit = juce::AffineTransform::translation (-b.getX(), -b.getY())
                             .scaled ((W - 2.0f * drawInset) / b.getWidth(), (H - 2.0f * drawInset) / b.getHeight())
                             .translated (drawInset, drawInset);
        path.applyTransform (fit);

        // Unity gain: a faint line at magnitude 1 across the curve's area.
        const auto unity = juce::Point<float> (0.0f, 1.0f).transformedBy (pathTransform).transformedBy (fit);
        if (std::isfinite (unity.y) && unity.y > drawInset && unity.y < H - drawInset)
        {
            g.setColour (findSkinColour (*this, SkinPalette::raisedColourId).withAlpha ((juce::uint8) 0xb2));
            g.drawHorizontalLine ((int) unity.y, drawInset, W - drawInset);
        }

        float h, s, v;
        field.getHSB (h, s, v);
        const auto a = juce::Colour (h, s, std::fmod (v + 0.5f, 1.0f), field.getFloatAlpha());
        const auto edge = juce::Colour (std::fmod (h + 0.2f, 1.0f), s, std::fmod (v + 0.5f, 1.0f), (juce::uint8) 0x33);

        juce::ColourGradient gradient (a, W / 2.0f, H / 2.0f, edge, 0.0f, 0.0f, true);
        gradient.addColour (0.7, a.withAlpha ((juce::uint8) 0xcc));
        g.setGradientFill (gradient);
        g.strokePath (path, juce::PathStrokeType (curveWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    panelLayers.paintGloss (g, *this);
}

void BrickWallChart::paintRunningCutoff (juce::Graphics& g)
{
    // While the LFO sweeps, a ring marks the cutoff the audio road runs now.
    auto* amount = processor.getParamOrNull (lfoAmountIndex);
    if (amount == nullptr || amount->getNormalisedValue() <= 0.0f || ! std::isfinite (runningCutoff) || runningCutoff <= 0.0f)
        return;

    const auto& range = cutoffParam->getNormalisableRange();
    const auto x = range.convertTo0to1 (juce::jlimit (range.start, range.end, runningCutoff));
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (! std::isfinite (x) || std::abs (x - cutoffParam->getNormalisedValue()) * w < 1.0f)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (1, 1, getWidth() - 2, getHeight() - 2);
    const auto y = h - h * resonanceParam->getNormalisedValue();
    g.setColour (findSkinColour (*this, SkinPalette::accentColourId).withAlpha ((juce::uint8) 0xb0));
    g.drawEllipse (w * x - ringDiameter / 2.0f, y - ringDiameter / 2.0f, ringDiameter, ringDiameter, ringWidth);
}

void BrickWallChart::paint (juce::Graphics&)
{
    // The own layer, a child behind the analyser, draws the chart.
}

void BrickWallChart::paintOwnLayer (juce::Graphics& g)
{
    if (getWidth() < minimumPaintSize || getHeight() < minimumPaintSize)
        return;

    updateResponsePath();
    shiftColours();
    drawResponse (g, responsePath);

    if (cutoffParam != nullptr && resonanceParam != nullptr)
    {
        paintRunningCutoff (g);
        paintDragHandle (g, *this, cutoffParam->getNormalisedValue(), resonanceParam->getNormalisedValue());
    }

    panelLayers.paintLitFrame (g, *this);
}

void BrickWallChart::resized()
{
    const auto w = getWidth(), h = getHeight();
    ownLayer.setBounds (getLocalBounds());
    analyserView->setBounds (analyserInset, analyserInset, w - 2 * analyserInset, h - 2 * analyserInset);
    typeCombo.setBounds (w - comboWidth - comboMargin, comboMargin, comboWidth, comboHeight);
}

bool BrickWallChart::takeShownState()
{
    updateResponsePath();

    Shown now;
    now.curve = responsePath;
    now.running = runningCutoff;
    if (cutoffParam != nullptr && resonanceParam != nullptr)
    {
        now.cutoff = cutoffParam->getNormalisedValue();
        now.resonance = resonanceParam->getNormalisedValue();
    }
    if (auto* amount = processor.getParamOrNull (lfoAmountIndex))
        now.sweeping = amount->getNormalisedValue() > 0.0f;
    now.onScreen = getScreenPosition();

    if (now == lastShown)
        return false;

    lastShown = std::move (now);
    return true;
}

bool BrickWallChart::tick()
{
    if (! isShownOnDesktop (*this))
        return false;

    // The analyser ticks with the chart: it lies over the whole chart, so a
    // tick of its own between two of the chart's would paint the chart twice.
    if (analyser != nullptr)
        analyser->advanceFade (juce::Time::getMillisecondCounter());

    // Only what changed is painted again: the chart's own layer while the
    // effect is on and its curve, handle, ring or place changed (the
    // analyser over it paints with it); otherwise the analyser's trails
    // while they move, over the layer as it was. A still chart costs nothing.
    auto* enabled = processor.getParamOrNull (enabledIndex);
    auto* object = enabled != nullptr ? enabled->getValueObject() : nullptr;
    const auto changed = object != nullptr && object->getValue() != 0.0f && takeShownState();
    if (changed)
        ownLayer.repaint();
    else if (analyserView != nullptr && (analyser == nullptr || analyser->isMoving()))
        analyserView->repaint();

    // While the LFO sweeps, the curve changes at every tick: the layer is
    // drawn straight onto the window then (keeping it would only add a
    // copy), and kept again once it stood still for a few ticks. A sweep
    // rests for a tick now and then: an image kept from there would be
    // made, filled and copied for the next ticks only to be dropped again.
    ownLayer.keepDrawing (keepingChoice.next (changed));
    return false;
}

//==============================================================================
void BrickWallChart::setParametersFromMouse (juce::Point<float> p)
{
    const auto w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    cutoffParam->setValueNormalised (juce::jlimit (0.0f, 1.0f, p.x / w), true, 0.0);
    resonanceParam->setValueNormalised (1.0f - juce::jlimit (0.0f, 1.0f, p.y / h), true, 0.0);
}

void BrickWallChart::endGestures()
{
    if (! gestureOpen)
        return;

    gestureOpen = false;
    cutoffParam->endGesture();
    resonanceParam->endGesture();
}

void BrickWallChart::mouseDown (const juce::MouseEvent& e)
{
    // The right button (a pop-up click) moves no parameter.
    if (e.mods.isPopupMenu())
        return;

    if (cutoffParam != nullptr && resonanceParam != nullptr)
    {
        endGestures();
        gestureOpen = true;
        cutoffParam->beginGesture();
        resonanceParam->beginGesture();
        setParametersFromMouse (e.position);
    }

    fader.pressed();
}

void BrickWallChart::mouseDrag (const juce::MouseEvent& e)
{
    if (gestureOpen)
        setParametersFromMouse (e.position);
}

void BrickWallChart::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    fader.released();
    endGestures();
}

void BrickWallChart::focusLost (FocusChangeType)
{
    endGestures();
}

void BrickWallChart::mouseEnter (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseEnter (e);
    ownLayer.repaint(); // the chart comes up to date under the pointer, also while the effect is off
    fader.mouseEntered();
}

void BrickWallChart::mouseExit (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseExit (e);
    ownLayer.repaint();
    fader.mouseExited();
}
