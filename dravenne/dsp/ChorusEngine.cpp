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
} // namespace Yenvaro::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Yenvaro
{

HWY_EXPORT(noiseGains);
HWY_EXPORT(bucketDelays);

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

template <int count>
void ChorusEngine::steer(ChorusEngine* const* voices, float* amounts, int n) noexcept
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

    for (int i = 0; i < n; ++i)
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
    const float u = rows.control[i];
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

    const float z = sections[3].process(sections[2].process(bucketOutput + noise * rows.noiseGain[i]));

    const float h = blocker15.process(z + 0.8f * u);
    return blocker5.process(0.66f * h);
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
        // the amount handed back is the last voice's.
        steer<count>(voices, amounts, m);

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
            // The anti-alias filters hold: the voices hear the same signal, so while their
            // filters are alike to the last bit (as over the usual sweep) they are one filter.
            float band[count][stretch];
            const bool alike = count == 2 && sameBits(voices[0]->sections[0], voices[count - 1]->sections[0])
                               && sameBits(voices[0]->sections[1], voices[count - 1]->sections[1]);
            const int distinct = alike ? 1 : count;
            for (int i = 0; i < m; ++i)
                for (int v = 0; v < distinct; ++v)
                {
                    auto& sections = voices[v]->sections;
                    band[v][i] = sections[1].process(sections[0].process(clipped[i]));
                }
            if (alike)
            {
                std::copy(band[0], band[0] + m, band[count - 1]);
                voices[count - 1]->sections[0] = voices[0]->sections[0];
                voices[count - 1]->sections[1] = voices[0]->sections[1];
            }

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
