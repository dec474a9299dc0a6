#include "tests/support/NonRegularFiles.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace test_support {

WaitingFifo::WaitingFifo(const std::string& path, const std::string& bytes, mode_t mode) {
    if (::mkfifo(path.c_str(), mode) != 0) throw std::runtime_error("cannot make the FIFO " + path);
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd_ < 0 || ::write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        if (fd_ >= 0) ::close(fd_);  // no destructor runs for an object whose constructor throws
        throw std::runtime_error("cannot fill the FIFO " + path);
    }
}

WaitingFifo::~WaitingFifo() {
    if (fd_ >= 0) ::close(fd_);
}

std::string WaitingFifo::Waiting() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(n));
    if (::write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        throw std::runtime_error("cannot put the bytes back into the FIFO");
    return bytes;
}

BoundSocket::BoundSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("cannot bind a socket at " + path);
    }
}

BoundSocket::~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace test_support
