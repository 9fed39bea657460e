// The real binary's page mode, where only a whole process shows it: one server a port, a
// whole bundle or none, and --open keeping the token out of every process's arguments.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/temporary_device_root.h"
#include "web/raw_http.h"

// Runs the built velmora binary as a child process on a temporary device root and judges it from
// outside: by the first line it prints, its exit status, its error output and its HTTP answers.
// Velmora owns the process and the pipe, parseAddress takes the port and token out of the first
// line, and screenStatus uses both to ask for the screen. Requests need that port and token, so
// firstLine() has to be read before one can be sent.
extern char** environ;

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, which the walk through /proc relies on.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// velmora started on a device root, its standard output in a pipe and its standard error in
// a file; stopped with SIGTERM (then SIGKILL) when it goes.
class Velmora final {
 public:
  Velmora(std::vector<std::string> words, const fs::path& scratch,
          const std::map<std::string, std::string>& environment = {})
      : errPath_(scratch / ("stderr-" + std::to_string(++count_))) {
    words.insert(words.begin(), VELMORA_BINARY);
    std::vector<char*> arguments;
    for (auto& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
      const std::string text = *variable;
      // Leaves out each inherited variable that the caller sets, so the child sees one value for
      // it: "PATH=/usr/bin" is cut at the "=" and dropped when environment names PATH.
      if (!environment.contains(text.substr(0, text.find('=')))) variables.push_back(text);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> pointers;
    // The pointers are taken once the list is complete, because a vector that grows moves its
    // strings and would leave earlier pointers dangling.
    for (auto& text : variables) pointers.push_back(text.data());
    pointers.push_back(nullptr);

    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    EXPECT_EQ(
        posix_spawn(&pid_, VELMORA_BINARY, &actions, nullptr, arguments.data(), pointers.data()),
        0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own copy of the write end would keep the pipe open, and firstLine() would then
    // not see its end when the child exits.
    close(ends[1]);
    out_ = ends[0];
  }
  ~Velmora() {
    stop();
    close(out_);
  }

  // The first line it prints, empty when none comes within 20 s.
  std::string firstLine() {
    // Reads byte by byte, so nothing after the newline is taken from the pipe. The end of the
    // output stops it too, and what came so far is returned.
    std::string text;
    pollfd readable{out_, POLLIN, 0};
    for (char c; poll(&readable, 1, 20000) == 1 && read(out_, &c, 1) == 1 && c != '\n';) text += c;
    return text;
  }
  // Its exit status once it ends by itself within 20 s; -1 if it does not.
  int exitStatus() {
    // 400 rounds of 50 ms make the 20 s. An ended child is reaped only once; later calls skip the
    // loop and give the status kept from then.
    for (int i = 0; i < 400 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Marks the child as reaped: its pid may go to another process from now on, so stop() must
        // not signal it.
        pid_ = 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else {
        std::this_thread::sleep_for(50ms);
      }
    }
    return pid_ > 0 ? -1 : status_;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A child ended by the SIGTERM itself also gives -1, so pid_ is what tells one that is still
    // running from one that is gone.
    if (exitStatus() == -1 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  std::string err() const { return slurp(errPath_); }

 private:
  // Numbers the error files, so two processes sharing a scratch folder do not write over each
  // other's output.
  static inline int count_ = 0;
  fs::path errPath_;
  pid_t pid_ = 0;
  int out_ = -1;
  int status_ = -1;
};

struct Address {
  int port = 0;
  std::string token;
};

Address parseAddress(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(
          line, match,
          std::regex(R"(Velmora is running at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))"))) {
    // The failed parse is returned as port 0, which the caller can check before it sends anything.
    ADD_FAILURE() << "no address in: " << line;
    return {};
  }
  return {std::stoi(match[1]), match[2]};
}

int screenStatus(const Address& address) {
  return sendRaw(address.port, requestBytes("GET", "/api/screen",
                                            {{"Host", "127.0.0.1:" + std::to_string(address.port)},
                                             {"X-Velmora-Token", address.token}}))
      .status;
}

class VelmoraBinaryTest : public ::testing::Test {
 protected:
  VelmoraBinaryTest() {
    device.makeHandsetFolders();
    fs::create_directories(scratch);
  }

  std::vector<std::string> onDevice(std::vector<std::string> words) const {
    // The common options go in front of the test's own. The restart command is "true", which does
    // nothing and succeeds.
    words.insert(words.begin(), {"--root", device.root().string(), "--restart-command", "true"});
    return words;
  }

  TemporaryDeviceRoot device;
  // Built from device, so it has to be declared after it.
  const fs::path scratch = device.outside().parent_path() / "scratch";
};

TEST_F(VelmoraBinaryTest, ASecondServerOnATakenPortEndsAtStartAndTheFirstStillAnswers) {
  Velmora first(onDevice({"--listen", "127.0.0.1:0"}), scratch);
  const Address address = parseAddress(first.firstLine());
  ASSERT_GT(address.port, 0);

  Velmora second(onDevice({"--listen", "127.0.0.1:" + std::to_string(address.port)}), scratch);
  EXPECT_EQ(second.exitStatus(), 1);
  const std::string reason = second.err();
  EXPECT_NE(reason.find("cannot listen on 127.0.0.1:" + std::to_string(address.port) +
                        ": Address already in use"),
            std::string::npos)
      << reason;
  // One newline means the reason is a single line, with nothing else printed beside it.
  EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
  EXPECT_EQ(screenStatus(address), 200);
}

TEST_F(VelmoraBinaryTest, ABundleWithoutItsInterfaceFileOrAnImageEndsVelmoraAtStart) {
  struct Case {
    const char* missing;
    const char* reason;
  };
  const Case cases[] = {
      {"MainWindow.json", "the main interface file \"MainWindow\" is not in the bundle"},
      {"Info.json", "names no main interface file"},
      {"rowbg.jpg", "it has no image rowbg.jpg"},
      {"navbg.png", "it has no image navbg.png"},
  };
  for (const Case& c : cases) {
    const fs::path bundle = scratch / "bundle";
    // The folder left by the row before lacks that row's file, and copying onto files that exist
    // would fail; starting afresh leaves exactly one file missing.
    fs::remove_all(bundle);
    fs::copy(VELMORA_BUNDLE_DIR, bundle, fs::copy_options::recursive);
    fs::remove(bundle / c.missing);
    Velmora broken(onDevice({"--bundle", bundle.string(), "--listen", "127.0.0.1:0"}), scratch);
    EXPECT_EQ(broken.exitStatus(), 1) << c.missing;
    const std::string reason = broken.err();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
  }
  Velmora nowhere(onDevice({"--bundle", (scratch / "nonexistent").string()}), scratch);
  EXPECT_EQ(nowhere.exitStatus(), 1);
}

TEST_F(VelmoraBinaryTest, OpenHandsTheBrowserAFileOnlyTheUserCanReadAndNoProcessTheToken) {
  const fs::path bin = scratch / "bin";
  const fs::path runtime = scratch / "runtime";
  fs::create_directories(bin);
  fs::create_directories(runtime);
  const fs::path record = scratch / "opened";
  // The opener records what it was given and stays, as a browser does.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$$\" \"$1\" > '"
                                  << record.string() << ".part'\nmv '" << record.string()
                                  << ".part' '" << record.string() << "'\nexec sleep 60\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);

  Velmora velmora(
      onDevice({"--open"}), scratch,
      {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"XDG_RUNTIME_DIR", runtime.string()}});
  const Address address = parseAddress(velmora.firstLine());
  for (int i = 0; i < 400 && !fs::exists(record); ++i) std::this_thread::sleep_for(25ms);
  std::istringstream opened(slurp(record));
  pid_t opener = 0;
  std::string file;
  opened >> opener;
  // Skips the newline after the pid; without this getline would read an empty line in place of the
  // file's name.
  opened.ignore();
  std::getline(opened, file);
  ASSERT_GT(opener, 0);

  EXPECT_EQ(file.find(address.token), std::string::npos) << "the opener's argument: " << file;
  EXPECT_EQ(fs::path(file).parent_path(), runtime);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(slurp(file).find("http://127.0.0.1:" + std::to_string(address.port) +
                             "/#token=" + address.token),
            std::string::npos);
  // Entries of /proc that are not processes have no cmdline file and read as empty. The arguments
  // in a cmdline are separated by null bytes, which a std::string search passes over like other
  // characters.
  for (const auto& process : fs::directory_iterator("/proc")) {
    const std::string arguments = slurp(process.path() / "cmdline");
    EXPECT_EQ(arguments.find(address.token), std::string::npos) << process.path();
  }
  kill(opener, SIGKILL);

  velmora.stop();
  EXPECT_FALSE(fs::exists(file)) << "the redirect file goes with velmora";
}

}  // namespace
}  // namespace velmora::testing
