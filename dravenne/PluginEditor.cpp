/*
 * Runs the plug-in window: it builds the controls, lays them out in a fixed 760 x 438 coordinate
 * space and zooms that space through one transform on the surface. A 30 Hz timer pulls the levels
 * the processor publishes into the meters and compares the current sound with the loaded one to
 * keep the preset name and its changed mark up to date. The window size is read from the settings
 * file on opening, and a choice in the help menu goes through setWindowScale, which limits, stores
 * and applies it.
 */
#include "dravenne/PluginEditor.h"

#include "common/FiniteNumber.h"
#include "common/ProductVersion.h"
#include "common/UserFolders.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/Palette.h"

#include <cmath>

namespace
{
const char* const windowSizeKey = "windowSize";
constexpr int manualId = 1;
// Menu results carry the percentage on top of this base, so 125 % is 1125; that keeps them clear
// of manualId and of 0, which a dismissed menu returns.
constexpr int windowSizeIdBase = 1000;
constexpr int windowSizes[] = { 75, 100, 125, 150, 200 };

float limitedScale (float value)
{
    // The non-finite check has to come first, because a NaN fails both comparisons in jlimit and
    // would pass through unchanged.
    return juce::jlimit (0.75f, 2.0f, cskl::finiteOr (value, 1.0f));
}

// Nearest integer with halves to even, from the float product in double precision.
int scaledSize (int size, float scale)
{
    return (int) std::nearbyint ((double) ((float) size * scale));
}

// "v" and the product's version, without a trailing ".0" when it is longer than two characters.
const juce::String versionText = "v" + cskl::shownVersion();

// One panel: shadow, cream body and a coloured header with its title; returns the body below it.
juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent,
                                  const juce::String& title)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f), 10.0f);
    g.setColour (dvn::palette::panel);
    g.fillRoundedRectangle (area, 10.0f);

    const float hh = juce::jmin (area.getHeight(), 36.0f);
    juce::Path header;
    header.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), hh, 10.0f, 10.0f, true, true, false, false);
    g.setColour (accent);
    g.fillPath (header);

    g.setColour (dvn::palette::cream);
    g.setFont (dvn::uiFont (13.0f, true).withExtraKerningFactor (0.16f));
    g.drawText (title, juce::Rectangle<float> (area.getX() + 16.0f, area.getY(), juce::jmax (area.getWidth() - 32.0f, 0.0f), hh),
                juce::Justification::centredLeft, true);
    return { area.getX(), area.getY() + hh, area.getWidth(), area.getHeight() - hh };
}
} // namespace

