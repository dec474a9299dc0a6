// Key releases held back until it is known whether they belong to a repeat (QtViews.h).
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <cstdlib>
#include <memory>

#include "ui/qt/QtViews.h"

#if UI_HAVE_XCB_XKB && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define UI_XCB_BATCH_ENDS 1
#endif

namespace ui::qt {

namespace {

bool Pair(const QKeyEvent& release, const QKeyEvent& press) {
    return release.key() == press.key() && release.nativeScanCode() == press.nativeScanCode() &&
           release.timestamp() == press.timestamp();
}

// The release held back: one at a time, whichever view it came to.
struct Held {
    std::shared_ptr<QKeyEvent> release;  // null while none is
    QPointer<KeyReleases> watch;         // of the view it came to
    int level = 0;                       // the loop level it came in
    std::uint32_t marker = 0;            // the marker asked for on it
};

Held& HeldRelease() {
    static Held held;
    return held;
}

// Settles the release held back: it is no repeat's. Its key-up runs at once when its loop
// level is the current one and no handler runs there, else once the handler under way there
// has returned (and a modal form that it opened has closed).
void SettleHeld() {
    Held& held = HeldRelease();
    if (!held.release) return;
    std::shared_ptr<QKeyEvent> release = std::move(held.release);
    const QPointer<KeyReleases> watch = held.watch;
    held.watch = nullptr;
    Application->AfterEvent(
        [release, watch] {
            if (watch) watch->DeliverKeyUp(*release);
        },
        held.level);
}

#if UI_XCB_BATCH_ENDS
void MarkerCame(std::uint32_t marker);

// The end of a batch on an X server, known from the server itself: a marker event that the
// server sends to Qt's own connection when it handles the request for it. The server makes
// the release and the press of a repeat in one go, before it handles any request, and a
// connection gets its events in the order they were made; so once the marker asked for on a
// release has come, the press of its pair, if there is one, has come before it.
class XcbBatchEnds : public QAbstractNativeEventFilter {
public:
    // Null when Qt does not run on X11.
    static XcbBatchEnds* Get() {
        static XcbBatchEnds* instance = [] () -> XcbBatchEnds* {
            auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
            xcb_connection_t* c = x11 ? x11->connection() : nullptr;
            if (!c) return nullptr;
            auto* ends = new XcbBatchEnds(c);  // lives as long as the connection
            qApp->installNativeEventFilter(ends);
            return ends;
        }();
        return instance;
    }

    // Asks for the marker; returns its number.
    std::uint32_t Ask() {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window_;
        e.type = atom_;
        e.data.data32[0] = ++asked_;
        // With no event mask the event goes to the window's creator: this connection.
        xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c_);
        return asked_;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->window != window_ || m->type != atom_) return false;
        MarkerCame(m->data.data32[0]);
        return true;
    }

private:
    explicit XcbBatchEnds(xcb_connection_t* c) : c_(c), window_(xcb_generate_id(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        static const char name[] = "_UI_KEY_BATCH_END";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        atom_ = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    std::uint32_t asked_ = 0;
};

bool Waiting(std::uint32_t marker) {
    const Held& held = HeldRelease();
    return held.release && held.marker == marker;
}

// The marker asked for again once the handler under way has returned, behind whatever waits.
void AskAgainAfterTheHandler(std::uint32_t marker) {
    Application->AfterEvent([marker] {
        if (Waiting(marker)) HeldRelease().marker = XcbBatchEnds::Get()->Ask();
    });
}

// Qt hands the events before the marker to the widgets after it has read them all, so the
// release settles once that pass is over. But a handler that lets the loop run may leave the
// user's events for later (ExcludeUserInputEvents, as the hourglass cursor does): a marker
// that comes then, or whose pass ends inside a handler, may have overtaken the press of a
// pair, and is asked for again once the handler has returned.
void MarkerCame(std::uint32_t marker) {
    if (!Waiting(marker)) return;
    if (Application->InEvent()) return AskAgainAfterTheHandler(marker);
    QMetaObject::invokeMethod(
        qApp,
        [marker] {
            if (!Waiting(marker)) return;
            if (Application->InEvent())
                AskAgainAfterTheHandler(marker);
            else
                SettleHeld();
        },
        Qt::QueuedConnection);
}
#endif

// Where the batch ends: on X11 at the markers, elsewhere when the loop is about to wait for
// more at its own level (not in a handler, which may have left the user's events waiting).
void WatchBatchEnds() {
    static const bool watching = [] {
#if UI_XCB_BATCH_ENDS
        if (XcbBatchEnds::Get()) return true;
#endif
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread()))
            QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
                if (!Application->InEvent()) SettleHeld();
            });
        return true;
    }();
    (void)watching;
}

}  // namespace

KeyReleases::KeyReleases(QWidget& view, const TControl& control, KeyUp keyUp)
    : view_(view), control_(control), keyUp_(std::move(keyUp)) {
    WatchBatchEnds();
    view.installEventFilter(this);
}

KeyReleases::~KeyReleases() {
    // A release waiting when its view goes away reaches nothing.
    Held& held = HeldRelease();
    if (held.watch == this) {
        held.release.reset();
        held.watch = nullptr;
    }
}

void KeyReleases::DeliverKeyUp(QKeyEvent& release) {
    // A control going away lets go of its view before the view is hidden and deleted: it
    // hears of nothing more.
    if (WidgetOf(control_) != &view_) return;
    keyUp_(release);
}

void KeyReleases::Hold(const QKeyEvent& release) {
    Held& held = HeldRelease();
    held.release.reset(static_cast<QKeyEvent*>(release.clone()));
    held.watch = this;
    held.level = Application->LoopLevel();
#if UI_XCB_BATCH_ENDS
    if (XcbBatchEnds* ends = XcbBatchEnds::Get()) held.marker = ends->Ask();
#endif
}

bool KeyReleases::Settle() {
    const QPointer<QWidget> alive(&view_);
    SettleHeld();
    return !alive.isNull();
}

bool KeyReleases::eventFilter(QObject*, QEvent* e) {
    Held& held = HeldRelease();
    switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (held.release && Pair(*held.release, *k)) {
                held.release.reset();
                held.watch = nullptr;
                repeating_ = true;
            } else {
                if (!Settle()) return true;
                repeating_ = k->isAutoRepeat() || k->key() == down_;
            }
            down_ = k->key();
            return false;
        }
        case QEvent::ShortcutOverride:  // asked before each press
            if (held.release && Pair(*held.release, *static_cast<QKeyEvent*>(e))) return false;
            return !Settle();
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!Settle()) return true;
            if (k->isAutoRepeat()) return true;  // Qt found its pair: no key-up
            if (k->key() == down_) down_ = 0;
            if (k->timestamp() == 0) return false;
            Hold(*k);
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            down_ = 0;
            [[fallthrough]];
        case QEvent::FocusIn:
            return held.watch == this && !Settle();
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return !Settle();
        default:
            return false;
    }
}

}  // namespace ui::qt
