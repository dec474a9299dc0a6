// The main window: layout by screen height, placement, texts, hints, the dialogs' name
// hand-over and the two ways the program ends.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>

#include "comparator/comparator.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/comparator_fixture.h"

using namespace comparator_test;
using namespace ui;

namespace {

// Expected layout for one screen height; heights are in pixels, and rows and tableRows count data
// rows without the heading row.
struct BandCase {
    int screenHeight;
    int formHeight, gridBTop, viewHeight, tableHeight, rows, tableRows;
    int scrollBar1Height;
};

// Heights come in pairs on each side of the band edges at 480, 600 and 768, so a band that starts
// one pixel early or late fails. Within the lowest band, 479 still gets 18 table rows while 480
// gets 17, so tableHeight drops from 327 to 310.
const BandCase Bands[] = {
    {479, 450, 221, 174, 327, 9, 18, 371},  {480, 450, 221, 174, 310, 9, 17, 371},
    {599, 450, 221, 174, 310, 9, 17, 371},  {600, 555, 273, 225, 412, 12, 23, 474},
    {767, 555, 273, 225, 412, 12, 23, 474}, {768, 729, 360, 310, 582, 17, 33, 646},
    {1080, 729, 360, 310, 582, 17, 33, 646},
};

// Google Test uses this overload to name the parameter in failure messages instead of dumping the
// struct's bytes.
void PrintTo(const BandCase& b, std::ostream* os) { *os << "screen height " << b.screenHeight; }

// Builds the comparator fixture once for each BandCase from Bands.
class LayoutTest : public ComparatorTest, public ::testing::WithParamInterface<BandCase> {};

}  // namespace

