#pragma once

#include "screens/ResultFileChecks.h"
#include "screens/SearchColsPresetColumn.h"

/** One row of the preset column: the result's name; its state at the right
    end (a cloud when its file can be downloaded, a tick for an owned clip,
    a padlock or, under the pointer's buy area, a dollar when it is for sale);
    a play mark when it has a preview; a tint when its file is not on disk
    (black with a link, red without); the selection; and a hover highlight
    that fades over 500 ms after the pointer leaves. Dragging it 10 px starts
    a drag inside the application described by the result's path or link.

    Whether its file is on disk is asked of the column's file checks when the
    row comes to show a result, and again when their answers come in or they
    have forgotten them (a download may have finished, the result changed):
    painting and scrolling never wait for the disk. Until the first answer
    the row shows no tint. */
class SearchCols::PresetColumn::PresetItem : public ColorShiftingComponent,
                                             public juce::Timer,
                                             public juce::DragAndDropContainer
{
public:
    explicit PresetItem (const juce::ValueTree& entry);
    ~PresetItem() override;

    /** The file of the result on this machine when it exists, else an empty
        juce::File; also reports whether the result has a download link.
        Disk work: the row itself leaves it to its file checks. */
    juce::File findLocalFile (bool& hasLink) const;

    /** Where the row asks whether its result's file is on disk (nullptr:
        nowhere, and the row shows no tint). */
    void setFileChecks (ResultFileChecks* checks);

    /** Asks the file checks about the result shown now, and repaints when
        the answer differs from what the row shows; until an answer is known
        the row keeps what it showed for the same result. */
    void refreshFileLook();

    /** What the row shows of its result's file. */
    const ResultFileChecks::Look& getFileLook() const noexcept { return look; }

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

    juce::ValueTree item;
    int fadeTicks = 100;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool selected = false;

private:
    ResultFileChecks* fileChecks = nullptr;
    ResultFileChecks::Look look;
    juce::ValueTree lookFor; // the result `look` is about

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
