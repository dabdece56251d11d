#pragma once
// Test Compile: the compile window, into which the robot compiler writes what it reads and the
// errors it finds, around one compile of the current robot.

namespace shell {

struct Shell;

// Compiles `CurrentFile` and leaves the first error in errorNumber, errorLine and errorColumn
// (-1, 1, 1 when there is none). "Compiled successfully -- No errors!" is shown only for a
// compile that ran to its end without an error. Waits for a key before the window goes.
void TestCompile(Shell& shell);

} // namespace shell
