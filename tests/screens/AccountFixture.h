#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/MessageWindow.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "editor/SkinPalette.h"
#include "platform/ExternalLauncher.h"
#include "support/FakeService.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

/** The account screens against their own fake service, with the process's
    shared data holding a settings child of this product (which signing in
    and out must keep) and a recording stand-in for the browser. */
class AccountTest : public ::testing::Test
{
protected:
    AccountTest()
    {
        auto& user = shared->userData;
        user.removeAllProperties (nullptr);
        user.removeAllChildren (nullptr);
        shared->getProductTree().setProperty ("width", 900, nullptr);
        shared->lastDirectory = juce::File();
        API_Adaptor::setUserTree (user);
        API_Adaptor::setServiceConfig (fake.config());
    }

    ~AccountTest() override
    {
        for (auto* w : SettingsWindow::getOpenWindows())
            w->close();
        for (auto* s : Screen::getOpenScreens())
            delete s;
        pumpMessages (20);

        API_Adaptor::setServiceConfig (AppConfig());
    }

    /** Signs a user in as the service's records describe them. */
    void signIn (int id = 7, const juce::String& name = "Tester")
    {
        juce::ValueTree reply ("response");
        reply.setProperty ("id", id, nullptr)
             .setProperty ("userId", id, nullptr)
             .setProperty ("email", "user@example.com", nullptr)
             .setProperty ("name", name, nullptr)
             .setProperty ("balance", 25, nullptr);
        shared->mergeUserData (reply);
    }

    /** The lines the stand-in browser was started with, once it has run. */
    juce::StringArray launched (int expectedLines = 1) { return browserStandIn.launched (expectedLines); }

    /** The pictures of the service's usual news, already in the download
        cache, so that their boxes show them at once. */
    void cacheNewsPictures()
    {
        const std::pair<const char*, juce::uint32> pictures[] = {
            { "news.png", 0xff2a6f97 }, { "nightdrive.png", 0xff3d2c5e }, { "fair.png", 0xff7a4f1d } };

        for (const auto& [name, argb] : pictures)
            cachePicture (name, juce::Colour (argb));
    }

    /** A picture of the service's media folder, already in the download
        cache; returns its address. */
    juce::String cachePicture (const juce::String& name, juce::Colour colour)
    {
        const auto address = fake.baseUrl() + "media/" + name;
        const auto file = API_Adaptor::getLocalFileFor (juce::URL (address));
        file.getParentDirectory().createDirectory();

        juce::Image image (juce::Image::RGB, 120, 120, true);
        {
            juce::Graphics g (image);
            g.fillAll (colour);
            g.setColour (colour.brighter (0.8f));
            g.fillEllipse (25.0f, 25.0f, 70.0f, 70.0f);
        }

        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return address;
    }

    /** The component as the account window shows it: over the window's own
        background, not on transparency. */
    static juce::Image renderInWindow (juce::Component& c, float scale = 1.0f)
    {
        return renderWith (juce::roundToInt ((float) c.getWidth() * scale), juce::roundToInt ((float) c.getHeight() * scale), [&] (juce::Graphics& g)
        {
            g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (SkinPalette::backgroundColourId));
            g.addTransform (juce::AffineTransform::scale (scale));
            c.paintEntireComponent (g, true);
        });
    }

    bool productSettingsKept()
    {
        return (int) shared->getProductTree()["width"] == 900;
    }

    FakeService fake;
    bool configured = (fake.becomeTheService(), true);
    juce::SharedResourcePointer<MySharedData> shared;
    ScopedDefaultSkin skin;
    RecordingLauncher browserStandIn;
};
