// Finding the demo's data: the order of the places looked in, which folder
// wins, and the message when there is none.
#include "driver/DataFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Checks the choice of the data folder against real files in a temporary folder.
// DataFolderCandidates gives the places in order, ChooseDataFolder takes the first one holding at
// least one of these documents and reports those it lacks, and DataPath puts the folder given to
// SetDataFolder before a name. That folder outlives a single test, so it is set back to data/
// afterwards.
const std::vector<std::string> Documents = {"a.grf", "b.grf", "c.grf"};

class DataFolderChoice : public testing::Test {
 protected:
  // A failed assertion here keeps the test body from running; with an empty root, Folder would
  // create its folders in the working directory.
  void SetUp() override { ASSERT_FALSE(root.empty()) << "no folder of its own under /tmp"; }
  void TearDown() override { SetDataFolder("data/"); }
  // A folder holding the named documents.
  std::string Folder(const std::string& name, const std::vector<std::string>& documents) {
    fs::create_directories(root / name);
    // Each temporary stream closes at the end of its statement, so the file is complete before
    // anything looks for it.
    for (const std::string& document : documents) std::ofstream(root / name / document) << "{}";
    return (root / name).string() + "/";
  }
  // Must stay declared before root, which is initialised from its path.
  TempFolder temp{"demoplayer-data"};
  const fs::path root = temp.Path();
};

TEST_F(DataFolderChoice, FirstFolderHoldingAnyDocumentWins) {
  const std::string empty = Folder("empty", {});
  const std::string partial = Folder("partial", {"b.grf"});
  const std::string whole = Folder("whole", Documents);
  const std::string absent = (root / "absent/").string();
  struct Case {
    std::vector<std::string> candidates;
    std::string folder;
    std::vector<std::string> missing;
  } cases[] = {
      {{absent, empty, whole, partial}, whole, {}},
      // A folder being worked on is kept even when a complete one comes later.
      {{absent, partial, whole}, partial, {"a.grf", "c.grf"}},
  };
  for (const Case& test : cases) {
    std::string folder, error;
    std::vector<std::string> missing;
    ASSERT_TRUE(ChooseDataFolder(test.candidates, Documents, folder, missing, error)) << error;
    EXPECT_EQ(folder, test.folder);
    EXPECT_EQ(missing, test.missing);
  }
}

TEST_F(DataFolderChoice, NothingFoundSaysWhereItLookedAndWhatToDo) {
  // A file that is not among the wanted documents does not make the folder count.
  const std::string empty = Folder("empty", {"other.grf"});
  std::string folder, error;
  std::vector<std::string> missing;
  EXPECT_FALSE(ChooseDataFolder({empty, "/nonexistent/data/"}, Documents, folder, missing, error));
  EXPECT_EQ(error, "no demo data: none of a.grf, b.grf, c.grf could be read in " + empty +
                       ", /nonexistent/data/; run from the folder that holds data/ or give --data DIR");

  // Only the folder --data names: what is wrong with it.
  const std::string file = Folder("plain", {}) + "a-file";
  // An ordinary file, so that its path with a slash added names something that exists but is no
  // folder.
  std::ofstream(file) << "";
  // The reason expected in parentheses; it is empty for a folder that can be opened but holds none
  // of the documents.
  const struct {
    std::string folder, why;
  } given[] = {
      {"/nonexistent/data/", "No such file or directory"},
      {file + "/", "not a folder"},
      {empty, ""},
  };
  for (const auto& test : given) {
    SCOPED_TRACE(test.folder);
    // The output variables are reused from the calls before, so each failure must replace the old
    // message, not add to it.
    EXPECT_FALSE(ChooseDataFolder({test.folder}, Documents, folder, missing, error));
    EXPECT_EQ(error, "no demo data: none of a.grf, b.grf, c.grf could be read in " + test.folder +
                         (test.why.empty() ? "" : " (" + test.why + ")") +
                         "; run from the folder that holds data/ or give --data DIR");
  }
}

TEST(DataFolder, CandidatesInOrderAndPathsMadeFromTheChoice) {
  const std::vector<std::string> searched = DataFolderCandidates("", "/opt/demo/bin/");
  ASSERT_EQ(searched.size(), 4u);
  EXPECT_EQ(searched[0], "data/");  // relative, so messages read as they always did
  EXPECT_EQ(searched[1], "/opt/demo/bin/data/");
  EXPECT_EQ(searched[2], "/opt/demo/bin/../share/demoplayer/data/");
  EXPECT_EQ(searched[3].front(), '/');  // the installed data folder
  EXPECT_TRUE(searched[3].ends_with("/demoplayer/data/")) << searched[3];
  // A folder given by name is the only candidate, so there is no falling back to the others; it
  // also gains its closing slash.
  EXPECT_EQ(DataFolderCandidates("mine", "/opt/demo/bin/"), std::vector<std::string>{"mine/"});
  // Without the program's folder, the two places relative to it drop out: 4 - 2 = 2.
  EXPECT_EQ(DataFolderCandidates("", "").size(), 2u);

  // Relies on data/ being the current folder, which is why every change to it is undone.
  EXPECT_EQ(DataPath(L"end.grf"), L"data/end.grf");
  SetDataFolder("/srv/demo");
  EXPECT_EQ(DataPath(L"engine/"), L"/srv/demo/engine/");
  SetDataFolder("data/");
}

}  // namespace
