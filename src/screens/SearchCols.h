#pragma once

#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class API_Adaptor;
class InternalPlugin;

/** The two-column result view of a search screen: the packs of the results
    on the left ("All" first), the presets or clips of the selected pack on
    the right.

    It follows the screen's "Results" tree through value-tree callbacks
    (all of which arrive on the message thread) and rebuilds once per batch
    of changes. Scrolling to the end of the right column asks the store for
    its next page; a double click on a row loads that preset. Entries the
    signed-in user owns are marked; store entries for sale show their price. */
class SearchCols : public ColorShiftingComponent,
                   private juce::ValueTree::Listener,
                   private juce::ScrollBar::Listener,
                   private juce::AsyncUpdater
{
public:
    explicit SearchCols (InternalPlugin* plugin);
    ~SearchCols() override;

    /** Binds the owner's results member: a copy is kept, and the view
        listens to the member itself, so that assigning it a new tree reaches it. */
    void setResultsTree (juce::ValueTree& ownersTree);

    /** Rebuilds both columns from the results. */
    void updateFromResults();

    /** The pack whose entries the right column lists; invalid for none. */
    juce::ValueTree getSelectedPack() const { return selectedPack; }
    void setSelectedPack (const juce::ValueTree& pack);

    /** The list the right column shows (a pack's "presets" or "clips"). */
    juce::ValueTree getColumnTree() const { return columnTree; }

    juce::ListBox& getPackList() noexcept   { return packList; }
    juce::ListBox& getPresetList() noexcept { return presetList; }

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int packRowHeight = 34, presetRowHeight = 26;

private:
    struct PackModel;
    struct PresetModel;

    InternalPlugin* plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor* client;
    juce::ValueTree results;
    juce::ValueTree* boundTree = nullptr;
    juce::ValueTree selectedPack, columnTree;
    juce::Array<juce::ValueTree> packRows, presetRows;
    std::unique_ptr<PackModel> packModel;
    std::unique_ptr<PresetModel> presetModel;
    juce::ListBox packList, presetList;
    int rowsAtLastPageRequest = -1;

    void handleAsyncUpdate() override { updateFromResults(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeRedirected (juce::ValueTree&) override;
    void scrollBarMoved (juce::ScrollBar*, double) override;

    void paintPackRow (juce::Graphics&, int row, int width, int height, bool selected);
    void paintPresetRow (juce::Graphics&, int row, int width, int height, bool selected);
    void presetDoubleClicked (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchCols)
};
