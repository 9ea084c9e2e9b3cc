#pragma once

#include "support/HighwayTargets.h"

#include <hwy/targets.h>

#include <cstddef>
#include <string>

// The engine's double-precision lane helpers (lanes/SaturatorLanes.h, lanes/DoubleSines.h) in the
// vector build the code currently runs (choose it with cskl::test::ScopedTarget): each function
// takes whole vectors of that build, then the values left over one at a time on a one-lane
// descriptor, so the tests see both forms of every build.
namespace pln
{
class AdaaTanh;
}

namespace pln::probe
{

void expm1s(const double* in, double* out, std::size_t count);
void exps(const double* in, double* out, std::size_t count);
void logs(const double* in, double* out, std::size_t count);
void tanhs(const double* in, double* out, std::size_t count);
void tanhIntegrals(const double* in, double* out, std::size_t count);

// The sine of each angle, or its cosine where `cosine` is set.
void sinesOrCosines(const double* angle, const unsigned char* cosine, double* out, std::size_t count);

// y[k - first] = adaaStep(x[k], x[k - distance], L[k], L[k - distance]) for k = first ..
// first + count - 1.
void adaaSteps(const double* x, const double* L, std::size_t first, std::size_t count, std::size_t distance,
               double* y);

// AdaaTanh over a run of `count` consecutive inputs in lanes (adaaTanhRun), the outputs to `y`.
void adaaTanhRun(AdaaTanh& saturator, const double* x, double* y, std::size_t count);

// The number of doubles in one vector of the build that runs.
std::size_t doubleLanes();

// Runs check(name) once in each vector build this machine runs, that build chosen.
template <class Check>
void inEveryBuild(const Check& check)
{
    for (const auto target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        check(std::string(hwy::TargetName(target)));
    }
}

} // namespace pln::probe
