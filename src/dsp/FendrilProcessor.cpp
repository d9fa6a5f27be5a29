#include "dsp/FendrilProcessor.h"

#include "core/Shared.h"
#include "editor/AP_Editor.h"
#include "editor/FendrilUI.h"

namespace
{
    constexpr int freqIndex = 2, resIndex = 3;
    constexpr double minQ = 0.05, maxQ = 15.0;
    constexpr float cutoffTolerance = 0.01f;
    const juce::Identifier filterTypeId ("filterType");

    bool isDesignType (int type) noexcept { return type >= 1 && type <= FendrilProcessor::numTypes; }
}

FendrilProcessor::FendrilProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    workBuffer.setSize (2, 512);
    workBuffer.clear();
    uniqueId = 2;
    intPlugEnabled.setRealValue (1.0f);

    for (int t = 1; t <= numTypes; ++t)
        designs[(size_t) t] = std::make_unique<RbjFilter> ((RbjType) t, smoothingSamples);

    createParameters();

    // The first design: sample rate, cutoff and Q as the shared data and the
    // parameters give them.
    auto& first = *designs[(size_t) RbjType::lowPass];
    first.setParam (0, sharedData->sampleRate.load());
    first.setParam (1, 8000.0);
    filter = &first;

    filterType = 1;
    switchDesign (1);
    filter->reset();
    lastFreq = params[freqIndex]->getNormalisedValue();
    lastRes = params[resIndex]->getNormalisedValue();
    publishDesign();

    registerParameters();
}

FendrilProcessor::~FendrilProcessor() = default;

void FendrilProcessor::createParameters()
{
    params.add (new MidiParam (&intPlugEnabled));

    auto* mixEntry = params.add (new MidiParam (&mix));
    mixEntry->setDefaultValue (1.0f);

    auto* freq = params.add (new MidiParam ("Freq", melSpectrumRange));
    freq->setUnits ("Hz");
    freq->setBothRanges (20.0f, 20000.0f);
    freq->setRange (20.0f, 20000.0f);
    freq->setSkewForMidpoint (6000.0f);
    freq->setRealValue (8000.1f);
    freq->setDefaultValue (0.5f);

    auto* res = params.add (new MidiParam ("Res", juce::NormalisableRange<float> (0.0f, 1.0f)));
    res->setRange (0.1f, 2.0f);
    res->setRealValue (1.0f);
    res->setDefaultValue (0.5f);
}

//==============================================================================
void FendrilProcessor::setFilterType (int type)
{
    if (isDesignType (type))
    {
        // What "Freq" and "Res" are now: a later change still applies after the switch.
        freqAtTypeRequest = params[freqIndex]->getNormalisedValue();
        resAtTypeRequest = params[resIndex]->getNormalisedValue();
        filterType = type;
        requestedType = type;
    }
    else
    {
        reapplyRequested = true;
    }

    sendChangeMessage();
    resetRequested = true;
}

void FendrilProcessor::applyFreqAndResTo (RbjFilter& f) const noexcept
{
    f.setParam (1, (double) params[freqIndex]->getRealValue());

    if (const auto q = f.findParam (RbjParamId::q); q >= 0)
        f.setParam (q, juce::jlimit (minQ, maxQ, (double) params[resIndex]->getRealValue()));
}

void FendrilProcessor::switchDesign (int type) noexcept
{
    auto& next = *designs[(size_t) type];
    if (&next != filter)
        next.copyParamsFrom (*filter);

    applyFreqAndResTo (next);
    next.reset();
    filter = &next;
    runningType = type;
}

void FendrilProcessor::followParameters() noexcept
{
    if (const auto type = requestedType.load(); type != runningType)
    {
        switchDesign (type);

        // The switch set the cutoff and Q from the parameters' real values;
        // only changes made after the request are applied on top.
        if (params[freqIndex]->getNormalisedValue() == freqAtTypeRequest.load())
            lastFreq = freqAtTypeRequest.load();
        if (params[resIndex]->getNormalisedValue() == resAtTypeRequest.load())
            lastRes = resAtTypeRequest.load();
    }

    if (reapplyRequested.exchange (false))
        applyFreqAndResTo (*filter);

    // "Freq" sets the cutoff in Hz; "Res" drives the design's third parameter
    // through its control mapping.
    if (const auto freq = params[freqIndex]->getNormalisedValue(); freq != lastFreq)
    {
        lastFreq = freq;
        if (params[freqIndex]->getRealValue() != 0.0f)
            filter->setParam (1, (double) params[freqIndex]->getRealValue());
    }

    if (const auto res = params[resIndex]->getNormalisedValue(); res != lastRes)
    {
        lastRes = res;
        filter->setParam (2, filter->getParamInfo (2).controlToNative ((double) res));
    }

    if (resetRequested.exchange (false))
        filter->reset();
}

