#pragma once

// Renderings compared bit for bit: what every vector build of a loop must give.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace cskl::test
{
inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Index of the first sample whose bits differ (or where the shorter one ends), or -1.
inline int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t common = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return static_cast<int> (i);
    return a.size() == b.size() ? -1 : static_cast<int> (common);
}
} // namespace cskl::test
