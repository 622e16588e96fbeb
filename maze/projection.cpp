#include "maze/projection.h"
