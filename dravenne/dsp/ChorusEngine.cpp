// The noise gains (an exponential per voice and sample) run in vector lanes, built once per
// processor family by Google Highway (this file is compiled again for each; the parts under the
// guard only once); the control path and the audio path run sample by sample, both voices of a
// pair side by side.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dravenne/dsp/ChorusEngine.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "ChorusEngine.h"

#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

HWY_BEFORE_NAMESPACE();
namespace Yenvaro::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// For control values u the noise gain 10^((24 u - 80) / 20): about -65 dB at the resting control
// value, louder as the clock slows. The rows reach whole vectors past n.
void noiseGains(const float* control, float* noiseGain, int n)
{
    const hn::ScalableTag<float> d;
    const auto lanes = static_cast<int>(hn::Lanes(d));
    const auto slope = hn::Set(d, 2.7631021f), floor = hn::Set(d, 9.2103404f);
    for (int i = 0; i < n; i += lanes)
        hn::Store(hn::Exp(d, hn::Sub(hn::Mul(slope, hn::Load(d, control + i)), floor)), d, noiseGain + i);
}

// For control values u the bucket delay 0.0006 e^(4.8928523 u) seconds. The bucket clock
// integrates the delay's reciprocal sample after sample, so a delay rounded differently would
// shift the ticks for good: the exponential is taken in double lanes and rounded once to float,
// which gives every build the same delays, the correctly rounded ones but for a few near-ties
// (about one control value in 20000, a last-bit step of the delay). The rows reach whole vectors
// past n.
void bucketDelays(const float* control, float* delay, int n)
{
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const auto lanes = static_cast<int>(hn::Lanes(dd));
    const auto slope = hn::Set(df, 4.8928523f), shortest = hn::Set(df, 0.0006f);
    for (int i = 0; i < n; i += lanes)
    {
        const auto x = hn::PromoteTo(dd, hn::Mul(slope, hn::Load(df, control + i)));
        hn::Store(hn::Mul(shortest, hn::DemoteTo(df, hn::Exp(dd, x))), df, delay + i);
    }
}

// The two voices' cascades of two state-variable low-pass sections over n samples of their
// interleaved input (in[2 i + v]) into out[2 i + v]. The four sections are the lanes of one
// vector: lanes 0 and 1 the first section of each voice, lanes 2 and 3 the second, a sample
// behind and fed from the first's last output, so the four chains from sample to sample run as
// one. The first step leaves the second sections as they are (they have no sample yet), a last
// step the first sections (they have none left). The lanes' states s1, s2 and coefficients a1,
// a2, a3 come in rows of four; `in` reaches two floats past 2 n. Each lane rounds as the scalar
// section does.
void sectionPairs(float* s1, float* s2, const float* a1, const float* a2, const float* a3, const float* in, float* out, int n)
{
#if HWY_TARGET == HWY_SCALAR
    // No four-lane vectors here: each voice's cascade in turn, sample by sample.
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < n; ++i)
        {
            float x = in[2 * i + v];
            for (int k = v; k < 4; k += 2)
            {
                const float e3 = x - s2[k];
                const float e1 = a1[k] * s1[k] + a2[k] * e3;
                const float e2 = s2[k] + a2[k] * s1[k] + a3[k] * e3;
                s1[k] = 2.0f * e1 - s1[k];
                s2[k] = 2.0f * e2 - s2[k];
                x = e2;
            }
            out[2 * i + v] = x;
        }
