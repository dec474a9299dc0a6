// View of the single-line edit field: draws the control's text, selection and caret, and
// hands keys to the control, which does all the editing.
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "ui/Edit.h"
#include "ui/qt/QtViews.h"

namespace ui::qt {

namespace {

// Edit field view that keeps a horizontal scroll offset between paints so the caret stays visible.
// It draws the control's state and sends mouse and key input to the control's User* methods.
class EditView : public ControlWidget<QWidget> {
public:
    EditView(TEdit& edit, QWidget* parent) : ControlWidget(edit, parent), edit_(edit) {
        setAttribute(Qt::WA_InputMethodEnabled, false);
        setCursor(Qt::IBeamCursor);
    }

protected:
    // The inset is used both to shrink the painted client area and to turn a click position into a
    // text coordinate, so the two stay in step.
    int Border() const { return edit_.BorderStyleSingle ? 2 : 0; }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(edit_.Color()));
        if (edit_.BorderStyleSingle) DrawSunkenFrame(p, rect());
        const int b = Border();
        const QRect client = rect().adjusted(b, b, -b, -b);
        p.setClipRect(client);

        const QFont& f = MapFont(edit_.Font());
        const QFontMetrics fm(f);
        p.setFont(f);
        const String& text = edit_.Text();
        const auto bytes = static_cast<int>(text.size());
        // Clamping keeps the selection inside the text. For example, with 5 bytes, SelStart 3 and
        // SelLength 10, the range becomes 3..5.
        const int selStart = std::clamp(edit_.SelStart(), 0, bytes);
        const int selEnd = std::clamp(edit_.SelStart() + edit_.SelLength(), selStart, bytes);
        // The text is decoded in three byte ranges so each part can be measured and given its own
        // pen.
        const QString before = DecodeText(edit_.Font(), std::string_view(text).substr(0, static_cast<std::size_t>(selStart)));
        const QString selected = DecodeText(
            edit_.Font(), std::string_view(text).substr(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selEnd - selStart)));
        const QString after = DecodeText(edit_.Font(), std::string_view(text).substr(static_cast<std::size_t>(selEnd)));

        // The focused field keeps its caret in sight; a field without the focus shows new
        // text from its start.
        const int caretX = 1 + fm.horizontalAdvance(before);
        // This is the usable width after a one-pixel margin on each side of the text.
        const int room = client.width() - 2;
        const bool focused = hasFocus();
        if (text != shownText_) {
            shownText_ = text;
            if (!focused) scroll_ = 0;
        }
        if (focused) {
            // Example: with room 100, caretX 130 and scroll_ 0, scroll_ becomes 30 and the caret
            // lands at the right edge. If the caret then moves back to caretX 20, the next line
            // sets scroll_ to 19.
            if (caretX - scroll_ > room) scroll_ = caretX - room;
            if (caretX - scroll_ < 1) scroll_ = caretX - 1 > 0 ? caretX - 1 : 0;
        }
        const int x0 = client.left() + 1 - scroll_;
        const int top = client.top() + 1;
        const int baseline = top + fm.ascent();

        p.setPen(edit_.Enabled() ? MapColor(edit_.Font().Color) : MapColor(clGray));
        p.drawText(x0, baseline, before);
        const int selX = x0 + fm.horizontalAdvance(before);
        const int selW = fm.horizontalAdvance(selected);
        // The highlight is drawn only with focus, so an unfocused selection looks like plain text.
        if (focused && selW > 0) {
            p.fillRect(QRect(selX, top, selW, fm.height()), MapColor(clHighlight));
            p.setPen(MapColor(clHighlightText));
        }
        p.drawText(selX, baseline, selected);
        p.setPen(edit_.Enabled() ? MapColor(edit_.Font().Color) : MapColor(clGray));
        p.drawText(selX + selW, baseline, after);
        if (focused) {
            const int cx = client.left() + caretX - scroll_;
            p.fillRect(QRect(cx, top, 1, fm.height()), MapColor(edit_.Font().Color));
        }
    }

    void keyPressEvent(QKeyEvent* e) override {
        const Word key = VirtualKey(*e);
        const TShiftState shift = ShiftOf(e->modifiers());
        // The key-down call runs before the key-press for the same event. Each call is wrapped in
        // Guarded.
        if (key) Guarded([&] { edit_.UserKeyDown(key, shift); });
        char c = 0;
        if (KeyChar(*e, edit_.Font(), c)) Guarded([&] { edit_.UserKeyPress(c); });
        update();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        const Word key = VirtualKey(*e);
        if (key) Guarded([&] { edit_.UserKeyUp(key, ShiftOf(e->modifiers())); });
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // The click x is shifted by the border and the current scroll, so the control gets a
        // position relative to the unscrolled text.
        const int x = static_cast<int>(e->position().x()) - Border() + scroll_;
        Guarded([&] { edit_.UserClickAt(x); });
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        // Repaint so the caret and selection highlight appear or vanish with the focus.
        ControlWidget::focusOutEvent(e);
        update();
    }
    void focusInEvent(QFocusEvent* e) override {
        ControlWidget::focusInEvent(e);
        update();
    }

private:
    TEdit& edit_;
    int scroll_ = 0;
    String shownText_;
};

}  // namespace

// dynamic_cast on a reference throws std::bad_cast if the control is not a TEdit.
QWidget* CreateEditView(TControl& c, QWidget* parent) { return new EditView(dynamic_cast<TEdit&>(c), parent); }

}  // namespace ui::qt