TEST_P(LayoutTest, BandSetsRowsHeightsAndPlacement) {
    const BandCase& b = GetParam();
    Start(b.screenHeight);
    TFormMain& f = *form;

    // Views A and B always get the same number of rows.
    EXPECT_EQ(f.A.Rows, b.rows);
    EXPECT_EQ(f.B.Rows, b.rows);
    EXPECT_EQ(f.TableRows, b.tableRows);
    // RowCount is one more than the data rows because it includes the fixed heading row, which
    // VisibleRowCount leaves out.
    EXPECT_EQ(f.StringGrid1.RowCount(), b.rows + 1);
    EXPECT_EQ(f.StringGrid2.RowCount(), b.rows + 1);
    EXPECT_EQ(f.StringGrid3.RowCount(), b.tableRows + 1);
    // Every data row of every grid is visible.
    EXPECT_EQ(f.StringGrid1.VisibleRowCount(), b.rows);
    EXPECT_EQ(f.StringGrid3.VisibleRowCount(), b.tableRows);
    // Each row, heading included, takes 17 pixels, plus 4 for the border. For example, 12 rows
    // give 13 * 17 + 4 = 225.
    EXPECT_EQ(b.viewHeight, (b.rows + 1) * 17 + 4);
    EXPECT_EQ(b.tableHeight, (b.tableRows + 1) * 17 + 4);

    EXPECT_EQ(f.Height(), b.formHeight);
    EXPECT_EQ(f.StringGrid2.Top(), b.gridBTop);
    EXPECT_EQ(f.StringGrid1.Height(), b.viewHeight);
    EXPECT_EQ(f.StringGrid2.Height(), b.viewHeight);
    EXPECT_EQ(f.StringGrid3.Height(), b.tableHeight);
    EXPECT_EQ(f.ScrollBar2.Height(), b.tableHeight);
    // ScrollBar1 runs from view A's top at 24 to view B's bottom. For 480: 221 + 174 - 24 = 371.
    EXPECT_EQ(f.ScrollBar1.Height(), b.scrollBar1Height);

    // Fixed places, the same in every band.
    auto geometry = [](const TControl& c) {
        return std::vector<int>{c.Left(), c.Top(), c.Width(), c.Height()};
    };
    // Only the heights and view B's top depend on the band; the lefts, widths and upper tops are
    // constant.
    EXPECT_EQ(geometry(f.StringGrid1), (std::vector<int>{180, 24, 408, b.viewHeight}));
    EXPECT_EQ(geometry(f.StringGrid2), (std::vector<int>{180, b.gridBTop, 408, b.viewHeight}));
    EXPECT_EQ(geometry(f.StringGrid3), (std::vector<int>{0, 85, 121, b.tableHeight}));
    EXPECT_EQ(geometry(f.ScrollBar2), (std::vector<int>{126, 85, 16, b.tableHeight}));
    EXPECT_EQ(geometry(f.ScrollBar1), (std::vector<int>{593, 24, 16, b.scrollBar1Height}));
    EXPECT_EQ(geometry(f.ProgressBar1), (std::vector<int>{8, 16, 137, 16}));
    EXPECT_EQ(geometry(f.SBsaveNesov), (std::vector<int>{8, 57, 23, 22}));
    EXPECT_EQ(f.Label1.Top(), 40);
    EXPECT_EQ(f.Label2.Top(), 40);

    TSpeedButton* a[] = {&f.SBopenA, &f.SBsaveA, &f.SBfindA, &f.SBgotoA, &f.SBsaveSelectA};
    TSpeedButton* bb[] = {&f.SBopenB, &f.SBsaveB, &f.SBfindB, &f.SBgotoB, &f.SBsaveSelectB};
    for (int i = 0; i < 5; ++i) {
        // Each side's five buttons stack 24 pixels apart. At the 768 band, B's last button sits at
        // 360 + 4 * 24 = 456.
        EXPECT_EQ(geometry(*a[i]), (std::vector<int>{152, 24 + 24 * i, 23, 22})) << i;
        EXPECT_EQ(geometry(*bb[i]), (std::vector<int>{152, b.gridBTop + 24 * i, 23, 22})) << i;
    }

    // The name fields start after their titles and end at the right edge of view A.
    EXPECT_EQ(f.Label3.Left(), 152);
    EXPECT_EQ(f.Label3.Top(), 4);
    EXPECT_EQ(f.Label4.Left(), 152);
    // The B title sits 20 pixels above view B: 221 - 20 = 201 in the lowest band.
    EXPECT_EQ(f.Label4.Top(), b.gridBTop - 20);
    EXPECT_EQ(f.Edit1.Top(), 4);
    EXPECT_EQ(f.Edit2.Top(), b.gridBTop - 20);
    EXPECT_EQ(f.Edit1.Left(), f.Label3.Left() + f.Label3.Width() + 1);
    EXPECT_EQ(f.Edit2.Left(), f.Label4.Left() + f.Label4.Width() + 1);
    // The right edge is 180 + 408 = 588.
    const int right = f.StringGrid1.Left() + f.StringGrid1.Width();
    EXPECT_EQ(f.Edit1.Left() + f.Edit1.Width(), right);
    EXPECT_EQ(f.Edit2.Width(), f.Edit1.Width());
    EXPECT_EQ(f.Edit1.Height(), 14);
}

// The name generator turns each case into a test name such as "479", which is a valid parameter
// name because it holds only digits.
INSTANTIATE_TEST_SUITE_P(ScreenHeights, LayoutTest, ::testing::ValuesIn(Bands),
                         [](const auto& info) { return std::to_string(info.param.screenHeight); });

