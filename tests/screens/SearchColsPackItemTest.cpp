/*
 * Runs pack cards and the column that holds them against a scripted service, following what a card
 * shows, fetches, buys and uploads. A test builds a pack tree, hands it to a card or column,
 * triggers a button, drop or paint, and pumps the message loop until the request, file or message
 * window it expects turns up. Replies are scripted before the card that asks for them is made,
 * because an image link can be fetched without a paint. Account, configuration and web client are
 * shared data, so they are set through the fixture and cleared after the test. The last two tests
 * step the loop by hand to watch a column fill.
 */
#include "content/LibraryManager.h"
#include "screens/SearchColsPackItem.h"
#include "screens/ScreenFixture.h"
#include "editor/MessageWindow.h"

#include <limits>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// One pack card of the result columns, against the fake store.
namespace
{
    class PackItems : public ScreenTest
    {
    protected:
        void TearDown() override
        {
            // Must come before the base TearDown, which releases the shared data that data()
            // dereferences. The list is cleared by hand because the shared object lives on if
            // anything else still holds it, and the next test would then start with a developer
            // account.
            data().config.developerAccounts.clear();
            ScreenTest::TearDown();
        }

        // The extra properties are set after the defaults, so one with the same key replaces it: {
        // "price", 4.99 } gives a pack at 4.99 instead of 4. Without a "producer", the pack counts
        // as a preset pack in the tests below.
        juce::ValueTree storePack (std::initializer_list<std::pair<const char*, juce::var>> extra = {})
        {
            auto pack = treeOf ("pack", { { "name", "Night Drive" }, { "id", 5 }, { "price", 4 }, { "preset_count", 20 } });
            for (const auto& [key, value] : extra)
                pack.setProperty (key, value, nullptr);
            return pack;
        }

        // The listed address must equal the email that signIn stores, as this match is what makes
        // the account a developer's.
        void becomeDeveloper()
        {
            signIn();
            data().config.developerAccounts = { "ana@example.com" };
        }

        size_t mediaRequests() const
        {
            size_t n = 0;
            // Searching backwards from position 0 can only match at the start, so "media/" further
            // along a path is not counted.
            for (const auto& r : fake.requests())
                n += r.path.rfind ("media/", 0) == 0 ? 1u : 0u;
            return n;
        }

        // Asks the adaptor where a link's download lands, so that the tests do not repeat its
        // naming rule.
        static juce::File localFileOf (const juce::String& url) { return API_Adaptor::getLocalFileFor (juce::URL (url)); }
    };
}

TEST_F (PackItems, ButtonsSitAtTheFootOfTheSquareAndPseudoPacksOfferNone)
{
    // "top" is the expected y of the buttons for a card of height h. At height 60 it is 66, below
    // the card's own bottom edge, so the buttons of a low card lie outside it.
    struct Case { const char* name; int h; int top; bool buttons; };
    for (const auto& c : { Case { "Night Drive", 120, 96, true }, Case { "Night Drive", 60, 66, true },
                           Case { "All", 120, 96, false }, Case { "User", 60, 66, false } })
    {
        SearchCols::PackColumn::PackItem item (treeOf ("pack", { { "name", c.name }, { "id", 5 } }));
        item.setSize (120, c.h);

        // The three buttons are 20 wide and start 35 apart, at 15, 50 and 85. The last ends at
        // 105, which leaves the same 15 pixel margin on the right of a 120 wide card.
        EXPECT_EQ (item.getViewButton().getBounds(), juce::Rectangle<int> (15, c.top, 20, 20)) << c.name << " " << c.h;
        EXPECT_EQ (item.getDownloadButton().getBounds(), juce::Rectangle<int> (50, c.top, 20, 20));
        EXPECT_EQ (item.getBuyButton().getBounds(), juce::Rectangle<int> (85, c.top, 20, 20));
        EXPECT_EQ (item.getViewButton().isVisible(), c.buttons) << c.name;
        EXPECT_EQ (item.getBuyButton().isVisible(), c.buttons) << c.name;

        // The card is painted before its download button is checked, here and with the installer
        // below, so both checks see the state after a paint.
        renderComponent (item);
        EXPECT_FALSE (item.getDownloadButton().isVisible()) << "no installer, no download button";
    }

    SearchCols::PackColumn::PackItem withInstaller (storePack ({ { "installer_link_win", media ("nd.zip") } }));
    withInstaller.setSize (120, 120);
    renderComponent (withInstaller);
    EXPECT_TRUE (withInstaller.getDownloadButton().isVisible());
}

