/*
 * Serves the DOS console functions 01h-0Ch and the CON device on top of the BIOS keyboard
 * interrupt 16h, and writes through whichever ConsoleOutput is set. Keyboard input passes from
 * waitForKey to readCharacter and then to readKeyboardLine or readLine. An extended key comes back
 * as 0, and its scan code is kept in pendingScanCode_ for the next read, so every reader must look
 * there before asking the BIOS. When handle 0 is redirected to a file or to a device other than
 * the console, the input functions read bytes from it instead. Ctrl-C and Ctrl-Break both end in
 * breakPressed, which calls INT 23h. The CON device keeps a cooked line in line_ that handle reads
 * take piece by piece.
 */
#include "platform/dos/console.h"

#include <algorithm>

#include <unistd.h>

#include "platform/bios/data_area.h"
#include "platform/dos/process_control.h"
#include "platform/machine/scan_codes.h"

namespace platform::dos {

namespace {

// Given to the input functions in AL when redirected input has no bytes left.
constexpr std::uint8_t kEndOfFileCharacter = 0x1A;

} // namespace

// CON: output to the console sink, input as cooked lines from the keyboard.
class Console::Device : public CharacterDevice {
  public:
    explicit Device(Console& console) : console_(console) {}
    std::string_view name() const override { return "CON"; }
    std::uint16_t info() const override {
        return device_info::kDevice | device_info::kNotEndOfFile | device_info::kConsoleInput |
               device_info::kConsoleOutput | 0x0010; // bit 4: INT 29h output
    }
    std::size_t write(Machine&, std::span<const std::uint8_t> bytes) override {
        console_.write(bytes);
        return bytes.size();
    }
    // A whole line is typed only when line_ is empty: at most 126 characters, with CR LF added.
    // Then as much as fits in `out` is handed over and the rest is kept for the next read. For
    // example, typing "dir" and reading 2 bytes gives "di"; the next read gives "r\r\n" without
    // waiting. The keyboard calls use a copy of the machine's registers with interrupts enabled.
    std::size_t read(Machine& machine, std::span<std::uint8_t> out) override {
        std::vector<std::uint8_t>& line = console_.line_;
        if (line.empty()) {
            Registers r = machine.registers();
            r.setInterruptsEnabled(true);
            const std::string typed = console_.readKeyboardLine(r, 126);
            line.assign(typed.begin(), typed.end());
            line.push_back('\r');
            line.push_back('\n');
            // The line editor echoes only a CR at Enter; this moves to a new line, since echo
            // widens "\n" to CR LF.
            console_.echo("\n");
        }
        const std::size_t n = std::min(out.size(), line.size());
        std::copy_n(line.begin(), n, out.begin());
        line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    // Ready while cooked bytes remain; otherwise INT 16h function 01h is asked, and its zero flag
    // set means no key is waiting.
    bool inputReady(Machine& machine) override {
        if (!console_.line_.empty()) {
            return true;
        }
        Registers k = machine.registers();
        k.setAh(0x01);
        machine.interrupt(0x16, k);
        return !k.zero();
    }

  private:
    Console& console_;
};

Console::Console(Machine& machine, FileTable& files, ProcessControl& processes)
    : DosPart(machine), files_(files), processes_(processes) {}

std::unique_ptr<CharacterDevice> Console::newDevice() {
    return std::make_unique<Device>(*this);
}

// A null sink puts output back on the host's standard output.
void Console::setOutput(ConsoleOutput* output) {
    output_ = output != nullptr ? output : &hostOutput_;
}

void Console::write(std::span<const std::uint8_t> bytes) {
    output_->write(machine_, bytes);
}

// Only text that is exactly "\n" is widened to CR LF; line feeds inside longer text go out
// unchanged.
void Console::echo(std::string_view text) {
    if (text == "\n") {
        text = "\r\n";
    }
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Polls INT 16h function 01h until a key is waiting. After each empty poll it calls INT 28h and
// then lets the machine idle, so the wait does not spin. The key is then taken out of the buffer
// with function 00h. AX is returned: the scan code in the high byte and the character in the low
// byte. Copies of r are used, so the caller's registers are not changed by the BIOS calls.
std::uint16_t Console::waitForKey(Registers& r) {
    while (true) {
        Registers poll = r;
        poll.setAh(0x01);
        machine_.interrupt(0x16, poll);
        if (!poll.zero()) {
            break;
        }
        // DOS is idle: resident programs may do their work from INT 28h.
        Registers idle = r;
        machine_.interrupt(0x28, idle);
        machine_.idle(r, Wait{});
    }
    Registers read = r;
    read.setAh(0x00);
    machine_.interrupt(0x16, read);
    return read.ax;
}

// Returns one byte. An extended key (low byte 00h or E0h) gives 0, and its scan code is saved for
// the following call, which returns it without waiting. For example, a key with AX 3B00h gives 0
// and then 3Bh. With honourBreak set, a Ctrl-C (03h), or an all-zero key while a Ctrl-Break is
// pending, is acted on and the wait starts again.
std::uint8_t Console::readCharacter(Registers& r, bool honourBreak) {
    if (pendingScanCode_) {
        const std::uint8_t scan = *pendingScanCode_;
        pendingScanCode_.reset();
        return scan;
    }
    while (true) {
        const std::uint16_t key = waitForKey(r);
        const auto ch = static_cast<std::uint8_t>(key & 0xFF);
        if (honourBreak && (ch == 0x03 || (key == 0x0000 && breakPending_))) {
            breakPending_ = false;
            breakPressed(r);
            continue;
        }
        if (ch == 0x00 || ch == 0xE0) {
            // A marker byte with a zero scan code carries nothing to return, so the key is passed
            // over.
            if ((key >> 8) == 0) {
                continue;
            }
            pendingScanCode_ = static_cast<std::uint8_t>(key >> 8);
            return 0;
        }
        return ch;
    }
}

// The flag is cleared before acting, so a later check does not act on the same Ctrl-Break again.
void Console::checkBreak(Registers& r) {
    if (breakPending_) {
        breakPending_ = false;
        breakPressed(r);
    }
}

void Console::checkCtrlC(Registers& r) {
    // Only a key in the BIOS's buffer is worth asking about: asking with none is a poll, which
    // gives time away.
    const bios::BiosDataReader bios(machine_.memory());
    if (pendingScanCode_ ||
        bios.get(bios::bda::keyBufferHead) == bios.get(bios::bda::keyBufferTail)) {
        return;
    }
    Registers poll = r;
    poll.setAh(0x01);
    machine_.interrupt(0x16, poll);
    // Only a Ctrl-C is taken out of the buffer; any other key is left there for the program.
    if (!poll.zero() && poll.al() == 0x03) {
        Registers read = r;
        read.setAh(0x00);
        machine_.interrupt(0x16, read);
        breakPressed(r);
    }
}

// Echoes ^C and calls INT 23h with the carry flag clear and an InDosHold of -1 around the call.
// The hold's scope ends before terminate can be reached. When the handler returns normally with
// carry clear, the caller simply goes on.
void Console::breakPressed(Registers& r) {
    echo("^C\r\n");
    bool abort = false;
    {
        InDosHold outside(*this, -1);
        Registers b = r;
        b.setCarry(false);
        machine_.interrupt(0x23, b);
        // A handler that returns with the carry flag set asks DOS to end the program.
        abort = b.carry();
    }
    if (abort) {
        processes_.terminate(0, TerminationType::CtrlC);
    }
}

// Edits a line until Enter and returns it without the CR. Backspace removes the last character and
// erases it on screen. Esc echoes a backslash, starts a new line and empties the line. A character
// past `max` rings the bell and is dropped. F1 and F3 copy from `recall` at the position
// line.size(). For example, with recall "COPY A B" and "DEL" typed, F3 appends " A B" to give "DEL
// A B". Other extended keys are ignored.
std::string Console::readKeyboardLine(Registers& r, std::size_t max, std::string_view recall) {
    std::string line;
    while (true) {
        const std::uint8_t ch = readCharacter(r, true);
        if (ch == 0) {
            // An extended key. What is typed takes the place of the recalled line's characters,
            // so the copy goes on from the length of the line.
            const std::uint8_t scan = readCharacter(r, false);
            std::size_t copy = scan == platform::scan::kF1   ? 1
                               : scan == platform::scan::kF3 ? recall.size()
                                                             : 0;
            for (; copy > 0 && line.size() < recall.size() && line.size() < max; --copy) {
                line.push_back(recall[line.size()]);
                echo(std::string_view(&line.back(), 1));
            }
            continue;
        }
        // Only a CR is echoed; callers that need a line feed, such as the CON device, add it.
        if (ch == '\r') {
            echo("\r");
            return line;
        }
        if (ch == 0x08) {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b");
            }
            continue;
        }
        if (ch == 0x1B) {
            echo("\\\r\n");
            line.clear();
            continue;
        }
        if (line.size() >= max) {
            echo("\a");
            continue;
        }
        line.push_back(static_cast<char>(ch));
        echo(std::string_view(&line.back(), 1));
    }
}

// A null result means read the keyboard. That is the case while a critical error is being handled,
// when handle 0 is not open, and when handle 0 is a device flagged as console input.
FileTable::OpenFile* Console::redirectedInput() {
    // A critical error is answered at the console, whatever handle 0 is.
    if (dataArea().criticalError() != 0) {
        return nullptr;
    }
    FileTable::OpenFile* f = files_.fileOf(0);
    if (f == nullptr ||
        (f->device != nullptr && (f->deviceInfo & device_info::kConsoleInput) != 0)) {
        return nullptr;
    }
    return f;
}

// A device is asked for one byte. A file is read with pread at the open file's own position, which
// moves on by one only when a byte came back. A short read or an error both give nothing.
std::optional<std::uint8_t> Console::readInputByte(FileTable::OpenFile& input) {
    std::uint8_t byte = 0;
    if (input.device != nullptr) {
        if (input.device->read(machine_, std::span(&byte, 1)) != 1) {
            return std::nullopt;
        }
        return byte;
    }
    // A file opened only for writing gives nothing to read.
    if (!FileTable::canRead(input.mode) || ::pread(input.fd, &byte, 1, input.position) != 1) {
        return std::nullopt;
    }
    ++input.position;
    return byte;
}

// Bytes past `max` are still read and dropped, so the next call starts on the following line. From
// a file, a CR followed directly by an LF takes both bytes. When the byte after the CR is not an
// LF, the position is put back so that byte is read next time. From a device, no byte is read
// ahead.
std::string Console::readInputLine(FileTable::OpenFile& input, std::size_t max) {
    std::string line;
    while (const auto byte = readInputByte(input)) {
        if (*byte == '\n') {
            break;
        }
        if (*byte == '\r') {
            if (input.device == nullptr) {
                const std::uint32_t at = input.position;
                if (readInputByte(input) != std::optional<std::uint8_t>('\n')) {
                    input.position = at;
                }
            }
            break;
        }
        if (line.size() < max) {
            line.push_back(static_cast<char>(*byte));
        }
    }
    // Echoed as if typed.
    echo(line + "\r");
    return line;
}

// Function 0Ah. Byte 0 of the buffer is its capacity, counting the CR, so at most size-1
// characters are taken. For example, size 10 allows up to 9 characters, with the CR at offset 11.
// Byte 1 gets the length without the CR. A capacity of 0 returns without reading anything.
void Console::readLine(Registers& r, FarPtr buffer) {
    Memory& m = machine_.memory();
    const std::uint8_t size = m.read8(buffer);
    if (size == 0) {
        return;
    }
    // The caller may leave the line before in the buffer, its length in the second byte.
    const std::uint8_t before = m.read8(buffer + 1);
    std::string recall;
    // The earlier contents are offered for recall only when their length in byte 1 is less than
    // the capacity.
    for (std::uint16_t i = 0; before < size && i < before; ++i) {
        recall.push_back(static_cast<char>(m.read8(buffer + static_cast<std::uint16_t>(2 + i))));
    }
    FileTable::OpenFile* input = redirectedInput();
    const std::string line = input != nullptr ? readInputLine(*input, size - 1u)
                                              : readKeyboardLine(r, size - 1u, recall);
    for (std::size_t i = 0; i < line.size(); ++i) {
        m.write8(buffer + static_cast<std::uint16_t>(2 + i), static_cast<std::uint8_t>(line[i]));
    }
    m.write8(buffer + 1, static_cast<std::uint8_t>(line.size()));
    m.write8(buffer + static_cast<std::uint16_t>(2 + line.size()), '\r');
}

// Dispatches on AH. With handle 0 redirected, functions 01h, 07h, 08h and 06h with DL FFh read one
// byte from it and clear the zero flag, and 01h also echoes that byte. Function 0Bh asks a
// device's inputReady, or compares a readable file's position with its host size. All other
// functions, and every function when nothing is redirected, go to the keyboard switch below.
void Console::function(Registers& r) {
    Memory& m = machine_.memory();
    // With handle 0 redirected, the input functions read it; at its end they give Ctrl-Z, the
    // end-of-file character, and status says nothing is ready.
    if (FileTable::OpenFile* input = redirectedInput()) {
        const std::uint8_t function = r.ah();
        if (function == 0x01 || function == 0x07 || function == 0x08 ||
            (function == 0x06 && r.dl() == 0xFF)) {
            const std::uint8_t ch = readInputByte(*input).value_or(kEndOfFileCharacter);
            if (function == 0x01) {
                write(std::span(&ch, 1));
            }
            r.setAl(ch);
            r.setZero(false);
            return;
        }
        if (function == 0x0B) {
            const bool ready =
                input->device != nullptr
                    ? input->device->inputReady(machine_)
                    : FileTable::canRead(input->mode) && input->position < hostFileSize(input->fd);
            r.setAl(ready ? 0xFF : 0x00);
            return;
        }
    }
    switch (r.ah()) {
    // The 0 that stands for an extended key is not echoed.
    case 0x01: {
        const std::uint8_t ch = readCharacter(r, true);
        if (ch != 0) {
            write(std::span(&ch, 1));
        }
        r.setAl(ch);
        break;
    }
    case 0x02: {
        const std::uint8_t ch = r.dl();
        write(std::span(&ch, 1));
        r.setAl(ch);
        break;
    }
    // With DL FFh this is input without waiting: when nothing is waiting, AL is 0 and the zero
    // flag is set. A saved scan code counts as waiting without asking the BIOS. Any other DL is
    // written as a character.
    case 0x06:
        if (r.dl() == 0xFF) {
            Registers poll = r;
            poll.setAh(0x01);
            if (!pendingScanCode_) {
                machine_.interrupt(0x16, poll);
            }
            if (!pendingScanCode_ && poll.zero()) {
                r.setAl(0);
                r.setZero(true);
            } else {
                r.setAl(readCharacter(r, false));
                r.setZero(false);
            }
        } else {
            const std::uint8_t ch = r.dl();
            write(std::span(&ch, 1));
            r.setAl(ch);
        }
        break;
    // Function 07h leaves Ctrl-C to the program, and 08h acts on it.
    case 0x07:
        r.setAl(readCharacter(r, false));
        break;
    case 0x08:
        r.setAl(readCharacter(r, true));
        break;
    // Writes from DS:DX up to the '$', which is not written, stopping after FFFFh bytes if no '$'
    // is found. AL is set to '$'.
    case 0x09: {
        std::vector<std::uint8_t> text;
        for (std::uint16_t i = 0; i < 0xFFFF; ++i) {
            const auto c = m.read8(r.dsdx() + i);
            if (c == '$') {
                break;
            }
            text.push_back(c);
        }
        write(text);
        r.setAl('$');
        break;
    }
    case 0x0A:
        readLine(r, r.dsdx());
        break;
    case 0x0B: {
        Registers poll = r;
        poll.setAh(0x01);
        machine_.interrupt(0x16, poll);
        // A Ctrl-C waiting to be read is acted on here, as at input.
        if (!pendingScanCode_ && !poll.zero() && poll.al() == 0x03) {
            Registers read = r;
            read.setAh(0x00);
            machine_.interrupt(0x16, read);
            breakPressed(r);
            // The buffer is polled again after the Ctrl-C is removed, so the status shows whether
            // any key waits behind it.
            machine_.interrupt(0x16, poll);
        }
        r.setAl(pendingScanCode_ || !poll.zero() ? 0xFF : 0x00);
        break;
    }
    // Empties the BIOS buffer and drops any saved scan code. Then, when AL holds 01h, 06h, 07h,
    // 08h or 0Ah, that function runs by recursion with AH set to it; otherwise AL becomes 0. For
    // example, AX 0C0Ah flushes the buffer and then reads a line into DS:DX.
    case 0x0C: {
        pendingScanCode_.reset();
        while (true) {
            Registers poll = r;
            poll.setAh(0x01);
            machine_.interrupt(0x16, poll);
            if (poll.zero()) {
                break;
            }
            Registers read = r;
            read.setAh(0x00);
            machine_.interrupt(0x16, read);
        }
        const std::uint8_t then = r.al();
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
            r.setAh(then);
            function(r);
        } else {
            r.setAl(0);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace platform::dos
