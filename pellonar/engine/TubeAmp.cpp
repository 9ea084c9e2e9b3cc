#include "TubeAmp.h"

#include "FastTanh.h"

#include "common/CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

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
// |h - h0| stays below 0.3*12*attack (2.0e-3 at 44.1 kHz), and the dropped third-order term below
// |h - h0|^3/6 * 2.7 (3.7e-9 at 44.1 kHz, 2.9e-9 at 48 kHz).
inline TubeAmp::Tanh TubeAmp::sagTanh(Lanes driven, float e0)
{
    const float h0 = 1.0f - kSag * e0;
    const Lanes y = driven / h0;
    return {clampLanes(y, splat(-fastTanhDetail::kEnd), splat(fastTanhDetail::kEnd)), fastTanh(y), e0};
}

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

CSKL_CPU_CLONES void TubeAmp::process(const float* in, const float* preGain, const float* postGain, float* out, int count)
{
    // Local copies keep the filter states out of memory for the whole block.
    HalfBandPair outer = first, inner = second;
    Biquad highPass = interstage;
    float env = envelope;
    float slow = follower;
    const float slowCoefficient = followerCoefficient;
    const float rise = attack;
    const float fall = release;

    // A software pipeline of nine steps, each short: in round r sample r is up-sampled, sample
    // r - 1 goes through stage one, r - 2 through the high-pass, and so on down to sample r - 7,
    // whose four sub-samples go through the inner down-sampler, and r - 8, which the outer one takes
    // down to the base rate. The steps of a round do not wait for each other, so their serial parts
    // overlap, and no step is long enough to hold the next round back. Each up-sampler runs beside
    // its down-sampler (the outer one with step 8, the inner one with step 7). The expansion of
    // sample n starts from the envelope as it stands before the loop of sample n - 2.
    constexpr int kDepth = 8;
    // One round. `steps` is either a compile-time set of the steps that have a sample to work on
    // (bit s for step s), or zero: then each step checks.
    const auto runRound = [&](auto steps, int round) TVQ_LAMBDA_INLINE {
        const auto at = [round](int step) TVQ_LAMBDA_INLINE { return static_cast<std::size_t>(round - step); };
        const auto active = [=](int step) TVQ_LAMBDA_INLINE {
            if constexpr (decltype(steps)::value != 0)
                return ((decltype(steps)::value >> step) & 1u) != 0;
            else
                return round >= step && round - step < count;
        };
        // The half-band pairs, with their filters' flags fixed at compile time where they can be.
        const auto halfBand = [&]<int kDownStep>(HalfBandPair& pair, Lanes x) TVQ_LAMBDA_INLINE {
            if constexpr (decltype(steps)::value != 0)
            {
                constexpr unsigned kSteps = decltype(steps)::value;
                return pair.run<(kSteps & 1u) != 0, (kSteps >> kDownStep & 1u) != 0>(x);
            }
            else
            {
                const bool up = active(0), down = active(kDownStep);
                if (up && down)
                    return pair.run<true, true>(x);
                if (up)
                    return pair.run<true, false>(x);
                if (down)
                    return pair.run<false, true>(x);
                return pair.run<false, false>(x);
            }
        };
        // Stage two's tanh of sample r - 3 takes the envelope as it stands before this round's loop.
        if (active(3))
        {
            Stages& p = pipe[at(3)];
            p.tanh = sagTanh(p.driven, env);
        }
        // The loop itself, one sub-sample at a time between the other steps, so that its chain of
        // dependent operations runs alongside their work. The envelope moves toward |w| with the
        // attack coefficient when |w| is above it, else with the release. The attack coefficient
        // is the larger, so the step is the larger of attack*(|w| - env) and release*(|w| - env):
        // the same value without a branch. The envelope is a very slow one-pole, so its update
        // keeps exactly this form; another form would round differently at every step, and that
        // adds up.
        Stages* const looped = active(5) ? &pipe[at(5)] : nullptr;
        const auto loopStep = [&](int k) TVQ_LAMBDA_INLINE {
            if (looped == nullptr)
                return;
            const SagExpansion& x = looped->expansion;
            const float sagged = (x.w[0][k] + x.w[1][k] * env) + x.w[2][k] * (env * env);
            const float toward = std::fabs(sagged) - env;
            env += std::max(rise * toward, fall * toward);
            slow += slowCoefficient * (sagged - slow);
            looped->stageTwo[k] = sagged;
            looped->slow[k] = slow;
        };
        loopStep(0);
        {
            // Up by four (step 0) and down by four (steps 7 and 8). A filter without a sample this
            // round runs on whatever its lanes hold and keeps its state.
            const Lanes lower = active(8) ? pipe[at(8)].halfDown : Lanes{};
            const Lanes y = halfBand.template operator()<8>(outer, __builtin_shufflevector(splat(active(0) ? in[round] : 0.0f), lower, 0, 1, 5, 4));
            if (active(8))
                out[round - 8] = HalfBandPair::downOutput(y);
            const Lanes q = active(7) ? loadLanes(pipe[at(7)].stageTwo) : Lanes{};
            const Lanes y0 = halfBand.template operator()<7>(inner, __builtin_shufflevector(y, q, 0, 0, 5, 4));
            const Lanes y1 = halfBand.template operator()<7>(inner, __builtin_shufflevector(y, q, 1, 1, 7, 6));
            if (active(0))
                pipe[at(0)].up = __builtin_shufflevector(y0, y1, 0, 1, 4, 5);
            if (active(7))
                pipe[at(7)].halfDown = HalfBandPair::downOutputs(y0, y1);
        }
        loopStep(1);
        if (active(1))
        {
            // Stage one is memoryless; the four sub-samples share the pre gain.
            Stages& p = pipe[at(1)];
            storeLanes(p.stageOne, fastTanh(p.up * preGain[round - 1] + 0.08f) - kBiasOut);
        }
        loopStep(2);
        if (active(2))
        {
            // The 25 Hz high-pass.
            Stages& p = pipe[at(2)];
            const float v0 = highPass.process(p.stageOne[0]);
            const float v1 = highPass.process(p.stageOne[1]);
            const float v2 = highPass.process(p.stageOne[2]);
            const float v3 = highPass.process(p.stageOne[3]);
            p.driven = Lanes{v0, v1, v2, v3} * postGain[round - 2];
        }
        loopStep(3);
        if (active(4))
        {
            Stages& p = pipe[at(4)];
            expand(p.tanh, p.expansion);
        }
        if (active(6))
        {
            // The follower's soft bloom.
            Stages& p = pipe[at(6)];
            const Lanes followed = loadLanes(p.slow);
            storeLanes(p.stageTwo, loadLanes(p.stageTwo) + (fastTanh(1.6f * followed) / 1.6f - followed));
        }
    };
    // Rounds kDepth..count-1 find a sample at every step. The first kDepth rounds fill the
    // pipeline (round r has steps 0..r) and the last kDepth drain it (round count + j has steps
    // j + 1..kDepth); with their step sets fixed at compile time they need no checks either.
    constexpr unsigned kAll = (1u << (kDepth + 1)) - 1;
    if (count >= kDepth)
    {
        [&]<std::size_t... r>(std::index_sequence<r...>) TVQ_LAMBDA_INLINE {
            (runRound(std::integral_constant<unsigned, (1u << (r + 1)) - 1>{}, static_cast<int>(r)), ...);
        }(std::make_index_sequence<kDepth>{});
        for (int round = kDepth; round < count; ++round)
            runRound(std::integral_constant<unsigned, kAll>{}, round);
        [&]<std::size_t... j>(std::index_sequence<j...>) TVQ_LAMBDA_INLINE {
            (runRound(std::integral_constant<unsigned, kAll & ~((1u << (j + 1)) - 1)>{}, count + static_cast<int>(j)), ...);
        }(std::make_index_sequence<kDepth>{});
    }
    else
    {
        for (int round = 0; round < count + kDepth; ++round)
            runRound(std::integral_constant<unsigned, 0>{}, round);
    }

    first = outer;
    second = inner;
    interstage = highPass;
    envelope = env;
    follower = slow;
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
