// The scroll bar control.
#pragma once

#include <vector>

#include "ui/Controls.h"

namespace ui {

enum class TScrollBarKind { sbHorizontal, sbVertical };

// Event order of a user action (UserScroll and the helpers below):
//   for each step the bar works out the new position (line: Position ± SmallChange,
//   page: ± LargeChange, track/position: the thumb's place, top: Min, bottom: Max), keeps
//   it within Min..Max, raises OnScroll(Sender, code, ScrollPos) with it, and then takes
//   ScrollPos (kept within Min..Max, whatever the handler set meanwhile). Every action
//   ends with one more OnScroll(scEndScroll, Position) after which the bar takes ScrollPos
//   again. Setting Position from the program raises no OnScroll; OnChange follows every
//   change of Position, whoever made it.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TWinControl* parent) : TWinControl(parent) {}
    const char* ClassName() const override { return "TScrollBar"; }

    TScrollBarKind Kind = TScrollBarKind::sbVertical;
    int Min() const { return range_.Min; }
    int Max() const { return range_.Max; }
    int Position() const { return range_.Position; }
    void SetMin(int v);
    // Lowering Max pulls Position down into the range.
    void SetMax(int v);
    // Kept within Min..Max; raises OnChange when the position changes, never OnScroll.
    void SetPosition(int v);
    int SmallChange() const { return smallChange_; }
    int LargeChange() const { return largeChange_; }
    void SetSmallChange(int v) { smallChange_ = static_cast<std::int16_t>(v); }
    void SetLargeChange(int v) { largeChange_ = static_cast<std::int16_t>(v); }
    int PageSize = 0;

    TScrollEvent OnScroll;
    TNotifyEvent OnChange;  // raised whenever Position changes, by user or program

    // One step of a user action, without the closing scEndScroll. For scTrack and
    // scPosition `pos` is the thumb's place.
    void UserScrollStep(TScrollCode code, int pos = 0);
    // Closes a user action: OnScroll(scEndScroll, Position).
    void UserEndScroll();
    // Whole mouse actions, each ending with scEndScroll. A click on the bar gives it the
    // focus first (the focused control's OnExit, then OnEnter), before its first OnScroll.
    void UserLineUp();    // arrow click
    void UserLineDown();
    void UserPageUp();    // click in the track
    void UserPageDown();
    // Drags the thumb through the positions (scTrack each), lets go at the last one
    // (scPosition), then scEndScroll.
    void UserDragThumb(const std::vector<int>& positions);

private:
    void Take(int pos);
    void TakeFocus();
    TPositionRange range_{0, 100, 0};
    std::int16_t smallChange_ = 1, largeChange_ = 1;
};

}  // namespace ui
