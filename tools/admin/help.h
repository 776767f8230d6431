#pragma once

#include "command.h"

#include <span>

// The Chinese help of piaoju-admin: the whole list, and one command's.
void printHelp(std::span<const AdminCommand> commands, QTextStream& out);
void printCommandHelp(const AdminCommand& command, QTextStream& out);

// What a wrong command line is answered with: every command's usage line, or one command's.
void printUsage(std::span<const AdminCommand> commands, QTextStream& err);
void printCommandUsage(const AdminCommand& command, QTextStream& err);
