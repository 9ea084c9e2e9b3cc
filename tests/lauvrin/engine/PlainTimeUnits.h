/*
 * Three effect units written as plain per-sample loops over ring buffers: a tempo-synced delay
 * with feedback, a slice repeater and a backwards player. In each, prepare sizes the rings and
 * clears the playing state, and has to run before process, which wraps its index by the ring
 * length. Process turns tempo and variant into a length in samples, mixes into the buffers in
 * place and steps the write index shared by both channels. State carries over between calls, so a
 * block may end anywhere in a slice.
 */
#pragma once

#include "PlainUnitParts.h"

#include <juce_core/juce_core.h>

// The tempo-synced delay, the reverse and the stutter, one sample at a time in the order of their definitions.
namespace lvplain
{
struct Delay : Unit
{
    double rate = 48000.0;
    Ring lines[2];
    int w = 0;
    float tone[2] {};
    // Negative means no delay yet: the first process call then starts at its target instead of
    // gliding there.
    float current = -1.0f;
    void prepare(double r) override
    {
        rate = r;
        for (Ring& line : lines)
            line.size(static_cast<int>(std::floor(r * 2.6)) + 4);
        w = 0;
        tone[0] = tone[1] = 0.0f;
        current = -1.0f;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext& context) override
    {
        const float notes[7] = { 1.0f / 4.0f, 1.0f / 2.0f, 1.0f / 3.0f, 3.0f / 4.0f, 1.0f, 3.0f / 2.0f, 2.0f };
        // Variant 9 at 120 bpm and 48 kHz is a third of a 24000-sample beat, 8000 samples, in
        // ping-pong. The lower bound keeps the interpolated read behind w, which is written only
        // after the taps are read; the upper one cuts long notes at slow tempos to what the ring
        // holds.
        const float target = std::clamp(static_cast<float>(beatSamples(context)) * notes[variant % 7], 16.0f,
                                        static_cast<float>(lines[0].length() - 4));
        if (current < 0.0f)
            current = target;
        const float glide = std::exp(-1.0f / (0.15f * static_cast<float>(rate)));
        const float step = onePoleStep(p[1], rate), dry = 1.0f - 0.3f * p[2];
        const bool pingPong = variant >= 7;
        for (int i = 0; i < n; ++i)
        {
            current += (target - current) * (1.0f - glide);
            const float tapL = lines[0].read(w, current);
            const float tapR = lines[1].read(w, pingPong ? current : current * (1.0f + 0.03f * p[3]));
            tone[0] += (tapL - tone[0]) * step;
            tone[1] += (tapR - tone[1]) * step;
            const float l = left[i], r = right[i];
            if (pingPong)
            {
                // The mono input enters on the left alone and each line is fed by the other's
                // filtered tap, so echoes alternate sides.
                lines[0].at(w) = std::tanh((l + r) * 0.5f + tone[1] * p[0]);
                lines[1].at(w) = std::tanh(tone[0] * p[0]);
            }
            else
            {
                lines[0].at(w) = std::tanh(tone[0] * p[0] + l);
                lines[1].at(w) = std::tanh(tone[1] * p[0] + r);
            }
            left[i] = l * dry + tone[0] * p[2];
            right[i] = r * dry + tone[1] * p[2];
            w = (w + 1) % lines[0].length();
        }
    }
};

// Repeats the previous slice of the beat grid by chance, backwards by chance, each repeat quieter.
struct Stutter : Unit
{
    Ring history[2];
    std::vector<float> grab[2];
    int w = 0, lastSlice = -1, grabLength = 0, repeats = 0;
    double clock = 0.0;
    bool active = false, reverse = false;
    float repeatGain = 1.0f;
    juce::Random random { 1234 };
    void prepare(double r) override
    {
        const int length = static_cast<int>(std::floor(r * 2.5)) + 4;
        for (int c = 0; c < 2; ++c)
        {
            history[c].size(length);
            grab[c].assign(static_cast<std::size_t>(length / 2), 0.0f);
        }
        w = grabLength = repeats = 0;
        lastSlice = -1;
        clock = 0.0;
        active = reverse = false;
        repeatGain = 1.0f;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext& context) override
    {
        const double beat = beatSamples(context);
        const double slices[4] = { 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 };
        int S = static_cast<int>(slices[variant] * beat);
        // Copying the previous slice reaches back at most 2S − 1 samples from w, so S stays under
        // half the ring.
        S = S < 64 ? 64 : std::min(S, history[0].length() / 2 - 4);
        const float F = std::min(static_cast<float>(S) / 4.0f, 96.0f);
        if (context.playing)
            clock = beat * context.ppq;
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            history[0].at(w) = left[i];
            history[1].at(w) = right[i];
            const int pos = static_cast<int>(clock);
            const int slice = pos / S, v = pos % S;
            if (slice != lastSlice)
            {
                lastSlice = slice;
                // One decision per slice edge. When a repeat ends, this slice stays live, as a new
                // start is drawn only at the next edge. The first slice plays at full gain, and up
                // to eight more can follow, nine in all.
                if (active)
                {
                    if (repeats > 7)
                        active = false;
                    else if (p[2] > random.nextFloat())
                    {
                        ++repeats;
                        repeatGain *= p[1];
                    }
                    else
                        active = false;
                }
                else if (p[0] > random.nextFloat())
                {
                    reverse = p[3] > random.nextFloat();
                    active = true;
                    repeats = 0;
                    repeatGain = 1.0f;
                    // w − v is where this slice would have begun, even if the clock jumped into
                    // its middle; the copy takes the S samples before that.
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < S; ++k)
                            grab[c][static_cast<std::size_t>(k)] = history[c].at(w - v - S + k);
                    grabLength = S;
                }
            }
            if (active)
            {
                // The tempo can change S while a grab plays, so the index is held inside the grab:
                // v = 7000 on 6000 grabbed samples reads 5999 forwards and 0 backwards.
                const int index = std::clamp(reverse ? grabLength - 1 - v : v, 0, grabLength - 1);
                // Zero at v = 0 and 1/F at the last sample, so each repeat fades from and back to
                // the live signal.
                const float e = std::min(static_cast<float>(S - v) / F, std::min(static_cast<float>(v) / F, 1.0f));
                for (float* x : channels)
                {
                    const float g = grab[x == left ? 0 : 1][static_cast<std::size_t>(index)];
                    x[i] += (g * repeatGain - x[i]) * e;
                }
            }
            w = (w + 1) % history[0].length();
            clock += 1.0;
        }
    }
};

