// The gathering run's rollback journal.
#include "gather/run_journal.hpp"

#include <charconv>
#include <utility>

#include "platform/line_reader.hpp"

namespace zorvikan::gather {
namespace {

// Parse compares a journal's first line with this text exactly. If the text changes, a journal
// left by an earlier run no longer matches, and Recover deletes it without putting any file back.
constexpr std::string_view kHeader = "ZORVIKAN ROLLBACK JOURNAL 1";
// Written last, so a journal cut off partway lacks it and Parse turns the whole text down.
constexpr std::string_view kTrailer = "END";

// One file the journal covers. Recover matches a journal line to its file by name, so the order of
// the lines does not matter to it.
struct Target {
  const char* name;
  platform::RandomFile*
      file;  // nothing for the ledger, which is reached by path
  // 0 for the ledger; Start divides by it only when file is set.
  size_t record_length;
};

// The pointers are borrowed from `files` and last only as long as it keeps those files open.
std::vector<Target> Targets(store::StatisticsFiles& files) {
  return {
      {"vtraf1.dat", files.source_nodes.get(), store::kSourceNodeRecordLength},
      {"vtraf2.dat", files.echoes.get(), store::kEchoRecordLength},
      {"vtraf3.dat", files.dest_nodes.get(), store::kDestNodeRecordLength},
      {"seen.dat", nullptr, 0}};
}

// Two digits a byte, high half first, so a newline in a tail becomes "0a" and cannot split its
// journal line. The cast to unsigned keeps bytes above 127 from giving a negative index.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::optional<std::string> Unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, ec] =
        std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // Both digits must be used up: "4g" parses as 4 but stops after one character, so it is
    // refused.
    if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

platform::Result<std::string> ReadWhole(platform::FileSystem& fs,
                                        const std::string& path) {
  auto file = fs.OpenInput(path);
  if (!file) return file.error();
  std::string text;
  char buffer[4096];
  for (;;) {
    auto n = (*file)->Read(buffer, sizeof buffer);
    if (!n) return n.error();
    if (*n == 0) break;
    text.append(buffer, *n);
    // What was read so far is returned without an error, and Parse decides whether it is a
    // journal.
    if (text.size() > 65536) break;  // no journal of ours is this long
  }
  return text;
}

// Puts one file back to its recorded length and tail.
platform::Status Restore(platform::RandomFile& file,
                         const RunJournal::FileState& state) {
  auto size = file.Size();
  if (!size) return size.error();
  const uint64_t length = state.length.value_or(0);
  if (*size < length)
    return platform::Status::Ok();  // not grown by us: leave it
  // With a length of 1050 and a tail of 50 bytes, the file is cut to 1000 and the tail written
  // back at 1000, which ends at 1050 again. The partial record thus comes back even if its bytes
  // were changed.
  const uint64_t whole = length - state.tail.size();
  if (platform::Status s = file.Truncate(whole); !s) return s;
  if (!state.tail.empty()) {
    if (platform::Status s = file.WriteAt(whole, state.tail); !s) return s;
  }
  // Recover deletes the journal after this, so the restored state has to be on disk first.
  return file.Sync();
}

}  // namespace

// A line reads name, length, tail in hex, such as "seen.dat 120 ". With an empty tail the second
// space is still written, because Parse refuses a line without it.
std::string RunJournal::Format(const std::vector<FileState>& states) {
  std::string text(kHeader);
  text += "\n";
  for (const FileState& state : states) {
    text += state.name;
    text += ' ';
    // "-" differs from 0: for the ledger, Recover deletes the file on "-" but only empties it on
    // 0.
    text += state.length ? std::to_string(*state.length) : std::string("-");
    text += ' ';
    text += Hex(state.tail);
    text += "\n";
  }
  text += kTrailer;
  text += "\n";
  return text;
}

std::optional<std::vector<RunJournal::FileState>> RunJournal::Parse(
    std::string_view text) {
  std::vector<FileState> states;
  size_t start = 0;
  bool header = false;
  bool trailer = false;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
      continue;
    }
    if (line == kTrailer) {
      trailer = true;
      break;
    }
    size_t first = line.find(' ');
    size_t second =
        first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    FileState state;
    state.name = std::string(line.substr(0, first));
    std::string_view length = line.substr(first + 1, second - first - 1);
    if (length != "-") {
      uint64_t value = 0;
      auto [ptr, ec] =
          std::from_chars(length.data(), length.data() + length.size(), value);
      // An empty length, trailing characters as in "12x", and a number too large for 64 bits all
      // make the journal invalid.
      if (ec != std::errc() || ptr != length.data() + length.size())
        return std::nullopt;
      state.length = value;
    }
    std::optional<std::string> tail = Unhex(line.substr(second + 1));
    // A tail of 20 bytes with a length of 10 would make the subtraction in Restore wrap around to
    // a huge offset.
    if (!tail || (state.length && tail->size() > *state.length))
      return std::nullopt;
    state.tail = std::move(*tail);
    states.push_back(std::move(state));
  }
  // Reached for an empty text too, which has neither header nor trailer.
  if (!trailer) return std::nullopt;
  return states;
}

