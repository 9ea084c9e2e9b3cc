#pragma once

// How the units build their vector loops: Google Highway compiles a file's kernel once per
// processor family (AVX-512, AVX2, SSE4 and the baseline on x86) and picks the best the processor runs
// (HWY_EXPORT, HWY_DYNAMIC_DISPATCH). A kernel is the plain C++ loop of a body marked
// MQE_BUILD_INLINE, so that all of it, and what it inlines, is compiled for that build; the
// compiler vectorises it for the build's vectors.
//
// The engine is compiled with -ffp-contract=off and no body uses a fused multiply-add, so every
// build rounds each operation alike and gives the same samples (tests/lauvrin/engine/
// EveryBuildTest.cpp runs each build the machine supports).
#define MQE_BUILD_INLINE inline __attribute__((always_inline))
