// The fourteen factory programs, value by value, as this file writes them down: each is chosen
// as a host chooses a program and every parameter is read back.
#include "TrevassaRig.h"

#include "support/ProgramTable.h"

#include <gtest/gtest.h>

using cskl::test::ProgramRow;

namespace
{
// Program order; every parameter a row leaves out stays at its default.
const std::vector<ProgramRow> factoryRows {
    { "Wide ADT",
      { { "varispeed", 18.0f }, { "movement", 40.0f }, { "offset", 50.0f }, { "l_drive", 20.0f },
        { "r_drive", 20.0f }, { "l_level", -3.0f }, { "r_level", -3.0f }, { "l_highcut", 15000.0f },
        { "r_highcut", 15000.0f } } },
    { "Tight Stereo Double",
      { { "varispeed", 11.0f }, { "movement", 30.0f }, { "offset", 35.0f }, { "l_drive", 15.0f },
        { "r_drive", 15.0f }, { "l_level", -5.0f }, { "r_level", -5.0f }, { "l_highcut", 14000.0f },
        { "r_highcut", 14000.0f } } },
    { "Big Tape Chorus",
      { { "varispeed", 24.0f }, { "movement", 60.0f }, { "offset", 70.0f }, { "l_drive", 25.0f },
        { "r_drive", 25.0f }, { "l_level", -2.0f }, { "r_level", -2.0f }, { "l_highcut", 13000.0f },
        { "r_highcut", 13000.0f } } },
    { "Stereo Phasing",
      { { "varispeed", 1.2f }, { "movement", 65.0f }, { "offset", 40.0f }, { "r_invert", 1.0f },
        { "l_highcut", 15000.0f }, { "r_highcut", 15000.0f } } },
    { "Driven Slap Pair",
      { { "varispeed", 40.0f }, { "movement", 30.0f }, { "offset", 30.0f }, { "s_drive", 20.0f },
        { "l_drive", 50.0f }, { "r_drive", 50.0f }, { "l_level", -4.0f }, { "r_level", -4.0f },
        { "l_highcut", 12000.0f }, { "r_highcut", 12000.0f } } },
    { "Random Wobble",
      { { "varispeed", 14.0f }, { "movement", 45.0f }, { "offset", 80.0f }, { "l_shape", 2.0f },
        { "r_shape", 2.0f }, { "l_drive", 20.0f }, { "r_drive", 20.0f }, { "l_level", -3.0f },
        { "r_level", -3.0f }, { "l_highcut", 15000.0f }, { "r_highcut", 15000.0f } } },
    { "Narrow Tapes",
      { { "varispeed", 16.0f }, { "movement", 35.0f }, { "offset", 50.0f }, { "l_pan", -50.0f },
        { "r_pan", 50.0f }, { "l_drive", 15.0f }, { "r_drive", 15.0f }, { "l_level", -4.0f },
        { "r_level", -4.0f }, { "l_highcut", 15000.0f }, { "r_highcut", 15000.0f } } },
    { "Pro: Classic Pair",
      { { "mode", 1.0f }, { "l_delay", 18.0f }, { "l_rate", 0.8f }, { "l_depth", 1.0f }, { "l_wow", 20.0f },
        { "l_flutter", 15.0f }, { "l_drive", 15.0f }, { "l_highcut", 12000.0f }, { "l_lowcut", 60.0f },
        { "l_level", -3.0f }, { "r_delay", 23.0f }, { "r_rate", 1.05f }, { "r_depth", 1.2f },
        { "r_wow", 22.0f }, { "r_flutter", 15.0f }, { "r_drive", 15.0f }, { "r_highcut", 12000.0f },
        { "r_lowcut", 60.0f }, { "r_level", -3.0f } } },
    { "Pro: Wide Thickener",
      { { "mode", 1.0f }, { "l_delay", 9.0f }, { "l_rate", 0.45f }, { "l_depth", 0.4f }, { "l_wow", 10.0f },
        { "l_flutter", 10.0f }, { "l_drive", 10.0f }, { "l_highcut", 14000.0f }, { "l_lowcut", 80.0f },
        { "l_level", -6.0f }, { "r_delay", 12.5f }, { "r_rate", 0.6f }, { "r_depth", 0.5f },
        { "r_wow", 10.0f }, { "r_flutter", 10.0f }, { "r_drive", 10.0f }, { "r_highcut", 14000.0f },
        { "r_lowcut", 80.0f }, { "r_level", -6.0f } } },
    { "Pro: Psychedelic Split",
      { { "mode", 1.0f }, { "l_delay", 45.0f }, { "l_rate", 0.3f }, { "l_depth", 2.5f }, { "l_wow", 45.0f },
        { "l_flutter", 25.0f }, { "l_drive", 25.0f }, { "l_highcut", 9000.0f }, { "l_lowcut", 90.0f },
        { "l_level", -2.0f }, { "r_delay", 62.0f }, { "r_rate", 0.22f }, { "r_depth", 3.0f },
        { "r_wow", 45.0f }, { "r_flutter", 25.0f }, { "r_drive", 25.0f }, { "r_highcut", 9000.0f },
        { "r_lowcut", 90.0f }, { "r_level", -2.0f }, { "r_shape", 1.0f } } },
    { "Pro: Stereo Tape Flange",
      { { "mode", 1.0f }, { "l_delay", 1.6f }, { "l_rate", 0.12f }, { "l_depth", 1.5f }, { "l_drive", 10.0f },
        { "l_highcut", 16000.0f }, { "r_delay", 2.1f }, { "r_rate", 0.17f }, { "r_depth", 1.9f },
        { "r_drive", 10.0f }, { "r_highcut", 16000.0f } } },
    { "Pro: Slapback Pair",
      { { "mode", 1.0f }, { "s_drive", 15.0f }, { "l_delay", 95.0f }, { "l_rate", 0.5f }, { "l_depth", 0.6f },
        { "l_wow", 20.0f }, { "l_flutter", 20.0f }, { "l_drive", 35.0f }, { "l_highcut", 7000.0f },
        { "l_lowcut", 120.0f }, { "l_level", -5.0f }, { "l_pan", -70.0f }, { "r_delay", 118.0f },
        { "r_rate", 0.65f }, { "r_depth", 0.7f }, { "r_wow", 20.0f }, { "r_flutter", 20.0f },
        { "r_drive", 35.0f }, { "r_highcut", 7000.0f }, { "r_lowcut", 120.0f }, { "r_level", -5.0f },
        { "r_pan", 70.0f } } },
    { "Pro: Tapes Only (Send)",
      { { "mode", 1.0f }, { "s_mute", 1.0f }, { "l_delay", 18.0f }, { "l_rate", 0.8f }, { "l_depth", 1.0f },
        { "l_wow", 20.0f }, { "l_flutter", 15.0f }, { "l_drive", 15.0f }, { "l_highcut", 12000.0f },
        { "l_lowcut", 60.0f }, { "r_delay", 23.0f }, { "r_rate", 1.05f }, { "r_depth", 1.2f },
        { "r_wow", 22.0f }, { "r_flutter", 15.0f }, { "r_drive", 15.0f }, { "r_highcut", 12000.0f },
        { "r_lowcut", 60.0f } } },
    { "Pro: Init (Signal clean, tapes off)",
      { { "mode", 1.0f }, { "l_mute", 1.0f }, { "r_mute", 1.0f } } },
};
}

