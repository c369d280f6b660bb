// Rows sharing a static address, a live address, a serial number or a MAC: the
// table's index of them, kept up to date edit by edit, and what a row's
// tooltip says of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bitset>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "res/row_words.h"
#include "table/conflict_keys.h"
#include "table/device_table.h"
#include "table/row_groups.h"

namespace brindlemoor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

NetworkAdapter Adapter(const char* name, std::uint32_t address, bool up = true) {
  return {name, 2, address, 18, up, false, true};
}
const NetworkAdapter kLan1 = Adapter("lan1", 0xC6120001);  // 198.18.0.1/18
const NetworkAdapter kLan2 = Adapter("lan2", 0xC6124001);  // 198.18.64.1/18
// The same network as lan1, as listed once it went down.
const NetworkAdapter kLan1Down = Adapter("lan1", 0xC6120001, false);

// A device as it answers: each row gets a MAC of its own unless one is given.
struct Device {
  std::string serialNumber;
  // 1 means DHCP is on; the cases below expect every other number to count as off.
  std::uint32_t dhcp;
  std::string staticIp;
  std::string liveIp;
  // Null means the row was found through no adapter, which for addresses is a place apart from
  // every network.
  const NetworkAdapter* adapter = nullptr;
  std::string mac = {};
};
struct Edit {
  // Counted from zero, while the SEQ cell of a fresh row counts from one.
  std::size_t row = 0;
  int column = 0;
  std::string text;
};
struct Clear {};
using Step = std::variant<Device, Edit, Clear>;

// Steps go through the table's public calls, so its index of conflicts is updated exactly as it
// would be by a scan, an edit or a clear.
void Apply(DeviceTable& table, const Step& step) {
  if (const auto* device = std::get_if<Device>(&step)) {
    // Row 0 gets 02:00:00:00:00:10, row 1 the same ending in 11, and so on. Cases rely on these
    // values when an edit copies another row's MAC. After a clear the numbering starts again.
    const std::string mac = device->mac.empty()
                                ? "02:00:00:00:00:" + std::to_string(10 + table.RowCount())
                                : device->mac;
    // The record takes the static address before the serial number, the reverse of the order in
    // Device.
    table.AddDeviceRow({device->dhcp, device->staticIp, device->serialNumber, mac}, device->liveIp,
                       device->adapter);
  } else if (const auto* edit = std::get_if<Edit>(&step)) {
    table.SetCell(edit->row, edit->column, edit->text);
  } else {
    table.Clear();
  }
}

// The cells of a row in conflict, as letters: n serial number, s static
// address, m MAC, l live address.
std::string Marks(const DeviceTable& table, std::size_t row) {
  const auto cells = table.ConflictingCells(row);
  std::string marks;
  // The letters are added in column order, so an expected string has to be written in that order
  // too, "nsl" and not "sln".
  if (cells.test(kColumnSerialNumber)) marks += 'n';
  if (cells.test(kColumnStaticIp)) marks += 's';
  if (cells.test(kColumnMac)) marks += 'm';
  if (cells.test(kColumnLiveIp)) marks += 'l';
  return marks;
}

std::vector<std::string> AllMarks(const DeviceTable& table) {
  std::vector<std::string> marks;
  for (std::size_t row = 0; row < table.RowCount(); ++row) marks.push_back(Marks(table, row));
  return marks;
}

// These three differ in every value, so each conflict in a case comes from its own steps. DHCP is
// off, so their static addresses count. The same one added twice collides in three kinds but not
// in MAC, as Apply gives each row its own.
const Device kPlain1{"SN000001", 0, "10.0.0.1", "198.18.1.1"};
const Device kPlain2{"SN000002", 0, "10.0.0.2", "198.18.1.2"};
const Device kPlain3{"SN000003", 0, "10.0.0.3", "198.18.1.3"};

