#include "cli/command_line_options.h"

#include "cli/subcommand_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

namespace velmora {

namespace {

// A day: longer than any restart, short enough to be a mistake to ask for more.
constexpr long long kMostRestartSeconds = 86400;

// A restore waits at most an hour for the home screen to be back.
constexpr long long kMostSettleSeconds = 3600;

// Where an option may be given: every mode, only without a subcommand, or one subcommand.
enum class Scope { kEverywhere, kScreenOnly, kSubcommand };

struct OptionInfo {
  std::string_view name;
  bool takesValue;
  Scope scope;
  std::vector<Subcommand> commands;  // for Scope::kSubcommand
  std::function<void(CommandLineOptions&, const std::string&)> set;
};

const std::vector<OptionInfo>& knownOptions() {
  using O = CommandLineOptions;
  using S = Subcommand;
  static const std::vector<OptionInfo> options = {
      {"root", true, Scope::kEverywhere, {}, [](O& o, const std::string& v) { o.root = v; }},
      {"device", true, Scope::kEverywhere, {}, [](O& o, const std::string& v) { o.device = v; }},
      {"accept-new-host-key",
       false,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string&) { o.acceptNewHostKey = true; }},
      {"identity",
       true,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string& v) { o.identity = v; }},
      {"ssh-config",
       true,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string& v) { o.sshConfig = v; }},
      {"demo", false, Scope::kEverywhere, {}, [](O& o, const std::string&) { o.demo = true; }},
      {"archive", true, Scope::kEverywhere, {}, [](O& o, const std::string& v) { o.archive = v; }},
      {"archived",
       true,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string& v) { o.archived = v; }},
      {"all",
       false,
       Scope::kSubcommand,
       {S::kPush},
       [](O& o, const std::string&) { o.all = true; }},
      {"as", true, Scope::kSubcommand, {S::kPush}, [](O& o, const std::string& v) { o.as = v; }},
      {"reset", false, Scope::kEverywhere, {}, [](O& o, const std::string&) { o.reset = true; }},
      {"restart-command",
       true,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string& v) { o.restartCommand = v; }},
      {"settle-seconds",
       true,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string& v) { o.settleSeconds = v; }},
      {"restart-timeout",
       true,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string& v) { o.restartTimeout = v; }},
      {"bundle", true, Scope::kEverywhere, {}, [](O& o, const std::string& v) { o.bundle = v; }},
      {"help", false, Scope::kEverywhere, {}, [](O& o, const std::string&) { o.help = true; }},
      {"version",
       false,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string&) { o.version = true; }},
      {"verbose",
       false,
       Scope::kEverywhere,
       {},
       [](O& o, const std::string&) { o.verbose = true; }},
      {"script", true, Scope::kScreenOnly, {}, [](O& o, const std::string& v) { o.script = v; }},
      {"listen", true, Scope::kScreenOnly, {}, [](O& o, const std::string& v) { o.listen = v; }},
      {"open", false, Scope::kScreenOnly, {}, [](O& o, const std::string&) { o.open = true; }},
      {"long",
       false,
       Scope::kSubcommand,
       {S::kList},
       [](O& o, const std::string&) { o.longListing = true; }},
      {"json",
       false,
       Scope::kSubcommand,
       {S::kList, S::kShow, S::kDiff, S::kDevices},
       [](O& o, const std::string&) { o.json = true; }},
      {"sort",
       true,
       Scope::kSubcommand,
       {S::kList},
       [](O& o, const std::string& v) { o.sort = v; }},
      {"kind",
       true,
       Scope::kSubcommand,
       {S::kBackup},
       [](O& o, const std::string& v) { o.kind = v; }},
      {"name",
       true,
       Scope::kSubcommand,
       {S::kBackup},
       [](O& o, const std::string& v) { o.name = v; }},
      {"no-restart",
       false,
       Scope::kSubcommand,
       {S::kRestore, S::kUndo},
       [](O& o, const std::string&) { o.noRestart = true; }},
      {"force",
       false,
       Scope::kSubcommand,
       {S::kRestore},
       [](O& o, const std::string&) { o.force = true; }},
      {"keep",
       true,
       Scope::kSubcommand,
       {S::kPrune, S::kArchive},
       [](O& o, const std::string& v) { o.keep = v; }},
      {"dry-run",
       false,
       Scope::kSubcommand,
       {S::kPrune, S::kArchive},
       [](O& o, const std::string&) { o.dryRun = true; }},
  };
  return options;
}

