// The ring modulator, tape, reverse and pitch units work their runs out in passes (the signal-free
// parts first, in vectorised loops with the inline sine) instead of sample by sample. They must
// still sound like the plain per-sample units computed with the C library's functions.

#include "UnitRig.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = lvtest::kRate;
constexpr float kPi = std::numbers::pi_v<float>;

// A ring with the units' linear-interpolating read, `delay` samples before `w`.
struct Ring
{
    std::vector<float> data;
    explicit Ring(int length) : data(static_cast<std::size_t>(length), 0.0f) {}
    int size() const { return static_cast<int>(data.size()); }
    // The remainder of a negative int is negative, so the size is added and the remainder taken
    // again: with 10 samples, index -3 becomes 7.
    float& at(int i) { return data[static_cast<std::size_t>((i % size() + size()) % size())]; }
    float read(int w, double delay)
    {
        // One added length is enough as long as the delay is no longer than the ring. For w = 10
        // and a delay of 2.25 the position is 7.75, a quarter of sample 7 plus three quarters of
        // sample 8.
        double position = w - delay;
        if (position < 0.0)
            position += size();
        const int index = static_cast<int>(position);
        const auto fraction = static_cast<float>(position - index);
        return at(index) + (at(index + 1) - at(index)) * fraction;
    }
};

// Wraps only upwards, so the step must not be negative; plainPitch, whose phase can run backwards,
// takes the floor itself.
double advance(double phase, double step)
{
    phase += step;
    return phase >= 1.0 ? phase - std::floor(phase) : phase;
}

// The offset is in cycles, 0.25 being a quarter; a sum above 1 needs no wrapping since the sine
// repeats.
float sine(double phase, double offset = 0.0) { return std::sin(2.0f * kPi * static_cast<float>(phase + offset)); }

// Each plain unit processes the whole signal, sample by sample.
using Plain = std::function<void(std::vector<float>&, std::vector<float>&, const lvtest::Values&, int)>;

void plainRingmod(std::vector<float>& left, std::vector<float>& right, const lvtest::Values& p, int variant)
{
    double carrier = 0.0, drift = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        drift = advance(drift, 0.21 / kRate);
        // The drift moves first and then bends the carrier by up to 30 % at p[2] = 1, so 100 Hz
        // swings between 70 and 130 Hz.
        carrier = advance(carrier, (p[2] * 0.3 * sine(drift) + 1.0) * p[0] / kRate);
        float c[2] = { sine(carrier), sine(carrier, p[3]) };
        // Five times the sine through tanh is nearly a square: 0.5 already becomes 0.987.
        if (variant == 1)
            for (float& v : c)
                v = std::tanh(5.0f * v);
        left[i] += (c[0] * left[i] - left[i]) * p[1];
        right[i] += (c[1] * right[i] - right[i]) * p[1];
    }
}

void plainTape(std::vector<float>& left, std::vector<float>& right, const lvtest::Values& p, int)
{
    Ring lines[2] { Ring(static_cast<int>(kRate * 0.03) + 4), Ring(static_cast<int>(kRate * 0.03) + 4) };
    // These 48 samples per millisecond, like the 48000 in the line below, hold for a 48 kHz kRate
    // and have to change with it. Dividing by norm brings a full-scale sample back to 1 whatever
    // the drive.
    const float perMs = 48.0f, gain = std::pow(10.0f, p[2] / 20.0f), norm = std::tanh(gain);
    const float step = 1.0f - std::exp(-2.0f * kPi * p[3] / 48000.0f);
    double wow = 0.0, flutter = 0.0;
    float tone[2] {};
    int w = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        wow = advance(wow, 0.7 / kRate);
        flutter = advance(flutter, 7.3 / kRate);
        const float mod = p[1] * perMs * (sine(flutter) * 0.5f + 0.5f) + p[0] * perMs * (sine(wow) * 0.5f + 0.5f);
        float* x[2] = { &left[i], &right[i] };
        const float delays[2] = { mod + 6.0f * perMs, mod * 0.92f + 6.0f * perMs };
        for (int c = 0; c < 2; ++c)
        {
            lines[c].at(w) = *x[c];
            tone[c] += (std::tanh(lines[c].read(w, delays[c]) * gain) / norm - tone[c]) * step;
            *x[c] = tone[c];
        }
        w = (w + 1) % lines[0].size();
    }
}

void plainReverse(std::vector<float>& left, std::vector<float>& right, const lvtest::Values& p, int variant)
{
    // A tap reads backwards from its anchor while the write position moves forwards, so the two
    // are 2j + 1 samples apart. A chunk may therefore fill only half the ring, or the tap would
    // meet samples already overwritten.
    const int size = static_cast<int>(kRate * 2.6) + 4, longest = size / 2 - 4;
    const auto limit = [&](int length) { return length < 256 ? 256 : std::min(length, longest); };
    // At 48 kHz 24000 samples are one beat at 120 BPM; the variants take half a beat, one beat or
    // two.
    const int chunk = static_cast<int>(24000.0 * (variant == 0 ? 0.5 : (variant == 1 ? 1.0 : 2.0)));
    // The right chunk is up to 8 % longer, so the sides drift apart; 48000 samples become about
    // 51840. The limit applies again after stretching.
    const int lengths[2] = { limit(chunk), limit(static_cast<int>((p[3] * 0.08 + 1.0) * limit(chunk))) };
    const float step = 1.0f - std::exp(-2.0f * kPi * p[2] / 48000.0f);
    Ring lines[2] { Ring(size), Ring(size) };
    int counter[2] {}, anchor[2][2] {};
    float tone[2] {};
    int w = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        float* x[2] = { &left[i], &right[i] };
        for (int c = 0; c < 2; ++c)
        {
            const int length = lengths[c];
            // The second tap runs half a chunk ahead, so its squared sine window is the squared
            // cosine of the first and the two weights add up to one.
            const int j[2] = { counter[c] % length, (counter[c] + length / 2) % length };
            float taps = 0.0f;
            for (int t = 0; t < 2; ++t)
            {
                // A tap takes a new anchor just when its window is zero, which hides the jump.
                // Until its first restart the second tap reads slots that are still empty.
                if (j[t] == 0)
                    anchor[c][t] = w;
                const float window = std::sin(kPi * static_cast<float>(j[t]) / static_cast<float>(length));
                // Slot w is written only further down, so the newest sample a fresh anchor can
                // reach is the one before it.
                taps += lines[c].at(anchor[c][t] - 1 - j[t]) * window * window;
            }
            tone[c] += (taps - tone[c]) * step;
            lines[c].at(w) = std::tanh(tone[c] * p[1] + *x[c]);
            *x[c] = *x[c] * (1.0f - 0.3f * p[0]) + tone[c] * p[0];
            counter[c] = (counter[c] + 1) % length;
        }
        w = (w + 1) % size;
    }
}

