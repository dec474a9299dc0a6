/*
 * Implements a display-less backend for tests. A recording canvas keeps filled and inverted
 * rectangles and drawn texts, matched by their exact rectangles. One view per attached control
 * counts refreshes, logs changes of progress-bar positions and repaints grids onto a fresh canvas.
 * The backend answers message boxes and file dialogs from queues and records each one. Every user
 * action runs through Do. ProcessMessages runs plainly posted functions first, then awaiting
 * functions whose conditions hold.
 */
#include "ui/headless/Headless.h"

#include <algorithm>

#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/ListBox.h"

namespace ui::detail {
Backend* BackendIfSet();
}

namespace ui::headless {

namespace {

// Edges are inclusive, so equal rectangles contain each other: refilling a rectangle exactly
// removes its own earlier entries.
bool Contains(const TRect& outer, const TRect& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

using Painting = std::vector<std::vector<PaintedCell>>;

const Painting& NoPainting() {
    static const Painting none;
    return none;
}

}  // namespace

// --- HeadlessCanvas -------------------------------------------------------------------

void HeadlessCanvas::FillRect(const TRect& r) {
    // Only entries lying wholly inside r are dropped; an area that merely overlaps r keeps its
    // count.
    std::erase_if(areas_, [&](const auto& a) { return Contains(r, a.first); });
    std::erase_if(texts_, [&](const auto& t) { return Contains(r, t.first); });
    // Inside a larger area that is inverted, the fresh pixels count as inverted once more.
    int around = 0;
    for (const auto& [area, count] : areas_)
        if (Contains(area, r)) around += count;
    // Example: r lies inside one area inverted once, so around is 1 and {r,1} is added;
    // IsInverted(r) then sums 1+1=2 and reports r as not inverted.
    if (around % 2) areas_.push_back({r, 1});
}

// The x and y offsets are ignored. A second text drawn into an identical rectangle replaces the
// first, so each rectangle holds at most one text.
void HeadlessCanvas::TextRect(const TRect& r, int, int, const String& text) {
    for (auto& [area, drawn] : texts_)
        if (area == r) {
            drawn = text;
            return;
        }
    texts_.push_back({r, text});
}

// Only destination-invert copies matter; the source is never read. Counts add up per exact
// rectangle, so inverting one cell twice gives 2, which reads as not inverted.
void HeadlessCanvas::CopyRect(const TRect& dest, TCanvas&, const TRect&) {
    if (CopyMode != cmDstInvert) return;
    ++Inversions;
    for (auto& [area, count] : areas_)
        if (area == dest) {
            ++count;
            return;
        }
    areas_.push_back({dest, 1});
}

// Only areas that wholly contain r count; a smaller area inside r adds nothing.
bool HeadlessCanvas::IsInverted(const TRect& r) const {
    int count = 0;
    for (const auto& [area, n] : areas_)
        if (Contains(area, r)) count += n;
    return count % 2 != 0;
}

void HeadlessCanvas::Clear() {
    areas_.clear();
    texts_.clear();
    Inversions = 0;
}

// --- views ----------------------------------------------------------------------------

class HeadlessBackend::View : public ControlView {
public:
    // A control created on a shown form gets its view while its base part is being built,
    // so its kind is looked up at each use rather than here.
    explicit View(TControl& control) : control_(control) {
        // The starting position is taken so that only later changes are logged.
        if (auto* bar = dynamic_cast<TProgressBar*>(&control)) lastPosition_ = bar->Position();
    }

    void Changed() override { NoteProgress(); }

    void RefreshNow() override {
        ++Refreshes;
        NoteProgress();
        if (auto* grid = dynamic_cast<TStringGrid*>(&control_)) Paint(*grid);
    }

    // The result is stored and counted only after the paint returns, so the reference returned is
    // this grid's own result. It stays valid until this grid is painted again.
    const Painting& Paint(TStringGrid& grid) {
        Painting painted = PaintGrid(grid);  // may run nested paints of other grids
        LastPaint = std::move(painted);
        ++Paints;
        return LastPaint;
    }

