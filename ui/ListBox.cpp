#include "ui/ListBox.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ui/SysUtils.h"

namespace ui {

// --- PagedRange -----------------------------------------------------------------------

namespace {
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kMinReservation = 16u << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}
}  // namespace

PagedRange::PagedRange(const PagedRange& other) : limit_(other.limit_) {
    if (other.used_ > 0) {
        if (!Ensure(other.used_)) throw EOutOfResources("Unable to insert a line");
        std::memcpy(base_, other.base_, other.used_);
    }
}

PagedRange& PagedRange::operator=(const PagedRange& other) {
    if (this != &other) {
        Release();
        if (other.used_ > 0) {
            if (!Ensure(other.used_)) throw EOutOfResources("Unable to insert a line");
            std::memcpy(base_, other.base_, other.used_);
        }
    }
    return *this;
}

PagedRange::~PagedRange() { Unmap(); }

void PagedRange::Unmap() {
    if (base_) ::munmap(base_, reserved_);
    base_ = nullptr;
    reserved_ = used_ = populated_ = 0;
}

bool PagedRange::Grow(std::size_t n) {
    if (!base_) {
        // Readable and writable at once: pages come on the first write, one fault each,
        // with no call per step. Aligned to huge pages so that HugeFrom starts one.
        for (std::size_t want = RoundUp(limit_, kHugePage); want >= kMinReservation; want /= 2) {
            const std::size_t span = want + kHugePage;
            void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED) continue;
            char* raw = static_cast<char*>(p);
            char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(raw), kHugePage));
            if (aligned > raw) ::munmap(raw, static_cast<std::size_t>(aligned - raw));
            if (aligned + want < raw + span) ::munmap(aligned + want, static_cast<std::size_t>(raw + span - (aligned + want)));
            base_ = aligned;
            reserved_ = want;
#ifdef MADV_HUGEPAGE
            if (reserved_ > HugeFrom) ::madvise(base_ + HugeFrom, reserved_ - HugeFrom, MADV_HUGEPAGE);
#endif
            break;
        }
        if (!base_) return false;
    }
    if (n > reserved_) return false;
    used_ = n;
#ifdef MADV_POPULATE_WRITE
    // Faulting the pages in a few at a time by one call is far cheaper than a trap per
    // page. The run ahead grows with the range (a 64th of it, at most 1 MiB), so the pages
    // held beyond the written bytes stay a small part of them.
    if (used_ > populated_) {
        const std::size_t page = PageSize();
        const std::size_t ahead = std::min<std::size_t>(1u << 20, used_ / 64);
        const std::size_t to = std::min(RoundUp(used_ + ahead, page), reserved_);
        const std::size_t from = populated_ / page * page;
        if (::madvise(base_ + from, to - from, MADV_POPULATE_WRITE) == 0) populated_ = to;
        else populated_ = reserved_;  // not supported here: let the writes fault them in
    }
#endif
    return true;
}

std::size_t PagedRange::HeldBytes() const {
    if (!base_ || used_ == 0) return 0;
    // A huge page holds all of its 2 MiB however little of it was written: ask the kernel
    // which pages are there.
    const std::size_t page = PageSize();
    const std::size_t span = std::min(RoundUp(used_, kHugePage), reserved_);
    std::vector<unsigned char> resident(span / page);
    if (::mincore(base_, span, resident.data()) == 0) {
        std::size_t pages = 0;
        for (unsigned char r : resident) pages += r & 1;
        return pages * page;
    }
    // Without an answer, the most the written bytes can hold.
    return used_ <= HugeFrom ? RoundUp(used_, page) : HugeFrom + RoundUp(used_ - HugeFrom, kHugePage);
}

void PagedRange::Release() {
    if (!base_ || used_ == 0) return;
    const std::size_t span = std::min(RoundUp(used_, kHugePage), reserved_);
    if (::madvise(base_, span, MADV_DONTNEED) != 0) {
        Unmap();  // the pages go with the mapping
        return;
    }
    used_ = 0;
    populated_ = 0;
}

// --- LineChars ------------------------------------------------------------------------

bool LineChars::Append(const char* text, std::size_t n) {
    if (!range_.Ensure(size_ + n)) return false;
    if (n > 0) std::memcpy(range_.data() + size_, text, n);
    size_ += n;
    return true;
}

void LineChars::clear() {
    range_.Release();
    size_ = 0;
}

// --- TStrings -------------------------------------------------------------------------

String TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
    return String(View(index));
}

std::size_t TStrings::LongLengthOf(int line) const {
    const auto it = std::lower_bound(longLengths_.begin(), longLengths_.end(), line,
                                     [](const LongLength& l, int i) { return l.line < i; });
    return it->length;
}

std::string_view TStrings::View(int index) const {
    const Block& block = Blocks()[index / kBlockLines];
    const int first = index - index % kBlockLines;
    const int before = index - first;
    std::uint64_t start = block.start;
    int longOnes = 0;
    for (int j = 0; j < before; ++j) {
        start += block.length[j];
        longOnes += block.length[j] == kLongLength;
    }
    if (longOnes > 0) {
        auto it = std::lower_bound(longLengths_.begin(), longLengths_.end(), first,
                                   [](const LongLength& l, int i) { return l.line < i; });
        for (; it != longLengths_.end() && it->line < index; ++it) start += it->length - kLongLength;
    }
    const std::uint8_t length = block.length[before];
    return std::string_view(chars_.data() + start, length == kLongLength ? LongLengthOf(index) : length);
}

int TStrings::Add(std::string_view line) {
    if (count_ >= MaxLines || line.size() > MaxBytes - chars_.size()) throw EOutOfResources("Unable to insert a line");
    const int index = count_;
    const std::size_t blockIndex = static_cast<std::size_t>(index / kBlockLines);
    if (index % kBlockLines == 0) {
        if (!blocks_.Ensure((blockIndex + 1) * sizeof(Block))) throw EOutOfResources("Unable to insert a line");
        reinterpret_cast<Block*>(blocks_.data())[blockIndex].start = chars_.size();
    }
    const bool isLong = line.size() >= kLongLength;
    if (isLong) longLengths_.push_back({index, static_cast<std::uint32_t>(line.size())});
    if (!chars_.Append(line.data(), line.size())) {
        if (isLong) longLengths_.pop_back();
        throw EOutOfResources("Unable to insert a line");
    }
    reinterpret_cast<Block*>(blocks_.data())[blockIndex].length[index % kBlockLines] =
        isLong ? kLongLength : static_cast<std::uint8_t>(line.size());
    return count_++;
}

void TStrings::Clear() {
    chars_.clear();
    blocks_.Release();
    longLengths_.clear();
    longLengths_.shrink_to_fit();
    count_ = 0;
}

std::size_t TStrings::CapacityBytes() const {
    return chars_.capacity() + blocks_.HeldBytes() + longLengths_.capacity() * sizeof(LongLength);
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
    const int lines = (Height() - 4) / ItemHeight;
    return lines > 0 ? lines : 0;
}

void TListBox::SetItemIndex(int index) {
    // An index outside the lines selects nothing; it raises nothing.
    if (index < -1 || index >= items_.Count()) index = -1;
    itemIndex_ = index;
    if (index >= 0) {
        const int visible = VisibleLines() > 0 ? VisibleLines() : 1;
        if (index < topIndex_) topIndex_ = index;
        else if (index >= topIndex_ + visible) topIndex_ = index - visible + 1;
    }
    Changed();
}

void TListBox::SetTopIndex(int index) {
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
