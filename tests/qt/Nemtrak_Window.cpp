// The dump editor's real window under the offscreen platform: "Open" through the real
// file dialogs, a click on a line, and a grab of what the window shows.
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include "Nemtrak/Unit1.h"
#include "tests/qt/QtTestSupport.h"
#include "tests/support/nemtrak_fixture.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

// Qt's font configuration keeps a few allocations until the process ends: not leaks of
// ours. (The ctest environment meant to say so reaches the test without ASAN_OPTIONS.)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace nemtrak_test {
namespace {

// Pixels of the rectangle (in the image) that pass the test.
template <class Pred>
int Count(const QImage& image, const QRect& r, Pred pred) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(image.pixelColor(x, y))) ++n;
    return n;
}
bool Dark(QColor c) { return c.red() + c.green() + c.blue() < 200; }
bool Reddish(QColor c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; }

QRect RectOf(const ui::TControl& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); }

TEST(NemtrakWindow, OpensThroughTheDialogsAndShowsTheLines) {
    qt_test::InstallOnce("qt_Nemtrak_Window");
    RecordingSystem system;
    ScratchDir dir{"nemtrak"};
    std::string sourceBytes, subjectBytes;
    for (int i = 0; i < 64; ++i) sourceBytes.push_back(static_cast<char>(0x40 + i));
    subjectBytes = sourceBytes;
    subjectBytes[17] = '\x7F';
    subjectBytes[18] = '\x80';
    const std::string source = dir.Write("src.bin", sourceBytes);
    const std::string subject = dir.Write("dump.bin", subjectBytes);

    TForm1 form(nullptr);
    form.Show();
    QApplication::processEvents();
    QWidget* window = ui::qt::WidgetOf(form);
    ASSERT_NE(window, nullptr);

    // The user: answers the two file dialogs with the files, and closes any message box.
    qt_test::DialogUser user({source, subject});
    const QStringList& presets = user.Presets;
    const QStringList& boxes = user.Boxes;
    const std::size_t& answered = user.Answered;

    auto* open = qobject_cast<QPushButton*>(ui::qt::WidgetOf(form.Button1));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open");
    open->click();

    EXPECT_TRUE(boxes.empty()) << boxes.value(0).toStdString();
    EXPECT_TRUE(user.Refused.empty()) << user.Refused.value(0).toStdString();
    ASSERT_EQ(answered, 2u);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[1].toStdString(), source);
    EXPECT_EQ(form.ListBox1.Items().Count(), 4);
    EXPECT_EQ(form.ListBox2.Items().Count(), 4);
    EXPECT_EQ(ReadFile(dir / "dumpEdit.bin"), subjectBytes);

    // A click on the second line of the source list compares it with the right one.
    QWidget* list = ui::qt::WidgetOf(form.ListBox1);
    ASSERT_NE(list, nullptr);
    const QPointF at(20, 2 + 12 + 6);
    qt_test::SendClick(list, at);
    user.Stop();
    EXPECT_TRUE(boxes.empty()) << boxes.value(0).toStdString();
    EXPECT_EQ(form.ListBox1.ItemIndex(), 1);
    EXPECT_EQ(form.ListBox2.ItemIndex(), 1);
    EXPECT_FALSE(form.CheckBox1.Checked());
    EXPECT_EQ(system.Log, std::vector<std::string>{"beep 800 70"});
    EXPECT_NE(form.Edit5.Text().find('\x7F'), std::string::npos);

    // The OEM bytes 0x7F and 0x80 have visible glyphs.
    const QString glyphs = ui::qt::DecodeOem("\x7F\x80");
    ASSERT_EQ(glyphs.size(), 2);
    EXPECT_TRUE(glyphs[0].isPrint() && !glyphs[0].isSpace());
    EXPECT_TRUE(glyphs[1].isPrint() && !glyphs[1].isSpace());

    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    if (const char* keep = std::getenv("NEMTRAK_GRAB")) image.save(QString::fromUtf8(keep));
    EXPECT_GE(image.width(), 803);
    EXPECT_GE(image.height(), 417);
    const int dx = image.width() - 803, dy = image.height() - 417;  // frame, if the grab has one
    auto inImage = [&](QRect r) { return r.translated(dx / 2, dy); };
    // Dark text in both lists and in the line fields, red marks in the marker field.
    EXPECT_GT(Count(image, inImage(RectOf(form.ListBox1)), Dark), 200);
    EXPECT_GT(Count(image, inImage(RectOf(form.ListBox2)), Dark), 200);
    EXPECT_GT(Count(image, inImage(RectOf(form.Edit3)), Dark), 50);
    EXPECT_GT(Count(image, inImage(RectOf(form.Edit5)), Reddish), 5);
}

}  // namespace
}  // namespace nemtrak_test
