// Basic types of the window platform: strings, geometry, colours, keys, shift states,
// cursors, message-box flags and the event signatures the controls raise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// Text is kept as bytes. Most controls hold UTF-8; a control whose font has the OEM
// character set holds raw single-byte text in code page 866 (see TFont::Charset).
using String = std::string;
using Word = std::uint16_t;
using TColor = std::int32_t;

class TObject {
public:
    virtual ~TObject() = default;
    // Exact class name of the object ("TEdit", "TStringGrid", ...).
    virtual const char* ClassName() const { return "TObject"; }
    bool ClassNameIs(const String& name) const { return name == ClassName(); }
};

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom are exclusive
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TGridCoord {
    int X = 0, Y = 0;  // column, row
    bool operator==(const TGridCoord&) const = default;
};

// A grid selection as the program sets it: (Left, Top) is the anchor corner and
// (Right, Bottom) the current cell. It is not normalised.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

// Colours: 0x00BBGGRR, or a system colour (high bit set) that the backend resolves.
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clNavy = 0x800000;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnShadow = clSystemColor | 16;
// Resolves system colours to the classic desktop palette (button face 0xC0C0C0, ...).
TColor ColorToRGB(TColor c);

// Virtual-key codes.
enum : Word {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
    VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
    VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
    VK_F2 = 113
};

// Shift state: a set of these bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

// The character a key types under the shift state (letters, upper case with Shift; digits;
// space; backspace), or 0 for a key that types none.
inline char TypedChar(Word key, TShiftState shift) {
    if (shift & ssCtrl) return 0;
    if (key >= 'A' && key <= 'Z') return static_cast<char>((shift & ssShift) ? key : key - 'A' + 'a');
    if (key >= '0' && key <= '9' && !(shift & ssShift)) return static_cast<char>(key);
    if (key == VK_SPACE) return ' ';
    if (key == VK_BACK) return '\b';
    return 0;
}

// The key (and shift state) that types the character, or 0 when no key of its own does.
inline Word TypingKey(char c, TShiftState& shift) {
    shift = 0;
    if (c >= 'a' && c <= 'z') return static_cast<Word>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') { shift = ssShift; return static_cast<Word>(c); }
    if (c >= '0' && c <= '9') return static_cast<Word>(c);
    if (c == ' ') return VK_SPACE;
    if (c == '\b') return VK_BACK;
    return 0;
}

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Screen cursors.
using TCursor = int;
constexpr TCursor crDefault = 0, crArrow = -2, crHourGlass = -11;

// Message-box flags and results.
constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10, MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
              MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

// Modal results.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

// Scroll codes of a scroll bar's OnScroll.
enum class TScrollCode {
    scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};

// Grid draw state bits.
using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1, gdFocused = 2, gdFixed = 4;

class TControl;

struct THintInfo {
    TControl* HintControl = nullptr;
};

// Event signatures.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, String& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const String& Value)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TShowHintEvent = std::function<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// Binds a member function as a handler: OnClick = Bind(this, &TFormMain::SBopenAClick).
template <class Owner, class Ret, class... Args>
auto Bind(Owner* owner, Ret (Owner::*method)(Args...)) {
    return [owner, method](Args... args) -> Ret { return (owner->*method)(args...); };
}

}  // namespace ui
