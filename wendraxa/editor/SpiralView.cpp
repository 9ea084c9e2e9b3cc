/*
 * Draws the sound memory as a spiral, with phrases, onsets, grains and the voices' reading
 * positions laid over it, and turns presses on it into actions. A short press requests an answer,
 * while a press held until the timer fires freezes the memory until its release. Each paint loads
 * the engine's atomics into a local Picture and places the layers by age through it, so that they
 * share one scale. The loads are separate and may come from slightly different moments, which is
 * why ages and segment indexes are clamped.
 */
#include "wendraxa/editor/SpiralView.h"

#include "common/ShownParameterValue.h"
#include "wendraxa/editor/EditorTexts.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/SpiralGeometry.h"
#include "wendraxa/engine/PluginProcessor.h"

#include <array>
#include <cmath>

namespace wnd::ui
{
namespace
{
using theme::withAlpha;

// The newest of the eight age bands is drawn strongest.
constexpr std::array<juce::uint8, 8> kAgeAlphas{0xd4, 0xb2, 0x92, 0x75, 0x5a, 0x42, 0x2d, 0x1e};

// Pins a position to the ends of the spiral; otherwise one older than the memory would wind on
// past the inner end.
double clampAge(double age)
{
    return std::clamp(age, 0.0, 1.0);
}

// What one paint knows about the memory and the voices.
struct Picture
{
    juce::Point<float> centre;
    // The defaults fit together: 30 s at ten seconds a turn is 3 turns, and 30 / 0.02 is 1500
    // blocks.
    double seconds = 30.0, turnCount = 3.0, blocks = 1500.0, band = 20.0;
    double rate = 48000.0;
    // written is the position after the newest frame and fill the number of frames held, so the
    // oldest frame is written - fill.
    int64_t fill = 0, written = 0;
    int64_t blocksWritten = 0, blocksFilled = 0;
    int blockLength = 960, ringSize = 0;

    juce::Point<float> at(double age, double offset) const { return spiral::point(centre, turnCount, age, offset); }
    // Measures from the end of the newest block, the same scale as the ticks, so threads and
    // grains line up with them. With 100 blocks of 960 written, frame 48000 lies 50 blocks back,
    // and 50 / 1500 is an age of about 0.033.
    double blockAge(int64_t p) const
    {
        return clampAge((static_cast<double>(blocksWritten * blockLength - p) / blockLength) / blocks);
    }
    // Measures from the write position itself, so phrases and onsets also move on within a block.
    // A frame 15 s back in a 30 s memory has age 0.5.
    double frameAge(int64_t p) const { return clampAge(static_cast<double>(written - p) / (seconds * rate)); }
};

// A copy of what one voice plays; the other fields mean something only while valid is true.
struct Voice
{
    bool valid = false;
    dsp::Plan plan;
    int segment = 0;
    int64_t position = 0;
};

void strokeThread(juce::Graphics& g, const Picture& picture, int64_t frame, juce::Colour colour, float thickness)
{
    const auto p = picture.at(picture.blockAge(frame), 0.0);
    const auto c = picture.centre;
    const float dx = p.x - c.x, dy = p.y - c.y;
    juce::Path path;
    path.startNewSubPath(p);
    // The control point is the midpoint pushed sideways by 0.35 of the distance, which bows the
    // thread. For a point 100 units to the right of the centre it lies 50 to the right and 35 up.
    path.quadraticTo((p.x + c.x) * 0.5f + 0.35f * dy, (p.y + c.y) * 0.5f - 0.35f * dx, c.x, c.y);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness));
}
} // namespace

SpiralView::SpiralView(WendraxaProcessor& owner) : processor(owner)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

SpiralView::~SpiralView()
{
    // A hold cut short by the window closing must not leave the memory frozen.
    stopTimer();
    if (held)
    {
        held = false;
        setFreeze(0.0f);
    }
}

