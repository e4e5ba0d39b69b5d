/*
 * Answers the Host calls from trees of Nodes in memory, one for each drive letter. Set-up methods
 * walk slash-separated paths with find, which can make what is missing; a reader goes in steps
 * from openStart over openChild to openFile, and both ways take each name through child. Opens for
 * reading pass through openNode, which notes the path in opened. createFile puts a scratch Node
 * into the working directory, and closing its sink renames it. Directories and sinks point into
 * the trees without owning them, so the host must outlive them.
 */
#include "testing/fake_host.h"

#include <algorithm>

#include "dos/ascii.h"
#include "dos/name_choice.h"
#include "host/posix_hidden.h"
#include "testing/memory_stream.h"

namespace bruntel {

// A Node owns its children; parent points back without owning and is null for a drive's root. name
// must equal the key the parent holds the Node under, since removeWorkingDirectory looks it up by
// that name. A new Node is a directory until its maker sets another kind.
struct FakeHost::Node {
  std::string name;
  EntryKind kind = EntryKind::directory;
  Node* parent = nullptr;
  std::map<std::string, std::unique_ptr<Node>> children;
  std::string contents;
  bool listable = true;
};

namespace {

using Node = FakeHost::Node;

constexpr std::size_t kCreatedCapacity = std::size_t{64} << 10;

struct FakeDirectory final : Host::Directory {
  explicit FakeDirectory(Node* node) : node(node) {}
  Node* node;
};

Node* nodeOf(Host::Directory& directory) {
  return static_cast<FakeDirectory&>(directory).node;
}

Host::Result<Host::Directory> openedAt(Node* node) {
  return {std::make_unique<FakeDirectory>(node)};
}

// The child `name` of `parent`, or null; "." and ".." as on POSIX.
Node* child(Node* parent, std::string_view name) {
  // An empty name stays where it is, so find can step over a leading or doubled slash.
  if (name == "." || name.empty()) return parent;
  if (name == "..") return parent->parent ? parent->parent : parent;
  auto it = parent->children.find(std::string(name));
  return it == parent->children.end() ? nullptr : it->second.get();
}

// Takes null, so callers can pass the result of a lookup straight in. MemorySource copies the
// contents: replacing a file while it is being read does not change what the open source gives.
Host::Result<ByteSource> sourceOf(const Node* node) {
  if (node == nullptr) return {nullptr, HostError::missing};
  if (node->kind == EntryKind::brokenLink)
    return {nullptr, HostError::brokenLink};
  if (node->kind != EntryKind::regular) return {nullptr, HostError::notRegular};
  return {std::make_unique<test::MemorySource>(node->contents)};
}

}  // namespace

FakeHost::FakeHost() {
  roots['C'] = std::make_unique<Node>();
  working = roots['C'].get();
}

// Defined here, where Node is complete, because destroying the unique_ptrs to it needs the full
// type.
FakeHost::~FakeHost() = default;

// Picks a starting node, then uses up one name per turn. "D:/x" starts at the root of D; the rest,
// "/x", gives an empty name, which stays there, and then "x". The result is null for an unknown
// drive, for a missing name when make is off, and for a relative path once the working directory
// is gone.
FakeHost::Node* FakeHost::find(const std::string& hostPath, bool make) const {
  std::string_view rest = hostPath;
  Node* node = working;
  if (rest.size() >= 2 && rest[1] == ':') {
    auto root = roots.find(toUpper(rest[0]));
    if (root == roots.end()) return nullptr;
    node = root->second.get();
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == '/') {
    node = roots.at('C').get();
  }
  while (node != nullptr && !rest.empty()) {
    std::size_t end = std::min(rest.find('/'), rest.size());
    std::string_view name = rest.substr(0, end);
    // Without a further slash, end is the whole size and end + 1 would pass it; the min keeps the
    // count in range and empties rest, which ends the loop.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    Node* next = child(node, name);
    if (next == nullptr && make) {
      auto made = std::make_unique<Node>();
      made->name = name;
      made->parent = node;
      next = made.get();
      node->children[std::string(name)] = std::move(made);
    }
    node = next;
  }
  return node;
}

FakeHost::Node* FakeHost::add(const std::string& hostPath) {
  Node* node = find(hostPath, true);
  // What replaces a directory replaces all it holds, but never a root, nor
  // the working directory or one above it ("/work/.."), which the host
  // stands in while it lives.
  if (node == nullptr || node->parent == nullptr) return nullptr;
  for (const Node* up = working; up != nullptr; up = up->parent) {
    if (up == node) return nullptr;
  }
  node->children.clear();
  return node;
}

void FakeHost::addFile(const std::string& hostPath, std::string contents) {
  if (Node* node = add(hostPath)) {
    node->kind = EntryKind::regular;
    node->contents = std::move(contents);
  }
}

void FakeHost::addDirectory(const std::string& hostPath) {
  find(hostPath, true);
}

void FakeHost::addFifo(const std::string& hostPath) {
  if (Node* node = add(hostPath)) node->kind = EntryKind::other;
}

void FakeHost::addBrokenLink(const std::string& hostPath) {
  if (Node* node = add(hostPath)) node->kind = EntryKind::brokenLink;
}

void FakeHost::makeUnlistable(const std::string& hostPath) {
  // Only list reads this flag, so openChild and openFile still work in the directory.
  find(hostPath, true)->listable = false;
}

void FakeHost::setWorkingDirectory(const std::string& hostPath) {
  working = find(hostPath, true);
}

void FakeHost::removeWorkingDirectory() {
  if (working == nullptr || working->parent == nullptr) return;
  auto& siblings = working->parent->children;
  auto it = siblings.find(working->name);
  // The Node moves to removed instead of being destroyed, so that open directories and sinks that
  // point at it stay valid; erase then drops the emptied map entry.
  removed.push_back(std::move(it->second));
  siblings.erase(it);
  working = nullptr;
}

void FakeHost::addDrive(char letter, std::string currentDirectory) {
  letter = toUpper(letter);
  roots[letter] = std::make_unique<Node>();
  // Just stored, not made: unless the test adds these directories to the drive, openStart finds no
  // such path and answers noCurrentDirectory.
  driveDirectories[letter] = std::move(currentDirectory);
}

std::optional<std::string> FakeHost::contents(
    const std::string& hostPath) const {
  const Node* node = find(hostPath, false);
  if (node == nullptr || node->kind != EntryKind::regular) return std::nullopt;
  return node->contents;
}

std::optional<std::string> FakeHost::currentDirectory(char letter) {
  if (letter != 'C') {
    auto it = driveDirectories.find(letter);
    if (it == driveDirectories.end()) return std::nullopt;
    return it->second;
  }
  if (working == nullptr) return std::nullopt;
  std::string path;
  // Walks up to the root, putting each name in front: for /work/help the path is "help", then
  // "work\help". In the root the loop does not run and the result is an empty string, unlike the
  // nullopt for a removed directory.
  for (const Node* node = working; node->parent != nullptr;
       node = node->parent) {
    path.insert(0, path.empty() ? node->name : node->name + "\\");
  }
  return path;
}

Host::Result<Host::Directory> FakeHost::openStart(char letter, bool root) {
  auto it = roots.find(letter);
  if (it == roots.end()) return {nullptr, HostError::noDrive};
  if (root) return openedAt(it->second.get());
  if (letter == 'C') {
    if (working == nullptr) return {nullptr, HostError::noCurrentDirectory};
    return openedAt(working);
  }
  // Another drive's current directory, "\"-joined from its root.
  Node* node = it->second.get();
  std::string_view rest = driveDirectories[letter];
  while (node != nullptr && !rest.empty()) {
    std::size_t end = std::min(rest.find('\\'), rest.size());
    node = child(node, rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (node == nullptr) return {nullptr, HostError::noCurrentDirectory};
  return openedAt(node);
}

Host::Result<Host::Directory> FakeHost::openChild(Directory& parent,
                                                  const std::string& name) {
  Node* node = child(nodeOf(parent), name);
  if (node == nullptr || node->kind != EntryKind::directory)
    return {nullptr, HostError::missing};
  return openedAt(node);
}

Host::Listing FakeHost::list(Directory& directory) {
  const Node* node = nodeOf(directory);
  if (!node->listable) return {{}, HostError::denied};
  Listing listing;
  for (const auto& [name, entry] : node->children)
    listing.entries.push_back({name, entry->kind, hiddenOnPosix(name)});
  return listing;
}

Host::Result<ByteSource> FakeHost::openFile(Directory& directory,
                                            const std::string& name) {
  return openNode(child(nodeOf(directory), name));
}

std::string FakeHost::hostPath(char letter, bool root,
                               const std::vector<std::string>& names) {
  std::string path;
  if (letter != 'C') path = {letter, ':'};
  if (root) path += '/';
  for (const std::string& name : names) {
    // No separator is added after "D:" or a slash: drive D with root set and the names a and b
    // gives "D:/a/b", drive C without root "a/b".
    if (!path.empty() && path.back() != '/' && path.back() != ':') path += '/';
    path += name;
  }
  return path;
}

std::unique_ptr<ByteSource> FakeHost::openHostPath(
    const std::string& hostPath) {
  if (hostPath.empty()) return nullptr;
  return std::move(openNode(find(hostPath, false)).value);
}

Host::Result<ByteSource> FakeHost::openNode(const Node* node) {
  Result<ByteSource> source = sourceOf(node);
  if (!source.value) return source;
  std::string path;
  const Node* top = node;
  for (; top->parent != nullptr; top = top->parent)
    path.insert(0, "/" + top->name);
  // Paths on C carry no letter, so a file is noted as "/work/a.hlp" there and as "D:/x" on D.
  for (const auto& [letter, root] : roots) {
    if (root.get() == top && letter != 'C') path.insert(0, {letter, ':'});
  }
  opened.push_back(path);
  return source;
}

namespace {

// The output file as the real hosts write it: a scratch file beside its
// place, which takes the place when closed and goes if dropped before.
class FakeOutput final : public ByteSink {
 public:
  FakeOutput(Node& directory, std::string scratch, std::string name)
      : directory(directory),
        scratch(std::move(scratch)),
        name(std::move(name)) {}
  FakeOutput(const FakeOutput&) = delete;
  FakeOutput& operator=(const FakeOutput&) = delete;
  ~FakeOutput() override {
    if (!closed) directory.children.erase(scratch);
  }

  bool write(const char* data, std::size_t size) override {
    auto it = directory.children.find(scratch);
    if (it == directory.children.end()) return false;
    it->second->contents.append(data, size);
    return true;
  }
  // Moves the node itself, which allocates nothing.
  bool close() override {
    auto file = directory.children.extract(scratch);
    if (file.empty()) return false;
    // insert leaves an existing key alone, so the old file has to go first or the new one would be
    // lost. Until this point contents still gives the old file under that name.
    directory.children.erase(name);
    file.key() = name;
    file.mapped()->name = name;
    directory.children.insert(std::move(file));
    closed = true;
    return true;
  }

 private:
  Node& directory;
  std::string scratch;
  std::string name;
  bool closed = false;
};

}  // namespace

std::unique_ptr<ByteSink> FakeHost::createFile(const std::string& name) {
  if (working == nullptr) return nullptr;
  Node* existing = child(working, name);
  // child gives the working directory itself for "" and ".", so these names are refused here too.
  if (existing != nullptr && existing->kind != EntryKind::regular)
    return nullptr;
  auto made = std::make_unique<Node>();
  // A name no entry has yet, as the real hosts make theirs.
  do {
    made->name = scratchNameFor(1, ++scratchFiles);
  } while (working->children.contains(made->name));
  made->parent = working;
  made->kind = EntryKind::regular;
  // Writing to a real file asks for no memory; here the first
  // kCreatedCapacity bytes do not either, so that an allocation failure
  // injected into a run meets the tool's own allocations only.
  made->contents.reserve(kCreatedCapacity);
  // The sink and the copy of the name are made before the Node is moved away, as both read
  // made->name. If an allocation throws here, the tree keeps its old entries and gains none.
  auto output = std::make_unique<FakeOutput>(*working, made->name, name);
  std::string scratch = made->name;
  working->children.emplace(std::move(scratch), std::move(made));
  return output;
}

std::vector<std::string> FakeHost::names(const std::string& hostPath) const {
  std::vector<std::string> found;
  if (const Node* node = find(hostPath, false)) {
    // Does not ask listable, and shows a scratch file as long as its sink is neither closed nor
    // dropped.
    for (const auto& [entry, _] : node->children) found.push_back(entry);
  }
  return found;
}

}  // namespace bruntel
