#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/handset_files.h"
#include "platform/temporary_device_root.h"
#include "velmora_process.h"

namespace velmora::testing {

// A handset with both live files and an empty backup root under a temporary device root, and
// the binary run against it. The restart command only leaves a mark, so a test can tell.
class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    makeHandsetWithLiveFiles(device);
    std::filesystem::create_directories(scratch());
  }

  std::filesystem::path scratch() const { return device.outside().parent_path() / "scratch"; }
  std::filesystem::path restartMark() const { return scratch() / "restarted"; }

  // The words with --root and the marking restart command put first.
  ProcessResult cli(std::vector<std::string> words,
                    const std::map<std::string, std::string>& environment = {},
                    const std::string& outputPath = "") const {
    words.insert(words.begin(), {"--root", device.root().string(), "--restart-command",
                                 "echo restarted >> '" + restartMark().string() + "'"});
    return runVelmora(words, scratch(), environment, outputPath);
  }

  std::string inRoot(const std::string& name) const { return std::string(kRoot) + "/" + name; }

  // Every path under the device root with the contents of its files; the device's lock file,
  // which every change takes, is left out.
  std::string tree() const {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
      if (entry.path().filename() == ".lock") continue;
      std::string line = entry.path().lexically_relative(device.root()).string();
      if (entry.is_regular_file()) line += "=" + TemporaryDeviceRoot::readHost(entry.path());
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  }

  TemporaryDeviceRoot device;
};

}  // namespace velmora::testing
