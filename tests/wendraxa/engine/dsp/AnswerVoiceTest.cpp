#include "wendraxa/engine/dsp/AnswerVoice.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using namespace wnd::dsp;

constexpr double kRate = 48000.0;
constexpr float kHalfPi = 1.5707963267948966f;

// A memory whose every frame is given by a function of its position.
std::unique_ptr<Memory> memoryOf(int frames, const std::function<float(int64_t, int)>& value)
{
    auto memory = std::make_unique<Memory>();
    memory->prepare(kRate, 30.0);
    for (int64_t p = 0; p < frames; ++p)
        memory->write(value(p, 0), value(p, 1));
    return memory;
}

Segment segmentOf(int64_t start, int64_t end)
{
    Segment s;
    s.start = start;
    s.end = end;
    return s;
}

Plan planOf(std::initializer_list<Segment> segments)
{
    Plan plan;
    for (const auto& s : segments)
        plan.segments[static_cast<size_t>(plan.count++)] = s;
    return plan;
}

// Plays the voice to its end at a fixed memory time.
struct Played
{
    std::vector<float> left, right;
};

Played play(AnswerVoice& voice, const Plan& plan, const Memory& memory, int64_t now)
{
    Played out;
    voice.start(plan, memory, now);
    while (voice.active)
    {
        float l, r;
        voice.next(memory, now, l, r);
        out.left.push_back(l);
        out.right.push_back(r);
    }
    return out;
}

struct Voice : testing::Test
{
    Voice() { voice.prepare(kRate, nullptr); }
    AnswerVoice voice;
};

TEST_F(Voice, PreparedLengthsFollowTheRate)
{
    EXPECT_EQ(voice.fadeIn, 144.0f);
    EXPECT_EQ(voice.fadeOut, 1920.0f);
    EXPECT_EQ(voice.crossfade, 288);
    AnswerVoice at44;
    at44.prepare(44100.0, nullptr);
    EXPECT_EQ(at44.crossfade, 265); // 264.6 rounds up
    AnswerVoice unknown;
    unknown.prepare(0.0, nullptr);
    EXPECT_EQ(unknown.crossfade, 288);
}

TEST_F(Voice, SingleSegmentFadesInOverThreeMillisecondsAndOutOverUpToFortyMilliseconds)
{
    const auto memory = memoryOf(96000, [](int64_t, int c) { return c == 0 ? 0.5f : -0.25f; });
    for (int64_t length : {int64_t{48000}, int64_t{2000}, int64_t{3}})
    {
        SCOPED_TRACE(length);
        const auto out = play(voice, planOf({segmentOf(1000, 1000 + length)}), *memory, 96000);
        ASSERT_EQ(out.left.size(), static_cast<size_t>(length)); // no crossfade tail after the last segment
        const int64_t half = length / 2;
        const float fade = half < 2 ? 1.0f : std::min(static_cast<float>(half), 1920.0f);
        for (int64_t d = 0; d < length; ++d)
        {
            const float gain = std::clamp(std::min({static_cast<float>(d + 1) / 144.0f, 1.0f, static_cast<float>(length - d) / fade}), 0.0f, 1.0f);
            ASSERT_NEAR(out.left[static_cast<size_t>(d)], 0.5f * gain, 1e-6) << d;
            ASSERT_NEAR(out.right[static_cast<size_t>(d)], -0.25f * gain, 1e-6) << d;
        }
    }
}

TEST_F(Voice, ReversedSegmentReadsFromEndMinusOneDownToStart)
{
    const auto memory = memoryOf(20000, [](int64_t p, int) { return static_cast<float>(p) / 100000.0f; });
    Segment s = segmentOf(5000, 15000);
    s.reversed = true;
    const auto out = play(voice, planOf({s}), *memory, 20000);
    ASSERT_EQ(out.left.size(), 10000u);
    for (int64_t d = 144; d < 10000 - 1920; ++d) // where the fades leave the frames untouched
        ASSERT_FLOAT_EQ(out.left[static_cast<size_t>(d)], static_cast<float>(14999 - d) / 100000.0f) << d;
}

TEST_F(Voice, TwoSegmentsOverlapForTheCrossfade)
{
    // The left channel holds 1 around the first segment, the right channel 1 around the second,
    // so each channel shows one segment's gain.
    const auto memory = memoryOf(40000, [](int64_t p, int c) { return (c == 0) == (p < 20000) ? 1.0f : 0.0f; });
    const auto out = play(voice, planOf({segmentOf(2000, 6000), segmentOf(25000, 29000)}), *memory, 40000);
    ASSERT_EQ(out.left.size(), 8000u);
    for (int64_t j = 0; j < 288; ++j)
    {
        const auto t = static_cast<size_t>(4000 + j);
        ASSERT_NEAR(out.left[t], std::cos(static_cast<float>(j + 1) * kHalfPi / 289.0f), 1e-6) << j;
        ASSERT_NEAR(out.right[t], std::sin(static_cast<float>(j + 1) * kHalfPi / 289.0f), 1e-6) << j;
        // Equal power through the crossfade.
        ASSERT_NEAR(out.left[t] * out.left[t] + out.right[t] * out.right[t], 1.0f, 1e-5) << j;
    }
    EXPECT_EQ(out.left[4000 + 288], 0.0f);   // the first segment's tail has ended
    EXPECT_EQ(out.right[3999], 0.0f);        // the second has not begun before its time
    EXPECT_EQ(out.left[3999], 1.0f);
}

