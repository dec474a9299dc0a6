/*
 * Checks the shared application and control layer against a stub backend. It covers the title
 * taken from the executable's name, error boxes built from exceptions, form sizes and resize
 * events, modal results, focus order, hints, simple controls, file dialogs, and work held back
 * until handlers return. Each test drives controls the way a user or the program would, then
 * compares the stub's recorded boxes, attachments and answers, or a log of events, with the
 * expected ones.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tests/ui/core_stub_backend.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"

using namespace ui;

namespace {

class CoreApplication : public ::testing::Test {
protected:
    void TearDown() override {
        // Tests change the global application's ExeName, so the value saved at construction is put
        // back.
        Application->ExeName = savedExe;
    }
    coretest::StubBackend backend;
    String savedExe = Application->ExeName;
};

TEST_F(CoreApplication, TitleDefaultsToTheExecutablesName) {
    struct Case {
        const char* exe;
        const char* title;
    } cases[] = {{"/opt/bin/Nemtrak", "Nemtrak"}, {"/x/COMPARATOR.EXE", "Comparator"},
                 {"dump.tool.v2", "dump"},         {"/a.b/tOOL", "tool"}};
    TApplication app;
    // The title is the last path component cut at its first dot, with the first character kept and
    // the rest lowered. "COMPARATOR.EXE" gives "Comparator" and "tOOL" gives "tool"; the dot in
    // "/a.b/" does not cut.
    for (const auto& c : cases) {
        app.ExeName = c.exe;
        EXPECT_EQ(app.Title(), c.title) << c.exe;
    }
    app.SetTitle("Сравнение");
    EXPECT_EQ(app.Title(), "Сравнение");
}

TEST_F(CoreApplication, ExceptionBoxAddsAFullStopAfterLaterCharacters) {
    Application->ExeName = "/usr/bin/Nemtrak";
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"Really?", "Really?."},       // '?' comes after '.'
        {"Broken!", "Broken!"},        // '!' comes before '.'
        {"(3)", "(3)"},
        {"Ошибка", "Ошибка."},         // UTF-8 bytes count as above '.'
        {"", ""},
    };
    // Each box takes its caption from the title derived from ExeName and shows an error icon.
    for (const auto& c : cases) {
        Application->ShowException(Exception(c.message));
        ASSERT_FALSE(backend.Boxes.empty());
        EXPECT_EQ(backend.Boxes.back().Text, c.shown) << c.message;
        EXPECT_EQ(backend.Boxes.back().Caption, "Nemtrak");
        EXPECT_EQ(backend.Boxes.back().Flags, MB_OK | MB_ICONERROR);
    }
    // Guard shows an exception thrown by its handler in the same kind of box.
    Application->Guard([] { throw EConvertError("'x' is not a valid integer value"); });
    EXPECT_EQ(backend.Boxes.back().Text, "'x' is not a valid integer value.");
    Application->ShowException(std::bad_alloc());
    EXPECT_EQ(backend.Boxes.back().Text, "Out of memory.");
    Application->Guard([] { throw std::bad_alloc(); });
    EXPECT_EQ(backend.Boxes.back().Text, "Out of memory.");
    EXPECT_EQ(backend.Boxes.back().Flags, MB_OK | MB_ICONERROR);
    Application->Guard([] { throw std::logic_error("Not like this"); });
    EXPECT_EQ(backend.Boxes.back().Text, "Not like this.");
    // The silent exception ends the handler without a box.
    const std::size_t boxes = backend.Boxes.size();
    bool after = false;
    // Abort leaves the handler at once, so the assignment after it never runs.
    Application->Guard([&] {
        Abort();
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(backend.Boxes.size(), boxes);
    ShowMessage("plain");
    EXPECT_EQ(backend.Boxes.back().Flags, MB_OK);
    EXPECT_EQ(backend.Boxes.back().Caption, "Nemtrak");
}

TEST_F(CoreApplication, FormClientSizeExcludesFrameAndMenu) {
    TForm form;
    form.SetClientWidth(162);
    form.SetClientHeight(91);
    // The frame adds 8 to the width and 27 to the height: 162 + 8 = 170 and 91 + 27 = 118.
    EXPECT_EQ(form.Width(), 170);
    EXPECT_EQ(form.Height(), 118);
    TMainMenu menu;
    form.Menu = &menu;
    // A menu takes 19 more of the height: 118 - 27 - 19 = 72.
    EXPECT_EQ(form.ClientHeight(), 72);
    form.MinWidth = form.MaxWidth = 625;
    form.SetWidth(800);
    EXPECT_EQ(form.Width(), 625);
    // A size reported by the backend is held to the limits too. 300 becomes 625, so the client
    // width is 625 - 8 = 617.
    form.DoResized(300, 118);
    EXPECT_EQ(form.ClientWidth(), 617);
}

TEST_F(CoreApplication, AResizeHandlerThatPlacesTheFormRunsOnceMore) {
    TForm form;
    int resizes = 0;
    form.OnResize = [&](TObject*) {
        ++resizes;
        // Only the first SetBounds of each round changes the size. The nested OnResize sets the
        // same bounds, so it raises no further event.
        form.SetBounds((800 - 630) / 2, 10, form.Width(), 450);
    };
    form.Show();  // OnShow, OnResize (which resizes: one nested OnResize)
    EXPECT_EQ(resizes, 2);
    form.DoResized(625, 700);
    EXPECT_EQ(resizes, 4);
    EXPECT_EQ(form.Height(), 450);
    EXPECT_EQ(form.Left(), 85);
}

TEST_F(CoreApplication, FormEventsOnShowAndResize) {
    TForm form;
    std::vector<String> log;
    form.OnShow = [&](TObject*) { log.push_back("show"); };
    form.OnResize = [&](TObject*) { log.push_back("resize " + std::to_string(form.ClientWidth())); };
    form.SetBounds(0, 0, 100, 100);  // not shown: no event
    form.Show();
    form.SetBounds(10, 10, 100, 100);  // moved only
    form.SetBounds(10, 10, 120, 100);
    form.DoResized(140, 100);
    // Client widths are the outer width less 8: 100, 120 and 140 give 92, 112 and 132. The move
    // alone and the bounds set before Show log nothing.
    EXPECT_EQ(log, (std::vector<String>{"show", "resize 92", "resize 112", "resize 132"}));
}

TEST_F(CoreApplication, ModalResultAndClose) {
    TForm dialog;
    backend.OnModal = [](TForm& f) { f.ModalResult = mrOk; };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    backend.OnModal = [](TForm& f) { f.Close(); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    TButton ok(&dialog);
    ok.ModalResult = mrOk;
    // A button with a ModalResult ends the modal loop with that result when clicked.
    backend.OnModal = [&](TForm&) { ok.UserClick(); };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.Showing());
    EXPECT_EQ(backend.Quits, 0);
}

// A form with edits a, b, c in tab order (b and c on a panel) that logs focus events.
class CoreFocus : public ::testing::Test {
protected:
    CoreFocus() {
        // Tab order differs from creation order. a is first on the form and the panel second, and
        // b and c are first and second on the panel, so the walk goes a, b, c.
        b.TabOrder = 0;
        c.TabOrder = 1;
        a.TabOrder = 0;
        panel.TabOrder = 1;
        for (auto [e, name] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}}) {
            e->OnEnter = [this, name = String(name)](TObject*) { log.push_back("enter " + name); };
            e->OnExit = [this, name = String(name)](TObject*) {
                log.push_back("exit " + name);
                if (onExit) onExit(name);
            };
        }
    }
    coretest::StubBackend backend;
    TForm form;
    TPanel panel{&form};  // created before a, but later in the tab order
    TEdit b{&panel}, c{&panel};
    TEdit a{&form};
    std::vector<String> log;
    std::function<void(const String&)> onExit;
};

TEST_F(CoreFocus, TabWalksTheTabOrderDepthFirst) {
    form.SelectNext(true);
    form.SelectNext(true);
    form.SelectNext(true);
    form.SelectNext(true);  // wraps around
    // From a, stepping back goes to c, the last in the walk.
    form.SelectNext(false);
    EXPECT_EQ(log, (std::vector<String>{"enter a", "exit a", "enter b", "exit b", "enter c", "exit c",
                                        "enter a", "exit a", "enter c"}));
    b.SetEnabled(false);
    log.clear();
    // The disabled b is skipped: from c the walk goes to a and then straight to c.
    form.SelectNext(true);
    form.SelectNext(true);
    EXPECT_EQ(log, (std::vector<String>{"exit c", "enter a", "exit a", "enter c"}));
    EXPECT_TRUE(c.Focused());
}

TEST_F(CoreFocus, AnExitHandlerThatMovesTheFocusWins) {
    a.SetFocus();
    onExit = [this](const String& name) {
        if (name == "a") c.SetFocus();
    };
    // a's exit handler moves the focus to c, so b is never entered.
    b.SetFocus();
    EXPECT_EQ(log, (std::vector<String>{"enter a", "exit a", "enter c"}));
    EXPECT_EQ(form.ActiveControl(), &c);
}

TEST_F(CoreFocus, ADestroyedControlGivesUpTheFocus) {
    auto extra = std::make_unique<TEdit>(&form);
    extra->SetFocus();
    EXPECT_EQ(form.Controls().size(), 3u);
    extra.reset();
    EXPECT_EQ(form.ActiveControl(), nullptr);
    EXPECT_EQ(form.Controls().size(), 2u);
}

TEST_F(CoreFocus, ControlsCreatedOnAShownFormAreAttached) {
    form.Show();
    TButton late(&form);
    // Only the control created after Show is attached. b, created earlier on the panel, still
    // reports the panel's form.
    EXPECT_EQ(backend.Attached, (std::vector<const TControl*>{&late}));
    EXPECT_EQ(late.Form(), &form);
    EXPECT_EQ(b.Form(), &form);
}

TEST_F(CoreApplication, HintsComeFromTheParentChainAndTheHandlers) {
    TForm form;
    TPanel panel(&form);
    TButton button(&panel);
    button.SetHint("Open file A");
    String text;
    // No hint shows until the form's FormShowHint is set. Switching off the control's own ShowHint
    // stops it again.
    EXPECT_FALSE(button.HintToShow(text));
    form.FormShowHint = true;
    EXPECT_TRUE(button.HintToShow(text));
    EXPECT_EQ(text, "Open file A");
    button.SetShowHint(false);
    EXPECT_FALSE(button.HintToShow(text));
    button.SetShowHint(true);

    TApplicationEvents events;
    events.OnShowHint = [&](String& hint, bool& canShow, THintInfo& info) {
        EXPECT_EQ(info.HintControl, &button);
        hint += "!";
        canShow = hint.size() < 5;
    };
    // The handler edits the hint in place. "Open file A!" has 12 characters, so canShow turns
    // false while the text still holds the edit.
    EXPECT_FALSE(button.HintToShow(text));
    EXPECT_EQ(text, "Open file A!");
}

TEST_F(CoreApplication, ClicksAndProgramChangesOfSimpleControls) {
    TForm form;
    int clicks = 0, changes = 0;
    TButton button(&form);
    button.OnClick = [&](TObject*) { ++clicks; };
    button.UserClick();
    button.SetEnabled(false);
    button.UserClick();
    button.SetEnabled(true);
    button.SetVisible(false);
    button.UserClick();
    // Clicks on a disabled or hidden button are dropped.
    EXPECT_EQ(clicks, 1);

    TCheckBox check(&form);
    clicks = 0;
    check.OnClick = [&](TObject*) { ++clicks; };
    check.SetChecked(true);
    // A program change of the check state fires OnClick only when the state actually changes. The
    // user's click toggles it and fires again.
    check.SetChecked(true);
    check.UserClick();
    EXPECT_FALSE(check.Checked());
    EXPECT_EQ(clicks, 2);

    TTrackBar track(&form);
    track.SetMax(15);
    track.OnChange = [&](TObject*) { ++changes; };
    track.SetPosition(15);
    track.SetPosition(99);  // kept at 15: no change
    track.SetMax(10);       // pulls the position down
    EXPECT_EQ(track.Position(), 10);
    // One change at 15, none when 99 is clamped to the same 15, and one when the lower Max pulls
    // the position to 10.
    EXPECT_EQ(changes, 2);

    TProgressBar progress(&form);
    progress.SetMax(50);
    progress.SetPosition(70);
    EXPECT_EQ(progress.Position(), 50);
}

TEST_F(CoreApplication, FileDialogResults) {
    TOpenDialog dialog;
    std::vector<String> log;
    dialog.OnCanClose = [&](TObject*, bool& can) {
        log.push_back("can " + dialog.FileName);
        can = dialog.FileName != "/tmp/no";
    };
    dialog.OnClose = [&](TObject*) { log.push_back("close"); };
    dialog.FileName = "preset";
    // Answers are used in order, one per Execute; nullopt stands for a cancelled dialog.
    backend.DialogAnswers = {String("/tmp/a.bin"), std::nullopt, String("/tmp/no")};
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/tmp/a.bin");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/tmp/a.bin");
    EXPECT_FALSE(dialog.Execute());
    // OnCanClose runs only for a chosen file. A cancel keeps the old FileName, a refusal makes
    // Execute return false, and OnClose follows every time.
    EXPECT_EQ(log, (std::vector<String>{"can /tmp/a.bin", "close", "close", "can /tmp/no", "close"}));
}


// Work asked for with AfterEvent runs once no handler runs at its loop level: after the event
// that asked for it, in the order asked, never inside a handler of that level.
TEST_F(CoreApplication, WorkAfterAnEventRunsOnceTheHandlersHaveReturned) {
    std::vector<String> log;
    auto note = [&](const char* what) { return [&log, what] { log.push_back(what); }; };

    Application->AfterEvent(note("outside"));
    EXPECT_EQ(log, (std::vector<String>{"outside"}));
    log.clear();

    Application->Guard([&] {
        Application->AfterEvent(note("first"));
        Application->Guard([&] {  // a handler that runs inside another
            Application->AfterEvent(note("second"));
            log.push_back("inner");
        });
        EXPECT_TRUE(Application->InEvent());
        log.push_back("outer");
        // The work still runs even though the handler throws, and the exception still gets its one
        // box.
        throw Exception("failed");  // shown; the work still runs afterwards
    });
    EXPECT_EQ(log, (std::vector<String>{"inner", "outer", "first", "second"}));
    EXPECT_EQ(backend.Boxes.size(), 1u);
    EXPECT_FALSE(Application->InEvent());
    log.clear();

    // Work that asks for work: the new piece comes after those already waiting.
    Application->Guard([&] {
        Application->AfterEvent([&] {
            log.push_back("a");
            // Work queued by other work joins the end of the queue, after b.
            Application->AfterEvent(note("c"));
            EXPECT_TRUE(log.back() == "a");
        });
        Application->AfterEvent(note("b"));
    });
    EXPECT_EQ(log, (std::vector<String>{"a", "b", "c"}));
}

TEST_F(CoreApplication, AModalFormAndProcessMessagesAreLoopsOfTheirOwn) {
    std::vector<String> log;
    TForm dialog;
    int level = -1;
    backend.OnModal = [&](TForm& f) {
        // Inside the modal loop the level is 1, and no handler of that level is running yet.
        level = Application->LoopLevel();
        EXPECT_FALSE(Application->InEvent());
        Application->Guard([&] {  // an event of the modal form
            Application->AfterEvent([&] { log.push_back("modal work"); });
            // Level 0 holds this work back until the outer handler, which called ShowModal, has
            // returned.
            Application->AfterEvent([&] { log.push_back("outer work"); }, 0);
            log.push_back("modal event");
        });
        log.push_back("modal loop");
        f.ModalResult = mrOk;
    };
    Application->Guard([&] {
        dialog.ShowModal();
        log.push_back("handler returns");
    });
    EXPECT_EQ(level, 1);
    EXPECT_EQ(log, (std::vector<String>{"modal event", "modal work", "modal loop", "handler returns", "outer work"}));
    EXPECT_EQ(Application->LoopLevel(), 0);

    log.clear();
    backend.OnProcessMessages = [&] {
        Application->Guard([&] {
            // ProcessMessages is a loop of its own, so this work runs before it returns, while the
            // outer handler is still running.
            Application->AfterEvent([&] { log.push_back("work"); });
            log.push_back("event");
        });
        log.push_back("loop");
    };
    Application->Guard([&] {
        Application->ProcessMessages();
        log.push_back("listing goes on");
    });
    backend.OnProcessMessages = nullptr;
    EXPECT_EQ(log, (std::vector<String>{"event", "work", "loop", "listing goes on"}));
}

}  // namespace
