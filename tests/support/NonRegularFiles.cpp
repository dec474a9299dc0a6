#include "tests/support/NonRegularFiles.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace test_support {

OwnedDescriptor::~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

WaitingFifo::WaitingFifo(const std::string& path, const std::string& bytes, mode_t mode) {
    if (::mkfifo(path.c_str(), mode) != 0) throw std::runtime_error("cannot make the FIFO " + path);
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd_ < 0 || ::write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        throw std::runtime_error("cannot fill the FIFO " + path);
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
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a socket at " + path);
}

OpenWatch::OpenWatch(const std::string& path) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
        throw std::runtime_error("cannot watch the opens of " + path);
}

bool OpenWatch::Opened() {
    // The event of an open is queued before its open(2) returns.
    alignas(inotify_event) char events[4096];
    bool opened = false;
    for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            opened = opened || (e->mask & IN_OPEN) != 0;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return opened;
}

namespace {

// The writer is asleep in its open(2): it sleeps, and the call it is in is the open (where
// the system tells which call that is).
bool WaitsInOpen(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');  // the state follows the command's name
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') return false;
    std::ifstream syscall(proc + "/syscall");
    long number = -1;
    if (!(syscall >> number)) return true;
#ifdef SYS_open
    if (number == SYS_open) return true;
#endif
    return number == SYS_openat;
}

}  // namespace

FifoWithWaitingWriter::FifoWithWaitingWriter(const std::string& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("cannot make the FIFO " + path);
    watch_ = std::make_unique<OpenWatch>(path);
    std::fflush(nullptr);
    writer_ = ::fork();
    if (writer_ < 0) throw std::runtime_error("cannot fork the FIFO's writer");
    if (writer_ == 0) {
        // Waits here until a reader opens the FIFO.
        const int fd = ::open(path.c_str(), O_WRONLY);
        ::_exit(fd >= 0 && ::write(fd, "w", 1) == 1 ? 0 : 1);
    }
    // Until the writer sleeps in its open; a writer that ended instead is a broken set-up.
    for (int polls = 0; !WaitsInOpen(writer_); ++polls) {
        int status = 0;
        if (::waitpid(writer_, &status, WNOHANG) == writer_ || polls == 100000) {
            if (polls == 100000) {
                ::kill(writer_, SIGKILL);
                ::waitpid(writer_, &status, 0);
            }
            writer_ = -1;
            throw std::runtime_error("the FIFO's writer does not wait in its open");
        }
        ::usleep(100);
    }
    // The writer's own open has not returned, so nothing is counted yet.
}

bool FifoWithWaitingWriter::WriterWaitedUntilNow() {
    if (writer_ < 0) return false;
    // Held open until the writer has ended, so that its byte stays here.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    int status = 0;
    while (::waitpid(writer_, &status, 0) < 0 && errno == EINTR) {
    }
    writer_ = -1;
    char byte = 0;
    const bool got = fd >= 0 && ::read(fd, &byte, 1) == 1 && byte == 'w';
    if (fd >= 0) ::close(fd);
    watch_->Opened();  // the opens of the writer and of this reader
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FifoWithWaitingWriter::~FifoWithWaitingWriter() {
    if (writer_ > 0) {
        WriterWaitedUntilNow();
    }
    ::unlink(path_.c_str());
}

bool MakeNullDevice(const std::string& path) {
    struct stat null {};
    return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           ::mknod(path.c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
}

}  // namespace test_support
