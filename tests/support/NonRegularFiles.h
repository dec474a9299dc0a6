// Names that are not regular files, for the tests of what refuses them: a FIFO with bytes
// waiting in it, a bound socket.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

// A FIFO made at the path, held open here for reading and writing with the bytes waiting in
// it, so that neither opening it nor reading what it holds blocks. Closed with the object.
class WaitingFifo {
public:
    WaitingFifo(const std::string& path, const std::string& bytes, mode_t mode = 0644);
    ~WaitingFifo();
    WaitingFifo(const WaitingFifo&) = delete;
    WaitingFifo& operator=(const WaitingFifo&) = delete;

    // What waits in the FIFO now; it is put back, so it waits there again.
    std::string Waiting();

private:
    int fd_ = -1;
};

// A local socket bound at the path. Closed with the object.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int fd_ = -1;
};

}  // namespace test_support
