#include "ui/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ui {

namespace {

constexpr const char* kSharingViolation =
    "The process cannot access the file because it is being used by another process.";

// Takes the sharing lock of an open handle: exclusive handles lock alone, the others share.
bool LockFile(int fd, bool exclusive) {
    int r;
    do r = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool HasReadOnlyAttribute(const String& name) {
    const int attr = FileGetAttr(name);
    return attr != -1 && (attr & faReadOnly) != 0;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// --- TFileStream ----------------------------------------------------------------------

TFileStream::TFileStream(const String& fileName, unsigned mode) {
    const bool create = mode == fmCreate;
    const unsigned access = create ? fmOpenReadWrite : (mode & 0x3u);
    const bool exclusive = !create && (mode & 0xF0u) == fmShareExclusive;
    auto fail = [&](const String& cause) {
        CloseFd(fd_);
        const String path = ExpandFileName(fileName);
        if (create) throw EFCreateError(Format("Cannot create file \"%s\". %s", path.c_str(), cause.c_str()));
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), cause.c_str()));
    };

    if (access != fmOpenRead && HasReadOnlyAttribute(fileName)) fail(SysErrorMessage(EACCES));
    int flags = access == fmOpenWrite ? O_WRONLY : (access == fmOpenReadWrite ? O_RDWR : O_RDONLY);
    if (create) flags = O_RDWR | O_CREAT;  // emptied once the lock is held
    do fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail(SysErrorMessage(errno));
    if (!LockFile(fd_, exclusive)) fail(errno == EWOULDBLOCK ? String(kSharingViolation) : SysErrorMessage(errno));
    if (create && ::ftruncate(fd_, 0) != 0) fail(SysErrorMessage(errno));
}

TFileStream::~TFileStream() { CloseFd(fd_); }

std::int64_t TFileStream::Size() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

void TFileStream::SetPosition(std::int64_t p) { position_ = p < 0 ? 0 : p; }

int TFileStream::Read(void* buffer, int count) {
    auto* out = static_cast<char*>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, static_cast<std::size_t>(count - done), position_ + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    position_ += done;
    return done;
}

int TFileStream::Write(const void* buffer, int count) {
    const auto* in = static_cast<const char*>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, static_cast<std::size_t>(count - done), position_ + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    position_ += done;
    return done;
}

// --- TByteFile ------------------------------------------------------------------------

namespace {

constexpr int kFileNotOpen = 103;
constexpr int kSharingCode = 32;
constexpr int kNegativeSeek = 131;

int CodeOfErrno(int e) {
    switch (e) {
        case ENOENT: return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return 5;
        case ENOSPC: return 101;
        default: return e;
    }
}

}  // namespace

TByteFile::~TByteFile() { CloseFd(fd_); }

void TByteFile::AssignFile(const String& fileName) { name_ = fileName; }

void TByteFile::Reset() {
    CloseFd(fd_);
    position_ = 0;
    if (name_.empty()) throw EInOutError(3);
    if (HasReadOnlyAttribute(name_)) throw EInOutError(5);
    do fd_ = ::open(name_.c_str(), O_RDWR | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw EInOutError(CodeOfErrno(errno));
    if (!LockFile(fd_, false)) {
        const int e = errno;
        CloseFd(fd_);
        throw EInOutError(e == EWOULDBLOCK ? kSharingCode : CodeOfErrno(e));
    }
}

void TByteFile::Rewrite() {
    CloseFd(fd_);
    position_ = 0;
    if (name_.empty()) throw EInOutError(3);
    if (HasReadOnlyAttribute(name_)) throw EInOutError(5);
    do fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw EInOutError(CodeOfErrno(errno));
    int code = 0;
    if (!LockFile(fd_, false)) code = errno == EWOULDBLOCK ? kSharingCode : CodeOfErrno(errno);
    else if (::ftruncate(fd_, 0) != 0) code = CodeOfErrno(errno);
    if (code != 0) {
        CloseFd(fd_);
        throw EInOutError(code);
    }
}

bool TByteFile::Eof() { return position_ >= FileSize(); }

std::uint8_t TByteFile::Read() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    std::uint8_t b = 0;
    ssize_t n;
    do n = ::pread(fd_, &b, 1, position_);
    while (n < 0 && errno == EINTR);
    if (n != 1) {
        const int code = n == 0 ? 100 : CodeOfErrno(errno);
        CloseFd(fd_);
        throw EInOutError(code);
    }
    ++position_;
    return b;
}

void TByteFile::Write(std::uint8_t b) {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    ssize_t n;
    do n = ::pwrite(fd_, &b, 1, position_);
    while (n < 0 && errno == EINTR);
    if (n != 1) {
        const int code = n == 0 ? 101 : CodeOfErrno(errno);
        CloseFd(fd_);
        throw EInOutError(code);
    }
    ++position_;
}

void TByteFile::Seek(std::int64_t recordIndex) {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    if (recordIndex < 0) {
        CloseFd(fd_);
        throw EInOutError(kNegativeSeek);
    }
    position_ = recordIndex;
}

std::int64_t TByteFile::FileSize() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        const int code = CodeOfErrno(errno);
        CloseFd(fd_);
        throw EInOutError(code);
    }
    return static_cast<std::int64_t>(st.st_size);
}

void TByteFile::CloseFile() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw EInOutError(CodeOfErrno(errno));
}

}  // namespace ui
