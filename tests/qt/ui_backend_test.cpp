// The Qt backend with real windows (offscreen): a form with one control of every kind is
// shown, real Qt input reaches the controls' handlers, and a grab of the window shows what
// the controls hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/qt/QtTestSupport.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Grid.h"
#include "ui/ListBox.h"
#include "ui/ScrollBar.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

QWidget* W(const TControl& c) {
    QWidget* w = qt::WidgetOf(c);
    EXPECT_NE(w, nullptr) << c.ClassName();
    return w;
}

void Key(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, m, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, m, text);
    QCoreApplication::sendEvent(w, &release);
}

QString Utf8(const char* s) { return QString::fromUtf8(s); }

TBitmap TwoGlyphs() {  // red picture, grey picture for the disabled state
    TBitmap b;
    b.Width = 32;
    b.Height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) b.Pixels.push_back(x < 16 ? 0xFFFF0000u : 0xFF808080u);
    return b;
}

class TTestForm : public TForm {
public:
    TLabel Label1{this};
    TEdit Edit1{this}, Edit2{this};
    TButton Button1{this};
    TSpeedButton SpeedButton1{this};
    TCheckBox CheckBox1{this};
    TTrackBar TrackBar1{this};
    TProgressBar ProgressBar1{this};
    TScrollBar ScrollBar1{this};
    TStringGrid Grid1{this}, Grid2{this};
    TListBox ListBox1{this};
    TMemo Memo1{this};
    TImage Image1{this};
    TPanel Panel1{this};
    TLabel Label2{&Panel1};
    TMainMenu MainMenu1;
    TMenuItem MenuFile, MenuOpen, MenuLine, MenuExit;
    TApplicationEvents Events;

    std::vector<std::string> Log;
    bool Invert = false;

    TTestForm() {
        SetCaption("Проверка окна");
        FormShowHint = true;
        MenuFile.Caption = "Файл";
        MenuOpen.Caption = "Открыть файл";
        MenuLine.Caption = "-";
        MenuExit.Caption = "Выход";
        MenuFile.Add(MenuOpen).Add(MenuLine).Add(MenuExit);
        MainMenu1.Add(MenuFile);
        Menu = &MainMenu1;
        SetBounds(10, 20, 640 + FrameWidth(), 400 + FrameHeight());
        MenuOpen.OnClick = [this](TObject*) { Log.push_back("menu open"); };
        OnResize = [this](TObject*) { Log.push_back("resize " + std::to_string(Width())); };

        Label1.SetBounds(8, 4, 0, 0);
        Label1.SetCaption("Открыть файл");
        Edit1.SetBounds(8, 24, 200, 20);
        Edit1.OnKeyDown = [this](TObject*, Word& key, TShiftState) { Log.push_back("keydown " + std::to_string(key)); };
        Edit1.OnChange = [this](TObject*) { Log.push_back("change " + Edit1.Text()); };
        TFont terminal;
        terminal.Name = "Terminal";
        terminal.Height = -16;
        terminal.Charset = OEM_CHARSET;
        Edit2.SetFont(terminal);
        Edit2.SetBounds(8, 48, 200, 20);
        Button1.SetBounds(216, 24, 75, 25);
        Button1.SetCaption("Открыть");
        Button1.OnClick = [this](TObject*) { Log.push_back("button"); };
        SpeedButton1.SetBounds(296, 24, 23, 22);
        SpeedButton1.Glyph = TwoGlyphs();
        SpeedButton1.NumGlyphs = 2;
        SpeedButton1.SetHint("Открыть файл \"A\"");
        CheckBox1.SetBounds(216, 56, 80, 17);
        CheckBox1.SetCaption("Звук");
        CheckBox1.OnClick = [this](TObject*) { Log.push_back(CheckBox1.Checked() ? "checked" : "unchecked"); };
        TrackBar1.SetBounds(300, 56, 150, 25);
        TrackBar1.SetMax(15);
        TrackBar1.OnChange = [this](TObject*) { Log.push_back("track " + std::to_string(TrackBar1.Position())); };
        ProgressBar1.SetBounds(8, 80, 137, 16);
        ProgressBar1.SetMax(1000);
        ProgressBar1.Smooth = true;
        ProgressBar1.SetPosition(500);

        ScrollBar1.SetBounds(600, 100, 16, 200);
        ScrollBar1.SetMax(100);
        ScrollBar1.SetLargeChange(10);
        ScrollBar1.OnScroll = [this](TObject*, TScrollCode code, int& pos) {
            Log.push_back("scroll " + std::to_string(static_cast<int>(code)) + " " + std::to_string(pos));
        };

        for (TStringGrid* g : {&Grid1, &Grid2}) {
            g->SetDefaultColWidth(30);
            g->DefaultRowHeight = 16;
            for (int c = 0; c < 5; ++c)
                for (int r = 0; r < 5; ++r) g->SetCells(c, r, c == 0 || r == 0 ? "F" : "AB");
        }
        Grid1.SetBounds(8, 100, 160, 90);
        Grid2.SetBounds(180, 100, 160, 90);
        Grid1.OnSelectCell = [this](TObject*, int col, int row, bool&) {
            Log.push_back("select " + std::to_string(col) + "," + std::to_string(row));
        };
        Grid1.OnClick = [this](TObject*) { Log.push_back("grid click"); };
        // Like a view that marks differences: invert a cell, and repaint the other view.
        Grid1.OnDrawCell = [this](TObject*, int col, int row, TRect rect, TGridDrawState) {
            if (Invert && col == 2 && row == 2) {
                Grid1.Canvas->CopyMode = TCanvas::cmDstInvert;
                Grid1.Canvas->CopyRect(rect, *Grid1.Canvas, rect);
            }
            if (Invert && col == 4 && row == 4) Grid2.Refresh();
        };
        Grid2.OnDrawCell = [this](TObject*, int col, int row, TRect rect, TGridDrawState) {
            if (Invert && col == 1 && row == 1) {
                Grid2.Canvas->CopyMode = TCanvas::cmDstInvert;
                Grid2.Canvas->CopyRect(rect, *Grid2.Canvas, rect);
            }
        };

        ListBox1.SetBounds(8, 200, 300, 100);
        ListBox1.SetFont(terminal);
        for (int i = 0; i < 1000; ++i) ListBox1.Add("0000 - 41 42 \x7f\x80 line " + std::to_string(i));
        ListBox1.OnClick = [this](TObject*) { Log.push_back("line " + std::to_string(ListBox1.ItemIndex())); };

        Memo1.SetBounds(320, 200, 200, 60);
        Memo1.SetLines({"Первая строка", "Вторая"});
        Image1.SetBounds(530, 200, 16, 16);
        Image1.Picture = TwoGlyphs();
        Panel1.SetBounds(350, 100, 200, 60);
        Panel1.SetCaption("");
        Label2.SetBounds(10, 10, 0, 0);
        Label2.SetCaption("на панели");

        Events.OnShowHint = [this](String& hint, bool&, THintInfo& info) {
            if (info.HintControl == &Edit1) hint = Edit1.Text();
        };
    }
};

class QtBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallOnce("qt_ui_backend_test");
        form.Show();
        Pump();
        window = W(form);
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        Pump();
    }

    TTestForm form;
    QWidget* window = nullptr;
};

TEST_F(QtBackendTest, WindowPlacesTheControlsBelowItsMenu) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), Utf8("Проверка окна"));
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const int menuHeight = bar->height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(window->size(), QSize(640, 400 + menuHeight));
    EXPECT_EQ(W(form.Edit1)->mapTo(window, QPoint(0, 0)), QPoint(8, menuHeight + 24));
    EXPECT_EQ(W(form.Label2)->mapTo(window, QPoint(0, 0)), QPoint(360, menuHeight + 110));
    EXPECT_EQ(W(form.Edit1)->size(), QSize(200, 20));
    EXPECT_EQ(W(form.Label1)->width(), form.Label1.Width());
    EXPECT_GT(form.Label1.Width(), 40);

    // The menu: captions, separator, and a chosen item runs its handler.
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), Utf8("Файл"));
    QMenu* menu = bar->actions()[0]->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), Utf8("Открыть файл"));
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    menu->actions()[0]->trigger();

    // The program moves a control; the window system resizes the form.
    form.Edit1.SetLeft(30);
    EXPECT_EQ(W(form.Edit1)->mapTo(window, QPoint(0, 0)), QPoint(30, menuHeight + 24));
    window->resize(700, 450 + menuHeight);
    Pump();
    EXPECT_EQ(form.ClientWidth(), 700);
    EXPECT_EQ(form.ClientHeight(), 450);
    const std::vector<std::string> expected = {"resize " + std::to_string(640 + form.FrameWidth()), "menu open",
                                               "resize " + std::to_string(700 + form.FrameWidth())};
    EXPECT_EQ(form.Log, expected);

    // A control created while the form is shown gets its widget; destroyed, it loses it.
    auto extra = std::make_unique<TLabel>(&form.Panel1);
    extra->SetBounds(5, 30, 0, 0);
    extra->SetCaption("ещё");
    Pump();
    QWidget* w = qt::WidgetOf(*extra);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), W(form.Panel1));
    EXPECT_EQ(w->geometry(), QRect(5, 30, extra->Width(), extra->Height()));
    EXPECT_TRUE(w->isVisible());
    const TLabel* gone = extra.get();
    extra.reset();
    EXPECT_EQ(qt::WidgetOf(*gone), nullptr);
    { TLabel brief(&form); }  // gone before its widget was due
    Pump();
}

