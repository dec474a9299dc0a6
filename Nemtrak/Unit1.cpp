// TForm1: the window's controls, their fonts, places, tab order and event bindings, and
// the program's start-up.
#include "Nemtrak/Unit1.h"

using namespace ui;

// Null until Application->CreateForm in RunNemtrak creates the form and stores it here.
TForm1* Form1 = nullptr;

namespace {

// The fixed-pitch font of the dump lists and the line fields: its texts are raw bytes of
// code page 866.
TFont TerminalFont(TColor color = clWindowText) {
    TFont f;
    f.Name = "Terminal";
    f.Charset = OEM_CHARSET;
    f.Height = -16;
    f.Color = color;
    return f;
}

// Tab orders count among the controls of one parent, so the four controls on Panel1 use 0..3 again
// alongside the form's own 0..13.
template <class C>
void Place(C& control, const char* name, int left, int top, int width, int height, int tabOrder) {
    control.Name = name;
    control.SetBounds(left, top, width, height);
    control.TabOrder = tabOrder;
}

// Only the position and caption are set; labels take no size or tab order here.
void PlaceLabel(TLabel& label, const char* name, int left, int top, const char* caption) {
    label.Name = name;
    label.SetLeft(left);
    label.SetTop(top);
    label.SetCaption(caption);
}

}  // namespace

