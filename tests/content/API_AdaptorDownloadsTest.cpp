/*
 * Checks where downloads are stored, which names and addresses are refused, and how transfers are
 * queued and counted. A result is kept for failures as well as successes, under the local file's
 * URL for a transfer that ran and under the address asked for when the client refused it. The
 * tests wait for that result and then look at the disk, where a file may appear only after a
 * complete transfer. The helper clears an old result first, so a second download of the same file
 * can be told from the first. Message pumping matters throughout, since results and changes arrive
 * through the message loop.
 */
#include "content/WebClientFixture.h"

namespace
{
    /** Starts a download into target and waits for its stored reply. */
    bool download (API_Adaptor& client, const juce::File& target, const std::function<void()>& start)
    {
        // A result left from an earlier try has a time other than 0 and would end the wait at
        // once. The retry of "NotFound" depends on this.
        client.removeResult (client.getResult (juce::URL (target)));
        start();
        // First the stored reply, then the end of the transfer, each with its own limit of ten
        // seconds. If the reply never comes, the second wait is skipped and the answer is false.
        return pumpMessagesUntil ([&] { return client.getResult (juce::URL (target)).timeMs != 0; }, 10000)
            && pumpMessagesUntil ([&] { return ! client.isDownloading(); }, 10000);
    }
}

TEST_F (WebClientTest, ADownloadLeavesAFileOnlyWhenItSucceeded)
{
    struct Case
    {
        const char* preset;
        FakeService::Reply reply;
        bool fileExpected;
    };

    // "Truncated" breaks off in the middle of its body, so a good start of the reply must not be
    // enough to keep a file. "Nice..Preset" has two dots inside its name, which is harmless and
    // must not be refused like a step to the parent folder.
    const Case cases[] = {
        { "Good",      FakeService::Reply::file ("<Preset name=\"Good\"/>"), true },
        { "NotFound",  FakeService::Reply::page (404, "<html>404 Not Found</html>"), false },
        { "Broken",    FakeService::Reply::page (500, "<html>Internal Server Error</html>"), false },
        { "Truncated", FakeService::Reply::cutShort (std::string (100000, 'x')), false },
        { "Nice..Preset", FakeService::Reply::file ("<Preset name=\"Nice..Preset\"/>"), true },
    };

    // The calls below pass "BV Fendril", yet the files belong in "Fendril": the prefix is dropped
    // from the folder name.
    const auto folder = presetsFolder.getChildFile ("Fendril");
    API_Adaptor client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        // Scripted before the download starts, and replaced for each case because all presets
        // share this path.
        fake.script ("presets/download_preset/", c.reply);

        const auto target = folder.getChildFile (juce::String (c.preset) + ".fx");
        ASSERT_TRUE (download (client, target, [&] { client.downloadPreset (c.preset, "BV Fendril"); }));

        const auto result = client.getResult (juce::URL (target));
        EXPECT_TRUE (result.url.toString (false).startsWith ("file"));
        // The text is the target's full path even when no file was written, so it alone does not
        // tell success from failure.
        EXPECT_EQ (result.text, target.getFullPathName());
        EXPECT_EQ (target.existsAsFile(), c.fileExpected);
        // The error property is what marks a failure; it must be there exactly when the file is
        // not.
        EXPECT_EQ (result.tree.hasProperty (API_Adaptor::downloadErrorKey), ! c.fileExpected);
        if (c.fileExpected)
        {
            EXPECT_EQ (target.loadFileAsString(), juce::String (c.reply.body));
        }
    }

    // Five downloads leave two files. The three failures must not leave a part of a file or an
    // empty one behind.
    EXPECT_EQ (filesBelow (folder), juce::StringArray ("Good.fx", "Nice..Preset.fx")) << "no partial or temporary files";

    // A failed download can be asked for again.
    fake.script ("presets/download_preset/", FakeService::Reply::file ("<Preset name=\"NotFound\"/>"));
    const auto retried = folder.getChildFile ("NotFound.fx");
    // The earlier failure must not be remembered as a reason to refuse, and the new reply must
    // replace the stored error.
    ASSERT_TRUE (download (client, retried, [&] { client.downloadPreset ("NotFound", "BV Fendril"); }));
    EXPECT_TRUE (retried.existsAsFile());

    // An existing file is never fetched again, and nothing is announced.
    ChangeCounter changes (client);
    pumpMessages (100); // messages of the downloads above
    // Messages still under way from the earlier downloads would be counted as well, so they are
    // let through first and the count starts again at 0.
    changes.count = 0;
    const auto before = fake.count();
    client.downloadPreset ("Good", "BV Fendril");
    // Checked right after the call, before any message runs, so a request that was queued and
    // quickly dealt with could not hide.
    EXPECT_EQ (client.requests.size(), 0);
    pumpMessages (150);
    EXPECT_EQ (fake.count(), before);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (WebClientTest, ARefusedDownloadLeavesNothing)
{
    juce::URL deadFile;
    {
        // The address is taken while this service runs. At the end of the block the service is
        // gone, so the later download meets a port where nobody answers.
        FakeService gone;
        deadFile = juce::URL (gone.baseUrl() + "media/clip.wav");
    }

    API_Adaptor client;
    const auto target = downloadsFolder.getChildFile ("clip.wav");
    // A refused connection must still store a result for the target, or this wait would run out.
    ASSERT_TRUE (download (client, target, [&] { client.downloadFile (deadFile); }));
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (filesBelow (downloadsFolder).isEmpty());
}

