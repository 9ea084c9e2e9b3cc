#include "trevassa/PluginEditor.h"

#include "common/ShownParameterValue.h"
#include "tapedeck/widgets/EditorFrame.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/VersionText.h"


TrevassaEditor::DefaultLookAndFeel::DefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Text drawn from now on resolves its typeface through the new default look.
    juce::Typeface::clearTypefaceCache();
}

TrevassaEditor::DefaultLookAndFeel::~DefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TrevassaEditor::TrevassaEditor (TrevassaProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      easyPage (p.getParameterTree(), p.easyRefs),
      proPage (p.getParameterTree())
{
    surface.painter = [this] (juce::Graphics& g) { paintBackground (g); };
    surface.setOpaque (true);
    addAndMakeVisible (surface);

    surface.addChildComponent (easyPage);
    surface.addChildComponent (proPage);

    modeSwitch.onChange = [this] (bool easy) { modeChanged (easy); };
    surface.addAndMakeVisible (modeSwitch);

    presetLabel.setText ("PRESET", juce::dontSendNotification);
    presetLabel.setFont (uiFont (11.0f, true));
    presetLabel.setColour (juce::Label::textColourId, palette::cream.withAlpha ((juce::uint8) 0xb2));
    presetLabel.setJustificationType (juce::Justification::centredRight);
    surface.addAndMakeVisible (presetLabel);

    presetBox.setTextWhenNothingSelected ("(custom)");
    presetBox.onChange = [this] { presetBoxChanged(); };
    surface.addAndMakeVisible (presetBox);

    randomButton.onClick = [this] { randomButtonClicked(); };
    surface.addAndMakeVisible (randomButton);
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    surface.addAndMakeVisible (previousButton);
    surface.addAndMakeVisible (nextButton);

    helpButton.onClick = [this] { showHelpMenu(); };
    helpButton.setTooltip ("Window size and manual");
    surface.addAndMakeVisible (helpButton);

    // The current program is none after a save, so the host's program display is brought up to date too.
    presets.onSaved = [this] { processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true)); };
    rebuildPresetMenu();

    showPage (processor.easyRefs.mode() < 0.5f);

    surface.addChildComponent (presetDialog); // last, so it lies over everything when shown

    setLookAndFeel (&lookAndFeel);
    surface.setBounds (0, 0, surfaceWidth, surfaceHeight);
    readWindowScale();
    startTimerHz (30);
}

TrevassaEditor::~TrevassaEditor()
{
    stopTimer();
    editorFrame::closeMenus (surface, { &tooltipWindow, &easyPage, &proPage, &modeSwitch, &presetBox, &presetLabel, &previousButton,
                                        &nextButton, &randomButton, &helpButton, &presetDialog });
    setLookAndFeel (nullptr);
}

void TrevassaEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorFrame::body); // shows only in a rounding gap at the edge
}

void TrevassaEditor::resized()
{
    surface.setBounds (0, 0, surfaceWidth, surfaceHeight);
    surface.setTransform (juce::AffineTransform::scale (scale));

    modeSwitch.setBounds (450, 17, 140, 30);

    // The preset controls line up from the right end of the header.
    const int controlHeight = 30;
    auto row = juce::Rectangle<int> (20, (headerHeight - controlHeight) / 2, juce::jmax (surfaceWidth - 40, 0), controlHeight);
    helpButton.setBounds (row.removeFromRight (30));
    row.removeFromRight (8);
    randomButton.setBounds (row.removeFromRight (30));
    row.removeFromRight (8);
    nextButton.setBounds (row.removeFromRight (30));
    row.removeFromRight (4);
    presetBox.setBounds (row.removeFromRight (210));
    row.removeFromRight (4);
    previousButton.setBounds (row.removeFromRight (30));
    presetLabel.setBounds (row.removeFromRight (62));

    const juce::Rectangle<int> page (0, headerHeight, surfaceWidth, juce::jmax (surfaceHeight - headerHeight, 0));
    easyPage.setBounds (page);
    proPage.setBounds (page);
    presetDialog.setBounds (surface.getLocalBounds());
}

void TrevassaEditor::timerCallback()
{
    const bool easy = processor.easyRefs.mode() < 0.5f;
    const auto& readout = processor.readout;

    // A mode changed by the host, a preset or a restored state shows within one tick.
    if (lastMode != (easy ? 0 : 1))
        showPage (easy);

    // Only the visible page's reels turn; the hidden ones keep their angle.
    auto& reelL = easy ? easyPage.tapeL.reel : proPage.tapeL.reel;
    auto& reelR = easy ? easyPage.tapeR.reel : proPage.tapeR.reel;
    reelL.advance (readout.tapeSpeed[0].load(), readout.tapeActive[0].load());
    reelR.advance (readout.tapeSpeed[1].load(), readout.tapeActive[1].load());

    if (easy)
    {
        easyPage.offsetDisplay.follow (readout.headDelayMs[0].load(), readout.tapeActive[0].load(),
                                       readout.headDelayMs[1].load(), readout.tapeActive[1].load());

        // The knob hears "movement" and its own trims, but nothing of the other Easy values.
        auto& knob = easyPage.tripleKnob;
        const auto mapping = processor.easyRefs.readMapping();
        const juce::String key = juce::StringArray { juce::String (cskl::shownValue (knob.movementParameter()), 4),
                                                     juce::String (mapping.depthMsL, 3), juce::String (mapping.rateHzL, 3),
                                                     juce::String (mapping.depthBaseL, 3), juce::String (mapping.rateBaseL, 3),
                                                     juce::String (mapping.depthMsR, 3), juce::String (mapping.rateHzR, 3) }
                                     .joinIntoString ("|");
        if (key != knob.lastKey)
        {
            knob.lastKey = key;
            knob.repaint();
        }
    }

    if (presets.isStale())
        refreshPresetBox();

    // Files added or removed outside the plug-in reach the menu, but never under an open menu.
    if (++tickCount % 60 == 0)
        presets.watchFolder();
}

void TrevassaEditor::paintBackground (juce::Graphics& g)
{
    editorFrame::paintBackground (g, surface.getWidth(), surface.getHeight(), "TREVASSA",
                                  juce::String::fromUTF8 ("TRUE STEREO ADT  \xc2\xb7  TWO TAPES  \xc2\xb7  ") + versionText, uiFont);
}

void TrevassaEditor::showPage (bool easy)
{
    lastMode = easy ? 0 : 1;
    editorFrame::showPage (easy, easyPage, proPage, modeSwitch);
}
