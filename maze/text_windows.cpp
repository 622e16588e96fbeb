#include "maze/text_windows.h"
namespace maze { void TextWindowSetUp() {} }
