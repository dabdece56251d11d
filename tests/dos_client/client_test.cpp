/*
 * Runs the DOS client inside programs started by the DOS test fixture and checks its results
 * against the host drive, the screen output and the registers DOS sees. Each client is built from
 * a process's machine and registers, usually with a transfer area at the start of the program
 * image, through which text names, file data and lines are copied before each DOS call. Tests vary
 * the area's size to show data going in pieces, calls refused with NotEnoughMemory, and lines that
 * still go out whole. File wraps a handle and closes it when it goes. Host-side checks run after
 * the program has ended.
 */
#include <gmock/gmock.h>

#include "platform/dos/host_drive.h"
#include "platform/dos_client/client.h"
#include "platform/dos_client/file.h"
#include "tests/dos/dos_fixture.h"

namespace platform::dos_client {
namespace {

using dos::DosTest;
using dos::Process;
namespace attribute = dos::attribute;

// Default transfer area of 0x200 (512) bytes; tests pass a smaller size to force data through the
// area in several pieces.
constexpr std::uint16_t kAreaBytes = 0x200;
// Access byte for opening a file for both reading and writing, as DOS function 3Dh takes it in AL.
constexpr std::uint8_t kReadWrite = 0x02;

// A client as a program makes one: its own registers, a transfer area at the start of its image.
Client clientOf(Process& p, std::uint16_t areaBytes = kAreaBytes) {
    // The area starts at offset 0 of the image segment. Tests that place their own buffers in the
    // image pick offsets past it, such as 0x400 when the default 0x200 is in use.
    return Client(p.machine(), p.registers(), Transfer{{p.imageSegment(), 0}, areaBytes});
}

// Adds inProgram to the DOS fixture so a test body can run as a program with its own client.
class ClientTest : public DosTest {
  public:
    // Runs `body` as a program on the drive, with a client of its own.
    void inProgram(const std::function<void(const Client&)>& body,
                   std::uint16_t areaBytes = kAreaBytes) {
        // run returns the program's exit code. The lambda always returns 0, so anything else means
        // the program did not end normally. A failed ASSERT inside body returns only from body, so
        // gtest still records the failure.
        EXPECT_EQ(run([&](Process& p) {
                      body(clientOf(p, areaBytes));
                      return 0;
                  }),
                  0);
    }
};

// About 1000 bytes of text through a 200-byte area means write and read each have to loop over at
// least five pieces.
TEST_F(ClientTest, TextLargerThanTheAreaIsWrittenAndReadInPieces) {
    std::string text;
    // Each "line N\r\n" is 8 to 10 bytes; the loop stops as soon as the text reaches 1000 bytes.
    for (int i = 0; text.size() < 1000; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    inProgram(
        [&](const Client& dos) {
            auto created = File::create(dos, "robot.cv");
            ASSERT_TRUE(created);
            // write reports the full count, although each piece it copied held at most 200 bytes.
            EXPECT_EQ(created.value.write(text).value, text.size());
            EXPECT_EQ(created.value.size().value, text.size());
            ASSERT_TRUE(created.value.seek(Origin::Start, 0));
            // Asks for 10 bytes more than the file holds; the read stops at end of file and
            // returns exactly the text.
            const auto back = created.value.read(text.size() + 10);
            EXPECT_TRUE(back);
            EXPECT_EQ(back.value, text);
            // A read at the end gives nothing, and is no error.
            const auto end = created.value.read(10);
            EXPECT_TRUE(end);
            EXPECT_EQ(end.value, "");
        },
        200);
    // The lowercase name given to create ends up on the host as ROBOT.CV.
    EXPECT_EQ(readHostFile("ROBOT.CV"), text);
}

// size must not move the file position. After a seek to 4, size reports 10 and the next read still
// starts at byte 4. A seek from End by -2 then lands at 10 - 2 = 8.
TEST_F(ClientTest, SizeLeavesThePositionWhereItWas) {
    writeHostFile("DATA.BIN", "0123456789");
    inProgram([&](const Client& dos) {
        const auto opened = File::open(dos, "DATA.BIN", 0);
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened.value.seek(Origin::Start, 4).value, 4u);
        EXPECT_EQ(opened.value.size().value, 10u);
        EXPECT_EQ(opened.value.read(3).value, "456");
        EXPECT_EQ(opened.value.seek(Origin::End, -2).value, 8u);
    });
}

// Follows one handle through a move, the end of a scope, an explicit close and a release.
TEST_F(ClientTest, AFileClosesItsHandleOnceWhenItGoes) {
    inProgram([&](const Client& dos) {
        std::uint16_t h = 0;
        {
            auto created = File::create(dos, "A.TXT");
            ASSERT_TRUE(created);
            h = created.value.handle();
            // The move leaves the source closed and the target holding the same handle number h.
            File moved = std::move(created.value);
            EXPECT_FALSE(created.value.isOpen());
            EXPECT_TRUE(moved.isOpen());
            EXPECT_TRUE(dos.deviceInformation(h)); // the move closed nothing
        }
        // Leaving the block destroyed `moved`, which closed h, so closing it again from outside
        // fails.
        EXPECT_EQ(dos.close(h).error, DosError::InvalidHandle);

        auto again = File::open(dos, "A.TXT", 0);
        // After a successful explicit close the File counts as closed, so a second close and a
        // read both report InvalidHandle.
        EXPECT_TRUE(again.value.close());
        EXPECT_EQ(again.value.close().error, DosError::InvalidHandle);
        EXPECT_EQ(again.value.read(1).error, DosError::InvalidHandle);

        auto kept = File::open(dos, "A.TXT", 0);
        // release hands the number out without closing it. Assigning an empty File afterwards
        // closes nothing, so the caller can still close the handle.
        const std::uint16_t released = kept.value.release();
        kept.value = File{};
        EXPECT_TRUE(dos.close(released)); // still open for the one who took it
    });
}

// Every result is computed while the array is built, in order, inside the program; the loop only
// checks them, with SCOPED_TRACE naming the failing case.
TEST_F(ClientTest, FailuresCarryTheDosError) {
    writeHostFile("HERE.TXT", "x");
    inProgram([&](const Client& dos) {
        struct Case {
            const char* what;
            Result<> result;
            DosError error;
        };
        // Handle 40 is one the program never opened.
        const Case cases[] = {
            {"open a missing file", dos.open("NONE.TXT", 0), DosError::FileNotFound},
            {"open in a missing directory", dos.open("NODIR\\A.TXT", 0), DosError::PathNotFound},
            {"create a new file that exists", dos.createNew("HERE.TXT"), DosError::FileExists},
            {"remove a missing file", dos.remove("NONE.TXT"), DosError::FileNotFound},
            {"attributes of a missing file", dos.attributes("NONE.TXT"), DosError::FileNotFound},
            {"rename a missing file", dos.rename("NONE.TXT", "B.TXT"), DosError::FileNotFound},
            {"change to a missing directory", dos.changeDirectory("NODIR"), DosError::PathNotFound},
            {"close a handle never opened", dos.close(40), DosError::InvalidHandle},
            {"duplicate a handle never opened", dos.duplicate(40), DosError::InvalidHandle},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_FALSE(c.result);
            EXPECT_EQ(c.result.error, c.error);
        }
    });
}

// Each call takes a text name that goes through the transfer area. trueName expands a relative
// lowercase name to the full uppercase path on C:. currentDirectory has no leading backslash and
// is empty at the root. A read-only file cannot be removed until its attributes are cleared.
TEST_F(ClientTest, NamesPassThroughTheTransferArea) {
    inProgram([&](const Client& dos) {
        ASSERT_TRUE(dos.makeDirectory("ROBOTS"));
        ASSERT_TRUE(dos.changeDirectory("ROBOTS"));
        EXPECT_EQ(dos.currentDirectory().value, "ROBOTS");
        EXPECT_EQ(dos.trueName("hunter.cv").value, "C:\\ROBOTS\\HUNTER.CV");
        ASSERT_TRUE(File::create(dos, "hunter.cv"));
        ASSERT_TRUE(dos.rename("HUNTER.CV", "SNIPER.CV"));
        ASSERT_TRUE(dos.setAttributes("SNIPER.CV", attribute::kReadOnly | attribute::kArchive));
        EXPECT_EQ(dos.attributes("SNIPER.CV").value, attribute::kReadOnly | attribute::kArchive);
        EXPECT_EQ(dos.remove("SNIPER.CV").error, DosError::AccessDenied);
        ASSERT_TRUE(dos.setAttributes("SNIPER.CV", 0));
        EXPECT_TRUE(dos.remove("SNIPER.CV"));
        ASSERT_TRUE(dos.changeDirectory("\\"));
        EXPECT_EQ(dos.currentDirectory().value, "");
        EXPECT_EQ(dos.attributes("ROBOTS").value, attribute::kDirectory);
        EXPECT_TRUE(dos.removeDirectory("ROBOTS"));
    });
    // The removed directory is also gone from the host drive after the program ends.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "ROBOTS"));
}

// Without an area, the client still works with names the program has already placed in memory,
// passed as far pointers.
TEST_F(ClientTest, NamesAlreadyInMemoryGoAsTheyAre) {
    writeHostFile("OLD.TXT", "x");
    run([&](Process& p) {
        // Built from registers alone, with no Transfer, so nothing can be copied into program
        // memory for this client.
        const Client dos(p.machine(), p.registers()); // no transfer area at all
        // Both names are written as zero-terminated strings into the image, at 0x100 and 0x180.
        const FarPtr from{p.imageSegment(), 0x100};
        const FarPtr to{p.imageSegment(), 0x180};
        dos::writeAsciiz(p.machine().memory(), from, "OLD.TXT");
        dos::writeAsciiz(p.machine().memory(), to, "NEW.TXT");
        EXPECT_TRUE(dos.rename(from, to));
        EXPECT_TRUE(dos.attributes(to));
        // The hidden attribute does not stop the open below. It is cleared again before the file
        // is removed.
        EXPECT_TRUE(dos.setAttributes(to, attribute::kHidden));
        const auto opened = dos.open(to, 0);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(dos.close(opened.value));
        EXPECT_TRUE(dos.setAttributes(to, 0));
        EXPECT_TRUE(dos.remove(to));
        // Text names need an area to go through.
        EXPECT_EQ(dos.open("NEW.TXT", 0).error, DosError::NotEnoughMemory);
        // Data written to a handle also has to be copied into program memory, so write is refused
        // in the same way.
        EXPECT_EQ(dos.write(handle::kOutput, "x").error, DosError::NotEnoughMemory);
        return 0;
    });
    // The host checks show that the rename took effect and that the renamed file was then removed.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "OLD.TXT"));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "NEW.TXT"));
}

// A 127-byte name plus its terminator reaches DOS, which answers FileNotFound. One byte more is
// refused with PathNotFound, whether it is the only name or the second name of a rename.
TEST_F(ClientTest, ANameMustFitADosName) {
    const std::string longest = "C:\\" + std::string(120, 'A') + ".TXT"; // 127 bytes
    inProgram([&](const Client& dos) {
        EXPECT_EQ(dos.attributes(longest).error, DosError::FileNotFound); // asked, not found
        EXPECT_EQ(dos.attributes(longest + "X").error, DosError::PathNotFound);
        EXPECT_EQ(dos.rename("A.TXT", longest + "X").error, DosError::PathNotFound);
    });
    // An area too small for a name: nothing goes to DOS.
    inProgram(
        [&](const Client& dos) { EXPECT_EQ(dos.remove("A").error, DosError::NotEnoughMemory); },
        Transfer::kNameBytes - 1);
    // A rename needs room for two.
    writeHostFile("A.TXT", "x");
    // An area of exactly kNameBytes holds one name slot but not the two a rename needs. A.TXT
    // therefore stays on the host.
    inProgram(
        [&](const Client& dos) {
            EXPECT_EQ(dos.rename("A.TXT", "B.TXT").error, DosError::NotEnoughMemory);
        },
        Transfer::kNameBytes);
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "A.TXT"));
}

