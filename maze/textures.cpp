#include "maze/textures.h"
