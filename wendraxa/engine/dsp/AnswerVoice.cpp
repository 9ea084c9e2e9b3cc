/*
 * Plays a plan frame by frame on two alternating lanes, so the tail of one segment can overlap the
 * head of the next. start lays the segments end to end and reserves worker jobs; next then hands
 * each due segment and its job to a lane, mixes the current and previous segments, and moves on by
 * one frame. A job has one owner at a time, first the jobs array and then the lane, and the owner
 * gives it back. prepare must run first, because an unconfigured lane has no stretcher to fall
 * back on.
 */
#include "AnswerVoice.h"

#include "AnswerStart.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

namespace
{
constexpr float kHalfPi = 1.5707963267948966f;

// Reads the memory as it is at time now: what it no longer or not yet holds is silence.
struct MemoryReader
{
    const Memory& memory;
    int64_t now;
    void operator()(int64_t position, float& left, float& right) const noexcept
    {
        memory.readFrame(position, now, left, right);
    }
};
} // namespace

void AnswerVoice::Lane::releaseJob() noexcept
{
    if (job >= 0 && farm != nullptr)
        farm->release(job);
    job = -1;
}

void AnswerVoice::Lane::start(const Segment& s, int jobIndex, const Memory& memory, int64_t now) noexcept
{
    releaseJob();
    segment = s;
    stretched = isStretched(s);
    s1L = s1R = s2L = s2R = 0.0f;
    chunkPos = chunkLen = 0;
    readNext = 0;
    lastLate = -1;
    lateGain = 1.0f;

    if (segment.filter != 0)
    {
        // The cutoff is held to 0.45 of the sample rate, 21600 Hz at 48 kHz, because the tangent
        // grows without bound towards half the rate.
        g = std::tan(std::min(0.45f * sampleRate, segment.cutoff) * static_cast<float>(M_PI) / sampleRate);
        k = 1.2f;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = a1 * g;
        a3 = a2 * g;
    }

    if (!stretched)
        return;
    if (jobIndex >= 0)
    {
        job = jobIndex;
        return;
    }
    if (configured)
        render.prime(segment, MemoryReader{memory, now});
}

void AnswerVoice::Lane::frameAt(int64_t d, const Memory& memory, int64_t now, float& left, float& right) noexcept
{
    if (job >= 0)
    {
        jobFrameAt(d, left, right);
        return;
    }
    if (!configured)
    {
        left = right = 0.0f;
        return;
    }
    // d plays no part here: frames come out of the chunk in order, so frameAt must be called
    // exactly once per sample. A chunk is rendered when its first frame is due, from the memory as
    // it is at that moment.
    if (chunkPos >= chunkLen)
    {
        render.renderChunk(MemoryReader{memory, now}, outL, outR);
        chunkLen = Stretcher::chunk;
        chunkPos = 0;
    }
    left = outL[chunkPos];
    right = outR[chunkPos];
    ++chunkPos;
}

void AnswerVoice::Lane::jobFrameAt(int64_t d, float& left, float& right) noexcept
{
    constexpr int64_t mask = aheadFrames - 1;
    // Each frame is asked for once: with a lateFade of 144, the first call reads frames 0 to 144
    // and each later one reads one more. Frame d is still in the ring when it plays because
    // lateFade is at most half the ring.
    for (; readNext <= d + lateFade; ++readNext)
    {
        const auto slot = static_cast<size_t>(readNext & mask);
        if (!farm->read(job, readNext, aheadL[slot], aheadR[slot]))
            lastLate = readNext;
    }
    const auto slot = static_cast<size_t>(d & mask);
    left = aheadL[slot];
    right = aheadR[slot];

    // Towards a late frame the gain falls to reach 0 on it, however near it was found; past the
    // last late frame it rises again over the same time.
    const float step = 1.0f / static_cast<float>(lateFade);
    // A late frame found 10 frames ahead with a lateFade of 144 pulls the gain straight down to 10
    // / 144, about 0.07; found at full distance, it lowers the gain by 1 / 144 per sample.
    if (lastLate >= d)
        lateGain = std::max(0.0f, std::min(lateGain - step, static_cast<float>(lastLate - d) * step));
    else if (lateGain < 1.0f)
        lateGain = std::min(1.0f, lateGain + step);
    if (lateGain < 1.0f)
    {
        left *= lateGain;
        right *= lateGain;
    }
}

