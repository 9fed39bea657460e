#include "layout/property_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/property_list_shape.h"
#include "platform/temporary_device_root.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using testing::BinaryListBuilder;
using ::testing::HasSubstr;
using testing::xmlPlist;

std::string nestedXml(size_t depth) {
  std::string body;
  for (size_t i = 0; i < depth; ++i) body += "<array>";
  for (size_t i = 0; i < depth; ++i) body += "</array>";
  return xmlPlist(body);
}

// Each array holds the next; the innermost is empty.
std::string nestedBinary(size_t depth) {
  BinaryListBuilder list;
  for (size_t i = 0; i + 1 < depth; ++i) list.array({i + 1});
  list.array({});
  return list.bytes();
}

// Their nesting would take libplist's recursive parsers past the stack, or its copying of
// shared objects past any memory, so they are refused before it sees them.
TEST(PropertyListShapeTest, HostileNestingIsRefusedBeforeParsing) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  BinaryListBuilder cycle;
  cycle.array({0});
  // Twenty levels of sixteen references each to the next would make 16^20 copies.
  BinaryListBuilder expanding;
  for (uint64_t level = 0; level < 20; ++level) {
    expanding.array(std::vector<uint64_t>(16, level + 1));
  }
  expanding.array({});
  const Case cases[] = {
      {"deep XML", nestedXml(200000), "nested more than 256 levels deep"},
      {"deep binary", nestedBinary(200000), "nested more than 256 levels deep"},
      {"binary that holds itself", cycle.bytes(), "nested more than 256 levels deep"},
      {"binary that expands", expanding.bytes(), "expands to too many objects"},
  };
  for (const Case& hostile : cases) {
    const PropertyListFile file = parsePropertyList(hostile.bytes);
    EXPECT_EQ(file.state, PropertyListState::kMalformed) << hostile.name;
    EXPECT_THAT(file.reason, HasSubstr(hostile.reason)) << hostile.name;
    EXPECT_EQ(file.root, nullptr) << hostile.name;
  }
}

TEST(PropertyListShapeTest, NestingUpToTheLimitIsParsed) {
  // The plist element is one level of the XML.
  EXPECT_EQ(xmlNestingProblem(nestedXml(kDeepestNesting - 1)), std::nullopt);
  EXPECT_NE(xmlNestingProblem(nestedXml(kDeepestNesting)), std::nullopt);
  EXPECT_EQ(parsePropertyList(nestedXml(kDeepestNesting - 1)).state, PropertyListState::kParsed);
  EXPECT_EQ(parsePropertyList(nestedBinary(kDeepestNesting)).state, PropertyListState::kParsed);
  EXPECT_NE(binaryShapeProblem(nestedBinary(kDeepestNesting + 1)), std::nullopt);
  // Comments, declarations and self-closed elements open no level.
  std::string flat = "<?xml version=\"1.0\"?><!DOCTYPE plist><plist><array>";
  for (int i = 0; i < 300; ++i) flat += "<!-- <a> --><array/><string>x</string>";
  flat += "</array></plist>";
  EXPECT_EQ(xmlNestingProblem(flat), std::nullopt);
  EXPECT_EQ(parsePropertyList(flat).state, PropertyListState::kParsed);
}

TEST(PropertyListCheckTest, CountsTheTopLevelEntriesOfAWellFormedFile) {
  testing::TemporaryDeviceRoot device;
  const NSFileManager files(*device.fileSystem());
  const std::string dictionary = xmlPlist(
      "<dict><key>a</key><array><string>x</string><string>y</string></array><key>b</key>"
      "<true/></dict>");
  struct Case {
    const char* path;
    std::string contents;
    PropertyListState state;
    const char* verdict;
  };
  const Case cases[] = {
      {"/dict.plist", dictionary, PropertyListState::kParsed, "2 entries"},
      {"/binary.plist", testing::binaryOf(dictionary), PropertyListState::kParsed, "2 entries"},
      {"/array.plist", xmlPlist("<array><integer>1</integer></array>"), PropertyListState::kParsed,
       "1 entry"},
      {"/empty.plist", xmlPlist("<dict/>"), PropertyListState::kParsed, "0 entries"},
      {"/text.plist", "stack v1", PropertyListState::kMalformed,
       "not a property list: neither XML nor a binary property list"},
  };
  for (const Case& file : cases) {
    device.write(file.path, file.contents);
    const PropertyListCheck check = checkPropertyListAtPath(files, file.path);
    EXPECT_EQ(check.state, file.state) << file.path;
    EXPECT_EQ(check.verdict(), file.verdict) << file.path;
  }
  EXPECT_EQ(checkPropertyListAtPath(files, "/missing.plist").verdict(), "absent");
  device.makeFolders("/folder.plist");
  EXPECT_EQ(checkPropertyListAtPath(files, "/folder.plist").verdict(),
            "cannot be read: /folder.plist is a folder");
  EXPECT_EQ(checkPropertyListAtPath(files, "/../outside/x.plist").state,
            PropertyListState::kUnreadable);
}

// Opens every file as one past the limit whose every read fails, so the refusal shows
// without a huge file and a read would be seen.
class HugeFiles final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string&) override {
    return std::unique_ptr<ReadableFile>(std::make_unique<HugeFile>());
  }

 private:
  struct HugeFile final : ReadableFile {
    StatusOr<std::size_t> read(char*, std::size_t) override {
      ADD_FAILURE() << "a file past the limit was read";
      return Status::IOError("read", "refused");
    }
    const FileAttributes& attributes() const override { return huge; }
    FileAttributes huge = [] {
      FileAttributes attributes;
      attributes.type = FileType::kRegular;
      attributes.size = kLargestPropertyList + 1;
      return attributes;
    }();
  };
};

TEST(PropertyListCheckTest, AFileTooLargeIsRefusedUnread) {
  testing::TemporaryDeviceRoot device;
  device.write("/big.plist", xmlPlist("<dict/>"));
  HugeFiles huge(device.fileSystem());
  const NSFileManager files(huge);
  const PropertyListFile file = readPropertyListAtPath(files, "/big.plist");
  EXPECT_EQ(file.state, PropertyListState::kMalformed);
  EXPECT_THAT(file.reason, HasSubstr("larger than 64 MiB"));
}

// A small link to a large file: the size of what would be read is what counts.
TEST(PropertyListCheckTest, ALinkToAFileTooLargeIsRefused) {
  testing::TemporaryDeviceRoot device;
  device.write("/big.plist", "");
  std::filesystem::resize_file(device.host("/big.plist"), kLargestPropertyList + 1);
  std::filesystem::create_symlink("big.plist", device.host("/link.plist"));
  const NSFileManager files(*device.fileSystem());
  const PropertyListFile file = readPropertyListAtPath(files, "/link.plist");
  EXPECT_EQ(file.state, PropertyListState::kMalformed);
  EXPECT_THAT(file.reason, HasSubstr("larger than 64 MiB (67108865 bytes)"));
}

}  // namespace
}  // namespace velmora
