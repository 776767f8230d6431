#pragma once

#include "command.h"

#include <span>

// The Chinese help of piaoju-admin: the whole list, and one command's.
void printHelp(std::span<const AdminCommand> commands, QTextStream& out);
void printCommandHelp(const AdminCommand& command, QTextStream& out);
