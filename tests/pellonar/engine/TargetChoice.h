#pragma once

#include <hwy/targets.h>

#include <cstdint>
#include <vector>

namespace plntest
{

// The engine's vector builds (Highway targets) this machine runs, best first; the last is the
// baseline every other must match.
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

// Makes the engine run the build for `target` until the end of the scope. Set it before a module
// or engine is prepared and keep it while it runs: Highway picks the build at the next call.
class ScopedTarget
{
public:
    explicit ScopedTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
    ~ScopedTarget() { hwy::SetSupportedTargetsForTest(0); }
    ScopedTarget(const ScopedTarget&) = delete;
    ScopedTarget& operator=(const ScopedTarget&) = delete;
};

} // namespace plntest
