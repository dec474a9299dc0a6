// Writing the comparator's output files safely, copying between files, and the Windows
// Cyrillic code page of the mismatch report.
#include "comparator/SavedFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <vector>

#include "ui/SysUtils.h"

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    std::string p = path;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> link(std::size_t(PATH_MAX) + 1);
        const ssize_t n = readlink(p.c_str(), link.data(), link.size() - 1);
        if (n <= 0) break;
        const std::string to(link.data(), std::size_t(n));
        p = to[0] == '/' ? to : FolderOf(p) + "/" + to;
    }
    return p;
}

bool IsSameFile(const std::string& path, int fd) {
    struct stat a {}, b {};
    if (stat(path.c_str(), &a) != 0 || fstat(fd, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// What stands at an output's target.
enum class TargetState {
    Absent,       // nothing yet: the output gets the name
    Replaceable,  // a regular file this process may write: the output replaces it
    Refused,      // anything else
};

// Examines the target; for a file there, `st` is its status. A link to no file holds the
// name: it is refused, not replaced.
TargetState Examine(const std::string& target, struct stat& st) {
    if (stat(target.c_str(), &st) != 0)
        return errno == ENOENT && lstat(target.c_str(), &st) != 0 ? TargetState::Absent : TargetState::Refused;
    if (!S_ISREG(st.st_mode)) return TargetState::Refused;
    // The rule that opens file "A" or "B" read-only: a file without any write bit stays
    // unwritten also when root could write it.
    const int attr = ui::FileGetAttr(target);
    if (attr == -1 || (attr & ui::faReadOnly) != 0) return TargetState::Refused;
    return TargetState::Replaceable;
}

// A hidden name beside the target, short enough, ending in the six characters given.
std::string HiddenName(const std::string& target, const std::string& ending) {
    return FolderOf(target) + "/." + NameOf(target).substr(0, 200) + "." + ending;
}

std::string RandomEnding() {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    std::string ending(6, 'x');
    for (char& c : ending) c = Letters[random() % (sizeof Letters - 1)];
    return ending;
}

// Gives the unnamed file open on fd the name; false with errno (EEXIST: the name is taken).
bool LinkUnnamed(int fd, const std::string& name) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // Without /proc: the descriptor itself, which the system allows to some processes only.
    const int e = errno;
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EEXIST) errno = e;
    return false;
}

// The replaced file's owner and group go to its replacement where this process may give
// them (root: both; another user: a group of their own), then its permission bits again,
// which a change of owner may have cut.
void TakeOwnership(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)fchown(fd, uid_t(-1), old.st_gid);
    (void)fchmod(fd, old.st_mode & 07777);
}

}  // namespace

namespace {

SyncCall& CurrentSync() {
    static SyncCall call;
    return call;
}

int Sync(int fd) {
    const SyncCall& call = CurrentSync();
    int r;
    do r = call ? call(fd) : fsync(fd);
    while (r != 0 && errno == EINTR);
    return r;
}

// After a rename or link the folder holds the new name; without this sync a power cut can
// still bring the old name back. The file is in place by now, so a failure here changes
// nothing of the outcome.
void SyncFolder(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)Sync(fd);
    close(fd);
}

}  // namespace

void SetSyncCall(SyncCall call) { CurrentSync() = std::move(call); }

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Open(const std::string& target) {
    Abandon();
    struct stat st {};
    mode_t mode = 0;
    switch (Examine(target, st)) {
        case TargetState::Refused: return false;
        case TargetState::Replaceable: mode = st.st_mode & 07777; break;
        case TargetState::Absent: {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
            break;
        }
    }
    // Unnamed, the file vanishes with the process whatever ends it, until it is complete and
    // linked. File systems without unnamed files get a hidden, unique name beside the target.
    fd_ = open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
        temp_ = HiddenName(target, "XXXXXX");
        fd_ = mkstemp(temp_.data());
        if (fd_ < 0) {
            temp_.clear();
            return false;
        }
    }
    (void)fchmod(fd_, mode);
    stream_ = fdopen(fd_, "w+b");
    if (!stream_) {
        Abandon();
        return false;
    }
    target_ = target;
    return true;
}

