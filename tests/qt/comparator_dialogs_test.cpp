// The comparator's dialogs as real modal windows offscreen: opened from the main window's
// buttons and menu, centred over it, typed into, grabbed, and closed by OK, Enter or the
// close box.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <fstream>
#include <set>

#include "comparator/Unit1.h"
#include "comparator/Unit2.h"
#include "comparator/Unit3.h"
#include "comparator/Unit4.h"
#include "comparator/Unit5.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/SysUtils.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

class ComparatorDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallOnce("qt_comparator_dialogs_test");
        Application->SetTitle("comparator");
        ASSERT_TRUE(dir.isValid());
        // Resets the shared dialog state before the form is built, so an address or search text
        // left by an earlier test does not carry into this one.
        GotoState = {};
        SearchState = {};
        // Each test gets a fresh main window and a fresh QTemporaryDir; ExpectCentred and
        // MenuAction work from the window taken below.
        form = std::make_unique<TFormMain>(nullptr);
        form->Show();
        Application->SetMainForm(form.get());
        Pump();
        window = qt::WidgetOf(*form);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The main form is cleared from Application before the form is destroyed, so Application
        // never holds a pointer to a deleted form.
        Application->SetMainForm(nullptr);
        form.reset();
    }

    void OpenA(const std::string& bytes) {
        const QString path = dir.filePath("a.bin");
        std::ofstream(path.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        // Registered before the click: the click opens the file dialog modally and only returns
        // once it closes, so the answer must already be waiting on the event loop that the modal
        // dialog runs.
        WhenModal<QFileDialog>([path](QFileDialog* fd) { ChooseFile(fd, path); });
        ClickControl(form->SBopenA);
        // Edit1 shows the chosen path once the dialog has been accepted.
        ASSERT_EQ(form->Edit1.Text(), path.toStdString());
    }

    static void ClickControl(TControl& c) {
        QWidget* w = qt::WidgetOf(c);
        ASSERT_NE(w, nullptr);
        // Goes through Click rather than SendClick, so a control whose policy takes click focus
        // gets it, as with a real click.
        Click(w, QPoint(w->width() / 2, w->height() / 2));
        Pump();
    }

    // The menu bar's action with the caption.
    QAction* MenuAction(const char* caption) {
        // Searches one level only: each top-level menu's own actions. Returns the first action
        // whose text matches, or nullptr if there is no menu bar or no match.
        auto* bar = window->findChild<QMenuBar*>();
        if (!bar) return nullptr;
        for (QAction* top : bar->actions())
            if (QMenu* menu = top->menu())
                for (QAction* a : menu->actions())
                    if (a->text() == QString::fromUtf8(caption)) return a;
        return nullptr;
    }

    static void Key(QWidget* w, Qt::Key key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &release);
    }
    static void TypeInto(QWidget* w, const char* text) {
        for (const char* c = text; *c; ++c) {
            const QChar ch = QLatin1Char(*c);
            // Qt's key codes for letters and digits equal their upper-case code points, so 'a'
            // becomes Qt::Key_A with the text "a", and '1' becomes Qt::Key_1.
            Key(w, Qt::Key(ch.toUpper().unicode()), QString(ch));
        }
    }

    // The dialog's middle lies on the main window's middle.
    void ExpectCentred(QWidget* dialog) {
        // Compares frame centres with a tolerance of 2 pixels either way, to allow for rounding
        // when the dialog is placed.
        const QPoint d = dialog->frameGeometry().center(), m = window->frameGeometry().center();
        EXPECT_LE(std::abs(d.x() - m.x()), 2) << d.x() << " " << m.x();
        EXPECT_LE(std::abs(d.y() - m.y()), 2) << d.y() << " " << m.y();
    }

    // Distinct colours in a rectangle of a grab.
    static int Colours(const QImage& shot, const QRect& r) {
        std::set<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        return int(colours.size());
    }

    QTemporaryDir dir;
    std::unique_ptr<TFormMain> form;
    QWidget* window = nullptr;
};

// A file of `size` filler bytes with `bytes` written from `at`; with empty `bytes` it is filler
// only.
std::string WithAt(std::size_t size, std::size_t at, const std::string& bytes) {
    std::string s(size, '\x11');
    s.replace(at, bytes.size(), bytes);
    return s;
}

}  // namespace

TEST_F(ComparatorDialogsTest, GotoDialogTakesTypedDigitsAndMovesTheViews) {
    OpenA(WithAt(0x4000, 0, ""));
    bool ran = false;
    WhenModal<QWidget>([&](QWidget* dialog) {
        ran = true;
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Введите адрес"));
        EXPECT_EQ(dialog->size(), QSize(162, 91));
        ExpectCentred(dialog);
        QWidget* edit = qt::WidgetOf(FormGoto->Edit1);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(FormGoto->Edit1.Focused());
        EXPECT_EQ(dialog->focusWidget(), edit);
        // Lower-case hex digits are typed; the field then holds them in upper case.
        TypeInto(edit, "12a4");
        Pump();
        EXPECT_EQ(FormGoto->Edit1.Text(), "12A4");
        const QImage shot = Grab(dialog);
        shot.save(QDir::current().filePath("comparator_goto.png"));
        EXPECT_GT(Colours(shot, edit->geometry().adjusted(3, 3, -3, -3)), 1);  // the digits are drawn
        ClickControl(FormGoto->Button1);
    });
    ClickControl(form->SBgotoA);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(FormGoto->Showing());
    // Address 0x12A4 lands in the row starting at 0x12A0, at byte offset 4, which is column 5
    // because column 0 holds the address.
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), "000012A0");
    EXPECT_EQ(form->StringGrid1.Selection(), (TGridRect{5, 1, 5, 1}));
}

