/*
 * Drives an image box through its public calls and checks which picture it holds, where that came
 * from and what it paints. A test puts a picture in the download cache or scripts it on the fake
 * service, gives the box an address, then reads pixels back from a rendered copy. Cached files are
 * expected to show as soon as the address is set, while downloads arrive through the message
 * thread, so those tests have to pump messages first. The box has two pictures to look at, the
 * source and the scaled display copy, and an invalid one means there is nothing to show.
 */
#include "editor/PaintHelpers.h"
#include "screens/ImageBox.h"
#include "screens/ScreenReplies.h"
#include "screens/ScreenFixture.h"

#include <filesystem>

namespace
{
    class ImageBoxes : public ScreenTest
    {
    protected:
        // Counts only requests whose path starts with "media/": rfind with position 0 can match
        // nowhere but at the start, so "media/a.png" counts and "x/media/a.png" does not.
        size_t mediaRequests() const
        {
            size_t n = 0;
            for (const auto& r : fake.requests())
                n += r.path.rfind ("media/", 0) == 0 ? 1u : 0u;
            return n;
        }
    };

    // Each pair differs by at least 144 in one channel (green and blue: 0x40 against 0xd0), far
    // beyond the tolerances of 12 and 20 the pictures are compared with.
    const juce::Colour red (0xffd02020), green (0xff20b040), blue (0xff2050d0);
}

TEST_F (ImageBoxes, ANewBoxPaintsItsPanelOnlyAndNoDots)
{
    ImageBox box;
    box.setSize (120, 60);
    const auto picture = renderComponent (box);

    EXPECT_FALSE (box.getClient().isThreadRunning());
    EXPECT_TRUE (coloursNear (pixelAt (picture, 100, 50), findSkinColour (box, 10001), 12)) << hex (pixelAt (picture, 100, 50));
    EXPECT_EQ (fake.count(), 0u);
}

TEST_F (ImageBoxes, BoxesWithoutAPictureShareOneBlankAndRescaleNothingAtAnySize)
{
    // A page makes many boxes at once on the message thread: one that has
    // no picture yet costs no pixels of its own, whatever its size.
    ImageBox first, second;
    for (const auto& size : { juce::Point<int> (134, 134), juce::Point<int> (1, 1), juce::Point<int> (366, 150), juce::Point<int> (2000, 900) })
    {
        SCOPED_TRACE (size.toString());
        first.setSize (size.x, size.y);
        // Width and height are swapped, so at 366 x 150 the second box is 150 x 366: the two still
        // have to share one picture of 400 x 80, which follows neither size.
        second.setSize (size.y, size.x);

        EXPECT_FALSE (first.getDisplayImage().isValid());
        EXPECT_FALSE (second.getDisplayImage().isValid());
        ASSERT_TRUE (first.getImage().isValid());
        EXPECT_EQ (first.getImage().getBounds(), juce::Rectangle<int> (400, 80));
        // Comparing juce::Image objects asks whether they refer to the same pixel data, not
        // whether the pixels look alike, so two equal blanks made separately would fail here.
        EXPECT_TRUE (first.getImage() == second.getImage()) << "one blank picture for every box";
    }

    // It draws nothing: the panel shows, as before.
    first.setSize (120, 60);
    const auto picture = renderComponent (first);
    EXPECT_TRUE (coloursNear (pixelAt (picture, 60, 50), findSkinColour (first, 10001), 12)) << hex (pixelAt (picture, 60, 50));
}

TEST_F (ImageBoxes, ACachedPictureShowsAtOnceWithoutADownload)
{
    const auto url = media ("cached.png");
    writeFile (API_Adaptor::getLocalFileFor (juce::URL (url)), encodedPicture (40, 40, red));

    ImageBox box;
    box.setSize (40, 40);
    box.setImageUrl (url);

    // No messages have been pumped yet, so the file must have been read inside setImageUrl itself.
    ASSERT_TRUE (box.getImage().isValid());
    EXPECT_TRUE (coloursNear (pixelAt (renderComponent (box), 30, 30), red, 12));
    // Gives a download that should not have been started the time to reach the service before the
    // requests are counted.
    pumpMessages (100);
    EXPECT_EQ (mediaRequests(), 0u);
}

