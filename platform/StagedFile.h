// An output file written under a temporary name in its target's folder and
// renamed over the target only once complete, so a failed or interrupted
// write never leaves a half-written file under the target's name, and never
// removes anything the player did not create.
//
// A target that exists but is not a regular file (a device such as
// /dev/full, a pipe, a symbolic link) is written in place: renaming over it
// would replace it. Then nothing is staged and nothing is ever removed.
//
// Ownership: the object owns its temporary file; destroying it without
// Commit removes that file (only that file).
#pragma once

#include <string>

class StagedFile {
 public:
  // Creates the temporary file (empty, with the mode a new file gets); false with
  // a reason in error when the target's folder cannot take it.
  bool Begin(const std::string& targetPath, std::string& error);
  ~StagedFile();
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Where to write: the temporary file, or the target when written in place.
  const std::string& Path() const { return staged ? temporary : target; }
  // Renames the temporary file over the target; false with a reason in error.
  bool Commit(std::string& error);
  // Removes the temporary file, if any (the target is never touched).
  void Abandon();

 private:
  std::string target, temporary;
  bool staged = false;  // a temporary file exists and is ours
};

// Writes text as the whole of the file at path through a StagedFile; false
// with a reason in error (the target then untouched).
bool WriteStagedFile(const std::string& path, const std::string& text, std::string& error);