// find lists the entries that match a pattern. It uses a DTA of its own and then puts back the one
// the program had set.
TEST_F(ClientTest, FindListsTheEntriesAndGivesTheDtaBack) {
    writeHostFile("HUNTER.CV", "12345");
    writeHostFile("SNIPER.CV", "");
    writeHostFile("README.TXT", "x");
    std::filesystem::create_directory(directory.path() / "ROBOTS.CV");
    inProgram([&](const Client& dos) {
        // An arbitrary address set as the program's DTA; the last check expects it back after all
        // the find calls.
        const FarPtr ownDta{0x1234, 0x80};
        dos.setDta(ownDta);

        const auto files = dos.find("*.CV", 0);
        EXPECT_TRUE(files);
        std::vector<std::string> names;
        for (const DirectoryEntry& e : files.value) {
            names.push_back(e.name);
        }
        // README.TXT does not match the pattern, and the directory ROBOTS.CV is left out when no
        // attribute bits are asked for.
        EXPECT_THAT(names, ::testing::ElementsAre("HUNTER.CV", "SNIPER.CV"));
        // The 5-byte host file reports size 5, only the archive bit, and a nonzero date.
        EXPECT_EQ(files.value[0].size, 5u);
        EXPECT_EQ(files.value[0].attributes, attribute::kArchive);
        EXPECT_NE(files.value[0].date, 0);

        // Asking for kDirectory adds the directory, which comes at index 1, between the two files.
        const auto withDirectories = dos.find("*.CV", attribute::kDirectory);
        ASSERT_EQ(withDirectories.value.size(), 3u);
        EXPECT_EQ(withDirectories.value[1].name, "ROBOTS.CV");
        EXPECT_EQ(withDirectories.value[1].attributes, attribute::kDirectory);

        const auto none = dos.find("*.PCX", 0);
        // No match counts as a failure with an empty list; a missing directory gives PathNotFound
        // instead.
        EXPECT_FALSE(none);
        EXPECT_TRUE(none.value.empty());
        EXPECT_EQ(dos.find("NODIR\\*.*", 0).error, DosError::PathNotFound);

        EXPECT_EQ(dos.dta(), ownDta);
    });
}