TEST_F(ComparatorDialogsTest, SearchDialogFindsTheTypedBytesOnEnter) {
    // Writes the bytes AB CD E0 at 0x8123 in a 0x9000-byte file.
    OpenA(WithAt(0x9000, 0x8123, "\xAB\xCD\xE0"));
    WhenModal<QWidget>([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Искать строку"));
        EXPECT_EQ(dialog->size(), QSize(218, 90));
        ExpectCentred(dialog);
        QWidget* edit = qt::WidgetOf(FormSearch->Edit1);
        ASSERT_NE(edit, nullptr);
        TypeInto(edit, "abcde");
        Pump();
        Grab(dialog).save(QDir::current().filePath("comparator_search.png"));
        Key(edit, Qt::Key_Return, "\r");
    });
    ClickControl(form->SBfindA);
    EXPECT_FALSE(FormSearch->Showing());
    // Five typed digits come back as the six-digit search text ABCDE0, matching the three bytes
    // written at 0x8123.
    EXPECT_EQ(SearchState.SearchText, "ABCDE0");
    // 0x8123 sits in the row starting at 0x8120, at offset 3, so it is selected in column 4. The
    // progress bar is back at 0 once the search ends.
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), "00008120");
    EXPECT_EQ(form->StringGrid1.Selection(), (TGridRect{4, 1, 4, 1}));
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
}

TEST_F(ComparatorDialogsTest, AboutBoxShowsItsPictureAndClosesOnEnter) {
    QAction* about = MenuAction("О программе");
    ASSERT_NE(about, nullptr);
    // The box is opened twice, so the second pass checks that it opens again with focus on OK. The
    // first pass closes it with Enter on OK; the second closes it with the close box. WhenModal is
    // registered anew on each pass because each registration acts once.
    for (int i = 0; i < 2; ++i) {
        bool ran = false;
        WhenModal<QWidget>([&](QWidget* dialog) {
            ran = true;
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("О программе \"Dovetta\""));
            EXPECT_EQ(dialog->size(), QSize(298, 213));
            ExpectCentred(dialog);
            const QImage shot = Grab(dialog);
            shot.save(QDir::current().filePath("comparator_about.png"));
            QWidget* icon = qt::WidgetOf(AboutBox->ProgramIcon);
            ASSERT_NE(icon, nullptr);
            // Mapped into dialog coordinates because the grab is of the whole dialog. More than 5
            // colours means a picture is drawn there, not a flat fill.
            const QRect iconRect(icon->mapTo(dialog, QPoint(0, 0)), icon->size());
            EXPECT_GT(Colours(shot, iconRect), 5);
            QWidget* ok = qt::WidgetOf(AboutBox->OKButton);
            ASSERT_NE(ok, nullptr);
            EXPECT_TRUE(AboutBox->OKButton.Focused());
            EXPECT_EQ(dialog->focusWidget(), ok);
            if (i == 0) Key(ok, Qt::Key_Return, "\r");
            else dialog->close();  // the close box
        });
        about->trigger();
        Pump();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(AboutBox->Showing());
    }
}

TEST_F(ComparatorDialogsTest, HelpWindowShowsPicturesLevelWithTheLegend) {
    QAction* help = MenuAction("Помощь");
    ASSERT_NE(help, nullptr);
    WhenModal<QWidget>([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Помощь"));
        EXPECT_EQ(dialog->size(), QSize(452, 413));
        ExpectCentred(dialog);
        const QImage shot = Grab(dialog);
        shot.save(QDir::current().filePath("comparator_help.png"));
        // Pairs each picture with the legend memo and the block number of its caption line.
        const struct {
            TImage& image;
            TMemo& legend;
            int line;
        } pictures[] = {{FormHelp->Image1, FormHelp->Memo2, 0}, {FormHelp->Image2, FormHelp->Memo2, 2},
                        {FormHelp->Image3, FormHelp->Memo2, 4}, {FormHelp->Image4, FormHelp->Memo3, 0},
                        {FormHelp->Image5, FormHelp->Memo3, 2}};
        for (const auto& p : pictures) {
            QWidget* image = qt::WidgetOf(p.image);
            auto* memo = qobject_cast<QPlainTextEdit*>(qt::WidgetOf(p.legend));
            ASSERT_TRUE(image && memo);
            const QRect imageRect(image->mapTo(dialog, QPoint(0, 0)), image->size());
            EXPECT_GT(Colours(shot, imageRect), 2);
            const QTextBlock block = memo->document()->findBlockByNumber(p.line);
            // cursorRect is in viewport coordinates, so the line is mapped through the viewport
            // into the dialog. It must start no more than 1 pixel above the picture's top and end
            // no more than 2 pixels below its bottom.
            const QRect line = memo->cursorRect(QTextCursor(block));
            const QPoint top = memo->viewport()->mapTo(dialog, line.topLeft());
            SCOPED_TRACE(block.text().toStdString());
            EXPECT_GE(top.y(), imageRect.top() - 1);
            EXPECT_LE(top.y() + line.height(), imageRect.bottom() + 2);
        }
        dialog->close();
    });
    // trigger runs the modal window and returns only after the handler above has closed it.
    help->trigger();
    Pump();
    EXPECT_FALSE(FormHelp->Showing());
}
