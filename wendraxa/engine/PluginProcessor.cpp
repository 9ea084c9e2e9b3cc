/*
 * Runs the audio engine: it records the input into a memory, finds phrases in it, and answers each
 * after a waiting time with voices that replay altered pieces of that memory. processBlock drives
 * everything frame by frame, while a worker in the farm renders pieces ahead of need. Requests
 * from other threads arrive as atomics that a block takes once, and meters and positions go back
 * the same way. Two clocks run side by side: the sample clock counts played frames, the memory's
 * write position counts recorded ones, and they drift apart while frozen. prepareToPlay must run
 * before the first block.
 */
#include "PluginProcessor.h"
#include "wendraxa/editor/PluginEditor.h"

#include "wendraxa/engine/dsp/Dice.h"
#include "wendraxa/engine/dsp/Planner.h"

#include "common/DenormalGuard.h"
#include "common/NonFiniteInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using wnd::dsp::StretchFarm;

// Below every speculation tag (tags are phrase starts, -1 marks a voice's own job).
constexpr int64_t kAnyTag = std::numeric_limits<int64_t>::min() / 2;

// A rate of zero, below zero or NaN fails the comparison and gives 48000.
double rateOrDefault(double rate) noexcept
{
    return rate > 0.0 ? rate : 48000.0;
}

// What the block takes from the host's play head. A tempo or song position that is not finite
// or not plausible counts as absent, so a broken host cannot push the grid to nonsense.
struct Transport
{
    // Tempo and song position are filled in together or not at all; a tempo of 0 means that
    // neither is known. Beats are quarter notes throughout.
    bool hasPosition = false;
    bool playing = false;
    double tempo = 0.0;
    double ppq = 0.0;
    double beatsPerBar = 4.0;
};

// Each early return keeps what was learned so far. A stopped host therefore still reports
// hasPosition, which pausing needs, but no tempo.
Transport readTransport(juce::AudioPlayHead* playHead)
{
    Transport transport;
    if (playHead == nullptr)
        return transport;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return transport;
    transport.hasPosition = true;
    transport.playing = position->getIsPlaying();
    if (!transport.playing)
        return transport;
    const auto bpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    if (!bpm.hasValue() || !ppq.hasValue())
        return transport;
    if (!std::isfinite(*bpm) || *bpm <= 1.0 || *bpm > 1000.0 || !std::isfinite(*ppq) || std::fabs(*ppq) > 1.0e9)
        return transport;
    transport.tempo = *bpm;
    transport.ppq = *ppq;
    // The bar length is converted to quarter notes: 6/8 gives 6 * 4 / 8 = 3. An implausible
    // signature leaves the default of 4, and a denominator below 1 counts as 1.
    if (const auto signature = position->getTimeSignature())
        if (signature->numerator > 0 && signature->numerator <= 64 && signature->denominator <= 64)
            transport.beatsPerBar = signature->numerator * 4.0 / std::max(signature->denominator, 1);
    return transport;
}

float decibelsToGain(float decibels) noexcept
{
    return wnd::dsp::OutputStage::gainOf(decibels);
}
} // namespace

