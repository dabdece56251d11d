/*
 * Fails a DOS call: carry set, AX holds the error code, and the extended error is stored with its
 * class, action and locus.
 */
#include "platform/dos/part.h"

namespace platform::dos {

void DosPart::fail(Registers& r, DosError error) {
    r.ax = code(error);
    r.setCarry(true);
    auto area = dataArea();
    const ErrorDetails details = detailsOf(error);
    area.setExtendedError(code(error));
    area.setErrorClass(details.errorClass);
    area.setErrorAction(details.action);
    area.setErrorLocus(details.locus);
}

} // namespace platform::dos
