// The speed buttons' pictures, drawn as character maps: one character a pixel.
#include "comparator/Glyphs.h"

#include <cstring>
#include <stdexcept>

using ui::TBitmap;

namespace {

// Every map is 16 rows of 16 characters. Put throws logic_error on a row of any other length, so a
// mistyped map fails when its glyph is built instead of being read past its end.
constexpr int Size = 16;
using Map = const char* [Size];

// Alpha sits in the top byte, so every listed character is opaque, while '.' and any unlisted
// character give 0, fully transparent.
std::uint32_t Colour(char c) {
    switch (c) {
        case 'k': return 0xFF000000;  // outline
        case 'y': return 0xFFC0A000;  // folder
        case 'o': return 0xFFFFE060;  // folder flap
        case 'b': return 0xFF000080;  // navy
        case 'c': return 0xFF4080C0;  // lens
        case 'w': return 0xFFFFFFFF;
        case 's': return 0xFFC0C0C0;
        case 'g': return 0xFF808080;
        default: return 0x00000000;   // transparent
    }
}

// The disabled look: the outline in grey, everything else in a light grey.
std::uint32_t Greyed(char c) {
    // Unlike Colour, every character other than 'k' and '.' becomes the same light grey, so only
    // the outline stays readable.
    if (c == 'k') return 0xFF808080;
    return c == '.' ? 0x00000000 : 0xFFE0E0E0;
}

// Writes one 16 × 16 frame with its left edge at column x0, stepping rows by bmp.Width rather than
// Size so several frames can share one bitmap. For example, in a 32-wide bitmap, pixel (3, 2) of
// the frame at x0 16 lands at index 2 × 32 + 16 + 3 = 83.
void Put(TBitmap& bmp, const Map& map, int x0, std::uint32_t (*colour)(char)) {
    for (int y = 0; y < Size; ++y) {
        if (std::strlen(map[y]) != Size) throw std::logic_error("glyph row width");
        for (int x = 0; x < Size; ++x)
            bmp.Pixels[std::size_t(y) * bmp.Width + x0 + x] = colour(map[y][x]);
    }
}

TBitmap Make(const Map& map) {
    // The pixels start zeroed, and Put then overwrites all 256 of them.
    TBitmap bmp{Size, Size, std::vector<std::uint32_t>(Size * Size)};
    Put(bmp, map, 0, Colour);
    return bmp;
}

constexpr Map OpenMap = {
    "................",
    "..........bbb...",
    ".........b...b.b",
    "..............bb",
    ".kkk.........bbb",
    "kyyyk...........",
    "kyyyykkkkkkk....",
    "kyyyyyyyyyyk....",
    "kyyykkkkkkkkkkk.",
    "kyykooooooooook.",
    "kykooooooooook..",
    "kkooooooooook...",
    "kooooooooook....",
    "kkkkkkkkkkk.....",
    "................",
    "................",
};

constexpr Map SaveMap = {
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwkkkkkkwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwkkkkkkwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbsssssssbbbk.",
    ".kbbsskksssbbbk.",
    ".kbbsskksssbbbk.",
    ".kbbsssssssbbbk.",
    "..kkkkkkkkkkkkk.",
    "................",
};

// Left half of the binoculars; the right half is its mirror image.
constexpr const char* FindHalf[Size] = {
    "........", "..kkkk..", "..kssk..", "..kssk..", ".kkkkkk.", ".kgsgsk.",
    "kggsgggk", "kggsggkk", "kggsggkg", "kggsggkk", "kggsgggk", "kkkkkkkk",
    "kcwcccck", "kcccccck", "kkkkkkk.", "........",
};

constexpr Map GotoMap = {
    "..............k.",
    "................",
    "..............k.",
    "................",
    "...kkkkkkkkk..k.",
    "..kwwwwwwwwwk...",
    ".kwwwkkkkkkk..k.",
    ".kwwwwk.........",
    ".kwwwkk.......k.",
    ".kwwwwk.........",
    ".kwwwkk.......k.",
    ".kwwwwk.........",
    "..kkkkk.......k.",
    "................",
    "..............k.",
    "................",
};

constexpr Map SaveSelectMap = {
    "kkkkkkk.........",
    "kwwwwwkk........",
    "kwkkkwkwk.......",
    "kwwwwwkkkk......",
    "kwkkkkkkkkkkk...",
    "kwwwwkwwwwwwkk..",
    "kwkkkkwkkkkwkwk.",
    "kwwwwkwwwwwwkkkk",
    "kwkkkkwkkkkkkwwk",
    "kwwwwkwwwwwwwwwk",
    "kwkkkkwkkkkkkkwk",
    "kkkkkkwwwwwwwwwk",
    ".....kwkkkkkkkwk",
    ".....kwwwwwwwwwk",
    ".....kwwwwwwwwwk",
    ".....kkkkkkkkkkk",
};

}  // namespace

TBitmap OpenGlyph() { return Make(OpenMap); }
TBitmap SaveGlyph() { return Make(SaveMap); }
TBitmap SaveSelectGlyph() { return Make(SaveSelectMap); }

TBitmap FindGlyph() {
    // Each row gets its own 17-byte buffer with a terminator because Put measures rows with
    // strlen. The map only points into these buffers, which outlive the Make call.
    char rows[Size][Size + 1];
    Map map{};
    for (int y = 0; y < Size; ++y) {
        // Each half row must be exactly 8 characters, or a logic_error is thrown.
        if (std::strlen(FindHalf[y]) != Size / 2) throw std::logic_error("glyph row width");
        for (int x = 0; x < Size / 2; ++x) {
            rows[y][x] = FindHalf[y][x];
            // Column x and column 15 − x take the same character, so half column 0 fills columns 0
            // and 15, and half column 7 fills columns 7 and 8.
            rows[y][Size - 1 - x] = FindHalf[y][x];
        }
        rows[y][Size] = '\0';
        map[y] = rows[y];
    }
    return Make(map);
}

TBitmap GotoGlyph() {
    // Two frames side by side, 32 pixels wide: the coloured one at x0 0 and the greyed one at x0
    // 16.
    TBitmap bmp{2 * Size, Size, std::vector<std::uint32_t>(2 * Size * Size)};
    Put(bmp, GotoMap, 0, Colour);
    Put(bmp, GotoMap, Size, Greyed);
    return bmp;
}
