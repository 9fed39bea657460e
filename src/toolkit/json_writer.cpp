#include "toolkit/json_writer.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace velmora {

namespace {

// Printable ASCII other than the quote and the backslash needs no escaping: nearly every
// name and label on screen.
bool isPlain(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

// Below this a whole float is written as an integer, which is quicker than its digits.
constexpr double kLargestPlainWhole = 1e15;

}  // namespace

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ == 0) return;
  const uint64_t bit = uint64_t{1} << (depth_ - 1);
  if (written_ & bit) text_ += ',';
  written_ |= bit;
}

void JsonWriter::open(char bracket) {
  separate();
  text_ += bracket;
  ++depth_;
  written_ &= ~(uint64_t{1} << (depth_ - 1));
}

void JsonWriter::close(char bracket) {
  text_ += bracket;
  --depth_;
}

void JsonWriter::beginObject() {
  open('{');
}
void JsonWriter::endObject() {
  close('}');
}
void JsonWriter::splice(std::string_view members) {
  if (members.empty()) return;
  const uint64_t bit = uint64_t{1} << (depth_ - 1);
  if (written_ & bit) text_ += ',';
  text_ += members;
  written_ |= bit;
}

void JsonWriter::beginArray() {
  open('[');
}
void JsonWriter::endArray() {
  close(']');
}

void JsonWriter::key(std::string_view name) {
  if (isPlain(name)) {
    plainKey(name);
    return;
  }
  value(name);
  text_ += ':';
  afterKey_ = true;
}

void JsonWriter::plainKey(std::string_view name) {
  separate();
  text_ += '"';
  text_ += name;
  text_ += "\":";
  afterKey_ = true;
}

void JsonWriter::value(std::string_view text) {
  separate();
  if (isPlain(text)) {
    text_ += '"';
    text_ += text;
    text_ += '"';
    return;
  }
  // Escapes and the handling of invalid UTF-8 exactly as everywhere else in the program.
  text_ += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::value(bool flag) {
  separate();
  text_ += flag ? "true" : "false";
}

template <typename Number>
void JsonWriter::writeNumber(Number number) {
  separate();
  if (!std::isfinite(number)) {
    text_ += "null";
    return;
  }
  char digits[40];
  char* end;
  const auto whole = std::fabs(number) < kLargestPlainWhole ? static_cast<int64_t>(number) : 0;
  if (whole == number && (whole != 0 || !std::signbit(number))) {
    end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  } else {
    end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    // -0 keeps its sign only as a fraction; a whole number too large for the plain case is
    // written as one too.
    if (std::string_view(digits, static_cast<size_t>(end - digits)).find_first_of(".e") ==
        std::string_view::npos) {
      *end++ = '.';
      *end++ = '0';
    }
  }
  text_.append(digits, end);
}

void JsonWriter::value(float number) {
  writeNumber(number);
}
void JsonWriter::value(double number) {
  writeNumber(number);
}

void JsonWriter::value(int64_t number) {
  separate();
  char digits[24];
  text_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void JsonWriter::value(uint64_t number) {
  separate();
  char digits[24];
  text_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void JsonWriter::value(const std::vector<std::string>& texts) {
  beginArray();
  for (const std::string& text : texts) value(text);
  endArray();
}

void JsonWriter::null() {
  separate();
  text_ += "null";
}

}  // namespace velmora
