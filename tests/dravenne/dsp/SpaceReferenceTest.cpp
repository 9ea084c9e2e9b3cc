// The space stage against its plain reference (SpaceReference.h): the small room with its strong
// reflections, the large room, the hand-over to the plate and the plate alone.
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneSpaceReference, RoomReflectionsAndPlateFollowTheReference)
{
    auto space = [](float amount, float mix) {
        Settings s;
        s.space = amount;
        s.spaceMix = mix;
        return s;
    };
    // The echo's return goes into the space's send as well as to the output.
    Settings withEcho = space(0.5f, 1.0f);
    withEcho.echo = 0.7f;
    withEcho.echoMix = 0.8f;
    expectChainFollowsReference({ { "space 0.005", space(0.005f, 1.0f) }, { "space 0.2", space(0.2f, 1.0f) },
                                  { "space 0.55", space(0.55f, 1.0f) }, { "space 0.8", space(0.8f, 1.0f) },
                                  { "space 1", space(1.0f, 1.0f) }, { "space 0.4 mix 0.5", space(0.4f, 0.5f) },
                                  { "space 0.9 mono", space(0.9f, 1.0f), 1 },
                                  { "space 0.5 fed with echo 0.7", withEcho } },
                                2.0e-5f, 0.002f,
                                // At 96 kHz the room's long recirculating lines gather more of the models'
                                // float rounding (fast sine, operation order) before it decays.
                                1.0e-4f);
}

} // namespace dvn::reference
