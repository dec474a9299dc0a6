// Views of the simple controls: label, button, speed button, check box, track bar,
// progress bar, panel, image and memo.
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <cstring>

#include "ui/qt/QtViews.h"

namespace ui::qt {

namespace {

// Qt views for the simple controls, each a ControlWidget that keeps a reference to its control and
// treats the control as the owner of all state. The label, speed button, progress bar, panel and
// image views paint straight from the control in paintEvent. The button, check box, track bar and
// memo views wrap Qt widgets and copy the control's state into them in Sync, which ControlWidget
// runs after Place on every Changed or RefreshNow. User input goes to the control's User entry
// points inside Guarded. The check box and track bar views then Sync again, so the widget shows
// whatever the model decided.
QString CaptionText(const TControl& c, const String& caption) { return DecodeText(c.Font(), caption); }

// Qt's own widgets take the control's colours through their palette.
void ApplyColours(QWidget& w, const TControl& c, QPalette::ColorRole background) {
    QPalette p = w.palette();
    const QColor bg = MapColor(c.Color()), fg = MapColor(c.Font().Color);
    // Only the background role and the active WindowText are compared. When both already match,
    // the palette is left untouched and no palette change reaches the widget.
    if (p.color(background) == bg && p.color(QPalette::Active, QPalette::WindowText) == fg) return;
    p.setColor(background, bg);
    // Parts that Qt fills with the Window role then match the chosen background role, for example
    // Button or Base.
    if (background != QPalette::Window) p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::Active, QPalette::WindowText, fg);
    p.setColor(QPalette::Inactive, QPalette::WindowText, fg);
    p.setColor(QPalette::Active, QPalette::ButtonText, fg);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, fg);
    p.setColor(QPalette::Active, QPalette::Text, fg);
    p.setColor(QPalette::Inactive, QPalette::Text, fg);
    w.setPalette(p);
}

// Pixels is read row by row, Width 32-bit values per row, and each row is copied to its scanLine,
// which follows QImage's own row stride. For Width 3, row 1 starts at Pixels index 3 and takes 12
// bytes. An empty bitmap or a non-positive size gives a null image, which callers test with
// isNull.
QImage ImageOf(const TBitmap& b) {
    if (b.Empty() || b.Width <= 0 || b.Height <= 0) return {};
    QImage img(b.Width, b.Height, QImage::Format_ARGB32);
    for (int y = 0; y < b.Height; ++y)
        std::memcpy(img.scanLine(y), b.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.Width),
                    static_cast<std::size_t>(b.Width) * sizeof(std::uint32_t));
    return img;
}

// --- label ---------------------------------------------------------------------------------

class LabelView : public ControlWidget<QWidget> {
public:
    LabelView(TLabel& label, QWidget* parent) : ControlWidget(label, parent), label_(label) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(label_.Color()));
        const QFont& f = MapFont(label_.Font());
        p.setFont(f);
        p.setPen(label_.Enabled() ? MapColor(label_.Font().Color) : MapColor(clGray));
        // The baseline sits at the font's ascent, so the top of the text touches y 0. A disabled
        // label is drawn in clGray whatever its font colour.
        p.drawText(0, QFontMetrics(f).ascent(), CaptionText(label_, label_.Caption()));
    }

private:
    TLabel& label_;
};

// --- button --------------------------------------------------------------------------------

class ButtonView : public ControlWidget<QPushButton> {
public:
    ButtonView(TButton& button, QWidget* parent) : ControlWidget(button, parent), button_(button) {
        // The default state comes only from button_.Default in Sync, not from Qt's focus-driven
        // auto-default.
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, this, [this] { Guarded([&] { button_.UserClick(); }); });
    }

