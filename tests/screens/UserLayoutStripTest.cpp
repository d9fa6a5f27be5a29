/*
 * Checks the strip that shows the signed-in user, or a single button when nobody is signed in. Its
 * state comes from the shared user data: the tests change that data or sign in and out, then read
 * the captions, bounds and visibility of the strip's children without telling the strip anything.
 * Texts are checked through the strip's own painting, apart from its children. The last test puts
 * the strip into an editor and clicks through its buttons in order: account page, sign out,
 * account window.
 */
#include "screens/AccountFixture.h"

#include "editor/AP_Editor.h"
#include "editor/EditorScene.h"
#include "screens/AccountUI.h"
#include "screens/UserLayoutStrip.h"
#include "support/DesktopInput.h"

using UserStrip = AccountTest;

namespace
{
    /** The strip's own painting, without its children. */
    int paintedByStrip (UserLayoutStrip& strip)
    {
        // Calling paint directly leaves the child components out, since JUCE draws those
        // separately. A result of 0 therefore means that the strip itself drew no text or
        // background.
        return countPaintedPixels (renderWith (strip.getWidth(), strip.getHeight(), [&] (juce::Graphics& g) { strip.paint (g); }));
    }
}

TEST_F (UserStrip, SignedOutItReadsLoginOnlyWithAStoredAddress)
{
    struct Case { const char* email; const char* caption; };
    // The local copy keeps the characters alive for the raw pointer that the case below takes from
    // it.
    const auto placeholder = shared->config.placeholderEmail;
    for (const auto& c : { Case { nullptr, "Sign Up" }, Case { "", "Sign Up" }, Case { placeholder.toRawUTF8(), "Sign Up" },
                           Case { "ana@example.com", "Login" } })
    {
        SCOPED_TRACE (c.email == nullptr ? "none" : c.email);
        // The address of the previous case is removed first; the case with a null pointer depends
        // on it, as it sets nothing itself.
        shared->userData.removeProperty ("email", nullptr);
        if (c.email != nullptr)
            shared->userData.setProperty ("email", c.email, nullptr);

        UserLayoutStrip strip;
        strip.setBounds (0, 0, 300, 50);
        EXPECT_EQ (strip.getMainButton().getButtonText(), c.caption);
        // The button is 20 high and centred in the strip: (50 - 20) / 2 = 15.
        EXPECT_EQ (strip.getMainButton().getBounds(), juce::Rectangle<int> (4, 15, 100, 20));
        EXPECT_FALSE (strip.getPicture().isVisible());
        EXPECT_FALSE (strip.getAccountPageButton().isVisible());
        EXPECT_EQ (paintedByStrip (strip), 0);
    }

    // Placed outside an editor, the button has no account window to open.
    UserLayoutStrip loose;
    loose.getMainButton().triggerClick();
    // triggerClick only posts the click, so messages have to run before a missing window means
    // anything.
    pumpMessages (20);
    EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());
}

TEST_F (UserStrip, SignedInItShowsTheUserAndFollowsSigningInAndOutElsewhere)
{
    // The strip is built while signed out and is not touched again before the checks, so it has to
    // notice the sign-in by itself.
    UserLayoutStrip strip;
    strip.setBounds (0, 0, 300, 50);
    saveSnapshot (renderInWindow (strip, 2.0f), "user-strip-signed-out");

    // The picture has one flat colour, so a single pixel is enough to tell later that it has been
    // loaded.
    const auto picture = cachePicture ("ana.png", juce::Colour (0xff2a6f97));
    fake.script ("registration/get_user_info/", FakeService::Reply::json (R"({"id": 7, "profile_image": ")" + picture.toStdString() + "\"}"));
    signIn (7, "Ana Lee");
    shared->userData.setProperty ("balance", 12.75, nullptr);

    EXPECT_EQ (strip.getMainButton().getButtonText(), "X");
    // The picture is 50 - 2 * 4 = 42 square. The buttons end 4 pixels before the right edge (275 +
    // 21 = 296) and stand one pixel apart: 4 + 21 + 1 = 26.
    EXPECT_EQ (strip.getPicture().getBounds(), juce::Rectangle<int> (4, 4, 42, 42));
    EXPECT_EQ (strip.getPicture().getUserId(), 7);
    EXPECT_EQ (strip.getMainButton().getBounds(), juce::Rectangle<int> (275, 4, 21, 21));
    EXPECT_EQ (strip.getAccountPageButton().getBounds(), juce::Rectangle<int> (275, 26, 21, 21));
    EXPECT_TRUE (strip.getAccountPageButton().isVisible());

    // Name and balance in the value column, right of the captions; the
    // user's picture on the left.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pixelAt (strip.getPicture().getImage(), 2, 2) == juce::Colour (0xff2a6f97); }, 5000));
    saveSnapshot (renderInWindow (strip, 2.0f), "user-strip-signed-in");
    const auto plain = renderWith (300, 50, [&] (juce::Graphics& g) { strip.paint (g); });
    // The column runs from x = 130 to 260, so it ends before the buttons at 275.
    const auto valueColumn = juce::Rectangle<int> (130, 4, 130, 42);
    EXPECT_GT (countPaintedPixels (plain, valueColumn), 1000);

    // Too small for texts: nothing painted, the buttons still there.
    for (const auto& size : { juce::Point<int> (99, 50), juce::Point<int> (300, 29) })
    {
        // One size is too narrow but high enough, the other too low but wide enough, so each limit
        // is tested without the other.
        strip.setSize (size.x, size.y);
        EXPECT_EQ (paintedByStrip (strip), 0) << size.toString();
        EXPECT_TRUE (strip.getMainButton().isVisible());
    }

    // The logout goes through the shared data, not the strip's button, and the strip has to follow
    // it at once.
    shared->logout();
    EXPECT_EQ (strip.getMainButton().getButtonText(), "Sign Up");
    EXPECT_FALSE (strip.getPicture().isVisible());
    EXPECT_TRUE (productSettingsKept());
}

