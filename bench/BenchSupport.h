// What the comparator's benchmarks share: timing, a scratch folder, the generated files of
// a pair and running shell commands.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <memory>
#include <vector>

#include "comparator/Unit1.h"
#include "ui/headless/Headless.h"

namespace bench {

// The comparator's main window on the headless backend, shown.
struct ComparatorWindow {
    ComparatorWindow() {
        ui::Application->SetTitle("comparator");
        form = std::make_unique<TFormMain>(nullptr);
        form->Show();
    }
    // Opens the file through the open button of a side.
    void Open(ui::TSpeedButton& button, const std::string& path) {
        headless.AnswerDialog(path);
        headless.Click(button);
    }
    ui::headless::HeadlessBackend headless;
    std::unique_ptr<TFormMain> form;
};

using Clock = std::chrono::steady_clock;

inline double Seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double Best(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(f));
    return best;
}

inline long MaxRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Folder {
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/comparator-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// The bytes of A: a fast pseudo-random sequence, the same on every call.
class Stream {
public:
    void Fill(std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; i += 8) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            std::memcpy(p + i, &state_, 8);
        }
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

enum class Kind { Equal, Every4K, TenPercent, All };

// Writes A (when b is false) or B of the kind; returns the number of differing bytes.
inline std::int64_t WriteFile(const std::string& path, std::int64_t size, bool b, Kind kind) {
    constexpr std::size_t Piece = 1 << 20;
    std::vector<std::uint8_t> buf(Piece);
    Stream bytes;
    std::uint64_t pick = 0x2545F4914F6CDD1DULL;
    std::int64_t differing = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    for (std::int64_t at = 0; at < size; at += Piece) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(Piece, size - at));
        bytes.Fill(buf.data(), Piece);
        if (b) {
            switch (kind) {
                case Kind::Equal: break;
                case Kind::Every4K:
                    for (std::size_t i = 4095; i < n; i += 4096, ++differing) buf[i] ^= 0xFF;
                    break;
                case Kind::TenPercent:
                    for (std::size_t i = 0; i < n; i += 8) {
                        pick ^= pick << 13;
                        pick ^= pick >> 7;
                        pick ^= pick << 17;
                        for (std::size_t k = 0; k < 8 && i + k < n; ++k)
                            if (((pick >> (8 * k)) & 0xFF) < 26) {
                                buf[i + k] ^= 0xFF;
                                ++differing;
                            }
                    }
                    break;
                case Kind::All:
                    for (std::size_t i = 0; i < n; ++i) buf[i] ^= 0xFF;
                    differing += std::int64_t(n);
                    break;
            }
        }
        if (std::fwrite(buf.data(), 1, n, f) != n) throw std::runtime_error("write failed: " + path);
    }
    std::fclose(f);
    return differing;
}

inline void ReadThrough(const std::string& path) {
    std::vector<char> buf(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buf.data(), 1, buf.size(), f) > 0) {
    }
    std::fclose(f);
}

// Runs a shell command; its output goes where the command sends it.
inline void System(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

inline const char* Name(Kind k) {
    switch (k) {
        case Kind::Equal: return "equal";
        case Kind::Every4K: return "1 per 4 KiB";
        case Kind::TenPercent: return "10% differ";
        case Kind::All: return "all differ";
    }
    return "";
}

}  // namespace bench
