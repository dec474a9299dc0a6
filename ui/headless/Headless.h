// The scripted user for tests: a backend without a display that answers dialogs and
// message boxes from a script, records every box shown, delivers keys, clicks and scroll
// actions through the controls' user-input entry points, and paints grids by running
// their draw handlers onto a recording canvas.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/Grid.h"

namespace ui {
class TEdit;
class TListBox;
}

namespace ui::headless {

// A message box as it was shown.
struct BoxRecord {
    String Text, Caption;
    int Flags = 0;
    int Answer = 0;
};

// A modal showing of a form: its caption and outer geometry as it was shown, and whether it
// had ended (closed, or a modal result set) when the script of OnModal returned.
struct ModalRecord {
    String Caption;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Ended = false;
};

// A file dialog as it was shown.
struct DialogRecord {
    bool Save = false;
    String Filter, FileName;  // the preset name when it opened
    int FilterIndex = 1;
};

// Raised when a box or dialog shows that the script gave no answer for (a Yes/No question,
// a file dialog). OK-only boxes are answered IDOK without a script.
class UnscriptedDialog : public BackendScriptError {
public:
    using BackendScriptError::BackendScriptError;
};

// What one painting of a grid left on its canvas: for each cell, the text drawn, whether
// it was drawn selected, and whether its pixels ended inverted (an odd number of
// inversions since its background was filled).
struct PaintedCell {
    String Text;
    bool Selected = false;
    bool Inverted = false;
};

class HeadlessCanvas : public TCanvas {
public:
    void FillRect(const TRect& r) override;
    void TextRect(const TRect& r, int x, int y, const String& text) override;
    void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect) override;
    void FrameRect(const TRect&) override {}
    // Inverted state of the rectangle's pixels (all of them inverted an odd number of times).
    bool IsInverted(const TRect& r) const;
    void Clear();
    int Inversions = 0;  // CopyRect calls with cmDstInvert

private:
    friend class HeadlessBackend;
    // Areas filled or inverted, each with its inversions since it was last filled, and the
    // texts drawn, by the rectangle they were drawn into.
    std::vector<std::pair<TRect, int>> areas_;
    std::vector<std::pair<TRect, String>> texts_;
};

class HeadlessBackend : public Backend {
public:
    // Installs itself as the current backend (and restores the previous one when destroyed).
    HeadlessBackend();
    ~HeadlessBackend() override;

    // --- script ---------------------------------------------------------------------
    void SetScreen(int width, int height) { screenW_ = width; screenH_ = height; }
    // The next file dialog returns this path (confirmed), or is cancelled.
    void AnswerDialog(const String& path) { dialogAnswers_.push_back(path); }
    void CancelDialog() { dialogAnswers_.push_back(std::nullopt); }
    // The next message box that is not OK-only returns this button.
    void AnswerBox(int button) { boxAnswers_.push_back(button); }
    // Runs the function the next time the program processes messages (or at the start of
    // the message loop). Pending functions run in order.
    void Post(std::function<void()> f) { posted_.push_back(std::move(f)); }
    // Runs the function the first time the program processes messages while `ready` holds
    // (checked after the plainly posted functions have run), for example between two
    // lines of a later listing.
    void PostWhen(std::function<bool()> ready, std::function<void()> f) {
        awaiting_.emplace_back(std::move(ready), std::move(f));
    }
    // The message loop (TApplication::Run) runs these, then returns.
    std::function<void()> Session;

