// Live reloading against the recording drawing object, on copies in a
// scratch folder: a good change is swapped in at the demo time being shown
// and the previous version destroyed; a broken text, a missing "MainScene",
// a pass that does not build and a stub that does not compile each keep the
// version playing and set the error state until a good version loads; and a
// hundred reloads of the shipped documents and stubs leave the live nodes,
// device objects and heap blocks where they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/System.h"
#include "driver/desktop/LiveReload.h"
#include "driver/desktop/PlayerHooks.h"
#include "loader/UnloadDocument.h"
#include "nodes/SceneTime.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/NodeTracker.h"
#include "support/RecordingGraphics.h"

namespace fs = std::filesystem;

namespace {

// The backslashes are doubled because SceneText puts this text inside a JSON string: what reaches
// the document is \" and \n, which the JSON reader turns into a quote and a line break.
const char* const GoodFragment =
    ":name \\\"tint-fragment\\\"\\n:returns void\\n:output vec4 GBufferTargetA\\n:param float uScale\\n"
    "SHADER\\n{\\n    GBufferTargetA = vec4(uScale);\\n}\\n";

// A camera, a triangle and a pass whose fragment stub reads the float
// "Scale". The pass links its fragment stub by the given id: one that names
// no record leaves it without a program.
std::string SceneText(float scale, const char* sceneName = "MainScene", int fragmentId = 8) {
  // The text must fit these 4096 bytes: snprintf cuts off what is longer, and the document would
  // then end in the middle of its JSON. The arguments fill the places in order: the value of
  // "Scale", the fragment source, the id the pass links and the scene's name.
  char text[4096];
  std::snprintf(text, sizeof text, R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"graphs": [2]}},
  {"node": "Graph", "id": 2, "slots": {"nodes": [3, 4, 6, 7, 8, 9, 10, 11, 12]}},
  {"node": "Camera", "id": 3, "slots": {"Distance": {"default": 5}}},
  {"node": "Static Mesh", "id": 4, "format": 1, "vertexcount": 3, "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0]},
  {"node": "Float", "id": 6, "name": "Scale", "value": %g},
  {"node": "Stub", "id": 7, "source": ":name \"v\"\n:returns void\n:input vec3 aPosition\n:global mat4 gTransformation\nSHADER\n{\n    gl_Position = gTransformation * vec4(aPosition, 1.0);\n}\n"},
  {"node": "Stub", "id": 8, "source": "%s", "slots": {"uScale": {"default": 0, "id": 6}}},
  {"node": "Pass", "id": 9, "slots": {"Vertex shader": 7, "Fragment shader": %d}},
  {"node": "Material", "id": 10, "slots": {"Solid Pass": 9}},
  {"node": "Drawable", "id": 11, "slots": {"Mesh": 4, "Material": 10}},
  {"node": "Scene", "id": 12, "name": "%s", "slots": {"Drawables": [11], "Camera": 3}}
]})",
                double(scale), GoodFragment, fragmentId, sceneName);
  return text;
}

// The float named "Scale" of an entry's document, or NaN.
float ScaleOf(const TimelineEntry& entry) {
  // Both a missing document and one without a "Scale" node give -1, which no test uses as a scale,
  // so a comparison with the expected value fails in either case.
  if (!entry.document) return -1;
  // The node is picked by its name alone and then cast unchecked, so only a float node may be
  // called "Scale" in a document read here.
  for (Node* node : entry.document->GetMembers())
    if (node->GetName() == "Scale") return *static_cast<FloatNode*>(node)->GetValue();
  return -1;
}

// Notes that a node was destroyed without touching the node afterwards. The handler holds this
// object's address, so the flag must neither move nor go away while it is subscribed.
struct DestroyedFlag {
  bool destroyed = false;
  Node* node = nullptr;
  Node::Watchers::Handler Handler() {
    return Node::Watchers::Handler::FromMember<DestroyedFlag, &DestroyedFlag::OnMessage>(this);
  }
  void OnMessage(NodeMessage message, Slot*, void*) {
    if (message != NodeMessage::Destroyed) return;
    destroyed = true;
    // Handler() builds the same object and member pair again, which is what identifies the
    // subscription to remove.
    node->GetWatchers().Unsubscribe(Handler());
  }
};

