#pragma once

/** Put before a function whose loops run on every audio block: with GCC on
    x86-64 it is built twice, for AVX2 and for the baseline, and the loader
    picks the one the processor runs (once, when the module loads). AVX2
    alone enables no fused multiply-add, so float results stay the same bits.
    ThreadSanitizer builds keep the one baseline version. */
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && ! defined (__SANITIZE_THREAD__)
 #define FENDRIL_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define FENDRIL_VECTOR_CLONES
#endif
