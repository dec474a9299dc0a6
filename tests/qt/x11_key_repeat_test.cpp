// A key held down on a real X server (Xvfb, started for the test on a free display) with the
// server's auto-repeat on: the window on Qt's xcb platform gets repeated presses and one
// release, because the backend asks the server at start for repeats without releases. With
// that request taken back, the server sends each repeat as a release and a press, and the
// field's key-up handler still runs once, when the key is let go. On a server without the
// XKB extension (which Xvfb always has: the window reaches it through a go-between that says
// it has not) the backend asks for nothing, keeps its display, and the held key ends with one
// key-up as well.
//
// A key's release waits until the server has said that the press of its pair is not coming;
// a handler that runs meanwhile and lets the loop run (changing the cursor does) never has
// the key-up run inside it.
//
// The window runs in a child process, which alone creates the Qt application on that
// display; the test's own connection holds the key through XTEST.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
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
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Edit.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

// Fontconfig keeps a cache it never frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr std::uint32_t kRightSym = 0xFF53, kF12Sym = 0xFFC9;  // X keysyms

// A process of the test's own that serves a display: run(report) writes the display's number
// and a newline to the descriptor report once it is ready. Stopped and reaped at the end.
class DisplayProcess {
public:
    explicit DisplayProcess(const std::function<void(int report)>& run) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            run(fds[1]);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) Display = ":" + number;
    }
    ~DisplayProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    DisplayProcess(const DisplayProcess&) = delete;
    DisplayProcess& operator=(const DisplayProcess&) = delete;

    std::string Display;  // empty when it did not start

private:
    pid_t pid_ = -1;
};

// An Xvfb of its own, on a free display (it writes the number it chose once it is ready).
class Xvfb : public DisplayProcess {
public:
    explicit Xvfb(std::vector<std::string> extra = {})
        : DisplayProcess([&](int report) {
              const int devnull = open("/dev/null", O_WRONLY);
              if (devnull >= 0) {
                  dup2(devnull, 1);
                  dup2(devnull, 2);
              }
              std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(report), "-nolisten", "tcp",
                                            "-screen", "0", "640x480x24"};
              args.insert(args.end(), extra.begin(), extra.end());
              std::vector<char*> argv;
              for (std::string& a : args) argv.push_back(a.data());
              argv.push_back(nullptr);
              execvp("Xvfb", argv.data());
          }) {}
};

