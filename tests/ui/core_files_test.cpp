#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ui/Files.h"

using namespace ui;

namespace {

// A fresh folder with "data.bin" holding the bytes 0..9.
class CoreFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/core_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        data = dir + "/data.bin";
        std::ofstream(data, std::ios::binary) << String("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10);
    }
    void TearDown() override {
        for (const String& f : {data, dir + "/new.bin"}) {
            ::chmod(f.c_str(), 0644);
            ::unlink(f.c_str());
        }
        ::rmdir(dir.c_str());
    }
    String Contents(const String& f) {
        std::ifstream in(f, std::ios::binary);
        return String(std::istreambuf_iterator<char>(in), {});
    }
    template <class F>
    int IoCode(F&& f) {
        try {
            f();
        } catch (const EInOutError& e) {
            return e.ErrorCode;
        }
        return 0;
    }
    String dir, data;
};

TEST_F(CoreFiles, StreamReadsAndWrites) {
    {
        TFileStream s(data, fmOpenReadWrite | fmShareExclusive);
        EXPECT_EQ(s.Size(), 10);
        char buf[16];
        s.SetPosition(6);
        EXPECT_EQ(s.Read(buf, 16), 4);
        EXPECT_EQ(buf[0], 6);
        EXPECT_EQ(s.Position(), 10);
        EXPECT_EQ(s.Read(buf, 16), 0);
        s.SetPosition(1);
        EXPECT_EQ(s.Write("AB", 2), 2);
    }
    EXPECT_EQ(Contents(data), String("\x00" "AB\x03\x04\x05\x06\x07\x08\x09", 10));
    {
        TFileStream c(dir + "/new.bin", fmCreate);
        EXPECT_EQ(c.Write("xyz", 3), 3);
    }
    EXPECT_EQ(Contents(dir + "/new.bin"), "xyz");
}

TEST_F(CoreFiles, ExclusiveStreamRefusesEveryOtherHandle) {
    const String busy = "Cannot open file \"" + data +
                        "\". The process cannot access the file because it is being used by another process.";
    auto openMessage = [&](unsigned mode) -> String {
        try {
            TFileStream s(data, mode);
        } catch (const EFOpenError& e) {
            return e.Message;
        }
        return "opened";
    };
    {
        TFileStream first(data, fmOpenReadWrite | fmShareExclusive);
        EXPECT_EQ(openMessage(fmOpenReadWrite | fmShareExclusive), busy);
        EXPECT_EQ(openMessage(fmOpenRead | fmShareDenyNone), busy);
    }
    {
        TFileStream shared(data, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(openMessage(fmOpenRead | fmShareDenyWrite), "opened");
        EXPECT_EQ(openMessage(fmOpenReadWrite | fmShareExclusive), busy);
    }
    EXPECT_EQ(openMessage(fmOpenReadWrite | fmShareExclusive), "opened");
}

TEST_F(CoreFiles, StreamOpenFailuresNameTheFullPathAndCause) {
    ASSERT_EQ(::chmod(data.c_str(), 0444), 0);
    struct Case {
        String name;
        unsigned mode;
        String message;
    } cases[] = {
        {data, fmOpenReadWrite | fmShareExclusive, "Cannot open file \"" + data + "\". Permission denied"},
        {data, fmOpenWrite, "Cannot open file \"" + data + "\". Permission denied"},
        {dir + "/missing", fmOpenRead, "Cannot open file \"" + dir + "/missing\". No such file or directory"},
        {dir + "/nope/x", fmCreate, "Cannot create file \"" + dir + "/nope/x\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            TFileStream s(c.name, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message, c.message);
            EXPECT_STREQ(e.ClassName(), c.mode == fmCreate ? "EFCreateError" : "EFOpenError");
        }
    }
    TFileStream reading(data, fmOpenRead);  // reading a read-only file is fine
    EXPECT_EQ(reading.Size(), 10);
}

TEST_F(CoreFiles, ByteFileReadsSeeksAndWrites) {
    TByteFile f;
    f.AssignFile(data);
    f.Reset();
    EXPECT_EQ(f.FileSize(), 10);
    f.Seek(8);
    EXPECT_EQ(f.Read(), 8);
    EXPECT_FALSE(f.Eof());
    EXPECT_EQ(f.Read(), 9);
    EXPECT_TRUE(f.Eof());
    f.Seek(2);
    f.Write(0xAA);
    f.Write(0xBB);
    f.CloseFile();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(Contents(data), String("\x00\x01\xAA\xBB\x04\x05\x06\x07\x08\x09", 10));

    f.Rewrite();
    EXPECT_EQ(f.FileSize(), 0);
    f.Write('z');
    f.CloseFile();
    EXPECT_EQ(Contents(data), "z");
}

TEST_F(CoreFiles, ByteFileErrorCodesCloseTheFile) {
    TByteFile f;
    f.AssignFile(dir + "/missing");
    EXPECT_EQ(IoCode([&] { f.Reset(); }), 2);
    EXPECT_FALSE(f.IsOpen());

    f.AssignFile(data);
    f.Reset();
    f.Seek(10);
    EXPECT_EQ(IoCode([&] { f.Read(); }), 100);
    EXPECT_FALSE(f.IsOpen());

    f.Reset();
    EXPECT_EQ(IoCode([&] { f.Seek(-1); }), 131);
    EXPECT_FALSE(f.IsOpen());

    {
        TFileStream holder(data, fmOpenReadWrite | fmShareExclusive);
        EXPECT_EQ(IoCode([&] { f.Reset(); }), 32);
        EXPECT_EQ(IoCode([&] { f.Rewrite(); }), 32);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(Contents(data).size(), 10u);  // the refused Rewrite emptied nothing

    ASSERT_EQ(::chmod(data.c_str(), 0444), 0);
    EXPECT_EQ(IoCode([&] { f.Reset(); }), 5);
    EXPECT_EQ(IoCode([&] { f.Rewrite(); }), 5);

    TByteFile unnamed;
    EXPECT_EQ(IoCode([&] { unnamed.Reset(); }), 3);
    EXPECT_EQ(EInOutError(100).Message, "Read beyond end of file");
}

TEST_F(CoreFiles, SharedByteFilesOpenTogether) {
    TByteFile a, b;
    a.AssignFile(data);
    b.AssignFile(data);
    a.Reset();
    b.Reset();
    a.Write(0x55);
    EXPECT_EQ(b.Read(), 0x55);
    try {
        TFileStream s(data, fmOpenRead | fmShareExclusive);
        ADD_FAILURE() << "opened while shared";
    } catch (const EFOpenError&) {
    }
}

}  // namespace