std::optional<ArchiveAction> archiveActionNamed(const std::string& name) {
  if (name == "list") return ArchiveAction::kList;
  if (name == "verify") return ArchiveAction::kVerify;
  if (name == "prune") return ArchiveAction::kPrune;
  return std::nullopt;
}

// The checks of push and archive, whose operands depend on their options.
std::string validateArchiveCommand(const CommandLineOptions& o) {
  if (o.command == Subcommand::kPush) {
    if (o.all && (!o.operands.empty() || o.as)) return "push --all takes no NAME and no --as";
    if (!o.all && o.operands.empty()) return "push needs a NAME or --all";
    if (o.as && o.operands.size() != 1) return "push --as NEW takes one NAME";
  }
  if (o.command == Subcommand::kArchive) {
    if (o.operands.empty()) return "archive needs list, verify or prune";
    const auto action = archiveActionNamed(o.operands.front());
    if (!action) return "archive needs list, verify or prune, not \"" + o.operands.front() + "\"";
    if (*action == ArchiveAction::kList && o.operands.size() > 1) {
      return "archive list takes no operands";
    }
    if (*action != ArchiveAction::kPrune && (o.keep || o.dryRun)) {
      return "--keep and --dry-run are options of prune and archive prune only";
    }
    if (*action == ArchiveAction::kPrune && !o.keep) return "archive prune needs --keep N";
  }
  if ((o.command == Subcommand::kPull || o.command == Subcommand::kPush) && o.archived) {
    return subcommandName(o.command) + " needs a device, not --archived";
  }
  // The archive changes only by pull and archive prune, so that it stays a true copy.
  if (o.archived && o.command != Subcommand::kNone && o.command != Subcommand::kList &&
      o.command != Subcommand::kShow && o.command != Subcommand::kDiff &&
      o.command != Subcommand::kVerify && o.command != Subcommand::kArchive) {
    return "--archived opens the archive to read: " + subcommandName(o.command) +
           " cannot be used with it";
  }
  return {};
}

std::optional<ListOrder> listOrderNamed(const std::string& name) {
  if (name == "time") return ListOrder::kTime;
  if (name == "name") return ListOrder::kName;
  if (name == "disk") return ListOrder::kDisk;
  return std::nullopt;
}

// "list", "list and show", "list, show and diff".
std::string commandsText(const std::vector<Subcommand>& commands) {
  std::string text;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) text += i + 1 == commands.size() ? " and " : ", ";
    text += subcommandName(commands[i]);
  }
  return text;
}

// Empty when `text` is a count from 0 to `most`; else what is wrong with it.
std::string checkCount(const std::string& option, const std::string& text, long long most) {
  const std::string_view magnitude = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
  if (magnitude.empty() || magnitude.find_first_not_of("0123456789") != std::string_view::npos)
    return option + " needs a whole number, not \"" + text + "\"";
  long long value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || value < 0 || value > most) {
    return option + " " + text + " is out of range (0 to " + std::to_string(most) + ")";
  }
  return {};
}