class LiveReloadTest : public RecordingGraphicsTest {
 protected:
  // Draws of the test scene's triangle (post-processing draws six-index quads).
  size_t TriangleDraws() const {
    // The second argument of RenderInstanced is compared with the three vertices of SceneText's
    // mesh; each match adds 1 and every other draw adds 0.
    size_t count = 0;
    for (const DrawingCall& call : drawing->CallsOf("RenderInstanced")) count += call.arguments[1] == 3;
    return count;
  }
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder. The
    // trailing slash matters, since file names are simply appended to this string.
    folder = (fs::temp_directory_path() / ("demo_live_test_" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(folder + "engine");
    // The path is relative, so the tests must run from the folder that holds "data". Working on
    // copies lets a test write there without changing the shipped stubs.
    for (const auto& stub : fs::directory_iterator("data/engine")) fs::copy(stub.path(), folder + "engine/");
    RecordingGraphicsTest::SetUp();
    // The stubs must be in the library before the PostProcessor is built from it and prepared.
    AddStubsFromFolder(*gStubLibrary, System::WidePath((folder + "engine/").c_str()).c_str());
    gPostProcessor = new PostProcessor(*gStubLibrary);
    ASSERT_TRUE(gPostProcessor->Prepare());
    // The 64 x 48 size is what the bar's rectangle is later checked against.
    frameOutput.Use(std::make_unique<RenderTarget>(vec2{64, 48}), 0);
  }
  void TearDown() override {
    // The documents are unloaded first, so that any node the tracker still knows was left behind
    // by a reload and not by the timeline itself.
    for (TimelineEntry& entry : timeline.entries) UnloadDocument(entry.document);
    EXPECT_TRUE(tracker.Nodes().empty()) << "nodes left behind by reloading";
    frameOutput.Release();
    RecordingGraphicsTest::TearDown();
    fs::remove_all(folder);
  }

  // A timeline of the given documents (written into the scratch folder), ten
  // seconds each.
  void Start(const std::vector<std::pair<std::string, std::string>>& documents) {
    sources.stubFolder = System::WidePath((folder + "engine/").c_str());
    // Entry i starts at 10 * i seconds, so with two documents a time of 12.5 falls 2.5 seconds
    // into the second.
    timeline.BuildEmpty(std::vector<float>(documents.size(), 10.0f));
    for (size_t i = 0; i < documents.size(); ++i) {
      Write(documents[i].first, documents[i].second);
      sources.documents.push_back(System::WidePath((folder + documents[i].first).c_str()));
      LoadScene(timeline.entries[i], sources.documents.back().c_str());
    }
    // Made after every entry has been loaded, so the first versions are in place before any change
    // is reported.
    reload = std::make_unique<LiveReload>(timeline, &frameOutput, sources);
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before a reload reads it.
    std::ofstream(folder + name, std::ios::binary | std::ios::trunc) << text;
  }
  // Reports a change directly, with no file watch or settling time involved. The file need not
  // really have been written: an unchanged one is loaded again.
  bool Changed(const std::string& name, float t) { return reload->FileChanged(folder + name, t); }

  NodeTracker tracker;
  FrameOutput frameOutput;
  Timeline timeline;
  // Declared after the timeline and the frame output it was given, and so destroyed before them.
  std::unique_ptr<LiveReload> reload;
  LiveSources sources;
  std::string folder;
};

TEST_F(LiveReloadTest, AGoodChangeIsSwappedInAtTheTimeShownAndThePreviousVersionDestroyed) {
  Start({{"a.grf", SceneText(1)}, {"b.grf", SceneText(1)}});
  ASSERT_NE(timeline.entries[1].scene, nullptr);
  // Subscribed before the change, because the old scene's pointer may not be followed once the
  // reload has destroyed it; from then on only the flag is read.
  DestroyedFlag previousScene{false, timeline.entries[1].scene};
  previousScene.node->GetWatchers().Subscribe(previousScene.Handler());
  Document* entryZero = timeline.entries[0].document;

  Write("b.grf", SceneText(2));
  // Drops the calls made by Start, so the counts below cover the reload alone.
  drawing->calls.clear();
  EXPECT_TRUE(Changed("b.grf", 12.5f));

  EXPECT_FALSE(reload->HasError());
  EXPECT_TRUE(previousScene.destroyed);
  ASSERT_NE(timeline.entries[1].scene, nullptr);
  EXPECT_EQ(ScaleOf(timeline.entries[1]), 2.0f);
  EXPECT_EQ(timeline.entries[1].start, 10.0f);
  EXPECT_EQ(timeline.entries[0].document, entryZero) << "the other entry is untouched";
  // Warmed up with one frame of entry 1 at 12.5 s, i.e. 2.5 s into the scene.
  EXPECT_EQ(*GetSceneTimeNode().GetValue(), 2.5f);
  EXPECT_EQ(TriangleDraws(), 1u);
  EXPECT_GE(drawing->Count("CreateShaderFromSource"), 1u);
}

// One way to spoil a document: the name becomes part of the test's name, and "logged" is a piece
// of the message that the refusal must write.
struct BrokenVersion {
  const char* name;
  std::string text;
  const char* logged;
};
// Found by googletest when it prints a parameter; the short name stands in for the whole document
// text.
void PrintTo(const BrokenVersion& version, std::ostream* out) { *out << version.name; }

class LiveReloadRefusal : public LiveReloadTest, public testing::WithParamInterface<BrokenVersion> {};

TEST_P(LiveReloadRefusal, KeepsThePreviousVersionAndTheErrorUntilAGoodVersionLoads) {
  Start({{"a.grf", SceneText(1)}});
  // A copy of the entry, whose pointers are compared after the refusal to show that the very same
  // document and scene are still in place.
  TimelineEntry before = timeline.entries[0];
  const size_t nodesBefore = tracker.Nodes().size();
  // The whole collection is copied, not just its size, so replacing one object by another would
  // show up too.
  const auto objectsBefore = drawing->liveObjects;

  LogCapture log;
  Write("a.grf", GetParam().text);
  EXPECT_FALSE(Changed("a.grf", 3));
  EXPECT_TRUE(reload->HasError());
  EXPECT_EQ(timeline.entries[0].document, before.document);
  EXPECT_EQ(timeline.entries[0].scene, before.scene);
  EXPECT_EQ(ScaleOf(timeline.entries[0]), 1.0f);
  EXPECT_TRUE(log.Contains(L"a.grf: ")) << "the message names the file";
  // The log holds wide text, so the plain ASCII message is widened character by character through
  // the iterator constructor.
  EXPECT_TRUE(log.Contains(std::wstring(GetParam().logged, GetParam().logged + strlen(GetParam().logged))));
  EXPECT_EQ(tracker.Nodes().size(), nodesBefore) << "the refused version left nodes behind";
  EXPECT_EQ(drawing->liveObjects, objectsBefore) << "the refused version left device objects behind";

  // The previous version still draws.
  drawing->calls.clear();
  // Draws through the normal path after the refusal: a version whose parts had been partly
  // released would not give its one triangle.
  RenderFrame(timeline, frameOutput, 3);
  EXPECT_EQ(TriangleDraws(), 1u);

  Write("a.grf", SceneText(3));
  EXPECT_TRUE(Changed("a.grf", 3));
  EXPECT_FALSE(reload->HasError());
  EXPECT_EQ(ScaleOf(timeline.entries[0]), 3.0f);
}

// The first text stops before its brackets close, the second names its scene "Scene", and the
// third links fragment id 99, which no record has. The last argument names each case; googletest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Versions, LiveReloadRefusal,
    testing::Values(BrokenVersion{"BrokenText", R"({"nodes": [{"node": "Document", "id": 1)", "NOT LOADED"},
                    BrokenVersion{"NoMainScene", SceneText(2, "Scene"), "MainScene MISSING"},
                    BrokenVersion{"PassDoesNotBuild", SceneText(2, "MainScene", 99),
                                  "passes: 1 failed"}),
    [](const testing::TestParamInfo<BrokenVersion>& info) { return std::string(info.param.name); });

