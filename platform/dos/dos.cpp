#include "platform/dos/dos.h"

#include <algorithm>
#include <ctime>

#include <unistd.h>

namespace platform::dos {

// CON: output to the console sink, input as cooked lines from the keyboard.
class Dos::ConsoleDevice : public CharacterDevice {
  public:
    explicit ConsoleDevice(Dos& dos) : dos_(dos) {}
    std::string_view name() const override { return "CON"; }
    std::uint16_t info() const override {
        return device_info::kDevice | device_info::kNotEndOfFile | device_info::kConsoleInput |
               device_info::kConsoleOutput | 0x0010; // bit 4: INT 29h output
    }
    std::size_t write(Machine&, std::span<const std::uint8_t> bytes) override {
        dos_.writeConsole(bytes);
        return bytes.size();
    }
    std::size_t read(Machine& machine, std::span<std::uint8_t> out) override {
        if (dos_.consoleLine_.empty()) {
            Registers r = machine.registers();
            r.setInterruptsEnabled(true);
            const std::string line = dos_.readConsoleLine(r, 126);
            dos_.consoleLine_.assign(line.begin(), line.end());
            dos_.consoleLine_.push_back('\r');
            dos_.consoleLine_.push_back('\n');
            dos_.echo("\n");
        }
        const std::size_t n = std::min(out.size(), dos_.consoleLine_.size());
        std::copy_n(dos_.consoleLine_.begin(), n, out.begin());
        dos_.consoleLine_.erase(dos_.consoleLine_.begin(),
                                dos_.consoleLine_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    bool inputReady(Machine& machine) override {
        if (!dos_.consoleLine_.empty()) {
            return true;
        }
        Registers k = machine.registers();
        k.setAh(0x01);
        machine.interrupt(0x16, k);
        return !k.zero();
    }

  private:
    Dos& dos_;
};

namespace {

constexpr std::uint8_t kEndOfFileCharacter = 0x1A;

std::int64_t secondsOf(const DosDateTime& t) {
    std::tm fields{};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hour;
    fields.tm_min = t.minute;
    fields.tm_sec = t.second;
    return static_cast<std::int64_t>(timegm(&fields));
}

DosDateTime hostLocalTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string printerFile(int n) {
    return "printer-lpt" + std::to_string(n) + ".txt";
}

} // namespace

Dos::Dos(Machine& machine, DosConfig config)
    : machine_(machine), config_(std::move(config)),
      arena_(machine.memory(), kFirstMcb,
             static_cast<std::uint16_t>(machine.config().conventionalKb * 64)) {
    drives_.resize(26);
    for (const auto& d : config_.drives) {
        const char letter = upperCase(d.letter);
        if (letter >= 'A' && letter <= 'Z') {
            drives_[static_cast<std::size_t>(letter - 'A')] = std::make_unique<HostDrive>(d);
        }
    }
    files_.resize(std::min<std::uint16_t>(config_.files, 254));
    bootSeconds_ = secondsOf(config_.startTime.value_or(hostLocalTime()));

    std::filesystem::path printerDirectory;
    for (const auto& d : config_.drives) {
        if (!d.root.empty()) {
            printerDirectory = d.root;
            break;
        }
    }
    devices_.push_back(std::make_unique<ConsoleDevice>(*this));
    devices_.push_back(std::make_unique<NulDevice>());
    for (int n = 1; n <= 3; ++n) {
        auto destination = config_.printers[static_cast<std::size_t>(n - 1)];
        if (destination.empty() && !printerDirectory.empty()) {
            destination = printerDirectory / printerFile(n);
        }
        devices_.push_back(
            std::make_unique<PrinterDevice>("LPT" + std::to_string(n), std::move(destination)));
    }
    devices_.push_back(std::make_unique<SerialDevice>("AUX"));
    for (int n = 1; n <= 4; ++n) {
        devices_.push_back(std::make_unique<SerialDevice>("COM" + std::to_string(n)));
    }

    buildDataStructures();
    installVectors();
    createRootProcess();
}

Dos::~Dos() {
    for (auto& f : files_) {
        if (f && f->fd >= 0) {
            ::close(f->fd);
        }
    }
}

void Dos::buildDataStructures() {
    Memory& m = machine_.memory();
    m.fill(FarPtr{kSegment, 0}.linear(), kFirstMcb * 16u - FarPtr{kSegment, 0}.linear(), 0);

    auto area = dataArea();
    area.setCurrentDrive(static_cast<std::uint8_t>(config_.currentDrive - 'A'));

    auto lol = listOfLists();
    lol.setFirstMcb(kFirstMcb);
    lol.setFirstFileTable(FarPtr{0xFFFF, 0xFFFF});
    lol.setClockDevice(FarPtr{0xFFFF, 0xFFFF});
    lol.setConsoleDevice(FarPtr{kSegment, kConsoleHeaderOffset});
    lol.setMaxSectorBytes(512);
    lol.setCurrentDirectories(FarPtr{0xFFFF, 0xFFFF});
    lol.setLastDrive(26);

    DeviceHeader nul(m, lol.nulDevice());
    nul.setNext(FarPtr{kSegment, kConsoleHeaderOffset});
    nul.setAttributes(0x8004);
    nul.setName("NUL");
    DeviceHeader con(m, FarPtr{kSegment, kConsoleHeaderOffset});
    con.setNext(FarPtr{0xFFFF, 0xFFFF});
    con.setAttributes(0x8013);
    con.setName("CON");

    // A drive parameter block for every drive of its own (redirected ones have none), chained
    // in drive order.
    std::uint8_t blockDevices = 0;
    FarPtr previous{};
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (!drives_[i] || drives_[i]->config().remote) {
            continue;
        }
        const FarPtr at{kSegment, static_cast<std::uint16_t>(
                                      kDpbOffset + blockDevices * DriveParameterBlock::kSize)};
        DriveParameterBlock dpb(m, at);
        const DiskGeometry g = drives_[i]->geometry();
        dpb.setDrive(static_cast<std::uint8_t>(i));
        dpb.setUnit(blockDevices);
        dpb.setBytesPerSector(g.bytesPerSector);
        dpb.setClusterMask(static_cast<std::uint8_t>(g.sectorsPerCluster - 1));
        std::uint8_t shift = 0;
        while ((1u << shift) < g.sectorsPerCluster) {
            ++shift;
        }
        dpb.setClusterShift(shift);
        dpb.setReservedSectors(1);
        dpb.setFatCount(2);
        dpb.setRootEntries(drives_[i]->config().floppy ? 224 : 512);
        dpb.setFirstDataSector(drives_[i]->config().floppy ? 33 : 1 + 2 * 256 + 32);
        dpb.setHighestCluster(static_cast<std::uint16_t>(g.totalClusters + 1));
        dpb.setSectorsPerFat(drives_[i]->config().floppy ? 9 : 256);
        dpb.setFirstDirectorySector(drives_[i]->config().floppy ? 19 : 1 + 2 * 256);
        dpb.setMedia(g.media);
        dpb.setAccessed(0xFF);
        dpb.setNext(FarPtr{0xFFFF, 0xFFFF});
        dpb.setFreeClusters(g.freeClusters);
        if (blockDevices == 0) {
            lol.setFirstDpb(at);
        } else {
            DriveParameterBlock(m, previous).setNext(at);
        }
        previous = at;
        ++blockDevices;
    }
    lol.setBlockDevices(blockDevices);
}

void Dos::installVectors() {
    auto routine = [this](std::string name, auto fn, Return how = Return::IretResultFlags) {
        return machine_.addRomRoutine(std::move(name), std::move(fn), how);
    };
    machine_.setVector(0x20, routine("DOS program end", [this](Machine&, Registers&) {
                           terminate(0, TerminationType::Normal);
                       }));
    machine_.setVector(0x21, routine("DOS services", [this](Machine&, Registers& r) { int21(r); }));
    machine_.setVector(0x22, routine("DOS program return", [](Machine& m, Registers&) {
                           m.fault("a program jumped to the terminate address");
                       }));
    machine_.setVector(0x23,
                       routine(
                           "DOS Ctrl-C",
                           [this](Machine&, Registers&) { terminate(0, TerminationType::CtrlC); },
                           Return::Iret));
    // Without a command processor to ask the user, a critical error fails the call.
    machine_.setVector(
        0x24, routine(
                  "DOS critical error", [](Machine&, Registers& r) { r.setAl(3); }, Return::Iret));
    // Ctrl-Break: the BIOS calls INT 1Bh; DOS acts on it at its next chance.
    machine_.setVector(0x1B,
                       routine(
                           "DOS Ctrl-Break", [this](Machine&, Registers&) { breakPending_ = true; },
                           Return::Iret));
    machine_.setVector(0x27, routine("DOS keep resident (old)", [this](Machine&, Registers& r) {
                           terminate(0, TerminationType::Resident,
                                     static_cast<std::uint16_t>((std::uint32_t{r.dx} + 15) / 16));
                       }));
    // Absolute disk read and write end with a far return: the caller's flags stay on its stack.
    machine_.setVector(0x25, routine(
                                 "DOS absolute disk read",
                                 [this](Machine&, Registers& r) { absoluteDisk(r); }, Return::Far));
    machine_.setVector(0x26, routine(
                                 "DOS absolute disk write",
                                 [this](Machine&, Registers& r) { absoluteDisk(r); }, Return::Far));
    machine_.setVector(0x28, Machine::kBareIret);
    machine_.setVector(0x29, routine(
                                 "DOS fast console output",
                                 [](Machine& m, Registers& r) {
                                     Registers v = r;
                                     v.setAh(0x0E);
                                     v.setBh(0);
                                     v.setBl(0x07);
                                     m.interrupt(0x10, v);
                                 },
                                 Return::Iret));
    // Drivers that were installed before DOS answer the multiplex functions DOS has not.
    const FarPtr drivers = machine_.vector(0x2F);
    machine_.setVector(0x2F, routine("DOS multiplex", [drivers](Machine& m, Registers& r) {
                           if (r.ax == 0x1680) {
                               // Release the time slice: the program has nothing to do.
                               m.idle(r, Wait{});
                               r.setAl(0);
                           } else if (!drivers.isNull()) {
                               m.jumpFar(drivers, r);
                           }
                       }));
}

void Dos::createRootProcess() {
    Memory& m = machine_.memory();
    // The root environment comes first, as the master environment does.
    std::string strings;
    for (const auto& e : config_.environment) {
        strings += e;
        strings.push_back('\0');
    }
    strings.push_back('\0');
    const auto envParagraphs =
        static_cast<std::uint16_t>(std::max<std::uint32_t>(paragraphsFor(strings.size()), 16));
    const auto env = std::get<std::uint16_t>(arena_.allocate(envParagraphs, Mcb::kDosOwner));
    m.fill(FarPtr{env, 0}.linear(), envParagraphs * 16u, 0);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        m.write8(FarPtr{env, 0}.linear() + static_cast<Linear>(i),
                 static_cast<std::uint8_t>(strings[i]));
    }

