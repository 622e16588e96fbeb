// DOS file names in their directory-entry form: an 8-character base name and
// a 3-character extension, upper case, blank-padded. Lookups, listings and
// wildcard matching all compare names in this form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::dosname {

using EntryName = std::array<char, 11>;

// A character DOS accepts in a file name (after upper-casing).
bool IsNameChar(unsigned char c);

// A name component as a program passes it to DOS: upper-cased, the base
// name cut to 8 and the extension to 3 characters as DOS does. "." and ".."
// stay themselves. Empty, wildcards, bad characters or two dots: nullopt.
std::optional<EntryName> FromComponent(std::string_view component);

// A search pattern: like FromComponent, but "*" fills the rest of its part
// with "?" and "?" is kept. "*" alone matches names without an extension,
// "*.*" every name.
std::optional<EntryName> FromPattern(std::string_view pattern);

// A host file name that is a valid 8.3 name as it stands (no cutting), in
// entry form; long names, several dots and bad characters give nullopt.
std::optional<EntryName> FromHostName(std::string_view host_name);

// "?" in the pattern matches any character, blanks included.
bool Matches(const EntryName& pattern, const EntryName& name);

// "BASE.EXT" (or "BASE" without an extension), as listings give names.
std::string ToText(const EntryName& name);

// The character devices DOS knows by name in every directory, with any
// extension: CON (the console), NUL, CLOCK$ (the clock record). PRN, AUX,
// LPT1-LPT3 and COM1-COM4 have nothing attached on this machine and behave
// as NUL.
enum class Device { kConsole, kNull, kClock };
std::optional<Device> DeviceNamed(const EntryName& name);

}  // namespace pc::dosname