protected:
    void Sync() override {
        const QString text = CaptionText(button_, button_.Caption());
        if (this->text() != text) setText(text);
        if (isDefault() != button_.Default) setDefault(button_.Default);
        ApplyColours(*this, button_, QPalette::Button);
    }
    // Keys are the control's: Enter and Space press it there.
    void keyPressEvent(QKeyEvent* e) override {
        const Word key = VirtualKey(*e);
        // A key without a virtual-key code keeps QPushButton's own handling.
        if (!key) return QPushButton::keyPressEvent(e);
        if (key == VK_TAB) return e->ignore();  // the window's tab order
        // A key held down presses the button once.
        if (!keys_.Repeating()) Guarded([&] { button_.UserKeyDown(key, ShiftOf(e->modifiers())); });
    }
    // Releases of keys that have a code are kept from QPushButton, just as their presses were.
    void keyReleaseEvent(QKeyEvent* e) override {
        if (VirtualKey(*e) == 0) QPushButton::keyReleaseEvent(e);
    }

private:
    TButton& button_;
};

// --- speed button --------------------------------------------------------------------------

class SpeedButtonView : public ControlWidget<QWidget> {
public:
    SpeedButtonView(TSpeedButton& button, QWidget* parent) : ControlWidget(button, parent), button_(button) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(button_.Color()));
        const QRect r = rect();
        // Pressed: two sunken one-pixel bevels, one inside the other. A Flat button that is not
        // down gets no frame at all.
        if (down_) {
            DrawBevel(p, r, false);
            DrawBevel(p, r.adjusted(1, 1, -1, -1), false);
        } else if (!button_.Flat) {
            // Raised face: white and black outside, light and grey inside.
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), MapColor(clWhite));
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), MapColor(clWhite));
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), MapColor(clBlack));
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), MapColor(clBlack));
            const QRect in = r.adjusted(1, 1, -1, -1);
            p.fillRect(QRect(in.left(), in.bottom(), in.width(), 1), MapColor(clGray));
            p.fillRect(QRect(in.right(), in.top(), 1, in.height()), MapColor(clGray));
        }
        QImage glyph = ImageOf(button_.Glyph);
        if (glyph.isNull()) return;
        // The glyph holds NumGlyphs equal pictures side by side. Picture 0 is normal and picture 1
        // is disabled. A 64-pixel-wide glyph with NumGlyphs 4 gives w 16, and a disabled button
        // takes x 16 to 31.
        const int parts = button_.NumGlyphs > 1 ? button_.NumGlyphs : 1;
        const int w = glyph.width() / parts;
        const bool disabled = !button_.Enabled();
        if (parts >= 2) {
            glyph = glyph.copy(disabled ? w : 0, 0, w, glyph.height());
        } else if (disabled) {
            // One picture only: draw it greyed.
            for (int y = 0; y < glyph.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
                for (int x = 0; x < glyph.width(); ++x) {
                    // Grey is lifted into the range 128 to 255. Black becomes 128 and white
                    // becomes 128 + 127 = 255. Alpha is kept.
                    const int g = 128 + qGray(line[x]) / 2;
                    line[x] = qRgba(g, g, g, qAlpha(line[x]));
                }
            }
        }
        const int shift = down_ ? 1 : 0;
        // The glyph is centred with integer division and moves one pixel right and down while
        // pressed.
        p.drawImage((width() - glyph.width()) / 2 + shift, (height() - glyph.height()) / 2 + shift, glyph);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !button_.Enabled()) return;
        // A press on a disabled button or with another mouse button starts nothing.
        pressed_ = down_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressed_) return;
        // Moves arrive while the press lasts. Leaving the rectangle draws the button up, and
        // coming back draws it down again.
        const bool inside = rect().contains(e->position().toPoint());
        if (inside != down_) {
            down_ = inside;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !pressed_) return;
        // Releasing outside the button is no click. The button is redrawn up before UserClick, so
        // a handler that opens a modal loop shows it released.
        const bool click = down_;
        pressed_ = down_ = false;
        update();
        if (click) Guarded([&] { button_.UserClick(); });
    }

private:
    TSpeedButton& button_;
    // pressed_ means a left press began here and has not been released; down_ means the face is
    // currently drawn pressed.
    bool pressed_ = false, down_ = false;
};

// --- check box -----------------------------------------------------------------------------