platform::Result<bool> RunJournal::Recover(store::StatisticsFiles& files) {
  // Opened at once: most runs find none.
  auto text = ReadWhole(fs_, journal_path_);
  if (!text && text.error().number == platform::kFileNotFound) return false;
  if (!text) return text.error();
  std::optional<std::vector<FileState>> states = Parse(*text);
  // A journal that Parse refused skips the restoring and is only deleted below.
  if (states) {
    for (const Target& target : Targets(files)) {
      for (const FileState& state : *states) {
        if (state.name != target.name) continue;
        if (target.file != nullptr) {
          if (platform::Status s = Restore(*target.file, state); !s)
            return s.error();
        } else if (!state.length) {
          auto exists = fs_.FileSize(ledger_path_);
          if (!exists) return exists.error();
          // The unfinished run may have ended before it created the ledger, so there may be
          // nothing to delete.
          if (exists->has_value()) {
            if (platform::Status s = fs_.Remove(ledger_path_); !s)
              return s.error();
          }
        } else {
          auto ledger =
              fs_.OpenRandom(ledger_path_, platform::Access::ReadWriteNoLink);
          if (!ledger) return ledger.error();
          if (platform::Status s = Restore(**ledger, state); !s)
            return s.error();
        }
      }
    }
  }
  // Comes last: an error while restoring returns earlier and leaves the journal for the next run
  // to find.
  if (platform::Status s = fs_.Remove(journal_path_); !s) return s.error();
  return states.has_value();
}

platform::Status RunJournal::Begin(store::StatisticsFiles& files) {
  if (platform::Status s = Start(files); !s) return s;
  return Written();
}

platform::Status RunJournal::Start(store::StatisticsFiles& files) {
  // A sync still under way belongs to a journal about to be replaced.
  if (sync_) (void)sync_->Wait();
  sync_.reset();
  // RecordedSize gives nothing from here until Written succeeds.
  recorded_.clear();
  syncing_.clear();
  std::vector<std::pair<const platform::RandomFile*, uint64_t>> sizes;
  std::vector<FileState> states;
  for (const Target& target : Targets(files)) {
    FileState state;
    state.name = target.name;
    if (target.file != nullptr) {
      auto size = target.file->Size();
      if (!size) return size.error();
      state.length = *size;
      sizes.emplace_back(target.file, *size);
      // A file of 1050 bytes with records of 100 has 50 bytes of a partial record at its end, and
      // those are saved as the tail.
      const uint64_t partial = *size % target.record_length;
      if (partial != 0) {
        state.tail.resize(partial);
        auto got =
            target.file->ReadAt(*size - partial, state.tail.data(), partial);
        if (!got) return got.error();
        state.tail.resize(*got);
      }
    } else {
      // The ledger's tail stays empty, so a rollback only cuts it to its length.
      auto size = fs_.FileSize(ledger_path_);
      if (!size) return size.error();
      state.length = *size;
    }
    states.push_back(std::move(state));
  }
  auto journal = fs_.OpenOutput(journal_path_);
  if (!journal) return journal.error();
  if (platform::Status s = (*journal)->Write(Format(states)); !s) return s;
  sync_ = fs_.SyncAndCloseAside(std::move(*journal));
  // Kept apart from recorded_ because the journal may not be on disk yet; Written moves them over.
  syncing_ = std::move(sizes);
  return platform::Status::Ok();
}

platform::Status RunJournal::Written() {
  if (!sync_) {
    return platform::MakeError(platform::kBadFileNameOrNumber, journal_path_,
                               "no journal written");
  }
  if (platform::Status synced = sync_->Wait(); !synced) return synced;
  // On a second call syncing_ is already empty, and the check keeps that from wiping recorded_.
  if (!syncing_.empty()) recorded_ = std::exchange(syncing_, {});
  return platform::Status::Ok();
}

std::optional<uint64_t> RunJournal::RecordedSize(
    const platform::RandomFile& file) const {
  for (const auto& [recorded, size] : recorded_) {
    // Files are told apart by address, so the same file opened again as another object is not
    // found.
    if (recorded == &file) return size;
  }
  return std::nullopt;
}

platform::Status RunJournal::Commit() {
  // A journal dropped before it was waited for is deleted once its sync is
  // over, not in the middle of it.
  if (sync_) (void)sync_->Wait();
  sync_.reset();
  // This ends the chance of a rollback: while the journal exists, Recover would undo the run's
  // appends.
  return fs_.Remove(journal_path_);
}

}  // namespace zorvikan::gather