void AnswerVoice::Lane::filter(float& left, float& right) noexcept
{
    if (segment.filter == 0)
        return;
    // Trapezoidal zero-delay-feedback state-variable filter, per channel.
    const auto run = [this](float x, float& s1, float& s2)
    {
        // s1 and s2 carry the state between samples and advance the same way for either output.
        // Filter 1 returns the low-pass; other non-zero values return the high-pass, the input
        // less the damped band and the low part.
        const float e = x - s2;
        const float band = a1 * s1 + a2 * e;
        const float low = s2 + a2 * s1 + a3 * e;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return segment.filter == 1 ? low : x - k * band - low;
    };
    left = run(left, s1L, s2L);
    right = run(right, s1R, s2R);
}

AnswerVoice::AnswerVoice()
{
    for (auto& lane : lanes)
        lane = std::make_unique<Lane>();
    jobs.fill(-1);
}

void AnswerVoice::prepare(double sampleRate, StretchFarm* worker)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    farm = worker;
    jobs.fill(-1);
    fadeIn = std::max(static_cast<float>(0.003 * rate), 1.0f);
    fadeOut = std::max(static_cast<float>(0.04 * rate), 1.0f);
    crossfade = std::max<int64_t>(1, std::llround(0.006 * rate));
    for (auto& lane : lanes)
    {
        lane->sampleRate = static_cast<float>(rate);
        // At 192 kHz, 3 ms would be 576 frames; the limit of half the ring makes it 512, so
        // looking ahead cannot overwrite a frame still to be played.
        lane->lateFade = static_cast<int>(std::clamp<int64_t>(std::llround(0.003 * rate), 1, Lane::aheadFrames / 2));
        lane->farm = worker;
        lane->job = -1;
        lane->render.configure(rate);
        lane->configured = true;
    }
    active = false;
}

void AnswerVoice::releaseJobs() noexcept
{
    for (auto& lane : lanes)
        lane->releaseJob();
    for (int& job : jobs)
    {
        if (job >= 0 && farm != nullptr)
            farm->release(job);
        job = -1;
    }
}

void AnswerVoice::reserveAhead(int64_t now) noexcept
{
    if (farm == nullptr)
        return;
    // Covers the current segment and the next three. Call it only after current has moved: the
    // slot of a segment already handed to its lane is -1 again and would be reserved a second
    // time.
    for (int i = current; i < std::min(current + 4, plan.count); ++i)
    {
        const Segment& segment = plan.segments[static_cast<size_t>(i)];
        if (jobs[static_cast<size_t>(i)] != -1 || !isStretched(segment))
            continue;
        jobs[static_cast<size_t>(i)] = farm->acquire(segment, now, std::max<int64_t>(0, segmentStart[static_cast<size_t>(i)] - position),
                                                     crossfade + segmentLength[static_cast<size_t>(i)], -1);
    }
}

void AnswerVoice::start(const Plan& newPlan, const Memory& memory, int64_t now) noexcept
{
    plan = newPlan;
    plan.count = std::clamp(plan.count, 0, Plan::maxSegments);
    total = 0;
    for (int i = 0; i < plan.count; ++i)
    {
        segmentStart[static_cast<size_t>(i)] = total;
        segmentLength[static_cast<size_t>(i)] = outputLength(plan.segments[static_cast<size_t>(i)]);
        total += segmentLength[static_cast<size_t>(i)];
    }
    position = 0;
    current = 0;
    // Old jobs go back before new ones are reserved, since reserveAhead skips filled slots and a
    // leftover job would be played for the wrong segment.
    releaseJobs();

    active = false;
    if (plan.count <= 0)
        return;
    active = total > 0;
    if (total <= 0)
        return;

    reserveAhead(now);
    lanes[0]->start(plan.segments[0], jobs[0], memory, now);
    jobs[0] = -1;
}