class CheckBoxView : public ControlWidget<QCheckBox> {
public:
    CheckBoxView(TCheckBox& box, QWidget* parent) : ControlWidget(box, parent), box_(box) {
        // The palette's Window colour, set by ApplyColours, then fills the box's background.
        setAutoFillBackground(true);
    }

protected:
    // The tick is the control's: a user click toggles it there (raising OnClick).
    void nextCheckState() override {
        // Qt calls this on a click instead of toggling itself. The model toggles or refuses, and
        // Sync then shows its Checked state.
        Guarded([&] { box_.UserClick(); });
        Sync();
    }
    void Sync() override {
        const QString text = CaptionText(box_, box_.Caption());
        if (this->text() != text) setText(text);
        if (isChecked() != box_.Checked()) {
            // The tick is set without emitting toggled or other signals, since the change comes
            // from the model.
            const QSignalBlocker block(this);
            setChecked(box_.Checked());
        }
        ApplyColours(*this, box_, QPalette::Window);
    }

private:
    TCheckBox& box_;
};

// --- track bar -----------------------------------------------------------------------------

class TrackBarView : public ControlWidget<QSlider> {
public:
    TrackBarView(TTrackBar& bar, QWidget* parent) : ControlWidget(bar, parent), bar_(bar) {
        setOrientation(Qt::Horizontal);
        setSingleStep(1);
        setAutoFillBackground(true);
        connect(this, &QSlider::valueChanged, this, [this](int v) {
            // The model may adjust the value. Sync then puts the slider back on the model's
            // Position.
            Guarded([&] { bar_.UserSetPosition(v); });
            Sync();
        });
    }

protected:
    void Sync() override {
        // Blocking signals matters here, because setRange can clamp the value and emit
        // valueChanged, which would call UserSetPosition again.
        const QSignalBlocker block(this);
        setRange(bar_.Min(), bar_.Max());
        setValue(bar_.Position());
        setTickPosition(bar_.TicksAbove ? QSlider::TicksAbove : QSlider::TicksBelow);
        // A Frequency of zero or less falls back to a tick every step.
        setTickInterval(bar_.Frequency > 0 ? bar_.Frequency : 1);
        ApplyColours(*this, bar_, QPalette::Window);
    }

private:
    TTrackBar& bar_;
};

// --- progress bar --------------------------------------------------------------------------

class ProgressBarView : public ControlWidget<QWidget> {
public:
    ProgressBarView(TProgressBar& bar, QWidget* parent) : ControlWidget(bar, parent), bar_(bar) {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(bar_.Color()));
        DrawBevel(p, rect(), false);
        const QRect in = rect().adjusted(1, 1, -1, -1);
        // Computed in long long so that Max minus Min cannot overflow int. An empty or reversed
        // range draws only the frame.
        const long long span = static_cast<long long>(bar_.Max()) - bar_.Min();
        if (span <= 0 || in.width() <= 0) return;
        // For Min 0, Max 100, Position 25 and an inner width of 200, filled is 50.
        const int filled = static_cast<int>((static_cast<long long>(bar_.Position()) - bar_.Min()) * in.width() / span);
        const QColor c = MapColor(clHighlight);
        if (bar_.Smooth) {
            p.fillRect(QRect(in.left(), in.top(), filled, in.height()), c);
            return;
        }
        // Blocks with gaps between them, as the classic bar draws them.
        const int block = in.height() * 2 / 3 > 2 ? in.height() * 2 / 3 : 2;
        for (int x = 0; x < filled; x += block + 2)
            p.fillRect(QRect(in.left() + x + 1, in.top() + 1, qMin(block, filled - x), in.height() - 2), c);
    }

private:
    TProgressBar& bar_;
};

// --- panel and other containers ------------------------------------------------------------

class PanelView : public ControlWidget<QWidget> {
public:
    PanelView(TControl& control, QWidget* parent) : ControlWidget(control, parent) {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(control_.Color()));
        // The view serves any control. Only a TPanel gets bevels and a caption; other controls get
        // just their colour.
        auto* panel = dynamic_cast<TPanel*>(&control_);
        if (!panel) return;
        DrawBevel(p, rect(), panel->BevelRaised);
        if (panel->BevelInner != TPanel::TBevel::bvNone)
            DrawBevel(p, rect().adjusted(1, 1, -1, -1), panel->BevelInner == TPanel::TBevel::bvRaised);
        if (panel->Caption().empty()) return;
        p.setFont(MapFont(panel->Font()));
        p.setPen(MapColor(panel->Font().Color));
        p.drawText(rect(), Qt::AlignCenter, CaptionText(*panel, panel->Caption()));
    }
};