// Each row names a program and the values that differ from the defaults, in the parameters' own
// units rather than the host's 0 to 1 range, hence entries such as 15000 and -50. A value left out
// is still a claim. The first seven rows omit "mode" and so expect its default, while the last
// seven set it to 1. Only "Narrow Tapes" and "Pro: Slapback Pair" list "l_pan" and "r_pan", so the
// other twelve expect the default pan. A changed default therefore alters what every row that
// omits the parameter stands for, and such a row needs the old value written in to keep its
// meaning.
TEST (TrevassaFactoryTable, EveryProgramLoadsExactlyTheValuesOfItsRow)
{
    // One rig, and so one processor, serves the whole table. That matters for values a program
    // must put back: "Pro: Tapes Only (Send)" sets "s_mute" to 1 and the row after it does not
    // list "s_mute", so a load that wrote just the listed values could leave the mute of the
    // earlier program standing. A new processor for each row would hide that kind of leftover.
    trevassa_test::Rig rig;
    // Rows are matched to programs by position, counted from 0: "Wide ADT" is program 0, "Pro:
    // Classic Pair" is 7 and "Pro: Init (Signal clean, tapes off)" is 13. A program that is added,
    // removed or moved needs the same change at the same place here, or the rows after it are held
    // against the wrong programs. The table is kept by hand, apart from the plug-in's own program
    // data, so an accidental edit there shows up as a difference instead of changing both sides at
    // once.
    cskl::test::expectEveryProgramIsItsRow (rig.processor, factoryRows);
}
