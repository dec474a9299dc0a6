// Names that are not regular files, for the tests of what refuses them: a FIFO with bytes
// waiting in it, a FIFO with a writer waiting for a reader, a bound socket, a device; and a
// watch that tells whether a name was opened.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace test_support {

// A descriptor that its holder alone closes, when it goes; also when the holder's
// constructor fails after opening it, as this part is complete by then.
class OwnedDescriptor {
protected:
    OwnedDescriptor() = default;
    ~OwnedDescriptor();
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    int fd_ = -1;
};

// A FIFO made at the path, held open here for reading and writing with the bytes waiting in
// it, so that neither opening it nor reading what it holds blocks. Closed with the object.
class WaitingFifo : OwnedDescriptor {
public:
    WaitingFifo(const std::string& path, const std::string& bytes, mode_t mode = 0644);

    // What waits in the FIFO now; it is put back, so it waits there again.
    std::string Waiting();
};

// A local socket bound at the path. Closed with the object.
class BoundSocket : OwnedDescriptor {
public:
    explicit BoundSocket(const std::string& path);
};

// Tells whether anything opened the file at the path (by any name) since the watch began.
class OpenWatch : OwnedDescriptor {
public:
    explicit OpenWatch(const std::string& path);

    // Whether an open happened since the watch began, or since the last call that said so.
    // An open is counted once its open(2) has returned.
    bool Opened();
};

// A FIFO made at the path, with a writer (a forked child) that waits in its open(2) for a
// reader and then writes one byte. The constructor returns once the writer waits in that
// open; only a reader's open lets it go on.
class FifoWithWaitingWriter {
public:
    explicit FifoWithWaitingWriter(const std::string& path);
    ~FifoWithWaitingWriter();
    FifoWithWaitingWriter(const FifoWithWaitingWriter&) = delete;
    FifoWithWaitingWriter& operator=(const FifoWithWaitingWriter&) = delete;

    // Whether anything opened the FIFO since it was made (or since the last call that said so).
    bool Opened() { return watch_->Opened(); }
    // Opens the FIFO for reading, which lets the writer go on, and waits for it to end: true
    // when it was still waiting until then (its byte arrives here), false when something
    // had let it go before (its byte went there, or the FIFO had no reader left).
    bool WriterWaitedUntilNow();

private:
    std::string path_;
    std::unique_ptr<OpenWatch> watch_;
    pid_t writer_ = -1;
};

// A character device at the path, the system's null device; false when this process may not
// make one.
bool MakeNullDevice(const std::string& path);

}  // namespace test_support