TEST_F (ImageBoxes, AMissingPictureIsDownloadedAndShownWhenItArrives)
{
    fake.script ("media/news.png", FakeService::Reply::file (encodedPicture (50, 50, green)));

    ImageBox box;
    box.setSize (50, 50);
    box.setImageUrl (media ("news.png"));
    // The blank of a new box is valid, so it must have given way to an invalid picture by now. The
    // wait below relies on this: valid then means that the download has arrived.
    EXPECT_FALSE (box.getImage().isValid());

    ASSERT_TRUE (waitFor ([&] { return box.getImage().isValid(); }));
    EXPECT_TRUE (coloursNear (pixelAt (renderComponent (box), 40, 40), green, 12));
    EXPECT_TRUE (API_Adaptor::getLocalFileFor (juce::URL (media ("news.png"))).existsAsFile());
    EXPECT_EQ (box.getClient().getNumResults(), 0) << "the finished download is taken from the list";
    saveSnapshot (renderComponent (box), "ImageBox_downloaded");
}

TEST_F (ImageBoxes, ALateDownloadOfAnEarlierAddressNeverReplacesTheCurrentPicture)
{
    auto slow = FakeService::Reply::file (encodedPicture (30, 30, red));
    slow.held = true;
    fake.script ("media/old.png", slow);
    writeFile (API_Adaptor::getLocalFileFor (juce::URL (media ("new.png"))), encodedPicture (30, 30, blue));

    ImageBox box;
    box.setSize (30, 30);
    box.setImageUrl (media ("old.png"));
    // The old download must be under way before the address changes. Otherwise it might never
    // start, and the test would pass without a late arrival.
    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("media/old.png").empty(); }));

    box.setImageUrl (media ("new.png"));
    fake.release();
    // The file on disk proves that the old download finished. The pumping after it lets the box
    // hear of that, which is the moment when red could wrongly replace blue.
    ASSERT_TRUE (waitFor ([&] { return API_Adaptor::getLocalFileFor (juce::URL (media ("old.png"))).existsAsFile(); }));
    pumpMessages (200);

    EXPECT_TRUE (coloursNear (pixelAt (box.getImage(), 10, 10), blue, 12)) << hex (pixelAt (box.getImage(), 10, 10));
}

TEST_F (ImageBoxes, FinishedDownloadsThatAreNoPicturesStayInTheList)
{
    ImageBox box;
    const auto gif = downloadsFolder.getChildFile ("anim.gif");
    writeFile (gif, "GIF89a");
    box.getClient().storeResult (juce::URL (gif), gif.getFullPathName());
    // Calls the listeners before it returns, so the box has already dealt with the result when the
    // checks run. A picture it had asked for would be taken from the list, leaving 0 as in the
    // download test; this one must stay for whoever else wants it.
    box.getClient().sendSynchronousChangeMessage();

    EXPECT_EQ (box.getClient().getNumResults(), 1);
    EXPECT_EQ (pixelAt (box.getImage(), 10, 10).getAlpha(), 0) << "still the blank picture";
}

