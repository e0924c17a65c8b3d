/*
 * Builds the table that sorts bytes into text, soft and hard separators, and walks a line by it,
 * one field for each call of next(). An explicit set is checked by separatorProblem() before
 * explicitFieldRules() turns it into a table. The cursor carries one fact between calls, pending_:
 * a hard separator was passed, so a field is still owed even at the line's end. Fields are views
 * into the line, and unquote() makes a copy.
 */
#include "input/table_fields.h"

#include <cstring>

#include "base/text_rules.h"
#include "input/table_text.h"

namespace tavelo {

namespace {

FieldRules withKinds(std::string_view soft, std::string_view hard, bool decimalComma) {
  FieldRules rules;
  for (const char c : soft) rules.kinds[static_cast<unsigned char>(c)] = FieldRules::kSoft;
  for (const char c : hard) rules.kinds[static_cast<unsigned char>(c)] = FieldRules::kHard;
  rules.decimalComma = decimalComma;
  return rules;
}

// The length of the character at separators[at]: 1 for ASCII, the sequence's length for
// well-formed UTF-8, 0 for anything else.
std::size_t characterAt(std::string_view separators, std::size_t at) {
  if (static_cast<unsigned char>(separators[at]) < 0x80) return 1;
  return utf8SequenceAt(separators, at);
}

}  // namespace

// Steps by whole sequences, so a match never begins in the middle of a separator; the check
// against `available` keeps the comparison within the line.
std::size_t FieldRules::longSeparatorAt(const char* p, const char* end) const {
  const auto available = static_cast<std::size_t>(end - p);
  for (std::size_t i = 0; i < longSeparators.size();) {
    const std::size_t length = utf8SequenceAt(longSeparators, i);
    if (length <= available && std::memcmp(p, longSeparators.data() + i, length) == 0) return length;
    i += length;
  }
  return 0;
}

FieldRules defaultFieldRules() { return withKinds(" \t", ",", false); }

FieldRules decimalCommaFieldRules() { return withKinds(" \t", ";", true); }

FieldRules explicitFieldRules(std::string_view separators, bool decimalComma) {
  FieldRules rules;
  for (std::size_t i = 0; i < separators.size();) {
    const std::size_t length = characterAt(separators, i);
    if (length == 0) break;  // refused by separatorProblem()
    const char c = separators[i];
    if (length == 1) {
      rules.kinds[static_cast<unsigned char>(c)] = c == ' ' ? FieldRules::kSoft : FieldRules::kHard;
    } else {
      // Separators may share a lead byte: '§' (C2 A7) and '°' (C2 B0) both mark C2, and
      // longSeparators tells them apart.
      rules.kinds[static_cast<unsigned char>(c)] = FieldRules::kLead;
      rules.longSeparators.append(separators.substr(i, length));
    }
    i += length;
  }
  rules.decimalComma = decimalComma;
  return rules;
}

std::optional<std::string> separatorProblem(std::string_view separators, bool decimalComma) {
  if (separators.empty()) return "the separator set is empty";
  for (std::size_t i = 0; i < separators.size();) {
    const std::size_t length = characterAt(separators, i);
    if (length == 0) return "the separators are no UTF-8 text";
    const char c = separators[i];
    i += length;
    // The tests below are for ASCII only; i has already moved past the character.
    if (length > 1) continue;
    const bool numberPart = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (numberPart || letter || c == '"' || c == '#') {
      std::string problem{'\'', c, '\''};
      problem.append(numberPart ? " belongs to numbers and cannot separate fields"
                     : letter   ? " is a letter and cannot separate fields"
                                : " cannot separate fields");
      return problem;
    }
    if (c == '\n' || c == '\r') return "a line end cannot separate fields";
    if (c == kCtrlZ) return "Ctrl-Z ends the text and cannot separate fields";
    if (c == '\0') return "a NUL byte cannot separate fields";
    if (c == ',' && decimalComma) return "the comma cannot separate fields when it is the decimal mark";
  }
  return std::nullopt;
}

std::string unquote(const Field& field) {
  if (!field.quoted) return std::string(field.text);
  std::string text;
  text.reserve(field.text.size());
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    text += field.text[i];
    // The first quote of a pair is kept and the second skipped, so a""b gives a"b.
    if (field.text[i] == '"' && i + 1 < field.text.size() && field.text[i + 1] == '"') ++i;
  }
  return text;
}

// Takes one hard separator at most: in "a,,b" the second comma is left for next(), which reports
// the empty field before it.
void FieldCursor::endField() {
  p_ = skipSoft(p_);
  const std::size_t hard = p_ < end_ ? rules_->hardAt(p_, end_) : 0;
  pending_ = hard > 0;
  p_ += hard;
}

bool FieldCursor::next(Field& field) {
  p_ = skipSoft(p_);
  if (p_ == end_) {
    if (!pending_) return false;
    pending_ = false;  // the empty field after a hard separator that ends the line
    field = Field{std::string_view(p_, 0), false};
    return true;
  }
  if (const std::size_t hard = rules_->hardAt(p_, end_)) {  // an empty field before it
    field = Field{std::string_view(p_, 0), false};
    p_ += hard;
    // A line of a single comma thus gives two empty fields, one here and one at the line's end.
    pending_ = true;
    return true;
  }
  const char* const first = p_;
  if (*p_ == '"') {
    // Doubled quotes are stepped over in pairs, so q stops at the closing quote or at end_.
    const char* q = p_ + 1;
    while (q < end_) {
      if (*q == '"') {
        if (q + 1 < end_ && q[1] == '"') {
          q += 2;
          continue;
        }
        break;
      }
      ++q;
    }
    if (q < end_ && rules_->endsField(q + 1, end_)) {
      field = Field{std::string_view(first + 1, static_cast<std::size_t>(q - first - 1)), true};
      p_ = q + 1;
      endField();
      return true;
    }
    if (q == end_) {  // unclosed: the rest of the line, quote and all
      field = Field{std::string_view(first, static_cast<std::size_t>(end_ - first)), false};
      p_ = end_;
      // Still set when a hard separator came before this field, as in a,"b; left so, it would add
      // an empty field.
      pending_ = false;
      return true;
    }
    // Going on from here keeps separators inside the quotes from splitting the field: "a,b"c,d
    // gives "a,b"c and then d.
    p_ = q + 1;  // text follows the closing quote: the field is taken as it stands
  }
  p_ = rules_->skipText(p_, end_);
  field = Field{std::string_view(first, static_cast<std::size_t>(p_ - first)), false};
  endField();
  return true;
}

}  // namespace tavelo
