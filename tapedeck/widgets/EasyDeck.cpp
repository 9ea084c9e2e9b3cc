/*
 * Builds one deck strip from the deck's letter and the shared parameter tree, then paints and lays
 * it out. The constructor joins the letter to a suffix to name each parameter and binds a knob or
 * toggle button to it, so no code here copies values. resized stacks reel, knob row and buttons
 * from the top, each taking what it needs from the height still left. paint places the hint
 * separately, at the bottom of the area that drawPanel returns, so hintSpace and the stacked
 * heights must be kept in step.
 */
#include "tapedeck/widgets/EasyDeck.h"

#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

namespace
{
juce::String parameterId (char deck, const char* suffix)
{
    // 'l' and "drive" give "l_drive". The letter becomes a String first, because a plain char plus
    // a literal would be pointer arithmetic.
    return juce::String::charToString ((juce::juce_wchar) deck) + "_" + suffix;
}

constexpr int inset = 12;
constexpr int reelTop = 44;
constexpr int reelHeight = 136;
constexpr int knobGap = 12;
constexpr int knobRowHeight = 132;
constexpr int buttonGap = 12;
constexpr int buttonHeight = 30;
constexpr int phaseWidth = 110;
constexpr int muteWidth = 90;
constexpr int buttonPairWidth = 210; // phase, a 10-pixel gap and mute
constexpr int hintSpace = 44;
} // namespace

EasyDeck::EasyDeck (juce::AudioProcessorValueTreeState& state, char deck, juce::Colour colour_, juce::String title_,
                    juce::String subtitle_, juce::String hint_)
    : reel (colour_),
      colour (colour_),
      title (std::move (title_)),
      subtitle (std::move (subtitle_)),
      hint (std::move (hint_)),
      phaseButton (juce::String::fromUTF8 ("\xc3\x98  Phase")),
      muteButton ("Mute")
{
    addAndMakeVisible (reel);

    const std::pair<const char*, const char*> controls[] = { { "drive", "Drive" }, { "level", "Level" }, { "pan", "Pan" } };
    // The array owns the knobs and deletes them; add hands back the pointer for addAndMakeVisible,
    // which takes no ownership.
    for (const auto& [suffix, caption] : controls)
        addAndMakeVisible (knobs.add (new Knob (state, parameterId (deck, suffix), caption, colour)));

    for (auto* button : { &phaseButton, &muteButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::ToggleButton::tickColourId, colour);
        addAndMakeVisible (button);
    }

    // The attachments refer to the buttons, so they must go first: the header declares them after
    // the buttons, and members are destroyed in reverse order.
    phaseAttachment = std::make_unique<cskl::ButtonAttachment> (
        state, parameterId (deck, "invert"), phaseButton);
    muteAttachment = std::make_unique<cskl::ButtonAttachment> (
        state, parameterId (deck, "mute"), muteButton);
}

void EasyDeck::paint (juce::Graphics& g)
{
    const auto area = drawPanel (g, getLocalBounds().toFloat(), colour, title, subtitle, false);

    const float s = juce::jmin (area.getHeight(), (float) hintSpace);
    const juce::Rectangle<float> hintArea (area.getX() + 16.0f, area.getBottom() - s + 4.0f,
                                           juce::jmax (area.getWidth() - 32.0f, 0.0f), juce::jmax (s - 8.0f, 0.0f));
    g.setColour (palette::inkSoft);
    g.setFont (uiFont (11.5f, false));
    g.drawFittedText (hint, hintArea.toNearestInt(), juce::Justification::centred, 2);
}

void EasyDeck::resized()
{
    const int w = juce::jmax (getWidth(), 0);
    const int h = juce::jmax (getHeight(), 0);
    const int iw = juce::jmax (w - 2 * inset, 0);

    const int top = juce::jmin (h, reelTop);
    reel.setBounds (inset, top, iw, juce::jmin (h - top, reelHeight));

    int y = reel.getBottom();
    y += juce::jmin (h - y, knobGap);
    const int rowHeight = juce::jmin (h - y, knobRowHeight);
    // An inner width of 246 gives three 82-pixel knobs; at 247 the spare pixel stays empty on the
    // right.
    const int each = iw / 3;
    int x = 0;
    for (auto* knob : knobs)
    {
        const int width = juce::jmin (iw - x, each);
        knob->setBounds (inset + x, y, width, rowHeight);
        x += width;
    }
    y += rowHeight;

    // The button pair sits 12 pixels below the knobs, moved up by half of what the strip lacks.
    const int gap = juce::jmin (h - y, buttonGap);
    // At a height of 350 the knobs end at 324 and the gap takes 12, so room is 14 and the
    // full-height buttons start at 336 - 8 = 328.
    const int room = juce::jmin (h - y - gap, buttonHeight);
    const int buttonTop = y + gap - (buttonHeight - room) / 2;
    // With iw at 246 this is 18: phase spans 30 to 140 and mute 150 to 240. The 132 below is inset
    // + phaseWidth + 10, so it must change with them.
    const int x0 = (iw - buttonPairWidth) / 2;
    phaseButton.setBounds (x0 + inset, buttonTop, phaseWidth, buttonHeight);
    muteButton.setBounds (x0 + 132, buttonTop, muteWidth, buttonHeight);
}
