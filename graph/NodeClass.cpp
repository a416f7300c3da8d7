/*
 * Keeps descriptors in one name-keyed map that their constructors fill.
 */
#include "graph/NodeClass.h"

// The derived part is not constructed yet, so Register may use only the name.
NodeClass::NodeClass(const char* name) : name(name) { NodeClassRegistry::Instance().Register(this); }

NodeClassRegistry& NodeClassRegistry::Instance() {
  static NodeClassRegistry* registry = new NodeClassRegistry();  // never destroyed
  return *registry;
}

void NodeClassRegistry::Register(const NodeClass* nodeClass) { classes[nodeClass->GetName()] = nodeClass; }

const NodeClass* NodeClassRegistry::Find(const std::string& name) const {
  auto it = classes.find(name);
  return it == classes.end() ? nullptr : it->second;
}
