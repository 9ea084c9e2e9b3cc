/*
 * Keeps a plain, sample-by-sample rendering of a stereo filter effect as the yardstick for the
 * module in use, and runs both on the same input, settings and song position. In the reference,
 * prepare must come before run. A call to run first settles the cutoff, damping and kind weights
 * for the whole block, then filters sample by sample in place. The envelope, integrators,
 * saturators and level match carry over from call to call, so both sides must receive the same
 * sequence of block lengths. The tests accept a sample difference below 2e-6, and the last one
 * also demands identical display values after each call.
 */
#include "ReferenceRendering.h"

#include "pellonar/engine/FilterModule.h"
#include "SyncedLengths.h"
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>

// The filter module as first written, with the saturator that takes both integrals from the
// library on every sample and the level match called out of line. The module must reproduce it
// to float rounding.
namespace pln::filter_reference
{
using AdaaTanh = pln::reference::AdaaTanh;

// Holds the state of both channels. The sample rate, the sleep flag and the display value come
// from the base, and run relies on prepare having set the rate.
struct ReferenceFilter : ModuleHead
{
    // Indices into weights, in the order in which kindTargets fills its array.
    static constexpr int kLow = 0;
    static constexpr int kBand = 1;
    static constexpr int kHigh = 2;

    // State-variable filter (trapezoidal integrators), coefficients shared by both channels.
    float damping = 1.0f / 2.2f; // k = 1/Q
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    std::array<float, 2> ic1{}, ic2{}; // integrator states, left and right
    std::array<AdaaTanh, 2> saturators;
    LevelMatch match;

    // Linear peak level of the louder channel. The sample loop updates it after the cutoff is set,
    // so a block's cutoff follows the envelope as the previous call left it.
    float envelope = 0.0f;
    float attack = 0.0f;  // 5 ms, per sample
    float release = 0.0f; // 150 ms, per sample

