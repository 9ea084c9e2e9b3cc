/*
 * Lays out and connects the Easy page. The constructor ties the knobs and strips to parameters by
 * id, and the macro knob gets its readings from deckBMotion. The offset display has no parameter
 * and waits for the editor's timer to feed it. resized places the strips first, then fits the
 * centre column between them, and paint draws the panel behind that column from the strips'
 * widths.
 */
#include "brevinox/editor/EasyPage.h"

#include "brevinox/PluginProcessor.h"
#include "brevinox/editor/DeckStrips.h"
#include "brevinox/editor/MacroKnob.h"
#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Palette.h"

namespace brevinox
{
namespace
{
constexpr int margin = 14;
constexpr int stripWidth = 270;

juce::RangedAudioParameter& parameter (BrevinoxProcessor& processor, const char* id)
{
    // The id must be one the processor's layout declares, because the result is dereferenced.
    auto* p = processor.getParameterTree().getParameter (id);
    jassert (p != nullptr);
    return *p;
}
} // namespace

EasyPage::EasyPage (BrevinoxProcessor& processor)
    : deckA (processor.getParameterTree(), 'a', palette::accentA, "SIGNAL", "Tape A", "The original. Stays exactly in time."),
      deckB (processor.getParameterTree(), 'b', palette::accentB, "DOUBLE", "Tape B",
             "The ADT machine: runs behind by the Delay time."),
      macro (processor.getParameterTree(), deckBMotion (processor)),
      delay (processor.getParameterTree(), "varispeed", "Delay", palette::accentM),
      output (processor.getParameterTree(), "output", "Output", palette::accentM),
      spread (processor.getParameterTree(), "spread", "Spread", palette::accentM),
      shapeB (parameter (processor, "b_shape"), palette::accentB, true, nullptr)
{
    for (auto* child : std::initializer_list<juce::Component*> { &deckA, &deckB, &offset, &delay, &macro, &output, &spread, &shapeB })
        addAndMakeVisible (child);
}

void EasyPage::paint (juce::Graphics& g)
{
    // The centre panel fills the space between the strips, 14 pixels from each.
    const int a = deckA.getWidth();
    const int b = deckB.getWidth();
    // Takes off one strip and one gap at a time, stopping at zero on a narrow page. At 940 wide:
    // 912 - 270 - 14 - 270 - 14 = 344.
    const int w = juce::jmax (juce::jmax (juce::jmax (getWidth() - 2 * margin, 0) - a - margin, 0) - b - margin, 0);
    drawPanel (g, juce::Rectangle<int> (a + 2 * margin, margin, w, juce::jmax (getHeight() - 2 * margin, 0)).toFloat(),
               palette::accentM, juce::String::fromUTF8 ("DELAY  \xc2\xb7  MOTION"), {}, true);
}

void EasyPage::resized()
{
    const auto strips = DeckStrips::place (*this, deckA, deckB, stripWidth);
    const int W = strips.innerWidth;
    const int H = strips.innerHeight;
    const int a = strips.widthA;
    const int b = strips.widthB;

    // The centre column's content keeps 12 pixels inside the centre panel.
    const int cx = a + 40;
    // The panel's width again, as in paint; 12 pixels off each side leave L, so 344 gives 320.
    const int P = juce::jmax (W - a - margin, 0) - b - margin;
    const int L = juce::jmax (P - 24, 0);

    const int top = juce::jmin (H, 42); // the panel's band
    const int y0 = margin + top;

    // Centres the 128-pixel knob in the column's left half: with L at 320 it starts 16 pixels in.
    delay.setBounds (cx + (L / 2 - 128) / 2, y0, 128, 174);
    const int k = juce::jmin (H - top, 206);
    macro.setBounds (cx + L / 2, y0, L - L / 2, k);

    // From here each row takes what it wants from the height still left, so a short page shrinks
    // the lower rows to nothing instead of giving them negative heights. At 468 high, 192 pixels
    // remain here and 6 are left over at the end.
    int rest = H - top - k;
    const int g1 = juce::jmin (rest, 8);
    rest -= g1;
    const int o = juce::jmin (rest, 62);
    offset.setBounds (cx, y0 + k + g1, L, o);
    rest -= o;

    const int g2 = juce::jmin (rest, 6);
    rest -= g2;
    const int rowY = y0 + k + g1 + o + g2;
    const int rowH = juce::jmin (rest, 110);

    // Thirds round down and the spread knob takes the remainder: 320 splits into 106, 106 and 108.
    const int t = L / 3;
    shapeB.setBounds (cx + 4, rowY + 2, juce::jmax (t - 8, 0), juce::jmax (rowH - 4, 0));
    const int v = juce::jmin (L - t, t);
    output.setBounds (cx + t, rowY, v, rowH);
    spread.setBounds (cx + t + v, rowY, L - t - v, rowH);
}
} // namespace brevinox