    // --- records ----------------------------------------------------------------------
    const std::vector<BoxRecord>& Boxes() const { return boxes_; }
    const std::vector<DialogRecord>& Dialogs() const { return dialogs_; }
    const std::vector<ModalRecord>& Modals() const { return modals_; }
    void ClearRecords() { boxes_.clear(); dialogs_.clear(); modals_.clear(); }
    std::size_t PendingAnswers() const { return dialogAnswers_.size() + boxAnswers_.size(); }
    TCursor Cursor() const { return cursor_; }
    // Cursors set in order since the last ClearCursorLog.
    const std::vector<TCursor>& CursorLog() const { return cursorLog_; }
    void ClearCursorLog() { cursorLog_.clear(); }
    // How often each control was repainted at once (Refresh) and how many paints each grid
    // has had.
    int RefreshCount(const TControl& c) const;
    int PaintCount(const TStringGrid& g) const;
    // Positions a progress bar was set to, in order (only changes).
    const std::vector<int>& ProgressLog(const TControl& bar) const;
    // Forgets the logged positions (and their memory; a listing logs one a line).
    void ClearProgressLogs();

    // --- user actions (each runs under Application->Guard, as the Qt loop does) -----
    void KeyDown(TWinControl& c, Word key, TShiftState shift = 0);
    void KeyUp(TWinControl& c, Word key, TShiftState shift = 0);
    void Key(TWinControl& c, Word key, TShiftState shift = 0);  // down (press) up
    void Type(TWinControl& c, const String& text);
    void ClickCell(TStringGrid& g, int col, int row, TShiftState shift = 0);
    void DblClickCell(TStringGrid& g, int col, int row);
    void Click(TControl& c);           // button, speed button, check box
    void Choose(TMenuItem& item);
    // The window's close box.
    void CloseBox(TForm& form);
    void Focus(TWinControl& c);
    void ClickLine(class TListBox& l, int index);
    // A mouse click into an edit field at client x (focus, then the caret).
    void ClickAt(TEdit& e, int x);
    // Runs one guarded user action.
    void Do(const std::function<void()>& f);
    // The hint the control would show now, or nothing.
    std::optional<String> HoverHint(TControl& c);

    // --- painting ---------------------------------------------------------------------
    // Paints the grid now (its cells, then its draw handlers) and returns what it left.
    // cells[row][col].
    std::vector<std::vector<PaintedCell>> Paint(TStringGrid& g);
    // The last painting of the grid (also paints run by Refresh).
    const std::vector<std::vector<PaintedCell>>& LastPaint(const TStringGrid& g) const;

    // --- Backend ----------------------------------------------------------------------
    void ShowForm(TForm& form) override;
    void HideForm(TForm& form) override;
    void RunModal(TForm& form) override;
    void AttachControl(TControl& control) override;
    void DetachControl(TControl& control) override;
    void RunLoop(TApplication& app) override;
    void Quit() override { quit_ = true; }
    bool QuitRequested() const { return quit_; }
    void ProcessMessages() override;
    int MessageBox(const String& text, const String& caption, int flags) override;
    std::optional<String> RunFileDialog(TFileDialog& dialog, bool save) override;
    int ScreenWidth() override { return screenW_; }
    int ScreenHeight() override { return screenH_; }
    void SetCursor(TCursor cursor) override;
    // Deterministic widths: fixed-pitch fonts PixelHeight/2 per character; other fonts
    // 5 pixels per character plus 2 (characters counted as UTF-8 code points, or bytes for
    // OEM text).
    int TextWidth(const TFont& font, const String& text) override;

    // Modal forms run this when shown (then return unless it set ModalResult).
    std::function<void(TForm&)> OnModal;

private:
    class View;
    friend class View;
    int screenW_ = 1024, screenH_ = 768;
    std::deque<std::optional<String>> dialogAnswers_;
    std::deque<int> boxAnswers_;
    std::deque<std::function<void()>> posted_;
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> awaiting_;
    std::vector<BoxRecord> boxes_;
    std::vector<DialogRecord> dialogs_;
    std::vector<ModalRecord> modals_;
    TCursor cursor_ = crDefault;
    std::vector<TCursor> cursorLog_;
    std::map<const TControl*, std::unique_ptr<View>> views_;
    Backend* previous_ = nullptr;
    bool quit_ = false;
};

}  // namespace ui::headless