TEST_F (ImageBoxes, TextsThatAreNoAllowedWebAddressReadNoFileAndFetchNothing)
{
    // Pictures that would show if they were read: one beside the settings,
    // one in the download cache named by its path rather than its address.
    const auto local = writeFile (settingsFolder.getChildFile ("local picture.png"), encodedPicture (20, 20, red));
    const auto cached = writeFile (API_Adaptor::getLocalFileFor (juce::URL (media ("cached.png"))), encodedPicture (20, 20, red));

    const juce::String texts[] = {
        local.getFullPathName(),
        cached.getFullPathName(),
        "file://" + local.getFullPathName(),
        "/etc/passwd",
        "relative/name.png",
        "C:\\p\\a.png",
        "javascript:alert(1)",
        "http://pictures.example/a.png",   // plain HTTP away from this machine
        "https://www.example/%2E%2E",       // a name that cannot be a file of ours
        "https://www.example/a%2Fb.png",
        "https://www.example/a.png?x=%FF",  // an escape that is no text
    };

    ImageBox box;
    box.setSize (20, 20);

    for (const auto& text : texts)
    {
        // Starts each round from a picture that shows, so the invalid one afterwards proves that
        // the refused text cleared the box and did not merely leave it empty. It comes from the
        // cache and adds no request to the counts below.
        box.setImageUrl (media ("cached.png"));
        ASSERT_TRUE (box.getImage().isValid());

        box.setImageUrl (text);
        EXPECT_FALSE (box.getImage().isValid()) << text;
        EXPECT_FALSE (box.getDisplayImage().isValid()) << text;
    }

    pumpMessages (200);
    EXPECT_EQ (mediaRequests(), 0u);
    EXPECT_EQ (fake.count(), 0u);
    // Several of the refused texts name a.png, so a file of that name would betray a fetch.
    EXPECT_FALSE (downloadsFolder.getChildFile ("a.png").exists());
}

TEST_F (ImageBoxes, AFileLargerThanAnyPictureIsNotRead)
{
    // A real picture followed by (sparse) zeros, past what a 4096 x 4096
    // picture could need: read whole, it would show.
    const auto file = writeFile (API_Adaptor::getLocalFileFor (juce::URL (media ("padded.png"))), encodedPicture (8, 8, green));
    ImageBox box;
    box.setSize (8, 8);
    box.setImageUrl (media ("padded.png"));
    ASSERT_TRUE (box.getImage().isValid()) << "the picture itself decodes";

    // Growing the file appends zeros and keeps the valid picture at its start, so only the size
    // can be the reason to refuse it. 4096 x 4096 pixels at 4 bytes each are 64 MiB, and 66 MiB is
    // just past that.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), 66u * 1024 * 1024);
    // Drops the picture that was decoded above, so that the next call starts from an empty box and
    // cannot pass for a repeat of the address already shown.
    box.setImageUrl ({});
    box.setImageUrl (media ("padded.png"));
    EXPECT_FALSE (box.getImage().isValid());
    file.deleteFile();
}

TEST_F (ImageBoxes, PicturesThatDoNotDecodeOrDeclareHugeSizesLeaveTheBoxEmpty)
{
    ImageBox box;
    box.setSize (20, 20);

    // A valid PNG header that declares 100000 x 100000 pixels, then junk.
    auto bomb = encodedPicture (1, 1, red);
    bomb[18] = bomb[22] = (char) 0x86;
    bomb[19] = bomb[23] = (char) 0xa0;
    bomb[16] = bomb[20] = bomb[17] = bomb[21] = 0;

    // The first entry spells out its pair type because auto deduces the list's element type from
    // it; the bare braces after it are then converted to that type.
    const auto cases = { std::pair<const char*, std::string> { "bomb.png", bomb },
                         { "junk.png", std::string ("not a picture at all") },
                         { "empty.jpg", std::string() } };

    for (const auto& [name, bytes] : cases)
    {
        writeFile (API_Adaptor::getLocalFileFor (juce::URL (media (name))), bytes);
        box.setImageUrl (media (name));
        EXPECT_FALSE (box.getImage().isValid()) << name;
        EXPECT_FALSE (box.getDisplayImage().isValid()) << name;
        // Nothing is compared here: painting a box whose picture failed to load just has to get
        // through.
        renderComponent (box);
    }
}

