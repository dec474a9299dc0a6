/*
 * Gives the dump editor tests a tone service that logs calls instead of sounding, byte and line
 * helpers, a dump-line formatter of their own, and a way to swap two file names at the moment the
 * program opens one. NemtrakTest owns the window and queues dialog answers before clicking.
 * WorkingCopyTest writes a source and a test subject, and in TearDown checks that neither changed.
 */
#include "tests/support/nemtrak_fixture.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ui/Files.h"

namespace nemtrak_test {

namespace {
std::string Hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}
}  // namespace

bool RecordingSystem::Beep(std::uint32_t frequency, std::uint32_t durationMs) {
    Log.push_back("beep " + std::to_string(frequency) + " " + std::to_string(durationMs));
    return true;
}

void RecordingSystem::Sleep(std::uint32_t ms) { Log.push_back("sleep " + std::to_string(ms)); }

std::uint8_t RecordingSystem::PortIn(std::uint16_t port) {
    Log.push_back("in " + Hex2(port));
    // Port 0x61 reads back the last value written to it, so a read-modify-write of that port shows
    // in Gate. Other ports read 0.
    return port == 0x61 ? Gate : 0;
}

void RecordingSystem::PortOut(std::uint16_t port, std::uint8_t value) {
    Log.push_back("out " + Hex2(port) + " " + Hex2(value));
    if (port == 0x61) Gate = value;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

std::vector<std::string> Lines(const ui::TListBox& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Items().Count(); ++i) lines.emplace_back(list.Items().View(i));
    return lines;
}

// The dump line laid out in fixed columns: offset, 16 byte columns with a separator
// column between the eighth and the ninth, two blanks, the text column.
std::string ModelLine(std::uint32_t offset, const std::string& bytes) {
    char b[16];
    std::snprintf(b, sizeof b, "%04X -", offset);
    std::string s = b;
    for (std::size_t i = 0; i < 16; ++i) {
        // The column between the eighth and ninth bytes holds "-" only when a ninth byte follows.
        // A line of 8 bytes gets blanks there.
        if (i == 8) s += bytes.size() > 8 ? " -" : "  ";
        if (i < bytes.size()) {
            std::snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(bytes[i]));
            s += b;
        } else {
            s += "   ";
        }
    }
    s += "  ";
    // Bytes above 0x20 and up to 0x80 stand as themselves; all others show as '.'.
    for (unsigned char c : bytes) s += (c > 0x20 && c <= 0x80) ? static_cast<char>(c) : '.';
    return s;
}

std::vector<std::string> ModelLines(const std::string& file) {
    std::vector<std::string> lines;
    // Each line covers 16 bytes and the last takes what is left. For example, 20 bytes give lines
    // at 0000 and 0010, the second with 4 bytes.
    for (std::size_t at = 0; at < file.size(); at += 16)
        lines.push_back(ModelLine(static_cast<std::uint32_t>(at), file.substr(at, 16)));
    return lines;
}

bool ExchangeNames(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

NamesExchangedAtOpening::NamesExchangedAtOpening(std::string name, int opening, std::string other)
    : name_(std::move(name)), other_(std::move(other)), opening_(opening) {
    ui::SetOpenHook([this](const ui::String& opened) {
        // Only openings of name_ are counted, because the comparison short-circuits before the
        // increment. The exchange happens at the opening_-th one and never again.
        if (opened != name_ || ++openings_ != opening_) return;
        exchanged_ = ExchangeNames(name_, other_);
        if (!exchanged_)
            ADD_FAILURE() << "cannot exchange " << name_ << " and " << other_ << ": " << std::strerror(errno);
    });
}

NamesExchangedAtOpening::~NamesExchangedAtOpening() {
    ui::SetOpenHook(nullptr);
    // Swaps back only when the hook's exchange succeeded, so a test whose opening never came
    // leaves the names as they were.
    if (exchanged_ && !ExchangeNames(name_, other_))
        ADD_FAILURE() << "cannot exchange back " << name_ << " and " << other_ << ": " << std::strerror(errno);
}

NemtrakTest::NemtrakTest() : form(std::make_unique<TForm1>(nullptr)) { form->Show(); }

NemtrakTest::~NemtrakTest() { form.reset(); }

void NemtrakTest::Open(const std::optional<std::string>& source, const std::optional<std::string>& subject) {
    // Answers are queued before the click. A subject answer or cancel is queued only after a
    // source answer, so a cancelled source queues just one cancel.
    if (source) backend.AnswerDialog(*source);
    else backend.CancelDialog();
    if (source) {
        if (subject) backend.AnswerDialog(*subject);
        else backend.CancelDialog();
    }
    backend.Click(form->Button1);
}

std::vector<std::string> NemtrakTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : backend.Boxes()) texts.push_back(b.Text);
    return texts;
}

void WorkingCopyTest::OpenPair(const std::string& source, const std::string& subject) {
    sourceBytes = source;
    subjectBytes = subject;
    sourcePath = dir.Write("src.bin", source);
    subjectPath = dir.Write("dump.bin", subject);
    copyPath = dir / "dumpEdit.bin";
    Open(sourcePath, subjectPath);
    // The open must show no box and leave a working copy equal to the subject.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{});
    ASSERT_EQ(WorkingCopy(), subject);
}

void WorkingCopyTest::TearDown() {
    if (sourcePath.empty()) return;
    EXPECT_EQ(ReadFile(sourcePath), sourceBytes) << "the source was written";
    EXPECT_EQ(ReadFile(subjectPath), subjectBytes) << "the test subject was written";
}

void WorkingCopyTest::ClickWhileTheWorkingCopyIsShared(ui::TButton& button) {
    {
        // The second handle stays open through the click and closes at the end of the block,
        // before the boxes are checked.
        ui::TByteFile other;
        other.AssignFile(copyPath);
        other.Reset();
        backend.Click(button);
    }
    ASSERT_EQ(BoxTexts().size(), 1u);
    // rfind from position 0 returning 0 means the box text starts with that message.
    EXPECT_EQ(BoxTexts()[0].rfind("Cannot open file \"" + copyPath + "\".", 0), 0u) << BoxTexts()[0];
}

bool WorkingCopyTest::NamesCanBeExchanged() const {
    const std::string a = dir.Write("exchange-a", "a"), b = dir.Write("exchange-b", "b");
    const bool exchanged = ExchangeNames(a, b);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    return exchanged;
}

}  // namespace nemtrak_test
