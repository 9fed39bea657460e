#include <benchmark/benchmark.h>

#include <stdexcept>

#include "app/velmora_main.h"
#include "bench_device.h"
#include "platform/ns_user_defaults.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_application.h"

namespace velmora::bench {

namespace {

// Launch to the first screen model and the teardown after it, as a script of no commands
// runs them: the main interface loaded, the launch handler (the look for a stopped run's
// leftovers, the list read) and one publication. The device has launched before, so no
// warning comes up.
void BM_LaunchToFirstScreen(benchmark::State& state) {
  BenchStore bench(benchDevice(static_cast<size_t>(state.range(0))));
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(bench.store.fileManager());
  ApplicationContext context{bench.store, defaults};
  NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
  registerApplicationClasses(context);
  for (auto _ : state) {
    LaunchResult launched = UIApplicationLaunch(nullptr, nullptr);
    if (!launched.status) throw std::runtime_error(launched.status.message());
    benchmark::DoNotOptimize(launched.application->screen());
  }
}
BENCHMARK(BM_LaunchToFirstScreen)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velmora::bench
