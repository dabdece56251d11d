#pragma once
// A PC with hopout installed for tests through the headless harness, and the small programs the
// tests run with it: a foreground program that waits for a key with its memory and screen
// filled, and a stand-in command processor for COMSPEC.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_interface/layout.h"
#include "platform/host/harness.h"
#include "popup/hopout.h"
#include "popup/image.h"
#include "popup/kernel/kernel_data.h"
#include "popup/options.h"
#include "tests/support/program_calls.h"

namespace popup::testing {

using platform::FarPtr;
using platform::Registers;
using platform::bios::Key;
using platform::dos::Process;
using platform::host::Harness;
namespace modifier = platform::bios::modifier;

using platform::testing::call;
using platform::testing::print;
using platform::testing::show;

// Runs a program through EXEC (function 4Bh) from the program's own memory.
inline Registers exec(Process& p, std::string_view program, std::string_view tail) {
    auto& m = p.machine().memory();
    const FarPtr name{p.imageSegment(), 0x200};
    const FarPtr block{p.imageSegment(), 0x280};
    const FarPtr commandTail{p.imageSegment(), 0x2A0};
    platform::dos::writeAsciiz(m, name, program);
    m.write8(commandTail, static_cast<std::uint8_t>(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i) {
        m.write8(commandTail + static_cast<std::uint16_t>(1 + i),
                 static_cast<std::uint8_t>(tail[i]));
    }
    m.write8(commandTail + static_cast<std::uint16_t>(1 + tail.size()), 0x0D);
    m.fill(block.linear(), 14, 0);
    m.writeFar(block + 2, commandTail);
    return call(p, 0x21, 0x4B00, [&](Registers& r) {
        r.ds = name.segment;
        r.dx = name.offset;
        r.es = block.segment;
        r.bx = block.offset;
    });
}

// A resident program that hooks `vector` with a handler that only passes calls on.
inline platform::dos::Program HookingResident(std::uint8_t vector) {
    return {[vector](Process& p) {
                auto& m = p.machine();
                const FarPtr hook{p.imageSegment(), 0};
                const FarPtr previous = m.vector(vector);
                m.placeStub(hook, m.addRoutine(
                                      "test hook",
                                      [previous](platform::Machine& mm, Registers& r) {
                                          mm.jumpFar(previous, r);
                                      },
                                      platform::Return::Iret, 0, p.psp()));
                m.setVector(vector, hook);
                call(p, 0x21, 0x3100, [](Registers& r) { r.dx = 0x20; });
                return 1;
            },
            0x0010, 0x0100};
}

inline std::uint8_t pattern(std::uint32_t i) {
    return static_cast<std::uint8_t>(i * 7 + 13);
}

// The foreground program: it keeps `paragraphs` of memory, fills all of it after its PSP with
// a pattern, shows "FOREGROUND" at the top of the screen and waits for a key (INT 16h). It
// prints what it got and whether its memory is as it left it, and ends with the key's
// character as its exit code.
inline platform::dos::Program Foreground(std::uint16_t paragraphs = 0x2000) {
    return {[paragraphs](Process& p) {
                call(p, 0x21, 0x4A00, [&](Registers& r) {
                    r.es = p.psp();
                    r.bx = paragraphs;
                });
                auto& m = p.machine().memory();
                // Everything after the image (its code and stack), up to 64 KB.
                const platform::Linear start =
                    FarPtr{static_cast<std::uint16_t>(p.imageSegment() + 0x100), 0}.linear();
                const std::uint32_t filled =
                    std::min<std::uint32_t>((paragraphs - 0x110u) * 16, 0x10000);
                for (std::uint32_t i = 0; i < filled; ++i) {
                    m.write8(start + i, pattern(i));
                }
                show(p, 0, 0, "FOREGROUND", 0x1E);
                const std::uint16_t key = call(p, 0x16, 0x0000).ax;
                bool intact = true;
                for (std::uint32_t i = 0; i < filled && intact; ++i) {
                    intact = m.read8(start + i) == pattern(i);
                }
                print(p, std::string("got ") + static_cast<char>(key & 0xFF) +
                             (intact ? ", memory intact\r\n" : ", memory damaged\r\n"));
                return key & 0xFF;
            },
            0x0100, 0x1000};
}

// The stand-in command processor: it prints its command tail; started without one it waits for
// a key, as a person at the prompt who then types EXIT.
inline platform::dos::Program TestShell(std::function<void(Process&)> alsoDo = {}) {
    return {[alsoDo](Process& p) {
                print(p, "shell[" + p.commandTail() + "]\r\n");
                if (alsoDo) {
                    alsoDo(p);
                }
                if (p.commandTail().empty()) {
                    call(p, 0x16, 0x0000);
                }
                return 0;
            },
            0x0100, 0x0800, 0, 0x0400};
}

inline platform::host::HarnessOptions
Options(std::function<void(platform::host::HarnessOptions&)> change = {}) {
    platform::host::HarnessOptions o;
    o.dos.environment = {"COMSPEC=C:\\TESTSHEL.COM", "PATH=C:\\", "PROMPT=$P$G"};
    if (change) {
        change(o);
    }
    return o;
}

// A PC with hopout, the foreground program and the stand-in command processor installed.
class PopupTest : public ::testing::Test {
  protected:
    explicit PopupTest(platform::host::HarnessOptions options = Options())
        : pc_(std::make_unique<Harness>(std::move(options))) {
        pc().install(kProgramFileName, HopoutProgram());
        pc().install("FRONT.EXE", Foreground());
        pc().install("TESTSHEL.COM", TestShell());
    }

    Harness& pc() { return *pc_; }

    // Runs hopout to its end with the command tail; returns what it wrote.
    std::string hopout(std::string_view tail = "") {
        const std::size_t before = pc().output().size();
        pc().start(kProgramFileName, tail);
        EXPECT_TRUE(pc().ended()) << pc().result().fault;
        return pc().output().substr(before);
    }

    // Output since the mark.
    std::size_t mark() { return pc().output().size(); }
    std::string since(std::size_t mark) { return pc().output().substr(mark); }

    // The PSP of the resident copy, found through the memory control blocks; 0 when none.
    std::uint16_t residentPsp() {
        std::uint16_t psp = 0;
        pc().dos().arena().forEachBlock([&](platform::dos::Mcb mcb) {
            if (mcb.owner() == mcb.block() && mcb.name() == "HOPOUT") {
                psp = mcb.block();
            }
        });
        return psp;
    }
    std::uint16_t residentParagraphs() {
        const std::uint16_t psp = residentPsp();
        return psp == 0
                   ? 0
                   : platform::dos::Mcb(pc().memory(), static_cast<std::uint16_t>(psp - 1)).size();
    }
    View kernelData() {
        return View(pc().memory(),
                    FarPtr{static_cast<std::uint16_t>(residentPsp() + image::kKernel), 0});
    }
    std::uint16_t swapFlags() { return kernelData().get(kernel::kernel_data::SwapFlags); }

    std::uint8_t attributesOf(std::string_view name) {
        return pc().dos().drive('C')->attributes(pc().driveC() / std::string(name));
    }
    std::size_t sizeOf(std::string_view name) {
        return std::filesystem::file_size(pc().driveC() / std::string(name));
    }

    void popUp() { pc().press(Key::F10, modifier::kAlt); }

  private:
    std::unique_ptr<Harness> pc_;
};

inline const char* const kSignOn = "HOPOUT, by Zentaro Software, Version 1.03\n";
inline const char* const kGoingResident = "Going resident, <Alt><F10> to pop to DOS...\n";

} // namespace popup::testing
