// Whether what was loaded built, judged one way for every caller: --check,
// --frame and --capture before they render, loading's warning about the
// post-processing, and live reload before it swaps a version in. A
// document's passes are judged over every one of its graphs; the
// post-processing by its stubs.
#pragma once

#include <string>
#include <vector>

#include "graph/Document.h"
#include "render/Pass.h"

class PostProcessor;
class StubLibrary;

struct DocumentBuild {
  int ready = 0;                     // passes that built
  std::vector<const Pass*> failed;   // passes that did not, by graph, then node
};

// The passes of every graph of document, each once. A pass builds when it is
// first evaluated, and loading evaluates only the first graph's: the others
// are evaluated here, so that a pass is judged by whether it builds.
DocumentBuild JudgeDocument(Document& document);

// The files of the post-processing stubs missing from the stub library,
// ", "-separated (empty when none is).
std::string MissingPostProcessingStubs();
// The files of the post-processor's stubs whose passes do not build, ", "-
// separated (empty when every pass builds or none was tried).
std::string FailingPostProcessingStubs(const PostProcessor* postProcessor, const StubLibrary* library);
