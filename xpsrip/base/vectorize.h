// INKCOUNT_VECTOR_CLONES compiles a function twice, for any x86-64 and for AVX2, and lets the loader choose. It belongs
// on the few integer loops that every pixel passes through; what they call must be inlined to take part.
#pragma once

// The loader chooses before a sanitizer's runtime is up, and clang 14 cannot clone templates.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define INKCOUNT_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#else
#define INKCOUNT_VECTOR_CLONES
#endif
