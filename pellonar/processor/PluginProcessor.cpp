#include "PluginProcessor.h"
#include "pellonar/editor/PluginEditor.h"

#include "FactoryPresets.h"
#include "common/DenormalGuard.h"
#include "common/PlayHeadFacts.h"
#include "common/UserFolders.h"

namespace
{

// The play head's facts for the engine; anything the host does not mark valid, or reports as NaN,
// infinite or absurd, stays unknown for this block.
pln::HostTime readPlayHead(juce::AudioPlayHead* playHead)
{
    pln::HostTime time;
    if (playHead == nullptr)
        return time;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return time;
    if (const auto bpm = position->getBpm(); bpm && cskl::isUsableTempo(*bpm))
    {
        time.tempoKnown = true;
        time.bpm = *bpm;
    }
    if (const auto signature = position->getTimeSignature();
        signature && cskl::isUsableSignature(signature->numerator, signature->denominator))
    {
        time.signatureKnown = true;
        time.numerator = signature->numerator;
        time.denominator = signature->denominator;
    }
    if (const auto ppq = position->getPpqPosition(); ppq && cskl::isUsableQuarters(*ppq))
    {
        time.ppqKnown = true;
        time.ppq = *ppq;
    }
    else if (const auto seconds = position->getTimeInSeconds(); seconds && time.tempoKnown && cskl::isUsableSeconds(*seconds))
    {
        // Some hosts give the song position only as time: JUCE's LV2 client reads quarter notes
        // from time:beat alone, which Ardour does not send (it sends the frame, bar and beat in the
        // bar). Without a position the song-time modules run on a free clock that started with the
        // instance, so a reopened project would sound different from the one saved. At the host's
        // present tempo the time gives the position.
        if (const double quarters = *seconds * time.bpm / 60.0; cskl::isUsableQuarters(quarters))
        {
            time.ppqKnown = true;
            time.ppq = quarters;
        }
    }
    if (const auto barStart = position->getPpqPositionOfLastBarStart(); barStart && cskl::isUsableQuarters(*barStart))
    {
        time.barStartKnown = true;
        time.barStartPpq = *barStart;
    }
    time.playing = position->getIsPlaying();
    return time;
}

} // namespace

PellonarProcessor::PellonarProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      tree(*this, nullptr, "Pellonar", createLayout()),
      properties(messageThreadGate(), tree),
      presets(tree, properties, cskl::presetFolder("Pellonar"))
{
    for (int i = 0; i < pln::params::kCount; ++i)
    {
        rawValues[static_cast<std::size_t>(i)] = &finiteValues[pln::params::kHandleOrder[i]];
    }

    presets.onOtherChanged = [this] { updateOther(); };
    // Each busy scope adds one to the engine's hold count and takes it back (ScopedBusy pairs them).
    presets.onBusy = [this](bool busy) {
        if (busy)
            engine.hold.fetch_add(1);
        else
            engine.hold.fetch_sub(1);
    };
    presets.onPairLoaded = [this] { engine.autoPin.store(-1); };

    // Each instance draws its own seed; the saved state keeps it from then on.
    const int seed = juce::Random::getSystemRandom().nextInt() & 0x7fffffff;
    properties.set("seed", seed);
    engine.seed.store(seed);

    // A preset loaded from the editor tells the host; a program the host chose itself does not.
    presets.onNameChanged = [this] {
        if (!settingProgram.load())
            updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
    };

    openToCallbacks(); // shut since the guard was built, before any member
}

PellonarProcessor::~PellonarProcessor()
{
    // Shut for good: no callback runs on what goes from here on.
    shutToCallbacks();
}

const juce::String PellonarProcessor::getName() const
{
    return "Pellonar";
}

void PellonarProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize, currentSettings());
    setLatencySamples(engine.latency); // notifies the host only when it changed
    prepared.store(true);
}

void PellonarProcessor::releaseResources() {}

void PellonarProcessor::reset()
{
    engine.settings = currentSettings();
    engine.reset();
}

void PellonarProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormals;
    if (!prepared.load())
    {
        buffer.clear();
        return;
    }
    engine.processBlock(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                        getTotalNumInputChannels(), getTotalNumOutputChannels(), currentSettings(),
                        readPlayHead(getPlayHead()));
}

void PellonarProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormals;
    if (!prepared.load())
        return;
    engine.processBlockBypassed(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                                getTotalNumInputChannels());
}

double PellonarProcessor::getTailLengthSeconds() const
{
    return 12.0;
}

bool PellonarProcessor::acceptsMidi() const
{
    return false;
}

bool PellonarProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* PellonarProcessor::createEditor()
{
    return new PellonarEditor(*this);
}

bool PellonarProcessor::hasEditor() const
{
    return true;
}

int PellonarProcessor::getNumPrograms()
{
    return static_cast<int>(pln::factoryPresets().size());
}

int PellonarProcessor::getCurrentProgram()
{
    // A host reads back the program it has just chosen, loaded or not.
    if (const int waiting = sounds.programWaiting(); waiting >= 0)
        return waiting;
    // No file is looked at here: the host may ask on its own thread at any time.
    const auto name = presets.getCurrentName();
    if (name.isNotEmpty() && presets.isKnownUserName(name))
        return -1;
    const auto& table = pln::factoryPresets();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name == table[i].name)
            return static_cast<int>(i);
    return -1;
}

void PellonarProcessor::setCurrentProgram(int index)
{
    if (index >= 0 && index < getNumPrograms())
        sounds.chooseProgram(index);
}

void PellonarProcessor::loadProgram(int index)
{
    // Restores the flag however loading ends, an exception included.
    struct ProgramScope
    {
        std::atomic<bool>& flag;
        bool previous;
        ~ProgramScope() { flag.store(previous); }
    } scope{settingProgram, settingProgram.exchange(true)};
    presets.loadFactory(index);
}

const juce::String PellonarProcessor::getProgramName(int index)
{
    const auto group = presets.getFactoryGroup(index);
    return (group.isEmpty() ? juce::String("Start") : group) + ": " + presets.getFactoryName(index);
}

void PellonarProcessor::changeProgramName(int, const juce::String&) {}

bool PellonarProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    if (output == juce::AudioChannelSet::mono())
        return input == juce::AudioChannelSet::mono();
    if (output == juce::AudioChannelSet::stereo())
        return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
    return false;
}
