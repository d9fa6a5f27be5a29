#include "core/InternalPlugin.h"

#include "editor/AP_Editor.h"
#include "plugin/PluginIdentity.h"

InternalPlugin::InternalPlugin (const BusesProperties& buses)
    : juce::AudioPluginInstance (buses)
{
}

InternalPlugin::~InternalPlugin()
{
    // The JUCE processor owns what was registered; the list owns only the rest.
    for (int i = std::min (getParameters().size(), params.size()); --i >= 0;)
        params.remove (i, false);
}

void InternalPlugin::loadSettingsOnce()
{
}

void InternalPlugin::registerParameters()
{
    for (int i = getParameters().size(); i < params.size(); ++i)
    {
        auto* p = params.getUnchecked (i);
        juce::AudioProcessor::addParameter (p);
        p->addListener (this);
    }
}

//==============================================================================
void InternalPlugin::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const juce::ScopedLock sl (getCallbackLock());

    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);

    if (mainInstance)
    {
        sharedData->sampleRate.store (sampleRate);
        sharedData->blockSize.store (maximumBlockSize);
    }

    prepareAudio (sampleRate, maximumBlockSize);
}

void InternalPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    if (getSampleRate() <= 0.0 || buffer.getNumSamples() == 0)
        return;

    if (mainInstance)
    {
        if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone || getPlayHead() == nullptr)
            sharedData->playHead.advance (buffer.getNumSamples(), (float) getSampleRate());
        else
            sharedData->playHead.syncFromHost (getPlayHead());
    }

    processAudio (buffer, midi);
}

//==============================================================================
bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return ! in.isDisabled() && in.size() <= 2 && in == out;
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = getName();
    d.descriptiveName = getName();
    d.fileOrIdentifier = getName();
    d.pluginFormatName = PluginIdentity::descriptionFormat;
    d.manufacturerName = PluginIdentity::makerName;
    d.category = PluginIdentity::descriptionCategory;
    d.version = PluginIdentity::versionString;
    d.uniqueId = uniqueId;
    d.deprecatedUid = uniqueId;
    d.lastFileModTime = juce::Time (0);
    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    d.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
}

const juce::String InternalPlugin::getProgramName (int)
{
    // Hosts and validators reject a program without a name.
    return MySharedData::getProductName();
}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    if (newPlayHead != nullptr && newPlayHead != getPlayHead())
        juce::AudioProcessor::setPlayHead (newPlayHead);
}

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return new AP_Editor (createUIComponent(), this);
}
