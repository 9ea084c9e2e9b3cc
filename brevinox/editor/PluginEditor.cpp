/*
 * Builds the editor window and keeps it in step with the processor. A surface of fixed size holds
 * the header controls, the two overlaid pages and the preset dialog, and a single transform scales
 * it to the chosen window size. Widgets report user actions through callbacks, while a 30 Hz timer
 * carries state the other way, from the mode and the published readout to the reels, the offset
 * display and the macro knob.
 */
#include "brevinox/editor/PluginEditor.h"

#include "common/ShownParameterValue.h"
#include "tapedeck/widgets/EditorFrame.h"
#include "tapedeck/widgets/HelpMenu.h"
#include "tapedeck/widgets/VersionText.h"

BrevinoxEditor::BrevinoxEditor (BrevinoxProcessor& p)
    : juce::AudioProcessorEditor (p),
      proc (p),
      easyPage (p),
      proPage (p.getParameterTree())
{
    surface.painter = [this] (juce::Graphics& g) { paintBackground (g); };
    // Opaque tells JUCE not to paint what lies behind, so paintBackground has to cover the whole
    // surface.
    surface.setOpaque (true);
    addAndMakeVisible (surface);
    // Both pages start hidden; showPage below reveals the one that matches the mode.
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

    // Set on the editor, so children without a look of their own inherit it.
    setLookAndFeel (&lookAndFeel);
    surface.setBounds (0, 0, surfaceWidth, surfaceHeight);
    // The scale has to be read before applyScale, which sizes the window by it.
    scale = helpMenu::readScale (settingsOptions());
    applyScale();
    // Other timings count these ticks: the preset folder check runs every 60, and the offset
    // display's range closes by a share per tick. A new rate changes both.
    startTimerHz (30);
}

BrevinoxEditor::~BrevinoxEditor()
{
    // The timer stops first so that no tick reaches widgets being taken down. The look is detached
    // last, before the lookAndFeel member is destroyed, because a component must not keep a
    // pointer to a deleted look.
    stopTimer();
    editorFrame::closeMenus (surface, { &tooltips, &easyPage, &proPage, &modeSwitch, &presetBox, &previousButton, &nextButton,
                                        &randomButton, &helpButton, &presetDialog });
    setLookAndFeel (nullptr);
}

void BrevinoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorFrame::body); // shows only in a rounding gap at the edge
}

void BrevinoxEditor::resized()
{
    surface.setBounds (0, 0, surfaceWidth, surfaceHeight);
    // Everything on the surface is laid out in unscaled pixels: at scale 1.5, a child at x 400
    // appears at 600.
    surface.setTransform (juce::AffineTransform::scale (scale));

    modeSwitch.setBounds (400, 17, 140, 30);

    // The preset controls line up from the right end of the header, centred in its height.
    auto row = juce::Rectangle<int> (20, 0, juce::jmax (surfaceWidth - 40, 0), juce::jmin (surfaceHeight, headerHeight));
    // Cuts the width and then the gap off the row's right end, so the order of the calls below
    // runs from right to left. The help button ends 20 pixels from the edge, and the random button
    // ends 38 pixels further in.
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
    // Both reels come from the same page, chosen by the mode read at the top of this tick.
    auto& reelB = easy ? easyPage.deckB.reel : proPage.deckB.reel;
    reelA.advance (readout.tapeSpeed[0].load(), readout.tapeActive[0].load());
    reelB.advance (readout.tapeSpeed[1].load(), readout.tapeActive[1].load());

    if (easy)
    {
        // Index 1 is Deck B in the readout, index 0 Deck A.
        easyPage.offset.follow (readout.headDelayMs[1].load(), readout.tapeActive[1].load());

        // The knob hears "movement" and its own trims, but nothing of "varispeed".
        auto& knob = easyPage.macro;
        // The mapping also takes "varispeed", so turning the Delay knob can change these results
        // without the macro knob being told.
        const auto deckB = proc.easyRefs.mapDeckB();
        // Rounded text serves as the comparison: a depth moving from 2.3451 to 2.3453 stays
        // "2.345" and causes no repaint.
        const juce::String key = juce::StringArray { juce::String (cskl::shownValue (knob.movementParameter()), 4),
                                                     juce::String (deckB.depth, 3), juce::String (deckB.rate, 3),
                                                     juce::String (deckB.depth0, 3), juce::String (deckB.rate0, 3) }
                                     .joinIntoString ("|");
        if (key != knob.lastKey)
        {
            knob.lastKey = key;
            knob.repaint();
        }
    }

    // Checked on each tick, but the refresh runs only when something is out of date.
    if (presets.isStale())
        presets.refresh();

    // Files added or removed outside the plug-in reach the menu every two seconds.
    if (++tickCount % 60 == 0)
        presets.watchFolder();
}

void BrevinoxEditor::paintBackground (juce::Graphics& g)
{
    editorFrame::paintBackground (g, surface.getWidth(), surface.getHeight(), "BREVINOX",
                                  juce::String::fromUTF8 ("ARTIFICIAL DOUBLE TRACKING  \xc2\xb7  TAPE ADT  \xc2\xb7  ") + versionText,
                                  brevinox::uiFont);
}

void BrevinoxEditor::showPage (bool easy)
{
    // Remembers the page on show, so the timer calls this again only when the mode differs.
    // switchMode writes "mode" before coming here, so the next tick agrees with it.
    shownPro = easy ? 0 : 1;
    editorFrame::showPage (easy, easyPage, proPage, modeSwitch);
}

void BrevinoxEditor::randomButtonClicked()
{
    juce::Random random; // seeded randomly
    proc.randomise (random);
    // Refreshes at once, so the new sound's name need not wait for the timer.
    presets.refresh();
}
