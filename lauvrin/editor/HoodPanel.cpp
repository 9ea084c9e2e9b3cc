/*
 * Lays out and paints the panel that shows the rack, its roll settings and the preset controls,
 * and keeps it in step with the processor. The constructor wires the controls to commands, which
 * change the processor and then call refresh; a 30 Hz timer calls it too, so changes made
 * elsewhere also show up. refresh compares a fresh rack copy with shownRack, the copy that
 * painting and layout read, and updates the rows only on a difference. While a row is being
 * dragged, dragIndex makes refresh leave rows and shownRack as they are. presetFlashing likewise
 * holds off the preset caption while a message stands there.
 */
#include "lauvrin/editor/HoodPanel.h"

#include "lauvrin/processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace lauvrin::ui
{
namespace
{
using Style = Button::Style;
using Icon = Button::Icon;

// Built with fromUTF8 because juce::String's plain char constructor expects ASCII.
const juce::String kDot = juce::String::fromUTF8 (" \xc2\xb7 ");
const juce::String kMinus = juce::String::fromUTF8 ("\xe2\x88\x92");

// Seconds with two decimals below one second, else one: "0.25 s", "1.5 s".
juce::String secondsText (float seconds)
{
    return juce::String (seconds, seconds < 1.0f ? 2 : 1) + " s";
}

// Decides whether refresh updates the rows, so a slot field that a row displays must be compared
// here or its changes would not appear.
bool sameSlot (const lauvrin::RackSlot& a, const lauvrin::RackSlot& b)
{
    if (a.type != b.type || a.variant != b.variant || a.locked != b.locked || a.uid != b.uid || a.mute != b.mute
        || a.solo != b.solo || a.colour != b.colour)
        return false;
    for (int p = 0; p < 4; ++p)
        if (! (a.value[p] == b.value[p]) || a.lock[p] != b.lock[p]) // NaN counts as a change
            return false;
    return true;
}
} // namespace

juce::String signedDb (float db)
{
    if (! std::isfinite (db))
        return "0.0";
    const juce::String t (std::abs (db), 1);
    // The sign is chosen after rounding: -0.04 becomes "0.0" and stays unsigned, while -0.06
    // becomes "0.1" and gets its minus.
    if (t == "0.0")
        return t;
    return (db < 0.0f ? kMinus : juce::String ("+")) + t;
}

HoodPanel::HoodPanel (LauvrinProcessor& processor)
    : ui (processor),
      undoButton (ui, Style::circle, Icon::undo, {}),
      redoButton (ui, Style::circle, Icon::redo, {}),
      manualButton (ui, Style::circle, Icon::help, {}),
      addButton (ui, Style::dashed, Icon::plus, "ADD EFFECT (6 MAX)"),
      keepFxButton (ui, Style::check, Icon::none, "locked effects"),
      keepValuesButton (ui, Style::check, Icon::none, "locked values"),
      keepOrderButton (ui, Style::check, Icon::none, "the order"),
      glideSlider (ui),
      tailSlider (ui),
      prevButton (ui, Style::outline, Icon::chevronLeft, {}),
      presetButton (ui, Style::outline, Icon::chevronDown, "presets"),
      nextButton (ui, Style::outline, Icon::chevronRight, {}),
      copyButton (ui, Style::outline, Icon::none, "copy"),
      pasteButton (ui, Style::outline, Icon::none, "paste"),
      unlockButton (ui, Style::outline, Icon::none, "unlock all")
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    // These buttons show only an icon, so the title gives screen readers a name for them.
    undoButton.setTitle ("Undo");
    redoButton.setTitle ("Redo");
    manualButton.setTitle ("Manual");
    prevButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");

    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    manualButton.onClick = [this]
    {
        // The callback is optional, and calling an empty std::function would throw.
        if (onOpenManual)
            onOpenManual();
    };
    addButton.onClick = [this] { showAddMenu(); };
    // editSettings returns the click handler here; nothing is toggled until the button is pressed.
    keepFxButton.onClick = editSettings ([] (lauvrin::Settings& s) { s.keepLockedFx = ! s.keepLockedFx; });
    keepValuesButton.onClick = editSettings ([] (lauvrin::Settings& s) { s.keepLockedValues = ! s.keepLockedValues; });
    keepOrderButton.onClick = editSettings ([] (lauvrin::Settings& s) { s.keepOrder = ! s.keepOrder; });
    glideSlider.lockable = false;
    tailSlider.lockable = false;
    glideSlider.onChange = [this] (float v) { setGlide (v); };
    tailSlider.onChange = [this] (float v) { setTail (v); };
    prevButton.onClick = [this] { stepPreset (-1); };
    presetButton.onClick = [this] { showPresetMenu(); };
    nextButton.onClick = [this] { stepPreset (1); };
    copyButton.onClick = [this] { copyRack(); };
    pasteButton.onClick = [this] { pasteRack(); };
    unlockButton.onClick = [this] { unlockAll(); };

    // Rows for the full capacity are made once and start hidden; refresh shows the first numSlots
    // of them. A row stands for a slot position, not for one effect, so its captured index stays
    // right when the rack is reordered.
    for (int i = 0; i < lauvrin::Rack::kMaxSlots; ++i)
    {
        auto row = std::make_unique<Row> (ui, i);
        row->onFlash = [this] (unsigned int uid)
        {
            if (onFlashSlot)
                onFlashSlot (uid);
        };
        row->onDragStart = [this, i] (const juce::MouseEvent& e) { rowDragStart (i, e); };
        row->onDrag = [this] (const juce::MouseEvent& e) { rowDrag (e); };
        row->onDrop = [this] (const juce::MouseEvent& e) { rowDrop (e); };
        addChildComponent (*row);
        rows[static_cast<std::size_t> (i)] = std::move (row);
    }

    static const char* const heatNames[] = { "auto", "soft", "med", "carnage" };
    // The position of a name is the heatMode it sets, so the order of the names is part of the
    // settings' meaning.
    for (int k = 0; k < 4; ++k)
    {
        auto button = std::make_unique<Button> (ui, Style::segment, Icon::none, heatNames[k]);
        button->onClick = editSettings ([k] (lauvrin::Settings& s) { s.heatMode = k; });
        addAndMakeVisible (*button);
        heatButtons[static_cast<std::size_t> (k)] = std::move (button);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &manualButton, &addButton,
                                                                  &keepFxButton, &keepValuesButton, &keepOrderButton,
                                                                  &glideSlider, &tailSlider, &prevButton, &presetButton,
                                                                  &nextButton, &copyButton, &pasteButton, &unlockButton })
        addAndMakeVisible (child);

    startTimerHz (30);
    refresh();
}