#else
    const hn::FixedTag<float, 4> d;
    const hn::FixedTag<float, 2> h;
    using V = hn::Vec<decltype(d)>;
    const V c1 = hn::LoadU(d, a1), c2 = hn::LoadU(d, a2), c3 = hn::LoadU(d, a3), two = hn::Set(d, 2.0f);
    const auto firstLanes = hn::FirstN(d, 2);
    V t1 = hn::LoadU(d, s1), t2 = hn::LoadU(d, s2), y = hn::Zero(d);
    auto step = [&](V x) HWY_ATTR {
        const V e3 = hn::Sub(x, t2);
        const V e1 = hn::Add(hn::Mul(c1, t1), hn::Mul(c2, e3));
        const V e2 = hn::Add(hn::Add(t2, hn::Mul(c2, t1)), hn::Mul(c3, e3));
        t1 = hn::Sub(hn::Mul(two, e1), t1);
        t2 = hn::Sub(hn::Mul(two, e2), t2);
        y = e2;
    };

    V held1 = t1, held2 = t2;
    step(hn::ConcatLowerLower(d, y, hn::LoadU(d, in)));
    t1 = hn::IfThenElse(firstLanes, t1, held1);
    t2 = hn::IfThenElse(firstLanes, t2, held2);
    for (int i = 1; i < n; ++i)
    {
        step(hn::ConcatLowerLower(d, y, hn::LoadU(d, in + 2 * i)));
        hn::StoreU(hn::UpperHalf(h, y), h, out + 2 * (i - 1));
    }
    held1 = t1;
    held2 = t2;
    step(hn::ConcatLowerLower(d, y, hn::Zero(d)));
    t1 = hn::IfThenElse(firstLanes, held1, t1);
    t2 = hn::IfThenElse(firstLanes, held2, t2);
    hn::StoreU(hn::UpperHalf(h, y), h, out + 2 * (n - 1));
    hn::StoreU(t1, d, s1);
    hn::StoreU(t2, d, s2);
#endif
}

// The two voices' DC blockers over n samples of their interleaved reconstruction output z and
// control value u: out = blocker5(0.66 blocker15(z + 0.8 u)). As above, the four blockers are the
// lanes of one vector (lanes 0 and 1 the 15 Hz ones, lanes 2 and 3 the 5 Hz ones a sample behind);
// x1, y1, b0, b1, a1 in rows of four; z and u reach two floats past 2 n.
void blockerPairs(float* x1, float* y1, const float* b0, const float* b1, const float* a1, const float* z,
                  const float* u, float* out, int n)
{
#if HWY_TARGET == HWY_SCALAR
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < n; ++i)
        {
            float x = z[2 * i + v] + 0.8f * u[2 * i + v];
            for (int k = v; k < 4; k += 2)
            {
                const float y = b0[k] * x + b1[k] * x1[k] - a1[k] * y1[k];
                x1[k] = x;
                y1[k] = y;
                x = 0.66f * y;
            }
            out[2 * i + v] = y1[v + 2];
        }
#else
    const hn::FixedTag<float, 4> d;
    const hn::FixedTag<float, 2> h;
    using V = hn::Vec<decltype(d)>;
    const V c0 = hn::LoadU(d, b0), c1 = hn::LoadU(d, b1), ca = hn::LoadU(d, a1);
    const V bleed = hn::Set(d, 0.8f), scale = hn::Set(d, 0.66f);
    const auto firstLanes = hn::FirstN(d, 2);
    V in1 = hn::LoadU(d, x1), out1 = hn::LoadU(d, y1);
    auto step = [&](V fresh) HWY_ATTR {
        const V x = hn::ConcatLowerLower(d, hn::Mul(scale, out1), fresh);
        const V y = hn::Sub(hn::Add(hn::Mul(c0, x), hn::Mul(c1, in1)), hn::Mul(ca, out1));
        in1 = x;
        out1 = y;
    };
    auto input = [&](int i) HWY_ATTR { return hn::Add(hn::LoadU(d, z + 2 * i), hn::Mul(bleed, hn::LoadU(d, u + 2 * i))); };

    V held1 = in1, held2 = out1;
    step(input(0));
    in1 = hn::IfThenElse(firstLanes, in1, held1);
    out1 = hn::IfThenElse(firstLanes, out1, held2);
    for (int i = 1; i < n; ++i)
    {
        step(input(i));
        hn::StoreU(hn::UpperHalf(h, out1), h, out + 2 * (i - 1));
    }
    held1 = in1;
    held2 = out1;
    step(hn::Zero(d));
    in1 = hn::IfThenElse(firstLanes, held1, in1);
    out1 = hn::IfThenElse(firstLanes, held2, out1);
    hn::StoreU(hn::UpperHalf(h, out1), h, out + 2 * (n - 1));
    hn::StoreU(in1, d, x1);
    hn::StoreU(out1, d, y1);
