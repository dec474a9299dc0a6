#include "ui/PagedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace ui {

namespace {
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kMinSmallExtent = 64u << 10;
constexpr std::size_t kMinHugeExtent = 8u << 20;
constexpr std::size_t kMaxAhead = 1u << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Whether the system faults pages in on request; cleared when it says it cannot.
bool populateOffered = true;

// A fresh readable and writable range of n bytes, aligned to a huge page when asked and
// the address space allows the margin that takes; nullptr when there is no room.
char* MapRange(std::size_t n, bool aligned) {
    if (aligned) {
        const std::size_t span = n + kHugePage;
        void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            char* raw = static_cast<char*>(p);
            char* base = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(raw), kHugePage));
            if (base > raw) ::munmap(raw, static_cast<std::size_t>(base - raw));
            if (base + n < raw + span) ::munmap(base + n, static_cast<std::size_t>(raw + span - (base + n)));
            return base;
        }
    }
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

// Address space kept back for whatever has to report that a buffer is full (an error box
// needs memory too): taken before a buffer maps more, given up when it cannot.
constexpr std::size_t kHeadroom = 4u << 20;
std::mutex headroomLock;
void* headroom = nullptr;

bool TakeHeadroom() {
    std::lock_guard<std::mutex> lock(headroomLock);
    if (!headroom) {
        void* p = ::mmap(nullptr, kHeadroom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) headroom = p;
    }
    return headroom != nullptr;
}

void GiveHeadroom() {
    std::lock_guard<std::mutex> lock(headroomLock);
    if (headroom) ::munmap(headroom, kHeadroom);
    headroom = nullptr;
}
}  // namespace

PagedBuffer::PagedBuffer(const PagedBuffer& other) : hugeFrom_(other.hugeFrom_) { *this = other; }

PagedBuffer& PagedBuffer::operator=(const PagedBuffer& other) {
    if (this == &other) return *this;
    Release();
    hugeFrom_ = other.hugeFrom_;
    if (other.size_ == 0) return *this;
    // One run of the whole size: the positions stay those of the other buffer.
    char* to = Append(static_cast<std::size_t>(other.size_));
    if (!to) throw std::bad_alloc();
    for (const Extent& e : other.extents_) std::memcpy(to + e.first, e.base, e.used);
    return *this;
}

char* PagedBuffer::AppendSlow(std::size_t n) {
    static char nothing[1];
    if (n == 0) return extents_.empty() ? nothing : extents_.back().base + extents_.back().used;
    if (extents_.empty() || (n > extents_.back().reserved - extents_.back().used &&
                             !GrowInPlace(extents_.back(), n - (extents_.back().reserved - extents_.back().used)))) {
        if (!AddExtent(n)) return nullptr;
    }
    Extent& e = extents_.back();
    if (!Populate(e, e.used + n)) return nullptr;
    char* p = e.base + e.used;
    e.used += n;
    size_ += n;
    return p;
}

bool PagedBuffer::Populate(Extent& e, std::size_t end) {
    if (end <= e.populated) return true;
    if (!populateOffered) {
        e.populated = e.reserved;  // the writes fault the pages in
        return true;
    }
    std::size_t to;
    if (e.huge) {
        to = std::min(RoundUp(end, kHugePage), e.reserved);
    } else {
        // The run ahead grows with the buffer (a 64th of it, at most 1 MiB), so the pages
        // held beyond the written bytes stay a small part of them.
        const std::size_t ahead = std::min<std::size_t>(kMaxAhead, static_cast<std::size_t>((e.first + end) / 64));
        to = std::min(RoundUp(end + ahead, PageSize()), e.reserved);
    }
#ifdef MADV_POPULATE_WRITE
    if (::madvise(e.base + e.populated, to - e.populated, MADV_POPULATE_WRITE) == 0) {
        e.populated = to;
        return true;
    }
    if (errno == ENOMEM) return false;
#endif
    populateOffered = false;
    e.populated = e.reserved;
    return true;
}

