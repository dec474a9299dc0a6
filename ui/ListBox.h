// The list box and its compact line store.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/Controls.h"

namespace ui {

// An address range reserved once, up to a limit, and filled with pages by the kernel as it
// is written: no call is needed to grow it and nothing in it ever moves. Nothing is held
// until it is written (no swap is set aside either: running out of memory while writing
// ends the process, as with memory that was overcommitted). From HugeFrom on the range
// asks for huge pages, which fault in far faster than small ones; the small pages below
// keep the slack of a short range small.
class PagedRange {
public:
    static constexpr std::size_t HugeFrom = 96u << 20;

    explicit PagedRange(std::size_t limit) : limit_(limit) {}
    PagedRange(const PagedRange& other);
    PagedRange& operator=(const PagedRange& other);
    ~PagedRange();
    char* data() const { return base_; }
    // Makes the first n bytes usable (they read as zero until written); false when the
    // range cannot be that long.
    bool Ensure(std::size_t n) { return n <= used_ || Grow(n); }
    std::size_t used() const { return used_; }  // the most bytes made usable since Release
    // The bytes of the pages really held (written since the last Release).
    std::size_t HeldBytes() const;
    // Gives all pages back; the range then reads as zero.
    void Release();

private:
    bool Grow(std::size_t n);
    void Unmap();

    std::size_t limit_;
    char* base_ = nullptr;
    std::size_t reserved_ = 0, used_ = 0;
    std::size_t populated_ = 0;  // pages below it were faulted in ahead of the writes
};

// The character buffer of a TStrings: one PagedRange, so the characters never move and the
// only slack is the rest of the last page.
class LineChars {
public:
    LineChars() = default;
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return range_.HeldBytes(); }  // bytes the buffer holds
    const char* data() const { return range_.data(); }
    // False when the range cannot hold n more bytes.
    bool Append(const char* text, std::size_t n);
    // Empties the buffer and gives its pages back.
    void clear();

private:
    PagedRange range_{kLimit};
    std::size_t size_ = 0;
    static constexpr std::size_t kLimit = 0x100000000u;
};

// Lines kept in one character buffer (no allocation per line) plus an index of 1.125 bytes
// a line: for every 64 lines one block with the offset of its first line and the 64
// lengths in one byte each. A length of 255 or more is kept as 255 and its real value in
// a side table ordered by line. Finding line i adds up at most 63 lengths.
class TStrings {
public:
    TStrings() = default;
    int Count() const { return count_; }
    // Line i; fails with EStringListError "List index out of bounds (%d)" outside 0..Count-1.
    String Strings(int index) const;
    String operator[](int index) const { return Strings(index); }
    // Line i without a copy; valid until the next change. No check.
    std::string_view View(int index) const;
    // Appends a line; fails with EOutOfResources "Unable to insert a line" when the store
    // would pass its limit (MaxLines lines or MaxBytes characters).
    int Add(std::string_view line);
    // Removes all lines and gives their memory back.
    void Clear();
    std::size_t CharBytes() const { return chars_.size(); }
    // The bytes the lines really hold: characters, index and side table with their slack.
    std::size_t CapacityBytes() const;

    static constexpr int MaxLines = 0x7FFFFFF0;
    static constexpr std::size_t MaxBytes = 0xFFFFFFF0u;

private:
    static constexpr int kBlockLines = 64;
    static constexpr std::uint8_t kLongLength = 0xFF;
    struct Block {
        std::uint64_t start;                 // offset of the block's first line
        std::uint8_t length[kBlockLines];    // kLongLength: see longLengths_
    };
    struct LongLength {
        int line;
        std::uint32_t length;
    };
    const Block* Blocks() const { return reinterpret_cast<const Block*>(blocks_.data()); }
    std::size_t LongLengthOf(int line) const;

    LineChars chars_;
    PagedRange blocks_{(static_cast<std::size_t>(MaxLines) / kBlockLines + 1) * sizeof(Block)};
    std::vector<LongLength> longLengths_;
    int count_ = 0;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TWinControl* parent) : TWinControl(parent) { SetColor(clWindow); }
    const char* ClassName() const override { return "TListBox"; }

    // The lines. Change them only through Clear and Add, which keep the view informed.
    const TStrings& Items() const { return items_; }
    void Clear();  // also removes the selection (ItemIndex -1)
    int Add(std::string_view line);

    int ItemIndex() const { return itemIndex_; }
    // Selects a line (-1 or any index outside the lines: none) and scrolls it into view;
    // raises no click and no error.
    void SetItemIndex(int index);
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int index);
    int ItemHeight = 12;
    int VisibleLines() const;  // whole lines that fit in the client height

    TNotifyEvent OnClick;

    // User input: a click on a line selects it and raises OnClick; keys Up, Down, PgUp,
    // PgDn, Home and End move the selection (raising OnKeyDown first, then OnClick when
    // the selection moved).
    void UserClickLine(int index);
    void UserKeyDown(Word key, TShiftState shift = 0);

private:
    TStrings items_;
    int itemIndex_ = -1, topIndex_ = 0;
};

}  // namespace ui
