#include <sstream>
#include <streambuf>

#include <gtest/gtest.h>

#include "cli/script_event_source.h"

namespace velmora {
namespace {

// One line of `length` bytes that is made as it is read, counting what was taken.
class EndlessLine final : public std::streambuf {
 public:
  explicit EndlessLine(size_t length) : left_(length) { setg(chunk_, chunk_, chunk_); }
  size_t taken = 0;

 protected:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    const size_t size = std::min(left_, sizeof chunk_);
    std::fill_n(chunk_, size, 'x');
    left_ -= size;
    taken += size;
    setg(chunk_, chunk_, chunk_ + size);
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  size_t left_;
  char chunk_[4096];
};

// A script of one 100 MB line is refused after reading little more than the bound.
TEST(ScriptLineBound, ALongLineIsRefusedWithoutBeingReadWhole) {
  EndlessLine line(100 * 1024 * 1024);
  std::istream script(&line);
  std::ostringstream out, err;
  ScriptEventSource source(script, out, err);
  EXPECT_FALSE(source.next());
  EXPECT_TRUE(source.failed());
  EXPECT_EQ(err.str(), "velmora: script line 1: longer than 65536 bytes\n");
  EXPECT_LE(line.taken, kLongestScriptLine + 8192);
}

// At the bound a line is still a command, the last one too without its newline.
TEST(ScriptLineBound, ALineOfTheLongestLengthIsACommand) {
  const std::string comment = "#" + std::string(kLongestScriptLine - 1, 'x');
  for (const std::string& text : {comment + "\nfrobnicate\n", comment + "\nfrobnicate"}) {
    std::istringstream script(text);
    std::ostringstream out, err;
    ScriptEventSource source(script, out, err);
    EXPECT_FALSE(source.next());
    EXPECT_EQ(err.str(), "velmora: script line 2: unknown command \"frobnicate\"\n");
  }
}

}  // namespace
}  // namespace velmora
