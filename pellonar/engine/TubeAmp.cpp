#include "TubeAmp.h"

#include "FastTanh.h"
#include "Lanes.h"

#include <algorithm>
#include <cmath>

namespace tvq
{
namespace
{
// Stage one's bias through the same tanh the stage uses, so silence stays exactly silent.
const float kBiasOut = fastTanh(0.08f);
} // namespace

void TubeAmp::prepare(double sampleRate)
{
    const double rate = 4.0 * sampleRate;
    interstage = Biquad::highPass(25.0, 0.6, rate);
    followerCoefficient = onePoleCoefficient(110.0, rate);
    attack = timeCoefficient(0.010, rate);
    release = timeCoefficient(0.150, rate);
    reset();
}

void TubeAmp::reset()
{
    upFirst.clear();
    upSecond.clear();
    downSecond.clear();
    downFirst.clear();
    interstage.clear();
    envelope = 0.0f;
    follower = 0.0f;
}

void TubeAmp::process(const float* in, const float* preGain, const float* postGain, float* out, int count)
{
    const int oversampled = 4 * count;
    float* u = work.data();

    // Up by four: each base sample becomes four consecutive sub-samples.
    for (int n = 0; n < count; ++n)
    {
        float h0 = 0.0f, h1 = 0.0f;
        upFirst.up(in[n], h0, h1);
        upSecond.up(h0, u[4 * n], u[4 * n + 1]);
        upSecond.up(h1, u[4 * n + 2], u[4 * n + 3]);
    }

    // Stage one, memoryless: the four sub-samples of a base sample share its pre gain.
    for (int n = 0; n < count; ++n)
    {
        const Lanes x = loadLanes(u + 4 * n);
        storeLanes(u + 4 * n, fastTanh(x * preGain[n] + 0.08f) - kBiasOut);
    }

    // Stage two: the 25 Hz high-pass, then the sagging tanh, whose headroom follows the envelope
    // of its own output, and the slow follower.
    float env = envelope;
    float slow = follower;
    for (int k = 0; k < oversampled; ++k)
    {
        const float v = interstage.process(u[k]);
        const float headroom = 1.0f - 0.3f * env; // supply sag
        const float w = headroom * fastTanh(v * postGain[k / 4] / headroom);
        const float magnitude = std::fabs(w);
        env += (magnitude > env ? attack : release) * (magnitude - env);
        slow += followerCoefficient * (w - slow);
        u[k] = w;
        followed[static_cast<std::size_t>(k)] = slow;
    }
    envelope = env;
    follower = slow;

    // The follower's soft bloom, memoryless again.
    for (int k = 0; k < oversampled; k += kLanes)
    {
        const Lanes c = loadLanes(followed.data() + k);
        storeLanes(u + k, loadLanes(u + k) + fastTanh(1.6f * c) / 1.6f - c);
    }

    // Down by four.
    for (int n = 0; n < count; ++n)
    {
        const float d0 = downSecond.down(u[4 * n], u[4 * n + 1]);
        const float d1 = downSecond.down(u[4 * n + 2], u[4 * n + 3]);
        out[n] = downFirst.down(d0, d1);
    }
}

float TubeAmp::makeUpGain(float preGain, float postGain)
{
    const auto powerRatio = [&](double amplitude) {
        double input = 0.0, output = 0.0;
        for (int j = 0; j < 64; ++j)
        {
            const double x = amplitude * std::sin(2.0 * kPi * (j + 0.5) / 64.0);
            const double y = std::tanh(std::tanh(x * preGain + 0.08) * postGain - double(kPreBiasOut) * postGain);
            input += x * x;
            output += y * y;
        }
        return input / std::max(output, 1e-12);
    };
    return static_cast<float>(std::exp((0.5 * std::log(powerRatio(0.3)) + 0.5 * std::log(powerRatio(0.6))) / 2.0));
}

} // namespace tvq