WendraxaProcessor::WendraxaProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "WendraxaParams", wnd::createParameterLayout()),
      settingsReader(parameters)
{
    // The ids must be spelled as in createParameterLayout. The tree is built in the initialiser
    // list, so its parameters exist by now.
    auto& h = handles;
    h.mix.bind(parameters, "mix");
    h.memory.bind(parameters, "memory");
    h.freeze.bind(parameters, "freeze");
    h.forget.bind(parameters, "forget");
    h.patience.bind(parameters, "patience");
    h.fog.bind(parameters, "fog");
    h.room.bind(parameters, "room");
    h.chatter.bind(parameters, "chatter");
    h.sync.bind(parameters, "sync");
    h.patienceNote.bind(parameters, "patienceNote");
    h.seed.bind(parameters, "seed");
    h.voices.bind(parameters, "voices");
    h.randomSeed.bind(parameters, "randomSeed");
    h.halo.bind(parameters, "halo");
    h.inputGain.bind(parameters, "inputGain");
    h.outputGain.bind(parameters, "outputGain");
    h.limit.bind(parameters, "limit");
    h.pauseOnStop.bind(parameters, "pauseOnStop");
    h.presetLevel.bind(parameters, "presetLevel");

    // Two 32-bit draws make one 64-bit state. Each passes through uint32_t first, because a
    // negative int widened directly would fill the upper half with ones and wipe out the high
    // draw.
    random.setSeedRandomly();
    const auto high = static_cast<uint64_t>(static_cast<uint32_t>(random.nextInt()));
    const auto low = static_cast<uint64_t>(static_cast<uint32_t>(random.nextInt()));
    randomState = (high << 32) | low;

    transcript.clear();
    for (auto& entry : ccMap)
        entry.store(-1);
    for (int v = 0; v < kVoices; ++v)
    {
        viewPosition[static_cast<size_t>(v)].store(0);
        viewAnswer[static_cast<size_t>(v)].store(0);
        viewSegment[static_cast<size_t>(v)].store(0);
        viewActive[static_cast<size_t>(v)].store(false);
    }
    midiTicks.startTimerHz(50);
    openToCallbacks(); // shut since the guard was built, before any member
}

WendraxaProcessor::~WendraxaProcessor()
{
    // Hosts destroy instances on their own threads while the message thread runs the parameter
    // tree's timer and ours: shut them out for good before anything goes.
    shutToCallbacks();
    // The worker reads the memory: end it before any member goes.
    farm.stop();
}

// Order matters here: the memory takes its size before the farm gets its address, and the farm is
// prepared before the voices are handed it. All playing state returns to its start, so nothing
// pending from an earlier run sounds.
void WendraxaProcessor::prepareToPlay(double rate, int)
{
    // The worker must not run while anything it reads is reshaped.
    farm.stop();

    sampleRate = rateOrDefault(rate);
    dryRamp.reset(rate, 0.02);
    wetRamp.reset(rate, 0.02);
    // Jumps rather than glides, so the first block starts at the current mix.
    setMixTargets(true);

    memory.prepare(sampleRate, handles.memory.get());
    detector.prepare(sampleRate);
    farm.prepare(&memory, rate);
    for (auto& voice : voices)
        voice.prepare(rate, &farm);

    wasPlaying = false;
    freezeHeld = false;
    heldNote = -1;

    cloud.prepare(sampleRate, diceSeed());
    space.prepare(sampleRate, handles.halo.on());

    pauseFade.reset(rate, 0.05);
    pauseFade.jumpTo(1.0f);
    wasPaused = false;
    paused.store(false);
    inputGainRamp.reset(rate, 0.03);
    inputGainRamp.jumpTo(decibelsToGain(handles.inputGain.get()));
    output.prepare(rate, handles.outputGain.get());
    chatterLevel = 0.0f;
    inputHold = 0.0f;
    // Per-sample factor that lets the chatter level fall to about 37 % in 0.2 s: at 48 kHz it is
    // exp(-1 / 9600), roughly 0.9999.
    chatterRelease = std::exp(-1.0f / (0.2f * static_cast<float>(sampleRate)));
    wasFrozen = false;

    sampleClock = 0;
    answerSerial = 0;
    // Phrases the detector has already counted are taken as seen, so they get no answer.
    phrasesSeen = detector.phraseTotal.load();
    answerScheduled = false;
    // Minus one means that no quiet stretch has been rendered ahead for.
    speculatedSilence = -1;

    answerNow.store(false);
    for (auto& active : viewActive)
        active.store(false);
    answerCount.store(0);
    pendingAnswerSamples.store(-1);
    voiceMeter.store(0.0f);
    transcript.clear();
}

void WendraxaProcessor::releaseResources()
{
    farm.stop();
}

juce::AudioProcessorEditor* WendraxaProcessor::createEditor()
{
    return new WendraxaEditor(*this);
}

// Listeners run before this call returns, so it belongs on the message thread.
void WendraxaProcessor::showLoaded()
{
    loadsToShow.sendSynchronousChangeMessage();
}

// Mono input is accepted because processBlock copies it to the right channel; the output must be
// stereo.
bool WendraxaProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

