#include "screens/AutoUpdaterUI.h"

#include "core/MySharedData.h"
#include "core/Shared.h"
#include "editor/LauncherLink.h"
#include "editor/MessageWindow.h"
#include "editor/SettingsWindow.h"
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

    constexpr juce::uint32 downloadColour = 0xffffa500, updateColour = 0xff008000, installColour = 0xff0000ff;

    // The installers a purge removes: the service's packages for each system.
    const char* const installerPatterns = "*.pkg;*.exe;*.deb;*.rpm;*.run;*.sh;*.AppImage;*.tar.gz;*.tar.xz;*.zip";

    juce::String twoDecimals (float value)
    {
        return juce::String (value, 2);
    }
}

//==============================================================================
AutoUpdaterUI::AutoUpdaterUI (AutoUpdater* updaterToUse, juce::ValueTree userTree)
    : updater (updaterToUse),
      installedProducts (userTree),
      launcher (std::make_unique<ExternalLauncher>())
{
    purgeOldInstallers();

    adaptor.addChangeListener (this);
    adaptor.requestCurrentVersions();

    setSize (width, height);
    startTimer (timerPeriodMs);
}

AutoUpdaterUI::~AutoUpdaterUI()
{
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
        const auto ageDays = (double) (now - file.getCreationTime().toMilliseconds()) * 0.001 / 86400.0;

        if (ageDays > purgeAgeDays && file.existsAsFile() && FileOps::isInsideFolder (file, updatesFolder))
            FileOps::deleteFile (file);
    }
}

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
    return (float) (double) findInstalledRecord (productName).getProperty ("version", 0.0);
}

juce::URL AutoUpdaterUI::getProductPage (const juce::String& productName) const
{
    const auto site = API_Adaptor::getServiceConfig().webSiteUrl;
    const auto id = MySharedData::makeValidIdentifier (productName);
    return site.isEmpty() || id.isEmpty() ? juce::URL() : juce::URL (site + "products/" + id);
}

juce::ValueTree AutoUpdaterUI::getRows() const
{
    // A list the service wraps in one named member is read the same.
    if (productList.getNumChildren() == 1 && productList.getChild (0).getNumProperties() == 0)
        return productList.getChild (0);

    return productList;
}

//==============================================================================
void AutoUpdaterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &adaptor)
        return;

    adaptor.purgeOldResults();

    // Only the version list becomes the list; a finished installer download
    // changes the rows' states, which the next update shows.
    const auto reply = adaptor.getResult (API_Adaptor::endpoint ("updates/get_all_current_versions/"));
    if (reply.timeMs != 0 && reply.tree.isValid() && reply.tree != productList)
        if (reply.tree.getNumChildren() > 0 || getRows().getNumChildren() == 0)
            productList = reply.tree;

    updateRows();
    repaint();
}

void AutoUpdaterUI::timerCallback()
{
    if (getRows().getNumChildren() == 0 && ! adaptor.isThreadRunning())
    {
        const juce::ScopedLock sl (adaptor.requests.getLock());
        if (adaptor.requests.isEmpty())
            adaptor.requestCurrentVersions();
    }

    updateRows();
    repaint();
}

//==============================================================================
void AutoUpdaterUI::updateRows()
{
    const auto rows = getRows();
    const auto y = getColumnWidth();

    for (int j = 0; j < rows.getNumChildren(); ++j)
    {
        const auto entry = rows.getChild (j);
        const auto top = firstRowY + rowPitch * j;

        if (j == rowButtons.size())
        {
            const auto name = entry["product"].toString();
            auto* link = productLinks.add (std::make_unique<LauncherLink> (name, getProductPage (name), launcher));
            link->setFont (juce::Font (15.0f), false, juce::Justification::centred);
            addAndMakeVisible (link);

            auto* button = rowButtons.add (std::make_unique<juce::TextButton> ("Download"));
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (downloadColour));
            button->setToggleState (true, juce::dontSendNotification);
            button->addListener (this);
            addAndMakeVisible (button);
        }

        productLinks[j]->setBounds ((int) (float) margin, top, (int) y - 2, rowHeight);
        applyRowState (j, entry);
        rowButtons[j]->setBounds ((int) (3.0f * y + (float) margin), top, (int) y - 2, rowHeight);
    }

    if (const auto needed = firstRowY + rowPitch * rows.getNumChildren() + bottomSpace; needed > getHeight())
        setSize (getWidth(), needed);
}

