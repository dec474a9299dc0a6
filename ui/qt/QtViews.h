// The Qt side of the controls: one widget class per control kind, each of them the
// control's view. A view draws from its control's state and hands real input to the
// control's user-input entry points. Shared helpers: fonts, colours, text decoding, keys.
#pragma once

#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/Controls.h"

class QKeyEvent;
class QHelpEvent;
class QPainter;

namespace ui::qt {

// The widget that shows the control (the window for a form), or null while it has none.
QWidget* WidgetOf(const TControl& control);

// --- look ---------------------------------------------------------------------------------

// The Qt font for a platform font: fixed-pitch names get a fixed-pitch family whose lines
// are three quarters of the pixel height (12 pixels for 16), others a sans family of the
// pixel height.
const QFont& MapFont(const TFont& font);
QColor MapColor(TColor color);

// Text of a control as Qt shows it: OEM fonts hold code page 866 bytes, others UTF-8.
QString DecodeText(const TFont& font, std::string_view text);
QString DecodeOem(std::string_view bytes);
// The code page 866 byte of a character, or -1 when the code page has none.
int EncodeOem(QChar c);

// Classic 3-D frames: a raised or sunken bevel of one pixel, or the two-pixel field frame.
void DrawBevel(QPainter& p, const QRect& r, bool raised);
void DrawSunkenFrame(QPainter& p, const QRect& r);

// --- input --------------------------------------------------------------------------------

// Virtual-key code of a Qt key event (0 for a key without one).
Word VirtualKey(const QKeyEvent& e);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
// The character a key event delivers to a key-press handler in the font's encoding;
// false when it delivers none.
bool KeyChar(const QKeyEvent& e, const TFont& font, char& out);

// The key events of the controls' views sorted into what the platform gives: a key held
// down repeats its key-downs and ends with one key-up, whatever the load of the machine.
//
// A window system may send each repeat as a release and a press with the same time stamp
// (an X server does unless asked not to), and Qt marks such a release as a repeat only if
// it has already read the press, which it often has not. A release that is not marked waits
// until it is known whether the press of its pair follows:
//  - the next event settles it: the press of the same key with the same time stamp makes
//    the two a repeat (the release is dropped, the press is a repeated key-down); any other
//    key, mouse or wheel event at any control's view, or a focus event of its own view,
//    delivers the release first, so that the key-up comes before what the user did next;
//  - otherwise the end of the batch settles it: the release is delivered once every event
//    that the window system had sent with it has reached the views.
// On X11 the server says when that is: holding a release asks it for a marker event on
// Qt's own connection. The server makes a repeat's release and press in one go, before it
// handles any request, and a connection gets its events in the order they were made, so
// the press of the pair, if any, comes before the marker; the release is delivered after
// the marker, once Qt has handed the events before it to the widgets. Nothing is timed.
// Elsewhere the batch ends when the event loop announces that it may wait for more (the
// dispatcher's aboutToBlock). Some dispatchers announce that at the start of every turn,
// events waiting or not, so a release and its press read in two turns are not paired there;
// the window systems met there (Wayland) make repeats in the program and mark them, so no
// such pair comes. A call that only handles what is waiting (a test) does not end it. A
// release without a time stamp (0: made by a program, not by a window system) has no pair
// and is delivered at once.
//
// A handler that lets the loop run (the hourglass cursor does, a message box does) may leave
// the user's events for later, the press of a pair among them: a batch does not end inside a
// handler (a marker that comes then is asked for again once it has returned). And a key-up
// never runs inside another handler: a settled release is delivered once the handler that
// runs at the loop level where it was held has returned, and after a modal form opened
// meanwhile has closed (Application->AfterEvent).
//
// It also tells whether a press repeats a key held down: Qt marked it so, it is the press of
// a pair, or its key is down already with no release in between (what a window system that
// sends repeats without releases gives).
//
// Every control's view has one, watching the view's events; the release held back is one
// for all of them.
class KeyReleases : public QObject {
public:
    using KeyUp = std::function<void(QKeyEvent&)>;
    // keyUp hands a release to the view's own handling (its keyReleaseEvent).
    KeyReleases(QWidget& view, const TControl& control, KeyUp keyUp);
    ~KeyReleases() override;
    KeyReleases(const KeyReleases&) = delete;
    KeyReleases& operator=(const KeyReleases&) = delete;

