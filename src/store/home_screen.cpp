#include "store/home_screen.h"

#include "platform/ns_log.h"
#include "platform/process.h"

namespace velmora {

namespace {

std::string& restartCommandSetting() {
  static std::string command = kDefaultRestartCommand;
  return command;
}

}  // namespace

void setRestartCommand(std::string command) {
  restartCommandSetting() = std::move(command);
}

const std::string& restartCommand() {
  return restartCommandSetting();
}

int restartHomeScreen() {
  const int status = system(restartCommand());
  NSLog("Killing SpringBoard");
  return status;
}

}  // namespace velmora
