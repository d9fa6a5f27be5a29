// File names and addresses taken from replies: a name becomes a file only
// inside its folder, and an address passes the policy only when it is
// HTTPS or plain HTTP to this machine. Links of assets and installers are
// built through the same policy.

#include "FuzzSupport.h"

#include "content/API_Adaptor.h"
#include "core/InternalPlugin.h"
#include "core/Shared.h"
#include "platform/SafeFileNames.h"
#include "platform/UrlPolicy.h"
#include "screens/AutoUpdaterUI.h"

namespace
{
    juce::File folder;

    void setUp()
    {
        folder = FuzzSupport::freshFolder ("names");
    }

    int run (const uint8_t* data, size_t size)
    {
        const auto text = FuzzSupport::toText (data, size);

        const auto child = SafeFileNames::childInside (folder, text);
        FuzzSupport::require (child == juce::File() || child.isAChildOf (folder), "a safe name stays inside its folder");
        FuzzSupport::require (! SafeFileNames::isPlainName (text) || ! text.containsChar ('/'), "a plain name has no separator");

        if (UrlPolicy::isAllowedServiceAddress (text))
        {
            const auto lower = text.trim().toLowerCase();
            FuzzSupport::require (lower.startsWith ("https://")
                         || (lower.startsWith ("http://") && UrlPolicy::isLoopbackHost (UrlPolicy::getHost (text))),
                     "an allowed address is https, or http to this machine");
        }
        juce::ignoreUnused (UrlPolicy::isWebPageAddress (text));

        // Built as the product builds addresses from replies.
        const auto url = UrlPolicy::toUrl (text);
        FuzzSupport::require (url.isEmpty() || UrlPolicy::hasTextEscapes (text), "only addresses juce::URL can hold are built");
        FuzzSupport::require (UrlPolicy::hasTextEscapes (text) || ! UrlPolicy::isWebPageAddress (text), "an address juce::URL cannot hold is refused");

        const auto local = API_Adaptor::getLocalFileFor (url);
        FuzzSupport::require (local == juce::File() || local.getFullPathName().startsWith (juce::File ("~").getFullPathName()),
                 "a download's local copy stays inside the home folder");

        // The current preset's asset link, and the updater's installer.
        juce::ValueTree asset ("asset");
        asset.setProperty ("download_link", text, nullptr);
        FuzzSupport::require (InternalPlugin::getAssetUrl (asset).isEmpty() || UrlPolicy::hasTextEscapes (text),
                 "an asset link is built only as the policy allows");

        const auto installer = AutoUpdaterUI::getDownloadTarget (url);
        FuzzSupport::require (installer == juce::File() || installer.isAChildOf (updatesFolder),
                 "an installer stays inside the updates folder");
        return 0;
    }

    void tearDown() {}
}

FUZZ_TARGET (names_and_addresses, setUp, run, tearDown)
