// A seeded random user over generated pairs of files: typing valid and invalid digits into
// both views, moving by keys and clicks, answering the commit question at random, saving,
// paging the table and jumping to mismatches. After every step the files on disk equal a model
// of the bytes committed so far, the count and the table agree with the files, the views show
// the files (or the bytes typed over them) and exactly the differing bytes are inverted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <random>

#include "comparator/Unit1.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/Unprivileged.h"
#include "ui/SysUtils.h"
#include "ui/headless/Headless.h"

using namespace ui;
using test_support::RandomBytes;
using test_support::ReadFile;

namespace {

// The scripted user whose answers to the commit question come from a callback.
class RandomUser : public headless::HeadlessBackend {
public:
    // Decides the reply to every message box the form raises; with no callback set, each box gets
    // IDOK.
    std::function<int(const String& text)> Answer;
    // The low four bits of the flags give the button set. Only a yes/no box gets the callback's
    // answer queued with AnswerBox before the base class shows it. Every other box still calls the
    // callback, so the model can react to it.
    int MessageBox(const String& text, const String& caption, int flags) override {
        const int answer = Answer ? Answer(text) : IDOK;
        if ((flags & 0xF) == MB_YESNO) AnswerBox(answer);
        return HeadlessBackend::MessageBox(text, caption, flags);
    }
};

// Which of the two files are opened, which one is made read-only, and whether B's length is drawn
// apart from A's.
enum class Config { BothWritable, ReadOnlyA, ReadOnlyB, OnlyA, OnlyB, Unequal };

// The seed drives both the scripted actions and the generated bytes. The name becomes the test's
// suffix.
struct RunPlan {
    const char* name;
    Config config;
    unsigned seed;
    int steps;
};

// Lets gtest print a plan by its name instead of dumping its fields.
void PrintTo(const RunPlan& r, std::ostream* os) { *os << r.name; }

// Each plan has its own seed, so each run plays a different script. The runs with both files
// writable and compared get the most steps.
const RunPlan Runs[] = {
    {"BothWritable", Config::BothWritable, 11, 1500}, {"ReadOnlyA", Config::ReadOnlyA, 12, 700},
    {"ReadOnlyB", Config::ReadOnlyB, 13, 700},        {"OnlyA", Config::OnlyA, 14, 700},
    {"OnlyB", Config::OnlyB, 15, 700},                {"Unequal", Config::Unequal, 16, 1500},
};

class EditReliabilityTest : public ::testing::TestWithParam<RunPlan> {
protected:
    // The test's model of one view: the file it shows, the bytes that file should hold, and the
    // typed values waiting for a commit.
    struct Side {
        FileSide* state = nullptr;
        std::string path, disk;  // the file and the model of its bytes
        bool open = false, readOnly = false;
        // Keyed by file offset. A second edit of the same byte replaces the first, because a
        // commit writes only the last value.
        std::map<std::int32_t, int> pending;  // typed values not yet committed
    };

    EditReliabilityTest() { Application->SetTitle("comparator"); }

    void Body() {
        const RunPlan& run = GetParam();
        rng.seed(run.seed);
        ui.SetScreen(1024, 480);
        form = std::make_unique<TFormMain>(nullptr);
        form->Show();
        side[0].state = &form->A;
        side[1].state = &form->B;
        ui.Answer = [this](const String& text) { return OnBox(text); };

        // The pair: a few differences in files of some rows, B perhaps longer or shorter.
        const std::size_t sizeA = 0x40 + rng() % 0x200;
        // Only the Unequal plan draws B's size on its own: A holds 0x40 to 0x23F bytes and B 0x20
        // to 0x31F.
        const std::size_t sizeB = run.config == Config::Unequal ? 0x20 + rng() % 0x300 : sizeA;
        // Both files come from one buffer of the larger size. Their shared prefix can therefore
        // differ only where bytes are overwritten, and past the shorter length they simply end.
        std::string a = RandomBytes(std::max(sizeA, sizeB), run.seed);
        std::string b = a;
        // Up to 39 random overwrites. A write may hit the same offset twice or store the byte
        // already there, so the pair can even be equal.
        for (int i = 0, n = int(rng() % 40); i < n; ++i) b[rng() % b.size()] = char(rng());
        a.resize(sizeA);
        b.resize(sizeB);
        side[0].path = dir.Write("a.bin", side[0].disk = a);
        side[1].path = dir.Write("b.bin", side[1].disk = b);
        for (int s : {0, 1}) {
            // A read-only file gets mode 0444. Every other file is handed to the unprivileged user
            // that such runs switch to, so only the read-only one refuses writes.
            const bool ro = (s == 0 && run.config == Config::ReadOnlyA) || (s == 1 && run.config == Config::ReadOnlyB);
            if (ro) ::chmod(side[s].path.c_str(), 0444);
            else test_support::GiveToUnprivileged(side[s].path);
            side[s].readOnly = ro;
        }
        for (int s : {0, 1}) {
            // OnlyA leaves B unopened and OnlyB leaves A unopened. Nothing is then compared, and
            // the count must stay 0.
            if ((s == 1 && run.config == Config::OnlyA) || (s == 0 && run.config == Config::OnlyB)) continue;
            ui.AnswerDialog(side[s].path);
            ui.Click(s == 0 ? form->SBopenA : form->SBopenB);
            side[s].open = true;
        }
        // Opening the files must raise no box, or the model would already be out of step.
        ASSERT_TRUE(ui.Boxes().empty());
        compared = side[0].open && side[1].open;
        Check();
        // The loop stops at the first failure, so the trace names the step and the recent actions
        // that broke the invariants.
        for (step = 0; step < run.steps && !HasFatalFailure() && !HasFailure(); ++step) {
            Act();
            Check();
        }
        // The run committed bytes into every writable file it opened.
        for (const Side& s : side)
            if (s.open && !s.readOnly) EXPECT_GT(changedCommits[&s - side], 5) << s.path;
    }

