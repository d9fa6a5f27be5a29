#pragma once

#include "content/API_Adaptor.h"
#include "content/AutoUpdater.h"
#include "editor/ColorShiftingComponent.h"
#include "platform/ExternalLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The updater window's panel: the maker's plug-ins, each with the version
    installed here (from the shared user data, where every product records
    its own), the version the web service offers, and a button that
    downloads the product's installer into the Updates folder and then shows
    it in the file manager.

    Nothing downloaded is ever run and nothing is installed from here: the
    user installs the file themselves. Folders and web pages are handed to the
    user's programs through the external launcher (an argument list, no
    shell). Installer files are named after the last segment of their address
    and only ever created or deleted inside the Updates folder.

    The panel keeps its size; its rows scroll. One reply lists at most
    maxRows products (the rest are left out, and the panel says so), and
    each row's widgets are made a few rows per timer tick, so that a reply of
    any size leaves the message thread free: the rows are read from a reply,
    and the reply let go of, on a worker. A row's button is set only when
    its state changes: the installed and offered versions, the installer on
    disk, its download under way (with its progress) or failed (with the
    reason, also told in a message). A row whose installer cannot be fetched
    (no file name of ours, an address outside the policy) is disabled.

    Without a service address the panel reads "Offline" and asks nothing.
    While the service gives no version list the panel asks again, first
    after firstRetryMs, then doubling the wait up to maxRetryMs; a reply
    that nothing answered reads "Offline" meanwhile.

    Message thread only. */
class AutoUpdaterUI : public ColorShiftingComponent,
                      public juce::Button::Listener,
                      public juce::DeletedAtShutdown,
                      public juce::ChangeListener,
                      public juce::Timer
{
public:
    /** Purges installers older than three days, asks for the version list
        and starts the 66 ms timer. The user tree is only read. */
    AutoUpdaterUI (AutoUpdater* updater, juce::ValueTree userTree);
    ~AutoUpdaterUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    /** Updates the Updates folder / the address's last segment, unescaped;
        an empty juce::File when that is no plain file name of ours. */
    static juce::File getDownloadTarget (const juce::URL& installerUrl);

    /** Whether the user data records the product, and its version there
        (0 when not recorded). A product records itself under its name
        without the maker's "BV " (as this one does), or under its full name. */
    bool isInstalled (const juce::String& productName) const;
    float getInstalledVersion (const juce::String& productName) const;

    /** Deletes installer files in the Updates folder (and below) created more
        than three days ago. */
    static void purgeOldInstallers();

    /** Creates the widgets of rows that have none yet and sets the button of
        every row whose state has changed. The timer does the same a slice
        of rows at a time. */
    void updateRows();

    /** Replaces the program that folders and web pages are handed to. */
    void useLauncher (std::unique_ptr<ExternalLauncher> newLauncher);

    /** The rows: the version list's entries, in order, at most maxRows (none
        before a list arrived). */
    juce::ValueTree getRows() const { return productList; }

    /** How many products the last list offered, shown or not. */
    int getNumOffered() const noexcept { return numOffered; }

    /** What the panel says instead of rows ("Checking Online", "Offline",
        ...; empty once rows are shown), and below them (a list that was cut). */
    juce::String getStatusText() const;
    juce::String getNoteText() const;

    /** The wait before the next request for the list while none has come. */
    int getRetryDelayMs() const noexcept { return retryDelayMs; }

    juce::HyperlinkButton* getLink (int row) const    { return productLinks[row]; }
    juce::TextButton* getRowButton (int row) const    { return rowButtons[row]; }
    juce::Viewport& getRowsView() noexcept            { return rowsView; }
    API_Adaptor& getWebClient() noexcept              { return adaptor; }

    static constexpr int timerPeriodMs = 66;
    static constexpr int firstRowY = 34, rowPitch = 22, rowHeight = 20, margin = 20, bottomSpace = 45;

    static constexpr int maxRows = 200;          ///< products one reply may list
    static constexpr int rowsPerSlice = 20;      ///< rows given widgets per timer tick, at most
    static constexpr double sliceBudgetMs = 4.0; ///< time after which a tick makes no more widgets
    static constexpr int stateCheckMs = 1000;    ///< a round over every row's state starts this often, once the last one ended
    static constexpr int maxNameLength = 100;    ///< characters of a product name kept
    static constexpr int firstRetryMs = 2000, maxRetryMs = 60000;

private:
    class RowsContent;

    /** What a row's button shows; compared with the last one applied. */
    struct RowState
    {
        enum Kind { none, download, getUpdate, install, upToDate, downloading, failed, unavailable } kind = none;
        int progress = 0;

        bool operator== (const RowState& other) const noexcept { return kind == other.kind && progress == other.progress; }
        bool operator!= (const RowState& other) const noexcept { return ! operator== (other); }
    };

    /** What the panel keeps of one entry of the list. */
    struct Row
    {
        juce::String name;
        float available = 0.0f;
        juce::URL download;
        juce::File target;          // empty when the installer cannot be fetched
        juce::String failure;       // why its last download failed
        bool downloadAsked = false; // a download of ours is queued or running
        RowState applied;
    };

    /** The rows read from a version list, off the message thread. */
    struct ReadList
    {
        juce::ValueTree products;
        std::vector<Row> rows;
        int numOffered = 0;
    };

    AutoUpdater* updater;
    juce::ValueTree installedProducts;
    juce::ValueTree productList;
    std::vector<Row> rows;
    juce::OwnedArray<juce::HyperlinkButton> productLinks;
    juce::OwnedArray<juce::TextButton> rowButtons;
    std::unique_ptr<ExternalLauncher> launcher;
    std::unique_ptr<RowsContent> rowsContent;
    juce::Viewport rowsView;
    API_Adaptor adaptor;

    enum class Status { checking, offline, noList, shown } status = Status::checking;
    int numOffered = 0;
    int retryDelayMs = firstRetryMs;
    juce::uint32 nextRequestMs = 0, nextStateCheckMs = 0;
    bool readingList = false; // a worker reads a list's rows
    int nextRowToCheck = 0;   // the next row whose state the timer looks at

    float getColumnWidth() const noexcept { return (float) (getWidth() - 2 * margin) * 0.25f; }
    juce::ValueTree findInstalledRecord (const juce::String& productName) const;
    juce::URL getProductPage (const juce::String& productName) const;
    void requestList();
    void takeVersionList (API_Adaptor::Result reply);
    static ReadList readList (const juce::ValueTree& reply);
    void showList (ReadList read);
    void takeDownloadOutcomes();
    void downloadFailed (Row& row, const juce::String& reason);
    void createRowWidgets (int upTo);
    RowState findRowState (const Row& row) const;
    void applyRowState (int row);
    void showInstaller (int row, const juce::File& installer);
    void paintRows (juce::Graphics&, juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdaterUI)
};

/** Opens an updater panel for the updater and user tree in a new window
    "Brevilon Software Plugins" over the editor. Every call opens another. */
void openUpdaterWindow (AutoUpdater* updater, juce::ValueTree userTree);
