#include "screens/SearchCols.h"

#include "content/API_Adaptor.h"
#include "content/LibraryManager.h"
#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"

namespace
{
    const juce::Identifier packsId ("packs"), presetsId ("presets"), clipsId ("clips"), nameId ("name"),
                           presetNameId ("preset_name"), titleId ("title"), ownedId ("owned"), priceId ("price"),
                           pathId ("path"), userNameId ("user_name"), producerId ("producer"), packId ("pack");

    constexpr int textColour = 10006, panelColour = 10001, accentColour = 10005, backgroundColour = 10000;

    juce::String rowName (const juce::ValueTree& entry)
    {
        for (const auto* key : { &nameId, &presetNameId, &titleId })
            if (const auto text = entry[*key].toString(); text.isNotEmpty())
                return text;

        return {};
    }

    juce::String rowAuthor (const juce::ValueTree& entry)
    {
        for (const auto* key : { &userNameId, &producerId })
            if (const auto text = entry[*key].toString(); text.isNotEmpty())
                return text;

        return entry.hasProperty (pathId) ? juce::String ("on disk") : juce::String();
    }

    juce::ValueTree listOf (const juce::ValueTree& pack)
    {
        const auto presets = pack.getChildWithName (presetsId);
        return presets.isValid() ? presets : pack.getChildWithName (clipsId);
    }
}

//==============================================================================
struct SearchCols::PackModel : juce::ListBoxModel
{
    explicit PackModel (SearchCols& o) : owner (o) {}
    int getNumRows() override { return owner.packRows.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        owner.paintPackRow (g, row, w, h, selected);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent&) override
    {
        owner.setSelectedPack (owner.packRows[row]);
    }

    SearchCols& owner;
};

struct SearchCols::PresetModel : juce::ListBoxModel
{
    explicit PresetModel (SearchCols& o) : owner (o) {}
    int getNumRows() override { return owner.presetRows.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        owner.paintPresetRow (g, row, w, h, selected);
    }

    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { owner.presetDoubleClicked (row); }

    SearchCols& owner;
};

//==============================================================================
SearchCols::SearchCols (InternalPlugin* p)
    : plugin (p),
      client (&sharedData->getLibraryManager()->webClient),
      packModel (std::make_unique<PackModel> (*this)),
      presetModel (std::make_unique<PresetModel> (*this)),
      packList ("packs", packModel.get()),
      presetList ("presets", presetModel.get())
{
    for (auto* list : { &packList, &presetList })
    {
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list->setOutlineThickness (0);
        addAndMakeVisible (*list);
    }

    packList.setRowHeight (packRowHeight);
    presetList.setRowHeight (presetRowHeight);
    presetList.getVerticalScrollBar().addListener (this);
}

SearchCols::~SearchCols()
{
    cancelPendingUpdate();
    presetList.getVerticalScrollBar().removeListener (this);

    if (boundTree != nullptr)
        boundTree->removeListener (this);

    packList.setModel (nullptr);
    presetList.setModel (nullptr);
}

void SearchCols::setResultsTree (juce::ValueTree& ownersTree)
{
    if (boundTree != nullptr)
        boundTree->removeListener (this);

    boundTree = &ownersTree;
    results = ownersTree;
    ownersTree.addListener (this);
    triggerAsyncUpdate();
}

void SearchCols::valueTreeRedirected (juce::ValueTree& tree)
{
    results = tree.getRoot();
    selectedPack = {};
    columnTree = {};
    rowsAtLastPageRequest = -1;
    triggerAsyncUpdate();
}

void SearchCols::updateFromResults()
{
    packRows.clearQuick();
    for (const auto& pack : results.getChildWithName (packsId))
        packRows.add (pack);

    if (! packRows.contains (selectedPack))
        selectedPack = packRows.isEmpty() ? juce::ValueTree() : packRows.getFirst();

    columnTree = listOf (selectedPack);
    presetRows.clearQuick();
    for (const auto& entry : columnTree)
        presetRows.add (entry);

    packList.updateContent();
    packList.selectRow (packRows.indexOf (selectedPack), true, true);
    presetList.updateContent();
    repaint();
}

