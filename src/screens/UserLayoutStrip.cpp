/*
 * Draws the account strip: picture, user name and balance with two small buttons when signed in,
 * and a single login or sign-up button otherwise. The shared user data drives it: a property
 * change there updates the picture's account, then runs resized and repaints. resized does more
 * than layout, since it also sets the main button's text and what is visible, and buttonClicked
 * reads that text to decide what a click means. It must therefore run after each change of the
 * login state. paint in turn takes its measures from the bounds resized has set.
 */
#include "screens/UserLayoutStrip.h"

#include "content/API_Adaptor.h"
#include "editor/AP_Editor.h"
#include "editor/AP_Layout.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinIcons.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

#include <cmath>

namespace
{
    constexpr int inset = 4, signedOutButtonWidth = 100, signedOutButtonHeight = 20;
    constexpr float captionShare = 0.33f, valueShare = 0.66f;
    constexpr float boxDarkening = 0.55f, captionDarkening = 0.7f;
    constexpr float nameGold = 0.2f, balanceGold = 0.4f, lightThemeBalanceBrightness = 0.2f;
    constexpr float captionFontHeight = 12.0f, valueFontHeight = 14.0f;
    const juce::Colour gold (0xffffd700);

    juce::Colour scaledBrightness (juce::Colour c, float factor)
    {
        // Scales the brightness and leaves hue, saturation and alpha alone: 0.8 with factor 0.55
        // gives 0.44. The cap keeps the result in range for factors above 1.
        return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
    }
}

UserLayoutStrip::UserLayoutStrip()
    : userTree (sharedData->userData)
{
    // Added hidden, as is the account page button; the resized call at the end of the constructor
    // shows both if someone is signed in.
    addChildComponent (picture);

    addAndMakeVisible (mainButton);
    mainButton.addListener (this);

    if (auto* skin = StyleSheet::getDefault())
    {
        const auto icon = skin->getIcon (SkinIcons::person).createCopy();
        accountPageButton.setImages (icon.get());
    }
    accountPageButton.setTooltip ("Open your account page");
    addChildComponent (accountPageButton);
    accountPageButton.addListener (this);

    userTree.addListener (this);
    resized();
}

UserLayoutStrip::~UserLayoutStrip()
{
    userTree.removeListener (this);
    mainButton.removeListener (this);
    accountPageButton.removeListener (this);
}

//==============================================================================
juce::String UserLayoutStrip::balanceText (float balance)
{
    // Whole units only; a value no account can hold reads as none.
    constexpr double largest = 1.0e15;
    const auto whole = std::trunc ((double) balance);
    // Truncation drops the cents towards zero, so 12.99 reads "$12" and -3.7 reads "$-3".
    // Infinity, NaN and sizes from 1.0e15 up become "$0", because converting a double that does
    // not fit into an int64 is undefined.
    const auto shown = std::isfinite (whole) && std::abs (whole) < largest ? (juce::int64) whole : (juce::int64) 0;
    return "$" + juce::String (shown);
}

juce::URL UserLayoutStrip::accountPage()
{
    return API_Adaptor::endpoint ("customer/view");
}

//==============================================================================
void UserLayoutStrip::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Runs for a change of any property; setUserId returns at once for the id already shown, so
    // repeated calls ask the service for nothing new.
    if (sharedData->isLoggedIn())
        picture.setUserId (sharedData->getUserId());

    resized();
    repaint();
}

void UserLayoutStrip::buttonClicked (juce::Button* button)
{
    if (button == &accountPageButton)
    {
        // An argument to the browser, never a shell command; web pages only.
        launcher->openUrl (accountPage());
        return;
    }

    if (button != &mainButton)
        return;

    // The text is the button's state: "X" is set by resized for a signed-in user and means log
    // out. Changing it there without changing it here would send the click to the account screen.
    if (mainButton.getButtonText() != "X")
    {
        if (auto* bar = findParentComponentOfClass<AP_Layout>())
            bar->openAccountScreen();
        return;
    }

    // Only the account goes; the products' settings stay in the user file.
    sharedData->logout();
    sharedData->saveUserData();
    // Called by hand so that the button leaves its "X" state as soon as the login is gone.
    resized();
    repaint();
}

