#include "ui/Backend.h"

#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {
Backend* current = nullptr;
}

Backend& CurrentBackend() {
    if (!current) {
        std::fprintf(stderr, "ui: no backend is installed (call InstallQtBackend or create a test backend first)\n");
        std::abort();
    }
    return *current;
}

void SetBackend(Backend* backend) { current = backend; }

namespace detail {
// The backend when one is installed, else null: for clean-up paths that must not abort.
Backend* BackendIfSet() { return current; }
}  // namespace detail

}  // namespace ui
