// The preset button's caption as the window shows it with its own timers running: the loaded
// preset's name until the rack changes, "presets" after, and a flashed message that ends with
// what the refresh shows, never with a fixed caption standing in between.
#include "GlyphRecorder.h"
#include "HoodRig.h"

namespace lvrtest
{
namespace
{
class PresetCaption : public HoodTest
{
protected:
    // Lets the hood's 30 Hz refresh run as a host's event loop does.
    static void settle()
    {
        uitest::pumpFor (100);
        ASSERT_TRUE (uitest::runTimersDueNow());
    }

    // The caption the preset button paints, without blanks (a blank draws no glyph).
    juce::String paintedCaption()
    {
        auto& button = hood().presetButton;
        const auto area = editor->getLocalArea (&button, button.getLocalBounds()).toFloat();
        return textOf (glyphsIn (glyphsDrawnBy (*editor), area));
    }
};

// Each kind of edit the window makes to a loaded preset's rack: all but a mute or a solo make it
// another sound than the preset, and the caption says "presets" until a preset is loaded again.
TEST_F (PresetCaption, ALoadedPresetsNameGivesWayToPresetsOnceItsRackChanges)
{
    using Change = LauvrinProcessor::Change;
    const struct
    {
        const char* edit;
        Change kind;
        void (*change) (lauvrin::Rack&);
        const char* caption;
    } edits[] = {
        { "a value dragged", Change::values, [] (lauvrin::Rack& r) { r.slots[0].value[1] = 0.9f; }, "presets" },
        { "an effect locked", Change::lockOrVariant, [] (lauvrin::Rack& r) { r.slots[1].locked = true; }, "presets" },
        { "a variant chosen", Change::lockOrVariant, [] (lauvrin::Rack& r) { r.slots[2].variant = 0; }, "presets" },
        { "an effect's type changed", Change::structure, [] (lauvrin::Rack& r) { r.slots[4].type = fx::tape; }, "presets" },
        { "an effect removed", Change::structure, [] (lauvrin::Rack& r) { --r.numSlots; }, "presets" },
        { "an effect muted", Change::muteOrSolo, [] (lauvrin::Rack& r) { r.slots[0].mute = true; }, "CarnageKit" },
        { "an effect soloed", Change::muteOrSolo, [] (lauvrin::Rack& r) { r.slots[1].solo = true; }, "CarnageKit" },
    };
    for (const auto& e : edits)
    {
        ASSERT_TRUE (processor->applyFactoryPreset (9)); // "Carnage Kit"
        settle();
        ASSERT_EQ (paintedCaption(), "CarnageKit") << e.edit;

        ASSERT_TRUE (processor->editRack (e.kind, true, e.change)) << e.edit;
        settle();
        EXPECT_EQ (paintedCaption(), juce::String (e.caption)) << e.edit;
    }

    // A mute after a change leaves the rack changed.
    ASSERT_TRUE (processor->applyFactoryPreset (9));
    processor->editRack (Change::values, true, [] (lauvrin::Rack& r) { r.slots[0].value[1] = 0.9f; });
    processor->editRack (Change::muteOrSolo, false, [] (lauvrin::Rack& r) { r.slots[0].mute = true; });
    settle();
    EXPECT_EQ (paintedCaption(), "presets");
}

// The caption a flash ends with is the one the refresh shows at that moment: the preset's name,
// or "presets" when the rack changed during the flash. Every caption the button takes on the way
// is noted between the messages the loop runs, so one that stood for a single tick shows.
TEST_F (PresetCaption, AFlashEndsWithWhatTheRefreshShowsAndNothingBetween)
{
    const struct
    {
        const char* what;
        bool changeDuringFlash;
        const char* after;
    } cases[] = {
        { "the rack as loaded", false, "Warm" },
        { "the rack changed during the flash", true, "presets" },
    };
    for (const auto& c : cases)
    {
        use (rackOf ({ fx::drive, fx::delay, fx::reverb }), "Warm");
        settle();
        auto& h = hood();
        ASSERT_EQ (h.presetButton.label, "Warm") << c.what;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        h.openPresetFile (tempHome.home().getChildFile ("missing.lauvrin")); // flashes "no Lauvrin preset"
        juce::StringArray captions { h.presetButton.label };
        if (c.changeDuringFlash)
            processor->editRack (LauvrinProcessor::Change::values, true, [] (lauvrin::Rack& r) { r.slots[0].value[0] = 0.9f; });
        // Past the flash's 1.2 s and several refreshes after it.
        uitest::pumpUntil ([&]
                           {
                               if (captions[captions.size() - 1] != h.presetButton.label)
                                   captions.add (h.presetButton.label);
                               return juce::Time::getMillisecondCounterHiRes() - start >= 1600.0;
                           },
                           5000);
        ASSERT_TRUE (uitest::runTimersDueNow());
        if (captions[captions.size() - 1] != h.presetButton.label)
            captions.add (h.presetButton.label);

        EXPECT_EQ (captions.joinIntoString (" | "), juce::String ("no Lauvrin preset | ") + c.after) << c.what;
        EXPECT_EQ (paintedCaption(), juce::String (c.after)) << c.what;
    }
}
} // namespace
} // namespace lvrtest