bool PagedBuffer::GrowInPlace(Extent& e, std::size_t more) {
    // A small extent grows only while it stays below HugeFrom; past it, huge pages start
    // in an extent of their own.
    const std::size_t unit = e.huge ? kHugePage : PageSize();
    std::size_t grow = RoundUp(std::max<std::size_t>(more, e.huge ? static_cast<std::size_t>(size_ / 8) : e.reserved), unit);
    if (!e.huge && e.first + e.reserved + grow > hugeFrom_) {
        if (e.first + e.reserved + RoundUp(more, unit) > hugeFrom_) return false;
        grow = RoundUp(more, unit);
    }
    void* p = ::mremap(e.base, e.reserved, e.reserved + grow, 0);
    if (p == MAP_FAILED && grow > RoundUp(more, unit)) {
        grow = RoundUp(more, unit);
        p = ::mremap(e.base, e.reserved, e.reserved + grow, 0);
    }
    if (p == MAP_FAILED) return false;
    e.reserved += grow;
    return true;
}

bool PagedBuffer::AddExtent(std::size_t n) {
    const bool huge = size_ + n > hugeFrom_;
    const std::size_t page = PageSize();
    std::size_t preferred, unit;
    if (huge) {
        preferred = std::max<std::size_t>(kMinHugeExtent, static_cast<std::size_t>(size_ / 8));
        unit = kHugePage;
    } else {
        preferred = std::min<std::size_t>(std::max<std::size_t>(kMinSmallExtent, static_cast<std::size_t>(size_)),
                                          hugeFrom_ - static_cast<std::size_t>(size_));
        unit = page;
    }
    const std::size_t least = RoundUp(std::max(n, kMinSmallExtent), unit);
    if (least < n || !TakeHeadroom()) return false;  // the rounding overflowed, or no room at all
    auto keep = [&](char* base, std::size_t reserved, bool inHugePages) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
        ::madvise(base, reserved, inHugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
        try {
            extents_.push_back({size_, base, reserved, 0, 0, inHugePages});
        } catch (const std::bad_alloc&) {
            ::munmap(base, reserved);
            GiveHeadroom();
            return false;
        }
        return true;
    };
    // The size that follows what the buffer holds; where the address space is short, half
    // of it again and again, down to just enough for the run.
    for (std::size_t reserved = RoundUp(std::max(n, preferred), unit);;
         reserved = std::max(least, RoundUp(reserved / 2, unit))) {
        if (char* base = MapRange(reserved, huge)) return keep(base, reserved, huge);
        if (reserved == least) break;
    }
    // Huge pages aside, the last small pages there are.
    const std::size_t small = RoundUp(std::max(n, kMinSmallExtent), page);
    if (huge && small < least) {
        if (char* base = MapRange(small, false)) return keep(base, small, false);
    }
    GiveHeadroom();
    return false;
}

char* PagedBuffer::At(std::uint64_t pos) const {
    auto it = std::upper_bound(extents_.begin(), extents_.end(), pos,
                               [](std::uint64_t p, const Extent& e) { return p < e.first; });
    --it;
    return it->base + (pos - it->first);
}

std::size_t PagedBuffer::HeldBytes() const {
    // A huge page holds all of its 2 MiB however little of it was written: ask the kernel
    // which pages are there.
    const std::size_t page = PageSize();
    std::size_t held = 0;
    std::vector<unsigned char> resident;
    for (const Extent& e : extents_) {
        resident.assign(e.reserved / page, 0);
        if (::mincore(e.base, e.reserved, resident.data()) == 0) {
            for (unsigned char r : resident) held += (r & 1) * page;
        } else {
            held += e.populated > e.used ? e.populated : RoundUp(e.used, e.huge ? kHugePage : page);
        }
    }
    return held;
}

std::size_t PagedBuffer::ReservedBytes() const {
    std::size_t reserved = 0;
    for (const Extent& e : extents_) reserved += e.reserved;
    return reserved;
}

void PagedBuffer::Release() {
    for (const Extent& e : extents_) ::munmap(e.base, e.reserved);
    extents_.clear();
    size_ = 0;
}

}  // namespace ui
