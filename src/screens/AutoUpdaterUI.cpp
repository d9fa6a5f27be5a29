/*
 * Asks the service for current versions and lists each product with a button that fetches its
 * installer or shows it in its folder. A reply reaches changeListenerCallback, is read by readList
 * on a worker and returns to showList on the message thread. From then on the timer makes the
 * widgets in slices and refreshes the row states, which findRowState derives from the disk, the
 * installed records and the running downloads. Rows, links and buttons share one index, and
 * widgets may lag behind the rows, so loops over widgets stop at productLinks.size().
 */
#include "screens/AutoUpdaterUI.h"

#include "content/ReplyReleaser.h"
#include "core/MySharedData.h"
#include "core/Shared.h"
#include "editor/LauncherLink.h"
#include "editor/MessageWindow.h"
#include "editor/SettingsWindow.h"
#include "platform/BackgroundJobs.h"
#include "platform/FileOps.h"
#include "platform/SafeFileNames.h"
#include "platform/UrlPolicy.h"

namespace
{
    constexpr double purgeAgeDays = 3.0;
    constexpr int width = 500, height = 550;
    constexpr int textColourId = 10006, cellColourId = 10034;
    constexpr juce::uint8 cellAlpha = 230;
    constexpr float cellHueStep = 0.02f;

    constexpr juce::uint32 downloadColour = 0xffffa500, updateColour = 0xff008000, installColour = 0xff0000ff,
                           failedColour = 0xffb03030;
    constexpr int scrollBarThickness = 10;

    // The installers a purge removes: the service's packages for each system.
    const char* const installerPatterns = "*.pkg;*.exe;*.deb;*.rpm;*.run;*.sh;*.AppImage;*.tar.gz;*.tar.xz;*.zip";

    juce::String twoDecimals (float value)
    {
        return juce::String (value, 2);
    }
}

//==============================================================================
/** The scrolled part of the panel: the rows' cells, and their widgets as children. */
class AutoUpdaterUI::RowsContent : public juce::Component
{
public:
    explicit RowsContent (AutoUpdaterUI& p) : panel (p) {}

    // Handing on the clip lets paintRows leave out the rows scrolled out of sight.
    void paint (juce::Graphics& g) override   { panel.paintRows (g, g.getClipBounds()); }

private:
    AutoUpdaterUI& panel;
};

//==============================================================================
AutoUpdaterUI::AutoUpdaterUI (AutoUpdater* updaterToUse, juce::ValueTree userTree)
    : updater (updaterToUse),
      installedProducts (userTree),
      launcher (std::make_unique<ExternalLauncher>()),
      rowsContent (std::make_unique<RowsContent> (*this))
{
    // Old installers go before any row exists, so a stale file is not offered for installing.
    purgeOldInstallers();

    // Passing false keeps the content owned by rowsContent and not by the view.
    rowsView.setViewedComponent (rowsContent.get(), false);
    rowsView.setScrollBarsShown (true, false);
    rowsView.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (rowsView);

    // Listening starts before the request is made, so its reply cannot be announced unheard.
    adaptor.addChangeListener (this);
    requestList();

    setSize (width, height);
    startTimer (timerPeriodMs);
}

AutoUpdaterUI::~AutoUpdaterUI()
{
    // No tick or change message may reach a panel that is being taken apart. A list still being
    // read needs no stopping, as it holds only a SafePointer to the panel.
    stopTimer();
    adaptor.removeChangeListener (this);
}

void AutoUpdaterUI::useLauncher (std::unique_ptr<ExternalLauncher> newLauncher)
{
    launcher = std::move (newLauncher);
}

