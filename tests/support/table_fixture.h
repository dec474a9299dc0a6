// Test bench of the mismatch table: pairs of files built from a plan of differing offsets,
// the plain list of every difference of an opened pair, and checks of the table's rows
// against that list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/comparator_fixture.h"

namespace comparator_test {

// Two files of `size` bytes: A pseudo-random, B equal to A except at the offsets given.
struct FilePair {
    std::string a, b;
};
FilePair MakePair(std::int64_t size, const std::vector<std::int64_t>& differing, unsigned seed = 7);

// Offsets from..to-1 every `step` bytes.
std::vector<std::int64_t> Every(std::int64_t from, std::int64_t to, std::int64_t step);
// The lists joined, sorted, without repeats.
std::vector<std::int64_t> Join(std::vector<std::vector<std::int64_t>> parts);

// One difference as the table shows it.
struct Difference {
    std::int32_t Address, ByteA, ByteB;
    bool operator==(const Difference&) const = default;
};
void PrintTo(const Difference& d, std::ostream* os);

class TableTest : public ComparatorTest {
protected:
    // Opens the pair as A and B (screen height 480: 17 table rows unless told otherwise).
    void OpenPair(const FilePair& pair, int screenHeight = 480);
    // Every difference of the opened files over the compared length, in address order,
    // read from the files on disk.
    std::vector<Difference> AllDifferences() const;
    // The table's rows 1..TableRows as differences (an empty row stops the list).
    std::vector<Difference> Rows() const;
    // The table holds the differences of index first, first + 1, ..., as many as there are
    // rows, and TableScrollPos is first.
    void ExpectRowsFrom(std::int32_t first, const std::vector<Difference>& all) const;
    // Puts the differences of index first, first + 1, ... into the table's rows and sets
    // TableScrollPos, as a commit that rebuilt the table there would leave them.
    void ShowRowsFrom(std::int32_t first, const std::vector<Difference>& all, int rows = -1);
    // Makes the files' bytes at the address equal on disk (B takes A's byte) and the
    // window's records of it stale, as a commit of that byte leaves them.
    void MakeStale(std::int32_t address);
    // A copy of the mismatch window.
    std::vector<MismatchRecord> Window() const;
    // Types the text over the byte at the address in the side's view (the views moved there
    // first when they do not show it) and ends the edit with Enter.
    void TypeByte(Side s, std::int32_t address, const std::string& text);
    // The other file's byte at the address as two hexadecimal digits: typed over the side's
    // byte, it makes the two equal.
    std::string OtherByte(Side s, std::int32_t address) const;

    std::string pathA, pathB;
};

}  // namespace comparator_test