float AnswerVoice::gainOf(int i, int64_t d) const noexcept
{
    const int64_t len = segmentLength[static_cast<size_t>(i)];
    const bool last = i == plan.count - 1;
    const auto& segment = plan.segments[static_cast<size_t>(i)];

    // The tail's cosine and the next segment's sine use the same angle, so their squares add up to
    // 1; halfway through, both are near 0.71.
    if (!last && d >= len)
        return std::clamp(std::cos(static_cast<float>(d - len + 1) * kHalfPi / static_cast<float>(crossfade + 1)), 0.0f, 1.0f);

    float gain;
    if (i == 0)
        gain = std::min(static_cast<float>(d + 1) / fadeIn, 1.0f);
    else
        gain = d < crossfade ? std::sin(static_cast<float>(d + 1) * kHalfPi / static_cast<float>(crossfade + 1)) : 1.0f;

    if (segment.swell)
    {
        const float span = len < 2 ? 1.0f : static_cast<float>(len);
        // The swell climbs from 0.1 towards 1: halfway it is 0.1 + 0.9 x 0.5^1.6, about 0.40.
        gain *= 0.1f + 0.9f * std::pow(static_cast<float>(std::min(d, len)) / span, 1.6f);
    }

    if (last)
    {
        // The fade-out takes at most half the segment: at 48 kHz a last segment of 1000 frames
        // fades over 500, not 1920.
        const int64_t half = len / 2;
        const float fade = half < 2 ? 1.0f : std::min(static_cast<float>(half), fadeOut);
        gain = std::min(gain, static_cast<float>(len - d) / fade);
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

void AnswerVoice::next(const Memory& memory, int64_t now, float& left, float& right) noexcept
{
    left = right = 0.0f;
    if (!active)
        return;

    // A loop rather than a single test, so that segments of zero length are passed within the same
    // sample.
    while (current + 1 < plan.count && position >= segmentStart[static_cast<size_t>(current + 1)])
    {
        ++current;
        reserveAhead(now);
        lanes[static_cast<size_t>(current % 2)]->start(plan.segments[static_cast<size_t>(current)], jobs[static_cast<size_t>(current)], memory, now);
        // The lane owns the job now; clearing the slot keeps releaseJobs from releasing it twice.
        jobs[static_cast<size_t>(current)] = -1;
    }

    for (int i = std::max(current - 1, 0); i <= current; ++i)
    {
        const int64_t d = position - segmentStart[static_cast<size_t>(i)];
        if (d < 0)
            continue;
        const int64_t len = segmentLength[static_cast<size_t>(i)];
        const bool last = i == plan.count - 1;
        if (d >= (last ? len : len + crossfade))
            continue;
        Lane& lane = *lanes[static_cast<size_t>(i % 2)];
        float l, r;
        if (lane.stretched)
            lane.frameAt(d, memory, now, l, r);
        else // straight out of the memory, the common case, without a call
            memory.readFrame(lane.segment.reversed ? lane.segment.end - 1 - d : lane.segment.start + d, now, l, r);
        lane.filter(l, r);
        // Inside a segment, past its fade-in and away from its end, the gain is exactly 1.
        const bool plain = !last && d < len && !plan.segments[static_cast<size_t>(i)].swell
                           && (i == 0 ? static_cast<float>(d + 1) / fadeIn >= 1.0f : d >= crossfade);
        if (plain)
        {
            left += l;
            right += r;
            continue;
        }
        const float gain = gainOf(i, d);
        left += l * gain;
        right += r * gain;
    }

    // Once the previous segment's tail is over, its job goes back right away instead of waiting
    // until its lane starts again or the answer ends.
    if (current > 0 && position - segmentStart[static_cast<size_t>(current - 1)] >= crossfade + segmentLength[static_cast<size_t>(current - 1)])
        lanes[static_cast<size_t>((current - 1) % 2)]->releaseJob();

    if (++position >= total)
    {
        active = false;
        releaseJobs();
    }
}

} // namespace wnd::dsp