TEST_F (PackItems, PricesShowTheirWholePartAndTheNameFallsBackToPackName)
{
    // The price the service sent, with its cents; what is no finite, non-negative amount shows nothing.
    const std::pair<juce::var, const char*> prices[] = {
        { 0, "FREE" }, { 12, "$12" }, { 4.99, "$4.99" }, { 4.5, "$4.50" }, { "7", "$7" }, { " 2.05 ", "$2.05" }, { juce::var(), "FREE" },
        { 1.0e20, "" }, { (juce::int64) std::numeric_limits<juce::int64>::max(), "" }, { -3, "" }, { "-3", "" },
        { std::numeric_limits<double>::infinity(), "" }, { std::numeric_limits<double>::quiet_NaN(), "" }, { "4.99$", "" }, { "1.2.3", "" }
    };
    // Whole amounts show no decimals and others show two, so 4.5 becomes "$4.50". Strings may have
    // spaces around the number but nothing else, which is why "4.99$" gives an empty text. A
    // missing price counts as free, while 1.0e20 and the largest 64-bit integer are finite but
    // still too large to show.
    for (const auto& [price, text] : prices)
        EXPECT_EQ (SearchCols::PackColumn::PackItem::priceText (price), text) << price.toString();

    // The price on the card, right-aligned on the row of the count.
    SearchCols::PackColumn::PackItem priced (storePack ({ { "price", 4.99 } }));
    priced.setSize (160, 160);
    const auto picture = renderComponent (priced);
    saveSnapshot (picture, "PackItem_price");
    // The strip covers x 80 to 151 of the 160 wide card, so text aligned to the left would not put
    // its ink here.
    EXPECT_GT (countInkPixels (picture, { 80, 4, 72, 16 }), 10);

    // An empty "name" is treated like a missing one.
    SearchCols::PackColumn::PackItem item (treeOf ("pack", { { "name", "" }, { "pack_name", "Field Kit" } }));
    EXPECT_EQ (item.getDisplayName(), "Field Kit");
}

TEST_F (PackItems, ArtworkIsDownloadedDecodedAtHalfAlphaAndABrokenDownloadIsDropped)
{
    fake.script ("media/nd.png", FakeService::Reply::file (encodedPicture (60, 60, juce::Colours::red)));
    fake.script ("media/broken.png", FakeService::Reply::file ("not a picture"));

    SearchCols::PackColumn::PackItem item (storePack ({ { "image_link", media ("nd.png") } }));
    item.setSize (120, 120);
    // Nothing has been painted yet, so this download was started by making the card, not by a
    // paint.
    ASSERT_TRUE (waitFor ([&] { return localFileOf (media ("nd.png")).existsAsFile(); }));

    // The file on disk is not enough for the check: the card is painted once more before its image
    // is read.
    renderComponent (item);
    ASSERT_TRUE (item.getImage().isValid());
    // Half of the full alpha 255 is 127.5, so rounding either way is accepted.
    EXPECT_NEAR (item.getImage().getPixelAt (30, 30).getAlpha(), 128, 1);

    // An undecodable download is deleted, and the look-up stops until asked again.
    SearchCols::PackColumn::PackItem broken (storePack ({ { "image_link", media ("broken.png") } }));
    broken.setSize (120, 120);
    const auto brokenFile = localFileOf (media ("broken.png"));
    ASSERT_TRUE (waitFor ([&] { return brokenFile.existsAsFile(); }));
    renderComponent (broken);
    EXPECT_FALSE (broken.getImage().isValid());
    EXPECT_FALSE (brokenFile.existsAsFile());
    // The card still names the deleted file, although there is no image and nothing on disk.
    EXPECT_EQ (broken.getImageFile(), brokenFile);

    // "artwork_link" is looked up at paint time only.
    fake.script ("media/fk.png", FakeService::Reply::file (encodedPicture (20, 20, juce::Colours::blue)));
    SearchCols::PackColumn::PackItem audio (treeOf ("pack", { { "pack_name", "Field Kit" }, { "artwork_link", media ("fk.png") } }));
    audio.setSize (120, 60);
    // Gives a download that was wrongly started by the constructor time to arrive before its
    // absence is checked.
    pumpMessages (100);
    EXPECT_FALSE (localFileOf (media ("fk.png")).existsAsFile());
    // The first paint starts the download. The picture can only show at a later paint, hence the
    // second render once the file exists.
    renderComponent (audio);
    ASSERT_TRUE (waitFor ([&] { return localFileOf (media ("fk.png")).existsAsFile(); }));
    renderComponent (audio);
    EXPECT_TRUE (audio.getImage().isValid());
}

