// Writing every record of the statistics files as CSV, JSON lines or SQLite.
#include "reports/export.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/charset.hpp"
#include "platform/file_sync.hpp"
#include "platform/worker_pool.hpp"
#include "reports/report_output.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {
namespace {

constexpr size_t kFlushBytes = 1 << 20;
constexpr uint64_t kProgressEvery = 1 << 16;

// Printable ASCII but the comma and the quote: a CSV field as it stands.
bool PlainCsv(std::string_view name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == ',' || c == '"') return false;
  }
  return true;
}

// A name or id as a CSV field in UTF-8, spaces removed; most are plain.
void AppendCsvName(std::string& out, std::string_view field) {
  const std::string_view name = store::TrimPaddedField(field);
  if (PlainCsv(name)) {
    out += name;
    return;
  }
  out += CsvField(platform::Cp437NameToUtf8(name));
}

// A name or id as UTF-8, spaces removed; most are printable ASCII already.
void AppendUtf8Name(std::string& out, std::string_view field) {
  const std::string_view name = store::TrimPaddedField(field);
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      out += platform::Cp437NameToUtf8(name);
      return;
    }
  }
  out += name;
}

// The ISO dates of the days met, computed once per day.
class DayTexts {
 public:
  DayTexts() : texts_(65536) {}
  const std::string& Of(int16_t day) {
    std::string& text = texts_[static_cast<uint16_t>(day)];
    if (text.empty()) text = IsoDate(day);
    return text;
  }

 private:
  std::vector<std::string> texts_;
};

// A temporary file next to `path`, renamed over it when complete.
std::string TemporaryPath(const std::string& path) {
  std::random_device random;
  return path + ".tmp-" + std::to_string(random() % 1000000);
}

platform::Error WriteError(const std::string& path, int host_errno,
                           const char* what) {
  return platform::ErrorFromErrno(path, host_errno, what);
}

// The host errno of a failed sync, 0 when it went well.
int SyncedErrno(const platform::Status& synced) {
  return synced ? 0 : synced.error().host_errno;
}

// Only a regular file, or none, is replaced: a rename over a device, a FIFO
// or a symbolic link (/dev/null, /dev/stdout) would put the export in its
// place.
platform::Status CheckReplaceable(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(path, error);
  if (!std::filesystem::exists(status) ||
      std::filesystem::is_regular_file(status))
    return platform::Status::Ok();
  if (std::filesystem::is_symlink(status)) {
    return platform::MakeError(platform::kPathFileAccessError, path,
                               "a symbolic link, not followed to write a file");
  }
  return std::filesystem::is_directory(status)
             ? platform::ErrorFromErrno(path, EISDIR, "not a regular file")
             : platform::MakeError(platform::kPathFileAccessError, path,
                                   "not a regular file");
}

platform::Status Publish(const std::string& temporary,
                         const std::string& path) {
  platform::Status replaceable = CheckReplaceable(path);
  std::error_code error;
  if (replaceable) std::filesystem::rename(temporary, path, error);
  if (!replaceable || error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (!replaceable) return replaceable;
    return platform::ErrorFromErrno(path, error.value(), "cannot replace");
  }
  return platform::Status::Ok();
}

