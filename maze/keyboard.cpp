#include "maze/keyboard.h"
namespace maze { void KeyboardSetUp() {} }
