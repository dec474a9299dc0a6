// TFormGoto: the field's validation with its messages, and the move of both views.
#include "comparator/Unit3.h"

#include "comparator/Unit1.h"
#include "ui/SysUtils.h"

using namespace ui;

GotoUnitState GotoState;
TFormGoto* FormGoto = nullptr;

TFormGoto::TFormGoto(TComponent* owner, TFormMain& mainWindow)
    : THexEntryDialog(owner, mainWindow, HexEntryLook{"Введите адрес", 162, 91, 30, 99, 8, 39, 83, "ОК"}) {
    Name = "FormGoto";
    Edit1.OnChange = Bind(this, &TFormGoto::Edit1Change);
    Edit1.OnKeyDown = Bind(this, &TFormGoto::Edit1KeyDown);
    Button1.OnClick = Bind(this, &TFormGoto::Button1Click);

    // If both flags are 1, B's size wins because it is read last. If neither is 1, GotoLimit keeps
    // the limit of an earlier dialog. Clearing the flags means the next dialog needs them set
    // again.
    if (mainWindow.A.GotoFor == 1) GotoState.GotoLimit = mainWindow.A.Size;
    if (mainWindow.B.GotoFor == 1) GotoState.GotoLimit = mainWindow.B.Size;
    mainWindow.A.GotoFor = 0;
    mainWindow.B.GotoFor = 0;
}

void TFormGoto::Edit1Change(TObject*) {
    GotoUnitState& s = GotoState;
    if (!Edit1.Text().empty()) {
        s.GotoText = Edit1.Text();
        s.GotoTextLen = static_cast<std::int32_t>(s.GotoText.size());
        // Taking a character back runs this handler again for the shorter text, which
        // leaves GotoTextLen at most at i: the bound is read anew on every pass.
        for (std::int32_t i = 1; i <= s.GotoTextLen && std::size_t(i) <= s.GotoText.size(); ++i) {
            // A bad character anywhere cuts off only the last character: typing "1G" shows the
            // message and leaves "1".
            if (IsHexDigit(s.GotoText[std::size_t(i - 1)])) continue;
            Application->MessageBox("Необходимо ввести шестнадцатеричный код", "Ошибка", MB_OK | MB_ICONERROR);
            Edit1.SetText(s.GotoText.substr(0, std::size_t(s.GotoTextLen - 1)));
        }
    }
    const String& text = Edit1.Text();
    // An empty field converts as "00", so GotoAddr becomes 0. The "0X" prefix makes StrToInt read
    // the digits as hexadecimal.
    s.GotoText = text.empty() ? String("00") : text;
    if (s.GotoText.compare(0, 2, "0X") != 0) s.GotoText = "0X" + s.GotoText;
    s.GotoAddr = static_cast<std::uint32_t>(StrToInt(s.GotoText));

    // With a GotoLimit of 0x1000 the largest address is 0xFFF. Typing 1000 shows the message and
    // sets "000FFF", which its own change event then validates. A limit of 0 allows only address
    // 0.
    const std::uint32_t largest = s.GotoLimit > 0 ? std::uint32_t(s.GotoLimit - 1) : 0;
    if (s.GotoAddr <= largest) return;
    Application->MessageBox("Адрес превышает допустимое значение", "Ошибка", MB_OK | MB_ICONERROR);
    Edit1.SetText(IntToHex(largest, 6));
}

void TFormGoto::Edit1KeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) GotoAddress();
}

void TFormGoto::Button1Click(TObject*) { GotoAddress(); }

void GotoAddress() {
    // Works on FormGoto, the dialog created last, and takes the address saved by the last change
    // event rather than reading the field.
    TFormGoto& dialog = *FormGoto;
    if (dialog.Edit1.Text().empty()) return;
    const std::uint32_t addr = GotoState.GotoAddr;
    // Splits the address into row start and column: address 0x1234 gives top 0x1230, col 4, scroll
    // position 0x123 and cell 5.
    const auto top = static_cast<std::int32_t>(addr & ~std::uint32_t(15));
    const auto col = static_cast<int>(addr - std::uint32_t(top));
    TFormMain& main = dialog.MainWindow;
    const bool loaded = main.LoadOpenViews(top);
    main.ScrollBar1.SetPosition(loaded ? top / 16 : 0);
    main.SelectTopRowCell(col + 1);
    dialog.Close();
}
