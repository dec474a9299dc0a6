/*
 * Installs the two hooks of ui/Files.h: the looked hook swaps the names with renameat2
 * RENAME_EXCHANGE at the first look at the watched name, and the open hook swaps them back at the
 * next opening. exchanged_ follows whether the names are swapped now, so the destructor undoes a
 * swap still pending.
 */
#include "tests/support/ExchangeAfterLook.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "ui/Files.h"

namespace test_support {

ExchangeAfterLook::ExchangeAfterLook(std::string looked, std::string other)
    : looked_(std::move(looked)), other_(std::move(other)) {
    ui::SetLookedHook([this](const ui::String& name, int) {
        if (happened_ || name != looked_) return;
        Exchange();
        happened_ = true;
    });
    ui::SetOpenHook([this](const ui::String&) {
        if (exchanged_) Exchange();
    });
}

ExchangeAfterLook::~ExchangeAfterLook() {
    ui::SetLookedHook(nullptr);
    ui::SetOpenHook(nullptr);
    if (exchanged_) Exchange();
}

void ExchangeAfterLook::Exchange() {
    if (::renameat2(AT_FDCWD, looked_.c_str(), AT_FDCWD, other_.c_str(), RENAME_EXCHANGE) != 0) {
        ADD_FAILURE() << "cannot exchange " << looked_ << " and " << other_ << ": " << std::strerror(errno);
        return;
    }
    // Toggled only after a successful rename, so exchanged_ keeps matching the files on disk.
    exchanged_ = !exchanged_;
}

}  // namespace test_support