// Reads the switch and the seed at each call, so a change takes hold with the next plan. The cloud
// is seeded just in prepareToPlay and syncStart and keeps its seed in between.
uint64_t WendraxaProcessor::diceSeed() noexcept
{
    return wnd::dsp::diceSeedFor(handles.randomSeed.on(), randomState, handles.seed.get());
}

int WendraxaProcessor::voiceCount() noexcept
{
    // Turns the choice position into a count: position 0 gives 1. The clamp keeps the result
    // within 1 to kVoices, so it can be used to index the voices.
    return std::clamp(static_cast<int>(std::lround(handles.voices.get())), 0, kVoices - 1) + 1;
}

// At 50 % both sides play at full level; away from the middle one side drops by 0.72 dB per
// percent while the other stays. The default of 40 % gives t = -7.2, so dry is 1 and wet about
// 0.44.
void WendraxaProcessor::setMixTargets(bool jump) noexcept
{
    const float m = std::clamp(handles.mix.get() / 100.0f, 0.0f, 1.0f);
    const float t = (m - 0.5f) * 72.0f;
    float dry = t <= 0.0f ? 1.0f : (t < 100.0f ? std::pow(10.0f, -t / 20.0f) : 0.0f);
    // At 100 % the curve alone would leave the dry signal at -36 dB. The last 5 % fade it to true
    // silence, and the first 5 % do the same for the wet side.
    if (m > 0.95f)
        dry *= (1.0f - m) / 0.05f;
    float wet = t >= 0.0f ? 1.0f : (t > -100.0f ? std::pow(10.0f, t / 20.0f) : 0.0f);
    if (m < 0.05f)
        wet *= m / 0.05f;
    // The preset level scales the wet side alone, so the dry signal keeps its loudness when a
    // preset changes it.
    wet *= decibelsToGain(handles.presetLevel.get());
    if (jump)
    {
        dryRamp.jumpTo(dry);
        wetRamp.jumpTo(wet);
    }
    else
    {
        dryRamp.setTarget(dry);
        wetRamp.setTarget(wet);
    }
}

void WendraxaProcessor::stopVoices() noexcept
{
    for (auto& voice : voices)
    {
        voice.active = false;
        voice.releaseJobs();
    }
}

// Callers stop the voices first, so that no playing voice is left relying on a job that goes back
// to the farm here. The acquire load makes what the worker published before its state change
// visible.
void WendraxaProcessor::releaseAllJobs() noexcept
{
    for (int i = 0; i < static_cast<int>(farm.jobs.size()); ++i)
        if (StretchFarm::stateOf(farm.jobs[static_cast<size_t>(i)]->state.load(std::memory_order_acquire)) != StretchFarm::jobFree)
            farm.release(i);
}

// Both bounds are inclusive, and a tag is the start of the phrase the job was rendered for.
// Passing kAnyTag and -kAnyTag covers all phrases; passing the same start twice covers one.
void WendraxaProcessor::releaseSpeculative(int64_t lowest, int64_t highest) noexcept
{
    for (int i = 0; i < static_cast<int>(farm.jobs.size()); ++i)
    {
        auto& job = *farm.jobs[static_cast<size_t>(i)];
        if (job.speculative && job.tag >= lowest && job.tag <= highest)
        {
            job.speculative = false;
            farm.release(i);
        }
    }
}

// Clears the recording and everything that reads from it, including the pending answer. The input
// hold goes too, as it is the peak of sound now forgotten. The answer numbering and the room's
// sound carry on.
void WendraxaProcessor::forgetEverything() noexcept
{
    memory.empty();
    detector.dropOpenPhrase();
    stopVoices();
    releaseAllJobs();
    answerScheduled = false;
    inputHold = 0.0f;
}

// Goes further than forgetting: numbering, room, output stage and dice also return to a starting
// state, so each start of the host's transport begins afresh.
void WendraxaProcessor::syncStart() noexcept
{
    memory.empty();
    detector.restart();
    stopVoices();
    releaseAllJobs();
    answerScheduled = false;
    answerSerial = 0;
    // The state steps on, wrapping at 64 bits, before diceSeed is called, so the cloud is seeded
    // from the new state.
    randomState = randomState * 6364136223846793005ULL + 1442695040888963407ULL;
    cloud.reset(diceSeed());
    space.clear();
    chatterLevel = 0.0f;
    inputHold = 0.0f;
    output.reset();
}

