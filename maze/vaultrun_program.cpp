// VAULTRUN.EXE: the 3-D maze walker. Its units start in their fixed order
// before the main block runs.
#include "maze/keyboard.h"
#include "maze/program_state.h"
#include "maze/render.h"
#include "maze/text_windows.h"
#include "maze/vaultrun.h"
#include "maze/world.h"
#include "platform/runtime/runtime.h"

PC_PROGRAM(0x1000, maze::VaultrunMain, maze::ProgramStateSetUp,
           maze::RendererSetUp, maze::MapGridSetUp, maze::TextWindowSetUp,
           maze::KeyboardSetUp)
