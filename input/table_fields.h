#pragma once

// The fields of a line under the analysis mode's separator rules.
//
// Two kinds of separator:
// - soft ones (the blank, and the tab in the default sets): a run of them counts as one,
//   and they are ignored at the start and end of a line and around a hard separator, so
//   columns aligned with blanks and tabs read as they look;
// - hard ones (the comma by default, the semicolon with a decimal comma, and every
//   character other than the blank named with an explicit set): each one ends a field,
//   so two in a row enclose an empty field (a missing value in a spreadsheet's CSV) and
//   a hard separator at the end of a line is followed by one.
// Separators are characters: one named with an explicit set may be a UTF-8 sequence of
// several bytes ('§'), and only the whole sequence separates.
// A field that begins with a double quote runs to the matching quote, separators and
// all; the quotes are not part of its text, and a doubled quote inside stands for one.
// Text after the closing quote up to the next separator keeps the field whole, quotes
// and all (it is then no number). An unclosed quote takes the rest of the line as it
// stands.
//
// Nothing here allocates except unquote() and the making of the rules; a line holds no
// line end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelo {

struct FieldRules {
  // kLead: the first byte of a separator of several bytes, and of other characters too.
  enum Kind : std::uint8_t { kText = 0, kSoft = 1, kHard = 2, kLead = 3 };
  std::array<Kind, 256> kinds{};  // by byte value
  bool decimalComma = false;      // the comma is the decimal mark, not a separator
  std::string longSeparators;     // the hard separators of several bytes, one after the other

  Kind kindOf(char c) const { return kinds[static_cast<unsigned char>(c)]; }

  // The length of the hard separator that begins at p (p < end), or 0.
  std::size_t hardAt(const char* p, const char* end) const {
    const Kind kind = kindOf(*p);
    if (kind == kHard) return 1;
    return kind == kLead ? longSeparatorAt(p, end) : 0;
  }
  // Whether a field ends at p: the line's end, or a separator.
  bool endsField(const char* p, const char* end) const { return p == end || kindOf(*p) == kSoft || hardAt(p, end) > 0; }
  // Past the text characters from p: to the line's end or the next separator.
  const char* skipText(const char* p, const char* end) const {
    for (;;) {
      while (p < end && kindOf(*p) == kText) ++p;
      if (p == end || kindOf(*p) != kLead || longSeparatorAt(p, end) > 0) return p;
      ++p;
    }
  }

 private:
  std::size_t longSeparatorAt(const char* p, const char* end) const;
};

// Blank and tab soft, comma hard.
FieldRules defaultFieldRules();
// The comma is the decimal mark: blank and tab soft, semicolon hard.
FieldRules decimalCommaFieldRules();
// Exactly the characters of `separators` (UTF-8): the blank soft, every other one hard.
// The caller checks them first with separatorProblem().
FieldRules explicitFieldRules(std::string_view separators, bool decimalComma);

// Why `separators` cannot separate fields (empty, not UTF-8, a character that belongs to
// numbers, a letter, quotes, comments, line ends or Ctrl-Z, or the comma with a decimal
// comma), or nullopt.
std::optional<std::string> separatorProblem(std::string_view separators, bool decimalComma);

struct Field {
  std::string_view text;  // inside the quotes when quoted; a doubled quote stays doubled
  bool quoted = false;
};

// The text of a field with quotes resolved: a doubled quote inside quotes becomes one.
std::string unquote(const Field& field);

class FieldCursor {
 public:
  FieldCursor(std::string_view line, const FieldRules& rules)
      : p_(line.data()), end_(line.data() + line.size()), rules_(&rules) {}

  // The next field, or false when the line has no more.
  bool next(Field& field);

 private:
  const char* skipSoft(const char* p) const {
    while (p < end_ && rules_->kindOf(*p) == FieldRules::kSoft) ++p;
    return p;
  }
  // Past the separators after a field: the soft ones and at most one hard one.
  void endField();

  const char* p_;
  const char* end_;
  const FieldRules* rules_;
  bool pending_ = false;  // a hard separator was passed, so a field follows, if empty
};

}  // namespace tavelo
