// A window load forced into the middle of a host's load on a thread of its own
// (tapedeck/WindowLoadInHostLoad.h): the two take turns.
#include "tapedeck/WindowLoadInHostLoad.h"

#include "support/TempHome.h"
#include "trevassa/PluginEditor.h"

namespace
{
using tapedeck_test::LoadsMeeting;

class TrevassaWindowLoadInHostLoad : public cskl::test::TempHomeTest, public ::testing::WithParamInterface<LoadsMeeting>
{
};

TEST_P (TrevassaWindowLoadInHostLoad, NameParametersStateRenderAndSavedFileComeFromOneLoadAfterTheOther)
{
    tapedeck_test::expectOneLoadAfterTheOther<TrevassaProcessor, TrevassaEditor> (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Loads, TrevassaWindowLoadInHostLoad, ::testing::ValuesIn (tapedeck_test::everyLoadsMeeting()),
                          [] (const auto& test) { return tapedeck_test::nameOf (test.param); });
} // namespace