    float jump = 0.0f;         // random cutoff jump of the current beat, octaves
    float jumpSmoothed = 0.0f; // the jump as heard, 30 ms smoothing
    // Beat for which jump was drawn; a different beat triggers the next draw.
    std::int64_t jumpBeat = -1;
    float sweep = 0.0f;   // slewed tempo sweep, octaves
    float octaves = 0.0f; // the last total cutoff offset
    float smoothedFreq = 0.5f;
    float smoothedMove = 0.0f;
    std::array<float, 3> weights{}; // low, band, high; kept while asleep, set on wake-up

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    // Shared by reset and by falling asleep; it leaves the sleep flag alone.
    void clearRunningState();
    float envelopeOctaves(float move) const;
    void drawBeatJump(const Moment& moment, float kaputt, int count);
};

namespace
{
// Two keys keep the draws apart. With one key, a jump at kaputt 0.5 would need a hash below 0.3,
// and the size from that same hash would stay below (0.6 - 1) * 1.5 = -0.6 octaves, so jumps would
// go down and not up.
constexpr std::uint32_t kJumpChanceKey = 0xF17;
constexpr std::uint32_t kJumpSizeKey = 0xF18;
constexpr double kKindGlideSeconds = 0.05;
constexpr double kSmoothingSeconds = 0.03; // frequency, move and jump smoothing
// For a 32-sample call this allows 0.128 octaves of change, so a leap in the song position bends
// the cutoff instead of making it click.
constexpr float kSweepOctavesPerSample = 0.004f;
constexpr float kLowestCutoff = 40.0f;
// Measured in natural-log units to go with std::log in run: 50 Hz shows as 0, 12 kHz as 1, and 894
// Hz as about 0.53.
constexpr double kDisplayOctaveSpan = 5.480639; // ln(12000 / 50)

// The three kind weights of a filterType choice (below 1 low pass, above 1 high pass).
std::array<float, 3> kindTargets(int filterType)
{
    // One weight is 1 and the others 0 for any integer, so an out-of-range choice falls to low
    // pass or high pass.
    return {filterType < 1 ? 1.0f : 0.0f, filterType == 1 ? 1.0f : 0.0f, filterType > 1 ? 1.0f : 0.0f};
}
} // namespace

void ReferenceFilter::prepare(double rate)
{
    // Set before the rest because run derives its block-length smoothing and the filter
    // coefficients from it.
    sampleRate = rate;
    match.setup(0.5011872f, 7.943283f, static_cast<float>(poleSeconds(0.6, rate))); // -6 dB .. +18 dB
    attack = static_cast<float>(poleSeconds(0.005, rate));
    release = static_cast<float>(poleSeconds(0.15, rate));
    reset();
}

void ReferenceFilter::reset()
{
    clearRunningState();
    // Makes the next audible call take the wake-up path, which adopts the settings at once instead
    // of gliding from the cleared values.
    asleep = true;
}

void ReferenceFilter::clearRunningState()
{
    // The kind weights and the published display keep their values while the module sleeps.
    ic1 = {};
    ic2 = {};
    for (AdaaTanh& saturator : saturators)
        saturator.reset();
    match.reset();
    envelope = 0.0f;
    jump = 0.0f;
    jumpSmoothed = 0.0f;
    jumpBeat = -1;
    sweep = 0.0f;
    octaves = 0.0f;
    smoothedFreq = 0.5f;
    smoothedMove = 0.0f;
}

// Expects a move below 0, which the minus sign turns into an upward shift. At -24 dB the fraction
// is (-24 + 42) / 36 = 0.5, so a move of -1 opens 1.5 octaves.
float ReferenceFilter::envelopeOctaves(float move) const
{
    // -42 dB and below open nothing, -6 dB and above open the full 3*|move| octaves.
    const double db = 20.0 * std::log10(static_cast<double>(envelope) + 1e-9);
    return static_cast<float>(std::clamp((db + 42.0) / 36.0, 0.0, 1.0)) * (-3.0f * move);
}

void ReferenceFilter::drawBeatJump(const Moment& moment, float kaputt, int count)
{
    // Clamped so that any song position converts safely.
    const auto beat = static_cast<std::int64_t>(std::clamp(std::floor(moment.ppq), -9.0e18, 9.0e18));
    // Tests for a change, not an advance, so a song that loops back draws again. The kaputt of the
    // first call in a beat decides; later changes within the beat wait for the next one.
    if (beat != jumpBeat)
    {
        jumpBeat = beat;
        const auto seed = static_cast<std::uint32_t>(moment.seed);
        // The chance of a jump grows with kaputt up to 0.6, and the size is spread over -1.5 to
        // +1.5 octaves.
        jump = hash01(seed, kJumpChanceKey, beat) < 0.6 * kaputt
                   ? static_cast<float>((2.0 * hash01(seed, kJumpSizeKey, beat) - 1.0) * 1.5)
                   : 0.0f;
    }
    // Runs on each call, not just on a new beat, so the jump glides in. After a wake-up it starts
    // from 0, unlike the frequency, move and sweep, which snap to their targets.
    jumpSmoothed += static_cast<float>(poleSeconds(kSmoothingSeconds, sampleRate, count)) * (jump - jumpSmoothed);
}

void ReferenceFilter::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                      float levelStart, float levelEnd)
{
    // The buffers are left as they are, so the dry input passes through, and display keeps its
    // last value.
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    // Read before the flag is cleared, since several steps below choose between snapping and
    // gliding by it.
    const bool woken = asleep;
    asleep = false;

    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);

    // Kind weights glide to the chosen kind; a wake-up takes it at once.
    const std::array<float, 3> targets = kindTargets(settings.filterType);
    // Keeps the weights from the end of the last call, so the sample loop can ramp from them to
    // the new ones without a step at the block edge. The glide advances by count / 2400 at 48 kHz,
    // about 0.0133 for 32 samples.
    const std::array<float, 3> startWeights = woken ? targets : weights;
    const auto kindStep = static_cast<float>(count / (kKindGlideSeconds * sampleRate));
    for (std::size_t i = 0; i < 3; ++i)
        weights[i] = moveToward(startWeights[i], targets[i], kindStep);

    // A factor of 1 adds the whole distance, so a wake-up lands on the settings rather than
    // sliding from 0.5 and 0.
    const float smoothing = woken ? 1.0f : static_cast<float>(poleSeconds(kSmoothingSeconds, sampleRate, count));
    smoothedFreq += smoothing * (std::clamp(settings.filterFreq, 0.0f, 1.0f) - smoothedFreq);
    smoothedMove += smoothing * (std::clamp(settings.filterMove, -1.0f, 1.0f) - smoothedMove);
    const double baseCutoff = 200.0 * std::pow(20.0, static_cast<double>(smoothedFreq)); // 200 Hz .. 4 kHz

    // Move above 0 sweeps with the bars, below 0 follows the input envelope.
    const float move = smoothedMove;
    float sweepTarget = 0.0f;
    float envelopeOffset = 0.0f;
    if (move > 0.0f)
    {
        const double bars = reference::kRateBars[std::clamp(settings.filterRate, 0, 7)];
        const double cycles = barCycles(moment.ppq, moment.barQuarters, bars);
        // A raised cosine of the cycle's fraction: 0 at its start, 1 half way. The target
        // therefore runs from -2 * move to +2 * move octaves, or one octave either way at move
        // 0.5.
        const double raised = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
        sweepTarget = static_cast<float>((2.0 * raised - 1.0) * 2.0 * move);
    }
    else if (move < 0.0f)
    {
        envelopeOffset = envelopeOctaves(move);
    }
    // When move is 0 or negative the target is 0, so a leftover sweep slides back: 2 octaves take
    // 500 samples.
    sweep = woken ? sweepTarget : moveToward(sweep, sweepTarget, kSweepOctavesPerSample * static_cast<float>(count));

    drawBeatJump(moment, kaputt, count);

    // The offsets add in octaves, so they multiply the frequency. A kick of 0.7 alone gives -1.05
    // octaves and pulls 894 Hz down to about 432 Hz.
    octaves = -1.5f * kick + envelopeOffset + sweep + jumpSmoothed;
    double cutoff = baseCutoff * std::exp2(static_cast<double>(octaves));
    // The upper limit stays below half the sample rate, where the tangent below would blow up.
    cutoff = cutoff < kLowestCutoff ? kLowestCutoff : std::min(cutoff, 0.45 * sampleRate);
    display = static_cast<float>(std::clamp(std::log(cutoff / 50.0) / kDisplayOctaveSpan, 0.0, 1.0));

    // Q rises from 2.2 to 14.2 as kaputt goes from 0 to 1.
    damping = 1.0f / (2.2f + 12.0f * kaputt);
    const double g = std::tan(std::numbers::pi * std::max(cutoff, 20.0) / sampleRate);
    const double k = damping;
    // Solves the feedback loop of the two trapezoidal integrators in advance, so each sample needs
    // no iteration. The work is done in double and narrowed at the end.
    const double c1 = 1.0 / (1.0 + g * (g + k));
    a1 = static_cast<float>(c1);
    a2 = static_cast<float>(g * c1);
    a3 = static_cast<float>(g * g * c1);

    const bool saturate = kaputt > 0.001f;
    // Up to 12 dB, a factor of about 3.98 at full kaputt. Dividing by it after the saturator
    // brings quiet signals back to their own level.
    const auto drive = static_cast<float>(std::pow(10.0, 12.0 * kaputt / 20.0));

    match.beginCall();

    float* io[2] = {left, right};
    for (int n = 0; n < count; ++n)
    {
        const float x = static_cast<float>(n) / static_cast<float>(count);
        // Copies the dry pair first because the output overwrites the same buffers, while the
        // level match and crossfade still need the input.
        const float in[2] = {left[n], right[n]};

        const float peak = std::max(std::fabs(in[0]), std::fabs(in[1]));
        // Both channels share one envelope, which keeps the cutoff the same left and right.
        envelope += (peak > envelope ? attack : release) * (peak - envelope);

        const float low = startWeights[kLow] + (weights[kLow] - startWeights[kLow]) * x;
        const float band = startWeights[kBand] + (weights[kBand] - startWeights[kBand]) * x;
        const float high = startWeights[kHigh] + (weights[kHigh] - startWeights[kHigh]) * x;

        float wet[2];
        for (std::size_t c = 0; c < 2; ++c)
        {
            // While saturate is off the saturators are not fed and keep the history of their last
            // use.
            const float u = saturate ? static_cast<float>(saturators[c].process(drive * in[c]) / drive) : in[c];
            const float d = u - ic2[c];
            const float bp = a1 * ic1[c] + a2 * d;
            const float lp = ic2[c] + a2 * ic1[c] + a3 * d;
            // Trapezoidal state update: twice the integrator's output minus its old state. Both
            // outputs must be computed from the old states before either is replaced.
            ic1[c] = 2.0f * bp - ic1[c];
            ic2[c] = 2.0f * lp - ic2[c];
            // Scaling the band output by the damping gives it unity gain at the cutoff whatever
            // the Q; the small low-pass share lets some bass through.
            wet[c] = high * (u - damping * bp - lp) + band * (damping * bp + 0.04f * lp) + low * lp;
        }

        // The current sample is tracked before its gain is read, so swapping the two would shift
        // the result.
        match.track(in[0], in[1], wet[0], wet[1]);
        const float gain = match.gainAt(n, count);
        const float weight = levelAt(levelStart, levelEnd, n, count);
        for (std::size_t c = 0; c < 2; ++c)
            io[c][n] = crossfade(in[c], wet[c] * gain, weight);
    }
}

} // namespace pln::filter_reference

