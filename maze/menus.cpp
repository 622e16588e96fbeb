#include "maze/menus.h"
