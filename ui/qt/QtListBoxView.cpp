// View of the list box: a virtual list that draws only the lines in sight, straight from
// the control's line store. Lines arrive one by one, millions of them: a change only
// queues one update of the scroll range for the next turn of the loop.
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "ui/ListBox.h"
#include "ui/qt/QtViews.h"

namespace ui::qt {

namespace {

constexpr int kFrame = 2;
constexpr int kBarWidth = 16;

class ListBoxView : public ControlWidget<QWidget> {
public:
    ListBoxView(TListBox& list, QWidget* parent)
        : ControlWidget(list, parent), list_(list), bar_(new QScrollBar(Qt::Vertical, this)) {
        // The paint handler fills the whole widget before drawing, so Qt need not clear the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The bar never takes focus, so keys keep reaching keyPressEvent of the list.
        bar_->setFocusPolicy(Qt::NoFocus);
        bar_->hide();
        // Fires both for the user's moves and for Sync's own setValue; syncing_ keeps the latter
        // from being sent back to the control.
        connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
            if (syncing_) return;
            // The control is only told when the bar's value differs from its top line.
            if (v != list_.TopIndex()) Guarded([&] { list_.SetTopIndex(v); });
            update();
        });
    }

    // Coalesces any number of changes made before the loop turns into one queued Sync; adding a
    // million lines in a row queues it once, since queued_ stays set until Sync runs.
    void Changed() override {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(this, [this] { Sync(); }, Qt::QueuedConnection);
    }
    // Syncs and paints at once, without waiting for the loop; Sync clears queued_, so the next
    // Changed queues again.
    void RefreshNow() override {
        Sync();
        repaint();
    }

protected:
    void Sync() override {
        queued_ = false;
        Place();
        const int count = list_.Items().Count();
        // At least one line, so a zero visible count still gives a range; with one visible line
        // the bar shows once there are two items.
        const int visible = std::max(1, list_.VisibleLines());
        const bool needed = count > visible;
        syncing_ = true;
        // The top may lie past count minus visible, so the range stretches to keep it: 100 items,
        // 10 visible, top 95 gives 0..95 rather than 0..90, and setValue is not clamped.
        bar_->setRange(0, needed ? std::max(count - visible, list_.TopIndex()) : 0);
        bar_->setPageStep(visible);
        bar_->setSingleStep(1);
        bar_->setValue(list_.TopIndex());
        // The bar sits inside the frame on the right, over the full inner height.
        const QRect place(width() - kFrame - kBarWidth, kFrame, kBarWidth, height() - 2 * kFrame);
        if (bar_->geometry() != place) bar_->setGeometry(place);
        // isVisibleTo tests the bar's own flag, so this also holds while the list itself is
        // hidden.
        if (bar_->isVisibleTo(this) != needed) bar_->setVisible(needed);
        syncing_ = false;
        update();
    }

    // The widget minus the frame on every side, and minus the bar's width while the bar is shown.
    QRect LinesArea() const {
        QRect area = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
        if (bar_->isVisibleTo(this)) area.setRight(area.right() - kBarWidth);
        return area;
    }
    // Never below 1, so the division in mousePressEvent and the paint loop stay defined.
    int LineHeight() const { return list_.ItemHeight > 0 ? list_.ItemHeight : 1; }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(list_.Color()));
        DrawSunkenFrame(p, rect());
        const QRect area = LinesArea();
        p.setClipRect(area);
        const QFont& f = MapFont(list_.Font());
        p.setFont(f);
        const int ascent = QFontMetrics(f).ascent();
        const TStrings& items = list_.Items();
        const int count = items.Count(), h = LineHeight();
        const QColor text = MapColor(list_.Font().Color);
        // Draws only from the top line until the items run out or the area is filled: height 100
        // and line height 16 give i = 0..6, the seventh line cut by the clip.
        for (int i = 0, index = list_.TopIndex(); index < count && i * h < area.height(); ++i, ++index) {
            const int y = area.top() + i * h;
            if (index == list_.ItemIndex()) {
                p.fillRect(QRect(area.left(), y, area.width(), h), MapColor(clHighlight));
                p.setPen(MapColor(clHighlightText));
            } else {
                p.setPen(text);
            }
            // Text starts 2 pixels in, with its baseline one ascent below the line's top.
            p.drawText(area.left() + 2, y + ascent, DecodeText(list_.Font(), items.View(index)));
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // Measured from the top of the lines area; with y 40 and line height 16 the click goes to
        // the top line plus 2, even when that index is past the last item.
        const int y = static_cast<int>(e->position().y()) - kFrame;
        if (y < 0) return;
        const int index = list_.TopIndex() + y / LineHeight();
        Guarded([&] { list_.UserClickLine(index); });
        update();
    }
    void keyPressEvent(QKeyEvent* e) override {
        const Word key = VirtualKey(*e);
        // Keys VirtualKey does not map give 0 and are dropped.
        if (!key) return;
        Guarded([&] { list_.UserKeyDown(key, ShiftOf(e->modifiers())); });
        update();
    }
    void wheelEvent(QWheelEvent* e) override {
        // One wheel notch is 120 in angleDelta; smaller deltas round to 0 and are ignored, and
        // each notch moves 3 lines, clamped to 0..count minus visible: top 10 and one notch up
        // give 7.
        const int steps = e->angleDelta().y() / 120;
        if (!steps) return;
        const int visible = std::max(1, list_.VisibleLines());
        const int last = std::max(0, list_.Items().Count() - visible);
        const int top = std::clamp(list_.TopIndex() - 3 * steps, 0, last);
        if (top != list_.TopIndex()) Guarded([&] { list_.SetTopIndex(top); });
    }

private:
    TListBox& list_;
    QScrollBar* bar_;
    // queued_ is set while a Sync is queued; syncing_ is set while Sync writes to the bar.
    bool queued_ = false, syncing_ = false;
};

}  // namespace

QWidget* CreateListBoxView(TControl& c, QWidget* parent) {
    // The cast to a reference throws std::bad_cast when the control is not a TListBox.
    return new ListBoxView(dynamic_cast<TListBox&>(c), parent);
}

}  // namespace ui::qt