#endif
}
} // namespace Yenvaro::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Yenvaro
{

HWY_EXPORT(noiseGains);
HWY_EXPORT(bucketDelays);
HWY_EXPORT(sectionPairs);
HWY_EXPORT(blockerPairs);

namespace
{
constexpr float depthTarget = 0.1225f;
constexpr float centreTarget = 0.6f;
// Butterworth fourth order: the damping of the low-Q and of the high-Q section.
constexpr float lowQDamping = 1.84842885f;
constexpr float highQDamping = 0.76511091f;
constexpr float pi = std::numbers::pi_v<float>;

template <typename T>
bool sameBits(const T& a, const T& b) noexcept
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

[[gnu::always_inline]] inline float softClip(float in) noexcept
{
    return 0.7f * bvx::fastTanh(in / 0.7f);
}
} // namespace

void ChorusEngine::DcBlocker::design(double sampleRate, double hz) noexcept
{
    const double r = static_cast<double>(static_cast<float>(sampleRate));
    const double k = 2.0 * r;
    const double t = k * std::tan(std::numbers::pi * hz / r);
    b0 = static_cast<float>(k / (k + t));
    b1 = -b0;
    a1 = static_cast<float>((t - k) / (k + t));
}

void ChorusEngine::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const float c = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * sampleRate)));
    depth.coefficient = centre.coefficient = amountSmoother.coefficient = c;
    riseRate = static_cast<float>(1.0 / (0.0025 * sampleRate));
    fallRate = static_cast<float>(1.0 / (0.012 * sampleRate));
    blocker15.design(sampleRate, 15.0);
    blocker5.design(sampleRate, 5.0);
    sections[0].k = sections[2].k = lowQDamping;
    sections[1].k = sections[3].k = highQDamping;
    reset();
}

void ChorusEngine::reset() noexcept
{
    for (auto& s : sections)
        s.s1 = s.s2 = 0.0f;
    for (auto* b : { &blocker15, &blocker5 })
        b->x1 = b->y1 = 0.0f;
    std::fill(std::begin(line), std::end(line), 0.0f);
    index = 0;
    clockPosition = 0.0;
    previousInput = bucketOutput = 0.0f;
    phase = startPhase;
    countdown = 0;
    noiseState = seed;
    slew = 0.6f;
    depth.value = depthTarget;
    centre.value = centreTarget;
    amountSmoother.value = amount;
    filterAngle = -1.0f;
}

template <int count, bool withBand>
void ChorusEngine::steer(ChorusEngine* const* voices, float* amounts, int n, const float* clipped, Section* bandFilter,
                         float* band) noexcept
{
    // The running values live in locals through the stretch, and every choice is made without a
    // branch: the slew's direction changes from sample to sample in a way the processor cannot
    // predict, and the compiler cannot tell the rows from the voices' states.
    float phase[count], phaseStep[count], depthValue[count], centreValue[count], amountValue[count], slew[count];
    float depthStep[count], centreStep[count], amountStep[count], amountTarget[count], riseRate[count], fallRate[count];
    float* control[count];
    for (int v = 0; v < count; ++v)
    {
        const ChorusEngine& e = *voices[v];
        phase[v] = e.phase;
        phaseStep[v] = 1.0f / static_cast<float>(e.sampleRate);
        depthValue[v] = e.depth.value;
        centreValue[v] = e.centre.value;
        amountValue[v] = e.amountSmoother.value;
        slew[v] = e.slew;
        depthStep[v] = e.depth.coefficient;
        centreStep[v] = e.centre.coefficient;
        amountStep[v] = e.amountSmoother.coefficient;
        amountTarget[v] = e.amount;
        riseRate[v] = e.riseRate;
        fallRate[v] = e.fallRate;
        control[v] = voices[v]->rows.control;
    }
    Section first, second;
    if constexpr (withBand)
    {
        first = bandFilter[0];
        second = bandFilter[1];
    }

    for (int i = 0; i < n; ++i)
    {
        for (int v = 0; v < count; ++v)
        {
            const float m = phase[v];
            const float rising = 4.0f * m - 1.0f, falling = 3.0f - 4.0f * m;
            const float tri = m < 0.5f ? rising : falling;
            const float advanced = phase[v] + phaseStep[v];
            phase[v] = advanced >= 1.0f ? advanced - 1.0f : advanced;

            depthValue[v] += (depthTarget - depthValue[v]) * depthStep[v];
            centreValue[v] += (centreTarget - centreValue[v]) * centreStep[v];
            amountValue[v] += (amountTarget[v] - amountValue[v]) * amountStep[v];

            const float d = 0.5f * depthValue[v] * tri + (1.24f * centreValue[v] - 0.12f);
            const float target = d < 0.0f ? 1.0f : 1.0f - std::min(d, 1.0f);
            const float y = slew[v];
            const float slowed = fallRate[v] / (1.0f + 3.0f * (1.0f - y));
            const float rate = target > y ? riseRate[v] : slowed;
            slew[v] = y + (target - y) * std::min(rate, 1.0f);
            control[v][i] = 1.0f - slew[v];
            amounts[i] = amountValue[v];
        }
        if constexpr (withBand)
            band[i] = second.process(first.process(clipped[i]));
    }
    if constexpr (withBand)
    {
        bandFilter[0] = first;
        bandFilter[1] = second;
    }

    for (int v = 0; v < count; ++v)
    {
        ChorusEngine& e = *voices[v];
        e.phase = phase[v];
        e.depth.value = depthValue[v];
        e.centre.value = centreValue[v];
        e.amountSmoother.value = amountValue[v];
        e.slew = slew[v];
    }
}

