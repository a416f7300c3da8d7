// A loaded document can be taken down whole (live reloading needs it; the
// plain player never does): every node of each shipped document is told
// Destroyed, links from outside the document are cut with their messages, and
// the programs, buffers and textures the document made are released. CI also
// runs this under the address and leak sanitizers.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/System.h"
#include "graph/Document.h"
#include "loader/JSONDeserializer.h"
#include "loader/UnloadDocument.h"
#include "nodes/SceneTime.h"
#include "render/Graphics.h"
#include "support/AllocationCounter.h"
#include "support/RecordingGraphics.h"
#include "support/TestNodes.h"

namespace {

// Counts the Destroyed messages of one node, unsubscribing as the rule asks.
struct DestroyedWatch {
  Node* node;
  int destroyed = 0;
  Node::Watchers::Handler Handler() {
    return Node::Watchers::Handler::FromMember<DestroyedWatch, &DestroyedWatch::OnMessage>(this);
  }
  void OnMessage(NodeMessage message, Slot*, void*) {
    if (message != NodeMessage::Destroyed) return;
    ++destroyed;
    node->GetWatchers().Unsubscribe(Handler());
  }
};

class DocumentDestroyTest : public RecordingGraphicsTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    RecordingGraphicsTest::SetUp();
    drawing->recording = false;
    text.reset(System::ReadFile((L"data/" + std::wstring(GetParam(), GetParam() + strlen(GetParam()))).c_str()));
    ASSERT_NE(text, nullptr);
  }

  // Loads the document and builds its first graph as the timeline does.
  Document* Load() {
    Document* document = LoadDocument(text.get());
    if (!document || document->graphs.GetNodes().empty()) return document;
    for (Node* node : document->graphs.GetNodeAt(0)->nodes.GetNodes()) node->Evaluate();
    return document;
  }

  std::unique_ptr<char[]> text;
};

TEST_P(DocumentDestroyTest, EveryNodeToldDestroyedOutsideLinksCutResourcesReleased) {
  const std::set<uint32_t> objectsBefore = drawing->liveObjects;
  const size_t timeDependantsBefore = GetSceneTimeNode().GetDependants().size();
  const size_t frameHandlersBefore = GetFrameEvent().Count();

  Document* document = Load();
  ASSERT_NE(document, nullptr);
  ASSERT_GT(drawing->liveObjects.size(), objectsBefore.size()) << "the document made no device objects";
  ASSERT_GT(document->GetMembers().size(), 10u);

  std::vector<std::unique_ptr<DestroyedWatch>> watches;
  std::vector<Node*> everyNode = document->GetMembers();
  everyNode.push_back(document);
  for (Node* node : everyNode) {
    watches.push_back(std::make_unique<DestroyedWatch>(DestroyedWatch{node}));
    node->GetWatchers().Subscribe(watches.back()->Handler());
  }

  // Outside the document: a multi slot linking every member, and value slots
  // linking each of its float nodes.
  Listener outside;
  size_t linked = 0;
  std::vector<std::unique_ptr<RecordingNode>> valueReaders;
  for (Node* node : document->GetMembers()) {
    linked += outside.input.Connect(node);
    if (node->GetType() != NodeType::Float) continue;
    valueReaders.push_back(std::make_unique<RecordingNode>());
    ASSERT_TRUE(valueReaders.back()->input.Connect(node));
  }
  ASSERT_EQ(linked, document->GetMembers().size());
  ASSERT_FALSE(valueReaders.empty());

  UnloadDocument(document);

  for (const auto& watch : watches) EXPECT_EQ(watch->destroyed, 1) << "a " << int(watch->node->GetType()) << " node";
  EXPECT_TRUE(outside.input.GetNodes().empty());
  EXPECT_EQ(outside.Count(NodeMessage::LinkRemoved), int(linked));
  for (const auto& reader : valueReaders) {
    EXPECT_TRUE(reader->input.IsDefault()) << "back on its default node";
    EXPECT_EQ(reader->Count(NodeMessage::LinkChanged), 3) << "default, document node, default again";
  }
  EXPECT_EQ(drawing->liveObjects, objectsBefore) << "programs, buffers and textures released";
  EXPECT_EQ(GetSceneTimeNode().GetDependants().size(), timeDependantsBefore) << "splines unlinked the scene time";
  EXPECT_EQ(GetFrameEvent().Count(), frameHandlersBefore) << "time nodes left the frame event";
}

TEST_P(DocumentDestroyTest, LoadingAndUnloadingAgainLeavesTheHeapAsItWas) {
  UnloadDocument(Load());  // first use may fill caches that stay
  int64_t before = AllocationCounter::LiveBlocks();
  for (int round = 0; round < 3; ++round) {
    Document* document = Load();
    ASSERT_NE(document, nullptr);
    UnloadDocument(document);
  }
  EXPECT_EQ(AllocationCounter::LiveBlocks(), before);
}

INSTANTIATE_TEST_SUITE_P(ShippedDocuments, DocumentDestroyTest,
                         testing::Values("megtolt.grf", "megpirosodik.grf", "end.grf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
