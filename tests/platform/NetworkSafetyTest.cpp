#include "core/Shared.h"
#include "platform/ExternalLauncher.h"
#include "platform/SafeFileNames.h"
#include "platform/UrlPolicy.h"

#include <gtest/gtest.h>

TEST (UrlPolicy, ServiceAddresses)
{
    struct Case
    {
        const char* url;
        bool service;  // may the web client talk to it
        bool webPage;  // may the browser be asked to open it
    };

    const Case cases[] = {
        { "https://api.brevilon.example/v1/", true, true },
        { "HTTPS://API.example:8443/x", true, true },
        { "http://127.0.0.1:8080/api/", true, true },
        { "http://localhost/api/", true, true },
        { "http://[::1]:9000/api/", true, true },
        { "http://api.brevilon.example/", false, true },
        { "http://127.0.0.2/", false, true },
        { "http://127.0.0.1.evil.example/", false, true },
        { "http://localhost@evil.example/", false, false },
        { "https://user:secret@api.example/", false, false },
        { "http://127.0.0.1:80x/", false, false },
        { "https://api.example/a b", false, false },
        { "https://api.example/a\nb", false, false },
        { "file:///etc/passwd", false, false },
        { "ftp://files.example/x", false, false },
        { "javascript:alert(1)", false, false },
        { "presets/get_presets/", false, false },
        { "https:///nohost", false, false },
        { "", false, false },
        // Escapes in the query and fragment must stand for text (juce::URL decodes
        // them); a file name in the path may escape Latin-1 bytes.
        { "https://api.example/caf%E9.wav", true, true },
        { "https://api.example/x?name=caf%C3%A9&b=%2B", true, true },
        { "https://api.example/x?name=caf%E9", false, false },
        { "https://api.example/x?caf%E9=1", false, false },
        { "https://api.example/x?a=%C3&b=%A9", false, false },
        { "https://api.example/x#%FF", false, false },
        { "https://api.example/x?a=%00&b=%FF", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (UrlPolicy::isAllowedServiceAddress (juce::String (c.url)), c.service) << c.url;
        EXPECT_EQ (UrlPolicy::isWebPageAddress (c.url), c.webPage) << c.url;
    }
}

TEST (UrlPolicy, OnlyAddressesWithTextEscapesBecomeURLs)
{
    const auto url = UrlPolicy::toUrl ("https://api.example/get?name=caf%C3%A9&x=a+b#top");
    EXPECT_EQ (url.getParameterNames(), juce::StringArray ("name", "x"));
    EXPECT_EQ (url.getParameterValues(), juce::StringArray (juce::String::fromUTF8 ("caf\xc3\xa9"), "a b"));

    for (const auto* text : { "https://api.example/get?name=caf%E9", "https://api.example/get#%80", "https://api.example/get?%F0%9F%98" })
    {
        EXPECT_FALSE (UrlPolicy::hasTextEscapes (text)) << text;
        EXPECT_TRUE (UrlPolicy::toUrl (text).isEmpty()) << text;
    }

    EXPECT_TRUE (UrlPolicy::hasTextEscapes ("https://api.example/caf%E9.wav?%zz=%4"));
}

TEST (SafeFileNames, OnlyPlainNamesInsideTheirFolder)
{
    struct Case
    {
        const char* name;
        bool plain;
    };

    const Case cases[] = {
        { "Warm Pad.fx", true },
        { "clip one_p.mp3", true },
        { "Nice..Preset.fx", true },
        { "..fx", true },
        { "a~b", true },
        { "..", false },
        { ".", false },
        { "...", false },
        { "", false },
        { "a/b", false },
        { "a\\b", false },
        { "/etc/passwd", false },
        { "~", false },
        { "~root", false },
        { "a\nb", false },
        { "tab\there", false },
        { ".hidden", true },
    };

    const auto folder = juce::File::createTempFile ("names");
    for (const auto& c : cases)
    {
        EXPECT_EQ (SafeFileNames::isPlainName (c.name), c.plain) << c.name;
        const auto child = SafeFileNames::childInside (folder, c.name);
        EXPECT_EQ (child != juce::File(), c.plain) << c.name;
    }

    EXPECT_FALSE (SafeFileNames::isPlainName (juce::String::repeatedString ("x", 256)));

    // A symbolic link inside the folder that points out of it is refused.
    folder.createDirectory();
    const auto outside = juce::File::createTempFile ("outside");
    outside.createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("link"), true));
    EXPECT_EQ (SafeFileNames::childInside (folder, "link"), juce::File());
    folder.deleteRecursively();
    outside.deleteRecursively();
}

TEST (ExternalLauncher, HandsOverOnlyWebPagesAndOurFilesAsPlainArguments)
{
    ExternalLauncher launcher ("touch");

    const auto tricky = juce::URL (R"(https://www.brevilon.example/a?q=$(touch pwned)&r="; rm -rf ~; ")");
    EXPECT_EQ (launcher.argumentsForUrl (tricky), juce::StringArray ("touch", tricky.toString (true)));
    EXPECT_TRUE (launcher.argumentsForUrl (juce::URL ("file:///etc/passwd")).isEmpty());
    EXPECT_TRUE (launcher.argumentsForUrl (juce::URL ("javascript:alert(1)")).isEmpty());
    EXPECT_FALSE (launcher.openUrl (juce::URL ("ftp://x/y")));

    userSupportFolder.createDirectory();
    const auto ours = userSupportFolder.getChildFile (R"x(notes "$(touch pwned)"; x.txt)x");
    ASSERT_TRUE (ours.replaceWithText ("notes"));
    EXPECT_TRUE (launcher.argumentsForFile (juce::File ("/etc/passwd"), userSupportFolder).isEmpty());
    EXPECT_TRUE (launcher.argumentsForFile (userSupportFolder.getChildFile ("missing.txt"), userSupportFolder).isEmpty());

    // The program really runs with the name as one argument: touch moves its
    // modification time, and no shell ever sees the text.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    ours.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
    ASSERT_TRUE (launcher.openFile (ours));

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (ours.getLastModificationTime().getYear() == 2001 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_GT (ours.getLastModificationTime().getYear(), 2001);
    EXPECT_FALSE (cwd.getChildFile ("pwned").exists());
    EXPECT_FALSE (userSupportFolder.getChildFile ("pwned").exists());
}

TEST (ExternalLauncher, ALauncherWithoutAProgramRevealsWithTheDefaultOne)
{
    userSupportFolder.createDirectory();
    const auto file = userSupportFolder.getChildFile ("installer.run");
    ASSERT_TRUE (file.replaceWithText ("x"));

    ExternalLauncher::setDefaultProgram ("true");
    ExternalLauncher launcher;
    EXPECT_EQ (launcher.argumentsForReveal (file, userSupportFolder), juce::StringArray ("true", userSupportFolder.getFullPathName()));
    EXPECT_TRUE (launcher.revealFile (file, userSupportFolder));
    ExternalLauncher::setDefaultProgram ("xdg-open");
    file.deleteFile();
}
