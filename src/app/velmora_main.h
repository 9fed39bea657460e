#pragma once

#include <functional>
#include <memory>

#include "platform/ns_user_defaults.h"
#include "store/backup_store.h"
#include "toolkit/event_source.h"

namespace velmora {

class RootViewController;

// What the application's objects are built with: the device's store and user defaults. Both
// must outlive the main loop. The screen is filled in once the main interface file has made
// it, for a front-end that asks what it shows.
struct ApplicationContext {
  BackupStore& store;
  NSUserDefaults& defaults;
  // Opens the device's session again after its connection was lost; none for a device that
  // has no connection to lose.
  std::function<Status()> reconnect = nullptr;
  std::weak_ptr<RootViewController> screen{};
  // Copies every backup into the archive on this computer: its summary line, or why not; none
  // where that is not offered (a device that is itself an archive).
  std::function<StatusOr<std::string>()> copyAll = nullptr;
};

// The program's entry point proper: opens the autorelease scope and hands control to the
// toolkit's main loop, which loads the main interface file, launches the application and
// then takes its events from `events` until they end. Returns the loop's status.
int velmoraMain(int argc, char** argv, EventSource& events, ApplicationContext& context);

// Makes the application's classes and outlets known to the main interface file's loader,
// built over `context`; velmoraMain does it first. Safe to call again.
void registerApplicationClasses(ApplicationContext& context);

}  // namespace velmora