    // A commit question or message: the model follows the answer.
    int OnBox(const String& text) {
        // At the commit question, the program has already cleared Modified on the side it asks
        // about but still counts that side's pending edits. That pair of states identifies the
        // side. If both sides match, B is taken.
        if (text == "Сохранить изменения") {
            // The side asked is the one whose edits are counted and no longer marked modified.
            Side* asked = nullptr;
            for (Side& s : side)
                if (!s.state->Modified && s.state->PendingCount > 0) asked = &s;
            EXPECT_NE(asked, nullptr) << "step " << step;
            if (!asked) return IDNO;
            EXPECT_FALSE(asked->readOnly);
            // Yes two times in three. Pending edits are dropped either way, because No restores
            // the old bytes in the view.
            const int answer = rng() % 3 ? IDYES : IDNO;
            if (answer == IDYES) Apply(*asked);
            asked->pending.clear();
            return answer;
        }
        // The program refuses to write a read-only file, so the typed values there never reach the
        // disk and leave the model too.
        if (text == "Файл только для чтения - запись запрещена") {
            for (Side& s : side)
                if (s.readOnly) s.pending.clear();
        }
        return IDOK;
    }

    // Writes the pending values into the model. A commit counts toward the closing check only if
    // it changed a byte, so retyping a byte's own value does not count.
    void Apply(Side& s) {
        const std::string before = s.disk;
        for (const auto& [address, value] : s.pending) s.disk[std::size_t(address)] = char(value);
        s.pending.clear();
        if (s.disk != before) ++changedCommits[&s - side];
    }

    // Draws a value from 0 to n-1; n must be positive.
    int Pick(int n) { return int(rng() % unsigned(n)); }

