#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FFTProcessor;

/** The analyser's picture: every 50 ms it asks its processor for a fresh mel
    spectrum and paints the curve into an off-screen image whose earlier
    content fades, drifts up and to the right, and turns grey while no audio
    arrives. Message thread only. */
class FFTGraphView : public juce::Component,
                     public juce::Timer
{
public:
    static constexpr int backgroundColourId = 10034;
    static constexpr int tickIntervalMs = 50;

    explicit FFTGraphView (FFTProcessor& processor);
    ~FFTGraphView() override;

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    /** One tick of the fade at nowMs: rises while audio arrived during the
        last 100 ms, falls otherwise. */
    void advanceFade (juce::uint32 nowMs);

    float getLevel() const noexcept { return level; }
    bool isActive() const noexcept { return active; }

    /** True while painting would change the picture: audio arrives, the
        curve is still fading in or out, or the trails have not faded away
        yet. A settled view is blank and need not be painted again. */
    bool isMoving() const noexcept { return active || level > 0.0f || framesSinceDrawn < fadeOutFrames; }

    /** Paints after the last drawn curve until every trail is transparent:
        0.85 to this power leaves less than one step of 255. */
    static constexpr int fadeOutFrames = 35;
    const juce::Image& getImage() const noexcept { return image; }
    const juce::Path& getCurve() const noexcept { return path; }

    /** What juce::Image::multiplyAllAlphas does to an ARGB image, to the bit,
        with the factor turned into an integer once for the whole image
        instead of once per pixel: the trails fade at every frame. */
    static void multiplyAlphas (juce::Image&, float factor);

    /** Bands asked for at a view width: 128 up to 300 px, 256 up to 640, else 512. */
    static int bandCountForWidth (int width) noexcept;

    /** How far the trails move per paint at a view size (right, up). */
    static juce::Point<int> driftForSize (int width, int height) noexcept;

private:
    juce::Image image { juce::Image::ARGB, 500, 300, true };
    std::unique_ptr<juce::Graphics> imageGraphics;
    juce::ColourGradient gradient;
    juce::Path path;
    FFTProcessor& processor;
    bool active = false;
    float level = 0.0f;
    int framesSinceDrawn = fadeOutFrames; // starts blank
    bool greyed = false;                  // the trails were turned grey since audio last arrived
    float maximumLevel = 100.0f;
    float decay = 0.85f;

    void updateColours();
    bool buildCurve(); // false when there is no curve to draw

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphView)
};
