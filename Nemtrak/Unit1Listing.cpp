// The dump listing: the text of one dump line, its line window, and ShowVorn, which lists
// a file into a list box 16 bytes a line.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Two upper-case hexadecimal digits for every byte value.
constexpr std::array<char, 512> MakeHexPairs() {
    std::array<char, 512> t{};
    for (int b = 0; b < 256; ++b) {
        t[2 * b] = HexDigits[b >> 4];
        t[2 * b + 1] = HexDigits[b & 15];
    }
    return t;
}
constexpr std::array<char, 512> HexPairs = MakeHexPairs();

constexpr std::array<char, 256> MakeDisplayChars() {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = (b >= 0x21 && b <= 0x80) ? static_cast<char>(b) : '.';
    return t;
}
constexpr std::array<char, 256> DisplayChars = MakeDisplayChars();

}  // namespace

std::string_view BufToStr(const char (&buffer)[LineBytes]) {
    const void* zero = std::memchr(buffer, 0, LineBytes);
    std::size_t length = zero ? static_cast<const char*>(zero) - buffer : LineBytes;
    return std::string_view(buffer, length);
}

char DisplayChar(std::uint8_t b) { return DisplayChars[b]; }

int FormatDumpLine(char* out, std::uint32_t offset, char (&buffer)[LineBytes], int count) {
    char* p = out;
    // Offset field: upper-case hexadecimal of at least four digits, a blank and "-".
    int digits = 4;
    while (digits < 8 && (offset >> (4 * digits)) != 0) ++digits;
    for (int d = digits - 1; d >= 0; --d) *p++ = HexDigits[(offset >> (4 * d)) & 15];
    *p++ = ' ';
    *p++ = '-';
    for (int i = 0; i < count; ++i) {
        if (i == 8) {
            *p++ = ' ';
            *p++ = '-';
        }
        const auto b = static_cast<std::uint8_t>(buffer[i]);
        *p++ = ' ';
        *p++ = HexPairs[2 * b];
        *p++ = HexPairs[2 * b + 1];
        buffer[i] = DisplayChars[b];
    }
    if (count < LineBytes) {
        const int fill = (LineBytes - count) * 3 + (count <= 8 ? 2 : 0);
        std::memset(p, ' ', fill);
        p += fill;
    }
    *p++ = ' ';
    *p++ = ' ';
    const std::string_view text = BufToStr(buffer).substr(0, count);
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    return static_cast<int>(p - out);
}

String LineWindow(std::string_view dumpLine) {
    const std::size_t dash = dumpLine.find('-');
    if (dash == std::string_view::npos) return String();
    return String(dumpLine.substr(dash + 1, LineWindowLength));
}

// One listing under way: its list and its stream, which a newer listing into the same list
// closes to stop it.
struct TForm1::Listing {
    TListBox& List;
    std::unique_ptr<TFileStream> Stream;
    Listing* Outer;  // the listing this one interrupted, if any
};

bool TForm1::BeingListed(const TListBox& list) const {
    for (const Listing* l = listings_; l; l = l->Outer)
        if (&l->List == &list && l->Stream) return true;
    return false;
}

void TForm1::ShowVorn(TListBox& list, const String& fileName, TProgressBar& bar, const TFileCheck& check) {
    // A list holds the lines of one file: a listing into this list that is under way (this
    // one was started from its message loop) stops at once, its stream closed, and ends
    // its command once it gets control back. Listings into the other list go on.
    for (Listing* l = listings_; l; l = l->Outer)
        if (&l->List == &list) l->Stream.reset();
    // The stream belongs to this listing alone and is closed when it ends, also when a
    // line cannot be added; a listing started by a handler in between owns its own.
    // The file the list's lines come from is taken from the stream's own descriptor.
    FileIdentity opened;
    Listing self{list,
                 std::make_unique<TFileStream>(fileName, fmOpenReadWrite | fmShareExclusive, /*followLinks=*/!check,
                                               RecordingFile(opened, check)),
                 listings_};
    listings_ = &self;
    struct Done {
        Listing*& innermost;
        Listing* outer;
        ~Done() { innermost = outer; }
    } done{listings_, self.Outer};
    TFileStream& stream = *self.Stream;
    std::int64_t size = stream.Size();
    std::uint32_t offset = 0;
    // The name may be a field that a handler run between two lines changes.
    const String name = fileName;
    list.Clear();
    ListedFile(list) = name;
    ListedIdentity(list) = opened;
    // The line editor's line came from the right list's old lines.
    if (&list == &ListBox2) DropPendingEdit();
    bar.SetMax(static_cast<int>(std::min<std::int64_t>(size, INT_MAX)));

    char buffer[LineBytes] = {};
    char line[DumpLineCapacity];
    for (;;) {
        if (stream.Position() >= size) {
            // A handler run between two lines may have made the file longer.
            size = stream.Size();
            if (stream.Position() >= size) break;
        }
        const int count = stream.Read(buffer, LineBytes);
        if (count <= 0) break;  // a read error ends the listing after the lines so far
        const int length = FormatDumpLine(line, offset, buffer, count);
        offset += static_cast<std::uint32_t>(count);
        list.Add(std::string_view(line, length));
        bar.SetPosition(static_cast<int>(std::min<std::int64_t>(stream.Position(), INT_MAX)));
        Application->ProcessMessages();
        if (!self.Stream) Abort();  // a newer listing into this list took over
    }
}
