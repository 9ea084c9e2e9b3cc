/*
 * Builds the plugin window, lays it out, paints its background and keeps it in step with the
 * processor. Whether the hood is open is stored in the processor, and child visibility, window
 * width, painting and tips all follow from that one flag. A timer polls the processor and repaints
 * the status and transcript bands only when their content has changed, while loads arrive as
 * change messages that refresh the window. Menus run asynchronously and may outlast the window, so
 * their answers pass through a guarded pointer.
 */
#include "wendraxa/editor/PluginEditor.h"

#include "common/ProductVersion.h"
#include "common/ShownParameterValue.h"
#include "wendraxa/editor/EditorLayout.h"
#include "wendraxa/editor/EditorTexts.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/StatusLine.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/TipsSwitch.h"
#include "wendraxa/engine/PluginProcessor.h"

namespace
{
// Turns off both ways to the keyboard focus, by request and by mouse click, so key presses are not
// drawn to the component.
void hideFromKeyboard(juce::Component& component)
{
    component.setWantsKeyboardFocus(false);
    component.setMouseClickGrabsKeyboardFocus(false);
}

// The five transformation rows of the hood, with their texts, weight keys and option chips.
std::array<std::unique_ptr<wnd::ui::TransformRow>, 5> transformRows(WendraxaProcessor& processor)
{
    using wnd::ui::TransformRow;
    using Chips = std::vector<TransformRow::ChipSpec>;
    // Some texts hold multi-byte characters, such as \xc2\xb7 for the middle dot; the explicit
    // UTF-8 pointer makes juce::String decode them as such.
    const auto utf8 = [](const char* text) { return juce::String(juce::CharPointer_UTF8(text)); };
    return {
        std::make_unique<TransformRow>(processor, 0, "Shuffle", "order, drop, double", "shuffle", "MODE",
                                       Chips{{"shuffleOrder", "order"}, {"shuffleDrop", "drop"},
                                             {"shuffleDouble", "double"}, {"shuffleKeepFirst", "keep 1st"}}),
        std::make_unique<TransformRow>(processor, 1, "Reverse", utf8("snippets \xc2\xb7 whole phrase"), "reverse", "MODE",
                                       Chips{{"reverseSnippets", "snippets"}, {"reversePhrase", "phrase"}}),
        std::make_unique<TransformRow>(processor, 2, "Pitch", "third, fifth, octave", "pitch", "INTERVALS",
                                       Chips{{"pitchThird", "3rd"}, {"pitchFifth", "5th"}, {"pitchOctaveUp", "8ve"},
                                             {"pitchOctaveDown", utf8("\xe2\x88\x92" "8ve")}}),
        std::make_unique<TransformRow>(processor, 3, "Stretch", "slower or faster", "stretch", "SPEED",
                                       Chips{{"stretchHalf", utf8("\xc2\xbd\xc3\x97")}, {"stretchDouble", utf8("2\xc3\x97")},
                                             {"stretchFree", "free"}}),
        std::make_unique<TransformRow>(processor, 4, "Shape", "filter, swell", "shape", "SHAPE",
                                       Chips{{"shapeFilter", "filter"}, {"shapeSwell", "swell"}}),
    };
}

// The sliders of the window have no accent: their filled track is drawn in the text colour.
juce::Colour noAccent()
{
    return juce::Colours::transparentBlack;
}
} // namespace