// Device information has bit 0x80 set for a character device such as CON and clear for a file on
// the drive. The file's time stamp is set and read back field by field.
TEST_F(ClientTest, HandlesOfDevicesAndFiles) {
    inProgram([&](const Client& dos) {
        constexpr std::uint16_t kCharacterDevice = 0x80;
        const auto console = dos.open("CON", kReadWrite);
        ASSERT_TRUE(console);
        EXPECT_NE(dos.deviceInformation(console.value).value & kCharacterDevice, 0);
        dos.close(console.value);

        const auto file = File::create(dos, "STAMP.TXT");
        EXPECT_EQ(file.value.deviceInformation().value & kCharacterDevice, 0);
        const FileTime stamp{0x4A21, 0x1CCF};
        EXPECT_TRUE(file.value.setFileTime(stamp));
        EXPECT_EQ(file.value.fileTime().value.time, stamp.time);
        EXPECT_EQ(file.value.fileTime().value.date, stamp.date);

        // A copy of the handle and standard output led to the file both write into it.
        const auto copy = dos.duplicate(file.value.handle());
        ASSERT_TRUE(copy);
        EXPECT_EQ(dos.write(copy.value, "one ").value, 4u);
        dos.close(copy.value);
        // Keeps a spare handle to the screen so standard output can be put back after it has been
        // led to the file.
        const auto output = dos.duplicate(handle::kOutput);
        // Points standard output at the file, so writeLine lands after the "one " written through
        // the copy.
        ASSERT_TRUE(dos.forceDuplicate(file.value.handle(), handle::kOutput));
        dos.writeLine("two");
        // Restores standard output from the spare, then closes the spare; the last line reaches
        // the screen.
        ASSERT_TRUE(dos.forceDuplicate(output.value, handle::kOutput));
        dos.close(output.value);
        dos.writeLine("on the screen");
    });
    // The file holds "one " from the duplicate and "two\r\n" from the redirected output. The
    // screen got only the line written after the restore.
    EXPECT_EQ(readHostFile("STAMP.TXT"), "one two\r\n");
    EXPECT_EQ(output.text, "on the screen\r\n");
}

