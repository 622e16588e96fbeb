// One host command: DOSPC_COMMAND_PROGRAM names the program file it runs;
// without it the command is the generic one.
#include "platform/host/host_main.h"

int main(int argc, char** argv) {
#ifdef DOSPC_COMMAND_PROGRAM
  return pc::HostMain(argc, argv, DOSPC_COMMAND_PROGRAM);
#else
  return pc::HostMain(argc, argv, nullptr);
#endif
}
