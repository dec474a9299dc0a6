// The scripted user: answers for boxes and dialogs, posted work, views and records, and
// the user actions as each kind of control takes them.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Grid.h"
#include "ui/ListBox.h"
#include "ui/headless/Headless.h"

using namespace ui;
using ui::headless::HeadlessBackend;
using ui::headless::UnscriptedDialog;

namespace {

using Log = std::vector<std::string>;

// Making a HeadlessBackend makes it the current backend for Application and the controls, and
// destroying it restores the previous one.
class Headless : public ::testing::Test {
protected:
    HeadlessBackend backend;
};

// An MB_OK box answers itself with IDOK. Questions take the scripted answers first in, first out.
// With no answer left, UnscriptedDialog is thrown, and the box is still recorded.
TEST_F(Headless, OkBoxesAnswerThemselvesAndQuestionsNeedAScript) {
    EXPECT_EQ(Application->MessageBox("Done", "Info", MB_OK | MB_ICONINFORMATION), IDOK);
    backend.AnswerBox(IDNO);
    backend.AnswerBox(IDYES);
    EXPECT_EQ(Application->MessageBox("Save?", "Q", MB_YESNO), IDNO);
    EXPECT_EQ(Application->MessageBox("Really?", "Q", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(backend.PendingAnswers(), 0u);
    EXPECT_THROW(Application->MessageBox("Overwrite?", "Q", MB_YESNO), UnscriptedDialog);

    ASSERT_EQ(backend.Boxes().size(), 4u);
    EXPECT_EQ(backend.Boxes()[0].Text, "Done");
    EXPECT_EQ(backend.Boxes()[0].Caption, "Info");
    EXPECT_EQ(backend.Boxes()[0].Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(backend.Boxes()[1].Answer, IDNO);
    EXPECT_EQ(backend.Boxes()[3].Text, "Overwrite?");
}

// The dialog script is a queue of one answer, one cancel and one more answer. OnCanClose runs only
// for answers, which is why closes has two entries, and refusing "/refused" makes Execute return
// false. The fourth Execute finds the queue empty and throws.
TEST_F(Headless, FileDialogsFollowTheScript) {
    TOpenDialog dialog;
    dialog.Filter = "All|*.*";
    dialog.FileName = "preset.bin";
    Log closes;
    dialog.OnCanClose = [&](TObject*, bool& canClose) {
        closes.push_back(dialog.FileName);
        canClose = dialog.FileName != "/refused";
    };
    backend.AnswerDialog("/data/a.bin");
    backend.CancelDialog();
    backend.AnswerDialog("/refused");

    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/data/a.bin");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(dialog.Execute());  // the confirmation handler kept the dialog open
    EXPECT_EQ(closes, (Log{"/data/a.bin", "/refused"}));
    EXPECT_THROW(dialog.Execute(), UnscriptedDialog);

    ASSERT_EQ(backend.Dialogs().size(), 4u);
    EXPECT_FALSE(backend.Dialogs()[0].Save);
    // A record keeps the file name the dialog had when it opened, not the scripted answer.
    EXPECT_EQ(backend.Dialogs()[0].FileName, "preset.bin");
    EXPECT_EQ(backend.Dialogs()[0].Filter, "All|*.*");
    TSaveDialog save;
    backend.CancelDialog();
    save.Execute();
    EXPECT_TRUE(backend.Dialogs().back().Save);
}

// Posted work runs first in, first out. Work posted during processing runs in the same call, after
// what was already queued. A thrown error is shown as a box with a period added, "Bad number"
// becoming "Bad number.", and the rest of the queue still runs.
TEST_F(Headless, ProcessMessagesRunsPostedWorkInOrderUnderTheGuard) {
    Log log;
    backend.Post([&] {
        log.push_back("first");
        backend.Post([&] { log.push_back("posted by first"); });
    });
    backend.Post([&] { throw EConvertError("Bad number"); });
    backend.Post([&] { log.push_back("second"); });
    Application->ProcessMessages();
    EXPECT_EQ(log, (Log{"first", "second", "posted by first"}));
    ASSERT_EQ(backend.Boxes().size(), 1u);  // the error was shown and the rest still ran
    EXPECT_EQ(backend.Boxes()[0].Text, "Bad number.");
    // The queue was emptied, so a second pass adds nothing to the log.
    Application->ProcessMessages();
    EXPECT_EQ(log.size(), 3u);
}

// Work waiting for a condition runs at the first processing of messages at which it holds,
// once, after the plainly posted work; work that processes messages itself may let the next
// waiting work run inside it.
TEST_F(Headless, WaitingWorkRunsOnceWhenItsConditionHolds) {
    // First pass: step is 0, so only the plain work runs. With step 1, "at 1" runs and sets step
    // to 2, and its nested pass runs "at 2" before "end of 1". The last pass runs nothing, since
    // each waiting work runs once.
    Log log;
    int step = 0;
    backend.PostWhen([&] { return step == 2; }, [&] { log.push_back("at 2"); });
    backend.PostWhen([&] { return step >= 1; }, [&] {
        log.push_back("at 1");
        step = 2;
        Application->ProcessMessages();
        log.push_back("end of 1");
    });
    backend.Post([&] { log.push_back("posted"); });
    Application->ProcessMessages();
    EXPECT_EQ(log, (Log{"posted"}));
    step = 1;
    Application->ProcessMessages();
    Application->ProcessMessages();
    EXPECT_EQ(log, (Log{"posted", "at 1", "at 2", "end of 1"}));
}

// RunLoop runs the queued work, then Session, then the work Session posted.
TEST_F(Headless, TheMessageLoopRunsPostedWorkAndTheSession) {
    Log log;
    backend.Post([&] { log.push_back("posted"); });
    backend.Session = [&] {
        log.push_back("session");
        backend.Post([&] { log.push_back("posted in session"); });
    };
    backend.RunLoop(*Application);
    EXPECT_EQ(log, (Log{"posted", "session", "posted in session"}));
}

// OnModal runs while the form is showing, and the ModalResult it sets is what ShowModal returns.
TEST_F(Headless, ModalFormsRunTheScriptWhileShown) {
    TForm dialog;
    bool shownDuringScript = false;
    backend.OnModal = [&](TForm& f) {
        shownDuringScript = f.Showing();
        f.ModalResult = mrOk;
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(shownDuringScript);
}

// Views exist before OnShow runs, even for a label nested in a panel. A control created on an
// already shown form gets its view at once. RefreshCount counts per control.
TEST_F(Headless, ViewsForEveryControlOfAShownFormAndLaterOnes) {
    TForm form;
    TPanel panel(&form);
    TLabel label(&panel);
    TEdit edit(&form);
    Log shows;
    form.OnShow = [&](TObject*) { shows.push_back(label.View ? "with views" : "without views"); };
    form.Show();
    EXPECT_EQ(shows, (Log{"with views"}));
    EXPECT_NE(form.View, nullptr);
    EXPECT_NE(panel.View, nullptr);
    EXPECT_NE(edit.View, nullptr);
    {
        TButton late(&form);
        EXPECT_NE(late.View, nullptr);
        late.Refresh();
        EXPECT_EQ(backend.RefreshCount(late), 1);
    }
    edit.Refresh();
    edit.Refresh();
    EXPECT_EQ(backend.RefreshCount(edit), 2);
    EXPECT_EQ(backend.RefreshCount(label), 0);
}

// The inner backend made the views for form and edit. When it is destroyed they are dropped, even
// though the outer backend is current again.
TEST(HeadlessLifetime, TheBackendRestoresThePreviousOneAndLetsGoOfItsViews) {
    HeadlessBackend outer;
    TForm form;
    TEdit edit(&form);
    {
        HeadlessBackend inner;
        EXPECT_EQ(&CurrentBackend(), &inner);
        form.Show();
        EXPECT_NE(edit.View, nullptr);
    }
    EXPECT_EQ(&CurrentBackend(), &outer);
    EXPECT_EQ(edit.View, nullptr);
    EXPECT_EQ(form.View, nullptr);
}

// The log keeps a position only when it differs from the last one: 10, 10, 20, 20, 0 gives 10, 20,
// 0, and Refresh adds nothing. After ClearProgressLogs, SetPosition(0) matches the bar's current 0
// and is not logged, so only 40 appears.
TEST_F(Headless, ProgressLogKeepsOnlyChangedPositions) {
    TForm form;
    TProgressBar bar(&form);
    bar.SetMax(1000);
    form.Show();
    for (int p : {10, 10, 20, 20, 0}) {
        bar.SetPosition(p);
        bar.Refresh();
    }
    EXPECT_EQ(backend.ProgressLog(bar), (std::vector<int>{10, 20, 0}));
    TProgressBar late(&form);  // created on the shown form
    late.SetPosition(30);
    EXPECT_EQ(backend.ProgressLog(late), (std::vector<int>{30}));
    backend.ClearProgressLogs();
    EXPECT_TRUE(backend.ProgressLog(bar).empty());
    bar.SetPosition(0);
    bar.SetPosition(40);
    EXPECT_EQ(backend.ProgressLog(bar), (std::vector<int>{40}));
}

// Each SetCursor is logged in order, and Cursor() reports the last one set.
TEST_F(Headless, CursorsAreLogged) {
    Screen->SetCursor(crHourGlass);
    Screen->SetCursor(crArrow);
    EXPECT_EQ(backend.Cursor(), crArrow);
    EXPECT_EQ(backend.CursorLog(), (std::vector<TCursor>{crHourGlass, crArrow}));
    backend.ClearCursorLog();
    EXPECT_TRUE(backend.CursorLog().empty());
}

struct Width {
    const char* fontName;
    int charset, height;
    const char* text;
    int width;
};

// For MS Sans Serif at -11, the table expects 5 pixels a code point plus 2, e.g. "Edit1" gives 5 *
// 5 + 2 = 27 and "" gives 2. For Terminal with OEM_CHARSET it expects 6 a character and no margin.
TEST_F(Headless, TextWidthsAreDeterministic) {
    const Width widths[] = {
        {"MS Sans Serif", DEFAULT_CHARSET, -11, "Edit1", 5 * 5 + 2},
        {"MS Sans Serif", DEFAULT_CHARSET, -11, "", 2},
        {"MS Sans Serif", DEFAULT_CHARSET, -11, "Файл", 4 * 5 + 2},  // code points, not bytes
        {"Terminal", OEM_CHARSET, -12, "\x80\x81", 2 * 6},
        {"Terminal", OEM_CHARSET, -12, "", 0},
    };
    for (const Width& w : widths) {
        TFont font;
        font.Name = w.fontName;
        font.Charset = w.charset;
        font.Height = w.height;
        EXPECT_EQ(backend.TextWidth(font, w.text), w.width) << w.fontName << " " << w.text;
    }
}

// Enter and exit are logged only for the grid, edit, button and list, by class name. The speed
// button and check box log neither.
class HeadlessActions : public Headless {
protected:
    HeadlessActions() {
        grid.SetBounds(0, 0, 200, 100);
        grid.DefaultRowHeight = 16;
        edit.SetBounds(0, 120, 80, 20);
        button.SetCaption("OK");
        for (TWinControl* c : std::initializer_list<TWinControl*>{&grid, &edit, &button, &list}) {
            c->OnEnter = [this, c](TObject*) { log.push_back(std::string("enter ") + c->ClassName()); };
            c->OnExit = [this, c](TObject*) { log.push_back(std::string("exit ") + c->ClassName()); };
        }
        form.Show();
    }
    TForm form;
    TStringGrid grid{&form};
    TEdit edit{&form};
    TButton button{&form};
    TSpeedButton speed{&form};
    TCheckBox check{&form};
    TListBox list{&form};
    TMenuItem item;
    Log log;
};

// Focus(grid) logs the grid's enter. Neither the speed button nor the menu item moves the focus.
// Clicking the button moves it there, and clicking the check box moves it again, which logs the
// button's exit and checks the box.
TEST_F(HeadlessActions, ClicksMoveTheFocusLikeARealClick) {
    button.OnClick = [&](TObject*) { log.push_back("button"); };
    speed.OnClick = [&](TObject*) { log.push_back("speed"); };
    item.OnClick = [&](TObject*) { log.push_back("item"); };
    backend.Focus(grid);
    backend.Click(speed);  // never takes the focus
    backend.Choose(item);
    backend.Click(button);
    backend.Click(check);
    EXPECT_TRUE(check.Checked());
    EXPECT_EQ(log, (Log{"enter TStringGrid", "speed", "item", "exit TStringGrid", "enter TButton", "button",
                        "exit TButton"}));
    EXPECT_TRUE(check.Focused());
}

// Key sends a key down and a key up, while Type sends a key press for each character. VK_BACK
// reaches the edit as the press "\b" and deletes the "B", leaving "a1". KeyDown and KeyUp send one
// half each; VK_SHIFT logs as 16.
TEST_F(HeadlessActions, KeysGoWhereEachControlTakesThem) {
    Log keys;
    grid.OnKeyDown = [&](TObject*, Word& k, TShiftState) { keys.push_back("grid down " + std::to_string(k)); };
    grid.OnKeyUp = [&](TObject*, Word& k, TShiftState) { keys.push_back("grid up " + std::to_string(k)); };
    edit.OnKeyPress = [&](TObject*, char& c) { keys.push_back(std::string("edit press ") + c); };
    grid.SetSelection({1, 1, 1, 1});
    backend.Key(grid, VK_DOWN);
    EXPECT_EQ(grid.Row(), 2);
    backend.Type(edit, "a1");
    backend.Key(edit, 'B', ssShift);
    backend.Key(edit, VK_BACK);
    EXPECT_EQ(edit.Text(), "a1");
    backend.KeyDown(grid, VK_SHIFT, ssShift);
    backend.KeyUp(grid, VK_SHIFT);
    EXPECT_EQ(keys, (Log{"grid down 40", "grid up 40", "edit press a", "edit press 1", "edit press B",
                         "edit press \b", "grid down 16", "grid up 16"}));
}

// ClickLine selects the line, raises one click and gives the list the focus.
TEST_F(HeadlessActions, ListLinesAreClickedWithTheFocus) {
    list.Add("one");
    list.Add("two");
    int clicks = 0;
    list.OnClick = [&](TObject*) { ++clicks; };
    backend.ClickLine(list, 1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(list.Focused());
}

TEST_F(HeadlessActions, ClicksIntoAnEditTakeTheFocusAndPlaceTheCaret) {
    edit.SetText("abcdef");
    // Subtracting the width of "" removes the fixed margin, which leaves the width of one
    // character.
    const int w = backend.TextWidth(edit.Font(), "a") - backend.TextWidth(edit.Font(), "");
    // With the caret test at x = 1 + 3w + 1, just past the third character, the caret lands at 3.
    // An x far beyond the text puts it at the end, 6. Only the first click logs "enter", since the
    // edit already has the focus for the second.
    backend.ClickAt(edit, 1 + 3 * w + 1);
    EXPECT_TRUE(edit.Focused());
    EXPECT_EQ(edit.SelStart(), 3);
    backend.ClickAt(edit, 1000);
    EXPECT_EQ(edit.SelStart(), 6);
    EXPECT_EQ(log, (Log{"enter TEdit"}));
}

// An exception from a handler is caught and shown as an MB_OK | MB_ICONERROR box, so Click returns
// normally.
TEST_F(HeadlessActions, ErrorsOfHandlersAreShownNotThrown) {
    button.OnClick = [](TObject*) { throw EFOpenError("Cannot open file \"x\""); };
    backend.Click(button);
    ASSERT_EQ(backend.Boxes().size(), 1u);
    EXPECT_EQ(backend.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
}

// Exceptions that are not the platform's reach the error box too, from every kind of event,
// and the program goes on.
TEST_F(HeadlessActions, EveryExceptionOfAHandlerIsShown) {
    // A case with no expected text uses the library's own message, so the test checks only that
    // the box text is not empty.
    struct Case {
        std::function<void()> raise;
        const char* shown;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "Out of memory."},
        {[] { throw std::runtime_error("Disk on fire"); }, "Disk on fire."},
        {[] { (void)std::string("abc").at(7); }, nullptr},  // the library's own words
        {[] { throw EConvertError("'q' is not a valid integer value"); }, "'q' is not a valid integer value."},
    };
    // The five routes by which a handler can run: button click, key down, text change, menu choice
    // and posted work.
    const std::function<void(std::function<void()>)> events[] = {
        [&](auto raise) { button.OnClick = [raise](TObject*) { raise(); }; backend.Click(button); },
        [&](auto raise) { grid.OnKeyDown = [raise](TObject*, Word&, TShiftState) { raise(); }; backend.Key(grid, VK_DOWN); },
        [&](auto raise) { edit.OnChange = [raise](TObject*) { raise(); }; backend.Type(edit, "x"); },
        [&](auto raise) { item.OnClick = [raise](TObject*) { raise(); }; backend.Choose(item); },
        [&](auto raise) { backend.Post(raise); Application->ProcessMessages(); },
    };
    for (const Case& c : cases) {
        for (std::size_t e = 0; e < std::size(events); ++e) {
            SCOPED_TRACE(std::to_string(e) + (c.shown ? c.shown : " out_of_range"));
            // The records are cleared before each run, so each run's box is the only one.
            backend.ClearRecords();
            EXPECT_NO_THROW(events[e](c.raise));
            ASSERT_EQ(backend.Boxes().size(), 1u);
            if (c.shown) EXPECT_EQ(backend.Boxes()[0].Text, c.shown);
            else EXPECT_FALSE(backend.Boxes()[0].Text.empty());
            EXPECT_EQ(backend.Boxes()[0].Caption, Application->Title());
            EXPECT_EQ(backend.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
        }
    }
    // The script's own faults are the test's, not the program's: they are not shown.
    button.OnClick = [](TObject*) { Application->MessageBox("Go on?", "", MB_YESNO); };
    backend.ClearRecords();
    // UnscriptedDialog comes out of Click instead of being shown. The one recorded box is the
    // question that had no scripted answer.
    EXPECT_THROW(backend.Click(button), UnscriptedDialog);
    EXPECT_EQ(backend.Boxes().size(), 1u);  // only the question itself
}

// HoverHint gives nothing until ShowHint is on, then the hint text.
TEST_F(HeadlessActions, HoverHintShowsOnlyEnabledHints) {
    button.SetHint("Open file A");
    EXPECT_EQ(backend.HoverHint(button), std::nullopt);
    button.SetShowHint(true);
    EXPECT_EQ(backend.HoverHint(button), std::optional<String>("Open file A"));
}

}  // namespace
