#include "TubeAmp.h"

#include <algorithm>
#include <cmath>

namespace tvq
{
namespace
{
// tanh through one exponential: 1 - 2/(e^(2x) + 1). Within a few float steps of tanh in absolute
// terms, and much cheaper than the library's tanhf at 12 calls per sample.
float fastTanh(float x)
{
    const float clamped = std::clamp(x, -20.0f, 20.0f);
    return 1.0f - 2.0f / (std::exp(2.0f * clamped) + 1.0f);
}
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

float TubeAmp::stages(float u, float preGain, float postGain)
{
    // The library tanh here matches kPreBiasOut exactly, so silence stays exactly silent.
    const float s = std::tanh(u * preGain + 0.08f) - kPreBiasOut;
    const float v = interstage.process(s);
    const float headroom = 1.0f - 0.3f * envelope; // supply sag
    const float w = headroom * fastTanh(v * postGain / headroom);
    const float magnitude = std::fabs(w);
    envelope += (magnitude > envelope ? attack : release) * (magnitude - envelope);
    follower += followerCoefficient * (w - follower);
    return w + fastTanh(1.6f * follower) / 1.6f - follower;
}

float TubeAmp::process(float x, float preGain, float postGain)
{
    float h0 = 0.0f, h1 = 0.0f;
    upFirst.up(x, h0, h1);
    float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f, q3 = 0.0f;
    upSecond.up(h0, q0, q1);
    upSecond.up(h1, q2, q3);

    q0 = stages(q0, preGain, postGain);
    q1 = stages(q1, preGain, postGain);
    q2 = stages(q2, preGain, postGain);
    q3 = stages(q3, preGain, postGain);

    const float d0 = downSecond.down(q0, q1);
    const float d1 = downSecond.down(q2, q3);
    return downFirst.down(d0, d1);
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
