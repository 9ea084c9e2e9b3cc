// The preamp's stages are built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts under the guards only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/TubeAmp.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "TubeAmp.h"

#include "lanes/FastTanh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#ifndef PELLONAR_TUBE_AMP_ONCE
#define PELLONAR_TUBE_AMP_ONCE
namespace tvq
{
namespace
{
// Stage one's bias through the same tanh the stage uses, so silence stays exactly silent.
const float kBiasOut = pln::lanes::fastTanh(0.08f);

constexpr float kSag = 0.3f; // h = 1 - 0.3*envelope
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
    first.clear();
    second.clear();
    interstage.clear();
    envelope = 0.0f;
    follower = 0.0f;
}

} // namespace tvq
#endif // PELLONAR_TUBE_AMP_ONCE

HWY_BEFORE_NAMESPACE();
namespace tvq::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using pln::lanes::HWY_NAMESPACE::fastTanhArgument;
using pln::lanes::HWY_NAMESPACE::fastTanh;

#include "TubeAmpStages.inc"

void ampStages(TubeAmp& amp, const float* in, const float* preGain, const float* postGain, float* out, int count)
{
#if HWY_TARGET == HWY_SCALAR
    TubeAmpOneByOne::run(amp, in, preGain, postGain, out, count);
#else
    TubeAmpKernel<1>::run({{amp, in, preGain, postGain, out}}, count);
#endif
}

// Where a vector holds eight floats the two amplifiers share every instruction; else they run one
// after the other.
void ampPairStages(TubeAmp& a, const float* inA, const float* preA, const float* postA, float* outA, TubeAmp& b,
                   const float* inB, const float* preB, const float* postB, float* outB, int count)
{
#if HWY_MAX_BYTES >= 32
    TubeAmpKernel<2>::run({{a, inA, preA, postA, outA}, {b, inB, preB, postB, outB}}, count);
#else
    ampStages(a, inA, preA, postA, outA, count);
    ampStages(b, inB, preB, postB, outB, count);
#endif
}
} // namespace tvq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvq
{
HWY_EXPORT(ampStages);
HWY_EXPORT(ampPairStages);

void TubeAmp::process(const float* in, const float* preGain, const float* postGain, float* out, int count)
{
    HWY_DYNAMIC_DISPATCH(ampStages)(*this, in, preGain, postGain, out, count);
}

void TubeAmp::processPair(TubeAmp& a, const float* inA, const float* preGainA, const float* postGainA, float* outA,
                          TubeAmp& b, const float* inB, const float* preGainB, const float* postGainB, float* outB,
                          int count)
{
    HWY_DYNAMIC_DISPATCH(ampPairStages)(a, inA, preGainA, postGainA, outA, b, inB, preGainB, postGainB, outB, count);
}

float TubeAmp::makeUpGain(float preGain, float postGain)
{
    // The test sines' 64 points are the same for every measurement.
    static const std::array<double, 64> sines = [] {
        std::array<double, 64> points {};
        for (int j = 0; j < 64; ++j)
            points[static_cast<std::size_t>(j)] = std::sin(2.0 * kPi * (j + 0.5) / 64.0);
        return points;
    }();
    const auto powerRatio = [&](double amplitude) {
        double input = 0.0, output = 0.0;
        for (int j = 0; j < 64; ++j)
        {
            const double x = amplitude * sines[static_cast<std::size_t>(j)];
            const double y = std::tanh(std::tanh(x * preGain + 0.08) * postGain - double(kPreBiasOut) * postGain);
            input += x * x;
            output += y * y;
        }
        return input / std::max(output, 1e-12);
    };
    return static_cast<float>(std::exp((0.5 * std::log(powerRatio(0.3)) + 0.5 * std::log(powerRatio(0.6))) / 2.0));
}

} // namespace tvq
#endif // HWY_ONCE
