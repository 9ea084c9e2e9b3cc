/*
 * Assembles the Easy page from two deck strips and a centre column, wiring the centre knobs and
 * the shape selector to parameters by ID. resized places the strips first, then shares out the
 * width between them and hands out the height row by row. paint draws only the centre panel and
 * works out its place from the strips' current widths, so it depends on resized having run. The
 * same margins appear in both methods and must change together.
 */
#include "tapedeck/widgets/EasyPage.h"

#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Palette.h"

namespace
{
constexpr int margin = 14;
constexpr int stripWidth = 270;
constexpr int columnInset = 12;    // the centre controls keep this far inside the centre panel
constexpr int centreTop = 42;      // room for the panel's band
constexpr int topRowHeight = 198;
constexpr int delayKnobWidth = 128;
constexpr int delayKnobHeight = 170;
constexpr int displayGap = 8;
constexpr int displayHeight = 70;
constexpr int bottomGap = 6;
constexpr int bottomRowHeight = 110;

// The ID must exist in the tree, since the result is dereferenced; the assertion reports a wrong
// one in debug builds only. The reference is to the tree's own parameter, so its address can be
// handed on to the shape selector.
juce::RangedAudioParameter& parameter (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* p = state.getParameter (id);
    jassert (p != nullptr);
    return *p;
}
} // namespace

EasyPage::EasyPage (juce::AudioProcessorValueTreeState& state, const bvx::EasyRefs& easyRefs)
    : tapeL (state, 'l', palette::accentL, "TAPE L", "Left", "Left input through its own tape machine."),
      tapeR (state, 'r', palette::accentR, "TAPE R", "Right", "Right input. Offset makes it run a little differently."),
      tripleKnob (state, easyRefs),
      delayKnob (state, "varispeed", "Delay", palette::accentM),
      offsetKnob (state, "offset", "Offset", palette::accentM),
      dryKnob (state, "s_level", "Dry", palette::accentM),
      outputKnob (state, "output", "Output", palette::accentM),
      shapeSelector (parameter (state, "l_shape"), palette::accentM, true, &parameter (state, "r_shape"))
{
    offsetKnob.slider.setTooltip ("How differently Tape R runs: later and with a faster wobble than Tape L");
    dryKnob.slider.setTooltip ("Level of the dry signal in the centre");

    // The list's type is spelled out because the children's classes differ and no common pointer
    // type could be deduced.
    for (auto* child : std::initializer_list<juce::Component*> { &tapeL, &tapeR, &offsetDisplay, &delayKnob, &tripleKnob,
                                                                  &offsetKnob, &dryKnob, &outputKnob, &shapeSelector })
        addAndMakeVisible (child);
}

void EasyPage::paint (juce::Graphics& g)
{
    // The centre panel fills the space between the strips, 14 pixels from each.
    const int wL = tapeL.getWidth();
    const int wR = tapeR.getWidth();
    // At 1040 wide: 1012 between the margins, less 270 + 14 for each strip, leaves 444, starting
    // at x = 298. Clamping after each step keeps a narrow page from giving a negative width.
    const int w = juce::jmax (juce::jmax (juce::jmax (getWidth() - 2 * margin, 0) - wL - margin, 0) - wR - margin, 0);
    drawPanel (g, juce::Rectangle<int> (wL + 2 * margin, margin, w, juce::jmax (getHeight() - 2 * margin, 0)).toFloat(),
               palette::accentM, juce::String::fromUTF8 ("DELAY  \xc2\xb7  MOTION"), {}, true);
}

void EasyPage::resized()
{
    const int iw = juce::jmax (getWidth() - 2 * margin, 0);
    const int ih = juce::jmax (getHeight() - 2 * margin, 0);

    // The left strip is served first: with iw at 400 it gets its full 270 and the right one the
    // remaining 130.
    tapeL.setBounds (margin, margin, juce::jmin (iw, stripWidth), ih);
    const int wL = tapeL.getWidth();
    const int r = juce::jmin (iw - wL, stripWidth);
    tapeR.setBounds (iw - r + margin, margin, r, ih);
    const int wR = tapeR.getWidth();

    const int x0 = wL + margin + margin + columnInset;
    const int c = juce::jmax (iw - wL - margin, 0) - wR - margin;
    // At full size c is 444 and cw 420, so the centre controls span 310 to 730. Below 25 the two
    // insets would leave nothing, hence zero.
    const int cw = c >= 25 ? c - 2 * columnInset : 0;

    int left = ih;
    // Hands out height from the top and never more than is left, so the calls must stay in row
    // order. At 440 they yield 42, 198, 8, 70, 6 and 110, with 6 to spare; on a shorter page the
    // lower rows shrink first.
    const auto take = [&left] (int wanted)
    {
        const int amount = juce::jmin (left, wanted);
        left -= amount;
        return amount;
    };

    const int t = take (centreTop);
    const int y1 = t + margin;
    const int k = take (topRowHeight);
    const int half = cw / 2;
    delayKnob.setBounds (x0 + (half - delayKnobWidth) / 2, y1, delayKnobWidth, delayKnobHeight);
    tripleKnob.setBounds (x0 + half, y1, cw - half, k);

    const int y2 = y1 + k + take (displayGap);
    const int displayH = take (displayHeight);
    offsetDisplay.setBounds (x0, y2, cw, displayH);

    const int y3 = y2 + displayH + take (bottomGap);
    const int h = take (bottomRowHeight);
    const int q = cw / 4;
    // Two pixels are trimmed on every side, so cells under 5 pixels collapse to zero instead of
    // going negative.
    shapeSelector.setBounds (x0 + 2, y3 + 2, q < 5 ? 0 : q - 4, h < 5 ? 0 : h - 4);

    const int offsetWidth = juce::jmin (cw - q, q);
    offsetKnob.setBounds (x0 + q, y3, offsetWidth, h);
    const int dryWidth = juce::jmin (cw - q - offsetWidth, q);
    dryKnob.setBounds (offsetKnob.getRight(), y3, dryWidth, h);
    // The last knob takes the whole remainder, so pixels lost in cw / 4 end up here: 420 gives
    // four cells of 105, 422 gives 105, 105, 105 and 107.
    outputKnob.setBounds (dryKnob.getRight(), y3, cw - q - offsetWidth - dryWidth, h);
}
