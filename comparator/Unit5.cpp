// TFormHelp: fixed texts, and the pictures of the buttons beside their legend lines.
#include "comparator/Unit5.h"

#include "comparator/DialogForms.h"
#include "comparator/Glyphs.h"

using namespace ui;

TFormHelp* FormHelp = nullptr;

namespace {

// A button's 16-pixel picture (the first one of a glyph that holds several) in a 17 × 17
// frame, transparent along its right and bottom edges.
TBitmap LegendPicture(const TBitmap& glyph) {
    // Copies a Height × Height square, cut at 17 pixels, so a 32 × 16 glyph holding two pictures
    // gives its left 16 × 16. Row 16 and column 16 of the frame keep the all-zero starting value.
    constexpr int size = 17;
    TBitmap bmp{size, size, std::vector<std::uint32_t>(size * size, 0x00000000)};
    for (int y = 0; y < glyph.Height && y < size; ++y)
        for (int x = 0; x < glyph.Height && x < size; ++x)
            bmp.Pixels[std::size_t(y) * size + std::size_t(x)] =
                glyph.Pixels[std::size_t(y) * std::size_t(glyph.Width) + std::size_t(x)];
    return bmp;
}

// Turns a memo into fixed, borderless text on the dialog's face colour; the lines are moved in.
void SetupMemo(TMemo& memo, int left, int top, int width, int height, std::vector<String> lines) {
    memo.SetBounds(left, top, width, height);
    memo.ReadOnly = true;
    memo.BorderStyleSingle = false;
    memo.SetColor(clBtnFace);
    memo.SetLines(std::move(lines));
}

}  // namespace

// Builds the help box: the long text on top, then a legend of five button pictures in two columns,
// with their captions in two memos beside them.
TFormHelp::TFormHelp(TComponent* owner) : TForm(owner) {
    Name = "FormHelp";
    SetupDialogForm(*this, "Помощь", 452, 413);

    // Memo1 takes the whole width and the top 297 pixels. The padded and empty lines at its end
    // sit above the legend, which starts at 312.
    SetupMemo(Memo1, 0, 0, 452, 297, {
        "        Программа \" DOVETTA \" представляет собой шестнадцатеричный редактор",
        "файлов, который позволяет просматривать, сравнивать и редактировать",
        "одновременно два файла. Любой файл программа рассматривает как массив",
        "байтов, начиная с адреса 0. Размер каждого из обрабатываемых файлов не",
        "должен превышать 2Гб.",
        "        Окно, открывающееся при запуске программы, разделено на три",
        "основных поля: поле просмотра файла \"A\", поле просмотра файла \"B\" и",
        "расположенное слева от них поле найденных несовпадений. Оба поля",
        "просмотра перемещаются по файлам совместно, а несовпадающие байты в",
        "них выделяются инверсным цветом. Двойной щелчок левой кнопкой мыши по",
        "нужной ячейке поля несовпадений выполняет переход к этому несовпадению.",
        "Таблицу несовпадений можно записать на диск, но только в том случае,",
        "если она не превышает 100000 адресов.",
        "        Редактирование файлов производится в полях просмотра после нажатия",
        "клавиши на выбранной ячейке; в ячейку можно вводить только",
        "шестнадцатеричные цифры. Сохранение изменений выполняется кнопкой",
        "\"СОХРАНИТЬ ФАЙЛ\". Для записи на диск части файла необходимо выделить",
        "нужный фрагмент, удерживая нажатой клавишу \" SHIFT \" вместе с клавишей",
        "стрелки вверх или вниз, а затем нажать кнопку",
        "СОХРАНИТЬ ФРАГМЕНТ.",
        String(22, ' '),
        String(28, ' ') + "Назначение кнопок быстрого доступа.",
        "",
        "",
        "",
        " ",
    });
    Memo1.WordWrap = true;

    struct Picture {
        TImage& image;
        int left, top;
        TBitmap glyph;
    };
    // Pictures stand 24 pixels apart: three at x = 8 (open, save, find) and two at x = 216 (go to,
    // save selection). Each caption memo sits 24 pixels to the right of its column.
    Picture pictures[] = {
        {Image1, 8, 312, OpenGlyph()},   {Image2, 8, 336, SaveGlyph()},
        {Image3, 8, 360, FindGlyph()},   {Image4, 216, 312, GotoGlyph()},
        {Image5, 216, 336, SaveSelectGlyph()},
    };
    // Each picture gets a 17 × 17 frame, the size LegendPicture returns.
    for (Picture& p : pictures) {
        p.image.SetBounds(p.left, p.top, 17, 17);
        p.image.Picture = LegendPicture(p.glyph);
    }

    // Captions alternate with empty lines, one caption for each picture row; the find caption
    // spans two lines.
    SetupMemo(Memo2, 32, 312, 177, 89,
              {"Открыть файл", "", "Сохранить файл", "", "Найти строку  данных ( до ", "восьми байт)", "", ""});
    // Memo2 keeps its lines as given instead of wrapping them.
    Memo2.WordWrap = false;
    SetupMemo(Memo3, 240, 312, 177, 89, {"Переход на указанный адрес", "", "Сохранить выделенный ", "фрагмент"});
}