// The time passed in is a memory write position, not the sample clock. Subtracting what the memory
// holds gives the oldest position still readable: at 500000 with 480000 held, nothing before 20000
// may be planned. Settings are read now, so changes made during the waiting time count. Fewer
// voices may start than voiceCount allows.
void WendraxaProcessor::startAnswer(const Phrase& phrase, int64_t now) noexcept
{
    const auto settings = settingsReader.read(mute, solo, tempoKnown);
    const auto start = wnd::dsp::planAnswer(detector, phrase, now - memory.held(now), sampleRate, settings, diceSeed(),
                                            voiceCount(), answerSerial, transcript, answerCount);
    voiceGain = start.voiceGain;
    for (int i = 0; i < start.started; ++i)
    {
        const auto v = static_cast<size_t>(i);
        voices[v].start(start.plans[v], memory, now);
        voiceGainL[v] = start.gains[v].left;
        voiceGainR[v] = start.gains[v].right;
        viewAnswer[v].store(start.plans[v].answer, std::memory_order_relaxed);
    }
    // The voices have claimed the jobs they use; what speculation left for this phrase goes.
    releaseSpeculative(kAnyTag, phrase.start);
}

// Renders ahead what the answer to this phrase will probably need. It can run more than once for
// one phrase: earlier jobs lose their claim, the wanted ones are acquired, and those still
// unclaimed at the end are released. A job that still fits is thus kept.
void WendraxaProcessor::speculate(const Phrase& phrase, int64_t now, int64_t delay) noexcept
{
    for (auto& job : farm.jobs)
        if (job->speculative && job->tag == phrase.start)
            job->claimed = false;

    const int count = voiceCount();
    const auto settings = settingsReader.read(mute, solo, tempoKnown);
    const uint64_t dice = diceSeed();
    const int64_t lowest = now - memory.held(now);
    for (int i = 0; i < count; ++i)
    {
        // Plans use the numbers that follow the last answer: with answerSerial at 7, two voices
        // are planned as 8 and 9.
        const auto plan = wnd::dsp::makePlan(detector, phrase, lowest, sampleRate, settings,
                                             wnd::dsp::answerSeed(dice, answerSerial + 1 + i));
        std::array<wnd::dsp::SpeculatedJob, 4> wanted;
        const int n = wnd::dsp::speculatedJobs(plan, delay, wanted);
        for (int k = 0; k < n; ++k)
        {
            const auto& job = wanted[static_cast<size_t>(k)];
            // The voice's crossfade is added to the length, so there is rendered sound left to
            // fade with at the end of the segment.
            farm.acquire(job.segment, now, job.due, job.length + voices[static_cast<size_t>(i)].crossfade, phrase.start);
        }
    }

    for (int i = 0; i < static_cast<int>(farm.jobs.size()); ++i)
    {
        auto& job = *farm.jobs[static_cast<size_t>(i)];
        if (job.speculative && job.tag == phrase.start && !job.claimed)
        {
            job.speculative = false;
            farm.release(i);
        }
        // Cleared for all jobs, whatever their tag, so no claim leaks into the next call.
        job.claimed = false;
    }
}

// Takes an end in memory positions and returns a time on the sample clock. It relies on the
// waiting time, lead and grid that processBlock sets earlier in the same block.
int64_t WendraxaProcessor::answerTime(int64_t end, int64_t clockOffset, int64_t blockStart) const noexcept
{
    int64_t t = end + waitingTime + clockOffset;
    if (grid > 0.0)
    {
        // Snaps up to the next grid line, less the lead. With 24000 samples per beat, song
        // position 8, grid 1 and lead 144, a time 30000 into the block lies at beat 9.256, goes to
        // 10 and becomes 48000 - 144 = 47856. The tiny subtraction keeps a time already on a line
        // from slipping to the next one through rounding.
        const double u = static_cast<double>(t - blockStart + lead);
        const double b = u / beatLength + songPosition;
        const double snapped = grid * std::ceil(b / grid - 1e-9);
        t = std::llround(beatLength * (snapped - songPosition)) + blockStart - lead;
    }
    return t;
}

