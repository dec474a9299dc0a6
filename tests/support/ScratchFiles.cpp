/*
 * Makes a folder of its own under the temporary folder with mkdtemp and removes it with its
 * contents when the object goes. Files are written whole, made sparse or read back by path;
 * RandomBytes gives reproducible data from a seed.
 */
#include "tests/support/ScratchFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_support {

ScratchDir::ScratchDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, which is why the template is a writable std::string.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    // The error_code forms let a failure to list or remove pass without being reported.
    std::error_code ec;
    // Files and folders made read-only by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        ::chmod(e.path().c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    // trunc replaces the contents of a file that exists already.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ScratchDir::Sparse(const std::string& name, std::int64_t length) const {
    const std::string path = *this / name;
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    // ftruncate extends the empty file to the length without writing, so it is one hole reading as
    // zeros.
    if (fd < 0 || ::ftruncate(fd, length) != 0) throw std::runtime_error("cannot make " + path);
    ::close(fd);
    return path;
}

std::string ReadFile(const std::string& path) {
    // A missing file gives an empty string, as a stream that failed to open has nothing to copy.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat, so that a dangling link still counts.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    // The same seed gives the same bytes, as the standard fixes std::mt19937's sequence.
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

}  // namespace test_support