TEST_F (PackItems, ArtworkLinksOutsideTheAddressPolicyAreNeverFetched)
{
    // These cover plain http to an outside host, two other schemes, and an https address that
    // carries a user name and password.
    for (const auto* link : { "http://example.com/a.png", "ftp://127.0.0.1/a.png", "file:///etc/passwd.png",
                              "https://user:pw@example.com/a.png" })
    {
        // The link goes under both keys because they are looked up at different moments,
        // "image_link" without a paint and "artwork_link" at paint time.
        SearchCols::PackColumn::PackItem item (storePack ({ { "image_link", link }, { "artwork_link", link } }));
        item.setSize (120, 120);
        renderComponent (item);
        pumpMessages (50);
        EXPECT_FALSE (item.getImage().isValid()) << link;
        EXPECT_FALSE (data().getLibraryManager()->webClient.isDownloading()) << link;
    }

    // A missing picture is asked for once per refresh, however often the card repaints.
    fake.script ("media/gone.png", FakeService::Reply::page (404, "<html>gone</html>"));
    SearchCols::PackColumn::PackItem gone (storePack ({ { "artwork_link", media ("gone.png") } }));
    gone.setSize (120, 120);
    // The wait after every paint lets the 404 come back before the next one, so the later paints
    // meet a finished, failed download and not one still running.
    for (int i = 0; i < 5; ++i)
    {
        renderComponent (gone);
        pumpMessages (100);
    }
    EXPECT_EQ (fake.requestsTo ("media/gone.png").size(), 1u);

    // A link whose last segment would leave the downloads folder names no file.
    const auto mediaBefore = mediaRequests();
    SearchCols::PackColumn::PackItem escaping (storePack ({ { "image_link", media ("..%2F..%2Fescape.png") } }));
    escaping.setSize (120, 120);
    renderComponent (escaping);
    pumpMessages (100);
    EXPECT_EQ (mediaRequests(), mediaBefore);
    // Decoded, the last segment is "../../escape.png", which from the downloads folder would land
    // two levels up, where this looks.
    EXPECT_FALSE (downloadsFolder.getParentDirectory().getParentDirectory().getChildFile ("escape.png").exists());
}

TEST_F (PackItems, ViewListsTheContentOfItsKindAndBuyPurchasesWithoutHoldingTheMessageThread)
{
    auto& client = data().getLibraryManager()->webClient;

    // The "producer" property marks this as an audio pack, so its view button must search clips.
    // The store pack below has none and must list presets.
    SearchCols::PackColumn::PackItem audio (treeOf ("pack", { { "name", "Field Kit" }, { "id", 3 }, { "producer", "Ana" } }));
    audio.getViewButton().triggerClick();
    // triggerClick only posts the click, so the request cannot be expected before the message loop
    // has run.
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("audioclip/search_audio/").size() == 1; }));
    EXPECT_EQ (fake.requestsTo ("audioclip/search_audio/")[0].field ("pack"), "3");
    EXPECT_EQ (fake.requestsTo ("audioclip/search_audio/")[0].field ("page"), "1");

    SearchCols::PackColumn::PackItem presets (storePack());
    presets.getViewButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/get_presets/").size() == 1; }));
    EXPECT_EQ (fake.requestsTo ("presets/get_presets/")[0].field ("pack_id"), "5");
    // The shared client keeps the query as well, so the pack viewed last remains its current
    // search.
    EXPECT_EQ (client.searchQuery.packId, 5);

    // Signed out: told so, nothing sent.
    presets.buy();
    EXPECT_FALSE (presets.isBuying());
    EXPECT_EQ (getLastMessageWindowText(), "Not Logged In!");
    EXPECT_TRUE (fake.requestsTo ("presets/purchase_pack/").empty());

    // The same card buys from here on, so it must notice an account that signed in after it was
    // made.
    signIn();
    fake.script ("presets/purchase_pack/", FakeService::Reply::json (R"({"balance": 17.5, "pack_id": 5})", 400));
    presets.buy();
    EXPECT_TRUE (presets.isBuying()) << "the press returns while the service answers";
    // Whether this press was ignored shows in the request count, which is read only after the
    // first purchase has ended. A second purchase would make it 2.
    presets.buy(); // a second press while it runs buys nothing more

    ASSERT_TRUE (waitFor ([&] { return ! presets.isBuying(); }));
    ASSERT_EQ (fake.requestsTo ("presets/purchase_pack/").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("presets/purchase_pack/")[0].field ("pack_id"), "5");
    // The 7 is the default id of signIn, so the buyer comes from the user tree and not from the
    // pack.
    EXPECT_EQ (fake.requestsTo ("presets/purchase_pack/")[0].field ("user_id"), "7");
    // The new balance is taken from the reply and stored in a child of the user tree.
    EXPECT_DOUBLE_EQ ((double) user().getChildWithName ("Cratewick")["balance"], 17.5);
    EXPECT_EQ (getLastMessageWindowText(), "Purchase Complete!");
}

