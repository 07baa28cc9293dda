// The journal across restarts: ids go on, what was delivered is not sent again, what was not is, in order; a
// line cut by a crash is passed over; the queue and the file keep their bounds.

#include <gtest/gtest.h>

#include <fstream>

#include "listen/journal.hpp"
#include "scan/scan_fixtures.hpp"

namespace listening {
namespace {

// The id inside the text is the one also passed to append, so a journal read back from its file
// can be checked against the ids handed out.
std::string event(uint64_t id) { return "{\"id\":" + std::to_string(id) + ",\"pattern\":3}"; }

// Empties the queue as it reads: the loop ends only because each markDelivered takes away the
// entry that firstUndelivered has just shown.
std::vector<uint64_t> queuedIds(Journal& journal) {
  std::vector<uint64_t> ids;
  // Delivering one by one, as the broker's acknowledgements come.
  while (auto next = journal.firstUndelivered()) {
    ids.push_back(next->id);
    journal.markDelivered(next->id);
  }
  return ids;
}

TEST(Journal, RestartsSendWhatWasNotDeliveredOnceAndInOrder) {
  scan::testing::ScratchDirectory scratch;
  const std::string path = scratch.file("journal.jsonl");
  std::string error;
  {
    auto journal = Journal::open(path, 1 << 20, 100, true, error);
    ASSERT_TRUE(journal) << error;
    for (int i = 0; i < 4; ++i) {
      const uint64_t id = journal->nextId();
      ASSERT_TRUE(journal->append(id, event(id)));
    }
    journal->markDelivered(1);
    journal->markDelivered(2);
  }
  {
    // A crash in the middle of a line.
    std::ofstream(path, std::ios::app) << "{\"id\":5,\"pat";
  }
  auto journal = Journal::open(path, 1 << 20, 100, true, error);
  ASSERT_TRUE(journal) << error;
  // The cut line names id 5 but is not whole, so the highest id in use is still 4 and 5 is handed
  // out again.
  EXPECT_EQ(journal->nextId(), 5u);
  ASSERT_TRUE(journal->append(5, event(5)));
  EXPECT_EQ(queuedIds(*journal), (std::vector<uint64_t>{3, 4, 5}));
  // The old journal is closed before the same path is opened again; assigning directly would open
  // the second while the first still existed.
  journal.reset();
  journal = Journal::open(path, 1 << 20, 100, true, error);
  EXPECT_EQ(journal->undelivered(), 0u);
  EXPECT_EQ(journal->nextId(), 6u);
}

TEST(Journal, WithoutABrokerNothingWaits) {
  scan::testing::ScratchDirectory scratch;
  const std::string path = scratch.file("journal.jsonl");
  std::string error;
  {
    auto journal = Journal::open(path, 1 << 20, 100, true, error);
    ASSERT_TRUE(journal->append(journal->nextId(), event(1)));
  }
  {
    auto journal = Journal::open(path, 1 << 20, 100, false, error);
    // Event 1 was left undelivered by the run before, yet opened without a broker the journal
    // queues nothing, old or new.
    EXPECT_EQ(journal->undelivered(), 0u);
    ASSERT_TRUE(journal->append(journal->nextId(), event(2)));
    EXPECT_EQ(journal->undelivered(), 0u);
  }
  auto journal = Journal::open(path, 1 << 20, 100, true, error);
  // The two events kept while there was no broker do not come back once there is one, but their
  // ids stay used.
  EXPECT_EQ(journal->undelivered(), 0u);
  EXPECT_EQ(journal->nextId(), 3u);
}

TEST(Journal, BoundsTheQueueAndTheFile) {
  scan::testing::ScratchDirectory scratch;
  const std::string path = scratch.file("journal.jsonl");
  std::string error;
  {
    auto journal = Journal::open(path, 4096, 5, true, error);
    ASSERT_TRUE(journal) << error;
    for (int i = 0; i < 400; ++i) {
      const uint64_t id = journal->nextId();
      ASSERT_TRUE(journal->append(id, event(id)));
      // Left waiting are the multiples of 3 below 390 and everything from 390 on, 140 events for a
      // queue of five. The oldest give way, which leaves 396 to 400.
      if (id % 3 != 0 && id < 390) journal->markDelivered(id);
    }
    EXPECT_EQ(journal->undelivered(), 5u);
    EXPECT_GT(journal->dropped(), 0u);
  }
  // The slack of 200 bytes lets the file end a little past its limit.
  EXPECT_LE(std::filesystem::file_size(path), 4096u + 200u);
  EXPECT_TRUE(std::filesystem::exists(path + ".1"));
  auto journal = Journal::open(path, 4096, 5, true, error);
  ASSERT_TRUE(journal) << error;
  EXPECT_EQ(journal->nextId(), 401u);
  EXPECT_EQ(queuedIds(*journal), (std::vector<uint64_t>{396, 397, 398, 399, 400}));
}

TEST(Journal, AnUnwritablePlaceIsSaid) {
  std::string error;
  EXPECT_FALSE(Journal::open("/nonexistent-directory/journal.jsonl", 4096, 5, true, error));
  EXPECT_NE(error.find("/nonexistent-directory/journal.jsonl"), std::string::npos) << error;
}

}  // namespace
}  // namespace listening
