#include "pellonar/engine/ClockSines.h"
#include "pellonar/engine/EchoModule.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SpaceModule.h"
#include "pellonar/engine/TapeModule.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;

// The engine's two racks share the sines of the seconds clock: in each sub-block the first module
// works them out into the shared record and the other rack's module reads them. Both must play
// exactly as a module that works them out itself, and a record left from the previous sub-block
// (another time) must never be read.
template <class Module>
void expectSharedSinesPlayAsAlone(pln::Settings settings, double startSeconds)
{
    const std::vector<float> left = cskl::test::noise(static_cast<int>(0.5 * kRate), 11u, 0.4f);
    const std::vector<float> right = cskl::test::noise(static_cast<int>(0.5 * kRate), 12u, 0.4f);
    auto alone = std::make_unique<Module>();
    auto first = std::make_unique<Module>();
    auto second = std::make_unique<Module>();
    for (Module* m : {alone.get(), first.get(), second.get()})
        m->prepare(kRate);

    pln::ClockSines shared;
    pln::Moment own, both;
    own.kaputt = both.kaputt = 0.4f;
    own.seconds = both.seconds = startSeconds;
    own.ppq = both.ppq = 2.0 * startSeconds;
    both.clockSines = &shared;

    std::vector<float> outs[3][2];
    for (auto& out : outs)
    {
        out[0] = left;
        out[1] = right;
    }
    for (std::size_t start = 0; start < left.size(); start += kSubBlock)
    {
        const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, left.size() - start));
        alone->run(settings, outs[0][0].data() + start, outs[0][1].data() + start, count, own, 1.0f, 1.0f);
        first->run(settings, outs[1][0].data() + start, outs[1][1].data() + start, count, both, 1.0f, 1.0f);
        second->run(settings, outs[2][0].data() + start, outs[2][1].data() + start, count, both, 1.0f, 1.0f);
        own.seconds += count / kRate;
        both.seconds += count / kRate;
        own.ppq += 2.0 * count / kRate;
        both.ppq += 2.0 * count / kRate;
    }
    // The module's own sound is there (not just the input passing through).
    std::vector<float> added(left.size());
    for (std::size_t n = 0; n < left.size(); ++n)
        added[n] = outs[0][0][n] - left[n];
    EXPECT_GT(cskl::test::rms(added.data(), static_cast<int>(added.size())), 0.01);
    for (int rack = 1; rack <= 2; ++rack)
        for (int c = 0; c < 2; ++c)
            for (std::size_t n = 0; n < left.size(); ++n)
                ASSERT_EQ(outs[0][c][n], outs[rack][c][n]) << "module " << rack << " channel " << c << " sample " << n;
}

TEST(ClockSines, TapeReadingTheSharedSinesPlaysAsAlone)
{
    pln::Settings settings;
    settings.tapeWear = 0.9f; // deep wow and flutter, so the sines move the delay
    settings.tapeDrive = 0.5f;
    expectSharedSinesPlayAsAlone<pln::TapeState>(settings, 0.0);
    expectSharedSinesPlayAsAlone<pln::TapeState>(settings, 1234.5);
}

TEST(ClockSines, SpaceReadingTheSharedSinesPlaysAsAlone)
{
    pln::Settings settings;
    settings.spaceMix = 1.0f;
    settings.spaceSize = 0.7f;
    for (const int type : {0, 1, 2})
    {
        settings.spaceType = type;
        expectSharedSinesPlayAsAlone<pln::SpaceState>(settings, 0.0);
        expectSharedSinesPlayAsAlone<pln::SpaceState>(settings, 1234.5);
    }
}

TEST(ClockSines, EchoReadingTheSharedSinesPlaysAsAlone)
{
    pln::Settings settings;
    settings.echoRepeats = 0.6f;
    settings.echoTime = 0; // a sixteenth: the repeats start within the render
    for (const int stereo : {0, 1, 2})
    {
        settings.echoStereo = stereo; // the autopan reads the song position's sines
        expectSharedSinesPlayAsAlone<pln::EchoState>(settings, 0.0);
        expectSharedSinesPlayAsAlone<pln::EchoState>(settings, 1234.5);
    }
}

} // namespace
