#include "ui/ListBox.h"

#include <sys/mman.h>

#include <cstring>

#include "ui/SysUtils.h"

namespace ui {

// --- LineChars ------------------------------------------------------------------------

namespace {
constexpr std::size_t kCommitUnit = 64 * 1024;
constexpr std::size_t kMaxCommitStep = 1024 * 1024;
constexpr std::size_t kMinReservation = 16 * 1024 * 1024;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }
}  // namespace

LineChars::LineChars(const LineChars& other) {
    if (other.size_ > 0 && !Append(other.base_, other.size_)) throw EOutOfResources("Unable to insert a line");
}

LineChars& LineChars::operator=(const LineChars& other) {
    if (this != &other) {
        clear();
        if (other.size_ > 0 && !Append(other.base_, other.size_)) throw EOutOfResources("Unable to insert a line");
    }
    return *this;
}

LineChars::~LineChars() {
    if (base_) ::munmap(base_, reserved_);
}

bool LineChars::Append(const char* text, std::size_t n) {
    const std::size_t needed = size_ + n;
    if (needed > committed_) {
        if (!base_) {
            // Address space only: nothing is committed until it is made writable.
            for (std::size_t want = RoundUp(TStrings::MaxBytes, kCommitUnit); want >= kMinReservation; want /= 2) {
                void* p = ::mmap(nullptr, want, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                if (p != MAP_FAILED) {
                    base_ = static_cast<char*>(p);
                    reserved_ = want;
                    break;
                }
            }
            if (!base_) return false;
        }
        if (needed > reserved_) return false;
        std::size_t step = committed_ / 64;
        if (step < kCommitUnit) step = kCommitUnit;
        if (step > kMaxCommitStep) step = kMaxCommitStep;
        std::size_t target = RoundUp(needed + step, kCommitUnit);
        if (target > reserved_) target = reserved_;
        if (::mprotect(base_ + committed_, target - committed_, PROT_READ | PROT_WRITE) != 0) return false;
        committed_ = target;
    }
    if (n > 0) std::memcpy(base_ + size_, text, n);
    size_ = needed;
    return true;
}

namespace {
// Grows a vector's capacity by an eighth (not the library's doubling): with the characters'
// slack below 1/64, a store of long runs of 74-character lines stays below 80 bytes a line.
template <class V>
void GrowFor(V& v, std::size_t needed, std::size_t minimum) {
    if (needed <= v.capacity()) return;
    std::size_t cap = v.capacity() + v.capacity() / 8;
    if (cap < minimum) cap = minimum;
    if (cap < needed) cap = needed;
    v.reserve(cap);
}
}  // namespace

String TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
    return String(View(index));
}

std::string_view TStrings::View(int index) const {
    const auto i = static_cast<std::size_t>(index);
    return std::string_view(chars_.data() + offsets_[i], offsets_[i + 1] - offsets_[i]);
}

int TStrings::Add(std::string_view line) {
    if (Count() >= MaxLines || line.size() > MaxBytes - chars_.size()) throw EOutOfResources("Unable to insert a line");
    GrowFor(offsets_, offsets_.size() + 1, 256);
    if (!chars_.Append(line.data(), line.size())) throw EOutOfResources("Unable to insert a line");
    offsets_.push_back(static_cast<std::uint32_t>(chars_.size()));
    return Count() - 1;
}

// Keeps the capacity: a list is usually filled again with as many lines.
void TStrings::Clear() {
    chars_.clear();
    offsets_.resize(1);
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
    if (index < -1 || index >= items_.Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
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