// A go-between on a display of its own (an abstract socket, the first free number from 100):
// it passes everything between its clients and the server unchanged, except that it answers
// a client asking whether the server has the XKB extension that it has not. The server it
// serves must not use MIT-SHM, whose requests carry descriptors that the go-between does not
// pass.
class XkbHidingProxy : public DisplayProcess {
public:
    explicit XkbHidingProxy(const std::string& serverDisplay)
        : DisplayProcess([&](int report) {
              if (!serverDisplay.empty()) Serve(std::atoi(serverDisplay.c_str() + 1), report);
          }) {}

private:
    static socklen_t Address(int display, sockaddr_un& a) {
        a = sockaddr_un{};
        a.sun_family = AF_UNIX;
        const int n = std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "/tmp/.X11-unix/X%d", display);
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(n));
    }

    static bool WriteAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = write(fd, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    static std::uint16_t U16(const std::string& b, std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
    }
    static std::size_t U32(const std::string& b, std::size_t at) {
        return std::size_t(U16(b, at)) | std::size_t(U16(b, at + 2)) << 16;
    }
    static std::size_t Pad4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

    // One client's connection (little-endian, as the clients here are) and the server's.
    struct Link {
        int client = -1, server = -1;
        std::string fromClient, fromServer;  // bytes short of a whole message
        bool clientSetUp = false, serverSetUp = false;
        std::uint16_t sequence = 0;             // of the client's last request
        std::set<std::uint16_t> xkbQueries;     // requests that asked for XKB

        // Whole requests go on to the server; the asking for XKB is noted.
        bool FromClient() {
            std::string& b = fromClient;
            for (;;) {
                std::size_t size = 0;
                if (!clientSetUp) {
                    if (b.size() < 12) return true;
                    size = 12 + Pad4(U16(b, 6)) + Pad4(U16(b, 8));
                } else {
                    if (b.size() < 4) return true;
                    size = 4 * std::size_t(U16(b, 2));
                    if (size == 0) {  // a big request: its length follows
                        if (b.size() < 8) return true;
                        size = 4 * U32(b, 4);
                    }
                }
                if (b.size() < size) return true;
                if (!clientSetUp) {
                    clientSetUp = true;
                } else {
                    ++sequence;
                    constexpr unsigned char kQueryExtension = 98;
                    static const std::string xkb = "XKEYBOARD";
                    if (static_cast<unsigned char>(b[0]) == kQueryExtension && U16(b, 4) == xkb.size() &&
                        b.compare(8, xkb.size(), xkb) == 0)
                        xkbQueries.insert(sequence);
                }
                if (!WriteAll(server, b.data(), size)) return false;
                b.erase(0, size);
            }
        }

        // Whole replies, events and errors go on to the client; the answer about XKB says
        // that it is not there.
        bool FromServer() {
            std::string& b = fromServer;
            for (;;) {
                std::size_t size = 0;
                if (!serverSetUp) {
                    if (b.size() < 8) return true;
                    size = 8 + 4 * std::size_t(U16(b, 6));
                } else {
                    if (b.size() < 32) return true;
                    const unsigned char type = static_cast<unsigned char>(b[0]);
                    constexpr unsigned char kReply = 1, kGenericEvent = 35;
                    size = type == kReply || (type & 0x7F) == kGenericEvent ? 32 + 4 * U32(b, 4) : 32;
                }
                if (b.size() < size) return true;
                if (!serverSetUp)
                    serverSetUp = true;
                else if (static_cast<unsigned char>(b[0]) == 1 && xkbQueries.erase(U16(b, 2)))
                    b[8] = b[9] = b[10] = b[11] = 0;  // present, its opcode, first event and error
                if (!WriteAll(client, b.data(), size)) return false;
                b.erase(0, size);
            }
        }
    };

    static void Serve(int serverDisplay, int report) {
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        int number = 100;
        for (sockaddr_un a; number < 1000; ++number)
            if (bind(listener, reinterpret_cast<sockaddr*>(&a), Address(number, a)) == 0) break;
        if (number == 1000 || listen(listener, 8) != 0) return;
        const std::string line = std::to_string(number) + "\n";
        if (!WriteAll(report, line.data(), line.size())) return;
        close(report);
        std::vector<std::unique_ptr<Link>> links;
        for (;;) {
            std::vector<pollfd> polls{{listener, POLLIN, 0}};
            for (const auto& l : links) {
                polls.push_back({l->client, POLLIN, 0});
                polls.push_back({l->server, POLLIN, 0});
            }
            if (poll(polls.data(), polls.size(), -1) < 0) return;
            if (polls[0].revents & POLLIN) {
                auto l = std::make_unique<Link>();
                l->client = accept(listener, nullptr, nullptr);
                l->server = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un a;
                if (connect(l->server, reinterpret_cast<sockaddr*>(&a), Address(serverDisplay, a)) == 0)
                    links.push_back(std::move(l));
                else
                    close(l->client), close(l->server);
            }
            for (std::size_t i = 0; 1 + 2 * i < polls.size(); ++i) {
                Link& l = *links[i];
                bool open = true;
                char buf[65536];
                for (const bool client : {true, false}) {
                    const pollfd& p = polls[1 + 2 * i + (client ? 0 : 1)];
                    if (!open || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t n = read(p.fd, buf, sizeof buf);
                    if (n <= 0) {
                        open = false;
                        continue;
                    }
                    (client ? l.fromClient : l.fromServer).append(buf, static_cast<std::size_t>(n));
                    open = client ? l.FromClient() : l.FromServer();
                }
                if (!open) {
                    close(l.client);
                    close(l.server);
                    l.client = l.server = -1;
                }
            }
            std::erase_if(links, [](const std::unique_ptr<Link>& l) { return l->client < 0; });
        }
    }
};

// What the child saw; written to the parent through a pipe.
struct Seen {
    char error[160] = {};
    int rightPresses = 0, rightReleases = 0;  // Qt's key events that reached the field
    int keyDowns = 0, keyUps = 0;             // the control's handlers for Right
    int keyUpsWhenHeld = 0;                   // keyUps once the held key was let go
    bool markerSeen = false;
    bool xkb = false;               // Qt's connection found the XKB extension
    std::uint32_t clientFlags = 0;  // XKB per-client flags of Qt's own connection
    int connectionError = -1;       // of Qt's connection at the end
    // Beside a busy handler: D and U for the key-down and key-up of Right, H and h for the
    // start and end of the handler, in the order they ran.
    char order[16] = {};
    int keyUpsInside = 0;  // key-ups that ran while the busy handler was under way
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
    ui::TSpeedButton SpeedButton1{this};  // takes no focus: a click leaves the field focused
    int* keyDowns = nullptr;
    int* keyUps = nullptr;
    std::function<void(char)> note;  // D for a key-down of Right, U for a key-up
    KeyForm() {
        SetCaption("keys");
        SetBounds(0, 0, 300 + FrameWidth(), 100 + FrameHeight());
        Edit1.SetBounds(8, 8, 200, 20);
        SpeedButton1.SetBounds(220, 8, 60, 25);
        Edit1.OnKeyDown = [this](ui::TObject*, ui::Word& key, ui::TShiftState) { Noted(key, *keyDowns, 'D'); };
        Edit1.OnKeyUp = [this](ui::TObject*, ui::Word& key, ui::TShiftState) { Noted(key, *keyUps, 'U'); };
    }

private:
    void Noted(ui::Word key, int& count, char what) {
        if (key != ui::VK_RIGHT) return;
        ++count;
        if (note) note(what);
    }
};

// Counts the markers that the backend asks the server for on a held release, as they reach
// Qt (before the backend hears of them).
class MarkerWatch : public QAbstractNativeEventFilter {
public:
    explicit MarkerWatch(xcb_connection_t* c) {
        static const char name[] = "_UI_KEY_BATCH_END";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
        if (atom) atom_ = atom->atom;
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(e)->type == atom_)
            ++Count;
        return false;
    }
    int Count = 0;

private:
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// An event filter of a function.
class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QEvent*)> watch) : watch_(std::move(watch)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        watch_(e);
        return false;
    }

