// A process that cannot make unnamed files, as on a file system without them.
#pragma once

namespace test_support {

// From now on this process and its children cannot open unnamed files: open(2) with
// O_TMPFILE fails with EOPNOTSUPP, as on a file system that has none. It cannot be undone:
// for the set-up of a forked child (RunInForkedChild). False when the system cannot filter
// this process's calls.
bool RefuseUnnamedFiles();

}  // namespace test_support
