// The program's own modules, started in their order and closed in the reverse order; both
// programs' main blocks hold one for their whole run.
#pragma once

class ProgramModules final {
public:
    // Needs the application object: start-up may already show a message.
    ProgramModules();
    ~ProgramModules();
    ProgramModules(const ProgramModules &) = delete;
    ProgramModules &operator=(const ProgramModules &) = delete;
};

// Message boxes for the model's messages and questions (before any module starts).
void InstallUserPrompts();
