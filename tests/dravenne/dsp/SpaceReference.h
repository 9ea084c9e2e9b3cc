/*
 * Turns a mono send into a wet stereo return, sample by sample, as a plain model for comparison.
 * Space::run works in chunks of up to 32 samples: it advances the amount, derives the settings,
 * then filters the send into one delay line that supplies the predelay and the early reflections.
 * The predelayed signal feeds Plate; the same signal plus a share of the reflections feeds Room,
 * and gains from apply blend the three results. Call prepare first, since it sizes the lines and
 * derives the coefficients; reset clears the signal state but keeps the settings.
 */
#pragma once

// The space stage, sample by sample: twelve early reflections from one line, the eight-line room
// (a diffused input into damped, modulated lines mixed by a Householder reflection) and the
// Dattorro plate, blended and shaped by one amount through the anchor and level tables.

#include "ReferenceBlocks.h"

#include <array>

namespace dvn::reference
{

// A circular line; position k behind is the sample written k writes ago (1 = the newest).
struct Line
{
    std::vector<float> data;
    int write = 0;

    // Needs n of at least 1 for the remainders in behind and push, and at least 3 for at, whose
    // clamp range 1..n - 2 would otherwise be empty.
    void size(int n)
    {
        data.assign(static_cast<std::size_t>(n), 0.0f);
        write = 0;
    }
    int size() const { return static_cast<int>(data.size()); }
    void clear() { std::fill(data.begin(), data.end(), 0.0f); }
    // The remainder of a negative number is negative in C++, so the size is added and the
    // remainder taken again: with size 8, write 2 and k 5, -3 becomes slot 5. Valid k runs from 1
    // to size; k = 0 lands on the slot about to be overwritten, which holds the oldest sample, not
    // the newest.
    float behind(int k) const { return data[static_cast<std::size_t>(((write - k) % size() + size()) % size())]; }
    // Linear between floor(d) and floor(d) + 1 behind, d clamped to 1..size - 2.
    float at(float d) const
    {
        d = std::clamp(d, 1.0f, static_cast<float>(size() - 2));
        const int whole = static_cast<int>(d);
        const float fraction = d - static_cast<float>(whole);
        const float a = behind(whole), b = behind(whole + 1);
        return a + fraction * (b - a);
    }
    void push(float x)
    {
        data[static_cast<std::size_t>(write)] = x;
        write = (write + 1) % size();
    }
    // An allpass whose delay is `length` behind the write position, read before writing.
    float allpass(float x, int length, float g)
    {
        // Reading before the push makes the delay exactly `length` samples; after the push the
        // same index would be one sample younger. The feedback and feedforward gains must stay
        // equal and opposite for a flat magnitude response. With g 0.5 and an impulse of 1, the
        // output is -0.5 at once and 0.75 after `length` samples.
        const float u = behind(length);
        const float v = x + g * u;
        push(v);
        return u - g * v;
    }
};

// A feedback delay network. Each line is read, damped and scaled, and the eight results are mixed
// and written back together with the diffused input. Space::apply sets sizeTarget, decay, damping
// and depth between calls of run, and size glides to its target inside run.
struct Room
{
    static constexpr double lineSeconds[8] { 0.03787, 0.04403, 0.04909, 0.05437, 0.06163, 0.06889, 0.07703, 0.08451 };
    static constexpr double baseSeconds[8] { 0.0317, 0.0373, 0.0419, 0.0467, 0.0533, 0.0599, 0.0673, 0.0741 };
    static constexpr double diffuserSeconds[4] { 0.0047, 0.0036, 0.0127, 0.0093 };
    static constexpr float diffuserGain[4] { 0.7f, 0.7f, 0.625f, 0.625f };
    static constexpr float sign[8] { 1, -1, 1, 1, -1, 1, -1, -1 };