void plainPitch(std::vector<float>& left, std::vector<float>& right, const lvtest::Values& p, int variant)
{
    // Indexed directly by the variant, which must be 0 to 3.
    const float semitones[4] = { -12.0f, 12.0f, 7.0f, -7.0f };
    const float ratio = std::exp2(semitones[variant] / 12.0f);
    const float ratios[2] = { ratio * std::exp2(-p[3] / 1200.0f), ratio * std::exp2(p[3] / 1200.0f) };
    const int size = static_cast<int>(kRate * 0.135) + 8;
    // The window passes through float so that it rounds as the shifter's float window does; the
    // cap leaves room for the extra sample of delay and the interpolation.
    const double window = std::min(static_cast<double>(static_cast<float>(kRate * p[1] * 0.001)), size - 4.0);
    std::vector<float>* channels[2] = { &left, &right };
    for (int c = 0; c < 2; ++c)
    {
        Ring ring(size);
        double phase = 0.0;
        float last = 0.0f;
        // The change of delay per sample, as a part of the window. At ratio 2 it is -1 / window:
        // the delay shrinks by one sample each sample, so the read runs at double speed.
        const double step = (1.0 - ratios[c]) / window;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const int w = static_cast<int>(i % static_cast<std::size_t>(size));
            float& x = (*channels[c])[i];
            ring.at(w) = std::tanh(last * p[2] + x);
            phase = phase + step - std::floor(phase + step);
            const double phase2 = phase + 0.5 - std::floor(phase + 0.5);
            // Each tap is silent where its phase wraps and its delay jumps by a whole window; the
            // other is then at its peak.
            last = ring.read(w, window * phase + 1.0) * std::sin(kPi * static_cast<float>(phase))
                   + ring.read(w, window * phase2 + 1.0) * std::sin(kPi * static_cast<float>(phase2));
            x = x * (1.0f - p[0]) + last * p[0];
        }
    }
}

struct Case
{
    std::string name;
    // The type numbers select the unit and its conversion of settings, so they have to stay in
    // step with the effect table.
    int type, variant;
    lvtest::Values normalised;
    Plain plain;
    float tolerance; // largest difference of a sample
};

TEST(UnitsWorkedOutInPasses, SoundLikeTheirPlainPerSampleForm)
{
    const Case cases[] = {
        { "ring modulator, sine", 8, 0, { 0.6f, 0.8f, 1.0f, 0.3f }, plainRingmod, 1e-5f },
        { "ring modulator, square", 8, 1, { 0.3f, 1.0f, 0.5f, 0.5f }, plainRingmod, 1e-5f },
        // The wobble's sine moves the read by up to about 1e-5 samples, which white noise at the
        // drive's gain turns into this much.
        { "tape", 11, 0, { 0.8f, 0.7f, 0.6f, 0.5f }, plainTape, 1e-4f },
        { "reverse, half beats", 14, 0, { 0.7f, 0.8f, 0.6f, 0.5f }, plainReverse, 1e-6f },
        { "reverse, two beats", 14, 2, { 1.0f, 1.0f, 1.0f, 1.0f }, plainReverse, 1e-6f },
        { "pitch, octave up with feedback", 9, 1, { 0.7f, 0.3f, 1.0f, 0.6f }, plainPitch, 1e-6f },
        { "pitch, fifth down", 9, 3, { 1.0f, 0.9f, 0.4f, 0.0f }, plainPitch, 1e-6f },
    };
    for (const Case& c : cases)
    {
        // Three seconds at 48 kHz are more than the longest ring, the reverse's 2.6 seconds, so
        // wrapping around is covered too.
        const int length = 3 * 48000;
        // Different seeds for the sides, so that mixed-up channels show as a difference.
        auto left = cskl::test::noise(length, 21u, 0.8f), right = cskl::test::noise(length, 22u, 0.8f);
        // Copied before the run, because the unit overwrites left and right with its output.
        auto expectedLeft = left, expectedRight = right;
        auto unit = lvtest::prepared(c.type);
        lvtest::runNormalised(*unit, c.type, left, right, c.normalised, c.variant, lvtest::context());
        // The plain forms work in physical units, so the normalised settings are converted first.
        c.plain(expectedLeft, expectedRight, lvtest::physicalOf(c.type, c.normalised), c.variant);
        float worst = 0.0f;
        for (std::size_t i = 0; i < left.size(); ++i)
            worst = std::max({ worst, std::abs(left[i] - expectedLeft[i]), std::abs(right[i] - expectedRight[i]) });
        // Rounding only (the inline sine and tanh against the library's): far below hearing.
        EXPECT_LT(worst, c.tolerance) << c.name;
    }
}
} // namespace
