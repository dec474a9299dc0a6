#include "tests/support/comparator_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/GridMarkup.h"
#include "ui/SysUtils.h"

namespace comparator_test {

Scratch::Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "comparator-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ec;
    // Read-only files inside must not keep the folder.
    for (const auto& e : std::filesystem::directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string Scratch::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string Scratch::Sparse(const std::string& name, std::int64_t length) const {
    const std::string path = path_ + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0 || ::ftruncate(fd, length) != 0) throw std::runtime_error("cannot make " + path);
    ::close(fd);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string ModelView(const std::string& file, std::int64_t fileSize, std::int64_t top, int rows) {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        const std::int64_t a = top + std::int64_t(r) * 16;
        out += a <= fileSize ? ui::IntToHex(a, 8) : "..";
        out += " |";
        for (int c = 0; c < 16; ++c) {
            const std::int64_t at = a + c;
            std::string cell = "..";
            if (at < fileSize) {
                const auto byte = at < std::int64_t(file.size()) ? std::uint8_t(file[std::size_t(at)]) : 0;
                cell = ui::IntToHex(byte, 2);
            }
            out += " " + cell;
        }
        out += "\n";
    }
    return out;
}

const char* SideName(Side s) { return s == Side::A ? "A" : "B"; }
void PrintTo(Side s, std::ostream* os) { *os << SideName(s); }

ComparatorTest::ComparatorTest() { ui::Application->SetTitle("comparator"); }

ComparatorTest::~ComparatorTest() { form.reset(); }

void ComparatorTest::Start(int screenHeight, int screenWidth) {
    ui.SetScreen(screenWidth, screenHeight);
    form = std::make_unique<TFormMain>(nullptr);
    form->Show();
}

void ComparatorTest::Open(Side s, const std::string& path) {
    ui.AnswerDialog(path);
    ui.Click(OpenButton(s));
}

void ComparatorTest::OpenCancelled(Side s) {
    ui.CancelDialog();
    ui.Click(OpenButton(s));
}

std::string ComparatorTest::OpenBytes(Side s, const std::string& bytes) {
    const std::string path = dir.Write("file" + std::to_string(++files_) + ".bin", bytes);
    Open(s, path);
    return path;
}

std::vector<std::string> ComparatorTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : ui.Boxes()) texts.push_back(b.Text);
    return texts;
}

std::string ComparatorTest::ViewMarkup(Side s) {
    FileSide& side = SideOf(s);
    return GridMarkup(side.Grid, 1, side.Rows);
}

bool ComparatorTest::ViewBlank(Side s) {
    FileSide& side = SideOf(s);
    for (int r = 1; r <= side.Rows; ++r)
        for (int c = 0; c <= 16; ++c)
            if (!side.Grid.Cells(c, r).empty()) return false;
    return true;
}

}  // namespace comparator_test
