// A state or a program loaded on a host's thread while the window's thread waits for it
// (tapedeck/HostThreadLoads.h), with the window open.
#include "tapedeck/HostThreadLoads.h"

#include "support/TempHome.h"
#include "trevassa/PluginEditor.h"

namespace
{
using tapedeck_test::HostLoad;

class TrevassaHostThreadLoad : public cskl::test::TempHomeTest, public ::testing::WithParamInterface<HostLoad>
{
};

TEST_P (TrevassaHostThreadLoad, LoadsBeforeTheCallReturnsAndTheWindowShowsItWhenItsThreadRuns)
{
    tapedeck_test::expectLoadOnAWaitedHostThread<TrevassaProcessor, TrevassaEditor> (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Loads, TrevassaHostThreadLoad, ::testing::Values (HostLoad::state, HostLoad::program),
                          [] (const auto& info) { return std::string (tapedeck_test::nameOf (info.param)); });
} // namespace