// Text output: standard output, or a file replaced as a whole.
class TextOutput {
 public:
  TextOutput(std::string path, const ExportWriter& standard_output)
      : path_(std::move(path)), standard_output_(standard_output) {}
  ~TextOutput() {
    if (file_ != nullptr) {
      std::fclose(file_);
      std::error_code ignored;
      std::filesystem::remove(temporary_, ignored);
    }
  }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  [[nodiscard]] platform::Status Open() {
    if (path_.empty()) return platform::Status::Ok();
    if (platform::Status replaceable = CheckReplaceable(path_); !replaceable)
      return replaceable;
    temporary_ = TemporaryPath(path_);
    file_ = std::fopen(temporary_.c_str(), "wbx");
    if (file_ == nullptr) return WriteError(path_, errno, "cannot create");
    return platform::Status::Ok();
  }
  std::string& buffer() { return buffer_; }
  [[nodiscard]] platform::Status MaybeFlush() {
    return buffer_.size() >= kFlushBytes ? Flush() : platform::Status::Ok();
  }
  // Writes `text` after what the buffer holds.
  [[nodiscard]] platform::Status Put(const std::string& text) {
    buffer_ += text;
    return MaybeFlush();
  }
  [[nodiscard]] platform::Status Flush() {
    if (file_ == nullptr) {
      standard_output_(buffer_);
    } else if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) !=
               buffer_.size()) {
      return WriteError(path_, errno, "cannot write");
    }
    buffer_.clear();
    return platform::Status::Ok();
  }
  [[nodiscard]] platform::Status Close() {
    platform::Status flushed = Flush();
    if (!flushed || file_ == nullptr) return flushed;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    // On disk before it takes the old file's place: a crash never leaves a
    // short export at the name.
    const int host_errno =
        closed != 0 ? errno : SyncedErrno(platform::SyncFileToDisk(temporary_));
    if (host_errno != 0) {
      std::error_code ignored;
      std::filesystem::remove(temporary_, ignored);
      return WriteError(path_, host_errno, "cannot write");
    }
    return Publish(temporary_, path_);
  }

 private:
  std::string path_;
  std::string temporary_;
  const ExportWriter& standard_output_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

// The records read, told to the progress callback by the thread that
// started the export; threads of their own add theirs now and then.
struct Counter {
  Counter(uint64_t records, const ExportProgress& told)
      : total(records), progress(told) {}

  uint64_t own = 0;
  std::atomic<uint64_t> others{0};
  uint64_t total = 0;
  const ExportProgress& progress;

  uint64_t Done() const { return own + others.load(); }
  void Step() {
    if (++own % kProgressEvery == 0 && progress) progress(Done(), total);
  }
  void Add(uint64_t records) {
    own += records;
    if (progress) progress(Done(), total);
  }
};

platform::Result<uint64_t> TotalRecords(BoardReader& board) {
  uint64_t total = 0;
  for (Kind kind : AllKinds()) {
    platform::Result<uint64_t> count = board.RecordCount(kind);
    if (!count) return count.error();
    total += *count;
  }
  return total;
}

// One record as a line of CSV or JSON.
void FormatRecord(std::string& out, bool csv, std::string_view singular,
                  DayTexts& days, const AnyTally& t) {
  if (csv) {
    AppendNumber(out, t.number);
    out += ',';
    out += days.Of(t.day);
    out += ',';
    out += singular;
    out += ',';
    AppendCsvName(out, t.name_field);
    out += ',';
    AppendCsvName(out, std::string_view(t.network.data(), 2));
    out += ',';
    AppendNumber(out, t.count);
    out += "\r\n";
    return;
  }
  std::string name;
  AppendUtf8Name(name, t.name_field);
  std::string network;
  AppendUtf8Name(network, std::string_view(t.network.data(), 2));
  out += "{\"kind\":\"";
  out += singular;
  out += "\",\"record\":";
  AppendNumber(out, t.number);
  out += ",\"day\":\"";
  out += days.Of(t.day);
  out += "\",\"name\":";
  out += nlohmann::json(name).dump();
  out += ",\"network\":";
  out += nlohmann::json(network).dump();
  out += ",\"count\":";
  AppendNumber(out, t.count);
  out += "}\n";
}

// Below this many records a file is formatted on the calling thread.
constexpr uint64_t kParallelRecords = 1'000'000;

