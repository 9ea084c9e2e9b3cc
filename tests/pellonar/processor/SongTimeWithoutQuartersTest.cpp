#include "ProcessorForTests.h"
#include "support/HostThread.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;

// The play head as JUCE's LV2 client passes on Ardour's time:Position: while the transport rolls,
// every block carries the playing flag, tempo, signature and the time in samples and seconds, but
// no position in quarter notes (the client reads that from time:beat, which Ardour does not send);
// while it stands, blocks carry no position at all.
class TimeOnlyPlayHead final : public juce::AudioPlayHead
{
public:
    bool rolling = false;
    juce::int64 sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!rolling)
            return {};
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(120.0);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setTimeInSamples(sample);
        info.setTimeInSeconds(static_cast<double>(sample) / kRate);
        return info;
    }
};

// Lets the instance idle with the transport stopped for `idleSeconds`, then rolls the song from
// its start with a 1 kHz sine, the way a host check plays its test signal, and returns the left
// output.
std::vector<float> playSongFromStart(cskl::test::ProcessorRenderer& host, TimeOnlyPlayHead& playHead,
                                     double idleSeconds)
{
    playHead.rolling = false;
    const auto idle = cskl::test::silence(static_cast<int>(idleSeconds * kRate));
    (void)host.render(cskl::test::channels(idle, idle), cskl::test::BlockPlan::fixed(kBlock));

    playHead.rolling = true;
    playHead.sample = 0;
    host.beforeBlock = [&playHead](std::int64_t start, int) { playHead.sample = start; };
    const auto sine = cskl::test::sine(static_cast<int>(kRate), 1000.0, kRate, 0.5f);
    auto out = host.render(cskl::test::channels(sine, sine), cskl::test::BlockPlan::fixed(kBlock));
    host.beforeBlock = nullptr;
    playHead.rolling = false;
    return out[0];
}

