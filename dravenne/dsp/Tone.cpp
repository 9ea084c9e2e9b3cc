#include "Tone.h"


#include <algorithm>
#include <cmath>
#include <iterator>

namespace dvn
{

namespace
{
[[gnu::always_inline]] inline float runBank(Biquad (&bank)[Tone::bands], float x) noexcept
{
    for (auto& filter : bank)
        x = filter.process(x);
    return x;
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

        // The filters work on local copies: the compiler cannot tell the output samples from
        // the filter states, and would store and reload every state at every sample.
        Biquad bank[2][bands];
        std::copy(std::begin(filters[0]), std::end(filters[0]), std::begin(bank[0]));
        float* l = left + start;
        if (right == nullptr)
        {
            for (int i = 0; i < n; ++i)
                l[i] = runBank(bank[0], l[i]);
            std::copy(std::begin(bank[0]), std::end(bank[0]), std::begin(filters[0]));
            continue;
        }
        // Both channels in one loop: two independent filter chains side by side.
        std::copy(std::begin(filters[1]), std::end(filters[1]), std::begin(bank[1]));
        float* r = right + start;
        for (int i = 0; i < n; ++i)
        {
            l[i] = runBank(bank[0], l[i]);
            r[i] = runBank(bank[1], r[i]);
        }
        std::copy(std::begin(bank[0]), std::end(bank[0]), std::begin(filters[0]));
        std::copy(std::begin(bank[1]), std::end(bank[1]), std::begin(filters[1]));
    }
}

} // namespace dvn
