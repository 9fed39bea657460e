/*
 * Builds an object graph from JSON text in three passes over one document: it makes every object,
 * then nests the views, then sets the outlets. Because all objects exist before anything refers to
 * them, an entry may name one listed further down. Classes and outlets come from the registry,
 * while ids are resolved among the objects made so far plus the application itself. The first
 * problem throws inside the loader and reaches the caller as a failed status with no objects.
 */
#include "toolkit/interface_loader.h"

#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "toolkit/ui_application.h"
#include "toolkit/ui_view.h"

namespace velmora {

namespace {

using nlohmann::json;

const std::string kApplicationId = "application";
// Keys outside this set are refused, so a misspelt attribute fails the load instead of being
// ignored. A new attribute must be added here as well as in applyViewAttributes.
const std::set<std::string> kObjectKeys = {"id",     "class", "frame",   "tag", "backgroundColor",
                                           "hidden", "alpha", "subviews"};

// Thrown inside the loader only, with the place and the reason.
struct LoadError {
  std::string message;
};

// Never returns, so callers may use a value right after checking it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw LoadError{where + ": " + what};
}

// Checks the length first, which lets callers index the result up to count without a further test.
std::vector<CGFloat> numbers(const json& value, size_t count, const std::string& where,
                             const std::string& key) {
  if (!value.is_array() || value.size() != count) {
    fail(where, "\"" + key + "\" must be an array of " + std::to_string(count) + " numbers");
  }
  std::vector<CGFloat> out;
  for (const auto& item : value) {
    if (!item.is_number()) fail(where, "\"" + key + "\" must hold numbers only");
    out.push_back(item.get<CGFloat>());
  }
  return out;
}

// Serves a single load: result_ fills up during the passes and is moved out at the end, so a
// second load on the same object would not start from a known state.
class Loader {
 public:
  Loader(UIApplication& application, const InterfaceRegistry& registry)
      : application_(application), registry_(registry) {}

  LoadedInterface load(const json& file) {
    if (!file.is_object()) fail("the file", "must be a JSON object");
    for (const auto& [key, value] : file.items()) {
      if (key != "objects" && key != "connections") fail("the file", "unknown key \"" + key + "\"");
    }
    if (!file.contains("objects") || !file["objects"].is_array()) {
      fail("the file", "\"objects\" must be an array");
    }
    const json& objects = file["objects"];
    for (size_t i = 0; i < objects.size(); ++i) makeObject(objects[i], i);
    // Needs the finished id table: a parent at index 0 may list a child at index 5.
    for (size_t i = 0; i < objects.size(); ++i) addSubviews(objects[i], i);
    if (file.contains("connections")) {
      const json& connections = file["connections"];
      if (!connections.is_array()) fail("the file", "\"connections\" must be an array");
      // Runs last and in file order, so outlet setters see views that already have their
      // attributes and subviews.
      for (size_t i = 0; i < connections.size(); ++i) connect(connections[i], i);
    }
    // A member is not moved implicitly on return; without std::move the maps would be copied.
    return std::move(result_);
  }

 private:
  static std::string objectPlace(size_t index, const std::string& id = "") {
    return "objects[" + std::to_string(index) + "]" + (id.empty() ? "" : " (\"" + id + "\")");
  }

  void makeObject(const json& entry, size_t index) {
    std::string where = objectPlace(index);
    if (!entry.is_object()) fail(where, "must be a JSON object");
    if (!entry.contains("id") || !entry["id"].is_string() ||
        entry["id"].get<std::string>().empty()) {
      fail(where, "needs an \"id\" text");
    }
    const std::string id = entry["id"].get<std::string>();
    where = objectPlace(index, id);
    // The application's id is reserved, since lookUp would return the application and never an
    // object stored under that id.
    if (id == kApplicationId || result_.objects.contains(id)) fail(where, "the id is taken");
    if (!entry.contains("class") || !entry["class"].is_string())
      fail(where, "needs a \"class\" text");
    const std::string className = entry["class"].get<std::string>();
    auto object = registry_.create(className);
    if (!object) fail(where, "unknown class \"" + className + "\"");
    for (const auto& [key, value] : entry.items()) {
      if (!kObjectKeys.contains(key)) fail(where, "unknown key \"" + key + "\"");
    }
    applyViewAttributes(entry, object, where);
    // The map takes its copy before the next line moves the pointer away; swapped, the map would
    // store null.
    result_.objects[id] = object;
    result_.inOrder.push_back(std::move(object));
  }