TEST_F(QtBackendTest, RealInputReachesTheControls) {
    form.Log.clear();
    // Keys into the edit field: its handlers run and the field edits its own text.
    QWidget* edit = W(form.Edit1);
    Key(edit, Qt::Key_A, "a");
    Key(edit, Qt::Key_B, "B", Qt::ShiftModifier);
    Key(edit, Qt::Key_Left);
    Key(edit, Qt::Key_Backspace, "\b");
    EXPECT_EQ(form.Edit1.Text(), "B");
    EXPECT_EQ(form.Edit1.SelStart(), 0);
    std::vector<std::string> expected = {"keydown 65", "change a", "keydown 66", "change aB", "keydown 37",
                                         "keydown 8", "change B"};
    EXPECT_EQ(form.Log, expected);
    // An OEM field takes typed Cyrillic as code page 866 bytes.
    Key(W(form.Edit2), 0, Utf8("Ж"));
    EXPECT_EQ(form.Edit2.Text(), "\x86");

    form.Log.clear();
    Click(W(form.Button1), QPoint(30, 12));
    Click(W(form.CheckBox1), QPoint(6, 8));
    Key(W(form.TrackBar1), Qt::Key_Right);

    // A click on a grid cell: the grid takes the focus, selects the cell and clicks.
    const TRect cell = form.Grid1.CellRect(2, 3);
    Click(W(form.Grid1), QPoint(2 + (cell.Left + cell.Right) / 2, 2 + (cell.Top + cell.Bottom) / 2));
    EXPECT_TRUE(form.Grid1.Focused());
    EXPECT_EQ(QApplication::focusWidget(), W(form.Grid1));
    EXPECT_EQ(form.Grid1.Col(), 2);
    EXPECT_EQ(form.Grid1.Row(), 3);
    Key(W(form.Grid1), Qt::Key_Down);
    EXPECT_EQ(form.Grid1.Row(), 4);

    // The scroll bar's down arrow: one line step, then the end of the action.
    QWidget* bar = W(form.ScrollBar1);
    Click(bar, QPoint(8, bar->height() - 4));
    EXPECT_EQ(form.ScrollBar1.Position(), 1);

    // A click on the fourth line of the list.
    Click(W(form.ListBox1), QPoint(20, 2 + 3 * form.ListBox1.ItemHeight + 5));
    EXPECT_EQ(form.ListBox1.ItemIndex(), 3);

    expected = {"button",     "checked",    "track 1",    "select 2,3", "grid click",
                "select 2,4", "grid click", "scroll 1 1", "scroll 8 1", "line 3"};
    EXPECT_EQ(form.Log, expected);

    // The program moves the focus: Qt follows.
    form.Edit1.SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // Hints go through the application's hint handler: the button's own hint, and the
    // field's text that the handler puts in.
    auto hover = [](QWidget* w) {
        QHelpEvent e(QEvent::ToolTip, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(W(form.ListBox1)), QString());  // no hint of its own
    EXPECT_EQ(hover(W(form.SpeedButton1)), Utf8("Открыть файл \"A\""));
    EXPECT_EQ(hover(edit), Utf8("B"));
}

// An exception of any kind from a handler of real input shows in the error box, and the
// window goes on taking input.
TEST_F(QtBackendTest, ExceptionsOfHandlersShowInTheErrorBox) {
    std::vector<QString> shown;
    auto answerBox = [&] {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            shown.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
        });
    };
    form.Button1.OnClick = [](TObject*) { throw std::bad_alloc(); };
    answerBox();
    Click(W(form.Button1), QPoint(30, 12));
    form.Grid1.OnKeyDown = [](TObject*, Word&, TShiftState) { throw std::runtime_error("Grid broke"); };
    answerBox();
    Key(W(form.Grid1), Qt::Key_Down);
    form.MenuOpen.OnClick = [](TObject*) { throw EConvertError("'z' is not a valid integer value"); };
    answerBox();
    window->findChild<QMenuBar*>()->actions()[0]->menu()->actions()[0]->trigger();
    Pump();
    EXPECT_EQ(shown, (std::vector<QString>{"Out of memory.", "Grid broke.", "'z' is not a valid integer value."}));

    form.Log.clear();
    form.Button1.OnClick = [this](TObject*) { form.Log.push_back("button"); };
    Click(W(form.Button1), QPoint(30, 12));
    EXPECT_EQ(form.Log, std::vector<std::string>{"button"});
}