// The records of one kind formatted in slices on several threads and
// written in file order: memory holds one round of slices, whatever the
// number of records.
platform::Status FormatInParallel(BoardReader& board, Kind kind,
                                  const ExportRequest& request,
                                  platform::WorkerPool& pool,
                                  std::vector<DayTexts>& days,
                                  TextOutput& output, Counter& counter,
                                  uint64_t& written) {
  platform::Result<uint64_t> records = board.RecordCount(kind);
  if (!records) return records.error();
  const bool csv = request.format == ExportFormat::Csv;
  const std::string_view singular = FactsOf(kind).singular;
  const size_t workers = pool.size();
  const uint64_t slice = std::max<uint64_t>(1, request.slice_records);
  std::vector<std::string> texts(workers);
  std::vector<platform::Status> statuses(workers);
  std::vector<uint64_t> counts(workers);
  for (uint64_t start = 0; start < *records; start += workers * slice) {
    std::atomic<size_t> next{0};
    const std::function<void()> task = [&] {
      const size_t slot = next++;
      // Built here and handed over at the end: strings side by side in one
      // vector share cache lines that every append writes to.
      std::string text = std::move(texts[slot]);
      text.clear();
      counts[slot] = 0;
      statuses[slot] = platform::Status::Ok();
      const uint64_t first = start + slot * slice;
      if (first >= *records) {
        texts[slot] = std::move(text);
        return;
      }
      uint64_t count = 0;
      try {
        statuses[slot] = board.StreamPart(
            kind, first, std::min(slice, *records - first),
            [&](const AnyTally& t) {
              if (request.range && !request.range->Holds(t.day)) return;
              ++count;
              FormatRecord(text, csv, singular, days[slot], t);
            });
      } catch (const std::bad_alloc&) {
        statuses[slot] = platform::MakeError(platform::kOutOfMemory, "",
                                             "formatting the export");
      }
      counts[slot] = count;
      texts[slot] = std::move(text);
    };
    pool.Start(task);
    pool.Wait();
    for (size_t slot = 0; slot < workers; ++slot) {
      if (!statuses[slot]) return statuses[slot];
      written += counts[slot];
      if (platform::Status put = output.Put(texts[slot]); !put) return put;
    }
    counter.Add(std::min<uint64_t>(workers * slice, *records - start));
  }
  return platform::Status::Ok();
}

platform::Result<uint64_t> ExportText(BoardReader& board,
                                      const ExportRequest& request,
                                      const ExportWriter& standard_output,
                                      Counter& counter) {
  TextOutput output(request.output, standard_output);
  if (platform::Status opened = output.Open(); !opened) return opened.error();
  const bool csv = request.format == ExportFormat::Csv;
  std::string& out = output.buffer();
  if (csv) out += "record,day,kind,name,network,count\r\n";
  uint64_t written = 0;
  const size_t workers = request.threads > 0 ? request.threads
                         : counter.total >= kParallelRecords
                             ? std::clamp<size_t>(platform::UsableCpus(), 1, 8)
                             : 1;
  // A pool the system gave no thread for formats on the calling thread.
  std::optional<platform::WorkerPool> pool;
  if (workers > 1) pool.emplace(workers);
  if (pool && pool->size() > 0) {
    std::vector<DayTexts> days(pool->size());
    for (Kind kind : AllKinds()) {
      platform::Status status = FormatInParallel(
          board, kind, request, *pool, days, output, counter, written);
      if (!status) return status.error();
    }
  } else {
    DayTexts days;
    platform::Status failed;
    for (Kind kind : AllKinds()) {
      const std::string_view singular = FactsOf(kind).singular;
      platform::Status status = board.Stream(kind, [&](const AnyTally& t) {
        counter.Step();
        if (request.range && !request.range->Holds(t.day)) return;
        if (!failed.ok()) return;
        ++written;
        FormatRecord(out, csv, singular, days, t);
        if (platform::Status flushed = output.MaybeFlush(); !flushed)
          failed = flushed;
      });
      if (!status) return status.error();
      if (!failed.ok()) return failed.error();
    }
  }
  if (platform::Status closed = output.Close(); !closed) return closed.error();
  return written;
}

// --- SQLite ---

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
  }
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

platform::Error SqliteError(const std::string& path, sqlite3* db) {
  platform::Error error =
      platform::MakeError(platform::kDeviceIoError, path,
                          std::string("SQLite: ") + sqlite3_errmsg(db));
  return error;
}

// Rows go in by statements of this many rows each: one step of SQLite's
// virtual machine then stores 64 rows, at a third less work a row than a
// statement a row.
constexpr size_t kRowsPerInsert = 64;

// The network ids met, as UTF-8, made once each; they stay where they are,
// so a statement may bind them without a copy.
class NetworkTexts {
 public:
  const std::string& Of(const std::array<char, 2>& field) {
    const auto key =
        static_cast<uint16_t>(static_cast<unsigned char>(field[0]) << 8 |
                              static_cast<unsigned char>(field[1]));
    auto [at, added] = texts_.try_emplace(key);
    if (added) AppendUtf8Name(at->second, std::string_view(field.data(), 2));
    return at->second;
  }

