#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velmora::testing {

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with the words and extra environment variables (VELMORA_ROOT is not
// inherited), waits, and gives its exit status and both outputs (kept in files under
// `scratch`, unless standard output goes to `outputPath`).
inline ProcessResult runProgram(const std::string& program, const std::vector<std::string>& words,
                                const std::filesystem::path& scratch,
                                const std::map<std::string, std::string>& environment = {},
                                const std::string& outputPath = "") {
  std::vector<std::string> argumentTexts = {program};
  argumentTexts.insert(argumentTexts.end(), words.begin(), words.end());
  std::vector<char*> arguments;
  for (auto& text : argumentTexts) arguments.push_back(text.data());
  arguments.push_back(nullptr);

  std::vector<std::string> environmentTexts;
  for (char** variable = environ; *variable; ++variable) {
    const std::string text = *variable;
    const std::string name = text.substr(0, text.find('='));
    if (!environment.contains(name) && name != "VELMORA_ROOT") environmentTexts.push_back(text);
  }
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> environmentPointers;
  for (auto& text : environmentTexts) environmentPointers.push_back(text.data());
  environmentPointers.push_back(nullptr);

  const std::string outPath = outputPath.empty() ? (scratch / "stdout").string() : outputPath;
  const std::string errPath = (scratch / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   O_WRONLY | O_CREAT | (outputPath.empty() ? O_TRUNC : 0), 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t child = 0;
  ProcessResult run;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(),
                  environmentPointers.data()) == 0) {
    int wait = 0;
    ::waitpid(child, &wait, 0);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  if (outputPath.empty()) run.out = slurp(outPath);
  run.err = slurp(errPath);
  return run;
}

// The real velmora binary.
inline ProcessResult runVelmora(const std::vector<std::string>& words,
                                const std::filesystem::path& scratch,
                                const std::map<std::string, std::string>& environment = {},
                                const std::string& outputPath = "") {
  return runProgram(VELMORA_BINARY, words, scratch, environment, outputPath);
}

}  // namespace velmora::testing
