// Key releases held back until it is known whether they belong to a repeat (QtViews.h).
#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QPointer>

#include "ui/qt/QtViews.h"

namespace ui::qt {

namespace {

bool Pair(const QKeyEvent& release, const QKeyEvent& press) {
    return release.key() == press.key() && release.nativeScanCode() == press.nativeScanCode() &&
           release.timestamp() == press.timestamp();
}

}  // namespace

KeyReleases::KeyReleases(QWidget& view, KeyUp keyUp) : view_(view), keyUp_(std::move(keyUp)) {
    // The end of the batch; the connection goes with the view.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(view.thread()))
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &view, [this] { Settle(); });
}

KeyReleases::~KeyReleases() = default;

bool KeyReleases::Settle() {
    if (!held_) return true;
    const std::unique_ptr<QKeyEvent> release = std::move(held_);
    const QPointer<QWidget> alive(&view_);
    keyUp_(*release);
    return !alive.isNull();
}

bool KeyReleases::Filter(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (held_ && Pair(*held_, *k)) {
                held_.reset();
                repeating_ = true;
            } else {
                if (!Settle()) return true;
                repeating_ = k->isAutoRepeat() || k->key() == down_;
            }
            down_ = k->key();
            return false;
        }
        case QEvent::ShortcutOverride:  // asked before each press
            if (held_ && Pair(*held_, *static_cast<QKeyEvent*>(e))) return false;
            return !Settle();
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!Settle()) return true;
            if (k->isAutoRepeat()) return true;  // Qt found its pair: no key-up
            if (k->key() == down_) down_ = 0;
            if (k->timestamp() == 0) return false;
            held_.reset(static_cast<QKeyEvent*>(k->clone()));
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            down_ = 0;
            return !Settle();
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::FocusIn:
        case QEvent::ContextMenu:
            return !Settle();
        default:
            return false;
    }
}

}  // namespace ui::qt
