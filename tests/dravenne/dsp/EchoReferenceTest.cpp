// The echo send against its plain reference (EchoReference.h): short and long times, and a mix
// below 1.
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneEchoReference, FollowsTheReferenceOverItsTimes)
{
    auto echo = [](float amount, float mix) {
        Settings s;
        s.echo = amount;
        s.echoMix = mix;
        return s;
    };
    // The send is taken after the chorus has been mixed in.
    Settings afterChorus = echo(0.5f, 1.0f);
    afterChorus.chorus = 0.6f;
    expectChainFollowsReference({ { "echo 0.3", echo(0.3f, 1.0f) }, { "echo 0.75", echo(0.75f, 1.0f) }, { "echo 1", echo(1.0f, 1.0f) },
                                  { "echo 0.6 mix 0.5", echo(0.6f, 0.5f) }, { "echo 0.5 mono", echo(0.5f, 1.0f), 1 },
                                  { "echo 0.5 fed after chorus 0.6", afterChorus } },
                                2.0e-5f, 0.05f,
                                // At 96 kHz the loop's 150 Hz high-pass sits nearer the unit circle and
                                // magnifies the models' float rounding (fast tanh, operation order).
                                1.0e-4f);
}

} // namespace dvn::reference
