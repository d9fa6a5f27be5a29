#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a component's drawing in an image that fills in part by part: a
    paint draws into the image only the parts of its clip region that the
    image does not hold yet, then copies the image out. So a window can be
    drawn a band at a time, each band in a message of its own, and its whole
    drawing then costs only the copy. A repaint of the component or of one of
    its children drops the part it covers, which the next paint draws again.

    Installed through juce::Component::setCachedComponentImage, which hands
    it to the component; `letGo` ends the keeping without a repaint.
    Message thread only. */
class KeptDrawing : public juce::CachedComponentImage
{
public:
    explicit KeptDrawing (juce::Component& owner);

    /** True when the whole area (the component's coordinates) is drawn and kept. */
    bool holds (juce::Rectangle<int> area) const;

    /** Frees the image and from now on lets every paint draw the component
        straight through, as if nothing were kept; unlike removing it from
        the component, this repaints nothing. */
    void letGo();
    bool isLettingGo() const noexcept { return lettingGo; }

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> kept;
    float scale = 1.0f;
    bool lettingGo = false;

    /** The parts of the paint's clip region that the image does not hold, in strips of rows. */
    juce::RectangleList<int> findMissingParts (const juce::Graphics&, juce::Rectangle<int> bounds) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeptDrawing)
};
