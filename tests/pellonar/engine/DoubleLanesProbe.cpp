// Built once per Highway target, as the engine's modules are; the dispatching functions at the end
// only once.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the path must
// lead back to this file and be set before that include.
#define HWY_TARGET_INCLUDE "tests/pellonar/engine/DoubleLanesProbe.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "DoubleLanesProbe.h"

#include "pellonar/engine/lanes/SaturatorLanes.h"

#include <algorithm>
#include <vector>

// Everything up to HWY_AFTER_NAMESPACE is compiled with the instruction set of the current target,
// and HWY_NAMESPACE gives each build its own names so that they can be linked together.
HWY_BEFORE_NAMESPACE();
namespace pln::probe::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = pln::lanes::HWY_NAMESPACE;

// body(d, i) over whole vectors, then one value at a time on a one-lane descriptor.
template <class Body>
HWY_INLINE void acrossValues(std::size_t count, const Body& body)
{
    const hn::ScalableTag<double> d;
    std::size_t i = 0;
    // The bound keeps a whole vector from reaching past count: with 4 lanes and 10 values, the
    // vectors start at 0 and 4, and values 8 and 9 go singly. A count below one vector takes only
    // the second loop.
    for (; i + hn::Lanes(d) <= count; i += hn::Lanes(d))
        body(d, i);
    const hn::CappedTag<double, 1> one;
    for (; i < count; ++i)
        body(one, i);
}

void expm1s(const double* in, double* out, std::size_t count)
{
    // The body is generic because acrossValues calls it with two descriptor types, the full vector
    // and the single lane.
    acrossValues(count, [&](auto d, std::size_t i) {
        hn::Vec<decltype(d)> scale, m1, k;
        lanes::expParts(d, hn::LoadU(d, in + i), scale, m1, k);
        // Where k is 0, m1 is already the answer. Going through 1 + m1 would round a small one
        // away: m1 = 1e-20 gives 1 + m1 = 1, and subtracting 1 leaves 0.
        const auto other = (hn::Set(d, 1.0) + m1) * scale - hn::Set(d, 1.0);
        hn::StoreU(hn::IfThenElse(hn::Eq(k, hn::Zero(d)), m1, other), d, out + i);
    });
}

void exps(const double* in, double* out, std::size_t count)
{
    acrossValues(count, [&](auto d, std::size_t i) { hn::StoreU(lanes::expOf(d, hn::LoadU(d, in + i)), d, out + i); });
}

void logs(const double* in, double* out, std::size_t count)
{
    acrossValues(count, [&](auto d, std::size_t i) { hn::StoreU(lanes::logOf(d, hn::LoadU(d, in + i)), d, out + i); });
}

void tanhs(const double* in, double* out, std::size_t count)
{
    acrossValues(count, [&](auto d, std::size_t i) { hn::StoreU(lanes::tanhOf(d, hn::LoadU(d, in + i)), d, out + i); });
}

void tanhIntegrals(const double* in, double* out, std::size_t count)
{
    // The helper takes the whole run itself, so acrossValues isn't needed here; count must fit an
    // int.
    lanes::tanhIntegrals(hn::ScalableTag<double>(), in, out, static_cast<int>(count));
}

void adaaSteps(const double* x, const double* L, std::size_t first, std::size_t count, std::size_t distance,
               double* y)
{
    // The callback's k counts in x and L, not in y: with first = 4, the step for k = 4 lands in
    // y[0]. Both x and L must hold values back to first - distance.
    lanes::adaaSteps(hn::ScalableTag<double>(), x, L, static_cast<int>(first), static_cast<int>(count),
                     static_cast<int>(distance), [&](auto d, int k, auto step) {
                         hn::StoreU(step, d, y + (static_cast<std::size_t>(k) - first));
                     });
}

void adaaTanhRun(AdaaTanh& saturator, const double* x, double* y, std::size_t count)
{
    // The run occupies slots 1 to count behind one leading slot, which is why the output for k
    // goes to y + k - 1.
    std::vector<double> inputs(count + 1), integrals(count + 1);
    std::copy(x, x + count, inputs.begin() + 1);
    lanes::adaaTanhRun(saturator, inputs.data(), integrals.data(), static_cast<int>(count),
                       [&](auto d, int k, auto step) { hn::StoreU(step, d, y + k - 1); });
}

