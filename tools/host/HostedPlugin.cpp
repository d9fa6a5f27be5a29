/*
 * Loads the first plug-in found in a bundle, describes it, and exercises it without an editor.
 * load() hands out an object only once its instance exists, so describe() and play() use the
 * instance unchecked. The sample rate and block size given to load() are kept, and play() prepares
 * with the same pair.
 */
#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle,
                                                  double sampleRate,
                                                  int blockSize,
                                                  juce::String& error)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin());

    juce::OwnedArray<juce::PluginDescription> types;
    hosted->format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Copied, because the array owns the descriptions and frees them on return.
    hosted->description = *types.getFirst();
    hosted->sampleRate = sampleRate;
    hosted->blockSize = blockSize;
    // On failure the reason is left in error by this call, and the caller gets null.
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

juce::String HostedPlugin::play (int numBlocks)
{
    auto& p = get();
    // One buffer carries input in and output out, so it needs the larger channel count, and at
    // least one channel.
    const auto channels = juce::jmax (1, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    const auto& params = p.getParameters();
    const auto automated = juce::jmin (8, params.size());

    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // Kept outside the lambda so the sine runs on unbroken across blocks and across the state
    // round trip.
    double phase = 0.0;
    const auto increment = juce::MathConstants<double>::twoPi * 440.0 / sampleRate;

    const auto playBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            // Refilled for every block, since processBlock overwrites the buffer with its output.
            for (int i = 0; i < blockSize; ++i, phase += increment)
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, i, (float) (0.25 * std::sin (phase)));

            // Takes the parameters in turn, one per block, with scattered values within 0 to 1:
            // blocks 0, 1, 2 and 3 give 0, 0.37, 0.74 and 0.10.
            if (automated > 0)
                params[b % automated]->setValue ((float) ((b * 37) % 101) / 100.0f);

            p.processBlock (buffer, midi);
        }
    };

    playBlocks (numBlocks);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    // The state is restored while the plug-in is still prepared, and the second run then plays on
    // without another prepareToPlay.
    p.setStateInformation (state.getData(), (int) state.getSize());

    playBlocks (numBlocks);
    p.releaseResources();

    return "played " + juce::String (2 * numBlocks) + " blocks; state of " + juce::String ((int) state.getSize()) + " bytes";
}