float ChorusEngine::filterAngleFor(float delay) const noexcept
{
    const float sr = static_cast<float>(sampleRate);
    const double clockRate = static_cast<double>(buckets) / static_cast<double>(delay);
    const float fc = std::min(0.45f * static_cast<float>(clockRate), 7500.0f);
    return fc < 10.0f ? 10.0f * pi : pi * std::min(0.48f * sr, fc);
}

void ChorusEngine::setFilters(float delay) noexcept
{
    // Over the usual sweep the corner rests at 7.5 kHz.
    const float w = filterAngleFor(delay);
    if (w == filterAngle)
        return;
    filterAngle = w;
    const float g = std::tan(w / static_cast<float>(sampleRate));
    for (auto& s : sections)
    {
        s.a1 = 1.0f / (1.0f + g * (g + s.k));
        s.a2 = g * s.a1;
        s.a3 = g * s.a2;
    }
}

bool ChorusEngine::filtersHoldOver(int n) const noexcept
{
    int c = countdown;
    for (int i = 0; i < n; ++i)
    {
        if (c < 2)
        {
            if (filterAngleFor(rows.delay[i]) != filterAngle)
                return false;
            c = 8;
        }
        else
            --c;
    }
    return true;
}

void ChorusEngine::countDownOver(int n) noexcept
{
    for (int i = 0; i < n; ++i)
        countdown = countdown < 2 ? 8 : countdown - 1;
}

[[gnu::always_inline]] inline float ChorusEngine::sound(float x, int i) noexcept
{
    if (countdown < 2)
    {
        setFilters(rows.delay[i]);
        countdown = 8;
    }
    else
        --countdown;

    return soundFromBand(sections[1].process(sections[0].process(x)), i);
}

[[gnu::always_inline]] inline float ChorusEngine::soundFromBand(float bandLimited, int i) noexcept
{
    const float z = sections[3].process(sections[2].process(bucketAndNoise(bandLimited, i)));
    const float h = blocker15.process(z + 0.8f * rows.control[i]);
    return blocker5.process(0.66f * h);
}

