// View of the scroll bar. The Qt bar never moves by itself: each of its actions becomes a
// step of the control (which raises OnScroll and takes the handler's position), and the bar
// then shows the control's position again.
//
// A modal window (message box, dialog) that opens while the mouse holds the bar down, on an
// arrow, in the track or on the thumb, takes the mouse from it: the press ends there. The
// repeat stops at once, so nothing steps while the window is up, and once the step that
// opened it (if one did) has returned, the press is let go as if the button had been
// released: the thumb's last place and the closing scEndScroll follow as after a release.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "ui/ScrollBar.h"
#include "ui/qt/QtViews.h"

namespace ui::qt {

namespace {

class ScrollBarView : public ControlWidget<QScrollBar> {
public:
    ScrollBarView(TScrollBar& bar, QWidget* parent) : ControlWidget(bar, parent), bar_(bar) {
        setContextMenuPolicy(Qt::PreventContextMenu);
        // Emitted before the bar takes the new value, with sliderPosition() at the new place.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            TScrollCode code;
            switch (action) {
                case SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
                case SliderSingleStepSub: code = TScrollCode::scLineUp; break;
                case SliderPageStepAdd: code = TScrollCode::scPageDown; break;
                case SliderPageStepSub: code = TScrollCode::scPageUp; break;
                case SliderMove: code = TScrollCode::scTrack; break;
                case SliderToMinimum: code = TScrollCode::scTop; break;
                case SliderToMaximum: code = TScrollCode::scBottom; break;
                default: return;
            }
            inAction_ = true;
            const int pos = sliderPosition();
            Guarded([&] { bar_.UserScrollStep(code, pos); });
            Sync();
        });
        connect(this, &QAbstractSlider::sliderPressed, this, [this] { inAction_ = true; });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            const int pos = sliderPosition();
            Guarded([&] { bar_.UserScrollStep(TScrollCode::scPosition, pos); });
            Sync();
        });
    }

protected:
    bool event(QEvent* e) override {
        // Sent to every widget of a window when a modal window opens over it.
        if (e->type() == QEvent::WindowBlocked) LosePress();
        return ControlWidget::event(e);
    }

    void Sync() override {
        const QSignalBlocker block(this);
        const Qt::Orientation o = bar_.Kind == TScrollBarKind::sbVertical ? Qt::Vertical : Qt::Horizontal;
        if (orientation() != o) setOrientation(o);
        setRange(bar_.Min(), bar_.Max());
        setSingleStep(bar_.SmallChange());
        setPageStep(bar_.LargeChange());
        setValue(bar_.Position());  // also puts the thumb there
    }

    // Every user action ends with scEndScroll once the mouse or key lets go.
    void EndAction() {
        if (!inAction_) return;
        inAction_ = false;
        Guarded([&] { bar_.UserEndScroll(); });
        Sync();
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            pressAt_ = e->position();
        }
        InQtBar([&] { QScrollBar::mousePressEvent(e); });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        InQtBar([&] { QScrollBar::mouseMoveEvent(e); });
    }
    // The repeat of an arrow or the track held down.
    void timerEvent(QTimerEvent* e) override {
        InQtBar([&] { QScrollBar::timerEvent(e); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        pressed_ = lost_ = false;
        QScrollBar::mouseReleaseEvent(e);
        EndAction();
    }
    void keyPressEvent(QKeyEvent* e) override {
        inAction_ = false;
        QScrollBar::keyPressEvent(e);
        EndAction();
    }
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }

private:
    // Runs the Qt bar's own handling of an event, in which its steps (and a modal window a
    // step opens) run; a press lost meanwhile is let go once it has returned.
    template <class F>
    void InQtBar(F&& f) {
        ++inQtBar_;
        f();
        if (--inQtBar_ == 0 && lost_) LetGo();
    }

    void LosePress() {
        if (!pressed_ || lost_) return;
        lost_ = true;
        setRepeatAction(SliderNoAction);  // stops the repeat timer now
        if (inQtBar_ == 0) LetGo();
    }

    // The release the bar no longer gets: Qt's bar leaves its pressed state (arrow, track or
    // thumb) and the action ends as after a real release.
    void LetGo() {
        QMouseEvent release(QEvent::MouseButtonRelease, pressAt_, mapToGlobal(pressAt_), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    }

    TScrollBar& bar_;
    bool inAction_ = false;
    bool pressed_ = false;  // the left button went down on the bar and has not been let go
    bool lost_ = false;     // a modal window took the press; let go when Qt's handling returns
    int inQtBar_ = 0;
    QPointF pressAt_;
};

}  // namespace

QWidget* CreateScrollBarView(TControl& c, QWidget* parent) {
    return new ScrollBarView(dynamic_cast<TScrollBar&>(c), parent);
}

}  // namespace ui::qt