TEST_F(ComparatorTest, FormResizeKeepsBandHeightAndCentres) {
    struct Case {
        int width, height;
        int left, top;
    };
    // The expected place follows left = (width - 630) / 2 and top = (height - FormHeight) / 2 with
    // integer division. For 600x768: left = -30 / 2 = -15 and top = 39 / 2 = 19. The narrow screen
    // therefore gives a negative left.
    for (const Case c : {Case{600, 768, -15, 19}, Case{1024, 768, 197, 19}, Case{1024, 600, 197, 22},
                         Case{1280, 479, 325, 14}}) {
        // Start takes the height before the width.
        Start(c.height, c.width);  // showing the window resizes it
        EXPECT_EQ(form->Left(), c.left) << c.width << "x" << c.height;
        EXPECT_EQ(form->Top(), c.top) << c.width << "x" << c.height;
        EXPECT_EQ(form->Height(), form->FormHeight);
        EXPECT_EQ(form->Width(), 625);

        // A resize by the system brings the band's height back; the band is not chosen again.
        ui.SetScreen(c.width + 100, c.height);
        // Only the screen width grew, so the window is centred again on the wider screen. For
        // 1024: (1124 - 630) / 2 = 247, while the height returns from 300 to FormHeight.
        form->DoResized(625, 300);
        EXPECT_EQ(form->Height(), form->FormHeight);
        EXPECT_EQ(form->Left(), (c.width + 100 - 630) / 2);
        // The window is destroyed before the next case starts another one under its own screen
        // size.
        form.reset();
    }
}

TEST_F(ComparatorTest, WindowTextsAndStartState) {
    Start();
    TFormMain& f = *form;
    EXPECT_EQ(f.Caption(), "Dovetta v2.20");
    EXPECT_EQ(f.Label1.Caption(), "Несовп:");
    EXPECT_EQ(f.Label2.Caption(), "0");
    EXPECT_EQ(f.Label3.Caption(), "файл \"A\" -");
    EXPECT_EQ(f.Label4.Caption(), "файл \"B\" -");
    EXPECT_EQ(f.StringGrid3.Cells(1, 0), "\"A\"");
    EXPECT_EQ(f.StringGrid3.Cells(2, 0), "\"B\"");
    EXPECT_EQ(f.StringGrid3.Cells(0, 0), "");
    EXPECT_TRUE(f.Edit1.Text().empty());
    EXPECT_TRUE(f.Edit2.Text().empty());
    EXPECT_EQ(f.ProgressBar1.Max(), 1000);

    const std::pair<TSpeedButton*, const char*> hints[] = {
        {&f.SBsaveNesov, "Сохранить таблицу несовпадений"},
        {&f.SBopenA, "Открыть файл \"A\""},         {&f.SBopenB, "Открыть файл \"B\""},
        {&f.SBsaveA, "Сохранить файл \"A\""},       {&f.SBsaveB, "Сохранить файл \"B\""},
        {&f.SBfindA, "Найти последовательность"},   {&f.SBfindB, "Найти последовательность"},
        {&f.SBgotoA, "Переход по адресу..."},       {&f.SBgotoB, "Переход по адресу..."},
        {&f.SBsaveSelectA, "Сохранить выделенный фрагмент"},
        {&f.SBsaveSelectB, "Сохранить выделенный фрагмент"},
    };
    for (const auto& [button, hint] : hints) {
        // A hint shows only while hovering, so the hint text is read through the backend.
        EXPECT_EQ(ui.HoverHint(*button), std::optional<String>(hint));
        // Pictures of 16 × 16 pixels; the go-to buttons have a greyed twin beside it.
        const int glyphs = button == &f.SBgotoA || button == &f.SBgotoB ? 2 : 1;
        EXPECT_EQ(button->NumGlyphs, glyphs) << hint;
        EXPECT_EQ(button->Glyph.Width, 16 * glyphs) << hint;
        EXPECT_EQ(button->Glyph.Height, 16) << hint;
        // Pixels are counted one entry each, so a go-to button holds 16 * 16 * 2 = 512.
        EXPECT_EQ(button->Glyph.Pixels.size(), std::size_t(16 * 16 * glyphs)) << hint;
    }

    // The menu: the third title starts with a Latin O, its last item with a Cyrillic О.
    std::vector<std::vector<std::string>> menu;
    for (TMenuItem* title : f.MainMenu1.Items) {
        std::vector<std::string> captions{title->Caption};
        for (TMenuItem* item : title->Items) captions.push_back(item->Caption);
        menu.push_back(captions);
    }
    EXPECT_EQ(menu, (std::vector<std::vector<std::string>>{
                        {"Файл \"A\"", "Открыть файл", "Сохранить...", "Сохранить как ...", "-", "Выход"},
                        {"Файл \"B\"", "Открыть файл", "Сохранить...", "Сохранить как...", "-", "Выход"},
                        {"O программе", "Помощь", "-", "О программе"}}));
    // The first byte is compared with the ASCII 'O'. A Cyrillic letter is encoded in more than one
    // byte, so its first byte would not match.
    EXPECT_EQ(f.MenuAbout1.Caption[0], 'O');

    EXPECT_EQ(f.OpenDialog1.Filter, "все файлы|*.*");
    // Options are bit sets, so the equality also proves that no other flag is set.
    EXPECT_EQ(f.OpenDialog1.Options, ofHideReadOnly | ofEnableSizing);
    EXPECT_EQ(f.SaveDialog1.Options,
              ofOverwritePrompt | ofCreatePrompt | ofFileMustExist | ofHideReadOnly | ofEnableSizing);

    // Tab order.
    const TWinControl* order[] = {&f.StringGrid1, &f.ScrollBar1, &f.StringGrid2, &f.StringGrid3,
                                  &f.ScrollBar2,  &f.Panel1,     &f.ProgressBar1, &f.Edit1, &f.Edit2};
    // Each control's TabOrder must equal its index in order, from 0 to 8.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(order[i]->TabOrder, i);
}

