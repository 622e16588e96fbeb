/*
 * Converts names between text and blank-padded 11-character entries, compares entries with
 * patterns, and recognises device names. The three From functions all go through Convert, which
 * splits at the first dot and fills the base and extension fields separately. They differ only in
 * two flags: whether wildcards count and whether an overlong part is cut or refused.
 */
#include "platform/dos/dos_names.h"

#include <cctype>
#include <cstring>

namespace pc::dosname {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

// toupper is undefined for negative values other than EOF, which a plain char from 80h up can be,
// hence the inner cast.
unsigned char Upper(char c) {
  return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
}

EntryName Blank() {
  EntryName name;
  name.fill(' ');
  return name;
}

// Handled ahead of the general rules, which would refuse these for their empty base. ".." becomes
// two dots and nine blanks.
std::optional<EntryName> DotEntry(std::string_view text) {
  if (text != "." && text != "..") return std::nullopt;
  EntryName name = Blank();
  std::memcpy(name.data(), text.data(), text.size());
  return name;
}

// Fills `field` (base or extension) from `part`; `wildcards` turns "*" into
// "?" up to the end of the field and keeps "?". With `cut`, characters beyond
// the field are dropped, otherwise they make the name invalid.
bool FillField(std::string_view part, char* field, size_t length,
               bool wildcards, bool cut) {
  // "LONGFILENAME" has 12 characters: with `cut` the base becomes "LONGFILE", without it the whole
  // name is refused.
  if (!cut && part.size() > length) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    unsigned char c = Upper(part[i]);
    if (wildcards && c == '*') {
      for (size_t j = i; j < length; ++j) field[j] = '?';
      return true;
    }
    bool allowed = IsNameChar(c) || (wildcards && c == '?');
    if (!allowed) return false;
    // Characters past the field are dropped only after the check above, so a bad one there still
    // makes the name invalid.
    if (i < length) field[i] = static_cast<char>(c);
  }
  return true;
}

std::optional<EntryName> Convert(std::string_view text, bool wildcards,
                                 bool cut) {
  if (auto dots = DotEntry(text)) return dots;
  size_t dot = text.find('.');
  std::string_view base = text.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // Refuses ".PROFILE" for its empty base and "A.B.C" for its second dot.
  if (base.empty() || extension.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  if (!cut && dot != std::string_view::npos && extension.empty()) {
    return std::nullopt;  // a host name ending in a dot has no DOS form
  }
  EntryName name = Blank();
  if (!FillField(base, name.data(), kBaseLength, wildcards, cut) ||
      !FillField(extension, name.data() + kBaseLength, kExtensionLength,
                 wildcards, cut)) {
    return std::nullopt;
  }
  return name;
}

}  // namespace

bool IsNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if (std::isupper(c) || std::isdigit(c)) return true;
  // strchr also finds the string's terminating zero, so a zero byte has to be excluded separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::optional<EntryName> FromComponent(std::string_view component) {
  return Convert(component, /*wildcards=*/false, /*cut=*/true);
}

std::optional<EntryName> FromPattern(std::string_view pattern) {
  return Convert(pattern, /*wildcards=*/true, /*cut=*/true);
}

std::optional<EntryName> FromHostName(std::string_view host_name) {
  return Convert(host_name, /*wildcards=*/false, /*cut=*/false);
}

bool Matches(const EntryName& pattern, const EntryName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

std::string ToText(const EntryName& name) {
  std::string_view all(name.data(), name.size());
  std::string_view base = all.substr(0, kBaseLength);
  std::string_view extension = all.substr(kBaseLength);
  // For an all-blank field find_last_not_of gives npos, and adding 1 wraps to 0, which leaves an
  // empty string.
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  extension = extension.substr(0, extension.find_last_not_of(' ') + 1);
  std::string text(base);
  if (!extension.empty()) {
    text += '.';
    text += extension;
  }
  return text;
}

std::optional<Device> DeviceNamed(const EntryName& name) {
  static constexpr struct {
    const char* base;  // blank-padded to eight characters
    Device device;
  } kDevices[] = {
      {"CON     ", Device::kConsole}, {"NUL     ", Device::kNull},
      {"CLOCK$  ", Device::kClock},   {"PRN     ", Device::kNull},
      {"AUX     ", Device::kNull},    {"LPT1    ", Device::kNull},
      {"LPT2    ", Device::kNull},    {"LPT3    ", Device::kNull},
      {"COM1    ", Device::kNull},    {"COM2    ", Device::kNull},
      {"COM3    ", Device::kNull},    {"COM4    ", Device::kNull},
  };
  for (const auto& known : kDevices) {
    // The extension is left out of the comparison, so "NUL.TXT" is the null device too.
    if (std::memcmp(name.data(), known.base, kBaseLength) == 0) {
      return known.device;
    }
  }
  return std::nullopt;
}

}  // namespace pc::dosname
