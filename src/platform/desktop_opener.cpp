#include "platform/desktop_opener.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/ns_string.h"

extern char** environ;

namespace velmora {

namespace {

std::string runtimeDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime && *runtime == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    return runtime;
  }
  const char* temporary = std::getenv("TMPDIR");
  return temporary && *temporary == '/' ? temporary : "/tmp";
}

bool writeAll(int descriptor, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool openWithDesktop(const std::string& target) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawnp(&child, "xdg-open", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  // The opener may stay as long as the browser it started; nothing here waits for that.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

StatusOr<std::string> writeRedirectFile(const std::string& address) {
  std::string path = runtimeDirectory() + "/velmora-open-XXXXXX.html";
  // mkstemps makes the file with mode 0600 and fails rather than reuse an existing name.
  const int descriptor = ::mkstemps(path.data(), 5);
  if (descriptor < 0) return Status::IOError(path, std::strerror(errno));
  const std::string target = stringByEscapingMarkup(address);
  const std::string page =
      "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"refresh\" content=\"0;url=" +
      target +
      "\">\n"
      "<title>Opening Velmora</title>\n</head>\n<body>\n"
      "<p><a href=\"" +
      target + "\">Open Velmora</a></p>\n</body>\n</html>\n";
  const bool written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, page);
  const int error = errno;
  ::close(descriptor);
  if (!written) {
    ::unlink(path.c_str());
    return Status::IOError(path, std::strerror(error));
  }
  return path;
}

void removeRedirectFile(const std::string& path) {
  ::unlink(path.c_str());
}

}  // namespace velmora