TEST_F(QtBackendTest, BoxesAndDialogsSpeakTheirLanguage) {
    // A Yes/No question with Russian buttons; the user answers No.
    QStringList texts, titles;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons()) texts << b->text().remove(u'&');
        titles << box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(CurrentBackend().MessageBox("Сохранить изменения", "", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_TRUE(texts.contains(Utf8("Да"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(Utf8("Нет")));
    // Its caption is empty, and so is what its title shows: a window system given an empty
    // title would show the program's name there. A caption given is the title.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        titles << box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    CurrentBackend().MessageBox("Адрес превышает допустимое значение", "Ошибка", MB_OK | MB_ICONERROR);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].trimmed().isEmpty()) << titles[0].toStdString();
    EXPECT_FALSE(titles[0].isEmpty());
    EXPECT_EQ(titles[1], Utf8("Ошибка"));

    // A modal form runs until a button sets its result, or until it is closed.
    TForm dialogForm;
    TButton ok(&dialogForm);
    dialogForm.SetBounds(50, 50, 200, 100);
    ok.SetBounds(10, 10, 75, 25);
    ok.OnClick = [&](TObject*) { dialogForm.ModalResult = mrOk; };
    WhenModal<QWidget>([&](QWidget*) { Click(W(ok), QPoint(30, 12)); });
    EXPECT_EQ(dialogForm.ShowModal(), mrOk);
    EXPECT_FALSE(W(dialogForm)->isVisible());
    WhenModal<QWidget>([&](QWidget* w) { w->close(); });
    EXPECT_EQ(dialogForm.ShowModal(), mrCancel);

    // The open dialog: filters, the preselected choice, and the confirmed name handed to
    // OnCanClose; a refusal keeps the dialog open until the user cancels.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("dump.bin");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TOpenDialog dialog;
    dialog.Filter = "bin|*.bin|AnyFile|*.*";
    dialog.FilterIndex = 2;
    dialog.InitialDir = dir.path().toStdString();
    std::vector<std::string> asked;
    bool refuse = true;
    dialog.OnCanClose = [&](TObject*, bool& canClose) {
        asked.push_back(dialog.FileName);
        canClose = !refuse;
    };
    QStringList filters;
    QString preselected;
    WhenModal<QFileDialog>([&](QFileDialog* fd) {
        filters = fd->nameFilters();
        preselected = fd->selectedNameFilter();
        fd->selectNameFilter(filters.value(0));
        ChooseFile(fd, "dump.bin");  // refused by OnCanClose
        const bool stillOpen = fd->isVisible();
        refuse = false;
        if (stillOpen) QMetaObject::invokeMethod(fd, "accept");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(filters, (QStringList{"bin (*.bin)", "AnyFile (*.*)"}));
    EXPECT_EQ(preselected, "AnyFile (*.*)");
    EXPECT_EQ(dialog.FileName, file.toStdString());
    EXPECT_EQ(dialog.FilterIndex, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{file.toStdString(), file.toStdString()}));
}

// Runs `act` on the shown file dialog once `ready` holds for it.
void WhenFileDialog(std::function<bool(QFileDialog*)> ready, std::function<void(QFileDialog*)> act) {
    QTimer::singleShot(0, [ready, act] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (fd && ready(fd)) act(fd);
        else WhenFileDialog(ready, act);
    });
}

bool Active(QFileDialog* fd) { return fd->isActiveWindow(); }

// Types the name into the first file dialog shown, as it is being shown: before the window
// system can have activated it.
class TypeOnShow : public QObject {
public:
    explicit TypeOnShow(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
    ~TypeOnShow() override { qApp->removeEventFilter(this); }
    TypeOnShow(const TypeOnShow&) = delete;
    TypeOnShow& operator=(const TypeOnShow&) = delete;

    bool Typed = false, WasActive = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (auto* fd = qobject_cast<QFileDialog*>(o); fd && e->type() == QEvent::Show && !Typed) {
            WasActive = fd->isActiveWindow();
            TypeFileName(fd, name_);
            Typed = true;
        }
        return false;
    }

private:
    QString name_;
};

// The open dialog, preset with one file, gives back the other one that the user typed over
// it: typed as the dialog shows, or once the dialog is active with the focus in its name
// field (where QFileDialog::selectFile, which does not overwrite what the user types, would
// leave the preset standing).
TEST_F(QtBackendTest, FileDialogGivesTheTypedNameOverItsPreset) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"src.bin", "dump.bin"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString typed = dir.filePath("dump.bin");
    for (const bool whenActive : {false, true}) {
        SCOPED_TRACE(whenActive ? "typed once the dialog is active" : "typed as the dialog shows");
        TOpenDialog dialog;
        dialog.FileName = dir.filePath("src.bin").toStdString();
        QString preset;
        bool fieldFocused = false;
        std::unique_ptr<TypeOnShow> onShow;
        if (whenActive) {
            WhenFileDialog(Active, [&](QFileDialog* fd) {
                preset = fd->selectedFiles().value(0);
                fieldFocused = fd->focusWidget() && fd->focusWidget()->hasFocus() &&
                               fd->focusWidget()->objectName() == "fileNameEdit";
                ChooseFile(fd, typed);
            });
        } else {
            onShow = std::make_unique<TypeOnShow>(typed);
            WhenFileDialog(Active, [](QFileDialog* fd) { QMetaObject::invokeMethod(fd, "accept"); });
        }
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FileName, typed.toStdString());
        if (whenActive) {
            EXPECT_EQ(preset, dir.filePath("src.bin"));
            EXPECT_TRUE(fieldFocused);
        } else {
            EXPECT_TRUE(onShow->Typed);
            EXPECT_FALSE(onShow->WasActive);
        }
    }
}

// Counts pixels of a rectangle of the image that differ from the colour.
int PixelsOtherThan(const QImage& img, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF);
    return n;
}

