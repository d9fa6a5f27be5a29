/*
 * Follows the result that a search screen has focused and, when the load button is clicked, turns
 * it into a preset load, an opened clip or a download. A timer polls the focus and keeps
 * presetTree and the details box in step with it, while a click reads the focus afresh. Closing
 * runs in stages: windowClosed stops the polling and starts the teardown, and hasWoundDown turns
 * true once the details box and the search screen are both done.
 */
#include "screens/PresetBrowserLayout.h"

#include "content/API_Adaptor.h"
#include "core/InternalPlugin.h"
#include "editor/MessageWindow.h"
#include "editor/PaintHelpers.h"
#include "editor/SettingsWindow.h"
#include "platform/UrlPolicy.h"

namespace
{
    const juce::Identifier presetNameId ("preset_name"), presetNameAltId ("presetName"), nameId ("name"),
                           downloadLinkId ("download_link"), previewLinkId ("preview_link"), ownedId ("owned");

    constexpr int backgroundColour = 10000;
    constexpr int timerMs = 100;
}

PresetBrowserLayout::PresetBrowserLayout (InternalPlugin* p)
    : processor (p),
      searchLayout (p)
{
    addAndMakeVisible (loadButton);
    loadButton.setButtonText ("Load");
    loadButton.addListener (this);
    loadButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setEnabled (false);

    addAndMakeVisible (searchLayout);
    // A null processor is accepted: the mode button is then left off, and buttonClicked ignores
    // the load button.
    searchLayout.showModeButton = p != nullptr && p->showSearchModeButton;

    updateOpacity();
    setVisible (true);
    setSize (width, height);
    startTimer (timerMs);
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (false);
}

PresetBrowserLayout::~PresetBrowserLayout()
{
    stopTimer();
}

PresetBrowserLayout* PresetBrowserLayout::open (InternalPlugin& processor)
{
    auto* browser = new PresetBrowserLayout (&processor);
    SettingsWindow::openInSteps (processor.getName() + " Presets", browser, &processor);
    return browser;
}

juce::ValueTree PresetBrowserLayout::getFocusedResult() const
{
    // A focused tree with children wraps the result as its first child; one without children is
    // returned as it is.
    const auto focused = searchLayout.getFocusedTree();
    return focused.getNumChildren() > 0 ? focused.getChild (0) : focused;
}

void PresetBrowserLayout::makePropertiesBox()
{
    if (propertiesBox != nullptr)
        return;

    propertiesBox = std::make_unique<PropertiesBox> (presetTree);
    addChildComponent (*propertiesBox);
    // The load button takes its place from the box's bounds, so the layout runs again now that
    // there is a box.
    resized();
}

void PresetBrowserLayout::updateOpacity()
{
    // An opaque fill spares every repaint inside the browser the window's
    // drawing beneath it.
    setOpaque (findSkinColour (*this, backgroundColour).isOpaque());
}

void PresetBrowserLayout::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, backgroundColour));
}

// The fill colour may change with any of these three events. Were the opaque flag kept over a
// translucent fill, JUCE would not draw what lies behind it.
void PresetBrowserLayout::colourChanged()           { updateOpacity(); }
void PresetBrowserLayout::lookAndFeelChanged()      { updateOpacity(); }
void PresetBrowserLayout::parentHierarchyChanged()  { updateOpacity(); }

void PresetBrowserLayout::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 450 by 700 this gives 442 by 666 at (4, 30), leaving 4 pixels at the sides and below.
    searchLayout.setBounds (4, 30, w - 8, h - 34);

    juce::Rectangle<int> box;
    if (propertiesBox != nullptr)
    {
        propertiesBox->setVisible (false);
        box = propertiesBox->getBounds();
    }

    loadButton.setBounds (box.getX() + 4, h - 30, box.getWidth() - 8, 26);
    loadButton.toFront (false);
    loadButton.setAlwaysOnTop (true);
    loadButton.setVisible (false);
}

void PresetBrowserLayout::timerCallback()
{
    // Nothing to load until the table has focused a result.
    if (searchLayout.getFocusedTree().getNumChildren() == 0)
        return;

    const auto focused = getFocusedResult();
    // ValueTree equality compares the shared node, not the contents: another tree with equal
    // properties counts as a new result, and an edit inside the same tree does not.
    if (focused == presetTree)
        return;

    // Set before makePropertiesBox, which builds the box from presetTree.
    presetTree = focused;
    makePropertiesBox();
    propertiesBox->setItem (presetTree);
    loadButton.setEnabled (true);
}

void PresetBrowserLayout::windowClosed()
{
    // The timer stops first: a later tick that found a new focus would make the details box again,
    // and hasWoundDown would turn false.
    stopTimer();
    searchLayout.windDown();

    // The details box goes at a tick of its own, not in the destructor.
    if (propertiesBox != nullptr)
        boxRemoval.start ([this] { propertiesBox.reset(); return true; });
}

bool PresetBrowserLayout::hasWoundDown() const
{
    return propertiesBox == nullptr && searchLayout.hasWoundDown();
}

void PresetBrowserLayout::buttonClicked (juce::Button* button)
{
    if (button != &loadButton || processor == nullptr)
        return;

    const auto result = getFocusedResult();
    // Kinds other than presets and audio clips fall through both branches and do nothing.
    const auto kind = searchLayout.getClient().searchQuery.searchType;

    if (kind == SearchQuery::presets)
    {
        auto name = result[presetNameId].toString();
        if (name.isEmpty())
            name = result[presetNameAltId].toString();
        if (name.isEmpty())
            name = result[nameId].toString();

        // The first of the three name properties that is not empty wins. With none, nothing loads
        // and the browser stays visible.
        if (name.isNotEmpty())
        {
            processor->loadPresetByName (name);
            setVisible (false);
        }
        return;
    }

    if (kind == SearchQuery::audioClips && (result.hasProperty (downloadLinkId) || result.hasProperty (previewLinkId)))
    {
        // Links come from the store's replies: only addresses of the service policy become URLs.
        // A refused link is told of, and a failed download by the processor.
        const auto link = result[(bool) result[ownedId] ? downloadLinkId : previewLinkId].toString();
        const auto url = UrlPolicy::isAllowedServiceAddress (link) ? UrlPolicy::toUrl (link) : juce::URL();
        if (url.isEmpty())
        {
            showMessageWindow ("Cannot open this link");
            return;
        }

        // A clip already in its local file opens at once. Otherwise, also when the address yields
        // no local file, the processor's own client fetches it, so the download does not depend on
        // this browser.
        const auto file = API_Adaptor::getLocalFileFor (url);

        if (file == juce::File() || ! file.existsAsFile())
            processor->webClient.downloadFile (url);
        else
            processor->openFile (file.getFullPathName());
    }
}

void PresetBrowserLayout::mouseDown (const juce::MouseEvent&)
{
    setAlwaysOnTop (true);
    toFront (true);
}
