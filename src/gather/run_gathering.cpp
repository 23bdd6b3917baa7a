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
#include "platform/line_reader.hpp"
#include "platform/listing.hpp"
#include "platform/memory_file.hpp"

namespace zorvikan::gather {
namespace {

constexpr char kPacketListing[] = "temp.dat";
constexpr char kTossListing[] = "temp2.dat";
constexpr char kRunReport[] = "ZORVIKAN.rpt";
// The report as it is written; it takes the place of ZORVIKAN.rpt when the
// run ends normally.
constexpr char kNewRunReport[] = "ZORVIKAN.tmp";
constexpr char kLedgerFile[] = "seen.dat";
constexpr char kLockFile[] = "zorvikan.lck";
constexpr char kJournalFile[] = "zorvikan.jnl";
constexpr char kNoLogs[] = "No TOSS files to process";
// What the listings name: the packet logs and the toss logs.
constexpr std::string_view kPacketLogs = "vf*.pac";
constexpr std::string_view kTossLogs = "vf*.tos";
constexpr std::string_view kLogPatterns[] = {kPacketLogs, kTossLogs};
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

// Both listings of the current directory, as DIR writes them into temp.dat
// and temp2.dat.
struct Listings {
  std::string packets;  // vf*.pac
  std::string tosses;   // vf*.tos
};

// The lines of a listing, as reading its file back would give them.
std::vector<std::string> ListingLines(std::string_view text) {
  platform::MemoryInputFile file(text);
  platform::LineReader reader(file);
  std::vector<std::string> lines;
  // Reading memory cannot fail.
  (void)reader.ForEachLine([&lines](std::string_view line) {
    lines.emplace_back(line);
    return platform::Status::Ok();
  });
  return lines;
}

// A file whose deletion finds it gone already (another run deleted it) is
// deleted all the same.
platform::Status DiscardIfThere(platform::FileSystem& fs,
                                std::string_view path) {
  platform::Status discarded = fs.Discard(path);
  if (!discarded && discarded.error().number == platform::kFileNotFound)
    return platform::Status::Ok();
  return discarded;
}

// The run report, written beside ZORVIKAN.rpt under a name of its own and
// put in its place only when the run ends normally: a run that ends through
// an error leaves the last good report as it was. A report left behind
// unplaced is deleted when this goes.
class RunReport {
 public:
  explicit RunReport(platform::FileSystem& fs) : fs_(fs) {}
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;
  ~RunReport() { Drop(); }

  // Creates the report empty, or empties it again.
  [[nodiscard]] Status Open() {
    file_.reset();
    pending_ = true;
    auto opened = fs_.OpenOutput(kNewRunReport);
    if (!opened) return opened.error();
    file_ = std::move(*opened);
    return Status::Ok();
  }
  platform::OutputFile& file() { return *file_; }

  // Closes the report (a close that fails is reported) and puts it in place
  // of ZORVIKAN.rpt, whose spelling on disk it takes.
  [[nodiscard]] Status Place() {
    if (file_) {
      if (Status closed = file_->Close(); !closed) return closed;
    }
    if (Status renamed = fs_.Rename(kNewRunReport, kRunReport); !renamed)
      return renamed;
    pending_ = false;
    file_.reset();
    return Status::Ok();
  }

  // Deletes the report unplaced; ZORVIKAN.rpt stays as it was.
  void Drop() {
    if (!std::exchange(pending_, false)) return;
    file_.reset();
    (void)DiscardIfThere(fs_, kNewRunReport);
  }