TEST(Conflicts, RowsSharingAValueAreMarkedInTheCellsHoldingIt) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> marks;  // by row
    // Counts the groups of two or more rows, over all kinds. Three rows with one serial number are
    // one conflict; two rows sharing three values are three.
    std::size_t conflicts;
  };
  const Case cases[] = {
      {"distinct rows", {kPlain1, kPlain2, kPlain3}, {"", "", ""}, 0},
      {"static address, DHCP off in both",
       {kPlain1, Device{"SN000002", 0, "10.0.0.1", "198.18.1.2"}, kPlain3},
       {"s", "s", ""},
       1},
      {"static address, DHCP on in one",
       {kPlain1, Device{"SN000002", 1, "10.0.0.1", "198.18.1.2"}},
       {"", ""},
       0},
      {"static address, DHCP on in both",
       {Device{"SN000001", 1, "10.0.0.1", "198.18.1.1"},
        Device{"SN000002", 1, "10.0.0.1", "198.18.1.2"}},
       {"", ""},
       0},
      {"static address, a DHCP mode other than 1 reads as off",
       {Device{"SN000001", 2, "10.0.0.1", "198.18.1.1"},
        Device{"SN000002", 7, "10.0.0.1", "198.18.1.2"}},
       {"s", "s"},
       1},
      {"static address spelt two ways",
       {Device{"SN000001", 0, "10.1", "198.18.1.1"},
        Device{"SN000002", 0, "0x0A.0.0.1", "198.18.1.2"},
        Device{"SN000003", 0, "10.0.0.1", "198.18.1.3"}},
       {"s", "s", "s"},
       1},
      {"texts that are no address compare byte for byte",
       {Device{"SN000001", 0, "abc", "198.18.1.1"}, Device{"SN000002", 0, "abc", "198.18.1.2"},
        Device{"SN000003", 0, "ABC", "198.18.1.3"}},
       {"s", "s", ""},
       1},
      {"empty cells share nothing", {Device{"", 0, "", ""}, Device{"", 0, "", ""}}, {"", ""}, 0},
      {"live address",
       {kPlain1, kPlain2, Device{"SN000003", 1, "10.0.0.3", "198.18.1.1"}},
       {"l", "", "l"},
       1},
      {"serial number of three rows is one conflict",
       {kPlain1, Device{"SN000001", 0, "10.0.0.2", "198.18.1.2"},
        Device{"SN000001", 1, "10.0.0.3", "198.18.1.3"}},
       {"n", "n", "n"},
       1},
      {"every kind at once is three", {kPlain1, kPlain1}, {"nsl", "nsl"}, 3},
      {"two values of one kind are two",
       {kPlain1, kPlain2, Device{"SN000001", 1, "10.9.9.9", "198.18.9.9"},
        Device{"SN000002", 1, "10.9.9.8", "198.18.9.8"}},
       {"n", "n", "n", "n"},
       2},
      {"addresses on other networks do not meet, serial numbers do",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1},
        Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan2}},
       {"n", "n"},
       1},
      {"two adapters on one network",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1},
        Device{"SN000002", 0, "10.0.0.1", "198.18.1.1", &kLan1Down}},
       {"sl", "sl"},
       2},
      {"found through an adapter or through none",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1},
        Device{"SN000002", 0, "10.0.0.1", "198.18.1.1"}},
       {"", ""},
       0},
      {"an edit joins a group",
       {kPlain1, kPlain2, Edit{1, kColumnSerialNumber, "SN000001"}},
       {"n", "n"},
       1},
      {"an edit leaves a group of two: none is left in conflict",
       {kPlain1, kPlain1, Edit{0, kColumnSerialNumber, "SN000009"}},
       {"sl", "sl"},
       2},
      {"an edit leaves a group of three: two are left",
       {kPlain1, kPlain1, kPlain1, Edit{1, kColumnStaticIp, "10.0.0.9"},
        Edit{1, kColumnLiveIp, "198.18.1.9"}},
       {"nsl", "n", "nsl"},
       3},
      {"an edit moves a row from one group to another",
       {kPlain1, kPlain1, kPlain2, Edit{1, kColumnStaticIp, "10.0.0.2"}},
       {"nl", "nsl", "s"},
       3},
      {"DHCP turned on takes the static address out",
       {kPlain1, Device{"SN000002", 0, "10.0.0.1", "198.18.1.2"}, Edit{0, kColumnDhcp, "1"}},
       {"", ""},
       0},
      {"DHCP turned off brings it in",
       {Device{"SN000001", 1, "10.0.0.1", "198.18.1.1"},
        Device{"SN000002", 0, "10.0.0.1", "198.18.1.2"}, Edit{0, kColumnDhcp, "0"}},
       {"s", "s"},
       1},
      {"a DHCP cell typed as anything but 1 is off",
       {Device{"SN000001", 1, "10.0.0.1", "198.18.1.1"},
        Device{"SN000002", 0, "10.0.0.1", "198.18.1.2"}, Edit{0, kColumnDhcp, "1 "}},
       {"s", "s"},
       1},
      {"an edit to the same address spelt otherwise stays",
       {kPlain1, Device{"SN000002", 0, "10.0.0.1", "198.18.1.2"}, Edit{0, kColumnStaticIp, "10.1"}},
       {"s", "s"},
       1},
      {"a SEQ edit changes nothing",
       {kPlain1, kPlain1, Edit{1, kColumnSequence, "SN000001"}},
       {"nsl", "nsl"},
       3},
      {"MAC answering from two addresses",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", nullptr, "02:00:00:00:00:aa"},
        Device{"SN000002", 0, "10.0.0.2", "198.18.1.2", nullptr, "02:00:00:00:00:aa"}, kPlain3},
       {"m", "m", ""},
       1},
      {"MAC compared whatever the case of its hex digits",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", nullptr, "02:00:00:00:00:aa"},
        Device{"SN000002", 0, "10.0.0.2", "198.18.1.2", nullptr, "02:00:00:00:00:AA"}},
       {"m", "m"},
       1},
      {"twin cells behind adapters on other networks share MAC and serial number",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1, "02:00:00:00:00:aa"},
        Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan2, "02:00:00:00:00:aa"}},
       {"nm", "nm"},
       2},
      {"empty MACs share nothing",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", nullptr, ""},
        Device{"SN000002", 0, "10.0.0.2", "198.18.1.2", nullptr, ""}},
       {"", ""},
       0},
      {"an edit gives a row another's MAC, another takes it back",
       {kPlain1, kPlain2, kPlain3, Edit{1, kColumnMac, "02:00:00:00:00:10"},
        Edit{2, kColumnMac, "02:00:00:00:00:10"}, Edit{1, kColumnMac, "02:00:00:00:00:11"}},
       {"m", "", "m"},
       1},
      {"clear forgets every group", {kPlain1, kPlain1, Clear{}, kPlain1}, {""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTable table;
    // Only the state after the last step is checked here; the random test further down compares
    // after each one.
    for (const Step& step : c.steps) Apply(table, step);
    // Marks are compared for every row, so a mark left behind on a row that should have lost it
    // fails the case as well.
    EXPECT_EQ(AllMarks(table), c.marks);
    EXPECT_EQ(table.Conflicts().ConflictCount(), c.conflicts);
  }
}