std::size_t doubleLanes()
{
    return hn::Lanes(hn::ScalableTag<double>());
}

} // namespace pln::probe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pellonar/engine/LaneSines.h"
#include "pellonar/engine/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace pln::probe
{
// Each export makes a table of the per-target versions, which HWY_DYNAMIC_DISPATCH below looks up
// by the same name, so it has to come before the function that uses it.
HWY_EXPORT(expm1s);
HWY_EXPORT(exps);
HWY_EXPORT(logs);
HWY_EXPORT(tanhs);
HWY_EXPORT(tanhIntegrals);
HWY_EXPORT(adaaSteps);
HWY_EXPORT(adaaTanhRun);
HWY_EXPORT(doubleLanes);

void expm1s(const double* in, double* out, std::size_t count)
{
    // The build is chosen at each call, so a target set by the test takes effect here without
    // rebuilding.
    HWY_DYNAMIC_DISPATCH(expm1s)(in, out, count);
}

void exps(const double* in, double* out, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(exps)(in, out, count);
}

void logs(const double* in, double* out, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(logs)(in, out, count);
}

void tanhs(const double* in, double* out, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(tanhs)(in, out, count);
}

void tanhIntegrals(const double* in, double* out, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(tanhIntegrals)(in, out, count);
}

void sinesOrCosines(const double* angle, const unsigned char* cosine, double* out, std::size_t count)
{
    // A plain bool array, since std::vector<bool> packs its values into bits and can't hand out a
    // bool pointer.
    const std::unique_ptr<bool[]> choice(new bool[count]);
    for (std::size_t k = 0; k < count; ++k)
        choice[k] = cosine[k] != 0;
    laneSinesOrCosines(angle, choice.get(), out, static_cast<int>(count));
}

void adaaSteps(const double* x, const double* L, std::size_t first, std::size_t count, std::size_t distance,
               double* y)
{
    HWY_DYNAMIC_DISPATCH(adaaSteps)(x, L, first, count, distance, y);
}

void adaaTanhRun(AdaaTanh& saturator, const double* x, double* y, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(adaaTanhRun)(saturator, x, y, count);
}

std::size_t doubleLanes()
{
    return HWY_DYNAMIC_DISPATCH(doubleLanes)();
}

// Feeds the same inputs to two saturators from the same state, one value at a time in the first
// and in runs in the second, and compares every output. runLength gets the index where a run
// starts and must return at least 1, or the loop would not advance.
void expectRunsGiveOneByOne(const std::vector<double>& inputs, std::size_t (*runLength)(std::size_t),
                            const std::string& build)
{
    for (const double start : {0.0, 0.4, -2.0})
    {
        AdaaTanh single;
        AdaaTanh lanes;
        single.previous = start;
        lanes.previous = start;
        if (start == -2.0)
        {
            single.process(1.0); // cache an integral, then set the previous input by hand
            lanes.process(1.0);
            single.previous = -2.0;
            lanes.previous = -2.0;
        }
        for (std::size_t i = 0, run = 0; i < inputs.size(); i += run)
        {
            // The last run is cut to what is left: 10 inputs in runs of 4 go as 4, 4 and 2.
            run = std::min(inputs.size() - i, runLength(i));
            std::vector<double> y(run);
            adaaTanhRun(lanes, inputs.data() + i, y.data(), run);
            for (std::size_t j = 0; j < run; ++j)
            {
                const double expected = single.process(inputs[i + j]);
                // NaN compares unequal even to itself, so it needs its own check.
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(y[j])) << build << ": input " << i + j;
                else
                    EXPECT_EQ(y[j], expected) << build << ": input " << i + j;
                // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign is compared separately.
                EXPECT_EQ(std::signbit(y[j]), std::signbit(expected)) << build << ": input " << i + j;
            }
            // The next run continues from this value, so it has to agree at each run's end and not
            // just at the end of the inputs.
            EXPECT_EQ(lanes.previous, single.previous) << build;
        }
    }
}
} // namespace pln::probe
#endif