[[gnu::always_inline]] inline float ChorusEngine::bucketAndNoise(float bandLimited, int i) noexcept
{
    const float delay = rows.delay[i];

    // Every clock tick inside this sample moves the line by one bucket: the oldest bucket goes
    // out, the input at the tick instant (between the previous and this sample) goes in. The
    // position left over from the last sample is below one bucket, so the first tick comes at 1.
    const double samplesPerTick = static_cast<double>(delay) * sampleRate / static_cast<double>(buckets);
    const double p = clockPosition;
    const double end = p + 1.0 / samplesPerTick;
    const float rise = bandLimited - previousInput;
    if (end < 3.0)
    {
        // No, one or two ticks (a clock below three times the sample rate, as over the usual
        // sweep): chosen without branches, which the processor could not predict.
        const int ticks = static_cast<int>(end);
        const std::int32_t next = (index + 1) & (buckets - 1);
        const float first = line[index], second = line[next];
        const float atFirst = previousInput + rise * static_cast<float>((1.0 - p) * samplesPerTick);
        const float atSecond = previousInput + rise * static_cast<float>((2.0 - p) * samplesPerTick);
        line[index] = ticks >= 1 ? atFirst : first;
        line[next] = ticks >= 2 ? atSecond : second;
        bucketOutput = ticks == 0 ? bucketOutput : (ticks == 1 ? first : second);
        index = (index + ticks) & (buckets - 1);
    }
    else
        for (double b = 1.0; b <= end; b += 1.0)
        {
            bucketOutput = line[index];
            line[index] = previousInput + rise * static_cast<float>((b - p) * samplesPerTick);
            index = (index + 1) & (buckets - 1);
        }
    // end is positive and small: its whole part by truncation.
    clockPosition = end - static_cast<double>(static_cast<std::int64_t>(end));
    previousInput = bandLimited;

    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    const float noise = static_cast<float>(static_cast<std::int32_t>(noiseState)) * 4.656612873077392578125e-10f;

    return bucketOutput + noise * rows.noiseGain[i];
}

void ChorusEngine::soundPairFromBand(ChorusEngine* const* voices, const float* band0, const float* band1, float* wet0,
                                     float* wet1, int n) noexcept
{
    // Bucket lines and noise sample by sample, the voices side by side; then the reconstruction
    // filters and the DC blockers of both voices as the lanes of one vector, over the voices'
    // interleaved rows.
    ChorusEngine& first = *voices[0];
    ChorusEngine& second = *voices[1];
    alignas(16) float fed[2 * stretch + 4], control[2 * stretch + 4], filtered[2 * stretch + 4], out[2 * stretch + 4];
    for (int i = 0; i < n; ++i)
    {
        fed[2 * i] = first.bucketAndNoise(band0[i], i);
        fed[2 * i + 1] = second.bucketAndNoise(band1[i], i);
        control[2 * i] = first.rows.control[i];
        control[2 * i + 1] = second.rows.control[i];
    }
    for (float* row : { fed, control, filtered })
        row[2 * n] = row[2 * n + 1] = 0.0f;

    alignas(16) float s1[4], s2[4], a1[4], a2[4], a3[4];
    Section* lanes[4] = { &first.sections[2], &second.sections[2], &first.sections[3], &second.sections[3] };
    for (int k = 0; k < 4; ++k)
    {
        s1[k] = lanes[k]->s1;
        s2[k] = lanes[k]->s2;
        a1[k] = lanes[k]->a1;
        a2[k] = lanes[k]->a2;
        a3[k] = lanes[k]->a3;
    }
    HWY_DYNAMIC_DISPATCH(sectionPairs)(s1, s2, a1, a2, a3, fed, filtered, n);
    for (int k = 0; k < 4; ++k)
    {
        lanes[k]->s1 = s1[k];
        lanes[k]->s2 = s2[k];
    }

    alignas(16) float x1[4], y1[4], b0[4], b1[4], c1[4];
    DcBlocker* blockers[4] = { &first.blocker15, &second.blocker15, &first.blocker5, &second.blocker5 };
    for (int k = 0; k < 4; ++k)
    {
        x1[k] = blockers[k]->x1;
        y1[k] = blockers[k]->y1;
        b0[k] = blockers[k]->b0;
        b1[k] = blockers[k]->b1;
        c1[k] = blockers[k]->a1;
    }
    HWY_DYNAMIC_DISPATCH(blockerPairs)(x1, y1, b0, b1, c1, filtered, control, out, n);
    for (int k = 0; k < 4; ++k)
    {
        blockers[k]->x1 = x1[k];
        blockers[k]->y1 = y1[k];
    }

    for (int i = 0; i < n; ++i)
    {
        wet0[i] = out[2 * i];
        wet1[i] = out[2 * i + 1];
    }
}