// The last chunk played backwards through two windowed taps half a chunk apart, per side.
struct Reverse : Unit
{
    Ring lines[2];
    int w = 0, counter[2] {}, anchor[2][2] {};
    float tone[2] {};
    double rate = 48000.0;
    void prepare(double r) override
    {
        rate = r;
        for (Ring& line : lines)
            line.size(static_cast<int>(std::floor(r * 2.6)) + 4);
        w = 0;
        for (int c = 0; c < 2; ++c)
        {
            counter[c] = anchor[c][0] = anchor[c][1] = 0;
            tone[c] = 0.0f;
        }
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext& context) override
    {
        // A tap moves back while w moves on, so at step j it reads 2j + 1 samples behind w. Chunks
        // under half the ring keep that from reaching overwritten audio.
        const int longest = lines[0].length() / 2 - 4;
        const auto limit = [&](int length) { return length < 256 ? 256 : std::min(length, longest); };
        const double beats[3] = { 0.5, 1.0, 2.0 };
        const int chunkL = limit(static_cast<int>(beatSamples(context) * beats[variant]));
        const int lengths[2] = { chunkL, limit(static_cast<int>((p[3] * 0.08f + 1.0f) * static_cast<float>(chunkL))) };
        const float step = onePoleStep(p[2], rate), dry = 1.0f - 0.3f * p[0], fb = p[1];
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const int length = lengths[c];
                const int j[2] = { counter[c] % length, (counter[c] + length / 2) % length };
                float taps = 0.0f;
                for (int t = 0; t < 2; ++t)
                {
                    // The anchor moves only where the window is zero, so the jump is not heard.
                    // The other tap is then at its peak, and for an even length the two squared
                    // sines add up to one.
                    if (j[t] == 0)
                        anchor[c][t] = w;
                    const float window = std::sin(kPi * static_cast<float>(j[t]) / static_cast<float>(length));
                    taps += lines[c].at(anchor[c][t] - 1 - j[t]) * window * window;
                }
                tone[c] += (taps - tone[c]) * step;
                const float x = channels[c][i];
                lines[c].at(w) = std::tanh(tone[c] * fb + x);
                channels[c][i] = x * dry + tone[c] * p[0];
                // The comparison also catches a count left over from a longer chunk after the
                // tempo rises.
                counter[c] = counter[c] + 1 >= length ? 0 : counter[c] + 1;
            }
            w = (w + 1) % lines[0].length();
        }
    }
};
} // namespace lvplain
