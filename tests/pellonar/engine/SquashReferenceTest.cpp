/*
 * Plays the same audio through pln::SquashState and through a plain per-sample model of it, and
 * fails if the outputs differ by 5e-6 or more. Both sides carry state from call to call (gain
 * reduction, gliding kind, saturator memory, DC estimate, level match), so they must get the same
 * settings and call lengths in the same order. The last test leaves the model out: it compares a
 * module prepared twice with a fresh one and demands no difference at all.
 */
#include "ReferenceRendering.h"

#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SquashModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{

using pln::reference::Stereo;

// The squash module written plainly, sample by sample with std::log10, std::exp and the reference
// saturator: what the optimised module must reproduce to float rounding.
struct ReferenceSquash
{
    double sampleRate = 48000.0;
    // Gain reduction in dB, positive for quieter, shared by both channels and kept between calls.
    float reduction = 0.0f;
    float kind = -1.0f;
    // One per channel, because each saturator remembers its previous input.
    pln::reference::AdaaTanh saturators[2];
    float dc[2] = {0.0f, 0.0f};
    float dcCoefficient = 0.0f;
    pln::LevelMatch match;

    explicit ReferenceSquash(double rate) : sampleRate(rate)
    {
        dcCoefficient = static_cast<float>(pln::poleHz(8.0, rate));
        match.setup(0.5011872f, 15.848933f, static_cast<float>(pln::poleSeconds(1.5, rate)));
    }

    // Limits a control to 0..1. A NaN fails the comparison and becomes 0, where std::clamp would
    // pass it on.
    static float unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

    float timeCoefficient(float ms, float shortestMs) const
    {
        // The floor is applied in milliseconds, before the change to seconds: 0.01 ms with a floor
        // of 0.02 gives the pole for 0.00002 s.
        return static_cast<float>(pln::poleSeconds((ms > shortestMs ? ms : shortestMs) / 1000.0, sampleRate));
    }

    void run(const pln::Settings& settings, float* left, float* right, int N, const pln::Moment& moment,
             float levelStart, float levelEnd)
    {
        // The kind is a float advanced once per call using the call's length, so the result
        // depends on how the audio is cut into calls.
        kind = pln::glideChoice(kind, static_cast<float>(std::clamp(settings.squashType, 0, 2)), N, 0.08, sampleRate);
        const pln::SquashCharacter c = pln::squashCharacter(kind, unit(settings.squashAmount), unit(settings.squashPump),
                                                            unit(moment.kaputt));
        const float attack = timeCoefficient(c.attackMs, 0.02f);
        const float release = timeCoefficient(c.releaseMs, 5.0f);
        const float longRelease = timeCoefficient(c.longReleaseMs, 5.0f);
        const float halfKnee = 0.5f * c.kneeDb;
        const float inverseTwoKnee = 1.0f / (2.0f * c.kneeDb);
        const double G = std::pow(10.0, c.driveDb / 20.0);
        // What the saturator settles to for silence. Subtracting it keeps the bias from putting a
        // constant offset on a silent signal.
        const double tanhBias = std::tanh(static_cast<double>(c.bias));
        const auto inverseDrive = static_cast<float>(1.0 / G);
        match.beginCall();

        for (int n = 0; n < N; ++n)
        {
            // Copied first because left[n] and right[n] are overwritten below, while the dry
            // samples are still needed for the level match and the crossfade.
            const float in[2] = {left[n], right[n]};
            // The louder channel sets one reduction for both, which keeps the stereo balance. The
            // 1e-9 keeps log10 away from zero: silence reads as -180 dB.
            const float levelDb = 20.0f * std::log10(std::max(std::abs(in[0]), std::abs(in[1])) + 1e-9f);
            const float over = levelDb - c.thresholdDb;
            float r = 0.0f;
            if (over > -halfKnee)
            {
                // The slope shifts with the distance from the threshold: 12 dB over scales it by 1
                // + 0.5 * tubeShare, and beyond 14.4 dB it grows no further.
                const float s = (1.0f + c.tubeShare * std::clamp(over / 24.0f, -0.5f, 0.6f)) * c.slope;
                // The parabola meets both neighbours without a step. With a 6 dB knee it gives 0
                // at over = -3 and 36 / 12 = 3 at over = 3, just what the straight line gives
                // there.
                r = over >= halfKnee ? over * s : s * (over + halfKnee) * (over + halfKnee) * inverseTwoKnee;
            }
            // Growing reduction uses the attack. Otherwise the release coefficient slides towards
            // the long one with the reduction still held: halfway at 6 dB, fully there from 12 dB.
            if (reduction < r)
                reduction += attack * (r - reduction);
            else
                reduction += (release + (longRelease - release) * std::clamp(reduction / 12.0f, 0.0f, 1.0f)) * (r - reduction);

            // The constant is ln(10) / 20, turning dB into a factor: 6 dB of reduction gives about
            // 0.501.
            const float g = std::exp(-0.11512925f * reduction);
            float wet[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                const float compressed = in[ch] * g;
                const float y = static_cast<float>(saturators[ch].process(compressed * G + c.bias) - tanhBias) * inverseDrive;
                // The biased curve makes an offset that moves with the signal, so a slow average
                // follows it. It is updated before the next line subtracts it, and runs even when
                // saturation is 0.
                dc[ch] += dcCoefficient * (y - dc[ch]);
                wet[ch] = compressed + ((y - dc[ch]) - compressed) * c.saturation;
            }
            // The current sample is tracked before its gain is read; swapping the two would change
            // the output.
            match.track(in[0], in[1], wet[0], wet[1]);
            const float gm = match.gainAt(n, N);
            const float w = pln::levelAt(levelStart, levelEnd, n, N);
            left[n] = pln::crossfade(in[0], wet[0] * gm, w);
            right[n] = pln::crossfade(in[1], wet[1] * gm, w);
        }
    }
};