 private:
  platform::FileSystem& fs_;
  std::unique_ptr<platform::OutputFile> file_;
  bool pending_ = false;  // the file may be on disk
};

class Run {
 public:
  explicit Run(GatherContext& context)
      : context_(context),
        ledger_(context.fs, DataPath(context.paths, kLedgerFile)),
        journal_(context.fs, DataPath(context.paths, kJournalFile),
                 DataPath(context.paths, kLedgerFile)),
        report_(context.fs) {}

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
  // Lists the current directory into memory; writes nothing.
  Status CaptureListings(Listings& listings);
  // Writes temp.dat and temp2.dat, each replaced.
  Status WriteListings(const Listings& listings);
  // Captures the listings that the run decides from.
  Status TakeListings(bool& any_log);
  Status LockAndRecover();
  Status Count();
  Status CheckLogsUnchanged(bool& unchanged);
  // The journal is written when the counting starts (it holds the files as
  // the lock found them, and nothing changes them before the appends); an
  // error there is met again, and tried again, before the appends. A run
  // that appends nothing removes it again.
  void StartJournal();
  Status JournalWritten();
  void DropJournal();
  // Appends the records to the statistics files, unsynced.
  Status AppendRecords();
  // Writes the fresh listings, appends the keys to the ledger, syncs the
  // statistics files and the ledger, and commits.
  Status UpdateLedger();

  // The append of a tally's records to one statistics file.
  struct Append {
    platform::RandomFile& file;
    // Appends the records to the file of the size given.
    std::function<Status(uint64_t)> append;
    // The size before the appends: as the journal holds it, or as the
    // first try found it.
    std::optional<uint64_t> before;
    bool tried = false;

    Status Go();
  };

  static constexpr int kTries = 3;

