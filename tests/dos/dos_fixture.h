#pragma once
// A machine with DOS and nothing else: drive C: is a fresh temporary directory, console output
// is collected, and INT 16h is a small keyboard that hands out the keys a test queued.

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/host/host_process.h"

namespace platform::dos {

class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dos-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class CollectedOutput : public ConsoleOutput {
  public:
    void write(Machine&, std::span<const std::uint8_t> bytes) override {
        text.append(bytes.begin(), bytes.end());
    }
    std::string text;
};

class DosTest : public ::testing::Test {
  public:
    DosTest() {
        machine.setVector(0x16,
                          machine.addRomRoutine("test keyboard", [this](Machine& m, Registers& r) {
                              const std::uint8_t function = r.ah();
                              if (function == 0x01) {
                                  r.setZero(keys.empty());
                                  if (!keys.empty()) {
                                      r.ax = keys.front();
                                  }
                              } else if (function == 0x00) {
                                  if (keys.empty()) {
                                      m.fault("the test keyboard ran out of keys");
                                  }
                                  r.ax = keys.front();
                                  keys.pop_front();
                              }
                          }));
    }

    DosConfig config() {
        DosConfig c;
        c.drives[0].root = directory.path();
        c.startTime = DosDateTime{1994, 6, 15, 9, 30, 0};
        if (adjust) {
            adjust(c);
        }
        return c;
    }
    Dos& dos() {
        if (!dos_) {
            dos_ = std::make_unique<Dos>(machine, config());
            dos_->setConsoleOutput(&output);
            dos_->setHostProgramRunner(host::runHostProgram);
        }
        return *dos_;
    }

    // Registers `entry` as a program and runs it from the root; returns its exit code.
    int run(const std::function<int(Process&)>& entry, std::string_view tail = "",
            std::string_view name = "TEST.EXE") {
        dos().programs().add(name, Program{entry});
        const auto result = dos().run(name, tail);
        EXPECT_TRUE(std::holds_alternative<std::uint8_t>(result));
        return std::holds_alternative<std::uint8_t>(result) ? std::get<std::uint8_t>(result) : -1;
    }

    void typeKey(std::uint8_t character, std::uint8_t scan = 0) {
        keys.push_back(static_cast<std::uint16_t>(scan << 8 | character));
    }
    void type(std::string_view text) {
        for (const char c : text) {
            typeKey(static_cast<std::uint8_t>(c));
        }
    }

    void writeHostFile(const std::filesystem::path& name, std::string_view content) {
        std::filesystem::create_directories((directory.path() / name).parent_path());
        std::ofstream(directory.path() / name, std::ios::binary) << content;
    }
    std::string readHostFile(const std::filesystem::path& name) {
        std::ifstream in(directory.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    TemporaryDirectory directory;
    std::function<void(DosConfig&)> adjust; // set before the first use of dos()
    Machine machine;
    CollectedOutput output;
    std::deque<std::uint16_t> keys;

  private:
    std::unique_ptr<Dos> dos_;
};

// Calls DOS from inside a program, with the program's registers as the base.
class Caller {
  public:
    explicit Caller(Process& p) : process_(p) {}

    Registers call(std::uint16_t ax, const std::function<void(Registers&)>& set = {}) {
        Registers r = process_.registers();
        r.ax = ax;
        if (set) {
            set(r);
        }
        process_.machine().interrupt(0x21, r);
        return r;
    }
    // Writes `text` as an ASCIIZ string into the program's image at `offset`; returns where.
    FarPtr put(std::string_view text, std::uint16_t offset = 0) {
        const FarPtr at{process_.imageSegment(), offset};
        writeAsciiz(process_.machine().memory(), at, text);
        return at;
    }
    // DS:DX at a name.
    Registers withName(std::uint16_t ax, std::string_view name,
                       const std::function<void(Registers&)>& set = {}) {
        const FarPtr at = put(name);
        return call(ax, [&](Registers& r) {
            r.ds = at.segment;
            r.dx = at.offset;
            if (set) {
                set(r);
            }
        });
    }
    std::string text(FarPtr at, std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) {
            s.push_back(static_cast<char>(
                process_.machine().memory().read8(at + static_cast<std::uint16_t>(i))));
        }
        return s;
    }
    FarPtr buffer(std::uint16_t offset = 0x1000) { return {process_.imageSegment(), offset}; }
    // EXEC (4B00h) of `name` with `tail` as its command tail and no FCBs; the parameter block
    // and the tail are at 200h-2FFh of the image.
    Registers exec(std::string_view name, std::string_view tail = {}) {
        Memory& m = process_.machine().memory();
        const FarPtr block = buffer(0x200);
        const FarPtr text = buffer(0x210);
        m.fill(block.linear(), 14, 0);
        m.writeFar(block + 2, text);
        m.write8(text, static_cast<std::uint8_t>(tail.size()));
        m.write(text.linear() + 1,
                std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()));
        m.write8(text + static_cast<std::uint16_t>(1 + tail.size()), '\r');
        return withName(0x4B00, name, [&](Registers& r) {
            r.es = block.segment;
            r.bx = block.offset;
        });
    }
    // Opens `name` (3Dh with `mode`) and makes the standard handle lead to it instead.
    void redirect(std::uint16_t standard, std::string_view name, std::uint8_t mode) {
        const Registers opened = withName(static_cast<std::uint16_t>(0x3D00 | mode), name);
        EXPECT_FALSE(opened.carry()) << name;
        call(0x4600, [&](Registers& r) {
            r.bx = opened.ax;
            r.cx = standard;
        });
        call(0x3E00, [&](Registers& r) { r.bx = opened.ax; });
    }
    // Function 0Ah into a buffer at 1000h for up to `size` bytes (with the CR); the line read.
    // `recall`: the line the buffer holds from before, which the editing keys may recall.
    std::string readLine(std::uint8_t size, std::string_view recall = {}) {
        Memory& m = process_.machine().memory();
        const FarPtr at = buffer();
        m.write8(at, size);
        m.write8(at + 1, static_cast<std::uint8_t>(recall.size()));
        writeAsciiz(m, at + 2, recall);
        m.write8(at + static_cast<std::uint16_t>(2 + recall.size()), '\r');
        call(0x0A00, [&](Registers& r) {
            r.ds = at.segment;
            r.dx = at.offset;
        });
        return text(at + 2, m.read8(at + 1));
    }
    // Writes `text` to the handle (40h) through the buffer at 100h.
    Registers write(std::uint16_t handle, std::string_view text) {
        const FarPtr data = put(text, 0x100);
        return call(0x4000, [&](Registers& r) {
            r.bx = handle;
            r.cx = static_cast<std::uint16_t>(text.size());
            r.ds = data.segment;
            r.dx = data.offset;
        });
    }
    // Gives back the memory beyond the first 68 KiB, as a program does before it starts others.
    void keepOnlyWhatIsNeeded() {
        call(0x4A00, [&](Registers& r) {
            r.es = process_.psp();
            r.bx = 0x1100;
        });
    }

  private:
    Process& process_;
};

} // namespace platform::dos
