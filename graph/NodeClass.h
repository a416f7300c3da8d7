// Node class descriptors: one static instance per class, named NodeClass_ +
// the node class, registers itself under the class name used in documents.
// The registry is created on the first registration, so static
// initialisation order does not matter.
#pragma once

#include <string>
#include <unordered_map>

class Node;

class NodeClass {
 public:
  explicit NodeClass(const char* name);
  virtual ~NodeClass() = default;

  // A new node of this class whose stored settings are copied from source.
  virtual Node* Clone(const Node* source) const = 0;
  // A new node in its default state; the caller owns it.
  virtual Node* Create() const = 0;

  const std::string& GetName() const { return name; }

 private:
  std::string name;
};

class NodeClassRegistry {
 public:
  static NodeClassRegistry& Instance();

  // Replaces any earlier descriptor of the same name.
  void Register(const NodeClass* nodeClass);
  // Exact, case-sensitive lookup; nullptr when absent.
  const NodeClass* Find(const std::string& name) const;
  const std::unordered_map<std::string, const NodeClass*>& All() const { return classes; }

 private:
  std::unordered_map<std::string, const NodeClass*> classes;
};

// The common descriptor: Create makes N(); Clone makes N() and lets it copy
// the source's settings through N::CopySettingsFrom.
template <class N>
class NodeClassFor : public NodeClass {
 public:
  using NodeClass::NodeClass;
  Node* Create() const override { return new N(); }
  Node* Clone(const Node* source) const override {
    N* node = new N();
    node->CopySettingsFrom(static_cast<const N&>(*source));
    return node;
  }
};
