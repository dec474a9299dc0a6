#include "ui/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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

// The cause given for a name that is a FIFO, socket or device.
constexpr const char* kNotRegularFile = "Not a regular file";

std::function<void(const String&)>& OpenHook() {
    static std::function<void(const String&)> hook;
    return hook;
}

std::function<void(const String&, int)>& LookedHook() {
    static std::function<void(const String&, int)> hook;
    return hook;
}

// Retries of a creating open whose name is taken but holds nothing by the time it is looked
// at, and links followed to create the file that a dangling one leads to.
constexpr int kCreateTries = 10;
constexpr int kLinksFollowed = 40;

int OpenRetrying(const char* path, int flags, unsigned mode = 0) {
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Where the symbolic link at the name leads, as a name of its own (relative to the link's
// folder); empty when the name holds no link.
String LinkTarget(const String& name) {
    char to[4096];
    const ssize_t n = ::readlink(name.c_str(), to, sizeof to);
    if (n <= 0 || n == ssize_t(sizeof to)) return String();
    const String target(to, std::size_t(n));
    const auto slash = name.rfind('/');
    if (target[0] == '/' || slash == String::npos) return target;
    return name.substr(0, slash + 1) + target;
}

// Opens the regular file that the descriptor `looked` (O_PATH) stands for, with the flags;
// the name is not used again, so whatever it holds by now is never opened. -1 with errno.
int OpenLookedAt(int looked, const struct stat& seen, int flags) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", looked);
    const int fd = OpenRetrying(path, (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The file opened must be the one looked at.
    struct stat st;
    int e = 0;
    if (::fstat(fd, &st) != 0) e = errno;
    else if (S_ISREG(st.st_mode) && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino) return fd;
    ::close(fd);
    errno = e;
    return -1;
}

}  // namespace

void SetOpenHook(std::function<void(const String& name)> hook) { OpenHook() = std::move(hook); }

void SetLookedHook(std::function<void(const String& name, int looked)> hook) { LookedHook() = std::move(hook); }

int OpenRegularFile(const String& name, int flags, unsigned mode) {
    if (const auto& hook = OpenHook()) hook(name);
    // The name is looked at through a descriptor that opens nothing (O_PATH), and only a
    // regular file is then opened, through that descriptor: opening a FIFO lets a writer
    // waiting for it go on, opening a device can act on it, and the name may hold either by
    // the time it would be opened again.
    const bool create = (flags & O_CREAT) != 0;
    const int noFollow = flags & O_NOFOLLOW;
    String path = name;
    for (int tries = 0, links = 0; tries < kCreateTries;) {
        if (create) {
            // A free name is filled with a new file, which is this call's own.
            const int fd = OpenRetrying(path.c_str(), flags | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
            if (fd >= 0 || errno != EEXIST) return fd;
        }
        const int looked = OpenRetrying(path.c_str(), O_PATH | O_CLOEXEC | noFollow);
        if (looked < 0) {
            if (!create || errno != ENOENT) return -1;
            // The name held nothing any more, or holds a link to no file, which leads to
            // the name to create, as open(2) would follow it.
            const String to = noFollow || links == kLinksFollowed ? String() : LinkTarget(path);
            if (to.empty()) {
                ++tries;
            } else {
                path = to;
                ++links;
            }
            continue;
        }
        struct stat st;
        int fd = -1, e = 0;
        if (::fstat(looked, &st) != 0) {
            e = errno;
        } else if (!S_ISREG(st.st_mode)) {
            // The causes that opening the name would give: a link not to be followed, a
            // folder, a socket; nothing for a FIFO or a device, which would open.
            e = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : S_ISSOCK(st.st_mode) ? ENXIO : 0;
        } else {
            if (const auto& hook = LookedHook()) hook(name, looked);
            fd = OpenLookedAt(looked, st, flags);
            e = errno;
        }
        ::close(looked);
        errno = e;
        return fd;
    }
    errno = ENOENT;
    return -1;
}

namespace {

// OpenRegularFile, then the check on what it opened, or on what the name holds when that
// is no regular file; -1 with errno as OpenRegularFile left it when the opening failed.
int OpenAndCheck(const String& name, int flags, unsigned mode, const TFileCheck& check) {
    const int fd = OpenRegularFile(name, flags, mode);
    if (!check) return fd;
    struct stat st {};
    if (fd < 0) {
        // What the name held when the opening failed: what it holds now, unless that is a
        // regular file by now, which another process may have put there meanwhile.
        const int e = errno;
        if (::lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            st = {};
            if (e == ELOOP && (flags & O_NOFOLLOW) != 0) st.st_mode = S_IFLNK;
            else if (e == EISDIR) st.st_mode = S_IFDIR;
        }
        if (st.st_mode != 0) check(st);
        errno = e;
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    try {
        check(st);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

}  // namespace

// --- TFileStream ----------------------------------------------------------------------

TFileStream::TFileStream(const String& fileName, unsigned mode, bool followLinks, const TFileCheck& check) {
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
    fd_ = OpenAndCheck(fileName, flags | (followLinks ? 0 : O_NOFOLLOW), 0666, check);
    if (fd_ < 0) fail(errno != 0 ? SysErrorMessage(errno) : String(kNotRegularFile));
    if (!LockFile(fd_, exclusive)) fail(errno == EWOULDBLOCK ? String(kSharingViolation) : SysErrorMessage(errno));
    if (create && ::ftruncate(fd_, 0) != 0) fail(SysErrorMessage(errno));
    readAhead_ = exclusive;
}

TFileStream::~TFileStream() { CloseFd(fd_); }

std::int64_t TFileStream::Size() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

void TFileStream::SetPosition(std::int64_t p) {
    position_ = p < 0 ? 0 : p;
    if (position_ < bufferStart_ || position_ - bufferStart_ >= bufferLength_) bufferLength_ = 0;
}

bool TFileStream::Fill(std::int64_t at) {
    if (!buffer_) buffer_ = std::make_unique<char[]>(ReadAheadBytes);
    bufferStart_ = at;
    bufferLength_ = 0;
    ssize_t n;
    do n = ::pread(fd_, buffer_.get(), ReadAheadBytes, at);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    bufferLength_ = static_cast<int>(n);
    return true;
}

int TFileStream::Read(void* buffer, int count) {
    auto* out = static_cast<char*>(buffer);
    int done = 0;
    if (readAhead_) {
        while (done < count) {
            const std::int64_t at = position_ + done;
            if (at >= bufferStart_ && at - bufferStart_ < bufferLength_) {
                const auto from = static_cast<int>(at - bufferStart_);
                const int n = std::min(count - done, bufferLength_ - from);
                std::memcpy(out + done, buffer_.get() + from, static_cast<std::size_t>(n));
                done += n;
            } else if (count - done >= ReadAheadBytes) {
                break;  // a long rest goes straight into the caller's buffer
            } else if (!Fill(at)) {
                position_ += done;
                return done;
            }
        }
    }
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
    // The bytes read ahead take what was written over them; a write elsewhere drops them.
    const std::int64_t from = std::max(position_, bufferStart_);
    const std::int64_t to = std::min(position_ + done, bufferStart_ + bufferLength_);
    if (from < to)
        std::memcpy(buffer_.get() + (from - bufferStart_), in + (from - position_), static_cast<std::size_t>(to - from));
    else
        bufferLength_ = 0;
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

TByteFile::~TByteFile() {
    if (fd_ >= 0) FlushCode();
    CloseFd(fd_);
}

void TByteFile::AssignFile(const String& fileName, bool followLinks, TFileCheck check) {
    name_ = fileName;
    followLinks_ = followLinks;
    check_ = std::move(check);
}

int TByteFile::FlushCode() {
    if (!pending_) return 0;
    const std::uint8_t* bytes = buffer_.get();
    const int length = bufferLength_;
    const std::int64_t start = bufferStart_;
    pending_ = false;
    bufferLength_ = 0;
    int done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, bytes + done, static_cast<std::size_t>(length - done), start + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? 101 : CodeOfErrno(errno);
        done += static_cast<int>(n);
    }
    return 0;
}

void TByteFile::Flush() {
    if (const int code = FlushCode()) Fail(code);
}

void TByteFile::Fail(int code) {
    FlushCode();
    CloseFd(fd_);
    throw EInOutError(code);
}

void TByteFile::CloseForReopen() {
    const int code = fd_ >= 0 ? FlushCode() : 0;
    CloseFd(fd_);
    position_ = size_ = 0;
    bufferStart_ = 0;
    bufferLength_ = 0;
    pending_ = false;
    if (code != 0) throw EInOutError(code);
}

void TByteFile::Reset() {
    CloseForReopen();
    if (name_.empty()) throw EInOutError(3);
    if (HasReadOnlyAttribute(name_)) throw EInOutError(5);
    fd_ = OpenAndCheck(name_, O_RDWR | (followLinks_ ? 0 : O_NOFOLLOW), 0, check_);
    // A FIFO, socket or device is no file of records: access denied, as for a folder.
    if (fd_ < 0) throw EInOutError(errno != 0 ? CodeOfErrno(errno) : 5);
    if (!LockFile(fd_, false)) {
        const int e = errno;
        CloseFd(fd_);
        throw EInOutError(e == EWOULDBLOCK ? kSharingCode : CodeOfErrno(e));
    }
    RefreshSize();
}

void TByteFile::Rewrite() {
    CloseForReopen();
    if (name_.empty()) throw EInOutError(3);
    if (HasReadOnlyAttribute(name_)) throw EInOutError(5);
    // Emptying a FIFO or a device would wait on it or reach past any file.
    fd_ = OpenAndCheck(name_, O_RDWR | O_CREAT | (followLinks_ ? 0 : O_NOFOLLOW), 0666, check_);
    if (fd_ < 0) throw EInOutError(errno != 0 ? CodeOfErrno(errno) : 5);
    int code = 0;
    if (!LockFile(fd_, false)) code = errno == EWOULDBLOCK ? kSharingCode : CodeOfErrno(errno);
    else if (::ftruncate(fd_, 0) != 0) code = CodeOfErrno(errno);
    if (code != 0) {
        CloseFd(fd_);
        throw EInOutError(code);
    }
}

void TByteFile::RefreshSize() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail(CodeOfErrno(errno));
    size_ = static_cast<std::int64_t>(st.st_size);
    if (pending_) size_ = std::max(size_, bufferStart_ + bufferLength_);
}

bool TByteFile::Eof() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    if (Buffered()) return false;
    // Writing: the size follows this handle's writes. Reading: the bytes ahead are used
    // up, and the next ones come from the file as it is now.
    if (!pending_) RefreshSize();
    return position_ >= size_;
}

std::uint8_t TByteFile::Read() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    if (!Buffered()) {
        Flush();
        if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(BufferBytes);
        bufferStart_ = position_;
        bufferLength_ = 0;
        ssize_t n;
        do n = ::pread(fd_, buffer_.get(), BufferBytes, position_);
        while (n < 0 && errno == EINTR);
        if (n <= 0) Fail(n == 0 ? 100 : CodeOfErrno(errno));
        bufferLength_ = static_cast<int>(n);
        size_ = std::max(size_, position_ + bufferLength_);
    }
    return buffer_[static_cast<std::size_t>(position_++ - bufferStart_)];
}

void TByteFile::Write(std::uint8_t b) {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    if (!pending_ || position_ != bufferStart_ + bufferLength_ || bufferLength_ == BufferBytes) {
        Flush();  // bytes read ahead are dropped: they might now be stale
        if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(BufferBytes);
        pending_ = true;
        bufferStart_ = position_;
        bufferLength_ = 0;
    }
    buffer_[static_cast<std::size_t>(bufferLength_++)] = b;
    if (++position_ > size_) size_ = position_;
}

void TByteFile::Seek(std::int64_t recordIndex) {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    Flush();
    if (recordIndex < 0) Fail(kNegativeSeek);
    position_ = recordIndex;
}

std::int64_t TByteFile::FileSize() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    RefreshSize();
    return size_;
}

void TByteFile::CloseFile() {
    if (fd_ < 0) throw EInOutError(kFileNotOpen);
    const int code = FlushCode();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR && code == 0) throw EInOutError(CodeOfErrno(errno));
    if (code != 0) throw EInOutError(code);
}

}  // namespace ui