// The order in the body matters: children are added and the hood list is filled before setHoodOpen
// shows, sizes and lays them out, and the timer and load listener start at the end. CHEEK and MIX
// each have two sliders on the same parameter, one for the open hood and one for the bare face.
WendraxaEditor::WendraxaEditor(WendraxaProcessor& owner)
    : juce::AudioProcessorEditor(owner),
      processor(owner),
      spiral(owner),
      rows(transformRows(owner)),
      scaleSwitch(owner.parameters, "pitchMinor", "SCALE", "major", "minor"),
      syncSwitch(owner.parameters, "sync", "", "free", "sync"),
      seedModeSwitch(owner.parameters, "randomSeed", "", "fixed", "random"),
      voicesSwitch(owner.parameters, "voices", "", juce::StringArray{"1", "2", "3"}),
      seedSlider(owner.parameters, "seed", "SEED", noAccent()),
      presetBar(owner),
      patienceSlider(owner.parameters, "patience", "PATIENCE", noAccent()),
      patienceNoteSlider(owner.parameters, "patienceNote", "PATIENCE", noAccent()),
      cheekSlider(owner.parameters, "cheek", "CHEEK", noAccent()),
      memorySlider(owner.parameters, "memory", "MEMORY", noAccent()),
      fogSlider(owner.parameters, "fog", "FOG", noAccent()),
      roomSlider(owner.parameters, "room", "ROOM", noAccent()),
      chatterSlider(owner.parameters, "chatter", "CHATTER", noAccent()),
      mixSlider(owner.parameters, "mix", "MIX", noAccent()),
      freezeButton(owner.parameters, "freeze", "freeze", false),
      forgetButton(owner.parameters, "forget", "forget", true),
      haloChip(owner.parameters, "halo", "halo", wnd::theme::colour::haloColour),
      limitChip(owner.parameters, "limit", "limit", wnd::theme::colour::hot),
      pauseChip(owner.parameters, "pauseOnStop", "pause on stop", wnd::theme::colour::pauseColour),
      levelRing(owner),
      faceCheekSlider(owner.parameters, "cheek", "CHEEK", noAccent()),
      faceMixSlider(owner.parameters, "mix", "MIX", noAccent()),
      hoodButton("open", [this] { setHoodOpen(!hoodIsOpen()); }),
      undoButton("undo",
                 [this]
                 {
                     processor.undo();
                     repaint();
                 }),
      redoButton("redo",
                 [this]
                 {
                     processor.redo();
                     repaint();
                 }),
      settingsButton("settings", [this] { showMenu(&settingsButton); }),
      helpButton("help", [this] { showHelpMenu(); })
{
    spiral.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Children find their look by climbing to this property, so it is set before they are added.
    // The clamp keeps a stored value outside 0..2 from reaching it.
    getProperties().set(wnd::theme::lookProperty(), std::clamp(processor.look.load(), 0, 2));
    hideFromKeyboard(*this);

    addAndMakeVisible(spiral);
    for (auto& row : rows)
        addAndMakeVisible(*row);
    addAndMakeVisible(scaleSwitch);
    addAndMakeVisible(patienceSlider);
    // Added hidden, since showPatienceSlider decides which of the two patience sliders shows.
    addChildComponent(patienceNoteSlider);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &syncSwitch, &cheekSlider, &memorySlider, &fogSlider, &roomSlider, &chatterSlider, &mixSlider,
             &freezeButton, &forgetButton, &haloChip})
        addAndMakeVisible(child);
    addAndMakeVisible(undoButton);
    addAndMakeVisible(redoButton);
    // The list is tested at each call instead of being mirrored in a flag; timerCallback repaints
    // both buttons, so a change can show at the next tick.
    undoButton.enabledWhen = [this] { return !processor.undoList.empty(); };
    redoButton.enabledWhen = [this] { return !processor.redoList.empty(); };
    addAndMakeVisible(seedSlider);
    addAndMakeVisible(seedModeSwitch);
    addAndMakeVisible(voicesSwitch);
    addAndMakeVisible(presetBar);
    addChildComponent(faceCheekSlider);
    addChildComponent(faceMixSlider);
    addAndMakeVisible(hoodButton);

    // Plain pointers to children that the editor owns, whose visibility equals the hood flag. The
    // patience sliders are left out because they also depend on sync. A new hood control needs an
    // entry here besides its bounds in resized, or it stays visible with the hood closed.
    hoodComponents = {rows[0].get(), rows[1].get(), rows[2].get(), rows[3].get(), rows[4].get(),
                      &scaleSwitch, &syncSwitch, &cheekSlider, &memorySlider, &fogSlider, &roomSlider,
                      &chatterSlider, &mixSlider, &freezeButton, &forgetButton, &seedSlider, &seedModeSwitch,
                      &voicesSwitch, &presetBar, &undoButton, &redoButton, &helpButton, &haloChip};

    spiral.onMenu = [this] { showMenu(nullptr); };
    wnd::tips::tag(spiral, "spiral");
    // The layout flag is set after construction, so the new layout and a repaint are asked for by
    // hand.
    seedSlider.inlineLayout = true;
    seedSlider.resized();
    seedSlider.repaint();

    addAndMakeVisible(tipsChip);
    addAndMakeVisible(levelRing);
    addAndMakeVisible(limitChip);
    addAndMakeVisible(pauseChip);
    addAndMakeVisible(settingsButton);
    addAndMakeVisible(helpButton);

    // Starts equal to the switch, so the first tick does not repaint the chip without cause.
    tipsChip.lastShown = wnd::tips::enabled();

    // Gives the window its first size and layout from the stored flag, and needs hoodComponents
    // filled by now.
    setHoodOpen(processor.hoodOpen.load());
    listenToChildren();

    // Tips for the window's own background come by position; the children carry tags.
    tipsWindow = std::make_unique<wnd::tips::Window>(this, 650);
    tipsWindow->tipAt = [this](juce::Component& component, juce::Point<int> point)
    { return &component == this ? areaTipAt(point) : juce::String(); };
    startTimerHz(30);
    // Paired with removeChangeListener in the destructor, so the broadcaster does not keep a
    // pointer to a closed window.
    processor.loadsToShow.addChangeListener(this);
}

