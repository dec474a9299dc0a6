// Control base classes and the simple controls: label, button, speed button, check box,
// track bar, progress bar, panel, image, memo, main menu, application events.
#pragma once

#include <memory>
#include <vector>

#include "ui/Backend.h"
#include "ui/Types.h"

namespace ui {

class TWinControl;
class TForm;

// Character sets of a font. OEM text is code page 866.
constexpr int DEFAULT_CHARSET = 1, RUSSIAN_CHARSET = 204, OEM_CHARSET = 255;

class TFont {
public:
    String Name = "MS Sans Serif";
    int Height = -11;  // negative: pixel height of the characters
    TColor Color = clWindowText;
    int Charset = DEFAULT_CHARSET;
    bool Bold = false;
    bool FixedPitch() const { return Name == "Terminal" || Name == "Courier New" || Name == "Courier"; }
    int PixelHeight() const { return Height < 0 ? -Height : Height; }
};

// A small picture: Width × Height pixels, 0xAARRGGBB, row by row.
struct TBitmap {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    bool Empty() const { return Pixels.empty(); }
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr) : Owner(owner) {}
    const char* ClassName() const override { return "TComponent"; }
    TComponent* Owner;
    String Name;
    int Tag = 0;
};

// A visible control. Geometry is in its parent's client pixels.
class TControl : public TComponent {
public:
    explicit TControl(TWinControl* parent);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return parent_; }
    TForm* Form() const;  // the form the control stands on (itself for a form)

    int Left() const { return left_; }
    int Top() const { return top_; }
    virtual int Width() const { return width_; }
    virtual int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }

    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

    const String& Hint() const { return hint_; }
    void SetHint(const String& h) { hint_ = h; }
    bool ShowHint() const;  // own setting, or the parent's when ParentShowHint
    void SetShowHint(bool v) { showHint_ = v; parentShowHint_ = false; }

    // Repaints at once, before returning.
    void Refresh();
    void Repaint() { Refresh(); }
    void Invalidate() { Changed(); }

    // The backend's view of the control (owned by the backend; null until shown).
    ControlView* View = nullptr;

    // Called by the backend before it shows the control's hint; returns whether to show it
    // and the text. Runs the application's hint handlers.
    bool HintToShow(String& text);

protected:
    void Changed() { if (View) View->Changed(); }

private:
    TWinControl* parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true, enabled_ = true;
    TFont font_;
    TColor color_ = clBtnFace;
    String hint_;
    bool showHint_ = false, parentShowHint_ = true;
};

// A control that can hold the focus and other controls.
class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl* parent);
    const char* ClassName() const override { return "TWinControl"; }

    const std::vector<TControl*>& Controls() const { return children_; }

    int TabOrder = 0;
    bool TabStop = true;
    TNotifyEvent OnEnter, OnExit;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // Moves the focus here: the focused control's OnExit, then this one's OnEnter.
    void SetFocus();
    bool Focused() const;
    virtual bool CanFocus() const { return TabStop && Visible() && Enabled(); }

    // Focus bookkeeping, used by TForm.
    virtual void DoEnter() { if (auto h = OnEnter) h(this); }
    virtual void DoExit() { if (auto h = OnExit) h(this); }

private:
    friend class TControl;
    std::vector<TControl*> children_;
};

class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent) : TControl(parent) {}
    const char* ClassName() const override { return "TLabel"; }
    const String& Caption() const { return caption_; }
    void SetCaption(const String& c) { caption_ = c; Changed(); }
    bool AutoSize = true;  // width and height follow the caption
    int Width() const override;
    int Height() const override;

private:
    String caption_;
};

class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent) : TWinControl(parent) {}
    const char* ClassName() const override { return "TButton"; }
    const String& Caption() const { return caption_; }
    void SetCaption(const String& c) { caption_ = c; Changed(); }
    TNotifyEvent OnClick;
    TModalResult ModalResult = mrNone;
    // The form's default button: drawn with the default frame. Enter presses a focused
    // button, default or not.
    bool Default = false;
    // A user click: runs OnClick when the button is enabled and visible.
    void UserClick();
    // A key on the focused button: OnKeyDown first; a key it leaves, Enter or Space,
    // presses the button.
    void UserKeyDown(Word key, TShiftState shift = 0);

private:
    String caption_;
};

// A flat button with a picture; it never takes the focus.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TWinControl* parent) : TControl(parent) {}
    const char* ClassName() const override { return "TSpeedButton"; }
    TBitmap Glyph;          // one picture, or NumGlyphs pictures side by side
    int NumGlyphs = 1;      // 2: the second picture is drawn while disabled
    bool Flat = false;
    TNotifyEvent OnClick;
    void UserClick();
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TWinControl* parent) : TWinControl(parent) {}
    const char* ClassName() const override { return "TCheckBox"; }
    const String& Caption() const { return caption_; }
    void SetCaption(const String& c) { caption_ = c; Changed(); }
    bool Checked() const { return checked_; }
    // Changing the tick raises OnClick, also when the program sets it.
    void SetChecked(bool v);
    TNotifyEvent OnClick;
    // A user click toggles the tick (and so raises OnClick).
    void UserClick();

