/*
 * Implements the compact line store and the list box over it. TStrings::Add appends each line's
 * characters to chars_ and records its length in the 64-line Block held in blocks_; lines of 255
 * bytes or more also get an entry in longLengths_. View reverses this: it locates the block, sums
 * the earlier lengths in it and corrects them with the side table. TListBox only appends to or
 * clears the store, tracks ItemIndex and TopIndex, and calls Changed after every change. Its user
 * input raises OnClick only when the selection actually lands on a line.
 */
#include "ui/ListBox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "ui/SysUtils.h"

namespace ui {

// --- TStrings -------------------------------------------------------------------------

TStrings::TStrings(const TStrings& other)
    : chars_(other.chars_), blocks_(other.blocks_), longLengths_(other.longLengths_), count_(other.count_) {
    // lastBlock_ is recomputed because a copied pointer would still point into the other store's
    // index.
    lastBlock_ = count_ > 0 ? BlockOf(count_ - 1) : nullptr;
}

TStrings& TStrings::operator=(const TStrings& other) {
    if (this != &other) {
        chars_ = other.chars_;
        blocks_ = other.blocks_;
        longLengths_ = other.longLengths_;
        count_ = other.count_;
        lastBlock_ = count_ > 0 ? BlockOf(count_ - 1) : nullptr;
    }
    return *this;
}

String TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
    return String(View(index));
}

std::size_t TStrings::LongLengthOf(int line) const {
    const auto it = std::lower_bound(longLengths_.begin(), longLengths_.end(), line,
                                     [](const LongLength& l, int i) { return l.line < i; });
    // Only called for a line whose length byte is kLongLength, so the entry exists and the end
    // iterator is never dereferenced.
    return it->length;
}

std::string_view TStrings::View(int index) const {
    const Block& block = *BlockOf(index);
    // Example: index 130 lies in block 2, so first is 128 and before is 2.
    const int first = index - index % kBlockLines;
    const int before = index - first;
    const std::uint8_t length = block.length[before];
    if (length == 0) return std::string_view();
    std::uint64_t start = block.start;
    int longOnes = 0;
    for (int j = 0; j < before; ++j) {
        start += block.length[j];
        longOnes += block.length[j] == kLongLength;
    }
    if (longOnes > 0) {
        auto it = std::lower_bound(longLengths_.begin(), longLengths_.end(), first,
                                   [](const LongLength& l, int i) { return l.line < i; });
        // Each long line earlier in the block was counted as 255 in the sum; this adds its
        // remaining bytes, e.g. 45 more for a 300-byte line.
        for (; it != longLengths_.end() && it->line < index; ++it) start += it->length - kLongLength;
    }
    return std::string_view(chars_.At(start), length == kLongLength ? LongLengthOf(index) : length);
}

int TStrings::Add(std::string_view line) {
    // Keeping the total at or below MaxBytes also keeps MaxBytes - CharBytes() from wrapping below
    // zero.
    if (count_ >= MaxLines || line.size() > MaxBytes - CharBytes()) throw EOutOfResources("Unable to insert a line");
    const int slot = count_ % kBlockLines;
    Block* block = lastBlock_;
    // Slot 0 starts a new block, whose start is the character offset where this line begins.
    if (slot == 0) {
        block = reinterpret_cast<Block*>(blocks_.Append(sizeof(Block)));
        if (!block) throw EOutOfResources("Unable to insert a line");
        block->start = chars_.size();
    }
    // Takes back what this line took so far, when it cannot be added.
    auto refuse = [&] {
        if (slot == 0) blocks_.Unappend(sizeof(Block));
        throw EOutOfResources("Unable to insert a line");
    };
    // A line of exactly 255 bytes is long too, since 255 is the marker value.
    const bool isLong = line.size() >= kLongLength;
    if (isLong) {
        try {
            // The table stays ordered by line because lines are only ever appended with a rising
            // count_.
            longLengths_.push_back({count_, static_cast<std::uint32_t>(line.size())});
        } catch (const std::bad_alloc&) {
            refuse();
        }
    }
    char* to = chars_.Append(line.size());
    if (!to) {
        if (isLong) longLengths_.pop_back();
        refuse();
    }
    if (!line.empty()) std::memcpy(to, line.data(), line.size());
    block->length[slot] = isLong ? kLongLength : static_cast<std::uint8_t>(line.size());
    lastBlock_ = block;
    // count_ is raised only after every step has succeeded, so a refused line leaves the store
    // unchanged.
    return count_++;
}

void TStrings::Clear() {
    chars_.Release();
    blocks_.Release();
    lastBlock_ = nullptr;
    longLengths_.clear();
    // Without shrink_to_fit the vector would keep its capacity, and CapacityBytes would still
    // count it.
    longLengths_.shrink_to_fit();
    count_ = 0;
}

std::size_t TStrings::CapacityBytes() const {
    return chars_.HeldBytes() + blocks_.HeldBytes() + longLengths_.capacity() * sizeof(LongLength);
}

std::size_t TStrings::ReservedBytes() const {
    return chars_.ReservedBytes() + blocks_.ReservedBytes() + longLengths_.capacity() * sizeof(LongLength);
}

void TListBox::Clear() {
    items_.Clear();
    itemIndex_ = -1;
    topIndex_ = 0;
    Changed();
}

int TListBox::Add(std::string_view line) {
    const int index = items_.Add(line);
    Changed();
    return index;
}

int TListBox::VisibleLines() const {
    if (ItemHeight <= 0) return 0;
    // Example: Height 100 and ItemHeight 12 give (100 - 4) / 12 = 8 whole lines.
    const int lines = (Height() - 4) / ItemHeight;
    return lines > 0 ? lines : 0;
}

void TListBox::SetItemIndex(int index) {
    // An index outside the lines selects nothing; it raises nothing.
    if (index < -1 || index >= items_.Count()) index = -1;
    itemIndex_ = index;
    if (index >= 0) {
        // When no whole line fits, one is assumed, which makes the selected line the top line.
        const int visible = VisibleLines() > 0 ? VisibleLines() : 1;
        if (index < topIndex_) topIndex_ = index;
        else if (index >= topIndex_ + visible) topIndex_ = index - visible + 1;
    }
    Changed();
}

void TListBox::SetTopIndex(int index) {
    // An empty list clamps TopIndex to 0.
    const int last = items_.Count() > 0 ? items_.Count() - 1 : 0;
    topIndex_ = index < 0 ? 0 : (index > last ? last : index);
    Changed();
}

void TListBox::UserClickLine(int index) {
    if (index < 0 || index >= items_.Count()) return;  // below the last line
    SetItemIndex(index);
    if (auto h = OnClick) h(this);
}

void TListBox::UserKeyDown(Word key, TShiftState shift) {
    if (auto h = OnKeyDown) h(this, key, shift);
    const int count = items_.Count();
    // Movement stops after OnKeyDown when the key is 0 or there are no lines.
    if (key == 0 || count == 0) return;
    const int page = VisibleLines() - 1 > 0 ? VisibleLines() - 1 : 1;
    const int cur = itemIndex_;
    int next;
    switch (key) {
        case VK_UP: next = cur < 0 ? 0 : cur - 1; break;
        case VK_DOWN: next = cur + 1; break;
        case VK_PRIOR: next = cur - page; break;
        case VK_NEXT: next = cur < 0 ? page : cur + page; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        default: return;
    }
    next = next < 0 ? 0 : (next >= count ? count - 1 : next);
    if (next == cur) return;
    SetItemIndex(next);
    if (auto h = OnClick) h(this);
}

}  // namespace ui
