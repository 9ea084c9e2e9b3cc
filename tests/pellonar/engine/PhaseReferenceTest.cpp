/*
 * Feeds the same input to PhaseState and to a plain reference, then checks that the outputs stay
 * within a tolerance and, in the case table, that both report the same display value. In the
 * reference, run() works once per call: it derives the sweep, the type and the feedback amounts,
 * then hands each channel to processChannel(), which ramps from the previous call's values to the
 * new ones. Filter states, delay lines and type carry over between calls, so calls must come in
 * stream order, after prepare(). Both renderings get identical call lengths, levels and settings.
 */
#include "ReferenceRendering.h"

#include "pellonar/engine/CatmullRom.h"
#include "SyncedLengths.h"
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/PhaseModule.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>

// The phase module as first written: each channel on its own, sample by sample, with the type
// tests, the interpolation fractions and the divisions inside the sample loop. The optimised
// module must reproduce it to float rounding.
namespace pln::phase_reference
{

struct ReferencePhase : ModuleHead
{
    static constexpr int kStages = 6;
    // The longest delay is 0.4 ms * 17.5 = 7 ms, read two samples further back, so 20 ms leaves
    // room: at 8 kHz that is 58 of 160 samples.
    static constexpr double kLineSeconds = 0.02;

    // The Old and plain pairs hold a value at the start and at the end of the current call.
    // feedback is the last all-pass output of the previous sample.
    struct Channel
    {
        std::array<float, kStages> allPass{};
        float feedback = 0.0f;
        float coefficientOld = 0.0f;
        float coefficient = 0.0f;
        float delayOld = 0.0f;
        float delay = 0.0f;
        float sweep = 0.0f;
        DelayLine line;
    };

    std::array<Channel, 2> channels;
    // 0 is the phaser, 1 the flanger, and values between them a blend during a change. Negative
    // means no type has been taken yet, which makes the next run() snap.
    float type = -1.0f;

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    void clearRunningState();
    void moveSweep(Channel& channel, double cycles, float wobble, float maxStep, bool snap);
    void processChannel(Channel& channel, float* samples, int count, float typeOld, float typeNew, float phaserFeedback,
                        float flangerFeedback, float depthFactor, float levelStart, float levelEnd);
};

namespace
{
constexpr std::uint32_t kDriftKey = 0xA1;
constexpr std::uint32_t kJumpKey = 0xA2;
constexpr double kTypeGlideSeconds = 0.05;
// Must stay below 1: the all-passes have unit gain, so the phaser's loop only dies away because of
// this factor.
constexpr float kMaxFeedback = 0.93f;
} // namespace

void ReferencePhase::prepare(double rate)
{
    sampleRate = rate;
    for (Channel& channel : channels)
        channel.line.prepareSeconds(kLineSeconds, rate);
    reset();
}

void ReferencePhase::reset()
{
    clearRunningState();
    asleep = true;
}

// The sweep is left as it is, since type = -1 makes the next audible run() snap and overwrite it.
void ReferencePhase::clearRunningState()
{
    for (Channel& channel : channels)
    {
        channel.allPass.fill(0.0f);
        channel.feedback = 0.0f;
        channel.coefficientOld = channel.coefficient = 0.0f;
        channel.delayOld = channel.delay = 0.0f;
        channel.line.clear();
    }
    type = -1.0f;
}

void ReferencePhase::moveSweep(Channel& channel, double cycles, float wobble, float maxStep, bool snap)
{
    // floor() keeps the fraction in 0..1 for negative positions too: -0.25 gives 0.75. The raised
    // cosine below then goes from 0 up to 1 at half a cycle and back.
    const double fraction = cycles - std::floor(cycles);
    const auto raised = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * fraction));
    const float target = std::clamp(raised + wobble, 0.0f, 1.0f);
    channel.sweep = snap ? target : moveToward(channel.sweep, target, maxStep);

    // The corner runs exponentially from 180 Hz at sweep 0 to 4200 Hz at sweep 1. The cap keeps
    // the tangent's argument below pi/2; at 8 kHz it holds the corner at 3600 Hz, from a sweep of
    // about 0.95.
    const double hz = std::min(0.45 * sampleRate, 180.0 * std::pow(23.333334, static_cast<double>(channel.sweep)));
    const double tn = std::tan(std::numbers::pi * hz / sampleRate);
    // tn is positive and finite, so the coefficient lies strictly between -1 and 1 and each
    // all-pass is stable. 180 Hz at 48 kHz gives about -0.977.
    const auto coefficient = static_cast<float>((tn - 1.0) / (tn + 1.0));
    // In samples: 0.4 ms to 7 ms, or 19.2 to 336 at 48 kHz.
    const auto delay = static_cast<float>(std::pow(17.5, static_cast<double>(channel.sweep)) * 0.4 * sampleRate / 1000.0);
    // A snap sets both ends of the ramp to the new value, so the first call after sleep doesn't
    // glide from stale or zeroed ones.
    channel.coefficientOld = snap ? coefficient : channel.coefficient;
    channel.coefficient = coefficient;
    channel.delayOld = snap ? delay : channel.delay;
    channel.delay = delay;
}

