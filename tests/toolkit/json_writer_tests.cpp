// The screen model's writer: the text nlohmann's dump gives for the same values, and numbers
// that read back as the values written.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/json_writer.h"

namespace velmora {
namespace {

// Gives the reference text: no indentation, non-ASCII characters left as they are, and invalid
// UTF-8 replaced. With nlohmann's default strict handler the broken strings below would throw
// instead of giving a text to compare.
std::string dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonWriter, StringsAreWrittenAsTheTreeDumpsThem) {
  // The last three are invalid UTF-8 in different ways: a byte that can start no sequence, a
  // three-byte sequence missing its end, and an overlong form.
  const std::vector<std::string> cases = {
      "",
      "Backup 1",
      "quote \" and backslash \\",
      "line\nfeed\ttab\x01\x1f",
      "caf\xc3\xa9 \xe2\x9c\x93",
      "Backup \xff",
      "cut short \xe2\x9c",
      "\xc0\xaf overlong",
  };
  for (const std::string& text : cases) {
    JsonWriter writer;
    writer.value(text);
    EXPECT_EQ(writer.text(), dumped(text)) << text;
    // Keys go through a separate call, so the same text is tried there too.
    JsonWriter keyed;
    keyed.beginObject();
    keyed.member(text, 1);
    keyed.endObject();
    EXPECT_EQ(keyed.text(), dumped({{text, 1}})) << text;
  }
}

// Covers the places where a comma could go wrong: after an empty array or object, after a nested
// one closes, and between a key and its value.
TEST(JsonWriter, NestingPutsCommasOnlyBetweenValues) {
  JsonWriter writer;
  writer.beginObject();
  writer.member("a", 1);
  writer.key("b");
  writer.beginArray();
  writer.beginArray();
  writer.endArray();
  writer.beginObject();
  writer.endObject();
  writer.value(true);
  writer.null();
  writer.endArray();
  writer.member("c", std::vector<std::string>{"x", "y"});
  writer.key("d");
  writer.beginObject();
  writer.member("e", false);
  writer.endObject();
  writer.endObject();
  EXPECT_EQ(writer.text(), R"({"a":1,"b":[[],{},true,null],"c":["x","y"],"d":{"e":false}})");
}

TEST(JsonWriter, AReusedBufferKeepsNoneOfItsOldText) {
  JsonWriter writer(std::string(R"({"old":true})"));
  writer.beginArray();
  writer.value(1);
  writer.endArray();
  EXPECT_EQ(writer.text(), "[1]");
}

TEST(JsonWriter, NumbersReadBackAsTheValuesWritten) {
  const std::vector<float> floats = {0,        -0.0f, 1,    320,   -64,    0.5f,   0.13f,
                                     2.0f / 3, 1e-7f, 3e9f, 1e30f, 0.215f, -12.75f};
  // Zero and negative zero compare equal, so the sign bit needs a check of its own.
  for (const float number : floats) {
    JsonWriter writer;
    writer.value(number);
    const auto read = nlohmann::json::parse(writer.text());
    EXPECT_EQ(read.get<float>(), number) << writer.text();
    EXPECT_EQ(std::signbit(read.get<float>()), std::signbit(number)) << writer.text();
  }
  JsonWriter whole;
  whole.beginArray();
  whole.value(320.0f);
  whole.value(-64.0);
  whole.value(-0.0f);
  whole.endArray();
  // Whole floats lose their fraction, but negative zero keeps one: "-0" would read back as an
  // integer and lose its sign.
  EXPECT_EQ(whole.text(), "[320,-64,-0.0]");
  JsonWriter shortest;
  // Widened to double, 0.13f is about 0.1299999952, so the writer has to pick digits for a float.
  shortest.value(0.13f);
  EXPECT_EQ(shortest.text(), "0.13");

  const double precise = 0.1 + 0.2;
  JsonWriter wide;
  wide.value(precise);
  EXPECT_EQ(nlohmann::json::parse(wide.text()).get<double>(), precise);

  JsonWriter integers;
  integers.beginArray();
  integers.value(std::numeric_limits<int64_t>::min());
  integers.value(std::numeric_limits<uint64_t>::max());
  integers.value(std::numeric_limits<float>::infinity());
  integers.value(std::nan(""));
  integers.endArray();
  // JSON has no infinity or NaN; both become null.
  EXPECT_EQ(integers.text(), dumped({std::numeric_limits<int64_t>::min(),
                                     std::numeric_limits<uint64_t>::max(), nullptr, nullptr}));
}

}  // namespace
}  // namespace velmora