// Sends the change through the host as one complete gesture, with the plain value converted to the
// 0 to 1 range that hosts use.
void SpiralView::setFreeze(float value)
{
    if (auto* freeze = processor.parameters.getParameter("freeze"))
    {
        freeze->beginChangeGesture();
        freeze->setValueNotifyingHost(freeze->convertTo0to1(value));
        freeze->endChangeGesture();
    }
}

void SpiralView::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        if (onMenu)
            onMenu();
        // pressed is not set for a menu click, so its release asks for no answer.
        return;
    }
    // held turns true only if this very press switched the freeze on, so a release takes back
    // nothing but its own freeze.
    pressed = true;
    held = false;
    startTimer(kHoldMilliseconds);
}

void SpiralView::timerCallback()
{
    // JUCE timers repeat until stopped, and a hold must act once.
    stopTimer();
    if (!pressed)
        return;
    // If the memory is already frozen, held stays false: the hold changes nothing, and the release
    // asks for an answer like a short press.
    if (cskl::shownPlainValue(processor.parameters, "freeze") < 0.5f)
    {
        held = true;
        setFreeze(1.0f);
    }
}

void SpiralView::mouseUp(const juce::MouseEvent&)
{
    stopTimer();
    if (!pressed)
        return;
    pressed = false;
    if (held)
    {
        held = false;
        setFreeze(0.0f);
    }
    else
    {
        // This is a flag and not a count, so clicks that arrive before it is taken merge into one
        // request.
        processor.answerNow.exchange(true);
    }
}

// Only the disc belongs to the view; clicks in the corners go to whatever lies behind.
bool SpiralView::hitTest(int x, int y)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    return juce::Point<float>(static_cast<float>(x), static_cast<float>(y)).getDistanceFrom(c) <= spiral::kRim;
}