  static void applyViewAttributes(const json& entry, const std::shared_ptr<NSObject>& object,
                                  const std::string& where) {
    auto* view = dynamic_cast<UIView*>(object.get());
    // "subviews" is checked here too, though it is applied later: addSubviews casts the parent to
    // a view by reference, which would throw std::bad_cast for any other object.
    for (const char* key : {"frame", "tag", "backgroundColor", "hidden", "alpha", "subviews"}) {
      if (entry.contains(key) && !view) fail(where, "\"" + std::string(key) + "\" needs a view");
    }
    if (!view) return;
    if (entry.contains("frame")) {
      const auto f = numbers(entry["frame"], 4, where, "frame");
      view->setFrame(CGRectMake(f[0], f[1], f[2], f[3]));
    }
    if (entry.contains("tag")) {
      const json& tag = entry["tag"];
      // Compared as 64-bit, so 2147483648 is refused rather than narrowed to a different tag.
      if (!tag.is_number_integer() || tag.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
          tag.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        fail(where, "\"tag\" must be a 32-bit integer");
      }
      view->setTag(tag.get<int32_t>());
    }
    if (entry.contains("backgroundColor")) {
      const auto c = numbers(entry["backgroundColor"], 4, where, "backgroundColor");
      for (CGFloat component : c) {
        // The range includes both ends: 0 and 1 pass, while 255 fails.
        if (component < 0 || component > 1) fail(where, "colour components go from 0 to 1");
      }
      view->setBackgroundColor(UIColor(c[0], c[1], c[2], c[3]));
    }
    if (entry.contains("hidden")) {
      if (!entry["hidden"].is_boolean()) fail(where, "\"hidden\" must be true or false");
      view->setHidden(entry["hidden"].get<bool>());
    }
    if (entry.contains("alpha")) {
      const auto a = entry["alpha"];
      if (!a.is_number() || a.get<CGFloat>() < 0 || a.get<CGFloat>() > 1) {
        fail(where, "\"alpha\" must be a number from 0 to 1");
      }
      view->setAlpha(a.get<CGFloat>());
    }
  }

  void addSubviews(const json& entry, size_t index) {
    if (!entry.contains("subviews")) return;
    const std::string id = entry["id"].get<std::string>();
    const std::string where = objectPlace(index, id);
    const json& list = entry["subviews"];
    if (!list.is_array()) fail(where, "\"subviews\" must be an array of ids");
    auto& parent = dynamic_cast<UIView&>(*result_.objects.at(id));
    for (const auto& item : list) {
      if (!item.is_string()) fail(where, "\"subviews\" must be an array of ids");
      auto child = std::dynamic_pointer_cast<UIView>(lookUp(item.get<std::string>(), where));
      if (!child) fail(where, "the subview \"" + item.get<std::string>() + "\" is not a view");
      // Keeps the views a tree. If A lists B and B lists A, the first link is made; at B's turn
      // the parent B already lies inside A, so adding A is refused. A view that lists itself fails
      // the first test.
      if (child.get() == &parent || parent.isDescendantOfView(child.get())) {
        fail(where, "the subview \"" + item.get<std::string>() + "\" would contain its parent");
      }
      parent.addSubview(child);
    }
  }

  void connect(const json& entry, size_t index) {
    const std::string where = "connections[" + std::to_string(index) + "]";
    // The size test refuses extra keys, as both required ones are known to be present by then.
    if (!entry.is_object() || !entry.contains("set") || !entry["set"].is_string() ||
        !entry.contains("to") || !entry["to"].is_string() || entry.size() != 2) {
      fail(where, "must be {\"set\": \"id.outlet\", \"to\": \"id\"}");
    }
    const std::string set = entry["set"].get<std::string>();
    const std::string to = entry["to"].get<std::string>();
    // Splits at the first dot: "table.dataSource" gives "table" and "dataSource", and "a.b.c"
    // gives "a" and "b.c". An id containing a dot therefore cannot be the object on the "set"
    // side.
    const auto dot = set.find('.');
    // Refuses ".view", which has no id, and "table.", which has no outlet.
    if (dot == std::string::npos || dot == 0 || dot + 1 == set.size()) {
      fail(where, "\"set\" must name an object and an outlet: \"id.outlet\"");
    }
    const std::string id = set.substr(0, dot);
    const std::string outlet = set.substr(dot + 1);
    // The reference outlives the temporary pointer from lookUp because result_ still holds the
    // object. The application is used directly here, so only its use as a value requires it to be
    // held by a shared pointer.
    NSObject& object = id == kApplicationId ? application_ : *lookUp(id, where);
    const auto value = lookUp(to, where);
    const ToolkitStatus status = registry_.connect(object, outlet, value);
    if (!status) fail(where + " (" + set + " = " + to + ")", status.message());
  }

  std::shared_ptr<NSObject> lookUp(const std::string& id, const std::string& where) const {
    if (id == kApplicationId) {
      // lock() gives null when no shared pointer owns the application, and an outlet value has to
      // be a shared pointer.
      auto held = application_.weak_from_this().lock();
      if (!held) fail(where, "the application is not held by a shared pointer");
      return held;
    }
    auto it = result_.objects.find(id);
    if (it == result_.objects.end()) fail(where, "no object has the id \"" + id + "\"");
    return it->second;
  }

  UIApplication& application_;
  const InterfaceRegistry& registry_;
  LoadedInterface result_;
};

}  // namespace

LoadedInterface loadInterface(const std::string& text, UIApplication& application,
                              const InterfaceRegistry& registry) {
  LoadedInterface failed;
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    // Parse errors, and numbers too large to hold (an out_of_range), alike.
    failed.status = ToolkitStatus::error(std::string("not valid JSON: ") + error.what());
    return failed;
  }
  // Only LoadError becomes a status; an exception of another type from a registered factory or
  // setter passes on to the caller. The loader is a temporary, so its own references to the
  // objects go when the error leaves this block.
  try {
    return Loader(application, registry).load(document);
  } catch (const LoadError& error) {
    failed.status = ToolkitStatus::error(error.message);
  }
  return failed;
}

LoadedInterface loadInterfaceFile(const std::string& path, UIApplication& application,
                                  const InterfaceRegistry& registry) {
  // Binary mode hands the bytes to the parser without line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LoadedInterface failed;
    failed.status = ToolkitStatus::error("cannot read " + path);
    return failed;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return loadInterface(text.str(), application, registry);
}

}  // namespace velmora
