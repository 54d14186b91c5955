#include "platform/simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

int DetectSimd() {
    int mask = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        if (edx & bit_MMX) mask |= kSimdMmx;
        if (edx & bit_SSE) mask |= kSimdSse;
        if (edx & bit_SSE2) mask |= kSimdSse2;
    }
    // 3DNow! is reported in the extended leaf (AMD processors of old).
    if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (edx & (1u << 31))) mask |= kSimd3DNow;
#endif
    return mask;
}

}  // namespace

int QuerySimdSupport() {
    static const int mask = DetectSimd();
    return mask;
}

}  // namespace platform
