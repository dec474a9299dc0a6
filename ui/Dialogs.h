// The open and save file dialogs.
#pragma once

#include "ui/Controls.h"

namespace ui {

// Dialog options.
using TOpenOptions = unsigned;
constexpr TOpenOptions ofReadOnly = 1, ofOverwritePrompt = 2, ofHideReadOnly = 4,
                       ofFileMustExist = 8, ofCreatePrompt = 16, ofEnableSizing = 32,
                       ofPathMustExist = 64;

class TFileDialog : public TComponent {
public:
    explicit TFileDialog(TComponent* owner = nullptr) : TComponent(owner) {}
    // "description|mask|description|mask...", masks separated by ';'.
    String Filter;
    int FilterIndex = 1;  // 1-based choice of the filter; the dialog writes back the user's
    String FileName;      // preset name; the confirmed full path afterwards
    String InitialDir;
    String DefaultExt;
    String Title;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

    // Runs when the user confirms a name (FileName already holds it); leaving CanClose
    // false keeps the dialog open. Never runs on cancel.
    TCloseQueryEvent OnCanClose;
    // Runs whenever the dialog closes, confirmed or cancelled.
    TNotifyEvent OnClose;

    // Shows the dialog modally. True when a name was confirmed (then FileName holds it).
    bool Execute();

    // Used by the backends: FileName := path, then OnCanClose.
    bool DoCanClose(const String& path);
    virtual bool IsSave() const = 0;
};

class TOpenDialog : public TFileDialog {
public:
    using TFileDialog::TFileDialog;
    const char* ClassName() const override { return "TOpenDialog"; }
    bool IsSave() const override { return false; }
};

class TSaveDialog : public TFileDialog {
public:
    using TFileDialog::TFileDialog;
    const char* ClassName() const override { return "TSaveDialog"; }
    bool IsSave() const override { return true; }
};

}  // namespace ui