private:
    std::function<void(QEvent*)> watch_;
};

// Runs the loop until the condition holds; false when it has not after a long while (a
// guard against a hang, not a measure of anything).
bool RunUntil(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(flags);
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

enum class Server { RepeatsWithoutReleases, RepeatsAsPairs, WithoutXkb };

Seen Failed(Seen seen, const char* why) {
    std::snprintf(seen.error, sizeof seen.error, "%s", why);
    return seen;
}

// The child's start: the Qt application on qtDisplay, the form shown with its field focused
// by the test's own connection to testDisplay (no window manager does it). Null with
// seen.error set when that failed.
xcb_connection_t* ShowFocused(KeyForm& form, const std::string& qtDisplay, const std::string& testDisplay,
                              Seen& seen) {
    auto fail = [&](const char* why) -> xcb_connection_t* {
        seen = Failed(seen, why);
        return nullptr;
    };
    setenv("DISPLAY", qtDisplay.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static char name[] = "qt_x11_key_repeat_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ui::qt::InstallQtBackend(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return fail("not on the xcb platform");

    form.keyDowns = &seen.keyDowns;
    form.keyUps = &seen.keyUps;
    form.Show();
    form.Edit1.SetFocus();
    QWidget* window = ui::qt::WidgetOf(form);
    if (!RunUntil([&] { return ui::qt::WidgetOf(form.Edit1) != nullptr && window->windowHandle() &&
                               window->windowHandle()->isExposed(); }))
        return fail("the window was never shown");
    QWidget* field = ui::qt::WidgetOf(form.Edit1);

    xcb_connection_t* c = xcb_connect(testDisplay.c_str(), nullptr);
    if (xcb_connection_has_error(c)) return fail("no connection of the test's own");
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    Sync(c);
    if (!RunUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle() && field->hasFocus(); }))
        return fail("the field never got the focus");
    return c;
}

