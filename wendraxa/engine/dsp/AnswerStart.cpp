/*
 * Plans an answer for up to three voices and works out when its segments will be needed.
 * planAnswer passes makePlan the same inputs for each voice except the seed, so the plans differ
 * by answer number alone. outputLength measures a segment's duration both for speculatedJobs and
 * for AnswerVoice::start, which keeps predicted and played start times in agreement.
 */
#include "AnswerStart.h"

#include "Dice.h"
#include "Planner.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

AnswerStart planAnswer(const PhraseDetector& detector, const PhraseDetector::Phrase& phrase, int64_t lowest,
                       double sampleRate, const Settings& settings, uint64_t diceSeed, int voices,
                       int64_t& answerSerial, Transcript& transcript, std::atomic<int64_t>& answerCount) noexcept
{
    AnswerStart start;
    start.voices = std::clamp(voices, 1, AnswerStart::kMaxVoices);
    // Follows the voices asked for, not those that get a plan: with one started out of three it
    // stays at 1 / sqrt(3), about 0.58.
    start.voiceGain = voiceGain(start.voices);

    for (int i = 0; i < start.voices; ++i)
    {
        const int64_t number = answerSerial + 1;
        // With dice seed 7, answer 3 is seeded with 7 x 1000003 + 3 = 7000024.
        Plan plan = makePlan(detector, phrase, lowest, sampleRate, settings, answerSeed(diceSeed, number));
        if (plan.count == 0)
            break;
        plan.answer = number;
        answerSerial = number;

        start.plans[static_cast<size_t>(i)] = plan;
        start.gains[static_cast<size_t>(i)] = panGains(panPosition(start.voices, i));
        start.started = i + 1;

        transcript.write(number, plan);
        answerCount.store(number, std::memory_order_release);
    }
    return start;
}

int64_t outputLength(const Segment& segment) noexcept
{
    const double frames = static_cast<double>(segment.end - segment.start) / static_cast<double>(segment.rate);
    // A rate of 0 or NaN would make no playable segment; it lasts nothing rather than forever.
    return std::isfinite(frames) && frames > 0.0 ? static_cast<int64_t>(std::llround(frames)) : 0;
}

int speculatedJobs(const Plan& plan, int64_t delay, std::array<SpeculatedJob, 4>& jobs) noexcept
{
    int written = 0;
    int64_t due = std::max<int64_t>(delay, 0);
    const int first = std::min(plan.count, 4);
    for (int i = 0; i < first; ++i)
    {
        const Segment& segment = plan.segments[static_cast<size_t>(i)];
        const int64_t length = outputLength(segment);
        // A NaN counts as a change: such a segment is rendered rather than read straight.
        if (!(segment.semitones == 0.0f) || !(segment.rate == 1.0f))
            jobs[static_cast<size_t>(written++)] = {segment, due, length};
        // Straight segments count too: after a delay of 100 and a straight segment of 4800 frames,
        // the next one is due at 4900.
        due += length;
    }
    return written;
}

} // namespace wnd::dsp