// The listener and the timer go first, so neither calls into a window being torn down. Menus are
// dismissed only if this window has one open, because dismissAllActiveMenus also closes those of
// other windows.
WendraxaEditor::~WendraxaEditor()
{
    processor.loadsToShow.removeChangeListener(this);
    stopTimer();
    processor.endEdit(); // an edit still open (the window closed mid-gesture) keeps its step
    // Menus hang on the top-level component, which a host keeps after the editor is gone.
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

// The look property is set before setHoodOpen, whose repaint then uses the new colours. Passing
// the processor's own flag back leaves it as it was; the call is made for the visibility, size and
// button that follow from it.
void WendraxaEditor::showLoaded()
{
    presetBar.refresh();
    getProperties().set(wnd::theme::lookProperty(), std::clamp(processor.look.load(), 0, 2));
    // The hood as the processor now holds it: its children, the width and the button; it repaints.
    setHoodOpen(processor.hoodOpen.load());
}

bool WendraxaEditor::hoodIsOpen() const
{
    return processor.hoodOpen.load();
}

// The flag is stored first because showPatienceSlider and paint read it back through hoodIsOpen.
void WendraxaEditor::setHoodOpen(bool open)
{
    processor.hoodOpen.exchange(open);
    for (auto* component : hoodComponents)
        component->setVisible(open);
    showPatienceSlider();
    faceCheekSlider.setVisible(!open);
    faceMixSlider.setVisible(!open);

    hoodButton.icon = open ? "close" : "open";
    // The icon name doubles as the tip id, so the tip changes with the button from "open" to
    // "close".
    wnd::tips::tag(hoodButton, hoodButton.icon);
    hoodButton.repaint();

    setBounds(getX(), getY(), open ? wnd::layout::kFullWidth : wnd::layout::kFaceWidth, wnd::layout::kHeight);
    // setBounds triggers a layout only when the size changes, so it is called here for the case
    // where the width stays the same. After a size change it runs twice, which does no harm
    // because it just assigns fixed bounds.
    resized();
    repaint();
}

// Positions are constants of the layout and do not depend on the window size. Hidden children get
// theirs too, so opening the hood needs no other placement.
void WendraxaEditor::resized()
{
    namespace L = wnd::layout;
    spiral.setBounds(L::spiral);
    levelRing.setBounds(L::levelRing);
    limitChip.setBounds(L::limitChip());
    pauseChip.setBounds(L::pauseChip());
    for (int k = 0; k < static_cast<int>(rows.size()); ++k)
        rows[static_cast<size_t>(k)]->setBounds(L::row(k));
    scaleSwitch.setBounds(L::scaleSwitch);
    patienceSlider.setBounds(L::patienceSlider);
    // Shares the rectangle of patienceSlider; the two are not shown together.
    patienceNoteSlider.setBounds(L::patienceSlider);
    syncSwitch.setBounds(L::syncSwitch);
    helpButton.setBounds(L::helpButton);
    undoButton.setBounds(L::undoButton);
    redoButton.setBounds(L::redoButton);
    seedSlider.setBounds(L::seedSlider);
    seedModeSwitch.setBounds(L::seedModeSwitch);
    voicesSwitch.setBounds(L::voicesSwitch);
    presetBar.setBounds(L::presetBar);
    hoodButton.setBounds(L::hoodButton);
    settingsButton.setBounds(L::settingsButton);
    tipsChip.setBounds(L::tipsChip);
    faceCheekSlider.setBounds(L::faceCheekSlider);
    faceMixSlider.setBounds(L::faceMixSlider);
    cheekSlider.setBounds(L::cheekSlider);
    memorySlider.setBounds(L::memorySlider);
    fogSlider.setBounds(L::fogSlider);
    roomSlider.setBounds(L::roomSlider);
    haloChip.setBounds(L::haloChip());
    chatterSlider.setBounds(L::chatterSlider);
    mixSlider.setBounds(L::mixSlider);
    freezeButton.setBounds(L::freezeButton);
    forgetButton.setBounds(L::forgetButton);
}

// With the hood open, sync at 1 shows the note slider and sync at 0 the free one; with it closed
// both are hidden. The timer calls this as well, so a sync change made elsewhere reaches the
// window.
void WendraxaEditor::showPatienceSlider()
{
    const bool open = hoodIsOpen();
    const bool sync = cskl::shownPlainValue(processor.parameters, "sync") > 0.5f;
    patienceSlider.setVisible(open && !sync);
    patienceNoteSlider.setVisible(open && sync);
}

// Paints the face first and returns there if the hood is closed; the hood's panel comes before its
// texts, which it would otherwise cover.
void WendraxaEditor::paint(juce::Graphics& g)
{
    namespace L = wnd::layout;
    using wnd::theme::kHint;
    using wnd::theme::kTitle;
    const auto& p = wnd::theme::palette(wnd::theme::lookOf(*this));
    const bool open = hoodIsOpen();

    g.setColour(p.background);
    g.fillRect(0, 0, L::kFaceWidth, L::kHeight);

    g.setColour(p.text);
    g.setFont(fonts->title);
    // 260 is the middle of the 520 wide face.
    g.drawSingleLineText(kTitle, 260, 55, juce::Justification::horizontallyCentred);

    g.setColour(p.textDim);
    if (open)
    {
        g.setFont(fonts->hint);
        g.drawSingleLineText(kHint, 260, 594, juce::Justification::horizontallyCentred);
    }
    g.setFont(fonts->version);
    g.drawSingleLineText("v" + cskl::shownVersion(), 20, 626);

    if (!open)
        return;

    g.setColour(p.panel);
    g.fillRect(L::kHoodX, 0, L::kFullWidth - L::kHoodX, L::kHeight);
    g.setColour(p.line);
    g.fillRect(L::kHoodX, 0, 1, L::kHeight);

    g.setColour(p.text);
    g.setFont(fonts->heading);
    g.drawSingleLineText("The conversation", L::kHoodTextX, 54);

    g.setColour(p.textDim);
    g.setFont(fonts->label);
    g.drawSingleLineText(statusText(), L::kHoodTextX, 84);

    g.setFont(fonts->caption);
    g.drawSingleLineText("TRANSFORMATIONS", L::kHoodTextX, 110);
    g.drawSingleLineText("VOICES", 1024, 110);

    paintTranscript(g);

    // Dashes and gaps of 4 units: the 616 units from 552 to 1168 hold 77 pairs. The half in 466.5
    // centres the 1.0 line on one pixel row, where a whole number would blur it over two.
    const float dashes[] = {4.0f, 4.0f};
    g.setColour(p.lineStrong);
    g.drawDashedLine(juce::Line<float>(552.0f, 466.5f, 1168.0f, 466.5f), dashes, 2, 1.0f);
}

// Built anew from the processor at each call, so paint and the timer's comparison use the same
// wording.
juce::String WendraxaEditor::statusText() const
{
    return wnd::ui::statusLine(wnd::ui::statusInputs(processor));
}

// The limits are inclusive. Inside the text column of the open hood, y 80 gives "status", y 200
// gives nothing, and 376 and 461 both still give "transcript".
juce::String WendraxaEditor::areaTipAt(juce::Point<int> point) const
{
    if (!hoodIsOpen() || point.x < wnd::layout::kHoodTextX || point.x > wnd::layout::kHoodTextRight)
        return {};
    if (point.y >= 68 && point.y <= 91)
        return "status";
    if (point.y >= 376 && point.y <= 461)
        return "transcript";
    return {};
}

bool WendraxaEditor::repaintHoodBand(int y0, int y1)
{
    // With the hood closed the window ends left of kHoodTextX, so the intersection is empty and
    // the caller's repaint counter stays put.
    const auto band = juce::Rectangle<int>::leftTopRightBottom(wnd::layout::kHoodTextX, y0, getWidth(), y1)
                          .getIntersection(getLocalBounds());
    if (band.isEmpty())
        return false;
    repaint(band);
    return true;
}

// Meters, spiral and undo buttons are repainted at each tick, while the tips chip and the two hood
// bands are compared with what was last shown first.
void WendraxaEditor::timerCallback()
{
    spiral.repaint();
    // exchange reads and clears a peak in one step, so a value stored between a separate read and
    // clear cannot be lost. The time is passed in seconds: 2500 ms becomes 2.5.
    levelRing.advanceMeters({processor.inPeak.exchange(0.0f), processor.outPeak.exchange(0.0f)},
                            juce::Time::getMillisecondCounterHiRes() * 0.001);
    levelRing.repaint();
    showPatienceSlider();
    undoButton.repaint();
    redoButton.repaint();
    // Both sides are on/off values, so flipping the remembered one makes them equal again.
    if (tipsChip.lastShown != wnd::tips::enabled())
    {
        tipsChip.lastShown = !tipsChip.lastShown;
        tipsChip.repaint();
    }
    for (auto& row : rows)
        row->refresh();

    // Relaxed order is enough for a number that is just compared here. lastAnswer starts at -1, so
    // a count of 0 still registers as a change on the first tick.
    if (const auto answers = processor.answerCount.load(std::memory_order_relaxed); answers != lastAnswer)
    {
        lastAnswer = answers;
        if (repaintHoodBand(wnd::layout::kTranscriptTop, wnd::layout::kTranscriptBottom))
            ++transcriptRepaints;
    }

    // The text is composed at each tick, but the band is repainted only when it differs. It is
    // remembered even with the hood closed, since opening the hood repaints the whole window.
    if (auto status = statusText(); status != lastStatus)
    {
        lastStatus = std::move(status);
        if (repaintHoodBand(wnd::layout::kStatusTop, wnd::layout::kStatusBottom))
            ++statusRepaints;
    }
}

void WendraxaEditor::showMenu(juce::PopupMenu menu, juce::Component* target, std::function<void(int)> answer)
{
    // Called for its side effect, so the result is dropped: it makes this window's look the
    // current one before menuLook refreshes. Another window with a different look may have been
    // the last to set it.
    wnd::theme::lookOf(*this);
    menuLook.refresh();
    menu.setLookAndFeel(&menuLook);
    // With a parent component the menu is shown inside the top-level window instead of as a
    // desktop window of its own.
    auto options = juce::PopupMenu::Options().withParentComponent(getTopLevelComponent());
    if (target != nullptr)
        options = options.withTargetComponent(target);
    // Counted before the menu appears and taken back in its callback, so the destructor can tell
    // whether one is open.
    ++openMenus;
    menu.showMenuAsync(options,
                       [editor = juce::Component::SafePointer<WendraxaEditor>(this), answer](int result)
                       {
                           // The window may have closed while the menu was up. The answer usually
                           // captures `this`, so it must not run then.
                           if (editor == nullptr)
                               return;
                           // Lowered before the answer runs, so the count is already right if the
                           // answer opens another menu.
                           --editor->openMenus;
                           answer(result);
                       });
}

juce::PopupMenu WendraxaEditor::helpMenu() const
{
    juce::PopupMenu menu;
    // The id must not be 0, which JUCE reports for a menu dismissed without a choice;
    // helpMenuResult tests for the same 1.
    menu.addItem(1, "Manual");
    return menu;
}

void WendraxaEditor::showHelpMenu()
{
    // Capturing `this` works because showMenu drops the answer once the editor is gone.
    showMenu(helpMenu(), &helpButton, [this](int result) { helpMenuResult(result); });
}

void WendraxaEditor::helpMenuResult(int result)
{
    // A dismissed menu arrives as 0 and does nothing.
    if (result == 1)
        openManual();
}
