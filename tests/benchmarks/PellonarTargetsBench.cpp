#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include "ModuleBench.h"

#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Each module fully on, driven hard with kaputt, on this machine made to look as if `target` were
// the best build it runs (each module then runs the best of its builds up to that one): what each
// width gains. Named PellonarModuleBuild/<module>/<target>.
void moduleInBuild(benchmark::State& state, int module, std::int64_t target)
{
    std::int64_t targetAndBelow = 0;
    for (const auto t : hwy::SupportedAndGeneratedTargets())
        if (t >= target)
            targetAndBelow |= t;
    hwy::SetSupportedTargetsForTest(targetAndBelow);
    pln::Settings settings;
    settings.tapeDrive = 0.8f;
    settings.tapeWear = 0.7f;
    settings.tapeAge = 2;
    settings.squashAmount = 0.8f;
    settings.squashPump = 0.6f;
    settings.squashType = 2;
    settings.echoRepeats = 0.6f;
    settings.spaceMix = 0.5f;
    settings.panWidth = 1.0f;
    settings.panShape = 2;
    settings.rotorSpeed = 2;
    settings.phaseType = 1; // the flanger, the phase module's heavier kind
    pln::Moment moment;
    moment.kaputt = 0.5f;
    moment.seed = 1234;

    pln::bench::runModuleSecond(state, module, settings, moment);
    hwy::SetSupportedTargetsForTest(0);
}

const bool registered = [] {
    const char* const names[pln::kModuleCount] = {"tape", "squash", "phase", "filter", "echo", "space", "pan", "rotor"};
    for (int module = 0; module < pln::kModuleCount; ++module)
        for (const auto target : hwy::SupportedAndGeneratedTargets())
            benchmark::RegisterBenchmark(
                (std::string("PellonarModuleBuild/") + names[module] + "/" + hwy::TargetName(target)).c_str(),
                [module, target](benchmark::State& state) { moduleInBuild(state, module, target); })
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
