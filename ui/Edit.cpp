/*
 * Implements the single-line edit field: its text, caret, selection, key input and caret placement
 * by pixels. Every text change goes through Edited, which stores the text, places the caret with
 * an empty selection, notifies the view and raises OnChange. The caret steps over whole UTF-8
 * sequences, or over single bytes when the font's charset is OEM. Pixel positions are the
 * backend's TextWidth of the text before a boundary plus a one-pixel margin, so the pixel methods
 * need an installed backend.
 */
#include "ui/Edit.h"

#include <cstdlib>

namespace ui {

namespace {

// Only ASCII letters change; all other bytes, UTF-8 sequence bytes among them, pass through
// unchanged.
char ApplyCase(char c, TEditCharCase cc) {
    if (cc == TEditCharCase::ecUpperCase && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (cc == TEditCharCase::ecLowerCase && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// Bytes of the form 10xxxxxx continue a sequence; any other byte starts a character.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Character steps: whole UTF-8 sequences, or single bytes for OEM text.
int PrevBoundary(const String& s, int i, bool bytes) {
    // Steps back one byte, then over continuation bytes to the lead byte. Example: in "aé" (bytes
    // 61 C3 A9), i = 3 steps to 2, a continuation byte, then to 1.
    if (i <= 0) return 0;
    --i;
    if (!bytes)
        while (i > 0 && IsContinuation(s[static_cast<std::size_t>(i)])) --i;
    return i;
}

int NextBoundary(const String& s, int i, bool bytes) {
    const int n = static_cast<int>(s.size());
    if (i >= n) return n;
    // Stepping forward in "aé" from 1 gives 2, a continuation byte, then 3; the result never
    // passes the length.
    ++i;
    if (!bytes)
        while (i < n && IsContinuation(s[static_cast<std::size_t>(i)])) ++i;
    return i;
}

}  // namespace

void TEdit::SetText(const String& t) {
    String s = t;
    for (char& c : s) c = ApplyCase(c, CharCase);
    // The limit counts bytes of the cased text: MaxLength 3 keeps "abc" of "abcd".
    if (MaxLength > 0 && s.size() > static_cast<std::size_t>(MaxLength)) s.resize(static_cast<std::size_t>(MaxLength));
    // An unchanged text raises no OnChange and leaves the caret where it was; -1 puts it at the
    // end.
    if (s == text_) return;
    Edited(std::move(s), -1);
}

void TEdit::Edited(String text, int caret) {
    text_ = std::move(text);
    const int n = static_cast<int>(text_.size());
    selStart_ = caret < 0 || caret > n ? n : caret;
    selLength_ = 0;
    Changed();
    // OnChange runs once text and caret are both set, so a handler that calls SetText again starts
    // from a consistent state.
    if (auto h = OnChange) h(this);
}

void TEdit::SetSelStart(int v) {
    const int n = static_cast<int>(text_.size());
    // Setting the start clears the selection, so SelStart must be set before SelLength.
    selStart_ = v < 0 ? 0 : (v > n ? n : v);
    selLength_ = 0;
    Changed();
}

void TEdit::SetSelLength(int v) {
    const int rest = static_cast<int>(text_.size()) - selStart_;
    // The length is limited to the text after the caret: with "hello" and SelStart 3,
    // SetSelLength(10) gives 2.
    selLength_ = v < 0 ? 0 : (v > rest ? rest : v);
    Changed();
}

TPoint TEdit::CaretPos() const {
    const String before = text_.substr(0, static_cast<std::size_t>(selStart_));
    return TPoint{1 + CurrentBackend().TextWidth(Font(), before), 1};
}

void TEdit::SetCaretPos(TPoint p) {
    const bool bytes = Font().Charset == OEM_CHARSET;
    Backend& b = CurrentBackend();
    const int n = static_cast<int>(text_.size());
    int best = 0, bestDistance = -1;
    // Measures each boundary from 0 to the end and keeps the first of equal distances, so a tie
    // goes left. Example: boundaries at x = 1, 8, 15 and p.X = 11 give distances 10, 3, 4, and
    // index 1.
    for (int i = 0;; i = NextBoundary(text_, i, bytes)) {
        const int x = 1 + b.TextWidth(Font(), text_.substr(0, static_cast<std::size_t>(i)));
        const int d = std::abs(x - p.X);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
        // The end of the text is measured before the loop stops, so it too can be chosen.
        if (i >= n) break;
    }
    SetSelStart(best);
}

int TEdit::CharLeft(int index) const {
    const int n = static_cast<int>(text_.size());
    const int i = index < 0 ? 0 : (index > n ? n : index);
    return 1 + CurrentBackend().TextWidth(Font(), text_.substr(0, static_cast<std::size_t>(i)));
}

int TEdit::CharAt(int x) const {
    const bool bytes = Font().Charset == OEM_CHARSET;
    const int n = static_cast<int>(text_.size());
    if (x < CharLeft(0)) return -1;
    // The last boundary at or left of x begins the cell that holds it.
    for (int i = 0; i < n;) {
        const int next = NextBoundary(text_, i, bytes);
        // With cells starting at 1, 8 and 15 and the text ending at 22, x = 10 returns the
        // boundary at 8; any x at or past 22 gives the length.
        if (CharLeft(next) > x) return i;
        i = next;
    }
    return n;
}

void TEdit::UserKeyDown(Word key, TShiftState shift) {
    if (auto h = OnKeyDown) h(this, key, shift);
    // A key that is 0 once the handler has run edits nothing.
    if (key == 0) return;
    const bool bytes = Font().Charset == OEM_CHARSET;
    const int n = static_cast<int>(text_.size());
    switch (key) {
        case VK_LEFT:
            // With a selection, Left collapses it to its start and Right to its end; without one
            // they step one character.
            SetSelStart(selLength_ > 0 ? selStart_ : PrevBoundary(text_, selStart_, bytes));
            break;
        case VK_RIGHT:
            SetSelStart(selLength_ > 0 ? selStart_ + selLength_ : NextBoundary(text_, selStart_, bytes));
            break;
        case VK_HOME:
            SetSelStart(0);
            break;
        case VK_END:
            SetSelStart(n);
            break;
        case VK_DELETE: {
            if (ReadOnly) break;
            const int from = selStart_;
            // Removes the selection, or the character after the caret; at the end the two are
            // equal and nothing happens.
            const int to = selLength_ > 0 ? selStart_ + selLength_ : NextBoundary(text_, selStart_, bytes);
            if (to == from) break;
            String s = text_;
            s.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
            Edited(std::move(s), from);
            break;
        }
        default:
            break;
    }
}

void TEdit::UserKeyPress(char key) {
    if (auto h = OnKeyPress) h(this, key);
    if (key == 0) return;
    const bool bytes = Font().Charset == OEM_CHARSET;
    if (key == '\b') {
        if (ReadOnly) return;
        const int to = selStart_ + selLength_;
        // Removes the selection, or the character before the caret; at 0 with no selection nothing
        // is removed. The caret lands at from.
        const int from = selLength_ > 0 ? selStart_ : PrevBoundary(text_, selStart_, bytes);
        if (to == from) return;
        String s = text_;
        s.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        Edited(std::move(s), from);
        return;
    }
    // Control characters and DEL are ignored; a read-only field ignores printable ones too.
    if (static_cast<unsigned char>(key) < 32 || key == 127 || ReadOnly) return;
    const std::size_t kept = text_.size() - static_cast<std::size_t>(selLength_);
    // The limit counts the text left after the selection goes, so a full field still takes a key
    // that replaces a selection.
    if (MaxLength > 0 && kept + 1 > static_cast<std::size_t>(MaxLength)) return;
    String s = text_;
    s.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1, ApplyCase(key, CharCase));
    Edited(std::move(s), selStart_ + 1);
}

void TEdit::UserKeyUp(Word key, TShiftState shift) {
    if (auto h = OnKeyUp) h(this, key, shift);
}

void TEdit::UserType(const String& text) {
    for (char c : text) {
        TShiftState shift = 0;
        // A character with no key code (0) gets only the key press.
        const Word key = TypingKey(c, shift);
        if (key) UserKeyDown(key, shift);
        UserKeyPress(c);
        if (key) UserKeyUp(key, shift);
    }
}

}  // namespace ui