    rootPsp_ = std::get<std::uint16_t>(arena_.allocate(kRootParagraphs, Mcb::kDosOwner));
    Mcb(m, static_cast<std::uint16_t>(rootPsp_ - 1)).setOwner(rootPsp_);
    Mcb(m, static_cast<std::uint16_t>(rootPsp_ - 1)).setName("SYSTEM");
    Mcb(m, static_cast<std::uint16_t>(env - 1)).setOwner(rootPsp_);
    Psp root(m, rootPsp_);
    root.initialise(static_cast<std::uint16_t>(rootPsp_ + kRootParagraphs), rootPsp_, env,
                    static_cast<std::uint16_t>(config_.versionMinor << 8 | config_.versionMajor));
    root.setTerminateAddress(machine_.vector(0x22));
    root.setBreakAddress(machine_.vector(0x23));
    root.setCriticalErrorAddress(machine_.vector(0x24));

    // Handles 0 to 2 share the console; 3 is AUX, 4 is PRN.
    auto openDevice = [this](std::string_view name, int references) {
        const auto device = std::find_if(devices_.begin(), devices_.end(),
                                         [&](const auto& d) { return d->name() == name; });
        const auto number = *newFileNumber();
        OpenFile f;
        f.device = device->get();
        f.mode = 0x02;
        f.references = references;
        f.deviceInfo = (*device)->info();
        files_[number] = std::move(f);
        return number;
    };
    const auto con = openDevice("CON", 3);
    root.setHandle(0, con);
    root.setHandle(1, con);
    root.setHandle(2, con);
    root.setHandle(3, openDevice("AUX", 1));
    root.setHandle(4, openDevice("LPT1", 1));