bool ReplacementFile::Commit() {
    if (!stream_) return false;
    // The bytes reach the disk before the name does: after a power cut the target holds the
    // old file or the whole new one, never an empty or partial file.
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && Sync(fd_) == 0;
    // The file stays open on a descriptor of its own: an unnamed one is linked through it.
    const int fd = dup(fd_);
    ok = std::fclose(stream_) == 0 && ok && fd >= 0;
    stream_ = nullptr;
    fd_ = -1;
    ok = ok && PutInPlace(fd);
    if (fd >= 0) close(fd);
    if (ok) SyncFolder(target_);
    if (!ok && !temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

// The target is at every moment what it held or the complete output. An unnamed output is
// linked at the target's name when that is free. Otherwise what stands at the target is
// examined as it is now, since it may have changed since the output was opened: a regular
// file this process may write, also one that appeared meanwhile, is replaced by a rename from
// a hidden name (a named output's own, or one the unnamed output is linked at first), and
// anything else is left as it is. A named output takes a free name by the same rename.
bool ReplacementFile::PutInPlace(int fd) {
    if (temp_.empty()) {
        if (LinkUnnamed(fd, target_)) return true;
        if (errno != EEXIST) return false;
    }
    struct stat st {};
    const TargetState state = Examine(target_, st);
    if (!temp_.empty()) {
        if (state == TargetState::Refused) return false;
        if (state == TargetState::Replaceable) TakeOwnership(fd, st);
        return std::rename(temp_.c_str(), target_.c_str()) == 0;
    }
    // The name is taken: by something refused (a link to no file among them), or by nothing
    // any more, the output is not put in place.
    if (state != TargetState::Replaceable) return false;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string hidden = HiddenName(target_, RandomEnding());
        if (!LinkUnnamed(fd, hidden)) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Linked while it still belongs to this process, which may always link its own file.
        TakeOwnership(fd, st);
        if (std::rename(hidden.c_str(), target_.c_str()) == 0) return true;
        unlink(hidden.c_str());
        return false;
    }
    return false;
}

void ReplacementFile::Abandon() {
    if (stream_) std::fclose(stream_);
    else if (fd_ >= 0) close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

namespace {

// Runs the positioned read or write until all `length` bytes went; false on an error or an
// early end.
template <class Transfer, class Pointer>
bool Exactly(Transfer transfer, int fd, std::int64_t offset, Pointer buffer, std::int64_t length) {
    while (length > 0) {
        const ssize_t n = transfer(fd, buffer, std::size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        offset += n;
        length -= n;
    }
    return true;
}

}  // namespace

bool ReadExactly(int fd, std::int64_t offset, std::uint8_t* buffer, std::int64_t length) {
    return Exactly(pread, fd, offset, buffer, length);
}

bool WriteExactly(int fd, std::int64_t offset, const std::uint8_t* buffer, std::int64_t length) {
    return Exactly(pwrite, fd, offset, buffer, length);
}

SaveFault CopyBytes(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::int64_t length,
                    std::uint8_t* buffer, std::int32_t pieceLimit) {
    bool inKernel = true;
    while (length > 0) {
        const std::int64_t piece = std::min<std::int64_t>(length, pieceLimit);
        std::int64_t done = 0;
        if (inKernel) {
            // The system copies the bytes without bringing them here, where it can.
            off_t from = off_t(inOffset), to = off_t(outOffset);
            const ssize_t n = copy_file_range(in, &from, out, &to, std::size_t(piece), 0);
            if (n == 0) return SaveFault::ReadFailed;  // the source ends early
            if (n > 0) done = n;
            else if (errno != EINTR) inKernel = false;  // the pieces go through the buffer instead
        } else {
            if (!ReadExactly(in, inOffset, buffer, piece)) return SaveFault::ReadFailed;
            if (!WriteExactly(out, outOffset, buffer, piece)) return SaveFault::WriteFailed;
            done = piece;
        }
        inOffset += done;
        outOffset += done;
        length -= done;
    }
    return SaveFault::None;
}

namespace {

// Length of the UTF-8 sequence at p (1 for a byte that starts none): what one "?" stands for.
std::size_t SequenceLength(const char* p, std::size_t left) {
    const auto lead = static_cast<unsigned char>(*p);
    std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (lead >= 0xF5) n = 1;
    std::size_t i = 1;
    while (i < n && i < left && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80) ++i;
    return i;
}

}  // namespace

std::string ToWindows1251(const std::string& text) {
    std::string out;
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    if (cd == iconv_t(-1)) {
        // Without the conversion only plain ASCII can be kept.
        for (std::size_t i = 0; i < text.size();) {
            if (static_cast<unsigned char>(text[i]) < 0x80) {
                out += text[i++];
            } else {
                out += '?';
                i += SequenceLength(text.data() + i, text.size() - i);
            }
        }
        return out;
    }
    std::vector<char> in(text.begin(), text.end());
    char* src = in.data();
    std::size_t left = in.size();
    // Windows-1251 has one byte a character: the text never grows.
    std::vector<char> buffer(left + 1);
    while (left > 0) {
        char* dst = buffer.data();
        std::size_t room = buffer.size();
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer.data(), std::size_t(dst - buffer.data()));
        if (r == std::size_t(-1) && left > 0) {
            if (errno == E2BIG) continue;
            // A character the code page lacks, or bytes that are not UTF-8.
            out += '?';
            const std::size_t skip = SequenceLength(src, left);
            src += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}