xcb_connection_t* QtConnection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The child: a window with a focused field on the display; the key held through the test's
// own connection until the server has repeated it, then let go, then a marker key whose
// arrival shows that every event of the held key has been delivered.
Seen HoldRightInAWindow(const std::string& qtDisplay, const std::string& testDisplay, Server server) {
    Seen seen;
    KeyForm form;
    xcb_connection_t* c = ShowFocused(form, qtDisplay, testDisplay, seen);
    if (!c) return seen;
    QWidget* field = ui::qt::WidgetOf(form.Edit1);
    KeyCounter counter(seen);
    field->installEventFilter(&counter);

    xcb_connection_t* qtc = QtConnection();
    if (!qtc) return Failed(seen, "no connection of Qt's");
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(qtc, &xcb_xkb_id);
    seen.xkb = xkb && xkb->present;
    if (seen.xkb) {
        const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        std::unique_ptr<xcb_xkb_per_client_flags_reply_t, decltype(&std::free)> flags(
            xcb_xkb_per_client_flags_reply(qtc, xcb_xkb_per_client_flags(qtc, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0),
                                           nullptr),
            &std::free);
        if (flags) seen.clientFlags = flags->value;
        if (server == Server::RepeatsAsPairs)
            std::free(xcb_xkb_per_client_flags_reply(
                qtc, xcb_xkb_per_client_flags(qtc, XCB_XKB_ID_USE_CORE_KBD, flag, 0, 0, 0, 0), nullptr));
    }

    const xcb_keycode_t right = KeycodeOf(c, kRightSym), marker = KeycodeOf(c, kF12Sym);
    if (!right || !marker) return Failed(seen, "no key codes for Right and F12");
    const std::uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &on);
    Sync(c);

    Fake(c, XCB_KEY_PRESS, right);
    if (!RunUntil([&] { return seen.rightPresses >= 4; })) return Failed(seen, "the server did not repeat the held key");
    Fake(c, XCB_KEY_RELEASE, right);
    Fake(c, XCB_KEY_PRESS, marker);
    Fake(c, XCB_KEY_RELEASE, marker);
    if (!RunUntil([&] { return seen.markerSeen; })) return Failed(seen, "the marker key never arrived");
    seen.keyUpsWhenHeld = seen.keyUps;
    // A tap with nothing after it: its key-up comes once the loop has nothing more to do.
    Fake(c, XCB_KEY_PRESS, right);
    Fake(c, XCB_KEY_RELEASE, right);
    if (!RunUntil([&] { return seen.keyUps > seen.keyUpsWhenHeld; })) return Failed(seen, "the tap's key-up never came");
    seen.connectionError = xcb_connection_has_error(qtc);
    xcb_disconnect(c);
    return seen;
}

// What comes right after the release: a click on the speed button, the window resized by
// the test's connection, or that resizing and then the press of the release's pair (sent as
// the server sends a repeat's press, with the release's time stamp), both sent the moment
// the release reaches the field, so that the press comes after Qt has taken the release for
// no repeat's, and the busy handler starts before the press has been handled.
enum class Trigger { Click, Resize, ResizeBeforeThePair };

