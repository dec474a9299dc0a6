// A key held down on a real X server (Xvfb, started for the test on a free display) with the
// server's auto-repeat on: the window on Qt's xcb platform gets repeated presses and one
// release, because the backend asks the server at start for repeats without releases. With
// that request taken back, the server sends each repeat as a release and a press, and the
// field's key-up handler still runs once, when the key is let go.
//
// The window runs in a child process, which alone creates the Qt application on that
// display; the test's own connection holds the key through XTEST.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
// The XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ui/Edit.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

// Fontconfig keeps a cache it never frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr std::uint32_t kRightSym = 0xFF53, kF12Sym = 0xFFC9;  // X keysyms

// An Xvfb of its own: started on a free display (it writes the number it chose to a pipe
// once it is ready), stopped and reaped at the end.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) Display = ":" + number;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string Display;  // empty when the server did not start

private:
    pid_t pid_ = -1;
};

// What the child saw; written to the parent through a pipe.
struct Seen {
    char error[160] = {};
    int rightPresses = 0, rightReleases = 0;  // Qt's key events that reached the field
    int keyDowns = 0, keyUps = 0;             // the control's handlers for Right
    int keyUpsWhenHeld = 0;                   // keyUps once the held key was let go
    bool markerSeen = false;
    std::uint32_t clientFlags = 0;  // XKB per-client flags of Qt's own connection
};

class KeyCounter : public QObject {
public:
    explicit KeyCounter(Seen& seen) : seen_(seen) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Right) ++(e->type() == QEvent::KeyPress ? seen_.rightPresses : seen_.rightReleases);
        if (k->key() == Qt::Key_F12 && e->type() == QEvent::KeyPress) seen_.markerSeen = true;
        return false;
    }

private:
    Seen& seen_;
};

class KeyForm : public ui::TForm {
public:
    ui::TEdit Edit1{this};
    int* keyDowns = nullptr;
    int* keyUps = nullptr;
    KeyForm() {
        SetCaption("keys");
        SetBounds(0, 0, 300 + FrameWidth(), 100 + FrameHeight());
        Edit1.SetBounds(8, 8, 200, 20);
        Edit1.OnKeyDown = [this](ui::TObject*, ui::Word& key, ui::TShiftState) { if (key == ui::VK_RIGHT) ++*keyDowns; };
        Edit1.OnKeyUp = [this](ui::TObject*, ui::Word& key, ui::TShiftState) { if (key == ui::VK_RIGHT) ++*keyUps; };
    }
};

// Runs the loop until the condition holds; false when it has not after a long while (a
// guard against a hang, not a measure of anything).
bool RunUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

xcb_keycode_t KeycodeOf(xcb_connection_t* c, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr),
        &std::free);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < map->keysyms_per_keycode; ++i)
            if (syms[k * map->keysyms_per_keycode + i] == keysym) return xcb_keycode_t(setup->min_keycode + k);
    return 0;
}

// Waits until the server has handled every request sent so far on the connection.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

void Fake(xcb_connection_t* c, std::uint8_t type, xcb_keycode_t key) {
    xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync(c);
}

