#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace mqe
{
// A ring of samples sized in prepare. The owner keeps the write position (one per unit, shared by
// its channels) and moves it on with `next`; reads look back from it with linear interpolation.
class DelayBuffer
{
public:
    void allocate(int length) { data.assign(static_cast<std::size_t>(std::max(length, 2)), 0.0f); }
    void clear() noexcept { std::fill(data.begin(), data.end(), 0.0f); }

    int length() const noexcept { return static_cast<int>(data.size()); }
    int next(int position) const noexcept { return position + 1 >= length() ? 0 : position + 1; }

    float& operator[](int position) noexcept { return data[static_cast<std::size_t>(position)]; }
    float operator[](int position) const noexcept { return data[static_cast<std::size_t>(position)]; }

    // The sample `delay` samples before `writePosition`: the fractional position w − d, wrapped into
    // the ring, interpolated between the sample below it and the next one.
    float read(int writePosition, double delay) const noexcept
    {
        float fraction = 0.0f;
        const int index = indexBefore(writePosition, delay, fraction);
        const float a = data[static_cast<std::size_t>(index)];
        const float b = data[static_cast<std::size_t>(next(index))];
        return a + (b - a) * fraction;
    }

    // Where `read` looks: the sample below the position `delay` samples before `writePosition`,
    // and in `fraction` how far the position lies toward the next one.
    int indexBefore(int writePosition, double delay, float& fraction) const noexcept
    {
        const double size = static_cast<double>(data.size());
        double position = static_cast<double>(writePosition) - delay;
        if (position < 0.0)
            position += size;
        if (! (position >= 0.0 && position < size)) // more than a ring away, or not a number
            position = wrapSlowly(position, size);
        const int index = static_cast<int>(position);
        fraction = static_cast<float>(position - index);
        return index;
    }

    // The sample at the whole-numbered position (may be negative), wrapped into the ring.
    float at(int position) const noexcept
    {
        const int size = length();
        position %= size;
        return data[static_cast<std::size_t>(position < 0 ? position + size : position)];
    }

private:
    static double wrapSlowly(double position, double size) noexcept
    {
        if (! std::isfinite(position))
            return 0.0;
        position = std::fmod(position, size);
        if (position < 0.0)
            position += size;
        return position < size ? position : 0.0;
    }

    std::vector<float> data = std::vector<float>(2, 0.0f);
};
} // namespace mqe
