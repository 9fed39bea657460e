#pragma once

#include "toolkit/event_source.h"

namespace velmora {

// The program's entry point proper: opens the autorelease scope and hands control to the
// toolkit's main loop, which loads the main interface file, launches the application and
// then takes its events from `events` until they end. Returns the loop's status.
int velmoraMain(int argc, char** argv, EventSource& events);

// Makes the application's classes and outlets known to the main interface file's loader;
// velmoraMain does it first. Safe to call again.
void registerApplicationClasses();

}  // namespace velmora
