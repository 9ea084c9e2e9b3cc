// The window: its members, where every control sits and what it is wired to, the painted
// background, the scale from the settings file and the mouse gestures that become undo steps.
#include "pellonar/editor/PluginEditor.h"

#include "common/FiniteNumber.h"
#include "common/ShownParameterValue.h"
#include "common/UserFolders.h"
#include "pellonar/editor/HeardSound.h"
#include "pellonar/engine/Law.h"
#include "pellonar/engine/SoundBlend.h"

namespace
{
using namespace pln::theme;

// The id must name a parameter in the tree, because the result is dereferenced directly.
juce::RangedAudioParameter& parameterOf (PellonarProcessor& processor, const char* id)
{
    return *processor.tree.getParameter (id);
}

// Heard values are shown only while the other sound is audible at the fader's shown position.
float heardField (const PellonarEditor& editor, float pln::Settings::*field)
{
    // NaN is the answer for "no separate heard value", returned when there is no other sound or it
    // has no share at the current position.
    const auto& processor = editor.processor;
    if (! processor.hasOther)
        return std::numeric_limits<float>::quiet_NaN();
    // p becomes the share of the sound not being edited. With the fader at 0.8 and slot 1 active,
    // the other sound is A and its share is 0.2.
    float p = editor.shownPosition();
    if (processor.presets.getSlot() == 1)
        p = 1.0f - p;
    // Written as a negation so that NaN takes this way out too.
    if (! (p > 0.0f))
        return std::numeric_limits<float>::quiet_NaN();
    // blend needs somewhere to put its weights; only the one requested field of the result is used
    // here.
    float weights[8] = {};
    return pln::blend (processor.currentSettings(), processor.otherSettings, p, weights).*field;
}
} // namespace