void AutoUpdaterUI::applyRowState (int row, const juce::ValueTree& entry)
{
    auto& button = *rowButtons[row];
    const auto name = entry["product"].toString();
    const auto target = getDownloadTarget (UrlPolicy::toUrl (entry["download"].toString()));
    const auto onDisk = target.existsAsFile();
    const auto installed = getInstalledVersion (name);
    const auto available = (float) entry["version"].toString().getDoubleValue();

    if (! isInstalled (name))
    {
        button.setButtonText (onDisk ? "Install" : "Download");
        return;
    }

    if (installed < available)
    {
        button.setButtonText (onDisk ? "Install" : "Get Update");
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (onDisk ? installColour : updateColour));
        button.setToggleState (true, juce::dontSendNotification);
    }
    else if (installed == available)
    {
        button.setButtonText ("Up To Date");
        button.setEnabled (false);

        if (onDisk)
            FileOps::deleteFile (target);
    }
}

void AutoUpdaterUI::paint (juce::Graphics& g)
{
    shiftColours();

    const auto w = getWidth(), h = getHeight();
    const auto text = findColour (textColourId);
    const auto rows = getRows();

    if (rows.getNumChildren() == 0)
    {
        const auto k = (int) (juce::Time::getMillisecondCounter() % 1000) / 250 + 1;
        const auto dots = juce::String::repeatedString (".", k);
        g.setColour (text);
        g.setFont (juce::Font (15.0f));
        g.drawText (dots + " Checking Online " + dots, 0, 0, w, h, juce::Justification::centred, true);
    }

    const auto y = getColumnWidth();
    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::italic));

    const char* const headers[] = { "Software", "Installed", "Available" };
    for (int c = 0; c < 3; ++c)
        g.drawText (headers[c], (int) ((float) c * y + (float) margin), 10, (int) y, rowHeight, juce::Justification::centred);

    for (int j = 0; j < rows.getNumChildren(); ++j)
    {
        const auto entry = rows.getChild (j);
        const auto name = entry["product"].toString();
        const auto top = firstRowY + rowPitch * j;
        const auto cell = findColour (cellColourId).withAlpha (cellAlpha).withRotatedHue (cellHueStep * (float) j);
        const auto cellWidth = (int) y - 2;

        const auto cellAt = [&] (int column) { return juce::Rectangle<int> ((int) ((float) column * y + (float) margin), top, cellWidth, rowHeight); };

        g.setColour (cell);
        for (int c = 0; c < 3; ++c)
            g.fillRect (cellAt (c));

        g.setColour (text);
        g.setFont (juce::Font (15.0f));
        g.drawText (twoDecimals (getInstalledVersion (name)), cellAt (1), juce::Justification::centred);
        g.drawText (twoDecimals ((float) entry["version"].toString().getDoubleValue()), cellAt (2), juce::Justification::centred);
    }
}

//==============================================================================
void AutoUpdaterUI::buttonClicked (juce::Button* clicked)
{
    const auto row = rowButtons.indexOf (dynamic_cast<juce::TextButton*> (clicked));
    if (row < 0)
        return;

    const auto entry = getRows().getChild (row);
    const auto url = UrlPolicy::toUrl (entry["download"].toString());
    const auto target = getDownloadTarget (url);

    if (target == juce::File())
        return;

    if (! target.existsAsFile())
    {
        adaptor.queueDownload (url, target.getFullPathName());
        return;
    }

    showInstaller (row, target);
}

void AutoUpdaterUI::showInstaller (int row, const juce::File& installer)
{
    // The user installs it: the file is shown in its folder, never run, and
    // the product's page is opened for the instructions.
    const auto name = getRows().getChild (row)["product"].toString();

    if (launcher == nullptr || ! launcher->revealFile (installer, updatesFolder))
    {
        showMessageWindow ("Could not open " + updatesFolder.getFullPathName());
        return;
    }

    if (const auto page = getProductPage (name); ! page.isEmpty())
        launcher->openUrl (page);

    if (name == MySharedData::getProductName())
        showMessageWindow ("You may need to quit the DAW to Install");

    setVisible (false);
}

//==============================================================================
void openUpdaterWindow (AutoUpdater* updater, juce::ValueTree userTree)
{
    SettingsWindow::open ("Brevilon Software Plugins", new AutoUpdaterUI (updater, userTree), nullptr);
}
