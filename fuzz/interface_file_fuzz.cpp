// An interface file's text, loaded with the toolkit's classes into a fresh application: it
// loads whole or fails with a reason and leaves nothing made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/interface_loader.h"
#include "toolkit/ui_application.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::UIApplication application;
  const velmora::LoadedInterface loaded =
      velmora::loadInterface({reinterpret_cast<const char*>(data), size}, application);
  const bool whole = loaded.status ? loaded.objects.size() == loaded.inOrder.size()
                                   : loaded.objects.empty() && loaded.inOrder.empty() &&
                                         !loaded.status.message().empty();
  if (!whole) std::abort();
  return 0;
}