PellonarEditor::PellonarEditor (PellonarProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      look (*theme),
      presetStrip (*theme, p.presets, p.tree.state),
      inMeter (p, 0),
      outMeter (p, 2),
      inLevel (*theme, inMeter, "IN"),
      outLevel (*theme, outMeter, "OUT"),
      spectrum (*theme, p),
      scope (*theme, p),
      correlation (*theme, p),
      infoLine (*theme, p),
      heat (*theme, p),
      accidents (*theme, parameterOf (p, "accidents"), { "NEVER", "RARE", "OFTEN" }),
      lens (*theme, p),
      chain (*theme, p),
      inputKnob (*theme, p.tree, "input", "Input", true),
      outputKnob (*theme, p.tree, "output", "Output", true),
      mixKnob (*theme, p.tree, "mix", "Mix", false),
      mixLock (parameterOf (p, "mixMorph")),
      kaputtFader (*theme, parameterOf (p, "kaputt"), "Kaputt", true),
      usualOrderButton (*theme, "usual order", false),
      allOnButton (*theme, "all on", false),
      allOffButton (*theme, "all off", false),
      limitButton (*theme, "limit", false),
      monoButton (*theme, "mono", false),
      matchButton (*theme, "match", false),
      saveButton (*theme, "save", true),
      morphSlider (*theme, p.tree),
      copyButton (*theme, "copy", true),
      pasteButton (*theme, "paste", true),
      undoButton ("undo"),
      redoButton ("redo"),
      helpButton (*theme)
{
    // Neither the window nor its surface takes keyboard focus, so clicking a control leaves the
    // host's shortcuts working.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    surface.setWantsKeyboardFocus (false);
    surface.setMouseClickGrabsKeyboardFocus (false);
    setLookAndFeel (&look);

    addAndMakeVisible (surface);
    surface.painter = [this] (juce::Graphics& g) { paintBackground (g); };

    for (auto* child : std::initializer_list<juce::Component*> {
             &inLevel, &spectrum, &scope, &correlation, &outLevel, &infoLine, &chain, &inputKnob, &outputKnob,
             &usualOrderButton, &allOnButton, &allOffButton, &lens, &heat, &kaputtFader, &morphSlider, &mixKnob,
             &accidents, &presetStrip, &saveButton, &copyButton, &pasteButton, &undoButton, &redoButton, &mixLock,
             &limitButton, &monoButton, &matchButton })
        surface.addAndMakeVisible (child);

    limitButton.onClick = [this] { toggleParameter ("outLimit"); refresh(); };
    limitButton.glow = [this] { return limitFlash; };
    matchButton.onClick = [this] { toggleParameter ("outMatch"); refresh(); };
    // The mono check is a flag in the processor and not a parameter, so it bypasses
    // toggleParameter and its host gesture.
    monoButton.onClick = [this]
    {
        processor.monoCheck.exchange (! processor.monoCheck.load());
        refresh();
    };
    lens.onPopup = [this] { showMenu(); };
    chain.onModuleMenu = [this] (int module) { showModuleMenu (module); };
    presetStrip.onOpen = [this] { showPresetMenu(); };
    presetStrip.onStep = [this] (int direction) { stepPreset (direction); };

    auto& engine = processor.engine;
    morphSlider.activeSlot = [this] { return processor.presets.getSlot(); };
    // The turn is taken before the slot changes, so a host load cannot land in the middle of the
    // swap.
    morphSlider.onChooseSlot = [this] (int slot)
    {
        const cskl::SoundLoader::Turn turn (processor.sounds);
        processor.presets.setActive (slot);
    };
    morphSlider.loads = &processor.sounds;
    // Brackets a whole glide as one edit: true comes at its first step, false when it ends or is
    // stopped.
    morphSlider.onGesture = [this] (bool started) { started ? processor.beginEdit() : processor.endEdit(); };
    morphSlider.onSlotMenu = [this] { showABMenu(); };
    morphSlider.onAutoMenu = [this] { showAutoMenu(); };
    morphSlider.secondsPerBar = [this] { return secondsPerBar(); };
    morphSlider.shownPosition = [this] { return shownPosition(); };
    morphSlider.autoState = [this] { return autoState(); };
    // The pin holds 0 for A, 1 for B and -1 for none.
    morphSlider.onPin = [&engine] (int sound) { engine.autoPin.store (sound == 1 ? 1 : 0); };
    // The pause flag is set before the pin is cleared, so autoState does not pass through the
    // waiting state in between.
    morphSlider.onFreeRun = [&engine]
    {
        engine.autoPaused.store (true);
        engine.autoPin.store (-1);
    };
    // Back to the default behaviour: no pin, and the automation waits whenever a song with a known
    // position stands still.
    morphSlider.onFollowSong = [&engine]
    {
        engine.autoPin.store (-1);
        engine.autoPaused.store (false);
    };
    morphSlider.pinnedSlot = [&engine] { return engine.autoPin.load(); };
    morphSlider.onUnpin = [&engine] { engine.autoPin.store (-1); };

    // The heard callbacks let a control show the blended value beside its own setting; NaN from
    // heardField means there is nothing extra to show.
    kaputtFader.heard = [this] { return heardField (*this, &pln::Settings::kaputt); };
    kaputtFader.valueText = [] (float v) { return PellonarProcessor::describe ("kaputt", v); };
    mixKnob.heard = [this] { return heardField (*this, &pln::Settings::mix); };
    accidents.heardIndex = [this] { return juce::roundToInt (processor.heardParameter ("accidents")); };

    copyButton.onClick = [this] { copySound(); };
    pasteButton.onClick = [this] { pasteSound(); };
    saveButton.onClick = [this] { savePreset (false); };
    undoButton.onClick = [this] { processor.undo(); refresh(); };
    redoButton.onClick = [this] { processor.redo(); refresh(); };
    usualOrderButton.onClick = [this] { toggleUsualOrder(); };
    allOnButton.onClick = [this] { toggleAll (true); };
    allOffButton.onClick = [this] { toggleAll (false); };

    // Listening to nested children as well lets mouseDown and mouseUp wrap a gesture on any
    // control in one undo step, without each control knowing about undo.
    addMouseListener (this, true);

    surface.addAndMakeVisible (helpButton);
    helpButton.onClick = [this] { showHelpMenu(); };

    // The surface keeps its unscaled size, and layoutSurface places the controls in those
    // coordinates; the window scale comes in later as a transform.
    surface.setSize (kWidth, kHeight);
    layoutSurface();

    {
        // Text that is not a number reads as 0 (so the smallest size), a non-finite number as 1.
        const auto settings = cskl::openSettings (settingsOptions());
        const auto stored = (float) settings->getDoubleValue ("windowSize", 1.0);
        // Limits the window to between three quarters and double size, so a stored 5 opens at 2
        // and a stored 0.1 at 0.75.
        scale = juce::jlimit (0.75f, 2.0f, cskl::finiteOr (stored, 1.0f));
    }
    applyScale();

    // Fills the controls before the first timer tick, so the window does not open with stale
    // values.
    refresh();
    startTimerHz (20);
}

PellonarEditor::~PellonarEditor()
{
    // Menus drawn in the surface go first (any child beyond the controls is one), and so does an
    // undo step whose release never came.
    if (surface.getNumChildComponents() > kControlCount)
        juce::PopupMenu::dismissAllActiveMenus();
    // The pin and the mono check live in the engine and processor, which outlive the window. Left
    // set, they would go on affecting the sound with no control on screen to release them.
    processor.endEdit();
    processor.engine.autoPin.store (-1);
    processor.monoCheck.exchange (false);
    // Detaches the look before the members are destroyed, since a component must not keep pointing
    // at a LookAndFeel that is gone.
    setLookAndFeel (nullptr);
}

juce::PropertiesFile::Options PellonarEditor::settingsOptions()
{
    return cskl::settingsOptions ("Pellonar");
}

// Changing the size makes JUCE call resized, which applies the transform. With an unchanged size
// that call would not come, so it is made directly; otherwise a new scale that rounds to the same
// size would have no effect.
void PellonarEditor::applyScale()
{
    const int w = juce::roundToInt ((float) kWidth * scale);
    const int h = juce::roundToInt ((float) kHeight * scale);
    if (getWidth() == w && getHeight() == h)
        resized();
    else
        setBounds (getX(), getY(), w, h);
}

// Fixed positions in unscaled surface coordinates. Several captions in paintBackground are placed
// relative to these bounds, so the surface must be repainted if a control moves.
void PellonarEditor::layoutSurface()
{
    presetStrip.setBounds (592, 12, 280, 28);
    saveButton.setBounds (876, 12, 60, 28);
    copyButton.setBounds (948, 12, 60, 28);
    pasteButton.setBounds (1012, 12, 60, 28);
    undoButton.setBounds (1084, 12, 28, 28);
    redoButton.setBounds (1116, 12, 28, 28);
    helpButton.setBounds (1156, 12, 28, 28);
    inLevel.setBounds (22, 60, 60, 168);
    spectrum.setBounds (95, 60, 446, 168);
    scope.setBounds (552, 62, 164, 164);
    correlation.setBounds (726, 60, 91, 168);
    outLevel.setBounds (830, 60, 60, 168);
    infoLine.setBounds (95, 236, 722, 28);
    chain.setBounds (82, 270, 748, 314);
    inputKnob.setBounds (16, 454, 72, 87);
    outputKnob.setBounds (824, 454, 72, 87);
    usualOrderButton.setBounds (18, 354, 68, 24);
    allOnButton.setBounds (18, 382, 68, 24);
    allOffButton.setBounds (18, 410, 68, 24);
    limitButton.setBounds (826, 354, 68, 24);
    monoButton.setBounds (826, 382, 68, 24);
    matchButton.setBounds (826, 410, 68, 24);
    lens.setBounds (909, 57, 94, 98);
    heat.setBounds (1012, 60, 172, 88);
    kaputtFader.setBounds (912, 177, 112, 293);
    morphSlider.setBounds (1018, 177, 160, 293);
    mixKnob.setBounds (912, 492, 80, 87);
    // Sits in the lower right corner of the mix knob, whose bounds must be set first: right edge
    // 992 and bottom 579 put the lock at 973, 561.
    mixLock.setBounds (mixKnob.getRight() - 19, mixKnob.getBottom() - 18, 16, 16);
    accidents.setBounds (1012, 524, 172, 28);
}

void PellonarEditor::paint (juce::Graphics& g)
{
    g.fillAll (desk::panel);
}

void PellonarEditor::resized()
{
    // Only the transform carries the scale. Giving the surface the window's size as well would
    // scale the layout twice or cut it off.
    surface.setBounds (0, 0, kWidth, kHeight);
    surface.setTransform (juce::AffineTransform::scale (scale));
}

void PellonarEditor::timerCallback()
{
    refresh();
}

// Called through surface.painter, so it draws beneath the controls and in unscaled coordinates.
void PellonarEditor::paintBackground (juce::Graphics& g)
{
    g.fillAll (desk::panel);
    g.setColour (desk::band);
    g.fillRect (0, 56, 904, 176);
    g.setColour (desk::hair);
    g.fillRect (0, 56, 904, 1);
    g.fillRect (0, 232, 904, 1);
    g.fillRect (904, 56, 1, 544);
    g.fillRect (912, 484, 272, 1);

    g.setColour (desk::ink);
    g.setFont (Riso::sized (theme->book, 26.0f, 0.005f));
    g.drawText ("Pellonar", juce::Rectangle<int> (20, 9, 152, 32), juce::Justification::centredLeft, false);

    g.setColour (desk::ink3);
    g.setFont (Riso::sized (theme->medium, 9.5f, 0.12f));
    // The separator is a two-byte UTF-8 character, so the text goes through fromUTF8 rather than
    // the plain char constructor.
    g.drawText (juce::String::fromUTF8 ("CASKEREL \xc2\xb7 QUORVANE \xc2\xb7 v") + "1.0", juce::Rectangle<int> (176, 23, 410, 12),
                juce::Justification::centredLeft, false);

    g.setColour (desk::ink);
    g.setFont (Riso::sized (theme->semi, 13.0f, 0.15f));
    drawSpaced (g, "IN", { 16.0f, 286.0f, 64.0f, 14.0f });
    drawSpaced (g, "OUT", { 832.0f, 286.0f, 64.0f, 14.0f });

    g.setColour (desk::ink3);
    g.setFont (Riso::sized (theme->semi, 10.5f, 0.1f));
    // Hangs from the button below it: with the button at y 354 the caption starts at 336 and moves
    // along if the layout changes.
    drawSpaced (g, "CHAIN", { 16.0f, (float) usualOrderButton.getY() - 18.0f, 72.0f, 12.0f });
    drawSpaced (g, "MASTER", { 824.0f, (float) limitButton.getY() - 18.0f, 72.0f, 12.0f });

    g.setFont (Riso::sized (theme->book, 11.5f, 0.02f));
    g.drawText (juce::String::fromUTF8 ("tap for one shake \xe2\x80\x94 hold to keep shaking"), juce::Rectangle<int> (912, 154, 272, 14),
                juce::Justification::centred, false);

    g.setColour (desk::ink);
    g.setFont (Riso::sized (theme->semi, 10.5f, 0.1f));
    const auto a = accidents.getBounds();
    g.drawText ("ACCIDENTS", juce::Rectangle<int> (a.getX(), a.getY() - 20, a.getWidth(), 12), juce::Justification::centredLeft,
                false);
}

// Receives presses on the controls too, through the listener added in the constructor, and
// eventComponent tells where they landed. Menu clicks open no edit, and the general menu appears
// only on bare background because controls handle their own.
void PellonarEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (e.eventComponent == this || e.eventComponent == &surface)
            showMenu();
        return;
    }
    // Undo and redo must not run inside an edit of their own, or stepping through the history
    // would itself be wrapped as a new change.
    if (e.eventComponent == &undoButton || e.eventComponent == &redoButton)
        return;
    processor.beginEdit();
}

void PellonarEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &undoButton || e.eventComponent == &redoButton)
        return;
    // Also reached after a menu click that began nothing, so endEdit has to accept having no open
    // edit; the destructor and asOneStep rely on the same.
    processor.endEdit();
}

// Returns the value in the parameter's own units, not normalised, and 0 for an unknown id.
float PellonarEditor::value (const char* id) const
{
    if (const auto* parameter = processor.tree.getParameter (id))
        return cskl::shownPlainValue (*parameter);
    return 0.0f;
}

void PellonarEditor::toggleParameter (const char* id)
{
    if (auto* parameter = processor.tree.getParameter (id))
    {
        parameter->beginChangeGesture();
        // Anything above half counts as on, and the write is the normalised opposite end. The
        // surrounding gesture lets the host record it as one touch.
        parameter->setValueNotifyingHost (cskl::shownValue (*parameter) > 0.5f ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
}

void PellonarEditor::asOneStep (const std::function<void()>& action)
{
    // The window's commands (preset loads, A/B, the menus) replace the sound or part of it: each
    // takes its turn with the host's loads, from before it reads what it replaces until all is in.
    const cskl::SoundLoader::Turn turn (processor.sounds);
    // The click that started the command may have opened an edit in mouseDown. Closing it first
    // gives the action an undo step of its own.
    processor.endEdit();
    processor.beginEdit();
    action();
    processor.endEdit();
}

// Follows the engine's position while the automation runs and the fader otherwise. The result
// stays within 0 to 1, and NaN becomes 0 because it fails the comparison.
float PellonarEditor::shownPosition() const
{
    const auto& engine = processor.engine;
    const float p = value ("morphAuto") > 0.5f ? engine.readout.morphPosition.load() : value ("morph");
    return p > 0.0f ? std::min (p, 1.0f) : 0.0f;
}

// At 4 beats per bar and 120 bpm this gives 4 * 60 / 120 = 2 s. The floor of 20 bpm prevents a
// division by zero when no tempo is known: a bpm of 0 gives 12 s.
double PellonarEditor::secondsPerBar() const
{
    const auto& r = processor.engine.readout;
    return (double) r.beatsPerBar.load() * 60.0 / std::max ((double) r.bpm.load(), 20.0);
}

// Returns 0 for off, 1 for running and 2 for held, either by a pin or by a stopped song. The
// slider blinks its auto key at 2 and lets a click there resume the motion.
int PellonarEditor::autoState() const
{
    if (! (value ("morphAuto") > 0.5f))
        return 0;
    const auto& engine = processor.engine;
    // A pin outranks the transport: the state is 2 even while the song rolls.
    if (engine.autoPin.load() >= 0)
        return 2;
    // Without a known song position there is nothing to wait for, so the automation counts as
    // running.
    if (! engine.readout.ppqKnown.load() || engine.readout.rolling.load())
        return 1;
    // The song stands still here. After onFreeRun has set the flag the state is 1 and the key
    // stays lit; with the flag clear it is 2 until the song rolls again.
    return engine.autoPaused.load() ? 1 : 2;
}
