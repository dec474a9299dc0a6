// Test bench of the dump editor: a headless user, a recording tone service, a scratch
// folder and the window TForm1, shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Nemtrak/Unit1.h"
#include "tests/support/ScratchFiles.h"
#include "ui/Tone.h"
#include "ui/headless/Headless.h"

namespace nemtrak_test {

// Tone services that record instead of sounding and take no time. The port log and the
// sleeps share one log: "in 61", "out 43 B6", "sleep 70", "beep 300 70".
class RecordingSystem : public ui::SystemServices {
public:
    RecordingSystem() { ui::SetSystemServices(this); }
    ~RecordingSystem() override { ui::SetSystemServices(nullptr); }

    int Platform = ui::VER_PLATFORM_WIN32_NT;
    std::uint8_t Gate = 0;  // what port 0x61 reads
    std::vector<std::string> Log;

    int PlatformId() override { return Platform; }
    bool Beep(std::uint32_t frequency, std::uint32_t durationMs) override;
    void Sleep(std::uint32_t ms) override;
    std::uint8_t PortIn(std::uint16_t port) override;
    void PortOut(std::uint16_t port, std::uint8_t value) override;
};

using test_support::Exists;
using test_support::RandomBytes;
using test_support::ReadFile;
using test_support::ScratchDir;

// Bytes from a list of values.
std::string Bytes(std::initializer_list<int> values);

std::vector<std::string> Lines(const ui::TListBox& list);

// The dump lines of a file, laid out by a formatter of the tests' own.
std::string ModelLine(std::uint32_t offset, const std::string& bytes);
std::vector<std::string> ModelLines(const std::string& file);

// Exchanges what two names hold, both at once (renameat2 RENAME_EXCHANGE); false, with errno
// set, when that fails.
bool ExchangeNames(const std::string& a, const std::string& b);

// While it lives, the open hook exchanges the name with the other one at the very moment the
// program opens the name for the given time (1: the first opening from now on); the names
// are exchanged back when it ends.
class NamesExchangedAtOpening {
public:
    NamesExchangedAtOpening(std::string name, int opening, std::string other);
    ~NamesExchangedAtOpening();
    NamesExchangedAtOpening(const NamesExchangedAtOpening&) = delete;
    NamesExchangedAtOpening& operator=(const NamesExchangedAtOpening&) = delete;
    bool Exchanged() const { return exchanged_; }

private:
    const std::string name_, other_;
    const int opening_;
    int openings_ = 0;
    bool exchanged_ = false;
};

class NemtrakTest : public ::testing::Test {
protected:
    NemtrakTest();
    ~NemtrakTest() override;

    // "Open", with the answers of its two dialogs (nothing: cancelled).
    void Open(const std::optional<std::string>& source, const std::optional<std::string>& subject);
    // Lists the source and cancels the second dialog.
    void OpenSource(const std::string& source) { Open(source, std::nullopt); }
    // The texts of the error boxes shown so far.
    std::vector<std::string> BoxTexts() const;

    ui::headless::HeadlessBackend backend;
    RecordingSystem system;
    ScratchDir dir{"nemtrak"};
    std::unique_ptr<TForm1> form;
};

// A source and a test subject written into the scratch folder and opened; at the end of
// the test both must still hold their bytes, whatever the test did to the working copy.
class WorkingCopyTest : public NemtrakTest {
protected:
    // Writes src.bin and dump.bin and runs "Open" with them (the working copy dumpEdit.bin).
    void OpenPair(const std::string& sourceBytes, const std::string& subjectBytes);
    void TearDown() override;
    std::string WorkingCopy() const { return ReadFile(copyPath); }
    // Clicks the button while another handle shares the working copy, so that its writes
    // get through and only the listing, which needs the file to itself, fails; expects
    // that one error box.
    void ClickWhileTheWorkingCopyIsShared(ui::TButton& button);
    // Whether names of the scratch folder can be exchanged (ExchangeNames) on its file system.
    bool NamesCanBeExchanged() const;

    std::string sourceBytes, subjectBytes;
    std::string sourcePath, subjectPath, copyPath;
};

}  // namespace nemtrak_test
