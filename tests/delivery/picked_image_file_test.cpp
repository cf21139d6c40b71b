/*
 * Checks read_picked_image_file, which admits only regular files up to the gate's limit, and
 * read_file_bytes, which must read to the end of the data whatever length the system reports. Test
 * files are written with standard streams into temporary directories and compared with the bytes
 * in memory. For misleading lengths the tests turn to sysfs, procfs, a pipe and a file that grows
 * during the read.
 */
#include "delivery/picked_image_file.h"

#include "delivery/image_builders.h"
#include "delivery/image_gate.h"
#include "support/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumacrest {
namespace {

using test::Bytes;

namespace fs = std::filesystem;

// The stream closes on return, so the data has left its buffer before a test opens the file.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives a second opinion on files whose content the tests did not write. Stream buffer iterators
// keep whitespace, which formatted reading would skip.
Bytes read_with_stream(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte i of every test file, so any prefix can be checked on its own.
std::uint8_t byte_at(std::size_t i) { return static_cast<std::uint8_t>(i * 31 + i / 4099); }

// Gives the bytes from begin up to, but not including, end. The i / 4099 term keeps blocks from
// repeating exactly: byte 3 is 93 but byte 4099 is 94, so a block read twice or skipped is
// noticed.
Bytes pattern(std::size_t begin, std::size_t end) {
    Bytes out(end - begin);
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = byte_at(i);
    return out;
}

// An empty buffer passes too, so callers check the size as well.
bool is_pattern_prefix(const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != byte_at(i)) return false;
    return true;
}

TEST(PickedImageFile, IsReadWholeAndPassesTheGate) {
    const test::TempDir dir;
    const Bytes png = test::make_png(300, 200, test::Pattern::Noise);
    write_bytes(dir / "picked.png", png);
    const auto read = read_picked_image_file(dir / "picked.png");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, png);
    const auto inspected = validate_and_inspect_image_bytes(*read);
    ASSERT_TRUE(inspected) << inspected.error().message();
    EXPECT_EQ(*inspected, (ImageInspection{"png", 300, 200}));
}

TEST(PickedImageFile, AFileOfExactlyTheLimitIsReadWhole) {
    const test::TempDir dir;
    const Bytes png = test::pad_png_to(test::make_png(64, 48), kMaxImageBytes);
    write_bytes(dir / "limit.png", png);
    const auto read = read_picked_image_file(dir / "limit.png");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->size(), kMaxImageBytes);
    // A plain comparison, so that a failure does not print megabytes of bytes.
    EXPECT_TRUE(*read == png);
}

// Emptiness is no reading error; refusing zero bytes is left to the gate.
TEST(PickedImageFile, AnEmptyFileIsReadAsNoBytes) {
    const test::TempDir dir;
    write_bytes(dir / "empty.png", {});
    const auto read = read_picked_image_file(dir / "empty.png");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->empty());
}

TEST(PickedImageFile, WhatIsNoImageFileIsRefusedUnread) {
    const test::TempDir dir;
    write_bytes(dir / "large.png", Bytes(kMaxImageBytes + 1, 0));
    // Nobody opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test instead of returning a refusal.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.png");

    // Files of the wrong size or type are Validation errors with the gate's own texts, while a
    // path that cannot be opened is a Storage error with the system's text. The length 7 keeps the
    // zero byte inside the name; as a C string the name would be cut to "a".
    const struct {
        const char* name;
        fs::path path;
        ErrorKind kind;
        std::string message;
    } cases[] = {
        {"OverTheLimit", dir / "large.png", ErrorKind::Validation, std::string(kImageTooLargeMessage)},
        {"Pipe", dir / "pipe.png", ErrorKind::Validation, std::string(kImageEmptyOrBrokenMessage)},
        {"Folder", dir / "folder.png", ErrorKind::Validation, std::string(kImageEmptyOrBrokenMessage)},
        {"Missing", dir / "missing.png", ErrorKind::Storage, std::strerror(ENOENT)},
        {"NulInName", fs::path(std::string("a\0b.png", 7)), ErrorKind::Storage, std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_picked_image_file(c.path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind(), c.kind);
        EXPECT_EQ(read.error().message(), c.message);
    }
}

// The length is only where the buffer starts: reading goes on to the end of the data.
TEST(FileReading, AFileWhoseLengthSaysMoreThanItHoldsEndsWithItsData) {
    const fs::path path = "/sys/devices/system/cpu/online";  // says 4096 bytes, holds a few
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size <= 0) GTEST_SKIP() << "no sysfs here";
    const auto read = read_file_bytes(path);
    ASSERT_TRUE(read) << read.error().message();
    // Shorter than the reported length, so the unused part of the buffer was not returned as
    // trailing bytes.
    EXPECT_LT(read->size(), static_cast<std::size_t>(info.st_size));
    EXPECT_EQ(*read, read_with_stream(path));
}

