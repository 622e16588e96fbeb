#include "maze/program_state.h"
namespace maze { void ProgramStateSetUp() {} }
