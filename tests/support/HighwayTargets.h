#pragma once

#include <hwy/targets.h>

#include <cstdint>
#include <vector>

namespace cskl::test
{

// The vector builds (Highway targets) this machine runs, best first; the last is the baseline
// every other must match.
inline std::vector<std::int64_t> runnableTargets()
{
    return hwy::SupportedAndGeneratedTargets();
}

inline bool runs(std::int64_t target)
{
    for (const auto t : runnableTargets())
        if (t == target)
            return true;
    return false;
}

inline std::int64_t baselineTarget()
{
    return runnableTargets().back();
}

// `target` and every build this machine runs that is narrower (Highway numbers better targets lower).
inline std::int64_t targetAndBelow(std::int64_t target)
{
    std::int64_t mask = 0;
    for (const auto t : runnableTargets())
        if (t >= target)
            mask |= t;
    return mask;
}

// Makes the code run the build for `target` until the end of the scope. Set it before a module or
// engine is prepared and keep it while it runs: Highway picks the build at the next call.
class ScopedTarget
{
public:
    // The machine is made to look as if `target` were the best it runs, so each module picks the
    // best of its own builds up to that one, as on such a processor.
    explicit ScopedTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(targetAndBelow(target)); }
    ~ScopedTarget() { hwy::SetSupportedTargetsForTest(0); }
    ScopedTarget(const ScopedTarget&) = delete;
    ScopedTarget& operator=(const ScopedTarget&) = delete;
};

} // namespace cskl::test