TEST_F (ImageBoxes, PicturesAreScaledSoTheirShorterSideFitsAndTiled)
{
    struct Case { int boxW, boxH, picW, picH, displayW, displayH; };
    // The first picture keeps its 200 x 100 and runs over the right edge of the box, the second
    // fills half of its box and repeats, and the third grows fourfold from 20 x 10 to fit exactly,
    // so neither pixel check below applies to it.
    for (const auto& c : { Case { 100, 100, 200, 100, 200, 100 }, Case { 200, 100, 100, 100, 100, 100 }, Case { 80, 40, 20, 10, 80, 40 } })
    {
        juce::Image picture (juce::Image::RGB, c.picW, c.picH, true);
        // The red left and blue right halves tell where a painted pixel came from. In the first
        // case x = 95 is red only if the picture starts at the left edge; centred, it would show
        // column 145, which is blue. In the second, x = 105 is column 5 of the next copy and so
        // red, while a stretched picture would be blue there.
        picture.clear ({ 0, 0, c.picW / 2, c.picH }, red);
        picture.clear ({ c.picW / 2, 0, c.picW - c.picW / 2, c.picH }, blue);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (picture, png);
        const auto address = media ("scaled" + juce::String (c.boxW) + ".png");
        writeFile (API_Adaptor::getLocalFileFor (juce::URL (address)),
                   std::string (static_cast<const char*> (png.getData()), png.getDataSize()));

        ImageBox box;
        box.setSize (c.boxW, c.boxH);
        box.setImageUrl (address);

        EXPECT_EQ (box.getDisplayImage().getWidth(), c.displayW);
        EXPECT_EQ (box.getDisplayImage().getHeight(), c.displayH);

        const auto shown = renderComponent (box);
        if (c.displayW > c.boxW)
        {
            EXPECT_TRUE (coloursNear (pixelAt (shown, c.boxW - 5, c.boxH / 2), red, 20)) << "the left part shows";
        }
        if (c.displayW < c.boxW)
        {
            EXPECT_TRUE (coloursNear (pixelAt (shown, c.displayW + 5, c.boxH / 2), red, 20)) << "the picture repeats";
        }
    }
}

TEST_F (ImageBoxes, LoadingDotsFollowTheClock)
{
    // The values sit on both sides of each change and fit two dots plus ms / 334 in whole numbers:
    // 333 gives 0 more, 334 and 667 give 1, 668 and 999 give 2.
    const std::pair<int, const char*> cases[] = { { 0, ".." }, { 333, ".." }, { 334, "..." }, { 667, "..." }, { 668, "...." }, { 999, "...." } };
    for (const auto& [ms, dots] : cases)
        EXPECT_EQ (ImageBox::loadingDots (ms), juce::String (dots)) << ms;
}

TEST_F (ImageBoxes, DotsShowOnlyWhileTheClientsWorkerRuns)
{
    auto held = FakeService::Reply::json ("{}");
    held.held = true;
    fake.script ("held/", held);

    ImageBox box;
    box.setSize (160, 60);
    const auto panel = findSkinColour (box, 10001);
    // Counts the pixels in the 60 x 30 area from (50, 10) that differ clearly from the panel
    // colour, which is where the dots are expected.
    const auto inkIn = [&] (const juce::Image& picture)
    {
        int n = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 50; x < 110; ++x)
                n += coloursNear (pixelAt (picture, x, y), panel, 40) ? 0 : 1;
        return n;
    };

    // A file path is no web address, so this leaves the box without a picture and fetches nothing.
    // What is painted over the panel can then only be the dots.
    box.setImageUrl (settingsFolder.getChildFile ("not there.png").getFullPathName());
    // Any request on the box's own client keeps its worker running, and the held reply keeps it
    // there until release(), long enough to render the waiting state.
    box.getClient().enqueue (juce::URL (fake.baseUrl() + "held/"), API_Adaptor::formPostKind, {});
    ASSERT_TRUE (waitFor ([&] { return ! fake.requestsTo ("held/").empty(); }));
    ASSERT_TRUE (box.getClient().isThreadRunning());
    const auto waiting = renderComponent (box);
    saveSnapshot (waiting, "ImageBox_loading");

    fake.release();
    ASSERT_TRUE (waitFor ([&] { return ! box.getClient().isThreadRunning(); }));
    const auto idle = renderComponent (box);

    // Between two and four dots show, depending on the clock when the box was painted, so the
    // lower bound is loose. Without a worker there must be no ink at all.
    EXPECT_GT (inkIn (waiting), 5);
    EXPECT_EQ (inkIn (idle), 0);
}