    // Sees the view's events before it: takes a release held back or a repeat's release, so
    // that the view does not handle it.
    bool eventFilter(QObject* watched, QEvent* e) override;
    // While the view handles a key press: whether it repeats a key held down.
    bool Repeating() const { return repeating_; }
    // A settled release, to the view's own handling, unless its control has let go of it.
    void DeliverKeyUp(QKeyEvent& release);

private:
    void Hold(const QKeyEvent& release);
    // Settles the release held back; false when the view went away meanwhile.
    bool Settle();

    QWidget& view_;
    const TControl& control_;
    KeyUp keyUp_;
    int down_ = 0;  // the key last pressed at the view and not released since, or 0
    bool repeating_ = false;
};

// Runs model code for an event coming from Qt: a platform exception shows in the
// application's error box and the loop goes on.
template <class F>
void Guarded(F&& f) {
    Application->Guard(std::forward<F>(f));
}

namespace detail {
void Register(const TControl& control, QWidget* widget);
void Unregister(const TControl& control, QWidget* widget);
// The hint rule for a tool-tip event over the control's widget.
void ShowHint(TControl& control, QWidget* widget, QHelpEvent* e);
// Focus the user gave a widget (by mouse, Tab, window activation): tell the model.
void UserFocused(TControl& control, QWidget* widget, Qt::FocusReason reason);
// Focus the program gave a control: give its widget Qt focus without looping back.
void ModelFocused(QWidget* widget);
}  // namespace detail

// Base of every control's widget: registers itself, is the control's view, places itself
// at the control's geometry, and takes the hint and focus rules and the holding of key
// releases.
template <class W>
class ControlWidget : public W, public ControlView {
public:
    ControlWidget(TControl& control, QWidget* parent)
        : W(parent), control_(control), keys_(*this, control, [this](QKeyEvent& e) { this->keyReleaseEvent(&e); }) {
        detail::Register(control, this);
        control.View = this;
        const bool focusable = dynamic_cast<TWinControl*>(&control) != nullptr;
        this->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
        Place();
    }
    ~ControlWidget() override {
        if (control_.View == this) control_.View = nullptr;
        detail::Unregister(control_, this);
    }
    ControlWidget(const ControlWidget&) = delete;
    ControlWidget& operator=(const ControlWidget&) = delete;

    void Changed() override {
        Place();
        Sync();
        this->update();
    }
    void RefreshNow() override {
        Place();
        Sync();
        this->repaint();
    }
    void FocusSet() override { detail::ModelFocused(this); }

    TControl& Control() const { return control_; }

protected:
    // Copies the control's own state (caption, range, ...) into the widget.
    virtual void Sync() {}

    // Geometry, visibility, enabled state and font of the control.
    void Place() {
        const QRect r(control_.Left(), control_.Top(), control_.Width(), control_.Height());
        if (this->geometry() != r) this->setGeometry(r);
        if (this->isVisibleTo(this->parentWidget()) != control_.Visible()) this->setVisible(control_.Visible());
        if (this->testAttribute(Qt::WA_Disabled) == control_.Enabled()) this->setEnabled(control_.Enabled());
        const QFont& f = MapFont(control_.Font());
        if (this->font() != f) this->setFont(f);
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            detail::ShowHint(control_, this, static_cast<QHelpEvent*>(e));
            return true;
        }
        return W::event(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        W::focusInEvent(e);
        detail::UserFocused(control_, this, e->reason());
    }

    TControl& control_;
    KeyReleases keys_;
};

// Creates the widget for a control under parent (its parent control's widget).
QWidget* CreateView(TControl& control, QWidget* parent);

// The view factories of each kind, in their own files.
QWidget* CreateLabelView(TControl& c, QWidget* parent);
QWidget* CreateButtonView(TControl& c, QWidget* parent);
QWidget* CreateSpeedButtonView(TControl& c, QWidget* parent);
QWidget* CreateCheckBoxView(TControl& c, QWidget* parent);
QWidget* CreateTrackBarView(TControl& c, QWidget* parent);
QWidget* CreateProgressBarView(TControl& c, QWidget* parent);
QWidget* CreatePanelView(TControl& c, QWidget* parent);
QWidget* CreateImageView(TControl& c, QWidget* parent);
QWidget* CreateMemoView(TControl& c, QWidget* parent);
QWidget* CreateEditView(TControl& c, QWidget* parent);
QWidget* CreateGridView(TControl& c, QWidget* parent);
QWidget* CreateScrollBarView(TControl& c, QWidget* parent);
QWidget* CreateListBoxView(TControl& c, QWidget* parent);

}  // namespace ui::qt
