#pragma once

#include <functional>
#include <map>
#include <string>

namespace velmora {

// An object that controls send actions to by name ("enterEditMode"), as the platform sends
// a selector. A class registers each action it answers, usually in its constructor; the
// name stays visible to the screen model and to tests.
class UIActionTarget {
 public:
  virtual ~UIActionTarget() = default;

  // Runs the action registered under `action`; false when there is none.
  bool performAction(const std::string& action);

 protected:
  // A later registration under the same name replaces the earlier one.
  void registerAction(const std::string& action, std::function<void()> handler);

 private:
  std::map<std::string, std::function<void()>> actions_;
};

}  // namespace velmora
