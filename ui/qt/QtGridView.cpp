// View of the string grid: the grid paints itself (and runs its draw handlers) onto a
// canvas over an image, which the widget shows inside its two-pixel frame.
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "ui/Grid.h"
#include "ui/qt/QtViews.h"

namespace ui::qt {

namespace {

constexpr int kFrame = 2;  // the grid's border on each side

// The platform canvas over a QImage. Grid lines come in the classic style: black between
// fixed cells, which get a raised edge, and grey or silver between the others.
class ImageCanvas : public TCanvas {
public:
    ImageCanvas(QImage& image, const TStringGrid& grid) : image_(image), painter_(&image), grid_(grid) {
        painter_.setFont(MapFont(grid.Font()));
        ascent_ = QFontMetrics(MapFont(grid.Font())).ascent();
    }

    QPainter& Painter() { return painter_; }

    void FillRect(const TRect& r) override {
        painter_.fillRect(Rect(r), MapColor(BrushColor));
        lastFill_ = r;
    }

    // The cell was filled just before: the text goes over it (keeping a fixed cell's edge).
    void TextRect(const TRect& r, int x, int y, const String& text) override {
        if (text.empty()) return;
        painter_.save();
        painter_.setClipRect(Rect(r));
        painter_.setPen(MapColor(FontColor));
        painter_.drawText(x, y + ascent_, DecodeText(grid_.Font(), text));
        painter_.restore();
    }

    void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect) override {
        if (CopyMode == cmDstInvert) {
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_.fillRect(Rect(dest), Qt::black);
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            return;
        }
        if (auto* other = dynamic_cast<ImageCanvas*>(&src)) {
            const QImage copy = other->image_.copy(Rect(srcRect));
            painter_.drawImage(Rect(dest), copy);
        }
    }

    void FrameRect(const TRect& r) override {
        // Called with the line strips right of and below the cell just filled.
        int col = 0, row = 0;
        const TRect& cell = lastFill_;
        const bool known = grid_.MouseToCell((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2, col, row);
        const bool fixed = known && (col < grid_.FixedCols || row < grid_.FixedRows);
        QColor line;
        if (fixed)
            line = MapColor(clBlack);
        else
            line = MapColor(ColorToRGB(grid_.Color()) == clSilver ? clGray : clSilver);
        painter_.fillRect(Rect(r), line);
        if (fixed && !(cell == edged_)) {
            DrawBevel(painter_, Rect(cell), true);
            edged_ = cell;
        }
    }

private:
    static QRect Rect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

    QImage& image_;
    QPainter painter_;
    const TStringGrid& grid_;
    int ascent_ = 0;
    TRect lastFill_, edged_{-1, -1, -1, -1};
};

int paintingGrids = 0;  // grids painting now (a draw handler may repaint another grid)

class GridView : public ControlWidget<QWidget> {
public:
    GridView(TStringGrid& grid, QWidget* parent) : ControlWidget(grid, parent), grid_(grid) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void Changed() override {
        Place();
        dirty_ = true;
        update();
    }

    void RefreshNow() override {
        Place();
        const bool nested = paintingGrids > 0;
        Render();
        if (nested)
            update();  // no synchronous paint from inside another paint
        else
            repaint();
    }

protected:
    // Paints the grid and its in-place editor into the image.
    void Render() {
        if (rendering_) {  // the grid's own handlers asked for it again
            dirty_ = true;
            return;
        }
        rendering_ = true;
        ++paintingGrids;
        const QSize size(std::max(1, width() - 2 * kFrame), std::max(1, height() - 2 * kFrame));
        if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(MapColor(grid_.Color()));
        dirty_ = false;
        {
            ImageCanvas canvas(image_, grid_);
            Guarded([&] { grid_.Paint(canvas); });
            if (grid_.EditorMode()) DrawEditor(canvas.Painter());
        }
        --paintingGrids;
        rendering_ = false;
    }

