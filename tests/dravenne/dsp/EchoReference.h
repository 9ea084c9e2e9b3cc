#pragma once

// The echo send, sample by sample: one amount sets the time (100 to 350 ms, gliding), the
// feedback and the return level; the repeats pass a 150 Hz high-pass and a 4.5 kHz low-pass and
// the loop is soft-limited.

#include "ReferenceBlocks.h"

namespace dvn::reference
{

struct Echo
{
    double rate = 48000;
    std::vector<float> line;
    std::size_t write = 0;
    Glide glide;
    float delay = 0, smoothing = 0, target = 0, feedback = 0, level = 0, last = -1;
    Section highPass, lowPass;

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        line.assign(static_cast<std::size_t>(0.4 * rate) + 8, 0.0f);
        write = 0;
        glide.start(rate, 0);
        delay = static_cast<float>(0.1 * rate);
        smoothing = timeConstant(0.3, rate);
        highPass.highPass(rate, 150, 1.414);
        lowPass.lowPass(rate, std::min(0.45 * rate, 4500.0), 1.414);
    }
    void clear()
    {
        std::fill(line.begin(), line.end(), 0.0f);
        highPass.clear();
        lowPass.clear();
    }

    // One return sample for one send sample.
    float run(float send)
    {
        const float v = glide.next();
        if (v != last)
        {
            last = v;
            const double t = v <= 0.5f ? 0.1 + 0.1 * v : 0.15 + 0.2 * std::pow((v - 0.5) * 2, 1.2);
            target = static_cast<float>(t * rate);
            // Derived in double, used in float, like every coefficient of the chain.
            feedback = static_cast<float>(0.34 * std::pow(static_cast<double>(v), 1.3) + 0.08);
            level = static_cast<float>(0.4 * std::sqrt(static_cast<double>(v)));
        }
        delay += (target - delay) * smoothing;
        double position = static_cast<double>(write) - delay;
        if (position < 0)
            position += static_cast<double>(line.size());
        const std::size_t i0 = static_cast<std::size_t>(position);
        const std::size_t i1 = i0 + 1 == line.size() ? 0 : i0 + 1;
        const float fraction = static_cast<float>(position - static_cast<double>(i0));
        const float read = line[i0] + fraction * (line[i1] - line[i0]);
        const float y = lowPass.run(highPass.run(read));
        line[write] = 0.8f * std::tanh(1.25f * (feedback * y + send));
        write = write + 1 == line.size() ? 0 : write + 1;
        return level * y;
    }
};

} // namespace dvn::reference
