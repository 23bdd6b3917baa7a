// The gathering run: captures the listings of the tosser's logs, decides
// whether there is anything to count, runs the two tallies, appends their
// records and records the counted logs in the ledger. Every error comes to one
// handler.
#include "gather/run_gathering.hpp"

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "gather/ledger.hpp"
#include "gather/network_lookup.hpp"
#include "gather/packet_tally.hpp"
#include "gather/run_journal.hpp"
#include "gather/toss_tally.hpp"
#include "platform/listing.hpp"

namespace zorvikan::gather {
namespace {

constexpr char kPacketListing[] = "temp.dat";
constexpr char kTossListing[] = "temp2.dat";
constexpr char kRunReport[] = "ZORVIKAN.rpt";
constexpr char kLedgerFile[] = "seen.dat";
constexpr char kLockFile[] = "zorvikan.lck";
constexpr char kJournalFile[] = "zorvikan.jnl";
constexpr char kNoLogs[] = "No TOSS files to process";
constexpr char kMissingFile[] = "One of the TOSS file does not exit. Exiting.";

using platform::Status;

// What the run's error handler does with an error of each kind.
enum class OnError { EndRun, Retry };

OnError Classify(int number) {
  switch (number) {
    case platform::kOutOfMemory:
    case platform::kBadFileNameOrNumber:
    case platform::kFileNotFound:
    case platform::kDeviceIoError:
    case platform::kBadFileName:
    case platform::kDeviceUnavailable:
    case platform::kDiskNotReady:
    // The lock has been waited for already; waiting again would only stretch
    // the wait the sysop was promised.
    case platform::kLockTimeout:
      return OnError::EndRun;
    default:
      return OnError::Retry;
  }
}

class Run {
 public:
  explicit Run(GatherContext& context)
      : context_(context),
        ledger_(context.fs, DataPath(context.paths, kLedgerFile)),
        journal_(context.fs, DataPath(context.paths, kJournalFile),
                 DataPath(context.paths, kLedgerFile)) {}

  Status Go();

 private:
  static std::string DataPath(const store::SysPathsRecord& paths,
                              const char* name) {
    return std::string(paths.Path(store::kDataDirectoryField)) + "\\" + name;
  }

  // Performs one action of the run; an error of a transient kind performs it
  // again, at most kTries times in all. An error that ends the run sets its
  // window message first.
  Status Attempt(const std::function<Status()>& action);
  // The same for an action whose first try gave `first`.
  Status Attempt(const std::function<Status()>& action, Status first);
  Status CaptureListings();
  Status TakeListings(bool& any_log);
  Status LockAndRecover();
  Status Count(std::unique_ptr<platform::OutputFile>& report);
  Status CheckLogsUnchanged(bool& unchanged);
  // The journal is written while the logs are counted (it holds the files
  // as the lock found them, and nothing changes them before the appends);
  // the appends wait until it is on disk. A run that appends nothing
  // removes it again.
  void StartJournal();
  Status JournalWritten();
  void DropJournal();
  Status AppendRecords();
  Status UpdateLedger();

  static constexpr int kTries = 3;

