// The preamp's stages are built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts under the guards only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/TubeAmp.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "TubeAmp.h"

#include "lanes/FastTanh.h"
#include "lanes/FloatLanes.h"

#include <algorithm>
#include <cmath>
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
const float kBiasOut = fastTanh(0.08f);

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

// Stage two around the envelope value e0, which is at most twelve sub-samples before the ones
// expanded. With h0 = 1 - 0.3*e0, y = v*B/h0 and T = tanh(y), g(h) = h*tanh(v*B/h) has g = h0*T,
// g' = T - y*T', g'' = y^2*T''/h0 at h0, where T' = 1 - T^2 and T'' = -2*T*T'; h - h0 =
// -0.3*(env - e0). The envelope moves by at most the attack coefficient per sub-sample, so
// |h - h0| stays below 0.3*12*attack (2.04e-3 at 44.1 kHz), and the dropped third-order term below
// |h - h0|^3/6 * 2.7 (3.8e-9 at 44.1 kHz, 3.0e-9 at 48 kHz; measured against h*tanh(v*B/h) in
// double over that range of h and every v*B: 3.81e-9 and 2.95e-9). With the same tanh, the
// whole preamp stays within 4.8e-7 of the loop taken literally, a few float steps.
inline void TubeAmp::expand(const Tanh& at, SagExpansion& x)
{
    const float e0 = at.envelope;
    const float h0 = 1.0f - kSag * e0;
    const Lanes T = at.value;
    const Lanes y = at.argument;
    // Past the end of the rational tanh the curve is flat: no slope there.
    const IntLanes inside = absLanes(y) < fastTanhDetail::kEnd;
    const Lanes slope = select(inside, 1.0f - T * T, splat(0.0f));
    const Lanes curve = -2.0f * T * slope;

    const Lanes g0 = h0 * T;
    const Lanes g1 = T - y * slope;
    const Lanes g2 = y * y * curve / h0;

    // In e = env - e0: w = g0 - 0.3*g1*e + 0.045*g2*e^2; then in powers of env itself.
    const Lanes a1 = -kSag * g1;
    const Lanes a2 = 0.5f * kSag * kSag * g2;
    storeLanes(x.w[2], a2);
    storeLanes(x.w[1], a1 - 2.0f * e0 * a2);
    storeLanes(x.w[0], g0 - e0 * a1 + e0 * e0 * a2);
}
} // namespace tvq
#endif // PELLONAR_TUBE_AMP_ONCE

HWY_BEFORE_NAMESPACE();
#include "lanes/GroupLanes.h"
namespace tvq::HWY_NAMESPACE
{
namespace eight
{
#include "TubeAmpStages.inc"

#if PLN_EIGHT_IN_ONE
#include "TubeAmpPairStages.inc"
#endif
} // namespace eight

void ampStages(TubeAmp& amp, const float* in, const float* preGain, const float* postGain, float* out, int count)
{
    eight::TubeAmpKernel::run(amp, in, preGain, postGain, out, count);
}

// Where eight lanes are one register the two amplifiers share every instruction; else they run one
// after the other.
void ampPairStages(TubeAmp& a, const float* inA, const float* preA, const float* postA, float* outA, TubeAmp& b,
                   const float* inB, const float* preB, const float* postB, float* outB, int count)
{
#if PLN_EIGHT_IN_ONE
    eight::TubeAmpPairKernel::run(a, inA, preA, postA, outA, b, inB, preB, postB, outB, count);
#else
    eight::TubeAmpKernel::run(a, inA, preA, postA, outA, count);
    eight::TubeAmpKernel::run(b, inB, preB, postB, outB, count);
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
#endif // HWY_ONCE
