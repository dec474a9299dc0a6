/*
 * Implements the platform's run-time helpers on POSIX calls and the standard library: error texts
 * and exceptions, hexadecimal and decimal conversion, printf-style formatting, ASCII upper-casing,
 * textual file-name splitting and joining, and file queries through stat. IntToHex and TryStrToInt
 * both treat hexadecimal negatives as 32-bit two's complement, and StrToInt throws EConvertError
 * wherever TryStrToInt returns false. ExtractFileExt and ChangeFileExt share ExtensionStart, so
 * they split a name at the same point.
 */
#include "ui/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ui {

String InOutErrorText(int errorCode) {
    switch (errorCode) {
        case 2: return "File not found";
        case 3: return "Invalid filename";
        case 4: return "Too many open files";
        case 5: return "File access denied";
        case 100: return "Read beyond end of file";
        case 101: return "Disk full";
        default: return Format("I/O error %d", errorCode);
    }
}

void Abort() { throw EAbort("Operation aborted"); }

EInOutError::EInOutError(int errorCode) : Exception(InOutErrorText(errorCode)), ErrorCode(errorCode) {}

String IntToHex(std::int64_t value, int digits) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    // Negatives within the int range print as 32 bits, so -1 gives FFFFFFFF; values below
    // INT32_MIN keep all 64 bits, at most 16 digits, which buf holds.
    if (value < 0 && value >= INT32_MIN) bits &= 0xFFFFFFFFu;
    char buf[17];
    int n = 0;
    do {
        buf[n++] = "0123456789ABCDEF"[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    String out;
    // digits pads but never cuts: IntToHex(255, 4) is 00FF, and IntToHex(0x12345, 2) is 12345.
    if (digits > n) out.assign(static_cast<std::size_t>(digits - n), '0');
    while (n > 0) out += buf[--n];
    return out;
}

String IntToStr(std::int64_t value) { return std::to_string(value); }

bool TryStrToInt(const String& text, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A text that is empty, or only a sign or prefix such as "-" or "0x", has no digits and fails.
    if (i == text.size()) return false;
    // Hexadecimal takes up to 32 bits (read as two's complement); decimal must fit an int.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // Checking after each digit keeps v at most limit * 16 + 15, well inside 64 bits, so it
        // cannot wrap before the check.
        if (v > limit) return false;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(v);
    // Negation is done in 32 bits: "-2147483648" gives 0x80000000, which is INT_MIN, and "-$1"
    // gives 0xFFFFFFFF, which is -1; value is written only on success.
    if (negative) bits = 0u - bits;
    value = static_cast<int>(bits);
    return true;
}

int StrToInt(const String& text) {
    int value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

String Format(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return String();
    // n excludes the terminator, so a 255-character result still fits the 256-byte buffer; a
    // longer one, say 300, is formatted again into 301 bytes after a fresh va_start, because the
    // first pass consumed args.
    if (static_cast<std::size_t>(n) < sizeof small) return String(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    return String(big.data(), static_cast<std::size_t>(n));
}

String UpperCase(const String& s) {
    String out = s;
    // Bytes outside a..z, including every byte of a multi-byte UTF-8 character, pass through
    // unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

String ExtractFilePath(const String& fileName) {
    const auto slash = fileName.rfind('/');
    // Example: "/a/b.txt" gives "/a/" and a bare "b.txt" gives an empty string; ExtractFileName
    // gives "b.txt" for both.
    return slash == String::npos ? String() : fileName.substr(0, slash + 1);
}

String ExtractFileName(const String& fileName) {
    const auto slash = fileName.rfind('/');
    return slash == String::npos ? fileName : fileName.substr(slash + 1);
}

namespace {
// Index of the extension's '.' in fileName, or npos.
std::size_t ExtensionStart(const String& fileName) {
    const auto slash = fileName.rfind('/');
    const auto dot = fileName.rfind('.');
    // A dot in a folder name does not count: "/a.d/b" has no extension, while "/x/.rc" has ".rc".
    if (dot == String::npos || (slash != String::npos && dot < slash)) return String::npos;
    return dot;
}
}  // namespace

String ExtractFileExt(const String& fileName) {
    const auto dot = ExtensionStart(fileName);
    return dot == String::npos ? String() : fileName.substr(dot);
}

String ChangeFileExt(const String& fileName, const String& extension) {
    const auto dot = ExtensionStart(fileName);
    // The extension is appended as given, with its dot: ("a.txt", ".bak") and ("a", ".bak") both
    // give "a.bak".
    return (dot == String::npos ? fileName : fileName.substr(0, dot)) + extension;
}

String ExpandFileName(const String& fileName) {
    String path;
    if (!fileName.empty() && fileName[0] == '/') {
        path = fileName;
    } else {
        std::vector<char> cwd(4096);
        while (!getcwd(cwd.data(), cwd.size())) {
            // Any getcwd failure other than a too-small buffer returns the name unchanged, still
            // relative.
            if (errno != ERANGE) return fileName;
            cwd.resize(cwd.size() * 2);
        }
        path = String(cwd.data());
        if (path.empty() || path.back() != '/') path += '/';
        path += fileName;
    }
    // Remove "." and ".." parts and doubled separators, textually.
    std::vector<String> parts;
    std::size_t i = 0;
    // Running until i passes size lets the part after the final '/' be handled, and ".." at the
    // root is dropped. Example: cwd "/home/u" with "../x/./y/" gives "/home/x/y/".
    while (i <= path.size()) {
        auto j = path.find('/', i);
        if (j == String::npos) j = path.size();
        String part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    String out;
    for (const auto& p : parts) out += "/" + p;
    if (out.empty() || (path.size() > 1 && path.back() == '/')) out += '/';
    return out;
}

bool FileExists(const String& fileName) {
    struct stat st;
    // Directories count as absent, and so does any name stat cannot reach.
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int FileGetAttr(const String& fileName) {
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    int attr = 0;
    // Read-only for this process: no write bit for anyone, or none that lets the effective
    // user write (another user's file of mode 0644, a read-only mount).
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0)
        attr |= faReadOnly;
    if (S_ISDIR(st.st_mode)) attr |= faDirectory;
    return attr;
}

String SysErrorMessage(int errorNumber) {
    char buf[256];
    // GNU strerror_r returns the text (possibly not in buf).
    return String(strerror_r(errorNumber, buf, sizeof buf));
}

}  // namespace ui
