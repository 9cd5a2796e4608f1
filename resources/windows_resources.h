#pragma once
// The Windows programs' resources made from the same data as the Linux ones: the options
// dialog as a resource script for windres, and the program icon as an .ico file. The
// files in resources/windows/ are their output, kept in step by a test.

#include <cstdint>
#include <string>
#include <vector>

#include "resources/dialog_templates.h"

// The resource script (DIALOGEX) of one dialog template, in windres's syntax.
std::string DialogResourceScript(const DialogTemplate& dialog);
// An .ico file holding the program icon: one 32-bit image of kProgramIconSize pixels a side.
std::vector<uint8_t> ProgramIconFile();