    // Each paint uses its own empty canvas, so nothing carries over between paints. A cell with an
    // empty rectangle keeps no text and is not inverted, but its Selected flag is still set. Fixed
    // cells are never selected.
    static Painting PaintGrid(TStringGrid& g) {
        HeadlessCanvas canvas;
        g.Paint(canvas);
        Painting cells(static_cast<std::size_t>(g.RowCount()),
                       std::vector<PaintedCell>(static_cast<std::size_t>(g.ColCount())));
        for (int row = 0; row < g.RowCount(); ++row)
            for (int col = 0; col < g.ColCount(); ++col) {
                PaintedCell& cell = cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
                cell.Selected = col >= g.FixedCols && row >= g.FixedRows && g.IsSelected(col, row);
                const TRect r = g.CellRect(col, row);
                if (r.Width() <= 0 || r.Height() <= 0) continue;
                for (const auto& [area, text] : canvas.texts_)
                    if (area == r) cell.Text = text;
                cell.Inverted = canvas.IsInverted(r);
            }
        return cells;
    }

    int Refreshes = 0, Paints = 0;
    Painting LastPaint;
    std::vector<int> Progress;

private:
    void NoteProgress() {
        // Before Resolve the kind is found by dynamic_cast at each call; afterwards the cached
        // pointer is used, and it is null for anything but a bar.
        auto* bar = resolved_ ? bar_ : dynamic_cast<TProgressBar*>(&control_);
        // Example: positions 0, 5, 5, 7 log [5, 7].
        if (!bar || bar->Position() == lastPosition_) return;
        lastPosition_ = bar->Position();
        Progress.push_back(lastPosition_);
    }
    TControl& control_;
    int lastPosition_ = 0;  // a bar starts at 0
    bool resolved_ = false;
    TProgressBar* bar_ = nullptr;

public:
    // The control is fully built: its kind is looked up once from now on (Changed runs for
    // every line a list takes and every step of a bar).
    void Resolve() {
        bar_ = dynamic_cast<TProgressBar*>(&control_);
        resolved_ = true;
    }
};

// --- backend --------------------------------------------------------------------------

HeadlessBackend::HeadlessBackend() : previous_(detail::BackendIfSet()) { SetBackend(this); }

HeadlessBackend::~HeadlessBackend() {
    // A control's View is cleared only while it still points at this backend's view, then the
    // backend that was current before is put back.
    for (auto& [control, view] : views_)
        if (control->View == view.get()) const_cast<TControl*>(control)->View = nullptr;
    views_.clear();
    SetBackend(previous_);
}

int HeadlessBackend::RefreshCount(const TControl& c) const {
    const auto it = views_.find(&c);
    return it == views_.end() ? 0 : it->second->Refreshes;
}

int HeadlessBackend::PaintCount(const TStringGrid& g) const {
    const auto it = views_.find(&g);
    return it == views_.end() ? 0 : it->second->Paints;
}

const std::vector<int>& HeadlessBackend::ProgressLog(const TControl& bar) const {
    static const std::vector<int> none;
    const auto it = views_.find(&bar);
    return it == views_.end() ? none : it->second->Progress;
}

void HeadlessBackend::ClearProgressLogs() {
    // Swapping with an empty vector frees the capacity as well.
    for (auto& [control, view] : views_) std::vector<int>().swap(view->Progress);
}

std::vector<std::vector<PaintedCell>> HeadlessBackend::Paint(TStringGrid& g) {
    const auto it = views_.find(&g);
    // A grid without a view is painted, but its result is neither stored nor counted.
    if (it == views_.end()) return View::PaintGrid(g);
    return it->second->Paint(g);
}

const std::vector<std::vector<PaintedCell>>& HeadlessBackend::LastPaint(const TStringGrid& g) const {
    const auto it = views_.find(&g);
    return it == views_.end() ? NoPainting() : it->second->LastPaint;
}

void HeadlessBackend::ShowForm(TForm& form) {
    AttachControl(form);
    // Views of every attached control are resolved, not only this form's. Show events run on each
    // call, because HideForm keeps no state.
    for (auto& [control, view] : views_) view->Resolve();
    form.DoShowEvents();
}

void HeadlessBackend::HideForm(TForm&) {}

void HeadlessBackend::RunModal(TForm& form) {
    ShowForm(form);
    // An index is kept rather than a reference: OnModal may run nested modals that grow modals_
    // and move its elements.
    const std::size_t record = modals_.size();
    modals_.push_back({form.Caption(), form.Left(), form.Top(), form.Width(), form.Height(), false});
    // OnModal is copied first, so the script may replace it while it runs.
    if (auto modal = OnModal) modal(form);
    modals_[record].Ended = form.ModalResult != mrNone || !form.Showing();
    HideForm(form);
}

void HeadlessBackend::AttachControl(TControl& control) {
    // Attaching again keeps the existing view but still walks the children, so controls added
    // since get views.
    if (!views_.count(&control)) {
        auto view = std::make_unique<View>(control);
        control.View = view.get();
        views_.emplace(&control, std::move(view));
    }
    if (auto* w = dynamic_cast<TWinControl*>(&control)) {
        // The child list is copied before the recursion walks it.
        const std::vector<TControl*> children = w->Controls();
        for (TControl* child : children) AttachControl(*child);
    }
}

// Only this control is detached; its children keep their views.
void HeadlessBackend::DetachControl(TControl& control) {
    const auto it = views_.find(&control);
    if (it == views_.end()) return;
    if (control.View == it->second.get()) control.View = nullptr;
    views_.erase(it);
}

void HeadlessBackend::RunLoop(TApplication&) {
    // Messages run before and after the session, so posts made during the session are also
    // delivered.
    ProcessMessages();
    if (auto session = Session) Do(session);
    ProcessMessages();
}

void HeadlessBackend::ProcessMessages() {
    // Functions posted while this loop runs are run in the same call.
    while (!posted_.empty()) {
        std::function<void()> f = std::move(posted_.front());
        posted_.pop_front();
        Do(f);
    }
    // A function run here may process messages itself and change the list: look again
    // from its start after each one.
    for (;;) {
        // Only the first awaiting function whose condition holds runs per pass; its entry is
        // erased before it runs.
        const auto it = std::find_if(awaiting_.begin(), awaiting_.end(), [](const auto& a) { return a.first(); });
        if (it == awaiting_.end()) break;
        std::function<void()> f = std::move(it->second);
        awaiting_.erase(it);
        Do(f);
    }
}

// The low four bits give the button set. OK-only boxes take no scripted answer. Others take
// answers in queue order; without one, the box is recorded with Answer 0 and then the error is
// thrown.
int HeadlessBackend::MessageBox(const String& text, const String& caption, int flags) {
    BoxRecord box{text, caption, flags, IDOK};
    if ((flags & 0xF) != MB_OK) {
        if (boxAnswers_.empty()) {
            box.Answer = 0;
            boxes_.push_back(box);
            throw UnscriptedDialog("unscripted message box: " + text);
        }
        box.Answer = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    boxes_.push_back(box);
    return box.Answer;
}

std::optional<String> HeadlessBackend::RunFileDialog(TFileDialog& dialog, bool save) {
    // The dialog is recorded before the answer is checked, so an unscripted dialog still appears
    // in Dialogs.
    dialogs_.push_back({save, dialog.Filter, dialog.FileName, dialog.FilterIndex});
    if (dialogAnswers_.empty())
        throw UnscriptedDialog(String("unscripted ") + (save ? "save" : "open") + " dialog: " + dialog.Title);
    std::optional<String> answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    // A path that DoCanClose rejects uses up its answer and returns nothing. A cancel skips
    // DoCanClose.
    if (answer && !dialog.DoCanClose(*answer)) return std::nullopt;
    return answer;
}

void HeadlessBackend::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    cursorLog_.push_back(cursor);
}

int HeadlessBackend::TextWidth(const TFont& font, const String& text) {
    int chars = 0;
    for (char c : text)
        if (font.Charset == OEM_CHARSET || (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return font.FixedPitch() ? chars * (font.PixelHeight() / 2) : chars * 5 + 2;
}

// --- user actions ---------------------------------------------------------------------

namespace {

// The halves of a keystroke as each kind of control takes them.
void KeyDownTo(TWinControl& c, Word key, TShiftState shift) {
    // Grids, buttons, edits and list boxes take the key through their own entry points; any other
    // control only gets its OnKeyDown handler.
    if (auto* g = dynamic_cast<TStringGrid*>(&c)) return g->UserKeyDown(key, shift);
    if (auto* b = dynamic_cast<TButton*>(&c)) return b->UserKeyDown(key, shift);
    if (auto* e = dynamic_cast<TEdit*>(&c)) return e->UserKeyDown(key, shift);
    if (auto* l = dynamic_cast<TListBox*>(&c)) return l->UserKeyDown(key, shift);
    if (auto h = c.OnKeyDown) h(&c, key, shift);
}

void KeyPressTo(TWinControl& c, char ch) {
    if (auto* g = dynamic_cast<TStringGrid*>(&c)) return g->UserKeyPress(ch);
    if (auto* e = dynamic_cast<TEdit*>(&c)) return e->UserKeyPress(ch);
    if (auto h = c.OnKeyPress) h(&c, ch);
}

void KeyUpTo(TWinControl& c, Word key, TShiftState shift) {
    if (auto* g = dynamic_cast<TStringGrid*>(&c)) return g->UserKeyUp(key, shift);
    if (auto* e = dynamic_cast<TEdit*>(&c)) return e->UserKeyUp(key, shift);
    if (auto h = c.OnKeyUp) h(&c, key, shift);
}

// A real click moves the focus to a button or check box before it acts.
void TakeFocus(TWinControl& c) {
    // A disabled or hidden control gets no focus, but the click still reaches it.
    if (c.Enabled() && c.Visible()) c.SetFocus();
}

}  // namespace

void HeadlessBackend::Do(const std::function<void()>& f) {
    // Without an application the action runs unguarded, and its exceptions reach the caller.
    if (Application) Application->Guard(f);
    else f();
}

void HeadlessBackend::KeyDown(TWinControl& c, Word key, TShiftState shift) {
    Do([&] { KeyDownTo(c, key, shift); });
}

void HeadlessBackend::KeyUp(TWinControl& c, Word key, TShiftState shift) {
    Do([&] { KeyUpTo(c, key, shift); });
}

void HeadlessBackend::Key(TWinControl& c, Word key, TShiftState shift) {
    Do([&] {
        KeyDownTo(c, key, shift);
        // TypedChar yields 0 for keys that type nothing; then no key press is sent.
        if (const char ch = TypedChar(key, shift)) KeyPressTo(c, ch);
        KeyUpTo(c, key, shift);
    });
}

void HeadlessBackend::Type(TWinControl& c, const String& text) {
    Do([&] {
        if (auto* g = dynamic_cast<TStringGrid*>(&c)) return g->UserType(text);
        if (auto* e = dynamic_cast<TEdit*>(&c)) return e->UserType(text);
        for (char ch : text) {
            TShiftState shift = 0;
            const Word key = TypingKey(ch, shift);
            // Characters that TypingKey maps to no key are sent as key presses alone.
            if (key) KeyDownTo(c, key, shift);
            KeyPressTo(c, ch);
            if (key) KeyUpTo(c, key, shift);
        }
    });
}

void HeadlessBackend::ClickCell(TStringGrid& g, int col, int row, TShiftState shift) {
    Do([&] { g.UserClickCell(col, row, shift); });
}

void HeadlessBackend::DblClickCell(TStringGrid& g, int col, int row) {
    Do([&] {
        // A real double click starts with a single click, so the cell is clicked first.
        g.UserClickCell(col, row);
        g.UserDblClickCell(col, row);
    });
}

void HeadlessBackend::Click(TControl& c) {
    Do([&] {
        if (auto* b = dynamic_cast<TButton*>(&c)) {
            TakeFocus(*b);
            return b->UserClick();
        }
        if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
            TakeFocus(*box);
            return box->UserClick();
        }
        // Speed buttons act without taking the focus. Any other class makes the guarded action
        // throw.
        if (auto* s = dynamic_cast<TSpeedButton*>(&c)) return s->UserClick();
        throw BackendScriptError(String("Click: ") + c.ClassName() + " is not a button");
    });
}

void HeadlessBackend::Choose(TMenuItem& item) {
    Do([&] { item.UserClick(); });
}

void HeadlessBackend::CloseBox(TForm& form) {
    Do([&] { form.Close(); });
}

void HeadlessBackend::Focus(TWinControl& c) {
    Do([&] { c.SetFocus(); });
}

void HeadlessBackend::ClickLine(TListBox& l, int index) {
    Do([&] {
        TakeFocus(l);
        l.UserClickLine(index);
    });
}

void HeadlessBackend::ClickAt(TEdit& e, int x) {
    Do([&] {
        TakeFocus(e);
        e.UserClickAt(x);
    });
}

std::optional<String> HeadlessBackend::HoverHint(TControl& c) {
    std::optional<String> hint;
    Do([&] {
        String text;
        // The hint is set only when HintToShow reports one, so nothing is returned otherwise.
        if (c.HintToShow(text)) hint = text;
    });
    return hint;
}

}  // namespace ui::headless
