/*
 * Implements the control tree and the simple controls' state changes. Each control joins its
 * parent's child list when built and leaves it when destroyed, and a control built on a form that
 * is already showing asks the backend for a view at once. Setters store the value and call Changed
 * so the view, if there is one, redraws; several return early on an equal value. The button, check
 * box and track bar then run the program's handlers, and TApplicationEvents objects stay enrolled
 * with the global Application while they live.
 */
#include "ui/Controls.h"

#include <algorithm>

#include "ui/Application.h"

namespace ui {

namespace detail {
// Unlike CurrentBackend this returns null when no backend is installed, so destruction and label
// sizing can run without one.
Backend* BackendIfSet();
}

// --- TControl -------------------------------------------------------------------------

TControl::TControl(TWinControl* parent) : TComponent(parent), parent_(parent) {
    if (parent_) {
        parent_->children_.push_back(this);
        // Only a form that is already showing needs a view built here; the controls of an unshown
        // form get theirs when ShowForm builds views for the whole form.
        if (TForm* form = Form(); form && form->Showing()) CurrentBackend().AttachControl(*this);
    }
}

TControl::~TControl() {
    // The form forgets the control first: removing its view can move the focus, and the
    // form must not then tell a control half destroyed that it lost it.
    if (TForm* form = Form(); form && form != this) {
        // Skipped for the form itself, which Form() finds first; clearing these leaves the form
        // holding no pointer to this object.
        if (form->active_ == this) form->active_ = nullptr;
        if (form->leaving_ == this) form->leaving_ = nullptr;
    }
    if (View) {
        // View is cleared even when no backend is left to detach from.
        if (Backend* b = detail::BackendIfSet()) b->DetachControl(*this);
        View = nullptr;
    }
    if (parent_) {
        auto& siblings = parent_->children_;
        // Erase-remove drops every copy of this pointer from the parent's list.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TForm* TControl::Form() const {
    // Walks up from the control itself, so a form returns itself; a chain with no form gives null.
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // SetLeft, SetTop, SetWidth and SetHeight all come here, so an unchanged rectangle never
    // reaches the view.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed();
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed();
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed();
}

// No equality test here: every call notifies the view.
void TControl::SetFont(const TFont& f) {
    font_ = f;
    Changed();
}

void TControl::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}

bool TControl::ShowHint() const {
    // SetShowHint clears parentShowHint_, so an explicit setting wins. Otherwise a form answers
    // with FormShowHint and any other control asks its parent; a control with no parent gives
    // false.
    if (!parentShowHint_) return showHint_;
    if (auto* form = dynamic_cast<const TForm*>(this)) return form->FormShowHint;
    return parent_ && parent_->ShowHint();
}

void TControl::Refresh() {
    // Before the control is shown this does nothing.
    if (View) View->RefreshNow();
}

bool TControl::HintToShow(String& text) {
    text = Hint();
    bool canShow = ShowHint();
    THintInfo info{this};
    // The handlers may rewrite the text or clear canShow; the hint appears only if it is still
    // allowed and not empty.
    Application->DoShowHint(text, canShow, info);
    return canShow && !text.empty();
}

// --- TWinControl ----------------------------------------------------------------------

TWinControl::TWinControl(TWinControl* parent) : TControl(parent) {}

void TWinControl::SetFocus() {
    // A control that is not on a form ignores the call.
    if (TForm* form = Form()) form->SetActiveControl(this);
}

bool TWinControl::Focused() const {
    const TForm* form = Form();
    return form && form->ActiveControl() == this;
}

// --- TLabel ---------------------------------------------------------------------------

int TLabel::Width() const {
    if (!AutoSize) return TControl::Width();
    // Without a backend an auto-sized label falls back to its stored width.
    Backend* b = detail::BackendIfSet();
    return b ? b->TextWidth(Font(), caption_) : TControl::Width();
}

int TLabel::Height() const {
    // With the default Height of -11 this gives 11 + 2 = 13.
    return AutoSize ? Font().PixelHeight() + 2 : TControl::Height();
}

// --- buttons --------------------------------------------------------------------------

void TButton::UserClick() {
    if (!Enabled() || !Visible()) return;
    // A button with a modal result ends the modal showing of its form.
    if (ModalResult != mrNone)
        if (TForm* form = Form()) form->ModalResult = ModalResult;
    // OnClick runs after the form's ModalResult is set, so the handler sees it and may change it.
    // The handler is copied first, so reassigning OnClick inside it leaves the running copy
    // intact.
    if (auto h = OnClick) h(this);
}

void TButton::UserKeyDown(Word key, TShiftState shift) {
    if (auto h = OnKeyDown) h(this, key, shift);
    // Pressing goes through UserClick, so the enabled and visible test and ModalResult apply to
    // keys too.
    if (key == VK_RETURN || key == VK_SPACE) UserClick();
}

void TSpeedButton::UserClick() {
    if (!Enabled() || !Visible()) return;
    if (auto h = OnClick) h(this);
}

void TCheckBox::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed();
    // Runs only when the tick really changed.
    if (auto h = OnClick) h(this);
}

void TCheckBox::UserClick() {
    if (!Enabled() || !Visible()) return;
    SetChecked(!checked_);
}

// --- TTrackBar ------------------------------------------------------------------------

void TTrackBar::SetMin(int v) {
    range_.SetMin(v);
    Changed();
    // A new bound can push the position out of range; this clamps it and raises OnChange. Example:
    // range 0..10 at 3, SetMin(5) moves it to 5.
    SetPosition(range_.Position);
}

void TTrackBar::SetMax(int v) {
    range_.SetMax(v);
    Changed();
    SetPosition(range_.Position);
}

void TTrackBar::SetPosition(int v) {
    if (!range_.Move(v)) return;
    Changed();
    if (auto h = OnChange) h(this);
}

// --- TProgressBar ---------------------------------------------------------------------

void TProgressBar::SetMin(int v) {
    range_.SetMin(v);
    // The progress bar clamps silently and has no handler; the view is told in every case.
    range_.Move(range_.Position);
    Changed();
}

void TProgressBar::SetMax(int v) {
    range_.SetMax(v);
    range_.Move(range_.Position);
    Changed();
}

void TProgressBar::SetPosition(int v) {
    if (range_.Move(v)) Changed();
}

// --- TApplicationEvents ---------------------------------------------------------------

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
    // Application must exist both when this object is built and when it is destroyed.
    Application->AddEvents(this);
}

TApplicationEvents::~TApplicationEvents() { Application->RemoveEvents(this); }

}  // namespace ui
