#pragma once

// The tone stage, sample by sample: five cookbook bands per channel, their coefficients derived
// from the gliding tone value at the start of every 32-sample chunk; left out while the tone rests
// at exactly 0.

#include "ReferenceBlocks.h"

namespace dvn::reference
{

struct Tone
{
    double rate = 48000;
    Glide glide;
    Section bands[2][5]; // high-pass, low shelf, low-mid peak, presence peak, high shelf
    float last = 99;
    bool active = false;

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        glide.start(rate, 0);
        clear();
        last = 99;
        update(0);
    }
    void clear()
    {
        for (auto& channel : bands)
            for (auto& band : channel)
                band.clear();
    }

    void update(float t)
    {
        if (t == last)
            return;
        last = t;
        const double top = 0.45 * rate;
        for (auto& b : bands)
        {
            if (t > 0)
            {
                b[0].pass();
                b[1].lowShelf(rate, 120, 9.0 * t);
                b[2].peak(rate, std::min(top, 300.0), 2, 0);
                b[3].peak(rate, std::min(top, 1600.0), 1.4, -2.0 * t);
                b[4].highShelf(rate, std::min(top, 8000.0), 8.0 * t);
            }
            else
            {
                b[0].highPass(rate, 10.0 * std::pow(25.0, std::pow(-static_cast<double>(t), 0.6)), 1.414);
                b[1].lowShelf(rate, 120, 0);
                b[2].peak(rate, std::min(top, 300.0), 2, 4.0 * t);
                b[3].peak(rate, std::min(top, 1600.0), 1.4, -3.0 * t);
                b[4].highShelf(rate, std::min(top, 7000.0), 7.0 * t);
            }
        }
    }

    void run(float* left, float* right, int n)
    {
        if (glide.idle() && glide.current == 0)
        {
            if (active)
            {
                clear();
                active = false;
            }
            return;
        }
        active = true;
        for (int start = 0; start < n; start += 32)
        {
            const int k = std::min(32, n - start);
            glide.advance(k);
            update(glide.current);
            for (int i = start; i < start + k; ++i)
                for (int c = 0; c < (right != nullptr ? 2 : 1); ++c)
                {
                    float& x = (c == 0 ? left : right)[i];
                    for (auto& band : bands[c])
                        x = band.run(x);
                }
        }
    }
};

} // namespace dvn::reference
