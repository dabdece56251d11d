#pragma once
// The BIOS of the machine: it fills the BIOS data area and the interrupt vectors and owns the
// devices it drives (timer and speaker, keyboard, video). Constructing it boots the machine's
// BIOS; it must outlive every use of the machine.
//
// Vectors: 08h timer, 09h keyboard, 0Ah-0Fh the other hardware interrupts (end of interrupt,
// nothing else), 10h video, 11h equipment, 12h memory size, 13h disk (disk_services.h), 14h
// serial ports (serial_services.h), 15h system services (4Fh keyboard intercept, 86h wait), 16h
// keyboard, 17h printers (printer_services.h), 1Ah time of day. The other BIOS interrupts
// (00h-07h, 18h, 19h, 1Bh, 1Ch, 4Ah, 70h-77h) point at a bare IRET until something takes them
// over. The POST finds the serial and parallel ports whose chips answer at the usual addresses
// (platform/drivers/serial.h): the devices must be on the machine before the BIOS.

#include "platform/bios/graphics_screen.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/keyboard_services.h"
#include "platform/bios/text_screen.h"
#include "platform/bios/timer.h"
#include "platform/bios/video.h"
#include "platform/machine/machine.h"

namespace platform::bios {

class Bios {
  public:
    explicit Bios(Machine& machine);
    Bios(const Bios&) = delete;
    Bios& operator=(const Bios&) = delete;

    Keyboard& keyboard() { return keyboard_; }
    KeyboardServices& keyboardServices() { return keyboardServices_; }
    Timer& timer() { return timer_; }
    Video& video() { return video_; }
    const Video& video() const { return video_; }
    TextScreen screen() const { return TextScreen(machine_, video_); }
    GraphicsScreen graphicsScreen() const { return GraphicsScreen(machine_, video_); }

  private:
    void systemServices(Registers& r);

    Machine& machine_;
    Timer timer_;
    Keyboard keyboard_;
    KeyboardServices keyboardServices_;
    Video video_;
};

} // namespace platform::bios