// The 300-character line is longer than an area of kNameBytes, yet writeLine sends all of it plus
// CRLF.
TEST_F(ClientTest, ALineLongerThanTheAreaGoesOutWhole) {
    const std::string line(300, 'x');
    inProgram([&](const Client& dos) { dos.writeLine(line); }, Transfer::kNameBytes);
    EXPECT_EQ(output.text, line + "\r\n");
}

// Keys are queued before the program runs. The first readLine takes "dir" and Enter. F3 (character
// 0, scan code 0x3D) recalls the rest of that line, so the second readLine returns "dir" again.
// "k" is left for readKey.
TEST_F(ClientTest, ConsoleLinesAndKeys) {
    type("dir\r");
    typeKey(0, 0x3D); // F3: the rest of the line before
    type("\rk");
    run([&](Process& p) {
        const Client dos = clientOf(p);
        // The line buffer lies at 0x400, past the default 0x200 area.
        const FarPtr line{p.imageSegment(), 0x400};
        p.machine().memory().write8(line + 1, 0); // nothing to recall yet
        EXPECT_EQ(dos.readLine(line, 128), "dir");
        EXPECT_EQ(dos.readLine(line, 128), "dir");
        EXPECT_EQ(dos.readKey(), 'k');
        return 0;
    });
}

