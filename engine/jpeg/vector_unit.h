#pragma once
// The vector instructions the trials run on: AVX2 where the processor has them (asked once, at run
// time, so that one build serves every x86-64 processor), else SSE2, which every x86-64 processor
// has; elsewhere plain C++. Every unit gives the same results; the choice is only one of speed.

namespace engine {

enum class VectorUnit { Portable, Sse2, Avx2 };

VectorUnit FastestVectorUnit();

// Whether this build and processor can run `unit` (tests run each unit that can).
bool CanRun(VectorUnit unit);

}  // namespace engine