TEST(FileReading, AFileWhoseLengthSaysNothingIsReadToItsEnd) {
    // A buffer sized by the reported length alone would hold nothing, though the file contains
    // this process's arguments.
    const auto read = read_file_bytes("/proc/self/cmdline");  // says 0 bytes
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_FALSE(read->empty());
    EXPECT_EQ(*read, read_with_stream("/proc/self/cmdline"));
}

// A pipe has no length at all; its data is far larger than the first buffer.
TEST(FileReading, APipeIsReadToItsEnd) {
    const test::TempDir dir;
    const fs::path path = dir / "pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const Bytes data = pattern(0, 3'000'000);
    // Opening a pipe for writing waits for a reader, so it must happen on another thread than the
    // read below.
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::size_t done = 0;
        while (done < data.size()) {
            const std::size_t piece = std::min<std::size_t>(data.size() - done, 50'000);
            const ssize_t n = ::write(fd, data.data() + done, piece);
            if (n <= 0) break;
            // write may take fewer bytes than offered, so progress follows its answer and not the
            // size of the piece.
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    const auto read = read_file_bytes(path);
    // Joined before the assertions: a failed ASSERT leaves the function, and destroying a joinable
    // thread ends the program.
    writer.join();
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->size(), data.size());
    EXPECT_TRUE(*read == data);
}

// While another thread appends, every read is some prefix of the file at least as long as the
// file was before; once it stops, the file is read whole.
TEST(FileReading, AFileGrowingWhileItIsReadGivesAWholePrefix) {
    const test::TempDir dir;
    const fs::path path = dir / "growing.bin";
    constexpr std::size_t kStart = 4'000'000;
    constexpr std::size_t kEnd = 24'000'000;
    // The growth of 20000000 bytes is exactly 80 blocks, so the last one ends at kEnd.
    constexpr std::size_t kBlock = 250'000;
    write_bytes(path, pattern(0, kStart));
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // Append mode keeps the first 4000000 bytes, which a plain output stream would truncate.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (std::size_t at = kStart; at < kEnd; at += kBlock) {
            const Bytes block = pattern(at, at + kBlock);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
            // Makes each block visible to the reader at once instead of leaving it in the stream's
            // buffer.
            out.flush();
        }
        done = true;
    });
    int reads = 0;
    // Reads at least three times, even if the writer has finished before the first read.
    while (!done || reads < 3) {
        const auto read = read_file_bytes(path);
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_GE(read->size(), kStart);
        EXPECT_LE(read->size(), kEnd);
        EXPECT_TRUE(is_pattern_prefix(*read));
        ++reads;
    }
    writer.join();
    // The writer has ended and closed the file, so now the full length is required and not just a
    // prefix.
    const auto whole = read_file_bytes(path);
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_EQ(whole->size(), kEnd);
    EXPECT_TRUE(is_pattern_prefix(*whole));
}

}  // namespace
}  // namespace lumacrest