struct Case
{
    int type;
    float amount, pump, kaputt;
    int switchTypeTo; // -1: no change half way
};

void compare(const Case& c, const Stereo& input, float tolerance)
{
    constexpr double rate = 48000.0;
    auto module = std::make_unique<pln::SquashState>();
    module->prepare(rate);
    ReferenceSquash reference(rate);

    pln::Settings settings;
    settings.squashType = c.type;
    settings.squashAmount = c.amount;
    settings.squashPump = c.pump;
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    // Counted in blocks of 32, not samples: 144000 samples make 4500 blocks, and the type changes
    // at block 2250.
    const int half = input.size() / 64;

    // The level fades in over the first blocks so that the crossfade is exercised too.
    const auto level = [](int block) { return std::min(1.0f, static_cast<float>(block) / 40.0f); };
    const Stereo fast = pln::reference::render(input, 32, [&](float* l, float* r, int count, int block) {
        // Set afresh in every block, because both renderings share this settings object and the
        // first leaves it on the switched type.
        settings.squashType = block >= half && c.switchTypeTo >= 0 ? c.switchTypeTo : c.type;
        // Each block's end level is the next one's start level, so the fade has no steps; it
        // reaches 1 after 40 blocks.
        module->run(settings, l, r, count, moment, level(block), level(block + 1));
    });
    const Stereo slow = pln::reference::render(input, 32, [&](float* l, float* r, int count, int block) {
        settings.squashType = block >= half && c.switchTypeTo >= 0 ? c.switchTypeTo : c.type;
        reference.run(settings, l, r, count, moment, level(block), level(block + 1));
    });

    // A failure here returns from this helper only, so the calling test goes on to its next case.
    ASSERT_TRUE(pln::reference::allFinite(fast));
    const float difference = pln::reference::maxDifference(fast, slow);
    EXPECT_LT(difference, tolerance) << "type " << c.type << " amount " << c.amount << " pump " << c.pump
                                     << " kaputt " << c.kaputt;
    std::printf("squash type %d -> %d: max difference %.3g\n", c.type, c.switchTypeTo, difference);
}

// The first three hold one type each; the last two change it half way, gliding up from 0 to 2 and
// down from 2 to 1.
const Case kCases[] = {
    {0, 0.5f, 0.0f, 0.0f, -1}, {1, 1.0f, 1.0f, 0.0f, -1}, {2, 0.8f, 0.6f, 0.5f, -1},
    {0, 1.0f, 0.3f, 1.0f, 2},  {2, 0.2f, 1.0f, 0.0f, 1},
};

} // namespace

// Noise with a sine on top, three seconds per setting.
TEST(SquashReference, MatchesThePlainRenderingOnNoiseAndSine)
{
    const Stereo input = pln::reference::noiseAndSine(3 * 48000, 48000.0, 0.4f, 0.4f, 99u);
    for (const Case& c : kCases)
        compare(c, input, 5e-6f);
}

