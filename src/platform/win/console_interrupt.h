#pragma once

// Ctrl+C for a child started without a visible console, without Qt. Windows PowerShell's console
// host stops the running pipeline on CTRL_C_EVENT (its `finally` blocks run); Ctrl+Break would
// enter the debugger in an interactive shell, so only Ctrl+C is sent.
namespace wincore {

// The creation flags of a child that can be sent Ctrl+C: a console of its own (hidden through the
// startup information's SW_HIDE), since the event goes to every process attached to one console.
unsigned long interruptibleCreationFlags();

// Raises CTRL_C_EVENT in the console of the process: leaves this process's own console, if any,
// attaches to the child's just long enough to raise the event there while ignoring it itself, and
// goes back. False when the child's console could not be reached or the event not raised.
bool interruptConsoleProcess(unsigned long processId);

} // namespace wincore