template <int count>
void ChorusEngine::render(ChorusEngine* const* voices, const float* in, float* const* out, float* amountOut, int n) noexcept
{
    // The stretch's results gather in local rows first: the compiler cannot tell the caller's
    // buffers from the voices' states, and would store and reload every state at every sample.
    float clipped[stretch], amounts[stretch], wet[count][stretch];
    for (int start = 0; start < n; start += stretch)
    {
        const int m = std::min(stretch, n - start);
        // The clipping is shared by the voices, which hear the same signal.
        for (int i = 0; i < m; ++i)
            clipped[i] = softClip(in[start + i]);

        // The control paths of the voices side by side (each waits on a division per sample);
        // the amount handed back is the last voice's. The voices hear the same signal, so while
        // their anti-alias filters are alike to the last bit (as over the usual sweep) they are
        // one filter; whether it holds over the stretch is known only from the control values,
        // but it almost always does: it runs ahead in the same loop, on a copy, its chain from
        // sample to sample beside the slews'.
        float band[count][stretch];
        Section bandAhead[2];
        const bool alike = count == 2 && sameBits(voices[0]->sections[0], voices[count - 1]->sections[0])
                           && sameBits(voices[0]->sections[1], voices[count - 1]->sections[1]);
        if (alike)
        {
            bandAhead[0] = voices[0]->sections[0];
            bandAhead[1] = voices[0]->sections[1];
            steer<count, true>(voices, amounts, m, clipped, bandAhead, band[0]);
        }
        else
            steer<count, false>(voices, amounts, m, nullptr, nullptr, nullptr);

        for (int v = 0; v < count; ++v)
        {
            ChorusEngine& voice = *voices[v];
            HWY_DYNAMIC_DISPATCH(bucketDelays)(voice.rows.control, voice.rows.delay, m);
            HWY_DYNAMIC_DISPATCH(noiseGains)(voice.rows.control, voice.rows.noiseGain, m);
        }

        bool filtersHold = true;
        for (int v = 0; v < count; ++v)
            filtersHold = filtersHold && voices[v]->filtersHoldOver(m);
        if (!filtersHold)
        {
            // The filters move within the stretch (after a reset, or with the clock below the
            // corner's range): sample by sample, as they change.
            for (int i = 0; i < m; ++i)
                for (int v = 0; v < count; ++v)
                    wet[v][i] = voices[v]->sound(clipped[i], i);
        }
        else
        {
            // The anti-alias filters hold: alike, the band ran ahead; otherwise each voice's now.
            if (alike)
            {
                std::copy(band[0], band[0] + m, band[count - 1]);
                for (int v = 0; v < count; ++v)
                {
                    voices[v]->sections[0] = bandAhead[0];
                    voices[v]->sections[1] = bandAhead[1];
                }
            }
            else
                for (int i = 0; i < m; ++i)
                    for (int v = 0; v < count; ++v)
                    {
                        auto& sections = voices[v]->sections;
                        band[v][i] = sections[1].process(sections[0].process(clipped[i]));
                    }

            if constexpr (count == 2)
                soundPairFromBand(voices, band[0], band[1], wet[0], wet[1], m);
            else
                for (int i = 0; i < m; ++i)
                    for (int v = 0; v < count; ++v)
                        wet[v][i] = voices[v]->soundFromBand(band[v][i], i);
            for (int v = 0; v < count; ++v)
                voices[v]->countDownOver(m);
        }

        std::copy(amounts, amounts + m, amountOut + start);
        for (int v = 0; v < count; ++v)
            std::copy(wet[v], wet[v] + m, out[v] + start);
    }
}

void ChorusEngine::process(const float* in, float* out, float* amountOut, int n) noexcept
{
    ChorusEngine* voices[1] = { this };
    render<1>(voices, in, &out, amountOut, n);
}

void ChorusEngine::processPair(ChorusEngine& first, ChorusEngine& second, const float* in, float* outFirst,
                               float* outSecond, float* amountOut, int n) noexcept
{
    ChorusEngine* voices[2] = { &first, &second };
    float* out[2] = { outFirst, outSecond };
    render<2>(voices, in, out, amountOut, n);
}

} // namespace Yenvaro
#endif // HWY_ONCE