// Loud, quiet, silent and loud again: attack, both releases and the held level match.
TEST(SquashReference, MatchesThePlainRenderingThroughLoudQuietAndSilence)
{
    const Stereo input = pln::reference::loudQuietSilent(4 * 48000, 48000.0, 7u);
    for (const Case& c : kCases)
        compare(c, input, 5e-6f);
}

// Calls of every size from 1 to 70 samples (stretches of four and the samples left over, and calls
// longer than one stretch), with amount, pump and kaputt moving between calls.
TEST(SquashReference, MatchesThePlainRenderingInCallsOfAnySizeWithMovingControls)
{
    // Differs from the rate in compare, so the coefficients derived from it are checked at a
    // second value.
    constexpr double rate = 44100.0;
    const Stereo input = pln::reference::noiseAndSine(2 * 44100, rate, 0.3f, 0.5f, 5u);
    for (const int type : {0, 1, 2})
    {
        auto module = std::make_unique<pln::SquashState>();
        module->prepare(rate);
        ReferenceSquash reference(rate);
        Stereo fast = input;
        Stereo slow = input;
        pln::Settings settings;
        settings.squashType = type;
        pln::Moment moment;
        int call = 0;
        for (int start = 0; start < input.size(); ++call)
        {
            // Gives 1, 38, 5, 42 and so on. As 37 and 70 share no factor, 70 calls in a row cover
            // each size once; the last call is cut to what remains.
            const int count = std::min(1 + (call * 37) % 70, input.size() - start);
            settings.squashAmount = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(call));
            // Jumps every 25 calls and kaputt every 40, so their pairings vary, while the amount
            // drifts smoothly over 0..1.
            settings.squashPump = call % 50 < 25 ? 0.2f : 0.9f;
            moment.kaputt = call % 80 < 40 ? 0.0f : 0.6f;
            const float levelStart = std::min(1.0f, static_cast<float>(call) / 30.0f);
            const float levelEnd = std::min(1.0f, static_cast<float>(call + 1) / 30.0f);
            const auto at = static_cast<std::size_t>(start);
            module->run(settings, fast.left.data() + at, fast.right.data() + at, count, moment, levelStart, levelEnd);
            reference.run(settings, slow.left.data() + at, slow.right.data() + at, count, moment, levelStart, levelEnd);
            start += count;
        }
        ASSERT_TRUE(pln::reference::allFinite(fast));
        const float difference = pln::reference::maxDifference(fast, slow);
        EXPECT_LT(difference, 5e-6f) << "type " << type;
        std::printf("squash type %d, calls of any size: max difference %.3g\n", type, difference);
    }
}

// Prepared again at another rate, the module sounds exactly like one prepared only at that rate.
TEST(SquashReference, APrepareAtAnotherRateTakesEffectAtOnce)
{
    const Stereo input = pln::reference::noiseAndSine(96000, 96000.0, 0.4f, 0.4f, 8u);
    pln::Settings settings;
    settings.squashType = 1;
    settings.squashAmount = 0.9f;
    pln::Moment moment;
    auto moved = std::make_unique<pln::SquashState>();
    moved->prepare(48000.0);
    Stereo warmUp = input;
    // Leaves the module full of state from the old rate; the rendered audio itself is not used.
    pln::reference::render(warmUp, 32, [&](float* l, float* r, int count, int) {
        moved->run(settings, l, r, count, moment, 1.0f, 1.0f);
    });
    // Must renew the coefficients and clear what the warm-up left, or the comparison below finds a
    // difference.
    moved->prepare(96000.0);
    auto fresh = std::make_unique<pln::SquashState>();
    fresh->prepare(96000.0);
    const Stereo a = pln::reference::render(input, 32, [&](float* l, float* r, int count, int) {
        moved->run(settings, l, r, count, moment, 1.0f, 1.0f);
    });
    const Stereo b = pln::reference::render(input, 32, [&](float* l, float* r, int count, int) {
        fresh->run(settings, l, r, count, moment, 1.0f, 1.0f);
    });
    // Exact equality is fair here: both sides run the same code on the same input in the same
    // blocks, so no rounding can differ.
    EXPECT_EQ(pln::reference::maxDifference(a, b), 0.0f);
}
