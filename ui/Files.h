// File streams and files of one-byte records.
#pragma once

#include <cstdint>

#include "ui/SysUtils.h"

namespace ui {

// Stream modes.
constexpr unsigned fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
                   fmShareDenyNone = 0x0040;
constexpr unsigned fmCreate = 0xFFFF;

// A file stream. Sharing is enforced between all handles of this process and of others
// that lock likewise: fmShareExclusive takes the file for itself (no other handle may be
// open, and none may open while it is); other modes share. A file with the read-only
// attribute cannot be opened for writing, whoever runs the program.
// Failing to open raises EFOpenError "Cannot open file "<full path>". <cause>"
// (fmCreate: EFCreateError "Cannot create file "<full path>". <cause>").
class TFileStream {
public:
    TFileStream(const String& fileName, unsigned mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Size() const;
    std::int64_t Position() const { return position_; }
    void SetPosition(std::int64_t p);
    // Reads up to count bytes; returns the number read (0 at the end or on a read error).
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);

private:
    int fd_ = -1;
    std::int64_t position_ = 0;
};

// Files of one-byte records, as the platform's typed files work: AssignFile, Reset
// (open an existing file for reading and writing, shared), Rewrite (create or empty it),
// Eof, Read and Write of one byte, Seek to a record, CloseFile. Every operation checks
// its result and fails with EInOutError (codes in SysUtils.h). A file that is open is
// closed by the destructor.
class TByteFile {
public:
    TByteFile() = default;
    ~TByteFile();
    TByteFile(const TByteFile&) = delete;
    TByteFile& operator=(const TByteFile&) = delete;

    void AssignFile(const String& fileName);
    void Reset();
    void Rewrite();
    bool Eof();
    std::uint8_t Read();
    void Write(std::uint8_t b);
    void Seek(std::int64_t recordIndex);  // negative: I/O error 131
    std::int64_t FileSize();
    void CloseFile();
    bool IsOpen() const { return fd_ >= 0; }

private:
    String name_;
    int fd_ = -1;
    std::int64_t position_ = 0;
};

}  // namespace ui
