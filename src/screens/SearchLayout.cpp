// SearchLayout: the screen, its controls, the queries they start and its layout.

#include "screens/SearchLayout.h"

#include "content/LibraryManager.h"
#include "content/ReplyReleaser.h"
#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"
#include "screens/SearchResults.h"

namespace
{
    constexpr int textColour = 10006, backgroundColour = 10000, controlColour = 10020;
    constexpr int viewIcon = 38, viewOnIcon = 39;
    constexpr int timerMs = 100;

    // Returns an owned copy, or an empty path when no skin is set, so the pointer handed to
    // setImages is never null. DrawableButton copies its images, so the constructor may let these
    // go when it ends.
    std::unique_ptr<juce::Drawable> iconCopy (int index)
    {
        if (auto* skin = StyleSheet::getDefault())
            return skin->getIcon (index).createCopy();

        return std::make_unique<juce::DrawablePath>();
    }
}

// Also the processor name that makes the constructor show the mode button and start on audio
// clips.
const juce::String SearchLayout::audioProductName ("Ondrell");

// The processor may be null. The client pointer is read through sharedData, which is declared
// before it and so is ready by then.
SearchLayout::SearchLayout (InternalPlugin* p)
    : client (&sharedData->getLibraryManager()->webClient),
      processor (p),
      columns (p)
{
    setName ("search layout");

    addAndMakeVisible (columns);
    columns.setResultsTree (resultsTree);

    // A reference to the client's own query, not a copy: what is set here is what runSearch sends.
    // Without a processor the product stays as it was.
    auto& query = client->searchQuery;
    if (processor != nullptr)
        query.product = processor->getName();

    addAndMakeVisible (searchBox);
    searchBox.setEditable (true, false, false);
    searchBox.addListener (this);

    addAndMakeVisible (resultTable);
    resultTable.setColumns ({ "name", "user_name" });

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (false);

    addChildComponent (modeButton);
    modeButton.setButtonText ("Presets");
    modeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    modeButton.addListener (this);
    modeButton.setTooltip ("Search Audio or Presets");
    modeButton.setToggleState (false, juce::dontSendNotification);
    modeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00008b));
    modeButton.setColour (controlColour, juce::Colour (0x330000ff));

    addAndMakeVisible (libraryButton);
    const auto normal = iconCopy (viewIcon), on = iconCopy (viewOnIcon);
    libraryButton.setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
    libraryButton.setTooltip ("Search online or local presets");
    libraryButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    libraryButton.setClickingTogglesState (true);
    libraryButton.setToggleState (false, juce::dontSendNotification);
    libraryButton.addListener (this);
    libraryButton.setVisible (false);

    client->addChangeListener (this);
    resultTable.addChangeListener (this);
    // ValueTree listeners belong to the handle, not to the node, so the handle is pointed at the
    // table's item first and the destructor removes the listener from this same member.
    focusedTree = resultTable.focusedItem;
    focusedTree.addListener (this);

    showModeButton = processor != nullptr && processor->showSearchModeButton;
    updateModeButton();

    setInterceptsMouseClicks (true, true);
    addMouseListener (this, true);

    // The kind must be set before startSearch, because both the local source tree and the store
    // request are chosen by it.
    query.searchType = SearchQuery::presets;
    if (processor != nullptr && processor->getName() == audioProductName)
    {
        showModeButton = true;
        query.searchType = SearchQuery::audioClips;
    }

    startSearch();
    updateModeButton();
    updateModeButton();
}

SearchLayout::~SearchLayout()
{
    client->removeChangeListener (this);
    resultTable.removeChangeListener (this);
    focusedTree.removeListener (this);
    // Joins the worker here, in the body: the mutex, condition and job it uses are declared after
    // the thread and would be destroyed before it.
    stopSearchThread();

    // The results and the copies of the library that the search read are
    // tens of thousands of nodes in a large library: they are freed on the
    // reply releaser's thread, once the parts of the screen that still show
    // some of them have gone with it.
    auto trees = std::move (copiesToRelease);
    // The mirror is null when no local search got as far as making one, or when windDown has
    // already given its copies away.
    if (sourceMirror != nullptr)
        for (auto& copy : sourceMirror->takeCopies())
            trees.push_back (std::move (copy));

    trees.push_back (resultsTree);
    ReplyReleaser::getInstance()->release (std::move (trees));
}

//==============================================================================
void SearchLayout::startSearch()
{
    clearResults();
    // Takes the query's text as it is now and raises the generation, so callers change the query
    // first and a pass for the older text is dropped.
    searchLocalLibrary();

    // Without a service there is no store half: say so at once.
    if (API_Adaptor::getBaseAddress().isEmpty())
        sharedData->online = false;

    client->runSearch (client->searchQuery);
}

