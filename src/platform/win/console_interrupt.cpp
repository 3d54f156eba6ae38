#include "console_interrupt.h"

#include <windows.h>

namespace wincore {

unsigned long interruptibleCreationFlags()
{
    return CREATE_NEW_CONSOLE;
}

bool interruptConsoleProcess(unsigned long processId)
{
    // A console program (or one started from a console) has a console of its own; a process can be
    // attached to one console only.
    const bool hadConsole = GetConsoleWindow() != nullptr;
    FreeConsole();
    if (!AttachConsole(static_cast<DWORD>(processId))) {
        if (hadConsole)
            AttachConsole(ATTACH_PARENT_PROCESS);
        return false;
    }
    // The event reaches every process of the console, this one too while attached.
    SetConsoleCtrlHandler(nullptr, TRUE);
    const BOOL raised = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    // Detached, so the event can no longer reach this process; later children must not inherit the
    // ignoring either.
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (hadConsole)
        AttachConsole(ATTACH_PARENT_PROCESS);
    return raised != FALSE;
}

} // namespace wincore
