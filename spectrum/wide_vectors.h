#pragma once

// TAVELO_WIDE_VECTORS before a function definition builds it three times, for the
// baseline processor, for one with 256-bit vectors and for one with 512-bit vectors, and
// picks the version when the program starts. All do the same IEEE operations in the same
// order (no contraction into fused multiply-adds is allowed anywhere), so they give the
// same bits; only the speed differs. Where the toolchain cannot pick at load time the
// baseline alone is built.
//
// TAVELO_TARGET_256 and TAVELO_TARGET_512 build one function for one of the wider sets,
// for code that picks its version itself (and lets tests run each one); they exist where
// TAVELO_TARGET_VERSIONS is 1.

#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define TAVELO_WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define TAVELO_TARGET_VERSIONS 1
#define TAVELO_TARGET_256 __attribute__((target("arch=x86-64-v3")))
#define TAVELO_TARGET_512 __attribute__((target("arch=x86-64-v4")))
#else
#define TAVELO_WIDE_VECTORS
#define TAVELO_TARGET_VERSIONS 0
#endif

namespace tavelo {

enum class VectorWidth { baseline, wide256, wide512 };

// Whether this processor runs the version built for `width`; the baseline always.
inline bool vectorWidthAvailable(VectorWidth width) {
#if TAVELO_TARGET_VERSIONS
  switch (width) {
#if defined(__clang__)
    // This compiler's builtin knows single features, not the levels: the levels' vector
    // and arithmetic features stand for them.
    case VectorWidth::wide512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512cd") && vectorWidthAvailable(VectorWidth::wide256);
    case VectorWidth::wide256:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2");
#else
    case VectorWidth::wide512: return __builtin_cpu_supports("x86-64-v4") != 0;
    case VectorWidth::wide256: return __builtin_cpu_supports("x86-64-v3") != 0;
#endif
    case VectorWidth::baseline: return true;
  }
  return false;
#else
  return width == VectorWidth::baseline;
#endif
}

}  // namespace tavelo
