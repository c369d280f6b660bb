// brindlemoor-micro-bench: the cost of each step a discovery reply takes on
// its way into the device table, with the table at 50,000 rows, and of
// keeping the table's conflict index up to date. The receive path benchmarks
// take real datagrams from a loopback socket, so the program runs only inside
// scripts/isolate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/exchange_socket.h"
#include "exchange/udp_socket.h"
#include "protocol/ipv4_text.h"
#include "res/exchange_words.h"
#include "protocol/packet.h"
#include "table/device_table.h"

namespace {

using namespace brindlemoor;

constexpr std::size_t kRows = 50000;
// Replies per measured round of the receive path: well within the receive
// buffer, so none is lost while the round is prepared.
constexpr std::size_t kRound = 4096;
constexpr std::uint32_t kLoopback = 0x7F000001;
// Where the devices answer from: the receive path's replies come from
// loopback, so that the rows Fill lists are the devices answering again.
constexpr char kLiveAddress[] = "127.0.0.1";
constexpr std::uint16_t kBenchPort = 18011;

DeviceRecord Device(std::size_t i) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:00:00:%02zX:%02zX:%02zX", (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                i & 0xFF);
  char serial[9];
  std::snprintf(serial, sizeof serial, "SN%06zu", i % 1000000);
  return {0, "192.168.1.10", serial, mac};
}

std::vector<std::uint8_t> Reply(std::size_t i) {
  const auto reply = EncodeDiscoveryReply(std::get<RecordBytes>(EncodeDeviceRecord(Device(i))));
  return {reply.begin(), reply.end()};
}

// A table holding devices [0, rows).
void Fill(DeviceTable& table, std::size_t rows) {
  table.Clear();
  for (std::size_t i = 0; i < rows; ++i) table.AddDeviceRow(Device(i), kLiveAddress);
}

void BM_DecodeDiscoveryReply(benchmark::State& state) {
  const auto reply = Reply(12345);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeDiscoveryReply(reply));
}
BENCHMARK(BM_DecodeDiscoveryReply);

// The first pass: rows 45,905 to 50,000 are new.
void BM_AddDeviceRowNew(benchmark::State& state) {
  std::vector<DeviceRecord> records;
  for (std::size_t i = kRows - kRound; i < kRows; ++i) records.push_back(Device(i));
  DeviceTable table;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(table, kRows - kRound);
    state.ResumeTiming();
    for (const DeviceRecord& record : records) table.AddDeviceRow(record, kLiveAddress);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRound));
}
BENCHMARK(BM_AddDeviceRowNew)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The second pass: every device is listed already.
void BM_AddDeviceRowDuplicate(benchmark::State& state) {
  DeviceTable table;
  Fill(table, kRows);
  const DeviceRecord record = Device(kRows / 2);
  for (auto _ : state) benchmark::DoNotOptimize(table.AddDeviceRow(record, kLiveAddress));
}
BENCHMARK(BM_AddDeviceRowDuplicate);

// Rows [0, kRows) as they arrive, decoded: each device with addresses and a
// serial number of its own, or every one on the same static and live address
// (one group of 50,000 rows in each of those kinds).
struct Arrivals {
  std::vector<DeviceRecord> records;
  std::vector<std::string> liveAddresses;
};
Arrivals MakeArrivals(bool shared) {
  Arrivals arrivals;
  for (std::size_t i = 0; i < kRows; ++i) {
    DeviceRecord record = Device(i);
    const auto n = static_cast<std::uint32_t>(i);
    if (!shared) record.staticIp = FormatIpv4(0x0A000000 + n);
    arrivals.records.push_back(std::move(record));
    arrivals.liveAddresses.push_back(FormatIpv4(shared ? kLoopback : 0xC6120000 + n));
  }
  return arrivals;
}

// A whole scan's rows into an empty table, in bursts as the exchange takes
// them, the conflict index kept up to date with every row.
void BM_AppendInBursts(benchmark::State& state) {
  const Arrivals arrivals = MakeArrivals(state.range(0) != 0);
  DeviceTable table;
  for (auto _ : state) {
    state.PauseTiming();
    table.Clear();
    Arrivals incoming = arrivals;
    state.ResumeTiming();
    for (std::size_t first = 0; first < kRows; first += kRound) {
      const DeviceTable::AppendBatch burst(table);
      for (std::size_t i = first; i < std::min(first + kRound, kRows); ++i) {
        table.AddDeviceRow(std::move(incoming.records[i]), std::move(incoming.liveAddresses[i]));
      }
    }
  }
  if (table.RowCount() != kRows) state.SkipWithError("rows were not added");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_AppendInBursts)
    ->ArgName("shared")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// An edit that takes a row out of the group of 50,000 rows on one static
// address and back into it.
void BM_SetCellLeavesAndJoinsAGroup(benchmark::State& state) {
  DeviceTable table;
  Fill(table, kRows);
  const std::string shared = table.Cell(kRows / 2, kColumnStaticIp);
  for (auto _ : state) {
    table.SetCell(kRows / 2, kColumnStaticIp, "10.9.9.9");
    table.SetCell(kRows / 2, kColumnStaticIp, shared);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_SetCellLeavesAndJoinsAGroup);

// What the exchange does with each waiting datagram: take it in a batch,
// decode it, test it for a duplicate and add its row.
void ReceivePath(benchmark::State& state, std::size_t firstDevice) {
  UdpSocket receiver;
  UdpSocket sender;
  if (!receiver.Open() || !sender.Open() || !receiver.Bind({kLoopback, kBenchPort}) ||
      !receiver.SetNonBlocking()) {
    state.SkipWithError(("cannot open loopback sockets: " + LastSocketError()).c_str());
    return;
  }
  receiver.EnlargeReceiveBuffer(kReceiveBufferRequest);
  std::vector<std::vector<std::uint8_t>> replies;
  for (std::size_t i = firstDevice; i < firstDevice + kRound; ++i) replies.push_back(Reply(i));
  UdpSocket::Batch batch(kReceiveBatchSize, kMaxDatagramSize + 1);
  DeviceTable table;
  for (auto _ : state) {
    state.PauseTiming();
    if (table.RowCount() != kRows - kRound) Fill(table, kRows - kRound);
    for (const auto& reply : replies) sender.SendTo(reply, {kLoopback, kBenchPort});
    state.ResumeTiming();
    std::size_t taken = 0;
    while (taken < kRound && receiver.ReceiveBatch(batch) == UdpSocket::Receive::kDatagram) {
      for (std::size_t i = 0; i < batch.Size(); ++i) {
        auto record = DecodeDiscoveryReply(batch.BytesAt(i));
        if (record) table.AddDeviceRow(std::move(*record), FormatIpv4(batch.At(i).from.address));
      }
      taken += batch.Size();
    }
    if (taken != kRound) {
      state.SkipWithError("replies were lost on loopback");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRound));
}

// First pass: each reply adds a row, taking the table from 45,904 to 50,000.
void BM_ReceivePathNewRow(benchmark::State& state) { ReceivePath(state, kRows - kRound); }
BENCHMARK(BM_ReceivePathNewRow)->Iterations(20)->Unit(benchmark::kMicrosecond);

// Second pass: each reply is a device already listed among 45,904.
void BM_ReceivePathDuplicate(benchmark::State& state) { ReceivePath(state, 0); }
BENCHMARK(BM_ReceivePathDuplicate)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const char* isolated = std::getenv("BRINDLEMOOR_ISOLATED");
  if (!isolated || std::string(isolated) != "1") {
    std::fprintf(stderr, "brindlemoor-micro-bench: run me through scripts/isolate\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