//==============================================================================
void AutoUpdaterUI::purgeOldInstallers()
{
    if (! updatesFolder.isDirectory())
        return;

    const auto now = juce::Time::currentTimeMillis();
    for (const auto& entry : juce::RangedDirectoryIterator (updatesFolder, true, installerPatterns, juce::File::findFiles))
    {
        const auto file = entry.getFile();
        // Milliseconds become seconds and then days: 345,600,000 ms is 345,600 s or 4 days, which
        // is past the limit of 3. A creation time in the future gives a negative age, so the file
        // stays.
        const auto ageDays = (double) (now - file.getCreationTime().toMilliseconds()) * 0.001 / 86400.0;

        // The search goes into subfolders, so each hit is checked again to be a file inside the
        // updates folder before it is deleted.
        if (ageDays > purgeAgeDays && file.existsAsFile() && FileOps::isInsideFolder (file, updatesFolder))
            FileOps::deleteFile (file);
    }
}

// Plus signs become spaces before the escapes are decoded, so an escaped plus survives:
// "My+Synth%2B.deb" gives "My Synth+.deb". The name is checked after decoding, so an escaped slash
// is refused like a plain one. An empty File means the row has no installer to fetch.
juce::File AutoUpdaterUI::getDownloadTarget (const juce::URL& installerUrl)
{
    // The name's escapes must stand for text: anything else names no file.
    const auto bytes = UrlPolicy::decodeEscapes (installerUrl.getFileName().replaceCharacter ('+', ' '));
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return {};
    const auto name = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    // Only a plain name, and only a file: a name that is a folder is never
    // deleted to make room.
    const auto target = SafeFileNames::childInside (updatesFolder, name);
    return target.isDirectory() ? juce::File() : target;
}

juce::ValueTree AutoUpdaterUI::findInstalledRecord (const juce::String& productName) const
{
    // The shortened name is tried first and the first record found wins. A name that leaves no
    // identifier is skipped, because a juce::Identifier must not be empty.
    for (const auto& name : { API_Adaptor::shortenProductName (productName), productName })
        if (const auto id = MySharedData::makeValidIdentifier (name); id.isNotEmpty())
            if (const auto record = installedProducts.getChildWithName (juce::Identifier (id)); record.isValid())
                return record;

    return {};
}

bool AutoUpdaterUI::isInstalled (const juce::String& productName) const
{
    return findInstalledRecord (productName).isValid();
}

float AutoUpdaterUI::getInstalledVersion (const juce::String& productName) const
{
    // A missing record reads as 0.0. The value is narrowed to float just as readList narrows the
    // offered version, so that equal numbers compare equal in findRowState and applyRowState.
    return (float) (double) findInstalledRecord (productName).getProperty ("version", 0.0);
}

juce::URL AutoUpdaterUI::getProductPage (const juce::String& productName) const
{
    const auto site = API_Adaptor::getServiceConfig().webSiteUrl;
    const auto id = MySharedData::makeValidIdentifier (productName);
    // An empty URL tells callers there is no page: the row's link is disabled and showInstaller
    // opens nothing.
    return site.isEmpty() || id.isEmpty() ? juce::URL() : juce::URL (site + "products/" + id);
}

//==============================================================================
void AutoUpdaterUI::requestList()
{
    if (API_Adaptor::getBaseAddress().isEmpty())
    {
        // Nothing is sent without an address, so no new wait is set either.
        status = Status::offline;
        return;
    }

    // Never more often than the wait in force, whatever becomes of the reply.
    nextRequestMs = juce::Time::getMillisecondCounter() + (juce::uint32) retryDelayMs;
    adaptor.requestCurrentVersions();
}

juce::String AutoUpdaterUI::getStatusText() const
{
    switch (status)
    {
        case Status::checking: return "Checking Online";
        case Status::offline:  return "Offline";
        case Status::noList:   return "No version list from the service";
        case Status::shown:    break;
    }

    return {};
}

juce::String AutoUpdaterUI::getNoteText() const
{
    // If 120 products came and 100 rows were kept, the note gives both numbers; when everything is
    // listed it stays empty and paint leaves it out.
    if (numOffered <= (int) rows.size())
        return {};

    return "The service offered " + juce::String (numOffered) + " products: the first "
         + juce::String ((int) rows.size()) + " are listed";
}

void AutoUpdaterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &adaptor)
        return;

    if (auto reply = adaptor.getResult (API_Adaptor::endpoint ("updates/get_all_current_versions/")); reply.timeMs != 0)
    {
        // Taken out of the store before it is used, so the next change message does not find the
        // same reply again.
        adaptor.removeHandledResult (reply);
        takeVersionList (std::move (reply));
    }

    // One change message can stand for several results, so downloads are looked at whether or not
    // a list came. Old results are purged only after both have had their turn.
    takeDownloadOutcomes();
    adaptor.purgeOldResults();
    repaint();
}

void AutoUpdaterUI::takeVersionList (API_Adaptor::Result reply)
{
    // A list the service wraps in one named member is read the same.
    auto list = reply.tree;
    // A wrapper has no properties of its own. A list of a single product also has one child, but
    // that child carries properties and is left as it is.
    if (list.getNumChildren() == 1 && list.getChild (0).getNumProperties() == 0)
        list = list.getChild (0);

    const auto hasRows = list.getNumChildren() > 0;
    const auto answered = reply.text.isNotEmpty();
    // This handle shares the reply's nodes; it is let go here so that the last reference is not
    // dropped on this thread.
    list = {};

    // The first usable list wins. Replacing the rows later would break their match by index with
    // the widgets already made.
    if (status == Status::shown || readingList)
    {
        // Nothing more is read of it; it is let go of off this thread like any other.
        ReplyReleaser::getInstance()->release (std::move (reply.tree));
        return;
    }

    if (! hasRows)
    {
        // Nothing answered, or no list came: asked again later, each time later still.
        status = answered ? Status::noList : Status::offline;
        nextRequestMs = juce::Time::getMillisecondCounter() + (juce::uint32) retryDelayMs;
        // The wait just set used the delay before doubling, so a delay of d gives waits of d, 2d,
        // 4d and so on until maxRetryMs.
        retryDelayMs = juce::jmin (retryDelayMs * 2, maxRetryMs);
        ReplyReleaser::getInstance()->release (std::move (reply.tree));
        return;
    }

    // The rows are read on a worker (a few of them, with the three texts
    // of each and the file its installer would be), which then lets go of
    // the whole reply there: up to the reply cap, tens of thousands of nodes
    // that the message thread would spend a second on. They come back here.
    readingList = true;
    // The panel may be closed while the worker reads, so the worker never touches it: the
    // SafePointer is asked for the panel only back on the message thread, and a list for a closed
    // panel is dropped.
    BackgroundJobs::add ([held = std::make_shared<API_Adaptor::Result> (std::move (reply)), safe = juce::Component::SafePointer<AutoUpdaterUI> (this)]
    {
        auto read = std::make_shared<ReadList> (readList (held->tree));
        *held = {};

        juce::MessageManager::callAsync ([safe, read]
        {
            if (auto* panel = safe.getComponent())
                panel->showList (std::move (*read));
        });
    });
}