TEST(Conflicts, OtherRowsOfAGroupAreListedInTableOrder) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::size_t row;
    ConflictKind kind;
    std::vector<std::size_t> others;
    // 0 when the row is in no group of this kind, as for a static address under DHCP, and 1 when
    // it is alone with its value.
    std::size_t sharing;  // rows sharing the value, the row included
  };
  // DHCP is on, so the two rows made from this share a serial number and a live address but stay
  // out of the static groups.
  const Device serial1Dhcp{"SN000001", 1, "10.0.0.7", "198.18.1.7"};
  const std::vector<Step> fiveRows = {kPlain1, kPlain2, kPlain3, serial1Dhcp, serial1Dhcp};
  // Works on a copy, so that one case's edits do not reach the next.
  auto with = [&fiveRows](std::vector<Step> more) {
    std::vector<Step> steps = fiveRows;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  // The order of joining must not show. In the case of edits in front, row 3 takes SN000009 first,
  // then rows 0 and 1 join it; asked for row 3, the others are still 0, 1. The row asked about is
  // left out of the list but included in the count.
  const Case cases[] = {
      {"appended", fiveRows, 0, ConflictKind::kSerialNumber, {3, 4}, 3},
      {"the last of the group", fiveRows, 4, ConflictKind::kSerialNumber, {0, 3}, 3},
      {"of another kind", fiveRows, 3, ConflictKind::kLiveAddress, {4}, 2},
      {"DHCP on: in no static group", fiveRows, 3, ConflictKind::kStaticAddress, {}, 0},
      {"alone", fiveRows, 1, ConflictKind::kSerialNumber, {}, 1},
      {"joined by an edit in the middle",
       with({Edit{2, kColumnSerialNumber, "SN000001"}}),
       4,
       ConflictKind::kSerialNumber,
       {0, 2, 3},
       4},
      {"joined by an edit in front",
       with({Edit{3, kColumnSerialNumber, "SN000009"}, Edit{0, kColumnSerialNumber, "SN000009"},
             Edit{1, kColumnSerialNumber, "SN000009"}}),
       3,
       ConflictKind::kSerialNumber,
       {0, 1},
       3},
      {"left by an edit",
       with({Edit{3, kColumnSerialNumber, "SN000009"}}),
       0,
       ConflictKind::kSerialNumber,
       {4},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTable table;
    for (const Step& step : c.steps) Apply(table, step);
    EXPECT_EQ(table.Conflicts().OthersSharing(c.row, c.kind), c.others);
    EXPECT_EQ(table.Conflicts().SharingCount(c.row, c.kind), c.sharing);
    // A row alone with its value has a count of 1 and is not in conflict.
    EXPECT_EQ(table.Conflicts().InConflict(c.row, c.kind), c.sharing > 1);
  }
}

TEST(Conflicts, OthersCanBeLimited) {
  DeviceTable table;
  // The serial numbers differ and the static address is empty, so the live address is all that the
  // six rows share.
  for (int i = 0; i < 6; ++i)
    Apply(table, Device{"SN00000" + std::to_string(i), 1, "", "198.18.1.1"});
  // The limit counts the rows returned, after row 2 itself is passed over, so three gives 0, 1, 3
  // and not 0, 1.
  EXPECT_THAT(table.Conflicts().OthersSharing(2, ConflictKind::kLiveAddress, 3),
              ElementsAre(0, 1, 3));
  // A limit of zero means no rows, not no limit.
  EXPECT_THAT(table.Conflicts().OthersSharing(2, ConflictKind::kLiveAddress, 0), IsEmpty());
}

// What a view hears, in order.
class RecordingObserver : public DeviceTableObserver {
 public:
  // Written as first row, plus sign, number of rows: "appended 2+3" is rows 2, 3 and 4.
  void OnRowsAppended(std::size_t first, std::size_t count) override {
    events.push_back("appended " + std::to_string(first) + "+" + std::to_string(count));
  }
  void OnCleared() override { events.push_back("cleared"); }
  void OnCellChanged(std::size_t row, int column) override {
    events.push_back("changed " + std::to_string(row) + "," + std::to_string(column));
  }
  // The row numbers become text at once, so nothing here refers to the span after the call.
  void OnConflictsChanged(std::span<const std::size_t> rows) override {
    std::string event = "conflicts";
    for (const std::size_t row : rows) event.append(" ").append(std::to_string(row));
    events.push_back(event);
  }
  std::vector<std::string> events;
};

struct Batch {
  std::vector<Step> steps;
};

// Steps are taken one by one, or inside one AppendBatch.
void Take(DeviceTable& table, const std::variant<Step, Batch>& step) {
  if (const auto* batch = std::get_if<Batch>(&step)) {
    // The batch stays open until this object leaves the block. The steps inside then give a single
    // append notice for all their rows, sent at its end.
    const DeviceTable::AppendBatch open(table);
    for (const Step& inner : batch->steps) Apply(table, inner);
  } else {
    Apply(table, std::get<Step>(step));
  }
}

TEST(Conflicts, ViewsHearOfOtherRowsWhoseMarkingChanged) {
  struct Case {
    const char* name;
    std::vector<std::variant<Step, Batch>> steps;
    std::vector<std::string> events;  // after the steps' own
  };
  const Device serial1{"SN000001", 1, "10.0.0.8", "198.18.1.8"};
  // An append names only other rows, and only those whose marks change: the third row of a group
  // alters nothing for the first two. An edit gives the cell first, then every row whose marks
  // changed, the edited one included. Switching DHCP off changes column 2 but marks the static
  // address, so row 2 has to be named with row 0. Inside a batch, rows not yet announced are left
  // out of the notices; the edited row there gives no "changed", and the shown row 1 is told
  // before the append.
  const Case cases[] = {
      {"a row joins one alone", {Step{serial1}}, {"appended 2+1", "conflicts 0"}},
      {"a row joins a group",
       {Step{serial1}, Step{Device{"SN000001", 1, "10.0.0.9", "198.18.1.9"}}},
       {"appended 2+1", "conflicts 0", "appended 3+1"}},
      {"an edit joins one alone",
       {Step{Edit{1, kColumnSerialNumber, "SN000001"}}},
       {"changed 1,1", "conflicts 0 1"}},
      {"an edit leaves a group of two",
       {Step{serial1}, Step{Edit{2, kColumnSerialNumber, "SN000009"}}},
       {"appended 2+1", "conflicts 0", "changed 2,1", "conflicts 0 2"}},
      {"DHCP moves the static address, so the row changes with the other",
       {Step{Device{"SN000003", 1, "10.0.0.1", "198.18.1.3"}}, Step{Edit{2, kColumnDhcp, "0"}}},
       {"appended 2+1", "changed 2,2", "conflicts 0 2"}},
      {"an edit gives a row another's MAC",
       {Step{Edit{1, kColumnMac, "02:00:00:00:00:10"}}},
       {"changed 1,4", "conflicts 0 1"}},
      {"an edit that changes no marking",
       {Step{Edit{1, kColumnSerialNumber, "SN000005"}}},
       {"changed 1,1"}},
      {"a batch tells of rows shown before only",
       {Batch{{serial1, serial1, kPlain2}}},
       {"appended 2+3", "conflicts 0 1"}},
      {"an edit of a row not told of yet, joining a row shown",
       {Batch{{kPlain3, Edit{2, kColumnLiveIp, "198.18.1.2"}}}},
       {"conflicts 1", "appended 2+1"}},
      {"clear",
       {Step{serial1}, Step{Clear{}}, Step{serial1}},
       {"appended 2+1", "conflicts 0", "cleared", "appended 0+1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTable table;
    RecordingObserver observer;
    table.SetObserver(&observer);
    Apply(table, kPlain1);
    Apply(table, kPlain2);
    // The two starting rows are announced as well. Dropping those events leaves what the case
    // caused, and the rows it adds start at 2.
    observer.events.clear();
    for (const auto& step : c.steps) Take(table, step);
    EXPECT_EQ(observer.events, c.events);
  }
}

// Random appends, edits and clears over a few values, so that groups form
// and break up; after each, the index agrees with one built afresh from the
// table, and the view heard of every row whose marking changed.
TEST(Conflicts, IndexAgreesWithARecountAfterEveryChange) {
  // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
  std::mt19937 random(7);
  auto pick = [&random](std::initializer_list<const char*> values) {
    return std::string(values.begin()[random() % values.size()]);
  };
  const NetworkAdapter* adapters[] = {nullptr, &kLan1, &kLan2, &kLan1Down};
  DeviceTable table;
  RecordingObserver observer;
  table.SetObserver(&observer);
  std::vector<std::string> before;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    observer.events.clear();
    // Of 100 values, 45 append, 53 edit and 2 clear. An empty table is appended to in any case,
    // since picking a row to edit would divide by zero.
    const unsigned what = random() % 100;
    if (what < 45 || table.RowCount() == 0) {
      Apply(table,
            Device{pick({"SN000001", "SN000002", "SN000003", ""}),
                   static_cast<std::uint32_t>(random() % 3),
                   pick({"10.0.0.1", "10.1", "10.0.0.2", "x", ""}),
                   pick({"198.18.1.1", "198.18.1.2", "198.18.1.3"}), adapters[random() % 4]});
    } else if (what < 98) {
      const int columns[] = {kColumnSerialNumber, kColumnDhcp, kColumnStaticIp, kColumnMac,
                             kColumnLiveIp};
      const int column = columns[random() % 5];
      // Texts are not matched to columns, so a DHCP cell may get a serial number, which reads as
      // off, and an address cell may get text that is no address.
      const std::string texts[] = {"SN000001", "SN000002",   "0",          "1", "10.0.0.1",
                                   "10.0.0.2", "198.18.1.1", "198.18.1.2", ""};
      Apply(table, Edit{random() % table.RowCount(), column, texts[random() % 9]});
    } else {
      Apply(table, Clear{});
      // The rows from before are gone, so there are no earlier marks to compare with.
      before.clear();
    }

    // Afresh: rows by the keys they hold.
    std::map<std::pair<std::size_t, std::string>, std::vector<std::size_t>> groups;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      // The keys come from the same function the table's header offers, so this test is about the
      // bookkeeping of groups; the rules for what counts as equal are checked in the cases above.
      const ConflictKeys keys = ConflictKeysOf(table.RowAt(row), table.AdapterOf(row));
      for (std::size_t kind = 0; kind < kConflictKindCount; ++kind) {
        // An empty key means that the cell takes no part, for example a static address under DHCP,
        // so it must not form a group. Rows are visited in order, which leaves each list
        // ascending.
        if (!keys[kind].empty()) groups[{kind, keys[kind]}].push_back(row);
      }
    }
    std::size_t conflicts[kConflictKindCount] = {};
    std::vector<std::bitset<kDeviceColumnCount>> cells(table.RowCount());
    for (const auto& [key, rows] : groups) {
      const auto kind = static_cast<ConflictKind>(key.first);
      // A key held by one row is a group in the map but not yet a conflict.
      if (rows.size() > 1) ++conflicts[key.first];
      for (const std::size_t row : rows) {
        std::vector<std::size_t> others;
        for (const std::size_t other : rows) {
          if (other != row) others.push_back(other);
        }
        ASSERT_EQ(table.Conflicts().OthersSharing(row, kind), others) << row;
        // The kind is turned into its column, because the table reports marks by cell.
        if (rows.size() > 1) cells[row].set(static_cast<std::size_t>(ColumnOf(kind)));
      }
    }
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      ASSERT_EQ(table.ConflictingCells(row), cells[row]) << row;
    }
    for (const ConflictKind kind : kConflictKinds) {
      ASSERT_EQ(table.Conflicts().ConflictCount(kind), conflicts[static_cast<std::size_t>(kind)]);
    }
    // The total is checked against the recount, not against the table's own figures by kind. It
    // adds four kinds by hand, so a further kind has to be added here too.
    ASSERT_EQ(table.Conflicts().ConflictCount(),
              conflicts[0] + conflicts[1] + conflicts[2] + conflicts[3]);

    const std::vector<std::string> after = AllMarks(table);
    std::set<std::size_t> told;
    for (const std::string& event : observer.events) {
      // The other events also hold row numbers, but only this one says that marks changed.
      if (event.rfind("conflicts", 0) != 0) continue;
      // Each pass finds a blank, steps past it and reads the number there; stoul stops at the next
      // blank. "conflicts 0 12" has blanks at 9 and 11 and gives 0 and 12.
      for (std::size_t at = 0; (at = event.find(' ', at)) != std::string::npos;)
        told.insert(std::stoul(event.substr(++at)));
    }
    // Stops at the rows that existed before the step: a row just appended is announced by the
    // append. Rows go away only in a clear, which emptied the list, so the index is valid in both.
    // A row named without a change in its marks is not held against the table.
    for (std::size_t row = 0; row < before.size(); ++row) {
      if (before[row] != after[row]) {
        ASSERT_TRUE(told.count(row)) << row;
      }
    }
    before = after;
  }
}

