// A state or a program loaded on a host's thread while the window's thread waits for it
// (tapedeck/HostThreadLoads.h), with the window open.
#include "tapedeck/HostThreadLoads.h"

#include "brevinox/editor/PluginEditor.h"
#include "support/TempHome.h"

namespace
{
using tapedeck_test::HostLoad;

class BrevinoxHostThreadLoad : public cskl::test::TempHomeTest, public ::testing::WithParamInterface<HostLoad>
{
};

TEST_P (BrevinoxHostThreadLoad, LoadsBeforeTheCallReturnsAndTheWindowShowsItWhenItsThreadRuns)
{
    tapedeck_test::expectLoadOnAWaitedHostThread<BrevinoxProcessor, BrevinoxEditor> (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Loads, BrevinoxHostThreadLoad, ::testing::Values (HostLoad::state, HostLoad::program),
                          [] (const auto& info) { return std::string (tapedeck_test::nameOf (info.param)); });
} // namespace
