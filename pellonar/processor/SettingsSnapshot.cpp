#include "PluginProcessor.h"

#include "Rounding.h"

#include <algorithm>

// The settings snapshot: every parameter read once from its raw value handle, a non-finite value
// from the host replaced by the last finite one. Runs on the audio thread every block, so it only
// loads and stores atomics.
pln::Settings PellonarProcessor::currentSettings() const
{
    using namespace pln::params;

    const auto raw = [this](Handle h) { return rawValues[static_cast<std::size_t>(h)]->load(); };
    const auto whole = [&raw](Handle h) { return pln::roundHalfEven(raw(h)); };
    const auto isOn = [&raw](Handle h) { return raw(h) > 0.5f; };

    pln::Settings s;
    for (int module = 0; module < 8; ++module) // the first eight handles are the switches in module order
        s.*pln::kModuleSwitch[module] = isOn(static_cast<Handle>(hTapeOn + module));

    s.tapeDrive = raw(hTapeDrive);
    s.tapeWear = raw(hTapeWear);
    s.squashAmount = raw(hSquashAmount);
    s.squashPump = raw(hSquashPump);
    s.phaseDepth = raw(hPhaseDepth);
    s.filterFreq = raw(hFilterFreq);
    s.filterMove = raw(hFilterMove);
    s.echoRepeats = raw(hEchoRepeats);
    s.spaceSize = raw(hSpaceSize);
    s.spaceMix = raw(hSpaceMix);
    s.panWidth = raw(hPanWidth);
    s.rotorDrive = raw(hRotorDrive);
    s.rotorBalance = raw(hRotorBalance);
    s.kaputt = raw(hKaputt);
    s.mix = raw(hMix);
    s.output = raw(hOutput);
    s.input = raw(hInput);
    s.morph = raw(hMorph);
    s.morphSeconds = raw(hMorphSeconds);

    s.tapeAge = whole(hTapeAge);
    s.squashType = whole(hSquashType);
    s.phaseRate = whole(hPhaseRate);
    s.phaseType = whole(hPhaseType);
    s.filterRate = whole(hFilterRate);
    s.filterType = whole(hFilterType);
    s.echoTime = whole(hEchoTime);
    s.echoStereo = whole(hEchoStereo);
    s.spaceType = whole(hSpaceType);
    s.panRate = whole(hPanRate);
    s.panShape = whole(hPanShape);
    s.rotorSpeed = whole(hRotorSpeed);
    s.accidents = whole(hAccidents);
    s.order = whole(hOrder);
    s.morphShape = whole(hMorphShape);
    s.morphSync = whole(hMorphSync);
    s.morphBars = whole(hMorphBars);

    s.kick = isOn(hKick);
    s.morphAuto = isOn(hMorphAuto);
    s.mixMorph = isOn(hMixMorph);
    s.outLimit = isOn(hOutLimit);
    s.outMatch = isOn(hOutMatch);

    s.solo = solo.load(std::memory_order_relaxed);
    s.monoCheck = monoCheck.load(std::memory_order_relaxed);
    return s;
}

const char* PellonarProcessor::onId(int module)
{
    return pln::params::kModuleSwitchIds[std::clamp(module, 0, 7)];
}
