#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <cmath>
#include <gtest/gtest.h>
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
    std::thread sessionLoader([&] { reopened->setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
    sessionLoader.join();
    const auto after = playSongFromStart(reopenedHost, reopenedHead, 0.5);

    ASSERT_GT(rms(before), 1.0e-3);
    // Not a perfect null, even with a quarter-note position from the host (about -33 dB): parts of
    // the sound keep the instance's own clocks. Without the song position the two differ by more
    // than the sound itself.
    const double differenceDb = 20.0 * std::log10(rms(after, &before) / rms(before) + 1.0e-30);
    EXPECT_LT(differenceDb, -25.0) << differenceDb;
}
} // namespace
