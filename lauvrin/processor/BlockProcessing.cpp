#include "PluginProcessor.h"

#include "common/DenormalGuard.h"
#include "common/NonFiniteInput.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMovedBy = 1.0e-5f;
constexpr float kMutateStepSeconds = 0.16f;
constexpr float kRestoreFadeSeconds = 0.03f;

// A host tempo or position beyond these is a broken play head, not a song.
constexpr double kMaxBpm = 10000.0;
constexpr double kMaxPpq = 1.0e9;
} // namespace

void LauvrinProcessor::prepareToPlay(double sampleRate, int)
{
    const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    engine.sampleRate = rate;
    for (auto& chain : engine.chains)
        chain.prepare(rate);
    output.prepare(rate);
    reloadChains = true;
    prepared.store(true);
}

void LauvrinProcessor::releaseResources() {}

float LauvrinProcessor::finiteRaw(std::atomic<float>* raw, float& lastFinite) const noexcept
{
    const float value = raw->load();
    if (std::isfinite(value))
        lastFinite = value;
    return lastFinite;
}

void LauvrinProcessor::serveHostParameters(double blockSeconds) noexcept
{
    const bool high = finiteRaw(rollParam, rollFinite) > 0.5f;
    if (high && !rollWasHigh)
        rollPending = true;
    rollWasHigh = high;

    const bool mutating = finiteRaw(mutateParam, mutateFinite) > 0.5f;
    if (!mutating)
        mutateHeld = mutateSinceStep = 0.0f;

    // A slot value that is not a number counts as the value last exchanged there, so it moves
    // nothing and leaves nothing behind: once a roll, a program or a state has set new values,
    // they are what it stands for. The timer then gives the host a finite value back. So it does
    // for an old value passed back after a restore.
    float raw[kSlotParams];
    bool moved = false, giveBack = false;
    for (int k = 0; k < kSlotParams; ++k)
    {
        const auto index = static_cast<std::size_t>(k);
        raw[k] = slotParams[index]->load();
        if (!std::isfinite(raw[k]))
        {
            raw[k] = lastSeen[index].load();
            giveBack = true;
        }
        const float taken = hostValueAfterRestore(k, raw[k]);
        if (taken != raw[k])
        {
            raw[k] = taken;
            giveBack = true;
        }
        moved = moved || std::abs(raw[k] - lastSeen[index].load()) > kMovedBy;
    }
    if (giveBack)
        needsSync.store(true);

    if (!mutating && !rollPending && !moved)
        return;
    const juce::SpinLock::ScopedTryLockType lock(rackLock);
    if (!lock.isLocked())
        return; // the requests stay for the next block

    if (rollPending)
    {
        rollLocked(audioRandom, juce::Time::getMillisecondCounterHiRes() * 0.001);
        rollPending = false;
    }
    if (mutating)
    {
        mutateHeld += static_cast<float>(blockSeconds);
        mutateSinceStep += static_cast<float>(blockSeconds);
        if (mutateSinceStep >= kMutateStepSeconds)
        {
            mutateSinceStep = 0.0f;
            const float x = std::clamp(mutateHeld / 2.5f, 0.0f, 1.0f);
            mutateLocked(audioRandom, 0.04f + 0.3f * x * x);
        }
    }
    if (moved)
    {
        bool written = false;
        for (int k = 0; k < kSlotParams; ++k)
        {
            const auto index = static_cast<std::size_t>(k);
            if (std::abs(raw[k] - lastSeen[index].load()) <= kMovedBy)
                continue;
            lastSeen[index].store(raw[k]);
            const int s = k / 4, m = k % 4;
            if (s < rack.numSlots && std::abs(rack.slots[s].value[m] - raw[k]) > kMovedBy)
            {
                rack.slots[s].value[m] = std::clamp(raw[k], 0.0f, 1.0f);
                written = true;
            }
        }
        if (written)
            commitLocked(Change::values, 0.03f);
    }
}