 private:
  std::unordered_map<uint16_t, std::string> texts_;
};

// One row's values for an INSERT. The day and network point into the
// caches above, which outlive every statement of the table.
struct RowValues {
  // 0 for a row numbered one more than the largest so far: SQLite numbers
  // such a row itself, without a search that the number is free.
  sqlite3_int64 number = 0;
  const std::string* day = nullptr;
  const std::string* network = nullptr;
  std::string name;
  int count = 0;
};

// A prepared INSERT of some rows and what its parameters were bound to at
// the step before: the day, the network and the count of a row are often
// those of the row as many rows back, and SQLite keeps a binding across
// steps, so they are bound only when they change.
class RowInsert {
 public:
  RowInsert(Statement statement, size_t rows)
      : statement_(std::move(statement)), bound_(rows) {}

  bool Prepared() const { return statement_ != nullptr; }
  // Inserts as many rows as the statement holds.
  [[nodiscard]] bool Step(const RowValues* rows) {
    sqlite3_stmt* statement = statement_.get();
    int parameter = 1;
    for (Bound& bound : bound_) {
      const RowValues& row = *rows++;
      if (row.number != bound.number) {
        if (row.number == 0) {
          sqlite3_bind_null(statement, parameter);
        } else {
          sqlite3_bind_int64(statement, parameter, row.number);
        }
      }
      if (row.day != bound.day) BindText(parameter + 1, *row.day);
      BindText(parameter + 2, row.name);
      if (row.network != bound.network) BindText(parameter + 3, *row.network);
      if (!bound.count || row.count != *bound.count)
        sqlite3_bind_int(statement, parameter + 4, row.count);
      bound = Bound{row.number, row.day, row.network, row.count};
      parameter += 5;
    }
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
  }

 private:
  // Nothing bound yet: no row's values. Every int16 is a count a record
  // may hold, so the count bound is kept beside whether there is one.
  struct Bound {
    sqlite3_int64 number = -1;
    const std::string* day = nullptr;
    const std::string* network = nullptr;
    std::optional<int> count;
  };

  void BindText(int parameter, const std::string& text) {
    sqlite3_bind_text(statement_.get(), parameter, text.data(),
                      static_cast<int>(text.size()), SQLITE_STATIC);
  }

  Statement statement_;
  std::vector<Bound> bound_;
};

// One database file written in bulk by one thread.
class BulkDatabase {
 public:
  // `output` names the export in errors.
  explicit BulkDatabase(std::string output) : output_(std::move(output)) {}

  // Creates the file at `path`, which must not be there. Nobody else sees it
  // until the export renames it into place: no journal, no syncs (the whole
  // file is synced once before the rename), one lock for the whole time.
  // The page cache holds 8 MiB, and the sort that builds an index works on
  // lists of that size, on `sort_threads` threads, spilling the sorted lists
  // to temporary files: bounded whatever the number of records. (Lists of
  // 16 MiB cost 0.6 % fewer instructions and twice the memory; lists of
  // 4 MiB 2.2 % more.)
  [[nodiscard]] bool Open(const std::string& path, int sort_threads) {
    sqlite3* db = nullptr;
    // One thread uses the connection: SQLite need not lock it for each call.
    const int opened =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                            SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
    db_.reset(db);
    std::string pragmas =
        "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; "
        "PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
        "PRAGMA cache_size=-8192; PRAGMA threads=";
    pragmas.append(std::to_string(sort_threads)).append(";");
    return opened == SQLITE_OK && Execute(pragmas);
  }
  [[nodiscard]] bool Close() {
    return sqlite3_close(db_.release()) == SQLITE_OK;
  }

  [[nodiscard]] bool Execute(const std::string& sql) {
    return sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr) ==
           SQLITE_OK;
  }
  Statement Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &statement, nullptr);
    return Statement(statement);
  }
  // What went wrong last, about the export's file.
  platform::Error Failure() const {
    if (db_ == nullptr)
      return platform::MakeError(platform::kOutOfMemory, output_, "SQLite");
    return SqliteError(output_, db_.get());
  }

 private:
  std::string output_;
  Database db_;
};