// The checks that need the whole line: options in the right place, operands, values.
std::string validate(const CommandLineOptions& o, const std::vector<const OptionInfo*>& given) {
  for (const OptionInfo* info : given) {
    const std::string option = "--" + std::string(info->name);
    if (info->scope == Scope::kScreenOnly && o.command != Subcommand::kNone) {
      return option + " cannot be used with " + subcommandName(o.command);
    }
    if (info->scope == Scope::kSubcommand &&
        std::ranges::find(info->commands, o.command) == info->commands.end()) {
      return option + " is an option of " + commandsText(info->commands) + " only";
    }
  }
  if (o.help || o.version) return {};
  if (o.root && o.demo) return "--root and --demo cannot be used together";
  if (o.device && (o.root || o.demo)) return "--device cannot be used with --root or --demo";
  if (o.reset && !o.demo) return "--reset needs --demo";
  if (o.archived && (o.root || o.demo || o.device)) {
    return "--archived cannot be used with --root, --device or --demo";
  }
  if (o.settleSeconds) {
    if (std::string error = checkCount("--settle-seconds", *o.settleSeconds, kMostSettleSeconds);
        !error.empty()) {
      return error;
    }
  }
  if (o.script && (o.listen || o.open)) return "--script cannot be used with --listen or --open";
  if (o.restartTimeout) {
    if (std::string error = checkCount("--restart-timeout", *o.restartTimeout, kMostRestartSeconds);
        !error.empty()) {
      return error;
    }
    if (*o.restartTimeout == "0") return "--restart-timeout must be at least 1 second";
  }
  if (o.command == Subcommand::kNone) {
    if (!o.operands.empty()) return "unknown command \"" + o.operands.front() + "\"";
    return {};
  }
  const SubcommandInfo& info = *findSubcommand(o.command);
  if (info.operands != kAnyOperands && o.operands.size() != info.operands) {
    return std::string(info.name) + " takes " +
           (info.operands == 0   ? std::string("no operands")
            : info.operands == 1 ? std::string("one NAME")
                                 : std::string("NAME and NEW"));
  }
  if (o.kind && *o.kind != "all" && *o.kind != "home-screen" && *o.kind != "stacks") {
    return "--kind must be all, home-screen or stacks";
  }
  if (o.sort && !listOrderNamed(*o.sort)) return "--sort must be time, name or disk";
  if (std::string error = validateArchiveCommand(o); !error.empty()) return error;
  if (o.command == Subcommand::kPrune || (o.command == Subcommand::kArchive && o.keep)) {
    if (!o.keep) return "prune needs --keep N";
    return checkCount("--keep", *o.keep, std::numeric_limits<int>::max());
  }
  return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& words) {
  ParsedCommandLine parsed;
  CommandLineOptions& o = parsed.options;
  std::vector<const OptionInfo*> given;
  bool optionsEnded = false;
  bool commandSeen = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool isOption = !optionsEnded && word.size() > 1 && word.front() == '-';
    if (!isOption) {
      if (commandSeen || optionsEnded) {
        o.operands.push_back(word);
        continue;
      }
      commandSeen = true;
      const SubcommandInfo* info = findSubcommand(word);
      if (!info) {
        o.operands.push_back(word);
      } else {
        o.command = info->command;
      }
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-h") {
      o.help = true;
      continue;
    }
    if (!word.starts_with("--")) {
      parsed.error = "unknown option " + word;
      return parsed;
    }
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
    const auto info = std::ranges::find(knownOptions(), name, &OptionInfo::name);
    if (info == knownOptions().end()) {
      parsed.error = "unknown option --" + name;
      return parsed;
    }
    std::string value;
    if (info->takesValue) {
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < words.size()) {
        value = words[++i];
      } else {
        parsed.error = "--" + name + " needs a value";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      parsed.error = "--" + name + " takes no value";
      return parsed;
    }
    info->set(o, value);
    given.push_back(&*info);
    // --demo may name the sample handset's generation; any other word is what follows.
    if (name == "demo" && i + 1 < words.size() &&
        (words[i + 1] == "current" || words[i + 1] == "classic")) {
      o.demoGeneration = words[++i];
    }
  }
  parsed.error = validate(o, given);
  if (o.restartTimeout && parsed.error.empty()) {
    o.restartTimeLimit = std::chrono::seconds(std::stoll(*o.restartTimeout));
  }
  if (o.sort && parsed.error.empty()) o.listOrder = listOrderNamed(*o.sort).value_or(o.listOrder);
  if (o.command == Subcommand::kArchive && !o.operands.empty()) {
    if (const auto action = archiveActionNamed(o.operands.front())) {
      o.archiveAction = *action;
      o.operands.erase(o.operands.begin());
    }
  }
  return parsed;
}

std::string subcommandName(Subcommand command) {
  const SubcommandInfo* info = findSubcommand(command);
  return info ? std::string(info->name) : std::string();
}

