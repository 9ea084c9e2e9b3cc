/*
 * Builds one transformation row and keeps its look in step with the processor's mute and solo
 * flags. The toggles' callbacks work on those flags directly, while the slider and chips are built
 * on parameters of the owner's tree. refresh() must be called to pick up a flag change: it stores
 * whether the row takes part in active and fades the child controls, and paint() fades the row's
 * own drawing from the same field.
 */
#include "wendraxa/editor/TransformRow.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/engine/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace wnd::ui
{
namespace
{
constexpr float kFaded = 0.4f;

juce::Colour faded(juce::Colour colour, float a)
{
    // Scales the colour's own alpha instead of replacing it: at 0.4, an opaque 255 becomes 102 and
    // a half-transparent 128 becomes 51.
    const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * a)));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

// Flips one flag: a read, then a store of the opposite (only the message thread writes them).
void flip(std::atomic<bool>& flag)
{
    flag.store(!flag.load());
}
} // namespace

juce::Colour TransformRow::colourOf(int index)
{
    switch (index)
    {
    case 0: return theme::colour::shuffle;
    case 1: return theme::colour::reverse;
    case 2: return theme::colour::pitch;
    case 3: return theme::colour::stretch;
    default: return theme::colour::shape;
    }
}

// Members are initialised in declaration order, so processor, index and colour must stay declared
// ahead of the toggles and the slider; weightSlider takes colour while it is being built.
TransformRow::TransformRow(WendraxaProcessor& owner, int row, const juce::String& name, const juce::String& what,
                           const char* key, const juce::String& group, std::vector<ChipSpec> options)
    : processor(owner), index(row), title(name), description(what), groupLabel(group), colour(colourOf(row)),
      muteToggle("M", [this] { return processor.mute[index].load(); }, [this] { flip(processor.mute[index]); }),
      soloToggle("S", [this] { return processor.solo[index].load(); }, [this] { flip(processor.solo[index]); }),
      weightSlider(owner.parameters, key, "WEIGHT", colour)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    tips::tag(*this, juce::String("row.") + key);
    tips::tag(muteToggle, "mute");
    tips::tag(soloToggle, "solo");
    addAndMakeVisible(muteToggle);
    addAndMakeVisible(soloToggle);
    addAndMakeVisible(weightSlider);
    for (const auto& option : options)
    {
        chips.push_back(std::make_unique<ParamChip>(owner.parameters, option.id, option.label, colour));
        addAndMakeVisible(*chips.back());
    }
}

TransformRow::~TransformRow()
{
    while (!chips.empty())
        chips.pop_back();
}

void TransformRow::refresh()
{
    bool anySolo = false;
    for (const auto& flag : processor.solo)
        anySolo = anySolo || flag.load();
    // One solo on any row takes over: a row then counts only if it is soloed itself, even when it
    // is also muted. With no solo, mute alone decides.
    const bool shouldBeActive = anySolo ? processor.solo[index].load() : !processor.mute[index].load();
    if (shouldBeActive != active)
    {
        active = shouldBeActive;
        const float alpha = active ? 1.0f : kFaded;
        weightSlider.setAlpha(alpha);
        for (auto& chip : chips)
            chip->setAlpha(alpha);
        repaint();
    }
    // Repainted on every call, because a flag can change while active does not, such as muting a
    // row while another one is soloed.
    muteToggle.repaint();
    soloToggle.repaint();
}

void TransformRow::resized()
{
    muteToggle.setBounds(186, 6, 17, 17);
    soloToggle.setBounds(186, 27, 17, 17);
    weightSlider.setBounds(221, 6, 142, 48);
    int x = 378;
    for (auto& chip : chips)
    {
        // Seven pixels a character plus 14 of padding: a five-letter label gets 49, and the next
        // chip starts 54 further right.
        const int width = 7 * chip->chipText.length() + 14;
        chip->setBounds(x, 22, width, 22);
        x += width + 5;
    }
}

void TransformRow::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const float a = active ? 1.0f : kFaded;

    if (getWidth() > 0)
    {
        g.setColour(p.line);
        g.fillRect(0, 0, getWidth(), 1);
        g.fillRect(0, getHeight() - 1, getWidth(), 1);
    }

    g.setColour(faded(colour, a));
    g.fillRect(0, 0, 4, getHeight());

    g.setColour(faded(p.text, a));
    g.setFont(fonts->rowTitle.withHeight(20.0f));
    g.drawSingleLineText(title, 18, 27);

    g.setColour(faded(p.textDim, a));
    g.setFont(fonts->caption.withHeight(9.0f));
    g.drawSingleLineText(description.toUpperCase(), 18, 42);

    if (groupLabel.isNotEmpty())
    {
        g.setFont(fonts->caption);
        g.drawSingleLineText(groupLabel, 378, 15);
    }
}
} // namespace wnd::ui
