#include "maze/world.h"
namespace maze { void MapGridSetUp() {} }