void ReferencePhase::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                         float levelStart, float levelEnd)
{
    // With the levels off the samples pass through untouched, and the state is cleared when
    // fallAsleep() returns true.
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    // Has to be read before asleep is cleared on the next line.
    const bool snap = asleep || type < 0.0f;
    asleep = false;

    const auto seed = static_cast<std::uint32_t>(moment.seed);
    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);
    const float depth = std::clamp(settings.phaseDepth, 0.0f, 1.0f);

    // The kick part depends on the event index, so it holds one offset for a whole event: 2h - 1
    // turns a hash of 0..1 into -1..1, at most 0.36 either way for a kick of 0.9. The second part
    // drifts with time. Both channels share the sum.
    const auto wobble = static_cast<float>(0.4 * kick * (2.0 * hash01(seed, kJumpKey, moment.eventIndex) - 1.0)
                                           + 0.25 * kaputt * smoothNoise(seed, kDriftKey, 0.9 * moment.seconds));

    const auto chosenType = static_cast<float>(std::clamp(settings.phaseType, 0, 1));
    // Taken before type moves on, because processChannel() needs both ends of the blend.
    const float typeOld = snap ? chosenType : type;
    type = snap ? chosenType : glideChoice(type, chosenType, count, kTypeGlideSeconds, sampleRate);

    // Scaled by the call's length, so the sweep's top speed doesn't depend on how the stream is
    // cut: 0.02 for 32 samples, 0.01 for 16, and 1600 samples for the full range.
    const float maxStep = 0.02f * static_cast<float>(count) / 32.0f;
    const double bars = reference::kRateBars[std::clamp(settings.phaseRate, 0, 7)];
    const double cycles = barCycles(moment.ppq, moment.barQuarters, bars);
    moveSweep(channels[0], cycles, wobble, maxStep, snap);
    // A quarter of a cycle ahead of the left channel, which sets the two sweeps apart.
    moveSweep(channels[1], cycles + 0.25, wobble, maxStep, snap);
    display = channels[0].sweep;

    const float phaserFeedback = std::min(0.65f * depth + 0.28f * kaputt, kMaxFeedback);
    const float flangerFeedback = std::min(0.6f * depth + 0.3f * kaputt, kMaxFeedback);
    // Reaches fully wet at a depth of 0.625; a depth of 0.4 gives 0.64.
    const float depthFactor = std::min(1.6f * depth, 1.0f);

    processChannel(channels[0], left, count, typeOld, type, phaserFeedback, flangerFeedback, depthFactor, levelStart,
                   levelEnd);
    processChannel(channels[1], right, count, typeOld, type, phaserFeedback, flangerFeedback, depthFactor, levelStart,
                   levelEnd);
}

