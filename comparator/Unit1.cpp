// TFormMain: the window's controls with their fixed properties and the binding of every
// event to its handler.
#include "comparator/Unit1.h"

#include <sys/stat.h>

#include <cerrno>

#include "comparator/Glyphs.h"
#include "ui/SysUtils.h"

using namespace ui;

TFormMain* FormMain = nullptr;

FileSide::FileSide(char letter, TStringGrid& grid, TEdit& nameField)
    : Letter(letter), Grid(grid), NameField(nameField),
      Buffer(std::make_unique<std::uint8_t[]>(PieceBufferSize)) {}

std::size_t FileSide::ReadAt(std::int64_t offset, std::uint8_t* to, std::size_t n) {
    std::size_t got = 0;
    // Flushing a stream that reads discards its read-ahead and makes the next seek go to
    // the file; a seek alone would serve bytes the buffer kept from an earlier read.
    if (Stream && std::fflush(Stream) == 0 && fseeko(Stream, offset, SEEK_SET) == 0) {
        got = std::fread(to, 1, n, Stream);
        if (got < n) clearerr(Stream);  // an early end or an error ends this read only
    }
    // Fewer bytes than Size promises: the file may have become shorter since it was opened.
    if (got < n && offset + std::int64_t(got) < Size) {
        const int error = errno;
        CheckLength();
        errno = error;
    }
    return got;
}

int FileSide::ReadByteAt(std::int64_t offset) {
    std::uint8_t byte = 0;
    errno = 0;
    return ReadAt(offset, &byte, 1) == 1 ? byte : -1;
}

std::int64_t FileSide::CheckLength() {
    struct stat st {};
    if (!IsOpen() || !Stream || fstat(fileno(Stream), &st) != 0) return Size;
    if (st.st_size < Size) Shortened = true;
    return st.st_size;
}

std::int32_t HexValue(const String& text) { return StrToInt("0X" + text); }

TFormMain::TFormMain(TComponent* owner)
    : TForm(owner), MismatchWindow(std::make_unique<MismatchRecord[]>(WindowCapacity)) {
    A.Other = &B;
    B.Other = &A;
    BuildWindow();
    BindEvents();
    ApplyLayout();
}

TFormMain::~TFormMain() {
    // The streams stay open while the program runs; the end of the process (or of the
    // window, in tests) closes them and writes out what their buffers still hold.
    for (FileSide* side : {&A, &B})
        if (side->Stream) std::fclose(side->Stream);
}

namespace {

// The properties the window's grids share, with the ones in which they differ.
void SetupGrid(TStringGrid& g, int colCount, int rowCount, int defaultColWidth, int col0Width,
               TGridOptions options) {
    g.SetColCount(colCount);
    g.SetRowCount(rowCount);
    g.FixedCols = 1;
    g.FixedRows = 1;
    g.SetDefaultColWidth(defaultColWidth);
    g.SetColWidths(0, col0Width);
    g.DefaultRowHeight = 16;
    g.Options = options;
    g.ScrollBars = false;
    g.SetColor(clBtnFace);
}

// A view of a file: the address column and 16 byte columns.
void SetupView(TStringGrid& g) {
    SetupGrid(g, 17, 10, 20, 67,
              goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                  goDrawFocusSelected | goEditing | goTabs);
}

void SetupButton(TSpeedButton& b, int left, int top, const char* hint, TBitmap glyph,
                 int numGlyphs = 1) {
    b.SetBounds(left, top, 23, 22);
    b.SetHint(hint);
    b.Glyph = std::move(glyph);
    b.NumGlyphs = numGlyphs;
}

}  // namespace