// Members are built in declaration order, and Panel1 is declared before TrackBar1..Button5, so
// &Panel1 names a panel that already exists when they receive it.
TForm1::TForm1(TComponent* owner)
    : TForm(owner),
      Edit3(this), Edit4(this), Edit5(this), CheckBox1(this), Button6(this), CheckBox2(this),
      Button1(this), Button2(this), Button3(this), Panel1(this),
      TrackBar1(&Panel1), TrackBar2(&Panel1), Label3(&Panel1), Label4(&Panel1),
      Button4(&Panel1), Button5(&Panel1),
      ProgressBar1(this), Label1(this), ProgressBar2(this), Label2(this),
      ListBox1(this), ListBox2(this), OpenDialog1(this) {
    Name = "Form1";
    SetCaption("Nemtrak V1.1");
    BorderStyle = TFormBorderStyle::bsSingle;
    BorderIcons = biSystemMenu | biMinimize;
    SetColor(clBtnFace);
    // The client area just holds the two lists: 402 + 400 = 802 wide, and 84 + 333 = 417 high.
    SetClientWidth(803);
    SetClientHeight(417);
    SetLeft(134);
    SetTop(130);

    // The three line fields stacked at the left edge show their characters in the same
    // columns.
    Place(Edit3, "Edit3", 0, 0, 350, 20, 3);
    Edit3.ReadOnly = true;
    Edit3.SetFont(TerminalFont());

    Place(Edit4, "Edit4", 0, 20, 350, 20, 4);
    Edit4.ReadOnly = true;
    Edit4.AutoSelect = false;
    Edit4.AutoSize = false;
    Edit4.SetFont(TerminalFont());

    // Tab order 6 follows CheckBox1 at 5, which sits beside Edit3 and Edit4.
    Place(Edit5, "Edit5", 0, 40, 350, 20, 6);
    // Edit5 is the marker line under the two line windows, in red.
    Edit5.SetFont(TerminalFont(clRed));

    Place(CheckBox1, "CheckBox1", 352, 1, 41, 17, 5);
    CheckBox1.SetCaption("OK");

    Place(Button6, "Button6", 352, 20, 49, 20, 11);
    Button6.SetCaption("Apply");
    // It stays disabled until Edit4's change notification enables it.
    Button6.SetEnabled(false);

    Place(CheckBox2, "CheckBox2", 352, 42, 49, 17, 7);
    CheckBox2.SetCaption("Sound");
    // Checked matches SoundOn's initial true; CheckBox2Click is bound only later, so this sets no
    // state.
    CheckBox2.SetChecked(true);

    Place(Button1, "Button1", 420, 6, 45, 25, 0);
    Button1.SetCaption("Open");
    Place(Button2, "Button2", 420, 32, 45, 25, 8);
    Button2.SetCaption(">Copy>");
    Place(Button3, "Button3", 464, 32, 45, 25, 9);
    Button3.SetCaption("Undo");

    Place(Panel1, "Panel1", 514, 1, 282, 62, 10);
    Place(TrackBar1, "TrackBar1", 3, 8, 201, 17, 2);
    TrackBar1.SetMin(0);
    // The range 0..15 covers the byte positions of a 16-byte line; the captions "1" and "16" match
    // positions 0 and 15 counted from 1.
    TrackBar1.SetMax(15);
    TrackBar1.SetPosition(0);
    TrackBar1.ThumbLength = 10;
    Place(TrackBar2, "TrackBar2", 3, 32, 201, 25, 3);
    TrackBar2.SetMin(0);
    TrackBar2.SetMax(15);
    TrackBar2.SetPosition(15);
    TrackBar2.ThumbLength = 10;
    TrackBar2.TicksAbove = true;
    PlaceLabel(Label3, "Label3", 208, 10, "1");
    PlaceLabel(Label4, "Label4", 208, 38, "16");
    Place(Button4, "Button4", 230, 8, 45, 25, 1);
    Button4.SetCaption("CopyS");
    Place(Button5, "Button5", 230, 32, 45, 25, 0);
    Button5.SetCaption("UndoS");

    // ShowVorn sets the maximum to the file's size and the position to the bytes read so far.
    Place(ProgressBar1, "ProgressBar1", 0, 65, 257, 16, 12);
    ProgressBar1.Smooth = true;
    ProgressBar1.Step = 1;
    PlaceLabel(Label1, "Label1", 264, 67, "Источник");
    Place(ProgressBar2, "ProgressBar2", 402, 65, 257, 16, 13);
    ProgressBar2.Smooth = true;
    ProgressBar2.Step = 1;
    PlaceLabel(Label2, "Label2", 664, 67, "Подопытный");

    // Both lists use the fixed-pitch font at equal item heights, so line i of each stands level
    // with line i of the other.
    Place(ListBox1, "ListBox1", 0, 84, 400, 333, 1);
    ListBox1.SetFont(TerminalFont(clBlack));
    ListBox1.ItemHeight = 12;
    Place(ListBox2, "ListBox2", 402, 84, 400, 333, 2);
    ListBox2.SetFont(TerminalFont());
    ListBox2.ItemHeight = 12;

    OpenDialog1.Name = "OpenDialog1";
    // Six description and pattern pairs; FilterIndex 1 picks the first one, "*.bin".
    OpenDialog1.Filter = "bin|*.bin|e2p|*.e2p|hex|*.hex|rom|*.rom|eep|*.eep|AnyFile|*.*";
    OpenDialog1.FilterIndex = 1;

    // Handlers are bound once the initial state stands, so that setting it raised none.
    Edit4.OnChange = Bind(this, &TForm1::Edit4Change);
    Edit4.OnKeyDown = Bind(this, &TForm1::Edit4KeyDown);
    Edit4.OnKeyPress = Bind(this, &TForm1::Edit4KeyPress);
    Edit4.OnKeyUp = Bind(this, &TForm1::Edit4KeyUp);
    Button6.OnClick = Bind(this, &TForm1::Button6Click);
    CheckBox2.OnClick = Bind(this, &TForm1::CheckBox2Click);
    Button1.OnClick = Bind(this, &TForm1::Button1Click);
    Button2.OnClick = Bind(this, &TForm1::Button2Click);
    Button3.OnClick = Bind(this, &TForm1::Button3Click);
    TrackBar1.OnChange = Bind(this, &TForm1::TrackBar1Change);
    TrackBar2.OnChange = Bind(this, &TForm1::TrackBar2Change);
    Button4.OnClick = Bind(this, &TForm1::Button4Click);
    Button5.OnClick = Bind(this, &TForm1::Button5Click);
    ListBox1.OnClick = Bind(this, &TForm1::ListBox1Click);
}

// Returns 0 whether the loop ended normally or Guard caught an error.
int RunNemtrak() {
    // Whatever escapes start-up or the loop is shown in the error box, then the program ends.
    Application->Guard([] {
        Application->Initialize();
        // No title is set: error boxes are captioned with the executable's name.
        Application->CreateForm(Form1);
        // Returns when the message loop ends, that is, when the main form closes.
        Application->Run();
    });
    return 0;
}
