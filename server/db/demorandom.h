// The demo generator's random source: a 64-bit Mersenne Twister with its own
// range and fraction mappings, so that a seed gives the same numbers with any
// standard library (the library's distributions differ between versions).
// Not for anything that needs unpredictability.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace davu::server {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }

    // Uniform in [lo, hi], both included. REQUIRES: lo <= hi.
    std::int64_t range(std::int64_t lo, std::int64_t hi)
    {
        const auto span = static_cast<unsigned __int128>(static_cast<std::uint64_t>(hi - lo) + 1u);
        // Multiply-shift: the bias is below 2^-64 per draw, far too small to matter here.
        return lo + static_cast<std::int64_t>((span * next()) >> 64);
    }
    int between(int lo, int hi) { return static_cast<int>(range(lo, hi)); }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(range(0, std::int64_t(items.size()) - 1))];
    }
    template <typename T>
    T pick(std::initializer_list<T> items)
    {
        return items.begin()[range(0, std::int64_t(items.size()) - 1)];
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace davu::server
