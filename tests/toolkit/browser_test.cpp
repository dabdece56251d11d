// The text browser and DOS files inside a program that DOS runs, as a program of the tool set
// uses them.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/host/harness.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/dos_file.h"

namespace platform::toolkit {
namespace {

// The program image's size in paragraphs; the heap begins right after it.
constexpr std::uint16_t kImageParagraphs = 0x100;

// Runs `body` as a program with a heap in the rest of its memory and a toolkit over it.
void runProgram(host::Harness& pc, std::function<void(Toolkit&)> body) {
    dos::Program program;
    program.imageParagraphs = kImageParagraphs;
    program.entry = [body = std::move(body)](dos::Process& process) {
        Machine& machine = process.machine();
        // The word at offset 2 of the PSP is the segment just past the program's memory block, so
        // the heap spans from the end of the image up to there.
        const std::uint16_t blockEnd = machine.memory().read16(FarPtr{process.psp(), 2});
        Heap heap(static_cast<std::uint16_t>(process.imageSegment() + kImageParagraphs), blockEnd);
        Toolkit toolkit(machine, heap);
        body(toolkit);
        // Exit code 0 is what each test checks once the body has run.
        return 0;
    };
    pc.install("TRY.EXE", program);
    pc.start("TRY.EXE");
}

TEST(BrowserLoadTest, StatusOfEachFile) {
    host::Harness pc;
    pc.writeFile("FITS.TXT", std::string(100, 'x'));
    pc.writeFile("BIG.TXT", std::string(101, 'x'));
    pc.writeFile("EMPTY.TXT", "");
    const struct {
        const char* name;
        int status;
        int lines;
    } cases[] = {
        {"FITS.TXT", status::kOk, 1},  {"BIG.TXT", status::kTooLarge, 0},
        {"EMPTY.TXT", status::kOk, 0}, {"MISSING.TXT", 2, 0}, // DOS: file not found
        {"NODIR\\A.TXT", 3, 0},                               // DOS: path not found
    };
    runProgram(pc, [&](Toolkit& toolkit) {
        for (const auto& c : cases) {
            // A new browser for each file, with a 100-byte buffer. The 100-byte file loads as one
            // line, 101 bytes is too large and loads nothing, and an empty file loads with no
            // lines. DOS errors 2 and 3 come back unchanged as the load status.
            Browser browser(toolkit, {5, 5, 20, 10}, ColourSet{}, 100);
            // ASSERT, because a browser that failed to set itself up would make its load status
            // meaningless.
            ASSERT_EQ(browser.status(), status::kOk);
            EXPECT_EQ(browser.load(c.name), c.status) << c.name;
            EXPECT_EQ(browser.lineCount(), c.lines) << c.name;
        }
    });
    EXPECT_EQ(pc.exitCode(), 0);
}

TEST(DosFileTest, WritesReadsAndReportsDosErrors) {
    host::HarnessOptions options;
    // With 600 free bytes, the first write of 550 fits and the second of 100 does not.
    options.dos.drives[0].freeBytes = 600;
    host::Harness pc(options);
    runProgram(pc, [](Toolkit& toolkit) {
        Machine& m = toolkit.machine();
        Heap& heap = toolkit.heap();
        {
            DosFile out(m, heap, "OUT.TXT", DosFile::Access::Create);
            ASSERT_TRUE(out.isOpen());
            EXPECT_TRUE(out.write(std::string(550, 'a')));
            EXPECT_FALSE(out.write(std::string(100, 'b'))) << "the disk is full";
        }
        // The name is given in lower case and still opens the file created as OUT.TXT.
        DosFile in(m, heap, "out.txt", DosFile::Access::Read);
        ASSERT_TRUE(in.isOpen());
        // The file holds 600 bytes, the 550 a's and 50 of the b's, so the failed write still
        // stored what fit.
        EXPECT_EQ(in.size(), 600u);
        // Reads come 512 bytes at a time, and reading does not change size(). The rest is 38 a's
        // and 50 b's, 88 bytes, and after that a read returns nothing.
        EXPECT_EQ(in.read(), std::string(512, 'a')) << "a transfer buffer at a time";
        EXPECT_EQ(in.size(), 600u);
        EXPECT_EQ(in.read(), std::string(38, 'a') + std::string(50, 'b'));
        EXPECT_EQ(in.read(), "");

        const DosFile missing(m, heap, "NONE.TXT", DosFile::Access::Read);
        EXPECT_FALSE(missing.isOpen());
        EXPECT_EQ(missing.status(), 2);
    });
    EXPECT_EQ(pc.exitCode(), 0);
}

// Text meant for a file never goes to the screen, and a file is never read from the keyboard.
TEST(DosFileTest, OnlyAPrinterMayBeADevice) {
    host::Harness pc;
    runProgram(pc, [](Toolkit& toolkit) {
        struct Case {
            const char* name;
            DosFile::Access access;
            bool opens;
        };
        // Read and Create refuse a device name, even with an extension. Only Device access opens a
        // printer, and it also creates an ordinary file, which the last case reads back, so the
        // order of the cases matters.
        const Case cases[] = {
            {"CON", DosFile::Access::Read, false},
            {"con.cv", DosFile::Access::Create, false},
            {"NUL", DosFile::Access::Create, false},
            {"LPT1", DosFile::Access::Create, false},
            {"PRN", DosFile::Access::Device, true},
            {"LPT2", DosFile::Access::Device, true},
            {"PLAIN.TXT", DosFile::Access::Device, true},
            {"PLAIN.TXT", DosFile::Access::Read, true}, // made by the case above
        };
        for (const Case& c : cases) {
            const DosFile file(toolkit.machine(), toolkit.heap(), c.name, c.access);
            EXPECT_EQ(file.isOpen(), c.opens) << c.name;
            // A refused name reports status 5, and an opened one 0.
            EXPECT_EQ(file.status(), c.opens ? 0 : 5) << c.name;
        }
    });
    EXPECT_EQ(pc.exitCode(), 0);
}

} // namespace
} // namespace platform::toolkit