// Runs on a worker without a panel, so it may use nothing that belongs to one. It copies the texts
// into new trees, so the result does not keep the reply's nodes alive.
AutoUpdaterUI::ReadList AutoUpdaterUI::readList (const juce::ValueTree& reply)
{
    auto list = reply;
    if (list.getNumChildren() == 1 && list.getChild (0).getNumProperties() == 0)
        list = list.getChild (0);

    ReadList read;
    // The full count is kept although at most maxRows rows are read; getNoteText needs both.
    read.numOffered = list.getNumChildren();
    read.products = juce::ValueTree ("products");
    read.rows.reserve ((size_t) juce::jmin (read.numOffered, maxRows));

    for (int j = 0; j < juce::jmin (read.numOffered, maxRows); ++j)
    {
        const auto entry = list.getChild (j);
        const auto download = entry["download"].toString();
        juce::ValueTree product ("product");
        product.setProperty ("product", entry["product"].toString().substring (0, maxNameLength), nullptr)
               .setProperty ("version", entry["version"].toString().substring (0, maxNameLength), nullptr)
               .setProperty ("download", download, nullptr);
        read.products.appendChild (product, nullptr);

        // (juce::URL is only ever copy-constructed here: its assignment
        // copies an empty post body through a null pointer.)
        Row row { product["product"].toString(), (float) product["version"].toString().getDoubleValue(),
                  UrlPolicy::toUrl (download), {}, {}, false, {} };

        // Only an installer that the policy lets us fetch into a file of ours.
        if (UrlPolicy::isAllowedServiceAddress (download) && ! row.download.isEmpty())
            row.target = getDownloadTarget (row.download);

        // A row whose address was turned down is still listed, so its versions show; its empty
        // target makes findRowState call it unavailable.
        read.rows.push_back (std::move (row));
    }

    return read;
}

void AutoUpdaterUI::showList (ReadList read)
{
    // Cleared in the same call that sets the status to shown, so takeVersionList has no gap in
    // which it would accept a second list.
    readingList = false;
    productList = read.products;
    numOffered = read.numOffered;
    rows = std::move (read.rows);
    status = Status::shown;
    // The content gets its full height at once, so the scroll range is right before the widgets
    // exist.
    rowsContent->setSize (rowsView.getMaximumVisibleWidth(), rowPitch * (int) rows.size());
    nextStateCheckMs = 0;
    repaint();
}

void AutoUpdaterUI::takeDownloadOutcomes()
{
    // Only the few stored results are looked at, each matched to its row by its file.
    const API_Adaptor::ResultList stored (adaptor.results);

    for (int i = 0; i < stored.size(); ++i)
    {
        const auto outcome = API_Adaptor::getResultAt (stored, i);
        // Outcomes of downloads carry the address of the local file; replies with any other scheme
        // are not for the rows.
        if (outcome.url.getScheme() != "file")
            continue;

        const auto file = outcome.url.getLocalFile();

        // The search goes on after a match, because two products may name the same installer file
        // and both rows then need the outcome.
        for (size_t j = 0; j < rows.size(); ++j)
        {
            auto& row = rows[j];
            if (row.target == juce::File() || row.target != file)
                continue;

            adaptor.removeHandledResult (outcome);
            // Cleared before the state is applied, so that findRowState no longer considers the
            // row as downloading.
            row.downloadAsked = false;

            if (const auto reason = outcome.tree[API_Adaptor::downloadErrorKey].toString(); reason.isNotEmpty())
                downloadFailed (row, reason);

            // A row that shares its file with another may not have its button yet;
            // createRowWidgets applies its state when it makes one.
            if ((int) j < rowButtons.size())
                applyRowState ((int) j);
        }
    }
}

void AutoUpdaterUI::downloadFailed (Row& row, const juce::String& reason)
{
    row.failure = reason;
    showMessageWindow ("Could not download " + row.name + ": " + reason);
}