// The statement of kExportSchema that creates the table of `kind`.
std::string TableSchema(Kind kind) {
  const std::string start =
      "CREATE TABLE " + std::string(FactsOf(kind).plural) + " (";
  const size_t at = kExportSchema.find(start);
  return std::string(
      kExportSchema.substr(at, kExportSchema.find('\n', at) - at));
}

// "CREATE INDEX areas_day ON areas (day);" and the like.
std::string IndexStatement(Kind kind, std::string_view suffix,
                           std::string_view columns) {
  const std::string_view table = FactsOf(kind).plural;
  std::string sql = "CREATE INDEX ";
  sql.append(table).append(suffix).append(" ON ").append(table);
  sql.append(" (").append(columns).append(");");
  return sql;
}
std::string DayIndex(Kind kind) { return IndexStatement(kind, "_day", "day"); }
std::string NetworkDayIndex(Kind kind) {
  return IndexStatement(kind, "_network_day", "network, day");
}

// Counts the records a loader reads: on the thread that started the export
// it reports progress, elsewhere it adds to the others' count in steps.
class RecordCount {
 public:
  RecordCount(Counter& counter, bool reports)
      : counter_(counter), reports_(reports) {}
  ~RecordCount() { counter_.others += pending_; }
  RecordCount(const RecordCount&) = delete;
  RecordCount& operator=(const RecordCount&) = delete;

  void Step() {
    if (reports_) {
      counter_.Step();
    } else if (++pending_ == kProgressEvery) {
      counter_.others += pending_;
      pending_ = 0;
    }
  }

 private:
  Counter& counter_;
  bool reports_;
  uint64_t pending_ = 0;
};

// "INSERT INTO areas VALUES (?, ?, ?, ?, ?), ..." with `rows` rows.
RowInsert PrepareInsert(BulkDatabase& db, Kind kind, size_t rows) {
  std::string sql = "INSERT INTO ";
  sql.append(FactsOf(kind).plural).append(" VALUES ");
  for (size_t row = 0; row < rows; ++row)
    sql.append(row == 0 ? "" : ", ").append("(?, ?, ?, ?, ?)");
  return RowInsert(db.Prepare(sql), rows);
}

// Inserts the records of `kind` into its table (there and empty) and builds
// its indexes; gives the rows written. Stops early, with no rows, once
// `stop` is set.
platform::Result<uint64_t> LoadTable(BulkDatabase& db, BoardReader& board,
                                     Kind kind,
                                     const std::optional<DayRange>& range,
                                     RecordCount& count,
                                     const std::atomic<bool>& stop) {
  // The index on the day grows with the rows: a statistics file is appended
  // to run by run, so its days come in order and each entry goes at the end,
  // which costs less than sorting them all afterwards. The index on the
  // network and day would take entries all over, and is built from the
  // whole table instead.
  if (!db.Execute(DayIndex(kind))) return db.Failure();
  RowInsert many = PrepareInsert(db, kind, kRowsPerInsert);
  RowInsert one = PrepareInsert(db, kind, 1);
  if (!many.Prepared() || !one.Prepared()) return db.Failure();
  DayTexts days;
  NetworkTexts networks;
  std::vector<RowValues> rows(kRowsPerInsert);
  size_t held = 0;
  uint64_t last_number = 0;
  uint64_t written = 0;
  bool failed = false;
  bool stopped = false;
  platform::Status status = board.Stream(kind, [&](const AnyTally& t) {
    count.Step();
    if (failed || stopped || (range && !range->Holds(t.day))) return;
    RowValues& row = rows[held++];
    row.number =
        t.number == last_number + 1 ? 0 : static_cast<sqlite3_int64>(t.number);
    last_number = t.number;
    row.day = &days.Of(t.day);
    row.network = &networks.Of(t.network);
    row.name.clear();
    AppendUtf8Name(row.name, t.name_field);
    row.count = t.count;
    ++written;
    if (held == kRowsPerInsert) {
      failed = !many.Step(rows.data());
      held = 0;
      stopped = stop.load(std::memory_order_relaxed);
    }
  });
  // Another table failed: this one is not finished, which does not matter.
  if (stop) return written;
  if (!status) return status.error();
  for (size_t i = 0; i < held && !failed; ++i) failed = !one.Step(&rows[i]);
  if (failed || !db.Execute(NetworkDayIndex(kind))) return db.Failure();
  return written;
}