void TFormMain::BuildWindow() {
    Name = "FormMain";
    SetCaption("Dovetta v2.20");
    BorderStyle = TFormBorderStyle::bsSingle;
    BorderIcons = biSystemMenu | biMinimize;
    SetBounds(Left(), Top(), 625, 450);
    MinWidth = 625;
    MaxWidth = 625;
    WindowState = TWindowState::wsMaximized;
    Position = TPosition::poScreenCenter;
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Color = clWindowText;
    SetFont(font);
    SetColor(clBtnFace);
    FormShowHint = true;
    Menu = &MainMenu1;

    Panel1.SetBounds(0, 1, 617, 2);
    ProgressBar1.SetBounds(8, 16, 137, 16);
    ProgressBar1.SetMin(0);
    ProgressBar1.SetMax(1000);
    ProgressBar1.Smooth = true;
    Label1.SetBounds(8, 40, 0, 0);
    Label1.SetCaption("Несовп:");
    Label2.SetBounds(55, 40, 0, 0);
    Label2.SetCaption("0");

    SetupButton(SBsaveNesov, 8, 57, "Сохранить таблицу несовпадений", SaveGlyph());

    SetupGrid(StringGrid3, 3, 19, 24, 66,
              goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                  goDrawFocusSelected);
    StringGrid3.SetBounds(0, 85, 121, TableHeight);

    ScrollBar2.Kind = TScrollBarKind::sbVertical;
    ScrollBar2.PageSize = 0;
    ScrollBar2.SetBounds(126, 85, 16, TableHeight);

    Label3.SetBounds(152, 4, 0, 0);
    Label3.SetCaption("файл \"A\" -");
    for (TEdit* e : {&Edit1, &Edit2}) {
        e->ReadOnly = true;
        e->BorderStyleSingle = false;
        e->AutoSize = false;
    }
    Edit1.SetBounds(205, 4, 383, 14);

    SetupButton(SBopenA, 152, 24, "Открыть файл \"A\"", OpenGlyph());
    SetupButton(SBsaveA, 152, 48, "Сохранить файл \"A\"", SaveGlyph());
    SetupButton(SBfindA, 152, 72, "Найти последовательность", FindGlyph());
    SetupButton(SBgotoA, 152, 96, "Переход по адресу...", GotoGlyph(), 2);
    SetupButton(SBsaveSelectA, 152, 120, "Сохранить выделенный фрагмент", SaveSelectGlyph());

    SetupView(StringGrid1);
    StringGrid1.SetBounds(180, 24, 408, ViewHeight);
    ScrollBar1.Kind = TScrollBarKind::sbVertical;
    ScrollBar1.PageSize = 0;
    ScrollBar1.SetBounds(593, 24, 16, GridBTop + ViewHeight - 24);

    Label4.SetBounds(152, GridBTop - 20, 0, 0);
    Label4.SetCaption("файл \"B\" -");
    Edit2.SetBounds(205, GridBTop - 20, 383, 14);
    SetupButton(SBopenB, 152, GridBTop, "Открыть файл \"B\"", OpenGlyph());
    SetupButton(SBsaveB, 152, GridBTop + 24, "Сохранить файл \"B\"", SaveGlyph());
    SetupButton(SBfindB, 152, GridBTop + 48, "Найти последовательность", FindGlyph());
    SetupButton(SBgotoB, 152, GridBTop + 72, "Переход по адресу...", GotoGlyph(), 2);
    SetupButton(SBsaveSelectB, 152, GridBTop + 96, "Сохранить выделенный фрагмент",
                SaveSelectGlyph());
    SetupView(StringGrid2);
    StringGrid2.SetBounds(180, GridBTop, 408, ViewHeight);

    // Tab order.
    TWinControl* order[] = {&StringGrid1, &ScrollBar1, &StringGrid2, &StringGrid3, &ScrollBar2,
                            &Panel1,      &ProgressBar1, &Edit1,     &Edit2};
    for (int i = 0; i < 9; ++i) order[i]->TabOrder = i;

    OpenDialog1.Filter = "все файлы|*.*";
    OpenDialog1.Options = ofHideReadOnly | ofEnableSizing;
    SaveDialog1.Filter = "";
    SaveDialog1.Options =
        ofOverwritePrompt | ofCreatePrompt | ofFileMustExist | ofHideReadOnly | ofEnableSizing;

    MenuFile_A.Caption = "Файл \"A\"";
    MenuOpenFile_A.Caption = "Открыть файл";
    MenuSave_A.Caption = "Сохранить...";
    MenuSave_A_as.Caption = "Сохранить как ...";
    N1.Caption = "-";
    N2.Caption = "Выход";
    MenuFile_A.Add(MenuOpenFile_A).Add(MenuSave_A).Add(MenuSave_A_as).Add(N1).Add(N2);
    MenuFile1.Caption = "Файл \"B\"";
    MenuOpenFile_B.Caption = "Открыть файл";
    MenuSave_B.Caption = "Сохранить...";
    MenuSave_B_as.Caption = "Сохранить как...";
    MenuLine2.Caption = "-";
    MenuExit.Caption = "Выход";
    MenuFile1.Add(MenuOpenFile_B).Add(MenuSave_B).Add(MenuSave_B_as).Add(MenuLine2).Add(MenuExit);
    MenuAbout1.Caption = "O программе";  // Latin O
    MenuHelp.Caption = "Помощь";
    MenuLine3.Caption = "-";
    MenuAbout2.Caption = "О программе";  // Cyrillic О
    MenuAbout1.Add(MenuHelp).Add(MenuLine3).Add(MenuAbout2);
    MainMenu1.Add(MenuFile_A).Add(MenuFile1).Add(MenuAbout1);
}

