#include "input/table_fields.h"

namespace tavelo {

namespace {

FieldRules withKinds(std::string_view soft, std::string_view hard, bool decimalComma) {
  FieldRules rules;
  for (const char c : soft) rules.kinds[static_cast<unsigned char>(c)] = FieldRules::kSoft;
  for (const char c : hard) rules.kinds[static_cast<unsigned char>(c)] = FieldRules::kHard;
  rules.decimalComma = decimalComma;
  return rules;
}

}  // namespace

FieldRules defaultFieldRules() { return withKinds(" \t", ",", false); }

FieldRules decimalCommaFieldRules() { return withKinds(" \t", ";", true); }

FieldRules explicitFieldRules(std::string_view separators, bool decimalComma) {
  FieldRules rules;
  for (const char c : separators) {
    rules.kinds[static_cast<unsigned char>(c)] = c == ' ' ? FieldRules::kSoft : FieldRules::kHard;
  }
  rules.decimalComma = decimalComma;
  return rules;
}

std::optional<std::string> separatorProblem(std::string_view separators, bool decimalComma) {
  if (separators.empty()) return "the separator set is empty";
  for (const char c : separators) {
    const bool numberPart = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (numberPart || c == '"' || c == '#') {
      std::string problem{'\'', c, '\''};
      problem.append(numberPart ? " belongs to numbers and cannot separate fields" : " cannot separate fields");
      return problem;
    }
    if (c == '\n' || c == '\r' || c == '\0' || c == '\x1a') return "a line end cannot separate fields";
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
    if (field.text[i] == '"' && i + 1 < field.text.size() && field.text[i + 1] == '"') ++i;
  }
  return text;
}

void FieldCursor::endField() {
  p_ = skipSoft(p_);
  pending_ = p_ < end_ && rules_->kindOf(*p_) == FieldRules::kHard;
  if (pending_) ++p_;
}

bool FieldCursor::next(Field& field) {
  p_ = skipSoft(p_);
  if (p_ == end_) {
    if (!pending_) return false;
    pending_ = false;  // the empty field after a hard separator that ends the line
    field = Field{std::string_view(p_, 0), false};
    return true;
  }
  if (rules_->kindOf(*p_) == FieldRules::kHard) {  // an empty field before it
    field = Field{std::string_view(p_, 0), false};
    ++p_;
    pending_ = true;
    return true;
  }
  const char* const first = p_;
  if (*p_ == '"') {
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
    if (q < end_ && (q + 1 == end_ || rules_->kindOf(q[1]) != FieldRules::kText)) {
      field = Field{std::string_view(first + 1, static_cast<std::size_t>(q - first - 1)), true};
      p_ = q + 1;
      endField();
      return true;
    }
    if (q == end_) {  // unclosed: the rest of the line, quote and all
      field = Field{std::string_view(first, static_cast<std::size_t>(end_ - first)), false};
      p_ = end_;
      pending_ = false;
      return true;
    }
    p_ = q + 1;  // text follows the closing quote: the field is taken as it stands
  }
  while (p_ < end_ && rules_->kindOf(*p_) == FieldRules::kText) ++p_;
  field = Field{std::string_view(first, static_cast<std::size_t>(p_ - first)), false};
  endField();
  return true;
}

}  // namespace tavelo
