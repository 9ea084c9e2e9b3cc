#pragma once

// How the engine builds and picks its vector code: one mechanism, Google Highway's.
//
// A module file with a vector loop starts with
//
//     #undef HWY_TARGET_INCLUDE
//     #define HWY_TARGET_INCLUDE "pellonar/engine/SomeModule.cpp"
//     #include <hwy/foreach_target.h>
//     #include <hwy/highway.h>
//
// and puts its kernel between HWY_BEFORE_NAMESPACE() and HWY_AFTER_NAMESPACE() in namespace
// pln::HWY_NAMESPACE: Highway compiles that part once per processor family (SSE4, AVX2,
// AVX-512 on x86; NEON on ARM; a one-lane build everywhere). The parts built once go under
// `#if HWY_ONCE` (or a guard of their own) and call the kernel through HWY_EXPORT and
// HWY_DYNAMIC_DISPATCH, which picks the best build the processor runs.
//
// A loop that works on a class's private state (Plate, tvq::Rotary) is a member function template
// `template <class Build> ...In(...)`: the per-build part defines its specialisation for a tag type
// of its own namespace (pln::HWY_NAMESPACE::PlateBuild) and a free function there that calls it,
// which is what HWY_EXPORT takes. Kernels are written once over a Highway descriptor `D` (a
// template parameter) and Highway's lane types and operations; the per-build helpers several
// modules share are in namespace pln::lanes::HWY_NAMESPACE (LaneOps.h, FastSine.h,
// DopplerReads.h, ...).
//
// Every build rounds each operation like scalar code (the engine is compiled with
// -ffp-contract=off and no kernel uses a fused multiply-add), so all builds give the same samples;
// tests/pellonar/engine/EveryTargetTest.cpp runs each build the machine supports
// (hwy::SetSupportedTargetsForTest, set before a module is prepared).

// For a loop body defined once and inlined into each build's kernel, so that all of it is compiled
// for that build's processor.
#define PLN_BUILD_INLINE inline __attribute__((always_inline))