void ReferencePhase::processChannel(Channel& channel, float* samples, int count, float typeOld, float typeNew,
                                    float phaserFeedback, float flangerFeedback, float depthFactor, float levelStart,
                                    float levelEnd)
{
    DelayLine& line = channel.line;
    const float* ring = line.samples.data();
    for (int n = 0; n < count; ++n)
    {
        // Runs from 0 to just short of 1 (31/32 in a call of 32). The end value is reached at the
        // first sample of the next call, where it has become the old one, so ramps join without a
        // step.
        const float x = static_cast<float>(n) / static_cast<float>(count);
        const float s = samples[n];
        const float mix = typeOld + (typeNew - typeOld) * x;

        float wet = 0.0f;
        // At a mix of exactly 1 the all-passes stand still and keep their last states.
        if (mix < 1.0f)
        {
            const float a = channel.coefficientOld + (channel.coefficient - channel.coefficientOld) * x;
            float u = s + phaserFeedback * channel.feedback;
            for (float& state : channel.allPass)
            {
                // First-order all-pass with a single state. With a = -0.5, an impulse of 1 comes
                // out as -0.5, 0.75, 0.375 and so on.
                const float y = a * u + state;
                state = u - a * y;
                u = y;
            }
            channel.feedback = u;
            wet = 0.5f * (1.0f - mix) * (u + s);
        }

        if (mix > 0.0f)
        {
            const float d = channel.delayOld + (channel.delay - channel.delayOld) * x;
            // Read before the push, so the line holds earlier samples only.
            const float read = readCatmullRom(ring, line.mask, line.write, d + 2.0f);
            line.push(s + flangerFeedback * read);
            wet += 0.6f * mix * (read + s);
        }
        else
        {
            // The line is fed even when only the phaser sounds, so that a change to the flanger
            // finds recent input in it instead of a gap.
            line.push(s);
        }

        samples[n] = crossfade(s, wet, levelAt(levelStart, levelEnd, n, count) * depthFactor);
    }
}

} // namespace pln::phase_reference

namespace
{

using pln::reference::Stereo;

struct Case
{
    const char* name;
    // Given to the modules only; the tests build their input at 48 kHz with a fixed number of
    // samples, which lasts twelve seconds at 8 kHz.
    double sampleRate;
    int type;
    int switchTypeTo; // -1: no change
    int rate;
    float depth, kaputt;
    bool kicks;
    bool randomSubBlocks; // sub-blocks of 0 to 32 samples with levels fading in and out
};

void compare(const Case& c, const Stereo& input, float tolerance)
{
    auto module = std::make_unique<pln::PhaseState>();
    module->prepare(c.sampleRate);
    auto reference = std::make_unique<pln::phase_reference::ReferencePhase>();
    reference->prepare(c.sampleRate);

    pln::Settings settings;
    settings.phaseRate = c.rate;
    settings.phaseDepth = c.depth;
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    moment.seed = 4242;

    // The same stream of sub-block lengths, levels and settings for both.
    const auto render = [&](auto& phase) {
        // run() works in place, so each rendering needs its own copy. The generator, position and
        // block counter restart here too, which gives both the same stream.
        Stereo s = input;
        std::mt19937 random(5u);
        double position = 0.0;
        int block = 0;
        for (int start = 0; start < s.size(); ++block)
        {
            int count = std::min(32, s.size() - start);
            float levelStart = 1.0f, levelEnd = 1.0f;
            if (c.randomSubBlocks)
            {
                // A count of 0 is wanted: start stays put while block moves on, and the loop ends
                // because later draws advance it.
                count = std::min(static_cast<int>(random() % 33), s.size() - start);
                // Each stage lasts 200 blocks. Blocks 200 to 399 each ramp from 0.5 to 0, blocks
                // 400 to 599 are off at both ends, which takes the sleeping path, and block 600
                // wakes the module again.
                const int phaseOfLevels = (block / 200) % 4; // on, fading, off, fading back
                const float levels[] = {1.0f, 0.5f, 0.0f, 0.25f};
                levelStart = levels[phaseOfLevels];
                levelEnd = phaseOfLevels == 1 ? 0.0f : levels[phaseOfLevels];
            }
            // Set anew for every block, as settings is shared by both renderings. The change comes
            // at the first block starting in the second half.
            settings.phaseType = c.switchTypeTo >= 0 && 2 * start >= s.size() ? c.switchTypeTo : c.type;
            moment.ppq = position;
            moment.seconds = start / c.sampleRate;
            // Kicks sound in blocks 100 to 199 of every 300. The event index changes every 100
            // blocks, so each kick hashes to its own jump.
            moment.kickLevel = c.kicks && (block / 100) % 3 == 1 ? 0.9f : 0.0f;
            moment.eventIndex = block / 100;
            phase.run(settings, s.left.data() + start, s.right.data() + start, count, moment, levelStart, levelEnd);
            position += count / c.sampleRate * 4.0; // 240 bpm: the sweep moves quickly
            start += count;
        }
        return s;
    };
    const Stereo fast = render(*module);
    const Stereo slow = render(*reference);

    // A failure leaves compare() only; the calling test goes on with its next case.
    ASSERT_TRUE(pln::reference::allFinite(fast));
    const float difference = pln::reference::maxDifference(fast, slow);
    EXPECT_LT(difference, tolerance) << c.name;
    // Exact, unlike the samples: the sweep is worked out once per call, outside the sample loop,
    // so no rounding difference is allowed.
    EXPECT_EQ(module->display, reference->display) << c.name;
    std::printf("phase %s: max difference %.3g\n", c.name, difference);
}

const Case kCases[] = {
    {"Phaser", 48000.0, 0, -1, 0, 1.0f, 0.5f, false, false},
    {"Flanger", 48000.0, 1, -1, 2, 1.0f, 0.5f, false, false},
    {"PhaserToFlanger", 48000.0, 0, 1, 3, 0.7f, 0.0f, true, false},
    {"FlangerToPhaserKaputt", 48000.0, 1, 0, 1, 1.0f, 1.0f, true, false},
    {"PhaserRandomSubBlocks", 44100.0, 0, 1, 0, 0.8f, 0.3f, true, true},
    {"FlangerRandomSubBlocks", 48000.0, 1, 0, 0, 1.0f, 1.0f, true, true},
    {"FlangerLowRate", 8000.0, 1, -1, 0, 1.0f, 1.0f, true, true},
    {"PhaserHighRate", 192000.0, 0, 1, 4, 0.4f, 0.1f, false, true},
    {"PhaserLowRate", 8000.0, 0, -1, 0, 1.0f, 1.0f, true, true}, // the corner reaches its top, 0.45 sr
};

// The module runs the six all-passes as two trios, which round differently from stage after stage:
// with the feedback at up to 0.93 the two float renderings drift up to 3e-5 apart here, some 90 dB
// below the signal (in trials both stayed within a factor of three of each other's distance from a
// double-precision rendering). Without the phaser, float rounding.
float toleranceFor(const Case& c)
{
    // A phaser on either side of the change counts. The -1 of "no change" doesn't, so a flanger
    // that stays one gets the tight limit.
    const bool phaserRuns = c.type == 0 || c.switchTypeTo == 0;
    return phaserRuns ? 5e-5f : 1e-6f;
}

} // namespace

