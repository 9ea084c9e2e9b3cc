/*
 * Builds the page's controls on the shared parameter state, lays them out and paints the panel
 * behind the middle ones. The layout fixes both strips at the sides, gives the centre the width
 * left over and hands out its height from top to bottom. Painting works out the panel frame
 * separately from the page size and takes the separator's position from the mute button, so it
 * relies on resized having run.
 */
#include "tapedeck/widgets/ProPage.h"

#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/VersionText.h"

namespace
{
constexpr int margin = 14;
constexpr int stripWidth = 380;
constexpr int centreX = 420;      // the centre column starts here whatever the page width
constexpr int centreInset = 840;  // the page width the strips and gaps take
constexpr int centreTop = 92;     // room for the panel's band and the voice legend
constexpr int knobRowHeight = 104;
constexpr int buttonGap = 10;
constexpr int buttonHeight = 30;
constexpr int outputGap = 28;
constexpr int outputWidth = 96;
constexpr int outputHeight = 110;

// The position is the centre of the 24-pixel disc, not its corner.
void drawChip (juce::Graphics& g, float x, float y, juce::Colour colour, const juce::String& letter)
{
    const juce::Rectangle<float> circle (x - 12.0f, y - 12.0f, 24.0f, 24.0f);
    g.setColour (colour);
    g.fillEllipse (circle);
    g.setColour (palette::cream);
    g.setFont (uiFont (11.5f, true));
    g.drawText (letter, circle, juce::Justification::centred, false);
}
} // namespace

ProPage::ProPage (juce::AudioProcessorValueTreeState& state)
    : tapeL (state, 'l', palette::accentL, "TAPE L", "Left input"),
      tapeR (state, 'r', palette::accentR, "TAPE R", "Right input"),
      driveKnob (state, "s_drive", "Drive", palette::accentM),
      levelKnob (state, "s_level", "Level", palette::accentM),
      outputKnob (state, "output", "Output", palette::accentM),
      phaseButton (juce::String::fromUTF8 ("\xc3\x98  Phase")),
      muteButton ("Mute")
{
    for (auto* button : { &phaseButton, &muteButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::ToggleButton::tickColourId, palette::accentM);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &tapeL, &tapeR, &driveKnob, &levelKnob, &outputKnob,
                                                                  &phaseButton, &muteButton })
        addAndMakeVisible (child);

    // The attachments are declared after the buttons, so they are destroyed first and never
    // outlive the control they refer to.
    phaseAttachment = std::make_unique<cskl::ButtonAttachment> (state, "s_invert", phaseButton);
    muteAttachment = std::make_unique<cskl::ButtonAttachment> (state, "s_mute", muteButton);
}

void ProPage::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // 408 is the 14-pixel margin, the 380-pixel strip and another 14. At 1040 x 468 the panel is
    // 1040 - 816 = 224 wide and 440 high.
    const auto area = drawPanel (g, { 408.0f, 14.0f, w - 816.0f, h - 28.0f }, palette::accentM, "SIGNAL", {}, true);
    const float cx = area.getX();
    const float cy = area.getY();
    const float cw = area.getWidth();
    const float ch = area.getHeight();

    // The three voices: L + S + R.
    const float a = juce::jmin (juce::jmax (ch - 12.0f, 0.0f), 40.0f);
    const float y = cy + 12.0f + a / 2.0f;
    const float x0 = cx + 22.0f;
    const float lw = juce::jmax (cw - 44.0f, 0.0f);
    // The outer chips are moved in by their radius of 12, so their edges meet the ends of the
    // legend.
    drawChip (g, x0 + 12.0f, y, palette::accentL, "L");
    drawChip (g, x0 + lw / 2.0f, y, palette::accentM, "S");
    drawChip (g, x0 + lw - 12.0f, y, palette::accentR, "R");

    g.setColour (palette::ink);
    g.setFont (uiFont (16.0f, true));
    // The three chips take 72 pixels and the two plus signs share the rest: with lw = 180 each
    // gets 54, starting at 24 and 102 from x0.
    const float plusWidth = (lw - 72.0f) / 2.0f;
    for (float plusX : { x0 + 24.0f, x0 + lw / 2.0f + 12.0f })
        g.drawText ("+", juce::Rectangle<float> (plusX, y - 10.0f, plusWidth, 20.0f), juce::Justification::centred, false);

    // Following the button keeps the line below the controls when a short page squeezes them.
    const float separatorY = (float) muteButton.getBottom() + 14.0f;
    g.setColour (palette::ink.withAlpha ((juce::uint8) 0x1f));
    g.drawLine (cx + 14.0f, separatorY, cx + cw - 14.0f, separatorY, 1.0f);

    // Anchored to the bottom of the panel's inner area and cut to its height when that is under
    // 40.
    const float footerHeight = juce::jmin (ch, 40.0f);
    g.setColour (palette::inkSoft);
    g.setFont (uiFont (10.0f, false));
    g.drawFittedText ("Caskerel\n" + versionText,
                      juce::Rectangle<float> (cx, cy + ch - footerHeight, cw, footerHeight).toNearestInt(),
                      juce::Justification::centred, 2);
}

void ProPage::resized()
{
    const int w = getWidth();
    const int iw = juce::jmax (w - 2 * margin, 0);
    const int ih = juce::jmax (getHeight() - 2 * margin, 0);

    // The left strip is served first and the right one takes what remains, up to 380. At 1040
    // wide, iw is 1012, so the strips start at 14 and 1012 - 380 + 14 = 646.
    tapeL.setBounds (margin, margin, juce::jmin (iw, stripWidth), ih);
    const int r = juce::jmin (iw - tapeL.getWidth(), stripWidth);
    tapeR.setBounds (iw - r + margin, margin, r, ih);

    const int f = juce::jmax (w - centreInset, 0);
    int left = ih;
    // Hands out height from what is left, down to zero once it is used up, so the order of the
    // calls is the order of priority. At a height of 468, ih = 440, and after 92, 104, 10, 30 and
    // 28 the output knob finds 176 left.
    const auto take = [&left] (int wanted)
    {
        const int amount = juce::jmin (left, wanted);
        left -= amount;
        return amount;
    };

    const int top = take (centreTop);
    const int row = take (knobRowHeight);
    driveKnob.setBounds (centreX, top + margin, f / 2, row);
    // The second knob gets f - f / 2, so an odd width loses no pixel.
    levelKnob.setBounds (centreX + f / 2, top + margin, f - f / 2, row);

    const int buttonY = margin + top + row + take (buttonGap);
    const int bh = take (buttonHeight);
    // Phase takes 55 % of the width for its longer label. With f = 200 it gets 110, the gap 6 and
    // mute 84.
    const int m = 11 * f / 20;
    const int g = juce::jmin (f - m, 6);
    phaseButton.setBounds (centreX, buttonY, m, bh);
    muteButton.setBounds (centreX + m + g, buttonY, f - m - g, bh);

    // The output knob sits below a 28-pixel gap, centred on what is left when that is short.
    const int o = take (outputGap);
    // The knob keeps its full height. With 60 pixels left it moves up by (110 - 60) / 2 = 25; with
    // 110 or more it is not shifted.
    const int outputY = buttonY + bh + o - (outputHeight - juce::jmin (left, outputHeight)) / 2;
    outputKnob.setBounds (centreX + (f - outputWidth) / 2, outputY, outputWidth, outputHeight);
}
