/*
 * Lays out and paints the page in two halves that have to agree. resized() places the strips
 * through DeckStrips and stacks the two knobs between them, while paint() draws the panel, badge
 * and version text behind those knobs from its own fixed coordinates. Changing the margin or strip
 * width therefore means changing both.
 */
#include "brevinox/editor/ProPage.h"

#include "brevinox/editor/BrevinoxLookAndFeel.h"
#include "brevinox/editor/DeckStrips.h"
#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/VersionText.h"

namespace brevinox
{
namespace
{
constexpr int margin = 14;
constexpr int stripWidth = 380;
constexpr int knobWidth = 96;
constexpr int knobHeight = 110;
} // namespace

ProPage::ProPage (juce::AudioProcessorValueTreeState& state)
    : deckA (state, 'a', palette::accentA, "DECK A", "Signal"),
      deckB (state, 'b', palette::accentB, "DECK B", "Double"),
      spread (state, "spread", "Spread", palette::accentM),
      output (state, "output", "Output", palette::accentM)
{
    // The list's type is spelled out because the pointers are of two types, which a bare braced
    // list could not deduce.
    for (auto* child : std::initializer_list<juce::Component*> { &deckA, &deckB, &spread, &output })
        addAndMakeVisible (child);
}

void ProPage::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // 408 is margin + stripWidth + margin (14 + 380 + 14) and 816 is twice that, so a page 940
    // wide leaves a panel 124 wide.
    const auto R = drawPanel (g, { 408.0f, 14.0f, w - 816.0f, h - 28.0f }, palette::accentM, "MASTER", {}, true);

    // The badge: Deck A plus Deck B.
    const juce::Rectangle<float> badge (R.getX() + 14.0f, R.getY() + 16.0f, juce::jmax (R.getWidth() - 28.0f, 0.0f),
                                        juce::jmin (juce::jmax (R.getHeight() - 16.0f, 0.0f), 70.0f));
    const float chipY = badge.getY() + badge.getHeight() / 2.0f - 13.0f;
    const juce::Rectangle<float> chipA (badge.getX(), chipY, 26.0f, 26.0f);
    const juce::Rectangle<float> chipB (badge.getRight() - 26.0f, chipY, 26.0f, 26.0f);

    g.setFont (uiFont (12.0f, true));
    g.setColour (palette::accentA);
    g.fillEllipse (chipA);
    g.setColour (palette::accentB);
    g.fillEllipse (chipB);
    g.setColour (palette::cream);
    g.drawText ("A", chipA, juce::Justification::centred, false);
    g.drawText ("B", chipB, juce::Justification::centred, false);

    g.setColour (palette::ink);
    g.setFont (uiFont (18.0f, true));
    g.drawText ("+", badge, juce::Justification::centred, false);

    const float f = juce::jmin (R.getHeight(), 40.0f);
    g.setColour (palette::inkSoft);
    g.setFont (uiFont (10.0f, false));
    g.drawFittedText ("Caskerel\n" + versionText, juce::Rectangle<float> (R.getX(), R.getBottom() - f, R.getWidth(), f).toNearestInt(),
                      juce::Justification::centred, 2);
}

void ProPage::resized()
{
    const auto strips = DeckStrips::place (*this, deckA, deckB, stripWidth);
    const int W = strips.innerWidth;
    const int H = strips.innerHeight;
    const int a = strips.widthA;
    const int b = strips.widthB;

    // The knobs are centred in the column between the strips, each on its own row.
    const int C = W - a - b - 2 * margin;
    // With W at 912 and both strips at 380, C is 124 and x is 380 + 28 + 14 = 422, so the knob's
    // centre is at 470, half of 940.
    const int x = a + 2 * margin + (juce::jmax (C, 0) - knobWidth) / 2;

    const int r1 = juce::jmin (H, 130); // the panel's band and the badge
    const int r2 = juce::jmin (H - r1, knobHeight);
    // A short row does not shrink the knob: at H = 200, r2 is 70 and the 110 high knob moves up 20
    // to stay centred on its row.
    spread.setBounds (x, margin + r1 - (knobHeight - r2) / 2, knobWidth, knobHeight);

    const int rest = H - r1 - r2;
    const int gap = juce::jmin (rest, 14);
    const int r3 = juce::jmin (rest - gap, knobHeight);
    output.setBounds (x, margin + r1 + r2 + gap - (knobHeight - r3) / 2, knobWidth, knobHeight);
}
} // namespace brevinox
