/*
 * Points the program's executable path into a temporary folder for the object's lifetime, then
 * clears the override.
 */
#include "support/temp_program.h"

#include "platform/program_folder.h"

TempProgram::TempProgram(const QString& executableName)
    : executable_(dir_.filePath(executableName)) {
    platform::overrideExecutablePath(executable_);
}

TempProgram::~TempProgram() {
    platform::overrideExecutablePath({});
}
