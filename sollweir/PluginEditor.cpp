/*
 * Lays out and draws the plug-in window. The constructor hands the processor's engine, preset
 * store and parameter tree to the child components, then sets the size, which triggers the layout
 * in resized(). The picture is built in three layers: paint() draws paper, marks and text, the
 * children draw themselves, and paintOverChildren() lays the grain on top. Colours, fonts and the
 * grain texture come from the shared theme.
 */
#include "sollweir/PluginEditor.h"

#include "sollweir/PluginProcessor.h"

// The initialisers dereference theme, so it must stay declared before look and the controls in the
// class.
SollweirEditor::SollweirEditor (SollweirProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tide (*theme, &p.engine),
      presetStrip (*theme, p.presets, p.state.state),
      rate (*theme, p.state, "rate", "Rate", theme->blue),
      damp (*theme, p.state, "damp", "Damp", theme->blue),
      depth (*theme, p.state, "depth", "Depth", theme->blue),
      lpg (*theme, p.state, "lpg", "LPG", theme->pink),
      mix (*theme, p.state, "mix", "Mix", theme->ink),
      volume (*theme, p.state, "volume", "Volume", theme->ink)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setLookAndFeel (&look);

    addAndMakeVisible (presetStrip);
    presetStrip.onMenu = [this] { showPresetMenu(); };
    addAndMakeVisible (tide);
    for (auto* knob : { &rate, &damp, &depth, &lpg, &mix, &volume })
        addAndMakeVisible (*knob);
    addAndMakeVisible (help);
    help.onClick = [this] { showHelpMenu(); };

    setResizable (false, false);
    // This calls resized() at once, which places the children.
    setSize (520, 700);
}

SollweirEditor::~SollweirEditor()
{
    // look is a member and goes before the base component does, so the component must let go of it
    // first.
    setLookAndFeel (nullptr);
}

void SollweirEditor::resized()
{
    // The knobs stand in three 120-wide columns, 140 apart: 60 to 180, 200 to 320, 340 to 460,
    // which leaves 60 on either side of the 520 width. The second row starts where the first ends,
    // 424 + 116 = 540, and ends at 656, above the footer rule at 666.
    presetStrip.setBounds (130, 90, 260, 26);
    tide.setBounds (120, 128, 280, 280);
    rate.setBounds (60, 424, 120, 116);
    damp.setBounds (200, 424, 120, 116);
    depth.setBounds (340, 424, 120, 116);
    lpg.setBounds (60, 540, 120, 116);
    mix.setBounds (200, 540, 120, 116);
    volume.setBounds (340, 540, 120, 116);
    help.setBounds (462, 28, 28, 28);
}

void SollweirEditor::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (t.paper);

    // Radial, centred at (260, 315) with a radius of about 520 pixels. The extra stop at 0.62
    // keeps the middle 322 pixels or so clear, and the darker paper fades in only beyond that. The
    // uint8 cast picks the 0..255 overload of withAlpha, not the 0..1 one.
    juce::ColourGradient vignette (t.paper.withAlpha (0.0f), w / 2.0f, 0.45f * h, t.paperDeep.withAlpha ((juce::uint8) 0xD9),
                                   w + 40.0f, h + 40.0f, true);
    vignette.addColour (0.62, t.paper.withAlpha (0.0f));
    g.setGradientFill (vignette);
    g.fillAll();

    // Crop marks, crossing 10 pixels in from each corner.
    g.setColour (t.ink.withAlpha ((juce::uint8) 0x73));
    for (const auto corner : { juce::Point<float> (0, 0), { w, 0 }, { 0, h }, { w, h } })
    {
        // The signs point inwards from each corner. At (520, 700) both are -1, so the marks cross
        // at (510, 690).
        const float sx = corner.x < w / 2.0f ? 1.0f : -1.0f, sy = corner.y < h / 2.0f ? 1.0f : -1.0f;
        g.drawLine (corner.x + 10 * sx, corner.y + 2 * sy, corner.x + 10 * sx, corner.y + 14 * sy, 0.8f);
        g.drawLine (corner.x + 2 * sx, corner.y + 10 * sy, corner.x + 14 * sx, corner.y + 10 * sy, 0.8f);
    }

    // Registration target: the pink layer off register, then the ink layer.
    const auto target = [&g] (juce::Point<float> c)
    {
        g.drawEllipse (c.x - 5.0f, c.y - 5.0f, 10.0f, 10.0f, 0.9f);
        g.drawLine (c.x - 9.0f, c.y, c.x + 9.0f, c.y, 0.9f);
        g.drawLine (c.x, c.y - 9.0f, c.x, c.y + 9.0f, 0.9f);
    };
    g.setColour (t.pink.withAlpha ((juce::uint8) 0xB2));
    target (juce::Point<float> (44.0f, 42.0f) + t.misregister);
    g.setColour (t.ink.withAlpha ((juce::uint8) 0xBF));
    target ({ 44.0f, 42.0f });

    g.setFont (t.titleFont);
    g.setColour (t.pink.withAlpha ((juce::uint8) 0xD9));
    // The pink pass sits 2.2 right of and 1.6 below the ink pass and is drawn first, so the ink
    // overlaps it.
    g.drawText ("Sollwyre", juce::Rectangle<float> (2.2f, 17.6f, 520.0f, 50.0f), juce::Justification::centred, false);
    g.setColour (t.ink.withAlpha ((juce::uint8) 0xF0));
    g.drawText ("Sollwyre", juce::Rectangle<float> (0.0f, 16.0f, 520.0f, 50.0f), juce::Justification::centred, false);

    g.setFont (t.captionFont);
    g.setColour (t.blue.withAlpha ((juce::uint8) 0xE6));
    g.drawText ("RANDOM BBD MODULATOR", juce::Rectangle<float> (0.0f, 66.0f, 520.0f, 14.0f), juce::Justification::centred, false);

    g.setColour (t.ink.withAlpha ((juce::uint8) 0x59));
    g.drawLine (40.0f, 666.0f, 480.0f, 666.0f, 0.8f);
    g.setColour (t.inkSoft);
    g.drawText ("CASKEREL", juce::Rectangle<float> (40.0f, 672.0f, 240.0f, 16.0f), juce::Justification::centredLeft, false);
    g.setFont (t.editionFont);
    g.drawText ("No. 1.1", juce::Rectangle<float> (320.0f, 671.0f, 160.0f, 16.0f), juce::Justification::centredRight, false);
}

void SollweirEditor::paintOverChildren (juce::Graphics& g)
{
    // The paper grain over everything, as 512-pixel tiles where the clip reaches.
    const auto& texture = theme->paperTexture;
    const auto clip = g.getClipBounds();
    if (! texture.isValid() || clip.isEmpty())
        return;
    // Integer division rounds the start down to a tile edge: a clip starting at y = 600 begins
    // with the tile at 512. The grid thus stays put whatever part is repainted, and partial
    // repaints join without seams.
    for (int y = (clip.getY() / 512) * 512; y < clip.getBottom(); y += 512)
        for (int x = (clip.getX() / 512) * 512; x < clip.getRight(); x += 512)
            g.drawImageAt (texture, x, y);
}