float LauvrinProcessor::hostValueAfterRestore(int k, float raw) noexcept
{
    const auto index = static_cast<std::size_t>(k);
    const float replaced = replacedByRestore[index].load();
    if (std::isnan(replaced))
        return raw;
    const float exchanged = lastSeen[index].load();
    if (std::abs(raw - replaced) <= kMovedBy)
        // The old value passed back once the restored one is in place: the restored one stays.
        // (Before that, while the restore is still under way, it is simply the value in place.)
        return std::abs(raw - exchanged) > kMovedBy ? exchanged : raw;
    // The host now holds the restored value, or a value of its own: from here on every value it
    // sends is its own.
    replacedByRestore[index].store(std::numeric_limits<float>::quiet_NaN());
    return raw;
}

void LauvrinProcessor::takeRackChanges() noexcept
{
    if (!reloadChains && rackVersion.load() == seenVersion)
        return;
    const juce::SpinLock::ScopedTryLockType lock(rackLock);
    if (!lock.isLocked())
        return; // taken in a later block

    // A rack that needs a fresh chain waits while none is idle (rolls less than 30 ms apart):
    // taking one would stop a chain at once, with a click. One of them is fading out and is
    // idle within 30 ms; the rack current by then is taken.
    const bool freshChain = !reloadChains && (hardLoad || structureCount != seenStructure || typeCount != seenType);
    if (freshChain && !engine.hasIdleChain())
        return;

    const auto patch = rack.toPatch();
    seenVersion = rackVersion.load();
    if (reloadChains || (hardLoad && engine.allIdle()))
    {
        for (auto& chain : engine.chains)
            chain.stop();
        engine.chains[0].load(patch, 0.0f);
    }
    else if (hardLoad)
    {
        // A state restored while the rack plays: no tail of the old sound, but a short crossfade
        // rather than a cut.
        engine.switchTo(patch, kRestoreFadeSeconds, 0.0f);
    }
    else if (structureCount != seenStructure)
    {
        engine.switchTo(patch, 0.03f, settings.tail);
    }
    else if (typeCount != seenType)
    {
        engine.switchTo(patch, 0.12f, std::min(settings.tail, 2.0f));
    }
    else
    {
        engine.applyMutation(patch, nextGlide);
    }
    seenStructure = structureCount;
    seenType = typeCount;
    hardLoad = false;
    reloadChains = false;
}

mqe::SongPosition LauvrinProcessor::readSong() noexcept
{
    mqe::SongPosition song;
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return song;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return song;
    if (const auto bpm = position->getBpm())
        if (std::isfinite(*bpm) && *bpm > 0.0 && *bpm < kMaxBpm)
            song.bpm = *bpm;
    if (const auto ppq = position->getPpqPosition())
    {
        if (position->getIsPlaying() && std::isfinite(*ppq) && std::abs(*ppq) < kMaxPpq)
        {
            song.ppq = *ppq;
            song.playing = true;
        }
    }
    return song;
}

void LauvrinProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const cskl::AudioCallbackScope inAudioCallback;
    juce::AudioProcessor::processBlockBypassed(buffer, midi);
}

void LauvrinProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormals;
    const int n = buffer.getNumSamples();
    if (n == 0 || buffer.getNumChannels() < 2)
        return;
    if (!prepared.load())
    {
        buffer.clear();
        return;
    }

    serveHostParameters(n / std::max(getSampleRate(), 1.0));
    takeRackChanges();

    const auto song = readSong();
    hostBpm.store(song.bpm);

    const int inputs = getTotalNumInputChannels();
    if (inputs == 0)
        buffer.clear();
    for (int channel = 0; channel < std::min(inputs, 2); ++channel)
        cskl::zeroNonFinite(buffer.getWritePointer(channel), n);
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    const float* inRight = inputs >= 2 ? right : left;
    mqe::renderBlock(engine, output, left, inRight, left, right, n, song);

    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear(channel, 0, n);

    outputRms.store(output.rmsLevel());
    loudnessDb.store(output.loudnessDb());
    limiterDb.store(output.limiterDb());
}