// The engine stands still while bypassed: neither the sample clock nor the memory moves.
void WendraxaProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const cskl::AudioCallbackScope inAudioCallback;
    juce::AudioProcessor::processBlockBypassed(buffer, midi);
}

// The order is fixed: requests and transport first, then the timing values, then answers asked for
// by hand, then the frame loop, which depends on all of them. Output processing and the published
// views come last.
void WendraxaProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const cskl::AudioCallbackScope inAudioCallback;
    cskl::ScopedDenormalGuard denormals;
    farm.beginBlock(!isNonRealtime());

    // Comes before the size check, so events that arrive with an empty block still count.
    handleMidi(midi);

    const int frames = buffer.getNumSamples();
    if (frames <= 0 || buffer.getNumChannels() < 2)
        return;
    // A buffer marked as cleared is silent in both channels already, so the copy can be skipped.
    if (getTotalNumInputChannels() == 1 && !buffer.hasBeenCleared())
        buffer.copyFrom(1, 0, buffer, 0, 0, frames);
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);

    const int64_t blockStart = sampleClock;

    // Input gain, with non-finite samples silenced before anything hears them.
    inputGainRamp.setTarget(decibelsToGain(handles.inputGain.get()));
    float peakIn = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        const float g = inputGainRamp.next();
        left[i] = cskl::finiteOrZero(left[i]) * g;
        right[i] = cskl::finiteOrZero(right[i]) * g;
        peakIn = std::max({ peakIn, std::fabs(left[i]), std::fabs(right[i]) });
    }
    if (peakIn > inPeak.load(std::memory_order_relaxed))
        inPeak.store(peakIn, std::memory_order_relaxed);

    memory.setCapacity(handles.memory.get());

    // Forget: the editor's request, or the switch turning on.
    const bool forgetRequested = forgetNow.exchange(false);
    const bool forgetOn = handles.forget.on();
    // The switch acts on its rising edge: left on, it forgets once and not in each block.
    if (forgetRequested || (forgetOn && !forgetWasOn))
        forgetEverything();
    forgetWasOn = forgetOn;

    const auto transport = readTransport(getPlayHead());
    double tempo = transport.tempo;

    // A host that gives no position cannot pause the plugin, since its stopped state is unknown.
    const bool pausedNow = transport.hasPosition && handles.pauseOnStop.on() && !transport.playing;
    if (pausedNow && !wasPaused)
    {
        answerScheduled = false;
        releaseSpeculative(kAnyTag, -kAnyTag);
    }
    wasPaused = pausedNow;
    paused.store(pausedNow, std::memory_order_relaxed);
    pauseFade.setTarget(pausedNow ? 0.0f : 1.0f);
    if (pausedNow)
    {
        // Requests made during a pause are thrown away, so they do not go off when the host starts
        // again.
        answerNow.exchange(false);
        replayRequest.exchange(0);
    }

    // Pausing also freezes. Recording and detection stop while frozen, so an open phrase is
    // dropped on entry; otherwise it would join sound from before and after the gap.
    const bool frozen = handles.freeze.on() || pausedNow || freezeHeld;
    if (frozen && !wasFrozen)
        detector.dropOpenPhrase();
    wasFrozen = frozen;
    memory.frozen.store(frozen, std::memory_order_relaxed);

    if (handles.sync.on())
    {
        // Switching sync on while the host already plays counts as a start too, because wasPlaying
        // is held false while sync is off.
        if (transport.playing && !wasPlaying)
            syncStart();
        wasPlaying = transport.playing;
    }
    else
    {
        wasPlaying = false;
        tempo = 0.0;
    }

    hostTempo.store(tempo, std::memory_order_relaxed);
    tempoKnown = tempo > 0.0;
    // Read after forgetting and sync start, since both empty the memory.
    blockWritePosition = memory.writePosition.load(std::memory_order_relaxed);
    // Converts memory positions to the sample clock. It holds for the whole block because frozen
    // does not change within one; each frozen block of 480 frames adds 480.
    const int64_t clockOffset = sampleClock - blockWritePosition;

    // Waiting time, and the grid answers snap to while synced.
    const auto floorWait = static_cast<int64_t>(std::llround(0.25 * sampleRate));
    lead = std::llround(0.003 * sampleRate);
    grid = 0.0;
    if (tempoKnown)
    {
        static constexpr double kNoteBeats[] = { 0.25, 0.5, 1.0, 2.0 };
        const int note = std::clamp(static_cast<int>(std::lround(handles.patienceNote.get())), 0, 5);
        // Positions 4 and 5 are one and two bars, so they follow the time signature: in 6/8 they
        // wait 3 and 6 beats.
        const double beats = note < 4 ? kNoteBeats[note] : transport.beatsPerBar * (note == 4 ? 1.0 : 2.0);
        beatLength = 60.0 * sampleRate / tempo;
        songPosition = transport.ppq;
        // A sixteenth at 120 BPM and 48 kHz is 6000 samples, so the floor of a quarter second
        // makes it 12000.
        waitingTime = std::max(static_cast<int64_t>(std::llround(beatLength * beats)), floorWait);
        // The grid is never coarser than one beat: a wait of two bars still lands on the next
        // beat, not the next bar.
        grid = std::min(beats, 1.0);
    }
    else
    {
        waitingTime = std::max(static_cast<int64_t>(std::llround(handles.patience.get() * sampleRate)), floorWait);
    }

    // Answers at once, even over playing voices. An open phrase is taken up to the current write
    // position; without one the last finished phrase is used, and with neither the request is
    // dropped.
    if (answerNow.exchange(false))
    {
        const int64_t open = detector.openPhraseStart.load(std::memory_order_relaxed);
        const int64_t total = detector.phraseTotal.load(std::memory_order_relaxed);
        bool answer = true;
        Phrase phrase;
        if (open >= 0)
        {
            phrase.start = open;
            phrase.end = memory.writePosition.load(std::memory_order_relaxed);
            phrase.firstOnset = detector.openPhraseFirstOnset.load(std::memory_order_relaxed);
            phrase.onsetCount = detector.onsetTotal.load(std::memory_order_relaxed) - phrase.firstOnset;
        }
        else if (total > 0)
            phrase = detector.phrase(total - 1);
        else
            answer = false;
        if (answer)
        {
            startAnswer(phrase, blockWritePosition);
            answerScheduled = false;
        }
    }

    if (const int64_t number = replayRequest.exchange(0); number >= 1)
    {
        wnd::dsp::Plan plan;
        // A number the transcript cannot give back leaves the playing voices alone. A replay runs
        // on the first voice at full gain on both sides and replaces any pending answer.
        if (transcript.read(number, plan))
        {
            stopVoices();
            voices[0].start(plan, memory, blockWritePosition);
            voiceGainL[0] = voiceGainR[0] = 1.0f;
            voiceGain = 1.0f;
            viewAnswer[0].store(number, std::memory_order_relaxed);
            answerScheduled = false;
        }
    }

    setMixTargets(false);

    const float fogParameter = handles.fog.get();
    const bool haloOn = handles.halo.on();
    const float f = std::clamp(fogParameter / 100.0f, 0.0f, 1.0f);
    cloud.setBlock(fogParameter, haloOn);
    const auto levels = wnd::dsp::GrainCloud::levelsFor(f);
    space.setBlock(handles.room.get(), haloOn, f);

    float chatter = handles.chatter.get() / 100.0f;
    float chatterLimit = 0.7f;
    // The top tenth of the range goes past unity: 95 % gives 1.025 and 100 % gives 1.15. Such a
    // loop would grow by itself, so its limit is tied to the loudest input so far, at most 0.7.
    if (chatter > 0.9f)
    {
        chatter = (chatter - 0.9f) * 2.5f + 0.9f;
        chatterLimit = std::min(inputHold * 0.7f, 0.7f);
    }

    float voicePeak = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        // This is where the current frame will be written. While frozen it stands still, but the
        // sample clock moves on, so a pending answer can still fall due.
        const int64_t p = memory.writePosition.load(std::memory_order_relaxed);
        const int64_t now = blockStart + i;

        bool anyActive = voices[0].active || voices[1].active || voices[2].active;
        // A due answer waits until the last voice has finished, then starts on the next frame.
        if (answerScheduled && now >= answerDue && !anyActive)
        {
            answerScheduled = false;
            startAnswer(scheduledPhrase, p);
        }

        float voicesL = 0.0f, voicesR = 0.0f;
        for (size_t k = 0; k < voices.size(); ++k)
        {
            if (!voices[k].active)
                continue;
            float l, r;
            voices[k].next(memory, p, l, r);
            voicesL += l * voiceGainL[k];
            voicesR += r * voiceGainR[k];
        }
        voicesL *= voiceGain;
        voicesR *= voiceGain;

        float fogL = 0.0f, fogR = 0.0f;
        if (cloud.density > 0.0f)
            cloud.process(memory, p, fogL, fogR);

        if (pauseFade.ramping() || pausedNow)
        {
            const float fade = pauseFade.next();
            voicesL *= fade;
            voicesR *= fade;
            fogL *= fade;
            fogR *= fade;
        }
        voicePeak = std::max({ voicePeak, std::fabs(voicesL), std::fabs(voicesR) });

        const float dryL = left[i], dryR = right[i];
        if (!frozen)
        {
            // Measured on the input before chatter is added, so the loop cannot raise its own
            // limit. It does not decay; forgetting and a sync start reset it.
            inputHold = std::max({ inputHold, std::fabs(dryL), std::fabs(dryR) });
            float heardL = dryL, heardR = dryR;
            if (chatter > 0.0f)
            {
                float chatterL = voicesL * chatter, chatterR = voicesR * chatter;
                // A peak follower with instant rise and slow fall. At a level of 1.4 and a limit
                // of 0.7, chatter is halved.
                chatterLevel = std::max({ chatterLevel * chatterRelease, std::fabs(chatterL), std::fabs(chatterR) });
                if (chatterLevel > chatterLimit)
                {
                    const float scale = chatterLimit / chatterLevel;
                    chatterL *= scale;
                    chatterR *= scale;
                }
                heardL += chatterL;
                heardR += chatterR;
            }
            // The write comes first, so the detector steps on a position the memory already holds.
            // Both take the input with chatter, which lets the plugin answer itself.
            memory.write(heardL, heardR);
            detector.step(heardL, heardR, p);

            const int64_t total = detector.phraseTotal.load(std::memory_order_relaxed);
            // If several phrases are waiting, the last one takes the schedule.
            while (phrasesSeen < total)
            {
                const auto phrase = detector.phrase(phrasesSeen++);
                const int64_t t = answerTime(phrase.end, clockOffset, blockStart);
                answerScheduled = true;
                answerDue = t;
                scheduledPhrase = phrase;
                // A phrase marked byLength keeps its answer even when playing goes on.
                answerCancellable = !phrase.byLength;
                speculate(phrase, p + 1, t - now);
            }

            // Render ahead for the open phrase as soon as it falls quiet: it may be over.
            if (detector.openStart >= 0 && detector.silenceStart >= 0
                && detector.silenceStart - detector.openStart >= detector.minLength)
            {
                // Runs once per quiet stretch. The jobs are tagged with the phrase's start, so if
                // the phrase does end here, those that fit are used again.
                if (detector.silenceStart != speculatedSilence)
                {
                    speculatedSilence = detector.silenceStart;
                    Phrase candidate;
                    candidate.start = detector.openStart;
                    candidate.end = detector.silenceStart;
                    candidate.firstOnset = detector.openFirstOnset;
                    candidate.onsetCount = std::max<int64_t>(detector.onsetsBefore(detector.silenceStart) - detector.openFirstOnset, 1);
                    const int64_t t = answerTime(candidate.end, clockOffset, blockStart);
                    speculate(candidate, p + 1, t - now);
                }
            }
            else if (speculatedSilence >= 0)
            {
                speculatedSilence = -1;
                const int64_t open = detector.openPhraseStart.load(std::memory_order_relaxed);
                // Sound came back, so the guess about the ending was wrong and its jobs go, unless
                // the open phrase is the one scheduled.
                if (open >= 0 && scheduledPhrase.start != open)
                    releaseSpeculative(open, open);
            }

            // Playing on within the waiting time drops the pending answer.
            const int64_t open = detector.openPhraseStart.load(std::memory_order_relaxed);
            // With a phrase ending at 100000 and an answer due at 124000, a new phrase at 110000
            // cancels it; one starting at 125000 does not, even if the answer still waits for a
            // voice.
            if (answerScheduled && answerCancellable && open >= 0 && open >= scheduledPhrase.end && open + clockOffset < answerDue)
            {
                answerScheduled = false;
                releaseSpeculative(scheduledPhrase.start, scheduledPhrase.start);
            }
        }

        fogL *= levels.fogLevel;
        fogR *= levels.fogLevel;
        float spaceL, spaceR;
        const float h = space.process(voicesL, voicesR, fogL, fogR, spaceL, spaceR);
        // The value returned by the room pulls the voices down: 0.5 with a depth of 0.4 leaves
        // them at 0.8. The dry signal is not ducked.
        const float duck = 1.0f - h * levels.duckDepth;
        const float dry = dryRamp.next();
        const float wet = wetRamp.next();
        left[i] = wet * (0.35f * fogL + duck * voicesL + spaceL) + dry * dryL;
        right[i] = wet * (0.35f * fogR + duck * voicesR + spaceR) + dry * dryR;
    }

    sampleClock += frames;
    farm.endBlock(frames);

    const bool anyActive = voices[0].active || voices[1].active || voices[2].active;
    // Voices stop once the fade has run out; cutting them earlier would click.
    if (pausedNow && !pauseFade.ramping() && anyActive)
    {
        stopVoices();
        releaseAllJobs();
    }

    const auto result = output.process(left, right, frames, handles.outputGain.get(), handles.limit.on());
    // Parts that carry sound from block to block are cleared, so a bad value cannot keep coming
    // back.
    if (result.nonFinite)
    {
        stopVoices();
        releaseAllJobs();
        space.clear();
        output.reset();
    }
    if (result.peak > outPeak.load(std::memory_order_relaxed))
        outPeak.store(result.peak, std::memory_order_relaxed);

    cloud.publishViews();
    publishViews(frames, voicePeak);
}

