#include "Tone.h"


#include <algorithm>
#include <cmath>

namespace dvn
{

namespace
{
// The first `count` filters of a bank in series on each sample of one or two channels.
template <int count>
void runBanks(Biquad* leftBank, Biquad* rightBank, float* left, float* right, int n) noexcept
{
    if (right == nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            float x = left[i];
            for (int b = 0; b < count; ++b)
                x = leftBank[b].process(x);
            left[i] = x;
        }
        return;
    }
    // Both channels in one loop: two independent filter chains side by side.
    for (int i = 0; i < n; ++i)
    {
        float l = left[i], r = right[i];
        for (int b = 0; b < count; ++b)
        {
            l = leftBank[b].process(l);
            r = rightBank[b].process(r);
        }
        left[i] = l;
        right[i] = r;
    }
}

// A band with nothing to do: at 0 dB (its zeros on its poles) and with empty states, it gives
// every sample back as it came (a negative zero may leave as a positive one) and its states stay
// empty, so it can be left out.
bool passesUnchanged(const Biquad& f) noexcept
{
    return f.b0 == 1.0f && f.b1 == f.a1 && f.b2 == f.a2 && f.s1 == 0.0f && f.s2 == 0.0f;
}
} // namespace

void Tone::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    ramp.prepare(sampleRate, 0.0f);
    clear();
    lastTone = 99.0f;
    update(0.0f);
}

void Tone::clear() noexcept
{
    for (auto& channel : filters)
        for (auto& filter : channel)
            filter.clear();
}

void Tone::update(float tone) noexcept
{
    if (tone == lastTone)
        return;
    lastTone = tone;

    const double t = tone;
    const double top = 0.45 * sampleRate;
    Biquad design[bands];

    if (t > 0.0)
    {
        design[0].setPassThrough();
        design[1].setLowShelf(sampleRate, 120.0, 9.0 * t);
        design[2].setPeak(sampleRate, std::min(top, 300.0), 2.0, 0.0);
        design[3].setPeak(sampleRate, std::min(top, 1600.0), 1.4, -2.0 * t);
        design[4].setHighShelf(sampleRate, std::min(top, 8000.0), 8.0 * t);
    }
    else
    {
        design[0].setHighPass(sampleRate, 10.0 * std::pow(25.0, std::pow(-t, 0.6)), 1.414);
        design[1].setLowShelf(sampleRate, 120.0, 0.0);
        design[2].setPeak(sampleRate, std::min(top, 300.0), 2.0, 4.0 * t);
        design[3].setPeak(sampleRate, std::min(top, 1600.0), 1.4, -3.0 * t);
        design[4].setHighShelf(sampleRate, std::min(top, 7000.0), 7.0 * t);
    }

    for (auto& channel : filters)
        for (int b = 0; b < bands; ++b)
        {
            const float s1 = channel[b].s1, s2 = channel[b].s2;
            channel[b] = design[b];
            channel[b].s1 = s1;
            channel[b].s2 = s2;
        }
}

void Tone::process(float* left, float* right, int numSamples) noexcept
{
    if (ramp.restsAt(0.0f))
    {
        if (active)
        {
            clear();
            active = false;
        }
        return;
    }
    active = true;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min(chunk, numSamples - start);
        ramp.advance(n);
        update(ramp.current);

        // The bands at work, on local copies: the compiler cannot tell the output samples from
        // the filter states, and would store and reload every state at every sample. The bands
        // at 0 dB (one or two, depending on the sign of the tone) are left out.
        const int numChannels = right == nullptr ? 1 : 2;
        Biquad bank[2][bands];
        int used[2][bands], count[2] = { 0, 0 };
        for (int c = 0; c < numChannels; ++c)
            for (int b = 0; b < bands; ++b)
                if (!passesUnchanged(filters[c][b]))
                {
                    used[c][count[c]] = b;
                    bank[c][count[c]++] = filters[c][b];
                }
        if (numChannels == 2 && count[0] != count[1])
            for (int c = 0; c < 2; ++c)
            {
                for (int b = 0; b < bands; ++b)
                {
                    used[c][b] = b;
                    bank[c][b] = filters[c][b];
                }
                count[c] = bands;
            }

        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        switch (count[0])
        {
            case 0: break;
            case 1: runBanks<1>(bank[0], bank[1], l, r, n); break;
            case 2: runBanks<2>(bank[0], bank[1], l, r, n); break;
            case 3: runBanks<3>(bank[0], bank[1], l, r, n); break;
            case 4: runBanks<4>(bank[0], bank[1], l, r, n); break;
            default: runBanks<bands>(bank[0], bank[1], l, r, n); break;
        }
        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < count[c]; ++k)
                filters[c][used[c][k]] = bank[c][k];
    }
}

} // namespace dvn
