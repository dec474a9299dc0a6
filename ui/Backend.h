// What a backend (real windows or the scripted test user) supplies to the platform.
// The controls never know which backend runs: they keep their state, tell their view
// that it changed, and receive user input through their User* entry points.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include "ui/Types.h"

namespace ui {

class TControl;
class TForm;
class TFont;
class TFileDialog;
class TApplication;

// A fault of a backend's own script (a scripted user asked for an answer it was not given),
// not of the program: the application's guard lets it pass instead of showing it.
class BackendScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The drawing surface handed to a grid while it paints (TStringGrid::Canvas).
class TCanvas {
public:
    virtual ~TCanvas() = default;

    // Raster operations of CopyRect.
    static constexpr int cmSrcCopy = 0x00CC0020;
    static constexpr int cmDstInvert = 0x00550009;

    int CopyMode = cmSrcCopy;
    TColor BrushColor = clWindow;
    TColor FontColor = clWindowText;

    virtual void FillRect(const TRect& r) = 0;
    // Writes text with its top-left corner at (x, y), clipped to r.
    virtual void TextRect(const TRect& r, int x, int y, const String& text) = 0;
    // Copies src's rectangle srcRect onto this canvas's dest with CopyMode. With
    // cmDstInvert every destination pixel is inverted whatever the source.
    virtual void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect) = 0;
    // Draws a line of grid lines or a frame; backends may draw in their own style.
    virtual void FrameRect(const TRect& r) = 0;
};

// A control's presence in a backend.
class ControlView {
public:
    virtual ~ControlView() = default;
    // The control's state changed (text, geometry, items, position, ...): redraw later.
    virtual void Changed() = 0;
    // Repaint at once, before returning (Refresh, Repaint).
    virtual void RefreshNow() = 0;
    // The program moved the focus to this control.
    virtual void FocusSet() {}
};

class Backend {
public:
    virtual ~Backend() = default;

    // Builds views for the form and every control on it, and shows it (modeless).
    virtual void ShowForm(TForm& form) = 0;
    virtual void HideForm(TForm& form) = 0;
    // Shows the form modally and returns once form.ModalResult is not mrNone or the form
    // was closed.
    virtual void RunModal(TForm& form) = 0;
    // Builds a view for a control created after its form was shown. It is called from the
    // TControl constructor: the object is not yet of its final class (a dynamic_cast to
    // TStringGrid fails there), so a view must find out what it shows when it first draws.
    virtual void AttachControl(TControl& control) = 0;
    // The control is being destroyed (called from the TControl destructor; a form's from
    // the TForm destructor). Afterwards the control no longer names the view.
    virtual void DetachControl(TControl& control) = 0;

    // Runs the message loop until TApplication::Terminate or the main form closes.
    virtual void RunLoop(TApplication& app) = 0;
    // TApplication::Terminate was called: the loop ends once the running handler returns.
    virtual void Quit() = 0;
    // Runs what is pending and returns; must be cheap when nothing is pending.
    virtual void ProcessMessages() = 0;

    // Modal message box; returns IDOK, IDYES, IDNO, ...
    virtual int MessageBox(const String& text, const String& caption, int flags) = 0;
    // Modal file dialog. Returns the confirmed full path, or nothing when cancelled.
    // Before returning a path it asks dialog.DoCanClose(path); a false answer keeps the
    // dialog open (headless: the dialog counts as cancelled).
    virtual std::optional<String> RunFileDialog(TFileDialog& dialog, bool save) = 0;

    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // Width in pixels of text in the font.
    virtual int TextWidth(const TFont& font, const String& text) = 0;
};

// The backend in use. Set once at program start (InstallQtBackend) or by a test.
Backend& CurrentBackend();
void SetBackend(Backend* backend);

}  // namespace ui