namespace {

// What a handler's own out-parameters say when the pair is compared again after it: the key
// no longer moves the grid, whose rows are loaded anew.
void BeforeComparingAgain(TObject*, Word& Key, TShiftState) { Key = 0; }
template <class... Args>
void BeforeComparingAgain(const Args&...) {}

// Whether the pair is compared again as soon as the handler has returned, inside the event:
// a scroll bar does nothing after its scroll handler but take the position the handler left,
// which then becomes the one the comparison gave it, and the steps of a drag that follow
// move over the files as they now are. Every other control may go on with work of its own
// after its handler (the grid moves its current cell or opens its editor on the cell it
// chose): there the comparison waits until the event has been handled.
bool ComparedAtOnce(TObject*, TScrollCode, int&) { return true; }
template <class... Args>
bool ComparedAtOnce(const Args&...) { return false; }

void AfterComparedAgain(TObject* Sender, TScrollCode, int& ScrollPos) {
    if (const auto* bar = dynamic_cast<const TScrollBar*>(Sender)) ScrollPos = bar->Position();
}
template <class... Args>
void AfterComparedAgain(const Args&...) {}

}  // namespace

struct TFormMain::HandlerDepth {
    int& Count;
    explicit HandlerDepth(int& count) : Count(++count) {}
    ~HandlerDepth() { --Count; }
    HandlerDepth(const HandlerDepth&) = delete;
    HandlerDepth& operator=(const HandlerDepth&) = delete;
};

template <class... Args>
auto TFormMain::Handler(void (TFormMain::*method)(Args...)) {
    return [this, method](Args... args) {
        {
            const HandlerDepth depth(handlerDepth_);
            (this->*method)(args...);
        }
        // Only once nothing else is under way: no scan, walk or commit goes on afterwards
        // with what the comparison replaced.
        if (handlerDepth_ != 0 || !(A.Shortened || B.Shortened)) return;
        BeforeComparingAgain(args...);
        if (!ComparedAtOnce(args...)) {
            CompareAgainAfterTheEvent();
            return;
        }
        const HandlerDepth depth(handlerDepth_);
        CompareAgainIfShortened();
        AfterComparedAgain(args...);
    };
}

void TFormMain::CompareAgainAfterTheEvent() {
    if (compareAsked_) return;
    compareAsked_ = true;
    // At once when no event is being handled (the handler was called directly).
    Application->AfterEvent([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;  // the window is gone
        compareAsked_ = false;
        const HandlerDepth depth(handlerDepth_);
        CompareAgainIfShortened();
    });
}