TEST_F(ComparatorTest, LongFileNameShowsWholeAsHint) {
    Start();
    const std::string shortName = dir.Write("a.bin", "x");
    Open(Side::A, shortName);
    ASSERT_EQ(form->Edit1.Text(), shortName);
    // This precondition makes the missing hint mean "fits" rather than a name that simply measured
    // too narrow.
    ASSERT_LE(form->TextWidth(shortName), form->Edit1.ClientWidth());
    EXPECT_EQ(ui.HoverHint(form->Edit1), std::nullopt);

    // 120 letters plus ".bin" make the name wider than the field under the form's font.
    const std::string longName = dir.Write(std::string(120, 'n') + ".bin", "y");
    Open(Side::B, longName);
    ASSERT_GT(form->TextWidth(longName), form->Edit2.ClientWidth());
    EXPECT_EQ(ui.HoverHint(form->Edit2), std::optional<String>(longName));
    // Opening B leaves A's field without a hint.
    EXPECT_EQ(ui.HoverHint(form->Edit1), std::nullopt);
}

// Only a name wider than its field shows as a hint: one exactly as wide shows none.
TEST_F(ComparatorTest, NameExactlyAsWideAsItsFieldShowsNoHint) {
    Start();
    const std::string name = dir.Write("a.bin", "x");
    Open(Side::A, name);
    Open(Side::B, name);
    // A second backend whose TextWidth returns a set width, so each width can be tested against
    // the field's ClientWidth without choosing file names.
    struct MeasuredText : ui::headless::HeadlessBackend {
        int width = 0;
        int TextWidth(const TFont&, const String&) override { return width; }
    } measured;
    for (TEdit* field : {&form->Edit1, &form->Edit2}) {
        const int room = field->ClientWidth();
        // Widths one below, equal to and one above the room. With room 200, only 201 shows the
        // name.
        for (const int width : {room - 1, room, room + 1}) {
            measured.width = width;
            EXPECT_EQ(measured.HoverHint(*field), width > room ? std::optional<String>(name) : std::nullopt)
                << field->Name << " " << width;
        }
    }
}

