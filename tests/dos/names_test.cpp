/*
 * Checks in tables how DOS 8.3 names are turned into an 11-character entry form, how a wildcard
 * pattern is matched against a name in that form, and which entries a search attribute admits. The
 * conversions return an empty optional for text they refuse. Matching works on two converted
 * entries, so its test relies on the conversions as well.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_paths.h"

namespace pc {
namespace {

using dosname::FromComponent;
using dosname::FromHostName;
using dosname::FromPattern;
using dosname::Matches;

// Keeps the padding blanks visible to the comparison. The text for a refused name has nine
// characters, so it cannot equal an 11-character entry.
std::string Entry(const std::optional<dosname::EntryName>& name) {
  return name ? std::string(name->data(), name->size()) : "<invalid>";
}

TEST(DosNamesTest, ComponentsHostNamesAndPatternsInEntryForm) {
  struct Case {
    std::optional<dosname::EntryName> (*convert)(std::string_view);
    const char* text;
    const char* entry;
  } cases[] = {
      {FromComponent, "fire.pal", "FIRE    PAL"},
      {FromComponent, "LONGFILENAME.TEXT", "LONGFILETEX"},  // DOS cuts
      {FromComponent, "README", "README     "},
      {FromComponent, "..", "..         "},
      {FromComponent, "A.B.C", "<invalid>"},
      {FromComponent, ".PAL", "<invalid>"},
      {FromComponent, "A?.PAL", "<invalid>"},
      {FromComponent, "A B", "<invalid>"},
      {FromComponent, "", "<invalid>"},
      {FromHostName, "vaultrun.map", "VAULTRUNMAP"},
      {FromHostName, "longfilename.txt", "<invalid>"},
      {FromHostName, "a.html", "<invalid>"},
      {FromHostName, ".hidden", "<invalid>"},
      {FromHostName, "dot.", "<invalid>"},
      {FromHostName, "x_1-~$.(!)", "X_1-~$  (!)"},
      {FromPattern, "*.*", "???????????"},
      {FromPattern, "*", "????????   "},
      {FromPattern, "f?re*.p*", "F?RE????P??"},
      {FromPattern, "*.", "????????   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Entry(c.convert(c.text)), c.entry) << c.text;
  }
}

TEST(DosNamesTest, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "FIRE.PAL", true},   {"*.*", "README", true},
      {"*", "README", true},       {"*", "FIRE.PAL", false},
      {"*.pal", "FIRE.PAL", true}, {"*.PAL", "FIRE.PAX", false},
      {"F?RE.*", "FIRE.PAL", true}, {"F?RE.*", "FRE.PAL", false},
      {"FI*", "FIRE", true},       {"FIRE.P?", "FIRE.P", true},
      {"?????.*", "FIRE.PAL", true}, {"???.*", "FIRE.PAL", false},
      {"*.*", "..", true},
  };
  for (const Case& c : cases) {
    auto pattern = FromPattern(c.pattern);
    auto name = FromComponent(c.name);
    // Both optionals are dereferenced below, so a failed conversion has to leave the test here.
    ASSERT_TRUE(pattern && name) << c.pattern << " " << c.name;
    EXPECT_EQ(Matches(*pattern, *name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosNamesTest, SearchAttributeRules) {
  struct Case {
    // Hidden, system and directory entries need their own bit in the search value, and ordinary
    // files are found with or without those bits. The volume bit alone finds labels and no files,
    // yet 0x3F, which contains that bit, finds no label.
    uint8_t search, entry;
    bool found;
  } cases[] = {
      {0x00, kAttrArchive, true},
      {0x00, kAttrArchive | kAttrReadOnly, true},
      {0x00, kAttrDirectory, false},
      {kAttrDirectory, kAttrDirectory, true},
      {kAttrDirectory, kAttrArchive, true},
      {0x00, kAttrHidden, false},
      {kAttrHidden, kAttrHidden | kAttrArchive, true},
      {kAttrHidden, kAttrSystem, false},
      {kAttrHidden | kAttrSystem, kAttrSystem | kAttrHidden, true},
      {kAttrVolume, kAttrArchive, false},
      {kAttrVolume, kAttrVolume, true},
      {0x3F, kAttrVolume, false},
      {0x3F, kAttrDirectory | kAttrHidden, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchAdmits(c.search, c.entry), c.found)
        << int(c.search) << " " << int(c.entry);
  }
}

}  // namespace
}  // namespace pc
