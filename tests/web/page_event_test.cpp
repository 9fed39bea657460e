#include "web/page_event.h"

#include <cstdint>

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "web/page_constants.h"

namespace velmora {
namespace {

TEST(PageEvent, ReadsTheFormsThePageSends) {
  const auto tap = parsePageEvent(R"({"type":"tap","x":12.5,"y":480,"version":3})");
  ASSERT_TRUE(tap && std::holds_alternative<TapEvent>(tap->event));
  EXPECT_EQ(std::get<TapEvent>(tap->event).point, (CGPoint{12.5f, 480}));
  EXPECT_EQ(tap->screenVersion, 3u);

  const auto type = parsePageEvent(
      R"({"text":"Before update \"x\" é","type":"type","version":18446744073709551615})");
  ASSERT_TRUE(type && std::holds_alternative<TypeEvent>(type->event));
  EXPECT_EQ(std::get<TypeEvent>(type->event).text, "Before update \"x\" é");
  EXPECT_EQ(type->screenVersion, UINT64_MAX);

  const auto empty = parsePageEvent(R"({"type":"type","text":"","version":1})");
  ASSERT_TRUE(empty && std::holds_alternative<TypeEvent>(empty->event));
  EXPECT_EQ(std::get<TypeEvent>(empty->event).text, "");

  const auto scroll = parsePageEvent(R"({"type":"scroll","x":0,"y":100,"dy":-64,"version":9})");
  ASSERT_TRUE(scroll && std::holds_alternative<ScrollEvent>(scroll->event));
  EXPECT_EQ(std::get<ScrollEvent>(scroll->event).point, (CGPoint{0, 100}));
  EXPECT_EQ(std::get<ScrollEvent>(scroll->event).dy, -64);

  for (const char* name : {"undo", "reconnect", "copy-all"}) {
    const auto command =
        parsePageEvent(std::string(R"({"type":"command","name":")") + name + R"(","version":4})");
    ASSERT_TRUE(command && std::holds_alternative<CommandEvent>(command->event)) << name;
    EXPECT_EQ(std::get<CommandEvent>(command->event).name, name);
  }
}

TEST(PageEvent, RefusesEverythingElse) {
  const std::string longText(page::kMaxTextBytes + 1, 'a');
  const char* const bodies[] = {
      "",
      "not json",
      R"({"type":"tap","x":1,"y":2)",
      "[]",
      R"("tap")",
      "null",
      R"({})",
      R"({"x":1,"y":2})",
      R"({"type":7,"x":1,"y":2,"version":1})",
      R"({"type":"TAP","x":1,"y":2,"version":1})",
      R"({"type":"press","x":1,"y":2,"version":1})",
      R"({"type":"tap","x":1,"version":1})",
      R"({"type":"tap","x":"1","y":2,"version":1})",
      R"({"type":"tap","x":1,"y":null,"version":1})",
      R"({"type":"tap","x":true,"y":2,"version":1})",
      R"({"type":"tap","x":-0.5,"y":2,"version":1})",
      R"({"type":"tap","x":320.5,"y":2,"version":1})",
      R"({"type":"tap","x":1,"y":481,"version":1})",
      R"({"type":"tap","x":1e400,"y":2,"version":1})",
      R"({"type":"tap","x":1,"y":2,"path":"/etc/passwd","version":1})",
      R"({"type":"type","version":1})",
      R"({"type":"type","text":5,"version":1})",
      R"({"type":"type","text":["a"],"version":1})",
      R"({"type":"type","text":"a\nb","version":1})",
      R"({"type":"type","text":"a\u0000b","version":1})",
      R"({"type":"type","text":"a\u007fb","version":1})",
      "{\"type\":\"type\",\"text\":\"\xff\xfe\",\"version\":1}",
      R"({"type":"type","text":"a","command":"killall","version":1})",
      R"({"type":"scroll","x":1,"y":2,"version":1})",
      R"({"type":"scroll","x":1,"y":2,"dy":10001,"version":1})",
      R"({"type":"scroll","x":1,"y":2,"dy":"up","version":1})",
      R"({"type":"tap","x":1,"y":2})",
      R"({"type":"tap","x":1,"y":2,"version":0})",
      R"({"type":"tap","x":1,"y":2,"version":-1})",
      R"({"type":"tap","x":1,"y":2,"version":1.5})",
      R"({"type":"tap","x":1,"y":2,"version":"7"})",
      R"({"type":"tap","x":1,"y":2,"version":null})",
      // Only the commands the page offers, by their exact names.
      R"({"type":"command","name":"killall SpringBoard","version":1})",
      R"({"type":"command","name":"Undo","version":1})",
      R"({"type":"command","name":"copy all","version":1})",
      R"({"type":"command","name":["undo"],"version":1})",
      R"({"type":"command","version":1})",
      R"({"type":"command","name":"undo","entry":"../x","version":1})",
      R"({"type":"command","name":"undo"})",
  };
  for (const char* body : bodies) {
    EXPECT_FALSE(parsePageEvent(body)) << body;
  }
  EXPECT_FALSE(parsePageEvent(R"({"type":"type","version":1,"text":")" + longText + "\"}"));
  EXPECT_TRUE(
      parsePageEvent(R"({"type":"type","version":1,"text":")" + longText.substr(1) + "\"}"));
}

}  // namespace
}  // namespace velmora
