// Stub nodes: parameter slots rebuilt on every parse with carry-over by name
// and type, the accept rules of parameter slots and the SourceChanged
// messages dependants receive.
#include <gtest/gtest.h>

#include <algorithm>

#include "graph/NodeClass.h"
#include "shaders/StubNode.h"
#include "support/LogCapture.h"

namespace {

// A node that links a stub and counts the messages reaching it.
class Dependant : public Node {
 public:
  explicit Dependant(StubNode* stub) : Node(NodeType::Pass), input(this, MakeSlotName("Shader"), false) {
    input.Connect(stub);
    messages.clear();  // only what arrives after linking counts
  }
  void OnMessage(NodeMessage message, Slot*, void*) override { messages.push_back(message); }
  int Count(NodeMessage message) const { return int(std::count(messages.begin(), messages.end(), message)); }

  std::vector<NodeMessage> messages;  // before the slot, which reports to it while constructed
  TypedSlot<NodeType::Stub, StubNode> input;
};

// Tests address the parameters by position: index 0 is the float amount, index 1 the vec3 tint.
const char* const twoParams =
    ":name \"Mix\"\n:returns vec4\n:param float amount\n:param vec3 tint\nSHADER { return vec4(tint * amount, 1.0); }\n";

// The stub finds a slot by the address of the StubParam in its current metadata. A successful
// parse replaces that metadata, so tests call this again after SetSource instead of keeping a
// parameter. Parameters without a slot give null.
Slot* ParamSlot(const StubNode& stub, size_t index) {
  return stub.GetParamSlot(&stub.GetMetadata()->params[index]);
}

TEST(StubNode, NewNodeHasNoMetadataAndNoListedSlots) {
  const NodeClass* stubClass = NodeClassRegistry::Instance().Find("Stub");
  ASSERT_NE(stubClass, nullptr);
  std::unique_ptr<Node> node(stubClass->Create());
  EXPECT_EQ(node->GetType(), NodeType::Stub);
  auto* stub = static_cast<StubNode*>(node.get());
  EXPECT_EQ(stub->GetMetadata(), nullptr);
  EXPECT_TRUE(stub->GetSlots().empty());
  EXPECT_EQ(stub->FindSlot("Source"), nullptr);  // the Source slot is not listed
  EXPECT_EQ(stub->GetSourceSlot().GetName(), "Source");
  EXPECT_EQ(stub->GetSource(), "");
}

TEST(StubNode, ParsesAndCreatesOneSlotPerParameter) {
  StubNode stub;
  stub.SetSource(":name \"S\"\n:param float f\n:param vec2 v2\n:param vec3 v3\n:param vec4 v4\n"
                 ":param sampler2D tex\n:param mat4 m\n:param int i\n");
  ASSERT_NE(stub.GetMetadata(), nullptr);
  const auto& params = stub.GetMetadata()->params;
  ASSERT_EQ(params.size(), 7u);
  // Listed in the order of the text's first five parameters; sampler2D becomes a Texture slot.
  const NodeType expected[] = {NodeType::Float, NodeType::Vec2, NodeType::Vec3, NodeType::Vec4, NodeType::Texture};
  for (size_t i = 0; i < 5; ++i) {
    Slot* slot = ParamSlot(stub, i);
    ASSERT_NE(slot, nullptr) << i;
    EXPECT_EQ(slot->GetAcceptedType(), expected[i]);
    // Compares addresses, not text: slot and parameter must share one string object.
    EXPECT_EQ(slot->GetSlotName().get(), params[i].name.get()) << "the parameter's own string";
    EXPECT_TRUE(slot->IsDefault());
    EXPECT_EQ(slot->GetNode()->GetType(), expected[i]);
  }
  EXPECT_EQ(ParamSlot(stub, 5), nullptr);  // mat4
  EXPECT_EQ(ParamSlot(stub, 6), nullptr);  // unknown type, kept as void
  EXPECT_EQ(stub.GetSlots().size(), 5u);
  // Its address is not among the stub's parameters, so the lookup must answer null.
  StubParam foreign;
  EXPECT_EQ(stub.GetParamSlot(&foreign), nullptr);
}

TEST(StubNode, SameTextKeepsSlotsLinksAndDefaults) {
  StubNode stub;
  stub.SetSource(twoParams);
  FloatNode amount(0.5f);
  Slot* amountSlot = ParamSlot(stub, 0);
  auto* tintSlot = static_cast<ValueSlot<NodeType::Vec3>*>(ParamSlot(stub, 1));
  ASSERT_TRUE(amountSlot->Connect(&amount));
  // A changed default is state that lives in the slot, so finding y at 2 after the second parse
  // shows the slot was kept and not rebuilt alike.
  tintSlot->GetDefaultNode()->SetValue(vec3{1, 2, 3});
  const StubMetadata* before = stub.GetMetadata();
  Dependant pass(&stub);

  stub.SetSource(twoParams);

  EXPECT_NE(stub.GetMetadata(), before);
  EXPECT_EQ(ParamSlot(stub, 0), amountSlot);
  EXPECT_EQ(ParamSlot(stub, 1), tintSlot);
  EXPECT_EQ(amountSlot->GetNode(), &amount);
  EXPECT_EQ(tintSlot->Read().y, 2.0f);
  // A kept slot must hold the string of the new metadata, not the one from the first parse.
  EXPECT_EQ(amountSlot->GetSlotName().get(), stub.GetMetadata()->params[0].name.get());
  EXPECT_EQ(stub.GetSlots(), (std::vector<Slot*>{amountSlot, tintSlot}));
  // No slot was created, so no link message is added to the one sent after the rebuild.
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1);
}