  GatherContext& context_;
  Ledger ledger_;
  RunJournal journal_;
  std::unique_ptr<platform::FileLock> lock_;
  std::vector<std::string> packet_listing_;
  std::vector<std::string> toss_listing_;
  TossTally toss_;
  PacketTally packets_;
  // Last: the journal's writing ends before what it uses goes.
  std::unique_ptr<platform::FileSystem::Aside> journal_written_;
};

Status TryOnce(const std::function<Status()>& action) {
  try {
    return action();
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory, "", "while gathering");
  }
}

Status Run::Attempt(const std::function<Status()>& action) {
  return Attempt(action, TryOnce(action));
}

Status Run::Attempt(const std::function<Status()>& action, Status first) {
  Status status = std::move(first);
  for (int attempt = 1;; ++attempt) {
    if (status.ok()) return status;
    const int number = status.error().number;
    if (Classify(number) != OnError::Retry || attempt >= kTries) {
      if (number == platform::kFileNotFound)
        context_.window.SetText(ui::Control::Text9, kMissingFile);
      return status;
    }
    status = TryOnce(action);
  }
}

Status Run::CaptureListings() {
  if (Status s = Attempt([&] {
        return platform::WriteListing(context_.fs, "vf*.pac", kPacketListing);
      });
      !s) {
    return s;
  }
  return Attempt([&] {
    return platform::WriteListing(context_.fs, "vf*.tos", kTossListing);
  });
}

// Only one gathering run at a time works on a board's statistics: a second one
// waits for the first, then gives up. The lock also covers the journal, which
// is rolled back here if a run before this one was cut off.
Status Run::LockAndRecover() {
  const int wait_ms = context_.lock_wait_ms;
  if (Status s = Attempt([&]() -> Status {
        auto lock = context_.fs.Lock(DataPath(context_.paths, kLockFile),
                                     wait_ms, context_.lock_waiting);
        if (!lock) return lock.error();
        lock_ = std::move(*lock);
        return Status::Ok();
      });
      !s) {
    return s;
  }
  return Attempt([&]() -> Status {
    auto recovered = journal_.Recover(context_.files);
    if (!recovered) return recovered.error();
    return Status::Ok();
  });
}

void Run::StartJournal() {
  if (journal_written_) return;
  journal_written_ = context_.fs.RunAside([this] {
    return TryOnce([this] { return journal_.Begin(context_.files); });
  });
}

Status Run::JournalWritten() {
  auto write = [this] { return journal_.Begin(context_.files); };
  if (!journal_written_) return Attempt(write);
  Status first = journal_written_->Wait();
  journal_written_.reset();
  return Attempt(write, std::move(first));
}

void Run::DropJournal() {
  if (!journal_written_) return;
  // Whatever became of the writing (even a journal cut short), the file
  // goes. One that stays behind for all that holds the files as they are:
  // the next run's rollback changes nothing.
  try {
    (void)journal_written_->Wait();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the run ends anyway
  }
  journal_written_.reset();
  (void)journal_.Commit();
}

Status Run::AppendRecords() {
  if (Status s = JournalWritten(); !s) return s;
  store::StatisticsFiles& files = context_.files;
  struct Target {
    platform::RandomFile& file;
    std::function<Status()> append;
    std::optional<uint64_t> before;  // the size the first try found
  };
  Target targets[] = {
      {*files.source_nodes,
       [&] { return files.SourceNodes().Append(toss_.source_nodes); },
       {}},
      {*files.echoes, [&] { return files.Echoes().Append(toss_.echoes); }, {}},
      {*files.dest_nodes,
       [&] { return files.DestNodes().Append(packets_.dest_nodes); },
       {}},
  };
  // A retry starts from the file as the first try found it: records that a
  // write cut short by a full disk left whole must not stand twice.
  auto append = [](Target& target) -> Status {
    if (target.before) {
      if (Status s = target.file.Truncate(*target.before); !s) return s;
    } else {
      auto size = target.file.Size();
      if (!size) return size.error();
      target.before = *size;
    }
    return target.append();
  };
  for (Target& target : targets) {
    if (Status s = Attempt([&] { return append(target); }); !s) return s;
  }
  // The three files are synced together: the disk may write them out at
  // once rather than one after the other.
  platform::RandomFile* const files_to_sync[]{
      &targets[0].file, &targets[1].file, &targets[2].file};
  const std::vector<Status> synced = context_.fs.SyncTogether(files_to_sync);
  // A file whose sync failed has its records written and synced again.
  for (size_t i = 0; i < synced.size(); ++i) {
    if (synced[i].ok()) continue;
    Target& target = targets[i];
    if (Status s = Attempt([&]() -> Status {
          if (Status a = append(target); !a) return a;
          return target.file.Sync();
        });
        !s) {
      return s;
    }
  }
  return Status::Ok();
}

// The listings are captured afresh, as sysops expect to find them after a run,
// but the keys recorded are those of the listings the run counted from: a log
// that the tosser replaced meanwhile has a new key, and the next run counts
// its new messages instead of losing them.
Status Run::UpdateLedger() {
  if (Status s = CaptureListings(); !s) return s;
  if (Status s = Attempt([&] {
        return ledger_.Record({packet_listing_, toss_listing_});
      });
      !s) {
    return s;
  }
  return Attempt([&] { return journal_.Commit(); });
}

Status Run::TakeListings(bool& any_log) {
  if (Status s = CaptureListings(); !s) return s;
  any_log = false;
  for (auto listed : {std::pair{kPacketListing, &packet_listing_},
                      std::pair{kTossListing, &toss_listing_}}) {
    // Named copies: clang before 16 cannot capture structured bindings.
    const char* path = listed.first;
    std::vector<std::string>* lines = listed.second;
    Status read = Attempt([&]() -> Status {
      auto listing = ReadListing(context_.fs, path);
      if (!listing) return listing.error();
      *lines = std::move(*listing);
      return Status::Ok();
    });
    if (!read) return read;
    for (const std::string& line : *lines) any_log = any_log || IsLogLine(line);
  }
  return Status::Ok();
}

// Opens the run report and runs both tallies; nothing is appended yet.
Status Run::Count(std::unique_ptr<platform::OutputFile>& report) {
  auto open_report = [&]() -> Status {
    auto opened = context_.fs.OpenOutput(kRunReport);
    if (!opened) return opened.error();
    report = std::move(*opened);
    return Status::Ok();
  };
  if (Status s = Attempt(open_report); !s) return s;

  NetworkLookup networks(context_.fs, context_.paths);
  bool first_try = true;
  if (Status s = Attempt([&]() -> Status {
        // A toss tally tried again starts on an empty report, so that its
        // part is there once.
        if (!std::exchange(first_try, false)) {
          if (Status reopened = open_report(); !reopened) return reopened;
        }
        auto tally = TallyTossLogs(context_, ledger_, networks, *report,
                                   [this, &networks] {
                                     StartJournal();
                                     networks.ReadAhead();
                                   });
        if (!tally) return tally.error();
        toss_ = std::move(*tally);
        return Status::Ok();
      });
      !s) {
    return s;
  }
  if (toss_.both_counted_before) return Status::Ok();

  return Attempt([&]() -> Status {
    auto tally = TallyPacketLogs(context_, ledger_, networks, *report);
    if (!tally) return tally.error();
    packets_ = std::move(*tally);
    return Status::Ok();
  });
}

// Whether every log is still listed as the run listed it before counting.
// A log the tosser replaced in between may have been read in its new form,
// whose key the ledger would then never get. Writes no listing file.
Status Run::CheckLogsUnchanged(bool& unchanged) {
  return Attempt([&]() -> Status {
    auto entries = context_.fs.ListCurrentDirectory();
    if (!entries) return entries.error();
    const std::string heading = context_.fs.CurrentDirectoryName();
    unchanged = true;
    for (auto listed : {std::pair{"vf*.pac", &packet_listing_},
                        std::pair{"vf*.tos", &toss_listing_}}) {
      std::vector<std::string_view> before;
      for (const std::string& line : *listed.second) {
        if (IsLogLine(line)) before.emplace_back(line);
      }
      const std::string text =
          platform::FormatListing(*entries, listed.first, heading);
      std::vector<std::string_view> now;
      for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (IsLogLine(line)) now.push_back(line);
        start = end + 2;
      }
      unchanged = unchanged && now == before;
    }
    return Status::Ok();
  });
}

