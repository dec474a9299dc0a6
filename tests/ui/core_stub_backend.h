// A minimal backend for the platform's own unit tests: no windows, fixed text widths,
// scripted dialog answers and a record of the boxes shown.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/Dialogs.h"

namespace coretest {

// One recorded MessageBox call: its text, caption and flags.
struct Box {
    ui::String Text, Caption;
    int Flags;
};

class StubBackend : public ui::Backend {
public:
    // Constructing the stub makes it the platform backend, and destroying it clears the backend
    // again.
    StubBackend() { ui::SetBackend(this); }
    ~StubBackend() override { ui::SetBackend(nullptr); }

    // Every byte is CharWidth pixels wide.
    static constexpr int CharWidth = 6;

    std::vector<Box> Boxes;
    // Answers used in order, one per file dialog; an empty optional stands for a cancelled dialog.
    std::deque<std::optional<ui::String>> DialogAnswers;
    std::function<void(ui::TForm&)> OnModal;
    std::vector<const ui::TControl*> Attached, Detached;
    int Quits = 0;

    // No window is made: showing only runs the form's show events.
    void ShowForm(ui::TForm& form) override { form.DoShowEvents(); }
    void HideForm(ui::TForm&) override {}
    // Returns once OnModal has run, so a test closes or answers the form from that hook.
    void RunModal(ui::TForm& form) override {
        form.DoShowEvents();
        if (OnModal) OnModal(form);
    }
    void AttachControl(ui::TControl& c) override { Attached.push_back(&c); }
    void DetachControl(ui::TControl& c) override { Detached.push_back(&c); }
    void RunLoop(ui::TApplication&) override {}
    void Quit() override { ++Quits; }
    std::function<void()> OnProcessMessages;
    void ProcessMessages() override {
        if (OnProcessMessages) OnProcessMessages();
    }
    int MessageBox(const ui::String& text, const ui::String& caption, int flags) override {
        Boxes.push_back({text, caption, flags});
        // Every box is recorded and answered with IDOK.
        return ui::IDOK;
    }
    std::optional<ui::String> RunFileDialog(ui::TFileDialog& dialog, bool) override {
        // With no answers left, the dialog counts as cancelled.
        if (DialogAnswers.empty()) return std::nullopt;
        auto answer = DialogAnswers.front();
        DialogAnswers.pop_front();
        // The dialog's close check runs on the chosen name; if it refuses, the dialog counts as
        // cancelled.
        if (answer && !dialog.DoCanClose(*answer)) return std::nullopt;
        return answer;
    }
    int ScreenWidth() override { return 800; }
    int ScreenHeight() override { return 600; }
    void SetCursor(ui::TCursor) override {}
    int TextWidth(const ui::TFont&, const ui::String& text) override {
        // Width is byte count times CharWidth, so "abc" is 18 pixels in any font.
        return CharWidth * static_cast<int>(text.size());
    }
};

}  // namespace coretest
