// Each effect unit against its plain per-sample form: loud noise and a sine sweep at 44.1 and
// 96 kHz, through the unit in a chain's 32-sample calls and through the plain form in the same
// calls, over a table of variants and values. A wrong constant anywhere in a unit's arithmetic
// moves its samples far beyond the rounding these comparisons allow.

#include "PlainDirtAndFilterUnits.h"
#include "PlainMovementUnits.h"
#include "PlainPitchAndSpaceUnits.h"
#include "PlainTimeUnits.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
enum Type
{
    kDrive = 0,
    kCrusher = 1,
    kFilter = 2,
    kMod = 3,
    kTremolo = 4,
    kDelay = 5,
    kReverb = 6,
    kPhaser = 7,
    kRingmod = 8,
    kPitch = 9,
    kStutter = 10,
    kTape = 11,
    kComb = 12,
    kFold = 13,
    kReverse = 14,
    kShimmer = 15
};

std::unique_ptr<lvplain::Unit> plainUnit(int type)
{
    switch (type)
    {
        case kDrive: return std::make_unique<lvplain::Drive>();
        case kCrusher: return std::make_unique<lvplain::Crusher>();
        case kFilter: return std::make_unique<lvplain::Filter>();
        case kMod: return std::make_unique<lvplain::Mod>();
        case kTremolo: return std::make_unique<lvplain::Tremolo>();
        case kDelay: return std::make_unique<lvplain::Delay>();
        case kStutter: return std::make_unique<lvplain::Stutter>();
        case kComb: return std::make_unique<lvplain::Comb>();
        case kFold: return std::make_unique<lvplain::Fold>();
        case kShimmer: return std::make_unique<lvplain::Shimmer>();
        case kPhaser: return std::make_unique<lvplain::Phaser>();
        case kRingmod: return std::make_unique<lvplain::Ringmod>();
        case kPitch: return std::make_unique<lvplain::Pitch>();
        case kTape: return std::make_unique<lvplain::Tape>();
        case kReverse: return std::make_unique<lvplain::Reverse>();
        default: return std::make_unique<lvplain::Reverb>();
    }
}

// An exponential sweep from 20 Hz to 0.45 of the rate over the whole length.
std::vector<float> sweep(int length, double rate, float amplitude)
{
    std::vector<float> out(static_cast<std::size_t>(length));
    const double top = 0.45 * rate, k = std::log(top / 20.0), seconds = length / rate;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double phase = 2.0 * std::numbers::pi * 20.0 * seconds / k * (std::exp(k * t / seconds) - 1.0);
        out[static_cast<std::size_t>(i)] = amplitude * static_cast<float>(std::sin(phase));
    }
    return out;
}

struct Case
{
    const char* name;
    int type, variant;
    lvtest::Values normalised;
    float tolerance;     // largest difference of a sample
    double bpm = 120.0;  // the tempo of the first half; the second half runs at 150 bpm
    bool playing = false; // the song plays from a quarter and a bit in
    // Physical values given as they are instead of mapped from `normalised`: a sweep beyond what
    // the table's ranges reach, into the units' own limits.
    std::optional<lvtest::Values> physical = std::nullopt;
};

struct Signal
{
    std::vector<float> left, right;
};

// Runs `unit` and `plain` over the same input in 32-sample calls, the song moving on, and returns
// the largest difference of a sample.
float worstDifference(const Case& c, double rate, const Signal& input)
{
    auto unit = mqe::makeEffect(c.type);
    unit->prepare(rate);
    auto plain = plainUnit(c.type);
    plain->prepare(rate);
    Signal real = input, expected = input;
    const auto p = c.physical.value_or(lvtest::physicalOf(c.type, c.normalised));
    const int length = static_cast<int>(input.left.size());
    mqe::FxContext context { rate, c.bpm, c.playing ? 1.37 : 0.0, c.playing };
    float worst = 0.0f;
    for (int start = 0; start < length; start += lvtest::kCall)
    {
        if (start >= length / 2)
            context.bpm = 150.0;
        const int n = std::min(lvtest::kCall, length - start);
        const auto at = static_cast<std::size_t>(start);
        unit->process(real.left.data() + at, real.right.data() + at, n, p.data(), c.normalised.data(), c.variant, context);
        plain->process(expected.left.data() + at, expected.right.data() + at, n, p, c.normalised, c.variant, context);
        context.ppq += n / lvplain::beatSamples(context);
        for (std::size_t i = at; i < at + static_cast<std::size_t>(n); ++i)
            worst = std::max({ worst, std::abs(real.left[i] - expected.left[i]), std::abs(real.right[i] - expected.right[i]) });
    }
    return worst;
}