// The child: Right pressed and released in the focused field, then at once the trigger. Its
// handler is busy: it waits until the marker asked for on the release has reached Qt, then
// changes the cursor to the hourglass and back 20 times, each time letting the loop run
// (without the user's input). With the pair, Right is let go at last (sent as well). Then
// F12, whose arrival shows that everything before it has been handled.
Seen KeyUpBesideABusyHandler(const std::string& display, Trigger trigger) {
    Seen seen;
    KeyForm form;
    xcb_connection_t* c = ShowFocused(form, display, display, seen);
    if (!c) return seen;
    QWidget* window = ui::qt::WidgetOf(form);
    QWidget* button = ui::qt::WidgetOf(form.SpeedButton1);
    xcb_connection_t* qtc = QtConnection();
    if (!qtc || !button) return Failed(seen, "no connection of Qt's or no button");
    MarkerWatch markers(qtc);
    qApp->installNativeEventFilter(&markers);
    bool f12 = false;
    EventWatch keys([&](QEvent* e) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12) f12 = true;
    });
    qApp->installEventFilter(&keys);

    std::string order;
    int depth = 0;
    form.note = [&](char what) {
        order += what;
        if (what == 'U' && depth > 0) ++seen.keyUpsInside;
    };
    const int wider = form.ClientWidth() + 20;
    bool armed = false;
    auto busy = [&] {
        if (!armed) return;
        armed = false;
        ++depth;
        order += 'H';
        RunUntil([&] { return markers.Count > 0; }, QEventLoop::ExcludeUserInputEvents);
        for (int i = 0; i < 20; ++i) {
            ui::Screen->SetCursor(ui::crHourGlass);
            ui::Screen->SetCursor(ui::crDefault);
        }
        order += 'h';
        --depth;
    };
    form.SpeedButton1.OnClick = [&](ui::TObject*) { busy(); };
    form.OnResize = [&](ui::TObject*) {
        if (form.ClientWidth() == wider) busy();
    };

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto resize = [&] {
        const std::uint32_t size[] = {std::uint32_t(window->width() + 20), std::uint32_t(window->height())};
        xcb_configure_window(c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    };
    // A key event as the server makes it, sent to the window.
    auto send = [&](std::uint8_t type, xcb_keycode_t key, xcb_timestamp_t time) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = key;
        e.time = time;
        e.root = root;
        e.event = xcb_window_t(window->winId());
        e.same_screen = 1;
        xcb_send_event(c, 0, e.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    };
    xcb_timestamp_t released = 0;
    EventWatch atTheRelease([&](QEvent* e) {
        if (e->type() != QEvent::KeyRelease || released || trigger != Trigger::ResizeBeforeThePair) return;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Right) return;
        released = xcb_timestamp_t(k->timestamp());
        resize();
        send(XCB_KEY_PRESS, xcb_keycode_t(k->nativeScanCode()), released);
        Sync(c);
    });
    ui::qt::WidgetOf(form.Edit1)->installEventFilter(&atTheRelease);

    const xcb_keycode_t right = KeycodeOf(c, kRightSym), f12Key = KeycodeOf(c, kF12Sym);
    if (!right || !f12Key) return Failed(seen, "no key codes for Right and F12");
    Fake(c, XCB_KEY_PRESS, right);
    Fake(c, XCB_KEY_RELEASE, right);
    armed = true;
    if (trigger == Trigger::ResizeBeforeThePair) {
        if (!RunUntil([&] { return order.find('h') != std::string::npos && seen.keyDowns == 2; }))
            return Failed(seen, ("the handler or the pair's press never ran: " + order).c_str());
        send(XCB_KEY_RELEASE, right, released + 40);
        Sync(c);
    } else if (trigger == Trigger::Click) {
        const QPoint at = button->mapToGlobal(button->rect().center());
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(at.x()), std::int16_t(at.y()), 0);
        Fake(c, XCB_BUTTON_PRESS, 1);
        Fake(c, XCB_BUTTON_RELEASE, 1);
    } else {
        resize();
        Sync(c);
    }
    if (!RunUntil([&] { return order.find('h') != std::string::npos && seen.keyUps > 0; }))
        return Failed(seen, ("the handler or the key-up never ran: " + order).c_str());
    Fake(c, XCB_KEY_PRESS, f12Key);
    Fake(c, XCB_KEY_RELEASE, f12Key);
    if (!RunUntil([&] { return f12; })) return Failed(seen, "F12 never arrived");
    std::snprintf(seen.order, sizeof seen.order, "%s", order.c_str());
    qApp->removeNativeEventFilter(&markers);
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