TEST_F (PackItems, TheInstallerIsDownloadedOnlyFromAnAllowedAddressAndNeverRun)
{
    SearchCols::PackColumn::PackItem item (storePack ({ { "installer_link_win", media ("nd-setup.zip") } }));
    item.getDownloadButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return localFileOf (media ("nd-setup.zip")).existsAsFile(); }));
    EXPECT_TRUE (localFileOf (media ("nd-setup.zip")).isAChildOf (downloadsFolder));
    // The library tries it as a pack (it is none) and says so.
    ASSERT_TRUE (waitFor ([] { return getLastMessageWindowText() == "Install Failed"; }, 20000));

    // Counts requests of every kind, so that a refused link is caught whatever endpoint it might
    // have reached.
    const auto before = fake.count();
    // The third link has "%FF" in its path and query, a byte that is not valid UTF-8 once decoded.
    // The empty link must be refused with the same message as the others.
    for (const auto* link : { "http://example.com/setup.exe", "javascript:alert(1)", "https://cdn.example/setup%FF.zip?x=%FF", "" })
    {
        SCOPED_TRACE (link);
        // Every refusal gives the same text, so without this marker the message left by the
        // previous link would satisfy the check at once.
        showMessageWindow ("before");
        SearchCols::PackColumn::PackItem refused (storePack ({ { "installer_link_win", link } }));
        refused.getDownloadButton().triggerClick();
        EXPECT_TRUE (waitFor ([] { return getLastMessageWindowText() != "before"; }));
        EXPECT_EQ (getLastMessageWindowText(), "Cannot open this link");
    }
    // Lets any request that was started late reach the service before the counts are compared.
    pumpMessages (100);
    EXPECT_EQ (fake.count(), before);

    // A download that fails, or a name that would leave its folder, is told by the library.
    fake.script ("media/gone.zip", FakeService::Reply::page (404, "<html>gone</html>"));
    struct Case { const char* name; const char* told; };
    // The message names the file in its decoded form, so "..%2Fescape.zip" is reported as
    // "../escape.zip".
    const Case cases[] = { { "gone.zip", "Download Failed: gone.zip (status 404)" },
                           { "..%2Fescape.zip", "Download Failed: ../escape.zip (unsafe file name)" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        showMessageWindow ("before");
        SearchCols::PackColumn::PackItem failing (storePack ({ { "installer_link_win", media (c.name) } }));
        // These links pass the address check, so the failure is told by the download and differs
        // from the "Cannot open this link" above.
        failing.getDownloadButton().triggerClick();
        EXPECT_TRUE (waitFor ([] { return getLastMessageWindowText() != "before"; }, 20000));
        EXPECT_EQ (getLastMessageWindowText(), c.told);
    }
}

