// File streams and files of one-byte records.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/SysUtils.h"

namespace ui {

// Stream modes.
constexpr unsigned fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
                   fmShareDenyNone = 0x0040;
constexpr unsigned fmCreate = 0xFFFF;

// Opens a name that must be a regular file, with open(2)'s flags and mode (O_CLOEXEC
// added). The name is looked at through a descriptor that opens nothing (O_PATH; the link
// itself with O_NOFOLLOW), and anything but a regular file is refused without being opened at
// all: opening a FIFO or a device has effects of its own. A regular file is then opened
// through that descriptor, never by the name again, whatever the name holds by then; the
// file opened must be the one looked at. With O_CREAT a free name is filled with a new file
// (O_EXCL), also where a link to no file leads unless O_NOFOLLOW is given. -1 with errno
// otherwise: the system's cause (ELOOP for a link under O_NOFOLLOW, ENXIO for a socket),
// EISDIR for a folder, 0 for anything else that is not a regular file (a FIFO or device).
int OpenRegularFile(const String& name, int flags, unsigned mode = 0);

// Runs at the start of every OpenRegularFile with the name about to be looked at and opened
// (tests change what a name holds at that very moment); none by default.
void SetOpenHook(std::function<void(const String& name)> hook);

// Runs in OpenRegularFile once the name was looked at and found a regular file, before that
// file is opened, with the name and the descriptor looked at (O_PATH); tests change what the
// name holds, or what the descriptor stands for, at that very moment. None by default.
void SetLookedHook(std::function<void(const String& name, int looked)> hook);

// A check of the file that a file stream, Reset or Rewrite has opened, given the status of
// its descriptor (fstat) before the file is locked, emptied, read or written: it refuses
// the file by raising, and the file is closed before that error travels. A name that holds
// no regular file to open (a symbolic link that is not followed, a folder, a FIFO, a
// device) is shown to it as what the name itself holds (lstat, or the kind the opening
// met when the name holds a regular file by then) before the opening fails.
using TFileCheck = std::function<void(const struct stat&)>;

// A file stream. Sharing is enforced between all handles of this process and of others
// that lock likewise: fmShareExclusive takes the file for itself (no other handle may be
// open, and none may open while it is); other modes share. A file with the read-only
// attribute cannot be opened for writing, whoever runs the program. A name that is not a
// regular file (a FIFO, socket, device or folder) is refused without waiting for it.
// Failing to open raises EFOpenError "Cannot open file "<full path>". <cause>"
// (fmCreate: EFCreateError "Cannot create file "<full path>". <cause>").
// Without followLinks the name itself is opened: a symbolic link there fails the opening
// instead of leading to the file it names. A check decides on the file opened.
// An exclusive handle reads ahead ReadAheadBytes at a time, so small reads cost no system
// call each; no other handle can change the file meanwhile, and its own writes update the
// bytes read ahead. Shared handles read the file itself every time.
class TFileStream {
public:
    TFileStream(const String& fileName, unsigned mode, bool followLinks = true, const TFileCheck& check = {});
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Size() const;
    std::int64_t Position() const { return position_; }
    void SetPosition(std::int64_t p);
    // Reads up to count bytes; returns the number read (0 at the end or on a read error).
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);

    static constexpr int ReadAheadBytes = 64 * 1024;

private:
    bool Fill(std::int64_t at);  // reads ahead from at; false at the end or on an error

    int fd_ = -1;
    bool readAhead_ = false;
    std::int64_t position_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
    int bufferLength_ = 0;          // bytes of the file held from bufferStart_
};

// Files of one-byte records, as the platform's typed files work: AssignFile, Reset
// (open an existing file for reading and writing, shared), Rewrite (create or empty it),
// Eof, Read and Write of one byte, Seek to a record, CloseFile. Every operation checks
// its result and fails with EInOutError (codes in SysUtils.h); a failure closes the file.
// Reset refuses a name that is not a regular file (a FIFO, socket, device or folder) with
// code 5, without waiting for it.
// A file that is open is closed by the destructor.
// Bytes go through one buffer of BufferBytes: reads fetch that many ahead, writes collect
// and go out when the buffer is full, when a read or Seek follows, before any error is
// raised, at CloseFile (a failure there raises once the file is closed), at Reset or
// Rewrite of the open file and in the destructor. Other handles of the file see the bytes
// once they went out. Eof uses the size as the file had it when the bytes ahead were
// fetched (or as this handle's writes made it), asking the file only when they are used up.
class TByteFile {
public:
    TByteFile() = default;
    ~TByteFile();
    TByteFile(const TByteFile&) = delete;
    TByteFile& operator=(const TByteFile&) = delete;

    // Without followLinks, Reset and Rewrite open the name itself: a symbolic link there
    // fails them (I/O error 40) instead of leading to the file it names. A check decides
    // on the file they opened; Rewrite empties it only once the check has let it pass.
    void AssignFile(const String& fileName, bool followLinks = true, TFileCheck check = {});
    void Reset();
    void Rewrite();
    bool Eof();
    std::uint8_t Read();
    void Write(std::uint8_t b);
    void Seek(std::int64_t recordIndex);  // negative: I/O error 131
    std::int64_t FileSize();
    void CloseFile();
    bool IsOpen() const { return fd_ >= 0; }

    static constexpr int BufferBytes = 64 * 1024;

private:
    bool Buffered() const {
        return !pending_ && position_ >= bufferStart_ && position_ - bufferStart_ < bufferLength_;
    }
    int FlushCode();                   // writes the pending bytes out: 0 or the error code
    void Flush();                      // the same, failing (closed) on an error
    [[noreturn]] void Fail(int code);  // writes the pending bytes out, closes, raises code
    void CloseForReopen();             // before Reset and Rewrite
    void RefreshSize();

    String name_;
    bool followLinks_ = true;
    TFileCheck check_;
    int fd_ = -1;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;  // the file's size, the pending bytes included
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
    int bufferLength_ = 0;
    bool pending_ = false;  // the buffer holds bytes to write, not bytes read ahead
};

}  // namespace ui
