#pragma once
// Character devices (CON, NUL, PRN, LPT1-3, AUX, COM1-4) and where console output goes.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/host_drive.h"
#include "platform/dos_interface/attributes.h"
#include "platform/machine/machine.h"

namespace platform::dos {

// Where text written to the console device goes. Until a program takes over the screen it is
// the host's standard output, like any command-line program's; a terminal front end that has
// gone full-screen puts the text on the simulated screen instead.
class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;
    virtual void write(Machine& machine, std::span<const std::uint8_t> bytes) = 0;
};

// Turns DOS text into host text: CR LF becomes LF; a lone CR is kept.
class LineEndConverter {
  public:
    std::string convert(std::span<const std::uint8_t> bytes);
    std::string flush();

  private:
    bool pendingCr_ = false;
};

// To a host stream, with DOS line ends (CR LF) turned into host ones.
class HostConsoleOutput : public ConsoleOutput {
  public:
    explicit HostConsoleOutput(std::FILE* out = stdout) : out_(out) {}
    ~HostConsoleOutput() override;
    void write(Machine& machine, std::span<const std::uint8_t> bytes) override;

  private:
    std::FILE* out_;
    LineEndConverter converter_;
};

// Onto the simulated screen, one character at a time through INT 29h (which the BIOS teletype,
// INT 10h function 0Eh, serves), so a program that hooks either sees it.
class ScreenConsoleOutput : public ConsoleOutput {
  public:
    void write(Machine& machine, std::span<const std::uint8_t> bytes) override;
};

class CharacterDevice {
  public:
    virtual ~CharacterDevice() = default;
    virtual std::string_view name() const = 0;
    virtual std::uint16_t info() const { return device_info::kDevice | device_info::kNotEndOfFile; }
    // Bytes written; fewer than given when the device stopped taking them.
    virtual std::size_t write(Machine& machine, std::span<const std::uint8_t> bytes) = 0;
    // Bytes read; 0 at the end of input.
    virtual std::size_t read(Machine&, std::span<std::uint8_t>) { return 0; }
    virtual bool inputReady(Machine&) { return false; }
};

class NulDevice : public CharacterDevice {
  public:
    std::string_view name() const override { return "NUL"; }
    std::uint16_t info() const override {
        return device_info::kDevice | device_info::kNotEndOfFile | device_info::kNul;
    }
    std::size_t write(Machine&, std::span<const std::uint8_t> bytes) override {
        return bytes.size();
    }
};

// The character device of a driver loaded at boot (such as the expanded memory manager's
// "EMMXXXX0"): programs open it to find the driver; it takes output and gives no input.
class DriverDevice : public CharacterDevice {
  public:
    explicit DriverDevice(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    std::uint16_t info() const override {
        return device_info::kDevice | device_info::kNotEndOfFile | device_info::kIoctl;
    }
    std::size_t write(Machine&, std::span<const std::uint8_t> bytes) override {
        return bytes.size();
    }

  private:
    std::string name_;
};

// A serial port with nothing attached: output is dropped, input is at its end.
class SerialDevice : public CharacterDevice {
  public:
    explicit SerialDevice(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    std::size_t write(Machine&, std::span<const std::uint8_t> bytes) override {
        return bytes.size();
    }

  private:
    std::string name_;
};

// Appends printer output to a host file (none: output is dropped). The file is opened as a
// drive whose root is its directory opens its files: a link there that leads elsewhere, or a
// FIFO, takes nothing.
class PrinterFile {
  public:
    explicit PrinterFile(std::filesystem::path destination);
    const std::filesystem::path& destination() const { return destination_; }
    // False when the bytes could not be written.
    bool append(std::span<const std::uint8_t> bytes) const;

  private:
    std::filesystem::path destination_;
    HostDrive directory_;
};

// A printer port whose output goes to a printer file.
class PrinterDevice : public CharacterDevice {
  public:
    PrinterDevice(std::string name, std::filesystem::path destination)
        : name_(std::move(name)), file_(std::move(destination)) {}
    std::string_view name() const override { return name_; }
    std::size_t write(Machine& machine, std::span<const std::uint8_t> bytes) override;
    const std::filesystem::path& destination() const { return file_.destination(); }

  private:
    std::string name_;
    PrinterFile file_;
};

} // namespace platform::dos
