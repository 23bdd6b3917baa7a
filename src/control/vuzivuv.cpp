// The main module: start-up, "/?", report selection and the gathering run.
#include "control/vuzivuv.hpp"

#include <cstring>

#include "control/command_tail.hpp"
#include "control/usage.hpp"
#include "gather/run_gathering.hpp"
#include "reports/report_run.hpp"

namespace zorvikan::control {
namespace {

constexpr char kSysPathsFile[] = "syspaths.cfg";
constexpr char kOutOfMemoryMessage[] =
    "You do not have enough free memory to run this application.";

platform::Result<store::SysPathsRecord> ReadSysPaths(platform::FileSystem& fs) {
  store::SysPathsRecord record;
  auto file = fs.OpenRandom(kSysPathsFile, platform::Access::ReadOnly);
  if (!file) return file.error();
  auto size = (*file)->Size();
  if (!size) return size.error();
  if (*size == 0) return record;
  // A file shorter than a record fills the record from its start; the rest
  // stays 0 bytes.
  auto got = (*file)->ReadAt(0, record.bytes.data(), record.bytes.size());
  if (!got) return got.error();
  return record;
}

int Fail(Services& services, const platform::Error& error) {
  services.errors.Write(DiagnosticLine(error));
  return kExitFailure;
}

}  // namespace

std::string DiagnosticLine(const platform::Error& error) {
  std::string text = "zorvikan: " + error.Describe();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text + "\n";
}

platform::Result<StartedProgram> StartUp(platform::FileSystem& fs) {
  auto size = fs.FileSize(kSysPathsFile);
  if (!size) return size.error();
  auto record = ReadSysPaths(fs);
  if (!record) return record.error();
  std::string prefix;
  if (size->value_or(0) != 0) {
    prefix = std::string(record->Path(store::kDataDirectoryField)) + "\\";
  }
  auto files = store::OpenStatisticsFiles(fs, prefix);
  if (!files) return files.error();
  return StartedProgram{*record, std::move(*files)};
}

int Vuzivuv(const std::vector<std::string>& args, Services& services) {
  // Conventional Linux spellings: answered at once, touching no file.
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    ShowUsage(services.screen);
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    services.screen.Write(VersionLine());
    return kExitOk;
  }

  const std::string tail = CommandTail(args);
  auto program = StartUp(services.fs);
  if (!program) return Fail(services, program.error());

  switch (SelectMode(tail)) {
    case Mode::Usage:
      ShowUsage(services.screen);
      return kExitOk;
    case Mode::Report: {
      platform::Status status = reports::RunReport(
          tail, program->files, services.clock, services.screen);
      return status ? kExitOk : Fail(services, status.error());
    }
    case Mode::Gathering:
      break;
  }
  std::unique_ptr<ui::StatusWindow> window = services.make_window();
  gather::GatherContext context{services.fs, services.clock, services.screen,
                                *window,     program->paths, program->files};
  platform::Status status = gather::RunGathering(context);
  window->Finish();
  if (!status && status.error().number == platform::kOutOfMemory) {
    services.screen.PrintLine(kOutOfMemoryMessage);
  }
  return status ? kExitOk : Fail(services, status.error());
}

}  // namespace zorvikan::control