// The views are edited in place and walked by Tab; the table is not edited.
TEST_F(ComparatorTest, GridOptionsOfTheViewsAndTheTable) {
    Start();
    const TGridOptions lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    EXPECT_EQ(form->StringGrid1.Options, lines | goRangeSelect | goDrawFocusSelected | goEditing | goTabs);
    EXPECT_EQ(form->StringGrid2.Options, lines | goRangeSelect | goDrawFocusSelected | goEditing | goTabs);
    // The table has the same lines and selection as the views but leaves out goEditing and goTabs.
    EXPECT_EQ(form->StringGrid3.Options, lines | goRangeSelect | goDrawFocusSelected);
}

TEST_F(ComparatorTest, OpenDialogHandsOverTheNameAndRepaints) {
    Start();
    TControl* repainted[] = {&form->StringGrid1, &form->StringGrid2, &form->StringGrid3,
                             &form->Edit1,       &form->Edit2,       &form->Label3,
                             &form->Label4,      &form->ScrollBar1,  &form->ScrollBar2};
    std::vector<int> before;
    // Refresh counts are recorded first, so each control must be repainted at least once by the
    // dialog.
    for (TControl* c : repainted) before.push_back(ui.RefreshCount(*c));

    OpenCancelled(Side::A);
    // A cancelled dialog hands over an empty name.
    EXPECT_EQ(form->DialogFileName, "");
    // The repaint happens even when the dialog is cancelled.
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_GT(ui.RefreshCount(*repainted[i]), before[i]) << i;
    // Exactly one dialog was shown, and it was an open dialog with the all-files filter.
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_FALSE(ui.Dialogs()[0].Save);
    EXPECT_EQ(ui.Dialogs()[0].Filter, "все файлы|*.*");

    // A confirmed name is handed over even when the file cannot be opened afterwards.
    const std::string missing = dir.Path() + "/missing.bin";
    // The dialog's answer names a file that was never written.
    Open(Side::B, missing);
    EXPECT_EQ(form->DialogFileName, missing);
}

TEST_F(ComparatorTest, SaveDialogNameGoesToBothSides) {
    Start();
    const std::string name = dir.Path() + "/copy.bin";
    // The answer is queued before Execute, which then returns this name as if a user had confirmed
    // it.
    ui.AnswerDialog(name);
    form->SaveDialog1.Execute();
    // One save dialog sets the save name of both A and B.
    EXPECT_EQ(form->A.SaveName, name);
    EXPECT_EQ(form->B.SaveName, name);
}

