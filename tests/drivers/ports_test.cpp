// The serial and parallel ports, the BIOS services that drive them, and the disk services.

#include <gtest/gtest.h>

#include "platform/bios/data_area.h"
#include "tests/bios/bios_test_support.h"

namespace platform::drivers {
namespace {

using platform::testing::call;
using platform::testing::programRegisters;

// Each mask bit selects an adapter. Serial bits 0-3 pick 3F8h, 2F8h, 3E8h and 2E8h; parallel bits
// 0-2 pick 378h, 278h and 3BCh, as the cases show.
MachineConfig ports(std::uint8_t serial, std::uint8_t parallel) {
    MachineConfig c;
    c.serialPorts = serial;
    c.parallelPorts = parallel;
    return c;
}

TEST(PortsFoundByTheBios, BaseAddressesAndEquipmentWord) {
    struct Case {
        const char* name;
        std::uint8_t serial, parallel;
        std::array<std::uint16_t, 4> com;
        std::array<std::uint16_t, 3> lpt;
        std::uint16_t equipment; // serial and printer bits only
    };
    // Present ports fill the data-area slots in order without gaps, so serial 0101b gives COM1
    // 3F8h and COM2 3E8h.
    const Case cases[] = {
        {"the defaults: COM1 and LPT1", 0b0001, 0b001, {0x3F8, 0, 0, 0}, {0x378, 0, 0}, 0x4200},
        {"none", 0, 0, {0, 0, 0, 0}, {0, 0, 0}, 0x0000},
        {"the first and third UART are COM1 and COM2",
         0b0101,
         0b110,
         {0x3F8, 0x3E8, 0, 0},
         {0x278, 0x3BC, 0},
         0x8400},
        {"all", 0b1111, 0b111, {0x3F8, 0x2F8, 0x3E8, 0x2E8}, {0x378, 0x278, 0x3BC}, 0xC800},
    };
    for (const auto& c : cases) {
        PcHardware pc(ports(c.serial, c.parallel));
        const bios::BiosDataReader bda(pc.machine().memory());
        for (std::uint16_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bda.get(bios::bda::serialBase[i]), c.com[i]) << c.name << " COM" << i + 1;
        }
        for (std::uint16_t i = 0; i < 3; ++i) {
            EXPECT_EQ(bda.get(bios::bda::printerBase[i]), c.lpt[i]) << c.name << " LPT" << i + 1;
        }
        // 0xCE00 keeps the serial count in bits 9-11 and the printer count in bits 14-15. Two of
        // each give 2 << 9 | 2 << 14 = 8400h.
        EXPECT_EQ(bda.get(bios::bda::equipment) & 0xCE00, c.equipment) << c.name;
        // INT 11h returns the equipment word in AX, and it must match the data area.
        EXPECT_EQ(call(pc.machine(), 0x11, 0).ax & 0xCE00, c.equipment) << c.name;
    }
}

class Uart : public ::testing::Test {
  protected:
    Machine& m() { return pc.machine(); }
    std::uint8_t in(std::uint16_t offset) { return m().ports().in8(base + offset); }
    void out(std::uint16_t offset, std::uint8_t v) { m().ports().out8(base + offset, v); }
    Registers int14(std::uint16_t ax, std::uint16_t port = 0) {
        Registers r = programRegisters();
        r.dx = port;
        return call(m(), 0x14, ax, r);
    }