HoodPanel::~HoodPanel()
{
    stopTimer();
    // Dropped here, while the other members still exist, instead of in the order of member
    // destruction.
    presetChooser.reset();
}

void HoodPanel::timerCallback()
{
    refresh();
}

// ---- Layout -------------------------------------------------------------------------------------

void HoodPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    headerArea = { 32, 24, std::max (0, W - 64), 32 };
    statusArea = { 32, 70, std::max (0, W - 64), 15 };
    // 336 is six rows of 56, the height layoutRows uses.
    rowsArea = { 32, 99, std::max (0, W - 64), 336 };
    bottomArea = { 32, H - 120, std::max (0, W - 64), 98 };

    // The header fills from its right end; each element takes what is left when the header is narrower.
    auto rest = headerArea;
    // Cuts from the right and never more than is left, so in a narrow header the later pieces
    // shrink to nothing first: manual keeps its place longest, and the title gets only what
    // remains after undo.
    const auto take = [&rest] (int w) { return rest.removeFromRight (std::min (w, rest.getWidth())); };
    manualButton.setBounds (take (32));
    take (18);
    rollArea = take (72);
    take (14);
    heatValueArea = take (34);
    take (8);
    const auto heatSlot = take (80);
    // Only the centre x of the slot counts, as withY replaces the 0. An offset of 13 centres the 6
    // pixel bar in the 32 pixel header.
    heatBarArea = juce::Rectangle<int> (80, 6).withCentre ({ heatSlot.getCentreX(), 0 }).withY (headerArea.getY() + 13);
    take (8);
    heatLabelArea = take (48);
    take (18);
    redoButton.setBounds (take (32));
    take (6);
    undoButton.setBounds (take (32));
    titleArea = { headerArea.getX(), headerArea.getY(), std::max (0, undoButton.getX() - 8 - headerArea.getX()),
                  headerArea.getHeight() };

    layoutRows();

    const int y0 = H - 120;
    // The bottom section has three columns, 20 pixels apart: the keep switches at a fixed 148,
    // heat at a third of W - 104, and patch with the rest. With W = 704, q is 200, s 100 and e 50,
    // so heat spans 200 to 400 and patch 420 to 672, which is 32 short of the right edge.
    const int q = (W - 104) / 3, s = (W - 104) / 6, e = (W - 104) / 12;
    keepsCaptionArea = { 32, y0, 148, 12 };
    heatCaptionArea = { 200, y0, q, 12 };
    patchCaptionArea = { q + 220, y0, W - q - 252, 12 };
    keepFxButton.setBounds (32, y0 + 20, 148, 20);
    keepValuesButton.setBounds (32, y0 + 46, 148, 20);
    keepOrderButton.setBounds (32, y0 + 72, 148, 20);
    heatStripArea = { 200, y0 + 20, q, 30 };
    // Segment edges rather than widths, so rounding leaves no gaps: with W = 700 the edges are 0,
    // 49, 99, 148 and 198, and the widths 49, 50, 49 and 50.
    const int offsets[] = { 0, e, s, 3 * q / 4, q };
    for (int k = 0; k < 4; ++k)
        heatButtons[static_cast<std::size_t> (k)]->setBounds (200 + offsets[k], y0 + 20, offsets[k + 1] - offsets[k], 30);
    glideSlider.setBounds (200, y0 + 58, s - 6, 40);
    tailSlider.setBounds (s + 206, y0 + 58, s - 6, 40);

    // The width of the patch column. The arrows take up to 30 pixels each from it, previous first,
    // and the preset button gets the middle less two gaps of 6.
    const int r = W - q - 252;
    const int a = std::min (30, r);
    const int b = std::min (30, r - a);
    prevButton.setBounds (q + 220, y0 + 20, a, 30);
    nextButton.setBounds (W - 32 - b, y0 + 20, b, 30);
    presetButton.setBounds (q + 226 + a, y0 + 20, std::max (0, r - a - b - 12), 30);

    // A third of the patch column after two gaps of 6: with W = 704 that is (252 - 12) / 3 = 80.
    const int t = (W - q - 264) / 3;
    int x = q + 220, left = r;
    const auto place = [&x, &left] (juce::Component& c, int w)
    {
        // Limits the width to what is left and to no less than zero, so a narrow panel squeezes
        // the last buttons out instead of running past the edge.
        w = std::max (0, std::min (w, left));
        c.setBounds (x, 0, w, 30);
        x += w;
        left -= w;
        const int gap = std::max (0, std::min (6, left));
        x += gap;
        left -= gap;
    };
    place (copyButton, t);
    place (pasteButton, t);
    // Takes the whole remainder, including the pixels lost when t was rounded down.
    place (unlockButton, left);
    // place worked only along x and left the buttons at y 0; this moves them to their line.
    for (auto* c : { &copyButton, &pasteButton, &unlockButton })
        c->setTopLeftPosition (c->getX(), y0 + 58);
}

