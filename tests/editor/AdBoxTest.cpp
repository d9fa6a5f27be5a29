/*
 * Checks when an advert box appears over an editor, what it then shows and when it goes. Three
 * inputs decide this: the reply scripted on the fake service, the image file in the download
 * cache, and the draw that replaces the random one. A test sets them up first, then creates a box
 * and pumps messages until the box has decided or deleted itself. The service configuration, the
 * draw and the cached file outlive a test object, so the fixture sets them at the start and resets
 * them at the end.
 */
#include "editor/AdBox.h"
#include "editor/EditorScene.h"
#include "support/FakeService.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

// The advert over the editor, against the fake service, with the draw forced.
namespace
{
    class AdvertTest : public ::testing::Test
    {
    protected:
        AdvertTest()
        {
            // Clients read the service configuration from this static setting, so it must point at
            // the fake before a test creates a client or a box.
            API_Adaptor::setServiceConfig (fake.config());
            // A draw of 0.99 shows the box, while 0.95 and 0.5 do not, so tests get a visible box
            // unless they set another draw.
            setDraw (0.99f);
            // A file left by an earlier run would count as cached and spoil the cases that expect
            // a download.
            imageFile().deleteFile();
        }

        ~AdvertTest() override
        {
            // A failed ASSERT leaves the test at once, possibly with a box still alive. Such boxes
            // are deleted here, in the destructor's body, while the fake service, shared data and
            // skin below still exist.
            for (auto* box : AdBox::getLiveBoxes())
                delete box;
            AdBox::chanceSource = [] { return juce::Random::getSystemRandom().nextFloat(); };
            imageFile().deleteFile();
            API_Adaptor::setServiceConfig (AppConfig());
        }

        // The lambda holds its own copy of the value, so the draw stays fixed after this returns,
        // until the next call or the destructor replaces it.
        static void setDraw (float draw) { AdBox::chanceSource = [draw] { return draw; }; }

        /** An 8-bit grey PNG of that size, all black: 8000 x 8000 pixels
            compress into about 62 KB. */
        static juce::MemoryBlock blackPng (int width, int height)
        {
            juce::MemoryOutputStream pixels;
            {
                // The inner scope matters: the compressor writes out its last data when it is
                // destroyed, and the bytes in "pixels" are a complete zlib stream only after that.
                juce::GZIPCompressorOutputStream zlib (pixels, 9);
                // A PNG row is one filter byte followed by the pixels, here one byte each. All
                // zeros therefore mean "no filter" and black; a row 8000 pixels wide takes 8001
                // bytes.
                const juce::HeapBlock<char> row ((size_t) width + 1, true);
                for (int y = 0; y < height; ++y)
                    zlib.write (row, (size_t) width + 1);
            }

            juce::MemoryOutputStream png;
            const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
            png.write (signature, sizeof (signature));

            // Writes one PNG chunk: length, type, data, checksum. Type and data are first joined
            // in "body" because the checksum covers both, while the length counts the data alone.
            const auto chunk = [&png] (const char* type, const void* data, size_t size)
            {
                juce::MemoryOutputStream body;
                body.write (type, 4);
                body.write (data, size);
                png.writeIntBigEndian ((int) size);
                png.write (body.getData(), body.getDataSize());
                png.writeIntBigEndian ((int) crc32 (static_cast<const juce::uint8*> (body.getData()), body.getDataSize()));
            };

            juce::MemoryOutputStream header;
            header.writeIntBigEndian (width);
            header.writeIntBigEndian (height);
            // Bit depth 8, then colour type 0 for grey, and zeros for compression, filter and
            // interlace. With the two 4-byte sizes before them they make the 13 bytes an IHDR
            // chunk must have.
            const juce::uint8 greyEightBits[] = { 8, 0, 0, 0, 0 };
            header.write (greyEightBits, sizeof (greyEightBits));

            chunk ("IHDR", header.getData(), header.getDataSize());
            chunk ("IDAT", pixels.getData(), pixels.getDataSize());
            chunk ("IEND", nullptr, 0);
            return png.getMemoryBlock();
        }

