// SPDX-License-Identifier: MIT
#pragma once

// Library code with AVX paths (Qt's string hashing, on processors that have them) may return with
// the upper halves of the vector registers in use. Until a vzeroupper clears them, each SSE
// instruction that follows runs slower on Intel processors: adif on 1,000,000 QSOs took 0.36 s of
// processor time instead of 0.23 s. A batch command clears them once before its loop, after the
// table is read and the arguments parsed.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx")]] inline void zeroUpperVectorHalves()
{
    __builtin_ia32_vzeroupper();
}

inline void clearUpperVectorState()
{
    if (__builtin_cpu_supports("avx"))
        zeroUpperVectorHalves();
}
#else
inline void clearUpperVectorState() {}
#endif