void TFormMain::BindEvents() {
    // The draw-cell and hint handlers read no file and may run while a window paints: they
    // are bound plainly.
    OnResize = Handler(&TFormMain::FormResize);

    SBopenA.OnClick = Handler(&TFormMain::SBopenAClick);
    SBsaveA.OnClick = Handler(&TFormMain::SBsaveAClick);
    SBfindA.OnClick = Handler(&TFormMain::SBfindAClick);
    SBgotoA.OnClick = Handler(&TFormMain::SBgotoAClick);
    SBsaveSelectA.OnClick = Handler(&TFormMain::SBsaveSelectAClick);
    SBopenB.OnClick = Handler(&TFormMain::SBopenBClick);
    SBsaveB.OnClick = Handler(&TFormMain::SBsaveBClick);
    SBfindB.OnClick = Handler(&TFormMain::SBfindBClick);
    SBgotoB.OnClick = Handler(&TFormMain::SBgotoBClick);
    SBsaveSelectB.OnClick = Handler(&TFormMain::SBsaveSelectBClick);
    SBsaveNesov.OnClick = Handler(&TFormMain::SBsaveNesovClick);

    StringGrid1.OnKeyDown = Handler(&TFormMain::StringGrid1KeyDown);
    StringGrid1.OnKeyUp = Handler(&TFormMain::StringGrid1KeyUp);
    StringGrid1.OnKeyPress = Handler(&TFormMain::StringGrid1KeyPress);
    StringGrid1.OnEnter = Handler(&TFormMain::StringGrid1Enter);
    StringGrid1.OnDrawCell = Bind(this, &TFormMain::StringGrid1DrawCell);
    StringGrid1.OnClick = Handler(&TFormMain::StringGrid1Click);
    StringGrid1.OnExit = Handler(&TFormMain::StringGrid1Exit);
    StringGrid1.OnGetEditMask = Handler(&TFormMain::StringGrid1GetEditMask);
    StringGrid1.OnGetEditText = Handler(&TFormMain::StringGrid1GetEditText);
    StringGrid1.OnSetEditText = Handler(&TFormMain::StringGrid1SetEditText);
    StringGrid1.OnSelectCell = Handler(&TFormMain::StringGrid1SelectCell);

    StringGrid2.OnKeyDown = Handler(&TFormMain::StringGrid2KeyDown);
    StringGrid2.OnKeyUp = Handler(&TFormMain::StringGrid2KeyUp);
    StringGrid2.OnKeyPress = Handler(&TFormMain::StringGrid2KeyPress);
    StringGrid2.OnEnter = Handler(&TFormMain::StringGrid2Enter);
    StringGrid2.OnDrawCell = Bind(this, &TFormMain::StringGrid2DrawCell);
    StringGrid2.OnClick = Handler(&TFormMain::StringGrid2Click);
    StringGrid2.OnExit = Handler(&TFormMain::StringGrid2Exit);
    StringGrid2.OnGetEditMask = Handler(&TFormMain::StringGrid2GetEditMask);
    StringGrid2.OnGetEditText = Handler(&TFormMain::StringGrid2GetEditText);
    StringGrid2.OnSetEditText = Handler(&TFormMain::StringGrid2SetEditText);
    StringGrid2.OnSelectCell = Handler(&TFormMain::StringGrid2SelectCell);

    StringGrid3.OnKeyDown = Handler(&TFormMain::StringGrid3KeyDown);
    StringGrid3.OnEnter = Handler(&TFormMain::StringGrid3Enter);
    StringGrid3.OnExit = Handler(&TFormMain::StringGrid3Exit);
    StringGrid3.OnClick = Handler(&TFormMain::StringGrid3Click);
    StringGrid3.OnMouseUp = Handler(&TFormMain::StringGrid3MouseUp);
    StringGrid3.OnDblClick = Handler(&TFormMain::StringGrid3DblClick);

    ScrollBar1.OnEnter = Handler(&TFormMain::ScrollBar1Enter);
    ScrollBar1.OnScroll = Handler(&TFormMain::ScrollBar1Scroll);
    ScrollBar2.OnEnter = Handler(&TFormMain::ScrollBar2Enter);
    ScrollBar2.OnScroll = Handler(&TFormMain::ScrollBar2Scroll);

    OpenDialog1.OnCanClose = Handler(&TFormMain::OpenDialog1CanClose);
    OpenDialog1.OnClose = Handler(&TFormMain::OpenDialog1Close);
    SaveDialog1.OnCanClose = Handler(&TFormMain::SaveDialog1CanClose);
    ApplicationEvents1.OnShowHint = Bind(this, &TFormMain::ApplicationEvents1ShowHint);

    MenuOpenFile_A.OnClick = Handler(&TFormMain::SBopenAClick);
    MenuSave_A.OnClick = Handler(&TFormMain::SBsaveAClick);
    MenuSave_A_as.OnClick = Handler(&TFormMain::MenuSave_A_asClick);
    N2.OnClick = Handler(&TFormMain::MenuExitClick);
    MenuOpenFile_B.OnClick = Handler(&TFormMain::SBopenBClick);
    MenuSave_B.OnClick = Handler(&TFormMain::SBsaveBClick);
    MenuSave_B_as.OnClick = Handler(&TFormMain::MenuSave_B_asClick);
    MenuExit.OnClick = Handler(&TFormMain::MenuExitClick);
    MenuHelp.OnClick = Handler(&TFormMain::MenuHelpClick);
    MenuAbout2.OnClick = Handler(&TFormMain::MenuAbout2Click);
}
