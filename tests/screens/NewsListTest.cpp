#include "screens/AccountFixture.h"

#include "screens/NewsList.h"

namespace
{
    juce::String newsItem (const juce::String& action, const juce::String& actionUrl)
    {
        return R"({"headline": "H", "body": "B", "action": ")" + action + R"(", "action_url": )" + juce::JSON::toString (actionUrl) + "}";
    }
}

using NewsPage = AccountTest;

TEST_F (NewsPage, BuildsOneEntryPerNewsAndGrowsToHoldThem)
{
    cacheNewsPictures();

    NewsList page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() == 3; }, 20000));

    const auto requests = fake.requestsTo ("marketing/get_news/");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].fieldNames(), std::vector<std::string> { "OS" });

    EXPECT_EQ (page.getHeight(), 460);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (page.getEntry (i)->getBounds(), juce::Rectangle<int> (2, 2 + 152 * i, 366, 150)) << i;

    EXPECT_TRUE (page.getEntry (0)->getActionButton().isVisible());
    EXPECT_EQ (page.getEntry (0)->getActionButton().getButtonText(), "Update");
    EXPECT_FALSE (page.getEntry (2)->getActionButton().isVisible());
    EXPECT_EQ (page.getEntry (1)->getPicture().getBounds(), juce::Rectangle<int> (8, 8, 134, 134));

    // A newer reply replaces the entries: never twice the same news.
    page.getClient().storeResult (API_Adaptor::endpoint ("marketing/get_news/"), "[" + newsItem ("Go", "https://www.example/") + "]");
    page.changeListenerCallback (&page.getClient());
    EXPECT_EQ (page.getNumEntries(), 1);
    EXPECT_EQ (page.getNumChildComponents(), 1);
}

TEST_F (NewsPage, ActionsOpenWebPagesThroughTheLauncherOrFetchPackagesAndNeverRunText)
{
    const auto zip = fake.baseUrl() + "media/pack.zip";
    const auto tricky = juce::String (R"(https://www.example/a?q=$(touch pwned)&r="; rm -rf ~; ")");
    const auto list = "[" + newsItem ("Read", tricky) + "," + newsItem ("Run", "javascript:alert(1)") + ","
                    + newsItem ("Open", fake.baseUrl() + "media/PACK.ZIP") + "," + newsItem ("Install", zip) + "]";
    fake.script ("marketing/get_news/", FakeService::Reply::json (list.toStdString()));

    NewsList page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() == 4; }, 20000));

    for (int i = 0; i < 4; ++i)
        page.getEntry (i)->buttonClicked (&page.getEntry (i)->getActionButton());

    // The web pages, each as one plain argument; the script address never.
    launched (2);
    pumpMessages (300);
    auto lines = launched (2);
    lines.sort (false);
    juce::StringArray expected (juce::URL (tricky).toString (true), fake.baseUrl() + "media/PACK.ZIP");
    expected.sort (false);
    EXPECT_EQ (lines, expected);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

    // The package is fetched into the library (and refused there: it is no zip).
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("media/pack.zip").size() == 1; }, 20000));
    EXPECT_TRUE (fake.requestsTo ("media/PACK.ZIP").empty());
}

TEST_F (NewsPage, ALinkThatCannotBeOpenedIsRefusedAndTheUserTold)
{
    const char* const links[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "/etc/passwd",
        "https://www.example/page?name=caf%E9",     // an escape that is no text
        "http://elsewhere.example/pack.zip",        // a package from outside the policy
    };

    juce::String list ("[");
    for (const auto* link : links)
        list << (list.length() > 1 ? "," : "") << newsItem ("Go", link);
    fake.script ("marketing/get_news/", FakeService::Reply::json ((list + "]").toStdString()));

    NewsList page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() == (int) std::size (links); }, 20000));

    for (int i = 0; i < page.getNumEntries(); ++i)
    {
        SCOPED_TRACE (links[i]);
        showMessageWindow ("before");
        page.getEntry (i)->buttonClicked (&page.getEntry (i)->getActionButton());
        EXPECT_EQ (getLastMessageWindowText(), "Cannot open this link");
    }

    pumpMessages (300);
    EXPECT_TRUE (launched (0).isEmpty());
    EXPECT_TRUE (fake.requestsTo ("media/pack.zip").empty());
}