TEST (UserStripBalance, IsCutToWholeUnits)
{
    // The fraction is dropped towards zero: 12.75 gives 12 and -3.9 gives -3, where rounding down
    // would give -4. NaN, infinity and 1.0e30 have no int value, and converting them directly
    // would be undefined behaviour, so they have to read "$0".
    struct Case { float balance; const char* text; };
    for (const auto& c : { Case { 12.75f, "$12" }, Case { 0.0f, "$0" }, Case { 0.99f, "$0" }, Case { -3.9f, "$-3" },
                           Case { 1234567.0f, "$1234567" }, Case { 1.0e30f, "$0" },
                           Case { std::numeric_limits<float>::quiet_NaN(), "$0" }, Case { std::numeric_limits<float>::infinity(), "$0" } })
        EXPECT_EQ (UserLayoutStrip::balanceText (c.balance), c.text) << c.balance;
}

TEST_F (UserStrip, ItsButtonsSignOutKeepingTheProductsOpenTheAccountPageAndTheAccountWindow)
{
    DesktopInput input;
    if (! hasDisplay() || ! input.isAvailable())
        GTEST_SKIP() << "needs the test display";

    // In an editor's top bar, over the product's panel.
    EditorScene scene;
    // Declared after the scene, the strip is destroyed before the bar that holds it.
    UserLayoutStrip strip;
    scene.bar().addAndMakeVisible (strip);
    strip.setBounds (200, 60, 300, 50);
    signIn (7, "Ana Lee");
    TestWindow window (*scene.editor);
    pumpMessages (50);

    // The account page goes to the browser as one plain argument.
    input.click (DesktopInput::centreOf (strip.getAccountPageButton()));
    const auto lines = launched (1);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], fake.baseUrl() + "customer/view");

    const auto file = shared->getUserDataFile();
    // The file is deleted first, so finding it again after the click proves that signing out wrote
    // it.
    file.deleteFile();
    input.click (DesktopInput::centreOf (strip.getMainButton()));
    EXPECT_FALSE (shared->isLoggedIn());
    EXPECT_FALSE (shared->userData.hasProperty ("email"));
    EXPECT_TRUE (productSettingsKept());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (strip.getMainButton().getButtonText(), "Sign Up");
    EXPECT_EQ (strip.getMainButton().getBounds(), juce::Rectangle<int> (4, 15, 100, 20));

    // Signed out, its button opens the account window of the editor's processor.
    input.click (DesktopInput::centreOf (strip.getMainButton()));
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! SettingsWindow::getOpenWindows().isEmpty(); }, 3000));
    auto* account = SettingsWindow::getOpenWindows().getFirst();
    EXPECT_EQ (account->getWindowTitle(), "My Account");
    EXPECT_NE (dynamic_cast<AccountUI*> (account->getContent()), nullptr);
    // The window is closed while the scene still exists, as it was opened for that editor's
    // processor.
    account->close();
    pumpMessages (20);
}
