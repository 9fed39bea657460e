#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Six backups whose folder times run in yet another order than their names and than the
// file system's listing, so that each order shows.
class ListOrderTest : public testing::CommandLineTest {
 protected:
  ListOrderTest() {
    for (const char* name : {"Alpha", "bravo", "Charlie", "Delta 2", "Delta", "echo"}) {
      device.write(inRoot(std::string(name) + ".vlmr/com.apple.springboard.plist"), name);
    }
    for (const auto& entry : fs::directory_iterator(device.host(testing::kRoot))) {
      const std::string name = entry.path().filename().string();
      disk.push_back(name.substr(0, name.size() - 5));
    }
    // The disk order turned by one (or two, when one gives the names' order) for the times.
    byTime = disk;
    std::rotate(byTime.begin(), byTime.begin() + 1, byTime.end());
    if (byTime == byName) std::rotate(byTime.begin(), byTime.begin() + 1, byTime.end());
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(100);
    for (size_t i = 0; i < byTime.size(); ++i) {
      fs::last_write_time(device.host(inRoot(byTime[i] + ".vlmr")),
                          start + std::chrono::minutes(i));
    }
  }

  std::vector<std::string> listed(std::vector<std::string> words) const {
    words.insert(words.begin(), "list");
    const auto run = cli(words);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      names.push_back(line.substr(0, line.find('\t')));
    return names;
  }

  std::vector<std::string> disk;
  // Letters whatever their case, a longer name after its start.
  const std::vector<std::string> byName = {"Alpha", "bravo", "Charlie", "Delta", "Delta 2", "echo"};
  std::vector<std::string> byTime;
};

TEST_F(ListOrderTest, SortsByTimeByNameOrAsTheDiskLists) {
  ASSERT_NE(disk, byName) << "the file system happens to list the names sorted";
  ASSERT_NE(byTime, disk);
  ASSERT_NE(byTime, byName);
  EXPECT_EQ(listed({}), byTime);
  EXPECT_EQ(listed({"--sort", "time"}), byTime);
  EXPECT_EQ(listed({"--long"}), byTime);
  EXPECT_EQ(listed({"--sort=name"}), byName);
  EXPECT_EQ(listed({"--sort", "disk", "--long"}), disk);
}

TEST_F(ListOrderTest, JsonKeepsTheOrder) {
  EXPECT_EQ(nlohmann::json::parse(cli({"list", "--json"}).out), nlohmann::json(byTime));
  EXPECT_EQ(nlohmann::json::parse(cli({"list", "--json", "--sort", "disk"}).out),
            nlohmann::json(disk));
  std::vector<std::string> detailed;
  for (const auto& backup :
       nlohmann::json::parse(cli({"list", "--json", "--long", "--sort", "name"}).out)) {
    detailed.push_back(backup["name"]);
  }
  EXPECT_EQ(detailed, byName);
}

TEST_F(ListOrderTest, EqualTimesGoByName) {
  const auto same = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& name : disk) fs::last_write_time(device.host(inRoot(name + ".vlmr")), same);
  EXPECT_EQ(listed({}), byName);
}

}  // namespace
}  // namespace velmora
