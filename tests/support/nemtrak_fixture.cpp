#include "tests/support/nemtrak_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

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
    return port == 0x61 ? Gate : 0;
}

void RecordingSystem::PortOut(std::uint16_t port, std::uint8_t value) {
    Log.push_back("out " + Hex2(port) + " " + Hex2(value));
    if (port == 0x61) Gate = value;
}

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nemtrak-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Files made read-only by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        ::chmod(e.path().c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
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
        if (i == 8) s += bytes.size() > 8 ? " -" : "  ";
        if (i < bytes.size()) {
            std::snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(bytes[i]));
            s += b;
        } else {
            s += "   ";
        }
    }
    s += "  ";
    for (unsigned char c : bytes) s += (c > 0x20 && c <= 0x80) ? static_cast<char>(c) : '.';
    return s;
}

std::vector<std::string> ModelLines(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size(); at += 16)
        lines.push_back(ModelLine(static_cast<std::uint32_t>(at), file.substr(at, 16)));
    return lines;
}

NemtrakTest::NemtrakTest() : form(std::make_unique<TForm1>(nullptr)) { form->Show(); }

NemtrakTest::~NemtrakTest() { form.reset(); }

void NemtrakTest::Open(const std::optional<std::string>& source, const std::optional<std::string>& subject) {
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

}  // namespace nemtrak_test
