#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "core/Shared.h"
#include "support/FakeService.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

/** A tree of the type with the properties, in their order. */
inline juce::ValueTree treeOf (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree (type);
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);
    return tree;
}

/** The screens' tests: a fake service, the process's shared data with its
    user tree as the one requests read, and the skin as default look. */
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake.becomeTheService();
        shared = std::make_unique<juce::SharedResourcePointer<MySharedData>>();
        API_Adaptor::setServiceConfig (fake.config());
        API_Adaptor::setUserTree (user());
        skin = std::make_unique<ScopedDefaultSkin>();
    }

    void TearDown() override
    {
        user().removeAllProperties (nullptr);
        user().removeAllChildren (nullptr);
        skin.reset();
        shared.reset();
        API_Adaptor::setServiceConfig (AppConfig());
        settingsFolder.getChildFile ("Profile Image.jpeg").deleteFile();
        downloadsFolder.deleteRecursively();
    }

    MySharedData& data() { return *(*shared); }
    juce::ValueTree user() { return data().userData; }

    /** The signed-in account 7, as login leaves it. */
    void signIn (int id = 7)
    {
        user().setProperty ("email", "ana@example.com", nullptr)
              .setProperty ("id", id, nullptr)
              .setProperty ("userId", id, nullptr);
    }

    juce::String media (const juce::String& name) const { return fake.baseUrl() + "media/" + name; }

    /** Runs the message loop until the condition holds (5 s at most). */
    static bool waitFor (const std::function<bool()>& condition, int ms = 5000) { return pumpMessagesUntil (condition, ms); }

    /** A picture of the given size in a flat colour, encoded as PNG or JPEG. */
    static std::string encodedPicture (int w, int h, juce::Colour colour, bool png = true)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        if (png)
            juce::PNGImageFormat().writeImageToStream (image, out);
        else
            juce::JPEGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    static juce::File writeFile (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    FakeService fake;
    std::unique_ptr<juce::SharedResourcePointer<MySharedData>> shared;
    std::unique_ptr<ScopedDefaultSkin> skin;
};
