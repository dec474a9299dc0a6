// The list box and its compact line store.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/Controls.h"
#include "ui/PagedBuffer.h"

namespace ui {

// Lines kept in one character buffer (no allocation per line) plus an index of 1.125 bytes
// a line: for every 64 lines one block with the offset of its first line and the 64
// lengths in one byte each. A length of 255 or more is kept as 255 and its real value in
// a side table ordered by line. Finding line i adds up at most 63 lengths. Both buffers
// take memory and address space as the lines come, so a list needs little more than the
// lines it holds.
class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings& other);
    TStrings& operator=(const TStrings& other);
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
    std::size_t CharBytes() const { return static_cast<std::size_t>(chars_.size()); }
    // The bytes the lines really hold: characters, index and side table with their slack.
    std::size_t CapacityBytes() const;
    // The address space the lines take.
    std::size_t ReservedBytes() const;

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
    Block* BlockOf(int line) const {
        return reinterpret_cast<Block*>(blocks_.At(static_cast<std::uint64_t>(line / kBlockLines) * sizeof(Block)));
    }
    std::size_t LongLengthOf(int line) const;

    // Small pages for the first 16 MiB of characters and 2 MiB of index, so that a short
    // list holds little more than its lines; huge pages beyond.
    PagedBuffer chars_{16u << 20};
    PagedBuffer blocks_{2u << 20};
    Block* lastBlock_ = nullptr;  // the block of the last line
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