void expectLikeItsPlainForm(const Case& c)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const int length = static_cast<int>(rate * 1.0);
        const Signal inputs[2] = {
            { cskl::test::noise(length, 31u, 0.9f), cskl::test::noise(length, 32u, 0.9f) },
            { sweep(length, rate, 0.8f), sweep(length, rate, 0.5f) },
        };
        const char* names[2] = { "noise", "sweep" };
        for (int s = 0; s < 2; ++s)
            EXPECT_LT(worstDifference(c, rate, inputs[s]), c.tolerance)
                << c.name << ", variant " << c.variant << ", values " << c.normalised[0] << " " << c.normalised[1] << " "
                << c.normalised[2] << " " << c.normalised[3] << ", " << names[s] << " at " << rate << " Hz";
    }
}

// Rounding only: single-precision arithmetic against the same arithmetic ordered as written, far
// below hearing (−100 dB against full scale).
constexpr float kRounding = 1e-5f;
// The comb's feedback of up to 0.93 carries each rounding round its loop some fourteen times.
constexpr float kLoopRounding = 1e-4f;
// The ring modulator's and the tape's sines are inline approximations, a few units in the last
// place off the library's: tanh(5 x) makes the square carrier five times steeper, and the tape's
// wobble moves its read by some 1e-5 samples, which loud noise turns into up to 1e-4 (−80 dB).
constexpr float kInlineSine = 1e-4f;
constexpr float kInlineWobble = 2e-4f;
// The modulation unit sweeps its read by up to 5 ms with the inline sine; at 96 kHz loud noise
// turns that into up to 2e-4 (measured 1.9e-4 on its long chorus, −74 dB).
constexpr float kInlineSweep = 4e-4f;

