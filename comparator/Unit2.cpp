// TAboutBox: fixed texts and the program's picture.
#include "comparator/Unit2.h"

#include <cmath>

#include "comparator/DialogForms.h"

using namespace ui;

TAboutBox* AboutBox = nullptr;

// Draws a disc from each pixel's distance to the centre. The rim, the sheen face, the hub edge,
// the hub and the hole edge are each a ring of radii. Pixels beyond 15.5 or within 1.5 keep the
// all-zero starting value. That includes the four corners, whose distance is about 21.9.
TBitmap ProgramPicture() {
    constexpr int size = 32;
    TBitmap bmp{size, size, std::vector<std::uint32_t>(size * size, 0x00000000)};
    // c = 15.5 puts the centre between the four middle pixels, so no pixel has a dx or dy of 0 and
    // the rings come out symmetric.
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
            std::uint32_t p = 0x00000000;
            if (r <= 15.5 && r > 14.5) p = 0xFF404040;                 // rim
            else if (r <= 14.5 && r > 6.0) {
                // The silver face with a coloured sheen that turns with the angle.
                const double a = std::atan2(dy, dx);
                // atan2 gives -π to π. Shifted by π and cut into eighths, it gives bands 0 to 7,
                // and % 8 folds the value 8 from a = π onto band 0. For x = 25, y = 15: dx = 9.5,
                // dy = -0.5, a ≈ -0.053, (a + π)/(π/4) ≈ 3.93, so band 3.
                const int band = static_cast<int>(std::floor((a + M_PI) / (M_PI / 4))) % 8;
                static const std::uint32_t sheen[8] = {0xFFC0C0C0, 0xFFE0E0FF, 0xFFFFFFFF, 0xFFC0E0FF,
                                                       0xFFC0C0C0, 0xFFFFE0C0, 0xFFFFFFFF, 0xFFE0FFE0};
                p = sheen[band];
            } else if (r <= 6.0 && r > 5.0) p = 0xFF808080;            // edge of the hub
            else if (r <= 5.0 && r > 2.5) p = 0xFFE8E8E8;              // hub
            else if (r <= 2.5 && r > 1.5) p = 0xFF404040;              // edge of the hole
            bmp.Pixels[std::size_t(y) * size + std::size_t(x)] = p;
        }
    return bmp;
}

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner) {
    Name = "AboutBox";
    SetupDialogForm(*this, "О программе \"Dovetta\"", 298, 213);

    Panel1.SetBounds(8, 8, 281, 161);
    Panel1.BevelRaised = false;
    Panel1.BevelInner = TPanel::TBevel::bvRaised;
    ProgramIcon.SetBounds(8, 8, 65, 65);
    ProgramIcon.Picture = ProgramPicture();
    ProgramIcon.Stretch = true;

    struct Line {
        TLabel& label;
        const char* name;
        int left, top;
        const char* caption;
    };
    const Line lines[] = {
        {Label2, "Label2", 88, 8, "Brakkel"},
        {ProductName, "ProductName", 88, 24, "Разработано для WIN32"},
        {Version, "Version", 88, 56, "Версия 2.20     700416 байт"},
        {Label1, "Label1", 40, 80, "Шестнадцатеричный редактор файлов"},
        {Comments, "Comments", 65, 104, "Техническая поддержка :"},
        {Label3, "Label3", 72, 124, "E-mail : support@brakkel.example"},
    };
    for (const Line& l : lines) {
        l.label.Name = l.name;
        l.label.SetBounds(l.left, l.top, 0, 0);
        l.label.SetCaption(l.caption);
    }

    OKButton.SetBounds(111, 180, 75, 25);
    OKButton.SetCaption("OK");
    OKButton.Default = true;
    OKButton.ModalResult = mrOk;
    OKButton.OnClick = Bind(this, &TAboutBox::OKButtonClick);
}

// Closes the box through the global pointer, which names the box created last rather than the one
// whose button was pressed.
void TAboutBox::OKButtonClick(TObject*) { AboutBox->Close(); }