TEST_F (PackItems, ADevelopersDropUploadsOnlyAPictureThatDecodesAndNeverDeletesTheUsersFile)
{
    const auto folder = juce::File::createTempFile ("drop");
    folder.createDirectory();
    const auto png = writeFile (folder.getChildFile ("art.png"), encodedPicture (30, 30, juce::Colours::green));
    const auto jpeg = writeFile (folder.getChildFile ("art.JPG"), encodedPicture (30, 30, juce::Colours::green, false));
    // Named as a PNG but with other content. The text file below is the reverse, a real PNG under
    // a .txt name. Together they show that the name and the content must both be right.
    const auto fake_png = writeFile (folder.getChildFile ("fake.png"), "GIF89a not really");
    const auto text = writeFile (folder.getChildFile ("notes.txt"), encodedPicture (30, 30, juce::Colours::green));

    SearchCols::PackColumn::PackItem item (storePack());
    // A drop is tried as well as the drag query, because filesDropped has to check the account
    // itself and not rely on the drag having been turned down.
    EXPECT_FALSE (item.isInterestedInFileDrag ({ png.getFullPathName() }));
    item.filesDropped ({ png.getFullPathName() }, 10, 10);
    pumpMessages (100);
    EXPECT_TRUE (fake.requestsTo ("presets/pack/update/").empty()) << "not a developer account";

    // The card was made before the account became a developer's, so the answer has to follow the
    // current account and not one remembered from construction.
    becomeDeveloper();
    EXPECT_TRUE (item.isInterestedInFileDrag ({ png.getFullPathName() }));

    for (const auto& refused : { fake_png, text })
        item.filesDropped ({ refused.getFullPathName() }, 10, 10);
    pumpMessages (100);
    EXPECT_TRUE (fake.requestsTo ("presets/pack/update/").empty());
    EXPECT_TRUE (fake_png.existsAsFile()) << "a refused file stays where the user keeps it";

    // A picture dropped together with an unsuitable file is still uploaded, and the other file is
    // passed over: one upload, not two or none.
    item.filesDropped ({ png.getFullPathName(), text.getFullPathName() }, 10, 10);
    // The pack is fetched again after the upload, so once this request has arrived the upload is
    // already on record.
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("presets/get_pack/").size() == 1; }));
    auto uploads = fake.requestsTo ("presets/pack/update/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("id"), "5");
    const auto part = std::find_if (uploads[0].fields.begin(), uploads[0].fields.end(), [] (const auto& f) { return f.name == "pack_image"; });
    // Has to stop the test here, as the lines below dereference the iterator.
    ASSERT_NE (part, uploads[0].fields.end());
    EXPECT_TRUE (part->isFile);
    EXPECT_EQ (part->fileName, "art.png");
    EXPECT_EQ (fake.requestsTo ("presets/get_pack/")[0].field ("pack_id"), "5");

    // An audio pack's artwork goes to the clips endpoint; a JPEG is taken whatever the case of its name.
    SearchCols::PackColumn::PackItem audio (treeOf ("pack", { { "name", "Field Kit" }, { "id", 3 }, { "producer", "Ana" } }));
    audio.filesDropped ({ jpeg.getFullPathName() }, 10, 10);
    ASSERT_TRUE (waitFor ([&] { return fake.requestsTo ("pack/get_pack_info/").size() == 1; }));
    EXPECT_EQ (fake.requestsTo ("clips/pack/update/").size(), 1u);
    EXPECT_EQ (fake.requestsTo ("pack/get_pack_info/")[0].field ("id"), "3");

    // Checked before the folder is removed, and it includes the two uploaded pictures: an upload
    // must not use up its source.
    for (const auto& f : { png, jpeg, fake_png, text })
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
    folder.deleteRecursively();
}

