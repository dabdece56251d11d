#pragma once
// The kernel's interrupt handlers and the pop-up dispatch: when a pop-up may start, and the
// switch of the machine's context into the pop-up and back (RunPopUp). Each routine here is the
// native code behind a stub in the kernel segment; it finds KernelData through r.cs.

#include "popup/kernel/kernel.h"

namespace popup::kernel {

// Far routines.
void KernelInit(Machine& machine, Registers& r);
void KernelEntry(Machine& machine, Registers& r); // one word argument, removed by the callee
void PopUpNow(Machine& machine, Registers& r);

// Interrupt handlers.
void TimerHandler(Machine& machine, Registers& r);            // INT 08h
void KeyboardHandler(Machine& machine, Registers& r);         // INT 09h
void KeyboardServicesHandler(Machine& machine, Registers& r); // INT 16h
void DosIdleHandler(Machine& machine, Registers& r);          // INT 28h
void Int21Filter(Machine& machine, Registers& r);
void CriticalErrorHandler(Machine& machine, Registers& r);
// The wrappers that mark INT 05h, 10h, 13h, 14h, 17h, 25h and 26h busy while they are served.
void PassThrough(Machine& machine, Registers& r, int handlerIndex);

// Whether the NetWare shell reports a logged-in connection (bindery access level request).
bool NetWareLoggedIn(Kernel& k, const Client& dos);

// Runs the selected pop-up (RequestedPopup) from start to end. True when it released the
// resident copy: its memory is gone and nothing of the kernel may be touched any more.
bool RunPopUp(Kernel& k, Registers& interrupted);

} // namespace popup::kernel
