#pragma once

// TAVELO_WIDE_VECTORS before a function definition builds it twice, for the baseline
// processor and for one with 256-bit vectors, and picks the version when the program
// starts. Both do the same IEEE operations in the same order (no contraction into fused
// multiply-adds is allowed anywhere), so they give the same bits; only the speed
// differs. Where the toolchain cannot pick at load time the baseline alone is built.

#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define TAVELO_WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TAVELO_WIDE_VECTORS
#endif