// Puts each row, hidden ones included, on its slot and the add button right below the last shown
// row. It reads shownRack, so refresh stores the new rack before calling it. With six rows the
// button ends at 471, so the bottom section stays clear of it from a panel height of 591.
void HoodPanel::layoutRows()
{
    for (int i = 0; i < lauvrin::Rack::kMaxSlots; ++i)
        rows[static_cast<std::size_t> (i)]->setBounds (rowsArea.getX(), rowsArea.getY() + 56 * i, rowsArea.getWidth(), 56);
    addButton.setBounds (rowsArea.getX(), rowsArea.getY() + 56 * shownRack.numSlots, rowsArea.getWidth(), 36);
}

// ---- Painting -----------------------------------------------------------------------------------

float HoodPanel::heatNow() const
{
    // Converted to seconds; lastRollTime has to come from the same clock for the difference in
    // heatAt to mean anything.
    return heatAt (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

// Modes 1 to 3 hold a fixed heat; other modes use the heat of the last roll, which fades with
// time.
float HoodPanel::heatAt (double now) const
{
    const auto in = ui.processor.heatInputs();
    switch (in.mode)
    {
        case 1: return 0.0f;
        case 2: return 0.5f;
        case 3: return 1.0f;
        default: break;
    }
    // The heat halves every three seconds: 0.8 is 0.4 after 3 s and 0.2 after 6 s. The max keeps a
    // roll stamped later than now from showing more than rollHeat.
    return in.rollHeat * static_cast<float> (std::exp2 (-std::max (0.0, now - in.lastRollTime) / 3.0));
}

juce::String HoodPanel::statusText() const
{
    const int n = shownRack.numSlots;
    const double bpm = ui.processor.hostBpm.load();
    // A tempo that is not finite is shown as 120, since converting it to an integer would be
    // undefined.
    const auto shownBpm = std::isfinite (bpm) ? static_cast<long long> (std::nearbyint (bpm)) : 120LL;
    // The mirror count is twice the number of effects but at least 6: one effect gives 6, five
    // give 10. The seed is padded to eight hex digits, so 255 reads 000000FF.
    return juce::String (n) + " effects" + kDot + juce::String (2 * std::max (3, n)) + " mirrors" + kDot
           + juce::String (shownBpm) + " bpm" + kDot + "loudness " + signedDb (ui.processor.loudnessDb.load()) + " dB"
           + kDot + "limiter " + signedDb (ui.processor.limiterDb.load()) + " dB" + kDot + "seed "
           + juce::String::toHexString (static_cast<juce::uint32> (shownRack.seed)).toUpperCase().paddedLeft ('0', 8);
}

void HoodPanel::paint (juce::Graphics& g)
{
    const auto& t = ui.look();
    g.fillAll (t.panel);
    g.setColour (t.line);
    g.fillRect (0, 0, 1, getHeight());

    g.setColour (t.text);
    g.setFont (t.hoodTitleFont);
    g.drawFittedText (t.hoodTitle, titleArea, juce::Justification::centredLeft, 1, 0.85f);

    const float heat = heatNow();
    g.setFont (t.captionFont.withHeight (t.captionFont.getHeight() + 1.0f));
    g.setColour (t.textDim);
    g.drawFittedText ("HEAT", heatLabelArea, juce::Justification::centredRight, 1, 0.8f);
    g.setColour (t.track);
    g.fillRoundedRectangle (heatBarArea.toFloat(), 3.0f);
    g.setColour (t.accent);
    // Only the bar's width is clamped; the number beside it shows the heat as it is.
    g.fillRoundedRectangle (heatBarArea.toFloat().withWidth (static_cast<float> (heatBarArea.getWidth())
                                                            * std::clamp (heat, 0.0f, 1.0f)),
                            3.0f);
    g.setColour (t.text);
    g.drawText (juce::String (heat, 2), heatValueArea, juce::Justification::centredLeft, false);
    g.setColour (t.textDim);
    g.drawFittedText ("ROLL", rollArea.withWidth (std::min (42, rollArea.getWidth())), juce::Justification::centredLeft,
                      1, 0.8f);
    g.setColour (t.text);
    g.drawText (juce::String (static_cast<juce::uint32> (shownRack.rollNumber)),
                juce::Rectangle<int> (rollArea.getX() + 44, rollArea.getY(), std::max (0, rollArea.getWidth() - 44),
                                      rollArea.getHeight()),
                juce::Justification::centredLeft, false);

    g.setFont (t.detailFont);
    g.setColour (t.textDim);
    g.drawText (statusText(), statusArea, juce::Justification::centredLeft, true);

    g.setColour (t.line);
    g.fillRect (rowsArea.getX(), rowsArea.getY() - 1, rowsArea.getWidth(), 1);

    g.setFont (t.captionFont);
    g.setColour (t.textDim);
    g.drawText ("A ROLL KEEPS", keepsCaptionArea, juce::Justification::centredLeft, false);
    g.drawText ("HEAT", heatCaptionArea, juce::Justification::centredLeft, false);
    g.drawText ("PATCH", patchCaptionArea, juce::Justification::centredLeft, false);
}

// Runs after the children are painted, which is what lets it draw dividers on top of the heat
// buttons and cut the square corners of the outer ones.
void HoodPanel::paintOverChildren (juce::Graphics& g)
{
    const auto& t = ui.look();
    g.setColour (t.lineStrong);
    // Starts at 1 because the left edge of the first segment belongs to the outline.
    for (int k = 1; k < 4; ++k)
    {
        const auto& b = *heatButtons[static_cast<std::size_t> (k)];
        g.fillRect (b.getX(), b.getY(), 1, b.getHeight());
    }
    const auto strip = heatStripArea.toFloat();
    // Inset by half a pixel so that the one pixel stroke covers whole pixels instead of blurring
    // over two.
    const juce::Rectangle<float> outline (strip.getX() + 0.5f, strip.getY() + 0.5f, std::max (0.0f, strip.getWidth() - 1.0f),
                                          std::max (0.0f, strip.getHeight() - 1.0f));
    g.drawRoundedRectangle (outline, 6.0f, 1.0f);

    juce::Path corners;
    corners.addRectangle (strip.expanded (1.0f));
    corners.addRoundedRectangle (strip, 6.0f);
    // With even-odd filling the rounded rectangle becomes a hole in the larger one, so the panel
    // colour covers only the corners and a one pixel frame around the strip.
    corners.setUsingNonZeroWinding (false);
    g.setColour (t.panel);
    g.fillPath (corners);

    // Drawn again because the soft edge of the corner fill overlaps the first outline.
    g.setColour (t.lineStrong);
    g.drawRoundedRectangle (outline, 6.0f, 1.0f);
}

// ---- Refresh ------------------------------------------------------------------------------------

void HoodPanel::refresh()
{
    // The rest works on these local copies, so the processor's rack can change meanwhile without
    // mixing two states of it in one pass.
    auto& p = ui.processor;
    const auto rack = p.rackCopy();
    const auto settings = p.settingsCopy();
    const int look = p.look.load();
    const int n = rack.numSlots;

    bool changed = fullRefresh || look != shownLook || n != shownRack.numSlots;
    for (int i = 0; ! changed && i < n; ++i)
        changed = ! sameSlot (rack.slots[i], shownRack.slots[i]);

    // During a drag the rows stay under the mouse. shownRack is not updated either, so a slot
    // change that arrives meanwhile still counts as a difference after the drop.
    if (changed && dragIndex < 0)
    {
        bool anySolo = false;
        for (int i = 0; i < n; ++i)
            anySolo = anySolo || rack.slots[i].solo;
        for (int i = 0; i < lauvrin::Rack::kMaxSlots; ++i)
        {
            auto& row = *rows[static_cast<std::size_t> (i)];
            row.setVisible (i < n);
            // With a solo anywhere only soloed slots count as active, even if they are muted as
            // well; without one, each slot that is not muted does.
            if (i < n)
                row.set (rack.slots[i], n, anySolo ? rack.slots[i].solo : ! rack.slots[i].mute);
        }
        shownRack = rack;
        layoutRows();
    }

    const auto& t = ui.look();
    addButton.setEnabled (n < 6);
    undoButton.setEnabled (p.undoCount() > 0);
    redoButton.setEnabled (p.redoCount() > 0);
    bool anyLock = false;
    for (int i = 0; i < n; ++i)
    {
        const auto& s = rack.slots[i];
        anyLock = anyLock || s.locked || s.lock[0] || s.lock[1] || s.lock[2] || s.lock[3];
    }
    unlockButton.setEnabled (anyLock);

    // Repaints a button only when its state or colour differs, as this runs 30 times a second.
    const auto follow = [] (Button& button, bool on, juce::Colour accent)
    {
        if (button.on == on && button.accentColour == accent)
            return;
        button.on = on;
        button.accentColour = accent;
        button.repaint();
    };
    // Passing the button's own colour back means only the on state can trigger a change.
    follow (keepFxButton, settings.keepLockedFx, keepFxButton.accentColour);
    follow (keepValuesButton, settings.keepLockedValues, keepValuesButton.accentColour);
    follow (keepOrderButton, settings.keepOrder, keepOrderButton.accentColour);
    for (int k = 0; k < 4; ++k)
        follow (*heatButtons[static_cast<std::size_t> (k)], settings.heatMode == k, k == 3 ? t.accent : t.text);

    // The inverse of setGlide's curve: 0.05 s gives position 0 and 6 s gives 1. The clamp keeps
    // times outside that range at the ends of the slider.
    glideSlider.set ("GLIDE", secondsText (settings.glide),
                     std::clamp (static_cast<float> (std::log (settings.glide / 0.05f) / std::log (120.0f)), 0.0f, 1.0f),
                     false, true, t.text);
    tailSlider.set ("TAIL", secondsText (settings.tail),
                    std::clamp (static_cast<float> (std::log (settings.tail / 0.1f) / std::log (100.0f)), 0.0f, 1.0f),
                    false, true, t.text);

    if (! presetFlashing)
        showPresetCaption();

    if (look != shownLook)
    {
        // Stored only now because the row comparison above needs the old value.
        shownLook = look;
        repaint();
        for (auto* child : getChildren())
            child->repaint();
    }
    else
    {
        // Heat, tempo and levels change without an edit to the rack, so the header and status line
        // are repainted on every pass, and the rest of the panel is spared.
        auto area = headerArea.isEmpty() ? statusArea : statusArea.isEmpty() ? headerArea : headerArea.getUnion (statusArea);
        area = area.getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    }
    shownSettings = settings;
    fullRefresh = false;
}

// ---- Temporary captions -------------------------------------------------------------------------

void HoodPanel::flashMessage (Button& button, const juce::String& message, const juce::String& restore)
{
    // The caller passes the resting caption in restore, because the label may still hold an
    // earlier message and could not be used for that.
    if (button.label != message)
    {
        button.label = message;
        button.repaint();
    }
    // The button may be deleted before the delay ends, so the lambda holds a SafePointer and its
    // own copy of the caption.
    juce::Timer::callAfterDelay (1200, [safe = juce::Component::SafePointer<Button> (&button), restore]
    {
        if (safe != nullptr && safe->label != restore)
        {
            safe->label = restore;
            safe->repaint();
        }
    });
}

void HoodPanel::flashPreset (const juce::String& message)
{
    if (presetButton.label != message)
    {
        presetButton.label = message;
        presetButton.repaint();
    }
    // The restore ends the flash and puts back what the refresh shows, whenever its timer comes:
    // a fixed caption put back by a late timer would stand until the next refresh.
    presetFlashing = true;
    juce::Timer::callAfterDelay (1200, [safe = juce::Component::SafePointer<HoodPanel> (this)]
    {
        if (safe != nullptr)
        {
            safe->presetFlashing = false;
            safe->showPresetCaption();
        }
    });
}

// Shows the preset's name only while the patch is unmodified and the name is not empty, otherwise
// "presets". Both refresh and the end of a flash come here, so the two agree on the caption.
void HoodPanel::showPresetCaption()
{
    auto& p = ui.processor;
    juce::String caption = "presets";
    if (! p.modified.load())
        if (const auto name = p.presetNameCopy(); name.isNotEmpty())
            caption = name;
    if (presetButton.label != caption)
    {
        presetButton.label = caption;
        presetButton.repaint();
    }
}
} // namespace lauvrin::ui