std::string usageText(Subcommand command) {
  constexpr std::string_view kShared =
      "[--root DIR | --device URL | --demo [current|classic] [--reset]] [--restart-command CMD]"
      " [--restart-timeout SECONDS]";
  if (const SubcommandInfo* info = findSubcommand(command)) {
    return "Usage: velmora " + std::string(kShared) + " " + std::string(info->synopsis) + "\n  " +
           std::string(info->summary) + "\n";
  }
  std::string text =
      "Usage:\n"
      "  velmora " +
      std::string(kShared) +
      " [--listen HOST:PORT] [--open]\n"
      "      Serves the screen as a web page (127.0.0.1 and a free port by default) and\n"
      "      prints its address.\n"
      "  velmora [--root DIR | --device URL | --demo [current|classic] [--reset]] --script FILE|-\n"
      "      Drives the screen from a script file or standard input.\n"
      "  velmora " +
      std::string(kShared) +
      " COMMAND ...\n"
      "      Works on the backups directly:\n";
  for (const SubcommandInfo& info : subcommandTable()) {
    text += "        " + std::string(info.synopsis) + "\n";
  }
  text +=
      "\n"
      "Options:\n"
      "  --root DIR             the device root; handset paths lie under it\n"
      "                         (default: $VELMORA_ROOT, else /)\n"
      "  --device usb://[USER@][UDID][:PORT][/ROOT]\n"
      "                         the handset on the cable, through usbmuxd (the only one\n"
      "                         attached when UDID is left out), over SSH to its PORT\n"
      "  --device ssh://[USER@]HOST[:PORT][/ROOT]\n"
      "                         a handset over SSH, ROOT its device root (default:\n"
      "                         $VELMORA_DEVICE; USER root, PORT 22, ROOT /)\n"
      "  --accept-new-host-key  record an unknown handset's host key in ~/.ssh/known_hosts\n"
      "  --identity FILE        the SSH key to try first\n"
      "  --ssh-config FILE      Host aliases (default: ~/.ssh/config)\n"
      "  --demo [current|classic]\n"
      "                         use the sample device in $XDG_DATA_HOME/velmora/demo-device\n"
      "                         (else ~/.local/share/velmora/demo-device), made at first use,\n"
      "                         a handset of that generation (default: classic)\n"
      "  --reset                with --demo: make the sample device afresh\n"
      "  --archive DIR          the archive on this computer, a folder per handset (default:\n"
      "                         $VELMORA_ARCHIVE, else $XDG_DATA_HOME/velmora/handsets, else\n"
      "                         ~/.local/share/velmora/handsets)\n"
      "  --archived HANDSET     a handset's folder in the archive as the device root, to read\n"
      "  --restart-command CMD  the command that restarts the home screen after a restore\n"
      "                         (default: killall SpringBoard; on a current handset,\n"
      "                         killall -9 SpringBoard, so that it cannot save as it stops)\n"
      "  --restart-timeout SECONDS\n"
      "                         how long the restart command may run before it is stopped\n"
      "                         (default: 30)\n"
      "  --settle-seconds N     how long a restore waits for the home screen to be back\n"
      "                         before it checks the restored files (default: 10)\n"
      "  --bundle DIR           the application's resources (default: $VELMORA_BUNDLE, else\n"
      "                         ../share/velmora from the binary's own folder)\n"
      "  --listen HOST:PORT     where the web page listens (default: 127.0.0.1, a free port)\n"
      "  --open                 open the page's address in the desktop's browser\n"
      "  --script FILE|-        run a script instead of serving the page\n"
      "  --verbose              also say on standard error which handset was reached\n"
      "  --help                 this text; velmora COMMAND --help tells about one command\n"
      "  --version              the version of velmora\n"
      "\n"
      "Exit status:\n"
      "  0  done\n"
      "  1  refused or failed; one line on standard error says why\n"
      "  2  a usage error\n"
      "  3  restored, but the home screen was not restarted\n"
      "  4  restored, but the home screen wrote its own layout over it or did not come back\n";
  return text;
}

std::string versionText() {
  return "velmora " VELMORA_VERSION "\n";
}

}  // namespace velmora
