/*
 * Builds one deck's strip and ties its controls to that deck's parameters. The constructor forms
 * each parameter ID from the deck letter and a suffix, creates the knobs from two tables and
 * attaches the buttons. The layout then hands out the height from top to bottom, and painting
 * takes the divider's position from the laid-out knobs.
 */
#include "tapedeck/widgets/DeckPanel.h"

#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Palette.h"

namespace
{
// For deck 'l' and the suffix "delay" this gives "l_delay".
juce::String parameterId (char deck, const char* suffix)
{
    return juce::String::charToString ((juce::juce_wchar) deck) + "_" + suffix;
}

// The shape selector needs a reference, so the state must already hold the deck's shape parameter.
// The assertion checks this in debug builds only.
juce::RangedAudioParameter& shapeParameter (juce::AudioProcessorValueTreeState& state, char deck)
{
    auto* parameter = state.getParameter (parameterId (deck, "shape"));
    jassert (parameter != nullptr);
    return *parameter;
}

struct KnobControl
{
    const char* suffix;
    const char* caption;
};

// The order of the entries is the order on screen from left to right, and each suffix must match a
// parameter ID of the state.
constexpr KnobControl topRow[] = { { "delay", "Delay" }, { "rate", "Osc Rate" }, { "depth", "Osc Depth" },
                                { "wow", "Wow" }, { "flutter", "Flutter" } };
constexpr KnobControl bottomRow[] = { { "drive", "Drive" }, { "lowcut", "Low Cut" }, { "highcut", "High Cut" },
                                   { "level", "Level" }, { "pan", "Pan" } };

// Sizes in pixels. A strip shows everything at full height from 44 + 112 + 8 + 104 + 8 + 104 + 44
// = 424 upwards.
constexpr int inset = 12;
constexpr int reelTop = 44;
constexpr int reelHeight = 112;
constexpr int rowGap = 8;
constexpr int knobRowHeight = 104;
constexpr int buttonSpace = 44;
constexpr int buttonHeight = 30;
constexpr int phaseWidth = 110;
constexpr int buttonGap = 10;
constexpr int muteWidth = 90;
constexpr int shapeWidth = 126;

// Lays a row of knobs left to right from x = 12, each iw / n wide while the row has room.
void layOutRow (juce::OwnedArray<Knob>& knobs, int y, int innerWidth, int height)
{
    // The row must not be empty, as its size is the divisor. The division drops the remainder: 303
    // pixels for five knobs gives 60 each and leaves 3 free at the right.
    const int each = innerWidth / knobs.size();
    int x = 0;
    for (auto* knob : knobs)
    {
        const int width = juce::jmin (innerWidth - x, each);
        knob->setBounds (inset + x, y, width, height);
        x += width;
    }
}
} // namespace

DeckPanel::DeckPanel (juce::AudioProcessorValueTreeState& state, char deck, juce::Colour colour_, juce::String title_,
                      juce::String subtitle_)
    : reel (colour_),
      colour (colour_),
      title (std::move (title_)),
      subtitle (std::move (subtitle_)),
      phaseButton (juce::String::fromUTF8 ("\xc3\x98  Phase")),
      muteButton ("Mute"),
      shapeSelector (shapeParameter (state, deck), colour_, false, nullptr)
{
    addAndMakeVisible (reel);

    // The OwnedArray owns each new knob and add returns the pointer, which is passed straight on
    // to be shown.
    for (const auto& control : topRow)
        addAndMakeVisible (topKnobs.add (new Knob (state, parameterId (deck, control.suffix), control.caption, colour)));
    for (const auto& control : bottomRow)
        addAndMakeVisible (bottomKnobs.add (new Knob (state, parameterId (deck, control.suffix), control.caption, colour)));

    for (auto* button : { &phaseButton, &muteButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::ToggleButton::tickColourId, colour);
        addAndMakeVisible (button);
    }

    // The attachments refer to the buttons and are declared after them in the class, so they are
    // destroyed first; keep that order.
    phaseAttachment = std::make_unique<cskl::ButtonAttachment> (
        state, parameterId (deck, "invert"), phaseButton);
    muteAttachment = std::make_unique<cskl::ButtonAttachment> (
        state, parameterId (deck, "mute"), muteButton);

    addAndMakeVisible (shapeSelector);
}

void DeckPanel::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), colour, title, subtitle, false);

    // Between the two knob rows, following the first row wherever the strip's height puts it.
    const float y = (float) (topKnobs[0]->getBottom() + 4);
    // At full height the 4 pixels put the line in the middle of the 8-pixel gap between the rows.
    g.setColour (palette::ink.withAlpha ((juce::uint8) 0x1f));
    g.drawLine (14.0f, y, (float) getWidth() - 14.0f, y, 1.0f);
}

void DeckPanel::resized()
{
    const int w = juce::jmax (getWidth(), 0);
    const int h = juce::jmax (getHeight(), 0);
    const int iw = juce::jmax (w - 2 * inset, 0);

    const int top = juce::jmin (h, reelTop);
    reel.setBounds (inset, top, iw, juce::jmin (h - top, reelHeight));

    int y = reel.getBottom();
    // Returns where a slice starts and moves y past it, granting no more than is left. With h =
    // 300 the second knob row starts at 276 and gets 24 pixels instead of 104; later slices would
    // get 0.
    const auto take = [&y, h] (int wanted)
    {
        const int amount = juce::jmin (h - y, wanted);
        const int start = y;
        y += amount;
        return start;
    };

    take (rowGap);
    const int topRowY = take (knobRowHeight);
    // The difference is the height actually granted, which can be less than knobRowHeight.
    layOutRow (topKnobs, topRowY, iw, y - topRowY);
    take (rowGap);
    const int bottomRowY = take (knobRowHeight);
    layOutRow (bottomKnobs, bottomRowY, iw, y - bottomRowY);

    // The button row is centred in the first 44 pixels below the knobs.
    const int buttonTop = y + (juce::jmin (h - y, buttonSpace) - buttonHeight) / 2;
    // Width is granted in the order phase, gap, mute, shape, so the shape selector shrinks first.
    // An inner width of 336 fits all four exactly (110 + 10 + 90 + 126); at 300 the selector gets
    // 90.
    const int phase = juce::jmin (iw, phaseWidth);
    const int gap = juce::jmin (iw - phase, buttonGap);
    const int mute = juce::jmin (iw - phase - gap, muteWidth);
    const int shape = juce::jmin (iw - phase - gap - mute, shapeWidth);
    phaseButton.setBounds (inset, buttonTop, phase, buttonHeight);
    muteButton.setBounds (phase + gap + inset, buttonTop, mute, buttonHeight);
    // The selector is set against the right edge, so spare width opens up between it and the mute
    // button.
    shapeSelector.setBounds (iw - shape + inset, buttonTop, shape, buttonHeight);
}