TEST(StubNode, TypeChangeReplacesTheSlotAndDropsItsLink) {
  StubNode stub;
  stub.SetSource(twoParams);
  FloatNode amount(0.5f);
  ASSERT_TRUE(ParamSlot(stub, 0)->Connect(&amount));
  Dependant pass(&stub);

  // amount keeps its name but turns from float to vec3; tint is unchanged and keeps its slot,
  // which holds the message count below at two.
  stub.SetSource(":name \"Mix\"\n:param vec3 amount\n:param vec3 tint\n");

  Slot* replaced = ParamSlot(stub, 0);
  EXPECT_EQ(replaced->GetAcceptedType(), NodeType::Vec3);
  EXPECT_EQ(replaced->GetName(), "amount");
  EXPECT_TRUE(replaced->IsDefault());
  EXPECT_TRUE(amount.GetDependants().empty());
  // One SourceChanged for the new slot's link, one after the rebuild.
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 2);
}

TEST(StubNode, RenameReplacesTheSlot) {
  StubNode stub;
  stub.SetSource(twoParams);
  FloatNode amount(0.5f);
  ASSERT_TRUE(ParamSlot(stub, 0)->Connect(&amount));

  // Type and position match the old first parameter, yet carry-over needs the name too, so
  // strength starts on its default.
  stub.SetSource(":name \"Mix\"\n:param float strength\n:param vec3 tint\n");

  EXPECT_EQ(ParamSlot(stub, 0)->GetName(), "strength");
  EXPECT_TRUE(ParamSlot(stub, 0)->IsDefault());
  EXPECT_TRUE(amount.GetDependants().empty());
  EXPECT_EQ(stub.FindSlot("amount"), nullptr);
}

TEST(StubNode, ReorderKeepsSlotsAndReordersTheSlotList) {
  StubNode stub;
  stub.SetSource(twoParams);
  FloatNode amount(0.5f);
  Vec3Node tint(vec3{1, 1, 1});
  Slot* amountSlot = ParamSlot(stub, 0);
  Slot* tintSlot = ParamSlot(stub, 1);
  ASSERT_TRUE(amountSlot->Connect(&amount));
  ASSERT_TRUE(tintSlot->Connect(&tint));

  // Both parameters still match by name and type, so their links stay; the slot list follows the
  // new text order, tint first.
  stub.SetSource(":name \"Mix\"\n:param vec3 tint\n:param float amount\n");

  EXPECT_EQ(stub.GetSlots(), (std::vector<Slot*>{tintSlot, amountSlot}));
  EXPECT_EQ(ParamSlot(stub, 0), tintSlot);
  EXPECT_EQ(amountSlot->GetNode(), &amount);
  EXPECT_EQ(tintSlot->GetNode(), &tint);
}

