#include "EngineSteps.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Settings.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// With both racks running, the engine runs their rotors as a pair. That must not change a single
// sample against the racks run one after the other, through everything a rack goes through: the
// rotor switched off in one sound only, a speed change, an order change that moves the rotor, the
// morph moving one rack to silence and back, in host blocks of random sizes.
TEST(RotorPair, TwoRacksGiveExactlyWhatTheyGiveOneAfterTheOther)
{
    pln::Settings sound;
    for (const auto field : pln::kModuleSwitch)
        sound.*field = true;
    sound.order = pln::law::defaultOrder();
    sound.morph = 0.5f;
    sound.kaputt = 0.4f;
    pln::Settings other = sound;
    other.order = 40319;
    other.spaceType = 2;
    other.rotorSpeed = 2;

    std::unique_ptr<pln::Engine> engines[2];
    for (auto& engine : engines)
    {
        engine = std::make_unique<pln::Engine>();
        engine->offerOther(other, 0, true);
    }
    engines[1]->setRotorsPaired(false);
    for (auto& engine : engines)
        engine->prepare(48000.0, 512, sound);

    // Each segment changes the sound, then runs half a second.
    const auto segment = [](int index, pln::Settings& s) {
        switch (index)
        {
        case 1: s.rotorOn = false; break;             // this sound's rotor fades out, the other's stays
        case 2: s.rotorOn = true; s.rotorSpeed = 2; break;
        case 3: s.order = 12345; break;               // the rack fades out, takes the new order, fades in
        case 4: s.morph = 0.0f; break;                // the other rack falls silent and goes idle
        case 5: s.morph = 0.5f; break;                // and starts again
        default: break;
        }
    };
    constexpr int kSegment = 24000;
    bool bothRan = false;
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    for (int index = 0; index < 6; ++index)
    {
        segment(index, sound);
        plntest::Buffer buffers[2];
        for (auto& buffer : buffers)
        {
            buffer.left = cskl::test::noise(kSegment, 40u + static_cast<unsigned>(index), 0.4f);
            buffer.right = cskl::test::sine(kSegment, 330.0, 48000.0, 0.5f);
        }
        for (int e = 0; e < 2; ++e)
            plntest::process(*engines[e], buffers[e], sound, time, {512, true, 9u + static_cast<unsigned>(index)});
        time.ppq += kSegment / 48000.0 * 2.0;
        bothRan = bothRan || (!engines[0]->racks[0].idle && !engines[0]->racks[1].idle);

        EXPECT_TRUE(cskl::test::allFinite(buffers[0].left.data(), kSegment));
        EXPECT_GT(cskl::test::peak(buffers[0].left.data(), kSegment), 0.01f) << "segment " << index;
        EXPECT_EQ(0, std::memcmp(buffers[0].left.data(), buffers[1].left.data(), sizeof(float) * kSegment))
            << "segment " << index;
        EXPECT_EQ(0, std::memcmp(buffers[0].right.data(), buffers[1].right.data(), sizeof(float) * kSegment))
            << "segment " << index;
    }
    EXPECT_TRUE(bothRan);
}
} // namespace
