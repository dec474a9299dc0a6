// View of the scroll bar. The Qt bar never moves by itself: each of its actions becomes a
// step of the control (which raises OnScroll and takes the handler's position), and the bar
// then shows the control's position again.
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

    void mouseReleaseEvent(QMouseEvent* e) override {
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
    TScrollBar& bar_;
    bool inAction_ = false;
};

}  // namespace

QWidget* CreateScrollBarView(TControl& c, QWidget* parent) {
    return new ScrollBarView(dynamic_cast<TScrollBar&>(c), parent);
}

}  // namespace ui::qt