namespace
{

using pln::reference::Stereo;

// One scenario for compare; type and switchTypeTo use the values of filterType, and move picks the
// sweep above 0 or the envelope below 0.
struct Case
{
    int type;
    float freq, move, kaputt;
    int rate;
    int switchTypeTo; // -1: no change half way
};

// Renders the input twice in 32-sample blocks, first through the module and then through the
// reference. A failed ASSERT leaves this function but not the calling test, so the remaining cases
// still run.
void compare(const Case& c, const Stereo& input, float tolerance)
{
    constexpr double rate = 48000.0;
    auto module = std::make_unique<pln::FilterState>();
    module->prepare(rate);
    auto reference = std::make_unique<pln::filter_reference::ReferenceFilter>();
    reference->prepare(rate);

    pln::Settings settings;
    settings.filterFreq = c.freq;
    settings.filterMove = c.move;
    settings.filterRate = c.rate;
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    moment.seed = 99;
    // Rounds up so that a short last block counts: 144000 samples make 4500 blocks.
    const int blocks = (input.size() + 31) / 32;

    // Derives what changes from the block number alone, so the second rendering repeats the first
    // although both share settings and moment. The song runs at two beats per second, and the kick
    // is held from one third to half way, ending where the type switches.
    const auto step = [&](int block) {
        settings.filterType = block >= blocks / 2 && c.switchTypeTo >= 0 ? c.switchTypeTo : c.type;
        moment.seconds = block * 32.0 / rate;
        moment.ppq = moment.seconds * 2.0;
        moment.kickLevel = block >= blocks / 3 && block < blocks / 2 ? 0.7f : 0.0f;
    };
    // Fades in over 40 blocks; the end level of a block is the start level of the next, so the
    // ramp has no steps.
    const auto level = [](int block) { return std::min(1.0f, static_cast<float>(block) / 40.0f); };
    const Stereo fast = pln::reference::render(input, 32, [&](float* l, float* r, int count, int block) {
        step(block);
        module->run(settings, l, r, count, moment, level(block), level(block + 1));
    });
    const Stereo slow = pln::reference::render(input, 32, [&](float* l, float* r, int count, int block) {
        step(block);
        reference->run(settings, l, r, count, moment, level(block), level(block + 1));
    });

    ASSERT_TRUE(pln::reference::allFinite(fast));
    const float difference = pln::reference::maxDifference(fast, slow);
    EXPECT_LT(difference, tolerance) << "type " << c.type << " move " << c.move << " kaputt " << c.kaputt;
    std::printf("filter type %d move %.2f kaputt %.2f: max difference %.3g\n", c.type, c.move, c.kaputt, difference);
}

// Between them the rows cover the sweep, the envelope follower and a move of 0, full kaputt and
// none (which bypasses the saturator), and two changes of kind half way.
const Case kCases[] = {
    {1, 0.5f, 0.5f, 0.5f, 2, -1}, {0, 0.2f, -1.0f, 1.0f, 0, 2}, {2, 0.8f, 1.0f, 0.0f, 4, -1},
    {0, 0.5f, 0.0f, 0.3f, 1, 1},
};

} // namespace

