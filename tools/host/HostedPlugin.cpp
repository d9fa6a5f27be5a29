#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle,
                                                  double sampleRate,
                                                  int blockSize,
                                                  juce::String& error)
{
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin());

    juce::OwnedArray<juce::PluginDescription> types;
    hosted->format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    hosted->description = *types.getFirst();
    hosted->instance = hosted->format.createInstanceFromDescription (hosted->description, sampleRate, blockSize, error);

    if (hosted->instance == nullptr)
        return nullptr;

    return hosted;
}

juce::String HostedPlugin::describe() const
{
    juce::StringArray lines;
    lines.add ("name: " + description.name);
    lines.add ("maker: " + description.manufacturerName);
    lines.add ("version: " + description.version);
    lines.add ("category: " + description.category);

    const auto busLine = [this] (bool isInput)
    {
        juce::StringArray buses;
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
            if (const auto* bus = instance->getBus (isInput, i))
                buses.add (bus->getName() + " (" + bus->getCurrentLayout().getDescription() + ")");
        return buses.joinIntoString (", ");
    };

    lines.add ("inputs: " + busLine (true));
    lines.add ("outputs: " + busLine (false));
    lines.add ("midi input: " + juce::String (instance->acceptsMidi() ? "yes" : "no"));
    return lines.joinIntoString ("\n");
}