TEST_F(LiveReloadTest, AStubThatDoesNotCompileKeepsThePostProcessingUntilItDoes) {
  Start({{"a.grf", SceneText(1)}});
  PostProcessor* playing = gPostProcessor;
  StubLibrary* library = gStubLibrary;
  const auto objectsBefore = drawing->liveObjects;

  // The stub file itself stays as it was. Only the recording object's answer changes, so the same
  // file can be refused here and accepted further down.
  drawing->failShaders = true;  // the compiler refuses the new blend
  EXPECT_FALSE(Changed("engine/postproc-gaussianblur-blend.shader", 1));
  drawing->failShaders = false;
  EXPECT_TRUE(reload->HasError());
  EXPECT_EQ(gPostProcessor, playing);
  EXPECT_EQ(gStubLibrary, library);
  EXPECT_EQ(drawing->liveObjects, objectsBefore);
  drawing->calls.clear();
  RenderFrame(timeline, frameOutput, 1);
  EXPECT_EQ(drawing->Count("BlitFramebuffer"), 1u) << "post-processing still runs";

  EXPECT_TRUE(Changed("engine/postproc-gaussianblur-blend.shader", 1));
  EXPECT_FALSE(reload->HasError());
  // The pointers can be compared because the new object is built while the old one still exists,
  // so it cannot have been given the same address.
  EXPECT_NE(gPostProcessor, playing);
  EXPECT_TRUE(gPostProcessor->Prepare());
  // Only the sizes are compared here, unlike after the refusal: the objects are new ones, but
  // there must be as many as before.
  EXPECT_EQ(drawing->liveObjects.size(), objectsBefore.size()) << "the previous passes and quad were released";
}