TEST_F(QtBackendTest, GrabShowsTextAndInvertedCells) {
    auto grab = [&] { return Grab(window); };
    auto cellRect = [&](const TStringGrid& g, int col, int row) {
        const TRect r = g.CellRect(col, row);
        return QRect(W(g)->mapTo(window, QPoint(2 + r.Left, 2 + r.Top)), QSize(r.Width(), r.Height()));
    };
    form.Edit1.SetText("Привет");
    form.Edit1.SetSelStart(2);
    form.Edit1.SetFocus();
    form.Edit2.SetText("\x7f\x80\xB0 OEM");
    form.Grid1.Refresh();
    const QImage plain = grab();
    form.Invert = true;
    form.Grid1.Refresh();  // inverts its cell and repaints Grid2 from inside its painting
    const QImage marked = grab();
    const QString png = QDir::current().filePath("qt_backend.png");
    ASSERT_TRUE(marked.save(png)) << png.toStdString();

    // The Cyrillic label shows its text in the window's font.
    const QRect label(W(form.Label1)->mapTo(window, QPoint(0, 0)), W(form.Label1)->size());
    EXPECT_GT(PixelsOtherThan(marked, label, qRgb(0xC0, 0xC0, 0xC0)), 30);

    // The focused field shows its caret after its first letter (two bytes): a full-height line.
    const QPoint caret = W(form.Edit1)->mapTo(window, QPoint(2 + form.Edit1.CaretPos().X, 3));
    int dark = 0;
    for (int y = 0; y < 11; ++y) dark += qGray(marked.pixel(caret + QPoint(0, y))) < 64;
    EXPECT_EQ(dark, 11);

    // Every pixel of the inverted cells is the inverse of what was drawn before.
    for (const QRect& r : {cellRect(form.Grid1, 2, 2), cellRect(form.Grid2, 1, 1)}) {
        int wrong = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                wrong += (marked.pixel(x, y) & 0xFFFFFF) != (~plain.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << "cell at " << r.x() << "," << r.y();
        EXPECT_GT(PixelsOtherThan(plain, r, qRgb(0xFF, 0xFF, 0xFF)), 5);  // its text was drawn
    }
    // Other cells are untouched.
    const QRect other = cellRect(form.Grid1, 3, 2);
    EXPECT_EQ(marked.copy(other), plain.copy(other));

    // The speed button shows its first picture while enabled, its second while disabled.
    const QPoint glyph = W(form.SpeedButton1)->mapTo(window, QPoint(11, 11));
    EXPECT_EQ(marked.pixel(glyph) & 0xFFFFFF, 0xFF0000u);
    form.SpeedButton1.SetEnabled(false);
    EXPECT_EQ(grab().pixel(glyph) & 0xFFFFFF, 0x808080u);
}

}  // namespace
