// The drive stage against its plain reference (DriveReference.h): the fade-in, the middle and the
// top of its range.
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneDriveReference, FollowsTheReferenceOverItsRange)
{
    auto drive = [](float value) {
        Settings s;
        s.drive = value;
        return s;
    };
    expectChainFollowsReference({ { "drive 0.05", drive(0.05f) }, { "drive 0.4", drive(0.4f) }, { "drive 1", drive(1.0f) },
                                  { "drive 0.7 mono", drive(0.7f), 1 } },
                                2.0e-5f, 0.05f);
}

} // namespace dvn::reference
