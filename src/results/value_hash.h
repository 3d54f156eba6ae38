#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace results_hash {

inline uint64_t load64(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A cell's hash, inline: the scans that find a column's distinct values are mostly hashing, and a
// library call per cell cost more than the rest of them. Every byte reaches every bit through the
// multiplications and the final fold, so a table's low bits tell "MBX-DB01" from "MBX-DB02".
inline uint32_t hashOf(std::string_view value)
{
    constexpr uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    const char* p = value.data();
    size_t n = value.size();
    uint64_t h = uint64_t(n) * k1;
    if (n >= 8) {
        for (; n > 8; n -= 8, p += 8)
            h = (h ^ load64(p)) * k2, h ^= h >> 29;
        h = (h ^ load64(p + n - 8)) * k2; // the last 8 bytes, overlapping the ones before
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        h = (h ^ (uint64_t(a) << 32 | b)) * k2;
    } else if (n > 0) {
        const auto c = [p](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
        h = (h ^ (c(0) << 16 | c(n / 2) << 8 | c(n - 1))) * k2;
    }
    h ^= h >> 32;
    h *= k1;
    h ^= h >> 29;
    return uint32_t(h);
}

} // namespace results_hash