// --- image ---------------------------------------------------------------------------------

class ImageView : public ControlWidget<QWidget> {
public:
    ImageView(TImage& image, QWidget* parent) : ControlWidget(image, parent), image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage img = ImageOf(image_.Picture);
        // A null picture leaves the widget unpainted, with no background fill.
        if (img.isNull()) return;
        QPainter p(this);
        // Stretch scales the picture to the whole widget. Otherwise it sits at the top-left at its
        // own size and is clipped to the widget.
        if (image_.Stretch)
            p.drawImage(rect(), img);
        else
            p.drawImage(0, 0, img);
    }

private:
    TImage& image_;
};

// --- memo ----------------------------------------------------------------------------------

class MemoView : public ControlWidget<QPlainTextEdit> {
public:
    MemoView(TMemo& memo, QWidget* parent) : ControlWidget(memo, parent), memo_(memo) {
        // The lines are the control's: Qt shows them and never edits them.
        setReadOnly(true);
        // Tab moves focus along the window's order instead of going into the text.
        setTabChangesFocus(true);
        // Text starts right at the frame edge, with no extra document margin.
        document()->setDocumentMargin(0);
    }

protected:
    void Sync() override {
        // The text is replaced only when the model's lines differ from shown_. setPlainText resets
        // the cursor and scrolling, so an unchanged memo keeps its place.
        if (memo_.Lines() != shown_) {
            shown_ = memo_.Lines();
            QStringList lines;
            for (const String& l : shown_) lines << DecodeText(memo_.Font(), l);
            setPlainText(lines.join(u'\n'));
        }
        setLineWrapMode(memo_.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // The border takes 2 pixels each side, as the model counts it.
        const QFrame::Shape shape = memo_.BorderStyleSingle ? QFrame::StyledPanel : QFrame::NoFrame;
        if (frameShape() != shape) setFrameShape(shape);
        if (memo_.BorderStyleSingle) setFrameShadow(QFrame::Sunken);
        setVerticalScrollBarPolicy(memo_.VerticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ApplyColours(*this, memo_, QPalette::Base);
    }

private:
    TMemo& memo_;
    // The lines last handed to Qt, compared in Sync.
    std::vector<String> shown_;
};

}  // namespace

// A control of the wrong kind makes the reference dynamic_cast throw std::bad_cast. With a
// non-null parent, Qt's parent owns the new widget.
QWidget* CreateLabelView(TControl& c, QWidget* parent) { return new LabelView(dynamic_cast<TLabel&>(c), parent); }
QWidget* CreateButtonView(TControl& c, QWidget* parent) { return new ButtonView(dynamic_cast<TButton&>(c), parent); }
QWidget* CreateSpeedButtonView(TControl& c, QWidget* parent) {
    return new SpeedButtonView(dynamic_cast<TSpeedButton&>(c), parent);
}
QWidget* CreateCheckBoxView(TControl& c, QWidget* parent) {
    return new CheckBoxView(dynamic_cast<TCheckBox&>(c), parent);
}
QWidget* CreateTrackBarView(TControl& c, QWidget* parent) {
    return new TrackBarView(dynamic_cast<TTrackBar&>(c), parent);
}
QWidget* CreateProgressBarView(TControl& c, QWidget* parent) {
    return new ProgressBarView(dynamic_cast<TProgressBar&>(c), parent);
}
QWidget* CreatePanelView(TControl& c, QWidget* parent) { return new PanelView(c, parent); }
QWidget* CreateImageView(TControl& c, QWidget* parent) { return new ImageView(dynamic_cast<TImage&>(c), parent); }
QWidget* CreateMemoView(TControl& c, QWidget* parent) { return new MemoView(dynamic_cast<TMemo&>(c), parent); }

}  // namespace ui::qt
