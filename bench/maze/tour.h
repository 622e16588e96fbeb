// What the maze renderer's benchmarks share: the length of their tour.
#pragma once

#include "tools/mazeview/view_session.h"

namespace mazebench {

constexpr int kTourViews = 100;

}  // namespace mazebench