void AutoUpdaterUI::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    // The signed difference keeps the test right when the millisecond counter wraps: with
    // nextRequestMs at 0xfffffff0 and now at 0x10 it is 32, so the time has come.
    if (status != Status::shown && ! readingList && ! adaptor.isThreadRunning() && (juce::int32) (now - nextRequestMs) >= 0)
    {
        // The lock is held just for this look at the queue. A request still waiting there means
        // that asking again would queue a second one.
        const auto waiting = [this]
        {
            const juce::ScopedLock sl (adaptor.requests.getLock());
            return ! adaptor.requests.isEmpty();
        }();

        if (! waiting)
            requestList();
    }

    if (status != Status::shown)
    {
        repaint(); // the dots
        return;
    }

    // Widgets for the next few rows; a slice of the rows' states at every
    // tick, so that each is looked at every stateCheckMs; and those with a
    // download under way at every tick.
    if (productLinks.size() < (int) rows.size())
        createRowWidgets (productLinks.size() + rowsPerSlice);

    // A round starts again only once the last one has reached every row:
    // with late ticks a round takes longer, and the last rows must not be
    // left out of every round.
    if (nextRowToCheck >= productLinks.size() && (juce::int32) (now - nextStateCheckMs) >= 0)
    {
        nextStateCheckMs = now + (juce::uint32) stateCheckMs;
        nextRowToCheck = 0;
    }

    // The 1 makes up for what the whole-number division drops. If ticks came every 100 ms and
    // stateCheckMs were 2000, 50 rows would give 2 + 1 = 3 per tick, and 17 of the 20 ticks would
    // reach them all.
    const auto perTick = juce::jmax (1, (int) rows.size() * timerPeriodMs / stateCheckMs + 1);
    for (int n = 0; n < perTick && nextRowToCheck < productLinks.size(); ++n)
        applyRowState (nextRowToCheck++);

    // Rows asked to download are refreshed outside the round, so their percentage moves at every
    // tick.
    for (int j = 0; j < productLinks.size(); ++j)
        if (rows[(size_t) j].downloadAsked)
            applyRowState (j);
}

//==============================================================================
void AutoUpdaterUI::createRowWidgets (int upTo)
{
    const auto y = getColumnWidth();

    // At least one row per call, and no more than a few milliseconds' worth.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + sliceBudgetMs;
    // Carries on after the last row made. The link and the button of a row are added in the same
    // pass, which keeps both arrays in step with rows.
    const auto first = productLinks.size();

    for (int j = first; j < juce::jmin (upTo, (int) rows.size()); ++j)
    {
        if (j > first && juce::Time::getMillisecondCounterHiRes() > deadline)
            break;

        const auto& row = rows[(size_t) j];
        const auto top = rowPitch * j;
        const auto page = getProductPage (row.name);

        auto* link = productLinks.add (std::make_unique<LauncherLink> (row.name, page, launcher));
        link->setFont (juce::Font (15.0f), false, juce::Justification::centred);
        link->setEnabled (! page.isEmpty());
        link->setBounds (margin, top, (int) y - 2, rowHeight);
        rowsContent->addAndMakeVisible (link);

        auto* button = rowButtons.add (std::make_unique<juce::TextButton> ("Download"));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (downloadColour));
        button->setToggleState (true, juce::dontSendNotification);
        button->addListener (this);
        // The button takes the fourth column, beside the three cells that paintRows fills; the
        // link lies over the first.
        button->setBounds ((int) (3.0f * y + (float) margin), top, (int) y - 2, rowHeight);
        rowsContent->addAndMakeVisible (button);

        // Applied at once, so a new button does not read "Download" until the round comes to it.
        applyRowState (j);
    }
}

// Makes at most one more slice of widgets, but refreshes every row that has them without waiting
// for the round.
void AutoUpdaterUI::updateRows()
{
    if (productLinks.size() < (int) rows.size())
        createRowWidgets (productLinks.size() + rowsPerSlice);

    for (int j = 0; j < productLinks.size(); ++j)
        applyRowState (j);
}

AutoUpdaterUI::RowState AutoUpdaterUI::findRowState (const Row& row) const
{
    if (row.target == juce::File())
        return { RowState::unavailable };

    // Tested before the disk, so a row being fetched shows its progress whatever the folder holds.
    if (row.downloadAsked && adaptor.isDownloading (row.target.getFullPathName()))
        return { RowState::downloading, adaptor.getDownloadProgress() };

    const auto onDisk = row.target.existsAsFile();

    // Asked apart from the version: a product that is not installed reads as version 0.0, which
    // would pass for up to date if the offered version were 0 too.
    if (isInstalled (row.name))
    {
        const auto installed = getInstalledVersion (row.name);

        // An installed version as new as the one offered, or newer, is up to date.
        if (installed >= row.available)
            return { RowState::upToDate };

        if (onDisk)
            return { RowState::install };

        // With 2.0 installed and 2.1 offered, a file on disk has already given install above, so
        // an earlier failure shows only while there is no file.
        return { row.failure.isNotEmpty() ? RowState::failed : RowState::getUpdate };
    }

    if (onDisk)
        return { RowState::install };

    return { row.failure.isNotEmpty() ? RowState::failed : RowState::download };
}