TEST_F(LiveReloadTest, PathsThatAreNoSourceAreIgnored) {
  Start({{"a.grf", SceneText(1)}});
  Document* playing = timeline.entries[0].document;
  // Each name misses in its own way: one merely begins with a source's name, one lies in the stub
  // folder without being a stub, and "other.grf" has the right ending but is not in the timeline.
  Write("a.grf.swp", "{");
  Write("engine/notes.txt", "");
  for (const char* name : {"a.grf.swp", "engine/notes.txt", "other.grf"}) EXPECT_FALSE(Changed(name, 1)) << name;
  EXPECT_FALSE(reload->HasError());
  EXPECT_EQ(timeline.entries[0].document, playing);
  // The comparison includes the order, the documents' folder before the stubs', and the trailing
  // slashes.
  EXPECT_EQ(reload->Folders(), (std::vector<std::string>{folder, folder + "engine/"}));
}

// Time stands still until a test moves "now", so the settling of a written file is tested without
// waiting.
class SteppedClock final : public Clock {
 public:
  uint32_t now = 1000;
  uint32_t Milliseconds() override { return now; }
};

TEST_F(LiveReloadTest, ThePlayerReloadsWhatTheWatchReportsAndBarsTheTopWhileAVersionIsRefused) {
  Start({{"a.grf", SceneText(1)}});
  SteppedClock clock;
  FileWatch watch;
  std::string error;
  // Watching begins after Start has written its files, so the quiet frames below have no change
  // waiting.
  for (const std::string& watched : SourceFolders(sources)) ASSERT_TRUE(watch.AddFolder(watched, error)) << error;
  PlayerHooks hooks(timeline, frameOutput, clock, &watch, sources);
  // Clears the record first, so each call returns the rectangles of a single AfterDraw.
  auto bars = [&] {
    drawing->calls.clear();
    hooks.AfterDraw(1);
    return drawing->CallsOf("ClearRectangle");
  };

  // Frames with nothing written, bar or shot to make allocate nothing.
  hooks.BeforeDraw(1);
  AllocationCounter::Start();
  for (int frame = 0; frame < 10; ++frame) {
    hooks.BeforeDraw(1);
    hooks.AfterDraw(1);
  }
  EXPECT_EQ(AllocationCounter::Stop(), 0u) << "a quiet frame allocated";

  Write("a.grf", "{");
  hooks.BeforeDraw(1);  // seen, still settling
  EXPECT_FALSE(hooks.HasError());
  // The previous BeforeDraw saw the change at 1000; moving the clock by exactly the settling time
  // is enough for the next one to load it.
  clock.now += FileWatch::DefaultSettleMilliseconds;
  hooks.BeforeDraw(1);
  EXPECT_TRUE(hooks.HasError());
  EXPECT_EQ(ScaleOf(timeline.entries[0]), 1.0f) << "the refused version replaced the one playing";
  std::vector<DrawingCall> bar = bars();
  ASSERT_EQ(bar.size(), 1u);
  // In order: left edge, lower edge, width, height and colour. Rows count from the bottom, so a
  // bar along the top of 48 rows starts at 48 minus its height.
  EXPECT_EQ(bar[0].arguments, (std::vector<int64_t>{0, 48 - PlayerHooks::BarHeight(48), 64,
                                                    PlayerHooks::BarHeight(48), 0xe01818}));

  Write("a.grf", SceneText(3));
  hooks.BeforeDraw(1);
  clock.now += FileWatch::DefaultSettleMilliseconds;
  hooks.BeforeDraw(1);
  EXPECT_FALSE(hooks.HasError());
  EXPECT_EQ(ScaleOf(timeline.entries[0]), 3.0f);
  EXPECT_TRUE(bars().empty());

  // r reloads every source with nothing written.
  Document* playing = timeline.entries[0].document;
  // The text is unchanged and the scale stays 3, so only the new document's address shows that a
  // reload took place.
  hooks.KeyPressed({Key::R, false}, 1);
  hooks.BeforeDraw(1);
  EXPECT_NE(timeline.entries[0].document, playing);
  EXPECT_EQ(ScaleOf(timeline.entries[0]), 3.0f);

  // Without a watch nothing is reloaded, even with r.
  PlayerHooks plain(timeline, frameOutput, clock, nullptr, sources);
  // Read again, because the reload above has replaced the document.
  playing = timeline.entries[0].document;
  plain.KeyPressed({Key::R, false}, 1);
  plain.BeforeDraw(1);
  EXPECT_EQ(timeline.entries[0].document, playing);
}

