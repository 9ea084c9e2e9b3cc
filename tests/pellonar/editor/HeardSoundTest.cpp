// What the editor shows as heard while the fader blends two sounds: the fader's position always
// counts from sound A, whichever slot is the edited one, so with slot B active the blend runs the
// other way and the heard values stay where they were. The mix blends only with mix morphs on.
#include "EditorRig.h"

#include <cmath>

namespace
{
constexpr float kaputtA = 0.15f, kaputtB = 0.8f;
constexpr float mixA = 1.0f, mixB = 0.4f;

class HeardSound : public plntest::EditorTest
{
protected:
    // Sound A is the current one; sound B, stored as the other, has more kaputt, less mix and
    // frequent accidents. Then `slot` becomes the edited one.
    void makePair (int slot)
    {
        processor->presets.setActive (0);
        set ("kaputt", kaputtB);
        set ("mix", mixB);
        set ("accidents", 2.0f);
        processor->presets.setSlots (0, processor->presets.toText());
        set ("kaputt", kaputtA);
        set ("mix", mixA);
        set ("accidents", 0.0f);
        ASSERT_TRUE (processor->hasOther);
        processor->presets.setActive (slot);
        ASSERT_EQ (processor->presets.getSlot(), slot);
    }

    // The editor's heard value, or the control's own when it has none (the fader on the edited end).
    static float shown (float heard, float own) { return std::isfinite (heard) ? heard : own; }
};
} // namespace

TEST_F (HeardSound, TheBlendCountsFromSoundAInEitherSlot)
{
    for (const auto& [slot, mixMorphs] : { std::pair { 0, false }, { 0, true }, { 1, false }, { 1, true } })
    {
        set ("mixMorph", mixMorphs ? 1.0f : 0.0f);
        makePair (slot);

        for (const float m : { 0.0f, 0.25f, 0.49f, 0.6f, 1.0f })
        {
            set ("morph", m);
            SCOPED_TRACE ("slot " + std::to_string (slot) + ", morph " + std::to_string (m) + (mixMorphs ? ", mix morphs" : ""));
            const float kaputt = kaputtA + (kaputtB - kaputtA) * m;
            // The mix follows the morph only when mix morphs is on; otherwise the edited sound's mix holds.
            const float mix = mixMorphs ? mixA + (mixB - mixA) * m : value ("mix");

            EXPECT_NEAR (processor->heardParameter ("kaputt"), kaputt, 1e-5f);
            EXPECT_NEAR (processor->heardParameter ("mix"), mix, 1e-5f);
            EXPECT_NEAR (shown (editor->kaputtFader.heard(), value ("kaputt")), kaputt, 1e-5f);
            EXPECT_NEAR (shown (editor->mixKnob.heard(), value ("mix")), mix, 1e-5f);
            // A choice takes sound A's value below half way and sound B's from there on.
            EXPECT_EQ (editor->accidents.heardIndex(), m < 0.5f ? 0 : 2);
        }
    }
}