// currentDrive counts from 0 = A, so 2 is C:. selectDrive returns how many drives there are, at
// least 3. freeBytes takes 0 for the default drive and 1 = A, so 0 and 3 both mean C:; 26 is past
// Z:.
TEST_F(ClientTest, DrivesAndFreeSpace) {
    inProgram([&](const Client& dos) {
        EXPECT_EQ(dos.currentDrive(), 2); // C:
        EXPECT_GE(dos.selectDrive(2), 3);
        EXPECT_TRUE(dos.freeBytes(0));
        EXPECT_EQ(dos.freeBytes(0).value, dos.freeBytes(3).value);
        EXPECT_EQ(dos.freeBytes(26).error, DosError::InvalidDrive);
    });
}

// The parent shrinks its own memory block to 0x1100 paragraphs so there is room to load the child.
// The tail reaches the child unchanged, and DOS parses its first word into FCB 1 as an 11-byte
// uppercase name padded with blanks.
TEST_F(ClientTest, ExecRunsAProgramWithItsTailAndFileControlBlocks) {
    std::string tail;
    std::string fcbName;
    dos().programs().add("CHILD.EXE", dos::Program{[&](Process& p) {
                             tail = p.commandTail();
                             // Reads the 11 name bytes that follow the drive byte of the first FCB
                             // in the child's PSP.
                             fcbName = dos::readAsciiz(p.machine().memory(),
                                                       FarPtr{p.psp(), dos::Psp::kFcb1 + 1}, 11);
                             return 7;
                         }});
    run([&](Process& p) {
        const Client dos = clientOf(p, 0x200);
        EXPECT_TRUE(dos.resizeBlock(p.psp(), 0x1100)); // room for the child
        EXPECT_TRUE(dos.exec("CHILD.EXE", " hunter.cv /S3"));
        // returnCode gives back the 7 the child returned.
        EXPECT_EQ(dos.returnCode(), 7);
        EXPECT_EQ(dos.exec("NOTHERE.EXE", "").error, DosError::FileNotFound);
        return 0;
    });
    EXPECT_EQ(tail, " hunter.cv /S3");
    EXPECT_EQ(fcbName, "HUNTER  CV ");
}

