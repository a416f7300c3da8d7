// One shared immutable string per distinct slot name. Slots hold a shared
// reference; stub parameter slots share the very string of their parameter.
#pragma once

#include <memory>
#include <string>

using SlotName = std::shared_ptr<const std::string>;

inline SlotName MakeSlotName(const std::string& text) { return std::make_shared<const std::string>(text); }

// The names the node classes declare, created once before any node exists.
namespace SlotNames {
extern const SlotName Camera, Drawables, Nodes, Children, Instances, Material, Mesh, Move, Rotate,
    SolidPass, Graphs, X, Y, Z, FragmentShader, VertexShader, Source, Distance, FieldOfView,
    Orientation, Shake, ShakeSpeed, ShakeTime, Target, FarZ, NearZ, Time;
}