TEST(FilterReference, MatchesThePlainRenderingOnNoiseAndSine)
{
    const Stereo input = pln::reference::noiseAndSine(3 * 48000, 48000.0, 0.4f, 0.4f, 41u);
    for (const Case& c : kCases)
        compare(c, input, 2e-6f);
}

TEST(FilterReference, MatchesThePlainRenderingThroughLoudQuietAndSilence)
{
    const Stereo input = pln::reference::loudQuietSilent(4 * 48000, 48000.0, 43u);
    for (const Case& c : kCases)
        compare(c, input, 2e-6f);
}

// Sub-blocks of every length from 0 to 70 (the engine's are at most 32; longer calls are run in
// several passes), kaputt switching the saturator on and off between them, fades in and out
// and a song that moves the cutoff: the module still renders what the plain code renders.
TEST(FilterReference, MatchesThePlainRenderingInSubBlocksOfAnyLength)
{
    constexpr double rate = 44100.0;
    const Stereo input = pln::reference::loudQuietSilent(2 * 44100, rate, 47u);
    auto module = std::make_unique<pln::FilterState>();
    module->prepare(rate);
    auto reference = std::make_unique<pln::filter_reference::ReferenceFilter>();
    reference->prepare(rate);

    pln::Settings settings;
    settings.filterFreq = 0.6f;
    settings.filterRate = 1;
    pln::Moment moment;
    moment.seed = 7;
    std::uint32_t random = 12345u;
    const auto next = [&random](std::uint32_t range) {
        // A linear congruential generator with unsigned wrap-around gives the same scenario on
        // each run. The shift drops the low bits, which repeat with short periods. Adding or
        // reordering draws changes everything after them.
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % range;
    };

    Stereo fast = input, slow = input;
    float level = 0.0f;
    int calls = 0;
    // A call of length 0 leaves start in place but still counts, so the phases and setting changes
    // below move on.
    for (int start = 0; start < input.size(); ++calls)
    {
        const int count = std::min(static_cast<int>(next(71)), input.size() - start);
        if (calls % 50 == 0)
        {
            settings.filterType = static_cast<int>(next(3));
            // Picks -1, -0.5, 0, 0.5 or 1, which reaches both modulation branches and the case
            // with neither.
            settings.filterMove = static_cast<float>(next(5)) * 0.5f - 1.0f;
            moment.kaputt = next(3) == 0 ? 0.0f : static_cast<float>(next(100)) / 100.0f;
            moment.kickLevel = next(4) == 0 ? 0.8f : 0.0f;
        }
        // Fades in, holds, fades out and rests, so the module wakes and sleeps now and then.
        const int phase = (calls / 60) % 4;
        // A fade takes about 20 of a phase's 60 calls. After fading out, the level stays at 0 for
        // the other 40 and the whole resting phase.
        const float nextLevel = phase == 0 ? std::min(1.0f, level + 0.05f)
                                : phase == 2 ? std::max(0.0f, level - 0.05f)
                                : level;
        module->run(settings, fast.left.data() + start, fast.right.data() + start, count, moment, level, nextLevel);
        reference->run(settings, slow.left.data() + start, slow.right.data() + start, count, moment, level, nextLevel);
        // Compared without tolerance: display comes from the cutoff, so a drift in the envelope,
        // smoothing, sweep or beat jump shows up at the call where it begins.
        ASSERT_EQ(module->display, reference->display) << "call " << calls;
        level = nextLevel;
        // Advanced after both have run, so they see the same song position; 44100 samples move it
        // by two beats.
        moment.ppq += count / rate * 2.0;
        start += count;
    }

    ASSERT_TRUE(pln::reference::allFinite(fast));
    EXPECT_GT(pln::reference::maxDifference(fast, input), 0.1f); // the filter did work
    const float difference = pln::reference::maxDifference(fast, slow);
    EXPECT_LT(difference, 2e-6f);
    std::printf("filter in sub-blocks of 0..70 samples (%d calls): max difference %.3g\n", calls, difference);
}
