// A scratch folder of a test's own and the file helpers the tests share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace test_support {

// A folder of its own under the temporary folder, named "<prefix>-XXXXXX", removed with
// everything in it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "scratch");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    // The full path of a name in the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes the bytes to a file of the folder and returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // A sparse file of the length (holes read as zeros); returns its full path.
    std::string Sparse(const std::string& name, std::int64_t length) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
// Something (a file, a folder, a link, even a dangling one) stands at the path.
bool Exists(const std::string& path);
// n bytes of a fixed pseudo-random sequence: the low bytes of std::mt19937(seed).
std::string RandomBytes(std::size_t n, unsigned seed);

}  // namespace test_support