TEST(StubNode, FailedParseKeepsStateButStillTellsDependants) {
  StubNode stub;
  stub.SetSource(twoParams);
  const StubMetadata* before = stub.GetMetadata();
  std::vector<Slot*> slots = stub.GetSlots();
  Dependant pass(&stub);
  LogCapture log;

  // Without a :name line FromText returns null, and the stub then keeps its former metadata and
  // slots.
  stub.SetSource(":param float amount\n");

  EXPECT_EQ(stub.GetMetadata(), before);
  EXPECT_EQ(stub.GetSlots(), slots);
  EXPECT_EQ(stub.GetMetadata()->name, "Mix");
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1);
  EXPECT_TRUE(log.Contains(L"[StubAnalyzer::FromText():7]: Shader stub has no name."));
}

// A String node may hold a NUL, which would cut the text the analyser reads.
TEST(StubNode, LinkedTextWithANulIsRefusedAndTheLastTextKept) {
  StubNode stub;
  stub.SetSource(twoParams);
  const StubMetadata* before = stub.GetMetadata();
  std::vector<Slot*> slots = stub.GetSlots();
  StringNode text;
  ASSERT_TRUE(stub.GetSourceSlot().Connect(&text));
  // Started after the link, so whatever linking the String node logs is left out of the count of
  // one error.
  LogCapture log;

  // The NUL is appended as a char because a plain literal would end there when converted to
  // std::string. Before it stand six characters up to the quote, five for the quoted Cut and one
  // line break: 6 + 5 + 1 = 12, the zero-based byte named in the log.
  text.SetValue(std::string(":name \"Cut\"\n") + '\0' + ":param float amount\n");

  EXPECT_EQ(stub.GetMetadata(), before);
  EXPECT_EQ(stub.GetSlots(), slots);
  EXPECT_EQ(stub.GetMetadata()->name, "Mix");
  ASSERT_EQ(log.CountAtLevel(Error), 1u);
  EXPECT_TRUE(log.Contains(L"]: stub source holds a NUL character at byte 12; the stub keeps its last text"));
}

TEST(StubNode, DuplicateNamesGetTwoSlotsAndTheLaterOneIsRemembered) {
  const char* text = ":name \"D\"\n:param float a\n:param float a\n";
  StubNode stub;
  stub.SetSource(text);
  Slot* first = ParamSlot(stub, 0);
  Slot* second = ParamSlot(stub, 1);
  ASSERT_NE(first, second);
  FloatNode x(1), y(2);
  ASSERT_TRUE(first->Connect(&x));
  ASSERT_TRUE(second->Connect(&y));

  stub.SetSource(text);

  // The name map held the second slot; it goes to the first parameter.
  EXPECT_EQ(ParamSlot(stub, 0), second);
  EXPECT_EQ(second->GetNode(), &y);
  // The map had one entry for the name and the first parameter took it, so the second gets a new
  // slot.
  EXPECT_TRUE(ParamSlot(stub, 1)->IsDefault());
  EXPECT_TRUE(x.GetDependants().empty()) << "the first slot was destroyed";
  EXPECT_EQ(stub.GetSlots().size(), 2u);
}