void SearchLayout::labelTextChanged (juce::Label*)
{
    const auto typed = searchBox.getText();
    auto& query = client->searchQuery;

    // The placeholder, in any case, and a single space count as no text.
    if (! typed.equalsIgnoreCase (searchBox.getPlaceholder()) && typed != " ")
    {
        query.text = typed;
        // A page or pack left over from an earlier search must not narrow the new text's results.
        query.page = 1;
        query.packId = -1;
    }
    else
    {
        // The query had no text before either, so the results shown stay and no search starts.
        if (query.text.isEmpty())
            return;

        query.text.clear();
    }

    startSearch();
    updateModeButton();
}

void SearchLayout::buttonClicked (juce::Button* button)
{
    // The button has flipped its own toggle state before this call, so updateModeButton reads the
    // new one.
    if (button == &libraryButton)
        updateModeButton();
    else if (button != &modeButton)
        return;

    startSearch();
    updateModeButton();
}

void SearchLayout::updateModeButton()
{
    const auto kind = client->searchQuery.searchType;
    const auto presets = kind == SearchQuery::presets || kind == SearchQuery::presetPacks;

    modeButton.setButtonText (presets ? "Presets" : "Audio");
    modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (presets ? 0xffff4500 : 0xff008080));
    modeButton.setVisible (! libraryButton.getToggleState() && showModeButton);
    resized();
}

//==============================================================================
void SearchLayout::resized()
{
    const auto w = getWidth(), h = getHeight();

    // At 800 by 300 this gives W = 792 and Q = 198: the search box spans x 79 to 194 and the table
    // 206 to 796, which leaves 4 px at the right. A width of exactly twice the height counts as
    // tall.
    if (w > 2 * h)
    {
        const auto W = (double) (w - 8);
        const auto Q = W / 4.0;

        libraryButton.setBounds (4, 4, 30, 20);
        modeButton.setVisible (showModeButton);
        modeButton.setBounds (libraryButton.getRight(), 4, 45, 20);
        searchBox.setBounds (modeButton.getRight(), 4, (int) (Q - modeButton.getRight() - 4), 20);
        resultTable.setBounds ((int) (Q + 8), 4, (int) (0.75 * W - 4), h - 8);
        resultTable.setVisible (true); // the tall layout may have hidden it
        return;
    }

    if (libraryButton.isVisible())
        libraryButton.setBounds (0, 0, 25, 20);

    searchBox.setBounds (w / 4, 0, w / 2, 20);
    modeButton.setBounds (searchBox.getRight() + 4, 0, 40, 20);

    const auto y = searchBox.getBottom() + 4;
    resultTable.setBounds (0, y, w, h - y);
    // The columns take the table's place here. getOfflineNoticeArea reads this visibility to tell
    // which layout is in use.
    resultTable.setVisible (false);
    columns.setBounds (0, y, w, h - y);
}

juce::Rectangle<int> SearchLayout::getOfflineNoticeArea() const
{
    constexpr int gap = 4, wideHeight = 40;

    if (resultTable.isVisible())
        return { gap, searchBox.getBottom() + gap, juce::jmax (0, resultTable.getX() - 2 * gap), wideHeight };

    // At a width of 400 the search box ends at 300 and the mode button at 344, so the notice gets
    // x 348 and width 52, or x 304 and width 96 without the button. In a very narrow screen the
    // width stops at 0.
    const auto left = (modeButton.isVisible() ? modeButton.getRight() : searchBox.getRight()) + gap;
    return { left, searchBox.getY(), juce::jmax (0, getWidth() - left), searchBox.getHeight() };
}

void SearchLayout::paintOverChildren (juce::Graphics& g)
{
    // While a request is under way its outcome is unknown, so the notice waits for the client's
    // thread to end.
    if (client->isThreadRunning() || sharedData->online)
        return;

    const auto area = getOfflineNoticeArea();
    const auto fill = findSkinColour (*this, backgroundColour).withAlpha ((juce::uint8) 230);
    g.setColour (fill);
    g.fillRoundedRectangle (area.toFloat(), 3.0f);

    // The dots go when the place is too narrow for them.
    const juce::Font font (14.0f);
    // One to four dots by the clock: 0 to 299 ms into the second gives one, 950 ms gives 950 / 300
    // = 3, plus one.
    const auto dots = juce::String::repeatedString (".", 1 + (int) (juce::Time::getMillisecondCounter() % 1000) / 300);
    auto text = dots + " Offline " + dots;
    if (font.getStringWidthFloat (text) > (float) area.getWidth() - 4.0f)
        text = "Offline";

    g.setColour (legibleOn (findSkinColour (*this, textColour), fill));
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred, 1, 1.0f);

    // Starting a running timer again would restart its countdown, and frequent repaints could then
    // hold off the tick.
    if (! isTimerRunning())
        startTimer (timerMs);
}

void SearchLayout::timerCallback()
{
    // Only the notice moves: the results beneath it stay as they are.
    repaint (getOfflineNoticeArea());

    // The repaint above keeps the dots moving: if the screen is still offline, painting starts the
    // timer again, and once online it stays stopped.
    if (! client->isThreadRunning())
        stopTimer();
}