DravenneEditor::DravenneEditor (DravenneProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    using namespace dvn;
    surface.painter = [this] (juce::Graphics& g) { paintBackground (g); };
    surface.setOpaque (true);
    addAndMakeVisible (surface);

    for (const auto& place : layout::knobs)
    {
        auto* knob = knobs.add (new Knob (processor.parameters, place.id, place.caption,
                                          place.primary ? palette::rust : palette::teal, 82, place.mixId, true));
        surface.addAndMakeVisible (knob);
    }
    outputKnob = std::make_unique<Knob> (processor.parameters, "output", "OUTPUT", palette::brass, 74, juce::String(), false);
    surface.addAndMakeVisible (*outputKnob);
    surface.addAndMakeVisible (vuMeter);
    surface.addAndMakeVisible (grMeter);

    for (juce::Button* button : { static_cast<juce::Button*> (&previousButton), static_cast<juce::Button*> (&nextButton),
                                  static_cast<juce::Button*> (&saveButton), static_cast<juce::Button*> (&helpButton),
                                  static_cast<juce::Button*> (&presetNameButton) })
    {
        surface.addAndMakeVisible (*button);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    previousButton.onClick = [this] { processor.stepPreset (-1); refreshPresetName(); };
    nextButton.onClick = [this] { processor.stepPreset (1); refreshPresetName(); };
    helpButton.onClick = [this] { showHelpMenu(); };
    presetNameButton.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { showSavePresetDialog(); };

    surface.addChildComponent (dialog);
    refreshPresetName();

    setLookAndFeel (&lookAndFeel);
    surface.setBounds (0, 0, layout::surfaceWidth, layout::surfaceHeight);

    {
        // Text that is not a number reads as 0 (the smallest size); a non-finite number as 1.
        const auto settings = cskl::openSettings (settingsOptions());
        scale = limitedScale ((float) settings->getDoubleValue (windowSizeKey, 1.0));
    }
    // Must follow the creation of the controls: setSize calls resized() at once, and that
    // dereferences outputKnob and places the knobs.
    applyScale();
    startTimerHz (30);
}

DravenneEditor::~DravenneEditor()
{
    // lookAndFeel is a member and is destroyed before the base component, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
}

juce::PropertiesFile::Options DravenneEditor::settingsOptions()
{
    return cskl::settingsOptions ("Dravenne");
}

void DravenneEditor::applyScale()
{
    const int w = scaledSize (dvn::layout::surfaceWidth, scale);
    const int h = scaledSize (dvn::layout::surfaceHeight, scale);
    // setSize does not call resized() when the size is unchanged, yet a slightly different scale
    // can round to the same pixels and still needs its transform set.
    if (getWidth() == w && getHeight() == h)
        resized();
    else
        setSize (w, h);
}

void DravenneEditor::paint (juce::Graphics& g)
{
    g.fillAll (dvn::palette::page);
}

void DravenneEditor::resized()
{
    surface.setTransform (juce::AffineTransform::scale (scale));
    surface.setBounds (0, 0, dvn::layout::surfaceWidth, dvn::layout::surfaceHeight);

    for (int i = 0; i < knobs.size(); ++i)
    {
        const auto& place = dvn::layout::knobs[i];
        const int m = 8;
        // cy lies 67 below the top edge, with a margin of 8 above and below a 120 high area: TONE
        // at (145, 189) gets x 75, y 122 and a height of 136.
        knobs[i]->setBounds (juce::roundToInt (place.cx) - 70, juce::roundToInt (place.cy) - m - 59, 140, 2 * m + 120);
    }
    outputKnob->setBounds (562, 306, 140, 112);
    vuMeter.setBounds (dvn::layout::vuMeter);
    grMeter.setBounds (dvn::layout::grMeter);
    helpButton.setBounds (710, 16, 32, 32);
    saveButton.setBounds (670, 16, 32, 32);
    nextButton.setBounds (630, 16, 32, 32);
    presetNameButton.setBounds (422, 16, 200, 32);
    previousButton.setBounds (382, 16, 32, 32);
    dialog.setBounds (surface.getLocalBounds());
}

void DravenneEditor::paintBackground (juce::Graphics& g)
{
    using namespace dvn;
    g.fillAll (palette::page);
    g.setColour (palette::header);
    g.fillRect (0, 0, 760, 64);
    g.setColour (juce::Colours::black);
    g.fillRect (0, 63, 760, 1);

    g.setColour (palette::cream);
    g.setFont (uiFont (24.0f, true).withExtraKerningFactor (0.26f));
    g.drawText ("DRAVENNE", juce::Rectangle<float> (22.0f, 14.0f, 300.0f, 26.0f), juce::Justification::centredLeft, true);
    g.setColour (palette::headText);
    g.setFont (uiFont (10.0f, false).withExtraKerningFactor (0.16f));
    g.drawText ("CASKEREL" + palette::dot + "VESSARIN" + palette::dot + versionText,
                juce::Rectangle<float> (22.0f, 41.0f, 300.0f, 12.0f), juce::Justification::centredLeft, true);

    const auto body = drawPanel (g, layout::polish.toFloat(), palette::rust, "POLISH");
    g.setColour (palette::rule);
    // The line falls at y 266, between the upper knob row, which ends at 258, and the lower one,
    // which starts at 272.
    g.fillRect (juce::Rectangle<float> (body.getX() + 16.0f, (float) layout::polish.getY() + 186.0f, body.getWidth() - 32.0f, 1.0f));
    drawPanel (g, layout::out.toFloat(), palette::brass, "OUT");
}

void DravenneEditor::timerCallback()
{
    const float x = -processor.gainReductionDb.load();
    // Fast rise, slow fall: from rest, a steady 10 dB moves the smoothed value to 6 and then 8.4,
    // while a fall closes just 0.22 of the gap per tick.
    grSmoothed += (x - grSmoothed) * (x > grSmoothed ? 0.6f : 0.22f);

    const float p = processor.meterLevel.load();
    // meterLevel is a mean square, hence 10 rather than 20 times the logarithm; the offset makes a
    // power of 0.01 (-20 dB) read -2. The test keeps log10 away from 0, and silence reads -60.
    const float level = juce::jmax (p > 1e-10f ? 10.0f * std::log10 (p) + 18.0f : -60.0f, -60.0f);
    vuSmoothed += (level - vuSmoothed) * 0.32f;

    const float g = juce::jlimit (0.0f, 20.0f, grSmoothed);
    // Compared with the value last drawn, not the previous tick, so small changes add up until
    // they reach 0.02 and a still meter costs no repaint.
    if (std::abs (g - grMeter.value) >= 0.02f)
    {
        grMeter.value = g;
        grMeter.repaint();
    }
    if (std::abs (vuSmoothed - vuMeter.value) >= 0.02f)
    {
        vuMeter.value = vuSmoothed;
        vuMeter.repaint();
    }

    // About 7.5 times a second, which catches preset and parameter changes made without going
    // through this window.
    if (++ticks % 4 == 0)
        refreshPresetName();
}

void DravenneEditor::refreshPresetName()
{
    const int program = processor.getCurrentPresetIndex();
    const juce::String category =
        program >= 0 && program < dvnpresets::count ? juce::String (dvnpresets::factory()[(size_t) program].category) : juce::String();
    const auto name = processor.getPresetName();
    const auto sound = processor.currentSound();
    const auto loaded = processor.getLoadedSound();
    bool modified = false;
    // The tolerance is well below the parameters' step of 1, so a single step counts as a change
    // while rounding noise does not. The output level is not in the sound, so moving it leaves the
    // mark alone.
    for (size_t i = 0; i < sound.size(); ++i)
        modified = modified || std::abs (sound[i] - loaded[i]) > 0.25f;

    if (category != presetNameButton.category || name != presetNameButton.name || modified != presetNameButton.modified)
    {
        presetNameButton.category = category;
        presetNameButton.name = name;
        presetNameButton.modified = modified;
        presetNameButton.repaint();
    }
}

juce::PopupMenu DravenneEditor::createHelpMenu() const
{
    juce::PopupMenu sizes;
    // The tick allows a difference below one percentage point instead of comparing floats exactly;
    // a stored scale between the listed sizes, such as 1.1, ticks none.
    for (const int percent : windowSizes)
        sizes.addItem (windowSizeIdBase + percent, juce::String (percent) + " %", true,
                       std::abs (scale * 100.0f - (float) percent) < 1.0f);

    juce::PopupMenu menu;
    menu.addSubMenu ("Window Size", sizes);
    menu.addItem (manualId, "Manual", true, false);
    return menu;
}

void DravenneEditor::showHelpMenu()
{
    // The menu answers later, when the editor may already be closed; the safe pointer then reads
    // null and the result is dropped.
    juce::Component::SafePointer<DravenneEditor> safe (this);
    createHelpMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&helpButton).withParentComponent (&surface),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleHelpResult (result);
                        });
}

void DravenneEditor::handleHelpResult (int result)
{
    if (result == manualId)
        openManual();
    else if (result >= windowSizeIdBase + 1)
        setWindowScale ((float) (result - windowSizeIdBase) / 100.0f);
}

void DravenneEditor::setWindowScale (float newScale)
{
    scale = limitedScale (newScale);
    {
        // Closing the file writes it at once, and only when the value changed.
        const auto settings = cskl::openSettings (settingsOptions());
        // Stores the limited value, so the next window to open starts at the size applied here.
        settings->setValue (windowSizeKey, (double) scale);
    }
    applyScale();
}
