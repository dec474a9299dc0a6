// The application object, the screen, forms and the message routines.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/Controls.h"
#include "ui/SysUtils.h"

namespace ui {

class TMainMenu;
class TApplicationEvents;

enum class TFormBorderStyle { bsSizeable, bsSingle, bsDialog, bsNone };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
// poMainFormCenter: a modal showing places the form over the centre of the application's
// main form (over the centre of the screen while there is none).
enum class TPosition { poDesigned, poScreenCenter, poDefault, poMainFormCenter };
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner = nullptr);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    const String& Caption() const { return caption_; }
    void SetCaption(const String& c) { caption_ = c; Changed(); }
    // The client area is the window less its frame and menu bar; Width and Height are the
    // outer size. ClientWidth/ClientHeight set the outer size from the client size.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    // Frame sizes used for outer/client conversions (a single border of 4 pixels each
    // side, a caption bar of 19 and a menu bar of 19 when there is a menu).
    int FrameWidth() const;
    int FrameHeight() const;

    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TWindowState WindowState = TWindowState::wsNormal;
    TPosition Position = TPosition::poDesigned;
    TMainMenu* Menu = nullptr;
    bool FormShowHint = false;  // hints on for the whole window (TControl::ShowHint reads it)
    int MinWidth = 0, MaxWidth = 0;  // constraints, 0: none
    TModalResult ModalResult = mrNone;

    // Sets the outer geometry; raises OnResize when the size changed while shown.
    void SetBounds(int left, int top, int width, int height) override;

    TNotifyEvent OnResize, OnShow, OnCreate;

    void Show();
    void Hide();
    // Shows modally; returns ModalResult. A form without a focused control gives the focus
    // to its first control in tab order first.
    TModalResult ShowModal();
    // Closes the form (ends a modal showing; closing the main form ends the program).
    void Close();
    bool Showing() const { return showing_; }

    // Width of text in the form's font (the canvas of the window).
    int TextWidth(const String& text) const;

    // Focus of the window.
    TWinControl* ActiveControl() const { return active_; }
    void SetActiveControl(TWinControl* c);  // the focused control's OnExit, then c's OnEnter
    // Tab order walk, for the backends' Tab key.
    void SelectNext(bool forward);

    // Called by the backends when a window that was shown becomes visible or resized.
    void DoShowEvents();
    void DoResized(int width, int height);

private:
    friend class TControl;  // a control being destroyed gives up the focus
    String caption_;
    bool showing_ = false;
    bool modal_ = false;
    TWinControl* active_ = nullptr;
    TWinControl* leaving_ = nullptr;  // the control whose OnExit is running
};

class TApplication : public TComponent {
public:
    TApplication();
    const char* ClassName() const override { return "TApplication"; }

    // Start-up of the process: writes past the file-size limit fail instead of raising
    // SIGXFSZ.
    void Initialize();
    // Title: task-bar entry and caption of plain messages and error boxes. Until it is
    // set, it is the executable's file name without folder and without everything from its
    // first '.', lower case after its first letter.
    String Title() const;
    void SetTitle(const String& t) { title_ = t; titleSet_ = true; }
    String ExeName;  // full path of the executable (from the system)

    // Creates a form of class T (constructed from the application as its owner and the
    // further arguments), stores it in ref; the first one becomes the main form unless one
    // was set. The application owns it until it ends.
    template <class T, class... Args>
    void CreateForm(T*& ref, Args&&... args) {
        auto form = std::make_unique<T>(this, std::forward<Args>(args)...);
        ref = form.get();
        AdoptForm(std::move(form));
    }
    void AdoptForm(std::unique_ptr<TForm> form);
    TForm* MainForm() const { return mainForm_; }
    // Names a form the program owns itself as the main form (null: none). Tests that build
    // a program's main window without the application use it.
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // Shows the main form and runs the message loop until Terminate or the main form closes.
    // An exception of the platform's family that leaves a handler is shown by
    // ShowException and the loop goes on.
    void Run();
    void Terminate();  // the loop stops once the running handler returns
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // Error box: the message ("Out of memory" for std::bad_alloc), with "." added when its
    // last character comes after '.', captioned with the title, error icon, OK.
    void ShowException(const std::exception& e);
    // Runs a handler body and shows any exception that leaves it, the platform's or another
    // std::exception (used by the backends around every event they deliver); EAbort ends
    // the handler without a box. A backend's own script fault (BackendScriptError) is not
    // the program's and passes on.
    //
    // The backends deliver each event through Guard, so Guard also knows whether an event is
    // being handled: see AfterEvent.
    template <class F>
    void Guard(F&& f) {
        ++eventDepth_;
        try {
            f();
        } catch (const BackendScriptError&) {
            --eventDepth_;
            throw;
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            try {
                ShowException(e);
            } catch (...) {
                --eventDepth_;
                throw;
            }
        } catch (...) {
            --eventDepth_;
            throw;
        }
        EventHandled();
    }

    // Work that must not run inside a handler: it runs once the event being handled at the
    // loop `level` has been handled, in the order it was asked for, or at once when no event
    // is under way there. A loop level is the application's loop (0) or a loop that a
    // handler runs for the user's events of its own: a modal form, ProcessMessages. While
    // the loop of a higher level runs, work of a lower level waits for it to end and for the
    // handler that started it to return. A level of -1, or above the current one, is the
    // current one.
    void AfterEvent(std::function<void()> work, int level = -1);
    // Whether an event is being handled at the current loop level (a handler runs).
    bool InEvent() const { return eventDepth_ > loopBases_.back(); }
    int LoopLevel() const { return static_cast<int>(loopBases_.size()) - 1; }
    // Marks a loop that handles the user's events inside a handler, while it lives.
    class EventLoopLevel {
    public:
        explicit EventLoopLevel(TApplication& app);
        ~EventLoopLevel();
        EventLoopLevel(const EventLoopLevel&) = delete;
        EventLoopLevel& operator=(const EventLoopLevel&) = delete;

    private:
        TApplication& app_;
    };

    int MessageBox(const String& text, const String& caption, int flags);

    // Hint handling, used by TControl::HintToShow.
    void DoShowHint(String& hint, bool& canShow, THintInfo& info);
    void AddEvents(TApplicationEvents* e);
    void RemoveEvents(TApplicationEvents* e);

private:
    String title_;
    bool titleSet_ = false;
    bool terminated_ = false;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<TApplicationEvents*> events_;

    struct Deferred {
        int Level;
        std::function<void()> Work;
    };
    void EventHandled();
    void RunDeferred();
    int eventDepth_ = 0;
    std::vector<int> loopBases_{0};  // the event depth at which each loop level began
    std::vector<Deferred> deferred_;
    bool runningDeferred_ = false;
};

class TScreen {
public:
    int Width() const;
    int Height() const;
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);

private:
    TCursor cursor_ = crDefault;
};

extern TApplication* Application;  // the program's application object
extern TScreen* Screen;

// A plain OK message captioned with the application's title.
void ShowMessage(const String& text);

}  // namespace ui