TEST_F(ClientTest, ExitEndsTheProgramWithItsCode) {
    // exit does not return to the lambda; run reports the code 3 it was given.
    EXPECT_EQ(run([&](Process& p) -> int { clientOf(p).exit(3); }), 3);
}

// The vector is set to a ROM routine and read back. The PSP is switched and then restored before
// the body returns. Segment 0x0001 is not a block DOS handed out, so freeBlock reports
// InvalidBlock.
TEST_F(ClientTest, ProcessStateRoundTrips) {
    inProgram([&](const Client& dos) {
        const FarPtr handler = dos.machine().addRomRoutine("test", [](Machine&, Registers&) {});
        dos.setVector(0x60, handler);
        EXPECT_EQ(dos.vector(0x60), handler);

        const std::uint16_t psp = dos.currentPsp();
        dos.setCurrentPsp(0x1234);
        EXPECT_EQ(dos.currentPsp(), 0x1234);
        dos.setCurrentPsp(psp);

        EXPECT_EQ(dos.freeBlock(0x0001).error, DosError::InvalidBlock);
    });
}

TEST_F(ClientTest, DosTellsItsVersionBreakCheckingAndWhereItsStructuresAre) {
    // adjust changes the DOS configuration before the program starts.
    adjust = [](dos::DosConfig& c) {
        c.versionMajor = 3;
        c.versionMinor = 30;
    };
    inProgram([&](const Client& dos) {
        EXPECT_EQ(dos.version().major, 3);
        // word puts the major version in the high byte and the minor in the low one: 3 and 30
        // (0x1E) give 0x031E.
        EXPECT_EQ(dos.version().word(), 0x031E) << "3.30 compares as a word";

        // Flips break checking, checks the change, then restores and checks the original value.
        const bool checking = dos.breakChecking();
        dos.setBreakChecking(!checking);
        EXPECT_EQ(dos.breakChecking(), !checking);
        dos.setBreakChecking(checking);
        EXPECT_EQ(dos.breakChecking(), checking);

        // `this->dos()` is the fixture's own DOS object, reached through `this` because the
        // lambda's parameter `dos` hides it.
        EXPECT_EQ(dos.listOfLists(), this->dos().listOfLists().address());
        EXPECT_EQ(dos.inDosFlag(), this->dos().dataArea().at(dos::dos_area_field::inDos));
    });
}

// A client built with Registers starts its calls from them. One built from the machine alone uses
// the running program's registers, whose DS is the PSP segment.
TEST_F(ClientTest, CallsStartFromTheBaseOrTheInnermostContext) {
    std::vector<std::uint16_t> seen;
    // The handler records DS on each call, so the order of entries follows the order of the calls.
    machine.setVector(0x60, machine.addRomRoutine("records DS", [&](Machine&, Registers& r) {
        seen.push_back(r.ds);
    }));
    // A far routine that sets CX; callFar returns the registers as the routine left them.
    const FarPtr farRoutine = machine.romStub(machine.addRoutine(
        "far", [](Machine&, Registers& r) { r.cx = 0x55; }, Return::Far));
    std::uint16_t psp = 0;
    run([&](Process& p) {
        psp = p.psp();
        Registers base = p.registers();
        base.ds = 0x4321;
        Client(p.machine(), base).interrupt(0x60, 0);
        Client(p.machine()).interrupt(0x60, 0); // the program's own registers
        EXPECT_EQ(Client(p.machine(), base).callFar(farRoutine, base).cx, 0x55);
        return 0;
    });
    // The first call saw the base DS 0x4321; the second saw the program's own DS, which equals its
    // PSP.
    EXPECT_THAT(seen, ::testing::ElementsAre(0x4321, psp));
}

} // namespace
} // namespace platform::dos_client