struct RepeatCase {
    const char* name;
    Server server;
};

std::ostream& operator<<(std::ostream& os, const RepeatCase& c) { return os << c.name; }

class X11KeyRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(X11KeyRepeat, AHeldKeyRunsTheKeyUpHandlerOnce) {
    const Server mode = GetParam().server;
    // The go-between passes no descriptors: its server has no MIT-SHM, whose requests carry them.
    Xvfb server(mode == Server::WithoutXkb ? std::vector<std::string>{"-extension", "MIT-SHM"}
                                           : std::vector<std::string>{});
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start (scripts/setup.sh installs it)";
    std::unique_ptr<XkbHidingProxy> proxy;
    std::string qtDisplay = server.Display;
    if (mode == Server::WithoutXkb) {
        proxy = std::make_unique<XkbHidingProxy>(server.Display);
        ASSERT_FALSE(proxy->Display.empty()) << "the go-between did not start";
        qtDisplay = proxy->Display;
    }
    const Seen seen = InChild([&] { return HoldRightInAWindow(qtDisplay, server.Display, mode); });
    ASSERT_STREQ(seen.error, "");
    EXPECT_EQ(seen.connectionError, 0);  // the display kept
    EXPECT_EQ(seen.xkb, mode != Server::WithoutXkb);
    // Asked for at start where the server has XKB.
    EXPECT_EQ(bool(seen.clientFlags & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT), seen.xkb) << seen.clientFlags;
    EXPECT_GE(seen.rightPresses, 5);  // the held key's four or more, then the tap's
    // A release with every press when the server sends pairs; otherwise one for the held key
    // and one for the tap.
    EXPECT_EQ(seen.rightReleases, mode == Server::RepeatsWithoutReleases ? 2 : seen.rightPresses);
    EXPECT_EQ(seen.keyDowns, seen.rightPresses);
    EXPECT_EQ(seen.keyUpsWhenHeld, 1);
    EXPECT_EQ(seen.keyUps, 2);
}

INSTANTIATE_TEST_SUITE_P(Server, X11KeyRepeat,
                         ::testing::Values(RepeatCase{"RepeatsWithoutReleases", Server::RepeatsWithoutReleases},
                                           RepeatCase{"RepeatsAsPairs", Server::RepeatsAsPairs},
                                           RepeatCase{"ServerWithoutXkb", Server::WithoutXkb}),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

struct BusyCase {
    const char* name;
    Trigger trigger;
    const char* order;
};

std::ostream& operator<<(std::ostream& os, const BusyCase& c) { return os << c.name; }

// The click is the user's next step: the key-up comes before its handler. The resizing is
// not a step at a control: its handler runs to its end, then the key-up; and a press of the
// pair that it kept waiting still makes a repeat (a key-down and no key-up).
class X11BusyHandler : public ::testing::TestWithParam<BusyCase> {};

TEST_P(X11BusyHandler, AHeldReleaseNeverRunsItsKeyUpInsideIt) {
    Xvfb server;
    ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start (scripts/setup.sh installs it)";
    const Seen seen = InChild([&] { return KeyUpBesideABusyHandler(server.Display, GetParam().trigger); });
    ASSERT_STREQ(seen.error, "");
    EXPECT_EQ(seen.keyUpsInside, 0);
    EXPECT_EQ(seen.keyUps, 1);
    EXPECT_STREQ(seen.order, GetParam().order);
    EXPECT_EQ(seen.keyDowns, static_cast<int>(std::count(GetParam().order, GetParam().order + std::strlen(GetParam().order), 'D')));
}

INSTANTIATE_TEST_SUITE_P(Handlers, X11BusyHandler,
                         ::testing::Values(BusyCase{"AClickRightAfter", Trigger::Click, "DUHh"},
                                           BusyCase{"AResizingRightAfter", Trigger::Resize, "DHhU"},
                                           BusyCase{"AResizingBeforeThePair", Trigger::ResizeBeforeThePair, "DHhDU"}),
                         [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

}  // namespace
