// The transcript band of the hood: the latest three answers, newest first, each with its chips.
#include "wendraxa/editor/EditorLayout.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/PluginEditor.h"
#include "wendraxa/editor/TranscriptChips.h"
#include "wendraxa/engine/PluginProcessor.h"

namespace
{
constexpr int kLines = 3;
// Indexed by row, so it needs an entry for each of the kLines rows; the newest answer is drawn at
// full strength.
constexpr float kLineAlpha[kLines] = {1.0f, 0.6f, 0.4f};
constexpr int kChipsX = 630;
} // namespace

// Rows are 22 units apart, and transcriptLineAt tests clicks against the same spacing, so the two
// must be changed together.
void WendraxaEditor::paintTranscript(juce::Graphics& g)
{
    using wnd::theme::withAlpha;
    namespace L = wnd::layout;
    const auto& p = wnd::theme::palette(wnd::theme::currentLook());

    g.setColour(p.textDim);
    g.setFont(fonts->caption);
    g.drawSingleLineText("TRANSCRIPT", L::kHoodTextX, 388);

    const auto answers = processor.answerCount.load(std::memory_order_relaxed);
    if (answers == 0)
    {
        g.setFont(fonts->label);
        g.drawSingleLineText("nothing said yet", L::kHoodTextX, 408);
        return;
    }

    const auto lineFont = fonts->label.withHeight(12.0f);
    // The second condition keeps the answer number at 1 or above: with two answers the rows read
    // numbers 2 and 1, and no third row is tried.
    for (int i = 0; i < kLines && i < answers; ++i)
    {
        wnd::dsp::Plan plan;
        if (!processor.transcript.read(answers - i, plan))
            break; // being rewritten or already newer: no line below it either
        const double alpha = kLineAlpha[i];

        g.setColour(withAlpha(p.text, alpha));
        g.setFont(lineFont);
        g.drawSingleLineText("reply " + juce::String(plan.answer), L::kHoodTextX, 408 + 22 * i);

        g.setFont(fonts->label);
        float x = kChipsX;
        const auto y = static_cast<float>(394 + 22 * i);
        for (const auto& chip : wnd::ui::describe(plan))
        {
            // Widths come from the character count, so a line costs no text measuring.
            const float width = static_cast<float>(chip.text.length()) * 6.8f + 14.0f;
            // A five-character chip is 5 * 6.8 + 14 = 48 units wide. The first chip that would
            // cross the right edge ends the row, so the chips after it are dropped too.
            if (x + width > static_cast<float>(L::kHoodTextRight))
                break;
            g.setColour(withAlpha(chip.colour, 0.18 * alpha));
            g.fillRoundedRectangle({x, y, width, 19.0f}, 9.5f);
            g.setColour(withAlpha(chip.colour, alpha));
            g.drawRoundedRectangle({x + 0.5f, y + 0.5f, std::max(width - 1.0f, 0.0f), 18.0f}, 9.5f, 1.0f);
            g.setColour(withAlpha(p.text, alpha));
            g.drawText(chip.text, juce::Rectangle<float>(x, y, width, 19.0f), juce::Justification::centred, false);
            x += width + 6.0f;
        }
    }
}

// Returns the number of the answer drawn under the point, or 0 when there is none; mouseDown and
// mouseMove both rely on numbers above 0 meaning a hit.
int64_t WendraxaEditor::transcriptLineAt(juce::Point<int> point) const
{
    namespace L = wnd::layout;
    if (!hoodIsOpen() || point.x < L::kHoodTextX || point.x > L::kHoodTextRight)
        return 0;
    int line = -1;
    // The bands touch without overlapping: row 0 covers y 393 to 414, row 1 covers 415 to 436 and
    // row 2 covers 437 to 458.
    for (int i = 0; i < kLines; ++i)
        if (point.y >= 393 + 22 * i && point.y <= 414 + 22 * i)
            line = i;
    if (line < 0)
        return 0;
    const int64_t answer = processor.answerCount.load(std::memory_order_relaxed) - line;
    if (answer <= 0)
        return 0;
    // Slots are reused every kSlots answers, so the slot's sequence number has to match before the
    // answer counts as still held.
    const auto slot = static_cast<int>(answer % wnd::dsp::Transcript::kSlots);
    const bool held = processor.transcript.sequenceOf(slot) == answer && processor.transcript.sequenceOf(slot) == answer;
    return held ? answer : 0;
}