// Below this many records in all, the three tables are loaded one after the
// other into the export's file.
constexpr uint64_t kSideTableRecords = 1'000'000;
// The threads SQLite sorts on for an index of the export's file, and for
// one of a table loaded beside it (whose thread is one more already).
constexpr int kSortThreads = 4;
constexpr int kSideSortThreads = 1;

// Loads one table into a database file of its own, for copying into the
// export's file.
platform::Result<uint64_t> LoadSideTable(const std::string& output,
                                         const std::string& path,
                                         BoardReader& board, Kind kind,
                                         const std::optional<DayRange>& range,
                                         Counter& counter,
                                         const std::atomic<bool>& stop) {
  BulkDatabase db(output);
  if (!db.Open(path, kSideSortThreads) || !db.Execute("BEGIN;") ||
      !db.Execute(TableSchema(kind))) {
    return db.Failure();
  }
  RecordCount count(counter, false);
  platform::Result<uint64_t> rows =
      LoadTable(db, board, kind, range, count, stop);
  if (!rows) return rows;
  if (!db.Execute("COMMIT;")) return db.Failure();
  if (!db.Close()) {
    return platform::MakeError(platform::kDeviceIoError, output,
                               "SQLite: cannot close the database");
  }
  return rows;
}

class SqliteExport {
 public:
  SqliteExport(const ExportRequest& request)
      : request_(request), db_(request.output) {}
  ~SqliteExport() {
    (void)db_.Close();
    std::error_code ignored;
    for (const std::string& path : side_paths_)
      std::filesystem::remove(path, ignored);
    if (!temporary_.empty()) std::filesystem::remove(temporary_, ignored);
  }
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;

  platform::Result<uint64_t> Run(BoardReader& board, Counter& counter) {
    if (platform::Status replaceable = CheckReplaceable(request_.output);
        !replaceable)
      return replaceable.error();
    temporary_ = TemporaryPath(request_.output);
    const bool side_tables =
        request_.threads > 1 ||
        (request_.threads == 0 && counter.total >= kSideTableRecords &&
         platform::UsableCpus() > 1);
    if (!db_.Open(temporary_, kSortThreads) || !db_.Execute("BEGIN;") ||
        !db_.Execute(std::string(kExportSchema)))
      return db_.Failure();
    platform::Result<uint64_t> written =
        side_tables ? LoadWithSideTables(board, counter)
                    : LoadOneByOne(board, counter);
    if (!written) return written;
    if (!InsertMeta(*written) || !db_.Execute("COMMIT;")) return db_.Failure();
    if (!db_.Close()) {
      return platform::MakeError(platform::kDeviceIoError, request_.output,
                                 "SQLite: cannot close the database");
    }
    if (const int host_errno =
            SyncedErrno(platform::SyncFileToDisk(temporary_));
        host_errno != 0) {
      return WriteError(request_.output, host_errno, "cannot write");
    }
    platform::Status published = Publish(temporary_, request_.output);
    temporary_.clear();
    if (!published) return published.error();
    return written;
  }

 private:
  platform::Result<uint64_t> LoadOneByOne(BoardReader& board,
                                          Counter& counter) {
    const std::atomic<bool> stop{false};
    RecordCount count(counter, true);
    uint64_t written = 0;
    for (Kind kind : AllKinds()) {
      platform::Result<uint64_t> rows =
          LoadTable(db_, board, kind, request_.range, count, stop);
      if (!rows) return rows;
      written += *rows;
    }
    return written;
  }

