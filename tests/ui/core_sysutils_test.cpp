/*
 * Tests SysUtils helpers: StrToInt and TryStrToInt on accepted and refused texts, IntToHex widths
 * and signs, file-name splitting and expansion, FileGetAttr and FileExists on a real temporary
 * file, and exception texts for I/O codes. The file tests make a fresh directory with one empty
 * file per test and remove both afterwards. The owner tests run the checks in the body as an
 * unprivileged user, and the parts that change the owner to root run only when the tests run as
 * root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/support/Unprivileged.h"
#include "ui/SysUtils.h"

using namespace ui;
using test_support::GiveToUnprivileged;
using test_support::RunningAsRoot;
using test_support::RunUnprivileged;

namespace {

TEST(CoreStrToInt, AcceptedTexts) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},           {"42", 42},           {"-42", -42},         {"+7", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"0x1F", 31},       {"0X1f", 31},         {"$ff", 255},         {"-$10", -16},
        {"0X7FFFFFCF", 0x7FFFFFCF}, {"0XFFFFFFFF", -1}, {"0X80000000", -2147483647 - 1},
        {"0X0000000010", 16}, {"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(CoreStrToInt, RefusedTextsNameThemselves) {
    // No spaces, trailing characters, bare prefix or sign, doubled sign or fraction are allowed;
    // 2147483648 and 0x100000000 are just past the int and 32-bit ranges.
    const char* cases[] = {"", " 1", "1 ", "12a", "0x", "$", "-", "2147483648", "-2147483649",
                           "0x100000000", "0XG", "1.5", "++1"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + String(text) + "' is not a valid integer value");
        }
        // The starting value is arbitrary; only the result of the failed conversion is checked.
        int v = 99;
        EXPECT_FALSE(TryStrToInt(text, v));
    }
}

TEST(CoreIntToHex, DigitsAndSign) {
    struct Case {
        std::int64_t value;
        int digits;
        const char* text;
    } cases[] = {
        {0, 2, "00"},          {255, 2, "FF"},     {0xABC, 2, "ABC"},       {0x10, 8, "00000010"},
        {0xFF, 6, "0000FF"},   {0, 0, "0"},        {-1, 2, "FFFFFFFF"},     {-16, 8, "FFFFFFF0"},
        {0x123456789, 2, "123456789"}, {-0x100000001LL, 1, "FFFFFFFEFFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntToHex(c.value, c.digits), c.text);
    }
}

TEST(CoreFileNames, Parts) {
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
        const char* changed;  // ChangeFileExt(name, ".txt")
    } cases[] = {
        {"/home/u/dump.bin", "/home/u/", "dump.bin", ".bin", "/home/u/dump.txt"},
        {"dump", "", "dump", "", "dump.txt"},
        {"/a.dir/file", "/a.dir/", "file", "", "/a.dir/file.txt"},
        {"arch.tar.gz", "", "arch.tar.gz", ".gz", "arch.tar.txt"},
        {"/x/.hidden", "/x/", ".hidden", ".hidden", "/x/.txt"},
        {"/x/y/", "/x/y/", "", "", "/x/y/.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ChangeFileExt(c.name, ".txt"), c.changed);
    }
}

TEST(CoreFileNames, ExpandFileName) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const String here = cwd;
    EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
    // When the working directory is the root, the result is "/f.bin", not "//f.bin".
    EXPECT_EQ(ExpandFileName("f.bin"), (here == "/" ? "" : here) + "/f.bin");
    EXPECT_EQ(ExpandFileName("/"), "/");
}

class CoreFileAttr : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/core_attr_XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so tmpl then holds the directory's path.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/f";
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    void TearDown() override {
        ::chmod(file.c_str(), 0644);
        ::unlink(file.c_str());
        ::rmdir(dir.c_str());
    }
    String dir, file;
};

TEST_F(CoreFileAttr, ReadOnlyWithoutAnyWriteBit) {
    // These hold for any owner, root too.
    struct Case {
        mode_t mode;
        bool readOnly;
    } cases[] = {{0644, false}, {0444, true}, {0400, true}, {0000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const int attr = FileGetAttr(file);
        ASSERT_NE(attr, -1);
        EXPECT_EQ((attr & faReadOnly) != 0, c.readOnly);
        EXPECT_EQ(attr & faDirectory, 0);
    }
    // A directory gets faDirectory, a missing name gives -1, and FileExists is true only for the
    // file.
    EXPECT_NE(FileGetAttr(dir) & faDirectory, 0);
    EXPECT_EQ(FileGetAttr(dir + "/missing"), -1);
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir));
    EXPECT_FALSE(FileExists(dir + "/missing"));
}

// Read-only means that this process may not write the file, whoever holds it.
TEST_F(CoreFileAttr, ReadOnlyWhenTheEffectiveUserMayNotWrite) {
    // The owner is the user the body runs as: only the owner's write bit counts for it.
    struct Case {
        mode_t mode;
        bool readOnly;
    } ownCases[] = {{0644, false}, {0200, false}, {0464, true}, {0442, true}, {0466, true}, {0444, true}};
    // The file is handed over first so the unprivileged user owns it and may change its mode.
    GiveToUnprivileged(file);
    RunUnprivileged(
        [&] {
            for (const auto& c : ownCases) {
                SCOPED_TRACE(c.mode);
                ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
                EXPECT_EQ(FileGetAttr(file) & faReadOnly, c.readOnly ? faReadOnly : 0);
            }
        },
        dir);
    // Changing the owner to root needs root, so the rest runs only then.
    if (!RunningAsRoot()) return;
    // Root's file: readable by everyone, writable by root alone.
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(FileGetAttr(file) & faReadOnly, 0);
    // As another user of a root-owned 0644 file only the others' bits apply, so it reads as
    // read-only; 0666 gives them write.
    RunUnprivileged([&] { EXPECT_EQ(FileGetAttr(file) & faReadOnly, faReadOnly); }, dir);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    RunUnprivileged([&] { EXPECT_EQ(FileGetAttr(file) & faReadOnly, 0); }, dir);
}

TEST(CoreErrors, Texts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {{2, "File not found"},         {3, "Invalid filename"},       {4, "Too many open files"},
                 {5, "File access denied"},     {100, "Read beyond end of file"}, {101, "Disk full"},
                 {32, "I/O error 32"},          {131, "I/O error 131"}};
    for (const auto& c : cases) {
        EInOutError e(c.code);
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_STREQ(e.ClassName(), "EInOutError");
    }
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(Format("List index out of bounds (%d)", -1), "List index out of bounds (-1)");
    // A 1000-character argument comes back whole.
    EXPECT_EQ(Format("%s", String(1000, 'x').c_str()).size(), 1000u);
    EXPECT_STREQ(EFOpenError("x").ClassName(), "EFOpenError");
}

}  // namespace