// Keys come and go in their thousands, so that the slots fill up, grow,
// wrap around their end and close up behind removed groups.
TEST(RowGroups, FindsEveryKeyThroughGrowthAndRemovals) {
  std::mt19937 random(11);
  RowGroups groups;
  // What the container should hold: each key present with the number it was first given.
  std::map<std::string, RowGroups::Number> live;
  for (int step = 0; step < 40000; ++step) {
    std::string key = "k";
    // With only 3000 possible keys, most steps meet one seen before, so slots are freed and used
    // again many times.
    key += std::to_string(random() % 3000);
    const auto known = live.find(key);
    // A present key is removed about half the time and looked up again otherwise; an absent one is
    // added. The number of keys therefore settles near two thirds of them, about 2000.
    if (known != live.end() && random() % 2 == 0) {
      // Removal goes by number, which has to be read before the map entry holding it is erased.
      groups.Remove(known->second);
      live.erase(known);
    } else {
      const RowGroups::Number number = groups.FindOrAdd(std::string(key));
      if (known != live.end()) {
        // Growth and the removal of other keys may move slots about, but a key keeps its number
        // for as long as it is present.
        ASSERT_EQ(number, known->second) << step;
      }
      EXPECT_EQ(groups[number].key, key);
      // Does nothing when the key is already there, so the number first given stays the one
      // compared with.
      live.emplace(key, number);
    }
    // Looking up every key in each step would be slow, so the full sweep runs at intervals and
    // once after the last step. It catches keys lost through the removal of a neighbour even if no
    // later step happened to ask for them.
    if (step % 4000 == 0 || step == 39999) {
      for (const auto& [text, number] : live)
        ASSERT_EQ(groups.FindOrAdd(std::string(text)), number);
    }
  }
  groups.Clear();
  // Numbers are handed out from 0 again after a clear.
  EXPECT_EQ(groups.FindOrAdd("k1"), 0u);
}