Status Run::Go() {
  context_.window.Prepare(context_.clock.Now());
  bool any_log = false;
  if (Status s = TakeListings(any_log); !s) return s;

  context_.window.Show();
  if (!any_log) {
    // temp2.dat stays behind; sysops' scripts have always found it there.
    if (Status s = Attempt([&] { return context_.fs.Discard(kPacketListing); });
        !s)
      return s;
    context_.window.SetText(ui::Control::Text9, kNoLogs);
    return Status::Ok();
  }

  if (Status s = LockAndRecover(); !s) return s;

  // A tosser that writes a log during the counting makes the run count
  // again from fresh listings, a bounded number of times.
  std::unique_ptr<platform::OutputFile> report;
  auto ending = [this](Status status) {
    DropJournal();
    return status;
  };
  for (int round = 1;; ++round) {
    if (Status s = Count(report); !s) return ending(s);
    if (toss_.both_counted_before) return ending(report->Close());
    bool unchanged = false;
    if (Status s = CheckLogsUnchanged(unchanged); !s) return ending(s);
    if (unchanged) break;
    if (round == kTries) {
      return ending(
          platform::MakeError(platform::kPathFileAccessError, kTossListing,
                              "the tosser's logs changed while counted"));
    }
    if (Status s = TakeListings(any_log); !s) return ending(s);
  }

  // Records go in only now that both tallies have finished: a run that ends
  // through an error earlier leaves the statistics as they were, so the next
  // run counts the same logs exactly once.
  if (Status s = AppendRecords(); !s) return s;
  if (Status s = Attempt([&] { return context_.fs.Discard(kPacketListing); });
      !s)
    return s;
  if (Status s = UpdateLedger(); !s) return s;
  context_.window.Hide();
  // Closed already when the packet tally wrote its part; else closed here, so
  // that a failing close is reported.
  return report->Close();
}

}  // namespace

platform::Status RunGathering(GatherContext& context) {
  // Both tallies count with the same threads.
  GatherContext shared = context;
  if (!shared.counting.workers)
    shared.counting.workers = std::make_shared<CountingWorkers>();
  Run run(shared);
  return run.Go();
}

}  // namespace zorvikan::gather