    double rate = 48000;
    Line lines[8], diffusers[4];
    int diffuserLength[4] = {};
    float damping = 1, damped[8] = {};
    float length[8] = {}, gain[8] = {};
    float size = 1, sizeTarget = 1, sizeCoefficient = 0;
    float decay = 1, depth = 0;
    float phase[2] = {}, increment[2] = {};

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        for (int j = 0; j < 8; ++j)
            lines[j].size(std::max(static_cast<int>(std::ceil(rate * lineSeconds[j])) + 8, 4));
        for (int j = 0; j < 4; ++j)
        {
            diffuserLength[j] = std::max(static_cast<int>(std::lround(rate * diffuserSeconds[j])), 1);
            diffusers[j].size(diffuserLength[j] + 4);
        }
        sizeCoefficient = timeConstant(0.15, rate);
        increment[0] = static_cast<float>(0.53 / rate);
        increment[1] = static_cast<float>(0.81 / rate);
        reset();
    }
    void reset()
    {
        for (auto& l : lines)
            l.clear();
        for (auto& d : diffusers)
            d.clear();
        std::fill(std::begin(damped), std::end(damped), 0.0f);
        phase[0] = 0;
        phase[1] = 0.37f;
        // Jumps to the target, so no size glide is pending after a reset until apply moves the
        // target again.
        size = sizeTarget;
    }

    void run(const float* in, float* outLeft, float* outRight, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            size += (sizeTarget - size) * sizeCoefficient;
            // The count restarts with each call, so the way a caller cuts its blocks decides when
            // lengths and gains are refreshed. Space passes at most 32 samples, which gives
            // refreshes at samples 0 and 16.
            if (i % 16 == 0)
                for (int j = 0; j < 8; ++j)
                {
                    length[j] = static_cast<float>(rate * baseSeconds[j]) * size;
                    gain[j] = std::pow(10.0f, -3 * length[j] / (static_cast<float>(rate) * decay));
                }
            float G = in[i];
            for (int j = 0; j < 4; ++j)
                G = diffusers[j].allpass(G, diffuserLength[j], diffuserGain[j]);
            for (int l = 0; l < 2; ++l)
            {
                phase[l] += increment[l];
                if (phase[l] >= 1)
                    phase[l] -= 1;
            }
            const float m1 = std::sin(2 * static_cast<float>(pi) * phase[0]) * depth;
            const float m2 = std::sin(2 * static_cast<float>(pi) * phase[1]) * depth;
            float o[8], sum = 0;
            for (int j = 0; j < 8; ++j)
            {
                float d = length[j];
                if (j == 0 || j == 5)
                    d += m1;
                if (j == 3 || j == 6)
                    d += m2;
                // A one-pole low-pass inside the loop: it passes the lowest frequencies unchanged,
                // so they keep the full decay time while the highs fade sooner.
                damped[j] += (lines[j].at(d) - damped[j]) * damping;
                o[j] = damped[j] * gain[j];
                sum += o[j];
            }
            // A second loop is needed because the mix takes the sum of all eight outputs.
            // Subtracting a quarter of it (2 / 8) is a reflection that keeps the energy: a lone 1
            // becomes 0.75 and seven times -0.25, whose squares add up to 1. The loss per pass
            // therefore comes from gain and damping, not from the mix.
            for (int j = 0; j < 8; ++j)
                lines[j].push(o[j] - 0.25f * sum + sign[j] * G);
            outLeft[i] = 0.35f * (o[0] + o[1] - o[2] + o[3] - o[4] - o[5] + o[6] + 0.5f * o[7]);
            outRight[i] = 0.35f * (o[0] - o[1] + o[2] + o[3] + o[4] - o[5] - 0.5f * o[6] - o[7]);
        }
    }
};