void FendrilProcessor::publishDesign() noexcept
{
    published.sequence.fetch_add (1, std::memory_order_acq_rel);
    published.type.store (runningType, std::memory_order_relaxed);
    for (int i = 0; i < RbjFilter::maxParams; ++i)
        published.params[(size_t) i].store (filter->getParam (i), std::memory_order_relaxed);
    published.sequence.fetch_add (1, std::memory_order_acq_rel);
}

RbjFilter FendrilProcessor::getFilterCopy() const
{
    for (;;)
    {
        const auto before = published.sequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;

        RbjFilter running ((RbjType) published.type.load (std::memory_order_relaxed), smoothingSamples);
        RbjFilter::Params values {};
        for (int i = 0; i < RbjFilter::maxParams; ++i)
            values[(size_t) i] = published.params[(size_t) i].load (std::memory_order_relaxed);

        if (published.sequence.load (std::memory_order_acquire) != before)
            continue;

        running.setParams (values);
        running.reset();

        // A type change not yet carried out by the audio road: what it will run.
        const auto type = requestedType.load();
        if (type == (int) running.getType())
            return running;

        RbjFilter next ((RbjType) type, smoothingSamples);
        next.copyParamsFrom (running);
        applyFreqAndResTo (next);
        next.reset();
        return next;
    }
}

//==============================================================================
void FendrilProcessor::reset()
{
    resetRequested = true;
}

void FendrilProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
}

void FendrilProcessor::parameterValueChanged (int index, float newValue)
{
    // The audio road follows "Freq" and "Res" itself at the start of each block.
    InternalPlugin::parameterValueChanged (index, newValue);

    if (index < 0)
        return;

    if (index == freqIndex && params[freqIndex]->getRealValue() == 0.0f)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
}

void FendrilProcessor::prepareAudio (double sampleRate, int maximumBlockSize)
{
    sharedData->sampleRate.store (sampleRate);
    sharedData->blockSize.store (maximumBlockSize);

    mainInstance = true;
    loadSettingsOnce();

    for (int t = 1; t <= numTypes; ++t)
    {
        if (sampleRate != 0.0)
            designs[(size_t) t]->setParam (0, sampleRate);
        designs[(size_t) t]->reset();
    }

    workBuffer.setSize (2, maximumBlockSize, false, false, true);
    workBuffer.clear();
    publishDesign();
}

void FendrilProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (filter == nullptr || sharedData->sampleRate.load() == 0.0)
        return;

    const auto channels = juce::jmin (2, buffer.getNumChannels());
    const auto n = buffer.getNumSamples();

    if (workBuffer.getNumSamples() < n)
    {
        workBuffer.setSize (2, 2 * n, false, false, true);
        workBuffer.clear();
    }

    followParameters();

    for (int c = 0; c < channels; ++c)
        workBuffer.copyFrom (c, 0, buffer, c, 0, n);

    filter->process (n, workBuffer.getArrayOfWritePointers(), channels);

    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, workBuffer, c, 0, n);

    publishDesign();
}

//==============================================================================
void FendrilProcessor::saveExtraState (juce::ValueTree tree)
{
    tree.setProperty (filterTypeId, filterType.load(), nullptr);
}

void FendrilProcessor::loadExtraState (juce::ValueTree tree)
{
    const auto type = (int) tree.getProperty (filterTypeId, 1);
    if (isDesignType (type))
        filterType = type;
    setFilterType (type);
    sendChangeMessage();
}

juce::AudioProcessorEditor* FendrilProcessor::createEditor()
{
    return new AP_Editor (createUIComponent(), this);
}

juce::Component* FendrilProcessor::createUIComponent()
{
    auto* ui = new FendrilUI (*this);
    ui->setSize (500, 312);
    return ui;
}