    // One random action of the user.
    void Act() {
        // One side at random, then one of twelve actions. Cases 0 to 3 take a third of the draws
        // and type over a cell.
        Side& s = side[Pick(2)];
        TStringGrid& g = s.state->Grid;
        const int rows = s.state->Rows;
        const int what = Pick(12);
        // Keeps the last 120 characters of the script for the trace that Check prints.
        actions += std::to_string(what) + (&s == &side[0] ? "A " : "B ");
        if (actions.size() > 120) actions.erase(0, actions.size() - 120);
        switch (what) {
        case 0: case 1: case 2: case 3: {  // type over a cell
            int col = 1 + Pick(16), row = 1 + Pick(rows);
            // A click on the current cell opens the editor instead of selecting a cell. The target
            // is therefore moved one column on, and column 16 wraps to 1.
            if (g.Col() == col && g.Row() == row) col = col % 16 + 1;
            ui.ClickCell(g, col, row);
            // Read after the click: this is the text that Typed restores when a character is
            // refused.
            const String cell = g.Cells(col, row);
            const bool byte = form->IsFileByteCell(*s.state, col, row);
            // G and z are not hexadecimal digits and exercise the refusal. The size minus one
            // leaves out the terminator, giving 24 choices.
            static const char chars[] = "0123456789ABCDEFabcdefGz";
            String typed;
            for (int i = 0, n = 1 + Pick(3); i < n; ++i) typed += chars[Pick(sizeof chars - 1)];
            ui.Type(g, typed);
            actions += typed + "@" + std::to_string(col) + "," + std::to_string(row) + " ";
            // The byte's offset is the row's address column plus the column minus one. For
            // example, row 00000120 and column 5 give 0x124.
            if (byte) Typed(s, HexValue(g.Cells(0, row)) + col - 1, cell, typed);
            break;
        }
        case 4: ui.Focus(g), ui.Key(g, VK_TAB); break;
        case 5: ui.Focus(g), ui.Key(g, VK_RETURN); break;
        case 6: ui.Focus(g), ui.Key(g, Pick(2) ? VK_DOWN : VK_UP); break;
        case 7: ui.Focus(g), ui.Key(g, Pick(2) ? VK_NEXT : VK_PRIOR); break;
        // A writable open file commits everything pending. A read-only one drops its edits because
        // the write is refused. An unopened side changes nothing.
        case 8: {
            ui.Click(&s == &side[0] ? form->SBsaveA : form->SBsaveB);
            if (s.open && !s.readOnly) Apply(s);
            if (s.open && s.readOnly) s.pending.clear();
            break;
        }
        case 9: {
            const int max = form->ScrollBar1.Max();
            // Jumps the views to any position from 0 to the bar's Max.
            ui.Do([&] { form->ScrollBar1.UserDragThumb({Pick(max + 1)}); });
            break;
        }
        case 10: {
            static const Word keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR};
            ui.Focus(form->StringGrid3);
            ui.Key(form->StringGrid3, keys[Pick(4)]);
            break;
        }
        // A click on an address or byte column of the table, or a double-click on its address,
        // moves the views to that mismatch.
        default:
            if (Pick(2)) ui.ClickCell(form->StringGrid3, 1 + Pick(2), 1 + Pick(form->TableRows));
            else ui.DblClickCell(form->StringGrid3, 1, 1 + Pick(form->TableRows));
            break;
        }
    }

    // The value the editor leaves in a byte cell after the characters were typed into it
    // from a fresh start: letters upper case, at most two, a wrong one refused with the old
    // text back (which the next character then replaces).
    void Typed(Side& s, std::int32_t address, const String& old, const String& typed) {
        // Without a file, the program only warns and starts no edit.
        if (!s.open) return;
        String text;
        bool replace = true;
        // Each character is traced through the editor. For example, with old text 3C, "5G" gives 5
        // and then 5G, which is refused, so the result is 0x3C. "G7" is refused first, and the 7
        // then replaces the old text, giving 7. "ABC" keeps AB.
        for (char c : typed) {
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if (replace) text.clear();
            replace = false;
            if (text.size() >= 2) continue;
            text += c;
            if (text.find_first_not_of("0123456789ABCDEF") != String::npos) {
                text = old;
                replace = true;
            }
        }
        // A cell left empty counts as byte 0, as Enter in an emptied cell pads it to 00.
        s.pending[address] = text.empty() ? 0 : HexValue(text);
    }

    // Only the shared prefix is compared, so a difference in length adds nothing to the count.
    std::vector<std::int32_t> Differences() const {
        std::vector<std::int32_t> d;
        const std::size_t n = std::min(side[0].disk.size(), side[1].disk.size());
        for (std::size_t i = 0; i < n; ++i)
            if (side[0].disk[i] != side[1].disk[i]) d.push_back(std::int32_t(i));
        return d;
    }

    static String Hex(char c) { return IntToHex(std::uint8_t(c), 2); }

