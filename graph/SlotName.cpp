/*
 * Builds the strings behind the names the header declares, one MakeSlotName call each, during
 * static initialisation. The include matters for linkage too: a namespace-scope const is internal
 * by default, and the header's extern declarations are what make these visible to other source
 * files. Until this file's initialisers have run the pointers are null, so static initialisers
 * elsewhere must not read them.
 */
#include "graph/SlotName.h"

namespace SlotNames {
const SlotName Camera = MakeSlotName("Camera");
const SlotName Drawables = MakeSlotName("Drawables");
// The loader's FindListedSlot compares names exactly, so this lower-case text would not match a
// "Nodes" key.
const SlotName Nodes = MakeSlotName("nodes");
const SlotName Children = MakeSlotName("Children");
const SlotName Instances = MakeSlotName("Instances");
const SlotName Material = MakeSlotName("Material");
const SlotName Mesh = MakeSlotName("Mesh");
const SlotName Move = MakeSlotName("Move");
const SlotName Rotate = MakeSlotName("Rotate");
const SlotName SolidPass = MakeSlotName("Solid Pass");
const SlotName Graphs = MakeSlotName("graphs");
const SlotName X = MakeSlotName("X");
const SlotName Y = MakeSlotName("Y");
const SlotName Z = MakeSlotName("Z");
const SlotName FragmentShader = MakeSlotName("Fragment shader");
const SlotName VertexShader = MakeSlotName("Vertex shader");
const SlotName Source = MakeSlotName("Source");
const SlotName Distance = MakeSlotName("Distance");
const SlotName FieldOfView = MakeSlotName("Field of view");
const SlotName Orientation = MakeSlotName("Orientation");
const SlotName Shake = MakeSlotName("Shake");
const SlotName ShakeSpeed = MakeSlotName("ShakeSpeed");
const SlotName ShakeTime = MakeSlotName("ShakeTime");
const SlotName Target = MakeSlotName("Target");
const SlotName FarZ = MakeSlotName("Far Z");
const SlotName NearZ = MakeSlotName("Near Z");
const SlotName Time = MakeSlotName("Time");
}  // namespace SlotNames