  GatherContext& context_;
  Ledger ledger_;
  RunJournal journal_;
  std::unique_ptr<platform::FileLock> lock_;
  RunReport report_;
  // The listings the run counts from, as captured and as lines.
  Listings listings_;
  std::vector<std::string> packet_listing_;
  std::vector<std::string> toss_listing_;
  TossTally toss_;
  PacketTally packets_;
  std::vector<Append> appends_;
  // Whether the journal was begun, and what its first writing gave.
  bool journal_started_ = false;
  Status journal_first_;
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

Status Run::CaptureListings(Listings& listings) {
  return Attempt([&]() -> Status {
    auto entries = context_.fs.ListCurrentDirectoryMatching(kLogPatterns);
    if (!entries) return entries.error();
    const std::string heading = context_.fs.CurrentDirectoryName();
    listings.packets = platform::FormatListing(*entries, kPacketLogs, heading);
    listings.tosses = platform::FormatListing(*entries, kTossLogs, heading);
    return Status::Ok();
  });
}

Status Run::WriteListings(const Listings& listings) {
  for (auto listed : {std::pair{kPacketListing, &listings.packets},
                      std::pair{kTossListing, &listings.tosses}}) {
    // Named copies: clang before 16 cannot capture structured bindings.
    const char* path = listed.first;
    const std::string* text = listed.second;
    if (Status s = Attempt([&]() -> Status {
          auto file = context_.fs.OpenOutput(path);
          if (!file) return file.error();
          if (Status written = (*file)->Write(*text); !written) return written;
          return (*file)->Close();
        });
        !s) {
      return s;
    }
  }
  return Status::Ok();
}

// Only one gathering run at a time works on a board's statistics: a second one
// waits for the first, then gives up, having written nothing. The lock also
// covers the listing files, the run report and the journal, which is rolled
// back here if a run before this one was cut off.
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
  if (Status s = WriteListings(listings_); !s) return s;
  // A report that a run killed before its end left behind.
  if (Status s =
          Attempt([&] { return DiscardIfThere(context_.fs, kNewRunReport); });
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
  if (journal_started_) return;
  journal_started_ = true;
  journal_first_ = TryOnce([this] { return journal_.Start(context_.files); });
}

Status Run::JournalWritten() {
  auto write = [this] { return journal_.Begin(context_.files); };
  if (!std::exchange(journal_started_, false)) return Attempt(write);
  // The sync begun with the counting is waited for only now; what it found
  // is taken as the first try's.
  Status first = std::exchange(journal_first_, Status::Ok());
  if (first) first = TryOnce([this] { return journal_.Written(); });
  return Attempt(write, std::move(first));
}

void Run::DropJournal() {
  // Whatever became of the writing (even a journal cut short), the file
  // goes. One that stays behind for all that holds the files as they are:
  // the next run's rollback changes nothing.
  if (std::exchange(journal_started_, false)) (void)journal_.Commit();
}

Status Run::AppendRecords() {
  if (Status s = JournalWritten(); !s) return s;
  // The appends outlive this call: a failed sync has them done again.
  store::StatisticsFiles& files = context_.files;
  appends_.clear();
  appends_.push_back({*files.source_nodes,
                      [this](uint64_t size) {
                        return context_.files.SourceNodes().Append(
                            toss_.source_nodes, size);
                      },
                      {}});
  appends_.push_back({*files.echoes,
                      [this](uint64_t size) {
                        return context_.files.Echoes().Append(toss_.echoes,
                                                              size);
                      },
                      {}});
  appends_.push_back({*files.dest_nodes,
                      [this](uint64_t size) {
                        return context_.files.DestNodes().Append(
                            packets_.dest_nodes, size);
                      },
                      {}});
  // Nothing has changed the files since the journal was written.
  for (Append& append : appends_)
    append.before = journal_.RecordedSize(append.file);
  for (Append& append : appends_) {
    if (Status s = Attempt([&] { return append.Go(); }); !s) return s;
  }
  return Status::Ok();
}

// A retry starts from the file as the first try found it: records that a
// write cut short by a full disk left whole must not stand twice.
Status Run::Append::Go() {
  if (tried) {
    if (Status s = file.Truncate(*before); !s) return s;
  } else if (!before) {
    auto size = file.Size();
    if (!size) return size.error();
    before = *size;
  }
  tried = true;
  return append(*before);
}

// The listings are captured afresh, as sysops expect to find them after a run,
// but the keys recorded are those of the listings the run counted from: a log
// that the tosser replaced meanwhile has a new key, and the next run counts
// its new messages instead of losing them.
Status Run::UpdateLedger() {
  Listings fresh;
  if (Status s = CaptureListings(fresh); !s) return s;
  if (Status s = WriteListings(fresh); !s) return s;
  const std::vector<std::vector<std::string>> counted{packet_listing_,
                                                      toss_listing_};
  platform::SyncableFile* ledger = nullptr;
  if (Status s = Attempt([&]() -> Status {
        auto appended = ledger_.Append(counted);
        if (!appended) return appended.error();
        ledger = *appended;
        return Status::Ok();
      });
      !s) {
    return s;
  }
  // The journal is on disk and holds the sizes of all four files: until it
  // goes, a run cut off anywhere is rolled back whole. So the statistics
  // files and the ledger are synced in one go, and the journal is deleted
  // only once all four are on disk.
  std::vector<platform::SyncableFile*> to_sync;
  for (Append& append : appends_) to_sync.push_back(&append.file);
  if (ledger != nullptr) to_sync.push_back(ledger);
  const std::vector<Status> synced = platform::SyncTogether(to_sync);
  // A statistics file whose sync failed has its records written and synced
  // again; the ledger, its keys.
  for (size_t i = 0; i < appends_.size(); ++i) {
    if (synced[i].ok()) continue;
    Append& append = appends_[i];
    if (Status s = Attempt([&]() -> Status {
          if (Status a = append.Go(); !a) return a;
          return append.file.Sync();
        });
        !s) {
      return s;
    }
  }
  if (ledger != nullptr) {
    Status ended = ledger_.Synced(synced.back());
    if (Status s =
            Attempt([&] { return ledger_.Record(counted); }, std::move(ended));
        !s) {
      return s;
    }
  }
  return Attempt([&] { return journal_.Commit(); });
}

Status Run::TakeListings(bool& any_log) {
  if (Status s = CaptureListings(listings_); !s) return s;
  packet_listing_ = ListingLines(listings_.packets);
  toss_listing_ = ListingLines(listings_.tosses);
  any_log = false;
  for (const auto* lines : {&packet_listing_, &toss_listing_}) {
    for (const std::string& line : *lines) any_log = any_log || IsLogLine(line);
  }
  return Status::Ok();
}

// Opens the run report and runs both tallies; nothing is appended yet.
Status Run::Count() {
  auto open_report = [&] { return report_.Open(); };
  if (Status s = Attempt(open_report); !s) return s;

  NetworkLookup networks(context_.fs, context_.paths);
  bool first_try = true;
  if (Status s = Attempt([&]() -> Status {
        // A toss tally tried again starts on an empty report, so that its
        // part is there once.
        if (!std::exchange(first_try, false)) {
          if (Status reopened = open_report(); !reopened) return reopened;
        }
        auto tally = TallyTossLogs(context_, ledger_, networks, toss_listing_,
                                   report_.file(), [this] { StartJournal(); });
        if (!tally) return tally.error();
        toss_ = std::move(*tally);
        return Status::Ok();
      });
      !s) {
    return s;
  }
  if (toss_.both_counted_before) return Status::Ok();

  return Attempt([&]() -> Status {
    auto tally = TallyPacketLogs(context_, ledger_, networks, packet_listing_,
                                 report_.file());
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
    auto entries = context_.fs.ListCurrentDirectoryMatching(kLogPatterns);
    if (!entries) return entries.error();
    const std::string heading = context_.fs.CurrentDirectoryName();
    unchanged = true;
    for (auto listed : {std::pair{kPacketLogs, &packet_listing_},
                        std::pair{kTossLogs, &toss_listing_}}) {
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
  // The run decides from the listings it holds in memory, never from the
  // listing files, which another run may be rewriting meanwhile.
  bool any_log = false;
  if (Status s = TakeListings(any_log); !s) return s;

  context_.window.Show();
  if (!any_log) {
    // Only the listing files are written here, with no lock: temp2.dat stays
    // behind, as sysops' scripts have always found it.
    if (Status s = WriteListings(listings_); !s) return s;
    if (Status s = Attempt(
            [&] { return DiscardIfThere(context_.fs, kPacketListing); });
        !s)
      return s;
    context_.window.SetText(ui::Control::Text9, kNoLogs);
    return Status::Ok();
  }

  if (Status s = LockAndRecover(); !s) return s;

  // A tosser that writes a log during the counting makes the run count
  // again from fresh listings, a bounded number of times.
  auto ending = [this](Status status) {
    DropJournal();
    return status;
  };
  for (int round = 1;; ++round) {
    if (Status s = Count(); !s) return ending(s);
    if (toss_.both_counted_before)
      return ending(Attempt([&] { return report_.Place(); }));
    bool unchanged = false;
    if (Status s = CheckLogsUnchanged(unchanged); !s) return ending(s);
    if (unchanged) break;
    if (round == kTries) {
      return ending(
          platform::MakeError(platform::kPathFileAccessError, kTossListing,
                              "the tosser's logs changed while counted"));
    }
    if (Status s = TakeListings(any_log); !s) return ending(s);
    if (Status s = WriteListings(listings_); !s) return ending(s);
  }

  // Records go in only now that both tallies have finished: a run that ends
  // through an error earlier leaves the statistics as they were, so the next
  // run counts the same logs exactly once.
  if (Status s = AppendRecords(); !s) return s;
  if (Status s =
          Attempt([&] { return DiscardIfThere(context_.fs, kPacketListing); });
      !s)
    return s;
  if (Status s = UpdateLedger(); !s) return s;
  context_.window.Hide();
  // Closed already when the packet tally wrote its part; else closed here, so
  // that a failing close is reported. A run that ends through an error before
  // this point leaves ZORVIKAN.rpt as it was.
  return Attempt([&] { return report_.Place(); });
}

}  // namespace

platform::Status RunGathering(GatherContext& context) {
  // Running out of memory outside the run's steps (which take it as any
  // error of theirs) ends the run the same way: nothing is appended before
  // the steps that append, and a journal left behind rolls back.
  try {
    // Both tallies count with the same threads.
    GatherContext shared = context;
    if (!shared.counting.workers)
      shared.counting.workers = std::make_shared<CountingWorkers>();
    Run run(shared);
    return run.Go();
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory, "", "while gathering");
  }
}

}  // namespace zorvikan::gather
