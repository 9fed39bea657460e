#include "cli/simulated_home_screen.h"

#include <chrono>
#include <thread>

#include "layout/property_list.h"
#include "platform/executable_path.h"
#include "platform/ns_file_manager.h"

namespace velmora {

namespace {

constexpr auto kStartWait = std::chrono::seconds(3);
constexpr auto kStartPoll = std::chrono::milliseconds(10);

}  // namespace

int runSimulatedHomeScreen(const std::string& deviceRoot, const std::string& layoutPath) {
  holdTerminationSignal();
  const auto fileSystem = makeDeviceFileSystem(deviceRoot);
  const NSFileManager files(*fileSystem);
  const auto layout = files.contentsAtPath(layoutPath);
  if (!layout.ok() || parsePropertyList(*layout).state != PropertyListState::kParsed) return 1;
  if (!signalReady()) return 1;
  waitForTerminationSignal();
  // What it holds goes back as it stops, over whatever was put there meanwhile.
  const std::string saving = layoutPath + ".saving";
  files.removeItemAtPath(saving).ignore();
  if (!files.createFileAtPath(saving, *layout).ok()) return 1;
  return files.replaceItemAtPath(layoutPath, saving).ok() ? 0 : 1;
}

std::unique_ptr<SupervisedProcess> startSimulatedHomeScreen(const std::string& deviceRoot,
                                                            const std::string& layoutPath) {
  auto process = std::make_unique<SupervisedProcess>(
      executablePath(), std::vector<std::string>{kSimulatedHomeScreenName, deviceRoot, layoutPath});
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!process->running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kStartPoll);
  }
  return process;
}

}  // namespace velmora