// The row's button must already exist. The installer is looked at before the early return, so one
// that turns up while the row already reads up to date is removed as well.
void AutoUpdaterUI::applyRowState (int index)
{
    auto& row = rows[(size_t) index];
    const auto state = findRowState (row);

    // An installer for a version already installed goes (an older one stays).
    if (state.kind == RowState::upToDate && row.target.existsAsFile()
        && getInstalledVersion (row.name) == row.available)
        FileOps::deleteFile (row.target);

    // This runs again and again from the timer, so an unchanged state leaves the button alone.
    if (state == row.applied)
        return;

    row.applied = state;
    auto& button = *rowButtons[index];
    const auto installed = isInstalled (row.name);
    // Clears the tooltip each time, so that the reason for an earlier failure does not outlive it;
    // the failed case sets its own afterwards.
    const auto set = [&button] (const juce::String& text, bool enabled, juce::uint32 colour)
    {
        button.setButtonText (text);
        button.setEnabled (enabled);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
        button.setTooltip ({});
    };

    switch (state.kind)
    {
        case RowState::download:    set ("Download", true, downloadColour); break;
        case RowState::getUpdate:   set ("Get Update", true, updateColour); break;
        // The colour tells an update of an installed product from a first installation.
        case RowState::install:     set ("Install", true, installed ? installColour : downloadColour); break;
        case RowState::upToDate:    set ("Up To Date", false, downloadColour); break;
        case RowState::downloading: set (juce::String (state.progress) + "%", false, downloadColour); break;
        case RowState::unavailable: set ("Unavailable", false, downloadColour); break;
        case RowState::failed:
            set ("Retry", true, failedColour);
            button.setTooltip ("Download failed: " + row.failure);
            break;
        case RowState::none:        break;
    }
}

//==============================================================================
void AutoUpdaterUI::resized()
{
    // The view is placed first because the content's width is read from it. A panel too low for
    // the header and footer gives the view a height of 0, not a negative one.
    rowsView.setBounds (0, firstRowY, getWidth(), juce::jmax (0, getHeight() - firstRowY - bottomSpace));
    rowsContent->setSize (rowsView.getMaximumVisibleWidth(), rowPitch * (int) rows.size());
}

void AutoUpdaterUI::paintRows (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto y = getColumnWidth();
    const auto text = findColour (textColourId);
    const auto cellWidth = (int) y - 2;
    // With a rowPitch of 30, say, an area from y 95 to 200 paints rows 3 to 6. Without rows, last
    // is -1 and nothing is drawn.
    const auto first = juce::jmax (0, area.getY() / rowPitch);
    const auto last = juce::jmin ((int) rows.size() - 1, area.getBottom() / rowPitch);

    g.setFont (juce::Font (15.0f));

    for (int j = first; j <= last; ++j)
    {
        const auto& row = rows[(size_t) j];
        const auto top = rowPitch * j;
        // The hue turns by 0.02 per row, so row 50 has come full circle to the colour of row 0.
        const auto cell = findColour (cellColourId).withAlpha (cellAlpha).withRotatedHue (cellHueStep * (float) j);
        const auto cellAt = [&] (int column) { return juce::Rectangle<int> ((int) ((float) column * y + (float) margin), top, cellWidth, rowHeight); };

        g.setColour (cell);
        for (int c = 0; c < 3; ++c)
            g.fillRect (cellAt (c));

        g.setColour (text);
        // A product that is not installed shows 0.00 here. The first cell gets no text, as the
        // link over it carries the name.
        g.drawText (twoDecimals (getInstalledVersion (row.name)), cellAt (1), juce::Justification::centred);
        g.drawText (twoDecimals (row.available), cellAt (2), juce::Justification::centred);
    }
}