    void DrawEditor(QPainter& p) {
        const TRect r = grid_.CellRect(grid_.Col(), grid_.Row());
        if (r.Width() <= 0 || r.Height() <= 0) return;
        const QRect cell(r.Left, r.Top, r.Width(), r.Height());
        const QFont& f = MapFont(grid_.Font());
        const QFontMetrics fm(f);
        p.fillRect(cell, MapColor(clWindow));
        p.save();
        p.setClipRect(cell);
        p.setFont(f);
        p.setPen(MapColor(grid_.Font().Color));
        const String& text = grid_.EditorText();
        const int x = r.Left + 2, y = r.Top + 2;
        p.drawText(x, y + fm.ascent(), DecodeText(grid_.Font(), text));
        const std::size_t caret = std::min(static_cast<std::size_t>(std::max(grid_.EditorCaret(), 0)), text.size());
        const int cx = x + fm.horizontalAdvance(DecodeText(grid_.Font(), std::string_view(text).substr(0, caret)));
        p.fillRect(QRect(cx, y, 1, fm.height()), MapColor(grid_.Font().Color));
        p.restore();
    }

    void paintEvent(QPaintEvent*) override {
        if (dirty_ || image_.isNull()) Render();
        QPainter p(this);
        p.fillRect(rect(), MapColor(grid_.Color()));
        DrawSunkenFrame(p, rect());
        p.drawImage(kFrame, kFrame, image_);
    }

    bool CellAt(const QPointF& pos, int& col, int& row) const {
        return grid_.MouseToCell(static_cast<int>(pos.x()) - kFrame, static_cast<int>(pos.y()) - kFrame, col, row);
    }

    static TMouseButton ButtonOf(Qt::MouseButton b) {
        if (b == Qt::RightButton) return TMouseButton::mbRight;
        if (b == Qt::MiddleButton) return TMouseButton::mbMiddle;
        return TMouseButton::mbLeft;
    }

    void mousePressEvent(QMouseEvent* e) override {
        int col = 0, row = 0;
        if (!CellAt(e->position(), col, row)) return;
        pressCol_ = col;
        pressRow_ = row;
        pressed_ = true;
        Guarded([&] { grid_.UserMouseDown(col, row, ShiftOf(e->modifiers(), e->buttons()), ButtonOf(e->button())); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!pressed_) return;
        pressed_ = false;
        if (skipRelease_) {  // the release of a double click: delivered with it
            skipRelease_ = false;
            return;
        }
        int col = pressCol_, row = pressRow_;
        CellAt(e->position(), col, row);
        Guarded([&] { grid_.UserMouseUp(col, row, ShiftOf(e->modifiers(), e->buttons()), ButtonOf(e->button())); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        int col = 0, row = 0;
        if (e->button() != Qt::LeftButton || !CellAt(e->position(), col, row)) return;
        pressed_ = true;
        skipRelease_ = true;
        Guarded([&] { grid_.UserDblClickCell(col, row); });
    }

    bool event(QEvent* e) override {
        // With goTabs the grid takes Tab for itself instead of the form's focus walk.
        if (e->type() == QEvent::KeyPress && (grid_.Options & goTabs)) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
        }
        return ControlWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        TShiftState shift = ShiftOf(e->modifiers());
        if (e->key() == Qt::Key_Backtab) shift |= ssShift;
        const Word key = VirtualKey(*e);
        if (key) Guarded([&] { grid_.UserKeyDown(key, shift); });
        char c = 0;
        if (e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab && KeyChar(*e, grid_.Font(), c))
            Guarded([&] { grid_.UserKeyPress(c); });
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        const Word key = VirtualKey(*e);
        if (key) Guarded([&] { grid_.UserKeyUp(key, ShiftOf(e->modifiers())); });
    }

private:
    TStringGrid& grid_;
    QImage image_;
    bool dirty_ = true, rendering_ = false;
    bool pressed_ = false, skipRelease_ = false;
    int pressCol_ = 0, pressRow_ = 0;
};

}  // namespace

QWidget* CreateGridView(TControl& c, QWidget* parent) {
    return new GridView(dynamic_cast<TStringGrid&>(c), parent);
}

}  // namespace ui::qt
