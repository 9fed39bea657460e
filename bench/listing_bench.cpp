#include <benchmark/benchmark.h>

#include "bench_device.h"
#include "store/backup_details.h"
#include "store/backup_store.h"

namespace velmora::bench {

namespace {

void BM_ListBackupRoot(benchmark::State& state) {
  const BenchStore bench(benchDevice(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    BackupListing listing = bench.store.listBackups();
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListBackupRoot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One entry described, as `list --long` does for each; cycles through the whole listing.
void BM_DescribeBackup(benchmark::State& state) {
  const BenchStore bench(benchDevice(static_cast<size_t>(state.range(0))));
  const std::vector<std::string> entries = bench.store.listBackups().entries;
  size_t next = 0;
  for (auto _ : state) {
    BackupDetails details = describeBackup(bench.store.fileManager(), entries[next]);
    benchmark::DoNotOptimize(details.copies.data());
    next = (next + 1) % entries.size();
  }
}
BENCHMARK(BM_DescribeBackup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace velmora::bench
