#include "maze/video.h"