TEST_F(ComparatorTest, ExitItemsEndTheProgram) {
    Start();
    for (TMenuItem* exit : {&form->N2, &form->MenuExit}) {
        ui::headless::HeadlessBackend fresh;  // a backend of its own that records the request
        // Choosing the item needs no confirmation; the empty Boxes check below shows that no
        // message box appeared.
        ui.Choose(*exit);
        EXPECT_TRUE(fresh.QuitRequested()) << exit->Caption;
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST(ComparatorProgram, WinMainSetsTitleAndRunsTheMainWindow) {
    ui::headless::HeadlessBackend ui;
    std::string caption, title;
    // The session runs while the main loop runs, so it reads the caption and title of the live
    // window.
    ui.Session = [&] {
        caption = static_cast<TForm*>(Application->MainForm())->Caption();
        title = Application->Title();
    };
    EXPECT_EQ(WinMain(), 0);
    EXPECT_EQ(title, "comparator");
    EXPECT_EQ(caption, "Dovetta v2.20");
    // After WinMain, Application's main form is still the global FormMain.
    EXPECT_EQ(Application->MainForm(), FormMain);
}

// Whatever escapes the main window's creation or the message loop, of the platform's
// family or not, is shown in the error box; the program then ends with 0.
TEST(ComparatorProgram, StartUpShowsWhatEscapesCreationAndTheLoop) {
    struct FailingBackend : ui::headless::HeadlessBackend {
        std::function<void()> inCreation, inLoop;
        // Failing here throws from inside the main window's constructor, before any loop starts.
        int ScreenHeight() override {  // read by the main window's constructor
            if (inCreation) inCreation();
            return HeadlessBackend::ScreenHeight();
        }
        void RunLoop(TApplication& app) override {
            // The hook runs before the base loop, so a throw here means Session never runs.
            if (inLoop) inLoop();
            HeadlessBackend::RunLoop(app);
        }
    };
    struct Case {
        bool inCreation;
        std::function<void()> raise;
        const char* shown;
    } cases[] = {
        {true, [] { throw std::bad_alloc(); }, "Out of memory."},
        {true, [] { throw EOutOfResources("Unable to insert a line"); }, "Unable to insert a line."},
        {false, [] { throw std::runtime_error("Display lost"); }, "Display lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        FailingBackend ui;
        (c.inCreation ? ui.inCreation : ui.inLoop) = c.raise;
        bool sessionRan = false;
        ui.Session = [&] { sessionRan = true; };
        EXPECT_EQ(WinMain(), 0);
        EXPECT_FALSE(sessionRan);
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].Text, c.shown);
        // The box caption is the application title, and the box is an error box with a single OK
        // button.
        EXPECT_EQ(ui.Boxes()[0].Caption, "comparator");
        EXPECT_EQ(ui.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
    }
}

// Under a file-size limit (ulimit -f) the program, started as it starts, is not ended by the
// signal the limit raises: a save-as copy that passes the limit shows the write error and
// leaves nothing behind, and the program goes on.
TEST(ComparatorProgram, SaveAsPastTheFileSizeLimitShowsTheWriteErrorAndGoesOn) {
    // The limit is 1 MiB. The big file is 3 * 1048576 = 3145728 bytes, so copying it crosses the
    // limit, while 1000 bytes stay well inside it.
    constexpr rlim_t Limit = 1 << 20;
    ScratchDir dir{"comparator"};
    const std::string big = dir.Write("big.bin", RandomBytes(3 * Limit, 1));
    const std::string small = dir.Write("small.bin", RandomBytes(1000, 2));
    // The first function runs before the program and reports whether the limit could be set. The
    // two strings are the messages for a failed setup and for a failed program.
    test_support::RunInForkedChild(
        [] {
            // The default action for SIGXFSZ ends the process. The program has to survive it
            // without the test ignoring the signal for it.
            std::signal(SIGXFSZ, SIG_DFL);  // as a shell starts a program
            rlimit limit{};
            if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
            // Only the soft limit is lowered and the hard limit is kept. If the hard limit is
            // already below 1 MiB, setrlimit fails and the setup reports false.
            limit.rlim_cur = Limit;
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] {
            ui::headless::HeadlessBackend ui;
            ui.Session = [&] {
                ui.AnswerDialog(big);
                ui.Click(FormMain->SBopenA);
                ui.AnswerDialog(dir / "copy.bin");
                // Saving A under a new name writes a copy of the 3 MiB file, which passes the
                // limit.
                ui.Choose(FormMain->MenuSave_A_as);
                // A copy within the limit is written as usual.
                ui.AnswerDialog(small);
                ui.Click(FormMain->SBopenB);
                ui.AnswerDialog(dir / "small-copy.bin");
                ui.Choose(FormMain->MenuSave_B_as);
            };
            EXPECT_EQ(WinMain(), 0);
            std::vector<std::string> texts;
            for (const auto& box : ui.Boxes()) texts.push_back(box.Text);
            // Only one box appears, for the big copy; the small copy raises none.
            EXPECT_EQ(texts, std::vector<std::string>{"Ошибка записи файла"});
            std::set<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename());
            // The directory listing holds exactly these three names, so no partial copy.bin is
            // left.
            EXPECT_EQ(names, (std::set<std::string>{"big.bin", "small.bin", "small-copy.bin"}));
            // The small copy is byte for byte the same as its source.
            EXPECT_EQ(ReadFile(dir / "small-copy.bin"), ReadFile(small));
        },
        "cannot set a file-size limit here", "the program under a file-size limit was ended or failed (see above)");
}
