#include "engine/vector_unit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace engine {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// LZCNT, asked of the processor itself: clang's __builtin_cpu_supports does not know it.
bool HasLzcnt() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & (1u << 5)) != 0;
}
#endif

}  // namespace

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
                                     __builtin_cpu_supports("bmi2") && HasLzcnt();
            return avx2;
        }
#endif
        default: return false;
    }
}

VectorUnit FastestVectorUnit() {
    static const VectorUnit fastest = CanRun(VectorUnit::Avx2)   ? VectorUnit::Avx2
                                      : CanRun(VectorUnit::Sse2) ? VectorUnit::Sse2
                                                                 : VectorUnit::Portable;
    return fastest;
}

}  // namespace engine