// Predelay, low-pass and four allpasses feed two tank halves, each of which also receives the end
// of the other. The outputs are not the tank ends but signed taps from inside the delays, with
// most taps of each side taken from the opposite half.
struct Plate
{
    // Buffers: predelay, input diffusers 1-4, left and right modulated allpasses, left tank delays
    // 1 and 2, right tank delays 1 and 2, left and right decay allpasses (reference lengths at
    // 29761 Hz).
    enum { predelay, in1, in2, in3, in4, leftMod, rightMod, leftTank1, leftTank2, rightTank1, rightTank2, leftDecay, rightDecay };
    static constexpr int referenceLength[13] { 0, 142, 107, 379, 277, 672, 908, 4453, 3720, 4217, 3163, 1800, 2656 };
    struct Tap
    {
        int buffer, offset;
        float sign;
    };
    static constexpr Tap leftTaps[7] { { rightTank1, 266, 1 }, { rightTank1, 2974, 1 }, { rightDecay, 1913, -1 }, { rightTank2, 1996, 1 },
                                       { leftTank1, 1990, -1 }, { leftDecay, 187, -1 }, { leftTank2, 1066, -1 } };
    static constexpr Tap rightTaps[7] { { leftTank1, 353, 1 }, { leftTank1, 3627, 1 }, { leftDecay, 1228, -1 }, { leftTank2, 2673, 1 },
                                        { rightTank1, 2111, -1 }, { rightDecay, 335, -1 }, { rightTank2, 121, -1 } };

    double rate = 48000;
    Line buffers[13];
    int length[13] = {};
    int leftTapOffset[7] = {}, rightTapOffset[7] = {};
    float excursion = 0, phase = 0, increment = 0;
    float leftEnd = 0, rightEnd = 0;
    float decay = 0.62f;
    float bandwidthCoefficient = 1, bandwidth = 0, dampingCoefficient = 1, leftDamped = 0, rightDamped = 0;

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        const double scale = rate / 29761.0;
        auto scaled = [scale](int n) { return std::max(static_cast<int>(std::lround(n * scale)), 1); };
        // Starts after predelay, whose table entry is 0 and which is sized from time below. The
        // two modulated buffers get extra room for the excursion.
        for (int b = in1; b <= rightDecay; ++b)
        {
            length[b] = scaled(referenceLength[b]);
            const int capacity = std::max(static_cast<int>(std::ceil(referenceLength[b] * scale)), 0) + 4;
            buffers[b].size(b == leftMod || b == rightMod ? static_cast<int>(std::ceil(16 * scale)) + capacity + 2 : capacity);
        }
        // 595 samples at the reference rate are about 20 ms, matching the length set next: at 48
        // kHz the buffer holds 964 samples and is read 960 behind.
        buffers[predelay].size(static_cast<int>(std::ceil(595 * scale)) + 4);
        length[predelay] = static_cast<int>(std::lround(0.02 * rate));
        for (int t = 0; t < 7; ++t)
        {
            leftTapOffset[t] = scaled(leftTaps[t].offset);
            rightTapOffset[t] = scaled(rightTaps[t].offset);
        }
        bandwidthCoefficient = corner(std::min(0.49 * rate, 9000.0), rate);
        dampingCoefficient = corner(8000, rate);
        excursion = static_cast<float>(16 * scale);
        increment = static_cast<float>(1 / rate);
        reset();
    }
    void reset()
    {
        for (auto& b : buffers)
            b.clear();
        bandwidth = leftDamped = rightDamped = 0;
        leftEnd = rightEnd = 0;
        phase = 0;
    }

    // Runs one sample through one half of the tank and returns that half's new end. `damped` is
    // the caller's filter state, one per half, and is updated in place. tank1 and tank2 are read
    // after their push, where 1 behind is the sample just written.
    float tank(float x, int mod, float modDelay, int tank1, float& damped, int decayBuffer, int tank2)
    {
        // Modulated allpass, decay diffusion 1 as -0.7.
        const float u = buffers[mod].at(modDelay);
        const float v = x - 0.7f * u;
        buffers[mod].push(v);
        const float a = u + 0.7f * v;
        buffers[tank1].push(a);
        const float delayed = buffers[tank1].behind(length[tank1]);
        damped += (delayed - damped) * dampingCoefficient;
        const float b = buffers[decayBuffer].allpass(damped * decay, length[decayBuffer], 0.5f);
        buffers[tank2].push(b);
        return buffers[tank2].behind(length[tank2]);
    }

    void run(const float* in, float* outLeft, float* outRight, int n)
    {
        const float tau = 2 * static_cast<float>(pi);
        for (int i = 0; i < n; ++i)
        {
            const float delayed = buffers[predelay].behind(length[predelay]);
            buffers[predelay].push(in[i]);
            bandwidth += (delayed - bandwidth) * bandwidthCoefficient;
            float x = bandwidth;
            x = buffers[in1].allpass(x, length[in1], 0.75f);
            x = buffers[in2].allpass(x, length[in2], 0.75f);
            x = buffers[in3].allpass(x, length[in3], 0.625f);
            x = buffers[in4].allpass(x, length[in4], 0.625f);

            // The delay swings from the full length down to length minus excursion, never above
            // it: at 48 kHz the left one moves between 1084 and about 1058 samples. Sine and
            // cosine keep the two halves a quarter cycle apart.
            const float leftMod_ = static_cast<float>(length[leftMod]) - excursion * (0.5f + 0.5f * std::sin(tau * phase));
            const float rightMod_ = static_cast<float>(length[rightMod]) - excursion * (0.5f + 0.5f * std::cos(tau * phase));
            phase += increment;
            if (phase >= 1)
                phase -= 1;

            // Both halves must be computed from the previous sample's ends before either end is
            // stored. Storing leftEnd first would hand the right half the current sample and
            // shorten one of the two crossings.
            const float newLeft = tank(x + decay * rightEnd, leftMod, leftMod_, leftTank1, leftDamped, leftDecay, leftTank2);
            const float newRight = tank(x + decay * leftEnd, rightMod, rightMod_, rightTank1, rightDamped, rightDecay, rightTank2);
            leftEnd = newLeft;
            rightEnd = newRight;

            float l = 0, r = 0;
            for (int t = 0; t < 7; ++t)
            {
                l += leftTaps[t].sign * buffers[leftTaps[t].buffer].behind(leftTapOffset[t]);
                r += rightTaps[t].sign * buffers[rightTaps[t].buffer].behind(rightTapOffset[t]);
            }
            outLeft[i] = l;
            outRight[i] = r;
        }
    }
};

