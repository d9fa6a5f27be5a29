#pragma once

#include "screens/SearchColsPresetColumn.h"

/** One row of the preset column: the result's name; its state at the right
    end (a cloud when its file can be downloaded, a tick for an owned clip,
    a padlock or, under the pointer's buy area, a dollar when it is for sale);
    a play mark when it has a preview; a tint when its file is not on disk
    (black with a link, red without); the selection; and a hover highlight
    that fades over 500 ms after the pointer leaves. Dragging it 10 px starts
    a drag inside the application described by the result's path or link.

    A paint looks at the disk when the row has come to show another result,
    when it has been told that a download may have finished or the result
    changed (forgetLocalFile), and otherwise at most once a second: a hover's
    fade repaints the row a hundred times. */
class SearchCols::PresetColumn::PresetItem : public ColorShiftingComponent,
                                             public juce::Timer,
                                             public juce::DragAndDropContainer
{
public:
    explicit PresetItem (const juce::ValueTree& entry);
    ~PresetItem() override;

    /** The file of the result on this machine when it exists, else an empty
        juce::File; also reports whether the result has a download link. */
    juce::File findLocalFile (bool& hasLink) const;

    /** The next paint looks at the disk again. */
    void forgetLocalFile() noexcept { fileCheckedAt = -1.0; }

    /** "title" when the entry has that key (even empty), else "name". */
    juce::String getDisplayName() const;

    /** The skin icon the state area shows, or -1 for none. */
    int stateIcon (bool filePresent, bool hasLink, bool pointerInBuyArea) const;

    /** Whether the row draws the play mark. */
    bool showsPreviewMark() const;

    /** The text a drag of the row carries: "path", else "download_link",
        else "preview_link" (the entry's own). */
    juce::String dragDescription() const;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    void timerCallback() override;

    static constexpr int fadeLength = 50, fadeTickMs = 10, dragThreshold = 10;
    static constexpr double fileCheckMs = 1000.0;

    juce::ValueTree item;
    int fadeTicks = 100;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool selected = false;

private:
    // What the last look at the disk found, for which result, and when.
    juce::ValueTree fileCheckedFor;
    bool fileFound = false, fileHasLink = false;
    double fileCheckedAt = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
