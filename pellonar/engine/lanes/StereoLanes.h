// Left and right side by side in the lanes of one vector, for the recursive filters that run both
// channels of a sample at once (the phaser's all-passes, the filter's state-variable filter):
// lane 0 left, lane 1 right in a descriptor of two lanes, `hn::CappedTag<float, 2>`. A build whose
// vectors hold one lane (Highway's scalar build) keeps the channels in two groups instead, group 0
// left and group 1 right, and the loop runs both groups; that gives the same samples, as the
// channels do not depend on each other. Include it after <hwy/highway.h> in a file built through
// foreach_target.h (see Targets.h).
#if defined(PLN_STEREO_LANES_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_STEREO_LANES_TOGGLE
#undef PLN_STEREO_LANES_TOGGLE
#else
#define PLN_STEREO_LANES_TOGGLE
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using StereoTag = hn::CappedTag<float, 2>;

// Vectors a stereo value needs in descriptor D: 1 with two lanes, 2 with one.
template <class D>
constexpr int kStereoGroups = 2 / static_cast<int>(hn::MaxLanes(D()));

// The vector of group `group` holding left and right.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V stereoOf(D d, int group, float left, float right)
{
#if HWY_TARGET == HWY_SCALAR
    return hn::Set(d, group == 0 ? left : right);
#else
    (void)group;
    return hn::InterleaveLower(d, hn::Set(d, left), hn::Set(d, right));
#endif
}

// Writes the channels group `group` holds.
template <class D, class V = hn::Vec<D>>
HWY_INLINE void storeStereo(D, int group, V v, float& left, float& right)
{
#if HWY_TARGET == HWY_SCALAR
    (group == 0 ? left : right) = hn::GetLane(v);
#else
    (void)group;
    left = hn::GetLane(v);
    right = hn::ExtractLane(v, 1);
#endif
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_STEREO_LANES_TOGGLE
