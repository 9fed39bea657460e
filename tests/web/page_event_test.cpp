#include "web/page_event.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PageEvent, ReadsTheThreeFormsThePageSends) {
  const auto tap = parsePageEvent(R"({"type":"tap","x":12.5,"y":480})");
  ASSERT_TRUE(tap && std::holds_alternative<TapEvent>(*tap));
  EXPECT_EQ(std::get<TapEvent>(*tap).point, (CGPoint{12.5f, 480}));

  const auto type = parsePageEvent(R"({"text":"Before update \"x\" é","type":"type"})");
  ASSERT_TRUE(type && std::holds_alternative<TypeEvent>(*type));
  EXPECT_EQ(std::get<TypeEvent>(*type).text, "Before update \"x\" é");

  const auto empty = parsePageEvent(R"({"type":"type","text":""})");
  ASSERT_TRUE(empty && std::holds_alternative<TypeEvent>(*empty));
  EXPECT_EQ(std::get<TypeEvent>(*empty).text, "");

  const auto scroll = parsePageEvent(R"({"type":"scroll","x":0,"y":100,"dy":-64})");
  ASSERT_TRUE(scroll && std::holds_alternative<ScrollEvent>(*scroll));
  EXPECT_EQ(std::get<ScrollEvent>(*scroll).point, (CGPoint{0, 100}));
  EXPECT_EQ(std::get<ScrollEvent>(*scroll).dy, -64);
}

TEST(PageEvent, RefusesEverythingElse) {
  const std::string longText(kMaxTextBytes + 1, 'a');
  const char* const bodies[] = {
      "",
      "not json",
      R"({"type":"tap","x":1,"y":2)",
      "[]",
      R"("tap")",
      "null",
      R"({})",
      R"({"x":1,"y":2})",
      R"({"type":7,"x":1,"y":2})",
      R"({"type":"TAP","x":1,"y":2})",
      R"({"type":"press","x":1,"y":2})",
      R"({"type":"tap","x":1})",
      R"({"type":"tap","x":"1","y":2})",
      R"({"type":"tap","x":1,"y":null})",
      R"({"type":"tap","x":true,"y":2})",
      R"({"type":"tap","x":-0.5,"y":2})",
      R"({"type":"tap","x":320.5,"y":2})",
      R"({"type":"tap","x":1,"y":481})",
      R"({"type":"tap","x":1e400,"y":2})",
      R"({"type":"tap","x":1,"y":2,"path":"/etc/passwd"})",
      R"({"type":"type"})",
      R"({"type":"type","text":5})",
      R"({"type":"type","text":["a"]})",
      R"({"type":"type","text":"a\nb"})",
      R"({"type":"type","text":"a\u0000b"})",
      R"({"type":"type","text":"a\u007fb"})",
      "{\"type\":\"type\",\"text\":\"\xff\xfe\"}",
      R"({"type":"type","text":"a","command":"killall"})",
      R"({"type":"scroll","x":1,"y":2})",
      R"({"type":"scroll","x":1,"y":2,"dy":10001})",
      R"({"type":"scroll","x":1,"y":2,"dy":"up"})",
  };
  for (const char* body : bodies) {
    EXPECT_FALSE(parsePageEvent(body)) << body;
  }
  EXPECT_FALSE(parsePageEvent(R"({"type":"type","text":")" + longText + "\"}"));
  EXPECT_TRUE(parsePageEvent(R"({"type":"type","text":")" + longText.substr(1) + "\"}"));
}

}  // namespace
}  // namespace velmora