TEST_F(Voice, FramesOutsideTheMemoryReadSilence)
{
    auto memory = memoryOf(30000, [](int64_t, int) { return 0.5f; });
    memory->setCapacity(0.25); // holds the last 12000 frames: 18000 .. 29999
    const int64_t now = memory->writePosition.load();
    const auto out = play(voice, planOf({segmentOf(17000, 31000)}), *memory, now);
    ASSERT_EQ(out.left.size(), 14000u);
    EXPECT_EQ(out.left[500], 0.0f);      // forgotten
    EXPECT_EQ(out.left[999], 0.0f);
    EXPECT_EQ(out.left[1000], 0.5f);     // held
    EXPECT_GT(out.left[12999], 0.0f);    // the last frame written (inside the fade-out)
    EXPECT_EQ(out.left[13000], 0.0f);    // not yet written at this time
    EXPECT_EQ(out.left[13999], 0.0f);
}

TEST_F(Voice, EmptyPlansLeaveTheVoiceSilentAndIdle)
{
    const auto memory = memoryOf(1000, [](int64_t, int) { return 1.0f; });
    voice.start(Plan{}, *memory, 1000);
    EXPECT_FALSE(voice.active);
    voice.start(planOf({segmentOf(100, 100)}), *memory, 1000);
    EXPECT_FALSE(voice.active);
    float l = 1.0f, r = 1.0f;
    voice.next(*memory, 1000, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST_F(Voice, SwellRisesFromATenthAlongItsSegment)
{
    const auto memory = memoryOf(20000, [](int64_t, int) { return 1.0f; });
    Segment first = segmentOf(1000, 5000);
    first.swell = true;
    const auto out = play(voice, planOf({first, segmentOf(6000, 10000)}), *memory, 20000);
    for (int64_t d : {200, 1000, 2000, 3999})
        EXPECT_NEAR(out.left[static_cast<size_t>(d)], 0.1f + 0.9f * std::pow(static_cast<float>(d) / 4000.0f, 1.6f), 1e-5) << d;
}

// The trapezoidal state-variable filter is the bilinear image of 1 / (s^2 + k s + 1) with the
// cutoff prewarped, so its response at f follows from w = tan(pi f / rate) / tan(pi fc / rate).
double analyticDb(int type, double f, double fc)
{
    const double w = std::tan(M_PI * f / kRate) / std::tan(M_PI * fc / kRate);
    const double denominator = std::sqrt((1.0 - w * w) * (1.0 - w * w) + 1.44 * w * w);
    return 20.0 * std::log10((type == 1 ? 1.0 : w * w) / denominator);
}

TEST_F(Voice, FiltersFollowTheirAnalyticResponse)
{
    struct Case
    {
        int type;
        float cutoff;
        double hz;
    };
    const Case cases[] = {{1, 300.0f, 100.0}, {1, 300.0f, 300.0}, {1, 300.0f, 3000.0}, {1, 1500.0f, 6000.0},
                          {2, 1200.0f, 300.0}, {2, 4000.0f, 4000.0}, {2, 4000.0f, 12000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.type == 1 ? "low-pass " : "high-pass ") << c.cutoff << " Hz at " << c.hz << " Hz");
        const auto memory = memoryOf(96000, [&](int64_t p, int) { return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * c.hz * p / kRate)); });
        Segment s = segmentOf(0, 96000);
        s.filter = c.type;
        s.cutoff = c.cutoff;
        const auto out = play(voice, planOf({s}), *memory, 96000);
        const double level = cskl::test::rms(out.left.data() + 24000, 48000) / (0.5 / std::sqrt(2.0));
        EXPECT_NEAR(20.0 * std::log10(level), analyticDb(c.type, c.hz, c.cutoff), 0.05);
    }
}

TEST_F(Voice, StretchedSegmentWithoutAReservationStillSounds)
{
    // No worker: every reservation fails and the lane renders the segment itself.
    const auto memory = memoryOf(96000, [](int64_t p, int) { return 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * p / kRate)); });
    struct Case
    {
        float semitones;
        float rate;
    };
    for (const Case c : {Case{12.0f, 1.0f}, Case{0.0f, 2.0f}, Case{-12.0f, 0.5f}})
    {
        SCOPED_TRACE(testing::Message() << c.semitones << " semitones at rate " << c.rate);
        Segment s = segmentOf(20000, 44000);
        s.semitones = c.semitones;
        s.rate = c.rate;
        const auto out = play(voice, planOf({s}), *memory, 96000);
        ASSERT_EQ(out.left.size(), static_cast<size_t>(std::llround(24000.0 / c.rate)));
        ASSERT_TRUE(cskl::test::allFinite(out.left.data(), static_cast<int>(out.left.size())));
        const size_t n = out.left.size();
        const double level = cskl::test::rms(out.left.data() + n / 4, static_cast<int>(n / 2)) / (0.4 / std::sqrt(2.0));
        EXPECT_NEAR(20.0 * std::log10(level), 0.0, 3.0); // transformed, at about the level it was played
    }
}

