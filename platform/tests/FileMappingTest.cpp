/*
 * Checks file mapping on real files in a temporary work folder and on named memory that has no
 * file. Control runs from file handle to mapping handle to view, and the error code of a refused
 * step is read before another call can replace it. The first test follows one file while it is
 * mapped, grown, written through a view and read back. The second covers access rights, view
 * offsets and sharing by name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/FileMapping.h"
#include "testing/TempFolder.h"

namespace {
class FileMappingTest : public TempWorkFolder
{};
}

TEST_F(FileMappingTest, MappingBeyondTheEndGrowsTheFileAndWritesReachIt)
{
    HANDLE f = CreateFileW(u"Trace.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, 0, 0);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // An empty file has nothing to map unless a size is given.
    EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));

    // Asking for 16 bytes extends the empty file to 16, which the size check below sees before
    // anything is written.
    HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 16, nullptr);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(GetFileSize(f, nullptr), 16u);
    // A length of 0 maps from the offset to the end of the mapping.
    auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    memcpy(p, "0123456789abcdef", 16);
    // The flush may start inside the view; it need not be given the address that MapViewOfFile
    // returned.
    EXPECT_TRUE(FlushViewOfFile(p + 3, 4));
    EXPECT_EQ(ReadBytes(PathOf("Trace.dat")), "0123456789abcdef");

    // Growing as the trace store does: drop the view and the mapping, map again larger.
    EXPECT_TRUE(UnmapViewOfFile(p));
    EXPECT_TRUE(CloseHandle(m));
    // The new size is 243072 bytes, so the last valid index is 243071, written below as 228736 +
    // 14335.
    m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 228736 + 14336, nullptr);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(GetFileSize(f, nullptr), 228736u + 14336u);
    p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, "0123456789abcdef", 16), 0);
    // Bytes gained by growing read as zero.
    EXPECT_EQ(p[228736 + 14335], 0);
    p[228736 + 14335] = 'Z';
    // The view lives on after both handles are closed, until it is unmapped.
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_TRUE(CloseHandle(f));
    p[0] = 'A';
    EXPECT_TRUE(FlushViewOfFile(p, 0));
    EXPECT_TRUE(UnmapViewOfFile(p));
    // The address stopped being a view with the first call, so a second unmap has to fail.
    EXPECT_FALSE(UnmapViewOfFile(p));
    std::string bytes = ReadBytes(PathOf("Trace.dat"));
    ASSERT_EQ(bytes.size(), 228736u + 14336u);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes.back(), 'Z');
}

TEST_F(FileMappingTest, AccessAndRangeRules)
{
    // 70000 bytes reach 4464 bytes past the first 64 KiB, which leaves a short tail for the view
    // at offset 65536.
    WriteBytes(PathOf("ro.dat"), std::string(70000, 'r'));
    HANDLE f = CreateFileW(u"ro.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // A writable mapping needs a file handle with write access, and this one was opened for
    // reading only.
    EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    // View offsets must be multiples of 64 KiB; 100 is not, 65536 below is.
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MAPPED_ALIGNMENT));
    // One byte more than the mapping holds.
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 70001), nullptr);
    auto* p = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0));
    ASSERT_NE(p, nullptr);
    // Index 4463 is the last byte of the file as seen from offset 65536.
    EXPECT_EQ(p[70000 - 65536 - 1], 'r');
    EXPECT_TRUE(UnmapViewOfFile(p));
    CloseHandle(m);
    CloseHandle(f);

    // Anonymous named memory is shared by name within the process.
    HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"QvShared");
    ASSERT_NE(a, 0u);
    HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"QvShared");
    // The second create succeeds and only the error code tells that the name existed, so it is
    // read before the views are mapped.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    auto* pa = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* pb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // A write through one view shows in the other, although the two came from separate handles.
    pa[10] = 42;
    EXPECT_EQ(pb[10], 42);
    UnmapViewOfFile(pa);
    UnmapViewOfFile(pb);
    CloseHandle(a);
    CloseHandle(b);
}
