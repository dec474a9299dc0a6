// Fonts, colours, code page 866, frames and key codes of the Qt views.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <map>
#include <tuple>

#include "ui/qt/QtViews.h"

namespace ui::qt {

// --- fonts and colours ---------------------------------------------------------------------

namespace {

// The fixed-pitch face of the dump fields: a line of lineHeight pixels and characters
// `advance` pixels wide (the layouts count 5 pixels a character at a 16-pixel height),
// the glyphs narrowed by the font's stretch to get there.
QFont FixedFont(int lineHeight, int advance, bool bold) {
    // The style hint and fixed pitch let Qt pick another monospaced face when this one is missing.
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    // The largest pixel size whose line fits the wanted line height.
    int size = lineHeight > 1 ? lineHeight : 1;
    // Tries pixel sizes from lineHeight down to 1 and keeps the first whose metrics height fits;
    // for lineHeight 12 it tries 12, then 11, and so on.
    for (; size > 1; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).height() <= lineHeight) break;
    }
    f.setPixelSize(size);
    // Narrows one percent at a time until the digit zero fits the advance; when none fits by 41
    // the font stays at stretch 41.
    for (int stretch = 100; stretch > 40; stretch -= 1) {
        f.setStretch(stretch);
        if (QFontMetrics(f).horizontalAdvance(QLatin1Char('0')) <= advance) break;
    }
    return f;
}

// The condensed face comes closest to the widths the forms were laid out for; the plain
// one and then the system's sans stand in when it is missing.
QFont SansFont(int pixelHeight, bool bold) {
    QFont f;
    // The families are tried in this order before the sans-serif hint applies.
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    // A non-positive height becomes 1 pixel.
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
    f.setBold(bold);
    return f;
}

}  // namespace

const QFont& MapFont(const TFont& font) {
    // One font for each fixed, height and bold triple, built on first use and never removed;
    // std::map keeps its nodes in place on insert, so the returned references stay valid.
    static std::map<std::tuple<bool, int, bool>, QFont> cache;
    const bool fixed = font.FixedPitch();
    const int px = font.PixelHeight();
    const auto key = std::make_tuple(fixed, px, font.Bold);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, fixed ? FixedFont(px * 3 / 4, (px * 5 + 8) / 16, font.Bold) : SansFont(px, font.Bold)).first;
    return it->second;
}

QColor MapColor(TColor color) {
    // ColorToRGB puts red in the low byte, then green, then blue: 0x0000FF becomes red 255.
    const TColor c = ColorToRGB(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// --- code page 866 ---------------------------------------------------------------------------

namespace {

// Every byte has a visible glyph: below 0x20 and at 0x7F the classic OEM symbols.
constexpr char16_t kOem[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80 А..
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98 ..Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0 а..
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8 ..п
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 shades, lines
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8 ..blocks
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0 р..
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8 ..я
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0 Ё ё Є є Ї ї Ў ў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8 ° ∙ · √ № ¤ ■ nbsp
};

}  // namespace

QString DecodeOem(std::string_view bytes) {
    // The string is allocated at full size uninitialised; the loop writes exactly one character
    // for each byte.
    QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = s.data();
    // The cast to unsigned char keeps bytes from 0x80 up at indexes 128..255.
    for (const char b : bytes) *out++ = QChar(kOem[static_cast<unsigned char>(b)]);
    return s;
}

// Returns the byte whose table character is c, or -1 when no byte has it.
int EncodeOem(QChar c) {
    const char16_t u = c.unicode();
    // Printable ASCII needs no table lookup.
    if (u >= 0x20 && u < 0x7F) return u;  // ASCII as itself (the blank too)
    static const std::map<char16_t, int> reverse = [] {
        std::map<char16_t, int> m;
        // Filled from 255 down, so where several bytes share a character the lowest byte wins.
        for (int b = 255; b >= 0; --b) m[kOem[b]] = b;
        return m;
    }();
    const auto it = reverse.find(u);
    return it == reverse.end() ? -1 : it->second;
}

QString DecodeText(const TFont& font, std::string_view text) {
    // Fonts with the OEM charset use the byte table; every other charset reads UTF-8.
    if (font.Charset == OEM_CHARSET) return DecodeOem(text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// --- frames --------------------------------------------------------------------------------

void DrawBevel(QPainter& p, const QRect& r, bool raised) {
    // A raised bevel is light on the top and left and shadowed on the bottom and right; a sunken
    // one swaps them.
    const QColor light = MapColor(0xFFFFFF), shadow = MapColor(clGray);
    const QColor& tl = raised ? light : shadow;
    const QColor& br = raised ? shadow : light;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
    // Bottom and right are drawn last, so the top-right and bottom-left corners take their colour.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
}

void DrawSunkenFrame(QPainter& p, const QRect& r) {
    // Two rings: the sunken bevel outside, then black top and left with silver bottom and right
    // one pixel in.
    DrawBevel(p, r, false);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    const QColor dark = MapColor(clBlack), light = MapColor(clSilver);
    p.fillRect(QRect(inner.left(), inner.top(), inner.width(), 1), dark);
    p.fillRect(QRect(inner.left(), inner.top(), 1, inner.height()), dark);
    p.fillRect(QRect(inner.left(), inner.bottom(), inner.width(), 1), light);
    p.fillRect(QRect(inner.right(), inner.top(), 1, inner.height()), light);
}

// --- keys ----------------------------------------------------------------------------------

Word VirtualKey(const QKeyEvent& e) {
    const int k = e.key();
    // Letters and digits map to their uppercase ASCII codes, F1..F24 to 0x70 upward: F3 gives
    // 0x72.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<Word>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<Word>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<Word>(0x70 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        // Backtab counts as Tab; its shift shows in the modifiers.
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Semicolon: return 0xBA;
        case Qt::Key_Equal: return 0xBB;
        case Qt::Key_Comma: return 0xBC;
        case Qt::Key_Minus: return 0xBD;
        case Qt::Key_Period: return 0xBE;
        case Qt::Key_Slash: return 0xBF;
        case Qt::Key_QuoteLeft: return 0xC0;
        case Qt::Key_BracketLeft: return 0xDB;
        case Qt::Key_Backslash: return 0xDC;
        case Qt::Key_BracketRight: return 0xDD;
        case Qt::Key_Apostrophe: return 0xDE;
        // 0 means no code; the list view drops such keys.
        default: return 0;
    }
}

// Each set modifier or button adds its flag, so any mix combines.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Gives the one byte a key press types into out, or false when there is none.
bool KeyChar(const QKeyEvent& e, const TFont& font, char& out) {
    const QString t = e.text();
    // Delete is refused even when it carries text.
    if (t.isEmpty() || e.key() == Qt::Key_Delete) return false;
    const char16_t u = t.at(0).unicode();
    // Control characters go through as their own byte, whatever the charset.
    if (u < 0x20) {  // Backspace, Enter, Escape and control-letter characters
        out = static_cast<char>(u);
        return true;
    }
    if (u == 0x7F) return false;
    if (font.Charset == OEM_CHARSET) {
        // Characters outside the OEM table give no byte.
        const int b = EncodeOem(t.at(0));
        if (b < 0) return false;
        out = static_cast<char>(b);
        return true;
    }
    if (u >= 0x80) return false;  // one byte per key press: UTF-8 fields take ASCII only
    out = static_cast<char>(u);
    return true;
}

}  // namespace ui::qt
