#include "base/natural_order.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace fw {

namespace {

struct FoldedLetter {
  char32_t m_cp;
  char32_t m_base[2];  // one or two lower-case letters; 0 for none
  char16_t m_marks[2];
  bool m_bUpper;
};

constexpr FoldedLetter kFoldTable[] = {
#include "base/name_fold_table.inc"
};

const FoldedLetter* FindFolded(char32_t cp) {
  auto it = std::lower_bound(std::begin(kFoldTable), std::end(kFoldTable), cp,
                             [](const FoldedLetter& f, char32_t c) { return f.m_cp < c; });
  return it != std::end(kFoldTable) && it->m_cp == cp ? &*it : nullptr;
}

// Where a unit sorts among the others, before its own value.
enum UnitClass : uint8_t { kPunctuation = 1, kNumber = 2, kLatinLetter = 3, kOtherCharacter = 4 };

// A byte that is not part of well-formed UTF-8 becomes a code point past Unicode, so it sorts last.
constexpr char32_t kBadByte = 0x110000;

// Reads one code point of UTF-8 at s[*pos] and moves past it.
char32_t DecodeOne(std::string_view s, std::size_t* pos) {
  const auto lead = static_cast<unsigned char>(s[*pos]);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 1) {
    ++*pos;
    return lead;
  }
  if (length == 0 || *pos + length > s.size()) {
    ++*pos;
    return kBadByte + lead;
  }
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[*pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return kBadByte + lead;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++*pos;
    return kBadByte + lead;
  }
  *pos += length;
  return cp;
}

bool IsCombiningMark(char32_t cp) { return cp >= 0x0300 && cp <= 0x036F; }

// Spaces and punctuation of the blocks names use; everything else that is not a letter of the table
// sorts by its code point after the letters.
bool IsPunctuation(char32_t cp) {
  return cp < 0x80 || (cp >= 0xA0 && cp <= 0xBF) || cp == 0xD7 || cp == 0xF7 ||
         (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x3000 && cp <= 0x303F);
}

// The three levels of a key, built side by side and joined at the end.
struct KeyParts {
  std::string m_primary;
  std::string m_secondary;                      // two accents (2 bytes each) per unit
  std::string m_tertiary;                       // one case byte per unit
  std::size_t m_lastMarks = std::string::npos;  // where the last letter unit's accents are

  void Put(uint32_t value, int bytes, std::string* to) {
    for (int i = bytes - 1; i >= 0; --i) to->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Unit(UnitClass cls, bool bUpper, char16_t mark0, char16_t mark1) {
    m_primary.push_back(static_cast<char>(cls));
    m_lastMarks = cls == kLatinLetter || cls == kOtherCharacter ? m_secondary.size() : std::string::npos;
    Put(mark0, 2, &m_secondary);
    Put(mark1, 2, &m_secondary);
    m_tertiary.push_back(bUpper ? 1 : 0);
  }
  void Letter(char32_t base, bool bUpper, char16_t mark0, char16_t mark1) {
    if (base < 0x80) {
      Unit(kLatinLetter, bUpper, mark0, mark1);
      m_primary.push_back(static_cast<char>(base));
    } else {
      Unit(kOtherCharacter, bUpper, mark0, mark1);
      Put(base, 3, &m_primary);
    }
  }
  // A decomposed accent joins the letter before it, in its first free place.
  bool Mark(char32_t mark) {
    if (m_lastMarks == std::string::npos) return false;
    for (std::size_t at : {m_lastMarks, m_lastMarks + 2}) {
      if (m_secondary[at] == 0 && m_secondary[at + 1] == 0) {
        m_secondary[at] = static_cast<char>(mark >> 8);
        m_secondary[at + 1] = static_cast<char>(mark & 0xFF);
        return true;
      }
    }
    return true;
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NaturalSortKey(std::string_view name) {
  KeyParts parts;
  std::size_t pos = 0;
  while (pos < name.size()) {
    if (IsDigit(name[pos])) {
      // A run of digits is one unit: its value first (length without leading zeros, then digits), the
      // count of leading zeros as its accent, so "7" < "07" < "8".
      std::size_t start = pos;
      while (pos < name.size() && IsDigit(name[pos]) && pos - start < 0xFFFF) ++pos;
      std::string_view digits = name.substr(start, pos - start);
      std::size_t zeros = 0;
      while (zeros + 1 < digits.size() && digits[zeros] == '0') ++zeros;
      digits.remove_prefix(zeros);
      parts.Unit(kNumber, false, static_cast<char16_t>(zeros), 0);
      parts.m_lastMarks = std::string::npos;
      parts.Put(static_cast<uint32_t>(digits.size()), 2, &parts.m_primary);
      parts.m_primary.append(digits);
      continue;
    }
    char32_t cp = DecodeOne(name, &pos);
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) {
      bool bUpper = cp <= 'Z';
      parts.Letter(bUpper ? cp - 'A' + 'a' : cp, bUpper, 0, 0);
    } else if (const FoldedLetter* folded = FindFolded(cp)) {
      for (char32_t base : folded->m_base)
        if (base) parts.Letter(base, folded->m_bUpper, folded->m_marks[0], folded->m_marks[1]);
    } else if (IsCombiningMark(cp) && parts.Mark(cp)) {
    } else if (IsPunctuation(cp)) {
      parts.Unit(kPunctuation, false, 0, 0);
      parts.m_lastMarks = std::string::npos;
      parts.Put(cp == 0xA0 ? U' ' : cp, 3, &parts.m_primary);
    } else {
      parts.Letter(cp, false, 0, 0);
    }
  }
  // Equal primaries hold the same units, so the secondary and tertiary parts line up; the name's own
  // bytes last make every two different names differ.
  std::string key = std::move(parts.m_primary);
  key.push_back('\0');
  key += parts.m_secondary;
  key += parts.m_tertiary;
  key.append(name);
  return key;
}

int NaturalCompare(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  return NaturalSortKey(a) < NaturalSortKey(b) ? -1 : 1;
}

void SortNatural(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(NaturalSortKey(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace fw
