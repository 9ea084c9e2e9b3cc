#include "brevinox/editor/PluginEditor.h"

#include "tapedeck/widgets/HelpMenu.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/VersionText.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour windowBody { 0xff3a352f };
} // namespace

BrevinoxEditor::BrevinoxEditor (BrevinoxProcessor& p)
    : juce::AudioProcessorEditor (p),
      proc (p),
      easyPage (p),
      proPage (p.getParameterTree())
{
    surface.painter = [this] (juce::Graphics& g) { paintBackground (g); };
    surface.setOpaque (true);
    addAndMakeVisible (surface);
    surface.addChildComponent (easyPage);
    surface.addChildComponent (proPage);

    modeSwitch.onChange = [this] (bool easy) { switchMode (easy); };
    surface.addAndMakeVisible (modeSwitch);

    presetBox.setTextWhenNothingSelected ("(custom)");
    presetBox.onChange = [this] { presets.boxChanged(); };
    surface.addAndMakeVisible (presetBox);

    randomButton.onClick = [this] { randomButtonClicked(); };
    surface.addAndMakeVisible (randomButton);
    previousButton.onClick = [this] { presets.step (-1); };
    nextButton.onClick = [this] { presets.step (+1); };
    surface.addAndMakeVisible (previousButton);
    surface.addAndMakeVisible (nextButton);
    helpButton.onClick = [this] { showHelpMenu(); };
    helpButton.setTooltip ("Window size and manual");
    surface.addAndMakeVisible (helpButton);

    presets.rebuild();

    showPage (proc.easyRefs.isEasy());

    surface.addChildComponent (presetDialog); // last, so it lies over everything when shown

    setLookAndFeel (&lookAndFeel);
    surface.setBounds (0, 0, surfaceWidth, surfaceHeight);
    scale = helpMenu::readScale (settingsOptions());
    applyScale();
    startTimerHz (30);
}

BrevinoxEditor::~BrevinoxEditor()
{
    stopTimer();
    closeOpenMenus();
    setLookAndFeel (nullptr);
}

void BrevinoxEditor::closeOpenMenus()
{
    // Pop-up menus open inside the surface (the preset menu, the help menu) are the framework's
    // windows: they let go of the looks they draw with and close before those looks go.
    const juce::Component* const own[] = { &tooltips,  &easyPage,   &proPage,      &modeSwitch, &presetBox,
                                           &previousButton, &nextButton, &randomButton, &helpButton, &presetDialog };
    for (auto* child : juce::Array<juce::Component*> (surface.getChildren().begin(), surface.getNumChildComponents()))
    {
        if (std::find (std::begin (own), std::end (own), child) != std::end (own))
            continue;
        child->setLookAndFeel (nullptr);
        if (child->isCurrentlyModal (false))
            child->exitModalState (0);
    }
}

void BrevinoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (windowBody); // shows only in a rounding gap at the edge
}

void BrevinoxEditor::resized()
{
    surface.setBounds (0, 0, surfaceWidth, surfaceHeight);
    surface.setTransform (juce::AffineTransform::scale (scale));

    modeSwitch.setBounds (400, 17, 140, 30);

    // The preset controls line up from the right end of the header, centred in its height.
    auto row = juce::Rectangle<int> (20, 0, juce::jmax (surfaceWidth - 40, 0), juce::jmin (surfaceHeight, headerHeight));
    const auto place = [&row] (juce::Component& c, int width, int gapAfter)
    {
        c.setBounds (row.removeFromRight (width).withSizeKeepingCentre (width, 30));
        row.removeFromRight (gapAfter);
    };
    place (helpButton, 30, 8);
    place (randomButton, 30, 8);
    place (nextButton, 30, 4);
    place (presetBox, 220, 4);
    place (previousButton, 30, 0);

    const juce::Rectangle<int> page (0, headerHeight, surfaceWidth, juce::jmax (surfaceHeight - headerHeight, 0));
    easyPage.setBounds (page);
    proPage.setBounds (page);
    presetDialog.setBounds (surface.getLocalBounds());
}

void BrevinoxEditor::timerCallback()
{
    const bool easy = proc.easyRefs.isEasy();
    const auto& readout = proc.readout;

    // A mode changed by the host, a preset or a restored state shows within one tick.
    if (shownPro != (easy ? 0 : 1))
        showPage (easy);

    // Only the visible page's reels turn; the hidden ones keep their angle.
    auto& reelA = easy ? easyPage.deckA.reel : proPage.deckA.reel;
    auto& reelB = easy ? easyPage.deckB.reel : proPage.deckB.reel;
    reelA.advance (readout.tapeSpeed[0].load(), readout.tapeActive[0].load());
    reelB.advance (readout.tapeSpeed[1].load(), readout.tapeActive[1].load());

    if (easy)
    {
        easyPage.offset.follow (readout.headDelayMs[1].load(), readout.tapeActive[1].load());

        // The knob hears "movement" and its own trims, but nothing of "varispeed".
        auto& knob = easyPage.macro;
        const auto deckB = proc.easyRefs.mapDeckB();
        const juce::String key = juce::StringArray { juce::String (knob.movementParameter().getValue(), 4),
                                                     juce::String (deckB.depth, 3), juce::String (deckB.rate, 3),
                                                     juce::String (deckB.depth0, 3), juce::String (deckB.rate0, 3) }
                                     .joinIntoString ("|");
        if (key != knob.lastKey)
        {
            knob.lastKey = key;
            knob.repaint();
        }
    }

    if (presets.isStale())
        presets.refresh();

    // Files added or removed outside the plug-in reach the menu every two seconds.
    if (++tickCount % 60 == 0)
        presets.watchFolder();
}

void BrevinoxEditor::paintBackground (juce::Graphics& g)
{
    const int w = surface.getWidth();
    const int h = surface.getHeight();

    g.fillAll (windowBody);
    g.setColour (palette::header);
    g.fillRect (0, 0, w, juce::jmin (h, headerHeight));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawLine (0.0f, (float) headerHeight, (float) surfaceWidth, (float) headerHeight, 1.0f);

    const juce::Rectangle<int> titleArea (20, 10, w - 40, 30);
    const juce::Rectangle<int> taglineArea (20, 40, w - 40, 18);

    g.setColour (palette::cream);
    g.setFont (brevinox::uiFont (26.0f, true).withExtraKerningFactor (0.22f));
    g.drawText ("BREVINOX", titleArea, juce::Justification::bottomLeft, true);

    g.setColour (palette::cream.withAlpha ((juce::uint8) 0x8c));
    g.setFont (brevinox::uiFont (11.5f, false).withExtraKerningFactor (0.08f));
    g.drawText (juce::String::fromUTF8 ("ARTIFICIAL DOUBLE TRACKING  \xc2\xb7  TAPE ADT  \xc2\xb7  ") + versionText, taglineArea,
                juce::Justification::topLeft, true);
}

void BrevinoxEditor::showPage (bool easy)
{
    shownPro = easy ? 0 : 1;
    easyPage.setVisible (easy);
    proPage.setVisible (! easy);
    if (modeSwitch.easy != easy)
    {
        modeSwitch.easy = easy;
        modeSwitch.repaint();
    }
}

void BrevinoxEditor::randomButtonClicked()
{
    juce::Random random; // seeded randomly
    proc.randomise (random);
    presets.refresh();
}
