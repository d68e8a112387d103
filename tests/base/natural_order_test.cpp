/*
 * Checks the natural name order from several sides: pairs whose order is known, the two byte forms
 * of an accented letter, a full sort of a small folder, and damaged or very long input. The table
 * of pairs also feeds the consistency test, which compares every name in it with every other. A
 * row added to the table is therefore tested both as a pair and against all the other names.
 */
#include "base/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fw {
namespace {

// Each row: the first name sorts before the second, and why.
struct Before {
  const char* m_pszFirst;
  const char* m_pszSecond;
  const char* m_pszWhy;
};

// Several rows set one rule against another to show which is weighed first. Case alone puts lower
// case first, yet "Cafe" comes before "café", because the accent is weighed before the case.
const Before kBefore[] = {
    {"img2.jpg", "img10.jpg", "digits by value"},
    {"img9.jpg", "img10.jpg", "a longer number is larger"},
    {"img7.jpg", "img07.jpg", "equal values: fewer leading zeros first"},
    {"img07.jpg", "img8.jpg", "leading zeros do not outweigh the value"},
    {"img.jpg", "img1.jpg", "a dot before a digit"},
    {"a b.jpg", "ab.jpg", "a space before a letter"},
    {"1.jpg", "a.jpg", "digits before letters"},
    {"apple.jpg", "Banana.jpg", "case does not outweigh the letter"},
    {"a.jpg", "A.jpg", "the same letters: lower case first"},
    {"Ærø.jpg", "Waldweg.jpg", "Æ reads as AE, not after Z"},
    {"Ærø.jpg", "afternoon.jpg", "Ærø as aero"},
    {"Aaron.jpg", "Ærø.jpg", "aaron before aero"},
    {"café.jpg", "cafes.jpg", "é with the e's"},
    {"cafe.jpg", "café.jpg", "the same letters: unaccented first"},
    {"Cafe.jpg", "café.jpg", "accents outweigh case: unaccented first, even in upper case"},
    {"émile.jpg", "Waldweg.jpg", "an accented first letter is not after z"},
    {"Öland.jpg", "Paris.jpg", "Ö with the o's"},
    {"Øresund.jpg", "Oslo.jpg", "Ø with the o's: ore before osl"},
    {"Łódź.jpg", "Lyon.jpg", "Ł with the l's: lodz before lyon"},
    {"straße.jpg", "strasse2.jpg", "ß reads as ss"},
    {"Þingvellir.jpg", "Tivoli.jpg", "Þ reads as th"},
    {"Ärger.jpg", "Bonn.jpg", "Ä with the a's"},
    {"ıslak.jpg", "jam.jpg", "a dotless i with the i's"},
    {"Zürich.jpg", "Ελλάδα.jpg", "Latin before Greek"},
    {"Ελλάδα.jpg", "Москва.jpg", "Greek before Cyrillic"},
    {"Москва.jpg", "東京.jpg", "Cyrillic before other scripts"},
    {"москва2.jpg", "МОСКВА10.jpg", "Cyrillic case folds too"},
    {"Ёлка.jpg", "Жук.jpg", "Ё with the е's"},
    {"cafe\xCC\x81.jpg", "cafes.jpg", "a decomposed accent stays with its letter"},
    {"zebra.jpg", "\xFF.jpg", "bytes that are not UTF-8 last"},
    {"trip/b.jpg", "trip2/a.jpg", "a separator before a digit"},
    {"", "a", "nothing first"},
};

TEST(NaturalOrder, TableOfPairs) {
  for (const Before& row : kBefore) {
    // Both directions are needed: a comparison that returned a negative number for every pair
    // would pass the first check alone.
    EXPECT_LT(NaturalCompare(row.m_pszFirst, row.m_pszSecond), 0) << row.m_pszWhy;
    EXPECT_GT(NaturalCompare(row.m_pszSecond, row.m_pszFirst), 0) << row.m_pszWhy;
    EXPECT_TRUE(NaturalLess(row.m_pszFirst, row.m_pszSecond)) << row.m_pszWhy;
  }
}

// The ways of writing é meet next to each other, and only equal bytes compare equal.
TEST(NaturalOrder, DecomposedAndPrecomposedSitTogether) {
  // Here é is the single code point U+00E9; the next string spells it as a plain e followed by the
  // combining accent U+0301.
  const std::string nfc = "caf\xC3\xA9";
  const std::string nfd = "cafe\xCC\x81";
  EXPECT_NE(NaturalCompare(nfc, nfd), 0);
  EXPECT_EQ(NaturalCompare(nfc, nfc), 0);
  for (const char* other : {"cafe", "cafes", "Cafe", "cafè", "caff"}) {
    // Both forms must fall on the same side of every other name. If they did not, that name would
    // sort between them.
    EXPECT_EQ(NaturalCompare(nfc, other) < 0, NaturalCompare(nfd, other) < 0) << other;
  }
}

// What a New of a folder of holiday photos lists: the whole table's names in one sort.
TEST(NaturalOrder, SortsAFolderAsAPersonReadsIt) {
  std::vector<std::string> names = {"Waldweg.jpg", "img10.jpg",  "Ærø.jpg",  "café.jpg",  "IMG2.jpg",
                                    "cafe.jpg",    "Zürich.jpg", "img1.jpg", "Öland.jpg", "apple.bmp"};
  SortNatural(names);
  // Ærø counts as aero and so precedes apple at the second letter. IMG2 stands between img1 and
  // img10 because the number outweighs the case.
  const std::vector<std::string> expected = {"Ærø.jpg",     "apple.bmp", "cafe.jpg",  "café.jpg",
                                             "img1.jpg",    "IMG2.jpg",  "img10.jpg", "Öland.jpg",
                                             "Waldweg.jpg", "Zürich.jpg"};
  EXPECT_EQ(names, expected);
}

// Antisymmetric, zero only for equal bytes, and the same order as the keys (whose byte order is
// transitive), so std::sort may rely on it.
TEST(NaturalOrder, IsAConsistentOrder) {
  std::vector<std::string> names;
  for (const Before& row : kBefore) {
    names.push_back(row.m_pszFirst);
    names.push_back(row.m_pszSecond);
  }
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      // Asks for the same size with the opposite sign, so 2 one way and -1 the other would fail.
      EXPECT_EQ(NaturalCompare(a, b), -NaturalCompare(b, a)) << a << " " << b;
      EXPECT_EQ(NaturalCompare(a, b) == 0, a == b) << a << " " << b;
      EXPECT_EQ(NaturalLess(a, b), NaturalSortKey(a) < NaturalSortKey(b)) << a << " " << b;
    }
  }
}

// Damaged UTF-8 (cut sequences, overlong forms, surrogates) and long digit runs still sort.
TEST(NaturalOrder, BadBytesAndHugeNumbers) {
  // A run of 70000 digits fits no built-in integer, and even its length is past 65535, the most
  // that 16 bits can count.
  std::vector<std::string> names = {"\xC3",
                                    "a\xE2\x82",
                                    "\xC0\xAF",
                                    "\xED\xA0\x80",
                                    std::string(70000, '9'),
                                    std::string(70000, '9') + "1",
                                    "0",
                                    std::string(300, '0')};
  std::vector<std::string> sorted = names;
  SortNatural(sorted);
  // std::sort is not stable, but these names all differ and different names must not compare
  // equal. Only one order is possible, so both ways of sorting have to reach it.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  EXPECT_EQ(names, sorted);
  // Both are the number zero, so the count of leading zeros decides.
  EXPECT_TRUE(NaturalLess("0", std::string(300, '0')));
  // The two agree in their first 70000 digits; the second is larger by having one digit more.
  EXPECT_TRUE(NaturalLess(std::string(70000, '9'), std::string(70000, '9') + "1"));
}

}  // namespace
}  // namespace fw
