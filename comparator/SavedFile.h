// Writing the comparator's output files safely: a file is written beside its target, unnamed
// where the file system allows it (else under a hidden temporary name), and put in the
// target's place only once it is complete, so a failed or killed save leaves an existing
// target as it was and no partial file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Why an output could not be written.
enum class SaveFault {
    None,
    OpenFailed,   // the target cannot be created or replaced
    ReadFailed,   // a source file gave fewer bytes than asked, or an error
    WriteFailed,  // writing, closing or renaming the output failed
};

// The path a name leads to once its chain of symbolic links is followed (also a dangling
// chain: its last name). Replacing that path keeps the links.
std::string FollowLinks(const std::string& path);

// The path names the file open on the descriptor (the same file, also through a link).
bool IsSameFile(const std::string& path, int fd);

// The call that forces a file's bytes, or a folder's names, onto the disk: fsync(2) unless
// another was set. ReplacementFile calls it on the complete file before the file takes the
// target's name, and on the folder once it did. A test sets its own to fail it or to act at
// that moment; an empty function sets fsync again.
using SyncCall = std::function<int(int fd)>;
void SetSyncCall(SyncCall call);

class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the file for `target` (a path without links, see FollowLinks) in its folder.
    // Refuses a target that exists and is not a regular file, or that counts as read-only
    // as files "A" and "B" do (no write permission bit at all, whoever runs the program, or
    // none this process may use). The file takes a replaced target's permission bits at
    // once. False when nothing could be created.
    bool Open(const std::string& target);
    std::FILE* Stream() const { return stream_; }
    int Descriptor() const { return fd_; }

    // Writes out, forces the bytes onto the disk, closes and puts the file in the target's
    // place (and then forces the folder's new name onto the disk too); a replaced target's
    // owner and group go to it where the process may give them. False when any of it but the
    // folder's sync failed; the file is gone then and the target unchanged.
    bool Commit();
    // Closes and removes the file.
    void Abandon();

private:
    bool PutInPlace(int fd);

    std::string target_;
    std::string temp_;  // the name of a named temporary file; empty for an unnamed one
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
};

// Copies `length` bytes from descriptor `in` at `inOffset` to descriptor `out` at
// `outOffset`, in pieces of at most `pieceLimit` bytes through `buffer` where the system
// cannot copy between the files itself. The source ending early is a read fault.
SaveFault CopyBytes(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::int64_t length,
                    std::uint8_t* buffer, std::int32_t pieceLimit);

// Reads exactly `length` bytes at `offset`; false on an error or an early end.
bool ReadExactly(int fd, std::int64_t offset, std::uint8_t* buffer, std::int64_t length);
// Writes all `length` bytes at `offset`; false on an error.
bool WriteExactly(int fd, std::int64_t offset, const std::uint8_t* buffer, std::int64_t length);

// The UTF-8 text in the Windows Cyrillic code page (Windows-1251); a character that code
// page cannot show, and a byte that is not UTF-8, become "?".
std::string ToWindows1251(const std::string& text);
