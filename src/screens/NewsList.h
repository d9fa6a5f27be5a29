#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"
#include "platform/ExternalLauncher.h"
#include "screens/ImageBox.h"

#include <memory>
#include <set>
#include <vector>

/** The "NEWS" page of the account window: a column of the news that the
    service publishes, each with a picture, a headline, a body text and, when
    it has one, an action button. The page asks for the news once, through a
    web client of its own, and keeps up to ReplyBounds::newsEntries of them
    (telling the user when the reply held more). It grows downward to hold
    them all (the account window scrolls it), but makes the component of an
    entry only once the entry comes near the part of the page in view; the
    pictures of the entries made are fetched through the page's one client.
    Message thread only. */
class NewsList : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    /** One news entry. Its action downloads a ".zip" package into the
        library (installed when it arrives) or opens a web page in the
        user's browser; nothing else is ever started. Its picture is set by
        the page once the picture is on this machine. */
    class NewsItem : public ColorShiftingComponent,
                     public juce::Button::Listener
    {
    public:
        explicit NewsItem (juce::ValueTree entry);
        ~NewsItem() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        void buttonClicked (juce::Button*) override;

        const juce::ValueTree& getEntry() const noexcept { return entry; }
        ImageBox& getPicture() noexcept                  { return picture; }
        juce::TextButton& getActionButton() noexcept     { return actionButton; }

    private:
        juce::ValueTree entry;
        ImageBox picture;
        juce::TextButton actionButton { {} };
        juce::SharedResourcePointer<MySharedData> sharedData;
        juce::SharedResourcePointer<ExternalLauncher> launcher;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsItem)
    };

    NewsList();
    ~NewsList() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void parentSizeChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The news the page holds, whether or not their components are made. */
    int getNumEntries() const noexcept          { return (int) news.size(); }

    /** The component of an entry; nullptr while it has not come near the view. */
    NewsItem* getEntry (int index) const;

    /** How many entries have their component made. */
    int getNumBuiltEntries() const;

    API_Adaptor& getClient() noexcept           { return client; }

    static constexpr const char* newsEndpoint = "marketing/get_news/";

private:
    API_Adaptor client;
    std::vector<juce::ValueTree> news;   // the entries, in the reply's order
    std::vector<std::unique_ptr<NewsItem>> entries; // one per entry; null until made
    juce::uint32 handledReplyTime = 0;
    std::set<juce::String> picturesAsked; // the cache files of pictures asked for, not yet arrived

    void rebuild (const juce::ValueTree& reply);
    juce::Rectangle<int> entryBounds (int index) const;
    void buildEntriesNearTheView();
    void showPicture (NewsItem& item);
    void pictureArrived (const API_Adaptor::Result& download);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};
