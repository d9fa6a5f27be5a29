#pragma once

#include "content/API_Adaptor.h"
#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"
#include "platform/ExternalLauncher.h"
#include "screens/ImageBox.h"

/** The "NEWS" page of the account window: a column of the news that the
    service publishes, each with a picture, a headline, a body text and, when
    it has one, an action button. The page asks for the news once, through a
    web client of its own, and builds its entries when the reply arrives; it
    grows downward to hold them all (the account window scrolls it).
    Message thread only. */
class NewsList : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    /** One news entry. Its action downloads a ".zip" package into the
        library (installed when it arrives) or opens a web page in the
        user's browser; nothing else is ever started. */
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
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumEntries() const noexcept          { return entries.size(); }
    NewsItem* getEntry (int index) const        { return entries[index]; }
    API_Adaptor& getClient() noexcept           { return client; }

    static constexpr const char* newsEndpoint = "marketing/get_news/";

private:
    API_Adaptor client;
    juce::OwnedArray<NewsItem> entries;
    juce::uint32 handledReplyTime = 0;

    void rebuild (const juce::ValueTree& reply);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};
