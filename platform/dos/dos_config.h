// What the DOS of the machine is set up with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pc {

struct DosDate {
  uint16_t year = 1994;
  uint8_t month = 6, day = 1;
};

struct DosTime {
  uint8_t hour = 12, minute = 0, second = 0, hundredths = 0;
};

struct DosConfig {
  // Conventional memory in KiB (at most 640); DOS keeps everything below
  // segment 0120h, programs get the rest.
  uint16_t conventional_kib = 640;
  // Host directory that is drive C: (its root "\", and the current
  // directory at start-up); DOS reaches nothing outside it. Empty: the host
  // process's working directory.
  std::string start_directory;
  // With a virtual (headless) clock the time of day and the date run from
  // these, plus machine time, so that runs repeat exactly.
  DosDate start_date;
  DosTime start_time;
  // Receives the console output (handles 1 and 2, functions 02h and 09h)
  // instead of the host's standard output when set.
  std::function<void(std::string_view)> output;
};

}  // namespace pc
