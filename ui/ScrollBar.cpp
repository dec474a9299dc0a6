#include "ui/ScrollBar.h"

namespace ui {

namespace {
int Clamp(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : static_cast<int>(v)); }
}  // namespace

void TScrollBar::SetMin(int v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    Changed();
    Take(position_);
}

void TScrollBar::SetMax(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    Changed();
    Take(position_);
}

void TScrollBar::SetPosition(int v) { Take(v); }

void TScrollBar::Take(int pos) {
    pos = Clamp(pos, min_, max_);
    if (pos == position_) return;
    position_ = pos;
    Changed();
    if (auto h = OnChange) h(this);
}

void TScrollBar::UserScrollStep(TScrollCode code, int pos) {
    long long next = position_;  // wide: Position ± a change may pass the int range
    switch (code) {
        case TScrollCode::scLineUp: next = position_ - static_cast<long long>(smallChange_); break;
        case TScrollCode::scLineDown: next = position_ + static_cast<long long>(smallChange_); break;
        case TScrollCode::scPageUp: next = position_ - static_cast<long long>(largeChange_); break;
        case TScrollCode::scPageDown: next = position_ + static_cast<long long>(largeChange_); break;
        case TScrollCode::scPosition:
        case TScrollCode::scTrack: next = pos; break;
        case TScrollCode::scTop: next = min_; break;
        case TScrollCode::scBottom: next = max_; break;
        case TScrollCode::scEndScroll: break;
    }
    int scrollPos = Clamp(next, min_, max_);
    if (auto h = OnScroll) h(this, code, scrollPos);
    Take(scrollPos);
}

void TScrollBar::UserEndScroll() {
    int scrollPos = position_;
    if (auto h = OnScroll) h(this, TScrollCode::scEndScroll, scrollPos);
    Take(scrollPos);
}

void TScrollBar::UserLineUp() {
    UserScrollStep(TScrollCode::scLineUp);
    UserEndScroll();
}

void TScrollBar::UserLineDown() {
    UserScrollStep(TScrollCode::scLineDown);
    UserEndScroll();
}

void TScrollBar::UserPageUp() {
    UserScrollStep(TScrollCode::scPageUp);
    UserEndScroll();
}

void TScrollBar::UserPageDown() {
    UserScrollStep(TScrollCode::scPageDown);
    UserEndScroll();
}

void TScrollBar::UserDragThumb(const std::vector<int>& positions) {
    for (std::size_t i = 0; i < positions.size(); ++i) UserScrollStep(TScrollCode::scTrack, positions[i]);
    if (!positions.empty()) UserScrollStep(TScrollCode::scPosition, positions.back());
    UserEndScroll();
}

}  // namespace ui
