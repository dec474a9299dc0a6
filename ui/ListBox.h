// The list box and its compact line store.
#pragma once

#include <string_view>
#include <vector>

#include "ui/Controls.h"

namespace ui {

// The character buffer of a TStrings: one address range reserved up front and committed
// step by step as it fills, so the characters never move and its slack stays below one
// step (a growing vector would copy everything and keep up to its growth factor in slack).
class LineChars {
public:
    LineChars() = default;
    LineChars(const LineChars& other);
    LineChars& operator=(const LineChars& other);
    ~LineChars();
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return committed_; }  // bytes the buffer holds
    const char* data() const { return base_; }
    // False when the reserved range is full.
    bool Append(const char* text, std::size_t n);
    void clear() { size_ = 0; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0, committed_ = 0, reserved_ = 0;
};

// Lines kept in one character buffer plus an offset per line (no allocation per line).
class TStrings {
public:
    int Count() const { return static_cast<int>(offsets_.size()) - 1; }
    // Line i; fails with EStringListError "List index out of bounds (%d)" outside 0..Count-1.
    String Strings(int index) const;
    String operator[](int index) const { return Strings(index); }
    // Line i without a copy; valid until the next change. No check.
    std::string_view View(int index) const;
    // Appends a line; fails with EOutOfResources "Unable to insert a line" when the store
    // would pass its limit (MaxLines lines or MaxBytes characters).
    int Add(std::string_view line);
    void Clear();
    std::size_t CharBytes() const { return chars_.size(); }
    std::size_t CapacityBytes() const { return chars_.capacity() + offsets_.capacity() * sizeof(std::uint32_t); }

    static constexpr int MaxLines = 0x7FFFFFF0;
    static constexpr std::size_t MaxBytes = 0xFFFFFFF0u;

private:
    LineChars chars_;
    std::vector<std::uint32_t> offsets_{0};  // offsets_[i]..offsets_[i+1] is line i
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
    // Selects a line (-1: none) and scrolls it into view; raises no click.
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