TEST_F(Voice, WorkerRenderedAndSelfRenderedSegmentsSoundTheSame)
{
    const auto memory = memoryOf(96000, [](int64_t p, int c) { return 0.3f * static_cast<float>(std::sin(2.0 * M_PI * (c == 0 ? 330.0 : 440.0) * p / kRate)); });
    Segment s = segmentOf(10000, 30000);
    s.semitones = 7.0f;
    s.rate = 0.5f;
    const Plan plan = planOf({s});

    const auto alone = play(voice, plan, *memory, 96000);

    StretchFarm farm;
    farm.prepare(memory.get(), kRate);
    farm.beginBlock(false); // rendering offline: the voice waits for the worker as long as it takes
    AnswerVoice helped;
    helped.prepare(kRate, &farm);
    const auto withWorker = play(helped, plan, *memory, 96000);
    farm.stop();

    EXPECT_EQ(alone.left, withWorker.left);
    EXPECT_EQ(alone.right, withWorker.right);
}

// When the worker falls behind, the voice does not cut to silence: it fades out over 3 ms ahead
// of the frames it could not get and back in once they come, so no sample steps much further
// than the tone's own largest step. The test plays the worker: it renders 2048 frames, lets the
// voice run dry, and renders the rest later.
TEST_F(Voice, ALateWorkerFadesOutAndBackInInsteadOfCutting)
{
    const float amplitude = 0.5f;
    const double hertz = 220.0;
    const auto memory = memoryOf(96000, [&](int64_t p, int) { return amplitude * static_cast<float>(std::sin(2.0 * M_PI * hertz * p / kRate)); });
    StretchFarm farm;
    farm.prepare(memory.get(), kRate);
    farm.stop(); // the test is the worker from here on
    AnswerVoice late;
    late.prepare(kRate, &farm);
    Segment s = segmentOf(20000, 44000);
    s.rate = 0.5f;
    late.start(planOf({s}), *memory, 96000);
    const int job = late.lanes[0]->job;
    ASSERT_GE(job, 0);
    auto& j = *farm.jobs[static_cast<size_t>(job)];
    uint32_t word = j.state.load();
    ASSERT_EQ(StretchFarm::stateOf(word), StretchFarm::jobQueued);
    ASSERT_TRUE(j.state.compare_exchange_strong(word, (word & ~3u) | StretchFarm::jobRunning));
    farm.startJob(j);
    for (int chunk = 0; chunk < 8; ++chunk)
        farm.renderChunk(j);

    farm.beginBlock(true);
    std::vector<float> out;
    for (int i = 0; i < 8000; ++i)
    {
        if (i == 3000) // the worker catches up
            for (int chunk = 0; chunk < 24; ++chunk)
                farm.renderChunk(j);
        float l, r;
        late.next(*memory, 96000, l, r);
        out.push_back(l);
    }

    // The worker was late: a stretch of silence where its frames were missing.
    const auto silent = std::count(out.begin() + 2048, out.begin() + 3000, 0.0f);
    EXPECT_GT(silent, 600);
    // Around it, no step beyond twice the tone's own (the snippet's start is not this test's).
    const double toneStep = amplitude * 2.0 * M_PI * hertz / kRate;
    double largest = 0.0;
    size_t at = 0;
    for (size_t i = 1000; i < out.size(); ++i)
        if (std::abs(out[i] - out[i - 1]) > largest)
        {
            largest = std::abs(out[i] - out[i - 1]);
            at = i;
        }
    EXPECT_LT(largest, 2.0 * toneStep) << "at sample " << at;
    // And the tone is back at its level once the frames come again.
    const double level = cskl::test::rms(out.data() + 4000, 4000) / (amplitude / std::sqrt(2.0));
    EXPECT_NEAR(20.0 * std::log10(level), 0.0, 1.0);
}

TEST_F(Voice, PlayingNeverAllocates)
{
    const auto memory = memoryOf(96000, [](int64_t p, int) { return static_cast<float>(std::sin(0.01 * static_cast<double>(p))); });
    Segment a = segmentOf(1000, 9000), b = segmentOf(12000, 20000), c = segmentOf(30000, 38000);
    b.semitones = 5.0f;
    c.filter = 2;
    c.swell = true;
    const Plan plan = planOf({a, b, c});
    cskl::test::AllocationGuard guard;
    voice.start(plan, *memory, 96000);
    float l, r;
    while (voice.active)
        voice.next(*memory, 96000, l, r);
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