TEST(PhaseReference, MatchesThePlainRenderingOnNoiseAndSine)
{
    const Stereo input = pln::reference::noiseAndSine(2 * 48000, 48000.0, 0.3f, 0.3f, 31u);
    for (const Case& c : kCases)
        compare(c, input, toleranceFor(c));
}

TEST(PhaseReference, MatchesThePlainRenderingThroughLoudQuietAndSilence)
{
    const Stereo input = pln::reference::loudQuietSilent(2 * 48000, 48000.0, 33u);
    for (const Case& c : kCases)
        compare(c, input, toleranceFor(c));
}

// One call far longer than the line (20 ms, 256 slots at 8 kHz) runs the phaser and leaves the line
// holding the call's last samples, which the flanger of the next calls then reads.
TEST(PhaseReference, ACallLongerThanTheLineLeavesItsLastSamplesInIt)
{
    constexpr double rate = 8000.0;
    const Stereo input = pln::reference::noiseAndSine(4000, rate, 0.3f, 0.3f, 35u);
    auto module = std::make_unique<pln::PhaseState>();
    module->prepare(rate);
    auto reference = std::make_unique<pln::phase_reference::ReferencePhase>();
    reference->prepare(rate);
    pln::Settings settings;
    settings.phaseDepth = 1.0f;
    // Never changes during the test, so after the first call's snap the sweep stands still and
    // only the type glides.
    pln::Moment moment;
    const auto render = [&](auto& phase) {
        Stereo s = input;
        settings.phaseType = 0;
        phase.run(settings, s.left.data(), s.right.data(), 3000, moment, 1.0f, 1.0f);
        settings.phaseType = 1;
        // The remaining 1000 samples make 31 calls of 32 and one of 8. The type glide of 0.05 s is
        // 400 samples here, so the flanger comes in while the line still holds samples from the
        // long call.
        for (int start = 3000; start < s.size(); start += 32)
            phase.run(settings, s.left.data() + start, s.right.data() + start, std::min(32, s.size() - start), moment,
                      1.0f, 1.0f);
        return s;
    };
    const Stereo fast = render(*module);
    const Stereo slow = render(*reference);
    ASSERT_TRUE(pln::reference::allFinite(fast));
    EXPECT_LT(pln::reference::maxDifference(fast, slow), 5e-5f);
}
