/*
 * Shows either the sign-in form or the section list with its page, a choice made in one place,
 * resized(). Change messages from the form, the list and the pages that broadcast arrive in
 * changeListenerCallback, which lays out again from the shared login state and the list's selected
 * row. That row number indexes both the pages and the labels, so the two must keep the same order.
 */
#include "screens/AccountUI.h"

#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/SettingsWindow.h"
#include "editor/SkinPalette.h"
#include "screens/NewsList.h"
#include "screens/SearchLayout.h"
#include "screens/UserProfileLayout.h"

namespace
{
    constexpr int initialWidth = 400, initialHeight = 300;
    constexpr int sideX = 20, sideWidth = 200;
    constexpr int formY = 140, formHeightCut = 100;
    constexpr int selectorY = 50, selectorHeightCut = 70;
    constexpr int pageX = 250, pageY = 40, pageWidthCut = 260, pageHeightCut = 40, viewportHeightCut = 50;
}

AccountUI::AccountUI (InternalPlugin* p)
    : processor (p)
{
    addAndMakeVisible (selector);
    addAndMakeVisible (loginForm);

    // The pages must exist before setSize below, since that runs resized(), which picks the page
    // to show from them.
    createPages();

    addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (true, false);

    selector.addChangeListener (this);
    loginForm.addChangeListener (this);

    setRepaintsOnMouseActivity (true);
    setSize (initialWidth, initialHeight);
}

AccountUI::~AccountUI()
{
    // Not every page has to be a broadcaster; the cast skips those that are not, just as
    // createPages does when it adds the listener.
    for (auto* page : pages)
        if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (page))
            broadcaster->removeChangeListener (this);

    selector.removeChangeListener (this);
    loginForm.removeChangeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

SettingsWindow* AccountUI::open (InternalPlugin* processor)
{
    return SettingsWindow::open ("My Account", new AccountUI (processor), processor);
}

void AccountUI::createPages()
{
    // The order is that of SectionSelector::labels: row 0 is NEWS, row 1 MY ACCOUNT, row 2 LATEST
    // PRESETS.
    pages.add (new NewsList());
    pages.add (new UserProfileLayout());
    pages.add (new SearchLayout (processor));

    for (auto* page : pages)
        if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (page))
            broadcaster->addChangeListener (this);
}

//==============================================================================
void AccountUI::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, SkinPalette::backgroundColourId));
}

void AccountUI::resized()
{
    // Any other size is put back to the fixed one. The change runs resized() once more from inside
    // this call, and there the size already matches, so it goes no deeper.
    setSize (fixedWidth, fixedHeight);

    const auto w = getWidth(), h = getHeight();
    const auto signedIn = sharedData->isLoggedIn();

    loginForm.setVisible (! signedIn);
    selector.setVisible (signedIn);

    loginForm.setBounds (sideX, formY, sideWidth, h - formHeightCut);
    selector.setBounds (sideX, selectorY, sideWidth, h - selectorHeightCut);

    if (auto* page = pages[selector.getSelectedRow()]; page != nullptr && signedIn)
    {
        // Passing false leaves the page owned by the pages array; the viewport would otherwise
        // delete it when another section is chosen.
        if (viewport.getViewedComponent() != page)
            viewport.setViewedComponent (page, false);

        // The page is taller than the viewport, so the vertical scroll bar
        // always shows: the page takes the width beside it, or its right
        // edge (prices, buttons) would lie under the bar.
        const auto pageHeight = h - pageHeightCut, viewportHeight = h - viewportHeightCut;
        // With a height of 422 the page is 382 high and the viewport 372, so the bar's thickness
        // comes off the page's 380 pixels of width.
        const auto besideBar = pageHeight > viewportHeight ? viewport.getScrollBarThickness() : 0;
        page->setBounds (0, 0, w - pageWidthCut - besideBar, pageHeight);
        page->setVisible (true);
        viewport.setBounds (pageX, pageY, w - pageWidthCut, viewportHeight);
    }

    viewport.setVisible (signedIn);
}

void AccountUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Which broadcaster called does not matter: the layout is worked out from the current state,
    // so messages that were merged into one lose nothing.
    resized();
    repaint();
    selector.repaint();
}

//==============================================================================
const char* const AccountUI::SectionSelector::labels[numRows] = { "NEWS", "MY ACCOUNT", "LATEST PRESETS" };

void AccountUI::SectionSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto rowHeight = getHeight() / numRows;
    if (rowHeight <= 0)
        return;

    // The last pixel rows below three whole rows still belong to the last one.
    selectRow (e.getPosition().y / rowHeight);
}

void AccountUI::SectionSelector::selectRow (int row)
{
    // At its laid-out height of 352 each row is 117 high, so a click at y 351 gives row 3, which
    // is brought back to 2.
    selectedRow = juce::jlimit (0, numRows - 1, row);
    repaint();
    // The message is delivered later, so listeners ask getSelectedRow, which already has the new
    // row.
    sendChangeMessage();
    repaint();
}

void AccountUI::SectionSelector::paint (juce::Graphics& g)
{
    // The same whole-number division as in mouseDown, so that a click lands on the row drawn under
    // it.
    const auto w = getWidth(), rowHeight = getHeight() / numRows;
    constexpr int markX = 4, textX = 24;
    constexpr float markThickness = 10.0f, fontHeight = 17.0f;

    g.setFont (juce::Font (fontHeight, juce::Font::plain));

    for (int row = 0; row < numRows; ++row)
    {
        const auto y = row * rowHeight;
        const auto selected = row == selectedRow;

        if (selected)
        {
            g.setColour (findSkinColour (*this, SkinPalette::controlColourId).withAlpha ((juce::uint8) 128));
            g.fillRect (markX, y, w, rowHeight);
            g.setColour (findSkinColour (*this, SkinPalette::accentColourId));
            // The line is centred on x 4 and 10 thick, so it spans -1 to 9 and the component's
            // edge clips the first pixel.
            g.drawLine ((float) markX, (float) y, (float) markX, (float) (y + rowHeight), markThickness);
        }

        g.setColour (findSkinColour (*this, selected ? SkinPalette::accentColourId : SkinPalette::textColourId));
        g.drawText (labels[row], textX, y, w, rowHeight, juce::Justification::centredLeft, true);
    }
}
