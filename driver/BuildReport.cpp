/*
 * Turns the ready state of passes into a count and into lists that callers can print. Documents
 * are judged pass by pass after an evaluation; post-processing is judged by stub, first for
 * presence in the library, then by the passes that use it. Both stub lists give paths under the
 * data folder in force at the time of the call.
 */
#include "driver/BuildReport.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "base/System.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

DocumentBuild JudgeDocument(Document& document) {
  DocumentBuild build;
  std::set<const Node*> seen;
  for (Node* graph : document.graphs.GetNodes())
    for (Node* node : static_cast<Graph*>(graph)->nodes.GetNodes()) {
      auto* pass = dynamic_cast<Pass*>(node);
      // Only passes enter seen, since the cast is tested first; a pass shared by two graphs is
      // evaluated and counted once, under the first.
      if (!pass || !seen.insert(node).second) continue;
      pass->Evaluate();
      if (pass->IsReady()) ++build.ready;
      else build.failed.push_back(pass);
    }
  return build;
}

// With no library at all, every stub in the table is listed.
std::string MissingPostProcessingStubs() {
  std::string missing;
  for (const char* name : PostProcessingStubs)
    if (!gStubLibrary || !gStubLibrary->GetStub(name))
      missing += (missing.empty() ? "" : ", ") + System::NarrowPath(DataPath(StubFolder).c_str()) + name + ".shader";
  return missing;
}

std::string FailingPostProcessingStubs(const PostProcessor* postProcessor, const StubLibrary* library) {
  if (!postProcessor || !library) return "";
  // The stubs of the passes that did not build, less those a pass that did
  // build uses as well (the shared vertex stub when one blur stub is broken).
  std::set<const Node*> failing, working;
  for (const Pass* pass :
       {&postProcessor->horizontalFirst, &postProcessor->horizontal, &postProcessor->vertical, &postProcessor->blend})
    for (const Node* stub : {pass->vertexShader.GetNode(), pass->fragmentShader.GetNode()})
      if (stub) (pass->IsReady() ? working : failing).insert(stub);
  // The loop below can report only names in this list, so the blend stub's current name is added
  // when the table lacks it.
  std::vector<std::string> names(std::begin(PostProcessingStubs), std::end(PostProcessingStubs));
  if (std::find(names.begin(), names.end(), PostProcessor::BlendStubName()) == names.end())
    names.push_back(PostProcessor::BlendStubName());
  std::string stubs;
  for (const std::string& name : names) {
    const StubNode* stub = library->GetStub(name);
    if (stub && failing.count(stub) && !working.count(stub))
      stubs += (stubs.empty() ? "" : ", ") + System::NarrowPath(DataPath(StubFolder).c_str()) + name + ".shader";
  }
  return stubs;
}
