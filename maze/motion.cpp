#include "maze/motion.h"
