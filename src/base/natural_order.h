#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The order of names a person expects, the same in every locale and in both front ends: digits by
// their value ("img2" before "img10"), letters without regard to case and accents first ("Ærø" with
// the a's, "café" before "cafes", "émile" before "Waldweg"), then accents, then case (lower first),
// then the bytes, so that different names never tie. Spaces and punctuation come before digits, digits
// before letters, Latin before Greek before Cyrillic before everything else. Names are UTF-8; a
// decomposed accent (e + U+0301) counts as the precomposed letter; bytes that are not UTF-8 sort last.
//
// The letters come from a table of our own (name_fold_table.inc, from the Unicode data), since the C
// library's collation depends on which locales a system has installed, and this one must not.

// A byte string whose byte order (std::string's <) is the order above; for sorting many names.
std::string NaturalSortKey(std::string_view name);

// Negative, zero or positive as a sorts before, with or after b; zero only for equal bytes.
int NaturalCompare(std::string_view a, std::string_view b);
inline bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }

// Sorts names into the order above, each name's key made once.
void SortNatural(std::vector<std::string>& names);

}  // namespace fw
