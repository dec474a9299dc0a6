#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

#include "tests/support/ExchangeAfterLook.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/Unprivileged.h"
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
        for (const String& f : {data, dir + "/new.bin", dir + "/big.bin", dir + "/copy.bin"}) {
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
    // Puts bytes into a file of the folder and returns its path.
    String Write(const String& name, const String& bytes) {
        const String path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    String dir, data;
};

String RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    String bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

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

// A FIFO, a socket, a device or a folder is no file to list or copy: streams and Reset refuse
// it at once. Nothing waits for a FIFO's writer (also where a read-only open would) or takes
// what it holds, and the error names the cause.
TEST_F(CoreFiles, NamesThatAreNotRegularFilesAreRefusedAtOnce) {
    const String waiting = dir + "/waiting.fifo", idle = dir + "/idle.fifo", folder = dir + "/folder",
                 socketPath = dir + "/socket";
    const String held(100, 'f');
    test_support::WaitingFifo fifo(waiting, held);  // reading it would not block
    ASSERT_EQ(::mkfifo(idle.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    test_support::BoundSocket socket(socketPath);

    const String notRegular = "Not a regular file", isFolder = "Is a directory";
    // The stream's cause, and Reset's code: "File access denied", or the system's own error
    // where the system refuses the name itself.
    struct Case {
        String name;
        unsigned mode;
        String cause;
        int code;
    };
    std::vector<Case> cases{
        {waiting, fmOpenReadWrite | fmShareExclusive, notRegular, 5},
        {idle, fmOpenRead, notRegular, 5},  // a read-only open of a FIFO waits for a writer
        {idle, fmCreate, notRegular, 5},
        {folder, fmOpenRead, isFolder, 5},
        {folder, fmOpenReadWrite | fmShareExclusive, isFolder, 5},
        {socketPath, fmOpenReadWrite | fmShareExclusive, "No such device or address", ENXIO},
    };
    for (const char* device : {"/dev/null", "/dev/zero"})
        if (::access(device, R_OK | W_OK) == 0) cases.push_back({device, fmOpenReadWrite | fmShareExclusive, notRegular, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.mode));
        const String message =
            (c.mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") + c.name + "\". " + c.cause;
        try {
            TFileStream stream(c.name, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message, message);
        }
        TByteFile f;
        f.AssignFile(c.name);
        EXPECT_EQ(IoCode([&] { f.Reset(); }), c.code);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(fifo.Waiting(), held);
    for (const String& name : {waiting, idle, socketPath}) ::unlink(name.c_str());
    ::rmdir(folder.c_str());
}

// What refuses such a name tells it from the name alone and never opens it: a writer waiting
// for a FIFO's reader goes on waiting (opening the FIFO would let it write into a pipe about to
// close), and a device is left alone (opening one can act on it). So for every way a stream
// or a file of records opens a name, also through a link.
TEST_F(CoreFiles, NamesThatAreNotRegularFilesAreNeverOpened) {
    const String fifoPath = dir + "/writer.fifo", link = dir + "/to-fifo", device = dir + "/null";
    test_support::FifoWithWaitingWriter fifo(fifoPath);
    ASSERT_EQ(::symlink(fifoPath.c_str(), link.c_str()), 0);
    std::unique_ptr<test_support::OpenWatch> deviceWatch;
    if (test_support::MakeNullDevice(device)) deviceWatch = std::make_unique<test_support::OpenWatch>(device);

    struct Opening {
        const char* what;
        std::function<void(const String&)> open;
    };
    auto byteFile = [](bool followLinks, bool rewrite) {
        return [=](const String& name) {
            TByteFile f;
            f.AssignFile(name, followLinks);
            rewrite ? f.Rewrite() : f.Reset();
        };
    };
    const Opening openings[] = {
        {"stream, reading", [](const String& n) { TFileStream s(n, fmOpenRead); }},
        {"stream, writing", [](const String& n) { TFileStream s(n, fmOpenWrite | fmShareDenyNone); }},
        {"stream, exclusive", [](const String& n) { TFileStream s(n, fmOpenReadWrite | fmShareExclusive); }},
        {"stream, created", [](const String& n) { TFileStream s(n, fmCreate); }},
        {"Reset", byteFile(true, false)},
        {"Rewrite", byteFile(true, true)},
        {"Reset of the name itself", byteFile(false, false)},
        {"Rewrite of the name itself", byteFile(false, true)},
    };
    std::vector<String> names{fifoPath, link};
    if (deviceWatch) names.push_back(device);
    for (const String& name : names) {
        for (const Opening& o : openings) {
            SCOPED_TRACE(name + ", " + o.what);
            EXPECT_THROW(o.open(name), Exception);
            EXPECT_FALSE(fifo.Opened());
            if (deviceWatch) {
                EXPECT_FALSE(deviceWatch->Opened());
            }
        }
    }
    EXPECT_TRUE(fifo.WriterWaitedUntilNow());
    for (const String& name : {link, device}) ::unlink(name.c_str());
}

// Another process exchanges the regular file at the name with a FIFO whose writer waits for
// a reader, or with a device, after the name was looked at and before the file is opened
// (and back once the opening returned). What is opened is the file looked at, for every way
// of opening, and nothing else: the writer goes on waiting and the device is never opened.
// Also as another user, whose file it then is.
TEST_F(CoreFiles, NameExchangedAfterTheLookOpensTheFileLookedAt) {
    const String fifoPath = dir + "/writer.fifo", device = dir + "/null";
    test_support::FifoWithWaitingWriter fifo(fifoPath);
    std::vector<String> intruders{fifoPath};
    std::unique_ptr<test_support::OpenWatch> deviceWatch;
    if (test_support::MakeNullDevice(device)) {
        deviceWatch = std::make_unique<test_support::OpenWatch>(device);
        intruders.push_back(device);
    }
    test_support::GiveToUnprivileged(data);
    struct stat looked {};
    ASSERT_EQ(::stat(data.c_str(), &looked), 0);
    const struct Opening {
        const char* what;
        int flags;
    } openings[] = {
        {"reading", O_RDONLY},
        {"writing", O_WRONLY},
        {"reading and writing", O_RDWR},
        {"the name itself", O_RDWR | O_NOFOLLOW},
        {"emptied", O_RDWR | O_TRUNC},
        {"created", O_RDWR | O_CREAT},
        {"created, the name itself", O_RDWR | O_CREAT | O_NOFOLLOW},
    };
    auto openAll = [&] {
        for (const String& intruder : intruders) {
            for (const Opening& o : openings) {
                SCOPED_TRACE(intruder + ", " + o.what);
                Write("data.bin", "0123456789");
                int fd;
                {
                    const test_support::ExchangeAfterLook exchange(data, intruder);
                    fd = OpenRegularFile(data, o.flags, 0644);
                    EXPECT_TRUE(exchange.Happened());
                }
                EXPECT_FALSE(fifo.Opened());
                if (deviceWatch) {
                    EXPECT_FALSE(deviceWatch->Opened());
                }
                ASSERT_GE(fd, 0) << std::strerror(errno);
                struct stat st {};
                EXPECT_EQ(::fstat(fd, &st), 0);
                EXPECT_TRUE(st.st_dev == looked.st_dev && st.st_ino == looked.st_ino);
                EXPECT_EQ(st.st_size, (o.flags & O_TRUNC) ? 0 : 10);
                EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, o.flags & O_ACCMODE);
                ::close(fd);
            }
        }
    };
    openAll();
    test_support::RunUnprivileged(openAll, dir);
    EXPECT_TRUE(fifo.WriterWaitedUntilNow());
    ::unlink(device.c_str());
}

// The file opened must be the one looked at: here the descriptor looked at stands for
// another file by the time the file is opened through it, and the opening is refused as if
// the name held no regular file, without handing out that other file.
TEST_F(CoreFiles, FileOpenedOtherThanTheOneLookedAtIsRefused) {
    const String other = Write("copy.bin", "other");
    for (const int flags : {O_RDONLY, O_RDWR, O_RDWR | O_NOFOLLOW, O_RDWR | O_CREAT}) {
        SCOPED_TRACE(flags);
        SetLookedHook([&](const String& name, int looked) {
            ASSERT_EQ(name, data);
            const int replacement = ::open(other.c_str(), O_PATH | O_CLOEXEC);
            ASSERT_GE(replacement, 0);
            EXPECT_EQ(::dup3(replacement, looked, O_CLOEXEC), looked);
            ::close(replacement);
        });
        errno = EINVAL;
        const int fd = OpenRegularFile(data, flags, 0644);
        const int e = errno;
        SetLookedHook(nullptr);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(e, 0);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(Contents(other), "other");
    EXPECT_EQ(Contents(data).size(), 10u);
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

// Assigned without following links, a symbolic link at the name fails Reset and Rewrite:
// the file it leads to keeps its bytes, and a link to no file creates none. By default the
// link is followed.
TEST_F(CoreFiles, ByteFileAssignedWithoutFollowingLinksRefusesThem) {
    const String link = dir + "/new.bin";
    const String before = Contents(data);
    for (const String& target : {data, dir + "/copy.bin"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        for (bool rewrite : {false, true}) {
            TByteFile f;
            f.AssignFile(link, /*followLinks=*/false);
            try {
                rewrite ? f.Rewrite() : f.Reset();
                ADD_FAILURE() << "opened through the link";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.ErrorCode, ELOOP);
                EXPECT_STREQ(e.what(), "I/O error 40");
            }
            EXPECT_FALSE(f.IsOpen());
        }
        ASSERT_EQ(::unlink(link.c_str()), 0);
    }
    EXPECT_EQ(Contents(data), before);
    EXPECT_NE(::access((dir + "/copy.bin").c_str(), F_OK), 0);

    ASSERT_EQ(::symlink(data.c_str(), link.c_str()), 0);
    TByteFile followed;
    followed.AssignFile(link);
    followed.Reset();
    EXPECT_EQ(followed.Read(), 0);
    followed.CloseFile();

    // Followed, a link to no file (here a relative one) leads to the file Rewrite creates.
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink("copy.bin", link.c_str()), 0);
    followed.Rewrite();
    followed.Write('c');
    followed.CloseFile();
    EXPECT_EQ(Contents(dir + "/copy.bin"), "c");
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(CoreFiles, SharedByteFilesOpenTogether) {
    TByteFile a, b;
    a.AssignFile(data);
    b.AssignFile(data);
    a.Reset();
    b.Reset();
    a.Write(0x55);
    a.Seek(1);  // the byte goes out
    EXPECT_EQ(b.Read(), 0x55);
    try {
        TFileStream s(data, fmOpenRead | fmShareExclusive);
        ADD_FAILURE() << "opened while shared";
    } catch (const EFOpenError&) {
    }
}

// Random reads, writes and moves over a file several read-ahead buffers long, on an
// exclusive handle (reading ahead) and a shared one, against the bytes it should hold.
TEST_F(CoreFiles, StreamAgreesWithTheFileThroughReadsWritesAndMoves) {
    const std::size_t size = 3 * TFileStream::ReadAheadBytes + 123;
    const int counts[] = {0, 1, 16, 16, 16, 100, 4096, TFileStream::ReadAheadBytes - 1, TFileStream::ReadAheadBytes,
                          TFileStream::ReadAheadBytes + 5, 2 * TFileStream::ReadAheadBytes};
    for (unsigned mode : {fmOpenReadWrite | fmShareExclusive, fmOpenReadWrite | fmShareDenyNone}) {
        SCOPED_TRACE(mode);
        String model = RandomBytes(size, mode);
        const String path = Write("big.bin", model);
        std::mt19937 gen(7);
        {
            TFileStream s(path, mode);
            std::vector<char> buf(3 * TFileStream::ReadAheadBytes);
            for (int step = 0; step < 2000; ++step) {
                const int count = counts[gen() % std::size(counts)];
                const auto at = static_cast<std::size_t>(s.Position());
                switch (gen() % 8) {
                    case 0: {  // anywhere, also past the end
                        const auto to = static_cast<std::int64_t>(gen() % (model.size() + 200));
                        s.SetPosition(to);
                        ASSERT_EQ(s.Position(), to);
                        break;
                    }
                    case 2:  // back over bytes just read or written
                        s.SetPosition(static_cast<std::int64_t>(at) - count);
                        ASSERT_EQ(s.Position(), std::max<std::int64_t>(0, static_cast<std::int64_t>(at) - count));
                        break;
                    case 1: {
                        const String bytes = RandomBytes(static_cast<std::size_t>(count), step);
                        ASSERT_EQ(s.Write(bytes.data(), count), count);
                        if (count > 0 && at > model.size()) model.resize(at, '\0');  // the gap reads as zeros
                        if (count > 0) model.replace(at, std::min(bytes.size(), model.size() - at), bytes);
                        ASSERT_EQ(s.Position(), static_cast<std::int64_t>(at + bytes.size()));
                        ASSERT_EQ(s.Size(), static_cast<std::int64_t>(model.size()));
                        break;
                    }
                    default: {
                        const int expected = at >= model.size() ? 0 : static_cast<int>(std::min<std::size_t>(count, model.size() - at));
                        ASSERT_EQ(s.Read(buf.data(), count), expected) << "step " << step << " at " << at;
                        ASSERT_EQ(String(buf.data(), static_cast<std::size_t>(expected)), model.substr(at, static_cast<std::size_t>(expected)))
                            << "step " << step << " at " << at;
                        ASSERT_EQ(s.Position(), static_cast<std::int64_t>(at + static_cast<std::size_t>(expected)));
                    }
                }
            }
            s.SetPosition(-5);
            EXPECT_EQ(s.Position(), 0);
        }
        EXPECT_EQ(Contents(path), model);
    }
}

TEST_F(CoreFiles, SharedStreamSeesOtherHandlesWritesAtOnce) {
    TFileStream reader(data, fmOpenRead | fmShareDenyNone);
    TFileStream writer(data, fmOpenReadWrite | fmShareDenyNone);
    char buf[4];
    ASSERT_EQ(reader.Read(buf, 4), 4);
    writer.SetPosition(4);
    ASSERT_EQ(writer.Write("WXYZ", 4), 4);
    EXPECT_EQ(reader.Read(buf, 4), 4);
    EXPECT_EQ(String(buf, 4), "WXYZ");
    writer.SetPosition(10);
    ASSERT_EQ(writer.Write("!", 1), 1);  // longer now
    EXPECT_EQ(reader.Read(buf, 4), 3);
    EXPECT_EQ(String(buf, 3), String("\x08\x09!", 3));
}

// Random one-byte reads and writes, runs of them and seeks on a byte file several buffers
// long, against the bytes it should hold.
TEST_F(CoreFiles, ByteFileAgreesWithTheFileThroughReadsWritesAndSeeks) {
    const std::size_t size = 2 * TByteFile::BufferBytes + 77;
    String model = RandomBytes(size, 3);
    const String path = Write("big.bin", model);
    TByteFile f;
    f.AssignFile(path);
    f.Reset();
    std::mt19937 gen(11);
    std::int64_t at = 0;
    for (int step = 0; step < 400; ++step) {
        const std::size_t run = gen() % 3 == 0 ? TByteFile::BufferBytes + 10 : gen() % 40;
        switch (gen() % 4) {
            case 0:
                at = static_cast<std::int64_t>(gen() % (model.size() + 1));
                f.Seek(at);
                break;
            case 1:
                for (std::size_t i = 0; i < run; ++i, ++at) {
                    const auto b = static_cast<std::uint8_t>(gen());
                    f.Write(b);
                    if (static_cast<std::size_t>(at) == model.size()) model.push_back(static_cast<char>(b));
                    else model[static_cast<std::size_t>(at)] = static_cast<char>(b);
                }
                break;
            default:
                for (std::size_t i = 0; i < run; ++i, ++at) {
                    const bool end = static_cast<std::size_t>(at) >= model.size();
                    ASSERT_EQ(f.Eof(), end) << "step " << step << " at " << at;
                    if (end) break;
                    ASSERT_EQ(f.Read(), static_cast<std::uint8_t>(model[static_cast<std::size_t>(at)])) << "at " << at;
                }
                if (static_cast<std::size_t>(at) > model.size()) at = static_cast<std::int64_t>(model.size());
        }
        ASSERT_EQ(f.FileSize(), static_cast<std::int64_t>(model.size())) << "step " << step;
    }
    f.CloseFile();
    EXPECT_EQ(Contents(path), model);
}

// Written bytes reach the file, for another handle to read, at each of these.
TEST_F(CoreFiles, ByteFileWritesGoOutAtSeekReadCloseReopenAndDestruction) {
    struct Case {
        const char* name;
        void (*flush)(TByteFile&);
    } cases[] = {
        {"Seek", [](TByteFile& f) { f.Seek(0); }},
        {"Read", [](TByteFile& f) { (void)f.Read(); }},
        {"CloseFile", [](TByteFile& f) { f.CloseFile(); }},
        {"Reset", [](TByteFile& f) { f.Reset(); }},
        {"destructor", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("data.bin", String("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
        {
            TByteFile f;
            f.AssignFile(data);
            f.Reset();
            f.Seek(2);
            f.Write('a');
            f.Write('b');
            if (c.flush) {
                c.flush(f);
                EXPECT_EQ(Contents(data), String("\x00\x01" "ab\x04\x05\x06\x07\x08\x09", 10));
            }
        }
        EXPECT_EQ(Contents(data), String("\x00\x01" "ab\x04\x05\x06\x07\x08\x09", 10));
    }
}

// A byte file that grew through another handle reads on once its bytes ahead are used up.
TEST_F(CoreFiles, ByteFileSeesGrowthAtItsEnd) {
    TByteFile reader, writer;
    reader.AssignFile(data);
    writer.AssignFile(data);
    reader.Reset();
    reader.Seek(9);
    EXPECT_EQ(reader.Read(), 9);
    EXPECT_TRUE(reader.Eof());
    writer.Reset();
    writer.Seek(10);
    writer.Write(0x42);
    writer.CloseFile();
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(reader.FileSize(), 11);
    EXPECT_EQ(reader.Read(), 0x42);
    EXPECT_TRUE(reader.Eof());
}

// Bytes that cannot go out (the file may not grow: a file-size limit of 0, with the signal
// that limit raises ignored, as the programs ignore it) fail with the system's error number
// at the operation that sends them, and the file is closed (CloseFile closes it first).
TEST_F(CoreFiles, ByteFileWriteFailuresAreRaisedWhereTheBytesGoOut) {
    const String target = dir + "/new.bin";
    test_support::RunInForkedChild(
        [] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && (limit.rlim_cur = 0, ::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        },
        [&] {
            struct Case {
                const char* name;
                int writes;
                void (*then)(TByteFile&);
            } cases[] = {
                {"CloseFile", 10, [](TByteFile& f) { f.CloseFile(); }},
                {"Seek", 10, [](TByteFile& f) { f.Seek(3); }},
                {"negative Seek", 10, [](TByteFile& f) { f.Seek(-1); }},
                {"Read", 10, [](TByteFile& f) { (void)f.Read(); }},
                {"Reset", 10, [](TByteFile& f) { f.Reset(); }},
                {"a full buffer", TByteFile::BufferBytes, [](TByteFile& f) { f.Write(0); }},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                TByteFile f;
                f.AssignFile(target);
                f.Rewrite();
                for (int i = 0; i < c.writes; ++i) f.Write(static_cast<std::uint8_t>(i));
                EXPECT_EQ(IoCode([&] { c.then(f); }), EFBIG);
                EXPECT_FALSE(f.IsOpen());
                EXPECT_EQ(IoCode([&] { f.CloseFile(); }), 103);
                EXPECT_EQ(Contents(target), "");
            }
        },
        "cannot set a file-size limit here", "writes past the file-size limit were not refused where they went out");
}

// A copy that fails midway (here: reading past the end of the source) leaves the bytes
// copied so far in the copy, and the error names the failure itself.
TEST_F(CoreFiles, CopyThatFailsMidwayKeepsTheBytesCopiedSoFar) {
    const String bytes = RandomBytes(TByteFile::BufferBytes + 1000, 5);
    const String source = Write("big.bin", bytes);
    const String target = dir + "/copy.bin";
    auto copyTooFar = [&](bool withNegativeSeek) {
        TByteFile copy;
        copy.AssignFile(target);
        copy.Rewrite();
        TByteFile from;
        from.AssignFile(source);
        from.Reset();
        for (std::size_t i = 0; i < bytes.size(); ++i) copy.Write(from.Read());
        if (withNegativeSeek) copy.Seek(-1);  // fails on the copy itself
        copy.Write(from.Read());              // past the end of the source
    };
    EXPECT_EQ(IoCode([&] { copyTooFar(false); }), 100);
    EXPECT_EQ(Contents(target), bytes);
    EXPECT_EQ(IoCode([&] { copyTooFar(true); }), 131);
    EXPECT_EQ(Contents(target), bytes);
}

}  // namespace
