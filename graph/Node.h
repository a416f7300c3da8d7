// A node of the graph: a kind, a name, named input slots and the slots of
// other nodes that link it (its dependants). Changes are pushed downstream as
// messages that mark dependants stale; results are pulled with Evaluate,
// which runs the inputs' and then the node's own Operate.
//
// Ownership: a node owns its slots (members of the concrete class); links
// never own. Destroying a node unlinks it from every dependant, which then
// falls back (value slots) or forgets it, with messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Event.h"
#include "graph/NodeMessage.h"
#include "base/NodeType.h"
#include "base/Vectors.h"

class Slot;

class Node {
 public:
  using Watchers = Event<NodeMessage, Slot*, void*>;

  explicit Node(NodeType type);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual void Operate() {}
  virtual void OnMessage(NodeMessage message, Slot* slot, void* extra);
  virtual void SetName(const std::string& name);
  virtual const std::string& GetName() const { return name; }
  virtual void SetPosition(float x, float y);
  virtual vec2 GetPosition() const { return position; }
  virtual void SetUserData(void* data);
  virtual void* GetUserData() const { return userData; }

  // OnMessage, then the watchers, with the same three values.
  void Notify(NodeMessage message, Slot* slot, void* extra);
  // Notify the owner of every slot that links this node.
  void NotifyDependants(NodeMessage message, void* extra);
  // Brings the node up to date: inputs first, then Operate. An incomplete
  // node never operates; a node already being evaluated (a cycle) is skipped.
  void Evaluate();
  void UpdateComplete();
  void RegisterSlot(Slot* slot, bool listed);
  void ClearSlotList() { slots.clear(); }
  void AddDependant(Slot* slot) { dependants.push_back(slot); }
  void RemoveDependant(Slot* slot);

  const std::vector<Slot*>& GetSlots() const { return slots; }
  const std::vector<Slot*>& GetDependants() const { return dependants; }
  // The listed slot of that name, or nullptr.
  Slot* FindSlot(const std::string& slotName) const;
  NodeType GetType() const { return type; }
  bool IsUpToDate() const { return upToDate; }
  bool IsComplete() const { return complete; }
  Watchers& GetWatchers() { return watchers; }

 protected:
  bool complete = true;
  const NodeType type;
  bool upToDate = false;

 private:
  // Read by every message and evaluation: beside the flags above, so that a
  // message to a node not in the cache costs one line, with the vtable pointer.
  bool evaluating = false;
  uint16_t messagesInFlight = 0;  // one bit per NodeMessage being notified
  std::vector<Slot*> dependants;
  Watchers watchers;
  std::string name;
  vec2 position{0, 0};
  void* userData = nullptr;
  std::vector<Slot*> slots;
};
