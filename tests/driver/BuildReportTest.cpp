// The build report judges a document's passes over all of its graphs,
// including those of later graphs that loading has not evaluated yet: a pass
// that builds there counts as built, one that cannot build as failed.
#include <gtest/gtest.h>

#include "driver/BuildReport.h"
#include "loader/JSONDeserializer.h"
#include "loader/UnloadDocument.h"
#include "support/RecordingGraphics.h"

namespace {

// Graph 2 only holds a camera; graph 3 a pass that builds and one whose
// fragment stub names no record.
const char* const TwoGraphs = R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"graphs": [2, 3]}},
  {"node": "Graph", "id": 2, "slots": {"nodes": [4]}},
  {"node": "Graph", "id": 3, "slots": {"nodes": [5, 6, 7, 8]}},
  {"node": "Camera", "id": 4},
  {"node": "Stub", "id": 5, "source": ":name \"v\"\n:returns void\n:input vec3 aPosition\nSHADER\n{\n    gl_Position = vec4(aPosition, 1.0);\n}\n"},
  {"node": "Stub", "id": 6, "source": ":name \"f\"\n:returns void\n:output vec4 GBufferTargetA\nSHADER\n{\n    GBufferTargetA = vec4(1.0);\n}\n"},
  {"node": "Pass", "id": 7, "name": "builds", "slots": {"Vertex shader": 5, "Fragment shader": 6}},
  {"node": "Pass", "id": 8, "name": "no fragment", "slots": {"Vertex shader": 5, "Fragment shader": 99}}
]})";

class BuildReportTest : public RecordingGraphicsTest {};

TEST_F(BuildReportTest, PassesOfLaterGraphsAreJudgedByWhetherTheyBuild) {
  Document* document = LoadDocument(TwoGraphs);
  ASSERT_NE(document, nullptr);
  const DocumentBuild build = JudgeDocument(*document);
  EXPECT_EQ(build.ready, 1);
  ASSERT_EQ(build.failed.size(), 1u);
  EXPECT_EQ(build.failed[0]->GetName(), "no fragment");
  UnloadDocument(document);
}

}  // namespace
