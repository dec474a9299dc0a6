// Memory of the list store: bytes appended in runs, kept in a few mappings that never move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

// Bytes appended at the end in runs, each run in one piece. The bytes live in a few
// mappings ("extents") that never move: a run that does not fit in the last one starts
// the next, whose size follows what the buffer holds (an eighth more, where the last one
// cannot simply grow in place), so the address space taken stays close to the bytes held
// and only what is appended is reserved. Positions count the bytes appended, across
// extents.
//
// Pages are faulted in ahead of the writes, a run of them by one call, which is far
// cheaper than a trap per page. From HugeFrom bytes on the extents use huge pages where
// the system offers them; they are faulted in one huge page at a time, so at most one is
// held partly written. Below HugeFrom small pages keep the slack of a short buffer small.
class PagedBuffer {
public:
    explicit PagedBuffer(std::size_t hugeFrom) : hugeFrom_(hugeFrom) {}
    PagedBuffer(const PagedBuffer& other);  // throws std::bad_alloc without memory
    PagedBuffer& operator=(const PagedBuffer& other);
    ~PagedBuffer() { Release(); }

    std::uint64_t size() const { return size_; }

    // Room for n more bytes in one piece at position size(), reading as zero; the bytes
    // count as appended. Nullptr, with nothing changed, when no memory (or address space)
    // is left for them.
    char* Append(std::size_t n) {
        if (!extents_.empty()) {
            Extent& e = extents_.back();
            if (n <= e.populated - e.used) {
                char* p = e.base + e.used;
                e.used += n;
                size_ += n;
                return p;
            }
        }
        return AppendSlow(n);
    }
    // Takes back the last n bytes of the last run appended.
    void Unappend(std::size_t n) {
        extents_.back().used -= n;
        size_ -= n;
    }
    // The byte at position pos (below size()); the run holding it lies in one piece.
    char* At(std::uint64_t pos) const;

    // The bytes of the pages really held, asked of the system.
    std::size_t HeldBytes() const;
    // The address space taken.
    std::size_t ReservedBytes() const;
    // Gives all memory and address space back; the buffer is then empty.
    void Release();

private:
    struct Extent {
        std::uint64_t first;  // position of its first byte
        char* base;
        std::size_t reserved, used, populated;  // populated: faulted in ahead (whole pages)
        bool huge;
    };

    char* AppendSlow(std::size_t n);
    bool Populate(Extent& e, std::size_t end);
    bool GrowInPlace(Extent& e, std::size_t more);
    bool AddExtent(std::size_t n);

    std::size_t hugeFrom_;
    std::vector<Extent> extents_;
    std::uint64_t size_ = 0;
};

}  // namespace ui
