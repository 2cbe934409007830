#pragma once
// Bit i of the result: the parity of bits 0..i of x. Of a mask of quote
// bytes, the bytes from an opening quote up to (not with) its closing one.
#include <cstdint>

namespace vexo {

inline uint64_t prefixParity(uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

} // namespace vexo
