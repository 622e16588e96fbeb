// The loaders' common way into a data file: the name is completed by the
// data path search and the file opened through a DataFile record. Internal
// to the palette and font loaders.
#pragma once

#include <string_view>

#include "engine/datafile.h"

namespace engine {

// Resolves `name` (keeping it as given when nothing is found), binds and
// opens it. The caller tests ReadFailed() afterwards.
void OpenResolved(DataFile& df, std::string_view name);

// True when the run time holds an I/O error (which this clears) or the
// reader's status is not 0.
bool ReadFailed();

}  // namespace engine