// Paints from back to front, so the order of the blocks decides what covers what.
void SpiralView::paint(juce::Graphics& g)
{
    const auto& palette = theme::palette(theme::lookOf(*this));
    const auto& memory = processor.memory;
    const auto& detector = processor.detector;

    Picture picture;
    picture.centre = {static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f};
    picture.seconds = cskl::shownPlainValue(processor.parameters, "memory");
    picture.turnCount = spiral::turns(picture.seconds);
    picture.blocks = picture.seconds / 0.02;
    // Ticks get shorter as the turns crowd together: 3 turns allow 0.36 * 152 / 3 = 18.24, while 2
    // turns would allow 27.36 and are capped at 20.
    picture.band = spiral::bandWidth(picture.turnCount);
    picture.rate = memory.sampleRate.load(std::memory_order_relaxed);
    picture.fill = memory.fill.load(std::memory_order_relaxed);
    picture.written = memory.writePosition.load(std::memory_order_acquire);
    picture.blocksWritten = memory.peakPosition.load(std::memory_order_acquire);
    picture.blocksFilled = memory.peakFill.load(std::memory_order_relaxed);
    // At least 1, because blockAge divides by it.
    picture.blockLength = std::max(1, memory.blockLength.load(std::memory_order_relaxed));
    picture.ringSize = memory.peakCount.load(std::memory_order_relaxed);
    const bool frozen = memory.frozen.load(std::memory_order_relaxed);
    const auto c = picture.centre;

    const auto circle = [c](float radius) { return juce::Rectangle<float>(c.x - radius, c.y - radius, 2 * radius, 2 * radius); };

    // Forget: the memory falling from over half a second to under a tenth between two paints.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // At 48000 Hz the fill must drop from above 24000 frames to below 4800, so a memory that is
    // only starting to fill sets nothing off.
    if (picture.fill < static_cast<int64_t>(0.1 * picture.rate) && lastFill > static_cast<int64_t>(0.5 * picture.rate))
        forgetStart = now;
    // Stored after the comparison, which needs the value of the previous paint.
    lastFill = picture.fill;
    const double t = (now - forgetStart) / kForgetSeconds;
    if (t >= 0.0 && t < 1.0)
    {
        g.setColour(withAlpha(palette.text, (1.0 - t) * 0.45));
        // Squaring makes the rings start slowly and speed up: at t = 0.5 the outermost has gone a
        // quarter of its way, to 196 - 174 * 0.25 = 152.5.
        const double e = t * t;
        // Six rings evenly spaced from 196 to 69.33, all shrinking into radius 22.
        for (int i = 0; i < 6; ++i)
        {
            const double start = 196.0 - i * (196.0 - 69.3333) / 5.0;
            g.drawEllipse(circle(static_cast<float>(start - (start - 22.0) * e)), 1.2f);
        }
    }

    if (frozen)
    {
        g.setColour(theme::kFrost.withAlpha(static_cast<juce::uint8>(0x29)));
        g.fillEllipse(circle(spiral::kRim));
    }

    g.setColour(palette.text);
    g.drawEllipse(circle(spiral::kRim), 2.0f);

    {
        const int n = spiral::guideSegments(picture.turnCount);
        juce::Path guide;
        guide.startNewSubPath(picture.at(0.0, 0.0));
        for (int i = 1; i <= n; ++i)
            guide.lineTo(picture.at(static_cast<double>(i) / n, 0.0));
        g.setColour(palette.text.withAlpha(static_cast<juce::uint8>(0x1f)));
        g.strokePath(guide, juce::PathStrokeType(1.0f));
    }

    // The plans of the voices answering now, copied only while their transcript slot holds them.
    std::array<Voice, WendraxaProcessor::kVoices> voices;
    for (size_t v = 0; v < voices.size(); ++v)
    {
        const auto answer = processor.viewAnswer[v].load(std::memory_order_relaxed);
        if (!processor.viewActive[v].load(std::memory_order_relaxed) || answer <= 0)
            continue;
        // The read can fail when the slot no longer holds this answer; the voice then stays
        // invalid and the layers below skip it.
        voices[v].valid = processor.transcript.read(answer, voices[v].plan);
        voices[v].segment = processor.viewSegment[v].load(std::memory_order_relaxed);
        voices[v].position = processor.viewPosition[v].load(std::memory_order_relaxed);
    }

    // Ticks: one per two 20 ms blocks, newest first, into the path of the answer segment that
    // holds them, else into one of eight age bands.
    std::array<juce::Path, 8> agePaths;
    // Ticks are gathered by colour, so each group is stroked once rather than tick by tick.
    std::array<std::array<juce::Path, dsp::Plan::maxSegments>, WendraxaProcessor::kVoices> segmentPaths;
    // Block numbers keep growing and are folded into the ring: block 1000 in a ring of 300 is slot
    // 100. Before anything is allocated or written the level is 0.
    const auto peak = [&](int64_t k)
    {
        if (k < 0 || picture.ringSize <= 0)
            return 0.0f;
        return memory.peaks[static_cast<size_t>(k % picture.ringSize)].load(std::memory_order_relaxed);
    };
    // Finds the first segment that overlaps the range, so where two voices share a stretch the
    // lower voice index gives the colour. Ends are exclusive: a segment ending at 960 does not
    // hold the block from 960 to 1920.
    const auto pathHolding = [&](int64_t from, int64_t to) -> juce::Path*
    {
        for (size_t v = 0; v < voices.size(); ++v)
        {
            if (!voices[v].valid)
                continue;
            const auto& plan = voices[v].plan;
            for (int m = 0; m < std::clamp(plan.count, 0, dsp::Plan::maxSegments); ++m)
            {
                const auto& segment = plan.segments[static_cast<size_t>(m)];
                if (segment.start < to && from < segment.end)
                    return &segmentPaths[v][static_cast<size_t>(m)];
            }
        }
        return nullptr;
    };
    const int64_t B = picture.blockLength;
    // l counts blocks back from the newest. Both blocks of a pair must be filled, so with 5 filled
    // blocks the oldest gets no tick.
    for (int64_t l = 0; l + 1 < picture.blocksFilled; l += 2)
    {
        const int64_t b = picture.blocksWritten - 1 - l;
        const float level = std::max(peak(b), peak(b - 1));
        if (level < 0.003f)
            continue;
        // A pair is placed at the boundary between its two blocks, hence l + 1.
        const double age = static_cast<double>(l + 1) / picture.blocks;
        // The exponent lifts quiet sound: a level of 0.1 reaches about a fifth of the band instead
        // of a tenth.
        const double h = std::clamp(picture.band * std::pow(static_cast<double>(level), 0.7), 0.6, picture.band);
        // The newer block decides the colour; the older one is asked only if no segment holds the
        // newer.
        auto* path = pathHolding(b * B, b * B + B);
        if (path == nullptr)
            path = pathHolding((b - 1) * B, b * B);
        if (path == nullptr)
            path = &agePaths[static_cast<size_t>(std::clamp(static_cast<int>(age * 8.0), 0, 7))];
        // An age of 0.3 falls into band 2, since 0.3 * 8 is 2.4, and the clamp keeps age 1 out of
        // a ninth band. The tick then runs equally far to both sides of the spiral.
        path->startNewSubPath(picture.at(age, -h));
        path->lineTo(picture.at(age, h));
    }
    for (size_t k = 0; k < agePaths.size(); ++k)
    {
        g.setColour(palette.text.withAlpha(kAgeAlphas[k]));
        g.strokePath(agePaths[k], juce::PathStrokeType(1.1f));
    }
    for (size_t v = 0; v < voices.size(); ++v)
    {
        if (!voices[v].valid)
            continue;
        for (int m = 0; m < std::clamp(voices[v].plan.count, 0, dsp::Plan::maxSegments); ++m)
        {
            g.setColour(spiral::segmentColour(voices[v].plan.segments[static_cast<size_t>(m)], palette.text));
            g.strokePath(segmentPaths[v][static_cast<size_t>(m)], juce::PathStrokeType(1.8f));
        }
    }

    // Phrases: arcs just outside the tick band.
    const int64_t oldest = picture.written - picture.fill;
    // Draws the part of a phrase that the memory still holds; one that is wholly forgotten draws
    // nothing.
    const auto arc = [&](int64_t s, int64_t e)
    {
        s = std::max(s, oldest);
        if (s >= e)
            return;
        // The start is older than the end, so a0 is the larger age and the arc runs from the newer
        // end inward.
        const double a0 = picture.frameAge(s), a1 = picture.frameAge(e);
        const double span = a0 - a1;
        // About 400 pieces a turn: a span of 0.1 over 3 turns gets about 120. The shortest arcs
        // still get two.
        int pieces = static_cast<int>(400.0 * span * picture.turnCount);
        if (pieces < 3)
            pieces = 2;
        juce::Path path;
        path.startNewSubPath(picture.at(a1, 4.0 + picture.band));
        for (int i = 1; i <= pieces; ++i)
            path.lineTo(picture.at(a1 + i * span / pieces, 4.0 + picture.band));
        // The newer end sets the strength for the whole arc, from 0.72 at age 0 down to 0.12 at
        // age 1.
        g.setColour(withAlpha(palette.text, (std::pow(1.0 - a1, 1.4) * 0.75 + 0.15) * 0.8));
        g.strokePath(path, juce::PathStrokeType(1.2f));
    };
    const int64_t phraseCount = detector.phraseTotal.load(std::memory_order_acquire);
    // Goes back from the newest phrase, no further than the ring reaches. Stopping at the first
    // forgotten phrase relies on their being stored in order of time.
    for (int64_t k = phraseCount; k >= 1 && k > phraseCount - dsp::PhraseDetector::kPhraseRing; --k)
    {
        const auto phrase = detector.phrase(k - 1);
        if (phrase.end <= oldest)
            break;
        arc(phrase.start, phrase.end);
    }
    // A phrase still going on has no end yet, so its arc reaches to the write position; a negative
    // start means there is none.
    if (const auto open = detector.openPhraseStart.load(std::memory_order_relaxed); open >= 0)
        arc(open, picture.written);

    const int64_t onsetCount = detector.onsetTotal.load(std::memory_order_acquire);
    for (int64_t k = onsetCount; k >= 1 && k > onsetCount - dsp::PhraseDetector::kOnsetRing; --k)
    {
        const auto position = detector.onset(k - 1);
        if (position < oldest)
            break;
        const double age = picture.frameAge(position);
        g.setColour(withAlpha(palette.text, std::pow(1.0 - age, 1.4) * 0.75 + 0.15));
        const auto at = picture.at(age, 4.0 + picture.band);
        g.fillEllipse(at.x - 1.8f, at.y - 1.8f, 3.6f, 3.6f);
    }

    // Fog grains, spread over five lanes across the band.
    for (size_t i = 0; i < processor.cloud.viewPositions.size(); ++i)
    {
        const auto p = processor.cloud.viewPositions[i].load(std::memory_order_relaxed);
        const float level = processor.cloud.viewAmounts[i].load(std::memory_order_relaxed);
        // Keeps only grains inside the frames held, from written - fill up to but not including
        // written, and loud enough to show.
        if (p < 0 || p >= picture.written || picture.written - p > picture.fill || level <= 0.01f)
            continue;
        const double root = std::sqrt(static_cast<double>(level));
        const auto radius = static_cast<float>(root * 3.5 + 2.0);
        // The lanes run from -2 to 2, so the outer ones lie at 0.9 of the band. The cast comes
        // before the subtraction because an unsigned index would wrap below zero.
        const auto at = picture.at(picture.blockAge(p), (static_cast<int>(i % 5) - 2) * picture.band * 0.45);
        g.setColour(withAlpha(palette.textDim, root * 0.55 + 0.35));
        g.fillEllipse(at.x - radius, at.y - radius, 2 * radius, 2 * radius);
    }

    // Threads from where each voice reads back to the centre, fainter ones from its other
    // transformed pieces.
    for (const auto& voice : voices)
    {
        if (!voice.valid)
            continue;
        const int count = std::clamp(voice.plan.count, 0, dsp::Plan::maxSegments);
        for (int k = 0; k < count; ++k)
        {
            // The segment being read gets the stronger thread below.
            if (k == voice.segment)
                continue;
            const auto& segment = voice.plan.segments[static_cast<size_t>(k)];
            const auto colour = spiral::segmentColour(segment, palette.text);
            // The plain text colour marks a segment without a transformation, which gets no faint
            // thread.
            if (colour != palette.text)
                strokeThread(g, picture, (segment.start + segment.end) / 2, withAlpha(colour, 0.3), 1.0f);
        }
        // The segment index is loaded apart from the plan and may not fit it, so it is clamped; an
        // empty plan takes the text colour.
        const auto colour = count > 0
                                ? spiral::segmentColour(voice.plan.segments[static_cast<size_t>(std::clamp(voice.segment, 0, count - 1))],
                                                        palette.text)
                                : palette.text;
        strokeThread(g, picture, voice.position, withAlpha(colour, colour != palette.text ? 0.85 : 0.55), 1.4f);
    }

    // The centre swells and rings with the answers' loudness.
    const double e = std::min(1.0, std::sqrt(std::max(0.0, static_cast<double>(processor.voiceMeter.load(std::memory_order_relaxed)))));
    // A meter value of 0.25 gives e = 0.5, which puts this ring at radius 54.
    g.setColour(withAlpha(palette.text, 0.3 * e + 0.12));
    g.drawEllipse(circle(static_cast<float>(20.0 * e + 44.0)), 1.0f);
    g.setColour(withAlpha(palette.text, 0.5 * e + 0.25));
    g.drawEllipse(circle(static_cast<float>(12.0 * e + 34.0)), 1.0f);
    // The threads run right to the centre point, so this disc must come after them to cover their
    // ends.
    g.setColour(palette.background);
    g.fillEllipse(circle(24.0f));
    g.setColour(palette.text);
    g.drawEllipse(circle(24.0f), 2.0f);
    g.fillEllipse(circle(static_cast<float>(4.0 * e + 9.0)));
}
} // namespace wnd::ui
