#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/velmora_main.h"
#include "bench_device.h"
#include "platform/ns_file_manager.h"
#include "platform/ns_user_defaults.h"
#include "toolkit/driver.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_application.h"

namespace velmora::bench {

namespace {

// The application launched on a device with `backups` backups, past the first-launch
// warnings, as the main loop holds it between events, with what it was built over.
class Launched final {
 public:
  explicit Launched(size_t backups)
      : bench_(benchDevice(backups)),
        files_(*bench_.device.fileSystem),
        defaults_(NSUserDefaults::standardUserDefaults(files_)),
        context_{bench_.store, defaults_} {
    NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
    registerApplicationClasses(context_);
    LaunchResult launched = UIApplicationLaunch(nullptr, nullptr);
    if (!launched.status) throw std::runtime_error(launched.status.message());
    application_ = launched.application;
    UIDriver driver(*application_);
    while (driver.tapText("Got it")) {
    }
  }
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  UIApplication& operator*() const { return *application_; }
  UIApplication* operator->() const { return application_.get(); }

 private:
  BenchStore bench_;
  NSFileManager files_;
  NSUserDefaults defaults_;
  ApplicationContext context_;
  std::shared_ptr<UIApplication> application_;
};

CGPoint tapPointOf(UIApplication& application, const std::string& text) {
  const auto point = tapPointForText(application.screen(), text);
  if (!point) throw std::runtime_error("nothing on screen shows " + text);
  return *point;
}

// What the main loop does for each event: handle it, then write the screen model it publishes.
void handleAndPublish(UIApplication& application, const Event& event) {
  if (!application.handleEvent(event)) throw std::runtime_error("an event was not taken");
  benchmark::DoNotOptimize(application.screenText());
}

void BM_ScreenModel(benchmark::State& state) {
  const Launched application(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(application->screenText());
}
BENCHMARK(BM_ScreenModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A bar button: "Edit", then "Done" in its place, and so on.
void BM_EventBarButtonTap(benchmark::State& state) {
  const Launched application(static_cast<size_t>(state.range(0)));
  const TapEvent tap{tapPointOf(*application, "Edit")};
  for (auto _ : state) handleAndPublish(*application, tap);
}
BENCHMARK(BM_EventBarButtonTap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A row tap opens the restore confirmation; its "Cancel" closes it. Two events an iteration.
void BM_EventRowTapAndCancel(benchmark::State& state) {
  const Launched application(static_cast<size_t>(state.range(0)));
  const TapEvent row{CGPoint{160, 150}};
  handleAndPublish(*application, row);
  const TapEvent cancel{tapPointOf(*application, "Cancel")};
  handleAndPublish(*application, cancel);
  for (auto _ : state) {
    handleAndPublish(*application, row);
    handleAndPublish(*application, cancel);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_EventRowTapAndCancel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One row's height down, then back up: each brings a row into view.
void BM_EventScroll(benchmark::State& state) {
  const Launched application(static_cast<size_t>(state.range(0)));
  CGFloat dy = 64;
  for (auto _ : state) {
    handleAndPublish(*application, ScrollEvent{CGPoint{160, 300}, dy});
    dy = -dy;
  }
}
BENCHMARK(BM_EventScroll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same scrolls with the caches taken by other work before each, as the main loop meets
// them after waiting for an event while the page's side of the machine ran.
void BM_EventScrollAfterOtherWork(benchmark::State& state) {
  const Launched application(static_cast<size_t>(state.range(0)));
  std::vector<char> otherWork(8 << 20);
  CGFloat dy = 64;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < otherWork.size(); i += 64) ++otherWork[i];
    benchmark::DoNotOptimize(otherWork.data());
    state.ResumeTiming();
    handleAndPublish(*application, ScrollEvent{CGPoint{160, 300}, dy});
    dy = -dy;
  }
}
BENCHMARK(BM_EventScrollAfterOtherWork)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace velmora::bench
