// A program run through runInTerminal, as the tool set's programs are: it prints its arguments
// as lines on standard output and ends with the exit code its first argument names, or, with
// "fault", jumps to bytes that are not code.

#include <string>
#include <vector>

#include "platform/host/terminal_run.h"

int main(int argc, char** argv) {
    using namespace platform;
    host::DosComputerConfig config;
    config.dos.drives.front().root = std::filesystem::temp_directory_path();
    host::DosComputer computer(config);
    computer.programs().add("DEMO.EXE", {[](dos::Process& p) {
                                const auto arguments = p.arguments();
                                if (!arguments.empty() && arguments[0] == "fault") {
                                    Registers r = p.registers();
                                    p.machine().setVector(0x60, FarPtr{0x9000, 0});
                                    p.machine().interrupt(0x60, r);
                                }
                                std::string text;
                                for (const auto& a : arguments) {
                                    text += a + "\r\n";
                                }
                                const FarPtr at{p.imageSegment(), 0};
                                dos::writeAsciiz(p.machine().memory(), at, text);
                                Registers r = p.registers();
                                r.ax = 0x4000;
                                r.bx = 1;
                                r.cx = static_cast<std::uint16_t>(text.size());
                                r.ds = at.segment;
                                r.dx = at.offset;
                                p.machine().interrupt(0x21, r);
                                return arguments.empty() ? 0 : std::atoi(arguments[0].c_str());
                            }});
    return host::runInTerminal(computer, "DEMO.EXE", {argv + 1, argv + argc});
}