    auto area = dataArea();
    area.setCurrentPsp(rootPsp_);
    area.setDta(FarPtr{rootPsp_, Psp::kCommandTail});
}

void Dos::addDevice(std::unique_ptr<CharacterDevice> device, FarPtr header) {
    if (!header.isNull()) {
        Memory& m = machine_.memory();
        DeviceHeader nul(m, listOfLists().nulDevice());
        DeviceHeader(m, header).setNext(nul.next());
        nul.setNext(header);
    }
    devices_.push_back(std::move(device));
}

std::filesystem::path Dos::printerDestination(int n) const {
    const std::string name = "LPT" + std::to_string(n);
    for (const auto& d : devices_) {
        if (d->name() == name) {
            if (const auto* printer = dynamic_cast<const PrinterDevice*>(d.get())) {
                return printer->destination();
            }
        }
    }
    return {};
}

void Dos::netWareShell(Registers& r) {
    if (netWare() == nullptr) {
        r.setAl(0);
        return;
    }
    Memory& m = machine_.memory();
    const NetWareShell& shell = *netWare();
    if (r.ah() == 0xEF) {
        if (r.al() != 0x01) {
            return;
        }
        // The drive flag table: 80h a local drive, 01h a drive mapped to the network.
        const FarPtr table{kSegment, kDriveFlagsOffset};
        for (std::uint16_t d = 0; d < 32; ++d) {
            std::uint8_t flags = 0;
            if (d < 26 &&
                shell.networkDrives.find(static_cast<char>('A' + d)) != std::string::npos) {
                flags = 0x01;
            } else if (d < 26 && drives_[d]) {
                flags = 0x80;
            }
            m.write8(table + d, flags);
        }
        r.es = table.segment;
        r.si = table.offset;
        return;
    }
    // E3h: a bindery request at DS:SI (its length, then the request), the reply at ES:DI.
    const std::uint8_t request = m.read8(r.dssi() + 2);
    if (request != 0x46) {
        r.setAl(0xFF);
        return;
    }
    // The access level and the object id (big-endian) of the user logged in; none: 0.
    m.write8(r.esdi() + 2, shell.loggedIn ? 0x33 : 0x00);
    m.write32(r.esdi() + 3, shell.loggedIn ? 0x01000000 : 0);
    r.setAl(0);
}

void Dos::setConsoleOutput(ConsoleOutput* output) {
    console_ = output != nullptr ? output : &hostConsole_;
}

HostDrive* Dos::drive(char letter) {
    const char d = upperCase(letter);
    if (d < 'A' || d > 'Z') {
        return nullptr;
    }
    return drives_[static_cast<std::size_t>(d - 'A')].get();
}

std::optional<std::filesystem::path> Dos::hostPath(std::string_view dosName) {
    const auto path = canonical(dosName);
    if (!std::holds_alternative<DosPath>(path)) {
        return std::nullopt;
    }
    const auto& p = std::get<DosPath>(path);
    HostDrive* d = drive(p.drive);
    if (d == nullptr) {
        return std::nullopt;
    }
    auto where = d->locate(p);
    if (!std::holds_alternative<HostDrive::Location>(where)) {
        return std::nullopt;
    }
    return std::get<HostDrive::Location>(where).host;
}

DosDateTime Dos::now() const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(machine_.clock().now()) + timeOffset_;
    const std::time_t t = static_cast<std::time_t>(bootSeconds_ + elapsed.count());
    std::tm fields{};
    gmtime_r(&t, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

void Dos::succeed(Registers& r) {
    r.setCarry(false);
}

void Dos::fail(Registers& r, DosError error) {
    r.ax = code(error);
    r.setCarry(true);
    auto area = dataArea();
    const ErrorDetails details = detailsOf(error);
    area.setExtendedError(code(error));
    area.setErrorClass(details.errorClass);
    area.setErrorAction(details.action);
    area.setErrorLocus(details.locus);
}

// --- console ---

void Dos::writeConsole(std::span<const std::uint8_t> bytes) {
    console_->write(machine_, bytes);
}

void Dos::echo(std::string_view text) {
    if (text == "\n") {
        text = "\r\n";
    }
    writeConsole(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::uint16_t Dos::waitForKey(Registers& r) {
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

std::uint8_t Dos::readCharacter(Registers& r, bool honourBreak) {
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
            if ((key >> 8) == 0) {
                continue;
            }
            pendingScanCode_ = static_cast<std::uint8_t>(key >> 8);
            return 0;
        }
        return ch;
    }
}

void Dos::checkBreak(Registers& r) {
    if (breakPending_) {
        breakPending_ = false;
        breakPressed(r);
    }
}

void Dos::checkConsoleCtrlC(Registers& r) {
    // Only a key in the BIOS's buffer is worth asking about: asking with none is a poll, which
    // gives time away.
    constexpr FarPtr kKeyBufferHead{0x0040, 0x001A};
    constexpr FarPtr kKeyBufferTail{0x0040, 0x001C};
    const Memory& m = machine_.memory();
    if (pendingScanCode_ || m.read16(kKeyBufferHead) == m.read16(kKeyBufferTail)) {
        return;
    }
    Registers poll = r;
    poll.setAh(0x01);
    machine_.interrupt(0x16, poll);
    if (!poll.zero() && poll.al() == 0x03) {
        Registers read = r;
        read.setAh(0x00);
        machine_.interrupt(0x16, read);
        breakPressed(r);
    }
}

void Dos::breakPressed(Registers& r) {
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
        terminate(0, TerminationType::CtrlC);
    }
}

std::string Dos::readConsoleLine(Registers& r, std::size_t max, std::string_view recall) {
    constexpr std::uint8_t kF1 = 0x3B;
    constexpr std::uint8_t kF3 = 0x3D;
    std::string line;
    while (true) {
        const std::uint8_t ch = readCharacter(r, true);
        if (ch == 0) {
            // An extended key. What is typed takes the place of the recalled line's characters,
            // so the copy goes on from the length of the line.
            const std::uint8_t scan = readCharacter(r, false);
            std::size_t copy = scan == kF1 ? 1 : scan == kF3 ? recall.size() : 0;
            for (; copy > 0 && line.size() < recall.size() && line.size() < max; --copy) {
                line.push_back(recall[line.size()]);
                echo(std::string_view(&line.back(), 1));
            }
            continue;
        }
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

Dos::OpenFile* Dos::redirectedInput() {
    // A critical error is answered at the console, whatever handle 0 is.
    if (dataArea().criticalError() != 0) {
        return nullptr;
    }
    OpenFile* f = fileOf(0);
    if (f == nullptr ||
        (f->device != nullptr && (f->deviceInfo & device_info::kConsoleInput) != 0)) {
        return nullptr;
    }
    return f;
}

std::optional<std::uint8_t> Dos::readInputByte(OpenFile& input) {
    std::uint8_t byte = 0;
    if (input.device != nullptr) {
        if (input.device->read(machine_, std::span(&byte, 1)) != 1) {
            return std::nullopt;
        }
        return byte;
    }
    // A file opened only for writing gives nothing to read.
    if (!canRead(input.mode) || ::pread(input.fd, &byte, 1, input.position) != 1) {
        return std::nullopt;
    }
    ++input.position;
    return byte;
}

std::string Dos::readInputLine(OpenFile& input, std::size_t max) {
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

void Dos::readLine(Registers& r, FarPtr buffer) {
    Memory& m = machine_.memory();
    const std::uint8_t size = m.read8(buffer);
    if (size == 0) {
        return;
    }
    // The caller may leave the line before in the buffer, its length in the second byte.
    const std::uint8_t before = m.read8(buffer + 1);
    std::string recall;
    for (std::uint16_t i = 0; before < size && i < before; ++i) {
        recall.push_back(static_cast<char>(m.read8(buffer + static_cast<std::uint16_t>(2 + i))));
    }
    OpenFile* input = redirectedInput();
    const std::string line =
        input != nullptr ? readInputLine(*input, size - 1u) : readConsoleLine(r, size - 1u, recall);
    for (std::size_t i = 0; i < line.size(); ++i) {
        m.write8(buffer + static_cast<std::uint16_t>(2 + i), static_cast<std::uint8_t>(line[i]));
    }
    m.write8(buffer + 1, static_cast<std::uint8_t>(line.size()));
    m.write8(buffer + static_cast<std::uint16_t>(2 + line.size()), '\r');
}

void Dos::consoleFunction(Registers& r) {
    Memory& m = machine_.memory();
    // With handle 0 redirected, the input functions read it; at its end they give Ctrl-Z, the
    // end-of-file character, and status says nothing is ready.
    if (OpenFile* input = redirectedInput()) {
        const std::uint8_t function = r.ah();
        if (function == 0x01 || function == 0x07 || function == 0x08 ||
            (function == 0x06 && r.dl() == 0xFF)) {
            const std::uint8_t ch = readInputByte(*input).value_or(kEndOfFileCharacter);
            if (function == 0x01) {
                writeConsole(std::span(&ch, 1));
            }
            r.setAl(ch);
            r.setZero(false);
            return;
        }
        if (function == 0x0B) {
            const bool ready =
                input->device != nullptr
                    ? input->device->inputReady(machine_)
                    : canRead(input->mode) && input->position < hostFileSize(input->fd);
            r.setAl(ready ? 0xFF : 0x00);
            return;
        }
    }
    switch (r.ah()) {
    case 0x01: {
        const std::uint8_t ch = readCharacter(r, true);
        if (ch != 0) {
            writeConsole(std::span(&ch, 1));
        }
        r.setAl(ch);
        break;
    }
    case 0x02: {
        const std::uint8_t ch = r.dl();
        writeConsole(std::span(&ch, 1));
        r.setAl(ch);
        break;
    }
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
            writeConsole(std::span(&ch, 1));
            r.setAl(ch);
        }
        break;
    case 0x07:
        r.setAl(readCharacter(r, false));
        break;
    case 0x08:
        r.setAl(readCharacter(r, true));
        break;
    case 0x09: {
        std::vector<std::uint8_t> text;
        for (std::uint16_t i = 0; i < 0xFFFF; ++i) {
            const auto c = m.read8(r.dsdx() + i);
            if (c == '$') {
                break;
            }
            text.push_back(c);
        }
        writeConsole(text);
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
            machine_.interrupt(0x16, poll);
        }
        r.setAl(pendingScanCode_ || !poll.zero() ? 0xFF : 0x00);
        break;
    }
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
            consoleFunction(r);
        } else {
            r.setAl(0);
        }
        break;
    }
    default:
        break;
    }
}

// --- the dispatcher ---

namespace {

using enum Dos::BreakCheck;

// Every function raises InDOS but those that only look at or change the current PSP: a resident
// program calls them while DOS is busy.
constexpr Dos::ServicePolicy kBusy{true, WhenChecking};
constexpr Dos::ServicePolicy kConsole{true, Always};
constexpr Dos::ServicePolicy kUnchecked{true, Never};
constexpr Dos::ServicePolicy kCurrentPsp{false, Never};

// The functions that return an address return it in ES:BX.
void pointEsBxAt(Registers& r, FarPtr at) {
    r.es = at.segment;
    r.bx = at.offset;
}

} // namespace

const Dos::Service& Dos::service(std::uint8_t function) {
    using R = Registers;
    static constexpr auto kServices = std::to_array<Service>({
        {0x00, [](Dos& d, R&) { d.terminate(0, TerminationType::Normal); }, kUnchecked},
        {0x01, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        {0x02, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        // Serial and printer characters are not DOS's here, but Ctrl-Break is checked as at
        // the console functions around them.
        {0x03, [](Dos& d, R& r) { d.fail(r, DosError::InvalidFunction); }, kConsole},
        {0x04, [](Dos& d, R& r) { d.fail(r, DosError::InvalidFunction); }, kConsole},
        {0x05, [](Dos& d, R& r) { d.fail(r, DosError::InvalidFunction); }, kConsole},
        // Direct console input and output, and raw input, leave Ctrl-Break to the program.
        {0x06, [](Dos& d, R& r) { d.consoleFunction(r); }, kUnchecked},
        {0x07, [](Dos& d, R& r) { d.consoleFunction(r); }, kUnchecked},
        {0x08, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        {0x09, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        {0x0A, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        {0x0B, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        {0x0C, [](Dos& d, R& r) { d.consoleFunction(r); }, kConsole},
        {0x0D, [](Dos&, R&) {}, kBusy}, // disk reset: nothing is buffered
        {0x0E, [](Dos& d, R& r) { d.selectDrive(r); }, kBusy},
        {0x19, [](Dos& d, R& r) { r.setAl(d.dataArea().currentDrive()); }, kBusy},
        {0x1A, [](Dos& d, R& r) { d.dataArea().setDta(r.dsdx()); }, kBusy},
        {0x25, [](Dos& d, R& r) { d.machine_.setVector(r.al(), r.dsdx()); }, kBusy},
        {0x29, [](Dos& d, R& r) { d.parseFileName(r); }, kBusy},
        {0x2A, [](Dos& d, R& r) { d.getDate(r); }, kBusy},
        {0x2B, [](Dos& d, R& r) { d.setDateOrTime(r); }, kBusy},
        {0x2C, [](Dos& d, R& r) { d.getTime(r); }, kBusy},
        {0x2D, [](Dos& d, R& r) { d.setDateOrTime(r); }, kBusy},
        {0x2F, [](Dos& d, R& r) { pointEsBxAt(r, d.dataArea().dta()); }, kBusy},
        {0x30, [](Dos& d, R& r) { d.version(r); }, kBusy},
        {0x31, [](Dos& d, R& r) { d.terminate(r.al(), TerminationType::Resident, r.dx); },
         kUnchecked},
        {0x32, [](Dos& d, R& r) { d.driveParameterBlock(r); }, kBusy},
        // Setting break checking is no reason to act on a Ctrl-Break.
        {0x33, [](Dos& d, R& r) { d.breakSetting(r); }, kUnchecked},
        {0x34, [](Dos& d, R& r) { pointEsBxAt(r, d.dataArea().inDosAddress()); }, kBusy},
        {0x35, [](Dos& d, R& r) { pointEsBxAt(r, d.machine_.vector(r.al())); }, kBusy},
        {0x36, [](Dos& d, R& r) { d.freeSpace(r); }, kBusy},
        {0x39, [](Dos& d, R& r) { d.makeDirectory(r); }, kBusy},
        {0x3A, [](Dos& d, R& r) { d.removeDirectory(r); }, kBusy},
        {0x3B, [](Dos& d, R& r) { d.changeDirectory(r); }, kBusy},
        {0x3C, [](Dos& d, R& r) { d.createFile(r, false); }, kBusy},
        {0x3D, [](Dos& d, R& r) { d.openFile(r); }, kBusy},
        {0x3E, [](Dos& d, R& r) { d.closeFile(r); }, kBusy},
        {0x3F, [](Dos& d, R& r) { d.readFile(r); }, kBusy},
        {0x40, [](Dos& d, R& r) { d.writeFile(r); }, kBusy},
        {0x41, [](Dos& d, R& r) { d.deleteFile(r); }, kBusy},
        {0x42, [](Dos& d, R& r) { d.seekFile(r); }, kBusy},
        {0x43, [](Dos& d, R& r) { d.fileAttributes(r); }, kBusy},
        {0x44, [](Dos& d, R& r) { d.ioctl(r); }, kBusy},
        {0x45, [](Dos& d, R& r) { d.duplicateHandle(r); }, kBusy},
        {0x46, [](Dos& d, R& r) { d.forceDuplicateHandle(r); }, kBusy},
        {0x47, [](Dos& d, R& r) { d.currentDirectory(r); }, kBusy},
        {0x48, [](Dos& d, R& r) { d.allocateMemory(r); }, kBusy},
        {0x49, [](Dos& d, R& r) { d.freeMemory(r); }, kBusy},
        {0x4A, [](Dos& d, R& r) { d.resizeMemory(r); }, kBusy},
        {0x4B, [](Dos& d, R& r) { d.exec(r); }, kBusy},
        {0x4C, [](Dos& d, R& r) { d.terminate(r.al(), TerminationType::Normal); }, kUnchecked},
        {0x4D, [](Dos& d, R& r) { d.returnCode(r); }, kBusy},
        {0x4E, [](Dos& d, R& r) { d.findFirst(r); }, kBusy},
        {0x4F, [](Dos& d, R& r) { d.findNext(r); }, kBusy},
        {0x50, [](Dos& d, R& r) { d.dataArea().setCurrentPsp(r.bx); }, kCurrentPsp},
        {0x51, [](Dos& d, R& r) { r.bx = d.currentPsp(); }, kCurrentPsp},
        {0x52, [](Dos& d, R& r) { pointEsBxAt(r, d.listOfLists().address()); }, kBusy},
        {0x54, [](Dos&, R& r) { r.setAl(0); }, kBusy}, // verify is off
        {0x56, [](Dos& d, R& r) { d.renameFile(r); }, kBusy},
        {0x57, [](Dos& d, R& r) { d.fileTime(r); }, kBusy},
        {0x59, [](Dos& d, R& r) { d.extendedError(r); }, kBusy},
        {0x5B, [](Dos& d, R& r) { d.createFile(r, true); }, kBusy},
        {0x60, [](Dos& d, R& r) { d.trueName(r); }, kBusy},
        {0x62, [](Dos& d, R& r) { r.bx = d.currentPsp(); }, kCurrentPsp},
        {0xE3, [](Dos& d, R& r) { d.netWareShell(r); }, kBusy},
        {0xEF, [](Dos& d, R& r) { d.netWareShell(r); }, kBusy},
    });
    static_assert(std::adjacent_find(kServices.begin(), kServices.end(),
                                     [](const Service& a, const Service& b) {
                                         return a.function >= b.function;
                                     }) == kServices.end(),
                  "one entry per function, in order");
    // Beyond its last function (6Ch) DOS only clears AL: another program may answer these.
    static constexpr Service kUnknown{0,
                                      [](Dos& d, R& r) {
                                          if (r.ah() > 0x6C) {
                                              r.setAl(0);
                                          } else {
                                              d.fail(r, DosError::InvalidFunction);
                                          }
                                      },
                                      kBusy};
    const auto* found =
        std::lower_bound(kServices.begin(), kServices.end(), function,
                         [](const Service& s, std::uint8_t f) { return s.function < f; });
    return found != kServices.end() && found->function == function ? *found : kUnknown;
}

Dos::ServicePolicy Dos::policy(std::uint8_t function) {
    return service(function).policy;
}

void Dos::int21(Registers& r) {
    const Service& called = service(r.ah());
    if (!called.policy.raisesInDos) {
        called.handler(*this, r);
        return;
    }
    InDosHold busy(*this, 1);
    Psp(machine_.memory(), currentPsp()).setStackAtCall(r.sssp());
    r.setInterruptsEnabled(true);
    if (called.policy.breakCheck == Always ||
        (called.policy.breakCheck == WhenChecking && dataArea().breakChecking())) {
        checkBreak(r);
    }
    called.handler(*this, r);
}

void Dos::selectDrive(Registers& r) {
    const std::uint8_t d = r.dl();
    if (d < 26 && drives_[d]) {
        dataArea().setCurrentDrive(d);
    }
    r.setAl(listOfLists().lastDrive());
}

void Dos::getDate(Registers& r) {
    const DosDateTime t = now();
    std::tm fields{};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    timegm(&fields);
    r.setAl(static_cast<std::uint8_t>(fields.tm_wday));
    r.cx = static_cast<std::uint16_t>(t.year);
    r.setDh(static_cast<std::uint8_t>(t.month));
    r.setDl(static_cast<std::uint8_t>(t.day));
}

void Dos::setDateOrTime(Registers& r) {
    const bool date = r.ah() == 0x2B;
    DosDateTime t = now();
    if (date) {
        t.year = r.cx;
        t.month = r.dh();
        t.day = r.dl();
    } else {
        t.hour = r.ch();
        t.minute = r.cl();
        t.second = r.dh();
    }
    const bool valid = date ? (t.year >= 1980 && t.year <= 2099 && t.month >= 1 && t.month <= 12 &&
                               t.day >= 1 && t.day <= 31)
                            : (t.hour < 24 && t.minute < 60 && t.second < 60 && r.dl() < 100);
    if (!valid) {
        r.setAl(0xFF);
        return;
    }
    timeOffset_ += std::chrono::seconds(secondsOf(t) - secondsOf(now()));
    r.setAl(0);
}

void Dos::getTime(Registers& r) {
    const DosDateTime t = now();
    const auto nanos = machine_.clock().now().count() % 1'000'000'000;
    r.setCh(static_cast<std::uint8_t>(t.hour));
    r.setCl(static_cast<std::uint8_t>(t.minute));
    r.setDh(static_cast<std::uint8_t>(t.second));
    r.setDl(static_cast<std::uint8_t>(nanos / 10'000'000));
}

void Dos::version(Registers& r) {
    const bool ownVersion = r.al() != 0x01;
    r.setAl(config_.versionMajor);
    r.setAh(config_.versionMinor);
    r.setBh(ownVersion ? 0xFF : 0x00); // OEM number, or DOS not in the HMA
    r.setBl(0);
    r.cx = 0;
}

void Dos::breakSetting(Registers& r) {
    auto area = dataArea();
    switch (r.al()) {
    case 0x00:
        r.setDl(area.breakChecking() ? 1 : 0);
        break;
    case 0x01:
        area.setBreakChecking(r.dl() != 0);
        break;
    case 0x02: {
        const bool previous = area.breakChecking();
        area.setBreakChecking(r.dl() != 0);
        r.setDl(previous ? 1 : 0);
        break;
    }
    case 0x05:
        r.setDl(3); // started from C:
        break;
    case 0x06:
        r.setBl(config_.versionMajor);
        r.setBh(config_.versionMinor);
        r.dx = 0;
        break;
    default:
        r.setAl(0xFF);
        break;
    }
}

void Dos::returnCode(Registers& r) {
    auto area = dataArea();
    r.ax = area.returnCode();
    area.setReturnCode(0);
    succeed(r);
}

void Dos::extendedError(Registers& r) {
    auto area = dataArea();
    r.ax = area.extendedError();
    r.setBh(area.errorClass());
    r.setBl(area.errorAction());
    r.setCh(area.errorLocus());
}

} // namespace platform::dos