TEST(RowToolTip, NamesTheAdapterThenTheRowsSharingEachValue) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // An index from zero, while the tip names rows by their SEQ cells: index 0 appears as row 1.
    std::size_t row;
    std::string tip;
  };
  std::vector<Step> fourteenOnOneAddress(14);
  for (int i = 0; i < 14; ++i) {
    // DHCP on, an empty static address and a serial number of its own for each row, SN000010 to
    // SN000023, leave the live address as the only shared value.
    fourteenOnOneAddress[i] = Device{"SN0000" + std::to_string(10 + i), 1, "", "198.18.1.1"};
  }
  // Lines come in a fixed order: adapter, static address, live address, serial number, MAC, with
  // no line end after the last. A kind nobody shares is left out, and one other row makes it "row"
  // instead of "rows". The first of fourteen rows has 13 others: ten are named, 2 to 11, and the
  // remaining 3 are counted.
  const Case cases[] = {
      {"through no adapter, sharing nothing", {kPlain1, kPlain2}, 0, ""},
      {"through an adapter, sharing nothing",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan2}},
       0,
       "Found through adapter lan2 (198.18.64.1/18)"},
      {"one other row",
       {kPlain1, kPlain2, Device{"SN000003", 0, "10.0.0.1", "198.18.1.3"}},
       2,
       "Same static address as row 1"},
      {"two other rows",
       {kPlain1, kPlain2, kPlain3, Device{"SN000004", 0, "10.0.0.1", "198.18.1.4"},
        Device{"SN000005", 0, "10.0.0.2", "198.18.1.5"},
        Device{"SN000006", 0, "10.0.0.1", "198.18.1.6"}},
       0,
       "Same static address as rows 4, 6"},
      {"the adapter, then each kind",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1},
        Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1},
        Device{"SN000001", 1, "10.0.0.9", "198.18.1.9", &kLan1}},
       0,
       "Found through adapter lan1 (198.18.0.1/18)\n"
       "Same static address as row 2\n"
       "Same live address as row 2\n"
       "Same serial number as rows 2, 3"},
      {"rows by their SEQ cells",
       {kPlain1, kPlain1, Edit{1, kColumnSequence, "B"}},
       0,
       "Same static address as row B\nSame live address as row B\nSame serial number as row B"},
      {"twin cells: the serial number, then the MAC",
       {Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan1, "02:00:00:00:00:aa"},
        Device{"SN000001", 0, "10.0.0.1", "198.18.1.1", &kLan2, "02:00:00:00:00:AA"}},
       1,
       "Found through adapter lan2 (198.18.64.1/18)\n"
       "Same serial number as row 1\n"
       "Same MAC as row 1"},
      {"at most ten rows named", fourteenOnOneAddress, 0,
       "Same live address as rows 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 3 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTable table;
    for (const Step& step : c.steps) Apply(table, step);
    // The whole text is compared, so a superfluous line or a changed order fails as well.
    EXPECT_EQ(RowToolTip(table, c.row), c.tip);
  }
}

}  // namespace
}  // namespace brindlemoor
