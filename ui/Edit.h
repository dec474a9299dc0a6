// The single-line edit field.
#pragma once

#include "ui/Controls.h"

namespace ui {

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent) : TWinControl(parent) { SetColor(clWindow); }
    const char* ClassName() const override { return "TEdit"; }

    const String& Text() const { return text_; }
    // Sets the text (char case applied, cut to MaxLength) and, when it changed, raises
    // OnChange. OnChange is raised after every change, the program's own too, and may set
    // the text again (nested OnChange). The caret goes to the end of the new text.
    void SetText(const String& t);

    bool ReadOnly = false;
    int MaxLength = 0;  // 0: no limit (characters)
    TEditCharCase CharCase = TEditCharCase::ecNormal;
    bool BorderStyleSingle = true;  // false: no border
    // The single border takes 2 pixels on each side.
    int ClientWidth() const override { return BorderStyleSingle ? Width() - 4 : Width(); }
    int ClientHeight() const override { return BorderStyleSingle ? Height() - 4 : Height(); }
    bool AutoSelect = true;
    bool AutoSize = true;

    // Caret position as a character index (0 .. length), and the selected length.
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelStart(int v);
    void SetSelLength(int v);

    // The caret in client pixels: x = 1 + width of the text before the caret in the
    // field's font (the field keeps a one-pixel margin), y = 1. Setting it moves the caret
    // to the character boundary nearest to x.
    TPoint CaretPos() const;
    void SetCaretPos(TPoint p);
    // Character cells by the field's font, indices counting bytes of the text: the client
    // x of the boundary before the character at `index` (kept within 0 .. length), and the
    // index of the character whose cell holds client x (-1 left of the first character,
    // the length right of the last).
    int CharLeft(int index) const;
    int CharAt(int x) const;

    TNotifyEvent OnChange;

    // User input, as the backends deliver it. Each runs the matching On* handler first;
    // a key zeroed by the handler is taken. Then the field edits its text at the caret:
    // UserKeyDown handles Left, Right, Home, End and Delete; UserKeyPress inserts a
    // printable character (replacing the selection) or handles Backspace (8). A read-only
    // field moves its caret but never changes its text.
    void UserKeyDown(Word key, TShiftState shift = 0);
    void UserKeyPress(char key);
    void UserKeyUp(Word key, TShiftState shift = 0);
    // Types the characters one by one: key down, key press, key up for each.
    void UserType(const String& text);
    // A mouse click at client x: the caret goes to the nearest character boundary.
    void UserClickAt(int x) { SetCaretPos(TPoint{x, 1}); }

private:
    // A user edit: the new text with the caret at `caret`, then OnChange.
    void Edited(String text, int caret);
    String text_;
    int selStart_ = 0, selLength_ = 0;
};

}  // namespace ui
