// The main module: the choice of mode, then "/?", a report or a gathering run.
#include "control/vuzivuv.hpp"

#include <algorithm>
#include <optional>

#include "control/command_tail.hpp"
#include "control/help.hpp"
#include "control/subcommands.hpp"
#include "control/usage.hpp"
#include "gather/run_gathering.hpp"
#include "reports/report_run.hpp"

namespace zorvikan::control {
namespace {

constexpr char kOutOfMemoryMessage[] =
    "You do not have enough free memory to run this application.";

std::string Visible(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// An error about a file names the host file too, once the program's path has
// led to one that says more than the path itself (a mapped drive, a name
// spelled otherwise on disk).
int Fail(Services& services, const platform::Error& error) {
  std::string host;
  if (!error.path.empty()) {
    host = services.fs.HostPathOf(error.path).value_or("");
    std::string same = error.path;
    std::replace(same.begin(), same.end(), '\\', '/');
    if (host == same) host.clear();
  }
  services.errors.Write(DiagnosticLine(error, host));
  return kExitFailure;
}

// The end of a mode that ended normally: what could not be written to
// standard output makes it a failure.
int Finish(Services& services) {
  services.screen.Flush();
  if (platform::Status out = services.screen.OutputStatus(); !out) {
    services.errors.Write(DiagnosticLine(out.error()));
    return kExitFailure;
  }
  return kExitOk;
}

int UnknownOption(Services& services, const std::string& option) {
  services.errors.Write(Visible("zorvikan: unknown option '" + option +
                                "'; try 'zorvikan --help'") +
                        "\n");
  return kExitUsage;
}

int Report(const std::string& tail, Services& services) {
  auto program = StartUpForReading(services.fs);
  if (!program) return Fail(services, program.error());
  platform::Status status =
      reports::RunReport(tail, program->files, services.clock, services.screen);
  return status ? Finish(services) : Fail(services, status.error());
}

int Gathering(Services& services) {
  if (services.prepare_gathering) services.prepare_gathering();
  auto program = StartUp(services.fs);
  if (!program) return Fail(services, program.error());
  std::unique_ptr<ui::StatusWindow> window = services.make_window();
  gather::GatherContext context{services.fs, services.clock, services.screen,
                                *window,     program->paths, program->files};
  context.lock_waiting = [&services](const std::string& lock_file) {
    services.errors.Write(
        Visible("zorvikan: waiting for another run to finish (" + lock_file +
                ")") +
        "\n");
  };
  platform::Status status = gather::RunGathering(context);
  window->Finish();
  if (!status && status.error().number == platform::kOutOfMemory) {
    services.screen.PrintLine(kOutOfMemoryMessage);
  }
  return status ? Finish(services) : Fail(services, status.error());
}

}  // namespace

std::string DiagnosticLine(const platform::Error& error,
                           std::string_view host_path) {
  std::string text = "zorvikan: ";
  if (!host_path.empty() && host_path != error.path) {
    text +=
        error.path + " (" + std::string(host_path) + "): " + error.Message();
  } else {
    text += error.Describe();
  }
  return Visible(std::move(text)) + "\n";
}

int Vuzivuv(const std::vector<std::string>& args, Services& services) {
  // "report" and "export" begin the subcommands; they read the board only.
  if (IsSubcommand(args)) return RunSubcommand(args, services);
  // The mode comes from the command line alone, before any file is opened.
  // Conventional Linux spellings come first; a DOS command tail never begins
  // with "-".
  if (!args.empty() && args[0].starts_with('-')) {
    if (args[0] == "-h" || args[0] == "--help") {
      services.screen.Write(HelpText());
      return Finish(services);
    }
    if (args[0] == "--version") {
      services.screen.Write(VersionLine());
      return Finish(services);
    }
    return UnknownOption(services, args[0]);
  }

  const std::string tail = CommandTail(args);
  switch (SelectMode(tail)) {
    case Mode::Usage:
      ShowUsage(services.screen);
      return Finish(services);
    case Mode::Report:
      return Report(tail, services);
    case Mode::Gathering:
      break;
  }
  return Gathering(services);
}

}  // namespace zorvikan::control
