/*
 * Builds file pairs that differ at chosen offsets, opens them as A and B, and works out from the
 * files on disk what the mismatch table should show. Tests compare Rows against slices of
 * AllDifferences through ExpectRowsFrom. They can also set up a state directly: ShowRowsFrom fills
 * the table's cells, MakeStale makes one byte equal on disk and in the window's records, and
 * TypeByte edits a byte through a view. OpenPair must run first, since the other methods read
 * pathA, pathB and the form.
 */
#include "tests/support/table_fixture.h"

#include <algorithm>
#include <fstream>

#include "ui/SysUtils.h"

namespace comparator_test {

FilePair MakePair(std::int64_t size, const std::vector<std::int64_t>& differing, unsigned seed) {
    FilePair p;
    p.a = RandomBytes(std::size_t(size), seed);
    p.b = p.a;
    for (std::int64_t o : differing)
        if (o >= 0 && o < size) p.b[std::size_t(o)] = char(std::uint8_t(p.a[std::size_t(o)]) ^ std::uint8_t(1 + o % 255));
    return p;
}

std::vector<std::int64_t> Every(std::int64_t from, std::int64_t to, std::int64_t step) {
    std::vector<std::int64_t> v;
    // Empty when from is not below to.
    for (std::int64_t o = from; o < to; o += step) v.push_back(o);
    return v;
}

std::vector<std::int64_t> Join(std::vector<std::vector<std::int64_t>> parts) {
    std::vector<std::int64_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

void PrintTo(const Difference& d, std::ostream* os) {
    *os << ui::IntToHex(d.Address, 8) << " " << ui::IntToHex(d.ByteA, 2) << " " << ui::IntToHex(d.ByteB, 2);
}

void TableTest::OpenPair(const FilePair& pair, int screenHeight) {
    Start(screenHeight);
    pathA = dir.Write("a.bin", pair.a);
    pathB = dir.Write("b.bin", pair.b);
    Open(Side::A, pathA);
    Open(Side::B, pathB);
}

std::vector<Difference> TableTest::AllDifferences() const {
    const std::string a = ReadFile(pathA), b = ReadFile(pathB);
    // Only the shorter file's length is compared.
    const std::size_t n = std::min(a.size(), b.size());
    std::vector<Difference> all;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) all.push_back({std::int32_t(i), std::uint8_t(a[i]), std::uint8_t(b[i])});
    return all;
}

std::vector<Difference> TableTest::Rows() const {
    std::vector<Difference> rows;
    const ui::TStringGrid& g = form->StringGrid3;
    for (int r = 1; r <= form->TableRows && !g.Cells(0, r).empty(); ++r)
        rows.push_back({HexValue(g.Cells(0, r)), HexValue(g.Cells(1, r)), HexValue(g.Cells(2, r))});
    return rows;
}

void TableTest::ExpectRowsFrom(std::int32_t first, const std::vector<Difference>& all) const {
    // first must not be larger than all.size(). For example, 17 rows, 20 differences and first 10
    // expect 10 rows.
    const std::size_t count = std::min<std::size_t>(std::size_t(form->TableRows), all.size() - std::size_t(first));
    const std::vector<Difference> want(all.begin() + first, all.begin() + first + std::ptrdiff_t(count));
    EXPECT_EQ(Rows(), want) << "rows from difference " << first;
    EXPECT_EQ(form->TableScrollPos, first);
}

void TableTest::ShowRowsFrom(std::int32_t first, const std::vector<Difference>& all, int rows) {
    ui::TStringGrid& g = form->StringGrid3;
    if (rows < 0) rows = form->TableRows;
    for (int r = 1; r <= form->TableRows; ++r) {
        // Rows past the rows argument or past the end of the list are blanked, so earlier contents
        // never stay behind.
        const std::size_t at = std::size_t(first + r - 1);
        const bool shown = r <= rows && at < all.size();
        g.SetCells(0, r, shown ? ui::IntToHex(all[at].Address, 8) : "");
        g.SetCells(1, r, shown ? ui::IntToHex(all[at].ByteA, 2) : "");
        g.SetCells(2, r, shown ? ui::IntToHex(all[at].ByteB, 2) : "");
    }
    form->TableScrollPos = first;
}

void TableTest::MakeStale(std::int32_t address) {
    const std::string a = ReadFile(pathA);
    {
        std::fstream f(pathB, std::ios::in | std::ios::out | std::ios::binary);
        // The block closes the stream, so the byte is on disk before the window's records are
        // patched.
        f.seekp(address);
        f.put(a[std::size_t(address)]);
    }
    const std::int32_t byte = std::uint8_t(a[std::size_t(address)]);
    for (std::int32_t i = 0; i < form->WindowCapacity; ++i)
        if (form->MismatchWindow[i].Address == address) form->MismatchWindow[i].ByteB = byte;
    // The side's first and last bytes of the compared length are kept apart from the window, so
    // they take the byte too when the address is at either end.
    if (address == 0) form->B.FirstByte = byte;
    if (address == form->CompareLength - 1) form->B.LastByte = byte;
    --form->MismatchCount;
}

void TableTest::TypeByte(Side s, std::int32_t address, const std::string& text) {
    FileSide& side = SideOf(s);
    int col = 0, row = 0;
    if (!form->CellOfAddress(side, address, col, row)) {
        // Dragging the thumb to address / 16 brings the byte's row into view; 0x1234 drags to
        // 0x123.
        ui.Do([&] { form->ScrollBar1.UserDragThumb({address / 16}); });
        ASSERT_TRUE(form->CellOfAddress(side, address, col, row));
    }
    ui::TStringGrid& g = side.Grid;
    if (g.Col() != col || g.Row() != row) ui.ClickCell(g, col, row);
    ui.Type(g, text);
    ui.Key(g, ui::VK_RETURN);
}

std::string TableTest::OtherByte(Side s, std::int32_t address) const {
    const std::string other = ReadFile(s == Side::A ? pathB : pathA);
    return ui::IntToHex(std::uint8_t(other[std::size_t(address)]), 2);
}

std::vector<MismatchRecord> TableTest::Window() const {
    // Copies WindowCapacity records out of the window's raw array.
    return std::vector<MismatchRecord>(form->MismatchWindow.get(), form->MismatchWindow.get() + form->WindowCapacity);
}

}  // namespace comparator_test
