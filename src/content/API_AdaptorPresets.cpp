// API_Adaptor: the upload of a preset with its metadata.

#include "content/API_Adaptor.h"

#include "core/MySharedData.h"

void API_Adaptor::uploadPreset (juce::ValueTree preset, const juce::String& presetFilePath)
{
    // Written into the caller's tree as well: it keeps the version it was sent with.
    if (preset.isValid())
        preset.setProperty ("product_version", juce::String (MySharedData::getVersionNumber(), 2), nullptr);

    auto url = endpoint ("presets/upload_preset/");

    // The parameter state travels only inside the attached file.
    for (int i = 0; i < preset.getNumProperties(); ++i)
    {
        const auto name = preset.getPropertyName (i);
        const auto text = preset[name].toString();

        if (name == juce::Identifier ("state") || name == juce::Identifier ("owned") || text.isEmpty())
            continue;

        url = url.withParameter (name.toString(), text);
    }

    const auto asset = preset.getChildWithName ("asset");
    const auto assetId = asset.hasProperty ("id") ? (int) asset["id"] : -1;
    if (assetId != -1)
        url = url.withParameter ("audio_clip", juce::String (assetId));

    const auto file = juce::File::isAbsolutePath (presetFilePath) ? juce::File (presetFilePath) : juce::File();
    url = url.withFileToUpload ("preset_file", file, "txt")
              .withParameter ("user_email", getUserEmailText());

    request (url, false);
}
