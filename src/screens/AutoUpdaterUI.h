#pragma once

#include "content/API_Adaptor.h"
#include "content/AutoUpdater.h"
#include "editor/ColorShiftingComponent.h"
#include "platform/ExternalLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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

    /** Creates the widgets of new rows, sets every row's state and places it,
        and grows the panel to fit the list. The timer calls it. */
    void updateRows();

    /** Replaces the program that folders and web pages are handed to. */
    void useLauncher (std::unique_ptr<ExternalLauncher> newLauncher);

    /** The rows: the version list's entries, in order (none before it arrived). */
    juce::ValueTree getRows() const;

    juce::HyperlinkButton* getLink (int row) const    { return productLinks[row]; }
    juce::TextButton* getRowButton (int row) const    { return rowButtons[row]; }
    API_Adaptor& getWebClient() noexcept              { return adaptor; }

    static constexpr int timerPeriodMs = 66;
    static constexpr int firstRowY = 34, rowPitch = 22, rowHeight = 20, margin = 20, bottomSpace = 45;

private:
    AutoUpdater* updater;
    juce::ValueTree installedProducts;
    juce::ValueTree productList;
    juce::OwnedArray<juce::HyperlinkButton> productLinks;
    juce::OwnedArray<juce::TextButton> rowButtons;
    std::unique_ptr<ExternalLauncher> launcher;
    API_Adaptor adaptor;

    float getColumnWidth() const noexcept { return (float) (getWidth() - 2 * margin) * 0.25f; }
    juce::ValueTree findInstalledRecord (const juce::String& productName) const;
    juce::URL getProductPage (const juce::String& productName) const;
    void applyRowState (int row, const juce::ValueTree& entry);
    void showInstaller (int row, const juce::File& installer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdaterUI)
};

/** Opens an updater panel for the updater and user tree in a new window
    "Brevilon Software Plugins" over the editor. Every call opens another. */
void openUpdaterWindow (AutoUpdater* updater, juce::ValueTree userTree);