// A search over a library of many packs: the column makes its cards a few at
// a time, the first selected at once, the rest in order in the messages that
// follow; packs cleared meanwhile get no more cards.
TEST_F (PackItems, AColumnOfManyPacksMakesItsCardsOverSeveralMessagesInOrder)
{
    constexpr int count = 400;
    juce::ValueTree packs ("packs");
    for (int i = 0; i < count; ++i)
        packs.appendChild (treeOf ("pack", { { "name", "Pack " + juce::String (i) } }), nullptr);

    SearchCols::PackColumn column;
    column.setBounds (0, 0, 200, 600);
    column.setPacks (packs);

    // No message has been dispatched since setPacks, so these first cards were made inside the
    // call itself.
    ASSERT_FALSE (column.items.isEmpty());
    EXPECT_LT (column.items.size(), count) << "the first message makes a few cards, not all";
    EXPECT_TRUE (column.isAddingCards());
    EXPECT_TRUE (column.items[0]->selected);

    // The message loop gets its turns meanwhile (input, paints): no turn makes
    // the rest of the cards at once. The column keeps the size the first
    // message gave it, so that it is not painted again at every turn.
    const auto firstHeight = column.getHeight();
    // The 30 seconds only bound a column that never finishes. The assertion after the loop then
    // reports it.
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (column.isAddingCards() && juce::Time::getMillisecondCounter() < end)
    {
        const auto before = column.items.size();
        // With true, the call returns at once when nothing is pending. The short sleep keeps the
        // loop from spinning while the next slice is not yet due.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        // Half of the 400 cards is a generous limit: it allows slices of varying size but fails if
        // one message makes all the rest.
        EXPECT_LT (column.items.size() - before, count / 2) << "one turn of the loop";
        if (column.isAddingCards())
            EXPECT_EQ (column.getHeight(), firstHeight) << "laid out again with " << column.items.size() << " cards";
    }

    ASSERT_FALSE (column.isAddingCards());
    ASSERT_EQ (column.items.size(), count);
    for (int i = 0; i < count; ++i)
    {
        // Value trees compare by identity, so this shows that a card holds the very pack at its
        // index and not one with equal properties.
        EXPECT_EQ (column.items[i]->pack, packs.getChild (i)) << i;
        EXPECT_EQ (column.items[i]->selected, i == 0) << i;
    }
    const auto w = column.getWidth();
    // The selected card is a square as high as the column is wide, the others are half as high,
    // each has a gap of 2, and 16 are added at the end. At a width of 200 that is 202 + 399 * 102
    // + 16 = 40916.
    EXPECT_EQ (column.getHeight(), w + 2 + (count - 1) * (w / 2 + 2) + 16);

    column.clear();
    column.setPacks (packs);
    // Clears while the first slice's follow-up is still outstanding. The messages pumped next must
    // not add cards for the packs that are gone.
    column.clear();
    pumpMessages (200);
    EXPECT_TRUE (column.items.isEmpty());
    EXPECT_FALSE (column.isAddingCards());
}

// Cards made while the column still ends within its view show as they come;
// once it reaches past the view's bottom, the rest join unseen and the column
// is laid out (and painted) again only when the last is made.
TEST_F (PackItems, AColumnGrowsWithItsCardsOnlyWhileItEndsWithinItsView)
{
    // By the height formula at the end, 38 cards at a width of 200 need 3992 pixels and 39 need
    // 4094. The column therefore passes the view's bottom early and most cards join unseen.
    constexpr int count = 400, viewHeight = 4000;
    juce::ValueTree packs ("packs");
    for (int i = 0; i < count; ++i)
        packs.appendChild (treeOf ("pack", { { "name", "Pack " + juce::String (i) } }), nullptr);

    juce::Component view;
    view.setSize (200, viewHeight);
    SearchCols::PackColumn column;
    // The parent supplies the view's bottom edge. The column of the previous test had no parent
    // and kept its first height until the end.
    view.addAndMakeVisible (column);
    column.setBounds (0, 0, 200, 600);
    column.setPacks (packs);

    int layoutsWithinView = 0;
    auto height = column.getHeight();
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (column.isAddingCards() && juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        // The turn that makes the last card lays the column out in full. Leaving here keeps that
        // jump out of the checks below, and "height" stays at the last value before it.
        if (! column.isAddingCards())
            break;

        // "height" is still the value from before this turn, so it tells whether the column ended
        // within the view when the turn began. Such a turn may grow the column, even past the
        // view's bottom, but need not, as some turns make no card.
        if (height < viewHeight)
            layoutsWithinView += column.getHeight() > height ? 1 : 0;
        else
            EXPECT_EQ (column.getHeight(), height) << "laid out again past the view with " << column.items.size() << " cards";
        height = column.getHeight();
    }

    ASSERT_FALSE (column.isAddingCards());
    // Holds only if the column had outgrown the view before the last card. Had it stopped growing
    // while still within the view, the height would have stayed below 4000.
    EXPECT_GT (height, viewHeight) << "the cards came in several slices";
    EXPECT_GT (layoutsWithinView, 0) << "cards that show came as they were made";
    const auto w = column.getWidth();
    // The cards that joined unseen must all be counted in the final layout, so the result is the
    // same as for a column without a view.
    EXPECT_EQ (column.getHeight(), w + 2 + (count - 1) * (w / 2 + 2) + 16);
}