        // The CRC-32 that PNG asks for, worked out bit by bit without a table. A decoder may
        // reject a chunk whose checksum is wrong, and a size test would then fail for the wrong
        // reason.
        static juce::uint32 crc32 (const juce::uint8* data, size_t size)
        {
            juce::uint32 crc = 0xffffffff;
            for (size_t i = 0; i < size; ++i)
            {
                crc ^= data[i];
                // The subtraction turns the lowest bit into a mask: 1 gives all ones, so the
                // polynomial is mixed in, and 0 gives zero, so the value is just shifted.
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
            }
            return ~crc;
        }

        // The replies name this address and imageFile() maps the same one to its place in the
        // cache, so a file put there is the one the box looks for.
        juce::String imageAddress() const { return fake.baseUrl() + "media/ad.png"; }
        juce::File imageFile() const      { return API_Adaptor::getLocalFileFor (juce::URL (imageAddress())); }

        /** The advert image in the download cache: a dark scene with a light disc. */
        void cacheImage() const
        {
            juce::Image image (juce::Image::RGB, 500, 300, true);
            {
                // The scope ends the drawing context before the image is read back for writing.
                juce::Graphics g (image);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d3b4f), 0.0f, 0.0f, juce::Colour (0xff4f2a1d), 500.0f, 300.0f, false));
                g.fillAll();
                g.setColour (juce::Colour (0xffe8d8a0));
                g.fillEllipse (300.0f, 60.0f, 120.0f, 120.0f);
            }
            // The stream cannot create its file in a folder that does not exist, and the cache
            // folder may not be there yet.
            imageFile().getParentDirectory().createDirectory();
            juce::FileOutputStream out (imageFile());
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        /** Serves an advert with these properties besides "image_url". */
        void serveAdvert (const juce::String& extraMembers)
        {
            // The extra members are pasted in as raw JSON, so they must start with a comma or be
            // empty: (, "headline": "Big") gives {"image_url": "...", "headline": "Big"}.
            fake.script ("marketing/get_plugin_ad/",
                         FakeService::Reply::json (("{\"image_url\": \"" + imageAddress() + "\"" + extraMembers + "}").toStdString()));
        }

        /** A new box over the component, once it has taken its reply; null when it went. */
        AdBox* boxOver (juce::Component& editor)
        {
            // The box may delete itself while messages run, so it is watched through a pointer
            // that turns null, and that is tested before hasDecided() is called. A box that is
            // returned belongs to the test, which deletes it unless Close or the end of its editor
            // does so.
            juce::Component::SafePointer<AdBox> box (new AdBox (editor));
            pumpMessagesUntil ([&] { return box == nullptr || box->hasDecided(); }, 5000);
            return box.getComponent();
        }

        // The members are built before the constructor's body runs, which is why the body can
        // already ask the fake for its configuration.
        FakeService fake;
        juce::SharedResourcePointer<MySharedData> shared;
        ScopedDefaultSkin skin;
        RecordingLauncher browser;
    };
}