void WendraxaProcessor::publishViews(int frames, float voicePeak) noexcept
{
    for (size_t k = 0; k < voices.size(); ++k)
    {
        const auto& voice = voices[k];
        if (voice.plan.count > 0)
        {
            const int segment = std::clamp(voice.current, 0, voice.plan.count - 1);
            const auto& s = voice.plan.segments[static_cast<size_t>(segment)];
            const int64_t length = std::max<int64_t>(voice.segmentLength[static_cast<size_t>(segment)], 1);
            const int64_t d = std::clamp<int64_t>(voice.position - voice.segmentStart[static_cast<size_t>(segment)], 0, length - 1);
            // Maps the voice's progress back to a place in the memory. For a segment from 1000 to
            // 2000 at rate 0.5, 400 samples in gives offset 200: position 1200 forwards, or 1799
            // reversed. The offset is capped to stay inside the segment, and a product that is not
            // finite counts as 0.
            const double stepped = static_cast<double>(d) * static_cast<double>(s.rate);
            const int64_t offset = std::min<int64_t>(std::isfinite(stepped) ? std::llround(stepped) : 0, s.end - s.start - 1);
            viewSegment[k].store(segment, std::memory_order_relaxed);
            viewPosition[k].store(s.reversed ? s.end - 1 - offset : s.start + offset, std::memory_order_relaxed);
        }
        else
        {
            viewPosition[k].store(0, std::memory_order_relaxed);
        }
        viewActive[k].store(voice.active, std::memory_order_relaxed);
    }

    // Minus one means that nothing is pending; 0 means that the answer is due but still waiting.
    // The sample clock has already moved past this block.
    pendingAnswerSamples.store(answerScheduled ? std::max<int64_t>(answerDue - sampleClock, 0) : -1, std::memory_order_relaxed);
    // The fall depends on the block's length, so the meter drops equally fast at any block size:
    // 480 frames at 48 kHz give about 0.96.
    const float decay = std::exp(static_cast<float>(frames) / (static_cast<float>(sampleRate) * -0.25f));
    voiceMeter.store(std::max(voiceMeter.load(std::memory_order_relaxed) * decay, voicePeak), std::memory_order_relaxed);
}
