#pragma once
// Which points a long sweep tries: a power cut before every call of a
// trace, a fault at every call of a save. The long run, QM_SWEEP=full
// (make stress), tries every point. Any other run tries a spread sample:
// the first points (0 and 1, whichever a sweep starts from), every k-th
// from an offset the run's seed picks, and the last where the sweep knows
// its end; runs with other seeds try the rest. The seed is new each run and
// named in each failure under a SCOPED_TRACE(sweep.named()); QM_SWEEP_SEED=<n>
// repeats it.
#include <cstddef>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

class Sweep {
public:
    // Every Stride-th point.
    explicit Sweep(size_t Stride) : stride_(full() || Stride == 0 ? 1 : Stride), offset_(seed() % stride_) {}
    // About Most points spread over Count.
    static Sweep spread(size_t Count, size_t Most) { return Sweep(Most == 0 ? 1 : (Count + Most - 1) / Most); }

    static bool full() {
        const char* value = std::getenv("QM_SWEEP");
        return value && std::string(value) == "full";
    }

    bool takes(size_t Point) const { return Point <= 1 || Point % stride_ == offset_; }
    // The points tried of 0 .. Count-1, the last of them always.
    std::vector<size_t> points(size_t Count) const {
        std::vector<size_t> tried;
        for (size_t point = 0; point < Count; ++point)
            if (takes(point) || point + 1 == Count)
                tried.push_back(point);
        return tried;
    }
    // For a failure's message.
    std::string named() const {
        if (stride_ == 1)
            return "every point tried";
        return "one point in " + std::to_string(stride_) + " tried, from point " + std::to_string(offset_) +
               ", by seed " + std::to_string(seed()) + " (QM_SWEEP_SEED=" + std::to_string(seed()) +
               " repeats it, QM_SWEEP=full tries every point)";
    }

private:
    static unsigned seed() {
        static const unsigned chosen = [] {
            const char* value = std::getenv("QM_SWEEP_SEED");
            return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : std::random_device{}();
        }();
        return chosen;
    }

    size_t stride_, offset_;
};