TEST_F (WebClientTest, NamesThatWouldLeaveTheirFolderAreRefused)
{
    // The names travel as parameters and not in the path, so the client has to check them when it
    // turns them into a folder and a file name.
    const auto preset = [] (const juce::String& name, const juce::String& product)
    {
        return API_Adaptor::endpoint ("presets/download_preset/").withParameter ("preset_name", name).withParameter ("product_name", product);
    };

    // Tells apart two kinds of refusal: a name that gives no local file at all, and a usable name
    // at an address that is not fetched.
    struct Case
    {
        juce::URL url;
        bool hasLocalFile;   // a name of ours, but an address the client will not fetch
    };

    // Escapes are decoded before a name is judged: %2E is a dot, %2F a slash, %5C a backslash, %7E
    // a tilde and %0A a line feed. "media/" has no name left after the slash. The last three have
    // usable names but lead to another server or use another scheme.
    const Case cases[] = {
        { at ("media/%2E%2E%2F%2E%2E%2Fevil.sh"), false },
        { at ("media/..%2Fevil"), false },
        { at ("media/%2e%2e"), false },
        { at ("media/.."), false },
        { at ("media/%7Eevil"), false },
        { at ("media/a%0Ab.wav"), false },
        { at ("media/a%5C..%5Cb.wav"), false },
        { at ("media/"), false },
        { preset ("../../../.bashrc", "Fendril"), false },
        { preset ("Pad", "../Other"), false },
        { preset ("a/b", "Fendril"), false },
        { preset ("../x", "SFZ"), false },
        { preset ("~root", "Fendril"), false },
        { juce::URL ("http://example.com/media/clip.wav"), true },
        { juce::URL ("file:///etc/passwd"), true },
        { juce::URL ("ftp://example.com/clip.wav"), true },
    };

    API_Adaptor client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url.toString (true));
        const auto local = API_Adaptor::getLocalFileFor (c.url);
        // A default File stands for no local place.
        EXPECT_EQ (local != juce::File(), c.hasLocalFile);
        if (local != juce::File())
        {
            EXPECT_TRUE (local.isAChildOf (userSupportFolder));
        }

        client.downloadFile (c.url);
        // A refused address must not enter the queue, not even for a moment.
        EXPECT_EQ (client.requests.size(), 0);
        EXPECT_FALSE (client.isDownloading());
    }

    // Each refused name is reported as a failed download under its own URL.
    pumpMessages (50);
    for (const auto& c : cases)
    {
        if (! c.hasLocalFile)
        {
            const auto reported = client.getResult (c.url);
            EXPECT_EQ (reported.tree[API_Adaptor::downloadErrorKey].toString(), "unsafe file name") << c.url.toString (true);
        }
    }

    // Refusals before anything is queued are reported the same way, each with its reason.
    struct Refusal { juce::URL url; juce::String target; const char* reason; };
    // The first target is an absolute path outside the program's folders, the second is relative,
    // and the third is a good place whose address is on another server. The reason tells which of
    // the two checks failed.
    const Refusal refusals[] = {
        { at ("media/x.wav"), juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x.wav").getFullPathName(), "unsafe file name" },
        { at ("media/y.wav"), "relative/y.wav", "unsafe file name" },
        { juce::URL ("http://example.com/media/z.wav"), downloadsFolder.getChildFile ("z.wav").getFullPathName(), "refused address" },
    };
    for (const auto& r : refusals)
    {
        // The result is read with no messages run in between, so the refusal is stored before the
        // call returns.
        client.queueDownload (r.url, r.target);
        EXPECT_EQ (client.getResult (r.url).tree[API_Adaptor::downloadErrorKey].toString(), r.reason) << r.url.toString (false);
    }
    EXPECT_EQ (client.requests.size(), 0) << "nothing refused is queued";

    pumpMessages (150);
    EXPECT_EQ (fake.count(), 0u);
}

