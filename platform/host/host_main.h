// The host commands: each starts the emulated PC and runs one program file
// under the chosen front end; its exit code becomes the command's.
#pragma once

namespace pc {

// `program_file`: the program file the command runs (e.g. "NOVAPEEK.EXE"),
// or nullptr for the generic command, which takes it as its first argument.
int HostMain(int argc, char** argv, const char* program_file);

}  // namespace pc
