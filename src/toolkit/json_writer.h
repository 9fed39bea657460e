#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Writes JSON text straight into one string, without building a tree first: the screen
// model is written after every event, and a tree of a hundred views costs far more to build
// and free than its text costs to write. Strings come out as nlohmann's compact dump writes
// them, invalid UTF-8 included (written as U+FFFD). A float is written in the fewest digits
// that read back as the same float, so 0.13f is "0.13", not the digits of the double it
// widens to, and a whole one as an integer ("320"): most of the screen's numbers are whole.
//
// Inside an object, name each member with key() before its value; the writer puts the
// commas. Objects and arrays nest at most 64 deep.
class JsonWriter final {
 public:
  // `capacity`: the text's expected length, reserved at once.
  explicit JsonWriter(size_t capacity = 0) { text_.reserve(capacity); }
  // Writes into `buffer`, dropping its text and keeping its room: a text written again and
  // again, as the screen model's entries are, then costs no allocation.
  explicit JsonWriter(std::string buffer) : text_(std::move(buffer)) { text_.clear(); }

  void beginObject();
  void endObject();
  // Members that another writer wrote inside an object, without its braces, as the next
  // members of the object open here.
  void splice(std::string_view members);
  void beginArray();
  void endArray();
  void key(std::string_view name);
  // A name the program spells itself, which never needs escaping.
  template <size_t N>
  void key(const char (&name)[N]) {
    plainKey(std::string_view(name, N - 1));
  }

  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(bool flag);
  void value(float number);
  void value(double number);
  void value(int64_t number);
  void value(uint64_t number);
  void value(int number) { value(static_cast<int64_t>(number)); }
  void value(const std::vector<std::string>& texts);
  void null();

  // key() then the value; a type of the program's own writes itself with writeTo().
  template <typename Name, typename T>
  void member(const Name& name, const T& v) {
    key(name);
    if constexpr (requires { v.writeTo(*this); }) {
      v.writeTo(*this);
    } else {
      value(v);
    }
  }

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  void separate();
  void plainKey(std::string_view name);
  void open(char bracket);
  void close(char bracket);
  template <typename Number>
  void writeNumber(Number number);

  std::string text_;
  // Bit d says whether the object or array open at depth d has a value yet.
  uint64_t written_ = 0;
  int depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace velmora