    void Check() {
        SCOPED_TRACE("step " + std::to_string(step) + " after " + actions);
        // The disk is checked first, because every later check reads the model.
        for (const Side& s : side) ASSERT_EQ(ReadFile(s.path), s.disk) << s.path;

        // The count and the table.
        const std::vector<std::int32_t> diffs = compared ? Differences() : std::vector<std::int32_t>{};
        ASSERT_EQ(form->Label2.Caption(), std::to_string(diffs.size()));
        std::vector<std::int32_t> rows;
        const TStringGrid& t = form->StringGrid3;
        // The table's rows end at the first empty address. Each row must name an offset inside the
        // files and show both files' bytes there.
        for (int r = 1; r <= form->TableRows && !t.Cells(0, r).empty(); ++r) {
            const std::int32_t address = HexValue(t.Cells(0, r));
            rows.push_back(address);
            ASSERT_LT(std::size_t(address), side[0].disk.size());
            ASSERT_EQ(t.Cells(1, r), Hex(side[0].disk[std::size_t(address)]));
            ASSERT_EQ(t.Cells(2, r), Hex(side[1].disk[std::size_t(address)]));
        }
        // The table holds as many differences as fit, and no more than exist.
        ASSERT_EQ(rows.size(), std::min(diffs.size(), std::size_t(form->TableRows)));
        if (!rows.empty()) {
            // The table may be paged, so its first row need not be the first difference. The rows
            // must, however, be an unbroken run of the sorted differences.
            const auto at = std::find(diffs.begin(), diffs.end(), rows[0]);
            ASSERT_NE(at, diffs.end());
            ASSERT_TRUE(std::equal(rows.begin(), rows.end(), at)) << "the rows are not consecutive differences";
        }

        // The views: the file's bytes, or a byte typed over them that is still pending.
        bool settled = true;
        for (const Side& s : side) {
            // Settled means neither side has pending values nor an open editor. Only then do the
            // inverted cells follow the files.
            settled = settled && s.pending.empty() && !s.state->Editing;
            const TStringGrid& g = s.state->Grid;
            if (!s.open || g.Cells(0, 1).empty()) continue;
            const std::int64_t top = HexValue(g.Cells(0, 1));
            for (int r = 1; r <= s.state->Rows; ++r) {
                const std::int64_t rowAddress = top + (r - 1) * 16;
                // A row's address is shown while it does not pass the file's size. A row starting
                // exactly at the end still shows its address over empty cells.
                ASSERT_EQ(g.Cells(0, r), rowAddress <= std::int64_t(s.disk.size()) ? IntToHex(rowAddress, 8) : "");
                for (int c = 1; c <= 16; ++c) {
                    const std::int64_t address = rowAddress + c - 1;
                    const String& cell = g.Cells(c, r);
                    if (address >= std::int64_t(s.disk.size())) {
                        ASSERT_EQ(cell, "") << "past the end at " << address;
                        continue;
                    }
                    if (cell == Hex(s.disk[std::size_t(address)])) continue;
                    const auto p = s.pending.find(std::int32_t(address));
                    ASSERT_TRUE(p != s.pending.end()) << s.state->Letter << " cell of " << address << " shows " << cell << ", file "
                                                      << Hex(s.disk[std::size_t(address)]);
                    // A cell that differs from the file must show the pending value. An emptied
                    // cell counts as 0.
                    ASSERT_EQ(cell.empty() ? 0 : HexValue(cell), p->second) << "cell of " << address;
                }
            }
        }

        // Inverted cells: with nothing pending, exactly the bytes in which the files differ.
        const auto paintA = ui.Paint(form->StringGrid1), paintB = ui.Paint(form->StringGrid2);
        const TStringGrid &g1 = form->StringGrid1, &g2 = form->StringGrid2;
        // Both views showing the same top address, or both blank, means their cells stand for the
        // same offsets.
        const bool aligned = g1.Cells(0, 1) == g2.Cells(0, 1);
        for (int r = 1; r <= form->A.Rows; ++r)
            for (int c = 1; c <= 16; ++c) {
                bool expected = false;
                // When settled, a cell is inverted only where both files hold the byte and the
                // bytes differ. Otherwise the shown texts are compared. Views that are not aligned
                // must show no inverted cell.
                if (aligned && !g1.Cells(0, 1).empty() && settled && compared) {
                    const std::size_t address = std::size_t(HexValue(g1.Cells(0, 1))) + std::size_t(r - 1) * 16 + std::size_t(c - 1);
                    expected = address < side[0].disk.size() && address < side[1].disk.size() &&
                               side[0].disk[address] != side[1].disk[address];
                } else if (aligned) {
                    expected = !g1.Cells(c, r).empty() && !g2.Cells(c, r).empty() && g1.Cells(c, r) != g2.Cells(c, r);
                }
                ASSERT_EQ(paintA[std::size_t(r)][std::size_t(c)].Inverted, expected) << "A " << c << "," << r;
                ASSERT_EQ(paintB[std::size_t(r)][std::size_t(c)].Inverted, expected) << "B " << c << "," << r;
            }
    }

    RandomUser ui;
    test_support::ScratchDir dir{"reliability"};
    std::unique_ptr<TFormMain> form;
    std::mt19937 rng;
    Side side[2];
    bool compared = false;
    int step = 0;
    std::string actions;
    int changedCommits[2] = {0, 0};
};

}  // namespace

TEST_P(EditReliabilityTest, FilesCountTableAndViewsStayTrue) {
    // Only the read-only plans switch to the unprivileged user, with the scratch directory passed
    // along, so that mode 0444 actually refuses writes.
    if (GetParam().config == Config::ReadOnlyA || GetParam().config == Config::ReadOnlyB)
        test_support::RunUnprivileged([&] { Body(); }, dir.Path());
    else
        Body();
}

// Tests are named after their plan.
INSTANTIATE_TEST_SUITE_P(Pairs, EditReliabilityTest, ::testing::ValuesIn(Runs),
                         [](const auto& info) { return std::string(info.param.name); });
