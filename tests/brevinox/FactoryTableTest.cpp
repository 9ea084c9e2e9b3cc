// The fourteen factory programs, value by value, as this file writes them down: each is chosen
// as a host chooses a program and every parameter is read back.
#include "BrevinoxRig.h"

#include "support/ProgramTable.h"

#include <gtest/gtest.h>

using cskl::test::ProgramRow;

namespace
{
// Program order; every parameter a row leaves out stays at its default.
const std::vector<ProgramRow> factoryRows {
    { "Classic ADT",
      { { "varispeed", 18.0f }, { "movement", 40.0f }, { "b_drive", 20.0f }, { "b_level", -2.0f },
        { "b_highcut", 15000.0f } } },
    { "Wide Double",
      { { "varispeed", 24.0f }, { "movement", 50.0f }, { "a_pan", -100.0f }, { "b_pan", 100.0f },
        { "b_drive", 20.0f }, { "b_highcut", 15000.0f } } },
    { "Subtle Double",
      { { "varispeed", 9.0f }, { "movement", 25.0f }, { "b_drive", 10.0f }, { "b_level", -6.0f },
        { "b_highcut", 15000.0f } } },
    { "Tape Phasing",
      { { "varispeed", 1.0f }, { "movement", 65.0f }, { "b_invert", 1.0f }, { "b_highcut", 15000.0f } } },
    { "Driven Slap",
      { { "varispeed", 40.0f }, { "movement", 30.0f }, { "a_drive", 25.0f }, { "a_pan", -20.0f },
        { "b_drive", 55.0f }, { "b_level", -4.0f }, { "b_pan", 40.0f }, { "b_highcut", 15000.0f } } },
    { "Random Wobble",
      { { "varispeed", 14.0f }, { "movement", 45.0f }, { "b_shape", 2.0f }, { "b_drive", 20.0f },
        { "a_pan", -60.0f }, { "b_pan", 60.0f }, { "spread", 30.0f }, { "b_highcut", 15000.0f } } },
    { "Pro: Classic Double",
      { { "mode", 1.0f }, { "b_delay", 18.0f }, { "b_rate", 0.8f }, { "b_depth", 1.0f }, { "b_wow", 20.0f },
        { "b_flutter", 15.0f }, { "b_drive", 15.0f }, { "b_highcut", 12000.0f }, { "b_lowcut", 60.0f },
        { "b_level", -2.0f } } },
    { "Pro: Split Left/Right",
      { { "mode", 1.0f }, { "a_pan", -80.0f }, { "b_delay", 20.0f }, { "b_rate", 0.7f }, { "b_depth", 1.2f },
        { "b_wow", 25.0f }, { "b_flutter", 15.0f }, { "b_drive", 15.0f }, { "b_highcut", 12000.0f },
        { "b_lowcut", 60.0f }, { "b_pan", 80.0f } } },
    { "Pro: Subtle Thickener",
      { { "mode", 1.0f }, { "b_delay", 11.0f }, { "b_rate", 0.45f }, { "b_depth", 0.4f }, { "b_wow", 10.0f },
        { "b_flutter", 10.0f }, { "b_drive", 10.0f }, { "b_highcut", 14000.0f }, { "b_lowcut", 80.0f },
        { "b_level", -6.0f } } },
    { "Pro: Psychedelic Split",
      { { "mode", 1.0f }, { "a_pan", -100.0f }, { "b_delay", 55.0f }, { "b_rate", 0.3f }, { "b_depth", 2.5f },
        { "b_wow", 45.0f }, { "b_flutter", 25.0f }, { "b_drive", 25.0f }, { "b_highcut", 9000.0f },
        { "b_lowcut", 90.0f }, { "b_pan", 100.0f }, { "spread", 40.0f } } },
    { "Pro: Tape Flange (Through Zero)",
      { { "mode", 1.0f }, { "a_delay", 1.6f }, { "b_delay", 1.6f }, { "b_rate", 0.12f }, { "b_depth", 1.7f },
        { "b_wow", 0.0f }, { "b_flutter", 0.0f }, { "b_drive", 10.0f }, { "b_highcut", 16000.0f },
        { "b_lowcut", 20.0f }, { "b_level", 0.0f } } },
    { "Pro: Slapback Double",
      { { "mode", 1.0f }, { "a_pan", -15.0f }, { "b_delay", 95.0f }, { "b_rate", 0.5f }, { "b_depth", 0.6f },
        { "b_wow", 20.0f }, { "b_flutter", 20.0f }, { "b_drive", 35.0f }, { "b_highcut", 7000.0f },
        { "b_lowcut", 120.0f }, { "b_level", -5.0f }, { "b_pan", 35.0f } } },
    { "Pro: Double Only (Send)",
      { { "mode", 1.0f }, { "a_mute", 1.0f }, { "b_delay", 18.0f }, { "b_rate", 0.8f }, { "b_depth", 1.0f },
        { "b_wow", 20.0f }, { "b_flutter", 15.0f }, { "b_drive", 15.0f }, { "b_highcut", 12000.0f },
        { "b_lowcut", 60.0f } } },
    { "Pro: Init (A clean, B off)",
      { { "mode", 1.0f }, { "b_mute", 1.0f }, { "b_delay", 18.0f } } },
};
}

// A row's position is its program number, so inserting or moving a program means moving its row
// too; the Easy mapping test also picks program 13, the last one here, by number. Programs 0 to 5
// leave mode out and so expect its default, the Easy page, while 6 to 13 set it to 1 for Pro.
// Left-out parameters are expectations as well: program 12 mutes Deck A and program 13 does not
// list a_mute, so going from one to the other has to bring it back to 0.
TEST (BrevinoxFactoryTable, EveryProgramLoadsExactlyTheValuesOfItsRow)
{
    // The rig is never prepared here, because choosing a program and reading parameters back needs
    // no bus layout and no audio. That leaves its host pointer null, so a render call added to
    // this test would first need prepare.
    brevinox_test::Rig rig;
    // A changed parameter default alters what the rows that omit it expect, while rows that spell
    // it out stay fixed: the first program states varispeed 18 and movement 40 although both equal
    // the defaults in the layout test.
    cskl::test::expectEveryProgramIsItsRow (rig.processor, factoryRows);
}
