#include "cli/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#include "app/velmora_main.h"
#include "cli/archive_commands.h"
#include "cli/archive_panel.h"
#include "cli/command_line_bundle.h"
#include "cli/command_line_options.h"
#include "cli/demo_device.h"
#include "cli/devices_command.h"
#include "cli/live_files_panel.h"
#include "cli/module_paths.h"
#include "cli/page_pull.h"
#include "cli/preview_panel.h"
#include "cli/screen_panel.h"
#include "cli/script_runner.h"
#include "cli/simulated_home_screen.h"
#include "cli/simulated_restart.h"
#include "cli/subcommands.h"
#include "device/device.h"
#include "device/device_address.h"
#include "device/replaceable_session.h"
#include "device/ssh/ssh_device_module.h"
#include "device/usb/usb_device_module.h"
#include "platform/clock.h"
#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "platform/terminal_text.h"
#include "store/backup_root_watch.h"
#include "store/backup_store.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_application.h"
#include "web/web_front_end.h"

namespace velmora {

namespace {

constexpr int kDefaultSettleSeconds = 10;

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// One line that says what is wrong, and where to read more; the full usage would bury it.
int usageError(const std::string& message) {
  std::cerr << "velmora: " << terminalText(message) << "\nTry 'velmora --help'.\n";
  return 2;
}

// "HOST:PORT", "[::1]:PORT" or ":PORT" (the default host); else a usage error's message.
std::optional<WebOptions> parseListen(const std::string& text, std::string& error) {
  const size_t colon = text.rfind(':');
  const std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
    error = "--listen needs HOST:PORT, not \"" + text + "\"";
    return std::nullopt;
  }
  if (port.size() > 5 || std::stoi(port) > 65535) {
    error = "--listen port " + port + " is out of range (0 to 65535)";
    return std::nullopt;
  }
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  WebOptions options;
  if (!host.empty()) options.host = host;
  options.port = std::stoi(port);
  return options;
}

// The sample device, whether named by --demo or by its path: the home screen there is ours.
bool isSampleDevice(const CommandLineOptions& options, std::string root) {
  if (options.demo) return true;
  while (root.size() > 1 && root.ends_with('/')) root.pop_back();
  return !demoDevicePath().empty() && (root == demoDevicePath() || root == demoDevicePath(true));
}

// The device the options name, whether its connection has gone (never, for a local one),
// and how to open it again (none for a local one).
struct OpenedDevice {
  Device device;
  // Where a local device's root lies on this computer; empty for a device over SSH.
  std::string root;
  std::function<bool()> connectionLost = [] { return false; };
  // Its root is the handset's own "/", where a home screen may run; any other root is a copy.
  bool wholeHandset = false;
  std::function<StatusOr<SshDevice>()> reopen;
};

// The handset address given or in the environment, unless a root here is named.
std::optional<std::string> deviceAddress(const CommandLineOptions& options) {
  if (options.root || options.demo) return std::nullopt;
  return options.device ? options.device : environment("VELMORA_DEVICE");
}

// A handset over SSH, or on the cable with the SSH session over usbmuxd's tunnel: connected,
// trusted and logged in, secrets asked on the terminal; the same at start and on every
// reconnection. "Connected to" is for the page's log or --verbose: a cron job mails whatever
// a command says.
StatusOr<SshDevice> connectRemoteDevice(const CommandLineOptions& options,
                                        const std::string& address, DeviceAddressKind kind) {
  const bool page = options.command == Subcommand::kNone && !options.script;
  const SshDeviceOptions deviceOptions{.address = address,
                                       .acceptNewHostKey = options.acceptNewHostKey,
                                       .identityFile = options.identity,
                                       .configFile = options.sshConfig,
                                       .log = NSLog,
                                       .announceConnection = page || options.verbose};
  return kind == DeviceAddressKind::kUsb ? makeUsbDeviceWithModule(usbModulePath(), deviceOptions)
                                         : makeSshDeviceWithModule(sshModulePath(), deviceOptions);
}

// Opened before anything is shown; the address has been checked.
std::optional<OpenedDevice> openRemoteDevice(const CommandLineOptions& options,
                                             const std::string& address,
                                             const DeviceAddress& parsed) {
  StatusOr<SshDevice> device = connectRemoteDevice(options, address, parsed.kind);
  if (!device.ok()) {
    std::cerr << "velmora: " << terminalText(device.status().message()) << '\n';
    return std::nullopt;
  }
  return OpenedDevice{std::move(device->device), "", std::move(device->connectionLost),
                      parsed.root == "/", [&options, address, kind = parsed.kind] {
                        return connectRemoteDevice(options, address, kind);
                      }};
}

// The device the options name; none after a message when it cannot be used.
std::optional<OpenedDevice> openDevice(const CommandLineOptions& options) {
  if (const auto address = deviceAddress(options)) {
    return openRemoteDevice(options, *address, *checkDeviceAddress(*address));
  }
  if (options.acceptNewHostKey || options.identity || options.sshConfig) {
    std::cerr << "velmora: --accept-new-host-key, --identity and --ssh-config need --device\n";
    return std::nullopt;
  }
  std::string root = options.root.value_or(environment("VELMORA_ROOT").value_or("/"));
  if (options.archived) {
    auto archived = archivedHandsetRoot(options, std::cerr);
    if (!archived) return std::nullopt;
    root = *archived;
  }
  if (options.demo) {
    const auto demo = prepareDemoDevice(options.reset, options.demoGeneration == "current");
    if (!demo.ok()) {
      std::cerr << "velmora: " << terminalText(demo.status().message()) << '\n';
      return std::nullopt;
    }
    root = *demo;
  }
  Device device = makeLocalDevice(root);
  // No home screen runs in the archive either.
  device.sample = isSampleDevice(options, root) || options.archived.has_value();
  const auto top = device.fileSystem->attributesOfItem("/");
  if (!top.ok() || top->type != FileType::kDirectory) {
    std::cerr << "velmora: the device root " << terminalText(root) << " is not a folder\n";
    return std::nullopt;
  }
  return OpenedDevice{std::move(device), root, [] { return false; }, root == "/", nullptr};
}

// Whether the home screen runs, where one may: on the handset itself, asked of its own
// killall; a copy of a handset's files has none to ask about.
std::function<std::optional<bool>()> homeScreenProbe(const OpenedDevice& opened,
                                                     CommandRunner& runner,
                                                     const SupervisedProcess* simulated) {
  if (simulated) return [simulated]() -> std::optional<bool> { return simulated->running(); };
  if (!opened.wholeHandset) return {};
  return [&runner]() -> std::optional<bool> {
    const auto outcome = runner.run("killall -0 SpringBoard", {.time = std::chrono::seconds(10)});
    if (!outcome.ok()) return std::nullopt;
    return outcome->exitStatus == 0;
  };
}

// Output that could not be written is a failure: it may be the only record of what was made.
int finishOutput(int status) {
  std::cout.flush();
  if (std::cout.fail() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::cerr << "velmora: cannot write the output: " << std::strerror(error) << '\n';
    status = status == 0 ? 1 : status;
  }
  std::cerr.flush();
  if (std::cerr.fail() || std::fflush(stderr) != 0) status = status == 0 ? 1 : status;
  return status;
}

int runWithOptions(const CommandLineOptions& options, const WebOptions& listen, int argc,
                   char** argv) {
  if (options.command == Subcommand::kArchive)
    return runArchiveCommand(options, std::cout, std::cerr);
  auto opened = openDevice(options);
  if (!opened) return 1;
  const Device& device = opened->device;
  // The store keeps these for the run; a reconnection replaces the session under them.
  ReplaceableSession session(device, opened->connectionLost);
  const HandsetGeneration& handset = readHandsetGeneration(session.fileSystem());
  // The sample device's home screen is ours; its restart signals it, unless the user names a
  // command of their own.
  std::unique_ptr<SupervisedProcess> homeScreen;
  if (device.sample) {
    homeScreen = startSimulatedHomeScreen(opened->root, std::string(handset.layoutFile->livePath));
  }
  SimulatedRestart simulated(systemClock(), homeScreen.get());
  const bool simulate = device.sample && !options.restartCommand;
  CommandRunner& runner = simulate ? simulated : session.commandRunner();
  // Only where a home screen runs can it write over a restore.
  std::optional<std::chrono::milliseconds> settle;
  if (homeScreen || opened->wholeHandset) {
    settle = std::chrono::seconds(options.settleSeconds ? std::stoll(*options.settleSeconds)
                                                        : kDefaultSettleSeconds);
  }
  BackupStore store({.fileSystem = session.fileSystem(),
                     .clock = systemClock(),
                     .commandRunner = runner,
                     .handset = handset,
                     .restartCommand = options.restartCommand,
                     .settle = settle,
                     .homeScreenRunning = homeScreenProbe(*opened, runner, homeScreen.get()),
                     .restartLimits = {.time = options.restartTimeLimit},
                     // A subcommand says each refusal in its own one line.
                     .callerReportsRefusals = options.command != Subcommand::kNone});
  if (options.command == Subcommand::kPull || options.command == Subcommand::kPush) {
    return runArchiveTransfer(options, store, device, opened->root, std::cout, std::cerr);
  }
  // Over the session, as the store is, so that a reconnection reaches it too.
  const NSFileManager files(session.fileSystem());
  if (options.command != Subcommand::kNone) {
    return runSubcommand(options, store, files, device.local ? "" : device.name, std::cout,
                         std::cerr);
  }

  NSBundle::setMainBundlePath(applicationBundlePath(options.bundle));
  if (const ToolkitStatus bundle = checkMainInterfaceFile(); !bundle) {
    std::cerr << "velmora: " << bundle.message() << '\n';
    return 1;
  }
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(files);
  ApplicationContext context{store, defaults};
  if (opened->reopen) {
    context.reconnect = [&session, &opened]() -> Status {
      StatusOr<SshDevice> fresh = opened->reopen();
      if (!fresh.ok()) return fresh.status();
      session.replace(std::move(fresh->device), std::move(fresh->connectionLost));
      return Status::OK();
    };
  }
  // An archive is not pulled into an archive.
  PagePull pagePull(store, device, opened->root, options.archive);
  if (!options.archived) {
    context.copyAll = [&pagePull] {
      return pagePull.run([] { UIApplication::sharedApplication().publishNow(); });
    };
  }
  const auto runApplication = [argc, argv, &context](EventSource& events) {
    return velmoraMain(argc, argv, events, context);
  };
  if (options.script) {
    if (*options.script == "-") return runScript(std::cin, std::cout, std::cerr, runApplication);
    std::ifstream script(*options.script);
    if (!script) {
      std::cerr << "velmora: cannot read the script " << terminalText(*options.script) << '\n';
      return 1;
    }
    return runScript(script, std::cout, std::cerr, runApplication);
  }
  WebOptions web = listen;
  web.open = options.open;
  web.sidePanel = [&store, &files, &simulated, &session, &opened, &options, &context, &pagePull] {
    nlohmann::json panel = liveFilesPanel(files, store.handset(), simulated.lastRestart());
    if (const auto& checked = store.lastRestoreCheck()) {
      panel["restored"] = restoreCheckPanel(checked->first, checked->second);
    }
    const bool connected = !session.lost();
    // Files that cannot be reached are not known to be absent.
    if (!connected) panel["files"] = nlohmann::json::array();
    panel["device"] = {
        {"name", opened->device.name}, {"local", opened->device.local}, {"connected", connected}};
    auto preview = restorePreviewPanel(files, store.handset(), context);
    if (connected) {
      const auto selected = preview
                                ? std::optional<std::string>((*preview)["name"].get<std::string>())
                                : std::nullopt;
      if (auto archive =
              archivePanel(store, opened->device, opened->root, options.archive, selected)) {
        if (preview) (*preview)["archived"] = (*archive)["selectedArchived"];
        archive->erase("selectedArchived");
        panel["archive"] = std::move(*archive);
      }
    }
    if (!options.archived) {
      panel["copyAll"] = nlohmann::json::object();
      if (auto progress = pagePull.progressPanel()) panel["copyAll"]["progress"] = *progress;
    }
    if (preview) panel["preview"] = std::move(*preview);
    panel.update(screenPanel(files, context));
    return panel;
  };
  BackupRootWatch backups(session.fileSystem());
  web.contentsChanged = [&backups] { return backups.changed(); };
  return runWebFrontEnd(web, runApplication);
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  if (argc == 3 && lastPathComponent(argv[0]) == kSimulatedHomeScreenName) {
    return runSimulatedHomeScreen(argv[1], argv[2]);
  }
  // A closed output is a write error that finishOutput reports, not a silent death; the
  // restart command gets SIGPIPE back.
  std::signal(SIGPIPE, SIG_IGN);
  const ParsedCommandLine parsed =
      parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  const CommandLineOptions& options = parsed.options;
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (options.help) {
    std::cout << usageText(options.command);
    return finishOutput(0);
  }
  if (options.version) {
    std::cout << versionText();
    return finishOutput(0);
  }
  if (options.command == Subcommand::kDevices) {
    return finishOutput(runDevices(options, usbModulePath(), std::cout, std::cerr));
  }
  // A mistyped address is the command line's fault, told before any module loads.
  if (const auto address = deviceAddress(options)) {
    if (const StatusOr<DeviceAddress> parsed = checkDeviceAddress(*address); !parsed.ok()) {
      return usageError(parsed.status().message());
    }
  }
  WebOptions web;
  if (options.listen) {
    std::string error;
    const auto listen = parseListen(*options.listen, error);
    if (!listen) return usageError(error);
    web = *listen;
  }
  return finishOutput(runWithOptions(options, web, argc, argv));
}

}  // namespace velmora