double rms(const std::vector<float>& a, const std::vector<float>* minus = nullptr)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const double d = a[i] - (minus != nullptr ? (*minus)[i] : 0.0f);
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// Regression: a host that gives the song position only as time (Ardour with the LV2 plug-in) left
// the song-time modules on the instance's free clock, so a reopened project played the same song
// position differently from the one that was saved (heard as its settings not coming back). Ardour's
// order on reopening: the instance is made and prepared, runs a block, then gets the saved state on
// a thread of its own; the song is played later, after an idle time of its own.
TEST(PellonarSongTime, ReopenedInstancePlaysTheSongLikeTheSavedOneWhenTheHostGivesOnlyTime)
{
    auto saved = plntest::makeProcessor();
    plntest::setPlain(*saved, "tapeDrive", 0.25f);
    TimeOnlyPlayHead savedHead;
    cskl::test::ProcessorRenderer savedHost(*saved, kRate, kBlock);
    saved->setPlayHead(&savedHead);
    const auto before = playSongFromStart(savedHost, savedHead, 3.0);
    juce::MemoryBlock state;
    saved->getStateInformation(state);

    auto reopened = plntest::makeProcessor();
    TimeOnlyPlayHead reopenedHead;
    cskl::test::ProcessorRenderer reopenedHost(*reopened, kRate, kBlock);
    reopened->setPlayHead(&reopenedHead);
    const auto oneBlock = cskl::test::silence(kBlock);
    (void)reopenedHost.render(cskl::test::channels(oneBlock, oneBlock), cskl::test::BlockPlan::fixed(kBlock));
    cskl::test::onAHostThread([&] { reopened->setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
    const auto after = playSongFromStart(reopenedHost, reopenedHead, 0.5);

    ASSERT_GT(rms(before), 1.0e-3);
    // Not a perfect null, even with a quarter-note position from the host (about -33 dB): parts of
    // the sound keep the instance's own clocks. Without the song position the two differ by more
    // than the sound itself.
    const double differenceDb = 20.0 * std::log10(rms(after, &before) / rms(before) + 1.0e-30);
    EXPECT_LT(differenceDb, -25.0) << differenceDb;
}
} // namespace

namespace
{
// A host's transport for one block: the time in seconds at the block's first sample and the tempo.
struct SongTime
{
    std::string what;
    double seconds;
    double bpm;
};

std::ostream& operator<<(std::ostream& out, const SongTime& t)
{
    return out << t.what << " (" << t.seconds << " s at " << t.bpm << " bpm)";
}

// A rolling transport that gives the time (in samples and seconds) and the tempo of each block, and
// with quarters set also the song position in quarter notes that a host keeping a constant tempo
// would give: seconds x bpm / 60.
class SongClock final : public juce::AudioPlayHead
{
public:
    SongTime now{"", 0.0, 120.0};
    bool quarters = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(now.bpm);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setTimeInSamples(static_cast<juce::int64>(std::llround(now.seconds * kRate)));
        info.setTimeInSeconds(now.seconds);
        if (quarters)
            info.setPpqPosition(now.seconds * now.bpm / 60.0);
        return info;
    }
};

// The song as a host plays it, one block per entry: on at one tempo, a tempo change, jumps back
// (a loop) and forward (a locate), fast and slow tempi. Such a host gives no tempo map, so after a
// tempo change the position is the time at the new tempo (2.02 s at 90 bpm: 3.03 quarter notes).
const std::vector<SongTime>& songBlocks()
{
    constexpr double block = kBlock / kRate;
    static const std::vector<SongTime> blocks{
        {"start", 0.0, 120.0},
        {"next block", block, 120.0},
        {"block after", 2.0 * block, 120.0},
        {"two seconds in", 2.0, 120.0},
        {"tempo change", 2.0 + block, 90.0},
        {"later at the new tempo", 10.5, 90.0},
        {"loop back", 3.0, 90.0},
        {"locate forward", 61.25, 174.0},
        {"fast", 7.5, 300.0},
        {"slow", 7.5, 45.0},
        {"odd time and tempo", 123.456789, 97.3},
    };
    return blocks;
}

// The song position the tempo-synced modules follow (the engine's moment, which the window shows) and
// the host's position as the window reads it, block by block, from a host that gives the time and the
// tempo but no quarter notes: seconds x bpm / 60 at the block start, and in the last 32-sample
// sub-block of a 1024-sample block 992 samples later at the same tempo.
TEST(PellonarSongTime, TimeAndTempoGiveTheSongPositionTheModulesFollow)
{
    auto processor = plntest::makeProcessor();
    SongClock clock;
    cskl::test::ProcessorRenderer host(*processor, kRate, kBlock);
    processor->setPlayHead(&clock);
    const auto& readout = processor->engine.readout;
    const auto input = cskl::test::sine(kBlock, 440.0, kRate, 0.25f);

    for (const auto& t : songBlocks())
    {
        clock.now = t;
        (void)host.render(cskl::test::channels(input, input), cskl::test::BlockPlan::fixed(kBlock));
        const double quarters = t.seconds * t.bpm / 60.0;
        EXPECT_TRUE(readout.rolling.load()) << t;
        EXPECT_NEAR(readout.hostPpq.load(), quarters, 1e-9) << t;
        EXPECT_NEAR(readout.ppq.load(), quarters + 992.0 * t.bpm / 60.0 / kRate, 1e-9) << t;
        EXPECT_FLOAT_EQ(readout.bpm.load(), static_cast<float>(t.bpm)) << t;
    }
}

// What a listener hears of it: with the tempo-synced phase, filter and pan sweeps and the echo on, the
// song from a host that gives only time and tempo sounds exactly as from one that also gives the
// quarter notes (seconds x bpm / 60), through the tempo change and both jumps.
TEST(PellonarSongTime, TimeOnlySongSoundsAsTheSameSongInQuarterNotes)
{
    auto timeOnly = plntest::makeProcessor();
    for (const auto& [id, value] : {std::pair{"phaseOn", 1.0f}, {"phaseDepth", 1.0f}, {"phaseRate", 0.0f},
                                    {"filterOn", 1.0f}, {"filterMove", 1.0f}, {"filterRate", 0.0f},
                                    {"panOn", 1.0f}, {"panWidth", 1.0f}, {"panRate", 0.0f},
                                    {"echoOn", 1.0f}, {"echoRepeats", 0.5f}})
        plntest::setPlain(*timeOnly, id, value);
    juce::MemoryBlock state;
    timeOnly->getStateInformation(state);
    auto withQuarters = plntest::makeProcessor();
    withQuarters->setStateInformation(state.getData(), static_cast<int>(state.getSize())); // the seed too

    SongClock timeClock, quarterClock;
    quarterClock.quarters = true;
    cskl::test::ProcessorRenderer timeHost(*timeOnly, kRate, kBlock), quarterHost(*withQuarters, kRate, kBlock);
    timeOnly->setPlayHead(&timeClock);
    withQuarters->setPlayHead(&quarterClock);

    // Four blocks from each entry on, so every sweep moves on from where the host put it.
    const auto input = cskl::test::noise(4 * kBlock, 5, 0.3f);
    double heard = 0.0;
    for (const auto& t : songBlocks())
    {
        std::vector<float> outputs[2];
        for (int k = 0; k < 2; ++k)
        {
            auto& clock = k == 0 ? timeClock : quarterClock;
            auto& host = k == 0 ? timeHost : quarterHost;
            clock.now = t;
            host.beforeBlock = [&clock, t](std::int64_t start, int) { clock.now.seconds = t.seconds + start / kRate; };
            outputs[k] = host.render(cskl::test::channels(input, input), cskl::test::BlockPlan::fixed(kBlock))[0];
        }
        heard = std::max(heard, rms(outputs[0]));
        float largest = 0.0f;
        for (std::size_t i = 0; i < outputs[0].size(); ++i)
            largest = std::max(largest, std::abs(outputs[0][i] - outputs[1][i]));
        EXPECT_EQ(largest, 0.0f) << t;
    }
    EXPECT_GT(heard, 0.05);
}
} // namespace
