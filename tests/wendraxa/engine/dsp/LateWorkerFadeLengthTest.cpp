// How long a voice takes to fade out ahead of the frames a late stretch worker could not deliver,
// and to fade back in once they come: 3 ms each way at every rate. The test plays the worker: it
// renders the first 2048 frames, lets the voice run dry and renders the rest when the voice is at
// sample 3000. The fades are read from the output, as its ratio to the same answer played with
// every frame on time.
#include "wendraxa/engine/dsp/AnswerVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace wnd::dsp;

constexpr int kOnTimeFrames = 2048;    // rendered before the voice starts
constexpr int kCatchUpAt = 3000;       // the voice's sample at which the worker renders the rest
constexpr int kPlayed = 6000;

// The answer's first samples with a worker (stopped: the test renders for it) that, when `late`,
// has rendered kOnTimeFrames frames when the voice starts and the rest only at kCatchUpAt;
// otherwise all of them before. Each play takes a job of its own.
std::vector<float> play(const Memory& memory, StretchFarm& farm, double rate, bool late)
{
    AnswerVoice voice;
    voice.prepare(rate, &farm);
    Segment s;
    s.start = 20000;
    s.end = 44000;
    s.rate = 0.5f;
    Plan plan;
    plan.segments[0] = s;
    plan.count = 1;
    voice.start(plan, memory, 96000);
    const int index = voice.lanes[0]->job;
    EXPECT_GE(index, 0);
    if (index < 0)
        return {};
    auto& job = *farm.jobs[static_cast<std::size_t>(index)];
    uint32_t word = job.state.load();
    EXPECT_TRUE(job.state.compare_exchange_strong(word, (word & ~3u) | StretchFarm::jobRunning));
    farm.startJob(job);
    const auto renderUpTo = [&](int64_t frames) {
        while (job.produced.load() < frames)
            farm.renderChunk(job);
    };
    renderUpTo(late ? kOnTimeFrames : kPlayed + 1024);

    farm.beginBlock(true);
    std::vector<float> out;
    for (int i = 0; i < kPlayed; ++i)
    {
        if (late && i == kCatchUpAt)
            renderUpTo(kPlayed + 1024);
        float l = 0.0f, r = 0.0f;
        voice.next(memory, 96000, l, r);
        out.push_back(l);
    }
    return out;
}

struct Fades
{
    int out, in; // samples
};

// Where the late output leaves the on-time one and where it comes back: the last sample at the
// full level before the silence, the first and last silent samples, and the first sample back at
// the full level.
Fades measure(const std::vector<float>& late, const std::vector<float>& onTime)
{
    // A sample where the on-time output is all but zero tells nothing and counts as not full.
    const auto full = [&](std::size_t i) {
        return std::abs(onTime[i]) > 1e-4f && std::abs(late[i] / onTime[i] - 1.0f) < 1e-5f;
    };
    std::size_t firstSilent = 0;
    while (firstSilent < late.size() && late[firstSilent] != 0.0f)
        ++firstSilent;
    std::size_t lastSilent = firstSilent;
    while (lastSilent + 1 < late.size() && late[lastSilent + 1] == 0.0f)
        ++lastSilent;
    std::size_t lastFull = firstSilent;
    while (lastFull > 0 && !full(lastFull))
        --lastFull;
    std::size_t backFull = lastSilent;
    while (backFull < late.size() && !full(backFull))
        ++backFull;
    return { static_cast<int>(firstSilent - lastFull), static_cast<int>(backFull - lastSilent) };
}

TEST(LateWorkerFadeLength, ThreeMillisecondsOutAndThreeBackInAtEveryRate)
{
    const struct
    {
        double rate;
        int fade; // 3 ms in samples
    } cases[] = { { 44100.0, 132 }, { 48000.0, 144 }, { 96000.0, 288 } };

    for (const auto& c : cases)
    {
        auto memory = std::make_unique<Memory>();
        memory->prepare(c.rate, 4.0); // holds the 96000 frames at every rate
        for (int64_t p = 0; p < 96000; ++p)
        {
            const auto v = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(p) / c.rate));
            memory->write(v, v);
        }
        StretchFarm farm;
        farm.prepare(memory.get(), c.rate);
        farm.stop();
        const auto onTime = play(*memory, farm, c.rate, false);
        const auto late = play(*memory, farm, c.rate, true);
        ASSERT_EQ(late.size(), static_cast<std::size_t>(kPlayed));
        ASSERT_EQ(onTime.size(), static_cast<std::size_t>(kPlayed));

        const Fades fades = measure(late, onTime);
        EXPECT_NEAR(fades.out, c.fade, 1) << c.rate << " Hz: fade out";
        EXPECT_NEAR(fades.in, c.fade, 1) << c.rate << " Hz: fade in";
        // The silence starts on the first frame the worker had not rendered.
        EXPECT_NE(late[static_cast<std::size_t>(kOnTimeFrames) - 1], 0.0f) << c.rate << " Hz";
        EXPECT_EQ(late[static_cast<std::size_t>(kOnTimeFrames)], 0.0f) << c.rate << " Hz";
    }
}
} // namespace
