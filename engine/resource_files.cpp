/*
 * Opens data files by resolved path and merges two error sources into one test; ReadFailed leaves
 * DataFileStatus for the caller to reset.
 */
#include "engine/resource_files.h"

#include <string>

#include "engine/datapath.h"
#include "platform/runtime/runtime.h"

namespace engine {

void OpenResolved(DataFile& df, std::string_view name) {
  std::string found = ResolveDataPath(name);
  AssignDataFile(df, found.empty() ? name : std::string_view(found));
  OpenDataFile(df);
}

bool ReadFailed() {
  bool io_error = rt::IOResult() != 0;  // always read: reading clears it
  return io_error || DataFileStatus != 0;
}

}  // namespace engine