// The child: a window with a focused field on the display; the key held through the test's
// own connection until the server has repeated it, then let go, then a marker key whose
// arrival shows that every event of the held key has been delivered.
Seen HoldRightInAWindow(const std::string& display, bool asPairs) {
    Seen seen;
    auto fail = [&](const char* why) {
        std::snprintf(seen.error, sizeof seen.error, "%s", why);
        return seen;
    };
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static char name[] = "qt_x11_key_repeat_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ui::qt::InstallQtBackend(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return fail("not on the xcb platform");

    KeyForm form;
    form.keyDowns = &seen.keyDowns;
    form.keyUps = &seen.keyUps;
    form.Show();
    form.Edit1.SetFocus();
    QWidget* window = ui::qt::WidgetOf(form);
    if (!RunUntil([&] { return ui::qt::WidgetOf(form.Edit1) != nullptr && window->windowHandle() &&
                               window->windowHandle()->isExposed(); }))
        return fail("the window was never shown");
    QWidget* field = ui::qt::WidgetOf(form.Edit1);
    KeyCounter counter(seen);
    field->installEventFilter(&counter);

    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) return fail("no connection of the test's own");
    // No window manager gives the window the focus: the test does.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    Sync(c);
    if (!RunUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle() && field->hasFocus(); }))
        return fail("the field never got the focus");

    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* qtc = x11->connection();
        const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        std::unique_ptr<xcb_xkb_per_client_flags_reply_t, decltype(&std::free)> flags(
            xcb_xkb_per_client_flags_reply(qtc, xcb_xkb_per_client_flags(qtc, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0),
                                           nullptr),
            &std::free);
        if (flags) seen.clientFlags = flags->value;
        if (asPairs)
            std::free(xcb_xkb_per_client_flags_reply(
                qtc, xcb_xkb_per_client_flags(qtc, XCB_XKB_ID_USE_CORE_KBD, flag, 0, 0, 0, 0), nullptr));
    }

    const xcb_keycode_t right = KeycodeOf(c, kRightSym), marker = KeycodeOf(c, kF12Sym);
    if (!right || !marker) return fail("no key codes for Right and F12");
    const std::uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &on);
    Sync(c);

    Fake(c, XCB_KEY_PRESS, right);
    if (!RunUntil([&] { return seen.rightPresses >= 4; })) return fail("the server did not repeat the held key");
    Fake(c, XCB_KEY_RELEASE, right);
    Fake(c, XCB_KEY_PRESS, marker);
    Fake(c, XCB_KEY_RELEASE, marker);
    if (!RunUntil([&] { return seen.markerSeen; })) return fail("the marker key never arrived");
    seen.keyUpsWhenHeld = seen.keyUps;
    // A tap with nothing after it: its key-up comes once the loop has nothing more to do.
    Fake(c, XCB_KEY_PRESS, right);
    Fake(c, XCB_KEY_RELEASE, right);
    if (!RunUntil([&] { return seen.keyUps > seen.keyUpsWhenHeld; })) return fail("the tap's key-up never came");
    xcb_disconnect(c);
    return seen;
}

// Runs the body in a child process and hands back what it saw.
Seen InChild(const std::function<Seen()>& body) {
    Seen seen;
    int fds[2];
    if (pipe(fds) != 0) {
        std::snprintf(seen.error, sizeof seen.error, "no pipe");
        return seen;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Seen result = body();
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(fds[1]);
    std::size_t got = 0;
    auto* to = reinterpret_cast<char*>(&seen);
    while (got < sizeof seen) {
        const ssize_t n = read(fds[0], to + got, sizeof seen - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof seen) {
        seen = Seen{};
        std::snprintf(seen.error, sizeof seen.error, "the child ended without an answer (status %d)", status);
    }
    return seen;
}

class X11KeyRepeat : public ::testing::TestWithParam<bool> {};

TEST_P(X11KeyRepeat, AHeldKeyRunsTheKeyUpHandlerOnce) {
    const bool asPairs = GetParam();
    Xvfb server;
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start (scripts/setup.sh installs it)";
    const Seen seen = InChild([&] { return HoldRightInAWindow(server.Display, asPairs); });
    ASSERT_STREQ(seen.error, "");
    // Asked for at start.
    EXPECT_TRUE(seen.clientFlags & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT) << seen.clientFlags;
    EXPECT_GE(seen.rightPresses, 5);  // the held key's four or more, then the tap's
    // A release with every press when the server sends pairs; otherwise one for the held key
    // and one for the tap.
    EXPECT_EQ(seen.rightReleases, asPairs ? seen.rightPresses : 2);
    EXPECT_EQ(seen.keyDowns, seen.rightPresses);
    EXPECT_EQ(seen.keyUpsWhenHeld, 1);
    EXPECT_EQ(seen.keyUps, 2);
}

INSTANTIATE_TEST_SUITE_P(Server, X11KeyRepeat, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RepeatsAsPairs" : "RepeatsWithoutReleases");
                         });

}  // namespace