TEST(StubNode, AcceptRulesOfParameterSlots) {
  StubNode stub;
  stub.SetSource(":name \"A\"\n:param sampler2D tex\n:param float f\n");
  StubNode other;
  // A stub returning float can stand in for a Float node on f, while tex refuses it.
  other.SetSource(":name \"B\"\n:returns float\n");
  TextureNode texture;
  FloatNode number(1);
  Vec3Node vector(vec3{0, 0, 0});
  Slot* tex = ParamSlot(stub, 0);
  Slot* f = ParamSlot(stub, 1);

  EXPECT_FALSE(tex->Connect(&other));
  EXPECT_FALSE(tex->Connect(&number));
  EXPECT_TRUE(tex->Connect(&texture));
  EXPECT_EQ(tex->GetNode(), &texture);

  EXPECT_FALSE(f->Connect(&vector));
  EXPECT_TRUE(f->IsDefault());
  EXPECT_TRUE(f->Connect(&number));
  // Linking over an existing link replaces it; f moves from number to other without a disconnect
  // first.
  EXPECT_TRUE(f->Connect(&other));
  EXPECT_EQ(f->GetNode(), &other);
}

TEST(StubNode, MessagesDependantsReceive) {
  StubNode upstream;
  upstream.SetSource(":name \"Up\"\n:returns float\n");
  StubNode stub;
  // Linked while the stub is still empty, so that the messages from creating both slots are
  // counted too.
  Dependant pass(&stub);
  stub.SetSource(twoParams);
  // Two new slots linking their defaults, then the rebuild.
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 3);

  pass.messages.clear();
  FloatNode amount(1);
  ASSERT_TRUE(ParamSlot(stub, 0)->Connect(&amount));
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1) << "relinking a parameter";

  pass.messages.clear();
  amount.SetValue(2);
  EXPECT_TRUE(pass.messages.empty()) << "values become uniforms, no rebuild";

  ASSERT_TRUE(ParamSlot(stub, 0)->Connect(&upstream));
  pass.messages.clear();
  upstream.SetSource(":name \"Up\"\n:returns float\nSHADER { return 2.0; }\n");
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1) << "an upstream stub's text changed";

  pass.messages.clear();
  // Sent by hand to isolate this path: the stub must pass it on as SourceChanged, and the zero
  // check below shows the original kind is not forwarded as well.
  upstream.NotifyDependants(NodeMessage::ValueChanged, nullptr);
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1) << "ValueChanged through a stub-linked parameter";
  EXPECT_EQ(pass.Count(NodeMessage::ValueChanged), 0);
}

TEST(StubNode, StubsLinkedInACycleDoNotLoop) {
  const char* text = ":name \"C\"\n:returns float\n:param float x\n";
  StubNode a, b;
  a.SetSource(text);
  b.SetSource(text);
  ASSERT_TRUE(ParamSlot(a, 0)->Connect(&b));
  ASSERT_TRUE(ParamSlot(b, 0)->Connect(&a));
  Dependant pass(&a);
  // The two stubs link each other, so the message could travel round for ever; pass must hear it
  // once and the call must return. The same text keeps b's slot and link, so the cycle is still
  // closed after this parse.
  b.SetSource(text);
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1);
}

TEST(StubNode, DestroyingALinkedStubReturnsTheParameterToItsDefault) {
  StubNode stub;
  stub.SetSource(twoParams);
  Dependant pass(&stub);
  {
    // Lives in the inner block, so it is destroyed while still linked to the parameter.
    StubNode upstream;
    upstream.SetSource(":name \"Up\"\n:returns float\n");
    ASSERT_TRUE(ParamSlot(stub, 0)->Connect(&upstream));
    pass.messages.clear();
  }
  EXPECT_TRUE(ParamSlot(stub, 0)->IsDefault());
  EXPECT_EQ(pass.Count(NodeMessage::SourceChanged), 1);
}

TEST(StubNode, CloneTakesOverTheText) {
  StubNode original;
  original.SetSource(twoParams);
  // Clone goes through the class entry and hands back a plain Node that the caller owns.
  std::unique_ptr<Node> copy(NodeClassRegistry::Instance().Find("Stub")->Clone(&original));
  auto* stub = static_cast<StubNode*>(copy.get());
  EXPECT_EQ(stub->GetSource(), twoParams);
  // Metadata and slots show that the copied text was parsed as well, not merely stored.
  ASSERT_NE(stub->GetMetadata(), nullptr);
  EXPECT_EQ(stub->GetSlots().size(), 2u);
}

}  // namespace