    PcHardware pc{ports(0b0001, 0b001)};
    // Bound after pc because members initialise in declaration order. Declaring it above pc would
    // take a port from an unbuilt machine.
    SerialPort& com1 = *pc.serialPort(0);
    const std::uint16_t base = 0x3F8;
};

TEST_F(Uart, RegistersKeepWhatIsWritten) {
    out(1, 0x05);
    EXPECT_EQ(in(1), 0x05) << "interrupt enable";
    out(7, 0x5A);
    EXPECT_EQ(in(7), 0x5A) << "scratch";
    // With the divisor latch open, base + 0 and + 1 are the divisor; the enable register stays.
    out(3, 0x83);
    out(0, 0x0C);
    out(1, 0x00);
    EXPECT_EQ(in(0), 0x0C);
    EXPECT_EQ(in(1), 0x00);
    out(3, 0x03);
    EXPECT_EQ(in(1), 0x05);
    // Line status bits 5 and 6 report the holding register and the transmitter as empty.
    EXPECT_EQ(in(5) & 0x60, 0x60) << "the transmitter is empty";
}

TEST_F(Uart, QuietingAsAResidentProgramDoesIt) {
    // Interrupts on, a byte arrived: the line would interrupt.
    out(4, 0x08);
    out(1, 0x01);
    com1.receive('x');
    EXPECT_TRUE(m().pic().pending(4));
    const std::uint8_t saved = in(1);
    out(1, 0x00);
    // Reading the receive buffer, identification, line status and modem status clears each pending
    // source, leaving identification 01h.
    in(0);
    in(2);
    in(5);
    in(6);
    EXPECT_EQ(in(2), 0x01) << "nothing pending";
    out(1, saved);
    EXPECT_EQ(in(1), 0x01);
}

TEST_F(Uart, InterruptsReachTheControllerOnlyWithOut2) {
    out(1, 0x02); // transmitter empty
    EXPECT_FALSE(m().pic().pending(4));
    EXPECT_EQ(in(2), 0x02) << "pending in the UART itself";
    EXPECT_EQ(in(2), 0x01) << "reading the identification acknowledges it";
    out(4, 0x08);
    out(0, 'a');
    EXPECT_TRUE(m().pic().pending(4));
}

TEST_F(Uart, BiosServicesWithNothingAttachedTimeOut) {
    // AL E3h: bits 7-5 select 9600 baud, bits 4-3 no parity, bit 2 one stop bit, bits 1-0 eight
    // data bits. AH comes back as line status.
    const Registers init = int14(0x00E3); // 9600 baud, no parity, one stop bit, 8 bits
    EXPECT_EQ(init.ah() & 0x60, 0x60);
    out(3, 0x83);
    // 115200 / 9600 = 12.
    EXPECT_EQ(in(0), 12) << "the divisor of 9600 baud";
    out(3, 0x03);
    // Bit 7 of AH is the time-out flag.
    EXPECT_EQ(int14(0x0141).ah() & 0x80, 0x80) << "no DSR and CTS: sending times out";
    EXPECT_TRUE(com1.sent().empty());
    EXPECT_EQ(int14(0x0200).ah() & 0x80, 0x80) << "nothing to receive";
    // An absent port returns AH exactly 80h, with no line status bits.
    EXPECT_EQ(int14(0x0300, 3).ah(), 0x80) << "COM4 is not there";
}

TEST_F(Uart, BiosServicesSendAndReceive) {
    // Modem status bits 5 and 4 are DSR and CTS.
    com1.setModemLines(0x30); // DSR and CTS
    const Registers sent = int14(0x0141);
    EXPECT_EQ(sent.ah() & 0x80, 0);
    ASSERT_EQ(com1.sent().size(), 1u);
    EXPECT_EQ(com1.sent().front(), 0x41);
    com1.receive('z');
    const Registers got = int14(0x0200);
    EXPECT_EQ(got.ah() & 0x80, 0);
    EXPECT_EQ(got.al(), 'z');
    // In loopback the UART hears itself.
    out(4, 0x10 | 0x03);
    EXPECT_EQ(in(6) & 0x30, 0x30);
    out(0, 'q');
    EXPECT_EQ(in(5) & 0x01, 0x01);
    EXPECT_EQ(in(0), 'q');
}

TEST(PrinterServices, PrintStatusAndAbsentPrinters) {
    PcHardware pc(ports(0, 0b001));
    std::string printed;
    pc.parallelPort(0)->setOutput([&](std::uint8_t b) { printed.push_back(static_cast<char>(b)); });
    Registers r = programRegisters();
    r.dx = 0;
    // Status 90h is bit 7 not busy plus bit 4 selected. Function 01h initialises, 00h prints AL,
    // 02h reads status.
    EXPECT_EQ(call(pc.machine(), 0x17, 0x0100, r).ah(), 0x90) << "initialised: not busy, selected";
    EXPECT_EQ(call(pc.machine(), 0x17, 0x0048, r).ah(), 0x90);
    EXPECT_EQ(call(pc.machine(), 0x17, 0x0069, r).ah(), 0x90);
    EXPECT_EQ(call(pc.machine(), 0x17, 0x0200, r).ah(), 0x90);
    EXPECT_EQ(printed, "Hi");
    r.dx = 1;
    // An absent printer reports only the time-out bit and prints nothing.
    EXPECT_EQ(call(pc.machine(), 0x17, 0x0048, r).ah(), 0x01) << "LPT2 is not there";
    EXPECT_EQ(printed, "Hi");
}

TEST(DiskServices, NoDriveIsABiosDisk) {
    PcHardware pc;
    struct Case {
        const char* name;
        std::uint16_t ax;
        std::uint8_t drive;
        bool carry;
        std::uint8_t ah;
    };
    const Case cases[] = {
        {"reset", 0x0000, 0x00, false, 0x00},
        {"read a diskette sector", 0x0201, 0x00, true, 0x80},
        {"status of that read", 0x0100, 0x00, true, 0x80},
        {"read a fixed disk sector", 0x0201, 0x80, true, 0x01},
        {"write a fixed disk sector", 0x0301, 0x80, true, 0x01},
        {"drive parameters", 0x0800, 0x80, true, 0x01},
        {"drive type", 0x1500, 0x80, false, 0x00},
        {"reset clears the status", 0x0000, 0x00, false, 0x00},
        {"status after the reset", 0x0100, 0x00, false, 0x00},
    };
    // All cases share one pc and run in order. The status function reports the previous call's
    // error, and only the later reset clears it.
    for (const auto& c : cases) {
        Registers r = programRegisters();
        r.dx = c.drive;
        // CX=0001h asks for cylinder 0, sector 1.
        r.cx = 0x0001;
        const Registers out = call(pc.machine(), 0x13, c.ax, r);
        EXPECT_EQ(out.carry(), c.carry) << c.name;
        EXPECT_EQ(out.ah(), c.ah) << c.name;
    }
    EXPECT_EQ(bios::BiosDataReader(pc.machine().memory()).get(bios::bda::fixedDisks), 0);
}

} // namespace
} // namespace platform::drivers