TEST_F(LiveReloadTest, F12WritesTheFrameAsTheNextFreeNumberedShot) {
  // Shots are written by relative name, so the test moves into the scratch folder. Its checks are
  // all EXPECT: an ASSERT would return early and leave later tests unable to find "data/engine".
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  std::ofstream("shot-0001.png") << "someone else's";
  SteppedClock clock;
  // Size and framebuffer differ from the fixture's own output, so reading {7, 32, 18} proves that
  // the shot comes from the output given to the hooks.
  FrameOutput shown(32, 18);  // no render target, framebuffer 7
  shown.Use(nullptr, 7);
  PlayerHooks hooks(timeline, shown, clock, nullptr, sources);
  // Number 1 is taken, so the first press gets 2; that file then exists and the second press gets
  // 3.
  for (const char* expected : {"shot-0002.png", "shot-0003.png"}) {
    drawing->calls.clear();
    hooks.KeyPressed({Key::F12, false}, 1);
    hooks.AfterDraw(1);
    EXPECT_EQ(hooks.lastShot, expected);
    EXPECT_EQ(drawing->CallsOf("ReadPixels").size(), 1u);
    EXPECT_EQ(drawing->CallsOf("ReadPixels")[0].arguments, (std::vector<int64_t>{7, 32, 18}));
  }
  // The calls were not cleared since the last press, so the count stays at 1 only if this frame
  // reads nothing.
  hooks.AfterDraw(1);  // one shot per press
  EXPECT_EQ(drawing->CallsOf("ReadPixels").size(), 1u);
  std::ifstream kept("shot-0001.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
  EXPECT_GT(fs::file_size("shot-0003.png"), 0u);
  // Back before TearDown deletes the folder.
  fs::current_path(previous);
}

TEST_F(LiveReloadTest, AHundredReloadsOfTheShippedDataKeepNodesDeviceObjectsAndHeapFlat) {
  // Keeping every call of a hundred reloads would itself add heap blocks and spoil the comparison
  // at the end.
  drawing->recording = false;
  std::vector<std::pair<std::string, std::string>> documents;
  for (const char* name : {"megtolt.grf", "megpirosodik.grf", "end.grf"}) {
    std::ifstream file(std::string("data/") + name, std::ios::binary);
    documents.push_back({name, std::string(std::istreambuf_iterator<char>(file), {})});
  }
  Start(documents);
  for (const TimelineEntry& entry : timeline.entries) ASSERT_NE(entry.scene, nullptr);

  size_t nodes = 0, objects = 0;
  int64_t blocks = 0;
  for (int round = 0; round < 100; ++round) {
    // Runs from 0.5 to 29.5 and starts over, so each of the three ten-second entries is the one
    // shown for ten rounds in a row.
    float t = float(round % 30) + 0.5f;
    // Rounds 9, 19 and so on up to 99 reload a stub; the others take the documents in turn, so
    // round 4 reloads the second one.
    bool swapped = round % 10 == 9 ? Changed("engine/postproc-gaussianblur-vertical.shader", t)
                                   : Changed(documents[round % 3].first, t);
    ASSERT_TRUE(swapped) << "round " << round;
    // By now each document has been reloaded three times and the stub once. Round 99 is a stub
    // round too, so both measurements follow the same kind of reload.
    if (round == 9) {  // after the first of each kind, caches have what they keep
      nodes = tracker.Nodes().size();
      objects = drawing->liveObjects.size();
      blocks = AllocationCounter::LiveBlocks();
    }
  }
  EXPECT_FALSE(reload->HasError());
  // The counts must match exactly: one node, object or block lost per reload would add up to 90
  // over rounds 10 to 99.
  EXPECT_EQ(tracker.Nodes().size(), nodes);
  EXPECT_EQ(drawing->liveObjects.size(), objects);
  EXPECT_EQ(AllocationCounter::LiveBlocks(), blocks);
}

}  // namespace
