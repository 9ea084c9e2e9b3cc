// What the editor tells the morph slider about the automatic morph: its state (off, following,
// waiting) from the switch, the pin, the transport and the free run, over every combination; and
// what the slider's pin, free-run and follow requests write into the engine.
#include "EditorRig.h"

namespace
{
class AutoState : public plntest::EditorTest
{
protected:
    pln::ui::MorphSlider& slider() { return editor->morphSlider; }
};
} // namespace

TEST_F (AutoState, EveryCombinationMapsToOffFollowingOrWaiting)
{
    // The loops give 2 x 3 x 2 x 2 x 2 = 48 cases. Each case stores all five inputs again, so no
    // result depends on the case before it.
    for (const bool on : { false, true })
        for (const int pin : { -1, 0, 1 })
            for (const bool ppqKnown : { false, true })
                for (const bool rolling : { false, true })
                    for (const bool freeRun : { false, true })
                    {
                        set ("morphAuto", on ? 1.0f : 0.0f);
                        processor->engine.autoPin.store (pin);
                        readout().ppqKnown.store (ppqKnown);
                        readout().rolling.store (rolling);
                        processor->engine.autoPaused.store (freeRun);

                        int expected;
                        // The order of the tests is the rule: the switch beats the pin, the pin
                        // beats the transport, and the free run counts only when the song position
                        // is known and stands still. With the switch on, no pin (-1), a known
                        // position and no rolling, the state is 2 without free run and 1 with it.
                        if (! on)
                            expected = 0;
                        else if (pin >= 0)
                            expected = 2;
                        else if (! ppqKnown || rolling)
                            expected = 1;
                        else
                            expected = freeRun ? 1 : 2;

                        EXPECT_EQ (slider().autoState(), expected) << "on " << on << " pin " << pin << " ppq known " << ppqKnown
                                                                    << " rolling " << rolling << " free run " << freeRun;
                    }
}

TEST_F (AutoState, PinFreeRunAndFollowWriteTheEngine)
{
    // Only a request for 1 stores 1. Both 2 and -1 store 0, so asking for -1 pins slot 0 and does
    // not release the pin; that takes onUnpin.
    for (const auto& [asked, stored] : { std::pair { 1, 1 }, { 0, 0 }, { 2, 0 }, { -1, 0 } })
    {
        slider().onPin (asked);
        EXPECT_EQ (processor->engine.autoPin.load(), stored) << asked;
        EXPECT_EQ (slider().pinnedSlot(), stored) << asked;
    }

    slider().onUnpin();
    EXPECT_EQ (processor->engine.autoPin.load(), -1);

    // A pin is set first, so that the -1 below shows that the free run cleared it.
    processor->engine.autoPin.store (1);
    slider().onFreeRun();
    EXPECT_TRUE (processor->engine.autoPaused.load());
    EXPECT_EQ (processor->engine.autoPin.load(), -1);

    // autoPaused is still true from the free run above, so the false below is a real change.
    processor->engine.autoPin.store (0);
    slider().onFollowSong();
    EXPECT_FALSE (processor->engine.autoPaused.load());
    EXPECT_EQ (processor->engine.autoPin.load(), -1);
}
