/*
 * Implements forms, the application object and the screen on top of the backend that
 * CurrentBackend returns. A modal showing centres the form, focuses its first tab stop and runs
 * the backend's modal loop inside an EventLoopLevel; Close turns a still unset ModalResult into
 * mrCancel. The application counts events delivered through Guard and keeps a stack of loop bases,
 * and with them decides when work queued by AfterEvent may run: RunDeferred drains it once no
 * handler runs at the current level. The application object sits in storage that is never
 * destroyed, so forms it owns are not torn down at exit.
 */
#include "ui/Application.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <new>

namespace ui {

namespace detail {
Backend* BackendIfSet();
}

// --- TForm ----------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(nullptr) { Owner = owner; }

// A null from BackendIfSet skips the detach, so a form can still be destroyed when no backend is
// set.
TForm::~TForm() {
    if (View) {
        if (Backend* b = detail::BackendIfSet()) b->DetachControl(*this);
        View = nullptr;
    }
}

int TForm::FrameWidth() const { return 2 * 4; }
// With a menu this is 8 + 19 + 19 = 46, so a form 450 high has a client height of 404.
int TForm::FrameHeight() const { return 2 * 4 + 19 + (Menu ? 19 : 0); }
int TForm::ClientWidth() const { return Width() - FrameWidth(); }
int TForm::ClientHeight() const { return Height() - FrameHeight(); }
// Client width 200 asks for an outer width of 208; the call goes through SetBounds, so MinWidth
// and MaxWidth can still change it.
void TForm::SetClientWidth(int w) { SetBounds(Left(), Top(), w + FrameWidth(), Height()); }
void TForm::SetClientHeight(int h) { SetBounds(Left(), Top(), Width(), h + FrameHeight()); }

namespace {
// A limit of 0 means none. Min is applied before max, so when both are set and conflict, MaxWidth
// wins.
int ConstrainedWidth(const TForm& form, int width) {
    if (form.MinWidth > 0 && width < form.MinWidth) width = form.MinWidth;
    if (form.MaxWidth > 0 && width > form.MaxWidth) width = form.MaxWidth;
    return width;
}
}  // namespace

void TForm::SetBounds(int left, int top, int width, int height) {
    width = ConstrainedWidth(*this, width);
    // Compared against the old size before the base class stores the new one; only width is
    // constrained, height is taken as given.
    const bool resized = width != Width() || height != Height();
    TWinControl::SetBounds(left, top, width, height);
    if (resized && showing_)
        if (auto h = OnResize) h(this);
}

void TForm::Show() {
    showing_ = true;
    CurrentBackend().ShowForm(*this);
}

void TForm::Hide() {
    showing_ = false;
    CurrentBackend().HideForm(*this);
}

namespace {
// Places a form of poMainFormCenter over the middle of the main form, or of the screen.
void CentreOverMainForm(TForm& form) {
    const TForm* main = Application->MainForm();
    int left, top;
    // A main form shown modally is centred on the screen, not over itself. Example: 200x100 on a
    // 1000x800 screen gives 400,350.
    if (main && main != &form) {
        left = main->Left() + (main->Width() - form.Width()) / 2;
        top = main->Top() + (main->Height() - form.Height()) / 2;
    } else {
        left = (Screen->Width() - form.Width()) / 2;
        top = (Screen->Height() - form.Height()) / 2;
    }
    form.SetBounds(left, top, form.Width(), form.Height());
}
}  // namespace

TModalResult TForm::ShowModal() {
    if (Position == TPosition::poMainFormCenter) CentreOverMainForm(*this);
    // SelectNext with no active control picks the first tab stop.
    if (!active_) SelectNext(true);
    // Cleared so the result returned comes only from this showing; a handler or Close sets it
    // while RunModal runs.
    ModalResult = mrNone;
    const bool wasModal = modal_;
    modal_ = true;
    showing_ = true;
    // Restores the outer modal flag for nested showings and clears showing_ even when RunModal
    // throws.
    struct Restore {
        TForm& f;
        bool modal;
        ~Restore() { f.modal_ = modal; f.showing_ = false; }
    } restore{*this, wasModal};
    {
        // The modal loop is a loop level of its own: deferred work of lower levels waits, and
        // leaving this block folds the modal level's pending work down before ShowModal returns.
        const TApplication::EventLoopLevel level(*Application);
        CurrentBackend().RunModal(*this);
    }
    return ModalResult;
}

void TForm::Close() {
    // Only a modal showing with no result yet becomes mrCancel; a result set by a button is kept.
    if (modal_ && ModalResult == mrNone) ModalResult = mrCancel;
    showing_ = false;
    CurrentBackend().HideForm(*this);
    if (this == Application->MainForm()) Application->Terminate();
}

int TForm::TextWidth(const String& text) const { return CurrentBackend().TextWidth(Font(), text); }

void TForm::SetActiveControl(TWinControl* c) {
    if (c == active_) return;
    TWinControl* old = active_;
    // A handler of the leaving control's OnExit that moves the focus itself wins: the
    // control is not left twice and the original move is dropped.
    if (old && old != leaving_) {
        TWinControl* outer = leaving_;
        leaving_ = old;
        struct Restore {
            TWinControl*& slot;
            TWinControl* value;
            ~Restore() { slot = value; }
        } restore{leaving_, outer};
        old->DoExit();
        if (active_ != old) return;
    }
    active_ = c;
    if (!c) return;
    c->DoEnter();
    // The view gets the focus only if OnEnter left it on c.
    if (active_ == c && c->View) c->View->FocusSet();
}

namespace {
// The focusable controls under w, depth-first in tab order.
void CollectTabStops(const TWinControl& w, std::vector<TWinControl*>& out) {
    std::vector<TWinControl*> kids;
    // Only windowed children are searched; other controls are never tab stops.
    for (TControl* c : w.Controls())
        if (auto* wc = dynamic_cast<TWinControl*>(c)) kids.push_back(wc);
    // stable_sort keeps the order of the children list among equal TabOrder values.
    std::stable_sort(kids.begin(), kids.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* k : kids) {
        // Skipping here also skips the subtree, while a control that cannot take focus still has
        // its children searched.
        if (!k->Visible() || !k->Enabled()) continue;
        if (k->CanFocus()) out.push_back(k);
        CollectTabStops(*k, out);
    }
}
}  // namespace

void TForm::SelectNext(bool forward) {
    std::vector<TWinControl*> stops;
    CollectTabStops(*this, stops);
    if (stops.empty()) return;
    const auto it = std::find(stops.begin(), stops.end(), active_);
    const int n = static_cast<int>(stops.size());
    int next;
    // Example with 3 stops: active at 2 going forward gives 0, at 0 going back gives (0 + 2) % 3 =
    // 2; no active stop gives the first or the last.
    if (it == stops.end()) {
        next = forward ? 0 : n - 1;
    } else {
        const int at = static_cast<int>(it - stops.begin());
        next = (at + (forward ? 1 : n - 1)) % n;
    }
    SetActiveControl(stops[static_cast<std::size_t>(next)]);
}

void TForm::DoShowEvents() {
    if (auto h = OnShow) h(this);
    if (auto h = OnResize) h(this);
}

void TForm::DoResized(int width, int height) {
    // Bypasses TForm::SetBounds, so OnResize fires even when the size is unchanged or the form is
    // not marked as showing.
    TWinControl::SetBounds(Left(), Top(), ConstrainedWidth(*this, width), height);
    if (auto h = OnResize) h(this);
}

// --- TApplication ---------------------------------------------------------------------

namespace {
String ReadExeName() {
    char buf[4096];
    // The result is not null-terminated, so its length n builds the string; -1 or 0 gives an empty
    // name.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? String(buf, static_cast<std::size_t>(n)) : String();
}
}  // namespace

TApplication::TApplication() : ExeName(ReadExeName()) {}

void TApplication::Initialize() {
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, which the program
    // reports like any failed write, instead of ending the process mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
}

String TApplication::Title() const {
    if (titleSet_) return title_;
    // Example: "/opt/x/MyTool.bin" becomes "MyTool", then "Mytool"; only ASCII capitals after the
    // first character are lowered.
    String name = ExtractFileName(ExeName);
    if (const auto dot = name.find('.'); dot != String::npos) name.resize(dot);
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    // Showing the main form goes through Guard, so an exception from OnShow is reported and the
    // loop still starts.
    if (mainForm_) Guard([this] { mainForm_->Show(); });
    CurrentBackend().RunLoop(*this);
}

void TApplication::Terminate() {
    // Set even without a backend, so Terminated reflects the request.
    terminated_ = true;
    if (Backend* b = detail::BackendIfSet()) b->Quit();
}

void TApplication::ProcessMessages() {
    const EventLoopLevel level(*this);
    CurrentBackend().ProcessMessages();
}

void TApplication::AfterEvent(std::function<void()> work, int level) {
    // Example: a level of 5 while LoopLevel is 1 becomes 1.
    if (level < 0 || level > LoopLevel()) level = LoopLevel();
    deferred_.push_back({level, std::move(work)});
    if (level == LoopLevel() && !InEvent()) RunDeferred();
}

void TApplication::EventHandled() {
    // Called after every Guard body, including one whose exception was shown; leaving the last
    // handler at this level runs the queue.
    --eventDepth_;
    if (!InEvent()) RunDeferred();
}

// Runs, in order, the work asked for at the current loop level or above. Each piece is an
// event of its own: work it asks for in turn comes after the pieces already waiting.
void TApplication::RunDeferred() {
    // A piece that itself ends an event would re-enter here; it returns at once and this loop
    // picks up any new work.
    if (runningDeferred_) return;
    runningDeferred_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{runningDeferred_};
    for (;;) {
        const int level = LoopLevel();
        // Searched again on each pass, since a piece may queue or remove work or change the loop
        // level.
        const auto it = std::find_if(deferred_.begin(), deferred_.end(),
                                     [level](const Deferred& d) { return d.Level >= level; });
        if (it == deferred_.end()) return;
        // Moved out and erased before running, so work the piece queues is appended after the
        // pieces already waiting.
        const std::function<void()> work = std::move(it->Work);
        deferred_.erase(it);
        Guard(work);
    }
}

TApplication::EventLoopLevel::EventLoopLevel(TApplication& app) : app_(app) {
    // InEvent compares against this base, so the handler that started the loop does not count as
    // an event at the new level.
    app_.loopBases_.push_back(app_.eventDepth_);
}

TApplication::EventLoopLevel::~EventLoopLevel() {
    app_.loopBases_.pop_back();
    // Work of the loop that ended belongs to the level that ran it now.
    const int level = app_.LoopLevel();
    // Example: when a modal loop at level 1 ends, its pieces become level 0 and run when the outer
    // handler returns.
    for (Deferred& d : app_.deferred_) d.Level = std::min(d.Level, level);
}

void TApplication::ShowException(const std::exception& e) {
    String text = dynamic_cast<const std::bad_alloc*>(&e) ? String("Out of memory") : String(e.what());
    // "Disk full" becomes "Disk full."; text ending in '.', '!', ')' or a space is left as is, and
    // bytes above 0x7F count as after '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    MessageBox(text, Title(), MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const String& text, const String& caption, int flags) {
    return CurrentBackend().MessageBox(text, caption, flags);
}

void TApplication::DoShowHint(String& hint, bool& canShow, THintInfo& info) {
    // The copy keeps iteration valid; a receiver removed meanwhile is skipped, and one added
    // meanwhile is not called this time.
    const std::vector<TApplicationEvents*> receivers = events_;  // a handler may unregister
    for (TApplicationEvents* e : receivers) {
        if (std::find(events_.begin(), events_.end(), e) == events_.end()) continue;
        if (auto h = e->OnShowHint) h(hint, canShow, info);
    }
}

void TApplication::AddEvents(TApplicationEvents* e) { events_.push_back(e); }

void TApplication::RemoveEvents(TApplicationEvents* e) {
    events_.erase(std::remove(events_.begin(), events_.end(), e), events_.end());
}

// --- TScreen --------------------------------------------------------------------------

int TScreen::Width() const { return CurrentBackend().ScreenWidth(); }
int TScreen::Height() const { return CurrentBackend().ScreenHeight(); }

void TScreen::SetCursor(TCursor c) {
    cursor_ = c;
    CurrentBackend().SetCursor(c);
}

// --- the program's objects ------------------------------------------------------------

namespace {
// Storage that is built before other translation units' statics and never destroyed:
// the forms the application owns may hold views of a backend that is gone at exit.
template <class T>
union Immortal {
    Immortal() : value() {}
    // The empty destructor means TApplication's destructor never runs.
    ~Immortal() {}
    T value;
};
// Priority 200 builds it before ordinary statics of other units, which may use Application while
// they are constructed.
__attribute__((init_priority(200))) Immortal<TApplication> applicationObject;
TScreen screenObject;
}  // namespace

TApplication* Application = &applicationObject.value;
TScreen* Screen = &screenObject;

void ShowMessage(const String& text) { Application->MessageBox(text, Application->Title(), MB_OK); }

}  // namespace ui
