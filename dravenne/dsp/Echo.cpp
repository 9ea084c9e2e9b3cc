#include "Echo.h"

#include "tapedeck/FastTanh.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>

namespace dvn
{

void Echo::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    line.assign(static_cast<std::size_t>(0.4 * sampleRate) + 8, 0.0f);
    writeIndex = 0;
    ramp.prepare(sampleRate, 0.0f);
    currentDelay = static_cast<float>(0.1 * sampleRate);
    // A stretch must end before its first read catches up with its writes.
    stretchLength = std::clamp(static_cast<int>(0.1 * sampleRate) - 2, 1, stretch);
    lastAmount = -1.0f; // the delay in samples depends on the rate
    delaySmoothing = timeConstantCoefficient(0.3, sampleRate);
    highPass.setHighPass(sampleRate, 150.0, 1.414);
    lowPass.setLowPass(sampleRate, std::min(0.45 * sampleRate, 4500.0), 1.414);
    highPass.clear();
    lowPass.clear();
}

void Echo::clear() noexcept
{
    std::fill(line.begin(), line.end(), 0.0f);
    highPass.clear();
    lowPass.clear();
}

void Echo::derive(float v) noexcept
{
    const double amount = v;
    const double seconds = amount <= 0.5 ? 0.1 + 0.1 * amount : 0.15 + 0.2 * std::pow((amount - 0.5) * 2.0, 1.2);
    targetDelay = static_cast<float>(seconds * sampleRate);
    feedback = static_cast<float>(0.34 * std::pow(amount, 1.3) + 0.08);
    level = static_cast<float>(0.4 * std::sqrt(amount));
}

void Echo::process(const float* send, float* out, int n) noexcept
{
    for (int start = 0; start < n; start += stretchLength)
        processStretch(send + start, out + start, std::min(stretchLength, n - start));
}

void Echo::processStretch(const float* send, float* out, int n) noexcept
{
    const auto size = static_cast<std::uint64_t>(line.size());
    const double sizeSamples = static_cast<double>(size);

    // The line is read a whole stretch behind its writes, so the reads of a stretch come first.
    std::uint64_t at = writeIndex;
    // Settled (the ramp at rest on the amount derived last, the delay's glide at a value its step
    // no longer moves), every read of the stretch sits the same fraction behind its write: one
    // run of consecutive samples, read as the sample-by-sample loop would.
    const bool settled = ramp.idle() && ramp.current == lastAmount
                         && currentDelay + (targetDelay - currentDelay) * delaySmoothing == currentDelay;
    if (settled)
    {
        ramp.advance(n);
        std::fill(feedbacks, feedbacks + n, feedback);
        std::fill(levels, levels + n, level);
        double position = static_cast<double>(at) - static_cast<double>(currentDelay);
        if (position < 0.0)
            position += sizeSamples;
        const auto first = static_cast<std::uint64_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(first));
        const float* const samples = line.data();
        if (first + static_cast<std::uint64_t>(n) < size)
        {
            const float* const from = samples + first;
            for (int i = 0; i < n; ++i)
                repeats[i] = from[i] + (from[i + 1] - from[i]) * fraction;
        }
        else
            for (int i = 0; i < n; ++i)
            {
                std::uint64_t whole = first + static_cast<std::uint64_t>(i);
                if (whole >= size)
                    whole -= size;
                const std::uint64_t next = whole + 1 < size ? whole + 1 : 0;
                repeats[i] = samples[whole] + (samples[next] - samples[whole]) * fraction;
            }
        at += static_cast<std::uint64_t>(n);
        if (at >= size)
            at -= size;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = ramp.next();
            if (v != lastAmount)
            {
                lastAmount = v;
                derive(v);
            }
            feedbacks[i] = feedback;
            levels[i] = level;
            currentDelay += (targetDelay - currentDelay) * delaySmoothing;

            double position = static_cast<double>(at) - static_cast<double>(currentDelay);
            if (position < 0.0)
                position += sizeSamples;
            const auto whole = static_cast<std::uint64_t>(position);
            const float fraction = static_cast<float>(position - static_cast<double>(whole));
            const std::uint64_t next = whole + 1 < size ? whole + 1 : 0;
            const float a = line[whole], b = line[next];
            repeats[i] = a + (b - a) * fraction;
            at = at + 1 < size ? at + 1 : 0;
        }
    }

    for (int i = 0; i < n; ++i)
        repeats[i] = lowPass.process(highPass.process(repeats[i]));

    // The loop's soft limit, without branches, so this vectorises.
    float* written = shaped;
    for (int i = 0; i < n; ++i)
    {
        written[i] = 0.8f * bvx::fastTanh(1.25f * (feedbacks[i] * repeats[i] + send[i]));
        out[i] = levels[i] * repeats[i];
    }
    const auto firstPart = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - writeIndex));
    std::copy(written, written + firstPart, line.begin() + static_cast<std::ptrdiff_t>(writeIndex));
    std::copy(written + firstPart, written + n, line.begin());
    writeIndex = at;
}

} // namespace dvn