TEST_F (WebClientTest, LocalPlacesOfDownloads)
{
    const auto market = [this] (const juce::String& name) { return at ("audio-market/clips/" + name); };
    const auto preset = [] (const juce::String& name, const juce::String& product)
    {
        // Without a product the parameter is left out altogether, which places the preset directly
        // in the presets folder.
        auto url = API_Adaptor::endpoint ("presets/download_preset/").withParameter ("preset_name", name);
        return product.isEmpty() ? url : url.withParameter ("product_name", product);
    };

    const auto api = downloadsFolder.getChildFile ("API");
    // The cases put files and links into this folder, so it has to be there first.
    api.createDirectory();

    struct Case
    {
        juce::URL url;
        juce::File expected;
        juce::StringArray onDisk; // files in the "API" folder for this case
        juce::StringArray linksOut; // links in the "API" folder to a file outside the downloads folder
    };

    // A full-quality file that leads out of the downloads folder is never taken for a preview.
    const auto outside = presetsFolder.getChildFile ("outside.wav");
    // The links need a real file to lead to; a dangling one could be passed over just for being
    // missing.
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("not a download");

    // For a market preview the ending "_p.mp3" is taken off and a full file is looked for:
    // "drum_p.mp3" gives "drum.wav" if present, and "drum.aiff" is preferred to "drum.mp3". With
    // none of them it stays "drum_p.mp3". The bare "_p.mp3" leaves no name, so ".wav" is not taken
    // for its full file. A link that leads outside is passed over and the search goes on, which is
    // how "kick.aiff" is found.
    const Case cases[] = {
        { preset ("Warm Pad", "Fendril"), presetsFolder.getChildFile ("Fendril/Warm Pad.fx"), {} },
        { preset ("Kit 1", "SFZ"), sampleBanksFolder.getChildFile ("Kit 1"), {} },
        { preset ("Loose", ""), presetsFolder.getChildFile ("Loose.fx"), {} },
        { at ("media/clip%20one.wav"), downloadsFolder.getChildFile ("clip one.wav"), {} },
        { at ("media/caf%C3%A9+2.wav"), downloadsFolder.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9 2.wav")), {} },
        { at ("media/caf%E9.wav"), downloadsFolder.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9.wav")), {} },   // Latin-1
        { at ("media/%EF%BB%BF"), {}, {} },   // a byte order mark alone: no name at all
        { market ("clip%20one.wav"), api.getChildFile ("clip one.wav"), {} },
        { market ("drum_p.mp3"), api.getChildFile ("drum.wav"), { "drum.wav", "drum.aiff" } },
        { market ("drum_p.mp3"), api.getChildFile ("drum.aiff"), { "drum.aiff", "drum.mp3" } },
        { market ("drum_p.mp3"), api.getChildFile ("drum_p.mp3"), {} },
        { market ("_p.mp3"), api.getChildFile ("_p.mp3"), { ".wav" } },
        { market ("kick_p.mp3"), api.getChildFile ("kick_p.mp3"), {}, { "kick.wav" } },
        { market ("kick_p.mp3"), api.getChildFile ("kick.aiff"), { "kick.aiff" }, { "kick.wav", "kick.aif" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url.toString (true));
        for (const auto& name : c.onDisk)
            api.getChildFile (name).replaceWithText ("x");
        // Without the link the case would pass for the wrong reason, so a failure to create it
        // ends the test.
        for (const auto& name : c.linksOut)
            ASSERT_TRUE (outside.createSymbolicLink (api.getChildFile (name), true));

        // Compared as text, so that no local place, an empty path, can be an expected value too.
        EXPECT_EQ (API_Adaptor::getLocalFileFor (c.url).getFullPathName(), c.expected.getFullPathName());

        for (const auto& name : c.onDisk)
            api.getChildFile (name).deleteFile();
        // Removes the link and not the file it leads to, which the next case uses again.
        for (const auto& name : c.linksOut)
            api.getChildFile (name).deleteFile();
    }
    outside.deleteFile();

    // In the strings themselves, doubled backslashes become single ones. Paths with single
    // separators, as in the next two lines, come back unchanged.
    EXPECT_EQ (API_Adaptor::toLocalPath ("a\\\\b\\\\c.wav"), "a\\b\\c.wav");
    EXPECT_EQ (API_Adaptor::toLocalPath ("/srv/x.wav"), "/srv/x.wav");
    EXPECT_EQ (API_Adaptor::toLocalPath ("C:\\x.wav"), "C:\\x.wav");

    API_Adaptor client;
    // Asked before and after the file is put there by hand, so the answer comes from the disk and
    // not from a download.
    EXPECT_FALSE (client.isCachedLocally (at ("media/cached.png")));
    downloadsFolder.getChildFile ("cached.png").replaceWithText ("png");
    EXPECT_TRUE (client.isCachedLocally (at ("media/cached.png")));
    EXPECT_FALSE (client.isCachedLocally (juce::URL ("not a web address")));
}

TEST_F (WebClientTest, DownloadProgressAndRunningState)
{
    API_Adaptor client;

    struct Case { juce::int64 done, total; int percent; };
    // The percentage is rounded down, so 2047 of 2048 is 99 and 100 is not shown early. A total of
    // 0 or -1 gives no share to work out and counts as 100.
    for (const auto& c : { Case { 512, 2048, 25 }, Case { 0, 0, 100 }, Case { 10, -1, 100 }, Case { 2047, 2048, 99 } })
    {
        client.progress (nullptr, c.done, c.total);
        EXPECT_EQ (client.getDownloadProgress(), c.percent) << c.done << "/" << c.total;
    }

    // More transfers than the client runs at once: the extra ones wait in the
    // queue, write nothing, and all arrive once transfers end.
    constexpr int count = API_Adaptor::maxDownloadTasks + 2;
    juce::Array<juce::File> targets;

    for (int i = 0; i < count; ++i)
    {
        auto reply = FakeService::Reply::file ("data " + std::to_string (i));
        // A held reply is kept back until release is called, so the transfers stay open while the
        // limit is checked.
        reply.held = true;
        fake.script ("files/f" + std::to_string (i) + ".bin", reply);

        const auto url = at ("files/f" + juce::String (i) + ".bin");
        // Worked out before the download starts, since the checks below need the place of a file
        // that does not exist yet.
        targets.add (API_Adaptor::getLocalFileFor (url));
        client.downloadFile (url);
    }

    EXPECT_TRUE (client.isDownloading());
    // The last one is still waiting in the queue, and that counts as downloading too.
    EXPECT_TRUE (client.isDownloading (targets.getLast().getFullPathName()));
    EXPECT_FALSE (client.isDownloading (downloadsFolder.getChildFile ("other.bin").getFullPathName()));

    ASSERT_TRUE (waitForRequests ((size_t) API_Adaptor::maxDownloadTasks, 20000));
    // The allowed transfers have all reached the service by now; the extra 350 ms would let one
    // too many show itself.
    pumpMessages (350);
    EXPECT_EQ (fake.count(), (size_t) API_Adaptor::maxDownloadTasks) << "no eleventh transfer";
    EXPECT_TRUE (client.isDownloading (targets.getLast().getFullPathName()));
    EXPECT_TRUE (filesBelow (downloadsFolder).isEmpty()) << "nothing written before a transfer has succeeded";

    fake.release();
    // As transfers end, the waiting ones have to start by themselves; nothing in the test asks for
    // them again.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! client.isDownloading(); }, 20000));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (targets[i].loadFileAsString(), "data " + juce::String (i));
    // One request per file: waiting in the queue must not cause a second one.
    EXPECT_EQ (fake.count(), (size_t) count);
}