struct Space
{
    // apply reads these fields as nine consecutive columns, so their order must match the indices
    // it unpacks. Times are in milliseconds (predelay) and seconds (decay), and damping and
    // highPass are in Hz.
    struct Anchor
    {
        float position, predelayMs, reflectionLevel, timeScale, size, decay, damping, highPass, modulation;
    };
    static constexpr Anchor an[3] { { 0.12f, 4, 0.85f, 0.38f, 0.38f, 0.55f, 6500, 110, 0.2f },
                                    { 0.40f, 10, 0.55f, 0.62f, 0.62f, 1.2f, 7000, 140, 0.35f },
                                    { 0.66f, 24, 0.38f, 1.0f, 1.0f, 2.3f, 4800, 100, 0.6f } };
    static constexpr float ls[8] { 0, 0.03f, 0.08f, 0.15f, 0.3f, 0.45f, 0.66f, 1.0f };
    static constexpr float ld[8] { -40, -17, -13.5f, -12, -10.5f, -9.5f, -7.5f, -5.5f };
    static constexpr float cs[7] { 0, 0.12f, 0.25f, 0.4f, 0.55f, 0.66f, 1.0f };
    static constexpr float cf[7] { -8.4f, -8.4f, -5.4f, -3.2f, -0.6f, 1.4f, 1.5f };
    static constexpr float ce[7] { -4.8f, -4.8f, -1.2f, -2.6f, -2.0f, 0.3f, 0.5f };
    static constexpr float tapMs[12] { 7.1f, 11.3f, 16.9f, 19.7f, 25.3f, 31.1f, 37.9f, 43.3f, 52.1f, 61.7f, 70.3f, 81.9f };
    static constexpr float tapGain[12] { 0.85f, 0.80f, 0.72f, 0.68f, 0.60f, 0.55f, 0.48f, 0.44f, 0.38f, 0.32f, 0.28f, 0.24f };
    static constexpr float tapLeft[12] { 0.90f, 0.15f, 0.70f, 0.30f, 0.85f, 0.10f, 0.60f, 0.40f, 0.95f, 0.05f, 0.75f, 0.25f };