  // The first table is loaded into the export's file while threads of their
  // own load the others into files of their own, to be copied in as they
  // stand, indexes and all: SQLite copies rows and index entries in order,
  // without sorting anything again.
  platform::Result<uint64_t> LoadWithSideTables(BoardReader& board,
                                                Counter& counter) {
    const std::array<Kind, 3>& kinds = AllKinds();
    std::vector<platform::Result<uint64_t>> results(
        kinds.size(), platform::Result<uint64_t>(uint64_t{0}));
    std::atomic<bool> stop{false};
    for (size_t i = 1; i < kinds.size(); ++i)
      side_paths_.push_back(temporary_ + "-" +
                            std::string(FactsOf(kinds[i]).plural));
    auto load_side = [&](size_t i) {
      try {
        results[i] = LoadSideTable(request_.output, side_paths_[i - 1], board,
                                   kinds[i], request_.range, counter, stop);
      } catch (const std::bad_alloc&) {
        results[i] = platform::MakeError(platform::kOutOfMemory,
                                         request_.output, "SQLite export");
      }
      if (!results[i]) stop = true;
    };
    {
      std::vector<std::jthread> threads;
      size_t started = 1;
      try {
        for (; started < kinds.size(); ++started)
          threads.emplace_back(load_side, started);
      } catch (const std::system_error&) {
        // No more threads: the rest load here, after the first table.
      }
      {
        RecordCount count(counter, true);
        results[0] =
            LoadTable(db_, board, kinds[0], request_.range, count, stop);
        if (!results[0]) stop = true;
      }
      for (size_t i = started; i < kinds.size() && !stop; ++i) load_side(i);
    }
    uint64_t written = 0;
    for (const platform::Result<uint64_t>& rows : results) {
      if (!rows) return rows;
      written += *rows;
    }
    for (size_t i = 1; i < kinds.size(); ++i) {
      if (!CopyTable(kinds[i], side_paths_[i - 1])) return db_.Failure();
    }
    return written;
  }

  // Copies the table of `kind` from the database at `path` into its empty
  // table here, with the indexes made empty first.
  bool CopyTable(Kind kind, const std::string& path) {
    const std::string table(FactsOf(kind).plural);
    Statement attach = db_.Prepare("ATTACH DATABASE ? AS side");
    if (!attach) return false;
    sqlite3_bind_text(attach.get(), 1, path.c_str(), -1, SQLITE_STATIC);
    if (!db_.Execute("COMMIT;") || sqlite3_step(attach.get()) != SQLITE_DONE)
      return false;
    attach.reset();
    std::string sql = "BEGIN; ";
    sql.append(DayIndex(kind)).append(NetworkDayIndex(kind));
    sql.append(" INSERT INTO main.").append(table);
    sql.append(" SELECT * FROM side.").append(table);
    sql.append("; COMMIT; DETACH DATABASE side; BEGIN;");
    return db_.Execute(sql);
  }

  bool InsertMeta(uint64_t written) {
    Statement insert = db_.Prepare("INSERT INTO meta VALUES (?, ?)");
    if (!insert) return false;
    std::vector<std::pair<std::string, std::string>> rows = {
        {"board", request_.board_directory},
        {"exported", request_.exported_at},
        {"version", request_.version},
        {"records", std::to_string(written)},
    };
    if (request_.range) {
      rows.emplace_back("first_day", IsoDate(request_.range->first));
      rows.emplace_back("last_day", IsoDate(request_.range->last));
    }
    for (const auto& [key, value] : rows) {
      sqlite3_bind_text(insert.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.get(), 2, value.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) return false;
      sqlite3_reset(insert.get());
    }
    return true;
  }

  const ExportRequest& request_;
  BulkDatabase db_;
  std::string temporary_;
  std::vector<std::string> side_paths_;
};

}  // namespace

platform::Result<uint64_t> ExportRecords(BoardReader& board,
                                         const ExportRequest& request,
                                         const ExportWriter& standard_output,
                                         const ExportProgress& progress) {
  platform::Result<uint64_t> total = TotalRecords(board);
  if (!total) return total.error();
  Counter counter(*total, progress);
  platform::Result<uint64_t> written =
      request.format == ExportFormat::Sqlite
          ? SqliteExport(request).Run(board, counter)
          : ExportText(board, request, standard_output, counter);
  if (written && progress) progress(counter.Done(), counter.total);
  return written;
}

}  // namespace zorvikan::reports