private:
    String caption_;
    bool checked_ = false;
};

// The range and position of a track bar, progress bar or scroll bar: Min is never above
// Max, and Move keeps the position within them.
struct TPositionRange {
    int Min = 0, Max = 100, Position = 0;
    void SetMin(int v) { Min = v; if (Max < Min) Max = Min; }
    void SetMax(int v) { Max = v; if (Min > Max) Min = Max; }
    int Clamp(long long v) const { return v < Min ? Min : (v > Max ? Max : static_cast<int>(v)); }
    // Position := v within the range; false when that leaves it where it was.
    bool Move(long long v) {
        const int p = Clamp(v);
        if (p == Position) return false;
        Position = p;
        return true;
    }
};

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TWinControl* parent) : TWinControl(parent) {}
    const char* ClassName() const override { return "TTrackBar"; }
    int Min() const { return range_.Min; }
    int Max() const { return range_.Max; }
    int Position() const { return range_.Position; }
    void SetMin(int v);
    void SetMax(int v);
    // Kept within Min..Max; a change raises OnChange, also when the program sets it.
    void SetPosition(int v);
    int Frequency = 1;
    int ThumbLength = 20;
    bool TicksAbove = false;  // tick marks on the top side (else bottom)
    TNotifyEvent OnChange;
    void UserSetPosition(int v) { SetPosition(v); }

private:
    TPositionRange range_{0, 10, 0};
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TWinControl* parent) : TWinControl(parent) { TabStop = false; }
    const char* ClassName() const override { return "TProgressBar"; }
    int Min() const { return range_.Min; }
    int Max() const { return range_.Max; }
    int Position() const { return range_.Position; }
    void SetMin(int v);
    void SetMax(int v);
    // Kept within Min..Max; the view hears of it only when the value changes.
    void SetPosition(int v);
    bool Smooth = false;
    int Step = 10;

private:
    TPositionRange range_{0, 100, 0};
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent) : TWinControl(parent) { TabStop = false; }
    const char* ClassName() const override { return "TPanel"; }
    const String& Caption() const { return caption_; }
    void SetCaption(const String& c) { caption_ = c; Changed(); }
    bool BevelRaised = true;  // the outer bevel: raised, else lowered
    enum class TBevel { bvNone, bvLowered, bvRaised };
    TBevel BevelInner = TBevel::bvNone;  // a second bevel just inside the outer one

private:
    String caption_;
};

class TImage : public TControl {
public:
    explicit TImage(TWinControl* parent) : TControl(parent) {}
    const char* ClassName() const override { return "TImage"; }
    TBitmap Picture;
    bool Stretch = false;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TWinControl* parent) : TWinControl(parent) {}
    const char* ClassName() const override { return "TMemo"; }
    const std::vector<String>& Lines() const { return lines_; }
    void SetLines(std::vector<String> lines) { lines_ = std::move(lines); Changed(); }
    void AddLine(const String& line) { lines_.push_back(line); Changed(); }
    bool ReadOnly = false;
    bool WordWrap = true;
    bool VerticalScrollBar = false;
    bool BorderStyleSingle = true;  // false: no border
    // Lines are PixelHeight + 2 pixels apart; a memo without a border draws its first
    // line at its top edge, one with a border 2 pixels lower.
    int LineHeight() const { return Font().PixelHeight() + 2; }
    // Top of line `index` (from 0) in the memo's parent's pixels.
    int LineTop(int index) const { return Top() + (BorderStyleSingle ? 2 : 0) + index * LineHeight(); }

private:
    std::vector<String> lines_;
};

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner = nullptr) : TComponent(owner) {}
    const char* ClassName() const override { return "TMenuItem"; }
    String Caption;  // "-" makes a separator
    bool Enabled = true;
    TNotifyEvent OnClick;
    std::vector<TMenuItem*> Items;  // sub-items (not owned)
    bool IsSeparator() const { return Caption == "-"; }
    TMenuItem& Add(TMenuItem& item) { Items.push_back(&item); return *this; }
    // A user choice of the item.
    void UserClick() { if (Enabled && !IsSeparator()) if (auto h = OnClick) h(this); }
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner = nullptr) : TComponent(owner) {}
    const char* ClassName() const override { return "TMainMenu"; }
    std::vector<TMenuItem*> Items;  // the menu bar's titles (not owned)
    TMainMenu& Add(TMenuItem& item) { Items.push_back(&item); return *this; }
};

// Receives the application's events; registers itself with the application object.
class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner = nullptr);
    ~TApplicationEvents() override;
    const char* ClassName() const override { return "TApplicationEvents"; }
    TShowHintEvent OnShowHint;
};

}  // namespace ui