    double rate = 48000;
    Line reflections;
    Room room;
    Plate plate;
    Glide glide;
    Section highPass;
    float lowPassCoefficient = 0, lowPassState = 0, reflectionCoefficient = 0, reflectionState[2] = {};
    float last = -1;
    float predelay = 0, timeScale = 0, predelayTarget = 0, timeScaleTarget = 0, glideCoefficient = 0;
    float roomGain = 0, plateGain = 0, reflectionGain = 0;

    static double smooth(double o) { return o * o * (3 - 2 * o); }
    // Linear interpolation between breakpoints, which must rise strictly since their difference is
    // a divisor. Past the last one the last value holds. In the level table 0.2 lies a third of
    // the way from 0.15 to 0.3, giving -11.5 dB.
    static double table(const float* x, const float* y, int n, double at)
    {
        for (int k = 1; k < n; ++k)
            if (x[k] >= at)
                return y[k - 1] + (at - x[k - 1]) / (static_cast<double>(x[k]) - x[k - 1]) * (static_cast<double>(y[k]) - y[k - 1]);
        return y[n - 1];
    }

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        // The furthest read is the last tap at the largest anchor: 81.9 ms plus 24 ms of predelay,
        // about 106 ms of the 140 ms held.
        reflections.size(std::max(static_cast<int>(std::ceil(0.14 * rate)) + 8, 4));
        room.prepare(rate);
        plate.prepare(rate);
        glide.start(rate, 0);
        lowPassCoefficient = corner(10000, rate);
        reflectionCoefficient = corner(9000, rate);
        // No real amount is -1, so the apply below cannot take its early return and the settings
        // are derived afresh for the new rate.
        last = -1;
        reset();
        apply(0, true);
    }
    void reset()
    {
        reflections.clear();
        room.reset();
        plate.reset();
        highPass.clear();
        lowPassState = reflectionState[0] = reflectionState[1] = 0;
    }

    // Every setting for an amount, derived in double and kept in float.
    void apply(float amount, bool snap)
    {
        // An unchanged amount skips everything, even when snap is set. Otherwise snap jumps the
        // predelay and time scale, while the room size still glides inside Room::run.
        if (amount == last)
            return;
        last = amount;
        const double x = amount;
        // The anchor columns: position, predelay, reflection level, time scale, size, decay,
        // damping, input high-pass, modulation.
        double a[9];
        const Anchor* lo = &an[0];
        const Anchor* hi = &an[0];
        double s = 0;
        // At or below 0.12 the first anchor holds, and from 0.66 up the last. In between, s eases
        // from one row to the next: 0.2 gives s of about 0.198 and a decay near 0.68 s.
        if (x >= 0.66)
            lo = hi = &an[2];
        else if (x > 0.12)
        {
            lo = x < 0.4 ? &an[0] : &an[1];
            hi = x < 0.4 ? &an[1] : &an[2];
            s = smooth(std::clamp((x - lo->position) / (static_cast<double>(hi->position) - lo->position), 0.0, 1.0));
        }
        const float* l = &lo->position;
        const float* h = &hi->position;
        for (int c = 0; c < 9; ++c)
            a[c] = l[c] + s * (static_cast<double>(h[c]) - l[c]);
        const double predelayMs = a[1], reflectionLevel = a[2], scale = a[3], size = a[4], decay = a[5], damping = a[6],
                     inputHighPass = a[7], modulation = a[8];

        // S is the hand-over from room to plate: 0 up to 0.74, one half at 0.81, 1 from 0.88. P
        // then lengthens and brightens the plate from 0.8 to the top.
        const double S = smooth(std::clamp((x - 0.74) / 0.14, 0.0, 1.0));
        const double P = std::clamp((x - 0.8) / 0.2, 0.0, 1.0);

        highPass.highPass(rate, inputHighPass + S * (180 - inputHighPass), 1.414);
        room.sizeTarget = static_cast<float>(size);
        room.decay = static_cast<float>(std::max(decay, 0.1));
        room.damping = corner(std::min(0.49 * rate, damping), rate);
        room.depth = static_cast<float>(static_cast<float>(rate * 0.00035) * modulation);
        plate.decay = static_cast<float>(0.62 + 0.1 * P);
        plate.dampingCoefficient = corner(std::min(0.49 * rate, 7000 + 2000 * P), rate);

        predelayTarget = static_cast<float>(std::max(predelayMs * 0.001 * rate, 1.0));
        // Samples per table millisecond. At 48 kHz the smallest anchor gives 18.24, so the 7.1 ms
        // tap sits about 129.5 samples after the predelay.
        timeScaleTarget = static_cast<float>(rate * 0.001 * scale);
        if (snap)
        {
            predelay = predelayTarget;
            timeScale = timeScaleTarget;
            glideCoefficient = timeConstant(0.1, rate);
        }

        const double U = table(ls, ld, 8, x);
        // The ramp over the first hundredth makes the gain exactly 0 at amount 0, where the table
        // alone would still leave -40 dB.
        const double g = std::min(x / 0.01, 1.0) * std::pow(10.0, U / 20);
        const double F = table(cs, cf, 7, x), E = table(cs, ce, 7, x);
        // Cosine and sine hand over at equal power, while the reflections fade linearly with 1 -
        // S. Dividing by the root of the decay turns longer rooms down: 2.3 s gives a factor of
        // about 0.66.
        roomGain = static_cast<float>(std::cos(pi / 2 * S) * std::pow(10.0, F / 20) * g / std::sqrt(decay));
        plateGain = static_cast<float>(std::sin(pi / 2 * S) * 0.45 * g);
        reflectionGain = static_cast<float>((1 - S) * reflectionLevel * std::pow(10.0, E / 20) * g);
    }

    void run(const float* send, float* outLeft, float* outRight, int n)
    {
        // 32 is also the size of the local arrays. The amount and the three gains hold still
        // within a chunk, while predelay and time scale move per sample.
        for (int start = 0; start < n; start += 32)
        {
            const int k = std::min(32, n - start);
            glide.advance(k);
            apply(glide.current, false);
            float roomIn[32], plateIn[32], early[2][32], roomOut[2][32], plateOut[2][32];
            for (int i = 0; i < k; ++i)
            {
                lowPassState += (highPass.run(send[start + i]) - lowPassState) * lowPassCoefficient;
                // Pushed before the reads, so a predelay of 1, the least that apply sets, returns
                // this very sample.
                reflections.push(lowPassState);
                predelay += (predelayTarget - predelay) * glideCoefficient;
                timeScale += (timeScaleTarget - timeScale) * glideCoefficient;
                const float pre = reflections.at(predelay);
                float sums[2] = {};
                for (int t = 0; t < 12; ++t)
                {
                    const float tap = reflections.at(tapMs[t] * timeScale + predelay) * tapGain[t];
                    sums[0] += tapLeft[t] * tap;
                    sums[1] += (1 - tapLeft[t]) * tap;
                }
                for (int c = 0; c < 2; ++c)
                {
                    reflectionState[c] += (sums[c] - reflectionState[c]) * reflectionCoefficient;
                    early[c][i] = reflectionState[c];
                }
                // The two tap shares add up to 1, so this sum is the whole reflection pattern in
                // mono. The plate gets the predelayed signal without it.
                roomIn[i] = pre + 0.25f * (early[0][i] + early[1][i]);
                plateIn[i] = pre;
            }
            room.run(roomIn, roomOut[0], roomOut[1], k);
            plate.run(plateIn, plateOut[0], plateOut[1], k);
            for (int i = 0; i < k; ++i)
            {
                outLeft[start + i] = roomOut[0][i] * roomGain + plateOut[0][i] * plateGain + early[0][i] * reflectionGain;
                outRight[start + i] = roomOut[1][i] * roomGain + plateOut[1][i] * plateGain + early[1][i] * reflectionGain;
            }
        }
    }
};

} // namespace dvn::reference