TEST(UnitReference, DistortionsSoundLikeTheirPlainForms)
{
    const Case cases[] = {
        { "drive", kDrive, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
        { "drive, hot and asymmetric, hard clip", kDrive, 0, { 1.0f, 0.1f, 1.0f, 1.0f }, kRounding },
        { "drive, soft", kDrive, 0, { 0.0f, 1.0f, 0.0f, 0.0f }, kRounding },
        { "crusher", kCrusher, 0, { 0.5f, 0.5f, 0.6f, 0.0f }, kRounding },
        { "crusher, four bits, every sample", kCrusher, 0, { 0.0f, 0.0f, 1.0f, 0.0f }, kRounding },
        { "crusher, twelve bits, twelvefold", kCrusher, 0, { 1.0f, 1.0f, 0.3f, 0.0f }, kRounding },
        { "wavefolder", kFold, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
        { "wavefolder, eightfold with bias", kFold, 0, { 1.0f, 1.0f, 1.0f, 0.0f }, kRounding },
        { "wavefolder, gentle and bright", kFold, 0, { 0.0f, 0.0f, 0.0f, 1.0f }, kRounding },
    };
    for (const Case& c : cases)
        expectLikeItsPlainForm(c);
}

TEST(UnitReference, FiltersSoundLikeTheirPlainForms)
{
    const Case cases[] = {
        { "filter, low pass", kFilter, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
        { "filter, band pass, fast deep sweep", kFilter, 1, { 0.3f, 1.0f, 1.0f, 1.0f }, kRounding },
        { "filter, high pass, high and still", kFilter, 2, { 1.0f, 0.0f, 0.0f, 0.0f }, kRounding },
        { "filter, low pass, swept past the top at 44.1 kHz", kFilter, 0, { 1.0f, 0.8f, 0.7f, 1.0f }, kRounding },
        { "filter, band pass, swept below 20 Hz and past 0.45 of the rate", kFilter, 1, {}, kRounding, 120.0, false,
          lvtest::Values { 400.0f, 2.0f, 3.0f, 6.0f } },
        { "comb, positive", kComb, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kLoopRounding },
        { "comb, positive, strongest feedback", kComb, 0, { 0.0f, 1.0f, 1.0f, 1.0f }, kLoopRounding },
        { "comb, negative", kComb, 1, { 1.0f, 0.8f, 0.3f, 0.0f }, kLoopRounding },
        { "phaser, four stages", kPhaser, 0, { 0.5f, 0.5f, 0.6f, 0.5f }, kRounding },
        { "phaser, six stages, fast, wide, strongest feedback", kPhaser, 1, { 1.0f, 1.0f, 1.0f, 0.0f }, kRounding },
        { "phaser, eight stages, negative feedback, high centre", kPhaser, 2, { 0.2f, 1.0f, 0.0f, 1.0f }, kRounding },
        { "phaser, swept below 40 Hz", kPhaser, 0, {}, kRounding, 120.0, false, lvtest::Values { 2.0f, 1.5f, 0.5f, 100.0f } },
        { "phaser, swept past 0.4 of the rate", kPhaser, 2, {}, kRounding, 120.0, false, lvtest::Values { 2.0f, 1.5f, 0.5f, 15000.0f } },
    };
    for (const Case& c : cases)
        expectLikeItsPlainForm(c);
}

TEST(UnitReference, ModulatorsSoundLikeTheirPlainForms)
{
    const Case cases[] = {
        { "ring modulator, sine", kRingmod, 0, { 0.6f, 0.8f, 1.0f, 0.3f }, kRounding },
        { "ring modulator, square, fast, far apart", kRingmod, 1, { 1.0f, 1.0f, 0.5f, 1.0f }, kInlineSine },
        { "tape", kTape, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kInlineWobble },
        { "tape, deep wobble, hot, dark", kTape, 0, { 1.0f, 1.0f, 1.0f, 0.0f }, kInlineWobble },
        { "chorus", kMod, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kInlineSweep },
        { "flanger, strong positive feedback", kMod, 0, { 0.0f, 1.0f, 1.0f, 1.0f }, kInlineSweep },
        { "chorus, long, negative feedback", kMod, 0, { 1.0f, 0.2f, 0.0f, 0.0f }, kInlineSweep },
        { "tremolo, free", kTremolo, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
        { "tremolo, free, fast, square, wide", kTremolo, 0, { 1.0f, 1.0f, 1.0f, 1.0f }, kRounding },
        { "tremolo, in time, thirds", kTremolo, 1, { 0.5f, 0.7f, 0.2f, 0.3f }, kRounding },
        { "tremolo, in time, sixths, playing", kTremolo, 1, { 1.0f, 0.7f, 0.6f, 0.0f }, kRounding, 97.0, true },
        { "tremolo, in time, beats, playing", kTremolo, 1, { 0.1f, 1.0f, 0.0f, 1.0f }, kRounding, 133.0, true },
    };
    for (const Case& c : cases)
        expectLikeItsPlainForm(c);
}

TEST(UnitReference, DelaySoundsLikeItsPlainFormInEveryVariant)
{
    for (int variant = 0; variant < 14; ++variant)
    {
        // Strong feedback, dark tone and wide spread on the odd variants, the other way round on the
        // even ones; the tempo changes halfway, so the delay time glides.
        const bool odd = variant % 2 == 1;
        const Case c { "delay", kDelay, variant, odd ? lvtest::Values { 1.0f, 0.0f, 1.0f, 1.0f } : lvtest::Values { 0.3f, 1.0f, 0.2f, 0.0f },
                       kRounding, odd ? 200.0 : 160.0 };
        expectLikeItsPlainForm(c);
    }
}

TEST(UnitReference, ReverseSoundsLikeItsPlainFormInEveryVariant)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        const Case cases[] = {
            { "reverse", kReverse, variant, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding, 120.0 },
            { "reverse, strongest feedback, bright, right side longest", kReverse, variant, { 1.0f, 1.0f, 1.0f, 1.0f }, kRounding, 300.0 },
        };
        for (const Case& c : cases)
            expectLikeItsPlainForm(c);
    }
}

TEST(UnitReference, StutterSoundsLikeItsPlainFormInEveryVariant)
{
    for (int variant = 0; variant < 4; ++variant)
    {
        const Case cases[] = {
            { "stutter, likely, backwards", kStutter, variant, { 1.0f, 0.5f, 1.0f, 1.0f }, kRounding, 140.0, false },
            { "stutter, playing", kStutter, variant, { 0.7f, 0.0f, 0.5f, 0.3f }, kRounding, 90.0, true },
        };
        for (const Case& c : cases)
            expectLikeItsPlainForm(c);
    }
}

TEST(UnitReference, PitchSoundsLikeItsPlainFormInEveryVariant)
{
    for (int variant = 0; variant < 4; ++variant)
    {
        const Case cases[] = {
            { "pitch", kPitch, variant, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
            { "pitch, all wet, longest window, strongest feedback, widest detune", kPitch, variant, { 1.0f, 1.0f, 1.0f, 1.0f }, kRounding },
            { "pitch, shortest window", kPitch, variant, { 0.3f, 0.0f, 0.2f, 0.0f }, kRounding },
        };
        for (const Case& c : cases)
            expectLikeItsPlainForm(c);
    }
}

TEST(UnitReference, ReverbsSoundLikeTheirPlainForms)
{
    const Case cases[] = {
        { "reverb", kReverb, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
        { "reverb, large, bright, narrow, wet", kReverb, 0, { 1.0f, 0.0f, 0.0f, 1.0f }, kRounding },
        { "shimmer, octave", kShimmer, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, kRounding },
        { "shimmer, octave, strongest feedback", kShimmer, 0, { 1.0f, 1.0f, 1.0f, 0.0f }, kRounding },
        { "shimmer, fifth", kShimmer, 1, { 0.3f, 0.9f, 0.2f, 1.0f }, kRounding },
    };
    for (const Case& c : cases)
        expectLikeItsPlainForm(c);
}
} // namespace
