// What the tests of real windows (offscreen) share: the backend installed once, the event
// loop run, mouse clicks, answers to modal widgets and grabs. Each test of this folder is
// an executable of one file, so the definitions below stand once in each.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ui/qt/QtBackend.h"

// Fontconfig keeps a cache it never frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace qt_test {

// Installs the Qt backend on the first call, with the program name as its only argument.
inline void InstallOnce(const char* programName) {
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static const bool installed = [] {
        ui::qt::InstallQtBackend(argc, argv);
        return true;
    }();
    (void)installed;
}

inline void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A left press and release sent to the widget at the points, nothing else.
inline void SendClick(QWidget* w, QPointF local, QPointF global) {
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

inline void SendClick(QWidget* w, QPointF at) { SendClick(w, at, w->mapToGlobal(at)); }

// One mouse event of the left button sent to the widget: a press, a move or a release, with
// the buttons held after it.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A press as the window system delivers it: Qt first gives the focus by the widget's policy
// (which it does only for events from the window system, not for sent ones).
inline void Click(QWidget* w, QPoint p) {
    if (w->focusPolicy() & Qt::ClickFocus) w->setFocus(Qt::MouseFocusReason);
    SendClick(w, QPointF(p), QPointF(w->mapToGlobal(p)));
}

// Runs `act` on the first modal widget of type T once the modal loop shows it.
template <class T>
void WhenModal(std::function<void(T*)> act) {
    QTimer::singleShot(0, [act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) act(w);
        else WhenModal<T>(act);
    });
}

// Types the name into a shown file dialog's name field, as the user does, and leaves it
// there for the dialog's own confirmation. (QFileDialog::selectFile cannot answer a shown
// dialog: it leaves the name field alone while the field has the keyboard focus, which the
// field gets once the window system has activated the dialog, some turns of the loop after
// the dialog is shown; the dialog would then confirm the name it was preset with.) The
// selection in the dialog's list, which the dialog takes before the typed name, is cleared
// first, as typing into the focused field clears it; so the typed name is chosen whether the
// dialog is active yet or not.
inline void TypeFileName(QFileDialog* fd, const QString& name) {
    auto* field = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = fd->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!field || !list || !list->selectionModel()) {
        ADD_FAILURE() << "the file dialog has no name field or list";
        return;
    }
    list->selectionModel()->clear();
    field->setText(name);
}

// The name typed and confirmed: the dialog's own accept, as Enter in the name field does.
inline void ChooseFile(QFileDialog* fd, const QString& name) {
    TypeFileName(fd, name);
    QMetaObject::invokeMethod(fd, "accept");
}

// A user who answers the file dialogs with the paths, in order, through each dialog's own
// confirmation (noting the name it was preset with), and closes every message box, noting
// its text. Each dialog gets one answer: a dialog still open after it, having refused it, is
// noted (Refused) and cancelled. Watches while it lives.
class DialogUser {
public:
    explicit DialogUser(std::vector<std::string> answers) : answers_(std::move(answers)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                Boxes.push_back(box->text());
                box->done(QMessageBox::Ok);
            } else if (auto* fd = qobject_cast<QFileDialog*>(modal); fd && fd == answered_) {
                Refused.push_back(fd->selectedFiles().value(0));
                fd->reject();
            } else if (fd && Answered < answers_.size()) {
                answered_ = fd;
                Presets.push_back(fd->selectedFiles().value(0));
                ChooseFile(fd, QString::fromStdString(answers_[Answered++]));
            }
        });
        timer_.start();
    }
    void Stop() { timer_.stop(); }

    std::size_t Answered = 0;
    QStringList Presets, Boxes, Refused;

private:
    std::vector<std::string> answers_;
    QPointer<QFileDialog> answered_;  // the dialog answered last, while it lives
    QTimer timer_;
};

// One part of a scroll bar (arrow, track, thumb) as its style lays it out now.
inline QRect ScrollBarPart(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// The action a Qt slider repeats while an arrow or the track is held down (its repeat timer
// runs while it is not SliderNoAction).
struct RepeatOf : QAbstractSlider {
    static SliderAction Of(const QAbstractSlider* s) { return (s->*(&RepeatOf::repeatAction))(); }
};

inline QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace qt_test
