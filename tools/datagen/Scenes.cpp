/*
 * Builds three animated scenes and returns each as document text. A scene adds its textures and
 * meshes to a DocumentBuilder, then constants and curves over time, shader stubs, materials and
 * drawables, and finally a camera and the scene node. Each call returns the new node's id, and
 * later nodes link to it by that id, so a node has to exist before anything that uses it. The
 * helpers add the parts that scenes share, and all state lives in the builder passed to them.
 */
#include "Scenes.h"

#include "Document.h"
#include "Meshes.h"
#include "Palettes.h"

namespace datagen {

namespace {

using Slots = DocumentBuilder::Slots;

// Textures are linked by the bare id; the value links below also carry a default, which is zero.
std::string Link(int id) { return std::to_string(id); }
std::string LinkFloat(int id) { return FloatSlot(0, id); }
std::string LinkVec3(int id) { return Vec3Slot(0, 0, 0, id); }
std::string LinkVec4(int id) { return Vec4Slot(0, 0, 0, 0, id); }

// Short names for the key tables. A key written with only time and value, such as {1.2, 0.04},
// gets Auto from the default in Key.
constexpr Key::Kind Flat = Key::Flat;
constexpr Key::Kind Linear = Key::Linear;
constexpr Key::Kind Auto = Key::Auto;

// Render states of the passes.
const RenderStateDesc Opaque{true, 2, 0};
const RenderStateDesc Backdrop{false, 0, 0};  // drawn first from inside the dome; front faces never face the eye
// Keeps the depth test, so nearer surfaces still hide the glow.
const RenderStateDesc Additive{true, 2, 1};
// No depth test: a cover has to reach every pixel, however near the things already drawn there
// are.
const RenderStateDesc Overlay{false, 2, 2};
const RenderStateDesc Flare{false, 2, 1};

// Nodes every scene has: sky dome, floor, and their materials.
struct Stage {
  // Ids of the two drawables, returned apart so that each scene can choose their places in its own
  // draw list.
  int sky, floor;
};

// All these parameters are plain ints, so two ids in the wrong order still compile. The kick goes
// to both sky and floor, the glow only to the sky, and reach and time only to the floor.
Stage AddStage(DocumentBuilder& doc, int palette, int noise, int dome, int ground, int sky, int look, int reach,
               int kick, int time, int glow) {
  int skyVertex = doc.Stub("sky-vertex");
  int skyFragment = doc.Stub("sky-fragment", {{"uPalette", Link(palette)}, {"uSky", LinkVec4(sky)},
                                              {"uGlow", LinkFloat(glow)}, {"uBeat", LinkFloat(kick)}});
  int skyPass = doc.Pass("Sky pass", skyVertex, skyFragment, Backdrop);
  int skyMaterial = doc.Material("Sky", skyPass);
  int floorVertex = doc.Stub("floor-vertex");
  int floorFragment = doc.Stub("floor-fragment", {{"uPalette", Link(palette)}, {"uNoise", Link(noise)},
                                                  {"uLook", LinkVec4(look)}, {"uReach", LinkFloat(reach)},
                                                  {"uKick", LinkFloat(kick)}, {"uTime", LinkFloat(time)}});
  int floorPass = doc.Pass("Floor pass", floorVertex, floorFragment, Opaque);
  int floorMaterial = doc.Material("Floor", floorPass);
  // Braced initializers are evaluated left to right, so the sky's record always comes before the
  // floor's. With ordinary function arguments that order would be open and the output could differ
  // between compilers.
  return {doc.Drawable("Sky", dome, skyMaterial, {}), doc.Drawable("Floor", ground, floorMaterial, {})};
}

int AddCamera(DocumentBuilder& doc, double fov, int distance, int target, int orientation, int shake, int shakeTime,
              int shakeSpeed) {
  // Lens and clip distances are constants; distance, target and orientation are links, so the
  // camera moves with the nodes passed in.
  Slots slots = {{"Field of view", FloatSlot(fov)}, {"Far Z", FloatSlot(400)}, {"Near Z", FloatSlot(0.3)},
                 {"Distance", LinkFloat(distance)}, {"Target", LinkVec3(target)},
                 {"Orientation", LinkVec3(orientation)}};
  // Ids start at 1, so 0 can mean no shake. The three slots are added together or not at all.
  if (shake) {
    slots.push_back({"Shake", LinkFloat(shake)});
    slots.push_back({"ShakeTime", LinkFloat(shakeTime)});
    slots.push_back({"ShakeSpeed", LinkFloat(shakeSpeed)});
  }
  return doc.Camera("Camera", slots);
}

// A material of boxes on a helix, drawn with the facet shader.
int SwarmMaterial(DocumentBuilder& doc, const std::string& name, int random, int shape, int count, int spin, int kick,
                  int palette, int look, int edge, int level) {
  // The stub gets the number of boxes as a value, but that doesn't set how many are drawn. The
  // caller has to link the same node to the drawable's Instances, as every use below does.
  int vertex = doc.Stub("swarm-vertex", {{"uRandom", Link(random)}, {"uShape", LinkVec4(shape)},
                                         {"uCount", LinkFloat(count)}, {"uSpin", LinkFloat(spin)},
                                         {"uKick", LinkFloat(kick)}});
  // The kick that drives the vertex stub is also the pulse here, so movement and light stay in
  // step.
  int fragment = doc.Stub("facet-fragment", {{"uPalette", Link(palette)}, {"uLook", LinkVec3(look)},
                                             {"uEdge", LinkFloat(edge)}, {"uLevel", LinkFloat(level)},
                                             {"uPulse", LinkFloat(kick)}});
  return doc.Material(name, doc.Pass(name + " pass", vertex, fragment, Opaque));
}

// 1 inside the windows (start, end) of scene time, 0 outside: an instance
// count that draws a drawable only while it is needed.
std::vector<Key> Windows(const std::vector<std::pair<double, double>>& windows) {
  // The windows (0, 0.45) and (29.44, 30.1) give 1 at 0 and 0.45, 0 at 0.46 and 29.43, 1 at 29.44
  // and 30.1, and 0 at 30.11. Windows must come in time order with at least 0.02 s between them,
  // or the key times would run backwards.
  std::vector<Key> keys;
  for (const auto& [start, end] : windows) {
    // A window that opens at 0 needs no key before it; that key would lie at a negative time.
    if (start > 0) keys.push_back({start - 0.01, 0, Linear});
    keys.push_back({start, 1, Flat});
    keys.push_back({end, 1, Linear});
    keys.push_back({end + 0.01, 0, Flat});
  }
  return keys;
}

// A full-view cover drawn last, only within its windows: additive for
// flashes, alpha for fades.
int Fader(DocumentBuilder& doc, const std::string& name, int dome, int colour, int amount,
          const RenderStateDesc& state, const std::vector<std::pair<double, double>>& windows) {
  // Borrows the sky's vertex stub along with the dome mesh, so the cover surrounds the eye just as
  // the sky does.
  int vertex = doc.Stub("sky-vertex");
  int fragment = doc.Stub("fader-fragment", {{"uColour", LinkVec3(colour)}, {"uAmount", LinkFloat(amount)}});
  int material = doc.Material(name, doc.Pass(name + " pass", vertex, fragment, state));
  // The amount sets how strong the cover is, this curve whether it is drawn at all. The windows
  // have to span every stretch where the amount is above zero, or the effect is cut off.
  int shown = doc.Spline(name + " shown", Windows(windows));
  return doc.Drawable(name, dome, material, {{"Instances", LinkFloat(shown)}});
}

}  // namespace

// The opening scene, about 10 s long. It has no drums, so where the other scenes link an envelope,
// this one links a constant zero.
std::string BuildMegtolt() {
  DocumentBuilder doc;
  int time = doc.Time("Demo time");
  int palette = doc.Texture("Cold palette", ColdPalette());
  int random = doc.Texture("Instance table", RandomTable(32, 32, 1));
  int noise = doc.Texture("Noise", NoiseTexture(128, 2));

  int dome = doc.Mesh("Dome", Icosphere(2, Position | Normal));
  // Reaches 80 units from the centre to each side. The floor reach of this scene ends at 34, well
  // inside that.
  int ground = doc.Mesh("Ground", Grid(8, 160, Position | TexCoord));
  int box = doc.Mesh("Box", Cube(Position));
  int sphere = doc.Mesh("Sphere", Icosphere(3, Position | Normal));

  // The fill: a front of growing boxes runs outwards, a liquid level rises through them and the vessel.
  // The music only starts at 10 s, so the first shot must carry alone: the grid
  // near the vessel, the vessel and its halo are lit from the first second.
  int fill = doc.Spline("Fill", {{0, 0, Flat}, {1.2, 0.04}, {4.5, 0.45}, {7.6, 0.82}, {9.4, 1.0, Flat}});
  // Starts below the ground plane at y = 0, gets to it at 2.5 s and ends at 2.1. Only the field's
  // boxes are linked to it; the vessel has a fill curve of its own.
  int level = doc.Spline("Liquid level", {{0, -0.3, Flat}, {2.5, 0.0}, {6.5, 0.9}, {9.8, 2.1, Flat}});
  // Also drives the halo's pulse further down, so the glow follows the liquid in the vessel.
  int vesselFill = doc.Spline("Vessel fill", {{0, 0.16, Flat}, {1.5, 0.2, Linear}, {8.2, 0.84}, {9.8, 0.97, Flat}});
  int reach = doc.Spline("Floor reach", {{0, 7.0, Flat}, {1.2, 8.0}, {4.5, 13.0}, {7.6, 22.0}, {9.6, 34.0, Flat}});
  int glow = doc.Spline("Horizon glow", {{0, 0.35, Flat}, {10, 1.0, Flat}});
  int fadeIn = doc.Spline("Fade in", {{0, 1, Flat}, {0.8, 0, Flat}});
  // One node feeds all the kick inputs of this scene, and the field's and ring's pulse. The stubs
  // are shared with scenes that do have drums, so these slots still need a value.
  int zero = doc.Float("Silence", 0);

  int skyLook = doc.Vec4("Sky look", 0.08, 0.28, 0.8, 1.0);
  int floorLook = doc.Vec4("Floor look", 1.3, 0.9, 0.03, 0.62);
  Stage stage = AddStage(doc, palette, noise, dome, ground, skyLook, floorLook, reach, zero, time, glow);

  // Goes to Instances alone: unlike the swarm stubs, the field's vertex stub has no link to the
  // count.
  int fieldCount = doc.Float("Field size", 576);
  int fieldVertex = doc.Stub("field-vertex", {{"uRandom", Link(random)}, {"uFill", LinkFloat(fill)}});
  int fieldLook = doc.Vec3("Field look", 0.1, 1.0, 0.6);
  int fieldEdge = doc.Float("Field edges", 0.72);
  // The same fragment stub as SwarmMaterial uses, but linked to the real liquid level.
  int fieldFragment = doc.Stub("facet-fragment", {{"uPalette", Link(palette)}, {"uLook", LinkVec3(fieldLook)},
                                                  {"uEdge", LinkFloat(fieldEdge)}, {"uLevel", LinkFloat(level)},
                                                  {"uPulse", LinkFloat(zero)}});
  int fieldMaterial = doc.Material("Field", doc.Pass("Field pass", fieldVertex, fieldFragment, Opaque));
  int field = doc.Drawable("Field", box, fieldMaterial, {{"Instances", LinkFloat(fieldCount)}});

  // The vessel in the middle, with a ring of boxes around it and a halo.
  int vesselShape = doc.Vec4("Vessel shape", 2.0, 0.0, 1.0, 0.0);
  int vesselVertex = doc.Stub("blob-vertex", {{"uShape", LinkVec4(vesselShape)}, {"uKick", LinkFloat(zero)},
                                              {"uTime", LinkFloat(time)}});
  int vesselFragment = doc.Stub("vessel-fragment", {{"uPalette", Link(palette)}, {"uFill", LinkFloat(vesselFill)},
                                                    {"uTime", LinkFloat(time)}});
  int vesselMaterial = doc.Material("Vessel", doc.Pass("Vessel pass", vesselVertex, vesselFragment, Opaque));

  int ringCount = doc.Float("Ring size", 28);
  int ringShape = doc.Vec4("Ring shape", 3.4, 0.0, 0.28, 1.0);
  // 0.3 per second, fed to the vertex stub. The ring turn below is separate: it rotates the whole
  // drawable at 0.12 per second.
  int ringSpin = doc.Spline("Ring spin", {{0, 0, Linear}, {10, 3.0, Linear}});
  int ringLook = doc.Vec3("Ring look", 0.2, 1.2, 0.6);
  int ringEdge = doc.Float("Ring edges", 0.8);
  // So far below the scene that the liquid never reaches the ring's boxes. The shared fragment
  // stub takes a level, and a value near 0 could touch them.
  int noLevel = doc.Float("No liquid", -100);
  int ringMaterial = SwarmMaterial(doc, "Ring", random, ringShape, ringCount, ringSpin, zero, palette, ringLook,
                                   ringEdge, noLevel);
  int ringTurn = doc.Spline("Ring turn", {{0, 0, Linear}, {10, 1.2, Linear}});
  // Joins three float slots into one vector. Only the middle one moves; 0.35 and 0.1 are a fixed
  // tilt.
  int ringRotate = doc.FloatsToVec3("Ring rotation", FloatSlot(0.35), LinkFloat(ringTurn), FloatSlot(0.1));
  int ring = doc.Drawable("Ring", box, ringMaterial,
                          {{"Rotate", LinkVec3(ringRotate)}, {"Instances", LinkFloat(ringCount)}});

  int haloShape = doc.Vec4("Halo shape", 2.9, 0.0, 1.0, 0.0);
  int haloVertex = doc.Stub("blob-vertex", {{"uShape", LinkVec4(haloShape)}, {"uKick", LinkFloat(zero)},
                                            {"uTime", LinkFloat(time)}});
  int haloLook = doc.Vec3("Halo look", 0.7, 0.5, 2.5);
  int haloFragment = doc.Stub("halo-fragment", {{"uPalette", Link(palette)}, {"uHalo", LinkVec3(haloLook)},
                                                {"uPulse", LinkFloat(vesselFill)}});
  int haloMaterial = doc.Material("Halo", doc.Pass("Halo pass", haloVertex, haloFragment, Additive));
  int halo = doc.Drawable("Halo", sphere, haloMaterial, {});

  // Added after the ring and the halo because its child list needs their ids. Those two are named
  // only here and not in the scene's list, so they belong to the vessel, which is raised to 2.4.
  int vessel = doc.Drawable("Vessel", sphere, vesselMaterial,
                            {{"Children", IdArray({ring, halo})}, {"Move", Vec3Slot(0, 2.4, 0)}});

  int black = doc.Vec3("Black", 0, 0, 0);
  // The window is exactly the 0.8 s that the fade-in curve takes to fall from 1 to 0.
  int fader = Fader(doc, "Fade in", dome, black, fadeIn, Overlay, {{0, 0.8}});

  // Camera: from above the dark field, close enough that the vessel reads,
  // circling down as it fills.
  int yaw = doc.Spline("Camera yaw", {{0, -0.7, Linear}, {10, 0.85, Linear}});
  int pitch = doc.Spline("Camera pitch", {{0, 0.78, Flat}, {5, 0.55}, {10, 0.3, Flat}});
  int distance = doc.Spline("Camera distance", {{0, 27, Flat}, {6, 23}, {10, 20, Flat}});
  // Ends at 2.4, the height of the vessel, so the camera finishes looking straight at its centre.
  int lift = doc.Spline("Camera lift", {{0, 0.5, Flat}, {10, 2.4, Flat}});
  int orientation = doc.FloatsToVec3("Camera orientation", LinkFloat(pitch), LinkFloat(yaw), FloatSlot(0));
  int target = doc.FloatsToVec3("Camera target", FloatSlot(0), LinkFloat(lift), FloatSlot(0));
  // The three zeros leave out the shake slots.
  int camera = AddCamera(doc, 0.9, distance, target, orientation, 0, 0, 0);

  // The order matters. The sky ignores depth, so anything drawn before it would be painted over;
  // the additive halo, inside the vessel, needs the solid field and floor behind it; the fader has
  // to cover all of them.
  doc.Scene("MainScene", camera, {stage.sky, field, stage.floor, vessel, fader});
  return doc.Finish("megtolt");
}

// The heating scene, 7.37 s long, which is four bars. One heat curve warms both the knot and the
// horizon, and one kick envelope drives everything that beats.
std::string BuildMegpirosodik() {
  DocumentBuilder doc;
  int time = doc.Time("Demo time");
  // Only the knot uses both palettes, as its cold and hot ends with the heat curve between them.
  // Sky, floor and ring take the hot one from the start.
  int cold = doc.Texture("Cold palette", ColdPalette());
  int hot = doc.Texture("Hot palette", HotPalette());
  int random = doc.Texture("Instance table", RandomTable(32, 32, 3));
  int noise = doc.Texture("Noise", NoiseTexture(128, 4));

  int dome = doc.Mesh("Dome", Icosphere(2, Position | Normal));
  int ground = doc.Mesh("Ground", Grid(8, 160, Position | TexCoord));
  int box = doc.Mesh("Box", Cube(Position));
  // With radius 4.2 the centre line comes within 1.4 of the axis; the 0.8 tube leaves 0.6 open in
  // the middle. 220 segments by 14 sides make 6160 triangles.
  int knotMesh = doc.Mesh("Knot", TorusKnot(2, 3, 220, 14, 4.2f, 0.8f, Position | TexCoord | Normal));

  // The music enters at 0 s with a pad; kicks from bar 1 (1.84 s) growing
  // louder; silence for the last eighth before the drop (7.14 s).
  int heat = doc.Spline("Heat", {{0, 0, Flat}, {1.2, 0.06}, {4.6, 0.62}, {6.9, 1.0, Flat}});
  // Stays at 0 until just before the first kick, then jumps to 0.45 within 0.06 s and grows to
  // 1.0. The last two keys cut it off in 0.05 s, around the silence at 7.14 s.
  int kickAmount = doc.Spline("Kick amount", {{0, 0, Flat},
                                              {1.78, 0, Linear},
                                              {1.84, 0.45, Auto},
                                              {6.9, 1.0, Flat},
                                              {7.1, 1.0, Linear},
                                              {7.15, 0, Flat}});
  // A stub's id can be linked like that of a float node. Sky, floor, knot and ring all read this
  // one, so they beat together.
  int kick = doc.Stub("kick-envelope", {{"uTime", LinkFloat(time)}, {"uAmount", LinkFloat(kickAmount)}});
  // Ends at 70, still inside the ground's 80 units, so the edge of the mesh isn't reached.
  int reach = doc.Spline("Floor reach", {{0, 4, Flat}, {7.2, 70, Flat}});

  int skyLook = doc.Vec4("Sky look", 0.1, 0.22, 0.25, 1.0);
  int floorLook = doc.Vec4("Floor look", 2.0, 0.9, 0.028, 0.6);
  // The heat curve is passed as the glow, so the horizon warms up along with the knot.
  Stage stage = AddStage(doc, hot, noise, dome, ground, skyLook, floorLook, reach, kick, time, heat);

  int scale = doc.Float("Knot scale", 1.0);
  // The kick enters twice: as swell in the vertex stub and as pulse in the fragment stub.
  int knotVertex = doc.Stub("knot-vertex", {{"uScale", LinkFloat(scale)}, {"uSwell", LinkFloat(kick)}});
  int knotLook = doc.Vec4("Knot look", 9.0, 0.7, 1.0, 0.35);
  int knotFragment = doc.Stub("knot-fragment", {{"uCold", Link(cold)}, {"uHot", Link(hot)},
                                                {"uLook", LinkVec4(knotLook)}, {"uHeat", LinkFloat(heat)},
                                                {"uPulse", LinkFloat(kick)}, {"uTime", LinkFloat(time)}});
  int knotMaterial = doc.Material("Knot", doc.Pass("Knot pass", knotVertex, knotFragment, Opaque));
  // The linear curves of this scene end at 7.37 s, its full length, so nothing comes to rest
  // before the cut.
  int knotTurn = doc.Spline("Knot turn", {{0, 0, Linear}, {7.37, 2.6, Linear}});
  int knotRotate = doc.FloatsToVec3("Knot rotation", FloatSlot(0.5), LinkFloat(knotTurn), FloatSlot(0));

  int ringCount = doc.Float("Ring size", 72);
  int ringShapeLook = doc.Vec4("Ring shape", 9.0, 1.2, 0.42, 1.0);
  int ringSpin = doc.Spline("Ring spin", {{0, 0, Linear}, {7.37, 5.5, Linear}});
  int ringLook = doc.Vec3("Ring look", 0.2, 1.1, 0.6);
  int ringEdge = doc.Float("Ring edges", 0.75);
  int noLevel = doc.Float("No liquid", -100);
  int ringMaterial = SwarmMaterial(doc, "Ring", random, ringShapeLook, ringCount, ringSpin, kick, hot, ringLook,
                                   ringEdge, noLevel);
  int ring = doc.Drawable("Ring", box, ringMaterial, {{"Instances", LinkFloat(ringCount)}});

  // The ring has no Move or Rotate of its own; it is placed through the knot, whose child it is.
  int knot = doc.Drawable("Knot", knotMesh, knotMaterial,
                          {{"Move", Vec3Slot(0, 3.2, 0)}, {"Rotate", LinkVec3(knotRotate)}, {"Children", IdArray({ring})}});

  int yaw = doc.Spline("Camera yaw", {{0, 0.3, Linear}, {7.37, 1.5, Linear}});
  int pitch = doc.Spline("Camera pitch", {{0, 0.42, Flat}, {7.37, 0.12, Flat}});
  int distance = doc.Spline("Camera distance", {{0, 27, Flat}, {4.5, 19}, {7.37, 12.5, Flat}});
  int orientation = doc.FloatsToVec3("Camera orientation", LinkFloat(pitch), LinkFloat(yaw), FloatSlot(0));
  // A constant, since this camera doesn't rise. It looks a little below the knot's centre at 3.2.
  int target = doc.Vec3("Camera target", 0, 2.6, 0);
  int camera = AddCamera(doc, 0.85, distance, target, orientation, 0, 0, 0);

  // No fader: the scene begins and ends with a hard cut.
  doc.Scene("MainScene", camera, {stage.sky, stage.floor, knot});
  return doc.Finish("megpirosodik");
}

// The finale, 31 s long. Its changes fall on multiples of 7.37 s (7.37, 14.74, 22.11, 29.48), so
// the same times return in many curves below. If the tempo changes, they have to move together.
std::string BuildEnd() {
  DocumentBuilder doc;
  int time = doc.Time("Demo time");
  int finale = doc.Texture("Finale palette", FinalePalette());
  int gold = doc.Texture("Gold palette", GoldPalette());
  int random = doc.Texture("Instance table", RandomTable(32, 32, 5));
  int noise = doc.Texture("Noise", NoiseTexture(128, 6));

  int dome = doc.Mesh("Dome", Icosphere(2, Position | Normal));
  int ground = doc.Mesh("Ground", Grid(8, 160, Position | TexCoord));
  int box = doc.Mesh("Box", Cube(Position));
  int sphere = doc.Mesh("Sphere", Icosphere(3, Position | Normal));
  // The core's outline is large on screen: finer than the halo's sphere.
  int coreMesh = doc.Mesh("Core sphere", Icosphere(4, Position | Normal));
  // The knot comes nearest the centre at a third of its radius: 2.1, less the
  // tube and its swell, stays clear of the core at its largest (1.5 * 1.12).
  int cageMesh = doc.Mesh("Cage", TorusKnot(3, 5, 256, 10, 6.3f, 0.26f, Position | TexCoord | Normal));

  // Scene time: the drop at 0, a crash every four bars (7.37 s), the second
  // half with the arpeggio from 14.74 s, the closing hit at 29.48 s.
  int kickAmount = doc.Spline("Kick amount", {{0, 1, Flat}, {29.4, 1, Linear}, {29.48, 0.0, Flat}});
  // Kick and snare share one amount curve, so both fall silent together in the 0.08 s before the
  // closing hit.
  int kick = doc.Stub("kick-envelope", {{"uTime", LinkFloat(time)}, {"uAmount", LinkFloat(kickAmount)}});
  int snare = doc.Stub("snare-envelope", {{"uTime", LinkFloat(time)}, {"uAmount", LinkFloat(kickAmount)}});
  // A second snare envelope at a tenth of the strength, for the cage's size only; its light gets
  // the full one. The tube's inner side lies at 2.1 - 0.26 = 1.84 and the largest core at 1.68,
  // which leaves 0.16 for the swell, so raising 0.1 can push the cage into the core.
  int swellAmount = doc.Spline("Cage swell", {{0, 0.1, Flat}, {29.4, 0.1, Linear}, {29.48, 0.0, Flat}});
  int swell = doc.Stub("snare-envelope", {{"uTime", LinkFloat(time)}, {"uAmount", LinkFloat(swellAmount)}});
  // Turns the second half gold in the half second before 14.74 s. The sky's glow and the cage's
  // heat both follow it.
  int golden = doc.Spline("Golden", {{0, 0, Flat}, {14.2, 0, Linear}, {14.74, 1.0, Flat}});
  // Two bursts, at the drop and at the closing hit. Their times come back as the windows of the
  // flash cover, so change both together.
  int flash = doc.Spline("Flash", {{0, 0.6, Flat}, {0.45, 0, Flat}, {29.44, 0, Linear}, {29.48, 0.7, Flat},
                                   {30.1, 0, Flat}});
  int fadeOut = doc.Spline("Fade out", {{0, 0, Flat}, {29.9, 0, Flat}, {31.0, 1.0, Flat}});
  // A constant beyond the ground's 80 units: here the floor isn't revealed step by step.
  int reach = doc.Float("Floor reach", 90);

  int skyLook = doc.Vec4("Sky look", 0.1, 0.26, 0.9, 1.0);
  int floorLook = doc.Vec4("Floor look", 2.0, 0.8, 0.022, 0.62);
  Stage stage = AddStage(doc, finale, noise, dome, ground, skyLook, floorLook, reach, kick, time, golden);

  // The core, its cage, the helix of boxes and the halo.
  int coreShape = doc.Vec4("Core shape", 1.5, 0.04, 1.6, 0.08);
  int coreVertex = doc.Stub("blob-vertex", {{"uShape", LinkVec4(coreShape)}, {"uKick", LinkFloat(kick)},
                                            {"uTime", LinkFloat(time)}});
  // The flash goes to the core as well as to the cover, so both flare up at the same moment.
  int coreFragment = doc.Stub("core-fragment", {{"uPalette", Link(finale)}, {"uNoise", Link(noise)},
                                                {"uKick", LinkFloat(kick)}, {"uFlash", LinkFloat(flash)},
                                                {"uTime", LinkFloat(time)}});
  int coreMaterial = doc.Material("Core", doc.Pass("Core pass", coreVertex, coreFragment, Opaque));

  int cageScale = doc.Float("Cage scale", 1.0);
  int cageVertex = doc.Stub("knot-vertex", {{"uScale", LinkFloat(cageScale)}, {"uSwell", LinkFloat(swell)}});
  int cageLook = doc.Vec4("Cage look", 14.0, 1.1, 1.6, 0.45);
  // Finale is the cold end and gold the hot end, so the golden curve carries the cage from one to
  // the other.
  int cageFragment = doc.Stub("knot-fragment", {{"uCold", Link(finale)}, {"uHot", Link(gold)},
                                                {"uLook", LinkVec4(cageLook)}, {"uHeat", LinkFloat(golden)},
                                                {"uPulse", LinkFloat(snare)}, {"uTime", LinkFloat(time)}});
  int cageMaterial = doc.Material("Cage", doc.Pass("Cage pass", cageVertex, cageFragment, Opaque));
  int cageTurn = doc.Spline("Cage turn", {{0, 0, Linear}, {31, 7.0, Linear}});
  // The turning value sits in the first component here, so the cage tumbles about another axis
  // than the knot and the vessel's ring, which turn through the second.
  int cageRotate = doc.FloatsToVec3("Cage rotation", LinkFloat(cageTurn), FloatSlot(0.4), FloatSlot(0));
  int cage = doc.Drawable("Cage", cageMesh, cageMaterial, {{"Rotate", LinkVec3(cageRotate)}});

  int helixCount = doc.Float("Helix size", 320);
  int helixShape = doc.Vec4("Helix shape", 8.0, 10.0, 0.3, 4.0);
  // About 0.2 per second up to 14.74 s and 0.37 after it: the helix speeds up when the second half
  // begins.
  int helixSpin = doc.Spline("Helix spin", {{0, 0, Linear}, {14.74, 3.0, Linear}, {31, 9.0, Linear}});
  int helixLook = doc.Vec3("Helix look", 0.22, 0.85, 0.6);
  // Changes between 14.2 and 14.74 s, the same span as the golden curve.
  int helixEdge = doc.Spline("Helix edges", {{0, 0.62, Flat}, {14.2, 0.62, Linear}, {14.74, 0.84, Flat}});
  int noLevel = doc.Float("No liquid", -100);
  int helixMaterial = SwarmMaterial(doc, "Helix", random, helixShape, helixCount, helixSpin, kick, finale,
                                    helixLook, helixEdge, noLevel);
  int helix = doc.Drawable("Helix", box, helixMaterial, {{"Instances", LinkFloat(helixCount)}});

  int haloShape = doc.Vec4("Halo shape", 2.3, 0.0, 1.0, 0.12);
  int haloVertex = doc.Stub("blob-vertex", {{"uShape", LinkVec4(haloShape)}, {"uKick", LinkFloat(kick)},
                                            {"uTime", LinkFloat(time)}});
  int haloLook = doc.Vec3("Halo look", 0.7, 0.45, 2.2);
  int haloFragment = doc.Stub("halo-fragment", {{"uPalette", Link(finale)}, {"uHalo", LinkVec3(haloLook)},
                                                {"uPulse", LinkFloat(kick)}});
  int haloMaterial = doc.Material("Halo", doc.Pass("Halo pass", haloVertex, haloFragment, Additive));
  int halo = doc.Drawable("Halo", sphere, haloMaterial, {});

  // Raises the core to 4.0 with cage, helix and halo as its children. They are absent from the
  // scene's list for that reason.
  int core = doc.Drawable("Core", coreMesh, coreMaterial,
                          {{"Move", Vec3Slot(0, 4.0, 0)}, {"Children", IdArray({cage, helix, halo})}});

  // Outer ring of boxes on the ground, turning the other way.
  int orbitCount = doc.Float("Orbit size", 96);
  int orbitShape = doc.Vec4("Orbit shape", 19.0, 0.6, 0.7, 1.0);
  int orbitSpin = doc.Spline("Orbit spin", {{0, 0, Linear}, {31, -4.0, Linear}});
  int orbitLook = doc.Vec3("Orbit look", 0.25, 0.9, 0.6);
  int orbitEdge = doc.Float("Orbit edges", 0.58);
  // Linked to the snare where the helix has the kick, so the two groups of boxes answer different
  // drums.
  int orbitMaterial = SwarmMaterial(doc, "Orbit", random, orbitShape, orbitCount, orbitSpin, snare, finale,
                                    orbitLook, orbitEdge, noLevel);
  // Not a child of the core, so its height of 0.9 counts from the ground.
  int orbit = doc.Drawable("Orbit", box, orbitMaterial,
                           {{"Move", Vec3Slot(0, 0.9, 0)}, {"Instances", LinkFloat(orbitCount)}});

  int white = doc.Vec3("White", 1.0, 0.95, 0.9);
  int black = doc.Vec3("Black", 0, 0, 0);
  // Additive, so it can only brighten. The fade below needs alpha: adding black would change
  // nothing.
  int flashCover = Fader(doc, "Flash", dome, white, flash, Flare, {{0, 0.45}, {29.44, 30.1}});
  int fadeCover = Fader(doc, "Fade out", dome, black, fadeOut, Overlay, {{29.9, 31.0}});

  // Camera: a new angle each four bars, a kick of shake on the drop and each crash.
  int yaw = doc.Spline("Camera yaw", {{0, -0.5, Flat}, {7.37, 0.7}, {14.74, 1.5}, {22.11, 2.6}, {29.48, 3.3},
                                      {31, 3.5, Flat}});
  // Yaw, pitch and distance have their keys at the same times, so each four-bar stretch heads for
  // one complete camera position.
  int pitch = doc.Spline("Camera pitch", {{0, 0.08, Flat}, {7.37, 0.38}, {14.74, 0.1}, {22.11, 0.5}, {29.48, 0.22},
                                          {31, 0.3, Flat}});
  int distance = doc.Spline("Camera distance", {{0, 33, Flat}, {7.37, 19}, {14.74, 28}, {22.11, 19}, {29.48, 24.5},
                                                {31, 37, Flat}});
  int orientation = doc.FloatsToVec3("Camera orientation", LinkFloat(pitch), LinkFloat(yaw), FloatSlot(0));
  int target = doc.Vec3("Camera target", 0, 3.6, 0);
  // Each crash has a zero key 0.07 s ahead, for example 7.3 before 7.37. Without it the shake
  // would creep in over the seconds since the last one ended. It dies away in a little over a
  // second.
  int shake = doc.Spline("Shake", {{0, 0.9, Flat},   {1.4, 0, Flat},    {7.3, 0, Linear},  {7.37, 0.4, Flat},
                                   {8.4, 0, Flat},   {14.67, 0, Linear}, {14.74, 0.4, Flat}, {15.8, 0, Flat},
                                   {22.04, 0, Linear}, {22.11, 0.4, Flat}, {23.2, 0, Flat},  {29.41, 0, Linear},
                                   {29.48, 0.8, Flat}, {30.8, 0, Flat}});
  int shakeSpeed = doc.Float("Shake speed", 9.0);
  // The demo time is passed as the shake's clock.
  int camera = AddCamera(doc, 0.95, distance, target, orientation, shake, time, shakeSpeed);

  // The two covers overlap from 29.9 to 30.1 s. With the black one last, the fade also darkens
  // what is left of the flash.
  doc.Scene("MainScene", camera, {stage.sky, stage.floor, orbit, core, flashCover, fadeCover});
  return doc.Finish("ilyen");
}

}  // namespace datagen