//==============================================================================
void UserLayoutStrip::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (! sharedData->isLoggedIn())
    {
        const auto email = sharedData->getUserEmail().trim();
        // The configured placeholder address counts as no email, whatever its case, and leads to
        // "Sign Up"; another address means a known user, so "Login".
        const auto hasEmail = email.isNotEmpty() && ! email.equalsIgnoreCase (sharedData->config.placeholderEmail);
        mainButton.setButtonText (hasEmail ? "Login" : "Sign Up");
        // Always in one place, at the left and centred in height: left where
        // the signed-in "X" stood, it would hang out of the strip's right edge.
        mainButton.setBounds (inset, juce::jmax (0, (h - signedOutButtonHeight) / 2), signedOutButtonWidth, signedOutButtonHeight);
        picture.setVisible (false);
        accountPageButton.setVisible (false);
        return;
    }

    picture.setBounds (inset, inset, h - 2 * inset, h - 2 * inset);
    picture.setVisible (true);
    mainButton.setButtonText ("X");

    // Each button is half the picture's height. At 300 x 48, s = 40 / 2 = 20, so both stand at x =
    // 296 - 20 = 276, the "X" from y = 4 to 24 and the account button from 25 to 45.
    const auto s = (float) (h - 2 * inset) / 2.0f;
    mainButton.setBounds ((int) ((float) (w - inset) - s), inset, (int) s, (int) s);
    accountPageButton.setBounds ((int) ((float) (w - inset) - s), h / 2 + 1, mainButton.getWidth(), (int) s);
    accountPageButton.setVisible (true);
    picture.repaint();
}

void UserLayoutStrip::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < minimumTextWidth || h < minimumTextHeight || ! sharedData->isLoggedIn())
        return;

    const auto name = sharedData->getUserName();
    const auto balance = balanceText (sharedData->getUserBalance());

    const auto r = (float) (h - 2 * inset) / 2.0f;
    const auto x0 = (float) (picture.getRight() + 2);
    // The width left for text between the picture and the buttons. At 300 x 48 it is 300 - 8 - 40
    // - 20 = 232, starting at x0 = 44 + 2 = 46. Below 5 nothing is drawn.
    const auto e = (float) (w - 2 * inset - picture.getWidth() - mainButton.getWidth());
    if (e < 5.0f)
        return;

    const auto text = findSkinColour (*this, SkinPalette::textColourId);
    const auto box = scaledBrightness (findSkinColour (*this, SkinPalette::controlColourId), boxDarkening);
    const auto caption = scaledBrightness (text, captionDarkening);
    const auto y2 = r + 5.0f;

    auto fillBox = [&] (float x, float y, float width)
    {
        g.setColour (box);
        g.fillRect ((int) x, (int) y, (int) width, (int) (r - 1.0f));
    };

    auto drawIn = [&] (const juce::String& s, float x, float y, float width, juce::Justification justification)
    {
        g.drawText (s, (int) x, (int) y, (int) width, (int) (r - 8.0f), justification, true);
    };

    // Captions.
    fillBox (x0, (float) inset, captionShare * e);
    fillBox (x0, y2, captionShare * e);
    g.setColour (caption);
    g.setFont (juce::Font (captionFontHeight, juce::Font::italic));
    // The text may run past its caption box, since it is given nearly the whole width; the value
    // boxes are filled later and cover what reaches under them.
    drawIn ("user ", x0 + 4.0f, 8.0f, e - 8.0f, juce::Justification::centredLeft);
    drawIn ("balance", x0 + 4.0f, y2 + 4.0f, e - 8.0f, juce::Justification::centredLeft);

    // Values, when there is room for them.
    const auto v = valueShare * e;
    // Reached when the text width is below about 22.7 (15 / 0.66); the strip then shows captions
    // without values.
    if (v < 15.0f)
        return;

    // Starts 2 pixels after the caption box. With a text width of 232 that is 46 + 76.56 + 2 =
    // 124.56, and the value box of 153.12 - 4 ends near 273, short of the buttons at 276.
    const auto x1 = x0 + captionShare * e + 2.0f;
    g.setFont (juce::Font (valueFontHeight, juce::Font::plain));

    fillBox (x1, (float) inset, v - 4.0f);
    g.setColour (text.interpolatedWith (gold, nameGold));
    drawIn (name, x1 + 4.0f, 8.0f, v - 12.0f, juce::Justification::centredRight);

    fillBox (x1, y2, v - 4.0f);
    // On a light theme the balance is set to a fixed low brightness instead of being tinted with
    // gold, which would stand out poorly on a pale box.
    g.setColour (AP_Editor::isLightTheme() ? text.withBrightness (lightThemeBalanceBrightness)
                                           : text.interpolatedWith (gold, balanceGold));
    drawIn (balance, x1 + 4.0f, y2 + 4.0f, v - 12.0f, juce::Justification::centredRight);
}
