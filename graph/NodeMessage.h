// The change messages delivered to OnMessage and to a node's watchers.
#pragma once

#include <cstdint>

enum class NodeMessage : int32_t {
  SlotAdded = 0,
  LinkChanged = 1,
  LinkAdded = 2,
  LinkRemoved = 3,
  LinksCleared = 4,
  SourceChanged = 5,
  ValueChanged = 6,
  RenderStateChanged = 7,
  NameChanged = 8,
  Destroyed = 9,
  LayoutChanged = 10,
};