TEST_F (AdvertTest, FetchPluginAdReadsTheReplyAndQueuesAnImageNotCachedYet)
{
    serveAdvert (R"(, "headline": "Fendril 8.28", "view_link": "https://www.example/fendril")");
    API_Adaptor client;
    const auto reply = client.fetchPluginAd();
    EXPECT_EQ (reply.getType().toString(), "response");
    EXPECT_EQ (reply["headline"].toString(), "Fendril 8.28");
    ASSERT_EQ (fake.requestsTo ("marketing/get_plugin_ad/").size(), 1u);
    EXPECT_TRUE (fake.requestsTo ("marketing/get_plugin_ad/")[0].fields.empty());
    // The reply comes back from the call itself, but the image arrives later, so messages are
    // pumped until the cache has it.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return client.isCachedLocally (juce::URL (imageAddress())); }, 5000));
    EXPECT_TRUE (client.getResult (API_Adaptor::advertAddress()).url.isEmpty()) << "the advert is neither stored nor announced";

    // Not JSON, or no service: an empty tree and nothing downloaded.
    fake.script ("marketing/get_plugin_ad/", FakeService::Reply::page (200, "<html>ad</html>"));
    // The page comes with status 200, so it is the body that makes the reply unusable, not a
    // failed request.
    EXPECT_EQ (client.fetchPluginAd().getNumProperties(), 0);
    API_Adaptor::setServiceConfig (AppConfig());
    EXPECT_EQ (client.fetchPluginAd().getNumProperties(), 0);
}

TEST_F (AdvertTest, AShownBoxCoversTheEditorWithImageCaptionLinksAndClose)
{
    // The image must be in the cache before the box is made; without it the box would just
    // download the image and go.
    cacheImage();
    serveAdvert (R"(, "headline": "Night Drive: twenty dark sweeps", "download_link": "https://www.example/get", "view_link": "https://www.example/read")");

    juce::Component editor;
    editor.setSize (508, 346);
    auto* box = boxOver (editor);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &editor);
    EXPECT_TRUE (box->isVisible() && box->isAlwaysOnTop());
    EXPECT_EQ (box->getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (box->adImage.isValid());
    EXPECT_EQ (box->headline, "Night Drive: twenty dark sweeps");

    // The row is measured from the right and bottom edges: at 508 x 346 Close starts at x 408, the
    // download link at 308 and the other link at 208, all at y 316. At 762 x 519 Close moves to
    // 662, 489.
    const auto w = 508, h = 346;
    ASSERT_TRUE (box->downloadLink != nullptr && box->readMoreLink != nullptr);
    EXPECT_EQ (box->closeButton.getBounds(), juce::Rectangle<int> (w - 100, h - 30, 60, 25));
    EXPECT_EQ (box->downloadLink->getBounds(), juce::Rectangle<int> (w - 200, h - 30, 100, 25));
    EXPECT_EQ (box->readMoreLink->getBounds(), juce::Rectangle<int> (w - 300, h - 30, 100, 25));

    // The editor's new size is the box's, and the row moves with it.
    editor.setSize (762, 519);
    EXPECT_EQ (box->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (box->closeButton.getBounds(), juce::Rectangle<int> (662, 489, 60, 25));

    // A link hands its https address to the browser stand-in as one argument.
    box->downloadLink->triggerClick();
    EXPECT_EQ (browser.launched(), juce::StringArray ("https://www.example/get"));

    // "Close" deletes the box at once.
    juce::Component::SafePointer<AdBox> watch (box);
    box->closeButton.triggerClick();
    // triggerClick() posts the click as a message, so the box goes only while messages are pumped.
    // "box" dangles from then on, and "watch" is read instead.
    pumpMessages (20);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_TRUE (AdBox::getLiveBoxes().isEmpty());
}

// Only https pages become links: a reply's address never reaches a shell or names a program.
TEST_F (AdvertTest, LinksAreMadeOnlyForHttpsAddresses)
{
    cacheImage();
    struct Case { const char* address; bool link; };
    const Case cases[] = {
        { "https://www.example/read", true },
        { "http://www.example/read", false },
        { "$(touch /tmp/fendril-advert)", false },
        { "\"; touch /tmp/fendril-advert; \"", false },
        { "/usr/bin/xterm", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "", false },
    };

    juce::Component editor;
    editor.setSize (500, 300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        // JSON::toString quotes and escapes the address, so the case that contains quotation marks
        // reaches the box as one string instead of breaking the reply.
        serveAdvert (", \"view_link\": " + juce::JSON::toString (juce::var (c.address)));
        auto* box = boxOver (editor);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->readMoreLink != nullptr, c.link);
        // No reply here has a "download_link", so the other link moves up into its place: 500 -
        // 200 = 300 across and 300 - 30 = 270 down.
        EXPECT_EQ (box->downloadLink, nullptr);
        if (box->readMoreLink != nullptr)
        {
            EXPECT_EQ (box->readMoreLink->getBounds(), juce::Rectangle<int> (300, 270, 100, 25)) << "next to Close";
        }
        delete box;
    }
}

// The image is decoded only for a box that shows, on a worker, and only
// when its file declares no more than 4096 pixels a side: a 62 KB file may
// declare 8000 x 8000 pixels, a quarter of a gigabyte once decoded.
TEST_F (AdvertTest, TheAdvertImageIsDecodedOnAWorkerThreadOnlyWhenShownAndWithinItsSize)
{
    serveAdvert (R"(, "headline": "Big")");
    juce::Component editor;
    editor.setSize (500, 300);

    struct Case { int width, height; bool shows; };
    // The limit holds for each side, not for the area: 4097 x 2 is a mere 8194 pixels and is still
    // refused, while 4096 on either side is accepted.
    for (const auto& c : { Case { 8000, 8000, false }, Case { 4097, 2, false }, Case { 2, 4097, false },
                           Case { 4096, 2, true }, Case { 2, 4096, true } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        imageFile().getParentDirectory().createDirectory();
        const auto png = blackPng (c.width, c.height);
        ASSERT_TRUE (imageFile().replaceWithData (png.getData(), png.getSize()));

        auto* box = boxOver (editor);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->adImage.isValid(), c.shows);
        EXPECT_EQ (box->getParentComponent() == &editor, c.shows);
        if (c.shows)
        {
            EXPECT_EQ (box->adImage.getBounds(), juce::Rectangle<int> (c.width, c.height));
        }
        // A box that does not show may delete itself once messages run, so none are pumped between
        // boxOver() and this line, which would otherwise delete it twice.
        delete box;
    }

    // A draw that does not show the box decodes nothing.
    cacheImage();
    // The image is valid and cached this time, so the draw alone keeps the box from showing.
    setDraw (0.5f);
    auto* hidden = boxOver (editor);
    ASSERT_NE (hidden, nullptr);
    EXPECT_FALSE (hidden->adImage.isValid());
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    delete hidden;
}

// A box that does not show goes once its client is done; one that shows goes with its editor.
TEST_F (AdvertTest, BoxesLiveOnlyAsLongAsTheyAreNeeded)
{
    serveAdvert (R"(, "headline": "Later")");
    juce::Component editor;
    editor.setSize (500, 300);

    struct Case { const char* what; bool cached; float draw; };
    for (const auto& c : { Case { "image not cached: downloads it, then goes", false, 0.99f },
                           Case { "a draw of exactly 0.95 does not show", true, 0.95f },
                           Case { "no advert at all", false, 0.99f } })
    {
        SCOPED_TRACE (c.what);
        // A scripted reply serves later requests too, as the advert above does for the first two
        // cases. The empty reply therefore comes last, and a new advert is scripted after the
        // loop.
        if (juce::String (c.what).startsWith ("no advert"))
            fake.script ("marketing/get_plugin_ad/", FakeService::Reply::json ("{}"));
        imageFile().deleteFile();
        if (c.cached)
            cacheImage();
        setDraw (c.draw);

        // boxOver() would return as soon as the box has decided; here the wait is for its
        // deletion.
        juce::Component::SafePointer<AdBox> box (new AdBox (editor));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return box == nullptr; }, 8000));
        EXPECT_EQ (editor.getNumChildComponents(), 0);
        // The file is there when the test cached it or the box downloaded it. With no advert there
        // is no address to download from, so it must be missing.
        EXPECT_EQ (imageFile().existsAsFile(), c.cached || ! juce::String (c.what).startsWith ("no advert"));
    }

    // A shown box goes with the editor it covers.
    serveAdvert (R"(, "headline": "Now")");
    cacheImage();
    setDraw (0.99f);
    auto covered = std::make_unique<juce::Component>();
    covered->setSize (500, 300);
    juce::Component::SafePointer<AdBox> shown (boxOver (*covered));
    ASSERT_NE (shown.getComponent(), nullptr);
    ASSERT_EQ (shown->getParentComponent(), covered.get());
    // A JUCE component does not delete its children, so the box has to notice the end of its
    // editor and go by itself.
    covered.reset();
    pumpMessages (20);
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_TRUE (AdBox::getLiveBoxes().isEmpty());
}

// The product's editor as a host opens it, with the advert over it.
TEST_F (AdvertTest, TheProductsEditorShowsTheAdvertOverItself)
{
    // Service, image and reply are ready before the scene is built, because the product's editor
    // creates its own box; the test makes none.
    fake.becomeTheService();
    cacheImage();
    serveAdvert (R"(, "headline": "Night Drive: twenty presets for slow, dark sweeps", "download_link": "https://www.example/get", "view_link": "https://www.example/read")");

    EditorScene scene;
    // A box exists for a while before it is shown, so the wait is for one that has a parent. The
    // size is tested first so that an empty list is not indexed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return AdBox::getLiveBoxes().size() == 1 && AdBox::getLiveBoxes()[0]->getParentComponent() != nullptr; }, 5000));
    auto* box = AdBox::getLiveBoxes()[0];
    EXPECT_EQ (box->getParentComponent(), scene.editor.get());
    EXPECT_EQ (box->getBounds(), scene.editor->getLocalBounds());
    saveSnapshot (renderComponent (*scene.editor, 2.0f), "advert-over-editor");

    box->closeButton.triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (AdBox::getLiveBoxes().isEmpty());
    saveSnapshot (renderComponent (*scene.editor, 1.0f), "advert-closed");
}