void AutoUpdaterUI::paint (juce::Graphics& g)
{
    shiftColours();

    const auto w = getWidth(), h = getHeight();
    const auto text = findColour (textColourId);

    if (status != Status::shown)
    {
        // Dots only while the list is being asked for.
        auto line = " " + getStatusText() + " ";
        if (status == Status::checking)
        {
            // One to four dots, one more every quarter of a second: 600 ms into a second gives 600
            // / 250 + 1 = 3.
            const auto k = (int) (juce::Time::getMillisecondCounter() % 1000) / 250 + 1;
            const auto dots = juce::String::repeatedString (".", k);
            line = dots + line + dots;
        }

        g.setColour (text);
        g.setFont (juce::Font (15.0f));
        g.drawText (line, 0, 0, w, h, juce::Justification::centred, true);
    }

    const auto y = getColumnWidth();
    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::italic));

    const char* const headers[] = { "Software", "Installed", "Available" };
    // The rows' view starts at x 0, so the same column sum puts each header above its cells.
    for (int c = 0; c < 3; ++c)
        g.drawText (headers[c], (int) ((float) c * y + (float) margin), 10, (int) y, rowHeight, juce::Justification::centred);

    if (const auto note = getNoteText(); note.isNotEmpty())
        g.drawText (note, margin, h - bottomSpace + 10, w - 2 * margin, rowHeight, juce::Justification::centred, true);
}

//==============================================================================
void AutoUpdaterUI::buttonClicked (juce::Button* clicked)
{
    // The button's place in the array is its row's index; a sender that is not one of them gives
    // -1.
    const auto index = rowButtons.indexOf (dynamic_cast<juce::TextButton*> (clicked));
    if (index < 0)
        return;

    auto& row = rows[(size_t) index];

    if (row.target == juce::File())
        return;

    // The disk is asked at the click and not the label, since the file may have come or gone since
    // the state was last applied.
    if (! row.target.existsAsFile())
    {
        // The old failure is cleared first, or the row could show it again once this attempt ends.
        // Whether the download was taken on is learnt by asking the adaptor afterwards; if it was
        // not, the row fails at once and offers a retry.
        row.failure.clear();
        adaptor.queueDownload (row.download, row.target.getFullPathName());
        row.downloadAsked = adaptor.isDownloading (row.target.getFullPathName());

        if (! row.downloadAsked)
            downloadFailed (row, "not started");

        applyRowState (index);
        return;
    }

    showInstaller (index, row.target);
}

void AutoUpdaterUI::showInstaller (int index, const juce::File& installer)
{
    // The user installs it: the file is shown in its folder, never run, and
    // the product's page is opened for the instructions.
    const auto name = rows[(size_t) index].name;

    // If the folder cannot be shown, the panel stays open and no page is opened, so the user can
    // try again.
    if (launcher == nullptr || ! launcher->revealFile (installer, updatesFolder))
    {
        showMessageWindow ("Could not open " + updatesFolder.getFullPathName());
        return;
    }

    if (const auto page = getProductPage (name); ! page.isEmpty())
        launcher->openUrl (page);

    // The plug-in that is running is itself among the products, and the host may still have it
    // loaded while its installer runs.
    if (name == MySharedData::getProductName())
        showMessageWindow ("You may need to quit the DAW to Install");

    // Reached only once the installer has been shown.
    setVisible (false);
}

//==============================================================================
void openUpdaterWindow (AutoUpdater* updater, juce::ValueTree userTree)
{
    SettingsWindow::open ("Brevilon Software Plugins", new AutoUpdaterUI (updater, userTree), nullptr);
}
