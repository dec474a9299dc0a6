/*
 * Moves the bar's position and raises its events. Program setters and user actions all end in
 * Take, which asks the range to move and, only when it reports a move, runs Changed and then
 * OnChange. User actions go through UserScrollStep, which computes and clamps a target, offers it
 * to OnScroll by reference, and then takes whatever the handler leaves; UserEndScroll closes each
 * action the same way with scEndScroll.
 */
#include "ui/ScrollBar.h"

namespace ui {

void TScrollBar::SetMin(int v) {
    range_.SetMin(v);
    Changed();
    Take(range_.Position);
}

void TScrollBar::SetMax(int v) {
    range_.SetMax(v);
    Changed();
    Take(range_.Position);
}

void TScrollBar::SetPosition(int v) { Take(v); }

void TScrollBar::Take(int pos) {
    if (!range_.Move(pos)) return;
    Changed();
    // The handler is copied first, so a handler that reassigns OnChange while it runs does not
    // destroy the function being called.
    if (auto h = OnChange) h(this);
}

void TScrollBar::UserScrollStep(TScrollCode code, int pos) {
    long long next = range_.Position;  // wide: Position ± a change may pass the int range
    switch (code) {
        case TScrollCode::scLineUp: next = range_.Position - static_cast<long long>(smallChange_); break;
        case TScrollCode::scLineDown: next = range_.Position + static_cast<long long>(smallChange_); break;
        case TScrollCode::scPageUp: next = range_.Position - static_cast<long long>(largeChange_); break;
        case TScrollCode::scPageDown: next = range_.Position + static_cast<long long>(largeChange_); break;
        case TScrollCode::scPosition:
        case TScrollCode::scTrack: next = pos; break;
        case TScrollCode::scTop: next = range_.Min; break;
        case TScrollCode::scBottom: next = range_.Max; break;
        case TScrollCode::scEndScroll: break;
    }
    // Example: Position 2147483600 with LargeChange 100 gives 2147483700 in long long, which Clamp
    // brings back to Max instead of wrapping in int; scrollPos is then passed by reference, so
    // OnScroll may replace it.
    int scrollPos = range_.Clamp(next);
    if (auto h = OnScroll) h(this, code, scrollPos);
    Take(scrollPos);
}

void TScrollBar::TakeFocus() {
    if (CanFocus() && !Focused()) SetFocus();
}

void TScrollBar::UserEndScroll() {
    int scrollPos = range_.Position;
    if (auto h = OnScroll) h(this, TScrollCode::scEndScroll, scrollPos);
    Take(scrollPos);
}

void TScrollBar::UserLineUp() {
    TakeFocus();
    UserScrollStep(TScrollCode::scLineUp);
    UserEndScroll();
}

void TScrollBar::UserLineDown() {
    TakeFocus();
    UserScrollStep(TScrollCode::scLineDown);
    UserEndScroll();
}

void TScrollBar::UserPageUp() {
    TakeFocus();
    UserScrollStep(TScrollCode::scPageUp);
    UserEndScroll();
}

void TScrollBar::UserPageDown() {
    TakeFocus();
    UserScrollStep(TScrollCode::scPageDown);
    UserEndScroll();
}

void TScrollBar::UserDragThumb(const std::vector<int>& positions) {
    TakeFocus();
    for (std::size_t i = 0; i < positions.size(); ++i) UserScrollStep(TScrollCode::scTrack, positions[i]);
    // An empty list sends no scTrack or scPosition, only the closing scEndScroll.
    if (!positions.empty()) UserScrollStep(TScrollCode::scPosition, positions.back());
    UserEndScroll();
}

}  // namespace ui
