#include "dsp/FendrilProcessor.h"

#include "core/Shared.h"
#include "content/API_Adaptor_Deleting.h"
#include "editor/AP_Editor.h"
#include "editor/AdBox.h"
#include "editor/StyleSheet.h"
#include "editor/FendrilUI.h"

namespace
{
    constexpr int freqIndex = 2, resIndex = 3, lfoAmountIndex = 5;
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
    filterType = 0;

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

FendrilProcessor::~FendrilProcessor()
{
    closeWindows();
    stopLoadSaveThread();
}

void FendrilProcessor::createParameters()
{
    params.add (new MidiParam (&intPlugEnabled));

    auto* mixEntry = params.add (new MidiParam (&mix));
    mixEntry->setDefaultValue (1.0f);

    // The host, MIDI and the widgets see "Freq" on the mel scale with its exact
    // inverse, so a position set is the position read back; the cutoff keeps
    // its own conversions (cutoffFor).
    auto* freq = params.add (new MidiParam ("Freq", melSpectrumInvertibleRange));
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

    // The LFO's first four parameters, shared with the embedded LFO processor.
    struct Shared { const char* id; int index; const char* name; float defaultValue; };
    const Shared shared[] = {
        { "LFO Freq", WaveGenProcessor::freqIndex, "LFO Freq", -1.0f },
        { "LFO Amp", WaveGenProcessor::ampIndex, "LFO %", -1.0f },
        { "LFO Warp", WaveGenProcessor::warpIndex, "Warp", 0.5f },
        { "LFO Phase", WaveGenProcessor::phaseIndex, "Phase", 0.5f },
    };

    for (const auto& entry : shared)
    {
        auto* p = params.add (new MidiParam (entry.id, lfoProcessor.getParam (entry.index)));
        p->setDisplayName (entry.name);
        if (entry.defaultValue >= 0.0f)
            p->setDefaultValue (entry.defaultValue);
    }

    lfoProcessor.generator.setWaveType (0);
    lfoProcessor.intPlugEnabled.setRealValue (1.0f);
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
    // A sequence lock: odd while the fields change. Each field is stored
    // with release order, so a reader whose acquire load sees a new field
    // also sees the odd count that came before it, and reads again.
    constexpr auto order = std::memory_order_release;
    published.sequence.fetch_add (1, std::memory_order_relaxed);
    published.type.store (runningType, order);
    for (int i = 0; i < RbjFilter::maxParams; ++i)
        published.params[(size_t) i].store (filter->getParam (i), order);
    published.freq.store (lastFreq, order);
    published.res.store (lastRes, order);
    published.lfo.store (lastLfo, order);
    published.lfoRunning.store (lfoRan, order);
    published.sequence.fetch_add (1, std::memory_order_release);
}

RbjFilter FendrilProcessor::getFilterCopy() const
{
    for (;;)
    {
        const auto before = published.sequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;

        // Acquire loads: the re-check below stays after them, and sees the
        // writer's odd count whenever one of them saw a field of a new design.
        constexpr auto order = std::memory_order_acquire;
        RbjFilter running ((RbjType) published.type.load (order), smoothingSamples);
        RbjFilter::Params values {};
        for (int i = 0; i < RbjFilter::maxParams; ++i)
            values[(size_t) i] = published.params[(size_t) i].load (order);
        const auto seenFreq = published.freq.load (order);
        const auto seenRes = published.res.load (order);
        const auto lfo = published.lfo.load (order);
        const auto lfoRunning = published.lfoRunning.load (order);

        if (published.sequence.load (std::memory_order_relaxed) != before)
            continue;

        running.setParams (values);
        auto design = running;
        auto lastFreqSeen = seenFreq, lastResSeen = seenRes;

        // A type change not yet carried out by the audio road: the design it
        // will switch to, keeping what the switch itself applies.
        if (const auto type = requestedType.load(); type != (int) running.getType())
        {
            design = RbjFilter ((RbjType) type, smoothingSamples);
            design.copyParamsFrom (running);
            applyFreqAndResTo (design);
            if (params[freqIndex]->getNormalisedValue() == freqAtTypeRequest.load())
                lastFreqSeen = freqAtTypeRequest.load();
            if (params[resIndex]->getNormalisedValue() == resAtTypeRequest.load())
                lastResSeen = resAtTypeRequest.load();
        }

        // "Freq" and "Res" as the next block will take them.
        if (const auto freq = params[freqIndex]->getNormalisedValue(); freq != lastFreqSeen)
        {
            const auto hz = params[freqIndex]->getRealValue();
            if (hz != 0.0f)
                design.setParam (1, (double) (lfoRunning ? cutoffFor (hz, lfo) : hz));
        }

        if (const auto res = params[resIndex]->getNormalisedValue(); res != lastResSeen)
            design.setParam (2, design.getParamInfo (2).controlToNative ((double) res));

        design.reset();
        return design;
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
    lfoProcessor.setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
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

    analyser.prepareToPlay (sampleRate, maximumBlockSize);
    lfoProcessor.prepareToPlay (sampleRate, maximumBlockSize);
}

void FendrilProcessor::sweepCutoff (int numSamples) noexcept
{
    auto* lfoEnabled = lfoProcessor.intPlugEnabled.getValueObject();
    lfoRan = lfoEnabled != nullptr && lfoEnabled->getValue() != 0.0f;
    if (! lfoRan)
        return;

    const auto tempo = sharedData->playHead.getBpm();
    if (tempo != lfoProcessor.lastTempo)
    {
        lfoProcessor.updateFrequency();
        lfoProcessor.lastTempo = tempo;
    }

    auto& generator = lfoProcessor.generator;
    generator.advance (numSamples);

    const auto lfo = generator.getWaveValue (generator.warpPhase (generator.phase)) * params[lfoAmountIndex]->getNormalisedValue();
    const auto cutoff = cutoffFor (params[freqIndex]->getRealValue(), lfo);
    lastLfo = lfo;

    if (std::abs (lastCutoff - cutoff) > cutoffTolerance)
    {
        lastCutoff = cutoff;
        lastCutoffPublished.store (cutoff, std::memory_order_relaxed);
        filter->setParam (1, (double) cutoff);
    }
}

float FendrilProcessor::cutoffFor (float freqHz, float lfo) noexcept
{
    // The sweep runs on the mel scale's forward position of "Freq", which the
    // way back to Hz does not undo exactly: the cutoff sits slightly above the
    // value "Freq" shows, and every stored state and preset sounds that way.
    const auto position = melSpectrumRange.convertTo0to1 (melSpectrumRange.snapToLegalValue (freqHz));
    const auto x = (float) (lfoSwing * (double) lfo + (double) position);
    return melSpectrumRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, x));
}

void FendrilProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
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
    sweepCutoff (n);

    // The filter runs in place. The analyser always sees two channels: a
    // mono block's second one is the work buffer's, which the filter leaves.
    float* channelData[2] {};
    for (int c = 0; c < 2; ++c)
        channelData[c] = c < channels ? buffer.getWritePointer (c) : workBuffer.getWritePointer (c);

    filter->process (n, channelData, channels);

    // The analyser runs its own road on the filtered signal and leaves it
    // unchanged, along with the block's MIDI: while no view reads it, it is
    // not run at all.
    if (analyser.hasReaders())
    {
        juce::AudioBuffer<float> filtered (channelData, 2, n);
        analyser.processBlock (filtered, midi);
    }

    publishDesign();
}

//==============================================================================
void FendrilProcessor::saveExtraState (juce::ValueTree tree)
{
    tree.setProperty (filterTypeId, filterType.load(), nullptr);
    lfoProcessor.saveNestedState (tree);
}

void FendrilProcessor::loadExtraState (juce::ValueTree tree)
{
    const auto type = (int) tree.getProperty (filterTypeId, 1);
    if (isDesignType (type))
        filterType = type;
    setFilterType (type);
    lfoProcessor.loadNestedState (tree);
    sendChangeMessage();
}

juce::AudioProcessorEditor* FendrilProcessor::createEditor()
{
    StyleSheet::makeDefault();

    // The product's tint of the skin: the seed turned toward green, very dark.
    if (auto* skin = StyleSheet::getDefault())
    {
        const auto m = skin->getSeedColour().interpolatedWith (juce::Colour (0xff008000), 0.8f);
        skin->setColourScheme (juce::Colour::fromHSV (m.getHue(), m.getSaturation(), 0.05f, m.getFloatAlpha()), 1.0f, 0.0f);
    }

    auto* editor = new AP_Editor (createUIComponent(), this);
    (new API_Adaptor_Deleting())->startSession();

    // The advert decides in the background whether it covers this editor; it
    // looks after its own lifetime.
    new AdBox (*editor);
    return editor;
}

juce::Component* FendrilProcessor::createUIComponent()
{
    auto* ui = new FendrilUI (*this);
    ui->setSize (500, 312);
    return ui;
}
