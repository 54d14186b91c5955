/*
 * Answers which vector units this build and processor can run, and picks the fastest one once per
 * process; the processor checks sit in function-local statics, so they run only on first use.
 */
#include "engine/jpeg/vector_unit.h"

namespace engine {

bool CanRun(VectorUnit unit) {
    switch (unit) {
        case VectorUnit::Portable: return true;
#if defined(__SSE2__)
        case VectorUnit::Sse2: return true;
#endif
#if defined(__x86_64__) || defined(__i386__)
        case VectorUnit::Avx2: {
            // With the bit instructions that every processor with AVX2 has beside it.
            static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                     __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("lzcnt");
            return avx2;
        }
#endif
        // A unit whose case this build does not compile, such as Sse2 without __SSE2__, lands here
        // and reports false.
        default: return false;
    }
}

VectorUnit FastestVectorUnit() {
    // Tried fastest first, so Portable is chosen only when neither vector unit can run.
    static const VectorUnit fastest = CanRun(VectorUnit::Avx2)   ? VectorUnit::Avx2
                                      : CanRun(VectorUnit::Sse2) ? VectorUnit::Sse2
                                                                 : VectorUnit::Portable;
    return fastest;
}

}  // namespace engine
