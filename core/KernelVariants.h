#pragma once
// Which processor variants the hand-written vector loops are built for. The rule, once for every
// file that has such loops (engine/VectorKernels.cpp, display/BinColumns.cpp):
//
// A function marked KESTREL_MULTIVERSION is built twice, for x86-64-v3 (AVX2 and FMA) and for the
// baseline x86-64, and the loader picks the variant the processor runs when the program starts.
// The exceptions build it once, for the compiler's own target (the baseline on x86-64):
//   - the build option KESTREL_KERNEL_CLONES=OFF (KESTREL_SINGLE_VARIANT): so that the tests run
//     the baseline variant on a processor that would pick the AVX2 one (scripts/test.sh does);
//   - ThreadSanitizer: the loader runs the variant choosers before the sanitizer's runtime is
//     ready, and the program crashes on start;
//   - clang (the fuzzing build): it refuses the 256-bit helper vectors in the baseline variant;
//   - processors other than x86-64: one portable build.
#if defined(__has_feature)
#define KESTREL_HAS_TSAN_FEATURE __has_feature(thread_sanitizer)
#else
#define KESTREL_HAS_TSAN_FEATURE 0
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !KESTREL_HAS_TSAN_FEATURE && !defined(KESTREL_SINGLE_VARIANT)
#define KESTREL_MULTIVERSION __attribute__((target_clones("arch=x86-64-v3", "default")))
#define KESTREL_KERNEL_VARIANTS "x86-64-v3 and baseline, picked by the loader"
#else
#define KESTREL_MULTIVERSION
#define KESTREL_KERNEL_VARIANTS "one variant, the compiler's target"
#endif