void SearchCols::setSelectedPack (const juce::ValueTree& pack)
{
    if (pack == selectedPack)
        return;

    selectedPack = pack;
    rowsAtLastPageRequest = -1;
    updateFromResults();
    presetList.scrollToEnsureRowIsOnscreen (0);
}

void SearchCols::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // Scrolled to the end of a list longer than the view: the store's next
    // page, once per batch of rows.
    const auto scrollable = bar->getMaximumRangeLimit() > bar->getCurrentRangeSize();
    const auto atEnd = bar->getCurrentRangeStart() + bar->getCurrentRangeSize() >= bar->getMaximumRangeLimit() - 1.0;

    if (scrollable && atEnd && bar->getCurrentRangeStart() > 0.0 && presetRows.size() > 0 && presetRows.size() != rowsAtLastPageRequest)
    {
        rowsAtLastPageRequest = presetRows.size();
        client->nextPage();
    }
}

void SearchCols::presetDoubleClicked (int row)
{
    const auto name = rowName (presetRows[row]);
    if (plugin != nullptr && name.isNotEmpty())
        plugin->loadPresetByName (name);
}

//==============================================================================
void SearchCols::resized()
{
    auto area = getLocalBounds();
    packList.setBounds (area.removeFromLeft (area.getWidth() * 2 / 5).withTrimmedRight (2));
    presetList.setBounds (area.withTrimmedLeft (2));
}

void SearchCols::paint (juce::Graphics& g)
{
    g.setColour (findSkinColour (*this, panelColour));
    g.fillRoundedRectangle (packList.getBounds().toFloat(), 4.0f);
    g.fillRoundedRectangle (presetList.getBounds().toFloat(), 4.0f);
}

void SearchCols::paintPackRow (juce::Graphics& g, int row, int w, int h, bool selected)
{
    const auto pack = packRows[row];
    auto area = juce::Rectangle<int> (0, 0, w, h).reduced (3, 2);

    if (selected)
        drawRoundedBox (g, area.toFloat(), findSkinColour (*this, accentColour).withAlpha (0.5f));

    const auto text = findSkinColour (*this, textColour);
    g.setColour (text);
    g.setFont (juce::Font (14.0f));
    g.drawText (pack[nameId].toString(), area.reduced (6, 0).withTrimmedBottom (h / 3), juce::Justification::bottomLeft, true);

    g.setColour (text.withAlpha (0.6f));
    g.setFont (juce::Font (11.0f));
    const auto count = listOf (pack).getNumChildren();
    g.drawText (juce::String (count) + (count == 1 ? " result" : " results"),
                area.reduced (6, 0).withTrimmedTop (h / 2), juce::Justification::topLeft, true);
}

void SearchCols::paintPresetRow (juce::Graphics& g, int row, int w, int h, bool selected)
{
    const auto entry = presetRows[row];
    const auto text = findSkinColour (*this, textColour);
    auto area = juce::Rectangle<int> (6, 0, w - 12, h);

    g.setColour (selected ? findSkinColour (*this, accentColour).withAlpha (0.35f)
                          : findSkinColour (*this, backgroundColour).withAlpha (row % 2 == 0 ? 0.35f : 0.0f));
    g.fillRect (0, 0, w, h);

    // The right end: owned, price, or nothing for local files.
    juce::String mark;
    auto markColour = text.withAlpha (0.7f);

    if ((bool) entry[ownedId])
    {
        mark = "owned";
        markColour = legibleOn (findSkinColour (*this, accentColour), findSkinColour (*this, panelColour));
    }
    else if (entry.hasProperty (priceId))
    {
        const auto price = (double) entry[priceId];
        mark = price > 0.0 ? "$" + juce::String (price, price == std::floor (price) ? 0 : 2) : juce::String ("FREE");
    }

    g.setFont (juce::Font (11.0f));
    const auto markWidth = mark.isEmpty() ? 0 : 46;
    g.setColour (markColour);
    g.drawText (mark, area.removeFromRight (markWidth), juce::Justification::centredRight, false);

    const auto author = rowAuthor (entry);
    g.setColour (text.withAlpha (0.55f));
    g.drawText (author, area.removeFromRight (juce::jmin (area.getWidth() / 3, 80)), juce::Justification::centredRight, true);

    g.setColour (text);
    g.setFont (juce::Font (13.0f));
    g.drawText (rowName (entry), area, juce::Justification::centredLeft, true);
}
