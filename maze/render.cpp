#include "maze/render.h"
namespace maze { void RendererSetUp() {} }
