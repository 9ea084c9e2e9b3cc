#pragma once

// CSKL_CPU_CLONES before a function definition builds it twice: once for the baseline x86-64
// processor and once for processors with AVX2 (x86-64-v3); the loader picks the version the
// machine can run (a GNU indirect function), so the plug-ins still load on older processors.
// Put it on the functions that run a whole signal loop: everything they inline is built for the
// chosen processor, while functions they call without inlining run their baseline version.
//
// Engines using it are compiled with -ffp-contract=off, so both versions round every operation
// the same way and produce the same samples (a fused multiply-add would round differently).
// Where indirect functions are not available (macOS, ARM, other compilers) there is one version.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(CASKEREL_NO_CPU_CLONES)
 #define CSKL_CPU_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
 #define CSKL_CPU_CLONES
#endif
